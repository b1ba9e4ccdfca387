// Runs the orvane program against the built design library on the shipped
// example requests, in a fresh working directory, and checks the answer and
// the design log as a statistician would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OrvaneProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane_host_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Dir = pattern;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + m_Dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // Runs orvane in the working directory; returns its exit status.
  int Run(const std::string& args) {
    std::string cmd = "cd '" + m_Dir + "' && '" ORVANE_PROGRAM "' " + args + " > stdout.txt 2> stderr.txt";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string File(const std::string& name) { return ReadFile(m_Dir + "/" + name); }
  static std::string Example(const std::string& name) {
    return std::string("'" ORVANE_EXAMPLES "/") + name + "'";
  }
  std::string m_Dir;
};

TEST_F(OrvaneProgram, FailuresExitNonZero) {
  EXPECT_EQ(Run("missing.req answer.txt"), 1);
  EXPECT_NE(File("stdout.txt").find("status: 404"), std::string::npos);
  EXPECT_EQ(access((m_Dir + "/answer.txt").c_str(), F_OK), -1);

  EXPECT_EQ(Run(Example("cyclic.req") + " no/such/folder/answer.txt"), 1);
  EXPECT_NE(File("stdout.txt").find("status: 405"), std::string::npos);

  // 7 treatments twice do not fill 7 blocks of 3: a validation refusal.
  std::ofstream(m_Dir + "/bad.req") << "1 0\n7 7 3 0 0 2\n0 0 1\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\n";
  EXPECT_EQ(Run("bad.req answer.txt"), 1);
  EXPECT_EQ(File("answer.txt"), "303 0 0 0\n");
  // Resolvable designs are not generated cyclically: the driver refuses (30).
  std::ofstream(m_Dir + "/res.req") << "1 1\n6 2 3 0 0 2\n0 0 1\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\n";
  EXPECT_EQ(Run("res.req answer.txt"), 1);
  EXPECT_EQ(File("answer.txt"), "30 0 0 0\n");

  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(Run(Example("cyclic.req") + " a.txt --library nowhere.so"), 2);
}

}  // namespace
