/*
 * Keeps a status and two text streams per object, and switches log flags that all objects share.
 * RecordError sets the status and adds a record; GetErrorText hands the records out and then
 * resets both, so each can be read once. Messages instead stay until they are cleared or the cap
 * drops the oldest.
 */
#include "frame/api/qel_core.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frame/state/rolling_log.h"
#include "frame/state/shared_globals.h"

QELCore::QELCore() : m_pCommon(this), m_nStatus(kStatusOk) {}

QELCore::~QELCore() {
  m_ErrorStream.clear();
  m_MessageStream.clear();
}

// Records pile up until read, but the status keeps only the last number. Number 800 still adds its
// text and returns false.
bool QELCore::RecordError(int number, const char* format, ...) {
  m_nStatus = number;
  char text[kLogTextSize];
  va_list args;
  va_start(args, format);
  FormatBounded(text, format, args);
  va_end(args);
  m_ErrorStream += "Error Number : " + std::to_string(number) + "\n";
  m_ErrorStream += "\tCheck input parameters :\n";
  m_ErrorStream += "\t\t";
  m_ErrorStream += text;
  m_ErrorStream += "\n";
  return number != kStatusOk;
}

void QELCore::ResetStatus() {
  m_nStatus = kStatusOk;
  m_ErrorStream.clear();
}

unsigned CopyBoundedText(const std::string& text, char* buffer, unsigned size) {
  if (size == 0 || buffer == nullptr) return 0;
  // One place is kept for the zero, so a text of exactly size characters loses its last one.
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<unsigned>(n);
}

unsigned QELCore::GetErrorText(char* buffer, unsigned size) {
  if (GetStatus() == kStatusOk) return 0;
  // A length query returns before the reset below, so the text is still there for the real read.
  if (size == 0) return static_cast<unsigned>(m_ErrorStream.size() + 2);
  const unsigned n = CopyBoundedText(m_ErrorStream, buffer, size);
  // Runs even when the buffer was too short; the rest of the text is then gone.
  ResetStatus();
  return n;
}

unsigned QELCore::GetMessages(char* buffer, unsigned size) {
  if (size == 0) return static_cast<unsigned>(m_MessageStream.size() + 2);
  return CopyBoundedText(m_MessageStream, buffer, size);
}

void QELCore::AppendMessage(const char* format, ...) {
  char text[kLogTextSize];
  va_list args;
  va_start(args, format);
  FormatBounded(text, format, args);
  va_end(args);
  // Trimming comes before the append, so the stream can end up past the cap by one message.
  // Cutting just after a newline keeps the first remaining message whole.
  if (m_MessageStream.size() > kMessageStreamCap) {
    const size_t newline = m_MessageStream.find('\n', kMessageStreamKeepFrom);
    m_MessageStream.erase(0, newline == std::string::npos ? kMessageStreamKeepFrom : newline + 1);
  }
  m_MessageStream += text;
  m_MessageStream += "\r\n";
}

void QELCore::SetLogOption(ELogOption option) {
  // Options only add flags, except eLogOff, which clears all three; values without a case change
  // nothing.
  switch (static_cast<int>(option)) {
    case eLogOff:
      g_LogToDebugger = false;
      g_LogToConsole = false;
      g_LogReservedFlag = false;
      break;
    case eLogConsole:
      g_LogToConsole = true;
      break;
    case eLogReserved:
      g_LogReservedFlag = true;
      break;
    case eLogConsoleReserved:
      g_LogReservedFlag = true;
      g_LogToConsole = true;
      break;
    default:
      break;
  }
}

EReportMode QELCore::GetReportMode() { return static_cast<EReportMode>(g_ReportMode); }

void QELCore::SetReportMode(EReportMode mode) { g_ReportMode = mode; }

bool QELCore::IsDebuggerEchoOn() { return g_LogToDebugger; }

bool QELCore::IsConsoleEchoOn() { return g_LogToConsole; }

bool QELCore::IsLogReservedFlagOn() { return g_LogReservedFlag; }
