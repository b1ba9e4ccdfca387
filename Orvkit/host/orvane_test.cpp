// Runs the orvane program against the built design library on the shipped
// example requests, in a fresh working directory, and checks the answer and
// the design log as a statistician would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/answer_test_support.h"
#include "test_support/test_files.h"
#include "rowcol/rowcol_test_support.h"

namespace {

using answertest::AnswerValues;
using answertest::Logged;
using answertest::SpatialEfficiency;
using answertest::SpatialModel;
using answertest::TwoFactorEfficiencies;

using testfiles::ReadFile;

class OrvaneProgram : public ::testing::Test {
 protected:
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
  testfiles::TempDir m_Temp{"orvane_host"};
  const std::string m_Dir = m_Temp.path();
};

// Average efficiency factor of an equireplicate block design: the harmonic
// mean of the nonzero eigenvalues of C/r, C = rI - NN'/k, from
// trace((C/r + J/v)^-1) = 1 + sum of 1/e_i.
double EfficiencyFactor(const std::vector<std::vector<int>>& blocks, int v, int r, int k) {
  std::vector<std::vector<double>> a(v, std::vector<double>(2 * v, 0.0));
  for (int i = 0; i < v; ++i) a[i][i] = 1.0;
  for (const auto& block : blocks) {
    for (int p : block) {
      for (int q : block) a[p - 1][q - 1] -= 1.0 / (static_cast<double>(k) * r);
    }
  }
  for (int i = 0; i < v; ++i) {
    for (int j = 0; j < v; ++j) a[i][j] += 1.0 / v;
    a[i][v + i] = 1.0;
  }
  for (int c = 0; c < v; ++c) {
    int pivot = c;
    for (int i = c + 1; i < v; ++i) {
      if (std::fabs(a[i][c]) > std::fabs(a[pivot][c])) pivot = i;
    }
    std::swap(a[c], a[pivot]);
    const double d = a[c][c];
    for (double& x : a[c]) x /= d;
    for (int i = 0; i < v; ++i) {
      if (i == c) continue;
      const double f = a[i][c];
      for (int j = 0; j < 2 * v; ++j) a[i][j] -= f * a[c][j];
    }
  }
  double trace = 0.0;
  for (int i = 0; i < v; ++i) trace += a[i][v + i];
  return (v - 1) / (trace - 1.0);
}

// The block efficiency factor and its bound from the design log's
// "Block  E  (U)" line.
bool LoggedBlockEfficiency(const std::string& log, double* efficiency, double* bound) {
  std::smatch m;
  if (!std::regex_search(log, m, std::regex(R"(Block\s+([0-9.]+)\s+\(([0-9.]+)\))"))) return false;
  *efficiency = std::stod(m[1]);
  *bound = std::stod(m[2]);
  return true;
}

TEST_F(OrvaneProgram, BlockRequestsGiveBalancedDesignsAtTheirBounds) {
  struct Case {
    const char* file;
    int v, k, r;
  };
  for (const Case& c : {Case{"cyclic.req", 7, 3, 3}, Case{"cyclic_13_4.req", 13, 4, 4},
                        Case{"nonresolvable_block.req", 9, 3, 4}}) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
    ASSERT_EQ(Run(Example(c.file) + " answer.txt"), 0) << File("stderr.txt");
    EXPECT_NE(File("stdout.txt").find("answer: answer.txt"), std::string::npos);
    EXPECT_NE(File("stdout.txt").find("design log: Design.log"), std::string::npos);

    std::vector<int> header;
    std::vector<int> values = AnswerValues(File("answer.txt"), header);
    ASSERT_EQ(header, (std::vector<int>{0, 1, 0, 1}));
    const int v = c.v, k = c.k, r = c.r, b = v * r / k, n = v * r;
    ASSERT_EQ(values.size(), 3u * n);
    std::vector<int> treatment(values.begin(), values.begin() + n);
    std::vector<int> block(values.begin() + n, values.begin() + 2 * n);
    std::vector<int> plot(values.begin() + 2 * n, values.end());

    std::vector<std::vector<int>> blocks(b);
    std::vector<int> replication(v + 1, 0);
    for (int p = 0; p < n; ++p) {
      EXPECT_EQ(block[p], p % b + 1);
      EXPECT_EQ(plot[p], p / b + 1);
      ASSERT_GE(treatment[p], 1);
      ASSERT_LE(treatment[p], v);
      ++replication[treatment[p]];
      blocks[block[p] - 1].push_back(treatment[p]);
    }
    for (int t = 1; t <= v; ++t) EXPECT_EQ(replication[t], r) << "treatment " << t;
    // Balanced: every pair of treatments meets in the same number of blocks.
    const int lambda = r * (k - 1) / (v - 1);
    std::vector<std::vector<int>> meet(v + 1, std::vector<int>(v + 1, 0));
    for (const auto& one : blocks) {
      ASSERT_EQ(static_cast<int>(one.size()), k);
      for (int i = 0; i < k; ++i) {
        for (int j = i + 1; j < k; ++j) ++meet[one[i]][one[j]], ++meet[one[j]][one[i]];
      }
    }
    for (int i = 1; i <= v; ++i) {
      for (int j = i + 1; j <= v; ++j) EXPECT_EQ(meet[i][j], lambda) << i << "," << j;
    }

    const double e = EfficiencyFactor(blocks, v, r, k);
    EXPECT_NEAR(e, v * (k - 1.0) / (k * (v - 1.0)), 1e-12);

    const std::string log = File("Design.log");
    double logged = 0.0, bound = 0.0;
    ASSERT_TRUE(LoggedBlockEfficiency(log, &logged, &bound)) << log;
    EXPECT_NEAR(logged, e, 5e-7);
    EXPECT_NEAR(bound, e, 5e-7);
    EXPECT_LE(e, bound + 1e-6);
  }
}

// Alpha requests: every replicate holds each treatment once (v' = 25 slots
// of 22 treatments and 3 empty plots in the cut design), and the design log
// shows the efficiency factor of the design rebuilt from the answer below
// its bound; the cut design logs its padded size.
TEST_F(OrvaneProgram, AlphaRequestsGiveCompleteReplicatesBelowTheirBound) {
  struct Case {
    const char* file;
    int v, k, r, padded;
    double atLeast;
  };
  for (const Case& c : {Case{"alpha.req", 30, 5, 3, 30, 0.78}, Case{"alpha_cut.req", 22, 5, 2, 25, 0.70}}) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
    ASSERT_EQ(Run(Example(c.file) + " answer.txt"), 0) << File("stderr.txt");
    std::vector<int> header;
    std::vector<int> values = AnswerValues(File("answer.txt"), header);
    ASSERT_EQ(header, (std::vector<int>{0, 1, 1, 1}));
    const int n = c.padded * c.r, b = c.padded / c.k;
    ASSERT_EQ(values.size(), 4u * n);
    orv::designtest::Table blocks(static_cast<size_t>(c.r * b));
    std::vector<std::multiset<int>> replicates(c.r);
    for (int p = 0; p < n; ++p) {
      const int treatment = values[p], replicate = values[n + p], block = values[2 * n + p];
      ASSERT_GE(replicate, 1);
      ASSERT_LE(replicate, c.r);
      ASSERT_GE(block, 1);
      ASSERT_LE(block, b);
      if (treatment == 0) continue;  // an empty plot of the cut design
      replicates[replicate - 1].insert(treatment);
      blocks[(replicate - 1) * b + block - 1].push_back(treatment - 1);
    }
    std::multiset<int> all;
    for (int t = 1; t <= c.v; ++t) all.insert(t);
    for (const auto& one : replicates) EXPECT_EQ(one, all);

    const double e = orv::designtest::BlocksEfficiencyFactor(c.v, blocks);
    const std::string log = File("Design.log");
    double logged = 0.0, bound = 0.0;
    ASSERT_TRUE(LoggedBlockEfficiency(log, &logged, &bound)) << log;
    EXPECT_NEAR(logged, e, 5e-7);
    EXPECT_GT(e, c.atLeast);
    EXPECT_LE(e, bound + 1e-6);
    EXPECT_EQ(log.find("Design generated with 25 treatments then cut") != std::string::npos,
              c.padded != c.v);
  }
}

// The design log prints each of E1, E2 and E12 as the efficiency factor eff
// computes.
void ExpectLoggedFactorEfficiencies(const std::string& log, const std::vector<double>& eff) {
  const char* labels[] = {"E1", "E2", "E12"};
  for (int e = 0; e < 3; ++e) {
    std::smatch m;
    const std::regex line(std::string(R"(\s)") + labels[e] + R"(\s+([0-9.]+))");
    ASSERT_TRUE(std::regex_search(log, m, line)) << labels[e] << "\n" << log;
    EXPECT_NEAR(std::stod(m[1]), eff[e], 5e-7) << labels[e];
  }
}

