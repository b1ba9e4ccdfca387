#pragma once
// An owning, zero-filled rows x cols table in one block, with the row-pointer
// view (T**) the numeric routines take. Allocate checks the size in 64 bits
// against the library's table cap and reports a failed allocation by
// returning false (the table is then empty), never by throwing.
#include <cstdint>
#include <new>
#include <vector>

#include "frame/output_design.h"

namespace orv {

template <typename T>
class RowTable {
 public:
  RowTable() = default;
  RowTable(const RowTable&) = delete;
  RowTable& operator=(const RowTable&) = delete;
  RowTable(RowTable&&) = default;
  RowTable& operator=(RowTable&&) = default;

  bool Allocate(int rows, int cols) {
    Release();
    if (rows < 0 || cols < 0) return false;
    const uint64_t count = uint64_t(rows) * uint64_t(cols);
    if (!AllocationFits(count, sizeof(T)) || !AllocationFits(uint64_t(rows), sizeof(T*))) return false;
    try {
      cells_.assign(static_cast<size_t>(count), T());
      pointers_.resize(static_cast<size_t>(rows));
    } catch (const std::bad_alloc&) {
      Release();
      return false;
    }
    for (size_t r = 0; r < pointers_.size(); ++r) pointers_[r] = cells_.data() + r * size_t(cols);
    rows_ = rows;
    cols_ = cols;
    return true;
  }

  void Release() {
    std::vector<T>().swap(cells_);
    std::vector<T*>().swap(pointers_);
    rows_ = cols_ = 0;
  }

  void Zero() { cells_.assign(cells_.size(), T()); }

  // The row-pointer view; shallow, like the row-pointer routines it feeds.
  T** rows() const { return const_cast<T**>(pointers_.data()); }
  T* operator[](int r) { return pointers_[static_cast<size_t>(r)]; }
  const T* operator[](int r) const { return pointers_[static_cast<size_t>(r)]; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

 private:
  std::vector<T> cells_;
  std::vector<T*> pointers_;
  int rows_ = 0;
  int cols_ = 0;
};

}  // namespace orv
