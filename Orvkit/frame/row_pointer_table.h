/*
 * Pairs blocks of cells with arrays of pointers into them, so that one object owns a table and can
 * also be passed as a bare pointer. The three-level class holds a vector of two-level tables and
 * an array of their row arrays. The pointers belong to one object's buffers: a copy must build new
 * ones, while a move takes the buffers over with the pointers still valid.
 */
#pragma once
// Owning row-pointer tables for the services that take `T**` / `T***`
// arguments: one contiguous block of cells, zero-filled unless told
// otherwise, and the row pointers into it.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace orv {

// T cannot be bool, since std::vector<bool> has no T* into its cells.
template <typename T>
class RowPointerTable {
 public:
  RowPointerTable() = default;
  RowPointerTable(int rows, int cols, T fill = T())
      : cols_(cols), data_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), fill),
        rows_(static_cast<std::size_t>(rows)) {
    // In a 2 x 3 table row 1 points at cell 3.
    for (int i = 0; i < rows; ++i) rows_[i] = data_.data() + static_cast<std::size_t>(i) * cols;
  }
  // The first row sets the column count, so no later row may be longer; a shorter one keeps T() in
  // its tail, as {{1, 2, 3}, {4}} gives 4, 0, 0 in row 1.
  RowPointerTable(std::initializer_list<std::initializer_list<T>> values)
      : RowPointerTable(static_cast<int>(values.size()),
                        values.size() ? static_cast<int>(values.begin()->size()) : 0) {
    int i = 0;
    for (const auto& row : values) {
      int j = 0;
      for (T value : row) rows_[i][j++] = value;
      ++i;
    }
  }
  RowPointerTable(const RowPointerTable& other) : RowPointerTable(other.rows(), other.cols_) {
    std::copy(other.data_.begin(), other.data_.end(), data_.begin());
  }
  RowPointerTable(RowPointerTable&&) = default;  // the cells keep their address
  RowPointerTable& operator=(const RowPointerTable&) = delete;
  RowPointerTable& operator=(RowPointerTable&&) = default;

  T** get() { return rows_.data(); }
  T* operator[](int i) { return rows_[i]; }
  const T* operator[](int i) const { return rows_[i]; }
  int rows() const { return static_cast<int>(rows_.size()); }
  int cols() const { return cols_; }
  bool operator==(const RowPointerTable& other) const {
    // Row pointers may differ between equal tables, so they are left out; the extents tell 2 x 3
    // from 3 x 2 with the same cells.
    return cols_ == other.cols_ && rows() == other.rows() && data_ == other.data_;
  }

 private:
  int cols_ = 0;
  std::vector<T> data_;
  std::vector<T*> rows_;
};

// reps tables of rows x cols.
template <typename T>
class RowPointerTable3 {
 public:
  RowPointerTable3() = default;
  RowPointerTable3(int reps, int rows, int cols, T fill = T()) {
    tables_.reserve(static_cast<std::size_t>(reps));
    for (int r = 0; r < reps; ++r) tables_.emplace_back(rows, cols, fill);
    for (auto& t : tables_) pointers_.push_back(t.get());
  }
  // The array is gathered anew from the copied tables; copying other's pointers_ would reach
  // other's cells.
  RowPointerTable3(const RowPointerTable3& other) : tables_(other.tables_) {
    for (auto& t : tables_) pointers_.push_back(t.get());
  }
  RowPointerTable3(RowPointerTable3&&) = default;
  RowPointerTable3& operator=(const RowPointerTable3&) = delete;
  RowPointerTable3& operator=(RowPointerTable3&&) = default;

  T*** get() { return pointers_.data(); }
  RowPointerTable<T>& operator[](int r) { return tables_[r]; }
  const RowPointerTable<T>& operator[](int r) const { return tables_[r]; }
  int size() const { return static_cast<int>(tables_.size()); }
  bool operator==(const RowPointerTable3& other) const { return tables_ == other.tables_; }

 private:
  std::vector<RowPointerTable<T>> tables_;
  std::vector<T**> pointers_;
};

}  // namespace orv
