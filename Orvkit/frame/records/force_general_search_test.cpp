/*
 * Checks the catalogue from both sides: its keys are distinct, describe whole blocks and are found
 * by the lookup, while chosen other triples are refused.
 */
#include "frame/records/force_general_search.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace orv {
namespace {

// Distinctness shows in the set's size, since a repeated key would leave fewer than 59. For (10,
// 2, 9), 90 plots fill 45 blocks of 2.
TEST(ForceGeneralSearch, CatalogueHas59DistinctKeysWithWholeBlockCounts) {
  std::set<std::tuple<int, int, int>> keys;
  const StoredDesignKey* table = StoredDesignKeys();
  for (int i = 0; i < kStoredDesignKeyCount; ++i) {
    const StoredDesignKey& key = table[i];
    keys.emplace(key.treatments, key.blockSize, key.replication);
    // v r plots must fill whole blocks of k.
    EXPECT_EQ(0, key.treatments * key.replication % key.blockSize)
        << key.treatments << "," << key.blockSize << "," << key.replication;
    EXPECT_EQ(1, ForceGeneralSearch(key.treatments, key.blockSize, key.replication));
  }
  EXPECT_EQ(59u, keys.size());
}

// (10, 2, 8) differs from a key only in its replication, so all three numbers must match.
TEST(ForceGeneralSearch, OtherTriplesAreNotKeys) {
  EXPECT_EQ(0, ForceGeneralSearch(10, 2, 8));
  EXPECT_EQ(0, ForceGeneralSearch(7, 3, 3));
  EXPECT_EQ(0, ForceGeneralSearch(9, 10, 10));  // order of the arguments matters
  EXPECT_EQ(0, ForceGeneralSearch(0, 0, 0));
  EXPECT_EQ(1, ForceGeneralSearch(91, 10, 10));
  EXPECT_EQ(1, ForceGeneralSearch(10, 2, 9));
}

}  // namespace
}  // namespace orv
