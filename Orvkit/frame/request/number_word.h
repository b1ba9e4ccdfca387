#pragma once
// The one reading rule of a number in a request, the request file's and the
// crossover request's alike: the whole word as strtod reads it, and finite.
// A value below the normal range (a subnormal, or one that rounds to 0) is
// kept; an overflow, inf or nan is refused. Header-only: the host programs
// read request numbers too.
#include <cmath>
#include <cstdlib>
#include <string>

namespace orv {

inline bool NumberFitsField(double value) { return std::isfinite(value); }

// The whole word as a number under that rule; false (value untouched) when
// it is none.
inline bool ReadNumberWord(const std::string& word, double& value) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (word.empty() || end != word.c_str() + word.size() || !NumberFitsField(v)) return false;
  value = v;
  return true;
}

}  // namespace orv
