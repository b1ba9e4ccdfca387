#pragma once
// Test support of the non-resolvable factorial searches: a small factorial
// layout searched by the shared loop, with the score recounted densely from
// the layout alone (information matrix by its formula, inverted here).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/numeric/block_design_test_support.h"
#include "factorial/factorial_effects.h"
#include "factorial/factorial_run_dialogs.h"
#include "factorial/factorial_run_test_support.h"
#include "factorial/factorial_search.h"
#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "frame/records/row_tables.h"
#include "frame/window/run_dialog.h"
#include "frame/window/run_window_services.h"
#include "frame/state/shared_globals.h"

namespace orv {

using DenseMatrix = std::vector<std::vector<double>>;

// C + J of a layout by its formula: a block design (positions x blocks) or a
// row-column design (rows x columns), every treatment replicated r times.
inline DenseMatrix AugmentedInformation(int v, int rows, int cols, int r, bool block,
                                        int** layout) {
  DenseMatrix xr(v, std::vector<double>(rows, 0.0)), xc(v, std::vector<double>(cols, 0.0));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      xr[layout[i][j]][i] += 1;
      xc[layout[i][j]][j] += 1;
    }
  DenseMatrix C(v, std::vector<double>(v, 1.0));
  for (int s = 0; s < v; ++s)
    for (int t = 0; t < v; ++t) {
      double cc = 0.0, rr = 0.0;
      for (int j = 0; j < cols; ++j) cc += xc[s][j] * xc[t][j];
      for (int i = 0; i < rows; ++i) rr += xr[s][i] * xr[t][i];
      C[s][t] += (s == t ? r : 0.0) - cc / rows;
      if (!block) C[s][t] += -rr / cols + static_cast<double>(r) / v;
    }
  return C;
}

// The effects' efficiency factors of a layout; false when it is not connected.
inline bool RecountEfficiencies(FactorialEffects& effects, int rows, int cols, bool block,
                                int** layout, std::vector<double>* eff) {
  const FactorialShape& shape = effects.Shape();
  DenseMatrix C = AugmentedInformation(shape.v, rows, cols, shape.r, block, layout);
  if (!designtest::InvertDense(&C)) return false;
  OwnedRows<double> M(shape.v, shape.v);
  for (int s = 0; s < shape.v; ++s)
    for (int t = 0; t < shape.v; ++t) M[s][t] = C[s][t];
  eff->assign(effects.Count(), 0.0);
  effects.Score(M.rows(), shape.r, eff->data());
  return true;
}

// (C + J)^-1 - J / v^2, the generalised inverse of C, from C + J in place;
// false when C + J is singular (the design is not connected).
inline bool GeneralisedInverseOf(DenseMatrix* C) {
  if (!designtest::InvertDense(C)) return false;
  const double v = static_cast<double>(C->size());
  for (auto& row : *C)
    for (double& x : row) x -= 1.0 / (v * v);
  return true;
}

// Every replicate of g_OutputDesign holds each of the v treatments once.
inline void ExpectCompleteReplicates(const DesignParameters& p) {
  for (int j = 0; j < p.Replicates; ++j) {
    std::vector<int> seen(p.NumberTreatments, 0);
    for (int i = 0; i < p.BlockSize; ++i)
      for (int b = 0; b < p.BlocksPerReplicate; ++b) ++seen[g_OutputDesign[j][i][b]];
    for (int count : seen) EXPECT_EQ(count, 1) << "replicate " << j;
  }
}

// The multiset of every column (block) of every replicate of a design
// [replicate][row][column].
inline std::vector<std::vector<int>> ColumnContents(int*** design, int reps, int rows, int cols) {
  std::vector<std::vector<int>> out;
  for (int i = 0; i < reps; ++i)
    for (int d = 0; d < cols; ++d) {
      std::vector<int> column;
      for (int a = 0; a < rows; ++a) column.push_back(design[i][a][d]);
      std::sort(column.begin(), column.end());
      out.push_back(column);
    }
  return out;
}

// The same of g_OutputDesign.
inline std::vector<std::vector<int>> StoredColumnContents(int reps, int rows, int cols) {
  return ColumnContents(g_OutputDesign, reps, rows, cols);
}

