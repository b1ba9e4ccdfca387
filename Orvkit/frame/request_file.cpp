/*
 * Turns the text of a design request into a StavRelRequest, and the finished design columns into
 * the text of an answer. ParseFixedPart takes the leading numbers by position; ApplyKeywordLines
 * then adds or overrides settings line by line, and must come second because it takes its default
 * annealing seed from a parsed field. Both return 0 or a status, with the message in failureText.
 * AtomicFileWriter creates a temporary file in Open and moves it to the answer's path only in
 * Commit, so a failed run leaves an earlier answer in place.
 */
#include "frame/request_file.h"

#include "frame/listing_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orv {
namespace {

// Both failures leave the target variable unchanged. They are kept apart because a missing number
// often means "keep the present value", while one that does not fit is reported as an error.
enum class ScanResult { kOk, kNoNumber, kOutOfRange };

// Reads numbers from a text the way successive scanf calls read a stream:
// whitespace is skipped, a number is taken as far as it goes, and a token that
// is no number stays in place, so every later read fails on it too.
class NumberScanner {
 public:
  explicit NumberScanner(const std::string& text) : m_Text(text) {}

  ScanResult ReadInt(int& value) {
    // Where long is wider than int, 3000000000 parses without ERANGE and only the INT_MAX test
    // stops it; where both have 32 bits, ERANGE does.
    return Read(
        value, [](const char* start, char** end) { return std::strtol(start, end, 10); },
        [](long v) { return errno != ERANGE && v >= INT_MIN && v <= INT_MAX; });
  }

  ScanResult ReadDouble(double& value) {
    // Overflow and the words inf/nan do not fit a time or a size.
    return Read(
        value, [](const char* start, char** end) { return std::strtod(start, end); },
        [](double v) { return std::isfinite(v) && !(errno == ERANGE && std::fabs(v) > 1.0); });
  }

  bool AtEnd() {
    SkipSpace();
    return m_Pos >= m_Text.size();
  }

 private:
  void SkipSpace() {
    while (m_Pos < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_Pos]))) {
      ++m_Pos;
    }
  }

  // One number as parse(start, &end) reads it; a number that does not fit
  // (fits(v) false, errno as parse left it) is passed over and reported.
  template <typename T, typename Parse, typename Fits>
  ScanResult Read(T& value, Parse parse, Fits fits) {
    // The stop holds across number types: in "12.5 7" ReadInt gives 12, the next ReadInt stops at
    // ".5", and a ReadDouble after that fails too, although it could parse .5.
    if (m_Stopped) return ScanResult::kNoNumber;
    SkipSpace();
    const char* start = m_Text.c_str() + m_Pos;
    char* end = nullptr;
    // strtol and strtod set errno but never clear it, so a leftover ERANGE would make fits refuse
    // a good number.
    errno = 0;
    const auto v = parse(start, &end);
    if (end == start) {
      m_Stopped = true;
      return ScanResult::kNoNumber;
    }
    m_Pos += static_cast<size_t>(end - start);
    if (!fits(v)) return ScanResult::kOutOfRange;
    value = static_cast<T>(v);
    return ScanResult::kOk;
  }

  // Held by reference: the text must outlive the scanner and stay unchanged while it is being
  // read.
  const std::string& m_Text;
  size_t m_Pos = 0;
  bool m_Stopped = false;
};

// Ties a list to its name in messages, the status for an unreadable list and the largest count
// ReadCountedList accepts.
struct ListSpec {
  const char* name;
  int status;
  int maxCount;
};

constexpr ListSpec kReplicateGroupList{"ReplicateGroupSizes", kStatusReplicateGroupList,
                                       kMaxReplicateGroups};
constexpr ListSpec kFactorLevelList{"FactorLevels", kStatusFactorLevelList, kMaxTreatmentFactors};
constexpr ListSpec kNestedGroupList{"NestedGroupSizes", kStatusNestedGroupList,
                                    kMaxTreatmentGroups};

// True when all count values were read as decimal integers; false when the
// text has ended or a value is no number (or does not fit an int).
bool ReadIntList(NumberScanner& scan, int count, int* values) {
  for (int i = 0; i < count; ++i) {
    if (scan.ReadInt(values[i]) != ScanResult::kOk) return false;
  }
  return true;
}

