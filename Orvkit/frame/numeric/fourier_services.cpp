/*
 * Inverts a Hermitian matrix held as real and imaginary parts and keeps that inverse current while
 * the matrix takes small changes. InvertHermitianParts makes the inverse with two real sweeps
 * through SweepInverse. TraceChange and TraceChangeOfRows only read it: both fill w_ and end in
 * CompleteTraceChange, which fills wk_ and returns the trace change. Commit adds the product of
 * these two to the inverse, so no other trace call may come between a change and its Commit.
 */
#include "frame/numeric/fourier_services.h"

#include <algorithm>
#include <cmath>
#include <cstdint>


namespace orv {

void BuildFourierTables(int n, double** cosine, double** sine) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double angle = (static_cast<double>(j) * 6.283185307179586 * static_cast<double>(i)) /
                           static_cast<double>(n);
      cosine[i][j] = std::cos(angle);
      sine[i][j] = std::sin(angle);
    }
  }
}

bool SweepInverse(int n, double** M, double* sign, double* determinant, WorkPoll* poll) {
  std::fill(sign, sign + n, 1.0);
  *determinant = 1.0;
  // Widening n before the product keeps n * n from overflowing int.
  const int64_t pivotWork = static_cast<int64_t>(n) * n / 2;
  for (int p = 0; p < n; ++p) {
    SweepPivot(n, M, sign, p, determinant);
    // The pivot is tested before the poll, so on false *determinant tells the cause: 0 for a small
    // pivot, otherwise the work was stopped.
    if (*determinant == 0.0 || !ChargeWork(poll, pivotWork)) return false;
  }
  // The result is taken from the upper triangle; callers index the full matrix.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) M[i][j] = M[j][i];
  return true;
}

// With R = [[2, 0], [0, 2]], I = [[0, 1], [-1, 0]] and det = 4 - 1 = 3, the real diagonal becomes
// 2/3 and I[0][1] becomes -1/3. det must not be 0.
void InvertTwoByTwoBlock(double** R, double** I, double det) {
  const double s = 1.0 / det;
  const double r00 = R[0][0], r01 = R[0][1], r10 = R[1][0], r11 = R[1][1];
  const double i01 = I[0][1], i10 = I[1][0];
  R[0][0] = r11 * s;
  R[0][1] = -r10 * s;
  R[1][0] = -r01 * s;
  R[1][1] = r00 * s;
  I[0][0] = 0.0;
  I[0][1] = i10 * s;
  I[1][0] = i01 * s;
  I[1][1] = 0.0;
}

FrequencyInverseWork::FrequencyInverseWork(int n)
    : realCopy(n, n), realInverse(n, n), product(n, n), x(n, n),
      sign(static_cast<std::size_t>(n), 1.0) {}

// The outputs are complete only on true, as the poll can still stop the last loop. For A twice the
// identity and B = [[0, 1], [-1, 0]], X has 2 - 1/2 = 1.5 on its diagonal and the trace is 4/3.
bool InvertHermitianParts(int n, double** A, double** B, double** invRe, double** invIm,
                          FrequencyInverseWork* work, double* trace, double determinants[2],
                          WorkPoll* poll) {
  double** a = work->realInverse.rows();
  double** c = work->product.rows();
  double** x = work->x.rows();
  double determinant = 1.0;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) a[i][j] = a[j][i] = A[i][j];
  // The sweep below overwrites a with A^-1, while X still needs A itself.
  CopySquareMatrix(n, a, work->realCopy.rows());
  if (!SweepInverse(n, a, work->sign.data(), &determinant, poll)) return false;
  if (determinants) determinants[0] = determinant;

  // C = B A^-1; X = A + C B (upper triangle, then swept).
  if (!IndexedProduct(B, a, c, n, n, n, poll) || !IndexedProduct(c, B, x, n, n, n, poll)) return false;
  double** copy = work->realCopy.rows();
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) x[i][j] += copy[i][j];
  if (!SweepInverse(n, x, work->sign.data(), &determinant, poll)) return false;
  if (determinants) determinants[1] = determinant;

  *trace = 0.0;
  for (int i = 0; i < n; ++i) *trace += x[i][i];
  CopySquareMatrix(n, x, invRe);
  if (!invIm) return true;
  // Im H^-1 = -A^-1 B X^-1 = C' X^-1, as (B A^-1)' = -A^-1 B.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      // c[l][i] walks down a column, which uses C transposed without forming it.
      for (int l = 0; l < n; ++l) sum += c[l][i] * x[l][j];
      invIm[i][j] = sum;
    }
    if (!ChargeWork(poll, static_cast<int64_t>(n) * n)) return false;
  }
  return true;
}

HermitianRankTwoUpdate::HermitianRankTwoUpdate(int n)
    : n_(n), w_(static_cast<std::size_t>(n) * 2), wk_(static_cast<std::size_t>(n) * 2) {}

