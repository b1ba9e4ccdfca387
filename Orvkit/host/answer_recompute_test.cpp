// Runs the orvane program on every kind of design request and reads the
// answer back alone: the design it lays out has the efficiency factors the
// design log prints, and, where the request asks for contiguous groups, the
// least contiguity criterion its groups allow. Also: a run killed before its
// answer is written leaves no temporary answer behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/answer_test_support.h"
#include "test_support/test_files.h"

namespace {

using answertest::AnswerDesign;
using answertest::AnswerPlot;
using answertest::ExpectAnswerMatchesLog;
using answertest::ExpectLeastContiguity;
using answertest::Logged;

using testfiles::ReadFile;

// The names in a folder.
std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Contiguous groups a request asks for: columns (blocks) in groups of
// `columns` within each long column group of replicates (sizes `longGroups`,
// printed one after the other), rows in groups of `rows` within each long
// row group (the i-th replicate of every long column group).
struct Contiguity {
  int columns = 0;
  int rows = 0;
  std::vector<int> longGroups;
};

struct Case {
  const char* name;
  std::string request;  // an example's file name, or the request's text
  int v, r;
  std::vector<int> levels;  // factor levels of a factorial request
  bool nested = false;
  int spatialType = -1;  // the request's spatial line: model and decay
  double rho = 0.0;
  Contiguity contiguity = {};
  bool unequalReplication = false;  // partially replicated: r counts the locations
};

class AnswerRecompute : public ::testing::Test {
 protected:
  int Run(const std::string& args) {
    const std::string cmd =
        "cd '" + m_Dir + "' && '" ORVANE_PROGRAM "' " + args + " > stdout.txt 2> stderr.txt";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string File(const std::string& name) const { return ReadFile(m_Dir + "/" + name); }

  // Runs the request text and reads the answer back alone: every treatment
  // r times in every replicate, the logged efficiencies recomputed, the
  // contiguous groups asked for at their least criterion.
  void ExpectAnswerKeepsTheDesign(const Case& c, const std::string& text) {
    std::ofstream(m_Dir + "/request.req") << text;
    const std::string request = "request.req";
    ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
    ASSERT_EQ(Run(request + " answer.txt"), 0) << File("stdout.txt") << File("stderr.txt");
    AnswerDesign d;
    ASSERT_TRUE(answertest::ReadAnswer(File("answer.txt"), c.nested, c.levels, &d));
    // Every treatment r times (partially replicated designs excepted),
    // every plot in its replicate once.
    std::vector<int> replication(static_cast<size_t>(c.v), 0);
    for (const AnswerPlot& p : d.plots) {
      if (p.treatment == 0) continue;
      ASSERT_TRUE(p.treatment >= 1 && p.treatment <= c.v && p.replicate >= 1 && p.replicate <= c.r);
      ++replication[static_cast<size_t>(p.treatment - 1)];
    }
    for (int t = 0; t < c.v && !c.unequalReplication; ++t) {
      EXPECT_EQ(replication[static_cast<size_t>(t)], c.r) << "treatment " << t + 1;
    }
    ExpectAnswerMatchesLog({c.v, c.r, c.levels, c.spatialType, c.rho}, d, File("Design.log"));
    // Columns (or blocks) in groups along the replicate, rows across it.
    const auto column = d.block ? &AnswerPlot::line : &AnswerPlot::position;
    const auto row = d.block ? &AnswerPlot::position : &AnswerPlot::line;
    ExpectLeastContiguity(d, c.v, c.contiguity.columns, true, c.contiguity.longGroups, column, row);
    ExpectLeastContiguity(d, c.v, c.contiguity.rows, false, c.contiguity.longGroups, row, column);
  }
  testfiles::TempDir m_Temp{"orvane_answer"};
  const std::string m_Dir = m_Temp.path();
};

// Every kind of design, from the shipped examples and from requests whose
// answer once disagreed with the log: the spatial row-column designs with
// latinized columns or rows, whose listing must keep the neighbours and the
// groups the stages chose, and the resolvable design of 401 treatments in
// blocks of at most 2, whose information matrix is all but singular.
// Requests refused by validation (a spatial line with unequal blocks, a
// factorial with nested treatment groups) have no answer to read.
TEST_F(AnswerRecompute, EfficienciesFromTheAnswerAloneAreTheLoggedOnes) {
  const std::string spatialRowColumn = "0 1\n12 0 0 3 4 4\n0 0 0\n";
  const std::string spatialTail = "2 2 2\n1\n1\n5\n0 0.01 0.01\nspatial 3 0.5 0.01\n";
  const Case cases[] = {
      {"cyclic", "cyclic.req", 7, 3, {}},
      {"cyclic 13", "cyclic_13_4.req", 13, 4, {}},
      {"non-resolvable", "nonresolvable_block.req", 9, 4, {}},
      {"resolvable", "resolvable.req", 12, 3, {}},
      {"resolvable latinized", "resolvable_latinized.req", 16, 3, {}, false, -1, 0.0, {2, 0, {3}}},
      {"resolvable nested", "resolvable_nested.req", 12, 3, {}, true},
      {"resolvable unequal", "resolvable_unequal.req", 10, 2, {}},
      {"alpha", "alpha.req", 30, 3, {}},
      {"alpha cut", "alpha_cut.req", 22, 2, {}},
      {"partially replicated", "prep.req", 20, 2, {}, false, -1, 0.0, {}, true},
      {"row-column", "rowcol.req", 7, 3, {}},
      {"row-column two-stage", "rowcol_twostage.req", 7, 3, {}},
      {"resolvable row-column", "resrowcol.req", 12, 3, {}},
      {"resolvable row-column two-stage", "resrowcol_twostage.req", 12, 3, {}},
      {"factorial block", "factorial_block.req", 6, 2, {2, 3}},
      {"factorial row-column", "factorial_rowcol.req", 4, 2, {2, 2}},
      {"factorial resolvable", "factorial_resolvable.req", 6, 3, {2, 3}},
      {"factorial latinized", "factorial_latinized.req", 6, 3, {2, 3}, false, -1, 0.0, {2, 0, {3}}},
      {"factorial alpha", "factorial_alpha.req", 12, 3, {3, 4}},
      {"factorial alpha two-stage", "factorial_alpha_twostage.req", 12, 3, {3, 4}},
      {"spatial block", "spatial_block.req", 25, 3, {}, false, 0, 0.5},
      {"spatial alpha", "spatial_alpha.req", 25, 2, {}, false, 1, 0.5},
      {"spatial row-column", "spatial_rowcol.req", 25, 3, {}, false, 3, 0.5},
      {"spatial latinized columns", spatialRowColumn + "0 0 2\n" + spatialTail, 12, 4, {}, false, 3, 0.5,
       {2, 0, {2, 2}}},
      {"spatial latinized rows", spatialRowColumn + "0 2 0\n" + spatialTail, 12, 4, {}, false, 3, 0.5,
       {0, 2, {2, 2}}},
      {"spatial latinized rows and columns", spatialRowColumn + "0 2 2\n" + spatialTail, 12, 4, {}, false, 3,
       0.5, {2, 2, {2, 2}}},
      // Its start-up inverse polls the clock, whose whole seconds could end
      // a 0.6 s limit before the first design: it gets 3 s.
      {"ill-conditioned unequal blocks",
       "1 1\n201 101 2 0 0 2\n0 0 0\n0 0 0\n1\n1\n1\n5\n0 0.05 0.05\n", 201, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every stage of an example, the spatial one included, searches for
    // 0.6 s (a request written here gives its own limits): the answer must
    // match the log whatever design the search reached.
    std::string text = c.request;
    if (text.find('\n') == std::string::npos) {
      text = ReadFile(std::string(ORVANE_EXAMPLES "/") + c.request);
      text = std::regex_replace(text, std::regex(R"((^|\n)([01]) [0-9]*\.[0-9]+ [0-9]*\.[0-9]+\n)"),
                                "$1$2 0.01 0.01\n");
      text = std::regex_replace(text, std::regex(R"((^|\n)spatial (\S+) (\S+) \S+)"), "$1spatial $2 $3 0.01");
    }
    ExpectAnswerKeepsTheDesign(c, text);
  }
}

// Latinized groups and replicate groups that the listing once lost, each
// request run with several seeds: rows latinized across two or more
// replicate groups with the columns not latinized (one-stage and two-stage
// resolvable row-column, factorial, nested); replicate groups of unequal
// sizes, whose order the request names (block, alpha, factorial, row-column,
// spatial); and a count of columns, rows or blocks that is not a multiple of
// the group width, whose short group comes last. The answer alone must hold
// every group at its least criterion, in the order asked, with the logged
// efficiencies. "@" stands for the seed.
TEST_F(AnswerRecompute, LatinizedAndReplicateGroupsSurviveTheListing) {
  const std::string limits = "@\n0 0.005 0.005\n";
  const Case cases[] = {
      {"rows latinized, groups 2 2", "0 1\n6 0 0 2 3 4\n0 0 0\n0 1 0\n2 2 2\n1\n1\n" + limits, 6, 4, {},
       false, -1, 0.0, {0, 1, {2, 2}}},
      {"rows latinized, two-stage", "0 1\n6 3 2 2 3 4\n1 0 0\n0 1 0\n2 2 2\n1\n1\n" + limits, 6, 4, {},
       false, -1, 0.0, {0, 1, {2, 2}}},
      {"rows latinized, factorial", "0 1\n6 0 0 2 3 4\n0 0 0\n0 1 0\n2 2 2\n2 2 3\n1\n" + limits, 6, 4,
       {2, 3}, false, -1, 0.0, {0, 1, {2, 2}}},
      {"rows latinized, nested", "0 1\n6 0 0 2 3 4\n0 0 0\n0 1 0\n2 2 2\n1\n2 3 3\n" + limits, 6, 4, {},
       true, -1, 0.0, {0, 1, {2, 2}}},
      {"rows latinized, groups 1 2 1", "0 1\n6 0 0 2 3 4\n0 0 0\n0 1 0\n3 1 2 1\n1\n1\n" + limits, 6, 4,
       {}, false, -1, 0.0, {0, 1, {1, 2, 1}}},
      {"latinized blocks, groups 2 1", "1 1\n6 3 2 0 0 3\n0 0 0\n1 0 0\n2 2 1\n1\n1\n" + limits, 6, 3, {},
       false, -1, 0.0, {1, 0, {2, 1}}},
      {"alpha, groups 1 2", "1 1\n12 4 3 0 0 3\n0 1 0\n1 0 0\n2 1 2\n1\n1\n" + limits, 12, 3, {}, false,
       -1, 0.0, {1, 0, {1, 2}}},
      {"factorial blocks, groups 2 1", "1 1\n6 3 2 0 0 3\n0 0 0\n1 0 0\n2 2 1\n2 2 3\n1\n" + limits, 6, 3,
       {2, 3}, false, -1, 0.0, {1, 0, {2, 1}}},
      {"rows and columns, groups 3 2", "0 1\n6 0 0 2 3 5\n0 0 0\n0 1 1\n2 3 2\n1\n1\n" + limits, 6, 5, {},
       false, -1, 0.0, {1, 1, {3, 2}}},
      {"spatial, rows latinized, groups 3 2",
       "0 1\n12 0 0 3 4 5\n0 0 0\n0 1 0\n2 3 2\n1\n1\n" + limits + "spatial 3 0.5 0.005\n", 12, 5, {},
       false, 3, 0.5, {0, 1, {3, 2}}},
      {"columns of 2 over 3", "0 1\n9 0 0 3 3 2\n0 0 0\n0 0 2\n1\n1\n1\n" + limits, 9, 2, {}, false, -1,
       0.0, {2, 0, {2}}},
      {"rows of 2 over 3, groups 2 2", "0 1\n9 0 0 3 3 4\n0 0 0\n0 2 0\n2 2 2\n1\n1\n" + limits, 9, 4, {},
       false, -1, 0.0, {0, 2, {2, 2}}},
      {"blocks of 2 over 3", "1 1\n6 3 2 0 0 2\n0 0 0\n2 0 0\n1\n1\n1\n" + limits, 6, 2, {}, false, -1,
       0.0, {2, 0, {2}}},
  };
  for (const Case& c : cases) {
    for (const char* seed : {"1", "4", "5"}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + seed);
      ExpectAnswerKeepsTheDesign(c, std::regex_replace(c.request, std::regex("@"), seed));
    }
  }
}

// A run killed (SIGKILL, which no handler sees) after its search, while it
// writes the design log, leaves no temporary answer: the answer's file is
// created only when the answer is written. The log is a FIFO, so the run
// stops at a known point: its open returns once this test opens the other
// end, and its log, larger than a pipe holds, then blocks it while nothing
// is read.
char g_FifoPath[512];
int g_Guard = -1;
extern "C" void ReleaseFifoOnChildExit(int) {
  // A run that ended before opening the log would leave the test's open
  // blocked: a writer of our own releases it.
  if (g_Guard < 0) g_Guard = open(g_FifoPath, O_RDWR | O_NONBLOCK);
}

TEST_F(AnswerRecompute, AKilledRunLeavesNoTemporaryAnswer) {
  const std::string fifo = m_Dir + "/log.fifo";
  ASSERT_LT(fifo.size(), sizeof g_FifoPath);
  std::snprintf(g_FifoPath, sizeof g_FifoPath, "%s", fifo.c_str());
  g_Guard = -1;
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // 2500 treatments in 2500 blocks of 4: found in a moment, logged in
  // about 100 KB.
  std::ofstream(m_Dir + "/kill.req") << "1 0\n2500 2500 4 0 0 4\n0 0 1\n0 0 0\n1\n1\n1\n5\n0 0.02 0.02\n"
                                     << "design-logpath " << fifo << "\n";
  struct sigaction action = {}, previous = {};
  action.sa_handler = ReleaseFifoOnChildExit;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGCHLD, &action, &previous), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(m_Dir.c_str()) != 0) _exit(127);
    const int out = open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    execl(ORVANE_PROGRAM, ORVANE_PROGRAM, "kill.req", "answer.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  int reader = -1;
  do {
    reader = open(fifo.c_str(), O_RDONLY);
  } while (reader < 0 && errno == EINTR && g_Guard < 0);
  int status = 0;
  const bool running = waitpid(pid, &status, WNOHANG) == 0;
  kill(pid, SIGKILL);
  if (running) waitpid(pid, &status, 0);
  if (reader >= 0) close(reader);
  if (g_Guard >= 0) close(g_Guard);
  sigaction(SIGCHLD, &previous, nullptr);
  ASSERT_TRUE(running) << "the run ended before it opened its log:\n" << File("output.txt");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  for (const std::string& name : FolderEntries(m_Dir)) {
    EXPECT_EQ(name.rfind(".answer.txt.", 0), std::string::npos) << name << " left behind";
    EXPECT_NE(name, "answer.txt");
  }
}

// A partially replicated row-column request is searched as blocks, which
// the answer lays out as its columns: the log's one efficiency line is the
// Column line, the columns' efficiency factor recomputed from the answer and
// never above its bound; no Row or Row-Column figure was computed, and none
// is printed.
TEST_F(AnswerRecompute, PartiallyReplicatedRowColumnLogsItsColumnsAlone) {
  std::string text = ReadFile(std::string(ORVANE_EXAMPLES "/prep.req"));
  ASSERT_EQ(text.rfind("1 2\n", 0), 0u);
  text = "0" + text.substr(1);
  text = std::regex_replace(text, std::regex(R"(\n0 [0-9]*\.[0-9]+ [0-9]*\.[0-9]+\n)"), "\n0 0.01 0.01\n");
  std::ofstream(m_Dir + "/request.req") << text;
  ASSERT_EQ(Run("request.req answer.txt"), 0) << File("stdout.txt") << File("stderr.txt");
  AnswerDesign d;
  ASSERT_TRUE(answertest::ReadAnswer(File("answer.txt"), false, {}, &d));
  ASSERT_FALSE(d.block);
  const std::string log = File("Design.log");
  ExpectAnswerMatchesLog({20, 2, {}}, d, log);
  EXPECT_GT(Logged(log, R"(\n\s+Column)").first, 0.5);
}

}  // namespace
