#pragma once
// Tables that own their cells (zero-filled unless a fill is given) and hand out the row-pointer form
// (T** or T***) the search services take. Sizes are checked in 64 bits
// before anything is allocated: a table larger than kMaxTableCells cells,
// or with a negative extent, throws std::bad_alloc, which a run window
// reports as "Not enough memory to run this design".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <vector>

namespace orv {

// Largest table a search allocates (cells of one table).
constexpr int64_t kMaxTableCells = int64_t{1} << 31;

// The product of the extents, or std::bad_alloc when it is negative or
// beyond kMaxTableCells.
inline size_t CheckedCellCount(std::initializer_list<int64_t> extents) {
  int64_t cells = 1;
  for (int64_t e : extents) {
    if (e < 0) throw std::bad_alloc();
    if (e != 0 && cells > kMaxTableCells / e) throw std::bad_alloc();
    cells *= e;
  }
  return static_cast<size_t>(cells);
}

// Cells a fill in slices writes between two questions.
constexpr size_t kFillSlice = size_t{1} << 16;

// rows x cols.
template <typename T>
class OwnedRows {
 public:
  OwnedRows() = default;
  OwnedRows(int rows, int cols, T fill = T{}) { Resize(rows, cols, fill); }
  // Rows given literally, as in {{0, 1}, {2, 3}}; every row as long as the first.
  OwnedRows(std::initializer_list<std::initializer_list<T>> values)
      : OwnedRows(static_cast<int>(values.size()), values.size() ? static_cast<int>(values.begin()->size()) : 0) {
    int i = 0;
    for (const auto& row : values) {
      int j = 0;
      for (T value : row) rowPointers_[i][j++] = value;
      ++i;
    }
  }
  // A copy gets its own row pointers; a move keeps the cells where they are.
  OwnedRows(const OwnedRows& other) { *this = other; }
  OwnedRows& operator=(const OwnedRows& other) {
    if (this != &other) {
      Resize(other.rows_, other.cols_);
      cells_ = other.cells_;
    }
    return *this;
  }
  OwnedRows(OwnedRows&&) noexcept = default;
  OwnedRows& operator=(OwnedRows&&) noexcept = default;

  void Resize(int rows, int cols, T fill = T{}) {
    cells_.assign(CheckedCellCount({rows, cols}), fill);
    PointRows(rows, cols);
  }
  // The same zero-filled (value-initialised) table, filled slice by slice;
  // after each slice goOn(bytes written) says whether to go on (a set-up's
  // poll, ResizePolled in frame/numeric/work_poll.h). False, with the table
  // left empty, once it said no.
  template <typename GoOn>
  bool ResizeInSlices(int rows, int cols, GoOn&& goOn) {
    const size_t cells = CheckedCellCount({rows, cols});
    *this = OwnedRows();
    cells_.reserve(cells);  // the slices below never move the cells
    while (cells_.size() < cells) {
      const size_t slice = std::min(kFillSlice, cells - cells_.size());
      cells_.resize(cells_.size() + slice);
      if (!goOn(slice * sizeof(T))) {
        *this = OwnedRows();
        return false;
      }
    }
    PointRows(rows, cols);
    return true;
  }
  T** rows() { return rowPointers_.data(); }
  T* operator[](int i) { return rowPointers_[i]; }
  const T* operator[](int i) const { return rowPointers_[i]; }
  int rowCount() const { return rows_; }
  int colCount() const { return cols_; }
  bool operator==(const OwnedRows& other) const {
    return rows_ == other.rows_ && cols_ == other.cols_ && cells_ == other.cells_;
  }

 private:
  void PointRows(int rows, int cols) {
    rowPointers_.assign(static_cast<size_t>(rows), nullptr);
    for (int i = 0; i < rows; ++i) rowPointers_[i] = cells_.data() + static_cast<size_t>(i) * cols;
    rows_ = rows;
    cols_ = cols;
  }

  std::vector<T> cells_;
  std::vector<T*> rowPointers_;
  int rows_ = 0;
  int cols_ = 0;
};

// planes x rows x cols, as [plane][row][col].
template <typename T>
class OwnedCube {
 public:
  OwnedCube() = default;
  OwnedCube(int planes, int rows, int cols, T fill = T{}) { Resize(planes, rows, cols, fill); }
  OwnedCube(const OwnedCube& other) { *this = other; }
  OwnedCube& operator=(const OwnedCube& other) {
    if (this != &other) {
      Resize(other.planes_, other.rows_, other.cols_);
      cells_ = other.cells_;
    }
    return *this;
  }
  OwnedCube(OwnedCube&&) noexcept = default;
  OwnedCube& operator=(OwnedCube&&) noexcept = default;

  void Resize(int planes, int rows, int cols, T fill = T{}) {
    cells_.assign(CheckedCellCount({planes, rows, cols}), fill);
    rowPointers_.assign(CheckedCellCount({planes, rows}), nullptr);
    planePointers_.assign(static_cast<size_t>(planes), nullptr);
    for (size_t i = 0; i < rowPointers_.size(); ++i) rowPointers_[i] = cells_.data() + i * cols;
    for (int p = 0; p < planes; ++p) planePointers_[p] = rowPointers_.data() + static_cast<size_t>(p) * rows;
    planes_ = planes;
    rows_ = rows;
    cols_ = cols;
  }
  T*** planes() { return planePointers_.data(); }
  T** operator[](int p) { return planePointers_[p]; }
  const T* const* operator[](int p) const { return planePointers_[p]; }
  int planeCount() const { return planes_; }
  int rowCount() const { return rows_; }
  int colCount() const { return cols_; }
  bool operator==(const OwnedCube& other) const {
    return planes_ == other.planes_ && rows_ == other.rows_ && cols_ == other.cols_ && cells_ == other.cells_;
  }

 private:
  std::vector<T> cells_;
  std::vector<T*> rowPointers_;
  std::vector<T**> planePointers_;
  int planes_ = 0;
  int rows_ = 0;
  int cols_ = 0;
};

}  // namespace orv
