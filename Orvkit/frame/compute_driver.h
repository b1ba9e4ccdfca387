#pragma once
// The compute driver: checks a validated request once more, derives the long
// row groups, seeds the generator and runs one to three search stages, each
// later stage only when the one before found a design.
#include <array>
#include <vector>

#include "frame/stage_factory.h"

namespace orv {

enum class StageTimeLimit { kStage1, kStage2, kSpatial };

struct StageStep {
  StageKind kind;
  int stage;             // 1, 2 or 3
  StageTimeLimit limit;  // which time limit of the run options applies
};

// What the stage tables look at, from the driver's checked copy.
struct StageKey {
  int designType = 0;      // 0 block, 1 row-column
  int resolvable = 0;      // 0, 1, 2 (partially replicated)
  int solutionMethod = 3;  // 1 cyclic, 2 alpha, 3 general
  int twoStage = 0;
  int factorial = 0;
  int spatial = 0;
  bool unequal = false;    // g_UnequalBlocks
};

// The stages to run in order; empty when the tables hold no stage for the key.
// Spatial stages are included only when spatial is set. The unequal-block
// stage of a resolvable block design ends the choice: it leaves unequal
// blocks set for every shape it accepts.
std::vector<StageStep> SelectStages(const StageKey& key);

constexpr int kLongRowTableSize = 100;

// Long row groups from the long column groups: with more than one column
// group, entry i counts the groups of more than i replicates and the count is
// the largest group; otherwise every replicate is a group of its own (entries
// from replicates on keep their values). Sizes and replicates beyond the table
// are cut to it (validation refuses them first).
void DeriveLongRowGroups(int numberOfLongColumnGroups, const int* longColumnGroupSizes,
                         int replicates, int& numberOfLongRowGroups,
                         std::array<int, kLongRowTableSize>& longRowGroupSizes);

}  // namespace orv