// Factorial requests with the weights 1 and 0.25 given: the design rebuilt
// from the answer's factor columns reaches the best weighted efficiency of
// its sizes, with the efficiency factors and weights the design log prints;
// without a weights line the log shows the defaults 0.5 and 0.1.
TEST_F(OrvaneProgram, FactorialRequestsReachTheirOptimum) {
  struct Case {
    const char* file;
    bool block;
    int l1, l2, rows, cols, r;
    double eps;
  };
  // The block optimum has efficiencies 6/7, 1 and 6/13: weights 1, 1, 0.25
  // give 2.25 / (7/6 + 1 + 0.25 * 13/6) = 54/65.
  for (const Case& c : {Case{"factorial_block.req", true, 2, 3, 3, 4, 2, 54.0 / 65},
                        Case{"factorial_rowcol.req", false, 2, 2, 2, 4, 2, 9.0 / 14}}) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
    ASSERT_EQ(Run(Example(c.file) + " answer.txt"), 0) << File("stderr.txt");
    std::vector<int> header;
    std::vector<int> values = AnswerValues(File("answer.txt"), header);
    ASSERT_EQ(header, (std::vector<int>{0, c.block ? 1 : 0, 0, 2}));
    const int n = c.rows * c.cols;
    ASSERT_EQ(values.size(), 4u * n);  // two factor columns, then block and plot (row and column)
    orv::designtest::Lines first(c.block ? c.cols : c.rows), second(c.block ? 0 : c.cols);
    for (int q = 0; q < n; ++q) {
      const int a1 = values[q], a2 = values[n + q], line1 = values[2 * n + q], line2 = values[3 * n + q];
      ASSERT_TRUE(a1 >= 1 && a1 <= c.l1 && a2 >= 1 && a2 <= c.l2);
      const int t = (a1 - 1) * c.l2 + (a2 - 1);
      first[line1 - 1].push_back(t);
      if (!c.block) second[line2 - 1].push_back(t);
    }
    const std::vector<double> eff = TwoFactorEfficiencies(c.l1, c.l2, c.r, first, second);
    const double eps = 1.0 / ((1.0 / eff[0] + 1.0 / eff[1] + 0.25 / eff[2]) / 2.25);
    EXPECT_NEAR(eps, c.eps, 1e-12);

    const std::string log = File("Design.log");
    const char* labels[] = {"E1", "E2", "E12"};
    const char* weights[] = {"1.000", "1.000", "0.250"};
    for (int e = 0; e < 3; ++e) {
      std::smatch m;
      const std::regex line(std::string(R"(\s)") + labels[e] + R"(\s+([0-9.]+)[^\n]*\(\s*)" +
                            weights[e] + R"(\))");
      ASSERT_TRUE(std::regex_search(log, m, line)) << labels[e] << "\n" << log;
      EXPECT_NEAR(std::stod(m[1]), eff[e], 5e-7) << labels[e];
    }
  }

  std::string request = ReadFile(ORVANE_EXAMPLES "/factorial_block.req");
  request = request.substr(0, request.find("weights"));
  std::ofstream(m_Dir + "/defaults.req") << request;
  ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
  ASSERT_EQ(Run("defaults.req answer.txt"), 0) << File("stderr.txt");
  const std::string log = File("Design.log");
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\sE1\s[^\n]*\(\s*0\.500\))"))) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\sE12\s[^\n]*\(\s*0\.100\))"))) << log;
}

// A factorial alpha request: the design rebuilt from the answer's columns
// (factors, replicate, block, plot) holds every treatment once per
// replicate and has the efficiency factors the design log prints.
TEST_F(OrvaneProgram, FactorialAlphaRequestMatchesItsLog) {
  const int l1 = 3, l2 = 4, k = 3, s = 4, r = 3, v = l1 * l2, n = v * r;
  ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
  ASSERT_EQ(Run(Example("factorial_alpha.req") + " answer.txt"), 0) << File("stderr.txt");
  std::vector<int> header;
  std::vector<int> values = AnswerValues(File("answer.txt"), header);
  ASSERT_EQ(header, (std::vector<int>{0, 1, 1, 2}));
  ASSERT_EQ(values.size(), 5u * n);
  orv::designtest::Lines blocks(r * s);
  std::vector<std::vector<int>> perReplicate(r, std::vector<int>(v, 0));
  for (int q = 0; q < n; ++q) {
    const int a1 = values[q], a2 = values[n + q], rep = values[2 * n + q], block = values[3 * n + q];
    ASSERT_TRUE(a1 >= 1 && a1 <= l1 && a2 >= 1 && a2 <= l2 && rep >= 1 && rep <= r &&
                block >= 1 && block <= s);
    const int t = (a1 - 1) * l2 + (a2 - 1);
    blocks[(rep - 1) * s + block - 1].push_back(t);
    ++perReplicate[rep - 1][t];
  }
  for (const auto& counts : perReplicate)
    for (int c : counts) EXPECT_EQ(c, 1);
  for (const auto& block : blocks) EXPECT_EQ(block.size(), static_cast<size_t>(k));
  const std::vector<double> eff = TwoFactorEfficiencies(l1, l2, r, blocks, {});

  ExpectLoggedFactorEfficiencies(File("Design.log"), eff);
}

