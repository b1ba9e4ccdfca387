#pragma once
// Owning row-pointer tables for the tests of the services that take
// `T**` / `T***` arguments.
#include "frame/row_pointer_table.h"

namespace orv {
namespace testing {

template <typename T>
using Table = RowPointerTable<T>;
template <typename T>
using Table3 = RowPointerTable3<T>;

using IntTable = Table<int>;
using DoubleTable = Table<double>;
using IntTable3 = Table3<int>;

}  // namespace testing
}  // namespace orv