// The stored inverse is left alone, so a rejected move needs no undoing.
double HermitianRankTwoUpdate::TraceChange(double** invRe, double** invIm, const Complex* u0,
                                           const Complex* u1, double s, double* determinant) {
  const int n = n_;
  // W = H^-1 U.
  for (int i = 0; i < n; ++i) {
    Complex w0 = 0.0, w1 = 0.0;
    for (int j = 0; j < n; ++j) {
      const Complex h(invRe[i][j], invIm[i][j]);
      w0 += h * u0[j];
      w1 += h * u1[j];
    }
    w_[2 * i] = w0;
    w_[2 * i + 1] = w1;
  }
  return CompleteTraceChange(u0, u1, s, determinant);
}

double HermitianRankTwoUpdate::TraceChangeOfRows(double** invRe, double** invIm, int p, int p2,
                                                 double nu, const Complex* h, double s,
                                                 double* determinant) {
  const int n = n_;
  u0_.resize(static_cast<std::size_t>(n));
  u1_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // A negative p2 matches no i and so means a single row. U D U* equals -(2 nu / s)(e h* + h
    // e*), so s carries the scale and sign of the change.
    const double e = i == p ? nu : (i == p2 ? -nu : 0.0);
    u0_[i] = e + h[i];
    u1_[i] = e - h[i];
  }
  // W = [nu H^-1 e + H^-1 h, nu H^-1 e - H^-1 h]; H^-1 e is column p (less
  // column p2) of the stored inverse, so one product remains.
  for (int i = 0; i < n; ++i) {
    const double* re = invRe[i];
    const double* im = invIm[i];
    double hr = 0.0, hi = 0.0;
    for (int j = 0; j < n; ++j) {
      hr += re[j] * h[j].real() - im[j] * h[j].imag();
      hi += re[j] * h[j].imag() + im[j] * h[j].real();
    }
    double er = nu * re[p], ei = nu * im[p];
    if (p2 >= 0) {
      er -= nu * re[p2];
      ei -= nu * im[p2];
    }
    w_[2 * i] = Complex(er + hr, ei + hi);
    w_[2 * i + 1] = Complex(er - hr, ei - hi);
  }
  return CompleteTraceChange(u0_.data(), u1_.data(), s, determinant);
}

double HermitianRankTwoUpdate::CompleteTraceChange(const Complex* u0, const Complex* u1, double s,
                                                   double* determinant) {
  const int n = n_;
  // K = diag(s, -s) - U* W, Hermitian.
  Complex k00 = 0.0, k01 = 0.0, k11 = 0.0;
  for (int i = 0; i < n; ++i) {
    k00 += std::conj(u0[i]) * w_[2 * i];
    // The entry below the diagonal is the conjugate of this one, so it is not summed; im1 gets the
    // opposite sign instead.
    k01 += std::conj(u0[i]) * w_[2 * i + 1];
    k11 += std::conj(u1[i]) * w_[2 * i + 1];
  }
  double re0[2] = {s - k00.real(), -k01.real()};
  double re1[2] = {-k01.real(), -s - k11.real()};
  double im0[2] = {0.0, -k01.imag()};
  double im1[2] = {k01.imag(), 0.0};
  double* re[2] = {re0, re1};
  double* im[2] = {im0, im1};
  *determinant = re0[0] * re1[1] - re0[1] * re0[1] - im0[1] * im0[1];
  // From here re and im hold K^-1; a zero determinant makes them non-finite.
  InvertTwoByTwoBlock(re, im, *determinant);
  const Complex kinv00(re0[0], im0[0]), kinv01(re0[1], im0[1]);
  const Complex kinv10(re1[0], im1[0]), kinv11(re1[1], im1[1]);

  // W K^-1 and trace(W K^-1 W*).
  double change = 0.0;
  for (int i = 0; i < n; ++i) {
    const Complex w0 = w_[2 * i], w1 = w_[2 * i + 1];
    const Complex v0 = w0 * kinv00 + w1 * kinv10;
    const Complex v1 = w0 * kinv01 + w1 * kinv11;
    wk_[2 * i] = v0;
    wk_[2 * i + 1] = v1;
    // W K^-1 W* is Hermitian, so its trace is real and an imaginary part could only be rounding.
    change += (v0 * std::conj(w0) + v1 * std::conj(w1)).real();
  }
  return change;
}

void HermitianRankTwoUpdate::Commit(double** invRe, double** invIm) const {
  const int n = n_;
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      const Complex add = wk_[2 * i] * std::conj(w_[2 * j]) +
                          wk_[2 * i + 1] * std::conj(w_[2 * j + 1]);
      // Only j >= i is computed and then mirrored, so rounding cannot pull the two triangles apart
      // over many commits.
      invRe[i][j] += add.real();
      if (j != i) {
        invRe[j][i] = invRe[i][j];
        invIm[i][j] += add.imag();
        invIm[j][i] = -invIm[i][j];
      }
    }
    invIm[i][i] = 0.0;
  }
}

}  // namespace orv
