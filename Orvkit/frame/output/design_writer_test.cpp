#include "frame/output/design_writer.h"
#include "platform/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "frame/output/design_log.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/fatal_exit.h"
#include "platform/runtime_random.h"
#include "platform/test_hooks.h"
#include "test_support/test_files.h"

namespace orv {
namespace {

using Design = std::vector<std::vector<std::vector<int>>>;  // [replicate][row][column]

// A plot-label table shaped like the results' one: labels of F x 4 + 2 characters.
class LabelTable {
 public:
  LabelTable(int R, int J, int K, int B, int labelSize) {
    for (int a = 0; a < R; ++a) {
      std::vector<std::vector<std::vector<char*>>> reps;
      for (int j = 0; j < J; ++j) {
        std::vector<std::vector<char*>> rows;
        for (int k = 0; k < K; ++k) {
          std::vector<char*> cells;
          for (int b = 0; b < B; ++b) {
            storage_.emplace_back(static_cast<size_t>(labelSize), '\0');
            cells.push_back(storage_.back().data());
          }
          rows.push_back(cells);
        }
        reps.push_back(rows);
      }
      cells_.push_back(reps);
    }
    for (auto& reps : cells_) {
      std::vector<char***> repPointers;
      for (auto& rows : reps) {
        std::vector<char**> rowPointers;
        for (auto& cells : rows) rowPointers.push_back(cells.data());
        rowLevel_.push_back(rowPointers);
        repPointers.push_back(rowLevel_.back().data());
      }
      repLevel_.push_back(repPointers);
      top_.push_back(repLevel_.back().data());
    }
  }
  char***** table() { return top_.data(); }
  std::string at(int a, int j, int k, int b) const { return cells_[a][j][k][b]; }

 private:
  std::deque<std::vector<char>> storage_;
  std::vector<std::vector<std::vector<std::vector<char*>>>> cells_;
  std::deque<std::vector<char**>> rowLevel_;
  std::deque<std::vector<char***>> repLevel_;
  std::vector<char****> top_;
};

class DesignWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logPath_ = ::testing::TempDir() + "orv_writer_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    std::remove(logPath_.c_str());
    SetLogDateSource([] { return std::string("Thu Dec 17 04:04:45 2026\n"); });
    ClearDesignResults(g_DesignResults);
    g_UnequalBlocks = 0;
    g_DesignCut = 0;
    g_DualDesign = 0;
    g_ConcurrenceTableSize = 10;
    g_NumberOfEffects = 0;
    g_NumberOfLongRowGroups = 0;
  }
  void TearDown() override {
    ReleaseOutputDesignTables();
    SetLogDateSource(nullptr);
    std::remove(logPath_.c_str());
  }

  void PlaceDesign(const Design& d) {
    ASSERT_TRUE(AllocateOutputDesignTables(static_cast<int>(d.size()), static_cast<int>(d[0].size()),
                                           static_cast<int>(d[0][0].size()), false));
    for (size_t r = 0; r < d.size(); ++r)
      for (size_t i = 0; i < d[r].size(); ++i)
        for (size_t c = 0; c < d[r][i].size(); ++c) g_OutputDesign[r][i][c] = d[r][i][c];
  }

  DesignParameters BlockParameters(int v, int k, int b, int replicates) {
    DesignParameters p;
    p.DesignType = 0;
    p.Resolvable = 1;
    p.NumberTreatments = v;
    p.BlockSize = k;
    p.BlocksPerReplicate = b;
    p.Replicates = replicates;
    p.Replications = replicates;
    std::snprintf(p.DesignLogFile, MAXFILE, "%s", logPath_.c_str());
    g_PlotsPerReplicate = k * b;
    return p;
  }

  std::string Run(const DesignParameters& p, char***** labels = nullptr) {
    DesignWriter writer(p);
    EXPECT_TRUE(writer.WriteRandomisedDesign(labels));
    return ReadLog();
  }

  std::string ReadLog() const { return testfiles::ReadFile(logPath_); }

  std::string logPath_;
};

const char kLogHeader[] =
    "                   Orvane Logfile\n\n"
    "Date and time are: Thu Dec 17 04:04:45 2026\n\n"
    "Design properties\n";

// Two replicates of three blocks of two plots.
const Design kSmallBlockDesign = {{{0, 2, 4}, {1, 3, 5}}, {{0, 1, 3}, {2, 4, 5}}};

TEST_F(DesignWriterTest, NonRandomisedBlockDesignGolden) {
  PlaceDesign(kSmallBlockDesign);
  DesignParameters p = BlockParameters(6, 2, 3, 2);
  p.RandomisedDesign = 0;
  p.NumberOfRandomisations = 2;
  g_DesignResults.EfficiencyFactors[0] = 0.5;
  g_DesignResults.UpperBounds[0] = 0.6;
  g_ConcurrenceTableSize = 3;
  const std::string table =
      "\nNon-randomized design\n\n"
      "\n rep  1 ---------------\n"
      " block     1    2    3\n"
      " plot  +---------------\n"
      "   1   |    1    3    5\n"
      "   2   |    2    4    6\n"
      "\n rep  2 ---------------\n"
      " block     1    2    3\n"
      " plot  +---------------\n"
      "   1   |    1    2    4\n"
      "   2   |    3    5    6\n"
      "\n\n\n";
  const std::string expected = std::string(kLogHeader) +
                               "     Resolvable\n"
                               "     Block design\n"
                               "     Other design\n"
                               "     Single factor\n"
                               "\nDesign parameters\n"
                               "     Number of treatments                 =     6\n"
                               "     Number of units/block                =     2\n"
                               "     Number of replicates                 =     2\n"
                               "\nRandom number seed for design generation = 444\n"
                               "\nAverage efficiency factors (Upper bounds)"
                               "\n    Block        0.500000  (0.600000)\n"
                               "\n\nConcurrencies\n\n"
                               "Concurrence       Block\n"
                               "      0              9\n"
                               "      1              6\n" +
                               table + table;
  LabelTable labels(2, 2, 2, 3, 6);
  EXPECT_EQ(expected, Run(p, labels.table()));
  EXPECT_EQ("6", labels.at(1, 0, 1, 2));
  EXPECT_EQ("4", labels.at(1, 1, 0, 2));
  EXPECT_EQ(9, g_DesignResults.ConcurrenceCounts[1][0]);
  EXPECT_EQ(6, g_DesignResults.ConcurrenceCounts[1][1]);
}