// Reads a count and, when it is above 1, that many values. 0 or a status.
int ReadCountedList(NumberScanner& scan, const ListSpec& list, int& count,
                    std::vector<int>& values, std::string& failureText) {
  // A missing count is no error here; count just keeps its earlier value. "3 4 4 2" gives count 3
  // and values {4, 4, 2}. After a count of 1 no values are read, so the next number already
  // belongs to the next field.
  if (scan.ReadInt(count) == ScanResult::kOutOfRange) {
    failureText = FormatText("Terminating: number out of range in %s count.", list.name);
    return kStatusNumberOutOfRange;
  }
  if (count <= 1) return 0;
  const std::string unreadable =
      FormatText("Terminating: Unable to read %d %s from input file.", count, list.name);
  // Refused before anything is made for it: validation allows no more.
  if (count > list.maxCount) {
    failureText = unreadable;
    return list.status;
  }
  values.assign(static_cast<size_t>(count), 0);
  if (!ReadIntList(scan, count, values.data())) {
    values.clear();
    failureText = unreadable;
    return list.status;
  }
  return 0;
}

// Starts with the keyword; returns the rest of the line behind it.
bool StartsWith(const std::string& line, const char* keyword, std::string& rest) {
  size_t n = std::strlen(keyword);
  // compare stops at the end of a shorter line, which then counts as unequal. Only the prefix is
  // tested, so "seed-annealing5" matches and leaves "5" in rest.
  if (line.compare(0, n, keyword) != 0) return false;
  rest = line.substr(n);
  return true;
}

}  // namespace

int ParseFixedPart(const std::string& text, StavRelRequest& r) {
  NumberScanner scan(text);
  // The order here is the order of the numbers in the text; moving an entry changes how existing
  // requests are read.
  int* const ints[] = {&r.bBlockDesign,      &r.iResolvable,    &r.iTreatments, &r.iBlocks,
                       &r.iPlots,            &r.iRows,          &r.iColumns,    &r.iReplicates,
                       &r.bTwoStage,         &r.bAlpha,         &r.bCyclic,     &r.iLatinizedBlocks,
                       &r.iLatinizedRows,    &r.iLatinizedColumns};
  for (int* field : ints) {
    // If the text ends early, the remaining fields keep the values the request came in with.
    if (scan.ReadInt(*field) == ScanResult::kOutOfRange) {
      r.failureText = "Terminating: number out of range in input file.";
      return kStatusNumberOutOfRange;
    }
  }
  if (int s = ReadCountedList(scan, kReplicateGroupList, r.iReplicateGroups,
                              r.ReplicateGroupSizes, r.failureText)) {
    return s;
  }
  if (int s = ReadCountedList(scan, kFactorLevelList, r.iTreatmentFactors, r.FactorLevels,
                              r.failureText)) {
    return s;
  }
  if (int s = ReadCountedList(scan, kNestedGroupList, r.iTreatmentGroups,
                              r.TreatmentGroupSizes, r.failureText)) {
    return s;
  }
  // The reads must stay in this order, as each one starts where the last ended. A missing value is
  // accepted, so the text may end before any of the four.
  ScanResult seed = scan.ReadInt(r.iSeedRandomization);
  ScanResult show = scan.ReadInt(r.bShowProgress);
  ScanResult t1 = scan.ReadDouble(r.fTimeStage1);
  ScanResult t2 = scan.ReadDouble(r.fTimeStage2);
  for (ScanResult s : {seed, show, t1, t2}) {
    if (s == ScanResult::kOutOfRange) {
      r.failureText = "Terminating: number out of range in input file.";
      return kStatusNumberOutOfRange;
    }
  }
  return 0;
}

