/*
 * Runs the factorial design searches behind the run dialogs. RunDesign sets the title and the
 * concurrence table size, allocates the layout unless the kind owns its arrays, and hands over to
 * the dialog's GenerateDesign. The non-resolvable dialogs check their tables, seed, set up the
 * effects with projectors, fill or keep the layout, then find a connected start and search from
 * its inverse. The alpha dialog builds a model, finds its own start and searches without inverse
 * or projectors. m_bRunning turns false once a stage is ended, so it is tested after the long
 * steps.
 */
#include "factorial/factorial_run_dialogs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "factorial/factorial_alpha_search.h"
#include "factorial/factorial_effects.h"
#include "factorial/factorial_search.h"
#include "factorial/nonres_factorial_block.h"
#include "factorial/nonres_factorial_rowcol.h"
#include "frame/state/output_design.h"
#include "frame/records/row_tables.h"
#include "frame/window/run_window_services.h"
#include "frame/state/shared_globals.h"
#include "platform/message_box.h"
#include "platform/run_window_ids.h"
#include "platform/runtime_random.h"
#include "rowcol/rowcol_design.h"
#include "frame/search/search_tolerance.h"

namespace {

// The three flags are block, resolvable and ownArrays, in that order; RunDesign and the title code
// branch on them instead of on the class.
const FactorialWindowKind kNonResBlock = {"Factorial block", "Block factorial", true, false, false};
const FactorialWindowKind kNonResRowCol = {"Factorial row column", "Row column factorial", false,
                                           false, false};
const FactorialWindowKind kResBlock = {"Factorial block", "Factorial Block", true, true, false};
const FactorialWindowKind kResRowCol = {"Factorial row column", "Factorial Row column", false, true,
                                        false};
const FactorialWindowKind kResAlphaBlock = {"Factorial alpha", "Alpha", true, true, true};

// Concurrence classes the design log counts: r^2 + 1 (non-resolvable) or
// replicates + 1, at most the table.
int ConcurrenceTableSize(const DesignParameters& p, bool resolvable) {
  return resolvable ? ReplicateConcurrenceTableSize(p.Replicates)
                    : ConcurrenceTableSizeFor(p.Replications);
}

// The tables of a non-resolvable search: the v x v inverse and its
// candidate, the v x (lines) incidences.
TableNeed NonResolvableTablesFit(int v, int lines) {
  // The inverse and its candidate count as one request: v = 12 with 8 lines asks for 2 x 144 = 288
  // doubles, then 12 x 8 = 96.
  return FirstUnfitting({OneTableNeed(2 * uint64_t(v) * uint64_t(v), sizeof(double)),
                         OneTableNeed(uint64_t(v) * uint64_t(lines), sizeof(double))});
}

}  // namespace

CFactorialRunDialog::CFactorialRunDialog(const FactorialWindowKind& kind, void* parent)
    : CRunDialog(parent), m_Kind(kind) {}

void CFactorialRunDialog::ShowTitle() { SetTitle(m_Kind.finalTitle, m_DesignParameters.Replicates); }

void CFactorialRunDialog::SetTitle(const char* kind, int replicates) {
  const DesignParameters& p = m_DesignParameters;
  if (m_Kind.block) {
    SetDesignTitle(kind, p.NumberTreatments, p.BlockSize, replicates);
  } else {
    SetDesignTitle(kind, p.NumberTreatments, p.BlockSize, p.BlocksPerReplicate, replicates);
  }
}

// A non-resolvable design is held as a single plane, which is why its GenerateDesign works on
// layout[0] alone.
int CFactorialRunDialog::LayoutReplicates() const {
  return m_Kind.resolvable ? m_DesignParameters.Replicates : 1;
}

