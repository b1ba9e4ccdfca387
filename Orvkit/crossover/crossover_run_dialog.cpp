#include "crossover/crossover_run_dialog.h"

#include <cstdio>
#include <cstring>

#include "frame/run_window_services.h"
#include "platform/fatal_exit.h"

CXRunDialog::CXRunDialog(void* parent)
    : CGhostDialog(orv::IDD_CROSSOVER_RUN_WINDOW, parent),
      m_CrossoverParameters(),
      m_RunOptions(),
      m_fTimeLimit(0.0),
      m_bOptimumFound(0),
      m_bDesignFound(0),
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

void CXRunDialog::StopSearch() {
  m_bRunning = 0;
  OnCancel();
}

void CXRunDialog::ReportOutOfMemory() {
  GatedMessageBox("Not enough memory to run this design", " ", MB_ICONHAND);
  m_bRunning = 0;
  OnCancel();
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

int CXRunDialog::GaussJordanInverse(int n, double** M) { return orv::GaussJordanInverse(*this, n, M); }
