#include "crossover/crossover_evaluation.h"

#include <cstdio>
#include <new>

#include "crossover/crossover_efficiency.h"
#include "crossover/crossover_information.h"
#include "crossover/crossover_inverse.h"
#include "crossover/crossover_model.h"
#include "crossover/crossover_residual.h"
#include "crossover/crossover_over_dialog.h"

namespace orv {

namespace {

template <typename... Args>
std::string Text(const char* format, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string TreatmentFactorRefusal(int t, int factors, const int* levels) {
  long long product = 1;
  for (int f = 0; f < factors; ++f) {
    if (levels[f] < 1) return Text("TreatmentFactorLevels of factor %d is %d, must be at least 1", f + 1, levels[f]);
    if (product <= t) product *= levels[f];
  }
  if (product != t) return Text("TreatmentFactorLevels must multiply to NumberOfTreatments=%d", t);
  return {};
}

std::string CrossoverEvaluationRefusal(int model, int t, int periods, int subjects, int** design,
                                       int placebos, int correlationModel, bool factorial,
                                       int factors, const int* levels) {
  if (model < 0 || model >= kCrossoverModels)
    return Text("CarryoverModel=%d out of range, must be 0 to 8", model);
  if (correlationModel < kUncorrelated || correlationModel > kModSecondDifference)
    return Text("CorrelationModel=%d out of range, must be 0 to 3", correlationModel);
  if (t < 1 || t > kCrossoverMaxTreatments)
    return Text("NumberOfTreatments=%d out of range, must be 1 to 50", t);
  if (periods < 2) return Text("NumberOfPeriods=%d out of range, must be at least 2", periods);
  if (subjects < 1) return Text("NumberOfSubjects=%d out of range, must be at least 1", subjects);
  if (model == kPlacebo && (placebos < 0 || placebos > t - 1))
    return Text("NumberOfPlacebos=%d out of range, must be 0 to %d", placebos, t - 1);
  if (factorial) {
    if (factors < 1 || factors > kCrossoverMaxFactors || !levels)
      return Text("NumberOfTreatmentFactors=%d out of range, must be 1 to 100", factors);
    std::string refusal = TreatmentFactorRefusal(t, factors, levels);
    if (!refusal.empty()) return refusal;
  }
  const std::string memory = CrossoverMemoryRefusal(model, t, placebos, periods, subjects, correlationModel);
  if (!memory.empty()) return memory;
  if (!design) return "No design to evaluate";
  for (int j = 0; j < periods; ++j) {
    if (!design[j]) return "No design to evaluate";
    for (int s = 0; s < subjects; ++s)
      if (design[j][s] < 0 || design[j][s] >= t)
        return Text("Treatment %d in period %d of subject %d out of range, must be 1 to %d",
                    design[j][s] + 1, j + 1, s + 1, t);
  }
  return {};
}

std::string CrossoverMemoryRefusal(int model, int t, int placebos, int periods, int subjects,
                                   int correlationModel) {
  const CrossoverModelShape shape = ShapeOfModel(model, t, model == kPlacebo ? placebos : 0);
  const double bytes = CrossoverWorkBytes(shape, periods, subjects, correlationModel != kUncorrelated);
  if (shape.parameters >= 0 && shape.cells >= 0 && bytes <= kCrossoverWorkCap) return {};
  const double MiB = 1024.0 * 1024.0;
  return Text("Not enough memory to run this design (work tables of %.0f MB, at most %.0f MB)",
              bytes / MiB, kCrossoverWorkCap / MiB);
}

int EvaluationFactorialGroups(int model, int t, int placebos) {
  return model == kPlacebo ? 1 : ShapeOfModel(model, t, placebos).groups;
}

namespace {

// The work of one evaluation; false when a work table cannot be allocated
// (outOfMemory set) or the information matrix is singular (the caller
// writes the zeros).
struct Evaluation {
  const CrossoverParameters& record;   // the work object's copy
  int model, t, periods, subjects;
  int** design;
  double proportion;
  int placebos;
  int correlationModel;
  double correlationParameter;
  int factors;
  const int* levels;

  CrossoverModel crossover;
  CellParameters cellIndex;
  OwnedRows<double> M, Q, B, C;
  OwnedRows<int> E;
  DiagonalSummaries R;
  bool outOfMemory = false;
  WorkPoll* poll = nullptr;  // asked by the long steps; Stopped() after a stop

  bool BuildInverse() {
    outOfMemory = true;
    if (!BuildCrossoverModel(model, t, model == kProportionality ? proportion : 0.0, placebos, crossover) ||
        !IndexCellParameters(crossover, cellIndex))
      return false;
    const int q = crossover.shape.parameters, units = periods * subjects;
    if (!Allocate(M, t, t) || !Allocate(Q, units, units) || !Allocate(E, periods, subjects) ||
        !Allocate(B, units, crossover.shape.cells) || !Allocate(C, q, q))
      return false;
    BuildContrastMatrix(t, record.ContrastWeights, M.rows());
    if (!BuildResidualMatrix(periods, subjects, correlationParameter, Q.rows(), correlationModel, R, poll) ||
        !BuildInformationMatrix(crossover, cellIndex, t, periods, subjects, design, E.rows(), Q.rows(),
                                B.rows(), C.rows()))
      return false;
    const int singular = ProjectorInverse(q, C.rows(), crossover.P0.rows(), &outOfMemory, poll);
    return singular == 0 && !outOfMemory;
  }

  bool Stopped() const { return poll && poll->Stopped(); }

  bool Efficiencies(double* efficiency, double** main, double*** pairs) {
    const bool factorial = record.FactorialTreatments != 0;
    IdealDesignInputs in;
    in.t = t;
    in.p = periods;
    in.n = subjects;
    in.model = &crossover;
    in.cellIndex = &cellIndex;
    in.M = M.rows();
    in.R = R;
    in.factorialGroups = factorial ? EvaluationFactorialGroups(model, t, placebos) : 0;
    in.factors = factors;
    in.levels = levels;
    in.placeboCarryover = CrossoverSettings.PlaceboCarryover;
    in.poll = poll;
    IdealDesign ideal;
    outOfMemory = true;
    if (!SetUpIdealValues(in, ideal)) return false;
    outOfMemory = false;
    if (!factorial) {
      for (int g = 0; g < kCrossoverMaxGroups; ++g) efficiency[g] = 0.0;  // groups the model lacks
      EffectGroupEfficiencies(crossover, t, periods, C.rows(), ideal.values, efficiency, M.rows());
      return true;
    }
    // Under model 2 the tables hold three groups of unadjusted direct-effect
    // variances (the direct, the carry-over and the first t interaction
    // parameters), judged against the adjusted bounds of the two groups the
    // search uses: the third group's bound is 0, so it reads 0.
    FactorialVariances(t, in.factorialGroups, C.rows(), main, pairs, factors, levels);
    double value = 0.0;
    FactorialDesignValue(factors, in.factorialGroups, CrossoverSettings.EffectGroupWeights,
                         CrossoverSettings.MainEffectWeight, CrossoverSettings.InteractionEffectWeight,
                         ideal.bounds.main.rows(), ideal.bounds.pair(), main, pairs, &value);
    return true;
  }
};

}  // namespace
}  // namespace orv

namespace orv {

CrossoverEvaluationOutcome EvaluateCrossover(const CrossoverParameters& record, int model, int t,
                                             int periods, int subjects, int** design,
                                             double proportion, int placebos, double* efficiency,
                                             int correlationModel, double correlationParameter,
                                             int factors, const int* levels, double** main,
                                             double*** pairs, WorkPoll* poll) {
  const bool factorial = record.FactorialTreatments != 0;
  CXOverDialog work(nullptr);
  work.m_CrossoverParameters = record;
  Evaluation evaluation{work.m_CrossoverParameters, model, t, periods, subjects, design,
                        proportion, placebos, correlationModel, correlationParameter, factors,
                        levels, {}, {}, {}, {}, {}, {}, {}, {}, false, poll};
  bool done = false;
  try {
    done = evaluation.BuildInverse() && evaluation.Efficiencies(efficiency, main, pairs);
  } catch (const std::bad_alloc&) {
    evaluation.outOfMemory = true;
  }
  if (done) return CrossoverEvaluationOutcome::kEvaluated;

  // Singular (or out of memory): zeros, and the direct group of the tables.
  for (int g = 0; g < kCrossoverMaxGroups; ++g) efficiency[g] = 0.0;
  if (factorial) {
    for (int f = 0; f < factors; ++f) main[f][0] = 0.0;
    for (int f = 0; f < factors - 1; ++f)
      for (int h = 0; h < factors; ++h) pairs[f][h][0] = 0.0;
  }
  // A stopped step reports failure as a failed allocation would.
  if (evaluation.Stopped()) return CrossoverEvaluationOutcome::kStopped;
  return evaluation.outOfMemory ? CrossoverEvaluationOutcome::kOutOfMemory
                                : CrossoverEvaluationOutcome::kSingular;
}

}  // namespace orv

void CrossoverParameters::EvaluateCrossoverDesign(int model, int t, int periods, int subjects,
                                                  int** design, double proportion, int placebos,
                                                  double* efficiency, int correlationModel,
                                                  double correlationParameter, int factors,
                                                  const int* levels, double** main,
                                                  double*** pairs) const {
  if (!orv::CrossoverEvaluationRefusal(model, t, periods, subjects, design, placebos, correlationModel,
                                       FactorialTreatments != 0, factors, levels)
           .empty()) {
    for (int g = 0; g < kCrossoverMaxGroups; ++g) efficiency[g] = 0.0;
    return;
  }
  orv::EvaluateCrossover(*this, model, t, periods, subjects, design, proportion, placebos, efficiency,
                         correlationModel, correlationParameter, factors, levels, main, pairs);
}
