#pragma once
// The common base of the API objects: a status (800 = no error), an error
// stream of numbered records that reading consumes, a capped message stream,
// and access to the library-wide log flags and report mode.
#include <string>

#include "frame/api/qel_interfaces.h"

constexpr int kStatusOk = 800;
// A failed allocation anywhere in a design call, and its text.
constexpr int kStatusOutOfMemory = 850;
constexpr char kNotEnoughMemory[] = "Not enough memory to run this design";
// A host's interrupt ended the writing of a found design; nothing was written.
constexpr int kStatusInterrupted = 409;
// The design log cannot be appended to: found before the search, nothing searched.
constexpr int kStatusLogUnwritable = 410;
// The message stream is cut when it holds more than this many characters...
constexpr size_t kMessageStreamCap = 40000;
// ... keeping what follows the first newline from this position on.
constexpr size_t kMessageStreamKeepFrom = 20000;

class QELCore : public QEL::ICommon {
 public:
  QELCore();
  ~QELCore() override;
  QELCore(const QELCore&) = delete;
  QELCore& operator=(const QELCore&) = delete;

  bool RecordError(int number, const char* format, ...) override __attribute__((format(printf, 3, 4)));
  int GetStatus() override { return m_nStatus; }
  void ResetStatus() override;
  unsigned GetErrorText(char* buffer, unsigned size) override;
  void ClearMessages() override { m_MessageStream.clear(); }
  unsigned GetMessages(char* buffer, unsigned size) override;
  void AppendMessage(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void SetLogOption(ELogOption option) override;
  EReportMode GetReportMode() override;
  void SetReportMode(EReportMode mode) override;
  bool IsDebuggerEchoOn() override;
  bool IsConsoleEchoOn() override;
  bool IsLogReservedFlagOn() override;

  const std::string& ErrorStreamText() const { return m_ErrorStream; }
  const std::string& MessageStreamText() const { return m_MessageStream; }

 protected:
  QEL::ICommon* m_pCommon;
  std::string m_ErrorStream;
  int m_nStatus;
  std::string m_MessageStream;
};

// Copies up to size - 1 characters of text and a terminating zero; the count
// copied. Size 0 copies nothing.
unsigned CopyBoundedText(const std::string& text, char* buffer, unsigned size);
