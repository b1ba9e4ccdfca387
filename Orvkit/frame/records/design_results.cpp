/*
 * Zeroes a result record and sizes its concurrence tables, capping both sizes at
 * kMaxConcurrenceClasses.
 */
#include "frame/records/design_results.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable<DesignResults>::value, "DesignResults is copied as a block");

// All-zero bits are 0 for the ints and 0.0 for the IEEE doubles.
void ClearDesignResults(DesignResults& r) { std::memset(&r, 0, sizeof r); }

int ConcurrenceTableSizeFor(int largest) {
  // Squared in 64 bits because 50000 squared already overflows int. A largest of 3 gives 10
  // classes; 15 gives 226, cut to 200.
  const int64_t size = static_cast<int64_t>(largest) * largest + 1;
  return static_cast<int>(std::min<int64_t>(size, kMaxConcurrenceClasses));
}

int ReplicateConcurrenceTableSize(int replicates) {
  return static_cast<int>(std::min<int64_t>(int64_t{replicates} + 1, kMaxConcurrenceClasses));
}