void CFactorialRunDialog::RunDesign() {
  DesignParameters& p = m_DesignParameters;
  if (m_Kind.block) {
    p.DesignType = 0;
    // Ends this first stage; the second starts from its best design.
    if (p.TwoStage) SetDlgItemText(orv::IDC_STOP, "Stage 2");
  } else {
    p.SolutionMethod = 3;
  }
  SetTitle(m_Kind.searchTitle, m_Kind.resolvable ? p.Replicates : p.Replications);
  g_ConcurrenceTableSize = ConcurrenceTableSize(p, m_Kind.resolvable);

  // The alpha search keeps its array inside its moves object, so it gets no layout and its
  // GenerateDesign ignores both arguments.
  if (m_Kind.ownArrays) {
    GenerateDesign(nullptr, false);
    return;
  }
  const int reps = LayoutReplicates(), k = p.BlockSize, c = p.BlocksPerReplicate;
  // Tested before the casts below: negative sizes would wrap as uint64_t, where -1 x -1 gives 1
  // and would pass as a tiny table.
  if (reps < 1 || k < 1 || c < 1) {
    ReportOutOfMemory();
    return;
  }
  // Each size is widened before multiplying, so 2 x 40000 x 40000 = 3.2e9, too large for an int,
  // reaches the check intact.
  if (const TableNeed need = OneTableNeed(uint64_t(reps) * uint64_t(k) * uint64_t(c), sizeof(int)); !need) {
    ReportOutOfMemory(need);
    return;
  }
  orv::OwnedCube<int> layout(reps, k, c);
  // A second (row-column) stage starts from the first stage's design: its
  // blocks become columns, their positions rows.
  const bool stageTwo = !m_Kind.block && p.TwoStage != 0;
  if (stageTwo) {
    // Without a loaded first-stage design there is nothing to improve, so the stage ends here; it
    // does not fall back to a random start.
    if (!orv::LoadOutputDesign(layout.planes(), reps, k, c)) {
      StopSearch();
      return;
    }
  }
  // The cube is local to this call, so nothing that GenerateDesign builds on its planes may be
  // kept after it returns.
  GenerateDesign(layout.planes(), stageTwo);
}

bool CFactorialRunDialog::SetUpEffects(orv::FactorialEffects& effects,
                                       const orv::FactorialShape& shape) {
  // The projectors of a large design take seconds: Stop and the time limit
  // end their building.
  orv::WorkPoll poll = orv::WindowWorkPoll(*this);
  if (!effects.SetUp(m_DesignParameters, shape, true, &poll)) {
    // SetUp also fails when its poll was stopped. That is an ended run, not a shortage, so it is
    // asked first and shows no message. Otherwise the projector need tells whether the table cap
    // was the cause.
    if (poll.Stopped()) return false;
    if (const TableNeed& need = effects.ProjectorNeed(); !need) {
      ReportOutOfMemory(need);
    } else {
      ReportOutOfMemory();
    }
    return false;
  }
  return true;
}

// Leaves the inverse of the layout's information matrix in M and returns true, or returns false
// when the run ended or no connected start was found. A singular matrix means a disconnected
// design, which random interchanges then try to connect.
bool CFactorialRunDialog::InvertConnectedStart(orv::ConnectableFactorialMoves& moves, int v,
                                               double** M, bool askToContinue) {
  moves.BuildInformation(M);
  const bool singular = orv::InformationInverse(*this, v, M) != 0;
  // Tested before the singular flag: once the run has ended, the result of the inversion must not
  // lead to more random moves.
  if (!m_bRunning) return false;
  return !singular || orv::ConnectByRandomMoves(
                          *this, [&moves] { return moves.RandomInterchange(); },
                          [&] {
                            // The inversion works in place, so M has to be rebuilt from the
                            // changed layout before each new attempt.
                            moves.BuildInformation(M);
                            return orv::InformationInverse(*this, v, M) == 0;
                          },
                          askToContinue);
}

// M must already hold the inverse for the layout the moves work on, since the starting score is
// taken from it before the first move.
void CFactorialRunDialog::SearchFactorial(orv::FactorialClassMoves& moves,
                                          orv::FactorialEffects& effects, double** M,
                                          const orv::FactorialSearchOptions& options,
                                          double groupTerms) {
  orv::RunDialogSearchWindow window(*this);
  orv::FactorialRecorder recorder(*this, window, effects);
  orv::FactorialMoves loop(effects, effects.Shape().r, M, moves, recorder);
  // The projectors belong to the caller's effects object, so the dialog holds them just for the
  // search and lets go before that object can be destroyed.
  HoldProjectors(effects.Projectors());
  orv::RunFactorialSearch(window, loop, options, loop.ScoreCurrent(groupTerms));
  HoldProjectors(nullptr);
  m_RecordedScores = recorder.Recorded();
}

