#pragma once
// The compute driver: checks a validated request once more, derives the long
// row groups, seeds the generator and runs one to three search stages, each
// later stage only when the one before found a design.
#include <string>
#include <vector>

#include "frame/records/design_parameters.h"
#include "frame/records/design_results.h"
#include "frame/output/design_output_writer.h"
#include "frame/api/qel_core.h"
#include "frame/api/qel_interfaces.h"
#include "frame/records/run_options.h"
#include "frame/state/shared_globals.h"
#include "frame/window/stage_factory.h"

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

// The parameters that describe the design stage `stage` of `stages` leaves,
// for the writer: the request's, less what only later stages give. A stage
// before the last has no spatial model (the spatial stage comes last); the
// first stage of a two-stage row-column request is a block design whose
// blocks are the layout's columns and whose plots are in no rows: its rows
// were neither searched nor latinized.
DesignParameters StageDesignParameters(const DesignParameters& request, int stage, int stages);

// Whether the delivered design is a block design for a row-column request
// (its blocks are the layout's columns).
bool BlocksAreColumns(const DesignParameters& request, const DesignParameters& delivered);

// The results of the delivered design in the strata the request names: a
// block design delivered for a row-column request gives its figure and bound
// as the columns' (entry 1); the row-column, row and spatial entries, which
// were not computed for it, read 0.
void ResultsInRequestStrata(const DesignParameters& request, const DesignParameters& delivered,
                            DesignResults& results);

constexpr int kLongRowTableSize = kMaxLongRowGroups;

// Long row groups from the long column groups: with more than one column
// group, entry i counts the groups of more than i replicates and the count is
// the largest group; otherwise every replicate is a group of its own (entries
// from replicates on keep their values). Sizes and replicates beyond the table
// are cut to it (validation refuses them first).
void DeriveLongRowGroups(int numberOfLongColumnGroups, const int* longColumnGroupSizes,
                         int replicates, int& numberOfLongRowGroups,
                         int (&longRowGroupSizes)[kLongRowTableSize]);

// Texts of the driver.
constexpr char kValidDesign[] = "Valid design";
constexpr char kNoDesignGenerated[] = "No design generated...Check design parameters\n";
// A stage whose time limit ran out before it recorded a first design (its
// set-up took the whole limit).
constexpr char kNoDesignInTime[] =
    "No design generated...The time limit ran out before a first design was recorded\n";
// The user stopped the run (a host's Ctrl-C) before any stage recorded a design.
constexpr char kNoDesignStopped[] =
    "No design generated...The search was stopped before a first design was recorded\n";

// Outcomes of ComputeDesign besides 1 and 0.
constexpr int kComputeOutOfMemory = -1;  // an allocation failed in a stage or the writer
constexpr int kComputeInterrupted = -2;  // a host's interrupt ended the writing
constexpr int kComputeLogUnwritable = -3;  // the design log cannot be written: nothing searched

// Runs one request: 1 when the last stage run found a design, 0 when the
// parameters were refused or no design was found, kComputeOutOfMemory when
// an allocation failed (a stage reported it, or the writer ran out),
// kComputeInterrupted when a host's interrupt ended the writing of the found
// design (the writer then wrote nothing), and kComputeLogUnwritable when the
// writer's CanWrite refused before any stage ran. errorText receives the
// run's message ("Valid design", the refusal text, "No design generated...",
// kNotEnoughMemory, kWritingInterrupted or the writer's reason). On success the results receive
// g_DesignResults. The shared output design is released on every way out.
int ComputeDesign(void* parent, RunOptions options, DesignParameters parameters,
                  PlotLabelTable labels, DesignResults* results, std::string& errorText);

}  // namespace orv