// The two-stage factorial alpha request: the design rebuilt from the answer
// (factors, replicate, row, column) is a complete replicate in every 3 x 4
// layout, and has the efficiency factors the design log prints, at most
// their bounds.
TEST_F(OrvaneProgram, TwoStageFactorialAlphaRequestMatchesItsLog) {
  const int l1 = 3, l2 = 4, rows = 3, cols = 4, r = 3, v = l1 * l2, n = v * r;
  ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
  ASSERT_EQ(Run(Example("factorial_alpha_twostage.req") + " answer.txt"), 0) << File("stderr.txt");
  std::vector<int> header;
  std::vector<int> values = AnswerValues(File("answer.txt"), header);
  ASSERT_EQ(values.size(), 5u * n);  // two factor columns, replicate, row, column
  orv::designtest::Lines rowLines(r * rows), columnLines(r * cols);
  std::vector<std::vector<int>> perReplicate(r, std::vector<int>(v, 0));
  for (int q = 0; q < n; ++q) {
    const int a1 = values[q], a2 = values[n + q], rep = values[2 * n + q], row = values[3 * n + q],
              col = values[4 * n + q];
    ASSERT_TRUE(a1 >= 1 && a1 <= l1 && a2 >= 1 && a2 <= l2 && rep >= 1 && rep <= r && row >= 1 &&
                row <= rows && col >= 1 && col <= cols);
    const int t = (a1 - 1) * l2 + (a2 - 1);
    rowLines[(rep - 1) * rows + row - 1].push_back(t);
    columnLines[(rep - 1) * cols + col - 1].push_back(t);
    ++perReplicate[rep - 1][t];
  }
  for (const auto& counts : perReplicate)
    for (int c : counts) EXPECT_EQ(c, 1);
  const std::vector<double> eff = TwoFactorEfficiencies(l1, l2, r, rowLines, columnLines);

  const std::string log = File("Design.log");
  EXPECT_NE(log.find("Two stage"), std::string::npos);
  const char* labels[] = {"E1", "E2"};
  for (int e = 0; e < 2; ++e) {
    std::smatch m;
    const std::regex line(std::string(R"(\s)") + labels[e] + R"(\s+([0-9.]+)\s+\(\s*([0-9.]+)\))");
    ASSERT_TRUE(std::regex_search(log, m, line)) << labels[e] << "\n" << log;
    EXPECT_NEAR(std::stod(m[1]), eff[e], 5e-7) << labels[e];
    EXPECT_LE(std::stod(m[1]), std::stod(m[2]) + 5e-7) << labels[e];
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(\sE12\s+([0-9.]+))")));
  EXPECT_NEAR(std::stod(m[1]), eff[2], 5e-7);
}

// Resolvable factorial requests: the answer holds both factor columns, then
// the replicate, block and plot of every plot. The block design of 2 x 3
// levels in 3 replicates of 2 blocks of 3 reaches the best weighted
// efficiency of its sizes, with the efficiency factors the design log
// prints; the latinized one (3 blocks of 2, contiguous groups of 2 blocks)
// spreads the treatments as evenly as the groups allow.
TEST_F(OrvaneProgram, ResolvableFactorialRequests) {
  const int n = 18;
  auto read = [&](const char* file, std::vector<int>* a1, std::vector<int>* a2,
                  std::vector<int>* rep, std::vector<int>* block) {
    ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
    ASSERT_EQ(Run(Example(file) + " answer.txt"), 0) << File("stderr.txt");
    std::vector<int> header;
    std::vector<int> values = AnswerValues(File("answer.txt"), header);
    ASSERT_EQ(header, (std::vector<int>{0, 1, 1, 2}));
    ASSERT_EQ(values.size(), 5u * n);  // two factor columns, replicate, block, plot
    a1->assign(values.begin(), values.begin() + n);
    a2->assign(values.begin() + n, values.begin() + 2 * n);
    rep->assign(values.begin() + 2 * n, values.begin() + 3 * n);
    block->assign(values.begin() + 3 * n, values.begin() + 4 * n);
  };

  std::vector<int> a1, a2, rep, block;
  read("factorial_resolvable.req", &a1, &a2, &rep, &block);
  orv::designtest::Lines blocks(6);
  for (int q = 0; q < n; ++q) blocks[(rep[q] - 1) * 2 + block[q] - 1].push_back((a1[q] - 1) * 3 + a2[q] - 1);
  const std::vector<double> eff = TwoFactorEfficiencies(2, 3, 3, blocks, {});
  const double eps = 1.0 / ((1.0 / eff[0] + 1.0 / eff[1] + 0.25 / eff[2]) / 2.25);
  // E1 at its bound 8/9 (two levels in blocks of 3), E2 = 1, E12 = 5/9:
  // 2.25 / (9/8 + 1 + 0.25 * 9/5) = 90/103.
  EXPECT_NEAR(eps, 90.0 / 103, 1e-12);
  ExpectLoggedFactorEfficiencies(File("Design.log"), eff);

  // Groups of blocks 1-2 and 3 over the three replicates: each treatment
  // twice in the first and once in the second, 6 (4 + 1) = 30.
  read("factorial_latinized.req", &a1, &a2, &rep, &block);
  std::vector<std::vector<int>> counts(2, std::vector<int>(6, 0));
  for (int q = 0; q < n; ++q) ++counts[block[q] <= 2 ? 0 : 1][(a1[q] - 1) * 3 + a2[q] - 1];
  double criterion = 0.0;
  for (const auto& group : counts)
    for (int c : group) criterion += double(c) * c;
  EXPECT_EQ(criterion, 30.0);
}

// Row-column requests, in one stage and after the cyclic stage: 7
// treatments 3 times in 3 rows by 7 columns. The Youden square is optimal:
// every row a complete replicate, the columns a balanced incomplete block
// design, row-column efficiency 7/9.
TEST_F(OrvaneProgram, RowColumnRequestsGiveYoudenSquares) {
  for (const char* file : {"rowcol.req", "rowcol_twostage.req"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
    ASSERT_EQ(Run(Example(file) + " answer.txt"), 0) << File("stderr.txt");
    std::vector<int> header;
    std::vector<int> values = AnswerValues(File("answer.txt"), header);
    ASSERT_EQ(header, (std::vector<int>{0, 0, 0, 1}));
    const int v = 7, p = 3, c = 7, r = 3, n = p * c;
    ASSERT_EQ(values.size(), 3u * n);  // treatment, row and column of every plot
    std::vector<std::vector<int>> array(p, std::vector<int>(c, -1));
    std::vector<int> replication(v, 0);
    for (int q = 0; q < n; ++q) {
      const int t = values[q], row = values[n + q], column = values[2 * n + q];
      ASSERT_TRUE(t >= 1 && t <= v && row >= 1 && row <= p && column >= 1 && column <= c);
      ASSERT_EQ(array[row - 1][column - 1], -1) << "plot given twice";
      array[row - 1][column - 1] = t - 1;
      ++replication[t - 1];
    }
    for (int t = 0; t < v; ++t) EXPECT_EQ(replication[t], r) << "treatment " << t + 1;
    for (const auto& row : array) {
      EXPECT_EQ(std::set<int>(row.begin(), row.end()).size(), static_cast<size_t>(v));
    }
    const double e = orv::designtest::StratumEfficiency(v, r, orv::designtest::RowsOf(array),
                                                        orv::designtest::ColumnsOf(array));
    EXPECT_NEAR(e, 7.0 / 9.0, 1e-12);

    std::smatch m;
    const std::string log = File("Design.log");
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(Row-Column\s+([0-9.]+)\s+\(([0-9.]+)\))")))
        << log;
    EXPECT_NEAR(std::stod(m[1]), e, 5e-7);
    EXPECT_NEAR(std::stod(m[2]), 7.0 / 9.0, 5e-7);
  }
}

// Spatial requests: the design rebuilt from the answer keeps complete
// replicates; its block efficiency factor is the logged Block line, and its
// spatial efficiency factor, recomputed from the plot positions (the
// randomisation keeps or reverses each block, and every model is symmetric
// under reversal), is the logged Spatial line, never above its bound.
TEST_F(OrvaneProgram, SpatialBlockRequestsRecomputeToTheLog) {
  struct Case {
    const char* file;
    int v, k, r, type;
    double rho, bound;  // bound: v (k - tr M) / (k (v - 1))
    bool arrangementFile;
  };
  // Linear and integer models, k = 5: tr M = 2.
  for (const Case& c : {Case{"spatial_block.req", 25, 5, 3, 0, 0.5, 0.625, false},
                        Case{"spatial_alpha.req", 25, 5, 2, 1, 0.5, 0.625, true}}) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log' '" + m_Dir + "/debug.dat'").c_str()), 0);
    ASSERT_EQ(Run(Example(c.file) + " answer.txt"), 0) << File("stderr.txt");
    std::vector<int> header;
    std::vector<int> values = AnswerValues(File("answer.txt"), header);
    ASSERT_EQ(header, (std::vector<int>{0, 1, 1, 1}));
    const int v = c.v, k = c.k, b = v / k, r = c.r, n = v * r;
    ASSERT_EQ(values.size(), 4u * n);  // treatment, replicate, block, plot
    std::vector<std::vector<std::array<int, 3>>> plots(r);
    std::vector<std::vector<int>> blocks(b * r);
    for (int p = 0; p < n; ++p) {
      const int t = values[p], q = values[n + p], block = values[2 * n + p],
                plot = values[3 * n + p];
      ASSERT_TRUE(t >= 1 && t <= v && q >= 1 && q <= r && block >= 1 && block <= b &&
                  plot >= 1 && plot <= k);
      plots[q - 1].push_back({t, plot - 1, block - 1});
      blocks[(q - 1) * b + block - 1].push_back(t);
    }
    for (const auto& replicate : plots) {
      std::set<int> seen;
      for (const auto& plot : replicate) seen.insert(plot[0]);
      EXPECT_EQ(seen.size(), static_cast<size_t>(v));
    }
    const std::string log = File("Design.log");
    EXPECT_NEAR(Logged(log, "Block").first, EfficiencyFactor(blocks, v, r, k), 5e-7);
    const auto M = SpatialModel(c.type, k, c.rho);
    const double spatial = SpatialEfficiency(v, r, plots, [&](int i, int j, int i2, int j2) {
      return j == j2 ? M[i][i2] : 0.0;
    });
    const auto [logged, bound] = Logged(log, "Spatial");
    EXPECT_NEAR(logged, spatial, 5e-7);
    EXPECT_NEAR(bound, c.bound, 5e-7);
    EXPECT_LE(spatial, bound + 1e-6);
    // The alpha stage's arrangement file: k lines of r positions, an empty
    // line, k lines of the generating array.
    const std::string arrangement = File("debug.dat");
    EXPECT_EQ(arrangement.size(), c.arrangementFile ? 2 * k * (2u * r + 1) + 1 : 0u);
  }
}

// Resolvable row-column requests: 12 treatments in 3 replicates of 3 rows
// by 4 columns. Rebuilt from the answer (treatment, replicate, row, column
// of every plot) every replicate holds the 12 treatments; the three
// efficiency factors recomputed from the design equal the design log's, each
// at most its bound. With the columns latinized in pairs every treatment
// lies twice in one pair and once in the other over the replicates (column
// criterion 60, its bound); in two stages the columns are the blocks of the
// resolvable block stage, which reach their bound: for 12 treatments in 4
// blocks of 3, r = 3, (v - 1) / (v - 1 - 3r + 3r / M) with M = 40/63 the
// bound on the within-replicate part, 11 / (2 + 9 * 63/40) = 440/647.
TEST_F(OrvaneProgram, ResolvableRowColumnRequestsMatchTheirLog) {
  for (const char* file : {"resrowcol.req", "resrowcol_twostage.req"}) {
    SCOPED_TRACE(file);
    const bool latinized = std::string(file) == "resrowcol.req";
    ASSERT_EQ(std::system(("rm -f '" + m_Dir + "/Design.log'").c_str()), 0);
    ASSERT_EQ(Run(Example(file) + " answer.txt"), 0) << File("stderr.txt");
    std::vector<int> header;
    std::vector<int> values = AnswerValues(File("answer.txt"), header);
    const int v = 12, k = 3, s = 4, r = 3, n = v * r;
    ASSERT_EQ(values.size(), 4u * n);
    std::vector<std::vector<std::vector<int>>> design(r, std::vector<std::vector<int>>(k, std::vector<int>(s, -1)));
    for (int q = 0; q < n; ++q) {
      const int t = values[q], i = values[n + q], a = values[2 * n + q], d = values[3 * n + q];
      ASSERT_TRUE(t >= 1 && t <= v && i >= 1 && i <= r && a >= 1 && a <= k && d >= 1 && d <= s);
      ASSERT_EQ(design[i - 1][a - 1][d - 1], -1) << "plot given twice";
      design[i - 1][a - 1][d - 1] = t - 1;
    }
    orv::designtest::Lines rows, columns;
    std::vector<std::vector<int>> pairCounts(v, std::vector<int>(2, 0));
    for (const auto& replicate : design) {
      std::set<int> seen;
      for (const auto& row : replicate) seen.insert(row.begin(), row.end());
      EXPECT_EQ(seen.size(), static_cast<size_t>(v));
      for (const auto& row : orv::designtest::RowsOf(replicate)) rows.push_back(row);
      for (const auto& column : orv::designtest::ColumnsOf(replicate)) columns.push_back(column);
      for (int a = 0; a < k; ++a)
        for (int d = 0; d < s; ++d) ++pairCounts[replicate[a][d]][d / 2];
    }
    if (latinized) {
      int criterion = 0;
      for (const auto& counts : pairCounts) {
        EXPECT_EQ(std::multiset<int>(counts.begin(), counts.end()), (std::multiset<int>{1, 2}));
        criterion += counts[0] * counts[0] + counts[1] * counts[1];
      }
      EXPECT_EQ(criterion, 60);
    }
    const double e[3] = {orv::designtest::StratumEfficiency(v, r, rows, columns),
                         orv::designtest::StratumEfficiency(v, r, {}, columns),
                         orv::designtest::StratumEfficiency(v, r, rows, {})};
    const std::string log = File("Design.log");
    const char* labels[3] = {"Row-Column", "Column", "Row"};
    for (int j = 0; j < 3; ++j) {
      std::smatch m;
      ASSERT_TRUE(std::regex_search(log, m, std::regex(std::string("\\n\\s+") + labels[j] +
                                                       R"(\s+([0-9.]+)\s+\(([0-9.]+)\))")))
          << log;
      EXPECT_NEAR(std::stod(m[1]), e[j], 5e-7) << labels[j];
      EXPECT_LE(e[j], std::stod(m[2]) + 1e-6) << labels[j];
    }
    if (!latinized) {
      EXPECT_NEAR(e[1], 440.0 / 647, 1e-12);
    }
  }
}

// A spatial row-column request: the design rebuilt from the answer keeps
// complete replicates; its row, column and row-column efficiency factors
// are the logged ones, and its spatial efficiency factor under the
// exponential model (rows and columns), recomputed from the plot positions
// (the randomisation keeps or reverses each row and column order), is the
// logged Spatial line, never above its bound.
TEST_F(OrvaneProgram, SpatialRowColumnRequestRecomputesToTheLog) {
  ASSERT_EQ(Run(Example("spatial_rowcol.req") + " answer.txt"), 0) << File("stderr.txt");
  std::vector<int> header;
  std::vector<int> values = AnswerValues(File("answer.txt"), header);
  const int v = 25, k = 5, s = 5, r = 3, n = v * r;
  ASSERT_EQ(values.size(), 4u * n);  // treatment, replicate, row, column
  std::vector<std::vector<std::array<int, 3>>> plots(r);
  std::vector<std::vector<std::vector<int>>> design(
      r, std::vector<std::vector<int>>(k, std::vector<int>(s, -1)));
  for (int p = 0; p < n; ++p) {
    const int t = values[p], q = values[n + p], a = values[2 * n + p], d = values[3 * n + p];
    ASSERT_TRUE(t >= 1 && t <= v && q >= 1 && q <= r && a >= 1 && a <= k && d >= 1 && d <= s);
    ASSERT_EQ(design[q - 1][a - 1][d - 1], -1) << "plot given twice";
    design[q - 1][a - 1][d - 1] = t - 1;
    plots[q - 1].push_back({t, a - 1, d - 1});
  }
  orv::designtest::Lines rows, columns;
  for (const auto& replicate : design) {
    std::set<int> seen;
    for (const auto& row : replicate) seen.insert(row.begin(), row.end());
    EXPECT_EQ(seen.size(), static_cast<size_t>(v));
    for (const auto& row : orv::designtest::RowsOf(replicate)) rows.push_back(row);
    for (const auto& column : orv::designtest::ColumnsOf(replicate)) columns.push_back(column);
  }
  const std::string log = File("Design.log");
  EXPECT_NEAR(Logged(log, "Row-Column").first,
              orv::designtest::StratumEfficiency(v, r, rows, columns), 5e-7);
  const auto M = SpatialModel(3, k, 0.5);
  const double spatial = SpatialEfficiency(v, r, plots, [&](int i, int j, int i2, int j2) {
    return M[i][i2] * M[j][j2];
  });
  const auto [logged, bound] = Logged(log, "Spatial");
  EXPECT_NEAR(logged, spatial, 5e-7);
  double trace = 0.0;
  for (int i = 0; i < k; ++i) trace += M[i][i];
  EXPECT_NEAR(bound, v * (k * s - trace * trace) / (k * s * (v - 1.0)), 5e-7);
  EXPECT_LE(spatial, bound + 1e-6);
}

TEST_F(OrvaneProgram, SameRequestSameAnswerInBothLayouts) {
  ASSERT_EQ(Run(Example("cyclic.req") + " a.txt"), 0);
  ASSERT_EQ(Run(Example("cyclic.req") + " b.txt"), 0);
  EXPECT_EQ(File("a.txt"), File("b.txt"));
  ASSERT_EQ(Run(Example("cyclic.req") + " c.txt --report-mode 1"), 0);
  std::vector<int> ha, hc;
  EXPECT_EQ(AnswerValues(File("a.txt"), ha), AnswerValues(File("c.txt"), hc));
  EXPECT_NE(File("a.txt"), File("c.txt"));
}

TEST_F(OrvaneProgram, LogOptionEchoesTheTraceOnStandardOutput) {
  ASSERT_EQ(Run(Example("cyclic.req") + " a.txt --log-option 1"), 0);
  const std::string out = File("stdout.txt");
  EXPECT_NE(out.find("__ QEL C - performStavRelRequest __"), std::string::npos);
  EXPECT_NE(out.find("iTreatments=7 iBlocks=7 iPlots=3 iRows=0 iColumns=0 iReplicates=3"),
            std::string::npos);
  EXPECT_LT(out.find("\"Block Factors\""), out.find("\"Plot Factors\""));
  ASSERT_EQ(Run(Example("cyclic.req") + " b.txt"), 0);
  EXPECT_EQ(File("stdout.txt").find("performStavRelRequest"), std::string::npos);
  EXPECT_EQ(Run(Example("cyclic.req") + " c.txt --log-option x"), 2);
}

// A misspelt keyword line is named on standard error, and in the echo.
TEST_F(OrvaneProgram, UnknownKeywordsAreWarnedAbout) {
  std::ofstream(m_Dir + "/kw.req") << ReadFile(ORVANE_EXAMPLES "/cyclic.req") << "spatail 0 0.5 0.05\n";
  ASSERT_EQ(Run("kw.req a.txt"), 0);
  // A batch run's messages are "caption : text" lines.
  EXPECT_EQ(File("stderr.txt"), "Warning : line 10: unknown keyword 'spatail' ignored\n");
  ASSERT_EQ(Run("kw.req b.txt --log-option 1"), 0);
  EXPECT_NE(File("stdout.txt").find("Warning : line 10: unknown keyword 'spatail' ignored"), std::string::npos);
}

TEST_F(OrvaneProgram, FailuresExitNonZero) {
  // A file that cannot be read or written: its status, and the system's reason.
  const struct {
    std::string args;
    const char* text;
  } files[] = {
      {"missing.req answer.txt",
       "status: 404\nrequest missing.req could not be read: No such file or directory; no answer written\n"},
      // A folder given as the request cannot be read either.
      {". answer.txt", "status: 404\nrequest . could not be read: Is a directory; no answer written\n"},
      {Example("cyclic.req") + " no/such/folder/answer.txt",
       "status: 405\nanswer no/such/folder/answer.txt could not be created or written: No such file or "
       "directory\n"},
      {Example("cyclic.req") + " .", "status: 405\nanswer . could not be created or written: Is a directory\n"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.args);
    EXPECT_EQ(Run(f.args), 1);
    EXPECT_EQ(File("stdout.txt"), f.text);
    EXPECT_EQ(access((m_Dir + "/answer.txt").c_str(), F_OK), -1);
  }
  // The echo names the file and the reason after the trace's own text.
  EXPECT_EQ(Run("missing.req answer.txt --log-option 1"), 1);
  EXPECT_NE(File("stdout.txt").find("Terminating: Unable to OPEN input file. missing.req: No such file or "
                                    "directory\n"),
            std::string::npos)
      << File("stdout.txt");

  // 7 treatments twice do not fill 7 blocks of 3: a validation refusal.
  std::ofstream(m_Dir + "/bad.req") << "1 0\n7 7 3 0 0 2\n0 0 1\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\n";
  EXPECT_EQ(Run("bad.req answer.txt"), 1);
  EXPECT_EQ(File("answer.txt"), "303 0 0 0\n");
  EXPECT_NE(File("stdout.txt").find("run again with --log-option 1 to see why"), std::string::npos);
  // With the echo on, the refusal itself is shown and the hint is not.
  EXPECT_EQ(Run("bad.req answer.txt --log-option 1"), 1);
  EXPECT_NE(File("stdout.txt").find("iTreatments(7) * iReplicates(2) != (iBlocks(7) * iPlots(3))"),
            std::string::npos);
  EXPECT_EQ(File("stdout.txt").find("run again"), std::string::npos);
  // Resolvable designs are not generated cyclically: the driver refuses (30).
  std::ofstream(m_Dir + "/res.req") << "1 1\n6 2 3 0 0 2\n0 0 1\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\n";
  EXPECT_EQ(Run("res.req answer.txt"), 1);
  EXPECT_EQ(File("answer.txt"), "30 0 0 0\n");

  // One replicate of a non-resolvable block design can never be connected.
  std::ofstream(m_Dir + "/single.req") << "1 0\n12 3 4 0 0 1\n0 0 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\n";
  EXPECT_EQ(Run("single.req answer.txt --log-option 1"), 1);
  EXPECT_EQ(File("answer.txt"), "30 0 0 0\n");
  EXPECT_NE(File("stdout.txt").find("12 treatments in 3 blocks of 4 can never be connected"),
            std::string::npos);

  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(Run(Example("cyclic.req") + " a.txt --library nowhere.so"), 2);
  EXPECT_NE(File("stderr.txt").find("orvane: cannot load ./nowhere.so"), std::string::npos);
}

// A command line orvane cannot use names the argument at fault on the first
// line of standard error, before the usage; nothing is loaded or written.
TEST_F(OrvaneProgram, UsageErrorsNameTheBadArgument) {
  const std::string req = Example("cyclic.req");
  const struct {
    std::string args;
    const char* message;
  } cases[] = {
      {req + " a.txt --log-opton 1", "orvane: unknown option '--log-opton'\n"},
      {req + " a.txt --log-option x", "orvane: --log-option needs a whole number, not 'x'\n"},
      {req + " a.txt --report-mode 1.5", "orvane: --report-mode needs a whole number, not '1.5'\n"},
      {req + " a.txt --log-option", "orvane: --log-option needs a value\n"},
      {req + " a.txt --library", "orvane: --library needs a value\n"},
      {req + " a.txt extra.txt", "orvane: unexpected argument 'extra.txt' after REQUEST and ANSWER\n"},
      {req, "orvane: REQUEST and ANSWER are both needed\n"},
      {"", "orvane: REQUEST and ANSWER are both needed\n"},
      {"--crossover " + req, "orvane: --crossover needs REQUEST and OUTPUT\n"},
      {"--crossover " + req + " out.txt --report-mode 1", "orvane: --report-mode does not apply with --crossover\n"},
      // An unprintable byte of the argument is shown, not written raw.
      {req + " a.txt \"$(printf '%s\\001' --log)\"", "orvane: unknown option '--log\\x01'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args), 2);
    const std::string err = File("stderr.txt");
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.message);
    EXPECT_NE(err.find("usage: orvane REQUEST ANSWER"), std::string::npos);
    EXPECT_EQ(File("stdout.txt"), "");
    EXPECT_EQ(access((m_Dir + "/a.txt").c_str(), F_OK), -1);
  }
  // Help is asked for, not an error.
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_EQ(File("stderr.txt").rfind("usage: orvane REQUEST ANSWER", 0), 0u);
}

// Requests found by fuzzing: each ends at once with its own status, and the
// echo says why.
TEST_F(OrvaneProgram, BadOrEnormousRequestsEndPromptlyWithTheirStatus) {
  struct Case {
    const char* request;
    const char* answer;
    const char* reason;
  };
  const Case cases[] = {
      {"1 0 4000 4000 4000 0 0 4000 0 0 1 0 0 0 1 1 1 5 0 0.1 0.1", "321 0 0 0\n",
       "Design of 16000000 plots out of range, must be <= 4000000 plots in all"},
      {"1 0 3 89000000 3 0 0 89000000 0 0 1 0 0 0 1 1 1 5 0 0.1 0.1", "321 0 0 0\n",
       "Design of 267000000 plots out of range"},
      {"1 0\n7.0 7 3 0 0 3\n0 0 1\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\n", "408 0 0 0\n",
       "Terminating: line 2: \"7.0\" is not a whole number (iTreatments)."},
      {"1 0\n99999999999 7 3 0 0 3\n0 0 1\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\n", "406 0 0 0\n",
       "Terminating: line 2: number \"99999999999\" out of range for iTreatments."},
      // Sizes that can never give a design are refused before any search.
      {"0 1 / 6 0 0 2 3 2 / 0 0 0 / 0 0 0 / 1 / 1 / 1 / 5 / 0 0.05 0.05", "30 0 0 0\n",
       "A resolvable row-column design of 6 treatments in 2 replicates of 2 rows and 3 columns can never be "
       "connected"},
      {"1 1 / 8 4 2 0 0 2 / 0 1 0 / 0 0 0 / 1 / 3 2 2 2 / 1 / 5 / 0 0.05 0.05\nweights 1 0.1 0.1 1 0.25",
       "30 0 0 0\n", "No factorial alpha design of 8 treatments in blocks of 2 with 2 replicates can be connected"},
      {"1 1 / 7 4 2 0 0 2 / 0 0 0 / 0 0 0 / 1 / 1 / 1 / 5 / 0 0.05 0.05\nspatial 1 0.5 0.05", "325 0 0 0\n",
       "designs with blocks of two sizes have no spatial stage"},
      {"1 0 / 6 4 3 0 0 2 / 0 0 0 / 0 0 0 / 1 / 2 2 3 / 2 3 3 / 5 / 0 0.05 0.05", "326 0 0 0\n",
       "Factorial designs (iTreatmentFactors=2) cannot have nested treatment groups"},
      {"0 1 6 0 0 2 3 3 / 0 0 0 / 0 0 0 / 2 1 2 / 2 2 3 / 1 / 9 / 0 0.01 0.01", "327 0 0 0\n",
       "Replicate groups (iReplicateGroups=2) need latinized blocks, columns or rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    std::string request = c.request;  // " / " stands for a line break
    for (size_t at; (at = request.find(" / ")) != std::string::npos;) request.replace(at, 3, "\n");
    std::ofstream(m_Dir + "/big.req") << request << "\n";
    EXPECT_EQ(Run("big.req answer.txt --log-option 1"), 1);
    EXPECT_EQ(File("answer.txt"), c.answer);
    EXPECT_NE(File("stdout.txt").find(c.reason), std::string::npos) << File("stdout.txt");
    EXPECT_EQ(access((m_Dir + "/Design.log").c_str(), F_OK), -1);
  }
}

TEST_F(OrvaneProgram, ABareLibraryNameIsAFileInTheWorkingDirectory) {
  ASSERT_EQ(symlink(ORVANE_LIBRARY, (m_Dir + "/here.so").c_str()), 0);
  EXPECT_EQ(Run(Example("cyclic.req") + " a.txt --library here.so"), 0) << File("stderr.txt");
  EXPECT_EQ(File("a.txt").rfind("0\t1\t0\t1\n", 0), 0u);
}

TEST_F(OrvaneProgram, AnswerMayReplaceItsOwnRequest) {
  std::string copy = "cp " + Example("cyclic.req") + " '" + m_Dir + "/same.req'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  std::ofstream(m_Dir + "/same.req", std::ios::app) << "design-logpath same.log\n";
  ASSERT_EQ(Run("same.req same.req"), 0);
  EXPECT_EQ(File("same.req").rfind("0\t1\t0\t1\n", 0), 0u);
  // The log path reported is the one the request named.
  EXPECT_NE(File("stdout.txt").find("design log: same.log\n"), std::string::npos);
  EXPECT_NE(File("same.log").find("Average efficiency factors"), std::string::npos);
}

// Every path below the folder with its content ("/" for a folder): what a
// run leaves behind.
std::map<std::string, std::string> FolderContent(const std::string& dir) {
  std::map<std::string, std::string> content;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    content[name] = entry.is_directory() ? "/" : ReadFile(entry.path().string());
  }
  return content;
}

// Requests refused at once, or a keyword line with more letters behind its
// keyword, which is skipped with a warning: a row per request with its
// status, a fragment of the reason (standard error or the echo) and what the
// run may leave besides its answer. Each row runs in a folder of its own
// that holds an empty folder "folder" and a file "file", which must stay as
// they were.
TEST_F(OrvaneProgram, RefusalsComeAtOnceAndLeaveNothingBehind) {
  const std::string cyclic = "1 0 / 7 7 3 0 0 3 / 0 0 1 / 0 0 0 / 1 / 1 / 1 / 5 / 0 0.05 0.05";
  struct Case {
    std::string request;  // " / " stands for a line break
    int status;
    const char* reason;
    std::set<std::string> left;  // files the run may leave besides its answer
  };
  const Case cases[] = {
      // The design log is tried before the search, leaving no trace.
      {cyclic + " / design-logpath no/such/x.log", 410,
       "Design log no/such/x.log cannot be created in the folder no/such: No such file or directory",
       {}},
      {cyclic + " / design-logpath folder", 410,
       "Design log folder cannot be opened for appending: Is a directory", {}},
      {cyclic + " / design-logpath file/x.log", 410,
       "Design log file/x.log cannot be created in the folder file: Not a directory", {}},
      // Negative counts.
      {"1 0 / -7 7 3 0 0 3 / 0 0 1 / 0 0 0 / 1 / 1 / 1 / 5 / 0 0.05 0.05", 3,
       "Treatments=-7 out of range, must be >=2", {}},
      {"1 0 / 7 7 3 0 0 3 / 0 0 1 / 0 0 0 / 1 / -1 / 1 / 5 / 0 0.05 0.05", 16,
       "iTreatmentFactors=-1 out of range, must be >= 0 and <= 4", {}},
      {"1 1 / 12 4 3 0 0 2 / 0 0 0 / 0 0 0 / -1 / 1 / 1 / 5 / 0 0.05 0.05", 15,
       "iReplicateGroups=-1 out of range, must be >= 0 and <= 2", {}},
      {"1 0 / 7 7 3 0 0 3 / 0 0 1 / 0 0 0 / 1 / 1 / -3 / 5 / 0 0.05 0.05", 18,
       "TreatmentGroups=-3 out of range", {}},
      // A keyword is a whole word: these lines are warned about and skipped,
      // so the log goes to Design.log and the weights keep their defaults.
      {cyclic + " / design-logpathfoo.log", 800,
       "line 10: unknown keyword 'design-logpathfoo.log' ignored", {"Design.log"}},
      {cyclic + " / seed-annealing7", 800, "line 10: unknown keyword 'seed-annealing7' ignored",
       {"Design.log"}},
      {cyclic + " / weightsX 1 1 1 1 1", 800, "line 10: unknown keyword 'weightsX' ignored",
       {"Design.log"}},
      // Cyclic designs of one replicate, as a block design and as the first
      // stage of a row-column design: never connected.
      {"1 0 / 6 3 2 0 0 1 / 0 0 1 / 0 0 0 / 1 / 1 / 1 / 5 / 0 0.05 0.05", 30,
       "A non-resolvable block design of 6 treatments in 3 blocks of 2 can never be connected", {}},
      {"0 0 / 6 0 0 2 3 1 / 1 0 1 / 0 0 0 / 1 / 1 / 1 / 5 / 0 0.05 0.05", 30,
       "A non-resolvable block design of 6 treatments in 3 blocks of 2 can never be connected", {}},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string dir = m_Dir + "/row" + std::to_string(++row);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
    std::ofstream(dir + "/file") << "kept\n";
    std::string request = c.request;
    for (size_t at; (at = request.find(" / ")) != std::string::npos;) request.replace(at, 3, "\n");
    std::ofstream(dir + "/r.req") << request << "\n";
    const std::map<std::string, std::string> before = FolderContent(dir);

    const std::string cmd = "cd '" + dir + "' && '" ORVANE_PROGRAM
                            "' r.req answer.txt --log-option 1 > out.txt 2> err.txt";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, c.status == 800 ? 0 : 1);
    const std::string out = ReadFile(dir + "/out.txt"), err = ReadFile(dir + "/err.txt");
    const std::string statusLine =
        "status: " + std::to_string(c.status) + (c.status == 800 ? " (design generated)\n" : "\n");
    EXPECT_NE(out.find(statusLine), std::string::npos) << out;
    EXPECT_NE((out + err).find(c.reason), std::string::npos) << out << err;
    if (c.status == 800) {
      EXPECT_EQ(ReadFile(dir + "/answer.txt").rfind("0\t1\t0\t1\n", 0), 0u);
    } else {
      EXPECT_EQ(ReadFile(dir + "/answer.txt"), std::to_string(c.status) + " 0 0 0\n");
    }
    std::map<std::string, std::string> after = FolderContent(dir);
    for (const char* run : {"answer.txt", "out.txt", "err.txt"}) after.erase(run);
    for (const std::string& name : c.left) EXPECT_EQ(after.erase(name), 1u) << name;
    EXPECT_EQ(after, before);
  }
}

