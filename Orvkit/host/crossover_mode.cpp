#include "host/crossover_mode.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <vector>

#include "crossover/crossover_compute.h"
#include "crossover/crossover_exports.h"
#include "host/crossover_request.h"

namespace orv {
namespace {

using EvaluateFn = decltype(&Orvane_evaluateCrossover);
using ComputeFn = decltype(&Orvane_computeCrossover);
using CheckFn = decltype(&Orvane_checkCrossover);
using TryOutputFn = decltype(&Orvane_tryCrossoverOutput);

// Room for a refusal naming two paths of up to 200 characters and the reason.
constexpr size_t kErrorCapacity = 640;

// The factorial tables have the model's groups, but only the direct group
// under the Placebo model and no third group under the Interaction model
// (its direct and carry-over effects are read as adjusted for the
// interactions), for an evaluation as for a search.
int FactorialGroups(int model) {
  if (model == kPlacebo) return 1;
  if (model == kInteraction) return 2;
  return GroupNamesOf(model).count;
}

// One line per effect group ("Direct 0.800000"), or for factorial treatments
// one per factor and pair of factors in each group.
std::string EfficiencyLines(const CrossoverParameters& p, int groups, const double* efficiency,
                            const std::function<double(int f, int g)>& main,
                            const std::function<double(int f, int h, int g)>& pair) {
  const EffectGroupNames names = GroupNamesOf(p.CarryoverModel);
  std::string out;
  char line[128];
  const int F = p.NumberOfTreatmentFactors;
  for (int g = 0; g < groups; ++g) {
    if (!p.FactorialTreatments) {
      std::snprintf(line, sizeof line, "%s %.6f\n", names.names[g], efficiency[g]);
      out += line;
      continue;
    }
    for (int f = 0; f < F; ++f) {
      std::snprintf(line, sizeof line, "%s factor %d %.6f\n", names.names[g], f + 1, main(f, g));
      out += line;
    }
    for (int f = 0; f < F; ++f) {
      for (int h = f + 1; h < F; ++h) {
        std::snprintf(line, sizeof line, "%s factors %d-%d %.6f\n", names.names[g], f + 1, h + 1, pair(f, h, g));
        out += line;
      }
    }
  }
  return out;
}

// Writes the output file; false with the system's reason in *reason.
bool WriteText(const char* path, const std::string& text, std::string* reason) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) {
    *reason = std::strerror(errno);
    return false;
  }
  errno = 0;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int writeError = errno;
  const bool closed = std::fclose(f) == 0;
  if (ok && closed) return true;
  *reason = std::strerror(!ok && writeError != 0 ? writeError : errno);
  return false;
}

int CannotWrite(const char* path, const std::string& reason) {
  std::fprintf(stderr, "orvane: cannot write %s: %s\n", path, reason.c_str());
  return 1;
}

int Refused(const std::string& reason) {
  std::fprintf(stderr, "orvane: %s\n", reason.c_str());
  return 1;
}

int Evaluate(void* library, const CrossoverRequest& r, const char* outputPath) {
  auto evaluate = reinterpret_cast<EvaluateFn>(dlsym(library, "Orvane_evaluateCrossover"));
  if (!evaluate) {
    std::fprintf(stderr, "orvane: the library lacks the crossover evaluation export\n");
    return 2;
  }
  const CrossoverParameters& p = r.record;
  const int F = p.NumberOfTreatmentFactors;
  const size_t cells = p.FactorialTreatments ? size_t(F) : 0;
  std::vector<double> main(cells * 3, 0.0), pairs(cells * cells * 3, 0.0);
  double efficiency[3] = {0.0, 0.0, 0.0};
  char error[kErrorCapacity] = "";
  if (!evaluate(&p, p.CarryoverModel, p.NumberOfTreatments, p.NumberOfPeriods, p.NumberOfSubjects,
                r.design.data(), p.CarryoverProportion, p.NumberOfPlacebos, efficiency, p.CorrelationModel,
                p.CorrelationParameter, F, p.TreatmentFactorLevels, main.data(), pairs.data(), error,
                sizeof error))
    return Refused(error);
  const int groups = p.FactorialTreatments ? FactorialGroups(p.CarryoverModel)
                                           : GroupNamesOf(p.CarryoverModel).count;
  const std::string lines = EfficiencyLines(
      p, groups, efficiency, [&](int f, int g) { return main[size_t(f) * 3 + g]; },
      [&](int f, int h, int g) { return pairs[(size_t(f) * F + h) * 3 + g]; });
  std::fputs(lines.c_str(), stdout);
  std::string reason;
  if (!WriteText(outputPath, lines, &reason)) return CannotWrite(outputPath, reason);
  return 0;
}

