/*
 * Keeps one crossover design and its criterion Z current while cells are swapped. Start allocates
 * the tables and binds the move state to them; then D has to be filled, CountDesign and
 * BuildResidual run, and Deficient computes the inverse H from which EvaluateStart gets the first
 * V and Z. After that, Propose tries the generator's next swap directly in D, E, B and H, and one
 * Accept or Reject must close it before the next, unless it returned kInvalid and has already
 * undone itself. The counts follow a trial only on Accept.
 */
#include "crossover/crossover_search.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "crossover/crossover_information.h"
#include "crossover/crossover_inverse.h"
#include "crossover/crossover_residual.h"
#include "platform/runtime_random.h"

namespace orv {

int64_t LeastCountSquares(int64_t r, int64_t m) {
  if (m <= 0) return 0;
  // Each bin gets q occurrences and the r - q m left over raise that many bins to q + 1. For r =
  // 7, m = 3: q = 2 and 5*7 - 2*3*3 = 17 = 9 + 4 + 4.
  const int64_t q = r / m;
  return (2 * q + 1) * r - q * (q + 1) * m;
}

// Entries of D index the tallies unchecked, so each must lie in 0..t-1. With the periods {0,1} and
// {1,0}, the first one fixed, that period gives 1 + 1 and the free one LeastCountSquares(1, 1) = 1
// per treatment, so bounds.period is 4.
BalanceBounds BalanceBoundsOf(int t, int periods, int subjects, int fixedPeriods, int** D) {
  std::vector<int64_t> replication(static_cast<size_t>(t), 0), fixed(static_cast<size_t>(t), 0);
  BalanceBounds bounds;
  for (int j = 0; j < periods; ++j) {
    std::vector<int64_t> period(static_cast<size_t>(t), 0);
    for (int s = 0; s < subjects; ++s) {
      const int i = D[j][s];
      ++replication[i];
      ++period[i];
      if (j < fixedPeriods) ++fixed[i];
    }
    if (j < fixedPeriods)
      for (int64_t c : period) bounds.period += c * c;
  }
  for (int i = 0; i < t; ++i) {
    bounds.subject += LeastCountSquares(replication[i], subjects);
    bounds.period += LeastCountSquares(replication[i] - fixed[i], periods - fixedPeriods);
  }
  return bounds;
}

double SquaredCountSum(int columns, int rows, int** counts) {
  double sum = 0.0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) sum += double(counts[r][c]) * counts[r][c];
  return sum;
}

void CountSquaresAfterSwap(int columns, int rows, int a, int x, int b, int y, int** counts, double* out) {
  // The swap is made in counts itself, summed and taken back. Rows {2,0} and {0,2} with x = 0, y =
  // 1 become {1,1} and {1,1}, so the sum falls from 8 to 4. When a equals b the four steps cancel.
  counts[a][x] -= 1;
  counts[a][y] += 1;
  counts[b][x] += 1;
  counts[b][y] -= 1;
  const double sum = SquaredCountSum(columns, rows, counts);
  counts[a][x] += 1;
  counts[a][y] -= 1;
  counts[b][x] -= 1;
  counts[b][y] += 1;
  *out = sum;
}

int64_t FreeCellPairs(int periods, int fixedPeriods, int subjects) {
  // Widened to 64 bits before multiplying. Four periods, one of them fixed, and 6 subjects give 18
  // cells and 18*17/2 = 153 pairs; no cells give 0, not a negative count.
  const int64_t cells = int64_t(std::max(periods - fixedPeriods, 0)) * int64_t(std::max(subjects, 0));
  return cells * (cells - 1) / 2;
}

int CrossoverTrialCount(int64_t pairs) {
  // ln(1 - 1/M) is -inf for M = 1 and undefined below: no chain of its own.
  if (pairs <= 1) return 0;
  // By the header's formula, 153 pairs give ln(0.3) / ln(1 - 1/153) = 183.6, so 183 trials: enough
  // to draw a particular pair with probability about 0.7.
  return AnnealingTrialCount(0.7, pairs);
}

// ---------------------------------------------------------------------------

void CrossoverMoveGenerator::Configure(int fixedPeriods, int periods, int subjects, bool withinSubjectSwaps) {
  F_ = fixedPeriods;
  P_ = periods;
  N_ = subjects;
  within_ = withinSubjectSwaps;
  ResetCrossoverSearchCounters();
}

