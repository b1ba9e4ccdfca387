/*
 * Implements shared-storage matrices with their arithmetic and their LU and QR solvers. The
 * factories and the operations that make new matrices wrap a fresh storage in a handle and enter
 * its address in a process-wide registry; the storage's destructor removes the entry when the last
 * handle goes. Factorisations work on a copy of the elements, so their argument is unchanged, and
 * the solvers take the resulting factors. Determinant goes through LU, while Inverse solves
 * against an identity.
 */
#include "matrix.h"

#include "exception.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

namespace qel {

namespace {

// The pointers do not own: a listed storage still dies with its last handle. A function-local
// static is built on first use, so it is ready whichever matrix comes first.
std::map<int, Matrix_*>& Registry() {
  static std::map<int, Matrix_*> registry;
  return registry;
}

int NextId() {
  static int counter = 0;
  return counter++;
}

// The id and address are read before the pointer is moved into the handle; after the move storage
// is empty.
Matrix Register(std::shared_ptr<Matrix_> storage) {
  Registry()[storage->id] = storage.get();
  return Matrix(std::move(storage));
}

void RequireSameShape(const Matrix& a, const Matrix& b) {
  if (a.Rows() != b.Rows() || a.Columns() != b.Columns())
    throw exception("Matrix dimensions must agree.");
}

// Row-major product; the sum over k runs in ascending order. A term whose
// element of this matrix is exactly zero adds a zero when B's element is
// finite, and adding a zero leaves the sum's bits as they are (the sum starts
// at +0.0 and so never becomes -0.0); such terms are skipped for the columns
// of B that are finite throughout, which keeps the block-diagonal V^-1 x X of
// the searches cheap. Columns holding an inf or NaN are summed in full.
Array2 Product(const Matrix& a, const Matrix& b) {
  if (b.Rows() != a.Columns()) throw exception("Matrix inner dimensions must agree.");
  const int m = a.Rows(), n = a.Columns(), p = b.Columns();
  Array2 c(boost::extents[m][p]);
  const double* ad = a.Storage().data();
  const double* bd = b.Storage().data();
  double* cd = c.data();
  std::vector<int> nonzero(static_cast<std::size_t>(m) * n), rowStart(m + 1, 0);
  int count = 0;
  for (int j = 0; j < m; ++j) {
    const double* row = ad + static_cast<std::size_t>(j) * n;
    for (int k = 0; k < n; ++k) {
      // The slot is written for each element but kept only when the element is non-zero, as count
      // then advances. For the row 0, 5, 0, 7 the slots end as 1, 3 and rowStart grows by 2. At
      // most one slot is kept per element visited, so the write stays inside the array.
      nonzero[count] = k;
      count += row[k] != 0.0;
    }
    rowStart[j + 1] = count;
  }
  std::vector<double> column(n);
  for (int i = 0; i < p; ++i) {
    bool finite = true;
    for (int k = 0; k < n; ++k) {
      // Gathering B's column once gives the sums contiguous memory and settles finiteness for all
      // rows of this matrix together.
      column[k] = bd[static_cast<std::size_t>(k) * p + i];
      finite = finite && std::isfinite(column[k]);
    }
    for (int j = 0; j < m; ++j) {
      const double* row = ad + static_cast<std::size_t>(j) * n;
      double s = 0.0;
      if (finite)
        for (int t = rowStart[j]; t < rowStart[j + 1]; ++t) s += row[nonzero[t]] * column[nonzero[t]];
      else
        for (int k = 0; k < n; ++k) s += row[k] * column[k];
      cd[static_cast<std::size_t>(j) * p + i] = s;
    }
  }
  return c;
}

// A working copy of a matrix's elements for a decomposition.
Array2 ElementsOf(const Matrix& a) {
  // Returning by value copies the whole array, so factorising in place cannot reach the shared
  // storage.
  return a.Storage();
}

// Bounds are inclusive, and hi == lo - 1 is accepted as an empty range: 0 to -1 selects nothing,
// even when size is 0.
void CheckRange(int lo, int hi, int size) {
  if (lo < 0 || hi >= size || hi < lo - 1)
    throw exception("ArrayIndexOutOfBounds: Sub-matrix indices");
}

}  // namespace

Matrix_::Matrix_(int rows, int columns) : elements(boost::extents[rows][columns]), id(NextId()) {
  std::fill_n(elements.data(), elements.num_elements(), 0.0);
}

Matrix_::Matrix_(const Array2& source)
    : elements(boost::extents[source.shape()[0]][source.shape()[1]]), id(NextId()) {
  std::copy_n(source.data(), source.num_elements(), elements.data());
}

// Erasing an id that was never registered does nothing, so a storage built directly, without
// Register, can be destroyed too.
Matrix_::~Matrix_() { Registry().erase(id); }

std::size_t MatrixRegistrySize() { return Registry().size(); }
bool MatrixRegistryContains(int id) { return Registry().count(id) != 0; }

Matrix MakeMatrix(int rows, int columns, double value) {
  if (rows < 0 || columns < 0) throw exception("IllegalArgument: Matrix dimensions must not be negative.");
  Matrix m = Register(std::make_shared<Matrix_>(rows, columns));
  return m.Fill(value);
}

Matrix CopyMatrix(const Matrix& m) { return Register(std::make_shared<Matrix_>(m.Storage())); }

Matrix IdentityMatrix(int rows, int columns) {
  Matrix m = MakeMatrix(rows, columns, 0.0);
  for (int i = 0; i < std::min(rows, columns); ++i) m(i, i) = 1.0;
  return m;
}

// const covers only the handle. The elements lie behind the shared pointer, so the in-place
// methods can write through a const Matrix.
Matrix Matrix::Fill(double value) const {
  std::fill_n(Storage().data(), Storage().num_elements(), value);
  return *this;
}

// b may share this storage: each element is read before it is written and depends on no other, so
// adding a matrix to itself doubles it.
Matrix Matrix::PlusAssign(const Matrix& b) const {
  RequireSameShape(*this, b);
  for (int i = 0; i < Rows(); ++i)
    for (int j = 0; j < Columns(); ++j) (*this)(i, j) = b(i, j) + (*this)(i, j);
  return *this;
}

Matrix Matrix::MinusAssign(const Matrix& b) const {
  RequireSameShape(*this, b);
  for (int i = 0; i < Rows(); ++i)
    for (int j = 0; j < Columns(); ++j) (*this)(i, j) = (*this)(i, j) - b(i, j);
  return *this;
}

Matrix Matrix::Scale(double x) const {
  double* d = Storage().data();
  for (std::size_t i = 0; i < Storage().num_elements(); ++i) d[i] *= x;
  return *this;
}

Matrix Matrix::ScaleAssign(double x) const { return Scale(x); }

Matrix Matrix::TimesAssign(const Matrix& b) const {
  // The product is finished in its own array before the storage is touched, so b may share it. The
  // resize must precede the assignment, because multi_array assigns only between equal shapes.
  Array2 product = Product(*this, b);
  Storage().resize(boost::extents[product.shape()[0]][product.shape()[1]]);
  Storage() = product;
  return *this;
}

Matrix Matrix::Plus(const Matrix& b) const { return CopyMatrix(*this).PlusAssign(b); }

Matrix Matrix::Minus(const Matrix& b) const { return CopyMatrix(*this).MinusAssign(b); }

Matrix Matrix::Times(const Matrix& b) const {
  Array2 product = Product(*this, b);
  return Register(std::make_shared<Matrix_>(product));
}

Matrix Matrix::Transpose() const {
  Matrix t = MakeMatrix(Columns(), Rows(), 0.0);
  for (int i = 0; i < Rows(); ++i)
    for (int j = 0; j < Columns(); ++j) t(j, i) = (*this)(i, j);
  return t;
}

// The identity has as many rows as this matrix, so an m x n matrix gives an n x m result, for
// example 2 x 3 from 3 x 2.
Matrix Matrix::Inverse() const { return Solve(*this, IdentityMatrix(Rows(), Rows())); }

Matrix Matrix::SubMatrix(int r0, int r1, int c0, int c1) const {
  CheckRange(r0, r1, Rows());
  CheckRange(c0, c1, Columns());
  Matrix s = MakeMatrix(r1 - r0 + 1, c1 - c0 + 1, 0.0);
  for (int i = r0; i <= r1; ++i)
    for (int j = c0; j <= c1; ++j) s(i - r0, j - c0) = (*this)(i, j);
  return s;
}

// Rows may repeat and come in any order; LuSolve relies on this to apply the pivot order to its
// right-hand side.
Matrix Matrix::SubMatrixOfRows(std::vector<int> rows, int c0, int c1) const {
  CheckRange(c0, c1, Columns());
  for (int r : rows)
    if (r < 0 || r >= Rows()) throw exception("ArrayIndexOutOfBounds: Sub-matrix indices");
  Matrix s = MakeMatrix(static_cast<int>(rows.size()), c1 - c0 + 1, 0.0);
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int j = c0; j <= c1; ++j) s(static_cast<int>(i), j - c0) = (*this)(rows[i], j);
  return s;
}

