#include "frame/request/request_file.h"

#include "frame/request/escaped_text.h"
#include "frame/request/number_word.h"
#include "frame/output/listing_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>

namespace orv {
namespace {

enum class ScanResult { kOk, kMissing, kNotANumber, kOutOfRange };

// Reads numbers from a text the way successive scanf calls read a stream:
// whitespace is skipped and a missing number at the end of the text leaves
// its field alone. Unlike scanf, a number must be the whole word: "7.0" or
// "1e3" where a whole number belongs, or any other word, is kNotANumber, and
// the scanner keeps that word and its line for the message.
class NumberScanner {
 public:
  // firstLine: the line of the text's first character in its file.
  explicit NumberScanner(const std::string& text, int firstLine = 1)
      : m_Text(text), m_Line(firstLine) {}

  ScanResult ReadInt(int& value) {
    return Read(
        value, [](const char* start, char** end) { return std::strtol(start, end, 10); },
        [](long v) { return errno != ERANGE && v >= INT_MIN && v <= INT_MAX; });
  }

  ScanResult ReadDouble(double& value) {
    // Overflow and the words inf/nan do not fit a time or a size.
    return Read(
        value, [](const char* start, char** end) { return std::strtod(start, end); },
        [](double v) { return NumberFitsField(v); });
  }

  // "Terminating: line %d: \"%s\" is not a whole number (field)." for the
  // last word that was no number; kind is "a whole number" or "a number". A
  // UTF-8 byte-order mark, which some editors put before the first line and
  // which cannot be seen, is named.
  std::string NotANumberText(const char* kind, const std::string& field) const {
    std::string text = FormatText("Terminating: line %d: \"%s\" is not %s (%s)", m_BadLine,
                                  m_BadWord.c_str(), kind, field.c_str());
    if (m_Text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 && m_BadStart == 0) {
      text += ": the file starts with a UTF-8 byte-order mark (\\xef\\xbb\\xbf); save it without one";
    }
    return text + ".";
  }

  // "Terminating: line %d: number \"%s\" out of range for field." for the
  // last number that did not fit its field.
  std::string OutOfRangeText(const std::string& field) const {
    return FormatText("Terminating: line %d: number \"%s\" out of range for %s.", m_BadLine,
                      m_BadWord.c_str(), field.c_str());
  }

  // The line of the last number read: where a request that ends early ends.
  int LineOfLastNumber() const { return m_LastLine; }

 private:
  static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

  // Skips to the next word, counting the lines it passes.
  void SkipSpace() {
    for (; m_Pos < m_Text.size() && IsSpace(m_Text[m_Pos]); ++m_Pos) {
      if (m_Text[m_Pos] == '\n') ++m_Line;
    }
  }

  // The word at start as the message shows it: at most 40 bytes of it, each
  // byte that is not printable shown as \xNN.
  void KeepBadWord(size_t start, size_t end) {
    constexpr size_t kShown = 40;
    m_BadWord = EscapedText(m_Text.substr(start, std::min(end - start, kShown)));
    if (end - start > kShown) m_BadWord += "...";
    m_BadStart = start;
    m_BadLine = m_Line;
  }

  // One number as parse(start, &end) reads it; it must take the whole word.
  // A number that does not fit (fits(v) false, errno as parse left it) is
  // passed over and reported.
  template <typename T, typename Parse, typename Fits>
  ScanResult Read(T& value, Parse parse, Fits fits) {
    SkipSpace();
    if (m_Pos >= m_Text.size()) return ScanResult::kMissing;
    size_t wordEnd = m_Pos;
    while (wordEnd < m_Text.size() && !IsSpace(m_Text[wordEnd])) ++wordEnd;
    // The word alone, so that a NUL inside it cannot end the number early.
    const std::string word = m_Text.substr(m_Pos, wordEnd - m_Pos);
    char* end = nullptr;
    errno = 0;
    const auto v = parse(word.c_str(), &end);
    if (end != word.c_str() + word.size()) {
      KeepBadWord(m_Pos, wordEnd);
      return ScanResult::kNotANumber;
    }
    if (!fits(v)) {
      KeepBadWord(m_Pos, wordEnd);
      m_Pos = wordEnd;
      return ScanResult::kOutOfRange;
    }
    m_LastLine = m_Line;
    m_Pos = wordEnd;
    value = static_cast<T>(v);
    return ScanResult::kOk;
  }

