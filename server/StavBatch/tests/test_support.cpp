/*
 * Implements the tests' helpers for copying files, running a program and changing process-wide
 * state for a scope. RunProgram starts a child with a merged environment and collects its exit
 * code and standard error. ScopedEnv and ProgramFolderScope change the test process itself, so
 * nested scopes have to end in reverse order, as local objects do.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace stav::testing {

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(to, std::filesystem::status(from).permissions());
}

// A final newline adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env,
                      const std::string& folder) {
  // Keyed by name so that an entry of `env` replaces or erases the inherited one instead of
  // standing beside it.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : env) {
    if (value.empty()) merged.erase(name);
    else merged[name] = value;
  }
  std::vector<std::string> envText;
  for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
  // The pointers refer to the strings in envText and argText, so each of those vectors is filled
  // completely before its addresses are taken; later growth could move the strings.
  std::vector<char*> envp, argv;
  for (std::string& e : envText) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::vector<std::string> argText{program};
  argText.insert(argText.end(), args.begin(), args.end());
  for (std::string& a : argText) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  const std::string errorsFile = folder + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child. Opening the file before changing folder lets a
  // relative `folder` mean the same path here as in the ReadFile below.
  posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t process = -1;
  ProgramRun run;
  const int failed = posix_spawn(&process, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return run;
  int status = 0;
  waitpid(process, &status, 0);
  // A child killed by a signal gives -1, the same value as one that could not be started.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = ReadFile(errorsFile);
  unlink(errorsFile.c_str());
  return run;
}

// had_ keeps a variable that was unset apart from one set to "", so the destructor can restore
// either. The old value is copied because setenv may invalidate the pointer from getenv.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (value.empty()) unsetenv(name);
  else setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
}

}  // namespace stav::testing

#include "graphics_viewer.h"
#include "platform/module_file.h"
#include "registry_settings.h"
#include "server_binding.h"
#include "window_finders.h"

namespace stav::testing {

namespace {
// Runs at both ends of a ProgramFolderScope, so neither the engine nor cached lookups pass from
// one test's folder to the next. The caches are dropped after the program name has changed.
void Fresh(const std::string& programFile) {
  ShutdownServer();
  platform::SetRunningProgramFileName(programFile);
  ForgetGraphicsViewerPath();
  ForgetWindows();
  ResetRegistryFunctions();
}
}  // namespace

ProgramFolderScope::ProgramFolderScope(const std::string& folder) { Fresh(folder + "/StavBatch"); }

ProgramFolderScope::~ProgramFolderScope() { Fresh(std::string()); }

}  // namespace stav::testing
