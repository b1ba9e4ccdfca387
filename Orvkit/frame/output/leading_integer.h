#pragma once
#include <cstddef>

namespace orv {

// The leading decimal integer of text[0..length), as "%d" reads it: leading
// blanks and a sign allowed, 0 when there is none, clamped to the int range.
int LeadingInteger(const char* text, size_t length);

}  // namespace orv
