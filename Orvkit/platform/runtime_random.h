#pragma once
// The library's own 15-bit runtime generator. Every design depends on this
// sequence, so it never defers to the C library's rand(): values are 0..32767
// and Rand() / 32767.0 is the uniform number used by the searches.
#include <cstdint>

namespace orv {

constexpr int kRandMax = 32767;

// state := state * 214013 + 2531011 (mod 2^32); output (state >> 16) & 0x7FFF.
void Srand(uint32_t seed);
int Rand();

}  // namespace orv