// Interactive mode lifts the time limit; this design cannot reach its bound.
constexpr char kUnlimitedSearch[] =
    "1 0\n40 40 6 0 0 6\n0 0 1\n0 0 0\n1\n1\n1\n5\n1 0.01 0.01\nactivateinteractivemode 1\n";

// The progress lines the shown run window has written below its header. A
// record is stored after its line is shown (the line's message pump may
// take a stop first), so a second line means the first design is kept.
int ProgressLines(const std::string& err) {
  const size_t header = err.find("   value % bound");
  if (header == std::string::npos) return 0;
  int lines = -1;
  for (size_t at = err.find('\n', header); at != std::string::npos; at = err.find('\n', at + 1)) {
    ++lines;
  }
  return lines;
}

bool SearchHasADesign(const std::string& err) { return ProgressLines(err) >= 2; }

// The text a run window shows once it has taken a Ctrl-C.
bool InterruptTaken(const std::string& err) {
  return err.find("Do you want to stop?") != std::string::npos;
}

// orvane running on the request open.req in the working directory, its
// answer open.txt, with its standard error on a pipe. The test waits on the
// program's own output (blocking reads) and on its end, never on the clock;
// a CPU-time limit ends a program that hangs, so a hang fails the test.
class RunningOrvane {
 public:
  RunningOrvane(const std::string& dir, const std::string& request,
                const std::vector<std::string>& environment = {})
      : dir_(dir) {
    std::ofstream(dir + "/open.req") << request;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      if (chdir(dir.c_str()) != 0) _exit(126);
      const rlimit cpu{60, 60};
      setrlimit(RLIMIT_CPU, &cpu);
      for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
      const int in = open("/dev/null", O_RDONLY);
      const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(fds[1], 2);
      execl(ORVANE_PROGRAM, "orvane", "open.req", "open.txt", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    err_ = fds[0];
  }
  ~RunningOrvane() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Finish();
    }
  }

  // Reads standard error until holds(the text so far) is true; false when
  // the program closed it first.
  bool ReadUntil(const std::function<bool(const std::string&)>& holds) {
    while (!holds(text_)) {
      if (!ReadSome()) return false;
    }
    return true;
  }
  void Signal(int signal) { kill(pid_, signal); }
  // Reads standard error to its end, keeps it in stderr.txt and collects the
  // program: its exit status, or 128 + the signal that ended it.
  int Finish() {
    while (ReadSome()) {
    }
    std::ofstream(dir_ + "/stderr.txt") << text_;
    int status = 0;
    while (pid_ > 0 && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  bool ReadSome() {
    if (err_ < 0) return false;
    char buffer[4096];
    ssize_t n;
    while ((n = read(err_, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    if (n <= 0) {
      close(err_);
      err_ = -1;
      return false;
    }
    text_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  std::string dir_;
  pid_t pid_ = -1;
  int err_ = -1;
  std::string text_;
};

// Starts orvane on the request, sends the signals once ready(standard error
// so far) holds (a search has recorded a design, by default), each later one
// once the window has taken the first, and returns how the program ended:
// its exit status, or 128 + the signal that ended it (-1 when it ended
// before it got ready).
int SignalRun(const std::string& dir, const std::string& request, std::vector<int> signals,
              std::function<bool(const std::string&)> ready = SearchHasADesign) {
  RunningOrvane program(dir, request);
  if (!program.ReadUntil(ready)) {
    program.Finish();
    return -1;
  }
  for (size_t i = 0; i < signals.size(); ++i) {
    if (i > 0) program.ReadUntil(InterruptTaken);
    program.Signal(signals[i]);
  }
  return program.Finish();
}

// Ctrl-C once, or twice in quick succession (the repeat sent once the first
// has been taken, as timeout's second kill comes).
int InterruptRun(const std::string& dir, const std::string& request, int signals = 1) {
  return SignalRun(dir, request, std::vector<int>(static_cast<size_t>(signals), SIGINT));
}

// Files in the folder whose names start with ".open.txt." (the temporary answer).
int TemporaryAnswers(const std::string& dir) {
  const std::string cmd = "ls -A '" + dir + "' | grep -c '^\\.open\\.txt\\.' > '" + dir + "/count.txt'";
  if (std::system(cmd.c_str()) == -1) return -1;
  return std::atoi(ReadFile(dir + "/count.txt").c_str());
}

TEST_F(OrvaneProgram, CtrlCStopsAnUnlimitedSearchWhichKeepsItsDesign) {
  // One Ctrl-C, and one delivered twice at once as timeout -s INT does.
  for (int signals : {1, 2}) {
    SCOPED_TRACE(signals);
    ASSERT_EQ(InterruptRun(m_Dir, kUnlimitedSearch, signals), 0) << File("stderr.txt");
    EXPECT_NE(File("stdout.txt").find("interrupted: the search kept its best design"),
              std::string::npos);
    std::vector<int> header;
    std::vector<int> values = AnswerValues(File("open.txt"), header);
    ASSERT_EQ(values.size(), 3u * 240);
    std::vector<int> replication(41, 0);
    for (int p = 0; p < 240; ++p) {
      ASSERT_GE(values[p], 1);
      ASSERT_LE(values[p], 40);
      ++replication[values[p]];
    }
    for (int t = 1; t <= 40; ++t) EXPECT_EQ(replication[t], 6) << "treatment " << t;
  }
}

// One Ctrl-C ends a two-stage run (resolvable row-column, in interactive
// mode, where no stage has a time limit): the stage it reaches keeps its
// design and no later stage runs, so the program ends.
TEST_F(OrvaneProgram, CtrlCEndsEveryStageOfATwoStageRun) {
  const std::string request =
      "0 1\n12 4 3 3 4 3\n1 1 0\n0 0 0\n1\n1\n1\n5\n1 0.5 0.5\nactivateinteractivemode 1\n";
  ASSERT_EQ(InterruptRun(m_Dir, request), 0) << File("stderr.txt");
  EXPECT_NE(File("stdout.txt").find("interrupted: the search kept its best design"), std::string::npos)
      << File("stdout.txt");
  // Treatments, replicates, rows and columns of 36 plots: every treatment
  // once in each of the 3 replicates.
  std::vector<int> header;
  const std::vector<int> values = AnswerValues(File("open.txt"), header);
  ASSERT_EQ(values.size(), 4u * 36);
  std::set<std::pair<int, int>> seen;
  for (int p = 0; p < 36; ++p) {
    ASSERT_GE(values[p], 1);
    ASSERT_LE(values[p], 12);
    EXPECT_TRUE(seen.insert({values[36 + p], values[p]}).second) << "plot " << p;
  }
  EXPECT_EQ(seen.size(), 36u);
}

// A Ctrl-C after the search, while the design log recounts the efficiency
// factor of blocks of two sizes (1001 treatments: a recount that outlasts
// the signal's way), ends only the recount: the design is written, its log
// gives the search's figure, and the program says what was stopped. The
// cue is the run window's title, set again once its search has ended. The
// search must record a design within its limit: 3 seconds, or 12 in a
// sanitized build, whose set-up alone takes some 3 seconds.
TEST_F(OrvaneProgram, CtrlCDuringTheLogsRecountSaysWhatItStopped) {
  const auto searchEnded = [](const std::string& err) {
    return err.find("Unequal Block design [1001,2,2]") != std::string::npos;
  };
#if defined(__SANITIZE_ADDRESS__)
  const std::string limits = "0.2 0.2";
#else
  const std::string limits = "0.05 0.05";
#endif
  ASSERT_EQ(SignalRun(m_Dir, "1 1\n1001 501 2 0 0 2\n0 0 0\n0 0 0\n1\n1\n1\n5\n1 " + limits + "\n",
                      {SIGINT}, searchEnded),
            0)
      << File("stderr.txt");
  const std::string out = File("stdout.txt");
  EXPECT_NE(out.find("interrupted: the search had already ended; the Ctrl-C stopped only the design log's "
                     "recount of the efficiency factor (the log gives the search's figure); its design was "
                     "written"),
            std::string::npos)
      << out;
  EXPECT_NE(File("Design.log").find("\nRecount stopped: the Block line is the search's own figure\n"),
            std::string::npos);
}

TEST_F(OrvaneProgram, CtrlCOnARunThatEndsWithoutADesignSaysSo) {
  // The stopped search keeps a design, but the log's folder, there when the
  // run began, is gone by the time the log is written.
  const std::string logs = m_Dir + "/logs";
  ASSERT_EQ(mkdir(logs.c_str(), 0755), 0);
  const auto designThenNoFolder = [&logs](const std::string& err) {
    return SearchHasADesign(err) && rmdir(logs.c_str()) == 0;
  };
  ASSERT_EQ(SignalRun(m_Dir, std::string(kUnlimitedSearch) + "design-logpath logs/x.log\n", {SIGINT},
                      designThenNoFolder),
            1)
      << File("stderr.txt");
  const std::string out = File("stdout.txt");
  EXPECT_NE(out.find("\nstatus: 30\n"), std::string::npos) << out;
  EXPECT_NE(out.find("interrupted: the run ended without a design"), std::string::npos) << out;
  EXPECT_EQ(out.find("kept its best design"), std::string::npos) << out;
  EXPECT_EQ(File("open.txt"), "30 0 0 0\n");
}

// Every signal that ends the program removes the temporary answer file first
// (a second Ctrl-C takes the same way out).
TEST_F(OrvaneProgram, SignalsThatEndTheProgramLeaveNoTemporaryAnswer) {
  for (int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(signal);
    EXPECT_EQ(SignalRun(m_Dir, kUnlimitedSearch, {signal}), 128 + signal) << File("stderr.txt");
    EXPECT_EQ(TemporaryAnswers(m_Dir), 0);
    EXPECT_EQ(access((m_Dir + "/open.txt").c_str(), F_OK), -1);
  }
}

// An answer past the file-size limit (ulimit -f, as a full quota): SIGXFSZ
// does not end the program; the write fails with its status (405) and
// leaves no file.
TEST_F(OrvaneProgram, AnAnswerPastTheFileSizeLimitFailsWithItsStatus) {
  // 20 treatments in 20 complete blocks: the optimum at once, an answer of
  // about 5,000 bytes; the design log goes where the limit does not apply.
  std::ofstream(m_Dir + "/big.req") << "1 0 20 20 20 0 0 20 0 0 1 0 0 0 1 1 1 5 0 1 1\n"
                                    << "design-logpath /dev/null\n";
  const std::string cmd = "cd '" + m_Dir + "' && ulimit -f 2 && '" ORVANE_PROGRAM
                          "' big.req open.txt > stdout.txt 2> stderr.txt";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc)) << File("stderr.txt");
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_NE(File("stdout.txt").find("status: 405\nanswer open.txt could not be created or written: File too large\n"),
            std::string::npos)
      << File("stdout.txt");
  EXPECT_EQ(access((m_Dir + "/open.txt").c_str(), F_OK), -1);
  EXPECT_EQ(TemporaryAnswers(m_Dir), 0);
  // Within the limit the same request is answered.
  ASSERT_EQ(Run("big.req open.txt"), 0) << File("stderr.txt");
  EXPECT_GT(File("open.txt").size(), 2048u);
}

// A Ctrl-C after the search, while the design log and the listing are being
// written, ends the writing at once: status 409, no log, a failure answer.
TEST_F(OrvaneProgram, CtrlCWhileTheDesignIsWrittenEndsTheWriting) {
  // 800 treatments in 800 complete blocks: the search ends at once at its
  // bound, then the 640,000 plots are written.
  const std::string request = "1 0 800 800 800 0 0 800 0 0 1 0 0 0 1 1 1 5 1 1 1\n";
  // The design log's date line reads the time zone, here a FIFO: the program
  // waits on it inside the writing until the test opens the other end, and
  // takes the Ctrl-C there.
  const std::string zone = m_Dir + "/zone";
  ASSERT_EQ(mkfifo(zone.c_str(), 0600), 0);
  RunningOrvane program(m_Dir, request, {"TZ=:" + zone});
  ASSERT_TRUE(program.ReadUntil([](const std::string& err) {
    return err.find("Status: Optimum") != std::string::npos;
  })) << program.Finish();
  const int writer = open(zone.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  program.Signal(SIGINT);
  close(writer);
  EXPECT_EQ(program.Finish(), 1) << File("stderr.txt");
  EXPECT_EQ(File("open.txt"), "409 0 0 0\n");
  EXPECT_NE(File("stdout.txt").find("interrupted: the design was found but not written"),
            std::string::npos)
      << File("stdout.txt");
  EXPECT_EQ(access((m_Dir + "/Design.log").c_str(), F_OK), -1);
  EXPECT_EQ(TemporaryAnswers(m_Dir), 0);
}

// The crossover mode as a user runs it: the shipped evaluation request, a
// refused record, a mistyped keyword.
TEST_F(OrvaneProgram, CrossoverRequestIsEvaluated) {
  ASSERT_EQ(Run("--crossover " + Example("crossover_evaluate.req") + " eff.txt"), 0) << File("stderr.txt");
  EXPECT_EQ(File("eff.txt"), "Direct 0.800000\nCarryover 0.666667\n");
  EXPECT_EQ(File("stdout.txt"), File("eff.txt"));
}

// A search as a user runs it: the shipped Williams request (its time limit
// cut to 1.2 s), the design file, the efficiency lines and the report.
TEST_F(OrvaneProgram, CrossoverSearchWritesDesignAndReport) {
  std::ifstream example(ORVANE_EXAMPLES "/crossover_williams3.req");
  std::stringstream request;
  request << example.rdbuf() << "time-limit 0.02\n";
  std::ofstream(m_Dir + "/williams.req") << request.str();
  ASSERT_EQ(Run("--crossover williams.req design.txt"), 0) << File("stderr.txt");
  EXPECT_EQ(File("stdout.txt"),
            "design: design.txt\nreport: design.txt.report\nDirect 0.800000\nCarryover 0.666667\n");
  // 3 lines of 6 labels: every subject a permutation of 1..3, every period
  // each treatment twice.
  std::istringstream design(File("design.txt"));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(design, line);) {
    std::istringstream words(line);
    rows.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
  }
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    std::vector<std::string> sorted = row;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"1", "1", "2", "2", "3", "3"}));
  }
  for (int s = 0; s < 6; ++s) {
    std::string subject = rows[0][s] + rows[1][s] + rows[2][s];
    std::sort(subject.begin(), subject.end());
    EXPECT_EQ(subject, "123");
  }
  // The report: the Williams report with this run's subjects and time.
  std::string report = File("design.txt.report");
  const size_t time = report.find("Time generated: ");
  ASSERT_NE(time, std::string::npos);
  report.replace(time + 16, report.find('\n', time) - time - 16, "<masked>");
  std::string table;
  for (int j = 0; j < 3; ++j) {
    table += "   " + std::to_string(j + 1) + "   |";
    for (const std::string& label : rows[j]) table += "   " + label;
    table += "\n";
  }
  const std::string expected =
      "                   OrvXover output\nTime generated: <masked>\n\nModel\n     Additive\n     Uncorrelated\n"
      "     Subjects optimization\n     Periods optimization\n\nDesign Parameters\n     Treatments   3\n"
      "     Periods      3\n     Subjects     6\n\nRandom number seed for design generation = 12345\n\n"
      "Efficiency factors:                         (Weights)\n"
      "     Direct effects       =   0.800000      ( 0.900)\n"
      "     Carryover effects    =   0.666667      ( 0.100)\n\nCrossover Design:\n\n\n"
      "       ------------------------\n subject   1   2   3   4   5   6\n period+------------------------\n" +
      table + "\nPairwise variances (Direct effects)\n\n  0.417  0.417\n         0.417\n\n\n";
  EXPECT_EQ(report, expected);
}

