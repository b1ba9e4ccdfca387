#pragma once
// Library-wide state shared between the frame and the search stages. The
// library runs one request at a time on its caller's thread; nothing here is
// guarded.
#include "frame/records/design_results.h"
#include "frame/records/qel_enums.h"

// ---- Shared work areas of a request
// The best design of the running stage, [replicate][row][column] (for a
// partially replicated design [location][row][block]); allocated in stage 1.
extern int*** g_OutputDesign;
// BlockSize rows of Replicates entries; the alpha generating array.
extern int** g_AlphaGeneratingArray;
// Results of the searches, copied into the design object after a run.
extern DesignResults g_DesignResults;

// The run's message text (a refusal of the parameter check, "Valid design", ...).
constexpr int kMessageBufferSize = 1024;
extern char g_MessageBuffer[kMessageBufferSize];

// 1 when a resolvable design has blocks of two sizes, or a partially
// replicated design a fractional block size.
extern int g_UnequalBlocks;
// Plots per replicate as searched: v, or (v / k + 1) * k with filler codes.
extern int g_PlotsPerReplicate;
// The design was searched with padded treatments and cut / on the cyclic dual.
extern int g_DesignCut;
extern int g_DualDesign;
// The stage whose design the run delivers when it is not the request's last
// stage; 0 when the last stage's design is delivered. g_NextStageRan says
// why: 1 when the stage after it ran and recorded no design (a spatial
// stage's stop, time limit or singular start; any stage's Ctrl-C), 0 when a
// Ctrl-C ended the run before that stage ran. g_BlocksAreColumns is 1 when
// that design is the block design of a two-stage row-column request, whose
// blocks are the layout's columns. Set by the driver, read by the log.
extern int g_EarlierStageDelivered;
extern int g_NextStageRan;
extern int g_BlocksAreColumns;
// 1 when the user stopped the run (a host's Ctrl-C, a closed window): the
// log's recount of the efficiency factor is then not started, so the stop
// ends the run at once. Set by the driver, read by the writer.
extern int g_RunStopped;
// 1 when a host's Ctrl-C after the search ended only the log's recount of
// the efficiency factor (the log then gives the search's figure). Cleared by
// the driver, set by the writer.
extern int g_RecountInterrupted;
// Concurrence classes kept in ConcurrenceCounts (at most 200).
extern int g_ConcurrenceTableSize;
// Long row groups of replicates, derived from the long column groups.
constexpr int kMaxLongRowGroups = 100;
extern int g_NumberOfLongRowGroups;
extern int g_LongRowGroupSizes[kMaxLongRowGroups];

// ---- Factorial effects of the last factorial search
constexpr int kEffectLabelSize = 20;
extern int g_NumberOfEffects;
extern char g_EffectLabels[kMaxFactorialEffects][kEffectLabelSize];

// ---- Search constants (fixed at load) and their holder
extern double g_NestedWeight;              // 10.0
extern double g_ContiguousColumnsWeight;   // 0.5
extern double g_ContiguousRowsWeight;      // 0.5
extern int g_IncludeInteractions;          // 1

struct SearchParameters {
  // Sets the search constants and clears g_UnequalBlocks, g_DualDesign, g_DesignCut.
  SearchParameters();
};
extern SearchParameters g_SearchParameters;

// ---- Log switches and report mode
extern bool g_LogToConsole;     // log lines echoed to standard output
extern bool g_LogToDebugger;    // every log line echoed to the debugger output
extern bool g_LogReservedFlag;
extern int g_ReportMode;        // EReportMode

// ---- Message gate: on at load; set to (bInteractiveMode == 1) before each run.
extern bool g_PopupsEnabled;

// ---- Settings kept between design calls (the configuration exports)
extern ELogOption g_StoredLogOption;
extern EReportMode g_StoredReportMode;
extern void* g_ParentWindow;
extern bool g_PopupsRequested;