TEST_F(DesignWriterTest, LogIsAppendedNeverTruncated) {
  PlaceDesign(kSmallBlockDesign);
  DesignParameters p = BlockParameters(6, 2, 3, 2);
  const std::string first = Run(p);
  const std::string both = Run(p);
  EXPECT_EQ(first + first, both);
}

// Printed cells of one listing, by printed replicate, row and column.
std::vector<std::vector<std::vector<std::string>>> ParseListing(const std::string& text, int columns,
                                                                 int width) {
  std::vector<std::vector<std::vector<std::string>>> reps;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(" rep ", 0) == 0 || line.rfind(" loc ", 0) == 0) reps.emplace_back();
    if (line.size() > 8 && line.substr(4, 4) == "   |" && !reps.empty()) {
      std::vector<std::string> cells;
      for (int c = 0; c < columns; ++c) {
        std::string cell = line.substr(8 + static_cast<size_t>(c * width), static_cast<size_t>(width));
        cell.erase(0, cell.find_first_not_of(' ') == std::string::npos ? cell.size() : cell.find_first_not_of(' '));
        cells.push_back(cell);
      }
      reps.back().push_back(cells);
    }
  }
  return reps;
}

// A resolvable row-column design of 12 treatments in 3 rows x 4 columns, 3 replicates.
const Design kRowColumnDesign = {
    {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}},
    {{0, 4, 8, 1}, {5, 9, 2, 6}, {10, 3, 7, 11}},
    {{0, 5, 10, 3}, {6, 11, 4, 9}, {8, 1, 2, 7}},
};

DesignParameters RowColumnParameters(DesignParameters p) {
  p.DesignType = 1;
  p.Seed_randomization = 17;
  return p;
}

TEST_F(DesignWriterTest, RandomisedRowColumnListingKeepsRowsAndColumns) {
  PlaceDesign(kRowColumnDesign);
  DesignParameters p = RowColumnParameters(BlockParameters(12, 3, 4, 3));
  LabelTable labels(1, 3, 3, 4, 6);
  const std::string text = Run(p, labels.table());
  const auto printed = ParseListing(text, 4, 5);
  ASSERT_EQ(3u, printed.size());
  std::vector<int> repsSeen;
  for (int r = 0; r < 3; ++r) {
    const int designRep = g_DesignResults.ReplicateRandomisation[r] - 1;
    ASSERT_GE(designRep, 0);
    repsSeen.push_back(designRep);
    // Printed label -> design treatment through the inverse treatment map.
    auto designTreatment = [&](const std::string& label) {
      return g_DesignResults.TreatmentRandomisation[0][std::stoi(label) - 1] - 1;
    };
    std::set<std::set<int>> designColumns, designRows, printedColumns, printedRows;
    for (int c = 0; c < 4; ++c) {
      std::set<int> column;
      for (int i = 0; i < 3; ++i) column.insert(kRowColumnDesign[designRep][i][c]);
      designColumns.insert(column);
    }
    for (int i = 0; i < 3; ++i) {
      designRows.insert(std::set<int>(kRowColumnDesign[designRep][i].begin(), kRowColumnDesign[designRep][i].end()));
      std::set<int> row;
      for (int c = 0; c < 4; ++c) {
        row.insert(designTreatment(printed[r][i][c]));
        EXPECT_EQ(printed[r][i][c], labels.at(0, r, i, c));  // plot labels = printed table
      }
      printedRows.insert(row);
    }
    for (int c = 0; c < 4; ++c) {
      std::set<int> column;
      for (int i = 0; i < 3; ++i) column.insert(designTreatment(printed[r][i][c]));
      printedColumns.insert(column);
    }
    EXPECT_EQ(designColumns, printedColumns) << r;
    EXPECT_EQ(designRows, printedRows) << r;
  }
  std::sort(repsSeen.begin(), repsSeen.end());
  EXPECT_EQ(std::vector<int>({0, 1, 2}), repsSeen);
  // Randomisation record: seed line, treatment, replicate, column and row orders.
  EXPECT_NE(std::string::npos, text.find("\nRandomization 1\n\nRandom number seed for randomization = 17\n"
                                         "\nTreatment randomization:\nGroup  1:\n"));
  EXPECT_NE(std::string::npos, text.find("\nReplicate randomization:\n"));
  EXPECT_NE(std::string::npos, text.find("\nColumn randomization:\n"));
  EXPECT_NE(std::string::npos, text.find("\nRow randomization:\n"));
}

TEST_F(DesignWriterTest, SameSeedSameListingAndNextSeedFromTheGenerator) {
  PlaceDesign(kRowColumnDesign);
  DesignParameters p = RowColumnParameters(BlockParameters(12, 3, 4, 3));
  const std::string once = Run(p);
  std::remove(logPath_.c_str());
  Srand(999);  // the listing restarts the generator from its own seed
  EXPECT_EQ(once, Run(p));
  std::remove(logPath_.c_str());
  p.NumberOfRandomisations = 2;
  const std::string twice = Run(p);
  ASSERT_EQ(0u, twice.find(once));
  // The second randomisation starts from the value drawn after the first,
  // and lists exactly what a single randomisation from that seed lists.
  const std::string marker = "\nRandomization 2\n\nRandom number seed for randomization = ";
  const size_t at = twice.find(marker);
  ASSERT_NE(std::string::npos, at);
  const int nextSeed = std::stoi(twice.substr(at + marker.size()));
  EXPECT_GE(nextSeed, 0);
  EXPECT_LE(nextSeed, 32767);
  std::remove(logPath_.c_str());
  p.NumberOfRandomisations = 1;
  p.Seed_randomization = nextSeed;
  const std::string fromNextSeed = Run(p);
  const std::string seedLine = "Random number seed for randomization = " + std::to_string(nextSeed) + "\n";
  EXPECT_EQ(fromNextSeed.substr(fromNextSeed.find(seedLine)), twice.substr(twice.find(seedLine)));
}

