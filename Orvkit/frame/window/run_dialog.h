#pragma once
// Base of every search window. The driver fills m_RunOptions,
// m_DesignParameters, m_fTimeLimit and m_nStage and calls DoModal; the whole
// search runs in OnInitDialog through the virtual RunDesign, which calls
// PumpMessages at every step so Stop and closing the window reach it. Every
// way out (optimum, time limit, Stop, close, out of memory) clears m_bRunning
// and ends the window; every search loop ends when m_bRunning is 0.
#include <string>

#include "frame/records/design_parameters.h"
#include "frame/window/ghost_dialog.h"
#include "frame/records/run_options.h"
#include "frame/state/output_design.h"

class CRunDialog : public CGhostDialog {
 public:
  explicit CRunDialog(void* parent = nullptr);
  ~CRunDialog() override = default;

  // Initialises the window, runs the search, then sets the stage's title.
  int OnInitDialog() override;
  void OnCancel() override { CGhostDialog::OnCancel(); }
  // The stage's window title, set when its initialisation ends; none here.
  virtual void ShowTitle() {}

  // Handles every event waiting for the window (Stop, close, move); never blocks.
  virtual void PumpMessages();
  // The search; empty here.
  virtual void RunDesign() {}

  // Stop button and time limit: the stage keeps its best design.
  void StopSearch();
  // At the upper bound (the search has set m_bOptimumFound and "Optimum").
  void StopAtOptimum();
  // A failed allocation: the stage ends without a design and sets
  // m_bOutOfMemory, which the driver reports as its own status.
  void ReportOutOfMemory();
  // Work tables that would pass the library's cap: as ReportOutOfMemory,
  // with the size they need and the cap kept in m_Refusal for the driver.
  void ReportOutOfMemory(const TableNeed& need);
  // Sizes the stage can never search: the stage ends without a design and
  // keeps the reason in m_Refusal, which the driver reports as the request's
  // refusal (as a refused parameter check).
  void RefuseParameters(const char* reason);
  // Close request: "Do you want to stop?"; Yes ends the search and the run
  // (m_bRunStopped).
  void OnClose();

  // Seconds since m_nStartTime.
  int ElapsedSeconds() const;
  // 60 * m_fTimeLimit < elapsed, outside interactive mode.
  bool TimeLimitExceeded() const;
  // Stops the search when the time limit is exceeded; true when it did.
  // A stage stopped so before it recorded a design keeps m_bTimeRanOut set
  // (the driver then names the reason).
  bool StopAtTimeLimit();

  // Window title "<kind> design [a,b,c]", e.g. "Block design [9,3,4]".
  void SetDesignTitle(const char* kind, int a, int b, int c);
  // "<kind> design [a,b,c d]", e.g. "Row column design [12,3,4 3]".
  void SetDesignTitle(const char* kind, int a, int b, int c, int d);
  void ShowProgressLine(double value, double bound);
  void ShowUpperBound(double bound);

  // Text colour of a static item, as RGB (0x00BBGGRR); 0 for the default.
  unsigned OnCtlColor(int id) const;

  // Stage 1 tables of the request (normalising m_DesignParameters); false
  // after ReportOutOfMemory.
  bool AllocateOutputDesign();
  // Releases the tables AllocateOutputDesign made and sets g_UnequalBlocks and
  // g_PlotsPerReplicate again from m_DesignParameters.
  void FreeOutputDesign();

  RunOptions m_RunOptions;
  DesignParameters m_DesignParameters;
  double m_fTimeLimit;        // minutes
  int m_bOptimumFound;
  int m_bDesignFound;
  int m_bOutOfMemory;         // the stage ended on a failed allocation
  std::string m_Refusal;      // why the stage refused its sizes (with m_bOutOfMemory: the
                              // tables they need); empty otherwise
  int m_bTimeRanOut;          // the time limit stopped the stage before it recorded a design
  int m_nStartTime;           // low 32 bits of the calendar seconds at the start
  int m_bCloseRequested;
  int m_bRunStopped;          // the user closed the window (a host's Ctrl-C): no later stage runs
  int m_nStage;               // 1, 2 or 3
  double*** m_pEffectProjectors;  // owned by the factorial searches
  int m_bRunning;
  int m_nProgressLines;
  char m_szDisplay[5][5][200];

 private:
  // OnInitDialog's window set-up and search.
  void InitialiseAndSearch();
  void ShowDisplayLine(int line);
};
