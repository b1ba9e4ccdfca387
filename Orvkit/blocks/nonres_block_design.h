#pragma once
// Moves and criterion of the non-resolvable block search, as free functions.
//
// The search keeps M = (C + J)^-1 of the current design (C = r I - N N'/k,
// N the v x b incidence) and minimises T = r (trace M - 1/v), so that
// E = (v - 1) / T is the average efficiency factor (the harmonic mean of the
// canonical efficiency factors). An interchange of two plots in different
// blocks changes C + J by -l0 z0 z0' - l1 z1 z1' (InterchangeVector); with
// Y = M Z the Woodbury identity gives
//   (C + J - Z L Z')^-1 = M + Y W Y',  W = (L^-1 - Z' M Z)^-1,
// and the new trace is trace M + sum_ab W_ab z_a' Q z_b with Q = M M. The
// z are zero outside the two blocks' treatments, so with the products
// below kept beside M a candidate costs O(1), whatever v and k; an accepted one costs
// O(v^2 + v b + b^2) for the updates of M, of Q = M' M' = Q + P W Y' + Y W P' +
// Y (W G W) Y' (P = Q Z = M Y, G = Z' Q Z = Y' Y) and of the products.
#include <cstdint>
#include <vector>

#include "blocks/block_services.h"
#include "frame/row_tables.h"

namespace orv {

// Pairs of plots of b blocks of k, k b (k b - 1) / 2 in 64 bits: the move
// count N of the annealing (4000 treatments 12 times already overflow an int).
inline int64_t BlockPlotPairs(int k, int b) {
  const int64_t plots = static_cast<int64_t>(k) * b;
  return plots * (plots - 1) / 2;
}

// Two plots (position, block), their treatments and, for nested designs,
// the treatments' groups.
struct BlockInterchange {
  int pos1 = 0, block1 = 0, pos2 = 0, block2 = 0;
  int t1 = 0, t2 = 0, g1 = 0, g2 = 0;
};

// The start of the descent's systematic walk.
inline BlockInterchange DescentWalkStart() {
  BlockInterchange move;
  move.pos2 = 2;
  return move;
}

// One step of the systematic walk over pairs of plots (positions of k,
// blocks of b): pos2 up to k - 1, then pos1 (pos2 := pos1), then block2,
// then block1 (block2 := block1), positions from 0; after the last pair
// back to the start (pos2 = 1, the rest 0). The walk visits, for every pair
// of blocks block1 <= block2, the position pairs pos1 <= pos2.
void AdvanceBlockWalk(int k, int b, BlockInterchange* move);

// The next move: two plots in different blocks holding different treatments
// (the design needs two blocks and two treatments).
// Random: pos1 := Rand() % k, block1 := random block, then pos2, block2
// drawn again until the plots qualify (blocks through RandomIndex, so every
// block can be drawn when b > 32767).
// Systematic: advance (pos2 up to k - 1, then pos1 with pos2 := pos1, then
// block2, then block1 with block2 := block1, then back to the start) until
// the plots qualify; for each pair of blocks the walk visits the position
// pairs with pos2 >= pos1.
// t1, t2 are read from the design; g1, g2 from groupLayout (0 when null).
void InterchangeTreatments(int k, int b, int** design, int** groupLayout, bool systematic,
                           BlockInterchange* move);

// Carries out the move: the treatments change plots, N follows
// (n_t1,block1 - 1, n_t2,block2 - 1, n_t1,block2 + 1, n_t2,block1 + 1) and
// so do the group layout's entries (when not null).
void ApplyInterchange(const BlockInterchange& move, int** design, int** groupLayout, double** N);

// The inverse of the current C + J with what the evaluation needs of it.
// With g = c w + y (e_t1 - e_t2), c = 1/k, w = n_b2 - n_b1 (the two blocks'
// incidence columns), every form g'Ag and (Ag)_t follows from A N, N' A N,
// N' N and the entries of A at t1 and t2, so those products are kept for
// A = M and A = Q.
struct BlockInverse {
  BlockInverse(int v = 0, int b = 0)
      : M(v, v), Q(v, v), MN(v, b), QN(v, b), NMN(b, b), NQN(b, b), NN(b, b) {}
  OwnedRows<double> M;    // (C + J)^-1, symmetric
  OwnedRows<double> Q;    // M M, symmetric
  OwnedRows<double> MN;   // M N (v x b)
  OwnedRows<double> QN;   // Q N
  OwnedRows<double> NMN;  // N' M N (b x b)
  OwnedRows<double> NQN;  // N' Q N
  OwnedRows<double> NN;   // N' N, the blocks' concurrences
  double trace = 0.0;           // trace M
  // Everything from M (after M was inverted from scratch).
  void Refresh(int v, int k, int b, int** design);
};

// What the evaluation of a move leaves for the update of an accepted one.
struct InterchangeWork {
  explicit InterchangeWork(int v = 0);

  // The treatments of the two blocks, each once, and g on them (filled by
  // the update).
  std::vector<int> support;
  std::vector<char> inSupport;
  std::vector<double> g;
  ExchangeChange change;
  int rank = 0;                 // vectors used (0, 1 or 2)
  double lambda[2] = {0.0, 0.0};  // their scales
  // Vector a is h[a] g + d1[a] e_t1 + d2[a] e_t2; z[a] on the support.
  double h[2] = {0.0, 0.0}, d1[2] = {0.0, 0.0}, d2[2] = {0.0, 0.0};
  std::vector<double> z[2];
  double G[2][2] = {{0.0, 0.0}, {0.0, 0.0}};  // z_a' Q z_b
  double W[2][2] = {{0.0, 0.0}, {0.0, 0.0}};  // (L^-1 - Z' M Z)^-1
  std::vector<double> Y[2], P[2];             // M z, Q z (filled by the update)
  int pos1 = 0, pos2 = 0, block1 = 0, block2 = 0;  // the move evaluated
};

// Evaluates the move on the current design: true, with *value the T of the
// design after it, when allowed; false when it is refused: plots of one
// block, a null change, or an update denominator (det W^-1, or its scalar
// for rank one) of magnitude at most 0.01, an interchange that would
// disconnect the design. The design, N and the inverse are not changed.
bool EvaluateInterchange(int v, int k, int r, const BlockInterchange& move, int** design,
                         double** N, const BlockInverse& inverse, InterchangeWork* work,
                         double* value);

// Applies the evaluated, accepted move to the inverse, before the design
// and N follow it: M_ij += sum_ab W_ab Y_a[i] Y_b[j] and Q likewise, for
// i <= j, mirrored, so both stay symmetric and M the inverse of the new
// C + J; M N and Q N follow the new matrices and the move. Nothing for a
// refused move (rank 0).
void UpdateInverse(int v, int k, int b, int** design, double** N, InterchangeWork* work,
                   BlockInverse* inverse);

}  // namespace orv