// The slot rule replayed on the library's generator: each draw x = rand() % n
// takes slot x or the next free one.
std::vector<int> ReplayPermutation(int n) {
  std::vector<int> drawn;
  std::vector<bool> taken(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    int x = Rand() % n;
    while (taken[static_cast<size_t>(x)]) x = (x + 1) % n;
    taken[static_cast<size_t>(x)] = true;
    drawn.push_back(x + 1);
  }
  return drawn;
}

std::string Values5(const std::vector<int>& values) {
  std::string out;
  for (int value : values) {
    const std::string text = std::to_string(value);
    out += std::string(5 - text.size(), ' ') + text;
  }
  return out;
}

// One randomisation of a single-factor design without groups, replayed draw
// by draw: treatments, the one long column group, replicates, the columns of
// each replicate (row-column designs), a restart from the seed, then the
// rows of every block (block designs) or of each replicate (row-column
// designs; each row group of one row costs a further draw). Returns the
// record and the listing; *nextSeed is the draw that follows.
std::string ReplayRandomisation(const Design& design, bool rowColumn, int seed, int* nextSeed) {
  const int R = static_cast<int>(design.size()), k = static_cast<int>(design[0].size());
  const int b = static_cast<int>(design[0][0].size());
  int v = 0;
  for (const auto& rep : design)
    for (const auto& row : rep)
      for (int t : row) v = std::max(v, t + 1);
  Srand(static_cast<uint32_t>(seed));
  const std::vector<int> map = ReplayPermutation(v);
  ReplayPermutation(1);
  const std::vector<int> reps = ReplayPermutation(R);
  std::vector<std::vector<int>> columns(static_cast<size_t>(R));
  std::string record = "Random number seed for randomization = " + std::to_string(seed) + "\n";
  std::vector<int> inverse(static_cast<size_t>(v));
  for (int t = 0; t < v; ++t) inverse[static_cast<size_t>(map[t] - 1)] = t + 1;
  record += "\nTreatment randomization:\nGroup  1:\n" + Values5(inverse) + "\n";
  record += "\nReplicate randomization:\n" + Values5(reps) + "\n";
  record += rowColumn ? "\nColumn randomization:\n" : "\nBlock randomization:\n";
  for (int r = 0; r < R; ++r) {
    if (rowColumn) {
      columns[static_cast<size_t>(r)] = ReplayPermutation(b);
      record += Values5(columns[static_cast<size_t>(r)]);
    } else {
      for (int c = 1; c <= b; ++c) columns[static_cast<size_t>(r)].push_back(c);
    }
  }
  Srand(static_cast<uint32_t>(seed));
  if (rowColumn) record += "\nRow randomization:\n";
  std::vector<std::vector<std::vector<int>>> rows(static_cast<size_t>(R));
  for (int r = 0; r < R; ++r) {
    for (int c = 0; c < (rowColumn ? 1 : b); ++c) {
      std::vector<int> order = ReplayPermutation(k);
      for (int i = 0; i < k; ++i) ReplayPermutation(1);
      if (rowColumn) record += Values5(order) + "\n";
      rows[static_cast<size_t>(r)].push_back(order);
    }
  }
  *nextSeed = Rand();
  std::string listing;
  const std::string dashes(static_cast<size_t>(5 * b), '-');
  for (int r = 0; r < R; ++r) {
    listing += "\n rep " + std::string(r < 9 ? " " : "") + std::to_string(r + 1) + " " + dashes + "\n";
    listing += rowColumn ? " column  " : " block   ";
    for (int c = 0; c < b; ++c) listing += c == 0 ? "  1" : Values5({c + 1});
    listing += (rowColumn ? "\n row   +" : "\n plot  +") + dashes + "\n";
    for (int i = 0; i < k; ++i) {
      listing += "   " + std::to_string(i + 1) + "   |";
      for (int c = 0; c < b; ++c) {
        const int column = columns[static_cast<size_t>(r)][static_cast<size_t>(c)] - 1;
        const std::vector<int>& order = rows[static_cast<size_t>(r)][static_cast<size_t>(rowColumn ? 0 : column)];
        const int t = design[static_cast<size_t>(reps[r] - 1)][static_cast<size_t>(order[i] - 1)][static_cast<size_t>(column)];
        listing += Values5({map[static_cast<size_t>(t)]});
      }
      listing += "\n";
    }
  }
  return record + listing + "\n\n\n";
}

TEST_F(DesignWriterTest, RandomisedListingsFollowTheDrawOrder) {
  for (bool rowColumn : {false, true}) {
    std::remove(logPath_.c_str());
    PlaceDesign(kRowColumnDesign);
    DesignParameters p = BlockParameters(12, 3, 4, 3);
    if (rowColumn) p = RowColumnParameters(p);
    p.Seed_randomization = 23;
    p.NumberOfRandomisations = 2;
    int second = 0, third = 0;
    const std::string first = ReplayRandomisation(kRowColumnDesign, rowColumn, 23, &second);
    const std::string next = ReplayRandomisation(kRowColumnDesign, rowColumn, second, &third);
    const std::string text = Run(p);
    const size_t at = text.find("\nRandomization 1\n\n");
    ASSERT_NE(std::string::npos, at) << rowColumn;
    EXPECT_EQ("\nRandomization 1\n\n" + first + "\nRandomization 2\n\n" + next, text.substr(at)) << rowColumn;
    ReleaseOutputDesignTables();
  }
}

