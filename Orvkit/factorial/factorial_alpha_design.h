#pragma once
// The algebra of factorial alpha designs: r replicates of s blocks of k
// plots, v = k s treatments that are the level combinations of 2 to 4
// factors, every block developed from a k x r generating array over the
// group of block numbers.
//
// Factor split: factor f of l_f levels gets a block part m_f and a
// within-block part w_f (l_f = m_f w_f), m_f = gcd(l_f, the part of s not
// yet used), so that prod m_f = s and prod w_f = k. Block number x reads as
// the digits digit_f(x) = (x / (s / (m_0 .. m_f))) mod m_f (factor 0 most
// significant) and adds digit by digit modulo m_f; position p has within
// digits pdigit_f(p) = (p / (k / (w_0 .. w_f))) mod w_f. Block b of
// replicate j holds at position p the treatment whose factor-f level is
//   m_f pdigit_f(p) + (digit_f(b) + digit_f(A[p][j])) mod m_f,
// so every replicate holds every treatment once.
//
// Two positions p, q share a block of replicate j exactly when their block
// parts differ by A[q][j] - A[p][j]; the difference counts
//   D[p][q s + x] = #{j < r : A[q][j] - A[p][j] = x},  D[p][p s] = r,
// hold every concurrence. Over the characters chi_x of the block group the
// information matrix splits into one Hermitian k x k matrix per character,
//   H_x[p][q] = -(1/k) sum_d D[p][q s + d] conj(chi_x(d)),  H_x[p][p] = r (k - 1) / k,
// and the efficiency factor of the effect of a factor subset S is
//   E[S] = df[S] / (r T[S] + dfWithin[S]),  T[S] = sum_{x >= 1} trace(M[x][S] Re H_x^-1),
// with M[x][S] the projector onto S's within-block contrasts of character x
// (character 0 is estimated in full and contributes dfWithin[S]). No v x v
// matrix is formed: an evaluation costs two k x k sweeps per character.
//
// Typical use:
//
//   FactorialAlphaModel model;
//   BuildFactorialAlphaModel(levels, k, s, r, latinized, ncc, &model);
//   OwnedRows<int> A(k, model.rPrime), D(k, k * s), counts(k, s);
//   RandomGeneratingArray(model, A.rows(), counts.rows());
//   BuildDifferenceCounts(model, A.rows(), D.rows());
//   FactorialAlphaEvaluation work(model);
//   bool connected = EvaluateInterchange(model, D.rows(), &work);   // work.E
#include <cstdint>
#include <vector>

#include "frame/numeric/fourier_services.h"
#include "frame/records/row_tables.h"

namespace orv {

// The order the search takes the factors in: the requested order, except that
// a latinized search (ncc > 1) wants a last factor whose level count is a
// multiple of ncc. While it has none, levels[i] and the last level are
// swapped for i = 0, 1, ..; the walk ends at the end of the factor list, and
// when no factor qualifies the requested order is kept. Entry i of the
// result is the requested index of the factor the search takes i-th.
std::vector<int> LatinizedFactorOrder(const std::vector<int>& levels, int ncc);

// m_f := gcd(l_f, the part of s not yet used), w_f := l_f / m_f, in order.
// With s dividing the product of the levels, prod m = s.
void SplitFactorLevels(int s, const std::vector<int>& levels, std::vector<int>* w,
                       std::vector<int>* m);

// The 2^nF - 1 non-empty factor subsets: subset q holds factor f when bit f
// of q + 1 is set (nF = 3: {1}, {2}, {1,2}, {3}, {1,3}, {2,3}, {1,2,3});
// membership[q][f] is 0 or 1, order[q] the number of factors.
void EnumerateFactorSubsets(int nF, OwnedRows<int>* membership, std::vector<int>* order);

// digits[x][f] = digit_f(x) for the s block numbers.
void BlockGroupDigits(int s, const std::vector<int>& m, OwnedRows<int>* digits);

// offsets[p][f] = m_f pdigit_f(p) for the k positions (needs prod w = k).
void WithinBlockOffsets(int k, const std::vector<int>& w, const std::vector<int>& m,
                        OwnedRows<int>* offsets);

// df[S] = prod_{f in S} (l_f - 1), dfWithin[S] = prod_{f in S} (w_f - 1).
void EffectDegreesOfFreedom(const std::vector<int>& levels, const std::vector<int>& w,
                            const OwnedRows<int>& membership, std::vector<int>* df,
                            std::vector<int>* dfWithin);

// cos[x][y], sin[x][y] of the angle 2 pi sum_f digit_f(x) digit_f(y) / m_f,
// 2 pi = 6.283185307179586: the characters of the block group.
void BuildCharacterTable(int s, const std::vector<int>& m, const OwnedRows<int>& digits,
                         OwnedRows<double>* cosine, OwnedRows<double>* sine);

// M[x][S] (k x k) = F_0 (x) F_1 (x) .. (x) F_{nF-1} for x = 1 .. s - 1, with
// F_f (w_f x w_f) = I (f in S) or 0 when digit_f(x) != 0, and I - J/w_f
// (f in S) or J/w_f when digit_f(x) = 0. Stored at index x nSub + S (x = 0
// left empty).
void CharacterEffectProjectors(int k, int s, const std::vector<int>& w,
                               const OwnedRows<int>& digits, const OwnedRows<int>& membership,
                               std::vector<OwnedRows<double>>* M);

// Least number of generators of the block group Z_m0 x .. : the largest
// number of block parts m_f that share a prime factor. A design can only be
// connected when (k - 1)(r - 1) reaches it.
int BlockGroupGenerators(const std::vector<int>& m);

// Everything fixed for one search.
struct FactorialAlphaModel {
  int nF = 0, k = 0, s = 0, r = 0;
  int rPrime = 0;          // r, or r rounded up to a multiple of s when latinized
  bool latinized = false;
  int ncc = 1;             // block numbers per value group
  int g = 1;               // value groups, s / ncc
  std::vector<int> order;  // factor order (LatinizedFactorOrder)
  std::vector<int> levels; // levels in that order
  std::vector<int> m, w;
  std::vector<int> unit;   // s / (m_0 .. m_f): the weight of digit f
  OwnedRows<int> digits;   // s x nF
  OwnedRows<int> offsets;  // k x nF
  int nSub = 0;
  OwnedRows<int> membership;
  std::vector<int> subsetOrder;
  std::vector<int> df, dfWithin;
  OwnedRows<double> cosine, sine;
  std::vector<OwnedRows<double>> projectors;

