/*
 * Drives the crossover run window and the search inside it. OnInitDialog prepares the window,
 * resets the run flags and starts the search, returning only when that call does. Meanwhile the
 * search reports rows through WriteTableRow, which also pumps messages, so a user event can arrive
 * in the middle of it. Stopping works through shared state: the stop paths clear m_bRunning and
 * cancel the window, and other flags record the reason. The output design and its variance matrix
 * are allocated and freed as a pair.
 */
#include "crossover/crossover_run_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crossover/crossover_tables.h"
#include "frame/state/output_design.h"
#include "frame/window/run_window_services.h"
#include "frame/window/window_events.h"
#include "platform/clock.h"
#include "platform/fatal_exit.h"
#include "platform/progress_view.h"

namespace {

using orv::Rgb;

// The storage behind g_CrossoverVariances.
orv::OwnedRows<double>& VarianceStorage() {
  // One storage for the whole process, built on first use. g_CrossoverVariances only points into
  // it and owns nothing.
  static orv::OwnedRows<double> storage;
  return storage;
}

}  // namespace

CXRunDialog::CXRunDialog(void* parent)
    : CGhostDialog(orv::IDD_CROSSOVER_RUN_WINDOW, parent),
      m_CrossoverParameters(),
      m_RunOptions(),
      m_fTimeLimit(0.0),
      m_bOptimumFound(0),
      m_bDesignFound(0),
      m_bTimeRanOut(0),
      m_bRunStopped(0),
      m_bRunning(0),
      m_nQuestionClock(0),
      m_nStartTime(0),
      m_nProgressLines(0),
      m_nEvaluatorSwitch(0),
      m_bWithinSubjectSwaps(0),
      m_bSubjectBalancePenalty(0) {
  std::memset(m_szDisplay, 0, sizeof m_szDisplay);
  std::memset(m_szTimes, 0, sizeof m_szTimes);
}

int CXRunDialog::OnInitDialog() {
  // The template's texts.
  SetDlgItemText(orv::IDC_CROSSOVER_MODEL, "Model");
  SetDlgItemText(orv::IDC_CROSSOVER_HEADERS[0], "Direct");
  SetDlgItemText(orv::IDC_CROSSOVER_HEADERS[1], "Cross.");
  SetDlgItemText(orv::IDC_CROSSOVER_HEADERS[2], "Adjac.");
  SetDlgItemText(orv::IDC_CROSSOVER_TIME_HEADER, "Time");
  SetDlgItemText(orv::IDC_CROSSOVER_STATUS_LABEL, "Status: ");
  SetDlgItemText(orv::IDC_CROSSOVER_STATUS, "Idle");
  SetDlgItemText(orv::IDC_CROSSOVER_STOP, "Next >");

  CGhostDialog::OnInitDialog();
  // Interactive mode 1 forces progress on, which WriteTableRow needs to write anything. Other
  // non-zero modes show the window but leave the progress option as it was.
  if (m_RunOptions.bInteractiveMode == 1) m_RunOptions.bShowProgress = 1;
  ShowWindow(m_RunOptions.bInteractiveMode != 0 || m_RunOptions.bShowProgress != 0);
  m_bRunning = 1;
  SetDlgItemText(orv::IDC_CROSSOVER_STATUS, "Running");
  SetWindowPos(265, 69, IsTopmost());
  SetDlgItemText(orv::IDC_CROSSOVER_STOP, "Stop");
  ClearModelTable();
  ShowDlgItem(orv::IDC_CROSSOVER_STOP, true);
  EnableDlgItem(orv::IDC_CROSSOVER_STOP, m_RunOptions.bInteractiveMode != 0);

  // m_bRunning stays as the pump in ClearModelTable left it: a Stop there holds.
  for (auto& row : m_szDisplay)
    for (auto& cell : row) cell[0] = '\0';
  m_nProgressLines = 0;
  m_bDesignFound = 0;
  m_bTimeRanOut = 0;
  m_bRunStopped = 0;
  m_bOptimumFound = 0;
  // Taken last, so preparing the window counts neither towards the time limit nor in the seconds
  // column.
  m_nStartTime = orv::NowSeconds();
  orv::RunWindowSearch(*this);
  return 1;
}

