/*
 * Checks the message gate in both positions, through the free function and through a window's own
 * box method. The fixture captures the gate's error stream and the platform boxes, so a test can
 * tell whether a message was written, shown or kept silent.
 */
#include "frame/state/message_gate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/window/ghost_dialog.h"
#include "platform/test_hooks.h"

namespace {

class Gate : public ::testing::Test {
 protected:
  // The gate is process-wide, so it is switched back on for whichever test runs next.
  void TearDown() override { SetPopupsEnabled(true); }
  orv::GateErrorFile err_;
  orv::TestHooks hooks_;
};

TEST_F(Gate, OffWritesLineAndGivesDefaultAnswer) {
  SetPopupsEnabled(false);
  EXPECT_FALSE(PopupsEnabled());
  EXPECT_EQ(MessageBoxOrStderr(nullptr, "text", "cap", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxOrStderr(nullptr, "stop?", "q", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(MessageBoxOrStderr(nullptr, "%s%n", "bad", MB_ICONHAND), IDOK);  // texts are data
  EXPECT_EQ(err_.Text(), "cap : text\nq : stop?\nbad : %s%n\n");
  EXPECT_TRUE(hooks_.boxes.empty());
}

TEST_F(Gate, OffWindowBoxesAreSilent) {
  SetPopupsEnabled(false);
  CGhostDialog dlg(140, nullptr);
  EXPECT_EQ(dlg.GatedMessageBox("Do you want to stop?", "", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(dlg.GatedMessageBox("Optimum design found", "", MB_OK), IDOK);
  EXPECT_EQ(dlg.GatedMessageBox("Not enough memory to run this design", " ", MB_ICONHAND), IDOK);
  EXPECT_EQ(err_.Text(), "");
  EXPECT_TRUE(hooks_.boxes.empty());
}

TEST_F(Gate, OnAsksTheHandler) {
  SetPopupsEnabled(true);
  int owner = 0;
  // One queued answer for each box below. IDNO differs from the gate-off answer IDYES, so getting
  // it back proves that the handler was asked.
  hooks_.answers = {IDNO, IDNO};
  EXPECT_EQ(MessageBoxOrStderr(&owner, "text", "cap", MB_YESNO), IDNO);
  CGhostDialog dlg(140, nullptr);
  EXPECT_EQ(dlg.GatedMessageBox("Do you want to stop?", "", MB_YESNO), IDNO);
  ASSERT_EQ(hooks_.boxes.size(), 2u);
  EXPECT_EQ(hooks_.boxes[0].owner, &owner);
  EXPECT_EQ(hooks_.boxes[0].caption, "cap");
  EXPECT_EQ(hooks_.boxes[1].owner, &dlg);
  EXPECT_EQ(err_.Text(), "");
}

}  // namespace