void CrossoverMoveGenerator::ResetCrossoverSearchCounters() {
  move_ = PlotExchange();
  move_.line1 = move_.line2 = F_;
}

bool CrossoverMoveGenerator::SubjectHasMove(int** D, int s) const {
  // Comparing with the first free period is enough: if all cells equal it, they also equal each
  // other.
  for (int j = F_ + 1; j < P_; ++j)
    if (D[j][s] != D[F_][s]) return true;
  return false;
}

// Guards GenerateCrossoverMove, whose loops would not end without a move and whose remainders
// would divide by zero without free periods or subjects. Once every subject is constant, comparing
// first free cells with subject 0 settles whether two subjects differ.
bool CrossoverMoveGenerator::AnyMove(int** D) const {
  if (F_ >= P_ || N_ < 1) return false;
  for (int s = 0; s < N_; ++s) {
    if (SubjectHasMove(D, s)) return true;
    if (!within_ && D[F_][s] != D[F_][0]) return true;
  }
  return false;
}

void CrossoverMoveGenerator::Advance() {
  PlotExchange& m = move_;
  if (++m.place2 >= N_) {
    m.place2 = 0;
    if (++m.place1 >= N_) {
      m.place1 = 0;
      if (++m.line2 >= P_) {
        if (++m.line1 >= P_) m.line1 = F_;
        m.line2 = m.line1;
      }
    }
  }
  // place1 is N - 1 when place2 wraps, so the carry runs through both at once and line2 moves on
  // after N steps instead of N * N.
  if (within_) m.place1 = m.place2;
}

// Both modes write move_, so a systematic call after a random one continues from the random
// position unless the walk is reset first.
PlotExchange CrossoverMoveGenerator::GenerateCrossoverMove(int** D, bool systematic) {
  PlotExchange& m = move_;
  if (systematic) {
    do {
      Advance();
      m.t1 = D[m.line1][m.place1];
      m.t2 = D[m.line2][m.place2];
    } while (m.t1 == m.t2);
    return m;
  }
  const int free = P_ - F_;
  // A subject with equal treatments throughout is drawn again, since the second loop would have no
  // partner to find in it.
  do {
    m.line1 = F_ + Rand() % free;
    m.place1 = Rand() % N_;
    m.t1 = D[m.line1][m.place1];
  } while (within_ && !SubjectHasMove(D, m.place1));
  do {
    m.line2 = F_ + Rand() % free;
    m.place2 = within_ ? m.place1 : Rand() % N_;
    m.t2 = D[m.line2][m.place2];
  } while (m.t2 == m.t1);
  return m;
}

// ---------------------------------------------------------------------------

void NormaliseSearchRecord(CrossoverParameters& p) {
  if (p.CarryoverModel != kPlacebo) p.NumberOfPlacebos = 0;
  if (p.CorrelationModel == kExponentialVariance && std::fabs(p.CorrelationParameter) < 1e-7)
    p.CorrelationModel = kUncorrelated;
}

CrossoverSearchSetup SetupOfRecord(const CrossoverParameters& p) {
  const bool factorial = p.FactorialTreatments != 0;
  const CrossoverModelSettings settings = SettingsOfModel(p.CarryoverModel, p.NumberOfTreatments,
                                                          p.NumberOfPlacebos, factorial,
                                                          CrossoverSettings.PlaceboCarryover);
  CrossoverSearchSetup setup;
  setup.model = p.CarryoverModel;
  setup.t = p.NumberOfTreatments;
  setup.periods = p.NumberOfPeriods;
  setup.subjects = p.NumberOfSubjects;
  setup.fixedPeriods = p.FixedPeriods;
  setup.proportion = p.CarryoverProportion;
  setup.placebos = p.NumberOfPlacebos;
  setup.correlationModel = p.CorrelationModel;
  setup.correlationParameter = p.CorrelationParameter;
  // Kept as a pointer, like levels below, and read when Start builds the contrast matrix, so the
  // weights must live until then.
  setup.contrastWeights = p.ContrastWeights;
  setup.factorial = factorial;
  setup.factors = factorial ? p.NumberOfTreatmentFactors : 0;
  setup.levels = p.TreatmentFactorLevels;
  setup.groups = settings.groups;
  std::copy_n(settings.weights, kCrossoverMaxGroups, setup.weights);
  setup.mainWeight = CrossoverSettings.MainEffectWeight;
  setup.pairWeight = CrossoverSettings.InteractionEffectWeight;
  setup.placeboCarryover = CrossoverSettings.PlaceboCarryover;
  setup.recomputeAfterFailedUpdate = CrossoverSettings.RecomputeAfterFailedUpdate;
  return setup;
}

