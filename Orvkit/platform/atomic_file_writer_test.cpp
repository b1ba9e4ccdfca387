#include "platform/atomic_file_writer.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support/test_files.h"

namespace orv {
namespace {

using testfiles::ReadFile;

// The names in a folder, "." and ".." aside.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// Exit codes of the child below.
enum ChildExit { kChildOk = 0, kOpenFailed = 10, kCommittedPastLimit, kSignalLeft, kSmallCommitFailed };

// A write past the file-size limit (ulimit -f, as a full quota) raises
// SIGXFSZ, whose default action ends the process. In a child with the limit
// lowered to 1,000 bytes: the commit of 5,000 bytes fails instead and the
// process goes on with nothing pending, the temporary file is gone, and a
// commit within the limit still succeeds.
TEST(AtomicFileWriter, AWritePastTheFileSizeLimitFailsAndLeavesNoFile) {
  testfiles::TempDir dir("atomic_writer");
  const std::string answer = dir.path() + "/answer.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    AtomicFileWriter writer;
    if (!writer.Open(answer)) _exit(kOpenFailed);
    if (writer.Commit(std::string(5000, 'x'))) _exit(kCommittedPastLimit);
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGXFSZ)) _exit(kSignalLeft);
    if (!writer.Open(answer) || !writer.Commit("800 0 0 0\n")) _exit(kSmallCommitFailed);
    _exit(kChildOk);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kChildOk);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"answer.txt"});
  EXPECT_EQ(ReadFile(answer), "800 0 0 0\n");
}

}  // namespace
}  // namespace orv
