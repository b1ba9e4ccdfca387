// Dense matrices of doubles with reference semantics.
//
// A qel::Matrix is a handle: copying or assigning it shares the storage, and
// the in-place operations change what every sharing handle sees. CopyMatrix
// is the only way to an independent copy. Every live storage is listed in a
// process-wide registry under an id drawn from one counter that starts at 0.
#pragma once

#include <boost/multi_array.hpp>

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <vector>

namespace qel {

using Array2 = boost::multi_array<double, 2>;

// The storage shared by handles: row-major elements and a registry id.
class Matrix_ {
 public:
  Matrix_(int rows, int columns);
  explicit Matrix_(const Array2& elements);
  Matrix_(const Matrix_&) = delete;
  Matrix_& operator=(const Matrix_&) = delete;
  virtual ~Matrix_();

  Array2 elements;
  const int id;
};

class Matrix {
 public:
  Matrix() = default;  // a handle without storage
  explicit Matrix(std::shared_ptr<Matrix_> storage) : storage_(std::move(storage)) {}
  virtual ~Matrix() = default;

  bool HasStorage() const { return storage_ != nullptr; }

  // Element access is unchecked; callers keep indices inside the matrix.
  Array2& Storage() const { return storage_->elements; }
  double& operator()(int r, int c) const { return storage_->elements[r][c]; }
  int Rows() const { return static_cast<int>(storage_->elements.shape()[0]); }
  int Columns() const { return static_cast<int>(storage_->elements.shape()[1]); }
  int Id() const { return storage_->id; }

  // In place: these change the shared storage and return a handle to it.
  Matrix Fill(double value) const;
  Matrix PlusAssign(const Matrix& b) const;
  Matrix MinusAssign(const Matrix& b) const;
  Matrix Scale(double x) const;
  Matrix ScaleAssign(double x) const;
  Matrix TimesAssign(const Matrix& b) const;  // the shape changes for every sharer

  // New storage.
  Matrix Plus(const Matrix& b) const;
  Matrix Minus(const Matrix& b) const;
  Matrix Times(const Matrix& b) const;
  Matrix Transpose() const;
  Matrix Inverse() const;  // LU for square, least-squares QR otherwise
  Matrix SubMatrix(int r0, int r1, int c0, int c1) const;  // inclusive bounds
  Matrix SubMatrixOfRows(std::vector<int> rows, int c0, int c1) const;

  double Determinant() const;  // by LU
  double Trace() const;        // sum of (i,i), i < min(rows, columns)

  void DisplayPart(int r, int c) const;
  void Display() const;

 private:
  std::shared_ptr<Matrix_> storage_;
};

// Factories; each registers a new storage.
Matrix MakeMatrix(int rows, int columns, double value);
Matrix CopyMatrix(const Matrix& m);
Matrix IdentityMatrix(int rows, int columns);

// The registry of live storages.
std::size_t MatrixRegistrySize();
bool MatrixRegistryContains(int id);

// LU with partial pivoting.
struct LuFactors {
  Array2 lu;
  int m = 0;
  int n = 0;
  int pivotSign = 1;
  std::vector<int> pivot;
};
LuFactors LuFactor(const Matrix& a);
double LuDeterminant(const LuFactors& f);
bool IsNonsingular(const LuFactors& f);
Matrix LuSolve(const LuFactors& f, const Matrix& b);

// Householder QR.
struct QrFactors {
  Array2 qr;
  int m = 0;
  int n = 0;
  std::vector<double> rdiag;
};
QrFactors QrFactor(const Matrix& a);
Matrix QrSolve(const QrFactors& f, const Matrix& b);

// A X = B: by LU when A is square, else the least-squares solution by QR.
Matrix Solve(const Matrix& a, const Matrix& b);

// Prints the top-left r x c part with "%6.2f " per element.
void DisplayMatrix(const Matrix_& storage, int r, int c, std::ostream& out);

}  // namespace qel