TEST_F(DesignWriterTest, BlockRandomisationPermutesPlotsWithinBlocks) {
  PlaceDesign(kRowColumnDesign);
  DesignParameters p = BlockParameters(12, 3, 4, 3);
  p.Seed_randomization = 5;
  LabelTable labels(1, 3, 3, 4, 6);
  const std::string text = Run(p, labels.table());
  EXPECT_NE(std::string::npos, text.find("\nBlock randomization:\n\n rep  1 "));
  for (int r = 0; r < 3; ++r) {
    const int designRep = g_DesignResults.ReplicateRandomisation[r] - 1;
    for (int c = 0; c < 4; ++c) {
      std::set<int> printed, design;
      for (int i = 0; i < 3; ++i) {
        printed.insert(g_DesignResults.TreatmentRandomisation[0][std::stoi(labels.at(0, r, i, c)) - 1] - 1);
        design.insert(kRowColumnDesign[designRep][i][c]);
      }
      EXPECT_EQ(design, printed);  // blocks keep their places, plots move within them
    }
  }
}

TEST_F(DesignWriterTest, FactorialLabelsAndRandomisation) {
  PlaceDesign({{{0, 2, 4}, {1, 3, 5}}});
  DesignParameters p = BlockParameters(6, 2, 3, 1);
  p.Resolvable = 0;
  p.Factorial = 1;
  p.NumberOfFactors = 2;
  p.FactorLevels[0] = 2;
  p.FactorLevels[1] = 3;
  p.RandomisedDesign = 0;
  g_NumberOfEffects = 0;
  LabelTable labels(1, 1, 2, 3, 10);
  const std::string text = Run(p, labels.table());
  EXPECT_NE(std::string::npos, text.find(" block       1        2        3\n"
                                         " plot  +---------------------------\n"
                                         "   1   |    (1,1)    (1,3)    (2,2)\n"
                                         "   2   |    (1,2)    (2,1)    (2,3)\n"));
  EXPECT_EQ("(2,1)", labels.at(0, 0, 1, 1));
  EXPECT_EQ(std::string::npos, text.find("Concurrencies"));

  // Randomised: blocks keep their places, plots move within them, and the
  // levels of each factor are relabelled as a whole.
  std::remove(logPath_.c_str());
  p.RandomisedDesign = 1;
  LabelTable random(1, 1, 2, 3, 10);
  const std::string randomised = Run(p, random.table());
  EXPECT_NE(std::string::npos, randomised.find("\nFactorial design randomization:\nFactor  1:\n"));
  const int design[2][3] = {{0, 2, 4}, {1, 3, 5}};
  const std::vector<std::vector<int>> first = {{0, 1}, {1, 0}};
  const std::vector<std::vector<int>> second = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  int relabellings = 0;
  for (const auto& f1 : first) {
    for (const auto& f2 : second) {
      bool all = true;
      for (int c = 0; c < 3; ++c) {
        std::multiset<std::string> expected, shown;
        for (int i = 0; i < 2; ++i) {
          const int t = design[i][c];
          expected.insert("(" + std::to_string(f1[t / 3] + 1) + "," + std::to_string(f2[t % 3] + 1) + ")");
          shown.insert(random.at(0, 0, i, c));
        }
        all = all && expected == shown;
      }
      relabellings += all;
    }
  }
  EXPECT_EQ(1, relabellings);
}

TEST_F(DesignWriterTest, UnequalBlocksShowEmptyPlots) {
  // 10 treatments in blocks of 4 and 3: fillers 10 and 11 sit last.
  PlaceDesign({{{0, 4, 7}, {1, 5, 8}, {2, 6, 9}, {3, 10, 11}},
               {{1, 2, 0}, {5, 6, 3}, {8, 9, 4}, {7, 10, 11}}});
  DesignParameters p = BlockParameters(10, 4, 3, 2);
  p.RandomisedDesign = 0;
  g_UnequalBlocks = 1;
  g_PlotsPerReplicate = 12;
  LabelTable labels(1, 2, 4, 3, 6);
  const std::string text = Run(p, labels.table());
  EXPECT_NE(std::string::npos, text.find("   4   |    4          \n"));
  EXPECT_EQ("", labels.at(0, 0, 3, 1));
  EXPECT_EQ("4", labels.at(0, 0, 3, 0));
  // Pairs met: rep 1 gives 6 + 3 + 3, rep 2 gives 6 + 3 + 3 (pair 5-8 and others distinct).
  int pairs = 0, weighted = 0;
  for (int c = 0; c < 10; ++c) {
    pairs += g_DesignResults.ConcurrenceCounts[1][c];
    weighted += c * g_DesignResults.ConcurrenceCounts[1][c];
  }
  EXPECT_EQ(45, pairs);     // every pair of the 10 treatments in one class
  EXPECT_EQ(24, weighted);  // within-block pairs of real plots
}

TEST_F(DesignWriterTest, PartiallyReplicatedListingByLocation) {
  // 8 treatments, 2 locations of 10 units in blocks of 2.5: 3 rows x 4
  // blocks, code 8 marks the empty plots.
  PlaceDesign({{{0, 3, 5, 0}, {1, 4, 6, 1}, {2, 8, 7, 8}},
               {{2, 4, 6, 3}, {3, 5, 7, 4}, {0, 8, 1, 8}}});
  DesignParameters p = BlockParameters(8, 7, 9, 2);  // the request's sizes are not the layout
  p.Resolvable = 2;
  p.DesignType = 1;
  p.NumberOfLocations = 2;
  p.UnitsPerLocation = 10;
  p.UnitsperBlock = 2.5;
  p.BlocksizeReplicatedTreatments = 2;
  p.RandomisedDesign = 0;
  g_UnequalBlocks = 1;
  g_PlotsPerReplicate = 8;
  LabelTable labels(1, 2, 3, 4, 6);
  const std::string text = Run(p, labels.table());
  EXPECT_NE(std::string::npos, text.find("Design properties\n     Partially replicated\n     One stage\n"
                                         "     Row-column design\n"));
  EXPECT_NE(std::string::npos, text.find("     Number of treatments                 =     8\n"
                                         "     Number of locations                  =     2\n"
                                         "     Number of units/location             =    10\n"
                                         "     Number of units/row                  =   2.5\n"
                                         "     Number of units/block                =     2 - 3\n"
                                         "     Block size for replicated treatment  =     2\n"
                                         "\nRandom number seed"));
  EXPECT_NE(std::string::npos, text.find("\n loc  2 --------------------\n column    1    2    3    4\n"
                                         " row   +--------------------\n"
                                         "   1   |    3    5    7    4\n"
                                         "   2   |    4    6    8    5\n"
                                         "   3   |    1         2     \n"));
  EXPECT_EQ("2", labels.at(0, 1, 2, 2));
  EXPECT_EQ("", labels.at(0, 1, 2, 3));
}

