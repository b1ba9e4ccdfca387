/*
 * Skips blanks, takes one optional sign, then gathers digits in 64 bits and clamps to int at the
 * end.
 */
#include "frame/output/leading_integer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

namespace orv {

int LeadingInteger(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  while (i < length && std::isdigit(static_cast<unsigned char>(text[i]))) {
    // Saturating at INT_MAX + 1 on each digit keeps the product far from int64_t overflow, and
    // still lets the negated value reach INT_MIN.
    value = std::min<int64_t>(value * 10 + (text[i++] - '0'), int64_t(INT_MAX) + 1);
  }
  if (negative) value = -value;
  return static_cast<int>(std::max<int64_t>(std::min<int64_t>(value, INT_MAX), INT_MIN));
}

}  // namespace orv