// Replication and v come from the shape given to SetUp, so the effects must be set up first. If no
// connected start is found, it returns without searching and leaves m_RecordedScores as it was.
void CFactorialRunDialog::SearchNonResolvable(orv::ConnectableFactorialMoves& moves,
                                              orv::FactorialEffects& effects, int64_t N,
                                              bool askToContinue) {
  const int v = effects.Shape().v;
  orv::OwnedRows<double> M(v, v);
  if (!InvertConnectedStart(moves, v, M.rows(), askToContinue)) return;
  orv::FactorialSearchOptions options;
  options.moves = N;
  SearchFactorial(moves, effects, M.rows(), options, 0.0);
}

CNONRESFACTBLOCKRunDialog::CNONRESFACTBLOCKRunDialog(void* parent)
    : CFactorialRunDialog(kNonResBlock, parent) {}

void CNONRESFACTBLOCKRunDialog::GenerateDesign(int*** layout, bool) {
  const DesignParameters& p = m_DesignParameters;
  const int v = p.NumberTreatments, k = p.BlockSize, b = p.BlocksPerReplicate;
  const int r = p.Replications;
  if (const TableNeed need = NonResolvableTablesFit(v, b); !need) {
    ReportOutOfMemory(need);
    return;
  }
  orv::FactorialBlockMoves moves(v, k, b, r, layout[0]);
  // Seeded before the random layout and the interchanges that follow, so that a run can be
  // repeated from its seed.
  orv::Srand(static_cast<uint32_t>(p.Seed_annealing));
  orv::FactorialEffects effects;
  if (!SetUpEffects(effects, {v, k, b, r, true})) return;
  m_nProgressLines = 0;
  orv::RandomPermutationLayout(*this, v, k, b, layout[0]);
  if (!m_bRunning) return;
  SearchNonResolvable(moves, effects, orv::PlotPairCount(k, b), true);
}

CNONRESFACTROWCOLRunDialog::CNONRESFACTROWCOLRunDialog(void* parent)
    : CFactorialRunDialog(kNonResRowCol, parent) {}

void CNONRESFACTROWCOLRunDialog::GenerateDesign(int*** layout, bool stageTwo) {
  const DesignParameters& p = m_DesignParameters;
  const int v = p.NumberTreatments, rows = p.BlockSize, cols = p.BlocksPerReplicate;
  const int r = p.Replications;
  // One incidence size has to serve rows and columns, so the longer side counts: 3 rows by 8
  // columns needs v x 8.
  if (const TableNeed need = NonResolvableTablesFit(v, std::max(rows, cols)); !need) {
    ReportOutOfMemory(need);
    return;
  }
  orv::FactorialRowColumnMoves moves(v, rows, cols, r, layout[0], stageTwo);
  orv::Srand(static_cast<uint32_t>(p.Seed_annealing));
  orv::FactorialEffects effects;
  if (!SetUpEffects(effects, {v, rows, cols, r, false})) return;
  m_nProgressLines = 0;
  // In stage two the layout already holds the first stage's design, and a random permutation would
  // throw it away.
  if (!stageTwo) orv::RandomPermutationLayout(*this, v, rows, cols, layout[0]);
  if (!m_bRunning) return;
  SearchNonResolvable(moves, effects, orv::PlotPairCount(rows, cols), false);
}

CRESFACTBLOCKRunDialog::CRESFACTBLOCKRunDialog(void* parent)
    : CFactorialRunDialog(kResBlock, parent) {}

CRESFACTROWCOLRunDialog::CRESFACTROWCOLRunDialog(void* parent)
    : CFactorialRunDialog(kResRowCol, parent) {}

CRESALPHAFACTBLOCKRunDialog::CRESALPHAFACTBLOCKRunDialog(void* parent)
    : CFactorialRunDialog(kResAlphaBlock, parent) {}

