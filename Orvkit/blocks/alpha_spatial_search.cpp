/*
 * Values an arrangement of plot positions by inverting one Hermitian matrix per frequency, and
 * values single exchanges from those stored inverses. Evaluate turns A, P and W into lag sums,
 * matrices, inverses and traces; EvaluateExchange prices a swap as a rank-two change and leaves P
 * alone; Accept carries that swap into the inverses, traces, value and P. The order matters: fill
 * A, have Evaluate return true, and call Accept only after an EvaluateExchange that returned true,
 * because the members hold a single pending move.
 */
#include "blocks/alpha_spatial_search.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "frame/numeric/spatial_services.h"
#include "platform/runtime_random.h"

namespace orv {

namespace {

using Complex = HermitianRankTwoUpdate::Complex;

// A running sum at or beyond this stops the evaluation of a move.
constexpr double kSumGuard = 999998.9999999;
constexpr double kSingularCapacitanceDet = 1e-7;

// Needs g <= g2, as only the upper triangle is packed: g = 1, g2 = 2, d = 3, s = 4 gives (3 + 1) *
// 4 + 3 = 19 of the 24 entries for k = 3.
inline size_t LagIndex(int g, int g2, int d, int s) {
  return (static_cast<size_t>(g2) * (g2 + 1) / 2 + g) * s + d;
}

}  // namespace

void PositionLagSums(int k, int r, int s, int** A, int** P, double** W, std::vector<double>* X) {
  X->assign(static_cast<size_t>(k) * (k + 1) / 2 * s, 0.0);
  std::vector<int> position(k);
  for (int i = 0; i < r; ++i) {
    // Inverts column i of P, since lags belong to groups while W is indexed by positions.
    for (int t = 0; t < k; ++t) position[P[t][i]] = t;
    for (int g = 0; g < k; ++g)
      for (int g2 = g; g2 < k; ++g2) {
        int d = A[g2][i] - A[g][i];
        // Both entries lie in 0..s-1, so one addition is enough: s = 5 and 1 - 4 = -3 give lag 2.
        if (d < 0) d += s;
        (*X)[LagIndex(g, g2, d, s)] += W[position[g]][position[g2]];
      }
  }
}

void PositionFrequencyMatrix(int k, int s, double r, const std::vector<double>& X, int f,
                             double** cosine, double** sine, double** re, double** im) {
  const double c = f == 0 ? 1.0 : 0.0;
  for (int g = 0; g < k; ++g) {
    for (int g2 = g; g2 < k; ++g2) {
      double R = 0.0, I = 0.0;
      for (int d = 0; d < s; ++d) {
        const double x = X[LagIndex(g, g2, d, s)];
        R += x * cosine[f][d];
        I += x * sine[f][d];
      }
      if (g == g2) {
        re[g][g] = r - R + c;
        im[g][g] = 0.0;
      } else {
        // B subtracts M, hence -I above the diagonal and its conjugate, +I, below.
        re[g][g2] = re[g2][g] = c - R;
        im[g][g2] = -I;
        im[g2][g] = I;
      }
    }
  }
}

std::string ArrangementText(int k, int r, int** P, int** A) {
  std::string text;
  char field[16];
  for (int** table : {P, A}) {
    if (table == A) text += "\n";
    for (int row = 0; row < k; ++row) {
      for (int i = 0; i < r; ++i) {
        // The width is a minimum and nothing separates the fields: 0 then 11 prints " 011", and
        // values from 100 up widen the line.
        std::snprintf(field, sizeof field, "%2d", table[row][i]);
        text += field;
      }
      text += "\n";
    }
  }
  return text;
}

AlphaSpatialSearch::AlphaSpatialSearch(int k, int s, int r, int type, double rho)
    : k_(k),
      s_(s),
      r_(r),
      frequencies_(s / 2 + 1),
      W_(k, k),
      A_(k, r),
      P_(k, r),
      cosine_(s, s),
      sine_(s, s),
      traces_(s / 2 + 1, 0.0),
      updates_(s / 2 + 1, HermitianRankTwoUpdate(k)),
      changes_(s / 2 + 1, 0.0),
      w1_(k),
      w2_(k),
      delta_(k) {
  SpatialVarianceMatrix(type, k, rho, W_.rows());
  BuildFourierTables(s, cosine_.rows(), sine_.rows());
  for (int t = 0; t < k; ++t)
    for (int i = 0; i < r; ++i) P_[t][i] = t;
  for (int f = 0; f < frequencies_; ++f) {
    inverseRe_.emplace_back(k, k);
    inverseIm_.emplace_back(k, k);
  }
}

double AlphaSpatialSearch::Bound() const {
  double trace = 0.0;
  for (int i = 0; i < k_; ++i) trace += W_[i][i];
  return SpatialEfficiencyBound(v(), k_, trace);
}

bool AlphaSpatialSearch::Evaluate(WorkPoll* poll) {
  PositionLagSums(k_, r_, s_, A_.rows(), P_.rows(), W_.rows(), &X_);
  OwnedRows<double> re(k_, k_), im(k_, k_);
  FrequencyInverseWork work(k_);
  // J has eigenvalue k on the all-ones vector; where r I - M_0 maps that vector to zero, the
  // inverse at frequency 0 carries an extra 1/k, taken out here.
  double sum = -1.0 / k_;
  for (int f = 0; f < frequencies_; ++f) {
    PositionFrequencyMatrix(k_, s_, r_, X_, f, cosine_.rows(), sine_.rows(), re.rows(), im.rows());
    if (!InvertHermitianParts(k_, re.rows(), im.rows(), inverseRe_[f].rows(),
                              inverseIm_[f].rows(), &work, &traces_[f], nullptr, poll)) {
      // Inverses of earlier frequencies are already overwritten, so exchanges have no consistent
      // base until an Evaluate succeeds.
      value_ = kSingularArrangement;
      return false;
    }
    sum += SpatialFrequencyWeight(f, s_) * traces_[f];
  }
  value_ = r_ * sum;
  return true;
}

PositionExchange AlphaSpatialSearch::NextExchange(bool systematic) {
  if (systematic) {
    PositionExchange& w = walk_;
    if (w.t2 < k_ - 1) {
      ++w.t2;
    } else if (w.t1 < k_ - 2) {
      ++w.t1;
      w.t2 = w.t1 + 1;
    } else {
      w.t1 = 0;
      w.t2 = 1;
      if (++w.i >= r_) w.i = 0;
    }
    return w;
  }
  PositionExchange e;
  e.t1 = Rand() % k_;
  e.i = Rand() % r_;
  // Ends only for k >= 2; the pair may come out in either order.
  do {
    e.t2 = Rand() % k_;
  } while (e.t2 == e.t1);
  return e;
}

// w1 = F/h + d/2 and w2 = F/h - d/2 of frequency f (see the header).
void AlphaSpatialSearch::BuildChangeVectors(const PositionExchange& e, int f) {
  const int i = e.i;
  const int g1 = P_[e.t1][i], g2 = P_[e.t2][i];
  auto omega = [this, f](int d) {
    d %= s_;
    if (d < 0) d += s_;
    return Complex(cosine_[f][d], sine_[f][d]);
  };
  const double a = W_[e.t2][e.t2] - W_[e.t1][e.t1];
  const Complex phiConj = std::conj(omega(A_[g2][i] - A_[g1][i]));
  for (int g = 0; g < k_; ++g) {
    w1_[g] = 0.0;
    w2_[g] = 0.0;
  }
  for (int t = 0; t < k_; ++t) {
    const int g = P_[t][i];
    if (g == g1 || g == g2) continue;
    const Complex u = delta_[t] * std::conj(omega(A_[g][i] - A_[g1][i])) / h_;
    w1_[g] = u;
    w2_[g] = u;
  }
  // F/h adds (a / 2h)(e_g1 + φ* e_g2); d/2 = (e_g1 - φ* e_g2) / 2.
  const double half = a / (2.0 * h_);
  w1_[g1] = half + 0.5;
  w2_[g1] = half - 0.5;
  w1_[g2] = (half - 0.5) * phiConj;
  w2_[g2] = (half + 0.5) * phiConj;
}

bool AlphaSpatialSearch::EvaluateExchange(const PositionExchange& e, double* value) {
  last_ = e;
  double sigma = 0.0;
  // The exchanged positions get 0: their mutual weight stays the same because W is symmetric, and
  // their own weights enter through a.
  for (int t = 0; t < k_; ++t) {
    delta_[t] = (t == e.t1 || t == e.t2) ? 0.0 : W_[e.t2][t] - W_[e.t1][t];
    sigma += delta_[t] * delta_[t];
  }
  const double a = W_[e.t2][e.t2] - W_[e.t1][e.t1];
  h_ = std::sqrt(a * a + 2.0 * sigma);
  double sum = -1.0 / k_;
  for (int f = 0; f < frequencies_; ++f) {
    if (sum >= kSumGuard) return false;
    const int weight = SpatialFrequencyWeight(f, s_);
    changes_[f] = 0.0;
    // With h near 0 the swap leaves every matrix practically unchanged, so the change stays 0.
    // Accept tests the same limit, or it would commit updates left from an earlier move.
    if (h_ > 1e-7) {
      BuildChangeVectors(e, f);
      // B_f changes by -ΔM_f = h (w2 w2* - w1 w1*): U D U* with u0 = w1,
      // u1 = w2 and D = diag(-1/s, 1/s), s = 1/h.
      double det = 0.0;
      const double change = updates_[f].TraceChange(inverseRe_[f].rows(), inverseIm_[f].rows(),
                                                     w1_.data(), w2_.data(), 1.0 / h_, &det);
      if (std::fabs(det) <= kSingularCapacitanceDet || !std::isfinite(change)) return false;
      changes_[f] = change;
    }
    sum += weight * (traces_[f] + changes_[f]);
  }
  // The test in the loop runs before a frequency's share is added, so the last share is checked
  // here.
  if (sum >= kSumGuard) return false;
  next_ = r_ * sum;
  *value = next_;
  return true;
}

void AlphaSpatialSearch::Accept() {
  if (h_ > 1e-7) {
    for (int f = 0; f < frequencies_; ++f) {
      updates_[f].Commit(inverseRe_[f].rows(), inverseIm_[f].rows());
      traces_[f] += changes_[f];
    }
  }
  value_ = next_;
  // X_ is left as the last Evaluate built it; the next Evaluate rebuilds it from P.
  std::swap(P_[last_.t1][last_.i], P_[last_.t2][last_.i]);
}

void AlphaSpatialSearch::Develop(int*** design) const {
  for (int i = 0; i < r_; ++i)
    for (int t = 0; t < k_; ++t) {
      const int g = P_[t][i];
      // Group g owns treatments g s to g s + s - 1: g = 2, s = 5, A = 3, b = 4 gives 10 + 7 % 5 =
      // 12. Permuting P thus reorders a block without changing its treatments.
      for (int b = 0; b < s_; ++b) design[i][t][b] = g * s_ + (A_[g][i] + b) % s_;
    }
}

}  // namespace orv