int ApplyKeywordLines(const std::string& text, StavRelRequest& r) {
  // Stands unless a seed-annealing line with a readable number replaces it.
  r.iSeedAnnealing = r.iSeedRandomization;
  std::istringstream in(text);
  std::string line;
  std::string rest;
  auto outOfRange = [&r](const char* keyword) {
    r.failureText = FormatText("Terminating: number out of range on the %s line.", keyword);
    return kStatusNumberOutOfRange;
  };
  // Pairs a keyword with the action for its one number; the actions write straight into r.
  struct IntKeyword {
    const char* word;
    std::function<void(int)> apply;
  };
  const IntKeyword intKeywords[] = {
      {"seed-annealing", [&r](int n) { r.iSeedAnnealing = n; }},
      {"activateservicemode",
       [&r](int n) {
         r.hasServiceMode = true;
         r.serviceMode = (n == 1);
       }},
      {"activateinteractivemode",
       [&r](int n) {
         r.hasInteractiveMode = true;
         r.interactiveMode = n;
       }},
  };
  while (std::getline(in, line)) {
    // getline removes only the line feed, so a text with CRLF line ends would leave a carriage
    // return on each line.
    if (!line.empty() && line.back() == '\r') line.pop_back();

    if (StartsWith(line, "design-logpath", rest)) {
      std::istringstream words(rest);
      std::string word;
      // Only the first word is taken, so a path cannot contain blanks. With no word the line sets
      // nothing.
      if (words >> word) {
        // A cut path would name another file: refuse instead.
        if (word.size() >= kMaxLogPathLength) {
          r.failureText = "Terminating: design-logpath is too long.";
          return kStatusLogPathTooLong;
        }
        r.hasLogPath = true;
        r.designLogPath = word;
        continue;
      }
    }
    if (StartsWith(line, "p-rep", rest)) {
      NumberScanner scan(rest);
      // Read into copies so that a number out of range leaves the request's four values untouched,
      // while a missing one keeps its present value.
      int locations = r.iNumberOfLocations, units = r.iUnitsPerLocation;
      int replicated = r.iBlocksizeReplicatedTreatments;
      double perBlock = r.fUnitsPerBlock;
      // A braced list is evaluated from left to right, which keeps the reads in the order of the
      // numbers on the line.
      ScanResult s[] = {scan.ReadInt(locations), scan.ReadInt(units), scan.ReadDouble(perBlock),
                        scan.ReadInt(replicated)};
      for (ScanResult one : s) {
        if (one == ScanResult::kOutOfRange) return outOfRange("p-rep");
      }
      r.iNumberOfLocations = locations;
      r.iUnitsPerLocation = units;
      r.fUnitsPerBlock = perBlock;
      r.iBlocksizeReplicatedTreatments = replicated;
      continue;
    }
    // The first line with five readable weights wins and later ones are ignored. A shorter line
    // still changes the weights it names, but leaves weightsGiven false, so a later line can
    // apply.
    if (!r.weightsGiven && StartsWith(line, "weights", rest)) {
      NumberScanner scan(rest);
      double w[5];
      int read = 0;
      for (int i = 0; i < 5; ++i) {
        w[i] = r.weights[i];
        ScanResult s = scan.ReadDouble(w[i]);
        if (s == ScanResult::kOutOfRange) return outOfRange("weights");
        if (s == ScanResult::kOk) ++read;
      }
      for (int i = 0; i < 5; ++i) r.weights[i] = w[i];
      r.weightsGiven = (read == 5);
      continue;
    }
    // The one-number keywords; no two of the keywords start alike, so their
    // order among the forms does not matter.
    for (const IntKeyword& keyword : intKeywords) {
      if (!StartsWith(line, keyword.word, rest)) continue;
      NumberScanner scan(rest);
      int n = 0;
      ScanResult s = scan.ReadInt(n);
      if (s == ScanResult::kOutOfRange) return outOfRange(keyword.word);
      if (s == ScanResult::kOk) keyword.apply(n);
      break;
    }
  }
  return 0;
}

// Sends each piece to the trace as well as to the result. Rows hold six values and a line end
// always closes the list: 7 values give rows of 6 and 1, 6 values give one row and an empty line,
// and null values give just the line end.
std::string WriteIntList(const int* values, int count, const char* placeholder,
                          int placeholderValue, const AnswerTrace* trace) {
  std::string out;
  auto put = [&out, trace](const std::string& piece) {
    out += piece;
    if (trace && trace->text) trace->text(piece);
  };
  for (int i = 0; values && i < count; ++i) {
    if (placeholder && values[i] == placeholderValue) {
      put(placeholder);
    } else {
      put(FormatText("%6d ", values[i]));
    }
    if ((i + 1) % 6 == 0) put("\n");
  }
  put("\n");
  return out;
}

// Status 12 gives "12 0 0 0"; a success answer has 0 in that first place.
std::string FormatFailureAnswer(int status) { return FormatText("%d 0 0 0\n", status); }

