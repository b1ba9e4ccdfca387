#pragma once
// Owning row-pointer tables for the tests of the services that take
// `T**` / `T***` arguments.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace orv {
namespace testing {

template <typename T>
class Table {
 public:
  Table(int rows, int cols, T fill = T())
      : cols_(cols), data_(static_cast<std::size_t>(rows) * cols, fill), rows_(rows) {
    for (int i = 0; i < rows; ++i) rows_[i] = data_.data() + static_cast<std::size_t>(i) * cols;
  }
  Table(std::initializer_list<std::initializer_list<T>> values)
      : Table(static_cast<int>(values.size()),
              values.size() ? static_cast<int>(values.begin()->size()) : 0) {
    int i = 0;
    for (const auto& row : values) {
      int j = 0;
      for (T value : row) rows_[i][j++] = value;
      ++i;
    }
  }
  Table(const Table& other) : Table(other.rows(), other.cols_) {
    std::copy(other.data_.begin(), other.data_.end(), data_.begin());
  }
  Table& operator=(const Table&) = delete;

  T** get() { return rows_.data(); }
  T* operator[](int i) { return rows_[i]; }
  const T* operator[](int i) const { return rows_[i]; }
  int rows() const { return static_cast<int>(rows_.size()); }
  int cols() const { return cols_; }

 private:
  int cols_;
  std::vector<T> data_;
  std::vector<T*> rows_;
};

// reps tables of rows x cols.
template <typename T>
class Table3 {
 public:
  Table3(int reps, int rows, int cols, T fill = T()) {
    tables_.reserve(reps);
    for (int r = 0; r < reps; ++r) tables_.emplace_back(rows, cols, fill);
    for (auto& t : tables_) pointers_.push_back(t.get());
  }
  T*** get() { return pointers_.data(); }
  Table<T>& operator[](int r) { return tables_[r]; }

 private:
  std::vector<Table<T>> tables_;
  std::vector<T**> pointers_;
};

using IntTable = Table<int>;
using DoubleTable = Table<double>;
using IntTable3 = Table3<int>;

}  // namespace testing
}  // namespace orv
