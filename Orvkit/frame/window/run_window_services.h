#pragma once
// The shared search services as the run windows call them: the interchange
// search's window hooks over CRunDialog, and the window forms of the services
// that report a failed allocation through the window or fill the shared
// results.
#include <functional>

#include "frame/search/interchange_search.h"
#include "frame/numeric/matrix_services.h"
#include "frame/window/run_dialog.h"

namespace orv {

// The search's view of a run window: m_bRunning, m_bOptimumFound, the message
// pump, the time-limit stop, status item 1018, the progress line and the
// optimum stop of CRunDialog.
class RunDialogSearchWindow : public SearchWindow {
 public:
  explicit RunDialogSearchWindow(CRunDialog& dialog) : dialog_(dialog) {}

  bool Running() const override { return dialog_.m_bRunning != 0; }
  bool OptimumFound() const override { return dialog_.m_bOptimumFound != 0; }
  void PumpMessages() override { dialog_.PumpMessages(); }
  void TestTimeLimit() override { dialog_.StopAtTimeLimit(); }
  void SetStatus(const char* text) override;
  void ShowProgressLine(double value, double bound) override {
    dialog_.ShowProgressLine(value, bound);
  }
  void MarkDesignFound() override { dialog_.m_bDesignFound = 1; }
  void StopAtOptimum() override;
  // "Simulated annealing level exceeded. Contact supplier" (caption "Size
  // problem") through the window's gate, then the process ends with code 1.
  void AnnealingLevelExceeded() override;

 private:
  CRunDialog& dialog_;
};

// A window that ends at once at the bound, without "Optimum design found":
// m_bOptimumFound := 1, the window ended, m_bRunning := 0.
class SilentOptimumSearchWindow : public RunDialogSearchWindow {
 public:
  explicit SilentOptimumSearchWindow(CRunDialog& dialog)
      : RunDialogSearchWindow(dialog), dialog_(dialog) {}
  void StopAtOptimum() override;

 private:
  CRunDialog& dialog_;
};

// What a window keeps over a search it owns: the window the skeleton sees,
// the search built from its sizes, the bound and the best efficiency found.
template <typename Search>
struct OwnedSearchRun {
  template <typename Sizes>
  OwnedSearchRun(CRunDialog& dialog, const Sizes& sizes) : window(dialog), search(sizes) {}
  RunDialogSearchWindow window;
  Search search;
  double bound = 0.0;
  double bestEfficiency = 0.0;
};

// "Simulated annealing level exceeded. Contact supplier" (caption "Size
// problem") through the window's gate, then the process ends with code 1.
void ReportAnnealingLevelExceeded(CGhostDialog& window);

// The poll of a window's set-up work (frame/numeric/work_poll.h): the message pump
// (Stop, close, a host's interrupt), then the time test; it goes on while
// the window runs. Any window with PumpMessages, StopAtTimeLimit and
// m_bRunning (the crossover window is no CRunDialog).
template <typename Window>
WorkPoll WindowWorkPoll(Window& window) {
  return WorkPoll([&window] {
    window.PumpMessages();
    window.StopAtTimeLimit();
    return window.m_bRunning != 0;
  });
}

// In-place inverse that the window's Stop, close and time limit interrupt
// within a few pivot steps (kInverseInterrupted, m_bRunning then 0); a
// failed work allocation is reported through the window (the stage ends)
// and counts as singular. Any window with ReportOutOfMemory.
template <typename Window>
int GaussJordanInverse(Window& window, int n, double** M) {
  bool outOfMemory = false;
  WorkPoll poll = WindowWorkPoll(window);
  const int singular = GaussJordanInverse(n, M, &outOfMemory, &poll);
  if (outOfMemory) window.ReportOutOfMemory();
  return singular;
}

// The same for an information matrix plus J (InformationInverse).
template <typename Window>
int InformationInverse(Window& window, int n, double** M) {
  bool outOfMemory = false;
  WorkPoll poll = WindowWorkPoll(window);
  const int singular = InformationInverse(n, M, &outOfMemory, &poll);
  if (outOfMemory) window.ReportOutOfMemory();
  return singular;
}

// Concurrence frequencies of the window's design type into ConcurrenceCounts
// of g_DesignResults, over g_ConcurrenceTableSize classes (at most the table).
void CountConcurrenceFrequencies(CRunDialog& window, int v, int** second,
                                 int** first);

// The random start layouts; a failed allocation is reported through the
// window and nothing is written.
void RandomInitialLayout(CRunDialog& window, int v, int rows, int cols, int reps,
                         int*** design);
void RandomPermutationLayout(CRunDialog& window, int v, int rows, int cols,
                             int** layout);

// Makes a disconnected start design connected by random moves: each round
// carries out one random move (randomMove; false when none could be drawn,
// and nothing is rebuilt), rebuilds and inverts the information matrix
// (rebuildRegular: true once it is regular), pumps the window's messages and
// tests the time limit. With askToContinue, "Continue? " (caption "Cannot
// find a connected design") is asked once more than 20 seconds have passed
// since the start or the last question: No stops the search and marks the
// window closed. Returns true when the design is connected and the window
// still runs; false after a Stop, a close, the time limit or No.
bool ConnectByRandomMoves(CRunDialog& window, const std::function<bool()>& randomMove,
                          const std::function<bool()>& rebuildRegular, bool askToContinue);

// Interaction bounds into FactorialUpperBounds of g_DesignResults (entries
// 0 .. nFactors - 1 hold the main-effect bounds); *out := 1.0.
void InteractionUpperBounds(int block, int v, int k, int c, int r, int nFactors,
                            const int levels[], double init, double* out);

}  // namespace orv