double Matrix::Determinant() const { return LuDeterminant(LuFactor(*this)); }

double Matrix::Trace() const {
  double t = 0.0;
  for (int i = 0; i < std::min(Rows(), Columns()); ++i) t += (*this)(i, i);
  return t;
}

void Matrix::DisplayPart(int r, int c) const { DisplayMatrix(*storage_, r, c, std::cout); }

void Matrix::Display() const { DisplayPart(Rows(), Columns()); }

void DisplayMatrix(const Matrix_& storage, int r, int c, std::ostream& out) {
  out << "displaying matrix" << std::endl;
  for (int i = 0; i < r; ++i) {
    for (int j = 0; j < c; ++j) out << boost::format("%6.2f") % storage.elements[i][j] << " ";
    out << std::endl;
  }
  out << std::endl;
}

// Goes column by column, applying all earlier eliminations to a column before choosing its pivot.
// The result holds U on and above the diagonal and L's multipliers below it, L's unit diagonal
// being implied; pivot[i] is the original row now at i. For {{1, 2}, {3, 4}} the rows swap, the
// multiplier is 1/3, the last pivot is 2 - 4/3 = 2/3, and the determinant is -1 x 3 x 2/3 = -2.
LuFactors LuFactor(const Matrix& a) {
  LuFactors f{ElementsOf(a), a.Rows(), a.Columns(), 1, {}};
  f.pivot.resize(f.m);
  for (int i = 0; i < f.m; ++i) f.pivot[i] = i;
  Array2& lu = f.lu;
  std::vector<double> col(f.m);
  for (int j = 0; j < f.n; ++j) {
    for (int i = 0; i < f.m; ++i) col[i] = lu[i][j];
    for (int i = 0; i < f.m; ++i) {
      // Rows must ascend: the sum reads col[k] only for k < i, and those entries have already had
      // their own sums subtracted.
      const int kmax = std::min(i, j);
      double s = 0.0;
      for (int k = 0; k < kmax; ++k) s += lu[i][k] * col[k];
      col[i] -= s;
      lu[i][j] = col[i];
    }
    int p = j;
    for (int i = j + 1; i < f.m; ++i)
      if (std::fabs(col[i]) > std::fabs(col[p])) p = i;
    // The whole row is swapped, stored multipliers included, so L stays in step with pivot.
    if (p != j) {
      for (int k = 0; k < f.n; ++k) std::swap(lu[p][k], lu[j][k]);
      std::swap(f.pivot[p], f.pivot[j]);
      f.pivotSign = -f.pivotSign;
    }
    // j can pass the last row when the matrix is wide. A zero pivot was the largest in its column,
    // so with finite elements nothing below it needs dividing.
    if (j < f.m && lu[j][j] != 0.0)
      for (int i = j + 1; i < f.m; ++i) lu[i][j] /= lu[j][j];
  }
  return f;
}

