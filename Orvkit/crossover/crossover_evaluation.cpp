/*
 * Evaluates one given crossover design without a search, by running the search's own steps on it.
 * CrossoverEvaluationRefusal first checks the arguments and returns a text when they don't fit.
 * EvaluateCrossover, which relies on that check, puts the arguments into a copy of the record, has
 * EvaluateDesign run a local CrossoverSearch on it, and copies the figures out or writes zeros.
 * The member EvaluateCrossoverDesign at the end joins both halves and drops the reason for a
 * failure.
 */
#include "crossover/crossover_evaluation.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "crossover/crossover_over_dialog.h"
#include "crossover/crossover_search.h"

namespace orv {

namespace {

// Formats into a fixed buffer: a text beyond 159 characters is cut off, still terminated. The
// arguments pass through C varargs, so their types must match the format exactly.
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
    // Multiplying stops once the product exceeds t, which keeps it within long long. As no level
    // is below 1 it could not come back down to t anyway: for t = 6 and levels 4, 2, 3 it goes 4,
    // 8 and stays 8, a mismatch. The loop still runs on to check the remaining levels.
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
  // Placebos are checked under this model only; the other models accept whatever value is passed.
  if (model == kPlacebo && (placebos < 0 || placebos > t - 1))
    return Text("NumberOfPlacebos=%d out of range, must be 0 to %d", placebos, t - 1);
  if (factorial) {
    // The null test has to come before TreatmentFactorRefusal, which reads levels without asking.
    if (factors < 1 || factors > kCrossoverMaxFactors || !levels)
      return Text("NumberOfTreatmentFactors=%d out of range, must be 1 to 100", factors);
    std::string refusal = TreatmentFactorRefusal(t, factors, levels);
    if (!refusal.empty()) return refusal;
  }
  // Comes after the range checks, so the sizes are computed only from a known model and a t within
  // bounds.
  const std::string memory = CrossoverMemoryRefusal(model, t, placebos, periods, subjects, correlationModel);
  if (!memory.empty()) return memory;
  if (!design) return "No design to evaluate";
  // Rows are periods and columns subjects, both from 0, while the text counts from 1: with t = 4,
  // a value 4 at design[1][2] is reported as treatment 5 in period 2 of subject 3.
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
  // A negative parameter or cell count is refused as well, even if the byte figure is under the
  // cap.
  if (shape.parameters >= 0 && shape.cells >= 0 && bytes <= kCrossoverWorkCap) return {};
  const double MiB = 1024.0 * 1024.0;
  return Text("Not enough memory to run this design (work tables of %.0f MB, at most %.0f MB)",
              bytes / MiB, kCrossoverWorkCap / MiB);
}

namespace {

// The record the search would read for these arguments: the evaluation
// judges a design as a search judges the designs it records.
CrossoverParameters EvaluationRecord(const CrossoverParameters& record, int model, int t, int periods,
                                     int subjects, double proportion, int placebos, int correlationModel,
                                     double correlationParameter, int factors, const int* levels) {
  // Works on a copy, so the caller's record stays as it is; fields without an argument here, such
  // as the contrast weights, carry over from it.
  CrossoverParameters p = record;
  p.CarryoverModel = model;
  p.NumberOfTreatments = t;
  p.NumberOfPeriods = periods;
  p.NumberOfSubjects = subjects;
  p.FixedPeriods = 0;
  p.CarryoverProportion = proportion;
  p.NumberOfPlacebos = placebos;
  p.CorrelationModel = correlationModel;
  p.CorrelationParameter = correlationParameter;
  // Without factorial treatments factors and levels are not read, so levels may then be null.
  if (p.FactorialTreatments) {
    p.NumberOfTreatmentFactors = factors;
    std::copy_n(levels, factors, p.TreatmentFactorLevels);
  }
  // Runs last, so that it sees the values of the arguments and not those of the original record.
  NormaliseSearchRecord(p);
  return p;
}

enum class Step { kEvaluated, kSingular, kOutOfMemory, kStopped };

// The search's own steps on the given design: its model and matrices, the
// inverse on the projector of the design's null space, the ideal design and
// the efficiencies (CrossoverSearch::EvaluateStart). The poll, when given, is
// asked during the long steps (the residual matrix, the inverses).
Step EvaluateDesign(const CrossoverParameters& p, int** design, CrossoverSearch& s, WorkPoll* poll) {
  // The steps return false both for a failure of their own and for a stop, so the poll is asked
  // first: an inverse cut short by a stop gives kStopped, not kSingular. Without a poll the step's
  // own reason stands.
  const auto failed = [poll](Step otherwise) {
    return poll && poll->Stopped() ? Step::kStopped : otherwise;
  };
  if (!s.Start(SetupOfRecord(p), poll)) return failed(Step::kOutOfMemory);
  // The design goes in after Start, which sets the search up for these sizes, and before
  // BuildResidual, the first step to work on it. It is copied, so the caller's rows are not
  // changed.
  for (int j = 0; j < p.NumberOfPeriods; ++j) std::copy_n(design[j], p.NumberOfSubjects, s.D[j]);
  if (!s.BuildResidual(poll)) return failed(Step::kOutOfMemory);
  if (!s.InvertOnProjector(poll)) return failed(Step::kSingular);
  return s.EvaluateStart(false, poll) ? Step::kEvaluated : failed(Step::kOutOfMemory);
}

}  // namespace

CrossoverEvaluationOutcome EvaluateCrossover(const CrossoverParameters& record, int model, int t,
                                             int periods, int subjects, int** design,
                                             double proportion, int placebos, double* efficiency,
                                             int correlationModel, double correlationParameter,
                                             int factors, const int* levels, double** main,
                                             double*** pairs, WorkPoll* poll) {
  const bool factorial = record.FactorialTreatments != 0;
  // Serves here only as the holder of the record that EvaluateDesign reads.
  CXOverDialog work(nullptr);
  work.m_CrossoverParameters = EvaluationRecord(record, model, t, periods, subjects, proportion, placebos,
                                                correlationModel, correlationParameter, factors, levels);
  CrossoverSearch s;
  Step step = Step::kOutOfMemory;
  // An allocation that throws in any step ends up as the same outcome as a step that reports lack
  // of memory; other exceptions pass through to the caller.
  try {
    step = EvaluateDesign(work.m_CrossoverParameters, design, s, poll);
  } catch (const std::bad_alloc&) {
    step = Step::kOutOfMemory;
  }
  if (step == Step::kEvaluated) {
    // The figures the search records: the effect groups, or the factorial
    // tables of the search's groups (the others are not written).
    if (!factorial) {
      // Copies kCrossoverMaxGroups entries whatever the model, so efficiency needs room for all of
      // them. With factorial treatments a successful evaluation leaves efficiency untouched.
      std::copy_n(s.efficiencies, kCrossoverMaxGroups, efficiency);
      return CrossoverEvaluationOutcome::kEvaluated;
    }
    const int G = s.setup.groups;
    for (int f = 0; f < factors; ++f)
      for (int g = 0; g < G; ++g) main[f][g] = s.factorialValues.main[f][g];
    // The first index stops at factors - 2, the last factor that has a later partner. With 3
    // factors f is 0 or 1 and h runs over 0 to 2; with a single factor pairs is not touched.
    for (int f = 0; f < factors - 1; ++f)
      for (int h = 0; h < factors; ++h)
        for (int g = 0; g < G; ++g) pairs[f][h][g] = s.factorialValues.pairs[f][h][g];
    return CrossoverEvaluationOutcome::kEvaluated;
  }

  // Singular (or out of memory, or stopped): zeros, and the direct group of
  // the tables.
  for (int g = 0; g < kCrossoverMaxGroups; ++g) efficiency[g] = 0.0;
  // Only group 0 is cleared; entries of further groups keep what the caller had in them.
  if (factorial) {
    for (int f = 0; f < factors; ++f) main[f][0] = 0.0;
    for (int f = 0; f < factors - 1; ++f)
      for (int h = 0; h < factors; ++h) pairs[f][h][0] = 0.0;
  }
  if (step == Step::kStopped) return CrossoverEvaluationOutcome::kStopped;
  return step == Step::kOutOfMemory ? CrossoverEvaluationOutcome::kOutOfMemory
                                    : CrossoverEvaluationOutcome::kSingular;
}

}  // namespace orv

// Returns nothing, so refused, singular and failed evaluations all show as zero efficiencies. A
// caller that needs the reason has to use CrossoverEvaluationRefusal and EvaluateCrossover
// directly.
void CrossoverParameters::EvaluateCrossoverDesign(int model, int t, int periods, int subjects,
                                                  int** design, double proportion, int placebos,
                                                  double* efficiency, int correlationModel,
                                                  double correlationParameter, int factors,
                                                  const int* levels, double** main,
                                                  double*** pairs) const {
  if (!orv::CrossoverEvaluationRefusal(model, t, periods, subjects, design, placebos, correlationModel,
                                       FactorialTreatments != 0, factors, levels)
           .empty()) {
    // After a refusal only efficiency is written; main and pairs are left alone.
    for (int g = 0; g < kCrossoverMaxGroups; ++g) efficiency[g] = 0.0;
    return;
  }
  // No poll is passed, so this call runs to its end and kStopped cannot occur.
  orv::EvaluateCrossover(*this, model, t, periods, subjects, design, proportion, placebos, efficiency,
                         correlationModel, correlationParameter, factors, levels, main, pairs);
}
