#pragma once
// The library's own 15-bit runtime generator. Every design depends on this
// sequence, so it never defers to the C library's rand(): values are 0..32767
// and Rand() / 32767.0 is the uniform number used by the searches.
#include <cstdint>

namespace orv {

constexpr int kRandMax = 32767;

namespace detail {
// The generator's state (defined in runtime_random.cpp). The two calls are
// inline: a search draws several numbers per trial.
extern uint32_t g_runtimeRandomState;
}  // namespace detail

// state := state * 214013 + 2531011 (mod 2^32); output (state >> 16) & 0x7FFF.
inline void Srand(uint32_t seed) { detail::g_runtimeRandomState = seed; }
inline int Rand() {
  uint32_t& state = detail::g_runtimeRandomState;
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace orv
