#include "blocks/stored_designs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frame/numeric/block_design_test_support.h"
#include "frame/records/force_general_search.h"
#include "frame/records/test_tables.h"
#include "frame/numeric/upper_bounds.h"

namespace orv {
namespace {

using designtest::Table;
using testing::IntTable;

std::string Key(int v, int k, int r) {
  return "(" + std::to_string(v) + "," + std::to_string(k) + "," + std::to_string(r) + ")";
}

// Every stored design, cyclic or listed, is the balanced design its key
// promises: values 1..v, b blocks of k distinct treatments, each treatment r
// times, each pair of treatments together in exactly lambda blocks.
TEST(StoredDesigns, EveryStoredDesignIsBalanced) {
  const std::vector<StoredDesign>& designs = StoredDesigns();
  ASSERT_EQ(designs.size(), 39u);
  std::set<std::string> keys;
  for (const StoredDesign& d : designs) {
    SCOPED_TRACE(Key(d.v, d.k, d.r));
    keys.insert(Key(d.v, d.k, d.r));
    EXPECT_EQ(d.b * d.k, d.v * d.r);
    EXPECT_EQ(d.lambda * (d.v - 1), d.r * (d.k - 1));
    ASSERT_EQ(static_cast<int>(d.cells.size()), d.b * d.k);
    std::vector<int> replication(d.v + 1, 0);
    std::vector<std::vector<int>> pairs(d.v + 1, std::vector<int>(d.v + 1, 0));
    for (int i = 0; i < d.b; ++i) {
      std::set<int> block;
      for (int j = 0; j < d.k; ++j) {
        const int t = d.cells[i * d.k + j];
        ASSERT_GE(t, 1);
        ASSERT_LE(t, d.v);
        block.insert(t);
        ++replication[t];
      }
      ASSERT_EQ(static_cast<int>(block.size()), d.k) << "block " << i;
      for (int x : block)
        for (int y : block)
          if (x < y) ++pairs[x][y];
    }
    for (int t = 1; t <= d.v; ++t) EXPECT_EQ(replication[t], d.r) << t;
    for (int x = 1; x <= d.v; ++x)
      for (int y = x + 1; y <= d.v; ++y) ASSERT_EQ(pairs[x][y], d.lambda) << x << "," << y;
  }
  EXPECT_EQ(keys.size(), 39u);
}

// The catalogue answers exactly the keys that force the general search, each
// with an equireplicate design at the upper bound of its efficiency factor.
TEST(StoredDesigns, EveryKeyGivesADesignAtItsBound) {
  for (int i = 0; i < kStoredDesignKeyCount; ++i) {
    const StoredDesignKey& key = StoredDesignKeys()[i];
    const int v = key.treatments, k = key.blockSize, r = key.replication, b = v * r / k;
    SCOPED_TRACE(Key(v, k, r));
    IntTable design(k, b, -1);
    ASSERT_EQ(LookupStoredDesign(v, k, r, design.rows()), 1);
    Table table(k, std::vector<int>(b));
    for (int j = 0; j < k; ++j)
      for (int c = 0; c < b; ++c) {
        ASSERT_GE(design[j][c], 0);
        ASSERT_LT(design[j][c], v);
        table[j][c] = design[j][c];
      }
    for (int reps : designtest::Replications(v, table)) EXPECT_EQ(reps, r);
    EXPECT_NEAR(designtest::DenseEfficiencyFactor(v, table), NonResolvableBlockBound(v, k, r), 1e-9);
  }
}

TEST(StoredDesigns, DualOfTheTenTreatmentDesign) {
  // (30, 9, 3) is the dual of (10, 3, 9): 10 blocks of 9 in which any two
  // blocks share exactly lambda = 2 treatments.
  IntTable design(9, 10, -1);
  ASSERT_EQ(LookupStoredDesign(30, 9, 3, design.rows()), 1);
  Table table(9, std::vector<int>(10));
  for (int j = 0; j < 9; ++j)
    for (int c = 0; c < 10; ++c) table[j][c] = design[j][c];
  for (int reps : designtest::Replications(30, table)) EXPECT_EQ(reps, 3);
  Table shared = designtest::Concurrences(10, designtest::TransposeDesign(30, table));
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 10; ++y)
      if (x != y) {
        EXPECT_EQ(shared[x][y], 2) << x << "," << y;
      }

  // Block t of the dual lists, in position order, the stored blocks that hold
  // treatment t: its first entry is the first stored block holding t.
  const StoredDesign& primal = StoredDesigns()[0];
  ASSERT_EQ(Key(primal.v, primal.k, primal.r), "(10,3,9)");
  for (int t = 0; t < 10; ++t) {
    for (int i = 0; i < primal.b; ++i) {
      if (primal.cells[i * 3] - 1 == t) {
        EXPECT_EQ(design[0][t], i) << t;
        break;
      }
    }
  }
}

TEST(StoredDesigns, OtherKeysLeaveTheDesignUntouched) {
  IntTable design(3, 7, -1);
  // Not stored, or the dual of a design with no more blocks than treatments.
  const StoredDesignKey others[] = {{7, 3, 3}, {10, 3, 6}, {30, 3, 9}, {11, 5, 6}};
  for (const StoredDesignKey& key : others) {
    EXPECT_EQ(LookupStoredDesign(key.treatments, key.blockSize, key.replication, design.rows()), 0);
  }
  for (int j = 0; j < 3; ++j)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(design[j][c], -1);
}

}  // namespace
}  // namespace orv