TEST_F(DesignWriterTest, LevelsFileLabels) {
  PlaceDesign(kSmallBlockDesign);
  DesignParameters p = BlockParameters(6, 2, 3, 2);
  p.RandomisedDesign = 0;
  p.LevelsFileUsed = 1;
  const std::string levels = ::testing::TempDir() + "orv_levels.dat";
  std::snprintf(p.DesignLevelsInputFile, MAXFILE, "%s", levels.c_str());
  {
    std::ofstream out(levels);
    out << "7 b c\nlonglabel e f g h i j k\n";
  }
  LabelTable labels(1, 2, 2, 3, 6);
  const std::string text = Run(p, labels.table());
  EXPECT_NE(std::string::npos, text.find("Treatment levels from file: " + levels + "\n\n rep  1"));
  // Labels are cut to the label width, and only one per treatment is read.
  EXPECT_NE(std::string::npos, text.find("   1   |    7    c    e\n   2   |    blongl    f\n"));
  EXPECT_EQ("longl", labels.at(0, 0, 1, 1));

  // A file that starts with 0 keeps the defaults and writes no levels line.
  std::remove(logPath_.c_str());
  {
    std::ofstream out(levels);
    out << "0 x y z\n";
  }
  const std::string defaults = Run(p);
  EXPECT_EQ(std::string::npos, defaults.find("Treatment levels"));
  EXPECT_NE(std::string::npos, defaults.find("   1   |    1    3    5\n"));

  // A missing file is reported once on standard output.
  std::remove(levels.c_str());
  std::remove(logPath_.c_str());
  ::testing::internal::CaptureStdout();
  const std::string missing = Run(p);
  EXPECT_EQ("Cannot open '" + levels + "' file!\n", ::testing::internal::GetCapturedStdout());
  EXPECT_EQ(std::string::npos, missing.find("Treatment levels"));
}

// A log that cannot be opened, or not written whole (a full disk,
// /dev/full), fails the call with the reason.
TEST_F(DesignWriterTest, UnopenableOrUnwritableLogFileFailsTheCall) {
  const std::pair<const char*, const char*> cases[] = {
      {"/nonexistent-dir/Design.log", "Cannot find file /nonexistent-dir/Design.log"},
      {"/dev/full", "Cannot write file /dev/full"}};
  for (const auto& [path, reason] : cases) {
    PlaceDesign(kSmallBlockDesign);
    DesignParameters p = BlockParameters(6, 2, 3, 2);
    std::snprintf(p.DesignLogFile, MAXFILE, "%s", path);
    DesignWriter writer(p);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(writer.WriteRandomisedDesign(nullptr));
    EXPECT_EQ(std::string(reason) + "\n", ::testing::internal::GetCapturedStdout());
    EXPECT_STREQ(reason, g_MessageBuffer);
  }
}

TEST_F(DesignWriterTest, TreatmentRandomisationIsTheInverseMapPerNestedGroup) {
  PlaceDesign(kRowColumnDesign);
  DesignParameters p = BlockParameters(12, 3, 4, 3);
  p.Nested = 1;
  p.NumberOfNestedGroups = 2;
  p.NestedGroupSizes[0] = 5;
  p.NestedGroupSizes[1] = 7;
  LabelTable labels(1, 3, 3, 4, 6);
  const std::string text = Run(p, labels.table());
  EXPECT_NE(std::string::npos, text.find("Group  2:\n"));
  std::set<int> first(g_DesignResults.TreatmentRandomisation[0], g_DesignResults.TreatmentRandomisation[0] + 5);
  std::set<int> second(g_DesignResults.TreatmentRandomisation[1], g_DesignResults.TreatmentRandomisation[1] + 7);
  EXPECT_EQ(std::set<int>({1, 2, 3, 4, 5}), first);
  EXPECT_EQ(std::set<int>({6, 7, 8, 9, 10, 11, 12}), second);
  EXPECT_NE(std::string::npos, text.find("     Number of nested groups = 2\n"
                                         "          Group 1   Size 5\n"
                                         "          Group 2   Size 7\n\n"));
}

TEST_F(DesignWriterTest, LatinizedLongColumnGroupsShareNestedReplicateOrders) {
  // 6 treatments in 2 rows x 3 columns, 5 replicates in long column groups of 2 and 3.
  Design design;
  for (int r = 0; r < 5; ++r) design.push_back({{(r + 0) % 6, (r + 1) % 6, (r + 2) % 6}, {(r + 3) % 6, (r + 4) % 6, (r + 5) % 6}});
  PlaceDesign(design);
  DesignParameters p = RowColumnParameters(BlockParameters(6, 2, 3, 5));
  p.Contiguous_by_columns = 1;
  p.Contiguous_by_rows = 1;
  p.NumberOfContiguousColumns = 1;
  p.NumberOfContiguousRows = 1;
  p.NumberOfLongColumnGroups = 2;
  p.LongColumnGroupSizes[0] = 2;
  p.LongColumnGroupSizes[1] = 3;
  const std::string text = Run(p);
  const int* order = g_DesignResults.ReplicateRandomisation;
  // The group drawn first fills the first printed replicates.
  const bool smallFirst = order[0] <= 2;
  const int firstSize = smallFirst ? 2 : 3;
  std::vector<int> small, large;
  for (int i = 0; i < 5; ++i) (order[i] <= 2 ? small : large).push_back(order[i] <= 2 ? order[i] : order[i] - 2);
  ASSERT_EQ(2u, small.size());
  ASSERT_EQ(3u, large.size());
  EXPECT_EQ(small, std::vector<int>(large.begin(), large.begin() + 2));  // one nested order
  // A separator of w x columns + 2 dashes before the second group.
  EXPECT_NE(std::string::npos,
            text.find("\n\n-----------------\n\n rep  " + std::to_string(firstSize + 1) + " ---------------\n"));
  // Column orders: one per long column group, no final newline; row orders
  // only for the replicates of the largest group.
  const size_t columns = text.find("\nColumn randomization:\n");
  const size_t rows = text.find("\nRow randomization:\n");
  const size_t listing = text.find("\n rep  1 ");
  ASSERT_TRUE(columns < rows && rows < listing);
  std::istringstream columnValues(text.substr(columns + 23, rows - columns - 23));
  int value, count = 0;
  while (columnValues >> value) ++count;
  EXPECT_EQ(6, count);
  const std::string rowLines = text.substr(rows + 20, listing - rows - 20);
  EXPECT_EQ(3, std::count(rowLines.begin(), rowLines.end(), '\n'));
}

