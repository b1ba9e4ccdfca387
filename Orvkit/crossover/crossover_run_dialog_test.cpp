/*
 * Drives the crossover run window and its question box without a user. Apart from the matrix test,
 * each test first creates a TestHooks object, which records boxes and view calls and supplies
 * answers, events and clock time, and then a window that it opens or calls directly. The checks
 * read the hooks' records or the window's items and fields. The popup gate, CrossoverSettings and
 * the output arrays are globals, so a test must set those it relies on.
 */
#include "crossover/crossover_over_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "crossover/crossover_test_support.h"
#include "frame/state/message_gate.h"
#include "frame/state/shared_globals.h"
#include "platform/test_hooks.h"

namespace {

TEST(CXRunDialog, OutOfMemoryIsReportedThroughTheGateAndEndsTheWindow) {
  orv::TestHooks hooks;
  SetPopupsEnabled(true);
  CXOverDialog window;
  window.m_bRunning = 1;
  window.ReportOutOfMemory();
  ASSERT_EQ(hooks.boxes.size(), 1u);
  EXPECT_EQ(hooks.boxes[0].text, "Not enough memory to run this design");
  EXPECT_EQ(hooks.boxes[0].caption, " ");
  EXPECT_EQ(hooks.boxes[0].type, MB_ICONHAND);
  EXPECT_EQ(window.m_bRunning, 0);
  EXPECT_TRUE(window.IsEnded());
  EXPECT_EQ(window.TemplateId(), orv::IDD_CROSSOVER_RUN_WINDOW);
}

TEST(CXRunDialog, GaussJordanInverseOfTheWindow) {
  CXRunDialog window;
  // The determinant is 2*1 - 1*1 = 1, so the inverse is {{1, -1}, {-1, 2}}. It replaces the matrix
  // in place through the row pointers, which is why the checks read a afterwards.
  double a[2][2] = {{2.0, 1.0}, {1.0, 1.0}};
  double* rows[2] = {a[0], a[1]};
  EXPECT_EQ(window.GaussJordanInverse(2, rows), 0);
  EXPECT_DOUBLE_EQ(a[0][0], 1.0);
  EXPECT_DOUBLE_EQ(a[0][1], -1.0);
  EXPECT_DOUBLE_EQ(a[1][1], 2.0);
  // Two equal rows give determinant 0, for which the result is 1 instead of 0.
  double singular[2][2] = {{1.0, 1.0}, {1.0, 1.0}};
  double* singularRows[2] = {singular[0], singular[1]};
  EXPECT_EQ(window.GaussJordanInverse(2, singularRows), 1);
}

}  // namespace

