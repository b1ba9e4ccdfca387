/*
 * Searches for a crossover design inside a run window and leaves the best one found in the shared
 * results. RunDesign goes through fixed stages: model settings, start design, random repair,
 * evaluation, descent, then annealing, and a stage that fails or is stopped leads straight to the
 * "Stopped" status. The adapter class passes the shared search skeleton's callbacks to the dialog,
 * so Stop, the time limit and the difficulty question all act through m_bRunning. Designs reach
 * the globals through AcceptBestDesign, which both search phases call back and which keeps
 * bestValue_, the mark that annealing has to beat.
 */
#include "crossover/crossover_over_dialog.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "crossover/crossover_model.h"
#include "crossover/crossover_search.h"
#include "crossover/crossover_start_design.h"
#include "frame/search/interchange_search.h"
#include "frame/window/run_window_services.h"
#include "frame/state/shared_globals.h"
#include "platform/clock.h"
#include "platform/runtime_random.h"
#include "frame/search/search_tolerance.h"

namespace {

const char kStartQuestion[] =
    "The program is having difficulty finding a starting design (Use help for more information).\n\n"
    "  Do you wish to continue?";
const char kDesignQuestion[] =
    "The program is having difficulty finding a design that meets your criteria (Use help for more "
    "information).\n\n  Do you wish to continue?";

// The crossover search has no bound of its own: nothing reaches this.
constexpr double kNoBound = 99999.0;
}  // namespace

// The skeleton's view of the window: the checks after every step are the
// time limit, the message pump and the difficulty question of the phase.
class CrossoverSearchWindow : public orv::SearchWindow {
 public:
  explicit CrossoverSearchWindow(CXOverDialog& dialog) : dialog_(dialog) {}
  bool Running() const override { return dialog_.m_bRunning != 0; }
  bool OptimumFound() const override { return dialog_.m_bOptimumFound != 0; }
  // The question comes after the pump, so a Stop handled there has already cleared m_bRunning and
  // no question follows it. Passing true keeps the question back once a design is recorded.
  void PumpMessages() override {
    dialog_.PumpMessages();
    dialog_.AskToContinue(kDesignQuestion, &dialog_.questionAsked_, true);
  }
  void TestTimeLimit() override { dialog_.StopAtTimeLimit(); }
  void SetStatus(const char* text) override { dialog_.SetDlgItemText(orv::IDC_CROSSOVER_STATUS, text); }
  // The model table is written by AcceptBestDesign.
  void ShowProgressLine(double, double) override {}
  void MarkDesignFound() override { dialog_.m_bDesignFound = 1; }
  void StopAtOptimum() override {
    dialog_.m_bOptimumFound = 1;
    dialog_.StopSearch();
  }
  void AnnealingLevelExceeded() override { orv::ReportAnnealingLevelExceeded(dialog_); }

 private:
  CXOverDialog& dialog_;
};

CXOverDialog::CXOverDialog(void* parent) : CXRunDialog(parent) {}

// Defined here because the header only forward-declares CrossoverSearch, and the unique_ptr needs
// the complete type to delete it.
CXOverDialog::~CXOverDialog() = default;

int CXOverDialog::OnInitDialog() {
  CXRunDialog::OnInitDialog();
  return 1;
}

