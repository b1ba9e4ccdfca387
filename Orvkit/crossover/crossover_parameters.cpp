/*
 * Validates a crossover parameter record before a search uses it, and holds the load-time settings
 * and the process-wide results. CheckCrossoverParameters drives the work: sizes, an even spread of
 * the replications, index limits, memory, and last the requests no connected design can meet. The
 * first failed test leaves its reason in the shared g_MessageBuffer and returns 0. Later stages
 * rely on bounds set by earlier ones, and a refused record can still come back with its
 * replications rewritten.
 */
#include "crossover/crossover_parameters.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "crossover/crossover_evaluation.h"
#include "crossover/crossover_model.h"
#include "frame/state/shared_globals.h"

CrossoverSettingsRecord::CrossoverSettingsRecord()
    : RecomputeAfterFailedUpdate(1),
      DifficultyDelaySeconds(30),
      NumberOfEffectGroups(0),
      MainEffectWeight(0.8),
      InteractionEffectWeight(0.2),
      EffectGroupWeights{0.9, 0.1, 0.1},
      PlaceboCarryover(0),
      NumberOfModelParameters(0) {
  // Indexed by CarryoverModel, so the order must match CrossoverModelIndex. If kCrossoverModels
  // grows without a name added here, the new slot is a null pointer that reaches snprintf as a %s
  // argument.
  static const char* const kNames[kCrossoverModels] = {
      "No carry over",   "Additive", "Interaction",        "Self-adjacency", "Proportionality",
      "Placebo",         "No self carry-over", "Treatment decay", "Second-order"};
  std::memset(StartDesignFile, 0, sizeof StartDesignFile);
  std::memset(CarryoverModelNames, 0, sizeof CarryoverModelNames);
  std::snprintf(StartDesignFile, sizeof StartDesignFile, "%s", "design.des");
  for (int m = 0; m < kCrossoverModels; ++m)
    std::snprintf(CarryoverModelNames[m], sizeof CarryoverModelNames[m], "%s", kNames[m]);
}

CrossoverSettingsRecord CrossoverSettings;
CrossoverResults g_CrossoverResults;
double** g_CrossoverVariances = nullptr;

namespace {

// Refuses with the text in g_MessageBuffer (each text stays under the
// library's 100 characters).
template <typename... Args>
int Refuse(const char* format, Args... args) {
  std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, format, args...);
  return 0;
}

// Step 1 of the check: N P spread evenly when the replications do not add up
// to it (the first (q + 1) t - N treatments get q = N div t, the others q + 1);
// then UnequalReplication.
void SpreadReplications(CrossoverParameters& r, int units) {
  const int t = r.NumberOfTreatments;
  int64_t sum = 0;
  for (int i = 0; i < t; ++i) sum += r.TreatmentReplication[i];
  // A list that already adds up is kept, however uneven; CheckLimits later refuses entries below
  // 1.
  if (sum != units) {
    const int q = units / t;
    // For 8 units and 3 treatments, q = 2 and low = 3 * 3 - 8 = 1, giving 2, 3, 3. With fewer
    // units than treatments q is 0, and the zeros stored here make CheckLimits refuse the record.
    const int low = (q + 1) * t - units;
    for (int i = 0; i < t; ++i) r.TreatmentReplication[i] = i < low ? q : q + 1;
  }
  // Overwrites the caller's value. Comparing neighbours is enough, since entries that are not all
  // equal differ in some adjacent pair.
  r.UnequalReplication = 0;
  for (int i = 1; i < t; ++i)
    if (r.TreatmentReplication[i] != r.TreatmentReplication[i - 1]) r.UnequalReplication = 1;
}

}  // namespace

std::string CrossoverCorrelationRefusal(int correlationModel, double correlationParameter) {
  char text[128];
  if (correlationModel < kUncorrelated || correlationModel > kExponentialVariance) {
    std::snprintf(text, sizeof text, "CorrelationModel=%d out of range, must be 0 to 2", correlationModel);
    return text;
  }
  // The negated comparison also refuses NaN, which a test for >= 1.0 would let through. Under the
  // other two models the parameter is not looked at.
  if (correlationModel == kExponentialVariance && !(std::fabs(correlationParameter) < 1.0)) {
    std::snprintf(text, sizeof text,
                  "CorrelationParameter=%g out of range, must lie strictly between -1 and 1",
                  correlationParameter);
    return text;
  }
  return std::string();
}