// A design a search wrote, evaluated: the evaluation repeats the search's
// efficiency lines (no self carry-over, where the search ends in designs
// in which no treatment follows itself; factorial treatments under the
// interaction model, whose tables read the adjusted direct and carry-over
// effects and have no interaction group).
TEST_F(OrvaneProgram, CrossoverEvaluationRepeatsTheSearchsLines) {
  struct Case {
    const char* name;
    const char* request;
    std::vector<int> levels;  // factorial labels "(a,b)" when not empty
  };
  const Case cases[] = {
      {"no self carry-over", "treatments 3\nperiods 3\nsubjects 6\ncarryover-model 6\nseed 1\n", {}},
      {"2 x 2 factorial, interaction", "treatments 4\nperiods 4\nsubjects 8\ncarryover-model 2\nfactors 2 2\n", {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(m_Dir + "/search.req") << c.request << "time-limit 0.01\n";
    ASSERT_EQ(Run("--crossover search.req design.txt"), 0) << File("stderr.txt");
    const std::string out = File("stdout.txt");
    const size_t report = out.find("report: ");
    ASSERT_NE(report, std::string::npos) << out;
    const std::string lines = out.substr(out.find('\n', report) + 1);
    EXPECT_EQ(lines.find("Interaction"), std::string::npos) << lines;
    // The design's labels as treatments 1..T.
    std::string design;
    std::istringstream rows(File("design.txt"));
    for (std::string row; std::getline(rows, row);) {
      std::istringstream labels(row);
      for (std::string label; labels >> label;) {
        int treatment = 0;
        if (c.levels.empty()) {
          treatment = std::stoi(label);
        } else {
          for (size_t f = 0, at = 1; f < c.levels.size(); ++f, at = label.find(',', at) + 1)
            treatment = treatment * c.levels[f] + std::stoi(label.substr(at)) - 1;
          treatment += 1;
        }
        design += std::to_string(treatment) + " ";
      }
      design += "\n";
    }
    std::ofstream(m_Dir + "/evaluate.req") << c.request << "design\n" << design;
    ASSERT_EQ(Run("--crossover evaluate.req eff.txt"), 0) << File("stderr.txt");
    EXPECT_EQ(File("eff.txt"), lines);
  }
}

// A search whose work tables pass the library's cap is refused before
// orvane sizes its label table for it: under an address-space limit far
// below the 2 GB of labels of 4 periods of 25,000,000 subjects, the
// refusal is the library's.
TEST_F(OrvaneProgram, CrossoverSearchPastTheMemoryCapIsRefusedBeforeTheLabels) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address sanitizer needs more address space than the limit";
#endif
  std::ofstream(m_Dir + "/big.req") << "treatments 4\nperiods 4\nsubjects 25000000\n";
  const std::string cmd = "cd '" + m_Dir + "' && ulimit -v 600000 && '" ORVANE_PROGRAM
                          "' --crossover big.req out.txt > stdout.txt 2> stderr.txt";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
  const std::string err = File("stderr.txt");
  EXPECT_NE(err.find("orvane: Not enough memory to run this design (work tables of "), std::string::npos) << err;
  EXPECT_EQ(err.find("too large for its labels"), std::string::npos) << err;
  EXPECT_EQ(access((m_Dir + "/out.txt").c_str(), F_OK), -1);
}

// An output file or a report that cannot be written is found before the
// work, with the system's reason, and leaves nothing behind: an output
// refused at once (exit 1), a report warned about at once while the search
// still gives its design, which stdout names without the report. A request
// with a fixed period and no start-design file shows the order: the search
// would end at once on the missing file, so a refusal or warning that comes
// first came before the search; an evaluation would print its efficiency
// lines.
TEST_F(OrvaneProgram, CrossoverFilesThatCannotBeWrittenAreFoundBeforeTheWork) {
  const std::string williams = "treatments 3\nperiods 3\nsubjects 6\ncarryover-model 1\ntime-limit 0.01\n";
  const std::string noStart = williams + "fixed-periods 1\n";
  const std::string evaluation = williams + "design\n1 2 3 1 2 3\n2 3 1 3 1 2\n3 1 2 2 3 1\n";
  const char* const kStartMissing = "Warning: Cannot open file design.des\n";
  struct Case {
    const char* name;
    std::string request;
    const char* output;
    int status;
    std::string stderrStart;          // the first line(s) of standard error
    const char* stderrNext;           // what follows them (null: nothing may)
    std::string stdoutText;           // the whole of standard output
    std::vector<std::string> written; // files the run leaves beside the request
  };
  const Case cases[] = {
      {"output in a missing folder", noStart, "no/such/out.txt", 1,
       "orvane: Output no/such/out.txt cannot be created in the folder no/such: No such file or directory\n",
       nullptr, "", {}},
      {"output under a file", noStart, "file.txt/out.txt", 1,
       "orvane: Output file.txt/out.txt cannot be created in the folder file.txt: Not a directory\n", nullptr, "",
       {}},
      {"output is a folder", noStart, "folder", 1, "orvane: Output folder cannot be opened for writing: Is a directory\n",
       nullptr, "", {}},
      {"evaluation's output in a missing folder", evaluation, "no/such/eff.txt", 1,
       "orvane: Output no/such/eff.txt cannot be created in the folder no/such: No such file or directory\n",
       nullptr, "", {}},
      {"report in a missing folder, warned before the search", noStart + "report-path no/such/r.txt\n", "out.txt", 1,
       "Warning: Report no/such/r.txt cannot be created in the folder no/such: No such file or directory; the "
       "design is searched without it\n",
       kStartMissing, "", {}},
      {"report in a missing folder, the design kept", williams + "report-path no/such/r.txt\n", "out.txt", 0,
       "Warning: Report no/such/r.txt cannot be created in the folder no/such: No such file or directory; the "
       "design is searched without it\n",
       nullptr, "design: out.txt\nDirect 0.800000\nCarryover 0.666667\n", {"out.txt"}},
      {"report is a folder", williams + "report-path folder\n", "out.txt", 0,
       "Warning: Report folder cannot be opened for writing: Is a directory; the design is searched without it\n",
       nullptr, "design: out.txt\nDirect 0.800000\nCarryover 0.666667\n", {"out.txt"}},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_Dir);
    fs::create_directories(m_Dir + "/folder");
    std::ofstream(m_Dir + "/file.txt") << "kept\n";
    std::ofstream(m_Dir + "/request.req") << c.request;
    EXPECT_EQ(Run("--crossover request.req " + std::string(c.output)), c.status);
    const std::string err = File("stderr.txt");
    EXPECT_EQ(err.substr(0, c.stderrStart.size()), c.stderrStart) << err;
    if (c.stderrNext)
      EXPECT_EQ(err.compare(c.stderrStart.size(), std::strlen(c.stderrNext), c.stderrNext), 0) << err;
    else
      EXPECT_EQ(err.size(), c.stderrStart.size()) << err;
    EXPECT_EQ(File("stdout.txt"), c.stdoutText);
    // Nothing left behind: no output, no report, no probe file.
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(m_Dir))
      left.insert(entry.path().lexically_relative(m_Dir).string());
    std::set<std::string> expected = {"folder", "file.txt", "request.req", "stdout.txt", "stderr.txt"};
    expected.insert(c.written.begin(), c.written.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(ReadFile(m_Dir + "/file.txt"), "kept\n");
  }
}

