/*
 * Hands out zeroed heap blocks and notes each pointer in one list, the sole record of what is
 * still held. Freeing searches that list, so an address it does not hold never reaches free. The
 * list has no lock, so calls must not overlap.
 */
#include "frame/api/keyed_buffers.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/state/rolling_log.h"

namespace {

constexpr uint64_t kMaxKeyedBufferBytes = uint64_t(1) << 30;

// The buffers still held when the library is unloaded (the last call's
// columns and labels) are released with the list.
struct BufferList {
  std::vector<void*> entries;
  ~BufferList() {
    for (void* entry : entries) std::free(entry);
  }
};

std::vector<void*>& Buffers() {
  static BufferList buffers;
  return buffers.entries;
}

}  // namespace

void* AllocKeyedBuffer(int rows, int cols) {
  if (rows < 0 || cols < 0) return nullptr;
  // Widening to 64 bits first keeps even INT_MAX x INT_MAX from overflowing; 3 x 4 gives (16 + 7)
  // / 8 * 8 = 16.
  const uint64_t bytes = ((uint64_t(rows) + 1) * uint64_t(cols) + 7) / 8 * 8;
  if (bytes > kMaxKeyedBufferBytes) return nullptr;
  // Zero cols gives 0 bytes, for which calloc may return null; asking for one byte keeps null
  // meaning failure.
  void* address = std::calloc(bytes ? size_t(bytes) : 1, 1);
  if (address == nullptr) return nullptr;
  std::vector<void*>& buffers = Buffers();
  const int key = static_cast<int>(buffers.size());
  LogDebugLine("Created buffer of %llu bytes (%d x %d) at %p for key : %d", static_cast<unsigned long long>(bytes),
               rows, cols, address, key);
  buffers.push_back(address);
  return address;
}

bool FreeKeyedBuffers(void* address) {
  std::vector<void*>& buffers = Buffers();
  // Counts down while the list runs forwards: freeing the first of two logs 1, not its creation
  // key 0.
  int key = static_cast<int>(buffers.size()) - 1;
  for (void* entry : buffers) {
    if (address != nullptr && entry != address) continue;
    LogDebugLine("Successfully deallocated Buffer %d @ %p", key, entry);
    std::free(entry);
    --key;
    if (entry == address) break;
  }
  if (address != nullptr) {
    std::vector<void*> kept;
    for (void* entry : buffers)
      if (entry != address) kept.push_back(entry);
    buffers.swap(kept);
  } else {
    buffers.clear();
    ClearRollingLog();
  }
  return true;
}

size_t KeyedBufferCount() { return Buffers().size(); }
