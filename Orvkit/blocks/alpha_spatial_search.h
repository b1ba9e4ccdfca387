#pragma once
// The spatial stage of alpha designs: one permutation P of the k plot
// positions per replicate, applied to all s blocks of that replicate, judged
// by the average efficiency factor under a spatial model W (k x k) of the
// plots of a block, computed exactly frequency by frequency.
//
// The generating array A (k groups x r replicates, values 0..s-1) develops
// block b of replicate i into: at position t the treatment
// g s + ((A[g][i] + b) mod s), g = P[t][i]. The spatial information matrix
// C = r I - Q of the developed design (Q as in frame/numeric/spatial_swap_services.h)
// is made of k x k circulant blocks: with the lag sums
//   X(g, g', d) = Σ over replicates i with A[g'][i] - A[g][i] = d (mod s)
//                 of W[position of g in i][position of g' in i],
// frequency f gives the Hermitian k x k matrix
//   B_f = r I - M_f + [f = 0] J,  M_f[g][g'] = Σ_d X(g, g', d) ω^(f d)
// (ω = exp(2π i / s); M_f[g'][g] its conjugate), and the value of the
// arrangement is
//   Q = r (Σ_f trace(Re B_f^-1) - 1/k),  E = (v - 1) / Q,
// the frequencies 0..s/2 counted with weights 1 (f = 0 and f = s/2) or 2
// (f and its conjugate s - f).
//
// Exchanging the groups g1 = P[t1][i] and g2 = P[t2][i] changes M_f only in
// the rows and columns g1, g2: with δ_g = W[t2][t] - W[t1][t] for the group
// g at any other position t and a = W[t2][t2] - W[t1][t1],
//   ΔM_f = d F* + F d*,  d = e_g1 - φ* e_g2,  F = u + (a/2)(e_g1 + φ* e_g2),
//   u_g = δ_g ω^(-f (A[g][i] - A[g1][i])),  φ = ω^(f (A[g2][i] - A[g1][i])),
// a Hermitian change of rank two. Normalised by h = sqrt(a^2 + 2 Σ δ_g^2)
// (the same for every frequency) it is h (w1 w1* - w2 w2*) with
// w1 = F/h + d/2, w2 = F/h - d/2, which the Woodbury step of
// frame/numeric/fourier_services.h evaluates from the stored inverse of B_f.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/numeric/fourier_services.h"
#include "frame/search/interchange_search.h"
#include "frame/records/row_tables.h"
#include "frame/window/spatial_record_step.h"

namespace orv {

// A value at or beyond this marks a singular arrangement.
constexpr double kSingularArrangement = 999999.0;

// Weight of frequency f (0..s/2) in the sum over all s frequencies.
inline int SpatialFrequencyWeight(int f, int s) { return (f == 0 || f == (s + 1) / 2) ? 1 : 2; }

// The lag sums X, (k + 1) k / 2 x s entries, entry (g' (g' + 1) / 2 + g) s + d
// for g <= g', of the generating array A and arrangement P (both k x r).
void PositionLagSums(int k, int r, int s, int** A, int** P, double** W, std::vector<double>* X);

// Re B_f and Im B_f (k x k, full) of frequency f from the lag sums.
void PositionFrequencyMatrix(int k, int s, double r, const std::vector<double>& X, int f,
                             double** cosine, double** sine, double** re, double** im);

// The "debug.dat" text: k lines of P[t][0..r-1] as "%2d", an empty line, k
// lines of A[g][0..r-1] as "%2d".
std::string ArrangementText(int k, int r, int** P, int** A);

// The exchange of the groups at positions t1 and t2 of replicate i.
struct PositionExchange {
  int t1 = 0;
  int t2 = 1;
  int i = 0;
  bool operator<(const PositionExchange& o) const {
    if (i != o.i) return i < o.i;
    if (t1 != o.t1) return t1 < o.t1;
    return t2 < o.t2;
  }
  bool operator==(const PositionExchange& o) const {
    return t1 == o.t1 && t2 == o.t2 && i == o.i;
  }
};

class AlphaSpatialSearch {
 public:
  // k >= 2 plots per block, s blocks per replicate, r replicates, the model
  // of SpatialType type (any other type: W = 0). P starts as the identity.
  AlphaSpatialSearch(int k, int s, int r, int type, double rho);

  int k() const { return k_; }
  int s() const { return s_; }
  int r() const { return r_; }
  int v() const { return k_ * s_; }
  // A and P, k x r; fill A before Evaluate.
  int** GeneratingArray() { return A_.rows(); }
  int** Arrangement() { return P_.rows(); }
  int** GeneratingArray() const { return const_cast<OwnedRows<int>&>(A_).rows(); }
  int** Arrangement() const { return const_cast<OwnedRows<int>&>(P_).rows(); }
  // U = v (k - tr W) / (k (v - 1)).
  double Bound() const;

