/*
 * Runs a whole search inside the window's initialisation: the flags are reset, stage 1 gets its
 * output tables, the clock starts and RunWindowSearch takes over. While the search works,
 * ShowUpperBound and ShowProgressLine write to the window and then pump its events, which is how a
 * stop or a close arrives in the middle of a calculation. The exits differ in the result flags
 * they leave behind for the driver. None of them interrupts the search code, which has to test
 * m_bRunning itself after each call that may pump.
 */
#include "frame/window/run_dialog.h"

#include <cstdio>
#include <cstring>

#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "frame/window/window_events.h"
#include "platform/clock.h"
#include "platform/fatal_exit.h"
#include "platform/progress_view.h"
#include "platform/run_window_ids.h"
#include "frame/search/search_tolerance.h"

namespace {

const char kBanner[] = "Orvkit experimental design search";

using orv::Rgb;

// A cell copy that does not fit ends the process (cannot happen: every cell is
// written with a bounded format).
void CopyCell(char* dst, const char* src) {
  const size_t n = std::strlen(src);
  // dst must be a cell of 200 bytes: 199 characters and the terminator just fit, a length of 200
  // does not.
  if (n >= 200) orv::FatalExit(851, "rd996: Memory overrun detected", "Fatal error");
  std::memcpy(dst, src, n + 1);
}

// Plans the output design of p and publishes its plots per replicate and
// its unequal-blocks flag.
OutputDesignLayout PublishOutputLayout(DesignParameters& p) {
  // Planning may change p, which is why p is not const; a caller that must keep its request passes
  // a copy.
  const OutputDesignLayout layout = PlanOutputDesign(p);
  g_PlotsPerReplicate = layout.plotsPerReplicate;
  g_UnequalBlocks = layout.unequalBlocks;
  return layout;
}

}  // namespace

CRunDialog::CRunDialog(void* parent)
    : CGhostDialog(orv::IDD_RUN_WINDOW, parent),
      m_RunOptions(),
      m_DesignParameters(),
      m_fTimeLimit(0.0),
      m_bOptimumFound(0),
      m_bDesignFound(0),
      m_bOutOfMemory(0),
      m_bTimeRanOut(0),
      m_nStartTime(0),
      m_bCloseRequested(0),
      m_bRunStopped(0),
      m_nStage(0),
      m_pEffectProjectors(nullptr),
      m_bRunning(0),
      m_nProgressLines(0) {
  std::memset(m_szDisplay, 0, sizeof m_szDisplay);
}

int CRunDialog::OnInitDialog() {
  InitialiseAndSearch();
  ShowTitle();
  return 1;
}

