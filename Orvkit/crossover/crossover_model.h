#pragma once
// The carry-over models in cell form.
//
// A unit is one subject in one period, numbered u = s p + j (all periods of
// subject 0 first). Its cell combines its own treatment with the treatments
// before it in the same subject: cell = code t + own, where
//   first-order models (0-7): code 0 in period 0, D[j-1] + 1 after it,
//                             Nc = (t + 1) t cells;
//   Second-order (8):         code 0 in period 0, D[0] + 1 in period 1,
//                             (D[j-2] + 1) t + D[j-1] + 1 from period 2 on,
//                             Nc = ((t + 1) t + 1) t cells.
// A model's parameters act in cells: the expectation of a unit in cell c is
// the sum over parameters i with c among cells[i] of coef * theta_i, so the
// parameter map is the Nc x q matrix T and the unit design is X T, X the
// unit-by-cell incidence. The parameters form consecutive effect groups,
// group 0 the t direct effects.
//
// The null-space projectors P0 (every model) and P1 (models 6 and 7, used
// when no treatment follows itself) span what no design can estimate: C + P
// is invertible for a connected design and (C + P)^-1 - P is a generalised
// inverse of the information matrix C.
//
//   CrossoverModelShape shape = ShapeOfModel(kAdditive, t, 0);
//   CrossoverModel model;
//   if (!BuildCrossoverModel(kAdditive, t, 0.0, 0, model)) ...;  // out of memory
#include <vector>

#include "crossover/crossover_parameters.h"
#include "crossover/crossover_tables.h"
#include "frame/numeric/work_poll.h"

namespace orv {

// Groups, sizes and sizes of a model, as every evaluation needs them.
struct CrossoverModelShape {
  int groups = 0;                        // effect groups
  int sizes[kCrossoverMaxGroups] = {0, 0, 0};
  int parameters = 0;                    // q, the sum of the sizes
  int cells = 0;                         // Nc
  int requiredRank = 0;                  // rank of C in a connected design
};

// model 0..8, t treatments, z placebos (model 5 only). Sizes are computed in
// 64 bits; a shape beyond an int has parameters or cells -1.
CrossoverModelShape ShapeOfModel(int model, int t, int placebos);

// Bytes of the work tables of one search or evaluation of a design of P
// periods and N subjects under this shape, with n = P N units and
// m = P + N: the n x n residual matrix and what builds it (the m x m
// inverse, two n x m products and, with correlated errors, two more n x n
// tables), the n x Nc and n x q tables of the information matrix and five
// q x q tables (inverse, its copy, variances, eigenvectors, the ideal
// design's). Counted in double: n^2 can pass 64 bits.
double CrossoverWorkBytes(const CrossoverModelShape& shape, int periods, int subjects, bool correlated);

// The work tables of a crossover request stay within 1 GiB.
constexpr double kCrossoverWorkCap = 1024.0 * 1024.0 * 1024.0;

// The model settings the search writes into CrossoverSettings: effect groups
// (reduced for factorial treatments under models 2 and 5), parameters and
// group weights.
struct CrossoverModelSettings {
  int groups = 0;
  int parameters = 0;
  double weights[kCrossoverMaxGroups] = {0.0, 0.0, 0.0};
};
CrossoverModelSettings SettingsOfModel(int model, int t, int placebos, bool factorial,
                                       int placeboCarryover);

inline bool IsSecondOrder(int model) { return model == kSecondOrder; }

// The cell of unit (j, s) of D under the model family.
inline int CellOfUnit(bool secondOrder, int t, int** D, int j, int s) {
  if (j == 0) return D[0][s];
  if (j == 1 || !secondOrder) return (D[j - 1][s] + 1) * t + D[j][s];
  return ((D[j - 2][s] + 1) * t + 1 + D[j - 1][s]) * t + D[j][s];
}

// E[j][s] := the cell of every unit of the p x n design D.
void BuildCellDesign(bool secondOrder, int t, int p, int n, int** D, int** E);

// The parameter map (cells[i][k], coef[i][k], k < count(i)) and the
// projectors of one model.
struct CrossoverModel {
  int carryoverModel = 0;   // CrossoverModelIndex
  CrossoverModelShape shape;
  std::vector<std::vector<int>> cells;
  std::vector<std::vector<double>> coef;
  OwnedRows<double> P0;   // q x q
  OwnedRows<double> P1;   // q x q in models 6 and 7, empty otherwise

  int count(int i) const { return static_cast<int>(cells[i].size()); }
};

// Sizes the map and the zeroed projectors for the model's shape and runs its
// builder: proportion is lambda (model 4; model 0 passes 0.0), placebos z
// (model 5). False when memory runs out, the shape does not fit an int or
// the poll, charged while the interaction model's projector is built,
// stopped the work.
bool BuildCrossoverModel(int model, int t, double proportion, int placebos, CrossoverModel& out,
                         WorkPoll* poll = nullptr);

// The nine builders, on a model already sized by BuildCrossoverModel. "The
// cells of i" are the t + 1 cells k t + i (i after anything or nothing),
// "the cells after k" the t cells (k + 1) t + c. J/t is the all-1/t block on
// a group's rows and columns.
// Models 0 and 4: direct i acts in the cells k t + i, k != i + 1, with
// coefficient 1, and in the cells after i with lambda, plus 1 in (i + 1) t + i
// (treatment c after k expects tau_c + lambda tau_k). P0: J/t on direct.
void BuildProportionalModel(int t, double proportion, CrossoverModel& m);
// Model 1: direct i in the cells of i, carry-over k in the cells after k.
// P0: J/t on direct and on carry-over.
void BuildAdditiveModel(int t, CrossoverModel& m);
// Model 2: as model 1, plus interaction m (previous m div t, own m mod t) in
// the single cell t + m. P0 from orthogonal polynomials (see the .cpp): t + 2
// outer products of order q, the poll charged for every row of them.
void BuildInteractionModel(int t, int q, CrossoverModel& m, WorkPoll* poll = nullptr);
// Model 3: carry-over k in the cells after k but (k + 1) t + k, which is
// self-adjacency k's only cell. P0: J/t on direct, J/(2t) on the other 2t.
void BuildSelfAdjacencyModel(int t, CrossoverModel& m);
// Model 5: carry-over parameter t + k - z in the cells after each
// non-placebo k >= z. P0: J/t on direct.
void BuildPlaceboModel(int t, int placebos, CrossoverModel& m);
// Model 6: carry-over k in the cells after k but (k + 1) t + k.
// P0: J/t on direct; P1: J/t on direct and on carry-over.
void BuildNoSelfCarryoverModel(int t, CrossoverModel& m);
// Model 7: carry-over k in the single cell (k + 1) t + k, coefficient -1.
// Projectors as model 6.
void BuildTreatmentDecayModel(int t, CrossoverModel& m);
// Model 8: direct i in every cell code t + i; first-order k in the cells
// (m t + k + 1) t + c, m = 0..t; second-order k in ((k + 1) t + k' + 1) t + c.
// P0: J/t on each group.
void BuildSecondOrderModel(int t, CrossoverModel& m);

// The cell -> (parameter, coefficient) lists of a map: row c of T.
struct CellParameters {
  std::vector<int> start;      // Nc + 1 offsets into param/coef
  std::vector<int> param;
  std::vector<double> coef;
};
bool IndexCellParameters(const CrossoverModel& model, CellParameters& out);

}  // namespace orv
