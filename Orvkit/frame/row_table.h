#pragma once
// An owning table of rows x cols values in one zero-filled block, handed to
// the services as a row-pointer table (`T**`), the form the searches and
// their matrix services share.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace orv {

template <typename T>
class RowTable {
 public:
  RowTable() = default;
  RowTable(int rows, int cols, T fill = T()) { Assign(rows, cols, fill); }
  RowTable(std::initializer_list<std::initializer_list<T>> values)
      : RowTable(static_cast<int>(values.size()),
                 values.size() ? static_cast<int>(values.begin()->size()) : 0) {
    int i = 0;
    for (const auto& row : values) {
      int j = 0;
      for (T value : row) rows_[i][j++] = value;
      ++i;
    }
  }
  RowTable(const RowTable& other) { *this = other; }
  RowTable& operator=(const RowTable& other) {
    if (this != &other) {
      Assign(other.rows(), other.cols_);
      std::copy(other.data_.begin(), other.data_.end(), data_.begin());
    }
    return *this;
  }
  RowTable(RowTable&&) noexcept = default;
  RowTable& operator=(RowTable&&) noexcept = default;

  // Replaces the contents by rows x cols copies of fill (may throw bad_alloc).
  void Assign(int rows, int cols, T fill = T()) {
    cols_ = cols;
    data_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), fill);
    rows_.resize(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) rows_[i] = data_.data() + static_cast<std::size_t>(i) * cols;
  }

  T** get() { return rows_.data(); }
  T* operator[](int i) { return rows_[i]; }
  const T* operator[](int i) const { return rows_[i]; }
  int rows() const { return static_cast<int>(rows_.size()); }
  int cols() const { return cols_; }

 private:
  int cols_ = 0;
  std::vector<T> data_;
  std::vector<T*> rows_;
};

}  // namespace orv
