#pragma once
// Owning row-pointer tables for the tests of the services that take
// `T**` / `T***` arguments.
#include <vector>

#include "frame/row_table.h"

namespace orv {
namespace testing {

template <typename T>
using Table = RowTable<T>;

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
