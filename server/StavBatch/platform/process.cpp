/*
 * Starts programs without waiting for them and remembers their ids until they are reaped, either
 * one by one with a blocking wait or in a sweep that does not block. It also holds the replaceable
 * pause and the current folder.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

extern char** environ;

namespace stav::platform {

namespace {

void RealPause(int milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // nanosleep stores the time left in wait, so an interrupted pause resumes with the remainder
  // instead of starting over.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void (*g_pause)(int) = RealPause;
std::vector<pid_t> g_started;

}  // namespace

int StartProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t process = -1;
  if (posix_spawn(&process, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  g_started.push_back(process);
  return static_cast<int>(process);
}

void WaitForProgram(int process) {
  int status = 0;
  while (waitpid(process, &status, 0) < 0 && errno == EINTR) {
  }
  // A reaped id may be given to a new process, so it must leave the list.
  for (auto it = g_started.begin(); it != g_started.end(); ++it) {
    if (*it == process) {
      g_started.erase(it);
      break;
    }
  }
}

void ReapEndedPrograms() {
  std::vector<pid_t> running;
  for (pid_t process : g_started) {
    int status = 0;
    // Zero means still running; ended programs, and ids that can no longer be waited for, drop
    // out.
    if (waitpid(process, &status, WNOHANG) == 0) running.push_back(process);
  }
  g_started.swap(running);
}

void PauseMilliseconds(int milliseconds) { g_pause(milliseconds); }

void SetPauseFunction(void (*pause)(int)) { g_pause = pause ? pause : RealPause; }

std::string CurrentFolder() {
  std::vector<char> buffer(256);
  while (!getcwd(buffer.data(), buffer.size())) {
    // Only a buffer that is too small is worth a retry; doubling from 256 stops after a try with 2
    // MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool ChangeCurrentFolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }

}  // namespace stav::platform