  static inline const std::string kByteOrderMark = "\xef\xbb\xbf";

  const std::string& m_Text;
  size_t m_Pos = 0;
  int m_Line;  // the line of m_Pos
  std::string m_BadWord;
  size_t m_BadStart = 0;
  int m_BadLine = 0;
  int m_LastLine = 0;  // 0 until a number was read
};

constexpr char kWholeNumber[] = "a whole number";
constexpr char kAnyNumber[] = "a number";

// Reads one field of the request. 0 when it was read (*read set) or is
// missing (it then keeps its value); otherwise the status, with its text.
// field names the value in the message.
template <typename T>
int ReadField(NumberScanner& scan, T& value, const std::string& field, std::string& failureText,
              bool* read = nullptr) {
  constexpr bool whole = std::is_integral<T>::value;
  ScanResult result;
  if constexpr (whole) {
    result = scan.ReadInt(value);
  } else {
    result = scan.ReadDouble(value);
  }
  if (read) *read = result == ScanResult::kOk;
  switch (result) {
    case ScanResult::kOk:
    case ScanResult::kMissing:
      return 0;
    case ScanResult::kNotANumber:
      failureText = scan.NotANumberText(whole ? kWholeNumber : kAnyNumber, field);
      return kStatusNotANumber;
    case ScanResult::kOutOfRange:
      break;
  }
  failureText = scan.OutOfRangeText(field);
  return kStatusNumberOutOfRange;
}

// The fields of a counted list: its count, its values, the status that
// refuses it and the most values it may hold.
struct CountedListFields {
  const char* countName;
  const char* name;
  int status;
  int maxCount;
};

constexpr CountedListFields kReplicateGroupList{"iReplicateGroups", "ReplicateGroupSizes",
                                                kStatusReplicateGroupList, kMaxReplicateGroups};
constexpr CountedListFields kFactorLevelList{"iTreatmentFactors", "FactorLevels",
                                             kStatusFactorLevelList, kMaxTreatmentFactors};
constexpr CountedListFields kNestedGroupList{"iTreatmentGroups", "NestedGroupSizes",
                                             kStatusNestedGroupList, kMaxTreatmentGroups};

// True when all count values were read as whole numbers; false when the
// text has ended or a value is no whole number (or does not fit an int).
bool ReadIntList(NumberScanner& scan, int count, int* values) {
  for (int i = 0; i < count; ++i) {
    if (scan.ReadInt(values[i]) != ScanResult::kOk) return false;
  }
  return true;
}

// Reads a count and, when it is above 1, that many values. 0 or a status;
// *countRead tells whether the count was there.
int ReadCountedList(NumberScanner& scan, const CountedListFields& list, int& count,
                    std::vector<int>& values, std::string& failureText, bool* countRead) {
  if (int status = ReadField(scan, count, list.countName, failureText, countRead)) return status;
  if (count <= 1) return 0;
  // Refused before anything is made for it: validation allows no more.
  if (count > list.maxCount) {
    failureText = FormatText("Terminating: %s=%d out of range, must be <= %d (%s).", list.countName,
                             count, list.maxCount, list.name);
    return list.status;
  }
  const std::string unreadable =
      FormatText("Terminating: Unable to read %d %s from input file.", count, list.name);
  values.assign(static_cast<size_t>(count), 0);
  if (!ReadIntList(scan, count, values.data())) {
    values.clear();
    failureText = unreadable;
    return list.status;
  }
  return 0;
}

// Whether the line starts with the keyword as a whole word: followed by a
// blank or the end of the line ("weightsX" is no weights line).
bool StartsWithKeyword(const std::string& line, const char* keyword) {
  const size_t n = std::strlen(keyword);
  return line.compare(0, n, keyword) == 0 &&
         (line.size() == n || line[n] == ' ' || line[n] == '\t');
}

// Starts with the keyword; returns the rest of the line behind it.
bool StartsWith(const std::string& line, const char* keyword, std::string& rest) {
  if (!StartsWithKeyword(line, keyword)) return false;
  rest = line.substr(std::strlen(keyword));
  return true;
}

constexpr const char* kKeywords[] = {"design-logpath", "p-rep", "weights", "seed-annealing",
                                     "activateservicemode", "activateinteractivemode", "spatial"};

// Whether the text starts like a number: a digit, or a sign or point before one.
bool StartsLikeNumber(const std::string& text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty()) return false;
  if (digit(text[0])) return true;
  if (text[0] != '+' && text[0] != '-' && text[0] != '.') return false;
  return text.size() > 1 && (digit(text[1]) || text[1] == '.');
}

// A line that starts with a word and holds no keyword at its start: the
// warning that names the word (its bytes escaped), or empty for a number
// line, a blank line or a keyword line.
std::string UnknownKeywordWarning(const std::string& line, int lineNumber) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  const std::string word = line.substr(start, line.find_first_of(" \t", start) - start);
  if (StartsLikeNumber(word)) return std::string();
  for (const char* keyword : kKeywords) {
    if (StartsWithKeyword(line, keyword)) return std::string();
  }
  for (const char* keyword : kKeywords) {
    if (word == keyword) {
      return FormatText("line %d: keyword '%s' ignored: a keyword must start its line", lineNumber,
                        EscapedText(word).c_str());
    }
  }
  return FormatText("line %d: unknown keyword '%s' ignored", lineNumber, EscapedText(word).c_str());
}

