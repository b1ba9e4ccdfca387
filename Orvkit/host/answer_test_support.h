#pragma once
// Reading an answer file back into a design, and the efficiency factors a
// statistician recomputes from it, for the host program's tests: the
// answer's columns alone give every plot's treatment (or factor levels),
// replicate and position, and the figures here come from dense information
// matrices, independent of the library's arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frame/numeric/contiguity_test_support.h"
#include "rowcol/rowcol_test_support.h"

namespace answertest {

// The whitespace-separated values of an answer after its status line; "*" is 0.
inline std::vector<int> AnswerValues(const std::string& answer, std::vector<int>& header) {
  std::istringstream in(answer);
  std::vector<int> values;
  std::string token;
  while (in >> token) {
    int v = token == "*" ? 0 : std::stoi(token);
    if (header.size() < 4) {
      header.push_back(v);
    } else {
      values.push_back(v);
    }
  }
  return values;
}

// One plot of an answer: its treatment (1-based, 0 for an empty plot), its
// factor levels (factorial answers), nested group (nested answers),
// replicate (1 when the answer has none), block and plot of a block design
// or row and column of a row-column design.
struct AnswerPlot {
  int treatment = 0;
  std::vector<int> levels;
  int group = 0;
  int replicate = 1;
  int line = 0;      // block of a block design, row of a row-column design
  int position = 0;  // plot within the block, or column
};

struct AnswerDesign {
  bool block = false;
  int resolvable = 0;
  int factors = 1;
  std::vector<AnswerPlot> plots;
};

// The answer's columns, in the order the answer writes them: the nested
// group of every plot (nested designs only), the treatment or, for a
// factorial design, one column of levels per factor (first factor slowest in
// the treatment number), the replicate (resolvable and partially replicated
// designs), then block and plot, or row and column. False when the counts do
// not divide.
inline bool ReadAnswer(const std::string& answer, bool nested, const std::vector<int>& levels,
                       AnswerDesign* design) {
  std::vector<int> header;
  const std::vector<int> values = AnswerValues(answer, header);
  if (header.size() < 4 || header[0] != 0) return false;
  design->block = header[1] == 1;
  design->resolvable = header[2];
  design->factors = std::max(header[3], 1);
  const int F = design->factors;
  const int columns = (nested ? 1 : 0) + F + (design->resolvable ? 1 : 0) + 2;
  if (values.empty() || values.size() % columns != 0) return false;
  const size_t n = values.size() / columns;
  design->plots.assign(n, AnswerPlot());
  for (size_t q = 0; q < n; ++q) {
    AnswerPlot& plot = design->plots[q];
    size_t column = 0;
    if (nested) plot.group = values[column++ * n + q];
    if (F > 1) {
      int t = 0;
      bool empty = false;
      for (int f = 0; f < F; ++f) {
        const int level = values[column++ * n + q];
        plot.levels.push_back(level);
        empty = empty || level < 1;
        t = t * levels[static_cast<size_t>(f)] + level - 1;
      }
      plot.treatment = empty ? 0 : t + 1;
    } else {
      plot.treatment = values[column++ * n + q];
    }
    if (design->resolvable) plot.replicate = values[column++ * n + q];
    plot.line = values[column++ * n + q];
    plot.position = values[column++ * n + q];
  }
  return true;
}

// Lines of the answer's plots keyed by replicate and a plot's coordinate,
// each the 0-based treatments of its non-empty plots.
inline orv::designtest::Lines LinesBy(const AnswerDesign& d, const std::function<int(const AnswerPlot&)>& key) {
  std::map<std::pair<int, int>, std::vector<int>> lines;
  for (const AnswerPlot& p : d.plots)
    if (p.treatment > 0) lines[{p.replicate, key(p)}].push_back(p.treatment - 1);
  orv::designtest::Lines out;
  for (auto& [where, line] : lines) out.push_back(std::move(line));
  return out;
}

// The spatial variance models of n plots along a line, written out here
// from their definitions: linear variance (0), integer (1), second
// differences (2), exponential with decay rho (3).
inline std::vector<std::vector<double>> SpatialModel(int type, int n, double rho) {
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int lo = std::min(i, j), hi = std::max(i, j), d = hi - lo;
      switch (type) {
        case 0:
          m[i][j] = 6.0 / (n * (n * n - 1.0)) * (lo * (lo + 1) / 2 + (n - 1 - hi) * (n - hi) / 2);
          break;
        case 1:
          m[i][j] = i != j ? (n - d) / (n * (n - 1.0))
                           : (i * (i + 1) + n * (n - 1) / 2 - n * i) / (n * (n - 1.0));
          break;
        case 2:
          m[i][j] = d == 1 ? 0.25 : i != j ? 0.0 : (i == 0 || i == n - 1) ? 0.75 : 0.5;
          break;
        case 3: {
          double S = 0.0;
          for (int l = 0; l < n; ++l) S += std::pow(rho, l);
          m[i][j] = std::pow(rho, d) / S;
          break;
        }
      }
    }
  if (type == 3)
    for (int i = 0; i < n; ++i) {
      double others = 0.0;
      for (int j = 0; j < n; ++j)
        if (j != i) others += m[i][j];
      m[i][i] = 1.0 - others;
    }
  return m;
}