double LuDeterminant(const LuFactors& f) {
  if (f.m != f.n) throw exception("IllegalArgument: Matrix must be square.");
  double d = f.pivotSign;
  for (int j = 0; j < f.n; ++j) d *= f.lu[j][j];
  return d;
}

// Only an exact zero counts as singular; a tiny pivot passes.
bool IsNonsingular(const LuFactors& f) {
  for (int j = 0; j < f.n; ++j)
    if (f.lu[j][j] == 0.0) return false;
  return true;
}

Matrix LuSolve(const LuFactors& f, const Matrix& b) {
  if (b.Rows() != f.m) throw exception("IllegalArgument: Matrix row dimensions must agree.");
  if (!IsNonsingular(f)) throw exception("InvalidRequest: Matrix is singular.");
  const int nx = b.Columns(), n = f.n;
  const Array2& lu = f.lu;
  Matrix xm = b.SubMatrixOfRows(f.pivot, 0, nx - 1);
  Array2& x = xm.Storage();
  // Forward substitution with L needs no division, its diagonal being 1. The loop below then
  // solves with U from the last row up.
  for (int k = 0; k < n; ++k)
    for (int i = k + 1; i < n; ++i)
      for (int j = 0; j < nx; ++j) x[i][j] -= x[k][j] * lu[i][k];
  for (int k = n - 1; k >= 0; --k) {
    for (int j = 0; j < nx; ++j) x[k][j] /= lu[k][k];
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < nx; ++j) x[i][j] -= x[k][j] * lu[i][k];
  }
  return xm;
}