// ---------------------------------------------------------------------------

bool CrossoverSearch::Start(const CrossoverSearchSetup& s, WorkPoll* poll) {
  setup = s;
  const int t = s.t, P = s.periods, N = s.subjects;
  if (!BuildCrossoverModel(s.model, t, s.model == kProportionality ? s.proportion : 0.0, s.placebos, model,
                           poll) ||
      !IndexCellParameters(model, index))
    return false;
  const int q = model.shape.parameters;
  // Q is square in the number of cells: 10 periods of 60 subjects give n = 600 and 360,000
  // doubles. The product is checked in 64 bits before it is narrowed to int.
  const int64_t units = int64_t(P) * int64_t(N);
  if (units > INT32_MAX) return false;
  const int n = static_cast<int>(units);
  if (!Allocate(D, P, N) || !Allocate(E, P, N) || !Allocate(subjectCounts, N, t) ||
      !Allocate(periodCounts, P, t) || !Allocate(Q, n, n) || !Allocate(B, n, model.shape.cells) ||
      !Allocate(H, q, q) || !Allocate(savedH, q, q) || !Allocate(contrast, t, t))
    return false;
  if (s.factorial && (!factorialValues.Allocate(s.factors, s.groups) || !trialTables_.Allocate(s.factors, s.groups)))
    return false;
  BuildContrastMatrix(t, s.contrastWeights, contrast.rows());

  // state points into this object's own model, index and tables, so the search must stay at its
  // address after Start.
  state = CrossoverMoveState();
  state.model = &model;
  state.index = &index;
  state.t = t;
  state.p = P;
  state.n = N;
  state.D = D.rows();
  state.E = E.rows();
  state.Q = Q.rows();
  state.B = B.rows();
  state.H = H.rows();
  state.recomputeAfterFailedUpdate = s.recomputeAfterFailedUpdate;
  generator.Configure(s.fixedPeriods, P, N, s.withinSubjectSwaps);
  return true;
}

// Has to run before Deficient and EvaluateStart, which read Q and R.
bool CrossoverSearch::BuildResidual(WorkPoll* poll) {
  return BuildResidualMatrix(setup.periods, setup.subjects, setup.correlationParameter, Q.rows(),
                             setup.correlationModel, R, poll);
}

void CrossoverSearch::CountDesign() {
  for (int s = 0; s < setup.subjects; ++s) std::fill_n(subjectCounts[s], setup.t, 0);
  for (int j = 0; j < setup.periods; ++j) std::fill_n(periodCounts[j], setup.t, 0);
  for (int j = 0; j < setup.periods; ++j) {
    for (int s = 0; s < setup.subjects; ++s) {
      subjectCounts[s][D[j][s]] += 1;
      periodCounts[j][D[j][s]] += 1;
    }
  }
}

// Adding and subtracting, rather than assigning, keeps swaps inside one subject right: with place1
// = place2 the changes for t1 and t2 cancel. The same holds for the period counts when line1 =
// line2.
void CrossoverSearch::CountSwap(const PlotExchange& m) {
  subjectCounts[m.place1][m.t1] -= 1;
  subjectCounts[m.place1][m.t2] += 1;
  subjectCounts[m.place2][m.t2] -= 1;
  subjectCounts[m.place2][m.t1] += 1;
  periodCounts[m.line1][m.t1] -= 1;
  periodCounts[m.line1][m.t2] += 1;
  periodCounts[m.line2][m.t2] -= 1;
  periodCounts[m.line2][m.t1] += 1;
}

// Leaves E, B and H describing the old design, so Deficient has to run before they are used again.
// AnyMove must hold.
void CrossoverSearch::RandomSwapInPlace() {
  const PlotExchange m = generator.GenerateCrossoverMove(D.rows(), false);
  D[m.line1][m.place1] = m.t2;
  D[m.line2][m.place2] = m.t1;
  CountSwap(m);
}

