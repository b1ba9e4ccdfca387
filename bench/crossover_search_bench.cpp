// The crossover search on the sizes whose best designs are known: per case
// the value V it reached (the weighted efficiency, 0.9 direct + 0.1
// carry-over under the additive model), the value of the known design, the
// seconds to the best design and the seconds its report took; then the moves
// per second of models 1, 2 and 8 at t = 10, and the report of a hand-set
// design of 50 treatments in 10 periods and 500 subjects.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target crossover_search_bench
//   build-bench/bench/crossover_search_bench [minutes per case, default 0.1]
//
// The runs use the real clock: a case searches until its time limit.
//
// With the argument "seeds" it runs instead the ten-seed comparison of
// seed_comparison.h (ORV_BEFORE_LIBRARY: the library before the change) of
// the searches that were held in a zero-sum design (models 6 and 7) or that
// missed the balance bounds (value 0: no design):
//   ORV_BEFORE_LIBRARY=.../libOrvkit.so build-bench/bench/crossover_search_bench seeds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crossover/crossover_over_dialog.h"
#include "crossover/crossover_search.h"
#include "crossover/crossover_start_design.h"
#include "frame/state/message_gate.h"
#include "frame/state/shared_globals.h"
#include "platform/progress_view.h"
#include "platform/runtime_random.h"
#include "seed_comparison.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Notes when the model table last received a row: the time of the best design.
class BestTimeView : public orv::RunView {
 public:
  void Show(bool) override {}
  void SetTitle(const char*) override {}
  void SetItemText(int id, const char*) override {
    for (const auto& row : orv::kCrossoverTableCells)
      if (id == row[3]) last = Clock::now();
  }
  void ProgressLine(const char*, const char*, const char*) override {}
  void ValueLine(const std::vector<std::string>&) override {}
  Clock::time_point last;
};

struct Case {
  const char* name;
  int t, p, n;
  int subjects, periods;  // optimisation flags
  double reference;       // V of the known design
};

// 0.9 (t^2 - t - 2)/(t^2 - t - 1) + 0.1 (1 - 2/(t(t - 1))): a Williams design.
double WilliamsValue(int t) {
  const double a = t * t - t;
  return 0.9 * (a - 2) / (a - 1) + 0.1 * (1 - 2 / a);
}

void RunCase(const Case& c, double minutes) {
  CrossoverParameters r{};
  SetCrossoverDefaults(r);
  r.NumberOfTreatments = c.t;
  r.NumberOfPeriods = c.p;
  r.NumberOfSubjects = c.n;
  r.CarryoverModel = kAdditive;
  r.SubjectsOptimization = c.subjects;
  r.PeriodsOptimization = c.periods;
  r.RandomSeed = 12345;
  std::snprintf(r.ReportFile, sizeof r.ReportFile, "crossover_bench_%dx%dx%d.report", c.t, c.p, c.n);
  if (!CheckCrossoverParameters(r)) {
    std::printf("%-28s refused: %s\n", c.name, g_MessageBuffer);
    return;
  }
  BestTimeView view;
  orv::SetRunView(&view);
  CXOverDialog window;
  window.m_CrossoverParameters = r;
  window.m_RunOptions.bInteractiveMode = 0;
  window.m_RunOptions.bShowProgress = 1;
  window.m_fTimeLimit = minutes;
  const Clock::time_point start = Clock::now();
  view.last = start;
  window.DoModal();
  orv::SetRunView(nullptr);
  const double toBest = std::chrono::duration<double>(view.last - start).count();
  const double* w = CrossoverSettings.EffectGroupWeights;
  const double* e = g_CrossoverResults.EffectGroupEfficiency;
  const double V = window.m_bDesignFound ? w[0] * e[0] + w[1] * e[1] + w[2] * e[2] : 0.0;
  double reportSeconds = 0.0;
  if (window.m_bDesignFound) {
    std::vector<char> labels(size_t(c.p) * c.n * 8);
    const Clock::time_point report = Clock::now();
    r.WriteCrossoverReport(DesignLabels{labels.data(), 8});
    reportSeconds = Since(report);
  }
  window.FreeCrossoverOutputDesign();
  std::printf("%-28s %9.6f %9.6f %8.3f %8.4f %10lld %s\n", c.name, V, c.reference, toBest, reportSeconds,
              static_cast<long long>(window.Search() ? window.Search()->proposals : 0),
              V + 5e-7 >= c.reference ? "" : "  below the known design");
}

