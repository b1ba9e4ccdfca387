/*
 * Defines the shared state with its values at load: no tables held, flags cleared, popups on and
 * both log echoes off.
 */
#include "frame/state/shared_globals.h"

int*** g_OutputDesign = nullptr;
int** g_AlphaGeneratingArray = nullptr;
DesignResults g_DesignResults = {};
char g_MessageBuffer[kMessageBufferSize] = {};

int g_UnequalBlocks = 0;
int g_PlotsPerReplicate = 0;
int g_DesignCut = 0;
int g_DualDesign = 0;
int g_EarlierStageDelivered = 0;
int g_NextStageRan = 0;
int g_BlocksAreColumns = 0;
int g_RunStopped = 0;
int g_RecountInterrupted = 0;
int g_ConcurrenceTableSize = 0;
int g_NumberOfLongRowGroups = 0;
int g_LongRowGroupSizes[kMaxLongRowGroups] = {};

int g_NumberOfEffects = 0;
char g_EffectLabels[kMaxFactorialEffects][kEffectLabelSize] = {};

double g_NestedWeight = 10.0;
double g_ContiguousColumnsWeight = 0.5;
double g_ContiguousRowsWeight = 0.5;
int g_IncludeInteractions = 1;

// The type holds no data; constructing one anywhere resets these globals for the whole library,
// while the others, such as g_PlotsPerReplicate, keep their values.
SearchParameters::SearchParameters() {
  g_NestedWeight = 10.0;
  g_IncludeInteractions = 1;
  g_ContiguousColumnsWeight = 0.5;
  g_ContiguousRowsWeight = 0.5;
  g_UnequalBlocks = 0;
  g_DualDesign = 0;
  g_DesignCut = 0;
}
// Stays below the globals its constructor writes, which start with the same values, so
// constructing it at load changes nothing.
SearchParameters g_SearchParameters;

bool g_LogToConsole = false;
bool g_LogToDebugger = false;
bool g_LogReservedFlag = false;
int g_ReportMode = 0;

bool g_PopupsEnabled = true;

ELogOption g_StoredLogOption = eLogOff;
EReportMode g_StoredReportMode = eReportFull;
void* g_ParentWindow = nullptr;
bool g_PopupsRequested = false;