void CXRunDialog::PumpMessages() { orv::PumpWindowEvents(*this); }

std::string orv::CrossoverWindowCaption(const CrossoverParameters& p) {
  char text[96];
  std::snprintf(text, sizeof text, "Crossover design [%d,%d,%d]", p.NumberOfTreatments, p.NumberOfPeriods,
                p.NumberOfSubjects);
  return text;
}

void CXRunDialog::OnClose() {
  const std::string caption = orv::CrossoverWindowCaption(m_CrossoverParameters);
  // Any answer but Yes leaves the search running with its flags untouched.
  if (GatedMessageBox("Do you want to stop?", caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  m_bRunning = 0;
  m_bRunStopped = 1;
  OnCancel();
}

unsigned CXRunDialog::OnCtlColor(int id) const {
  if (id == orv::IDC_CROSSOVER_STATUS)
    return (m_bRunning == 1 && m_bOptimumFound == 0) ? Rgb(0, 150, 0) : Rgb(255, 0, 0);
  if (id == orv::IDC_CROSSOVER_TIME_HEADER) return Rgb(150, 0, 150);
  if (id == orv::IDC_CROSSOVER_MODEL) return Rgb(20, 20, 250);
  for (const auto& row : orv::kCrossoverTableCells) {
    for (int column = 0; column < 3; ++column)
      if (id == row[column]) return Rgb(0, 0, 150);
    if (id == row[3]) return Rgb(150, 0, 150);
  }
  return 0;
}

void CXRunDialog::StopSearch() {
  // m_bRunStopped is left alone, so a stop from here can be told from the user closing the window.
  m_bRunning = 0;
  OnCancel();
}

long CXRunDialog::ElapsedSeconds() const { return orv::ElapsedSeconds(m_nStartTime, orv::NowSeconds()); }

bool CXRunDialog::StopAtTimeLimit() {
  // The limit is in minutes and must be exceeded: 0.5 stops the run after more than 30 seconds. A
  // limit of 0 does not mean unlimited; the run then stops once the elapsed time is above 0.
  if (m_RunOptions.bInteractiveMode != 0 || !(ElapsedSeconds() > 60.0 * m_fTimeLimit)) return false;
  // A run that already has a design also stops, but is not marked as having run out of time.
  if (!m_bDesignFound) m_bTimeRanOut = 1;
  StopSearch();
  return true;
}

void CXRunDialog::ClearModelTable() {
  m_nProgressLines = 0;
  for (const auto& row : orv::kCrossoverTableCells)
    for (int id : row) SetDlgItemText(id, "");
  for (int id : orv::kCrossoverEfficiencyCells) SetDlgItemText(id, "");
  // Events are handled here, so m_bRunning may have changed by the time this returns.
  PumpMessages();
}

void CXRunDialog::ShowTableRow(int row) {
  for (int column = 0; column < 3; ++column)
    SetDlgItemText(orv::kCrossoverTableCells[row][column], m_szDisplay[row][column]);
  SetDlgItemText(orv::kCrossoverTableCells[row][3], m_szTimes[row]);
}

void CXRunDialog::WriteTableRow(const double* values, int columns) {
  // Without progress nothing is counted or pumped here, so the search cannot rely on this call to
  // notice a Stop.
  if (m_RunOptions.bShowProgress == 0) return;
  const long seconds = ElapsedSeconds();
  const int n = m_nProgressLines;
  int row = n;
  if (n >= 4) {
    // On the fifth call n is 4: rows 1 to 3 move to 0 to 2, oldest first so that none is
    // overwritten before it is copied, and the new values go into row 3.
    for (int r = 0; r < 3; ++r) {
      std::memcpy(m_szDisplay[r], m_szDisplay[r + 1], sizeof m_szDisplay[r]);
      std::memcpy(m_szTimes[r], m_szTimes[r + 1], sizeof m_szTimes[r]);
      ShowTableRow(r);
    }
    row = 3;
  }
  for (int column = 0; column < columns; ++column)
    std::snprintf(m_szDisplay[row][column], sizeof m_szDisplay[row][column], "%6.4lf", values[column]);
  std::snprintf(m_szTimes[row], sizeof m_szTimes[row], "%ld", seconds);
  ShowTableRow(row);
  // The view gets the row as a line, under the window's column titles.
  auto padded = [](const std::string& text) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%8s", text.c_str());
    return std::string(cell);
  };
  std::vector<std::string> cells;
  // The titles go out once per table; ClearModelTable resets the count, so the next table gets
  // them again.
  if (n == 0) {
    for (int column = 0; column < columns; ++column)
      cells.push_back(padded(GetDlgItemText(orv::IDC_CROSSOVER_HEADERS[column])));
    cells.push_back(padded(GetDlgItemText(orv::IDC_CROSSOVER_TIME_HEADER)));
    orv::CurrentRunView().ValueLine(cells);
    cells.clear();
  }
  for (int column = 0; column < columns; ++column) cells.push_back(padded(m_szDisplay[row][column]));
  cells.push_back(padded(m_szTimes[row]));
  orv::CurrentRunView().ValueLine(cells);
  PumpMessages();
  m_nProgressLines = n + 1;
}

void CXRunDialog::ShowModelTableRow(const double values[3]) { WriteTableRow(values, 3); }

void CXRunDialog::ShowModelTableValue(double value) { WriteTableRow(&value, 1); }

bool CXRunDialog::AllocateCrossoverOutputDesign() {
  const int K = CrossoverSettings.NumberOfModelParameters;
  orv::OwnedRows<double>& variances = VarianceStorage();
  if (!AllocateOutputDesignTables(1, m_CrossoverParameters.NumberOfPeriods,
                                  m_CrossoverParameters.NumberOfSubjects, false) ||
      !orv::Allocate(variances, K, K)) {
    // The first allocation may have succeeded before the second failed, so both are released
    // before the message is shown. The global pointer is set only on full success.
    FreeCrossoverOutputDesign();
    ReportOutOfMemory();
    return false;
  }
  g_CrossoverVariances = variances.rows();
  return true;
}

void CXRunDialog::FreeCrossoverOutputDesign() {
  ReleaseOutputDesignTables();
  VarianceStorage() = orv::OwnedRows<double>();
  // The rows it pointed to are gone, so the pointer must be cleared along with them.
  g_CrossoverVariances = nullptr;
}

void CXRunDialog::ReportOutOfMemory() {
  GatedMessageBox("Not enough memory to run this design", " ", MB_ICONHAND);
  m_bRunning = 0;
  OnCancel();
}

void CXRunDialog::ReportFileWriteFailure(const char* fileName) {
  // The extra 40 characters hold the fixed words around the path; snprintf cuts anything longer.
  char text[kCrossoverPathSize + 40];
  std::snprintf(text, sizeof text, "Cannot write file %s", fileName ? fileName : "");
  GatedMessageBox(text, "Warning", MB_OK);
}

void CXRunDialog::ReportFileOpenFailure(int fatal, const char* fileName) {
  char text[kCrossoverPathSize + 40];
  std::snprintf(text, sizeof text, "Cannot open file %s", fileName ? fileName : "");
  if (fatal) {
    GatedMessageBox(text, "Fatal:Contact supplier", MB_OK);
    orv::FatalExit(1, text, "Fatal:Contact supplier");
  }
  GatedMessageBox(text, "Warning", MB_OK);
}

// The orv:: qualifier is needed, since inside the class the bare name finds this member and hides
// the frame's function.
int CXRunDialog::GaussJordanInverse(int n, double** M) { return orv::GaussJordanInverse(*this, n, M); }

CXNoDesignDlg::CXNoDesignDlg(void* parent) : orv::CDialog(orv::IDD_CROSSOVER_NO_DESIGN, parent) {
  // The text starts empty; the caller fills it before DoModal, which shows it as it stands.
  std::memset(m_szMessage, 0, sizeof m_szMessage);
}

int CXNoDesignDlg::DoModal() {
  SetDlgItemText(orv::IDC_CROSSOVER_QUESTION, m_szMessage);
  return orv::PlatformMessageBox(nullptr, m_szMessage, "No design found", MB_YESNO) == IDYES ? 1 : 2;
}
