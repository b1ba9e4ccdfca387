#pragma once
// Test doubles for the platform layer, installed together for the lifetime of
// one object: a recording view, scripted events, a fake clock, scripted
// message-box answers, a profile store in memory, and a fatal exit that throws;
// and the message gate's error stream in a temporary file.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/fatal_exit.h"
#include "platform/message_box.h"
#include "platform/profile_store.h"
#include "platform/progress_view.h"

namespace orv {

struct FatalExitCalled : std::runtime_error {
  FatalExitCalled(int c, const std::string& text) : std::runtime_error(text), code(c) {}
  int code;
};

struct MessageBoxCall {
  std::string text;
  std::string caption;
  unsigned type;
  void* owner;
};

class TestHooks {
 public:
  TestHooks() {
    SetRunView(&view);
    SetEventSource(&events);
    SetProfileStore(&profile);
    SetMessageBoxHandler([this](void* owner, const char* text, const char* caption, unsigned type) {
      boxes.push_back({text ? text : "", caption ? caption : "", type, owner});
      if (answers.empty()) return DefaultMessageBoxAnswer(type);
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    SetFatalExitHook([](int code, const std::string& text) { throw FatalExitCalled(code, text); });
    ClearInterrupt();
  }
  ~TestHooks() {
    SetRunView(nullptr);
    SetEventSource(nullptr);
    SetProfileStore(nullptr);
    SetMessageBoxHandler(nullptr);
    SetFatalExitHook(nullptr);
    ClearInterrupt();
  }
  TestHooks(const TestHooks&) = delete;
  TestHooks& operator=(const TestHooks&) = delete;

  RecordingView view;
  ScriptedEvents events;
  FakeClock clock;
  MemoryProfileStore profile;
  std::vector<MessageBoxCall> boxes;
  std::vector<int> answers;  // answers of the next message boxes; default answer when empty
};

// Everything written to f, from its start.
inline std::string ReadAll(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The message gate writes its lines to a temporary file while this lives.
class GateErrorFile {
 public:
  GateErrorFile() : file_(std::tmpfile()) { SetGateErrorStream(file_); }
  ~GateErrorFile() {
    SetGateErrorStream(nullptr);
    if (file_) std::fclose(file_);
  }
  GateErrorFile(const GateErrorFile&) = delete;
  GateErrorFile& operator=(const GateErrorFile&) = delete;

  std::string Text() const { return ReadAll(file_); }

 private:
  std::FILE* file_;
};

}  // namespace orv