int Search(void* library, CrossoverRequest& r, const char* outputPath) {
  auto compute = reinterpret_cast<ComputeFn>(dlsym(library, "Orvane_computeCrossover"));
  if (!compute) return Refused("this library cannot search crossover designs yet (no Orvane_computeCrossover)");
  CrossoverParameters& p = r.record;
  const std::string report = r.reportPath.empty() ? std::string(outputPath) + ".report" : r.reportPath;
  if (report.size() >= sizeof p.ReportFile) return Refused("the report path " + report + " is too long");
  std::snprintf(p.ReportFile, sizeof p.ReportFile, "%s", report.c_str());

  const int periods = p.NumberOfPeriods > 0 ? p.NumberOfPeriods : 0;
  const int subjects = p.NumberOfSubjects > 0 ? p.NumberOfSubjects : 0;
  const size_t labelCapacity = 4 * size_t(p.NumberOfTreatmentFactors > 0 ? p.NumberOfTreatmentFactors : 1) + 16;
  // The library's check comes first: a record it refuses (work tables past
  // its memory cap among them) gets no label table. The search entry then
  // refuses it as before, with its message.
  auto check = reinterpret_cast<CheckFn>(dlsym(library, "Orvane_checkCrossover"));
  const bool accepted = !check || check(&p, nullptr, 0);
  std::vector<char> labels;
  try {
    if (accepted) labels.assign(size_t(periods) * size_t(subjects) * labelCapacity, '\0');
  } catch (const std::bad_alloc&) {
    return Refused("the design is too large for its labels");
  }
  static CrossoverResults results;  // about 242 KB
  char error[kErrorCapacity] = "";
  if (!compute(nullptr, r.interactive, r.showProgress, r.timeLimitMinutes, &p, accepted ? labels.data() : nullptr,
               labelCapacity, &results, error, sizeof error))
    return Refused(error);
  if (!accepted) return Refused("the library searched a record its check refused");

  std::string design;
  for (int j = 0; j < periods; ++j) {
    for (int s = 0; s < subjects; ++s) {
      if (s > 0) design += '\t';
      design += &labels[(size_t(j) * subjects + s) * labelCapacity];
    }
    design += '\n';
  }
  std::string reason;
  if (!WriteText(outputPath, design, &reason)) return CannotWrite(outputPath, reason);
  const int groups = p.FactorialTreatments ? FactorialGroups(p.CarryoverModel)
                                           : GroupNamesOf(p.CarryoverModel).count;
  std::printf("design: %s\n", outputPath);
  // A report is named only when it was written; the library said why not.
  if (std::strcmp(error, kValidCrossoverParameters) == 0) std::printf("report: %s\n", p.ReportFile);
  std::fputs(EfficiencyLines(
                 p, groups, results.EffectGroupEfficiency,
                 [&](int f, int g) { return results.FactorEfficiency[f][g]; },
                 [&](int f, int h, int g) { return results.FactorPairEfficiency[f][h][g]; })
                 .c_str(),
             stdout);
  return 0;
}

}  // namespace

EffectGroupNames GroupNamesOf(int model) {
  switch (model) {
    case kNoCarryover:
    case kProportionality:
      return {1, {"Direct", nullptr, nullptr}};
    case kAdditive:
    case kPlacebo:
    case kNoSelfCarryover:
    case kTreatmentDecay:
      return {2, {"Direct", "Carryover", nullptr}};
    case kInteraction:
      return {3, {"Direct", "Carryover", "Interaction"}};
    case kSelfAdjacency:
      return {3, {"Direct", "Carryover", "Adjacency"}};
    case kSecondOrder:
      return {3, {"Direct", "First-order", "Second-order"}};
    default:
      return {};
  }
}

int RunCrossoverMode(void* library, const char* requestPath, const char* outputPath, bool* evaluation) {
  std::ifstream in(requestPath, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) return Refused(std::string("cannot read crossover request ") + requestPath);
  CrossoverRequest request;
  std::string error;
  if (!ReadCrossoverRequest(text.str(), request, error)) return Refused(error);
  if (evaluation) *evaluation = request.hasDesign;
  // The output file is tried before the work, so a long search or evaluation
  // never ends in a file that cannot be written.
  if (auto tryOutput = reinterpret_cast<TryOutputFn>(dlsym(library, "Orvane_tryCrossoverOutput"))) {
    char refusal[kErrorCapacity] = "";
    if (!tryOutput(outputPath, refusal, sizeof refusal)) return Refused(refusal);
  }
  return request.hasDesign ? Evaluate(library, request, outputPath) : Search(library, request, outputPath);
}

}  // namespace orv