void CRESALPHAFACTBLOCKRunDialog::GenerateDesign(int***, bool) {
  const DesignParameters& p = m_DesignParameters;
  const int v = p.NumberTreatments, k = p.BlockSize, s = p.BlocksPerReplicate;
  const int r = p.Replicates, nF = p.NumberOfFactors;
  // Validation refuses v != k s (the split of the levels needs it) and more
  // than 4 factors.
  if (nF < 1 || nF > 4 || k < 2 || s < 2 || r < 1 || int64_t{k} * s != v) {
    StopSearch();
    return;
  }
  if (const TableNeed need = OneTableNeed(orv::FactorialAlphaCells(nF, k, s, r), sizeof(double)); !need) {
    ReportOutOfMemory(need);
    return;
  }
  const std::vector<int> levels(p.FactorLevels, p.FactorLevels + nF);
  orv::FactorialAlphaModel model;
  orv::BuildFactorialAlphaModel(levels, k, s, r, p.Contiguous_by_columns != 0,
                                p.NumberOfContiguousColumns, &model);
  // The differences of (k - 1)(r - 1) array entries must generate the block
  // group, or no array gives a connected design and the start never ends.
  const int generators = orv::BlockGroupGenerators(model.m);
  // With k = 3 and r = 2 there are 2 x 1 = 2 differences, enough for a group of two generators but
  // not three. A single replicate gives 0.
  if ((k - 1) * (r - 1) < generators) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "No factorial alpha design of %d treatments in blocks of %d with %d replicates "
                  "can be connected: its blocks need %d generators, more than (block size - 1) x "
                  "(replicates - 1) = %d. Use more replicates or larger blocks",
                  v, k, r, generators, (k - 1) * (r - 1));
    RefuseParameters(text);
    return;
  }
  orv::Srand(static_cast<uint32_t>(p.Seed_annealing));
  m_nProgressLines = 0;
  orv::FactorialEffects effects;
  // No projectors are built, because the alpha moves score their array without an inverse; the
  // search loop below gets a null matrix for the same reason.
  if (!effects.SetUp(p, {v, k, s, r, true}, false)) {
    ReportOutOfMemory();
    return;
  }
  // Set before the first scoring, as the means give different scores. With v = 6, equal weights
  // and factors 1 and 0.5, the arithmetic score is 5 / 0.75 = 6.67, the harmonic one 5 x 1.5 =
  // 7.5.
  effects.SetMean(orv::EfficiencyMean::kArithmetic);

  // Start: random changes of a random array, at least one, until the design
  // is connected, or Stop, a close or the time limit end the stage.
  orv::FactorialAlphaMoves moves(model, effects, levels);
  moves.Start();
  orv::RunDialogSearchWindow window(*this);
  std::vector<double> eff(effects.Count());
  double value = 0.0;
  do {
    // A value below the tolerance marks an array that is not connected yet. The two window calls
    // in each pass let Stop and the time limit reach m_bRunning, without which a long start could
    // not be ended.
    value = moves.StartStep(eff.data());
    window.TestTimeLimit();
    window.PumpMessages();
  } while (value < orv::kSearchTolerance && m_bRunning);
  // A stop wins even if the last step found a connected array: no search runs and no scores are
  // recorded.
  if (!m_bRunning) return;

  orv::FactorialRecorder recorder(*this, window, effects);
  orv::FactorialMoves loop(effects, r, nullptr, moves, recorder);
  orv::FactorialSearchOptions options;
  options.kind = orv::SearchKind::kFactorialAlpha;
  // For a plain array with k = 3, s = 2 and r = 3 this is 3 x 2 x 3 = 18 moves, one for each row,
  // replicate and new value.
  options.moves = orv::FactorialAlphaMoveCount(model);
  options.p = orv::ValuesOf(options.kind).p;
  options.levelEndCap = 500;
  options.ratioTrialCount = true;
  orv::RunFactorialSearch(window, loop, options, loop.ScoreCurrent());
  m_RecordedScores = recorder.Recorded();
}