// What a run left against the efficiency factors recounted from its stored
// design (the weighted one last): every effect's factor in
// FactorialEfficiencyFactors, no main effect above its bound, and recorded
// scores that fall by more than 1e-7.
inline void ExpectRecordedResults(const CFactorialRunDialog& w, const std::vector<double>& eff) {
  const DesignParameters& p = w.m_DesignParameters;
  const int E = static_cast<int>(eff.size()) - 1;
  EXPECT_EQ(g_NumberOfEffects, E);
  for (int e = 0; e < E; ++e)
    EXPECT_NEAR(g_DesignResults.FactorialEfficiencyFactors[e], eff[e], 1e-9) << e;
  for (int e = 0; e < p.NumberOfFactors; ++e)
    EXPECT_LE(eff[e], g_DesignResults.FactorialUpperBounds[e] + 1e-9) << e;
  EXPECT_FALSE(w.m_RecordedScores.empty());
  for (size_t i = 1; i < w.m_RecordedScores.size(); ++i)
    EXPECT_LT(w.m_RecordedScores[i], w.m_RecordedScores[i - 1] - 1e-7) << i;
}

inline DesignParameters FactorialRequest(const std::vector<int>& levels, double main = 1.0,
                                         double interaction = 0.25) {
  DesignParameters p;
  designtest::SetFactorialTreatments(p, levels);
  p.WeightsMainFactorial = main;
  p.WeightsIntFactorial = interaction;
  return p;
}

// The shared part of the conformance subjects: the effects, a layout drawn
// with Rand() and made connected by random moves, and the loop over the
// class's moves.
struct FactorialSubjectBase {
  static constexpr double kTolerance = 1e-9;

  FactorialSubjectBase(const std::vector<int>& levels, int rows, int cols, bool block)
      : request(FactorialRequest(levels)),
        v(request.NumberTreatments),
        rows_(rows),
        cols_(cols),
        r(rows * cols / request.NumberTreatments),
        block_(block),
        layout(rows, cols),
        M(v, v),
        window(dialog) {
    effects.SetUp(request, {v, rows, cols, r, block});
  }

  void Start(ConnectableFactorialMoves& ops, bool stageTwo) {
    RandomPermutationLayout(v, rows_, cols_, layout.rows());
    (void)stageTwo;
    ops.BuildInformation(M.rows());
    while (GaussJordanInverse(v, M.rows()) != 0) {
      ops.RandomInterchange();
      ops.BuildInformation(M.rows());
    }
    recorder = std::make_unique<FactorialRecorder>(dialog, window, effects);
    loop = std::make_unique<FactorialMoves>(effects, r, M.rows(), ops, *recorder);
    loop->ScoreCurrent();
  }

  InterchangeMoves& Moves() { return *loop; }
  const OwnedRows<int>& Layout() const { return layout; }
  double KeptCriterion() const { return loop->CurrentScore(); }
  double RecomputedCriterion() const {
    std::vector<double> eff;
    auto& self = const_cast<FactorialSubjectBase&>(*this);
    if (!RecountEfficiencies(self.effects, rows_, cols_, block_, self.layout.rows(), &eff))
      return NAN;
    return effects.ScoreOf(eff.data());
  }

  // Moves of a systematic walk over the pairs (first, second) the walk
  // visits that change the design and keep it connected, counted densely.
  template <typename Pairs>
  int64_t CountValid(Pairs pairs) const {
    auto& self = const_cast<FactorialSubjectBase&>(*this);
    int** L = self.layout.rows();
    const DenseMatrix before = AugmentedInformation(v, rows_, cols_, r, block_, L);
    int64_t n = 0;
    pairs([&](int ra, int ca, int rb, int cb) {
      if (L[ra][ca] == L[rb][cb]) return;
      std::swap(L[ra][ca], L[rb][cb]);
      DenseMatrix after = AugmentedInformation(v, rows_, cols_, r, block_, L);
      std::swap(L[ra][ca], L[rb][cb]);
      bool changed = false;
      for (int s = 0; s < v; ++s)
        for (int t = 0; t < v; ++t) changed = changed || std::fabs(after[s][t] - before[s][t]) > 1e-9;
      if (changed && designtest::InvertDense(&after)) ++n;
    });
    return n;
  }

  DesignParameters request;
  int v;
  int rows_, cols_;
  int r;
  bool block_;
  FactorialEffects effects;
  OwnedRows<int> layout;
  OwnedRows<double> M;
  CRunDialog dialog;
  RunDialogSearchWindow window;
  std::unique_ptr<FactorialRecorder> recorder;
  std::unique_ptr<FactorialMoves> loop;
};

}  // namespace orv
