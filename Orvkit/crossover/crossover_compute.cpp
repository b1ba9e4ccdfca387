#include "crossover/crossover_compute.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "crossover/crossover_over_dialog.h"
#include "frame/state/message_gate.h"
#include "frame/state/shared_globals.h"
#include "platform/module_state.h"

namespace orv {

namespace {

void CopyError(char* errorText, size_t errorCapacity, const char* text) {
  if (errorText && errorCapacity > 0) std::snprintf(errorText, errorCapacity, "%s", text);
}

}  // namespace

int ComputeCrossoverDesign(void* parent, RunOptions options, CrossoverParameters parameters,
                           DesignLabels labels, CrossoverResults* results, char* errorText,
                           size_t errorCapacity) {
  [[maybe_unused]] ModuleStateGuard guard;
  std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", kValidCrossoverParameters);
  if (!CheckCrossoverParameters(parameters)) {
    char text[sizeof g_MessageBuffer + 64];
    std::snprintf(text, sizeof text, "Invalid design parameters: %s", g_MessageBuffer);
    MessageBoxOrStderr(nullptr, text, "Fatal error", MB_OK);
    CopyError(errorText, errorCapacity, g_MessageBuffer);
    return 0;
  }
  // The search window seeds the generator with the request's seed.
  int found = 0;
  bool balanceUnmet = false;
  bool timeRanOut = false;
  bool stopped = false;
  std::string startFailure;
  {
    CXOverDialog window(parent);
    window.m_fTimeLimit = options.fTimeStage1;
    window.m_RunOptions = options;
    window.m_CrossoverParameters = parameters;
    window.DoModal();
    found = window.m_bDesignFound;
    balanceUnmet = window.BalanceUnmet();
    timeRanOut = window.m_bTimeRanOut != 0;
    stopped = window.m_bRunStopped != 0;
    startFailure = window.StartDesignFailure();
  }
  if (found) {
    if (results) *results = g_CrossoverResults;
    if (parameters.WriteCrossoverReport(labels) == CrossoverParameters::kReportOutOfMemory) {
      // No labels, no design for the caller.
      found = 0;
      std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", "Not enough memory to run this design");
    }
  } else if (balanceUnmet) {
    // The parameters are valid: the search ran, but no design it reached met
    // the balance bounds.
    std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", kNoBalancedDesign);
    MessageBoxOrStderr(nullptr, kNoBalancedDesign, "No design generated", MB_OK);
  } else if (!startFailure.empty()) {
    // The warning named the file's fault; the search never started.
    MessageBoxOrStderr(nullptr, "Check design parameters", "No design generated", MB_OK);
    std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "no design generated: %s", startFailure.c_str());
  } else if (stopped) {
    MessageBoxOrStderr(nullptr, kStoppedReason, "No design generated", MB_OK);
    std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", kStoppedReason);
  } else if (timeRanOut) {
    // The set-up (residual matrix, start repair, ideal design) outlasted the limit, so no search ran.
    MessageBoxOrStderr(nullptr, kTimeRanOutReason, "No design generated", MB_OK);
    std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", kTimeRanOutReason);
  } else {
    MessageBoxOrStderr(nullptr, "Check design parameters", "No design generated", MB_OK);
  }
  // The output design and the variances go in every case (a run without a
  // design would otherwise leave them to the next run's allocation).
  CXRunDialog release(nullptr);
  release.m_CrossoverParameters = parameters;
  release.FreeCrossoverOutputDesign();

  // A run without a design says what happened, unless it named its reason.
  if (!found && std::strcmp(g_MessageBuffer, kValidCrossoverParameters) == 0) {
    std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", kNoCrossoverDesign);
  }
  CopyError(errorText, errorCapacity, g_MessageBuffer);
  return found;
}

}  // namespace orv