bool CrossoverSearch::Deficient(WorkPoll* poll) {
  if (!BuildInformationMatrix(model, index, setup.t, setup.periods, setup.subjects, D.rows(), E.rows(),
                              Q.rows(), B.rows(), H.rows(), poll)) {
    // The build fails for a stop or for lack of memory; a stop is answered with true, anything
    // else becomes an exception.
    if (poll && poll->Stopped()) return true;
    throw std::bad_alloc();
  }
  bool outOfMemory = false;
  int rank = 0;
  const int deficient = EigenPseudoInverse(model.shape.parameters, H.rows(), model.shape.requiredRank, &rank,
                                           &outOfMemory, poll);
  if (outOfMemory) throw std::bad_alloc();
  return deficient != 0;
}

bool CrossoverSearch::InvertOnProjector(WorkPoll* poll) {
  bool outOfMemory = false;
  const int usable = InvertDesignOnProjector(state, &outOfMemory, poll);
  if (outOfMemory) throw std::bad_alloc();
  return usable != 0;
}

// Needs H to be the current inverse and ideal to be set up. Without factorial treatments, group
// weights 0.8 and 0.2 with efficiencies 90 and 70 give V = 72 + 14 = 86; with them, eff is left
// untouched and V comes from FactorialDesignValue.
bool CrossoverSearch::ValueOfInverse(double* value, double* eff, FactorialTables& tables) {
  const CrossoverSearchSetup& s = setup;
  if (!s.factorial) {
    std::fill_n(eff, kCrossoverMaxGroups, 0.0);
    EffectGroupEfficiencies(model, s.t, s.periods, H.rows(), ideal.values, eff, contrast.rows());
    double v = 0.0;
    for (int g = 0; g < s.groups; ++g) v += s.weights[g] * eff[g];
    *value = v;
    return true;
  }
  if (s.model == kInteraction) {
    if (!InteractionFactorialVariances(s.t, s.periods, H.rows(), tables.main.rows(), tables.pair(), s.factors,
                                       s.levels))
      return false;
  } else if (s.model == kPlacebo && s.placeboCarryover) {
    double placeboVersusDirect = 0.0;
    PlaceboFactorialVariances(s.t, s.placebos, H.rows(), &placeboVersusDirect);
  } else {
    FactorialVariances(s.t, s.groups, H.rows(), tables.main.rows(), tables.pair(), s.factors, s.levels);
  }
  double v = 0.0;
  FactorialDesignValue(s.factors, s.groups, s.weights, s.mainWeight, s.pairWeight, ideal.bounds.main.rows(),
                       ideal.bounds.pair(), tables.main.rows(), tables.pair(), &v);
  *value = v;
  return true;
}

bool CrossoverSearch::EvaluateStart(bool deficient, WorkPoll* poll) {
  std::fill_n(efficiencies, kCrossoverMaxGroups, 0.0);
  const size_t entries = size_t(model.shape.parameters) * size_t(model.shape.parameters);
  // InvertOnProjector overwrites H, so the pseudo-inverse is set aside in case the projector
  // inverse fails.
  if (deficient && entries > 0) std::copy_n(H[0], entries, savedH[0]);
  // Called without poll, so false means a singular matrix, not a stop.
  if (deficient && !InvertOnProjector()) {
    // H keeps the pseudo-inverse of the repair.
    if (entries > 0) std::copy_n(savedH[0], entries, H[0]);
    V = Z = subjectSquares = periodSquares = 0.0;
    return true;
  }
  IdealDesignInputs in;
  in.t = setup.t;
  in.p = setup.periods;
  in.n = setup.subjects;
  in.model = &model;
  in.cellIndex = &index;
  in.M = contrast.rows();
  in.R = R;
  in.factorialGroups = setup.factorial ? setup.groups : 0;
  in.factors = setup.factors;
  in.levels = setup.levels;
  in.placeboCarryover = setup.placeboCarryover;
  in.poll = poll;
  if (!SetUpIdealValues(in, ideal) || !ValueOfInverse(&V, efficiencies, factorialValues)) return false;
  // A balance that was not asked for stays 0 and drops out of Z. The sums read the counts, which
  // therefore have to match D by now.
  subjectSquares =
      setup.subjectBalance ? SquaredCountSum(setup.t, setup.subjects, subjectCounts.rows()) : 0.0;
  periodSquares = setup.periodBalance ? SquaredCountSum(setup.t, setup.periods, periodCounts.rows()) : 0.0;
  Z = V - subjectSquares - periodSquares;
  return true;
}

