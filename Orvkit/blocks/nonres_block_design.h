#pragma once
// Moves and criterion of the non-resolvable block search, as free functions.
//
// The search keeps M = (C + J)^-1 of the current design (C = r I - N N'/k,
// N the v x b incidence) and minimises T = r (trace M - 1/v), so that
// E = (v - 1) / T is the average efficiency factor (the harmonic mean of the
// canonical efficiency factors). An interchange of t1 (block b1) and t2
// (block b2) changes N by d f' (d = e_t1 - e_t2, f = e_b2 - e_b1), so N N'
// changes by U B U' with U = [d w], w = N f = n_b2 - n_b1 and
// B = [[2, 1], [1, 0]], and C + J by -U (B/k) U'. With Y = M U the Woodbury
// identity gives
//   (C + J - U (B/k) U')^-1 = M + Y S^-1 Y',  S = k B^-1 - U' M U,
// and the new trace is trace M + trace(S^-1 U' Q U) with Q = M M. The forms
// U' M U and U' Q U need only entries of M, Q, M N, Q N, N' M N, N' Q N and
// N' N at t1, t2, b1, b2, kept beside M, so a candidate costs a few lookups
// and one division whatever v and k; an accepted one costs
// O(v^2 + v b + b^2) for the updates of M, of Q = M' M' = Q + P W Y' + Y W P'
// + Y (W G W) Y' (W = S^-1, P = Q U = M Y, G = U' Q U = Y' Y) and of the
// products.
#include <cstdint>
#include <vector>

#include "blocks/block_services.h"
#include "frame/numeric/work_poll.h"
#include "frame/records/plot_exchange.h"
#include "frame/records/row_tables.h"

namespace orv {

// Pairs of plots of b blocks of k, k b (k b - 1) / 2 in 64 bits: the move
// count N of the annealing (4000 treatments 12 times already overflow an int).
inline int64_t BlockPlotPairs(int k, int b) {
  const int64_t plots = static_cast<int64_t>(k) * b;
  return plots * (plots - 1) / 2;
}

// A move exchanges two plots (line, place) = (position, block), with their
// treatments and, for nested designs, the treatments' groups. The start of
// the descent's systematic walk:
inline PlotExchange DescentWalkStart() {
  PlotExchange move;
  move.line2 = 2;
  return move;
}

// One step of the systematic walk over pairs of plots (positions of k,
// blocks of b): line2 up to k - 1, then line1 (line2 := line1), then place2,
// then place1 (place2 := place1), positions from 0; after the last pair
// back to the start (line2 = 1, the rest 0). The walk visits, for every pair
// of blocks place1 <= place2, the position pairs line1 <= line2.
void AdvanceBlockWalk(int k, int b, PlotExchange* move);

// The next move: two plots in different blocks holding different treatments
// (the design needs two blocks and two treatments).
// Random: line1 := Rand() % k, place1 := random block, then line2, place2
// drawn again until the plots qualify (blocks through RandomIndex, so every
// block can be drawn when b > 32767).
// Systematic: advance (line2 up to k - 1, then line1 with line2 := line1, then
// place2, then place1 with place2 := place1, then back to the start) until
// the plots qualify; for each pair of blocks the walk visits the position
// pairs with line2 >= line1.
// t1, t2 are read from the design; g1, g2 from groupLayout (0 when null).
void InterchangeTreatments(int k, int b, int** design, int** groupLayout, bool systematic,
                           PlotExchange* move);

// Carries out the move: the treatments change plots, N follows
// (n_t1,place1 - 1, n_t2,place2 - 1, n_t1,place2 + 1, n_t2,place1 + 1) and
// so do the group layout's entries (when not null).
void ApplyInterchange(const PlotExchange& move, int** design, int** groupLayout, double** N);

// The inverse of the current C + J with what the evaluation needs of it:
// with U = [e_t1 - e_t2, n_b2 - n_b1], U' A U follows from the entries of A,
// A N and N' A N at t1, t2, b1 and b2, so those products are kept for A = M
// and A = Q, with N' N for w'w.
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
  // The zero-filled tables for v treatments in b blocks, filled with the
  // poll; false, the tables partly empty, when the poll stopped the fill.
  bool Resize(int v, int b, WorkPoll* poll);
  // Everything from M (after M was inverted from scratch); false, with the
  // products partly formed, when the poll stopped it.
  bool Refresh(int v, int k, int b, int** design, WorkPoll* poll = nullptr);
  // Entries of doubles the tables take for v treatments in b blocks
  // (M, Q: v^2; M N, Q N: v b; N' M N, N' Q N, N' N: b^2), counted before
  // they are allocated.
  static uint64_t Entries(int v, int b);
};

// What the evaluation of a move leaves for the update of an accepted one.
struct InterchangeWork {
  int t1 = 0, t2 = 0;
  // Rank of the change U B U' of N N': 2 when w is no multiple of d, 1 when
  // it is, 0 for a refused move. A null change (w = -d: the two blocks
  // exchange their whole contents) changes nothing and is refused.
  int rank = 0;
  bool nullChange = false;
  double W[2][2] = {{0.0, 0.0}, {0.0, 0.0}};  // S^-1
  double G[2][2] = {{0.0, 0.0}, {0.0, 0.0}};  // U' Q U
  std::vector<double> Y[2], P[2];             // M U, Q U (filled by the update)
  int line1 = 0, line2 = 0, place1 = 0, place2 = 0;  // the move evaluated
};

// Evaluates the move on the current design: true, with *value the T of the
// design after it, when allowed; false when it is refused: plots of one
// block, a null change, or an interchange that would disconnect the design.
// That is the refusal of the update on the change written as
// -l0 z0 z0' - l1 z1 z1' (InterchangeVector): a denominator (det of
// L^-1 - Z' M Z, or its scalar for rank one) of magnitude at most 0.01.
// By the determinant lemma det S = -k^2 l0 l1 x that det for rank two
// (k^2 l0 l1 = (w_t1 - w_t2)^2 - 2 w'w, an integer) and det S = -k^2 l x
// that scalar for rank one (k l = 4 + 2 (w_t1 - w_t2)), so the bound is
// carried over exactly. The design, N and the inverse are not changed.
bool EvaluateInterchange(int v, int k, int r, const PlotExchange& move, int** design, double** N,
                         const BlockInverse& inverse, InterchangeWork* work, double* value);

// Applies the evaluated, accepted move to the inverse, before the design
// and N follow it: M_ij += sum_ab W_ab Y_a[i] Y_b[j] and Q likewise, for
// i <= j, mirrored, so both stay symmetric and M the inverse of the new
// C + J; M N and Q N follow the new matrices and the move. Nothing for a
// refused move (rank 0).
void UpdateInverse(int v, int k, int b, int** design, double** N, InterchangeWork* work,
                   BlockInverse* inverse);

}  // namespace orv