namespace {

// A base window (RunDesign does nothing) shown with the given options.
struct OpenedWindow {
  // Declared before window, so the hooks exist when the window is built and outlive it, members
  // being destroyed in reverse order.
  orv::TestHooks hooks;
  CXRunDialog window;
  OpenedWindow(int interactive, int showProgress) {
    SetPopupsEnabled(false);
    window.m_RunOptions.bInteractiveMode = interactive;
    window.m_RunOptions.bShowProgress = showProgress;
    window.DoModal();
  }
};

TEST(CXRunDialog, StopIsShownAndEnabledOnlyInInteractiveRuns) {
  for (int interactive : {0, 1}) {
    OpenedWindow w(interactive, 0);
    EXPECT_EQ(w.window.GetDlgItemText(orv::IDC_CROSSOVER_STOP), "Stop");
    EXPECT_TRUE(w.window.IsDlgItemVisible(orv::IDC_CROSSOVER_STOP));
    EXPECT_EQ(interactive == 1, w.window.IsDlgItemEnabled(orv::IDC_CROSSOVER_STOP));
    EXPECT_EQ(interactive == 1, w.hooks.view.visible || w.window.m_RunOptions.bShowProgress == 1);
    EXPECT_EQ(w.window.WindowX(), 265);
    EXPECT_EQ(w.window.WindowY(), 69);
  }
}

// A Stop handled by the first pump, while the window clears its table,
// reaches the search: it starts with m_bRunning 0.
TEST(CXRunDialog, AStopBeforeTheSearchIsNeverLost) {
  struct Recording : CXRunDialog {
    // -1 differs from both values a stopped or running search would record, so it would reveal
    // that RunDesign was not called.
    int runningAtStart = -1;
    void RunDesign() override { runningAtStart = m_bRunning; }
  };
  orv::TestHooks hooks;
  SetPopupsEnabled(false);
  // Set for pump 1; the count of one pump below shows that no later pump was needed to deliver it.
  hooks.events.At(1, {orv::RunEventKind::Stop});
  Recording window;
  window.DoModal();
  EXPECT_EQ(hooks.events.Pumps(), 1);
  EXPECT_EQ(window.runningAtStart, 0);
}

TEST(CXRunDialog, HiddenWindowWritesNoTableRows) {
  OpenedWindow w(0, 0);
  const double values[3] = {0.5, 0.25, 0.125};
  w.window.ShowModelTableRow(values);
  w.window.ShowModelTableValue(0.5);
  EXPECT_EQ(0, w.window.m_nProgressLines);
  EXPECT_EQ(w.window.GetDlgItemText(orv::kCrossoverTableCells[0][0]), "");
  EXPECT_FALSE(w.hooks.view.visible);
  EXPECT_EQ(1, w.hooks.view.showCalls);  // the one hide of the window
}

TEST(CXRunDialog, TheModelTableScrollsAfterFourRows) {
  OpenedWindow w(0, 1);
  for (int call = 1; call <= 6; ++call) {
    // One tick per row makes the Time column equal the call number, which the checks rely on.
    w.hooks.clock.Advance(1);
    const double values[3] = {call + 0.5, call + 0.25, 1e250};  // a huge quotient is cut to its cell
    w.window.ShowModelTableRow(values);
  }
  EXPECT_EQ(6, w.window.m_nProgressLines);
  for (int row = 0; row < 4; ++row) {
    // Six rows pass through four lines, so rows 0 to 3 end up holding calls 3 to 6; row 0, for
    // instance, shows 3.5000 and time 3.
    const int call = row + 3;
    char text[32];
    std::snprintf(text, sizeof text, "%6.4lf", call + 0.5);
    EXPECT_EQ(w.window.GetDlgItemText(orv::kCrossoverTableCells[row][0]), text);
    std::snprintf(text, sizeof text, "%6.4lf", call + 0.25);
    EXPECT_EQ(w.window.GetDlgItemText(orv::kCrossoverTableCells[row][1]), text);
    // In the format used above, 1e250 would take 251 digits, a point and 4 decimals, 256
    // characters; the cell keeps 199.
    EXPECT_EQ(199u, w.window.GetDlgItemText(orv::kCrossoverTableCells[row][2]).size());
    EXPECT_EQ(w.window.GetDlgItemText(orv::kCrossoverTableCells[row][3]), std::to_string(call));
  }
  for (int id : orv::kCrossoverEfficiencyCells) EXPECT_EQ(w.window.GetDlgItemText(id), "");
  // The view gets the column titles, then every row as a line.
  const auto& lines = w.hooks.view.valueLines;
  // One title line and six rows: unlike the table, the view loses none.
  ASSERT_EQ(7u, lines.size());
  EXPECT_EQ(lines[0], (std::vector<std::string>{"  Direct", "  Cross.", "  Adjac.", "    Time"}));
  EXPECT_EQ(lines[1][0], "  1.5000");
  EXPECT_EQ(lines[1][1], "  1.2500");
  EXPECT_EQ(lines[6][3], "       6");
}

TEST(CXRunDialog, ColoursOfTheItems) {
  OpenedWindow w(0, 0);
  CXRunDialog& x = w.window;
  x.m_bRunning = 1;
  x.m_bOptimumFound = 0;
  // Colours are 0x00BBGGRR, so 0x009600 is green and 0x0000FF red. Of the states tried here, the
  // status is green only while the search runs with no optimum found; either change turns it red.
  EXPECT_EQ(0x009600u, x.OnCtlColor(orv::IDC_CROSSOVER_STATUS));  // green
  x.m_bOptimumFound = 1;
  EXPECT_EQ(0x0000FFu, x.OnCtlColor(orv::IDC_CROSSOVER_STATUS));  // red
  x.m_bOptimumFound = 0;
  x.m_bRunning = 0;
  EXPECT_EQ(0x0000FFu, x.OnCtlColor(orv::IDC_CROSSOVER_STATUS));
  EXPECT_EQ(0x960096u, x.OnCtlColor(orv::IDC_CROSSOVER_TIME_HEADER));
  EXPECT_EQ(0x960096u, x.OnCtlColor(1241));
  EXPECT_EQ(0x960000u, x.OnCtlColor(1297));
  EXPECT_EQ(0xFA1414u, x.OnCtlColor(orv::IDC_CROSSOVER_MODEL));
  EXPECT_EQ(0u, x.OnCtlColor(1236));
}

TEST(CXRunDialog, CloseAsksThroughTheGate) {
  orv::TestHooks hooks;
  SetPopupsEnabled(true);
  CXRunDialog window;
  window.m_bRunning = 1;
  orv::crossovertest::SetSizes(window.m_CrossoverParameters, 3, 3, 6);
  // The single queued No is used up by the first close, which leaves the window running; the
  // second close finds no answer waiting.
  hooks.answers = {IDNO};
  window.OnClose();
  EXPECT_EQ(1, window.m_bRunning);
  window.OnClose();  // the default answer: Yes
  EXPECT_EQ(0, window.m_bRunning);
  EXPECT_TRUE(window.IsEnded());
  ASSERT_EQ(2u, hooks.boxes.size());
  EXPECT_EQ("Do you want to stop?", hooks.boxes[0].text);
  // The window's caption, as the terminal shows it before the question.
  EXPECT_EQ("Crossover design [3,3,6]", hooks.boxes[0].caption);
  SetPopupsEnabled(false);
  CXRunDialog silent;
  silent.m_bRunning = 1;
  silent.OnClose();  // gate off: counts as Yes
  EXPECT_EQ(0, silent.m_bRunning);
}

TEST(CXRunDialog, OutputDesignAndVariancesAreAllocatedAndReleased) {
  orv::TestHooks hooks;
  CXRunDialog window;
  window.m_CrossoverParameters.NumberOfPeriods = 3;
  window.m_CrossoverParameters.NumberOfSubjects = 5;
  CrossoverSettings.NumberOfModelParameters = 4;
  ASSERT_TRUE(window.AllocateCrossoverOutputDesign());
  ASSERT_NE(nullptr, g_OutputDesign);
  ASSERT_NE(nullptr, g_CrossoverVariances);
  // Index 2 is the last of 3 periods, 4 the last of 5 subjects and 3 the last of 4 model
  // parameters, so these reads reach the far corners.
  EXPECT_EQ(0, g_OutputDesign[0][2][4]);
  EXPECT_EQ(0.0, g_CrossoverVariances[3][3]);
  window.FreeCrossoverOutputDesign();
  EXPECT_EQ(nullptr, g_OutputDesign);
  EXPECT_EQ(nullptr, g_CrossoverVariances);
  window.FreeCrossoverOutputDesign();  // nothing held: nothing happens
}

TEST(CXRunDialog, FileOpenFailureWarnsOrEndsTheProcess) {
  orv::TestHooks hooks;
  SetPopupsEnabled(true);
  CXRunDialog window;
  // The text comes to 17 + 200 = 217 characters, so the check fails if a long name is cut.
  const std::string name(200, 'x');
  window.ReportFileOpenFailure(0, name.c_str());
  ASSERT_EQ(1u, hooks.boxes.size());
  EXPECT_EQ("Cannot open file " + name, hooks.boxes[0].text);
  EXPECT_EQ("Warning", hooks.boxes[0].caption);
  // With 1 as first argument the failure is fatal; under the hooks this shows as an exception, and
  // the box was recorded before it.
  EXPECT_THROW(window.ReportFileOpenFailure(1, "design.des"), orv::FatalExitCalled);
  EXPECT_EQ("Fatal:Contact supplier", hooks.boxes[1].caption);
}

TEST(CXNoDesignDlg, AsksWhateverTheGateSaysAndAnswersOneOrTwo) {
  orv::TestHooks hooks;
  SetPopupsEnabled(false);
  CXNoDesignDlg question;
  std::snprintf(question.m_szMessage, sizeof question.m_szMessage, "%s", "Go on?");
  // No and Cancel both give 2, Yes gives 1. The four recorded boxes show that the closed gate does
  // not suppress this question.
  hooks.answers = {IDNO, IDCANCEL, IDYES};
  EXPECT_EQ(2, question.DoModal());
  EXPECT_EQ(2, question.DoModal());
  EXPECT_EQ(1, question.DoModal());
  EXPECT_EQ(1, question.DoModal());  // nobody to answer: Yes
  ASSERT_EQ(4u, hooks.boxes.size());
  EXPECT_EQ("No design found", hooks.boxes[0].caption);
  EXPECT_EQ("Go on?", hooks.boxes[0].text);
  EXPECT_EQ(question.TemplateId(), orv::IDD_CROSSOVER_NO_DESIGN);
}

}  // namespace
