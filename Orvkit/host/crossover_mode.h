#pragma once
// orvane's crossover mode: reads a crossover request file and, through the
// loaded library's crossover exports, evaluates its design (a request with a
// `design` section) or searches one. Returns the exit status: 0 evaluated or
// generated, 1 when the request, the check or the search refused or found
// nothing (the reason on standard error), 2 when the library lacks the
// evaluation export.
#include <string>

namespace orv {

// The effect groups a model's efficiency lines name, as the report's
// summary names them.
struct EffectGroupNames {
  int count = 0;
  const char* names[3] = {nullptr, nullptr, nullptr};
};
EffectGroupNames GroupNamesOf(int model);

// evaluation (when given) := whether the request held a design to evaluate.
int RunCrossoverMode(void* library, const char* requestPath, const char* outputPath,
                     bool* evaluation = nullptr);

}  // namespace orv
