#pragma once
// The crossover code's allocation of the frame's row tables: a table must
// stay within the library's table cap (a request that large cannot be
// evaluated), and a failed allocation is reported by false, never thrown, so
// an evaluation can answer with zeros and a run window report it.
#include <cstdint>
#include <new>

#include "frame/state/output_design.h"
#include "frame/records/row_tables.h"

namespace orv {

template <typename T>
bool Allocate(OwnedRows<T>& table, int rows, int cols) {
  if (rows < 0 || cols < 0 || !AllocationFits(uint64_t(rows) * uint64_t(cols), sizeof(T))) return false;
  try {
    table.Resize(rows, cols);
  } catch (const std::bad_alloc&) {
    table = OwnedRows<T>();
    return false;
  }
  return true;
}

}  // namespace orv