// The average efficiency factor (v - 1) / (r tr C+) under a spatial model:
// C = r I - Q, Q[x][y] = the sum over the plot pairs of each replicate
// holding x and y of W(plot, plot'); treatments 1..v. plots[q] lists the
// plots of replicate q as (treatment, row, column), W their weight.
inline double SpatialEfficiency(int v, int r, const std::vector<std::vector<std::array<int, 3>>>& plots,
                                const std::function<double(int, int, int, int)>& W) {
  std::vector<std::vector<double>> c(v, std::vector<double>(v, 1.0 / v));
  for (int x = 0; x < v; ++x) c[x][x] += r;
  for (const auto& replicate : plots)
    for (const auto& a : replicate)
      for (const auto& b : replicate) c[a[0] - 1][b[0] - 1] -= W(a[1], a[2], b[1], b[2]);
  EXPECT_TRUE(orv::designtest::InvertDense(&c));
  double trace = 0.0;
  for (int i = 0; i < v; ++i) trace += c[i][i];
  return (v - 1) / (r * (trace - 1.0));
}

// The efficiency factors of the main effects and the interaction of a
// two-factor design (l1 x l2 treatments, t = a1 l2 + a2) in a design whose
// lines (blocks, or rows and columns) are given: Eff = df / (r tr(P M)),
// M = (C + J)^-1 and P the Kronecker projectors (I - J/l1) x J/l2,
// J/l1 x (I - J/l2) and (I - J/l1) x (I - J/l2).
inline std::vector<double> TwoFactorEfficiencies(int l1, int l2, int r, const orv::designtest::Lines& rows,
                                                 const orv::designtest::Lines& columns) {
  const int v = l1 * l2;
  std::vector<std::vector<double>> c(v, std::vector<double>(v, 0.0));
  for (int t = 0; t < v; ++t) c[t][t] = r;
  for (const auto* set : {&rows, &columns})
    for (const auto& line : *set)
      for (int x : line)
        for (int y : line) c[x][y] -= 1.0 / line.size();
  const double both = (!rows.empty() && !columns.empty()) ? static_cast<double>(r) / v : 0.0;
  for (auto& row : c)
    for (double& x : row) x += both + 1.0;
  EXPECT_TRUE(orv::designtest::InvertDense(&c));
  auto centre = [](int l, int i, int j) { return (i == j ? 1.0 : 0.0) - 1.0 / l; };
  auto mean = [](int l, int, int) { return 1.0 / l; };
  std::vector<double> eff;
  for (int e = 0; e < 3; ++e) {
    double trace = 0.0;
    for (int s = 0; s < v; ++s)
      for (int t = 0; t < v; ++t) {
        const int a1 = s / l2, a2 = s % l2, b1 = t / l2, b2 = t % l2;
        const double p = (e == 1 ? mean(l1, a1, b1) : centre(l1, a1, b1)) *
                         (e == 0 ? mean(l2, a2, b2) : centre(l2, a2, b2));
        trace += p * c[t][s];
      }
    const int df = e == 0 ? l1 - 1 : e == 1 ? l2 - 1 : (l1 - 1) * (l2 - 1);
    eff.push_back(df / (r * trace));
  }
  return eff;
}

