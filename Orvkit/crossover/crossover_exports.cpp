/*
 * Adapts a host's flat C arguments to the library's evaluation, record check, output probe and
 * search, and reduces their outcomes to 1 or 0 plus a message. The evaluation has to go in order:
 * the sizes that shape its pointer tables are checked first, then the tables are built over the
 * caller's memory, then the full argument check reads the design through them, and only then does
 * the work start. Messages are cut to the caller's buffer, and a null buffer or zero capacity
 * drops them.
 */
#include "crossover/crossover_exports.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "crossover/crossover_compute.h"
#include "crossover/crossover_evaluation.h"
#include "frame/numeric/work_poll.h"
#include "platform/events.h"
#include "frame/state/shared_globals.h"
#include "platform/module_state.h"

int Orvane_evaluateCrossover(const CrossoverParameters* record, int model, int t, int periods,
                             int subjects, const int* design, double proportion, int placebos,
                             double efficiency[3], int correlationModel,
                             double correlationParameter, int factors, const int* levels,
                             double* main, double* pairs, char* errorText,
                             size_t errorCapacity) {
  // Zeroes the efficiencies as well as reporting, so a caller that ignores the 0 never reads stale
  // figures; factorial tables are left as they are.
  auto refuse = [=](const std::string& reason) {
    if (efficiency)
      for (int g = 0; g < kCrossoverMaxGroups; ++g) efficiency[g] = 0.0;
    if (errorText && errorCapacity > 0) std::snprintf(errorText, errorCapacity, "%s", reason.c_str());
    return 0;
  };
  if (!record || !efficiency || !design) return refuse("No record, design or efficiency table");
  // These two sizes are tested ahead of the rest because rows is sized by periods. The other
  // arguments are passed as acceptable fixed values, so the text names the period or subject count
  // even if the model is wrong too.
  if (periods < 2 || subjects < 1)
    return refuse(orv::CrossoverEvaluationRefusal(0, 1, periods, subjects, nullptr, 0, 0, false, 0, nullptr));
  const bool factorial = record->FactorialTreatments != 0;
  if (factorial && (!main || !pairs)) return refuse("No factorial tables");
  if (factorial && (factors < 1 || factors > kCrossoverMaxFactors))
    return refuse(orv::CrossoverEvaluationRefusal(0, 1, 2, 1, nullptr, 0, 0, true, factors, levels));

  // Row pointers into the caller's flat tables.
  std::vector<int*> rows;
  std::vector<double*> mainRows, pairRows;
  std::vector<double**> pairTables;
  // A failed allocation becomes a refusal here, so that it does not leave a C entry point as an
  // exception.
  try {
    rows.resize(static_cast<size_t>(periods));
    if (factorial) {
      mainRows.resize(static_cast<size_t>(factors));
      pairRows.resize(static_cast<size_t>(factors) * static_cast<size_t>(factors));
      pairTables.resize(static_cast<size_t>(factors));
    }
  } catch (const std::bad_alloc&) {
    return refuse("Not enough memory to run this design");
  }
  // Row j starts at j * subjects, multiplied as size_t so that a large design does not overflow
  // int. The cast only fits the int** parameter.
  for (int j = 0; j < periods; ++j)
    rows[j] = const_cast<int*>(design) + static_cast<size_t>(j) * static_cast<size_t>(subjects);
  // Without factorial treatments mainRows is empty and nothing is set up. With 2 factors and 3
  // groups, pairTables[1][0] points at pairs + (1 * 2 + 0) * 3 = pairs + 6.
  for (size_t f = 0; f < mainRows.size(); ++f) {
    mainRows[f] = main + f * kCrossoverMaxGroups;
    pairTables[f] = pairRows.data() + f * static_cast<size_t>(factors);
    for (int h = 0; h < factors; ++h)
      pairTables[f][h] = pairs + (f * static_cast<size_t>(factors) + h) * kCrossoverMaxGroups;
  }

  [[maybe_unused]] orv::ModuleStateGuard guard;
  std::string refusal = orv::CrossoverEvaluationRefusal(
      model, t, periods, subjects, rows.data(), placebos, correlationModel, factorial, factors, levels);
  // The search's correlation check: an evaluation takes the same errors.
  if (refusal.empty()) refusal = CrossoverCorrelationRefusal(correlationModel, correlationParameter);
  if (!refusal.empty()) return refuse(refusal);
  // No window runs an evaluation: its long work takes a host's Ctrl-C itself.
  orv::WorkPoll poll([] { return !orv::TakeInterrupt(); });
  const orv::CrossoverEvaluationOutcome outcome = orv::EvaluateCrossover(
      *record, model, t, periods, subjects, rows.data(), proportion, placebos, efficiency, correlationModel,
      correlationParameter, factors, levels, mainRows.data(), pairTables.data(), &poll);
  // A singular design is not among the failures: it falls through to the 1 below with its zeros.
  if (outcome == orv::CrossoverEvaluationOutcome::kOutOfMemory)
    return refuse("Not enough memory to run this design");
  if (outcome == orv::CrossoverEvaluationOutcome::kStopped) return refuse(orv::kEvaluationStopped);
  return 1;
}