TEST_F(DesignWriterTest, NonRandomisedRowColumnListingGolden) {
  PlaceDesign(kRowColumnDesign);
  DesignParameters p = RowColumnParameters(BlockParameters(12, 3, 4, 3));
  p.RandomisedDesign = 0;
  const std::string text = Run(p);
  EXPECT_NE(std::string::npos, text.find("\nNon-randomized design\n\n"
                                         "\n rep  1 --------------------\n"
                                         " column    1    2    3    4\n"
                                         " row   +--------------------\n"
                                         "   1   |    1    2    3    4\n"
                                         "   2   |    5    6    7    8\n"
                                         "   3   |    9   10   11   12\n"
                                         "\n rep  2 --------------------\n"));
  EXPECT_EQ(text.size() - 3, text.rfind("\n\n\n"));
  EXPECT_EQ(std::string::npos, text.find("Random number seed for randomization"));
}

// A spatial design's listing keeps every neighbour: each printed replicate
// is its design replicate with the rows kept or reversed whole and the
// columns kept or reversed whole (treatments relabelled). Latinized columns
// share one column order, latinized rows one row order, over the replicates;
// groups of unequal sizes are never reversed (the short group would move).
TEST_F(DesignWriterTest, SpatialListingsKeepOrReverseWholeLines) {
  struct Case {
    int contiguousColumns, columnGroup, contiguousRows, rowGroup;
    bool columnsMayReverse, rowsMayReverse, sharedColumns, sharedRows;
  };
  const Case cases[] = {
      {0, 0, 0, 1, true, true, false, false},   // no groups
      {1, 2, 0, 1, true, true, true, false},    // column groups {2, 2}
      {1, 3, 0, 1, false, true, true, false},   // column groups {3, 1}
      {0, 0, 1, 2, true, false, false, true},   // row groups {2, 1}
      {0, 0, 1, 1, true, true, false, true},    // row groups {1, 1, 1}
      {1, 2, 1, 1, true, true, true, true},     // both
  };
  PlaceDesign(kRowColumnDesign);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columnGroup << "," << c.rowGroup);
    DesignParameters p = RowColumnParameters(BlockParameters(12, 3, 4, 3));
    p.Spatial = 1;
    p.Contiguous_by_columns = c.contiguousColumns;
    p.NumberOfContiguousColumns = c.columnGroup;
    p.Contiguous_by_rows = c.contiguousRows;
    p.NumberOfContiguousRows = c.rowGroup;
    p.NumberOfLongColumnGroups = 1;
    p.LongColumnGroupSizes[0] = 3;
    bool reversedColumns = false, reversedRows = false;
    // Seeds far apart: the first draws after nearby seeds are alike.
    for (int seed : {1, 977, 4099, 9001, 12345, 20011, 27449, 31337}) {
      std::remove(logPath_.c_str());
      p.Seed_randomization = seed;
      const auto printed = ParseListing(Run(p), 4, 5);
      ASSERT_EQ(3u, printed.size());
      std::set<std::pair<bool, bool>> orientations;
      std::set<bool> columnOrientations, rowOrientations;
      for (int r = 0; r < 3; ++r) {
        const int d = g_DesignResults.ReplicateRandomisation[r] - 1;
        ASSERT_TRUE(d >= 0 && d < 3);
        auto treatment = [&](const std::string& label) {
          return g_DesignResults.TreatmentRandomisation[0][std::stoi(label) - 1] - 1;
        };
        int matches = 0;
        for (bool rowsReversed : {false, true})
          for (bool columnsReversed : {false, true}) {
            bool same = true;
            for (int i = 0; i < 3; ++i)
              for (int j = 0; j < 4; ++j)
                same = same && treatment(printed[r][i][j]) ==
                                   kRowColumnDesign[d][rowsReversed ? 2 - i : i][columnsReversed ? 3 - j : j];
            if (!same) continue;
            ++matches;
            rowOrientations.insert(rowsReversed);
            columnOrientations.insert(columnsReversed);
          }
        ASSERT_EQ(1, matches) << "replicate " << r << " is not its design replicate kept or reversed";
      }
      if (!c.columnsMayReverse) {
        EXPECT_EQ(std::set<bool>{false}, columnOrientations);
      }
      if (!c.rowsMayReverse) {
        EXPECT_EQ(std::set<bool>{false}, rowOrientations);
      }
      if (c.sharedColumns) {
        EXPECT_EQ(1u, columnOrientations.size());
      }
      if (c.sharedRows) {
        EXPECT_EQ(1u, rowOrientations.size());
      }
      reversedColumns = reversedColumns || columnOrientations.count(true);
      reversedRows = reversedRows || rowOrientations.count(true);
    }
    EXPECT_EQ(c.columnsMayReverse, reversedColumns);
    EXPECT_EQ(c.rowsMayReverse, reversedRows);
  }
}

