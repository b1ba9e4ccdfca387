#pragma once
// The crossover run windows: CXRunDialog (template 239) owns the window, the
// model table and the output design; CXOverDialog's RunDesign is the search.
// They derive from CGhostDialog directly (not from CRunDialog).
//
// So far the pair is the work object of an evaluation: the parameter copy,
// the members the search will use, and the window forms of the services that
// report a failed allocation (GaussJordanInverse, ReportOutOfMemory). The
// search, the model table, the message pump and the output design come with
// the search.
#include "crossover/crossover_parameters.h"
#include "frame/ghost_dialog.h"
#include "frame/run_options.h"

namespace orv {
constexpr unsigned IDD_CROSSOVER_RUN_WINDOW = 239;
constexpr unsigned IDD_CROSSOVER_NO_DESIGN = 240;
constexpr int IDC_CROSSOVER_STOP = 4245;
}  // namespace orv

class CXRunDialog : public CGhostDialog {
 public:
  explicit CXRunDialog(void* parent = nullptr);
  ~CXRunDialog() override = default;

  // Does nothing here; CXOverDialog's is the search.
  virtual void RunDesign() {}

  // m_bRunning := 0 and the window ends (Stop button, time limit, "No").
  void StopSearch();
  // "Not enough memory to run this design" (caption " ") through the gate;
  // the search stops and the window ends. The caller must not use the
  // failed allocation.
  void ReportOutOfMemory();
  // "Cannot open file <name>": fatal non-zero shows it with the caption
  // "Fatal:Contact supplier" and ends the process (FatalExit, status 1);
  // otherwise it is a warning (caption "Warning") and the caller goes on.
  void ReportFileOpenFailure(int fatal, const char* fileName);
  // The frame's in-place inverse (1 = singular); a failed work allocation
  // is reported through the window and counts as singular.
  int GaussJordanInverse(int n, double** M);

  CrossoverParameters m_CrossoverParameters;
  RunOptions m_RunOptions;
  double m_fTimeLimit;            // minutes
  int m_bOptimumFound;
  int m_bDesignFound;
  int m_bRunning;
  int m_nQuestionClock;           // seconds when the difficulty clock last started
  int m_nStartTime;               // seconds when the search started
  int m_nProgressLines;           // model-table rows written
  char m_szDisplay[5][5][200];    // model-table texts [row][column]
  char m_szTimes[4][12];          // elapsed seconds of the rows
  int m_nEvaluatorSwitch;         // projector of models 6 and 7: 0 = P0, 1 = P1
  int m_bWithinSubjectSwaps;      // every swap exchanges two periods of one subject
  int m_bSubjectBalancePenalty;   // uneven spread over subjects is penalised
};

class CXOverDialog : public CXRunDialog {
 public:
  explicit CXOverDialog(void* parent = nullptr) : CXRunDialog(parent) {}
};
