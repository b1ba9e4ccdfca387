#include "crossover/crossover_compute.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "crossover/crossover_over_dialog.h"
#include "frame/state/message_gate.h"
#include "frame/state/shared_globals.h"
#include "platform/append_probe.h"
#include "platform/module_state.h"

namespace orv {

namespace {

void CopyError(char* errorText, size_t errorCapacity, const char* text) {
  if (errorText && errorCapacity > 0) std::snprintf(errorText, errorCapacity, "%s", text);
}

}  // namespace

std::string CrossoverFileRefusal(const char* what, const char* path) {
  // Writing a file in place needs what appending to it needs: an existing
  // file open for writing, or a file created in its folder.
  const std::string file = path ? path : "";
  return ProbeRefusalText(ProbeAppend(file), std::string(what) + " " + file, "writing");
}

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
  // A report that cannot be written is found now, not after the search: the
  // warning says why, and the search gives its design without the report.
  const std::string reportRefusal = CrossoverFileRefusal("Report", parameters.ReportFile);
  if (!reportRefusal.empty()) {
    const std::string warning = reportRefusal + "; the design is searched without it";
    MessageBoxOrStderr(nullptr, warning.c_str(), "Warning", MB_OK);
  }
  std::string reportNotWritten;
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
    // 1 written, 0 not written (the warning said why), or out of memory.
    int written = 0;
    if (reportRefusal.empty())
      written = parameters.WriteCrossoverReport(labels);
    else if (parameters.FillCrossoverLabels(labels) == CrossoverParameters::kReportOutOfMemory)
      written = CrossoverParameters::kReportOutOfMemory;
    if (written == CrossoverParameters::kReportOutOfMemory) {
      // No labels, no design for the caller.
      found = 0;
      std::snprintf(g_MessageBuffer, sizeof g_MessageBuffer, "%s", "Not enough memory to run this design");
    } else if (written == 0) {
      reportNotWritten = reportRefusal.empty() ? std::string(kReportNotWritten) + parameters.ReportFile
                                               : reportRefusal;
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
  CopyError(errorText, errorCapacity, reportNotWritten.empty() ? g_MessageBuffer : reportNotWritten.c_str());
  return found;
}

}  // namespace orv