std::string FormatSuccessAnswer(const StavRelRequest& request, const AnswerColumns& c,
                                int reportMode, const AnswerTrace* trace) {
  // Titles go to the trace alone; the answer's lists carry no headings and are told apart by their
  // order.
  auto title = [trace](const char* name) {
    if (trace && trace->title) trace->title(name);
  };
  std::string out = FormatText("0\t%d\t%d\t%d\n", request.bBlockDesign, request.iResolvable,
                           request.iTreatmentFactors);
  out += "\n";

  title("Treatment Factors");
  if (reportMode == 1) {
    // The placeholder is seven characters wide, like "%6d ", so the columns stay aligned where a
    // treatment is 0.
    out += WriteIntList(c.treatment, c.numberOfTreatmentValues, "     * ", 0, trace);
  } else {
    // Other modes write one treatment per line with an empty line after every sixth, and pass none
    // of these values to the trace.
    for (int i = 0; c.treatment && i < c.numberOfTreatmentValues; ++i) {
      out += c.treatment[i] == 0 ? std::string("     *\n") : FormatText("%9d\n", c.treatment[i]);
      if ((i + 1) % 6 == 0) out += "\n";
    }
  }

  if (request.iResolvable == 1 || request.iResolvable == 2) {
    title("Replicate Factors");
    out += "\n";
    out += WriteIntList(c.replicate, c.numberOfPlots, nullptr, 0, trace);
  }
  // Each list is titled by what it holds.
  if (request.bBlockDesign == 1) {
    title("Block Factors");
    out += WriteIntList(c.block, c.numberOfPlots, nullptr, 0, trace);
    title("Plot Factors");
    out += WriteIntList(c.plot, c.numberOfPlots, nullptr, 0, trace);
  } else {
    title("Row Factors");
    out += WriteIntList(c.row, c.numberOfPlots, nullptr, 0, trace);
    title("Column Factors");
    out += WriteIntList(c.column, c.numberOfPlots, nullptr, 0, trace);
  }
  return out;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  // A folder opens as a stream on Linux but reads as empty: it is no request.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // An empty file sets the fail bit on buffer, not on in, so it counts as read and gives an empty
  // text.
  buffer << in.rdbuf();
  if (in.bad()) return false;
  text = buffer.str();
  return true;
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

// Drops any unfinished temporary file, then creates a new one beside the target, since rename
// cannot cross file systems. For "out/a.txt" the pattern is "out/.a.txt.XXXXXX".
bool AtomicFileWriter::Open(const std::string& path) {
  Discard();
  m_Path = path;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return false;
  // A folder in the answer's place could never be replaced: refuse it now,
  // before any design is searched for.
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return false;
  std::string pattern = folder + "." + base + ".XXXXXX";
  // mkstemp writes the chosen name over the X characters, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  m_Fd = mkstemp(name.data());
  if (m_Fd < 0) return false;
  m_TempPath = name.data();
  // The answer gets the permissions a freshly created file would get.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(m_Fd, 0666 & ~mask);
  return true;
}

// Works once per Open: whether it succeeds or fails, the descriptor is gone afterwards and another
// call returns false.
bool AtomicFileWriter::Commit(const std::string& text) {
  if (m_Fd < 0) return false;
  const char* p = text.data();
  size_t left = text.size();
  // write may take only part of the text, so the loop goes on from where it stopped; a call
  // interrupted by a signal is repeated.
  while (left > 0) {
    ssize_t n = write(m_Fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Discard();
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so that the final name is not given to contents still
  // waiting to be written. close can report a late write error, so its result counts too.
  bool ok = fsync(m_Fd) == 0;
  ok = (close(m_Fd) == 0) && ok;
  m_Fd = -1;
  if (!ok || std::rename(m_TempPath.c_str(), m_Path.c_str()) != 0) {
    unlink(m_TempPath.c_str());
    m_TempPath.clear();
    return false;
  }
  m_TempPath.clear();
  return true;
}

// Resets both members as it goes, so repeated calls do nothing more. After a successful Commit
// nothing is left to remove, and the destructor leaves the answer alone.
void AtomicFileWriter::Discard() {
  if (m_Fd >= 0) {
    close(m_Fd);
    m_Fd = -1;
  }
  if (!m_TempPath.empty()) {
    unlink(m_TempPath.c_str());
    m_TempPath.clear();
  }
}

}  // namespace orv