// Treatment counts of contiguous groups of lines (columns or blocks, or
// rows) within long groups of replicates, blind to what the randomisation may
// do: for each long group its size and the counts of its groups, long groups
// of one size and groups within a long group in any order. Long column groups
// are consecutive replicates of the given sizes; long row groups take the
// i-th replicate of each long column group. A width below 1 gives no counts.
using LongGroupCounts = std::multiset<std::pair<int, std::multiset<std::vector<int>>>>;
LongGroupCounts ContiguousCounts(const Design& d, int v, const std::vector<int>& longColumnGroups, int width,
                                 bool byColumns) {
  LongGroupCounts result;
  if (width < 1) return result;
  std::vector<std::vector<int>> longGroups;  // replicates of each long group
  int first = 0;
  for (size_t g = 0; g < longColumnGroups.size(); ++g) {
    for (int i = 0; i < longColumnGroups[g]; ++i) {
      const size_t group = byColumns ? g : static_cast<size_t>(i);
      if (group >= longGroups.size()) longGroups.resize(group + 1);
      longGroups[group].push_back(first + i);
    }
    first += longColumnGroups[g];
  }
  for (const std::vector<int>& replicates : longGroups) {
    const size_t lines = byColumns ? d[0][0].size() : d[0].size();
    std::vector<std::vector<int>> counts((lines + width - 1) / width, std::vector<int>(static_cast<size_t>(v), 0));
    for (int r : replicates)
      for (size_t i = 0; i < d[r].size(); ++i)
        for (size_t c = 0; c < d[r][i].size(); ++c) ++counts[(byColumns ? c : i) / width][d[r][i][c]];
    result.insert({static_cast<int>(replicates.size()), {counts.begin(), counts.end()}});
  }
  return result;
}

