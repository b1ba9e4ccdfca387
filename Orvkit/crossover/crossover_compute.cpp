#include "crossover/crossover_compute.h"

#include <cstdio>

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
  std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", "Valid design parameters");
  if (!CheckCrossoverParameters(parameters)) {
    char text[sizeof g_MessageBuffer + 64];
    std::snprintf(text, sizeof text, "Invalid design parameters: %s", g_MessageBuffer);
    MessageBoxOrStderr(nullptr, text, "Fatal error", MB_OK);
    CopyError(errorText, errorCapacity, g_MessageBuffer);
    return 0;
  }
  // The search window seeds the generator with the request's seed.
  int found = 0;
  {
    CXOverDialog window(parent);
    window.m_fTimeLimit = options.fTimeStage1;
    window.m_RunOptions = options;
    window.m_CrossoverParameters = parameters;
    window.DoModal();
    found = window.m_bDesignFound;
  }
  if (found) {
    if (results) *results = g_CrossoverResults;
    parameters.WriteCrossoverReport(labels);
  } else {
    MessageBoxOrStderr(nullptr, "Check design parameters", "No design generated", MB_OK);
  }
  // The output design and the variances go in every case (a run without a
  // design would otherwise leave them to the next run's allocation).
  CXRunDialog release(nullptr);
  release.m_CrossoverParameters = parameters;
  release.FreeCrossoverOutputDesign();

  CopyError(errorText, errorCapacity, g_MessageBuffer);
  return found;
}

}  // namespace orv