// The logged efficiency factor and bound of a line of the design log.
inline std::pair<double, double> Logged(const std::string& log, const std::string& line) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(log, m, std::regex(line + R"(\s+([0-9.]+)\s+\(([0-9.]+)\))")))
      << log;
  return m.empty() ? std::pair{0.0, 0.0} : std::pair{std::stod(m[1]), std::stod(m[2])};
}

// The printed figures have six decimals.
constexpr double kPrinted = 5.01e-7;

// Sum over the long groups and the contiguous groups of lines (columns or
// blocks, or rows) of the squared treatment counts, and the least that sum
// can be. lineOf gives a plot's line, lengthOf its place along the line.
inline void ExpectLeastContiguity(const AnswerDesign& d, int v, int perGroup, bool longColumns,
                                  const std::vector<int>& longGroups, int AnswerPlot::*lineOf,
                                  int AnswerPlot::*lengthOf) {
  if (perGroup < 1) return;
  // Long column groups are consecutive printed replicates; long row groups
  // take the i-th replicate of each long column group.
  std::vector<int> longOf(1, 0), slotOf(1, 0), longRowSizes;
  for (size_t g = 0; g < longGroups.size(); ++g)
    for (int i = 0; i < longGroups[g]; ++i) {
      longOf.push_back(static_cast<int>(g));
      slotOf.push_back(i);
      if (static_cast<int>(longRowSizes.size()) <= i) longRowSizes.push_back(0);
      ++longRowSizes[static_cast<size_t>(i)];
    }
  const std::vector<int>& sizes = longColumns ? longGroups : longRowSizes;
  int lines = 0, length = 0;
  for (const AnswerPlot& p : d.plots) {
    lines = std::max(lines, p.*lineOf);
    length = std::max(length, p.*lengthOf);
  }
  const int groups = (lines + perGroup - 1) / perGroup;
  std::vector<std::vector<std::vector<int>>> counts(
      sizes.size(), std::vector<std::vector<int>>(static_cast<size_t>(groups), std::vector<int>(v, 0)));
  for (const AnswerPlot& p : d.plots) {
    if (p.treatment == 0) continue;
    const int L = (longColumns ? longOf : slotOf)[static_cast<size_t>(p.replicate)];
    ++counts[static_cast<size_t>(L)][static_cast<size_t>((p.*lineOf - 1) / perGroup)]
            [static_cast<size_t>(p.treatment - 1)];
  }
  int criterion = 0;
  for (const auto& longGroup : counts)
    for (const auto& group : longGroup)
      for (int c : group) criterion += c * c;
  EXPECT_EQ(criterion, orv::designtest::LeastContiguitySquares(v, length, lines, perGroup, sizes))
      << (longColumns ? "columns" : "rows");
}

// What the request says of the design, for reading its log: v treatments
// in r replicates, the factor levels of a factorial request, and the
// spatial model (-1: the log must name none).
struct LoggedDesign {
  int v, r;
  std::vector<int> levels;
  int spatialType = -1;
  double rho = 0.0;
};