Proposal CrossoverSearch::Propose(bool systematic, double* value) {
  ++proposals;
  const PlotExchange m = generator.GenerateCrossoverMove(D.rows(), systematic);
  const int q = model.shape.parameters;
  // The evaluator changes H in place, so H and the projector switch are saved before it runs;
  // Reject hands them back.
  if (q > 0) std::copy_n(H[0], size_t(q) * size_t(q), savedH[0]);
  keptSwitch_ = state.evaluatorSwitch;
  const int usable = IsSecondOrder(setup.model)
                         ? EvaluateSecondOrderSwap(state, m.line1, m.place1, m.line2, m.place2)
                         : EvaluateSwap(state, m.line1, m.place1, m.line2, m.place2);
  // The move is undone here, so the caller must not call Reject again after kInvalid.
  if (!usable) {
    ++unusable;
    Reject();
    return Proposal::kInvalid;
  }
  if (!ValueOfInverse(&trialV_, trialEff_, trialTables_)) throw std::bad_alloc();
  trialSubject_ = 0.0;
  trialPeriod_ = 0.0;
  if (setup.subjectBalance)
    CountSquaresAfterSwap(setup.t, setup.subjects, m.place1, m.t1, m.place2, m.t2,
                          subjectCounts.rows(), &trialSubject_);
  if (setup.periodBalance)
    CountSquaresAfterSwap(setup.t, setup.periods, m.line1, m.t1, m.line2, m.t2, periodCounts.rows(),
                          &trialPeriod_);
  // With V = 80 and balance sums 12 and 10, Z is 58 and the minimising skeleton receives -58.
  trialZ_ = trialV_ - trialSubject_ - trialPeriod_;
  *value = -trialZ_;
  return Proposal::kValid;
}

// D, E, B and H already hold the trial, so only values and counts follow. The move is read from
// the generator, so no other may be generated between Propose and Accept.
void CrossoverSearch::Accept() {
  const PlotExchange& m = generator.Current();
  ++accepted;
  V = trialV_;
  Z = trialZ_;
  subjectSquares = trialSubject_;
  periodSquares = trialPeriod_;
  std::copy_n(trialEff_, kCrossoverMaxGroups, efficiencies);
  if (setup.factorial) std::swap(factorialValues, trialTables_);
  CountSwap(m);
}

// Passes the same two cells back together with savedH. The counts need nothing, since Propose left
// them as they were.
void CrossoverSearch::Reject() {
  const PlotExchange& m = generator.Current();
  if (IsSecondOrder(setup.model))
    CommitSecondOrderSwap(state, m.line1, m.place1, m.line2, m.place2, savedH.rows());
  else
    CommitSwap(state, m.line1, m.place1, m.line2, m.place2, savedH.rows(), keptSwitch_);
}

// ---------------------------------------------------------------------------

namespace {

// One blank-separated word of the start-design file: the line it starts on,
// its text (cut after kShownWord bytes) and, when it is a whole number (an
// optional sign, then digits), its value, held at kBeyondTreatments once it
// passes that (no such value is a treatment, and none wraps round).
struct StartWord {
  long line = 0;
  std::string text;
  bool number = false;
  int64_t value = 0;
};
constexpr size_t kShownWord = 24;
// 2^40, about 1.1e12, exceeds any 32-bit t, and ten times it plus a digit still fits 64 bits, so
// the value is held back before it could overflow.
constexpr int64_t kBeyondTreatments = int64_t(1) << 40;

// The next word of f, counting lines in *line; false at the end of the file.
bool NextStartWord(std::FILE* f, long* line, StartWord& w) {
  int c = std::fgetc(f);
  for (; c != EOF && std::isspace(c); c = std::fgetc(f))
    if (c == '\n') ++*line;
  if (c == EOF) return false;
  w = StartWord();
  w.line = *line;
  bool digits = false, others = false;
  size_t length = 0;
  for (; c != EOF && !std::isspace(c); c = std::fgetc(f), ++length) {
    if (w.text.size() < kShownWord) w.text += static_cast<char>(c);
    if (std::isdigit(c)) {
      digits = true;
      w.value = std::min(kBeyondTreatments, w.value * 10 + (c - '0'));
    } else if (length > 0 || (c != '+' && c != '-')) {
      // A sign is accepted only as the first character: -3 and +3 are numbers, 3- and 1.5 are not,
      // and a lone - fails for want of digits.
      others = true;
    }
  }
  if (length > kShownWord) w.text += "...";
  // The blank that ends a word is already consumed, so a line end must be counted here or the next
  // word's line would be one short.
  if (c == '\n') ++*line;
  w.number = digits && !others;
  if (w.number && w.text[0] == '-') w.value = -w.value;
  return true;
}

// The word as a message shows it: quoted unless it is a number, and only
// when every byte is printable.
std::string ShownWord(const StartWord& w) {
  for (unsigned char c : w.text)
    if (c < 0x20 || c >= 0x7f) return "a word that is not printable";
  return w.number ? w.text : "'" + w.text + "'";
}

}  // namespace