// Each step reflects column k onto the diagonal. The reflection vector stays in the column from
// the diagonal down, so R's diagonal goes to rdiag and the rest of R lies above. The column (3, 4)
// has norm 5, is stored as (1.6, 0.8) and gives rdiag -5.
QrFactors QrFactor(const Matrix& a) {
  QrFactors f{ElementsOf(a), a.Rows(), a.Columns(), std::vector<double>(a.Columns(), 0.0)};
  Array2& qr = f.qr;
  for (int k = 0; k < f.n; ++k) {
    double nrm = 0.0;
    for (int i = k; i < f.m; ++i) nrm = std::hypot(nrm, qr[i][k]);
    if (nrm != 0.0) {
      // Giving nrm the sign of the diagonal element makes the scaled element non-negative, so
      // adding 1 below cannot cancel.
      if (qr[k][k] < 0) nrm = -nrm;
      for (int i = k; i < f.m; ++i) qr[i][k] /= nrm;
      qr[k][k] += 1.0;
      for (int j = k + 1; j < f.n; ++j) {
        double s = 0.0;
        for (int i = k; i < f.m; ++i) s += qr[i][k] * qr[i][j];
        // The stored vector v satisfies v'v = 2 v_k (1.6² + 0.8² = 3.2 = 2 x 1.6), so dividing by
        // v_k alone gives the reflection's factor.
        s = -s / qr[k][k];
        for (int i = k; i < f.m; ++i) qr[i][j] += s * qr[i][k];
      }
    }
    f.rdiag[k] = -nrm;
  }
  return f;
}

Matrix QrSolve(const QrFactors& f, const Matrix& b) {
  if (b.Rows() != f.m) throw exception("IllegalArgument: Matrix row dimensions must agree.");
  // A wide matrix is refused here as well: its columns from index m on have no rows left to sum
  // and get a zero norm.
  for (double r : f.rdiag)
    if (r == 0.0) throw exception("InvalidRequest: Matrix is rank deficient.");
  const int nx = b.Columns();
  const Array2& qr = f.qr;
  Matrix xm = CopyMatrix(b);
  Array2& x = xm.Storage();
  // The reflections are applied in the order they were made, turning b into Q'b.
  for (int k = 0; k < f.n; ++k)
    for (int j = 0; j < nx; ++j) {
      double s = 0.0;
      for (int i = k; i < f.m; ++i) s += qr[i][k] * x[i][j];
      s = -s / qr[k][k];
      for (int i = k; i < f.m; ++i) x[i][j] += s * qr[i][k];
    }
  for (int k = f.n - 1; k >= 0; --k) {
    for (int j = 0; j < nx; ++j) x[k][j] /= f.rdiag[k];
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < nx; ++j) x[i][j] -= x[k][j] * qr[i][k];
  }
  // Rows from n on hold what the least-squares fit leaves over, so only the first n rows are the
  // solution.
  return xm.SubMatrix(0, f.n - 1, 0, nx - 1);
}

Matrix Solve(const Matrix& a, const Matrix& b) {
  if (a.Rows() == a.Columns()) return LuSolve(LuFactor(a), b);
  return QrSolve(QrFactor(a), b);
}

}  // namespace qel
