#pragma once
// Text building blocks of the design log and the design listing.
#include <cstdarg>
#include <string>
#include <vector>

namespace orv {

// printf-style append; the result is never cut.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormatV(std::string& out, const char* format, va_list args);

// printf-style formatting into a new string; never cut.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The decimal value preceded by spaces up to width.
void AppendRightAligned(std::string& out, int value, int width);

// A text preceded by spaces up to width (longer texts are written whole).
void AppendLabel(std::string& out, const std::string& label, int width);

// n dashes and a newline.
void AppendDashes(std::string& out, int n);

// Values right-aligned in width, a newline after every 15th; with
// finalNewline a last newline unless the last value just ended a line.
void AppendOrderValues(std::string& out, const std::vector<int>& values, int width,
                       bool finalNewline);

}  // namespace orv