// The listing keeps every group the request asked for: latinized columns
// (blocks) within each replicate group, latinized rows across the groups
// through the i-th replicate of each, replicate groups of unequal sizes in
// the order named, and a short last group of columns or rows in its place.
// The design read back from the listing (treatments mapped back by the
// treatment randomisation) has the design's group counts, long groups and
// groups of one size taken in any order; the replicates still move where the
// groups allow it.
TEST_F(DesignWriterTest, ListingsKeepEveryLatinizedAndReplicateGroup) {
  struct Case {
    const char* name;
    bool rowColumn, spatial;
    int v, k, s;
    std::vector<int> longGroups;
    int columnWidth, rowWidth;  // latinized groups; 0 for none
    bool replicatesMove;
  };
  const Case cases[] = {
      {"rows latinized, columns not, groups 2 2", true, false, 6, 2, 3, {2, 2}, 0, 1, true},
      {"rows and columns, groups 3 2", true, false, 6, 2, 3, {3, 2}, 1, 1, true},
      {"columns only, groups 1 2", true, false, 6, 2, 3, {1, 2}, 1, 0, true},
      {"columns of 2 over 3 columns", true, false, 9, 3, 3, {2}, 2, 0, true},
      {"rows of 2 over 3 rows, groups 2 2", true, false, 6, 3, 2, {2, 2}, 0, 2, true},
      {"latinized blocks, groups 2 1", false, false, 6, 2, 3, {2, 1}, 1, 0, true},
      {"spatial, rows latinized, groups 2 2", true, true, 6, 2, 3, {2, 2}, 0, 1, true},
      {"spatial, rows and columns, groups 3 2", true, true, 6, 2, 3, {3, 2}, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int replicates = 0;
    for (int size : c.longGroups) replicates += size;
    // Every replicate its own shuffle of the treatments.
    Design design(static_cast<size_t>(replicates), std::vector<std::vector<int>>(c.k, std::vector<int>(c.s)));
    uint32_t state = 12345;
    for (auto& replicate : design) {
      std::vector<int> t(static_cast<size_t>(c.v));
      for (int i = 0; i < c.v; ++i) t[static_cast<size_t>(i)] = i;
      for (int i = c.v - 1; i > 0; --i) {
        state = state * 1103515245u + 12345u;
        std::swap(t[static_cast<size_t>(i)], t[(state >> 16) % static_cast<uint32_t>(i + 1)]);
      }
      for (int i = 0; i < c.k; ++i)
        for (int j = 0; j < c.s; ++j) replicate[i][j] = t[static_cast<size_t>(i * c.s + j)];
    }
    PlaceDesign(design);
    DesignParameters p = BlockParameters(c.v, c.k, c.s, replicates);
    if (c.rowColumn) p = RowColumnParameters(p);
    p.Spatial = c.spatial ? 1 : 0;
    p.Contiguous_by_columns = c.columnWidth > 0 ? 1 : 0;
    p.NumberOfContiguousColumns = std::max(c.columnWidth, 1);
    p.Contiguous_by_rows = c.rowWidth > 0 ? 1 : 0;
    p.NumberOfContiguousRows = std::max(c.rowWidth, 1);
    p.NumberOfLongColumnGroups = static_cast<int>(c.longGroups.size());
    for (size_t g = 0; g < c.longGroups.size(); ++g) p.LongColumnGroupSizes[g] = c.longGroups[g];
    std::set<std::vector<int>> replicateOrders;
    for (int seed : {1, 977, 4099, 9001, 12345, 20011, 27449, 31337}) {
      std::remove(logPath_.c_str());
      p.Seed_randomization = seed;
      LabelTable labels(1, replicates, c.k, c.s, 6);
      Run(p, labels.table());
      Design listed = design;
      for (int r = 0; r < replicates; ++r)
        for (int i = 0; i < c.k; ++i)
          for (int j = 0; j < c.s; ++j)
            listed[r][i][j] = g_DesignResults.TreatmentRandomisation[0][std::stoi(labels.at(0, r, i, j)) - 1] - 1;
      for (bool byColumns : {true, false}) {
        const int width = byColumns ? c.columnWidth : c.rowWidth;
        EXPECT_EQ(ContiguousCounts(design, c.v, c.longGroups, width, byColumns),
                  ContiguousCounts(listed, c.v, c.longGroups, width, byColumns))
            << (byColumns ? "columns" : "rows") << ", seed " << seed;
      }
      replicateOrders.insert({g_DesignResults.ReplicateRandomisation,
                              g_DesignResults.ReplicateRandomisation + replicates});
    }
    EXPECT_EQ(c.replicatesMove, replicateOrders.size() > 1);
    ReleaseOutputDesignTables();
  }
}

TEST_F(DesignWriterTest, RandomisationTablesAreNeverWrittenPastTheirSize) {
  // One group of 600 treatments: only the first 500 entries have a place.
  Design design(1, std::vector<std::vector<int>>(10, std::vector<int>(60)));
  for (int i = 0; i < 10; ++i)
    for (int c = 0; c < 60; ++c) design[0][i][c] = c * 10 + i;
  PlaceDesign(design);
  DesignParameters p = BlockParameters(600, 10, 60, 1);
  p.Resolvable = 0;
  Run(p);
  std::set<int> stored(g_DesignResults.TreatmentRandomisation[0], g_DesignResults.TreatmentRandomisation[0] + 500);
  EXPECT_EQ(500u, stored.size());
  EXPECT_EQ(0u, stored.count(0));
  EXPECT_EQ(0, g_DesignResults.TreatmentRandomisation[1][0]);
  EXPECT_EQ(1, g_DesignResults.ReplicateRandomisation[0]);
  EXPECT_EQ(0, g_DesignResults.ReplicateRandomisation[1]);
}

TEST_F(DesignWriterTest, DriverOutputWriterReportsTheFailure) {
  PlaceDesign(kSmallBlockDesign);
  DesignParameters p = BlockParameters(6, 2, 3, 2);
  ListingOutputWriter writer;
  std::string failure;
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(writer.Write(p, nullptr, failure));
  std::snprintf(p.DesignLogFile, MAXFILE, "%s", "/nonexistent-dir/Design.log");
  EXPECT_FALSE(writer.Write(p, nullptr, failure));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ("Cannot find file /nonexistent-dir/Design.log", failure);
  EXPECT_NE(std::string::npos, ReadLog().find("Orvane Logfile"));
}

// Before the search the writer names the log, the folder that refuses it and
// the system's reason.
TEST_F(DesignWriterTest, DriverOutputWriterTriesTheLogBeforehand) {
  DesignParameters p = BlockParameters(6, 2, 3, 2);
  std::string failure;
  EXPECT_TRUE(ListingOutputWriter().CanWrite(p, failure));
  std::snprintf(p.DesignLogFile, MAXFILE, "%s", "/nonexistent-dir/Design.log");
  EXPECT_FALSE(ListingOutputWriter().CanWrite(p, failure));
  EXPECT_EQ("Design log /nonexistent-dir/Design.log cannot be created in the folder "
            "/nonexistent-dir: No such file or directory",
            failure);
}

TEST_F(DesignWriterTest, AnInterruptEndsTheWritingWithNothingAppended) {
  PlaceDesign(kSmallBlockDesign);
  DesignParameters p = BlockParameters(6, 2, 3, 2);
  const std::string before = Run(p);
  ASSERT_NE(std::string::npos, before.find("Orvane Logfile"));
  RequestInterrupt();
  DesignWriter writer(p);
  EXPECT_FALSE(writer.WriteRandomisedDesign(nullptr));
  EXPECT_STREQ(kWritingInterrupted, g_MessageBuffer);
  EXPECT_EQ(before, ReadLog());
  // Left for the driver, which reports it.
  EXPECT_TRUE(TakeInterrupt());
}

// A Ctrl-C during the log's recount of a cut design (300 blocks: several
// polls of its work) ends only the recount: the interrupt is taken, the
// log gives the search's figure and says so, and the design is written. So
// does a run the user stopped before the writing: the recount stops at its
// first look.
TEST_F(DesignWriterTest, AnInterruptDuringTheRecountKeepsTheDesign) {
  const int k = 4, b = 150, v = 598;  // 600 searched, 598 kept
  Design d(2, std::vector<std::vector<int>>(k, std::vector<int>(b)));
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < b; ++j) {
      d[0][i][j] = j * k + i;  // blocks of consecutive treatments
      d[1][i][j] = i * b + j;  // blocks of treatments b apart
    }
  PlaceDesign(d);
  DesignParameters p = BlockParameters(v, k, b, 2);
  p.SolutionMethod = 2;
  p.RandomisedDesign = 0;
  g_DesignCut = 1;
  enum class Stop { kNone, kCtrlC, kRunStopped };
  for (Stop stop : {Stop::kNone, Stop::kCtrlC, Stop::kRunStopped}) {
    SCOPED_TRACE(static_cast<int>(stop));
    const bool interrupted = stop != Stop::kNone;
    std::remove(logPath_.c_str());
    g_DesignResults.EfficiencyFactors[0] = 0.7;
    g_DesignResults.UpperBounds[0] = 0.75;
    if (stop == Stop::kCtrlC) RequestInterrupt();
    g_RunStopped = stop == Stop::kRunStopped ? 1 : 0;
    g_RecountInterrupted = 0;
    const std::string text = Run(p);
    g_RunStopped = 0;
    EXPECT_FALSE(InterruptPending());
    // Only a Ctrl-C that came during the recount stopped it: the host says so.
    EXPECT_EQ(g_RecountInterrupted, stop == Stop::kCtrlC ? 1 : 0);
    EXPECT_NE(std::string::npos, text.find("Non-randomized design"));
    const bool stopped =
        text.find("\nRecount stopped: the Block line is that of the 600 treatments searched, before the cut\n") !=
        std::string::npos;
    EXPECT_EQ(stopped, interrupted);
    EXPECT_EQ(g_DesignResults.EfficiencyFactors[0] == 0.7, interrupted);
    EXPECT_EQ(g_DesignResults.UpperBounds[0] == 0.75, interrupted);
  }
}

}  // namespace
}  // namespace orv
