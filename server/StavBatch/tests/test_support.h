// Helpers of the tests: temporary folders, files, and running a program.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "test_support/test_files.h"

namespace stav::testing {

using ::testfiles::FileExists;
using ::testfiles::ReadFile;
using ::testfiles::TempDir;
using ::testfiles::WriteFile;

void CopyFile(const std::string& from, const std::string& to);
std::vector<std::string> Lines(const std::string& text);

struct ProgramRun {
  int exitCode = -1;
  std::string errors;  // the program's standard error
};

// Runs the program with the arguments in the folder, with the test
// environment plus `env` (a value of "" removes the variable).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env,
                      const std::string& folder);

// Sets or removes an environment variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_;
  std::string old_;
};

}  // namespace stav::testing

namespace stav::testing {

// Makes the tests' process look like a program in `folder` for the length of
// a scope: the program file name, the cached viewer path and windows, the
// settings library and the engine binding start afresh.
class ProgramFolderScope {
 public:
  explicit ProgramFolderScope(const std::string& folder);
  ~ProgramFolderScope();
};

}  // namespace stav::testing