void CRunDialog::InitialiseAndSearch() {
  // The template's fixed texts.
  SetDlgItemText(orv::IDC_BOUND_LABEL, "Upper bound of \naverage efficiency factor");
  SetDlgItemText(orv::IDC_VALUE_TITLE, "Average\nefficiency\nfactor");
  SetDlgItemText(orv::IDC_PERCENT_TITLE, "% of \nupper bound");
  SetDlgItemText(orv::IDC_TIME_TITLE, "Time\n(secs)");
  SetDlgItemText(orv::IDC_STATUS_LABEL, "Status:");

  CGhostDialog::OnInitDialog();
  // An interactive run needs its progress lines, and ShowProgressLine returns at once while
  // bShowProgress is 0.
  if (m_RunOptions.bInteractiveMode == 1) m_RunOptions.bShowProgress = 1;
  ShowWindow(m_RunOptions.bInteractiveMode != 0 || m_RunOptions.bShowProgress != 0);
  m_bRunning = 1;
  m_bOptimumFound = 0;
  m_bOutOfMemory = 0;
  m_Refusal.clear();
  m_bTimeRanOut = 0;
  m_bRunStopped = 0;

  SetDlgItemText(orv::IDC_BANNER, kBanner);
  SetDlgItemText(orv::IDC_STATUS, "Running");
  SetDlgItemText(orv::IDC_STOP, m_DesignParameters.Spatial ? "Spatial" : "Stop");
  EnableDlgItem(orv::IDC_STOP, true);
  // Has to be set before the allocation below: a failure there clears it through
  // ReportOutOfMemory, and setting it later would revive a stage that has ended.
  m_bRunning = 1;

  for (auto& line : m_szDisplay)
    for (auto& cell : line) cell[0] = '\0';
  m_nProgressLines = 0;

  // A stage without its tables has nothing to search in.
  if (m_nStage == 1 && !AllocateOutputDesign()) return;

  // Taken after the allocation, so the time spent on the output tables does not count against the
  // time limit.
  m_nStartTime = orv::NowSeconds();
  m_bDesignFound = 0;
  m_bOptimumFound = 0;
  // The stratum criteria of a row-column stage survive the spatial stage
  // after it, whose row and column moves leave them unchanged.
  if (m_nStage == 1) {
    g_DesignResults.StratumCriteria[0] = 0.0;
    g_DesignResults.StratumCriteria[1] = 0.0;
    g_DesignResults.StratumCriteria[2] = 0.0;
  }

  // The stage's RunDesign is reached through this call. A std::bad_alloc thrown there ends the
  // stage as out of memory instead of leaving DoModal.
  orv::RunWindowSearch(*this);
}

void CRunDialog::PumpMessages() { orv::PumpWindowEvents(*this); }

void CRunDialog::StopSearch() {
  m_bRunning = 0;
  OnCancel();
}

void CRunDialog::StopAtOptimum() {
  GatedMessageBox("Optimum design found", "", MB_OK);
  m_bRunning = 0;
  OnCancel();
}

void CRunDialog::ReportOutOfMemory() {
  GatedMessageBox("Not enough memory to run this design", " ", MB_ICONHAND);
  m_bRunning = 0;
  m_bDesignFound = 0;
  m_bOutOfMemory = 1;
  OnCancel();
}

void CRunDialog::ReportOutOfMemory(const TableNeed& need) {
  ReportOutOfMemory();
  m_Refusal = TableNeedText(need);
}

void CRunDialog::RefuseParameters(const char* reason) {
  GatedMessageBox(reason, "Invalid design parameters", MB_ICONHAND);
  m_Refusal = reason;
  m_bRunning = 0;
  m_bDesignFound = 0;
  OnCancel();
}

