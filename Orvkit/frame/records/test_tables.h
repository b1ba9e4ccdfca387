#pragma once
// Owning row-pointer tables for the tests of the services that take
// `T**` / `T***` arguments.
#include "frame/records/row_tables.h"

namespace orv {
namespace testing {

template <typename T>
using Table = OwnedRows<T>;
template <typename T>
using Table3 = OwnedCube<T>;

using IntTable = Table<int>;
using DoubleTable = Table<double>;
using IntTable3 = Table3<int>;

}  // namespace testing
}  // namespace orv
