#include "frame/driver/compute_driver.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>

#include "frame/output/design_writer.h"
#include "frame/records/force_general_search.h"
#include "frame/state/message_gate.h"
#include "frame/request/parameter_validation.h"
#include "frame/window/run_dialog.h"
#include "frame/state/shared_globals.h"
#include "platform/debug_sink.h"
#include "platform/events.h"
#include "platform/runtime_random.h"

namespace orv {
namespace {

using K = StageKind;
using L = StageTimeLimit;

// Appends the spatial stage behind the stages chosen so far.
void AddSpatial(std::vector<StageStep>& steps, const StageKey& key, StageKind kind) {
  if (key.spatial) steps.push_back({kind, static_cast<int>(steps.size()) + 1, L::kSpatial});
}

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
  static const Row rows[] = {
      {0, 1, 3, K::kResBlock, K::kResContRowCol, K::kResSpatialRowCol, true},
      {0, 1, 2, K::kResAlphaBlock, K::kResContRowCol, K::kResSpatialRowCol, true},
      {0, 0, 3, K::kNonResBlock, K::kNonResTr2RowCol, K::kNonResTr2RowCol, false},
      {0, 0, 1, K::kOrvAnn, K::kNonResTr2RowCol, K::kNonResTr2RowCol, false},
      {1, 1, 3, K::kResFactBlock, K::kResFactRowCol, K::kResFactRowCol, false},
      {1, 1, 2, K::kResAlphaFactBlock, K::kResFactRowCol, K::kResFactRowCol, false},
      {1, 0, 3, K::kNonResFactBlock, K::kNonResFactRowCol, K::kNonResFactRowCol, false},
  };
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

std::vector<StageStep> SelectStages(const StageKey& key) {
  if (key.twoStage) return TwoStages(key);
  // A partially replicated design never runs with TwoStage or Factorial set.
  if (key.factorial) return OneFactorialStage(key);
  return OneStage(key);
}

DesignParameters StageDesignParameters(const DesignParameters& request, int stage, int stages) {
  DesignParameters p = request;
  if (stage >= stages) return p;
  p.Spatial = 0;
  if (p.TwoStage && stage == 1) {
    p.DesignType = 0;
    p.TwoStage = 0;
    p.Contiguous_by_rows = 0;
    p.NumberOfContiguousRows = 1;
  }
  return p;
}

bool BlocksAreColumns(const DesignParameters& request, const DesignParameters& delivered) {
  return request.DesignType == 1 && delivered.DesignType == 0;
}

void ResultsInRequestStrata(const DesignParameters& request, const DesignParameters& delivered,
                            DesignResults& results) {
  if (!BlocksAreColumns(request, delivered)) return;
  const double blocks = results.EfficiencyFactors[0], bound = results.UpperBounds[0];
  std::fill(std::begin(results.EfficiencyFactors), std::end(results.EfficiencyFactors), 0.0);
  std::fill(std::begin(results.UpperBounds), std::end(results.UpperBounds), 0.0);
  results.EfficiencyFactors[1] = blocks;
  results.UpperBounds[1] = bound;
}

void DeriveLongRowGroups(int numberOfLongColumnGroups, const int* longColumnGroupSizes,
                         int replicates, int& numberOfLongRowGroups,
                         int (&longRowGroupSizes)[kLongRowTableSize]) {
  if (numberOfLongColumnGroups > 1) {
    std::fill(std::begin(longRowGroupSizes), std::end(longRowGroupSizes), 0);
    int largest = 0;
    const int groups = std::min(numberOfLongColumnGroups, kLongRowTableSize);
    for (int g = 0; g < groups; ++g) {
      const int c = std::min(longColumnGroupSizes[g], kLongRowTableSize);
      for (int i = 0; i < c; ++i) ++longRowGroupSizes[i];
      largest = std::max(largest, c);
    }
    numberOfLongRowGroups = largest;
  } else {
    const int r = std::clamp(replicates, 0, kLongRowTableSize);
    numberOfLongRowGroups = r;
    for (int i = 0; i < r; ++i) longRowGroupSizes[i] = 1;
  }
}

}  // namespace orv

namespace orv {
namespace {

const DesignOutputWriter* g_CurrentWriter = nullptr;

double StageLimit(const RunOptions& options, StageTimeLimit limit) {
  switch (limit) {
    case StageTimeLimit::kStage1: return options.fTimeStage1;
    case StageTimeLimit::kStage2: return options.fTimeStage2;
    case StageTimeLimit::kSpatial: return options.fTimeSpatial;
  }
  return 0.0;
}

void SetMessageBuffer(const char* text) {
  std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", text);
}

// A window without parent releases the shared output design (whatever its shape).
void ReleaseOutputDesign(const DesignParameters& parameters) {
  CRunDialog releaser(nullptr);
  releaser.m_DesignParameters = parameters;
  releaser.FreeOutputDesign();
}

int NoDesignGenerated() {
  SetMessageBuffer(kNoDesignGenerated);
  MessageBoxOrStderr(nullptr, "Check design parameters", "No design generated", MB_OK);
  return 0;
}

int NoDesignInTime() {
  SetMessageBuffer(kNoDesignInTime);
  MessageBoxOrStderr(nullptr, kTimeRanOutReason, "No design generated", MB_OK);
  return 0;
}

int NoDesignStopped() {
  SetMessageBuffer(kNoDesignStopped);
  MessageBoxOrStderr(nullptr, kStoppedReason, "No design generated", MB_OK);
  return 0;
}

// A refusal of the request's sizes, from the parameter check or a stage:
// "Fatal error" on standard error (or a box) and the reason as the call's text.
void ReportRefusal(const std::string& refusal) {
  const std::string boxText = "Invalid design parameters: " + refusal;
  MessageBoxOrStderr(nullptr, boxText.c_str(), "Fatal error", MB_OK);
}

StageKey KeyOf(const DesignParameters& parameters) {
  StageKey key;
  key.designType = parameters.DesignType;
  key.resolvable = parameters.Resolvable;
  key.solutionMethod = parameters.SolutionMethod;
  key.twoStage = parameters.TwoStage;
  key.factorial = parameters.Factorial;
  key.spatial = parameters.Spatial;
  key.unequal = g_UnequalBlocks != 0;
  return key;
}

// The design of the last stage that recorded one: its stage number, and
// its figures and concurrence classes as the stage left them (a later
// stage's set-up may already have written its bounds over them).
struct RecordedStage {
  int stage = 0;
  DesignResults results{};
  int concurrenceTableSize = 0;
};

// Runs the stages in turn and writes the found design: 1, 0 (no design, a
// stage refused its sizes, or the writer failed; the reason in
// g_MessageBuffer), kComputeOutOfMemory or kComputeInterrupted. One stop by
// the user (a host's Ctrl-C) ends the run: the stage it reached keeps its best
// design, or the earlier stage's design when it recorded none, and no later
// stage runs. A spatial stage that records no design also hands on the
// earlier stage's. The design delivered is written, and its results handed
// on, as the design of the stage that recorded it.
int RunStagesAndWrite(void* parent, const RunOptions& options, const DesignParameters& parameters,
                      PlotLabelTable labels) {
  const std::vector<StageStep> steps = SelectStages(KeyOf(parameters));
  // Earlier windows live until the stages after them have run.
  std::vector<std::unique_ptr<CRunDialog>> windows;
  // The stage whose design g_OutputDesign holds; on the heap, as the record is large.
  const std::unique_ptr<RecordedStage> held = std::make_unique<RecordedStage>();
  RecordedStage& recorded = *held;
  bool nextStageRan = false;
  for (size_t i = 0; i < steps.size(); ++i) {
    const StageStep& step = steps[i];
    std::unique_ptr<CRunDialog> window = CurrentStageFactory().Make(step.kind, parent);
    if (!window) {
      const std::string line = std::string("Stage not available: ") + StageClassName(step.kind) + "\n";
      DebugOutput(line.c_str());
      return NoDesignGenerated();
    }
    window->m_fTimeLimit = StageLimit(options, step.limit);
    window->m_RunOptions = options;
    window->m_DesignParameters = parameters;
    window->m_nStage = step.stage;
    window->DoModal();
    if (window->m_bOutOfMemory) {
      SetMessageBuffer(window->m_Refusal.empty() ? kNotEnoughMemory : window->m_Refusal.c_str());
      return kComputeOutOfMemory;
    }
    if (!window->m_bDesignFound && !window->m_Refusal.empty()) {
      ReportRefusal(window->m_Refusal);
      SetMessageBuffer(window->m_Refusal.c_str());
      return 0;
    }
    // A Ctrl-C that came after the stage's last look, before the next stage,
    // stops the run here; after the last stage it is the writer's.
    const bool stopped = window->m_bRunStopped != 0 || (i + 1 < steps.size() && TakeInterrupt());
    const bool timeRanOut = window->m_bTimeRanOut != 0;
    const bool found = window->m_bDesignFound != 0;
    windows.push_back(std::move(window));
    g_RunStopped = stopped ? 1 : 0;
    if (found) {
      recorded.stage = step.stage;
      recorded.results = g_DesignResults;
      recorded.concurrenceTableSize = g_ConcurrenceTableSize;
      if (stopped) break;
    } else if (recorded.stage > 0 && (stopped || step.limit == L::kSpatial)) {
      // A stopped stage, or a spatial stage, that recorded nothing: the
      // design of the stage before it stands.
      nextStageRan = true;
      break;
    } else {
      if (stopped) return NoDesignStopped();
      return timeRanOut ? NoDesignInTime() : NoDesignGenerated();
    }
  }
  if (recorded.stage == 0) return NoDesignGenerated();
  const int stages = static_cast<int>(steps.size());
  const DesignParameters written = StageDesignParameters(parameters, recorded.stage, stages);
  if (recorded.stage < stages) {
    g_DesignResults = recorded.results;
    g_ConcurrenceTableSize = recorded.concurrenceTableSize;
    g_EarlierStageDelivered = recorded.stage;
    g_NextStageRan = nextStageRan ? 1 : 0;
    g_BlocksAreColumns = BlocksAreColumns(parameters, written) ? 1 : 0;
  }
  std::string failure;
  if (!CurrentDesignOutputWriter().Write(written, labels, failure)) {
    if (TakeInterrupt()) return kComputeInterrupted;
    // The design could not be written out: the call fails with that reason.
    SetMessageBuffer(failure.c_str());
    return 0;
  }
  ResultsInRequestStrata(parameters, written, g_DesignResults);
  return 1;
}

}  // namespace

const DesignOutputWriter& CurrentDesignOutputWriter() {
  static const ListingOutputWriter library;
  return g_CurrentWriter ? *g_CurrentWriter : library;
}

void SetDesignOutputWriter(const DesignOutputWriter* writer) { g_CurrentWriter = writer; }

int ComputeDesign(void* parent, RunOptions options, DesignParameters parameters,
                  PlotLabelTable labels, DesignResults* results, std::string& errorText) {
  DebugOutput("+++++++++ Begin Orvane computation ++++++++++\n");
  // Nothing of an earlier call may reach this one's results.
  ClearDesignResults(g_DesignResults);
  g_EarlierStageDelivered = 0;
  g_NextStageRan = 0;
  g_BlocksAreColumns = 0;
  g_RunStopped = 0;
  g_RecountInterrupted = 0;
  SetMessageBuffer(kValidDesign);

  if (!CheckDesignParameters(parameters)) {
    const std::string refusal = g_MessageBuffer;
    ReportRefusal(refusal);
    errorText = refusal;
    return 0;
  }
  // A log that cannot take the design is found now, not after the search.
  std::string unwritable;
  if (!CurrentDesignOutputWriter().CanWrite(parameters, unwritable)) {
    MessageBoxOrStderr(nullptr, unwritable.c_str(), "Fatal error", MB_OK);
    SetMessageBuffer(unwritable.c_str());
    errorText = unwritable;
    return kComputeLogUnwritable;
  }

  DeriveLongRowGroups(parameters.NumberOfLongColumnGroups, parameters.LongColumnGroupSizes,
                      parameters.Replicates, g_NumberOfLongRowGroups, g_LongRowGroupSizes);

  if (parameters.Resolvable == 0 &&
      ForceGeneralSearch(parameters.NumberTreatments, parameters.BlockSize,
                         parameters.Replications) == 1) {
    parameters.SolutionMethod = 3;
  }

  Srand(static_cast<uint32_t>(parameters.Seed_annealing));

  int outcome = 0;
  try {
    outcome = RunStagesAndWrite(parent, options, parameters, labels);
  } catch (const std::bad_alloc&) {
    outcome = kComputeOutOfMemory;
    SetMessageBuffer(kNotEnoughMemory);
  }
  if (outcome == kComputeInterrupted) SetMessageBuffer(kWritingInterrupted);
  if (outcome == 1 && results) *results = g_DesignResults;
  ReleaseOutputDesign(parameters);
  errorText = g_MessageBuffer;
  return outcome;
}

}  // namespace orv