void CRunDialog::OnClose() {
  // With the gate off the answer is Yes without a box, so a close request ends a hidden run at
  // once. Any answer but Yes leaves all flags as they were.
  if (GatedMessageBox("Do you want to stop?", "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  m_bRunning = 0;
  m_bCloseRequested = 1;
  m_bRunStopped = 1;
  OnCancel();
}

int CRunDialog::ElapsedSeconds() const { return orv::ElapsedSeconds(m_nStartTime, orv::NowSeconds()); }

bool CRunDialog::TimeLimitExceeded() const {
  // The limit is in minutes and the comparison is strict, on whole seconds: 0.05 gives 3 seconds,
  // so the search goes on at 3 and stops at 4.
  return m_RunOptions.bInteractiveMode == 0 && 60.0 * m_fTimeLimit < ElapsedSeconds();
}

bool CRunDialog::StopAtTimeLimit() {
  if (!TimeLimitExceeded()) return false;
  if (!m_bDesignFound) m_bTimeRanOut = 1;
  StopSearch();
  return true;
}

void CRunDialog::ShowDisplayLine(int line) {
  for (int col = 0; col < 3; ++col) SetDlgItemText(orv::kProgressCells[line][col], m_szDisplay[line][col]);
}

void CRunDialog::ShowProgressLine(double value, double bound) {
  if (m_RunOptions.bShowProgress == 0) return;
  const long elapsed = ElapsedSeconds();
  // A bound within the tolerance of zero counts as reached, which avoids dividing by it. Otherwise
  // 0.75 against a bound of 0.8 gives 93.750.
  const double percent = bound <= orv::kSearchTolerance ? 100.0 : 100.0 * value / bound;
  char text[3][200];
  std::snprintf(text[0], sizeof text[0], "%8.6lf", value);
  std::snprintf(text[1], sizeof text[1], "%7.3lf", percent);
  std::snprintf(text[2], sizeof text[2], "%6ld", elapsed);

  int line = m_nProgressLines;
  // Rows 0 to 3 are on show. From the fifth line on, rows 1 to 3 move up by one, the oldest text
  // is lost and the new one goes into row 3. Copying from the top down matters, as each row must
  // be read before it is overwritten.
  if (line >= 4) {
    for (int l = 0; l < 3; ++l) {
      for (int col = 0; col < 3; ++col) CopyCell(m_szDisplay[l][col], m_szDisplay[l + 1][col]);
      ShowDisplayLine(l);
    }
    line = 3;
  }
  for (int col = 0; col < 3; ++col) CopyCell(m_szDisplay[line][col], text[col]);
  ShowDisplayLine(line);
  orv::CurrentRunView().ProgressLine(text[0], text[1], text[2]);

  // Events handled here can clear m_bRunning, so the caller must test it again before it goes on
  // searching.
  PumpMessages();
  // Counts every line shown since the start and goes on past 4, so it is not a row index once the
  // display scrolls.
  m_nProgressLines += 1;
}

void CRunDialog::SetDesignTitle(const char* kind, int a, int b, int c) {
  char title[160];
  std::snprintf(title, sizeof title, "%s design [%d,%d,%d]", kind, a, b, c);
  SetWindowText(title);
}

void CRunDialog::SetDesignTitle(const char* kind, int a, int b, int c, int d) {
  char title[160];
  std::snprintf(title, sizeof title, "%s design [%d,%d,%d %d]", kind, a, b, c, d);
  SetWindowText(title);
}

void CRunDialog::ShowUpperBound(double bound) {
  if (m_DesignParameters.Factorial) {
    SetDlgItemText(orv::IDC_BOUND_LABEL, "Upper bound for\nweighted efficiency factor");
    SetDlgItemText(orv::IDC_VALUE_TITLE, "Weighted\nefficiency\nfactor");
  } else {
    SetDlgItemText(orv::IDC_BOUND_LABEL, "Upper bound of\naverage efficiency factor");
    SetDlgItemText(orv::IDC_VALUE_TITLE, "Average\nefficiency\nfactor");
  }
  char text[200];
  std::snprintf(text, sizeof text, "%10.6lf", bound);
  SetDlgItemText(orv::IDC_BOUND_VALUE, text);
  PumpMessages();
}

unsigned CRunDialog::OnCtlColor(int id) const {
  if (id == orv::IDC_STATUS)
    return (m_bRunning == 0 || m_bOptimumFound == 1) ? Rgb(255, 0, 0) : Rgb(0, 150, 0);
  for (int line = 0; line < 4; ++line) {
    // The value and percent columns share blue; the time column has the purple of its title.
    if (id == orv::kProgressCells[line][0] || id == orv::kProgressCells[line][1]) return Rgb(0, 0, 150);
    if (id == orv::kProgressCells[line][2]) return Rgb(150, 0, 150);
  }
  if (id == orv::IDC_TIME_TITLE) return Rgb(150, 0, 150);
  return 0;
}

bool CRunDialog::AllocateOutputDesign() {
  const OutputDesignLayout layout = PublishOutputLayout(m_DesignParameters);
  if (!AllocateOutputDesignTables(layout.replicates, layout.rows, layout.columns, layout.alphaArray)) {
    ReportOutOfMemory();
    return false;
  }
  return true;
}

void CRunDialog::FreeOutputDesign() {
  DesignParameters request = m_DesignParameters;  // planned on a copy: the request stays
  PublishOutputLayout(request);
  ReleaseOutputDesignTables();
}