void CXOverDialog::ShowModel() {
  const CrossoverParameters& p = m_CrossoverParameters;
  SetWindowText(orv::CrossoverWindowCaption(p).c_str());

  // The label stays empty for a correlation model not listed below, and the caption then ends in
  // "()". An exponential parameter of 0.5 reads "EV=0.50".
  char label[64] = "";
  switch (p.CorrelationModel) {
    case kUncorrelated: std::snprintf(label, sizeof label, "Uncorr."); break;
    case kLinearVariance: std::snprintf(label, sizeof label, "LV."); break;
    case kExponentialVariance: std::snprintf(label, sizeof label, "EV=%3.2lf", p.CorrelationParameter); break;
    case kModSecondDifference: std::snprintf(label, sizeof label, "Mod2ndDiff"); break;
    default: break;
  }
  // Runs after the switch on purpose: under the placebo model the placebo count replaces the
  // correlation label, so two placebos read "2 placebos" whatever the correlation model.
  if (p.CarryoverModel == kPlacebo) std::snprintf(label, sizeof label, "%d placebos", p.NumberOfPlacebos);
  const char* name = CrossoverSettings.CarryoverModelNames[p.CarryoverModel];
  char text[256];
  if (p.FactorialTreatments)
    std::snprintf(text, sizeof text, "%s:%s (%s)", "Fact", name, label);
  else
    std::snprintf(text, sizeof text, "%s (%s)", name, label);
  SetDlgItemText(orv::IDC_CROSSOVER_MODEL, text);

  // Columns 2 and 3 shown, then relabelled or hidden by model.
  auto showColumn = [this](int column, bool visible, bool cells) {
    ShowDlgItem(orv::IDC_CROSSOVER_HEADERS[column], visible);
    if (cells)
      for (const auto& row : orv::kCrossoverTableCells) ShowDlgItem(row[column], visible);
  };
  // Both optional columns are turned on first, because the cases below only hide; a column hidden
  // for an earlier model would otherwise stay hidden.
  showColumn(1, true, true);
  showColumn(2, true, true);
  auto headers = [this](const char* a, const char* b, const char* c) {
    SetDlgItemText(orv::IDC_CROSSOVER_HEADERS[0], a);
    if (b) SetDlgItemText(orv::IDC_CROSSOVER_HEADERS[1], b);
    if (c) SetDlgItemText(orv::IDC_CROSSOVER_HEADERS[2], c);
  };
  if (p.FactorialTreatments) {
    headers("FObj", nullptr, nullptr);
    // Only the headers go here; with cells false the table cells of these columns keep their
    // visibility.
    showColumn(1, false, false);
    showColumn(2, false, false);
    return;
  }
  switch (p.CarryoverModel) {
    case kNoCarryover:
    case kProportionality:
      headers("Direct", nullptr, nullptr);
      showColumn(1, false, true);
      showColumn(2, false, true);
      break;
    case kAdditive:
    case kPlacebo:
    case kNoSelfCarryover:
    case kTreatmentDecay:
      headers("Direct", "Carry.", nullptr);
      showColumn(2, false, true);
      break;
    case kInteraction: headers("Direct", "Carry.", "Interact."); break;
    case kSelfAdjacency: headers("Direct", "Carry.", "Adjac."); break;
    case kSecondOrder: headers("Direct", "1st Ord.", "2nd Ord."); break;
    default: break;
  }
}

