#pragma once
// Zero-filled heap buffers registered in one library-wide list, freed one at a
// time or all together. They hold the result columns and plot labels handed
// out by a design call, which live until the next call frees them.
#include <cstddef>

// A buffer of ((rows + 1) * cols + 7) / 8 * 8 bytes: rows elements of cols
// bytes, one spare element, rounded up to 8. Null when rows or cols is
// negative, the size is beyond the library's cap, or memory runs out.
void* AllocKeyedBuffer(int rows, int cols);

// Frees the buffer at address, or every buffer (and empties the rolling log)
// when address is null. An unknown address frees nothing. Always true.
bool FreeKeyedBuffers(void* address);

size_t KeyedBufferCount();
