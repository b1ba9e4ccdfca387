#pragma once
// The crossover request file of orvane's crossover mode: keyword lines, the
// keyword at the very start of the line and its values after it, separated
// by blanks. Blank lines and lines starting with '#' are skipped, CR/LF line
// ends accepted, and the last line of a keyword wins. Every line is a keyword
// line, so an unknown keyword, a missing or unreadable value or a wrong
// number of values is refused with the line's number and text. A `design`
// line is followed by the design to evaluate, one line of subjects'
// treatments (1 .. T) per period.
//
//   treatments 3
//   periods 3
//   subjects 6
//   carryover-model 1
//   design
//   1 2 3 3 1 2
//   ...
#include <string>
#include <vector>

#include "crossover/crossover_parameters.h"

namespace orv {

struct CrossoverRequest {
  CrossoverParameters record{};     // every contrast weight 1.0, F = 1, model 1
  bool hasDesign = false;
  std::vector<int> design;          // periods x subjects, 0-based treatments
  double timeLimitMinutes = 2.0;
  int showProgress = 0;
  int interactive = 0;
  std::string reportPath;           // empty: OUTPUT followed by ".report"
};

// Reads the text of a request. False with the reason in error (for
// instance "crossover request line 4: unknown keyword 'treatmnts'").
bool ReadCrossoverRequest(const std::string& text, CrossoverRequest& request, std::string& error);

}  // namespace orv