void CXOverDialog::RunDesign() {
  CrossoverParameters& p = m_CrossoverParameters;
  const int t = p.NumberOfTreatments, P = p.NumberOfPeriods, N = p.NumberOfSubjects, F = p.FixedPeriods;
  const bool factorial = p.FactorialTreatments != 0;
  auto finish = [this] {
    m_bRunning = 0;
    SetDlgItemText(orv::IDC_CROSSOVER_STATUS, "Stopped");
  };
  startFailure_.clear();

  // The model settings, the window texts and the swap mode.
  orv::NormaliseSearchRecord(p);
  const orv::CrossoverModelSettings settings = orv::SettingsOfModel(
      p.CarryoverModel, t, p.NumberOfPlacebos, factorial, CrossoverSettings.PlaceboCarryover);
  std::copy_n(settings.weights, kCrossoverMaxGroups, CrossoverSettings.EffectGroupWeights);
  ShowModel();
  // Chooses how subject balance is kept. When the periods are a multiple of the treatments, or one
  // more or one less, swaps stay within subjects; otherwise, or with unequal replication or fixed
  // periods, imbalance is penalised instead. With 3 treatments, 4 periods leave rest 1 and use
  // within-subject swaps; with 5 treatments, 8 periods leave rest 3 and use the penalty.
  const int rest = P % t;
  m_bWithinSubjectSwaps = 0;
  m_bSubjectBalancePenalty = 0;
  if (p.SubjectsOptimization) {
    if ((rest == 0 || rest == 1 || rest == t - 1) && p.UnequalReplication == 0 && F == 0)
      m_bWithinSubjectSwaps = 1;
    else
      m_bSubjectBalancePenalty = 1;
  }
  // Must come before the start design and the repair swaps, so that the same seed and the same
  // number of steps give the same design.
  orv::Srand(static_cast<uint32_t>(p.RandomSeed));
  SetDlgItemText(orv::IDC_CROSSOVER_STATUS, "Setting up");

  CrossoverSettings.NumberOfEffectGroups = settings.groups;
  CrossoverSettings.NumberOfModelParameters = settings.parameters;
  if (!AllocateCrossoverOutputDesign()) return finish();
  orv::CrossoverSearchSetup setup = orv::SetupOfRecord(p);  // levels: the window's own copy
  // The swap mode is this window's decision from above, so it is written over the set-up made from
  // the record.
  setup.withinSubjectSwaps = m_bWithinSubjectSwaps != 0;
  setup.subjectBalance = m_bSubjectBalancePenalty != 0;
  setup.periodBalance = p.PeriodsOptimization != 0;
  search_ = std::make_unique<orv::CrossoverSearch>();
  orv::CrossoverSearch& s = *search_;
  // The set-up's dense work (the model's projector, the residual and
  // information matrices, their inverses) asks the window every few rows:
  // Stop and the time limit end it, and the search with it.
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  if (!s.Start(setup, &poll)) {
    // Start returns false both for a stop and for a failed allocation; only the second is reported
    // to the user.
    if (!poll.Stopped()) ReportOutOfMemory();
    return finish();
  }

  // The start design, its balance bounds and its repair.
  if (!BuildStart(s)) return finish();
  // Needs the filled start design, since the bounds depend on its actual replications.
  // Replications 8, 5, 5 over 6 subjects spread best as 2,2,1,1,1,1 and five ones each, so the
  // subject bound is 12 + 5 + 5 = 22, against 18 for 6, 6, 6. Swaps only move treatments, so the
  // bounds hold for the whole run.
  s.bounds = orv::BalanceBoundsOf(t, P, N, F, s.D.rows());
  m_nQuestionClock = orv::NowSeconds();
  if (!s.BuildResidual(&poll)) {
    if (poll.Stopped()) return finish();
    throw std::bad_alloc();
  }
  const bool movable = s.AnyMove();
  const bool deficient = RepairStart(s, movable, poll);
  // Repairs that ran to the limit without connecting the start are the
  // request's fault ("Check design parameters"), not the time's.
  if (deficient && !poll.Stopped()) m_bTimeRanOut = 0;
  m_nEvaluatorSwitch = 0;
  // Cleared after the repair, so the value copied back at the end of the run reflects the start's
  // evaluation and the search, not the designs tried while repairing.
  s.state.evaluatorSwitch = 0;
  // A start that cannot move gets past this even when it is still deficient, and EvaluateStart is
  // told so through its first argument.
  if (!m_bRunning) return finish();

  // The start's value and record, then the descent and the annealing.
  if (!s.EvaluateStart(deficient, &poll)) {
    if (poll.Stopped()) return finish();
    throw std::bad_alloc();
  }
  const int64_t pairs = orv::FreeCellPairs(P, F, N);
  // Set before the first attempt to record, so BalanceUnmet can tell a run that searched without
  // meeting the bounds from one that never got a usable start.
  searched_ = true;
  AcceptBestDesign(s);
  if (!m_bOptimumFound && movable) {
    double maxGain = 0.0, minGain = 0.0;
    CrossoverDescent(s, pairs, &maxGain, &minGain);
    // The starting temperature is ten times the descent's largest gain. If the descent accepts
    // nothing, its fallback gain of 10.0 makes it 100.
    if (m_bRunning && !m_bOptimumFound)
      CrossoverAnnealing(s, 10.0 * maxGain, minGain, orv::CrossoverTrialCount(pairs), pairs);
  }
  m_nEvaluatorSwitch = s.state.evaluatorSwitch;
  finish();
}