int Orvane_checkCrossover(const CrossoverParameters* record, char* errorText, size_t errorCapacity) {
  auto answer = [=](int accepted, const char* text) {
    if (errorText && errorCapacity > 0) std::snprintf(errorText, errorCapacity, "%s", text);
    return accepted;
  };
  if (!record) return answer(0, "No crossover record");
  [[maybe_unused]] orv::ModuleStateGuard guard;
  CrossoverParameters checked = *record;
  // The shared message buffer is copied into errorText before the guard is released, since the
  // return expression runs first.
  if (!CheckCrossoverParameters(checked)) return answer(0, g_MessageBuffer);
  return answer(1, "");
}

int Orvane_tryCrossoverOutput(const char* path, char* errorText, size_t errorCapacity) {
  [[maybe_unused]] orv::ModuleStateGuard guard;
  // An empty refusal means the path can be written, and it also clears errorText.
  const std::string refusal = orv::CrossoverFileRefusal("Output", path);
  if (errorText && errorCapacity > 0) std::snprintf(errorText, errorCapacity, "%s", refusal.c_str());
  return refusal.empty() ? 1 : 0;
}

int Orvane_computeCrossover(void* parent, int interactiveMode, int showProgress, double timeLimitMinutes,
                            const CrossoverParameters* record, char* labels, size_t labelCapacity,
                            CrossoverResults* results, char* errorText, size_t errorCapacity) {
  auto refuse = [=](const std::string& reason) {
    if (errorText && errorCapacity > 0) std::snprintf(errorText, errorCapacity, "%s", reason.c_str());
    return 0;
  };
  if (!record) return refuse("No crossover record");
  // A cut label would corrupt the caller's design: the cells must hold the
  // longest label of an accepted record (a refused one is left to the entry).
  CrossoverParameters checked = *record;
  if (labels && CheckCrossoverParameters(checked)) {
    // The extra byte holds the terminator: a longest label of 7 characters needs cells of 8 bytes,
    // and 7 are refused.
    const size_t needed = LongestTreatmentLabel(checked) + 1;
    if (labelCapacity < needed) {
      char text[128];
      std::snprintf(text, sizeof text, "Label cells of %zu bytes cannot hold the longest label (%zu bytes)",
                    labelCapacity, needed);
      return refuse(text);
    }
  }
  RunOptions options;
  options.bInteractiveMode = interactiveMode;
  options.bShowProgress = showProgress;
  options.fTimeStage1 = timeLimitMinutes;
  // The search receives the caller's record rather than the checked copy. Null labels always go
  // with capacity 0, whatever the caller passed.
  return orv::ComputeCrossoverDesign(parent, options, *record, DesignLabels{labels, labels ? labelCapacity : 0},
                                     results, errorText, errorCapacity);
}