// Every efficiency figure of the log recomputed from the answer alone, and
// never above its bound. A log of a block design for a row-column answer
// (the first stage's design of a two-stage request) reads the answer's
// columns as its blocks and prints no row or row-column figure.
inline void ExpectAnswerMatchesLog(const LoggedDesign& c, const AnswerDesign& d, const std::string& log) {
  const bool blocksAreColumns = !d.block && log.find("\n     Block design\n") != std::string::npos;
  // A partially replicated row-column design is logged by its columns alone.
  const bool columnsAlone = !d.block && log.find("\n     Partially replicated\n") != std::string::npos;
  const bool rowColumn = !d.block && !blocksAreColumns && !columnsAlone;
  // Blocks or rows, and columns, within replicates; empty plots of short
  // blocks and cut treatments left out.
  const bool columnsAreBlocks = blocksAreColumns || columnsAlone;
  const orv::designtest::Lines lines =
      LinesBy(d, [columnsAreBlocks](const AnswerPlot& p) { return columnsAreBlocks ? p.position : p.line; });
  const orv::designtest::Lines positions = LinesBy(d, [](const AnswerPlot& p) { return p.position; });
  if (!rowColumn) {
    EXPECT_EQ(log.find("\n    Row "), std::string::npos) << log;
    EXPECT_EQ(log.find("Row-Column"), std::string::npos) << log;
  }
  if (c.spatialType < 0) {
    EXPECT_EQ(log.find("Spatial"), std::string::npos) << log;
  }
  if (c.levels.size() == 2) {
    const std::vector<double> e = TwoFactorEfficiencies(c.levels[0], c.levels[1], c.r, lines,
                                                        rowColumn ? positions : orv::designtest::Lines());
    const char* labels[] = {"E1", "E2", "E12"};
    for (int j = 0; j < 3; ++j) {
      std::smatch m;
      ASSERT_TRUE(std::regex_search(log, m, std::regex(std::string(R"(\s)") + labels[j] + R"(\s+([0-9.]+))")))
          << log;
      EXPECT_NEAR(std::stod(m[1]), e[static_cast<size_t>(j)], kPrinted) << labels[j];
    }
    return;
  }
  if (rowColumn) {
    const double e[3] = {orv::designtest::StratumEfficiency(c.v, c.r, lines, positions),
                         orv::designtest::StratumEfficiency(c.v, c.r, {}, positions),
                         orv::designtest::StratumEfficiency(c.v, c.r, lines, {})};
    const char* labels[3] = {"Row-Column", "Column", "Row"};
    for (int j = 0; j < 3; ++j) {
      const auto [logged, bound] = Logged(log, std::string(R"(\n\s+)") + labels[j]);
      EXPECT_NEAR(logged, e[j], kPrinted) << labels[j];
      EXPECT_LE(e[j], bound + kPrinted) << labels[j];
    }
  } else {
    const double e = orv::designtest::BlocksEfficiencyFactor(c.v, lines);
    const auto [logged, bound] = Logged(log, columnsAlone ? R"(\n\s+Column)" : R"(\n\s+Block)");
    EXPECT_NEAR(logged, e, kPrinted);
    EXPECT_LE(e, bound + kPrinted);
  }
  if (c.spatialType < 0) return;
  // Plots of each replicate as (treatment, row, column); a block design's
  // "row" is the plot within its block, its "column" the block.
  std::vector<std::vector<std::array<int, 3>>> plots(static_cast<size_t>(c.r));
  int k = 0, s = 0;
  for (const AnswerPlot& p : d.plots) {
    const int row = rowColumn ? p.line : p.position, column = rowColumn ? p.position : p.line;
    plots[static_cast<size_t>(p.replicate - 1)].push_back({p.treatment, row - 1, column - 1});
    k = std::max(k, row);
    s = std::max(s, column);
  }
  const auto MR = SpatialModel(c.spatialType, k, c.rho);
  const auto MC = SpatialModel(c.spatialType, s, c.rho);
  const double spatial = SpatialEfficiency(c.v, c.r, plots, [&](int i, int j, int i2, int j2) {
    return rowColumn ? MR[i][i2] * MC[j][j2] : (j == j2 ? MR[i][i2] : 0.0);
  });
  const auto [logged, bound] = Logged(log, "Spatial");
  EXPECT_NEAR(logged, spatial, kPrinted);
  EXPECT_LE(spatial, bound + kPrinted);
}

}  // namespace answertest