  // Full evaluation of the current arrangement: the lag sums, every
  // frequency 0..s/2 inverted and stored, Q. False (Q := 999999) when a
  // frequency is singular, or when the poll (asked every few milliseconds
  // of the inversions) stopped it.
  bool Evaluate(WorkPoll* poll = nullptr);
  double Value() const { return value_; }
  double EfficiencyOf(double value) const { return (v() - 1) / value; }

  // Moves: N = k s r; the systematic walk advances (t2, then t1, then the
  // replicate) before it reads.
  int64_t MoveCount() const { return int64_t{k_} * s_ * r_; }
  void SetWalk(const PositionExchange& counters) { walk_ = counters; }
  const PositionExchange& Walk() const { return walk_; }
  // The next exchange: systematic from the walk, or random (t1 = Rand() % k,
  // i = Rand() % r, then t2 = Rand() % k until it differs from t1).
  PositionExchange NextExchange(bool systematic);
  // Evaluates an exchange against the stored inverses; false when it is
  // singular (|capacitance det| <= 1e-7 at some frequency, or a sum beyond
  // 999998.9999999).
  bool EvaluateExchange(const PositionExchange& e, double* value);
  // The next exchange, evaluated.
  bool Propose(bool systematic, double* value) {
    return EvaluateExchange(NextExchange(systematic), value);
  }
  const PositionExchange& LastExchange() const { return last_; }
  // Applies the exchange evaluated last: the stored inverses, Q and P.
  void Accept();

  // The developed design, design[i][t][b] = g s + ((A[g][i] + b) mod s).
  void Develop(int*** design) const;

 private:
  void BuildChangeVectors(const PositionExchange& e, int f);

  int k_, s_, r_;
  int frequencies_;  // s/2 + 1
  OwnedRows<double> W_;
  OwnedRows<int> A_, P_;
  OwnedRows<double> cosine_, sine_;
  std::vector<double> X_;
  std::vector<OwnedRows<double>> inverseRe_, inverseIm_;
  std::vector<double> traces_;
  double value_ = kSingularArrangement;
  PositionExchange walk_;
  PositionExchange last_;
  // The last evaluation's per-frequency updates and trace changes.
  double h_ = 0.0;
  double next_ = 0.0;
  std::vector<HermitianRankTwoUpdate> updates_;
  std::vector<double> changes_;
  std::vector<HermitianRankTwoUpdate::Complex> w1_, w2_;
  std::vector<double> delta_;
};

// The search as the interchange skeleton drives it: the descent walks whole
// passes (every replicate, t1 < t2) until a pass accepts nothing; after the
// coldest-level reset the systematic walk takes over. recordBest runs the
// stage's record-best step for a value.
template <typename Record>
class AlphaSpatialMoves : public SpatialSearchMoves<AlphaSpatialSearch, Record> {
  using Base = SpatialSearchMoves<AlphaSpatialSearch, Record>;
  using Base::search_;

 public:
  using Base::Base;

  Proposal Propose(bool systematic, double* value) override {
    if (!(systematic && descent_)) return Base::Propose(systematic, value);
    PositionExchange e;
    if (!NextPassExchange(&e)) return Proposal::kExhausted;
    return search_.EvaluateExchange(e, value) ? Proposal::kValid : Proposal::kInvalid;
  }
  bool Accept(double value) override {
    keptInPass_ = true;
    return Base::Accept(value);
  }
  // The coldest level's walk: t1 := 0; t2 and the replicate keep theirs.
  void ResetCounters() override {
    descent_ = false;
    PositionExchange walk = search_.Walk();
    walk.t1 = 0;
    search_.SetWalk(walk);
  }

 private:
  // The pass enumeration i, t1 < t2; false after a pass that kept nothing.
  bool NextPassExchange(PositionExchange* e) {
    if (!started_) {
      started_ = true;
      pass_ = PositionExchange{0, 1, 0};
      keptInPass_ = false;
      *e = pass_;
      return true;
    }
    const int k = search_.k();
    if (++pass_.t2 >= k) {
      if (++pass_.t1 >= k - 1) {
        pass_.t1 = 0;
        if (++pass_.i >= search_.r()) {
          pass_.i = 0;
          if (!keptInPass_) return false;
          keptInPass_ = false;
        }
      }
      pass_.t2 = pass_.t1 + 1;
    }
    *e = pass_;
    return true;
  }

  bool descent_ = true;
  bool started_ = false;
  bool keptInPass_ = false;
  PositionExchange pass_;
};

}  // namespace orv
