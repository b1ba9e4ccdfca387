#include "crossover/crossover_exports.h"

#include <new>
#include <vector>

#include "crossover/crossover_evaluation.h"
#include "platform/module_state.h"

int Orvane_evaluateCrossover(const CrossoverParameters* record, int model, int t, int periods,
                             int subjects, const int* design, double proportion, int placebos,
                             double efficiency[3], int correlationModel,
                             double correlationParameter, int factors, const int* levels,
                             double* main, double* pairs) {
  if (!efficiency) return 0;
  auto refuse = [efficiency]() {
    for (int g = 0; g < kCrossoverMaxGroups; ++g) efficiency[g] = 0.0;
    return 0;
  };
  if (!record || !design || periods < 2 || subjects < 1) return refuse();
  const bool factorial = record->FactorialTreatments != 0;
  if (factorial && (!main || !pairs || factors < 1 || factors > kCrossoverMaxFactors)) return refuse();

  // Row pointers into the caller's flat tables.
  std::vector<int*> rows;
  std::vector<double*> mainRows, pairRows;
  std::vector<double**> pairTables;
  try {
    rows.resize(static_cast<size_t>(periods));
    if (factorial) {
      mainRows.resize(static_cast<size_t>(factors));
      pairRows.resize(static_cast<size_t>(factors) * static_cast<size_t>(factors));
      pairTables.resize(static_cast<size_t>(factors));
    }
  } catch (const std::bad_alloc&) {
    return refuse();
  }
  for (int j = 0; j < periods; ++j)
    rows[j] = const_cast<int*>(design) + static_cast<size_t>(j) * static_cast<size_t>(subjects);
  for (size_t f = 0; f < mainRows.size(); ++f) {
    mainRows[f] = main + f * kCrossoverMaxGroups;
    pairTables[f] = pairRows.data() + f * static_cast<size_t>(factors);
    for (int h = 0; h < factors; ++h)
      pairTables[f][h] = pairs + (f * static_cast<size_t>(factors) + h) * kCrossoverMaxGroups;
  }

  [[maybe_unused]] orv::ModuleStateGuard guard;
  if (orv::CrossoverEvaluationRefusal(model, t, periods, subjects, rows.data(), placebos,
                                      correlationModel, factorial, factors, levels))
    return refuse();
  record->EvaluateCrossoverDesign(model, t, periods, subjects, rows.data(), proportion, placebos,
                                  efficiency, correlationModel, correlationParameter, factors,
                                  levels, mainRows.data(), pairTables.data());
  return 1;
}
