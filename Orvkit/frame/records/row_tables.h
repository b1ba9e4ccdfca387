#pragma once
// Tables that own their cells (zero-filled unless a fill is given) and hand out the row-pointer form
// (T** or T***) the search services take. Sizes are checked in 64 bits
// before anything is allocated: a table larger than kMaxTableCells cells,
// or with a negative extent, throws std::bad_alloc, which a run window
// reports as "Not enough memory to run this design".
//
// A zero-filled table is allocated already zeroed (calloc): a large one
// comes from fresh pages, which the kernel zeroes when they are first
// touched, so sizing a table of hundreds of megabytes takes no time of its
// own and the work that fills it (which can ask its window as it goes)
// pays for the pages.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv {

// Cells from calloc. A value-initialised cell is left as allocated (zero):
// the tables below value-initialise only in storage fresh from allocate.
template <typename T>
struct ZeroedCellAllocator {
  static_assert(std::is_arithmetic<T>::value, "cells whose zero is all bits 0");
  using value_type = T;
  ZeroedCellAllocator() = default;
  template <typename U>
  ZeroedCellAllocator(const ZeroedCellAllocator<U>&) {}
  T* allocate(size_t n) {
    void* cells = std::calloc(n == 0 ? 1 : n, sizeof(T));
    if (cells == nullptr) throw std::bad_alloc();
    return static_cast<T*>(cells);
  }
  void deallocate(T* cells, size_t) { std::free(cells); }
  template <typename U>
  void construct(U* cell) {
    ::new (static_cast<void*>(cell)) U;
  }
  template <typename U, typename... Args>
  void construct(U* cell, Args&&... args) {
    ::new (static_cast<void*>(cell)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroedCellAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const ZeroedCellAllocator<U>&) const { return false; }
};

template <typename T>
using TableCells = std::vector<T, ZeroedCellAllocator<T>>;

// cells := count cells of fill. A zero fill takes fresh zeroed storage (the
// old cells are released first, so the two never coexist); another fill is
// written cell by cell.
template <typename T>
void FillCells(TableCells<T>& cells, size_t count, T fill) {
  const T zero{};
  if (std::memcmp(&fill, &zero, sizeof(T)) != 0) {
    cells.assign(count, fill);
    return;
  }
  TableCells<T>().swap(cells);
  cells.resize(count);
}

// Cells a fill in slices writes between two questions.
constexpr size_t kFillSlice = size_t{1} << 16;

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
    const size_t count = CheckedCellCount({rows, cols});
    rowPointers_.clear();
    rows_ = cols_ = 0;
    FillCells(cells_, count, fill);
    rowPointers_.assign(static_cast<size_t>(rows), nullptr);
    for (int i = 0; i < rows; ++i) rowPointers_[i] = cells_.data() + static_cast<size_t>(i) * cols;
    rows_ = rows;
    cols_ = cols;
  }
  // The same zero-filled table with its pages written now, slice by slice,
  // for a set-up whose first writes to the table would not ask its window:
  // after each slice goOn(bytes written) says whether to go on (a set-up's
  // poll, ResizePolled in frame/numeric/work_poll.h). False, with the table
  // left empty, once it said no.
  template <typename GoOn>
  bool ResizeInSlices(int rows, int cols, GoOn&& goOn) {
    Resize(rows, cols);
    const size_t cells = cells_.size();
    for (size_t done = 0; done < cells;) {
      const size_t slice = std::min(kFillSlice, cells - done);
      std::fill_n(cells_.data() + done, slice, T{});
      done += slice;
      if (!goOn(slice * sizeof(T))) {
        *this = OwnedRows();
        return false;
      }
    }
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
  TableCells<T> cells_;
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
    const size_t count = CheckedCellCount({planes, rows, cols});
    rowPointers_.clear();
    planePointers_.clear();
    planes_ = rows_ = cols_ = 0;
    FillCells(cells_, count, fill);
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
  TableCells<T> cells_;
  std::vector<T*> rowPointers_;
  std::vector<T**> planePointers_;
  int planes_ = 0;
  int rows_ = 0;
  int cols_ = 0;
};

}  // namespace orv
