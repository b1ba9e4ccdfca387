/*
 * Formats log text into a fixed buffer, echoes it to at most one place and appends it to a single
 * in-memory string. The variadic functions pass through LogFormatted to LogMessage, which trims
 * the string before it appends.
 */
#include "frame/state/rolling_log.h"

#include <cstdarg>
#include <cstdio>

#include "frame/state/shared_globals.h"
#include "platform/debug_sink.h"

namespace {

std::string& Log() {
  // Built on first use, so code that logs during static initialisation finds it ready.
  static std::string log;
  return log;
}

void LogFormatted(const char* format, va_list args, const char* suffix, bool toDebugger) {
  char text[kLogTextSize];
  FormatBounded(text, format, args, suffix);
  LogMessage(text, toDebugger);
}

}  // namespace

void FormatBounded(char (&text)[kLogTextSize], const char* format, va_list args, const char* suffix) {
  // The suffix joins the format before the cut, so an overlong line loses its newline.
  std::string withSuffix = format ? format : "";
  withSuffix += suffix ? suffix : "";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(text, sizeof text, withSuffix.c_str(), args);
#pragma GCC diagnostic pop
}

void LogMessage(const char* text, bool toDebugger) {
  if (text == nullptr) return;
  if (toDebugger || g_LogToDebugger) {
    orv::DebugOutput(text);
  } else if (g_LogToConsole) {
    std::fputs(text, stdout);
  }
  std::string& log = Log();
  // Trimming precedes the append, so the log may exceed the cap by one text until the next call. A
  // cut drops at least the first 128 KiB, which keeps cuts rare.
  if (log.size() > kRollingLogCap) {
    const size_t newline = log.find('\n', kRollingLogKeepFrom);
    // Text without a line end past the mark is cut at the mark itself.
    log.erase(0, newline == std::string::npos ? kRollingLogKeepFrom : newline + 1);
  }
  log += text;
}

void LogDebugLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(format, args, "\n", true);
  va_end(args);
}

void LogTraceLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(format, args, "\n", false);
  va_end(args);
}

void LogTraceText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(format, args, "", false);
  va_end(args);
}

const std::string& RollingLogText() { return Log(); }

void ClearRollingLog() {
  Log().clear();
  Log().shrink_to_fit();
}