// Proposals (each undone) per second of a model in t periods and `subjects`
// subjects (the interaction model needs t^2 + t - 2 <= (t - 1)(subjects - 1)
// to be estimable at all).
void MovesPerSecond(int model, int t, int subjects) {
  orv::CrossoverSearchSetup setup;
  setup.model = model;
  setup.t = t;
  setup.periods = t;
  setup.subjects = subjects;
  CrossoverParameters r{};
  SetCrossoverDefaults(r);
  setup.contrastWeights = r.ContrastWeights;
  const orv::CrossoverModelSettings settings = orv::SettingsOfModel(model, t, 0, false, 0);
  setup.groups = settings.groups;
  for (int g = 0; g < 3; ++g) setup.weights[g] = settings.weights[g];
  orv::CrossoverSearch s;
  if (!s.Start(setup) || !s.BuildResidual()) {
    std::printf("model %d, t = %d: out of memory\n", model, t);
    return;
  }
  std::vector<int> replication(static_cast<size_t>(t), subjects);
  orv::Srand(1);
  orv::BuildStartDesign(model, t, t, subjects, s.D.rows(), s.subjectCounts.rows(), s.periodCounts.rows(), 0,
                        replication.data());
  s.CountDesign();
  int repairs = 0;
  while (s.Deficient() && repairs++ < 10000) s.RandomSwapInPlace();
  if (!s.EvaluateStart(false)) return;
  const Clock::time_point start = Clock::now();
  long moves = 0;
  while (Since(start) < 1.0) {
    for (int k = 0; k < 50; ++k, ++moves) {
      double value = 0.0;
      if (s.Propose(false, &value) == orv::Proposal::kValid) s.Reject();
    }
  }
  std::printf("model %d, t = %2d, %d subjects (q = %3d): %10.0f moves per second (%lld of them unusable)\n",
              model, t, subjects, s.model.shape.parameters, moves / Since(start),
              static_cast<long long>(s.unusable));
}

// The report of a hand-set design: 50 treatments, 10 periods, 500 subjects.
void LargeReport() {
  CrossoverParameters r{};
  SetCrossoverDefaults(r);
  r.NumberOfTreatments = 50;
  r.NumberOfPeriods = 10;
  r.NumberOfSubjects = 500;
  r.CarryoverModel = kAdditive;
  r.PairwiseVariancesWanted = 1;
  std::snprintf(r.ReportFile, sizeof r.ReportFile, "%s", "crossover_bench_50x10x500.report");
  CrossoverSettings.NumberOfEffectGroups = 2;
  CrossoverSettings.NumberOfModelParameters = 100;
  CXRunDialog window;
  window.m_CrossoverParameters = r;
  if (!window.AllocateCrossoverOutputDesign()) return;
  for (int j = 0; j < 10; ++j)
    for (int s = 0; s < 500; ++s) g_OutputDesign[0][j][s] = (s + 7 * j) % 50;
  for (int i = 0; i < 100; ++i) g_CrossoverVariances[i][i] = 0.1;
  std::vector<char> labels(size_t(10) * 500 * 4);
  const Clock::time_point start = Clock::now();
  r.WriteCrossoverReport(DesignLabels{labels.data(), 4});
  std::printf("report of 50 treatments, 10 periods, 500 subjects: %.4f s\n", Since(start));
  window.FreeCrossoverOutputDesign();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "seeds") {
    orv::bench::CompareOverSeeds("model 6 t=2 p=4 n=4, 3 s", "treatments 2\nperiods 4\nsubjects 4\ncarryover-model 6\nseed SEED\ntime-limit 0.05\n", "crossover", true);
    orv::bench::CompareOverSeeds("model 7 t=2 p=4 n=4, 3 s", "treatments 2\nperiods 4\nsubjects 4\ncarryover-model 7\nseed SEED\ntime-limit 0.05\n", "crossover", true);
    orv::bench::CompareOverSeeds("t=p=n=10 balanced, 10 s", "treatments 10\nperiods 10\nsubjects 10\ncarryover-model 1\nsubjects-optimization 1\nperiods-optimization 1\nseed SEED\ntime-limit 0.166667\n", "crossover", true);
    return 0;
  }
  const double minutes = argc > 1 ? std::atof(argv[1]) : 0.1;
  SetPopupsEnabled(false);
  std::printf("%-28s %9s %9s %8s %8s %10s\n", "case", "V", "known", "to best", "report", "moves");
  const Case cases[] = {
      {"t=4 p=4 n=4", 4, 4, 4, 0, 0, 0.9 * 10 / 11 + 0.1 * 5 / 6},
      {"t=3 p=3 n=6 subjects", 3, 3, 6, 1, 0, 0.786667},
      {"t=3 p=3 n=6 subjects periods", 3, 3, 6, 1, 1, 0.786667},
      {"t=3 p=4 n=6 subjects", 3, 4, 6, 1, 0, 0.943750},
      {"t=2 p=3 n=4", 2, 3, 4, 0, 0, 0.9},
      {"Williams t=5 n=10", 5, 5, 10, 1, 0, WilliamsValue(5)},
      {"Williams t=6 n=6", 6, 6, 6, 1, 0, WilliamsValue(6)},
      {"Williams t=8 n=8", 8, 8, 8, 1, 0, WilliamsValue(8)},
      {"Williams t=10 n=10", 10, 10, 10, 1, 0, WilliamsValue(10)},
  };
  for (const Case& c : cases) RunCase(c, minutes);
  MovesPerSecond(kAdditive, 10, 10);
  MovesPerSecond(kInteraction, 10, 20);
  MovesPerSecond(kSecondOrder, 10, 10);
  LargeReport();
  return 0;
}
