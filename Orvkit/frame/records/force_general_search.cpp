/*
 * Holds the catalogue of stored-design keys and answers whether a triple is in it. The accessor
 * and the lookup read the same constant array, so they cannot disagree.
 */
#include "frame/records/force_general_search.h"

namespace orv {
namespace {

// The declared size rejects surplus entries at compile time, but a shortfall would be filled with
// zero keys and make (0, 0, 0) match. Change kStoredDesignKeyCount together with the list.
const StoredDesignKey kKeys[kStoredDesignKeyCount] = {
    {10, 2, 9},  {10, 3, 9},  {10, 4, 6},  {10, 5, 9},  {10, 6, 9},  {10, 9, 9},
    {11, 2, 10}, {11, 5, 5},  {11, 6, 6},  {11, 10, 10}, {13, 3, 6}, {13, 9, 9},
    {15, 3, 7},  {15, 6, 4},  {15, 7, 7},  {15, 8, 8},  {15, 9, 6},  {16, 4, 5},
    {16, 6, 6},  {16, 6, 9},  {16, 10, 10}, {18, 9, 5}, {19, 3, 9},  {19, 9, 9},
    {19, 10, 10}, {20, 5, 4}, {21, 5, 5},  {21, 7, 10}, {24, 9, 6},  {25, 4, 8},
    {25, 5, 6},  {25, 9, 9},  {26, 6, 3},  {28, 4, 9},  {28, 7, 9},  {30, 6, 5},
    {30, 9, 3},  {30, 10, 7}, {31, 6, 6},  {31, 10, 10}, {35, 7, 3}, {36, 9, 7},
    {37, 9, 9},  {41, 5, 10}, {45, 9, 2},  {49, 7, 8},  {50, 8, 4},  {55, 10, 2},
    {56, 8, 7},  {57, 8, 8},  {57, 9, 3},  {63, 9, 4},  {64, 8, 9},  {72, 9, 8},
    {73, 9, 9},  {81, 9, 10}, {82, 10, 5}, {90, 10, 9}, {91, 10, 10},
};

}  // namespace

const StoredDesignKey* StoredDesignKeys() { return kKeys; }

int ForceGeneralSearch(int v, int k, int r) {
  // A plain scan that does not depend on the order of the keys.
  for (const StoredDesignKey& key : kKeys) {
    if (key.treatments == v && key.blockSize == k && key.replication == r) return 1;
  }
  return 0;
}

}  // namespace orv
