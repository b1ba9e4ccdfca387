/*
 * Turns a design key into an ordered list of search stages, and long column group sizes into long
 * row groups. SelectStages hands the key to one of three helpers, and each answers from fixed
 * cases with an empty list when none fits. Both public functions work only from their arguments
 * and keep no state between calls, so the tables can be checked without running a search.
 */
#include "frame/compute_driver.h"

#include <algorithm>

namespace orv {
namespace {

using K = StageKind;
using L = StageTimeLimit;

// Appends the spatial stage behind the stages chosen so far.
void AddSpatial(std::vector<StageStep>& steps, const StageKey& key, StageKind kind) {
  // The number follows from the list's length: 2 behind one stage, 3 behind two. So the earlier
  // stages must be in the list before this call.
  if (key.spatial) steps.push_back({kind, static_cast<int>(steps.size()) + 1, L::kSpatial});
}

// Resolvable 2 is settled first, whatever the design type, method, spatial or unequal setting.
// Unequal blocks matter only for resolvable block designs: method 2 then gives no stage, and
// method 3 gives a single stage without a spatial one.
std::vector<StageStep> OneStage(const StageKey& key) {
  const int d = key.designType, r = key.resolvable, s = key.solutionMethod;
  std::vector<StageStep> steps;
  if (r == 2) return {{K::kPrep, 1, L::kStage1}};
  if (d == 0 && r == 1 && s == 2) {
    if (key.unequal) return steps;
    steps.push_back({K::kResAlphaBlock, 1, L::kStage1});
    AddSpatial(steps, key, K::kResAlphaSpatialBlock);
  } else if (d == 0 && r == 1 && s == 3) {
    if (key.unequal) return {{K::kResUnequalBlock, 1, L::kStage1}};
    steps.push_back({K::kResBlock, 1, L::kStage1});
    AddSpatial(steps, key, K::kResSpatialBlock);
  } else if (d == 0 && r == 0 && s == 3) {
    steps.push_back({K::kNonResBlock, 1, L::kStage1});
  } else if (d == 0 && r == 0 && s == 1) {
    steps.push_back({K::kOrvAnn, 1, L::kStage1});
  } else if (d == 1 && r == 1 && s == 3) {
    steps.push_back({K::kResContRowCol, 1, L::kStage1});
    AddSpatial(steps, key, K::kResSpatialRowCol);
  } else if (d == 1 && r == 0 && s == 3) {
    steps.push_back({K::kNonResTr2RowCol, 1, L::kStage1});
  }
  return steps;
}

std::vector<StageStep> OneFactorialStage(const StageKey& key) {
  if (key.unequal) return {};
  const int d = key.designType, r = key.resolvable, s = key.solutionMethod;
  struct Row {
    int d, r, s;
    StageKind kind;
  };
  // No two rows share the same d, r and s, so row order doesn't matter. The spatial setting isn't
  // read here.
  static const Row rows[] = {
      {0, 1, 3, K::kResFactBlock},    {0, 1, 2, K::kResAlphaFactBlock},
      {0, 0, 3, K::kNonResFactBlock}, {1, 1, 3, K::kResFactRowCol},
      {1, 0, 3, K::kNonResFactRowCol},
  };
  for (const Row& row : rows) {
    if (row.d == d && row.r == r && row.s == s) return {{row.kind, 1, L::kStage1}};
  }
  return {};
}

std::vector<StageStep> TwoStages(const StageKey& key) {
  if (key.designType != 1) return {};
  struct Row {
    int factorial, r, s;
    StageKind first, second, spatial;
    bool hasSpatial;
  };
  // Where hasSpatial is false, the spatial column only fills the row and is not read. Resolvable 2
  // has no row and so gets no stages.
  static const Row rows[] = {
      {0, 1, 3, K::kResBlock, K::kResContRowCol, K::kResSpatialRowCol, true},
      {0, 1, 2, K::kResAlphaBlock, K::kResContRowCol, K::kResSpatialRowCol, true},
      {0, 0, 3, K::kNonResBlock, K::kNonResTr2RowCol, K::kNonResTr2RowCol, false},
      {0, 0, 1, K::kOrvAnn, K::kNonResTr2RowCol, K::kNonResTr2RowCol, false},
      {1, 1, 3, K::kResFactBlock, K::kResFactRowCol, K::kResFactRowCol, false},
      {1, 1, 2, K::kResAlphaFactBlock, K::kResFactRowCol, K::kResFactRowCol, false},
      {1, 0, 3, K::kNonResFactBlock, K::kNonResFactRowCol, K::kNonResFactRowCol, false},
  };
  // Brings any nonzero flag to 1 so that it can be compared with the table's first column.
  const int factorial = key.factorial ? 1 : 0;
  for (const Row& row : rows) {
    if (row.factorial != factorial || row.r != key.resolvable || row.s != key.solutionMethod) {
      continue;
    }
    std::vector<StageStep> steps{{row.first, 1, L::kStage1}, {row.second, 2, L::kStage2}};
    if (row.hasSpatial) AddSpatial(steps, key, row.spatial);
    return steps;
  }
  return {};
}

}  // namespace

// The two-stage flag must be tested first: TwoStages reads the factorial flag itself, so a key
// with both set gets two factorial stages instead of one.
std::vector<StageStep> SelectStages(const StageKey& key) {
  if (key.twoStage) return TwoStages(key);
  // A partially replicated design never runs with TwoStage or Factorial set.
  if (key.factorial) return OneFactorialStage(key);
  return OneStage(key);
}

void DeriveLongRowGroups(int numberOfLongColumnGroups, const int* longColumnGroupSizes,
                         int replicates, int& numberOfLongRowGroups,
                         std::array<int, kLongRowTableSize>& longRowGroupSizes) {
  if (numberOfLongColumnGroups > 1) {
    longRowGroupSizes.fill(0);
    int largest = 0;
    // The caller's array must hold at least this many sizes; with one group or none it isn't read
    // at all.
    const int groups = std::min(numberOfLongColumnGroups, kLongRowTableSize);
    for (int g = 0; g < groups; ++g) {
      // The cut keeps index i below 100. A size of zero or less adds to no entry.
      const int c = std::min(longColumnGroupSizes[g], kLongRowTableSize);
      for (int i = 0; i < c; ++i) ++longRowGroupSizes[static_cast<size_t>(i)];
      largest = std::max(largest, c);
    }
    numberOfLongRowGroups = largest;
  } else {
    const int r = std::clamp(replicates, 0, kLongRowTableSize);
    numberOfLongRowGroups = r;
    for (int i = 0; i < r; ++i) longRowGroupSizes[static_cast<size_t>(i)] = 1;
  }
}

}  // namespace orv