// The words of a line, split at blanks.
std::vector<std::string> WordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A request laid out one group to a line, as the README shows it (the two
// design flags; the six sizes; the three stage flags; the three latinized
// counts; each list's count with its values; the seed; progress and time
// limits), except that one line of the sizes or of a count with its list
// does not hold what it needs: the numbers after it are then read into the
// fields before or after their own. Only a file that follows that layout on
// every other line is named, so a request that breaks its lines elsewhere
// (line breaks are free) never is.
std::string LayoutLineWarning(const std::string& text) {
  struct NumberLine {
    int number;
    std::vector<std::string> words;
  };
  std::vector<NumberLine> lines;
  std::istringstream in(text);
  int lineNumber = 0;
  for (std::string line; lines.size() < 9 && std::getline(in, line);) {
    ++lineNumber;
    std::vector<std::string> words = WordsOf(line);
    if (words.empty()) continue;
    if (!StartsLikeNumber(words[0])) break;  // the keyword lines
    for (const std::string& word : words) {
      if (!StartsLikeNumber(word)) return std::string();
    }
    lines.push_back({lineNumber, std::move(words)});
  }
  if (lines.size() < 8) return std::string();
  if (lines.size() == 9 && lines[8].words.size() > 3) return std::string();

  // What each of the first eight lines needs, and what it is called.
  struct Need {
    size_t numbers;
    std::string what;  // "the sizes line needs 6 (...)"
  };
  const auto listNeed = [&lines](size_t i, const char* name, const char* values) {
    const int count = std::atoi(lines[i].words[0].c_str());
    if (count <= 1) {
      return Need{1, FormatText("the %s line needs 1 (its count, %d, takes no %s)", name, count,
                                values)};
    }
    return Need{static_cast<size_t>(count) + 1,
                FormatText("the %s line needs %d (the count %d, then %d %s)", name, count + 1,
                           count, count, values)};
  };
  const Need needs[8] = {
      {2, ""},
      {6, "the sizes line needs 6 (treatments, blocks, plots per block, rows, columns, replicates; "
          "0 for a size the design does not use)"},
      {3, ""},
      {3, ""},
      listNeed(4, "replicate-group", "group sizes"),
      listNeed(5, "factor-level", "factor levels"),
      listNeed(6, "nested-group", "group sizes"),
      {1, ""},
  };
  // Exactly one line off, and one that may be: the sizes or a list.
  size_t off = 8;
  for (size_t i = 0; i < 8; ++i) {
    if (lines[i].words.size() == needs[i].numbers) continue;
    if (off != 8 || needs[i].what.empty()) return std::string();
    off = i;
  }
  if (off == 8) return std::string();
  const size_t held = lines[off].words.size();
  return FormatText(
      "line %d holds %zu number%s where %s: every later number is read into the field %s its own",
      lines[off].number, held, held == 1 ? "" : "s", needs[off].what.c_str(),
      held < needs[off].numbers ? "before" : "after");
}

// A request whose numbers end before its last field: the line where they
// end and the fields that count as 0 ("empty" for a file without numbers).
std::string ShortRequestWarning(int lastLine, const std::string& lastField,
                                const std::vector<std::string>& missing) {
  if (missing.empty()) return std::string();
  if (lastLine == 0) {
    return FormatText("the request file is empty: its %zu fields, %s to %s, all count as 0",
                      missing.size(), missing.front().c_str(), missing.back().c_str());
  }
  std::string names;
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  if (missing.size() == 1) {
    return FormatText("the request ends on line %d after %s: the field after it counts as 0 (%s)",
                      lastLine, lastField.c_str(), names.c_str());
  }
  return FormatText("the request ends on line %d after %s: the %zu fields after it count as 0 (%s)",
                    lastLine, lastField.c_str(), missing.size(), names.c_str());
}

}  // namespace