  // x - y in the block group.
  int Difference(int x, int y) const;
  const OwnedRows<double>& Projector(int x, int S) const { return projectors[x * nSub + S]; }
};

// Cells of the model's and the search's tables for these sizes (projectors,
// characters, difference counts, array), to be checked with AllocationFits.
uint64_t FactorialAlphaCells(int nF, int k, int s, int r);

// Sets up the model of the requested levels (v = k s). latinized with
// ncc > 1 reorders the factors (LatinizedFactorOrder).
void BuildFactorialAlphaModel(const std::vector<int>& levels, int k, int s, int r,
                              bool latinized, int ncc, FactorialAlphaModel* model);

// The start array A (k x rPrime). Plain: A[p][j] := Rand() mod s for each
// row, then each replicate. Latinized: the list value(i) = (i / g) mod ncc +
// (i mod g) ncc, i < rPrime (each value rPrime / s times), is shuffled for
// row p (RandomPermutation, each shuffle from the previous order) until the
// real replicates' value groups have the least sum of squared counts,
// (g - d) c^2 + d (c - 1)^2 with c = ceil(r / g), d = c g - r; counts[p][c]
// holds the row's group counts (k x s table, the first g used).
void RandomGeneratingArray(const FactorialAlphaModel& model, int** A, int** counts);

// The least sum of squared group counts of r replicates in g groups.
int LatinizedGroupTarget(int r, int g);

// D (k x k s) := the difference counts of A's real replicates.
void BuildDifferenceCounts(const FactorialAlphaModel& model, int** A, int** D);

// Moves the difference counts of row p, replicate j (< r) from the value old
// to the value A[p][j] holds now; with the values exchanged it undoes that.
void ApplyInterchange(const FactorialAlphaModel& model, int** A, int** D, int p, int j, int old);

// Work tables of EvaluateInterchange, E and T per subset.
struct FactorialAlphaEvaluation {
  explicit FactorialAlphaEvaluation(const FactorialAlphaModel& model);
  OwnedRows<double> a, b, inverse;
  FrequencyInverseWork inversion;
  std::vector<double> E, T;
};

// E[S] and T[S] of every subset for the counts D. False, with E := 0 and
// T := 999999, when some character's matrix is singular (a sweep's
// determinant at or below 1e-7): the design is not connected.
bool EvaluateInterchange(const FactorialAlphaModel& model, int** D, FactorialAlphaEvaluation* work);

// The design of A: design[j][p][b] := the treatment at position p of block b
// of replicate j < r, numbered in the requested factor order (requested
// levels, factor 0 slowest).
void DevelopFactorialAlphaLayout(const FactorialAlphaModel& model, int** A,
                                 const std::vector<int>& requestedLevels, int*** design);

}  // namespace orv