TEST_F(OrvaneProgram, CrossoverRequestRefusalsEndWithStatusOne) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"treatments 51\nperiods 2\nsubjects 2\ndesign\n1 2\n2 1\n",
       "orvane: NumberOfTreatments=51 out of range, must be 1 to 50\n"},
      {"treatments 3\nperiods 3\nsubjects 6\ntreatmnts 4\n",
       "orvane: crossover request line 4: unknown keyword 'treatmnts'\n"},
      {"treatments 3\nperiods 3\nsubjects 6\ncorrelation 2 1.5\ndesign\n1 2 3 1 2 3\n2 3 1 3 1 2\n3 1 2 2 3 1\n",
       "orvane: CorrelationParameter=1.5 out of range, must lie strictly between -1 and 1\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(m_Dir + "/bad.req") << c.text;
    EXPECT_EQ(Run("--crossover bad.req out.txt"), 1);
    EXPECT_EQ(File("stderr.txt"), c.reason);
  }
  EXPECT_EQ(Run("--crossover missing.req out.txt"), 1);
  EXPECT_EQ(File("stderr.txt"), "orvane: cannot read crossover request missing.req\n");
  // A search the check refuses writes neither a design nor a report.
  std::ofstream(m_Dir + "/refused.req") << "treatments 3\nperiods 3\nsubjects 6\nperiods-optimization 1\n";
  EXPECT_EQ(Run("--crossover refused.req out.txt"), 1);
  EXPECT_NE(File("stderr.txt").find(
                "orvane: Period optimisation can only be done in conjunction with subject optimisation\n"),
            std::string::npos)
      << File("stderr.txt");
  EXPECT_EQ(access((m_Dir + "/out.txt").c_str(), F_OK), -1);
  EXPECT_EQ(access((m_Dir + "/out.txt.report").c_str(), F_OK), -1);
  EXPECT_EQ(Run("--crossover --log-option 1 a.req out.txt"), 2);
}

}  // namespace