int ParseFixedPart(const std::string& text, StavRelRequest& r) {
  const std::string layoutLine = LayoutLineWarning(text);
  if (!layoutLine.empty()) r.warnings.push_back(layoutLine);
  NumberScanner scan(text);
  // The fields missing at the end of the text, which keep 0, and the last
  // field that was read.
  std::vector<std::string> missing;
  std::string lastField;
  const auto track = [&missing, &lastField](bool read, const char* name) {
    if (read) {
      lastField = name;
    } else {
      missing.push_back(name);
    }
  };
  const auto field = [&](auto& value, const char* name) {
    bool read = false;
    const int status = ReadField(scan, value, name, r.failureText, &read);
    if (status == 0) track(read, name);
    return status;
  };
  const auto list = [&](const CountedListFields& fields, int& count, std::vector<int>& values) {
    bool read = false;
    const int status = ReadCountedList(scan, fields, count, values, r.failureText, &read);
    if (status == 0) track(read, fields.countName);
    return status;
  };
  struct IntField {
    const char* name;
    int* value;
  };
  const IntField head[] = {
      {"bBlockDesign", &r.bBlockDesign},         {"iResolvable", &r.iResolvable},
      {"iTreatments", &r.iTreatments},           {"iBlocks", &r.iBlocks},
      {"iPlots", &r.iPlots},                     {"iRows", &r.iRows},
      {"iColumns", &r.iColumns},                 {"iReplicates", &r.iReplicates},
      {"bTwoStage", &r.bTwoStage},               {"bAlpha", &r.bAlpha},
      {"bCyclic", &r.bCyclic},                   {"iLatinizedBlocks", &r.iLatinizedBlocks},
      {"iLatinizedRows", &r.iLatinizedRows},     {"iLatinizedColumns", &r.iLatinizedColumns},
  };
  int s = 0;
  for (const IntField& f : head) {
    if ((s = field(*f.value, f.name))) return s;
  }
  if ((s = list(kReplicateGroupList, r.iReplicateGroups, r.ReplicateGroupSizes))) return s;
  if ((s = list(kFactorLevelList, r.iTreatmentFactors, r.FactorLevels))) return s;
  if ((s = list(kNestedGroupList, r.iTreatmentGroups, r.TreatmentGroupSizes))) return s;
  if ((s = field(r.iSeedRandomization, "iSeedRandomization"))) return s;
  if ((s = field(r.bShowProgress, "bShowProgress"))) return s;
  if ((s = field(r.fTimeStage1, "fTimeStage1"))) return s;
  if ((s = field(r.fTimeStage2, "fTimeStage2"))) return s;
  const std::string shortRequest = ShortRequestWarning(scan.LineOfLastNumber(), lastField, missing);
  if (!shortRequest.empty()) r.warnings.push_back(shortRequest);
  return 0;
}

