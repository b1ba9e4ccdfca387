/*
 * Turns the text of a crossover request into a filled CrossoverRequest or a single error message.
 * ReadCrossoverRequest resets the request and hands the text to a Reader, whose Read splits it
 * into lines and words and passes keyword lines to Keyword, which stores plain values at once.
 * Replication lists, weights and design rows are only collected at first, because their checks
 * need sizes that may come later in the text; Lists and Design handle them after the last line.
 * The first failure ends the reading: Fail writes the message, and its false is handed up through
 * the callers.
 */
#include "host/crossover_request.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "frame/request/escaped_text.h"
#include "frame/request/number_word.h"

namespace orv {
namespace {

struct Line {
  // Counted from 1, blank and comment lines included.
  int number = 0;
  // Shortened for error messages; values are read from words, which keep their full length.
  std::string text;
  std::vector<std::string> words;
};

// A whole word as a decimal int within [low, high].
bool ReadInt(const std::string& word, long low, long high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  // strtol clamps an overflow to the ends of long, so where long is no wider than int only errno
  // shows it; hence errno is cleared before the call. A word without digits leaves end at its
  // start, and 3x leaves it at the x.
  if (end == word.c_str() || *end != '\0' || errno == ERANGE || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

// A whole word as a number, by the design request's rule.
bool ReadDouble(const std::string& word, double& value) { return ReadNumberWord(word, value); }

// Serves one text: the collected lines and the design state carry over from line to line, and Read
// does not reset them when it starts.
class Reader {
 public:
  Reader(CrossoverRequest& request, std::string& error) : r_(request), error_(error) {}

  // The problem and the line's text (an unknown keyword names only itself),
  // the request's bytes escaped so that the message is one whole line.
  bool Fail(const Line& line, const std::string& problem, bool echo = true) {
    error_ = "crossover request line " + std::to_string(line.number) + ": " + EscapedText(problem);
    if (echo) error_ += ": '" + EscapedText(line.text) + "'";
    return false;
  }
  // For problems not tied to one line. The text goes out unescaped, so build it from fixed words
  // and numbers, not from the request's bytes.
  bool Fail(const std::string& problem) {
    error_ = "crossover request: " + problem;
    return false;
  }

  // Value i of the line as an int in [low, high]; an error names it.
  bool Int(const Line& line, size_t i, long low, long high, int& value) {
    // i must be below words.size(), so callers check the count first. Values start at index 1 in a
    // keyword line but at 0 in a design row.
    if (ReadInt(line.words[i], low, high, value)) return true;
    return Fail(line, "unreadable value '" + line.words[i] + "' (a whole number from " + std::to_string(low) +
                          " to " + std::to_string(high) + ")");
  }
  bool Double(const Line& line, size_t i, double& value) {
    if (ReadDouble(line.words[i], value)) return true;
    return Fail(line, "unreadable value '" + line.words[i] + "' (a number)");
  }
  bool Flag(const Line& line, int& value) { return Int(line, 1, 0, 1, value); }

  // Sizes, models and the seed are taken over the whole int range, so 'periods -1' is readable
  // here; its meaning is not judged.
  bool Keyword(const Line& line) {
    const std::string& key = line.words[0];
    const size_t values = line.words.size() - 1;
    auto count = [&](size_t low, size_t high) {
      if (values >= low && values <= high) return true;
      const std::string needs = low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high);
      return Fail(line, "'" + key + "' takes " + needs + (high == 1 ? " value" : " values") + ", not " +
                            std::to_string(values));
    };
    CrossoverParameters& p = r_.record;
    if (key == "treatments") return count(1, 1) && Int(line, 1, INT_MIN, INT_MAX, p.NumberOfTreatments);
    if (key == "periods") return count(1, 1) && Int(line, 1, INT_MIN, INT_MAX, p.NumberOfPeriods);
    if (key == "subjects") return count(1, 1) && Int(line, 1, INT_MIN, INT_MAX, p.NumberOfSubjects);
    if (key == "carryover-model") return count(1, 1) && Int(line, 1, INT_MIN, INT_MAX, p.CarryoverModel);
    if (key == "proportion") return count(1, 1) && Double(line, 1, p.CarryoverProportion);
    if (key == "placebos") return count(1, 1) && Int(line, 1, INT_MIN, INT_MAX, p.NumberOfPlacebos);
    if (key == "correlation") {
      if (!count(1, 2) || !Int(line, 1, INT_MIN, INT_MAX, p.CorrelationModel)) return false;
      // Refuses both mismatches: model 2 with one value, and another model with two.
      if ((p.CorrelationModel == kExponentialVariance) != (values == 2))
        return Fail(line, p.CorrelationModel == kExponentialVariance
                              ? "correlation model 2 needs its parameter"
                              : "only correlation model 2 takes a parameter");
      // Cleared first, so that 'correlation 1' after 'correlation 2 0.25' does not keep the 0.25.
      p.CorrelationParameter = 0.0;
      return values == 1 || Double(line, 2, p.CorrelationParameter);
    }
    if (key == "subjects-optimization") return count(1, 1) && Flag(line, p.SubjectsOptimization);
    if (key == "periods-optimization") return count(1, 1) && Flag(line, p.PeriodsOptimization);
    if (key == "fixed-periods") return count(1, 1) && Int(line, 1, INT_MIN, INT_MAX, p.FixedPeriods);
    if (key == "pairwise-variances") return count(1, 1) && Flag(line, p.PairwiseVariancesWanted);
    if (key == "seed") return count(1, 1) && Int(line, 1, INT_MIN, INT_MAX, p.RandomSeed);
    if (key == "show-progress") return count(1, 1) && Flag(line, r_.showProgress);
    if (key == "interactive") return count(1, 1) && Flag(line, r_.interactive);
    if (key == "time-limit") {
      if (!count(1, 1) || !Double(line, 1, r_.timeLimitMinutes)) return false;
      return r_.timeLimitMinutes >= 0.0 || Fail(line, "a time limit below 0");
    }
    if (key == "report-path") {
      if (!count(1, 1)) return false;
      // Measures the whole word, not the shortened text. A path with a blank in it is split into
      // two words and fails the count above.
      if (line.words[1].size() >= kCrossoverPathSize) return Fail(line, "'report-path' of 200 characters or more");
      r_.reportPath = line.words[1];
      return true;
    }
    if (key == "factors") {
      if (!count(1, kCrossoverMaxFactors)) return false;
      for (size_t f = 0; f < values; ++f)
        if (!Int(line, f + 1, INT_MIN, INT_MAX, p.TreatmentFactorLevels[f])) return false;
      // Reached only when every level was read; 'factors 2 2' gives two factors of two levels
      // each.
      p.FactorialTreatments = 1;
      p.NumberOfTreatmentFactors = static_cast<int>(values);
      return true;
    }
    // Lists whose length or range needs the treatment count: checked at the end.
    if (key == "replication" || key == "fill-replication" || key == "weight") {
      if (key == "weight" && !count(3, 3)) return false;
      if (values == 0) return Fail(line, "'" + key + "' needs values");
      // Each pair has its own key, so 'weight 1 3' and 'weight 1 4' both stay, while a second
      // 'weight 1 3' replaces the first. The key reads words 1 and 2, so the count of a weight
      // must be checked before this.
      deferred_[key == "weight" ? key + " " + line.words[1] + " " + line.words[2] : key] = line;
      return true;
    }
    if (key == "design") {
      if (!count(0, 0)) return false;
      r_.hasDesign = true;
      // A second design line starts over instead of adding to the rows of the first.
      designRows_.clear();
      inDesign_ = true;
      return true;
    }
    return Fail(line, "unknown keyword '" + key + "'", false);
  }

  // Entries come in the map's key order (fill-replication, replication, weights), so with several
  // bad lists the one reported need not be the first in the text.
  bool Lists() {
    CrossoverParameters& p = r_.record;
    const int t = p.NumberOfTreatments;
    for (const auto& entry : deferred_) {
      const Line& line = entry.second;
      const std::string& key = line.words[0];
      if (key == "weight") {
        int i = 0, j = 0;
        if (!Int(line, 1, 1, t, i) || !Int(line, 2, 1, t, j)) return false;
        // Int has already held both within 1 to T; the order and the table limit must be checked
        // before the indexing below. 'weight 1 3 0.5' sets ContrastWeights[0][2] and leaves [2][0]
        // alone.
        if (i >= j || j > kCrossoverMaxTreatments) return Fail(line, "a weight needs 1 <= I < J <= 50 and J <= T");
        if (!Double(line, 3, p.ContrastWeights[i - 1][j - 1])) return false;
        p.ContrastWeightsGiven = 1;
        continue;
      }
      const size_t values = line.words.size() - 1;
      // t is tested before the cast, which would turn a negative count into a huge one, and the
      // slot limit bounds the index into the list.
      if (t < 1 || t > kCrossoverReplicationSlots || values != static_cast<size_t>(t))
        return Fail(line, "'" + key + "' takes one value per treatment (" + std::to_string(t) + ")");
      int* list = key == "replication" ? p.TreatmentReplication : p.FillReplication;
      for (size_t i = 0; i < values; ++i)
        if (!Int(line, i + 1, INT_MIN, INT_MAX, list[i])) return false;
      if (key == "fill-replication") p.FillByReplication = 1;
    }
    return true;
  }

  // Checks the rows against the final sizes and flattens them period by period: subject s of
  // period j lands at j * subjects + s, counting both from 0.
  bool Design() {
    if (!r_.hasDesign) return true;
    const CrossoverParameters& p = r_.record;
    if (static_cast<int>(designRows_.size()) != p.NumberOfPeriods)
      return Fail("the design has " + std::to_string(designRows_.size()) + " lines, one per period (" +
                  std::to_string(p.NumberOfPeriods) + ") expected");
    r_.design.clear();
    for (const Line& row : designRows_) {
      if (static_cast<int>(row.words.size()) != p.NumberOfSubjects)
        return Fail(row, "a design line takes one treatment per subject (" + std::to_string(p.NumberOfSubjects) + ")");
      for (size_t s = 0; s < row.words.size(); ++s) {
        int value = 0;
        if (!Int(row, s, 1, p.NumberOfTreatments, value)) return false;
        r_.design.push_back(value - 1);
      }
    }
    return true;
  }

  bool Read(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
      ++number;
      // getline leaves the CR of a CR/LF end in place; it would otherwise be echoed in error
      // messages.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      Line line;
      line.number = number;
      // 57 characters and three dots make 60, so the echoed text never exceeds that before
      // escaping.
      line.text = raw.size() > 60 ? raw.substr(0, 57) + "..." : raw;
      std::istringstream words(raw);
      for (std::string w; words >> w;) line.words.push_back(w);
      // This skip precedes the design test, so comments and blank lines may stand between design
      // rows.
      if (line.words.empty() || raw[0] == '#') continue;
      int ignored = 0;
      // Only the first word decides: '1 x 3' counts as a row and Design refuses its x later, while
      // a line that does not start with an int ends the design and is read as a keyword line. Rows
      // may be indented, keywords may not.
      if (inDesign_ && ReadInt(line.words[0], INT_MIN, INT_MAX, ignored)) {
        designRows_.push_back(line);
        continue;
      }
      inDesign_ = false;
      if (std::isspace(static_cast<unsigned char>(raw[0]))) return Fail(line, "a keyword must start the line");
      if (!Keyword(line)) return false;
      given_.insert(line.words[0]);
    }
    // Defaults do not count here: each size needs its own line in the text.
    for (const char* key : {"treatments", "periods", "subjects"})
      if (!given_.count(key)) return Fail("'treatments', 'periods' and 'subjects' are required");
    return Lists() && Design();
  }

 private:
  CrossoverRequest& r_;
  std::string& error_;
  std::map<std::string, Line> deferred_;  // the last line of each list keyword
  std::vector<Line> designRows_;
  std::set<std::string> given_;
  bool inDesign_ = false;
};

}  // namespace

bool ReadCrossoverRequest(const std::string& text, CrossoverRequest& request, std::string& error) {
  // Drops whatever an earlier call left. After a failure the request keeps the values read before
  // the bad line, so use it only when the result is true.
  request = CrossoverRequest{};
  SetCrossoverDefaults(request.record);
  // Must follow SetCrossoverDefaults, so that this model holds whatever the defaults put there.
  request.record.CarryoverModel = kAdditive;
  error.clear();
  Reader reader(request, error);
  return reader.Read(text);
}

}  // namespace orv