namespace {

// Limits that keep every later table index in range.
int CheckLimits(const CrossoverParameters& r) {
  const int t = r.NumberOfTreatments, P = r.NumberOfPeriods;
  if (r.CarryoverModel < 0 || r.CarryoverModel >= kCrossoverModels)
    return Refuse("CarryoverModel=%d out of range, must be 0 to 8", r.CarryoverModel);
  const std::string correlation = CrossoverCorrelationRefusal(r.CorrelationModel, r.CorrelationParameter);
  if (!correlation.empty()) return Refuse("%s", correlation.c_str());
  if (r.FixedPeriods < 0 || r.FixedPeriods > P)
    return Refuse("FixedPeriods=%d out of range, must be 0 to %d", r.FixedPeriods, P);
  for (int i = 0; i < t; ++i)
    if (r.TreatmentReplication[i] < 1)
      return Refuse("TreatmentReplication of treatment %d is %d, must be at least 1", i + 1,
                    r.TreatmentReplication[i]);
  // The upper limit t - 1 leaves at least one treatment that has a carry-over effect.
  if (r.CarryoverModel == kPlacebo && (r.NumberOfPlacebos < 1 || r.NumberOfPlacebos > t - 1))
    return Refuse("NumberOfPlacebos=%d out of range, must be 1 to %d", r.NumberOfPlacebos, t - 1);
  const int F = r.NumberOfTreatmentFactors;
  if (F < 0 || F > kCrossoverMaxFactors)
    return Refuse("NumberOfTreatmentFactors=%d out of range, must be 0 to 100", F);
  if (r.FactorialTreatments) {
    if (F == 0) return Refuse("%s", "Factorial treatments need at least one treatment factor");
    const std::string refusal = orv::TreatmentFactorRefusal(t, F, r.TreatmentFactorLevels);
    if (!refusal.empty()) return Refuse("%s", refusal.c_str());
  }
  // The search for the zero stops at the end of the array, where strlen would read on.
  if (!std::memchr(r.ReportFile, '\0', sizeof r.ReportFile))
    return Refuse("ReportFile has no terminator within its %d characters", kCrossoverPathSize);
  return 1;
}

// Requests for which no design is connected, so that no search starts on them.
int CheckConnectable(const CrossoverParameters& r) {
  const int t = r.NumberOfTreatments, P = r.NumberOfPeriods, N = r.NumberOfSubjects;
  const int model = r.CarryoverModel;
  const orv::CrossoverModelShape shape = orv::ShapeOfModel(model, t, r.NumberOfPlacebos);
  // C has rank at most (P - 1)(N - 1): the units' information after periods
  // and subjects.
  const int64_t most = int64_t(P - 1) * int64_t(N - 1);
  if (shape.requiredRank > most)
    return Refuse("No connected design: the model needs rank %d, %d periods and %d subjects give %lld",
                  shape.requiredRank, P, N, static_cast<long long>(most));
  if ((model == kInteraction || model == kSecondOrder) && P == 2)
    return Refuse("No connected design: the %s model needs at least 3 periods",
                  CrossoverSettings.CarryoverModelNames[model]);
  // The remaining tests apply only if P is a multiple of t, or one more or one less, with equal
  // replications and no fixed periods. For t = 3, P = 2, 3 and 4 qualify; for t = 5, P = 2 leaves
  // rest = 2 and the record is accepted here.
  const int rest = P % t;
  const bool withinSubjectSwaps = r.SubjectsOptimization != 0 &&
                                  (rest == 0 || rest == 1 || rest == t - 1) &&
                                  r.UnequalReplication == 0 && r.FixedPeriods == 0;
  if (!withinSubjectSwaps) return 1;
  const bool needsSelfFollow = model == kInteraction || model == kSelfAdjacency ||
                               model == kNoSelfCarryover || model == kTreatmentDecay;
  // An even spread over P <= t periods gives no subject a treatment twice, so no treatment can
  // follow itself.
  if (needsSelfFollow && P <= t)
    return Refuse("No connected design with subject optimisation: the model needs more periods than treatments");
  const bool carryover = model != kNoCarryover && model != kProportionality;
  // Only Additive and Placebo can be refused here, as the other carry-over models have already
  // failed for P = 2 or P <= t. With AB and BA alone, the second treatment fixes the first, so
  // direct and carry-over effects cannot be separated.
  if (carryover && t == 2 && P == 2)
    return Refuse("No connected design with subject optimisation: every subject is AB or BA");
  return 1;
}

}  // namespace

int CheckCrossoverParameters(CrossoverParameters& r) {
  const int t = r.NumberOfTreatments;
  // Has to precede SpreadReplications, which divides by t and uses it as the bound of its loops
  // over the record.
  if (t < 2 || t > kCrossoverMaxTreatments)
    return Refuse("NumberOfTreatments=%d out of range, must be 2 to 50", t);
  if (r.NumberOfPeriods < 2)
    return Refuse("NumberOfPeriods=%d out of range, must be at least 2", r.NumberOfPeriods);
  if (r.NumberOfSubjects < 1)
    return Refuse("NumberOfSubjects=%d out of range, must be at least 1", r.NumberOfSubjects);
  // Widened before multiplying: 3 periods and 2000000000 subjects give 6000000000, beyond a 32-bit
  // int.
  const int64_t units = int64_t(r.NumberOfPeriods) * int64_t(r.NumberOfSubjects);
  if (units > INT32_MAX)
    return Refuse("NumberOfPeriods x NumberOfSubjects=%lld is too large", static_cast<long long>(units));

  // Runs before the remaining checks because CheckLimits tests the replications and
  // CheckConnectable reads UnequalReplication.
  SpreadReplications(r, static_cast<int>(units));
  if (r.PeriodsOptimization == 1 && r.SubjectsOptimization == 0)
    return Refuse("%s", "Period optimisation can only be done in conjunction with subject optimisation");
  if (!CheckLimits(r)) return 0;
  const std::string memory = orv::CrossoverMemoryRefusal(r.CarryoverModel, t, r.NumberOfPlacebos, r.NumberOfPeriods,
                                                         r.NumberOfSubjects, r.CorrelationModel);
  if (!memory.empty()) return Refuse("%s", memory.c_str());
  return CheckConnectable(r);
}