bool CXOverDialog::BuildStart(orv::CrossoverSearch& s) {
  const CrossoverParameters& p = m_CrossoverParameters;
  if (p.FixedPeriods == 0) {
    orv::BuildStartDesign(p.CarryoverModel, p.NumberOfTreatments, p.NumberOfPeriods, p.NumberOfSubjects,
                          s.D.rows(), s.subjectCounts.rows(), s.periodCounts.rows(), m_bWithinSubjectSwaps,
                          p.TreatmentReplication, p.PeriodsOptimization != 0);
  } else {
    const orv::StartDesignReading reading = orv::ReadStartDesign(
        CrossoverSettings.StartDesignFile, p.NumberOfTreatments, p.NumberOfPeriods, p.NumberOfSubjects,
        p.FixedPeriods, p.FillByReplication != 0, p.FillReplication, s.D.rows());
    if (!reading.ok) {
      // The reason is kept as text as well as shown, so a caller can read it through
      // StartDesignFailure after the run.
      startFailure_ = reading.openFailed ? "cannot open the start design file " +
                                               std::string(CrossoverSettings.StartDesignFile) +
                                               ", which holds the fixed periods"
                                         : reading.warning;
      if (reading.openFailed)
        ReportFileOpenFailure(0, CrossoverSettings.StartDesignFile);
      else
        GatedMessageBox(reading.warning.c_str(), "Warning", MB_OK);
      StopSearch();
      return false;
    }
  }
  // ReadStartDesign fills only D, so the subject and period counts have to be taken from the
  // design before the bounds or swaps use them.
  s.CountDesign();
  return true;
}

bool CXOverDialog::RepairStart(orv::CrossoverSearch& s, bool movable, orv::WorkPoll& poll) {
  bool asked = false;
  bool deficient = true;
  do {
    // The swap comes before the test, so even a start that is already connected gets one random
    // swap. Without any move the body runs once, just to test the design.
    if (movable) s.RandomSwapInPlace();
    deficient = s.Deficient(&poll);
    // A stopped poll means the test was cut short, so the loop ends before its answer can raise
    // the question.
    if (poll.Stopped()) break;
    StopAtTimeLimit();
    PumpMessages();
    if (deficient) AskToContinue(kStartQuestion, &asked, false);
  } while (deficient && m_bRunning && movable);
  return deficient;
}

void CXOverDialog::AskToContinue(const char* text, bool* asked, bool withoutDesignOnly) {
  if (!m_bRunning || *asked || (withoutDesignOnly && m_bDesignFound)) return;
  if (orv::ElapsedSeconds(m_nQuestionClock, orv::NowSeconds()) <= CrossoverSettings.DifficultyDelaySeconds) return;
  CXNoDesignDlg question(nullptr);
  std::snprintf(question.m_szMessage, sizeof question.m_szMessage, "%s", text);
  // Any result other than 1 ends the search. A yes restarts the clock and sets the flag, so the
  // same phase does not ask again.
  if (question.DoModal() == 1) {
    m_nQuestionClock = orv::NowSeconds();
    *asked = true;
  } else {
    StopSearch();
  }
}

void CXOverDialog::CrossoverDescent(orv::CrossoverSearch& s, int64_t pairs, double* maxGain, double* minGain) {
  SetDlgItemText(orv::IDC_CROSSOVER_STATUS, "Descent");
  s.ResetWalk();
  m_nQuestionClock = orv::NowSeconds();
  // Each phase restarts the clock and clears the flag, which gives it a question of its own.
  questionAsked_ = false;
  annealing_ = false;
  CrossoverSearchWindow window(*this);
  orv::CrossoverMoves moves(s, [this, &s] { AcceptBestDesign(s); });
  orv::DescentOptions options;
  options.steps = std::min<int64_t>(pairs, 10000);
  // An accepted move restarts the count: L - 1 further steps without a gain end it.
  options.restarted = true;
  options.restartStep = 0;
  options.fallbackRule = orv::FallbackRule::kEachWhenUnset;
  options.fallbackSmallest = 0.0001;
  options.fallbackLargest = 10.0;
  // The skeleton works towards lower values while Z is maximised, so Z goes in negated.
  const orv::DescentResult result = orv::RunInterchangeDescent(window, moves, options, -s.Z);
  *maxGain = result.largest;
  *minGain = result.smallest;
}

