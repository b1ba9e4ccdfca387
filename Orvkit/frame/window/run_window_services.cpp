/*
 * Connects the search and numeric services to a run window and the shared results. Search events
 * become calls on the dialog, a service returning false becomes the window's out-of-memory report,
 * and counts and bounds land in g_DesignResults. Window forms share their names with the plain
 * services, so the argument list picks the overload.
 */
#include "frame/window/run_window_services.h"

#include <algorithm>

#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "frame/state/shared_globals.h"
#include "frame/numeric/upper_bounds.h"
#include "platform/clock.h"
#include "platform/fatal_exit.h"
#include "platform/message_box.h"
#include "platform/run_window_ids.h"

namespace orv {

void RunDialogSearchWindow::SetStatus(const char* text) {
  dialog_.SetDlgItemText(IDC_STATUS, text);
}

void RunDialogSearchWindow::StopAtOptimum() {
  dialog_.m_bOptimumFound = 1;
  dialog_.StopAtOptimum();
}

// m_bOptimumFound is set first, so whatever OnCancel runs already sees the optimum; m_bRunning at
// 0 then makes Running() false for the search.
void SilentOptimumSearchWindow::StopAtOptimum() {
  dialog_.m_bOptimumFound = 1;
  dialog_.OnCancel();
  dialog_.m_bRunning = 0;
}

void RunDialogSearchWindow::AnnealingLevelExceeded() { ReportAnnealingLevelExceeded(dialog_); }

void ReportAnnealingLevelExceeded(CGhostDialog& window) {
  const char* text = "Simulated annealing level exceeded. Contact supplier";
  window.GatedMessageBox(text, "Size problem", MB_ICONHAND);
  FatalExit(1, text, "Size problem");
}

void CountConcurrenceFrequencies(CRunDialog& window, int v, int** second,
                                 int** first) {
  // Keeps the class count within the arrays: a setting of 1000 against 200 classes gives 200, with
  // 199 the last class counted.
  const int size = std::min(g_ConcurrenceTableSize, kMaxConcurrenceClasses);
  CountConcurrenceFrequencies(v, window.m_DesignParameters.DesignType, second,
                              first, size, g_DesignResults.ConcurrenceCounts[0],
                              g_DesignResults.ConcurrenceCounts[1]);
}

void RandomInitialLayout(CRunDialog& window, int v, int rows, int cols, int reps,
                         int*** design) {
  if (!RandomInitialLayout(v, rows, cols, reps, design)) window.ReportOutOfMemory();
}

void RandomPermutationLayout(CRunDialog& window, int v, int rows, int cols,
                             int** layout) {
  if (!RandomPermutationLayout(v, rows, cols, layout)) window.ReportOutOfMemory();
}

bool ConnectByRandomMoves(CRunDialog& window, const std::function<bool()>& randomMove,
                          const std::function<bool()>& rebuildRegular, bool askToContinue) {
  constexpr int kQuestionSeconds = 20;
  int32_t asked = NowSeconds();
  window.m_bCloseRequested = 0;
  bool regular = false;
  while (!regular && window.m_bRunning) {
    // When no move could be drawn the rebuild is skipped, but the pump and time test still run, so
    // Stop keeps working.
    if (randomMove()) regular = rebuildRegular();
    window.PumpMessages();
    window.StopAtTimeLimit();
    if (regular || !askToContinue || !window.m_bRunning) continue;
    const int32_t now = NowSeconds();
    if (ElapsedSeconds(asked, now) <= kQuestionSeconds) continue;
    if (window.GatedMessageBox("Continue? ", "Cannot find a connected design", MB_YESNO) ==
        IDYES) {
      // The time was read before the box opened, so answering counts too: asked at second 100 and
      // answered at 125, the next failed round asks again.
      asked = now;
    } else {
      window.StopSearch();
      window.m_bCloseRequested = 1;
    }
  }
  // A design connected in the same round as a Stop or the time limit still gives false.
  return regular && window.m_bRunning;
}

void InteractionUpperBounds(int block, int v, int k, int c, int r, int nFactors,
                            const int levels[], double init, double* out) {
  InteractionUpperBounds(block, v, k, c, r, nFactors, levels, init,
                         g_DesignResults.FactorialUpperBounds,
                         kMaxFactorialEffects, out);
}

}  // namespace orv