// Reads, converts and prepares the fill first and touches D only when all of that has passed, so a
// refused file leaves D as it was. The counts are not updated here; CountDesign has to follow.
StartDesignReading ReadStartDesign(const char* path, int t, int periods, int subjects, int fixedPeriods,
                                   bool fillByReplication, const int* fillReplication, int** D) {
  StartDesignReading out;
  char text[kCrossoverPathSize + 200];
  std::FILE* f = std::fopen(path, "r");
  if (!f) {
    out.openFailed = true;
    std::snprintf(text, sizeof text, "Cannot open file %s", path);
    out.warning = text;
    return out;
  }
  const size_t wanted = size_t(fixedPeriods) * size_t(subjects);
  std::vector<StartWord> words;
  words.reserve(std::min<size_t>(wanted, 1 << 20));
  bool zero = false;
  long line = 1;
  StartWord word;
  // All words are read before any is converted, because a 0 anywhere among them decides the base.
  while (words.size() < wanted && NextStartWord(f, &line, word)) {
    if (word.number && word.value == 0) zero = true;
    words.push_back(word);
  }
  std::fclose(f);
  if (words.size() < wanted) {
    std::snprintf(text, sizeof text,
                  "Start design file %s: the %d fixed periods of %d subjects need %zu treatments, %zu were read",
                  path, fixedPeriods, subjects, wanted, words.size());
    out.warning = text;
    return out;
  }
  // A file without a 0 counts treatments from 1.
  const int base = zero ? 0 : 1;
  std::vector<int> values(wanted, 0);
  std::vector<int64_t> tally(static_cast<size_t>(t), 0);
  for (size_t k = 0; k < wanted; ++k) {
    const StartWord& w = words[k];
    // With t = 3, the words 1 2 3 become 0 1 2 and the words 0 1 2 stay; a file holding both 0 and
    // 3 is refused at the 3.
    const int64_t treatment = w.value - base;
    if (!w.number || treatment < 0 || treatment >= t) {
      std::snprintf(text, sizeof text,
                    "Start design file %s, line %ld: %s in period %zu of subject %zu is not a treatment (%d to %d)",
                    path, w.line, ShownWord(w).c_str(), k / subjects + 1, k % subjects + 1, base, t - 1 + base);
      out.warning = text;
      return out;
    }
    values[k] = static_cast<int>(treatment);
    ++tally[treatment];
  }
  const int64_t freeCells = int64_t(periods - fixedPeriods) * subjects;
  std::vector<int> fill;
  if (fillByReplication) {
    int64_t total = 0;
    // A treatment used in the fixed periods more often than its replication adds nothing, not a
    // negative count. With replications 4, 4, 4 and two fixed uses of each, the total is 6, which
    // suits one free period of 6 subjects.
    for (int i = 0; i < t; ++i) total += std::max<int64_t>(fillReplication[i] - tally[i], 0);
    if (total != freeCells) {
      std::snprintf(text, sizeof text,
                    "Start design file %s: the fill replications less the fixed periods give %lld cells for the "
                    "%lld free cells",
                    path, static_cast<long long>(total), static_cast<long long>(freeCells));
      out.warning = text;
      return out;
    }
    for (int i = 0; i < t; ++i) fill.insert(fill.end(), size_t(std::max<int64_t>(fillReplication[i] - tally[i], 0)), i);
  } else {
    for (int64_t k = 0; k < freeCells; ++k) fill.push_back(static_cast<int>(k % t));
  }
  for (int j = 0; j < fixedPeriods; ++j)
    for (int s = 0; s < subjects; ++s) D[j][s] = values[size_t(j) * subjects + s];
  size_t k = 0;
  for (int j = fixedPeriods; j < periods; ++j)
    for (int s = 0; s < subjects; ++s) D[j][s] = fill[k++];
  out.ok = true;
  return out;
}

}  // namespace orv
