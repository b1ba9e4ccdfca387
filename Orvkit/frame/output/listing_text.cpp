/*
 * Builds text by appending to a caller's string. Both variadic functions pass through
 * AppendFormatV, and integers go through AppendLabel for their padding.
 */
#include "frame/output/listing_text.h"

#include <cstdarg>
#include <cstdio>

namespace orv {

void AppendFormatV(std::string& out, const char* format, va_list args) {
  // Measuring consumes a va_list, so it runs on a copy and args stays usable for the writing pass.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    const size_t old = out.size();
    // The extra byte takes vsnprintf's terminator and is dropped again below.
    out.resize(old + static_cast<size_t>(n) + 1);
    std::vsnprintf(&out[old], static_cast<size_t>(n) + 1, format, args);
    out.resize(old + static_cast<size_t>(n));
  }
}

void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(out, format, args);
  va_end(args);
}

std::string FormatText(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  AppendFormatV(out, format, args);
  va_end(args);
  return out;
}

void AppendRightAligned(std::string& out, int value, int width) {
  AppendLabel(out, std::to_string(value), width);
}

void AppendLabel(std::string& out, const std::string& label, int width) {
  // The signed comparison makes a zero or negative width add no padding.
  if (static_cast<int>(label.size()) < width) out.append(width - label.size(), ' ');
  out += label;
}

void AppendDashes(std::string& out, int n) {
  if (n > 0) out.append(static_cast<size_t>(n), '-');
  out += '\n';
}

void AppendOrderValues(std::string& out, const std::vector<int>& values, int width,
                       bool finalNewline) {
  bool lineJustEnded = false;
  for (size_t i = 0; i < values.size(); ++i) {
    AppendRightAligned(out, values[i], width);
    lineJustEnded = (i + 1) % 15 == 0;
    if (lineJustEnded) out += '\n';
  }
  // An empty list leaves the flag false, so finalNewline still gives one newline.
  if (finalNewline && !lineJustEnded) out += '\n';
}

}  // namespace orv