void CXOverDialog::CrossoverAnnealing(orv::CrossoverSearch& s, double T0, double dmin, int trials,
                                      int64_t pairs) {
  SetDlgItemText(orv::IDC_CROSSOVER_STATUS, "Annealing");
  m_nQuestionClock = orv::NowSeconds();
  questionAsked_ = false;
  annealing_ = true;
  annealingT0_ = T0;
  CrossoverSearchWindow window(*this);
  orv::CrossoverMoves moves(s, [this, &s] {
    // Annealing can move to worse designs, so a design is recorded only when it beats the best by
    // more than the tolerance; rounding noise alone does not rewrite the results. The descent's
    // callback has no such test.
    if (s.V > bestValue_ + orv::kSearchTolerance) AcceptBestDesign(s);
  });
  orv::AnnealingOptions options;
  options.T0 = T0;
  options.dmin = dmin;
  options.p = 1e-7;
  options.trials = trials;
  // The pair count is 64-bit and the option an int, so it is capped before the cast to avoid
  // overflow.
  options.coldestTrials = static_cast<int>(std::min<int64_t>(pairs, INT_MAX));
  options.record = orv::RecordRule::kEveryAcceptance;
  // Z is maximised: a level is left only for Z above its record, from 0.0.
  options.emptyLevelRecord = 0.0;
  // Swaps that leave Z as it was (an equal design, or the rounding noise of
  // the corrections) are taken but do not keep a chain going: on a plateau
  // every chain would accept one, its level would never end, and the search
  // would stay at that level while its temperature fell towards zero.
  options.neutralMovesContinueChain = false;
  options.alpha = 0.3;
  options.f = 1.0;
  orv::RunInterchangeAnnealing(window, moves, options, -s.Z);
}

void CXOverDialog::AcceptBestDesign(orv::CrossoverSearch& s) {
  // An unbalanced design leaves everything untouched, bestValue_ included. In a new dialog with
  // nothing recorded yet, annealing therefore compares against 0.0.
  if (s.subjectSquares > double(s.bounds.subject) || s.periodSquares > double(s.bounds.period)) return;
  const CrossoverParameters& p = m_CrossoverParameters;
  CrossoverResults& r = g_CrossoverResults;
  r.SubjectCountSquares = s.subjectSquares;
  r.PeriodCountSquares = s.periodSquares;
  std::copy_n(s.efficiencies, kCrossoverMaxGroups, r.EffectGroupEfficiency);
  if (s.setup.factorial) {
    const int F = s.setup.factors, G = s.setup.groups;
    for (int f = 0; f < F; ++f)
      for (int g = 0; g < G; ++g) r.FactorEfficiency[f][g] = s.factorialValues.main[f][g];
    // The last factor has no row of its own, as its pairs appear under the earlier factors: with
    // two factors only row 0 is copied.
    for (int f = 0; f < F - 1; ++f)
      for (int h = 0; h < F; ++h)
        for (int g = 0; g < G; ++g) r.FactorPairEfficiency[f][h][g] = s.factorialValues.pairs[f][h][g];
  }
  r.PlaceboVersusDirect = s.ideal.placeboVersusDirect;
  const int K = s.model.shape.parameters;
  for (int i = 0; i < K; ++i) std::copy_n(s.H[i], K, g_CrossoverVariances[i]);

  if (p.FactorialTreatments)
    ShowModelTableValue(s.V);
  else
    ShowModelTableRow(s.efficiencies);
  bool optimum = false;
  if (kNoBound - s.V < orv::kSearchTolerance) {
    optimum = true;
    m_bOptimumFound = 1;
    SetDlgItemText(orv::IDC_CROSSOVER_STATUS, "Optimum");
  }
  // The design is stored only while the run is live, so this must come before m_bRunning is
  // cleared for an optimum below; the other way round, the optimal design would not be stored.
  if (m_bRunning) {
    m_bDesignFound = 1;
    orv::StoreOutputReplicate(0, p.NumberOfPeriods, p.NumberOfSubjects, s.D.rows());
  }
  if (optimum) m_bRunning = 0;
  bestValue_ = s.V;
}