int ApplyKeywordLines(const std::string& text, StavRelRequest& r) {
  r.iSeedAnnealing = r.iSeedRandomization;
  std::istringstream in(text);
  std::string line;
  std::string rest;
  int lineNumber = 0;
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
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string warning = UnknownKeywordWarning(line, lineNumber);
    if (!warning.empty()) {
      r.warnings.push_back(warning);
      continue;
    }

    if (StartsWith(line, "design-logpath", rest)) {
      std::istringstream words(rest);
      std::string word;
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
    // A short p-rep or weights line sets the values it holds; the others
    // keep theirs.
    if (StartsWith(line, "p-rep", rest)) {
      NumberScanner scan(rest, lineNumber);
      int locations = r.iNumberOfLocations, units = r.iUnitsPerLocation;
      int replicated = r.iBlocksizeReplicatedTreatments;
      double perBlock = r.fUnitsPerBlock;
      int s = ReadField(scan, locations, "p-rep iNumberOfLocations", r.failureText);
      if (s == 0) s = ReadField(scan, units, "p-rep iUnitsPerLocation", r.failureText);
      if (s == 0) s = ReadField(scan, perBlock, "p-rep fUnitsPerBlock", r.failureText);
      if (s == 0) {
        s = ReadField(scan, replicated, "p-rep iBlocksizeReplicatedTreatments", r.failureText);
      }
      if (s != 0) return s;
      r.iNumberOfLocations = locations;
      r.iUnitsPerLocation = units;
      r.fUnitsPerBlock = perBlock;
      r.iBlocksizeReplicatedTreatments = replicated;
      continue;
    }
    if (!r.weightsGiven && StartsWith(line, "weights", rest)) {
      NumberScanner scan(rest, lineNumber);
      double w[5];
      int read = 0;
      for (int i = 0; i < 5; ++i) {
        w[i] = r.weights[i];
        bool one = false;
        if (int s = ReadField(scan, w[i], FormatText("weight %d", i + 1), r.failureText, &one)) {
          return s;
        }
        read += one ? 1 : 0;
      }
      for (int i = 0; i < 5; ++i) r.weights[i] = w[i];
      r.weightsGiven = (read == 5);
      continue;
    }
    // The one-number keywords; no two of the keywords start alike, so their
    // order among the forms does not matter.
    bool matched = false;
    for (const IntKeyword& keyword : intKeywords) {
      if (!StartsWith(line, keyword.word, rest)) continue;
      NumberScanner scan(rest, lineNumber);
      int n = 0;
      bool given = false;
      if (int s = ReadField(scan, n, keyword.word, r.failureText, &given)) return s;
      if (given) keyword.apply(n);
      matched = true;
      break;
    }
    if (!matched && StartsWith(line, "spatial", rest)) {
      NumberScanner scan(rest, lineNumber);
      int type = 0;
      double decay = 0.0, minutes = 0.0;
      int s = ReadField(scan, type, "spatial iSpatialType", r.failureText);
      if (s == 0) s = ReadField(scan, decay, "spatial fSpatialDecayFactor", r.failureText);
      if (s == 0) s = ReadField(scan, minutes, "spatial fTimeSpatial", r.failureText);
      if (s != 0) return s;
      r.bSpatial = 1;
      r.iSpatialType = type;
      r.fSpatialDecayFactor = decay;
      r.fTimeSpatial = minutes;
    }
  }
  return 0;
}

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

std::string FormatFailureAnswer(int status) { return FormatText("%d 0 0 0\n", status); }

std::string FormatSuccessAnswer(const StavRelRequest& request, const AnswerColumns& c,
                                int reportMode, const AnswerTrace* trace) {
  auto title = [trace](const char* name) {
    if (trace && trace->title) trace->title(name);
  };
  std::string out = FormatText("0\t%d\t%d\t%d\n", request.bBlockDesign, request.iResolvable,
                           request.iTreatmentFactors);
  out += "\n";

  title("Treatment Factors");
  if (reportMode == 1) {
    out += WriteIntList(c.treatment, c.numberOfTreatmentValues, "     * ", 0, trace);
  } else {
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
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A folder opens on Linux but is no request.
  struct stat info;
  int reason = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  std::string content;
  char buffer[65536];
  while (reason == 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n > 0) {
      content.append(buffer, static_cast<size_t>(n));
    } else if (errno != EINTR) {
      reason = errno;
    }
  }
  close(fd);
  if (reason != 0) {
    errno = reason;
    return false;
  }
  text.swap(content);
  return true;
}

}  // namespace orv
