#pragma once
// The rank-two update of an inverse information matrix, shared by the
// interchange searches that keep A = M^-1 of an n x n information matrix M
// (with J added, so M is regular for a connected design).
//
// An interchange changes M into M' = M + d1 w1 w1' + d2 w2 w2'. With
// z_a = A w_a and the capacitance matrix
//   W[a][b] = -(1/d_a if a = b, else 0) - w_b . z_a
// the Sherman-Morrison-Woodbury identity gives M'^-1 = A + Z W^-1 Z'
// (Z = [z1 z2]), so the trace of the new inverse costs O(n) once the z are
// known, and the commit O(n^2). A capacitance determinant near 0 means M' is
// singular: the interchange would disconnect the design and is refused.
//
// Typical use by a search:
//
//   RankTwoUpdate u;
//   double next, trace = MatrixTrace(n, A);
//   if (EvaluateRankTwoUpdate(n, A, trace, w1, w2, d1, d2, scale, &u, &next) == 0) {
//     ... decide on next ...
//     if (accepted) trace = CommitSpatialSwap(n, u, A);
//   }
#include <vector>

#include "frame/numeric/work_poll.h"

namespace orv {

// |det W| at or below this refuses the interchange.
constexpr double kSingularCapacitance = 0.01;

// One non-zero entry of a change vector w.
struct ChangeTerm {
  int index;
  double weight;
};
using ChangeVector = std::vector<ChangeTerm>;

// What the evaluation leaves for the commit: the change vectors z1, z2
// (ChangeVectors) and the inverted capacitance matrix (CapacitanceMatrix).
struct RankTwoUpdate {
  std::vector<double> z1, z2;
  double W[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  // The squared form's extra vectors y = A^2 w (filled by its commit).
  std::vector<double> y1, y2;
};

// z := A w over the n columns, terms added in the order given.
void ApplyChangeVector(int n, double** A, const ChangeVector& w, std::vector<double>* z);

// The sum of the diagonal of A, which a search keeps beside A so that an
// evaluation need not walk the diagonal.
double MatrixTrace(int n, double** A);

// The capacitance step, once z1 = A w1 and z2 = A w2 are in u and traceA is
// the trace of A: W as above, refused (1, *newValue untouched) when
// |det| <= kSingularCapacitance; otherwise W := W^-1 and
// *newValue := scale x (trace(M'^-1) - 1/n), with
//   trace(M'^-1) = traceA + Σ_i z_i' W^-1 z_i
//                = traceA + W11 z1.z1 + (W12 + W21) z1.z2 + W22 z2.z2;
// returns 0. A search that forms the z itself (from rows of A) calls this
// directly.
int CompleteRankTwoUpdate(int n, double traceA, const ChangeVector& w1, const ChangeVector& w2,
                          double d1, double d2, double scale, RankTwoUpdate* u, double* newValue);

// Both steps: the z from A and the w, then the capacitance step.
int EvaluateRankTwoUpdate(int n, double** A, double traceA, const ChangeVector& w1,
                          const ChangeVector& w2, double d1, double d2, double scale,
                          RankTwoUpdate* u, double* newValue);

// The rank-one form, for an interchange that changes M by d w w' only:
// z1 = A w, q = -1/d - w . z1, refused (1) when |q| <= kSingularCapacitance;
// otherwise W[0][0] = 1/q (the other entries and z2 are 0, so the commit
// below applies it) and *newValue as above; returns 0.
int EvaluateRankOneUpdate(int n, double** A, double traceA, const ChangeVector& w, double d,
                          double scale, RankTwoUpdate* u, double* newValue);

// Commit of an accepted interchange: A := A + Z W^-1 Z', over the upper
// triangle and mirrored, so A stays symmetric and becomes M'^-1. Returns
// the new trace of A.
double CommitSpatialSwap(int n, const RankTwoUpdate& u, double** A);

// The squared form, for searches that also keep B = A^2. The trace of M'^-1
// needs z_a . z_b = w_a' B w_b and the capacitance w_b . z_a = w_b' A w_a,
// so an evaluation costs O(|w1| + |w2|)^2 lookups instead of O(n) per term;
// the commit stays O(n^2):
//   A' = A + Z W^-1 Z',
//   B' = B + Y W^-1 Z' + Z W^-1 Y' + Z W^-1 (Z'Z) W^-1 Z',  Y = A Z = B [w1 w2].

// The capacitance step from bilinear forms alone: AW[a][b] = w_a' A w_b and
// ZZ[a][b] = z_a . z_b = w_a' A^2 w_b. Refused (1) or 0 with *newValue and
// u->W as in CompleteRankTwoUpdate. A search that knows the structure of its
// w forms these in a few lookups.
int RankTwoUpdateFromForms(int n, double traceA, const double AW[2][2], const double ZZ[2][2],
                           double d1, double d2, double scale, RankTwoUpdate* u, double* newValue);

// The capacitance step for a change written M' = M + V K V' with a symmetric
// 2 x 2 K that need not be diagonal (V = [v1 v2]), given by Kinv = K^-1, from
// the forms AV[a][b] = v_a' A v_b and BV[a][b] = v_a' A^2 v_b: the
// capacitance -(Kinv + AV), refused (1) when its |det| <= singularBound;
// otherwise u->W := its inverse (one division) and *newValue :=
// scale x (traceA + trace(W BV) - 1/n); returns 0. The commits apply it
// with z_a = A v_a. A change d1 w1 w1' + d2 w2 w2' written on other vectors
// V = [w1 w2] T has capacitance determinant det(K^-1 + V'AV) =
// det(D^-1 + W'AW) det D / det K, so its refusal bound is
// kSingularCapacitance x |det D / det K|.
int CoupledRankTwoUpdateFromForms(int n, double traceA, const double AV[2][2], const double BV[2][2],
                                  const double Kinv[2][2], double singularBound, double scale,
                                  RankTwoUpdate* u, double* newValue);

// w' M v for sparse w and v.
double SparseBilinear(double** M, const ChangeVector& w, const ChangeVector& v);

// The evaluation from A and B alone (u->W set, the z are not formed).
int EvaluateRankTwoUpdateSquared(int n, double** A, double** B, double traceA,
                                 const ChangeVector& w1, const ChangeVector& w2, double d1,
                                 double d2, double scale, RankTwoUpdate* u, double* newValue);

// Commit of an evaluated update into A and B (B := A'^2); returns the new
// trace of A.
double CommitRankTwoUpdateSquared(int n, const ChangeVector& w1, const ChangeVector& w2,
                                  RankTwoUpdate* u, double** A, double** B);

// B := A^2 (A symmetric), each entry summed in ascending index order, row
// by row so A is read along its rows. False, with B partly formed, when the
// poll (charged after every row) stopped it.
bool SquareSymmetric(int n, double** A, double** B, WorkPoll* poll = nullptr);

}  // namespace orv
