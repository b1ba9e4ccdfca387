#pragma once
// The library's one in-memory log. Every log line is appended to it, echoed
// to the debugger output when asked, otherwise to standard output when the
// console echo is on. It keeps about the last 512 KiB: above that, whole lines
// are dropped from the front.
#include <cstdarg>
#include <cstddef>
#include <string>

constexpr size_t kRollingLogCap = 0x80000;   // cut when the log holds more than this
constexpr size_t kRollingLogKeepFrom = 0x20000;  // ... after the first newline from here

// Formatted texts hold at most 999 characters.
constexpr int kLogTextSize = 1000;

// Formats into text, cut at 999 characters; suffix is appended to the format.
void FormatBounded(char (&text)[kLogTextSize], const char* format, va_list args, const char* suffix = "");

// The one writer of the rolling log. With toDebugger the text never reaches
// standard output.
void LogMessage(const char* text, bool toDebugger);
// A formatted line (a newline is added) sent to the debugger output too.
void LogDebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A formatted line (a newline is added).
void LogTraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formatted text, no newline added.
void LogTraceText(const char* format, ...) __attribute__((format(printf, 1, 2)));

const std::string& RollingLogText();
void ClearRollingLog();
