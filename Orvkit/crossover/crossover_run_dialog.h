#pragma once
// The crossover run windows: CXRunDialog (template 239) owns the window, the
// model table of running efficiencies, the Stop button, the colours and the
// shared output design with its variance matrix; CXOverDialog
// (crossover_over_dialog.h) adds the search as RunDesign. They derive from
// CGhostDialog directly (not from CRunDialog). CXNoDesignDlg (template 240)
// asks whether a search that makes no headway should go on.
//
// The whole search runs in OnInitDialog and pumps messages after every step,
// so Stop (button 4245), a close request and an interrupt reach it; every way
// out clears m_bRunning, and every search loop ends when it is 0.
#include <string>

#include "crossover/crossover_parameters.h"
#include "frame/window/ghost_dialog.h"
#include "frame/records/run_options.h"
#include "platform/run_window_ids.h"  // IDC_CROSSOVER_STATUS
#include "frame/window/ghost_dialog.h"
#include "frame/records/run_options.h"

namespace orv {
constexpr unsigned IDD_CROSSOVER_RUN_WINDOW = 239;
constexpr unsigned IDD_CROSSOVER_NO_DESIGN = 240;
// Items of template 239.
constexpr int IDC_CROSSOVER_MODEL = 1980;           // group box: the model line
constexpr int IDC_CROSSOVER_HEADERS[3] = {1208, 1209, 1210};
constexpr int IDC_CROSSOVER_TIME_HEADER = 1213;
constexpr int IDC_CROSSOVER_STATUS_LABEL = 1211;
constexpr int IDC_CROSSOVER_STOP = 4245;
// Model table: rows 1-4, three value cells and the seconds cell each.
constexpr int kCrossoverTableCells[4][4] = {
    {1223, 1224, 1225, 1239},
    {1226, 1297, 1298, 1240},
    {1299, 1230, 1231, 1241},
    {1232, 1233, 1234, 1242},
};
// The efficiency line: emptied at the start, never filled.
constexpr int kCrossoverEfficiencyCells[3] = {1236, 1237, 1238};
// Question text of template 240.
constexpr int IDC_CROSSOVER_QUESTION = 1072;
}  // namespace orv

namespace orv {
// The caption of the crossover run window: "Crossover design [t,P,N]".
std::string CrossoverWindowCaption(const CrossoverParameters& p);
}  // namespace orv

class CXRunDialog : public CGhostDialog {
 public:
  explicit CXRunDialog(void* parent = nullptr);
  ~CXRunDialog() override = default;

  // The template's texts, the window shown when interactive or showing
  // progress, "Running", Stop shown (enabled only when interactive), the
  // model table cleared, the start time taken; then RunDesign.
  int OnInitDialog() override;
  void OnCancel() override { CGhostDialog::OnCancel(); }
  // Handles every waiting event (Stop, close, move) and an interrupt request
  // (as a close); never blocks.
  virtual void PumpMessages();
  // Does nothing here; CXOverDialog's is the search.
  virtual void RunDesign() {}

  // "Do you want to stop?" through the gate, with the window's caption
  // (CrossoverWindowCaption of m_CrossoverParameters); Yes stops the search
  // (m_bRunStopped).
  void OnClose();
  // Text colour of a static item as RGB (0x00BBGGRR); 0 for the default.
  unsigned OnCtlColor(int id) const;
  // m_bRunning := 0 and the window ends (Stop button, time limit, "No").
  void StopSearch();
  // Seconds since m_nStartTime.
  long ElapsedSeconds() const;
  // Stops the search once more than 60 m_fTimeLimit seconds have passed in a
  // run that is not interactive; true when it did. Before a recorded design
  // it also sets m_bTimeRanOut (the caller then names the reason).
  bool StopAtTimeLimit();

  // Empties the model table and the efficiency line.
  void ClearModelTable();
  // One row of the model table (only while progress is shown): the three
  // values ("%6.4lf") and the seconds; from the fifth row on the table
  // scrolls up, so rows 1-4 hold the last four calls.
  void ShowModelTableRow(const double values[3]);
  // The same with the first column only (the factorial objective).
  void ShowModelTableValue(double value);

  // g_OutputDesign[0] (NumberOfPeriods x NumberOfSubjects) and
  // g_CrossoverVariances (NumberOfModelParameters of CrossoverSettings
  // squared), zeroed. False after ReportOutOfMemory (nothing is held).
  bool AllocateCrossoverOutputDesign();
  // Releases both (nothing when none is held).
  void FreeCrossoverOutputDesign();

  // "Not enough memory to run this design" (caption " ") through the gate;
  // the search stops and the window ends. The caller must not use the
  // failed allocation.
  void ReportOutOfMemory();
  // "Cannot open file <name>": fatal non-zero shows it with the caption
  // "Fatal:Contact supplier" and ends the process (FatalExit, status 1);
  // otherwise it is a warning (caption "Warning") and the caller goes on.
  void ReportFileOpenFailure(int fatal, const char* fileName);
  // "Cannot write file %s" as a warning: a file opened but not written whole.
  void ReportFileWriteFailure(const char* fileName);
  // The frame's in-place inverse (1 = singular); a failed work allocation
  // is reported through the window and counts as singular.
  int GaussJordanInverse(int n, double** M);

  CrossoverParameters m_CrossoverParameters;
  RunOptions m_RunOptions;
  double m_fTimeLimit;            // minutes
  int m_bOptimumFound;
  int m_bDesignFound;
  int m_bTimeRanOut;              // the time limit stopped the search before it recorded a design
  int m_bRunStopped;              // the user closed the window (a host's Ctrl-C)
  int m_bRunning;
  int m_nQuestionClock;           // seconds when the difficulty clock last started
  int m_nStartTime;               // seconds when the search started
  int m_nProgressLines;           // model-table rows written
  char m_szDisplay[5][5][200];    // model-table texts [row][column]
  char m_szTimes[4][12];          // elapsed seconds of the rows
  int m_nEvaluatorSwitch;         // projector of models 6 and 7: 0 = P0, 1 = P1
  int m_bWithinSubjectSwaps;      // every swap exchanges two periods of one subject
  int m_bSubjectBalancePenalty;   // uneven spread over subjects is penalised

 private:
  void ShowTableRow(int row);
  void WriteTableRow(const double* values, int columns);
};

// The question of a search that makes no headway: a yes/no message box
// with the caption "No design found", shown whatever the message gate says
// (on the terminal when standard input is one; with nobody to answer it
// counts as Yes). DoModal answers 1 for Yes and 2 for anything else.
class CXNoDesignDlg : public orv::CDialog {
 public:
  explicit CXNoDesignDlg(void* parent = nullptr);
  int DoModal() override;

  char m_szMessage[256];
};
