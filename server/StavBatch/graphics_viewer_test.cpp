/*
 * Starts a real test viewer, copied into a temporary program folder, which logs its arguments and
 * current folder. Windows are faked and pauses are only counted; the pause function itself makes
 * the viewer window appear after a chosen number of calls. Because that function is a plain one,
 * it shares its counters and the fake window system with the fixture through file-level variables,
 * which the fixture sets again for each test.
 */
#include "graphics_viewer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>

#include "engine_callbacks.h"
#include "platform/process.h"
#include "tests/fake_window_system.h"
#include "tests/test_support.h"

namespace stav {
namespace {

using Message = testing::FakeWindowSystem::Message;
using testing::Lines;
using testing::ReadFile;

// The viewer window appears after a given number of pauses; nobody waits.
testing::FakeWindowSystem* g_windows = nullptr;
int g_pauses = 0;
int g_windowAfter = -1;

void CountPause(int milliseconds) {
  EXPECT_EQ(100, milliseconds);
  // With g_windowAfter at -1 the count never matches, so no window appears however often the
  // launcher polls.
  if (++g_pauses == g_windowAfter)
    g_windows->Create("Stavrel Graphics Viewer 18.1", "Stavrel Graphics Viewer");
}

class GraphicsViewerTest : public ::testing::Test {
 protected:
  GraphicsViewerTest()
      : scope_(folder_.path()), log_("STAV_TEST_VIEWER_LOG", folder_ / "viewer.log") {
    testing::CopyFile(TEST_VIEWER, folder_ / "StavGraph");
    g_windows = &windows_;
    g_pauses = 0;
    g_windowAfter = -1;
    platform::SetPauseFunction(CountPause);
  }
  ~GraphicsViewerTest() override {
    // The pause function goes first, because CountPause uses the g_windows pointer that is cleared
    // next.
    platform::SetPauseFunction(nullptr);
    g_windows = nullptr;
  }

  // Must stay the first member: scope_ and log_ are initialised from its path, and members are
  // built in declaration order.
  testing::TempDir folder_;
  testing::ProgramFolderScope scope_;
  testing::ScopedEnv log_;
  testing::FakeWindowSystem windows_;
};

TEST(SplitViewerArgumentsTest, BlanksSeparateAndQuotesGroup) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(Args{}, SplitViewerArguments(""));
  EXPECT_EQ(Args{}, SplitViewerArguments("   "));
  EXPECT_EQ((Args{"a", "b"}), SplitViewerArguments(" a  b "));
  EXPECT_EQ((Args{"/g", "my file.gph", "x"}), SplitViewerArguments("/g \"my file.gph\" x"));
  // Quotes inside a token join its parts into "ab c", and the lone pair of quotes counts as an
  // argument of its own.
  EXPECT_EQ((Args{"ab c", ""}), SplitViewerArguments("a\"b c\" \"\""));
  EXPECT_EQ((Args{"; rm -rf ~", "$(id)"}), SplitViewerArguments("\"; rm -rf ~\" $(id)"));
}

TEST_F(GraphicsViewerTest, HiddenLaunchWithoutArgumentsStartsNothing) {
  EXPECT_EQ(1, StartGraphicsViewer(0, 0, ""));
  EXPECT_EQ(1, StartGraphicsViewer(2, 0, nullptr));
  EXPECT_FALSE(testing::FileExists(folder_ / "viewer.log"));
}

// Waits for every child the test process has started (earlier tests'
// viewers end at once), so none is left over.
void CollectEveryChild() {
  // Each success collects one child; when none is left, waitpid fails with ECHILD and the loop
  // ends. An interrupted wait is repeated.
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
}

TEST_F(GraphicsViewerTest, ModeTwoWaitsForTheViewer) {
  // Viewers started by earlier tests may still be uncollected; the waitpid below would find one of
  // them instead of failing with ECHILD.
  CollectEveryChild();
  EXPECT_EQ(0, StartGraphicsViewer(2, 0, "draw \"a b\""));
  // The viewer has ended and been collected: no child is left, ended or not.
  errno = 0;
  EXPECT_EQ(-1, waitpid(-1, nullptr, WNOHANG));
  EXPECT_EQ(ECHILD, errno);
  // The count of 3 includes the program name before the two arguments.
  EXPECT_EQ((std::vector<std::string>{"argv 3", "[draw]", "[a b]",
                                      "cwd " + platform::CurrentFolder()}),
            Lines(ReadFile(folder_ / "viewer.log")));
  EXPECT_TRUE(windows_.posted.empty());
}

TEST_F(GraphicsViewerTest, MissingViewerFails) {
  unlink((folder_ / "StavGraph").c_str());
  EXPECT_EQ(1, StartGraphicsViewer(2, 0, "x"));
  EXPECT_EQ(1, StartGraphicsViewer(1, 0, ""));
  // A failed start returns before the polling begins, so even mode 1 makes no pause.
  EXPECT_EQ(0, g_pauses);
}

TEST_F(GraphicsViewerTest, ModeOneHandsOverToTheNewViewerWindow) {
  // The window is created during the third pause and found by the look right after it, hence
  // exactly three pauses.
  g_windowAfter = 3;
  EXPECT_EQ(0, StartGraphicsViewer(1, 42, ""));
  EXPECT_EQ(3, g_pauses);
  ASSERT_EQ(1u, windows_.posted.size());
  const auto viewer = windows_.posted[0].window;
  EXPECT_EQ((Message{viewer, kMessageViewerStart, 0, 42}), windows_.posted[0]);
  ASSERT_EQ(1u, windows_.copies.size());
  EXPECT_EQ(viewer, windows_.copies[0].window);
  EXPECT_EQ(0, windows_.copies[0].dwData);
  EXPECT_EQ(platform::CurrentFolder() + '\0', windows_.copies[0].bytes);
}

TEST_F(GraphicsViewerTest, ModeOneGivesUpAfterFiftyPolls) {
  EXPECT_EQ(1, StartGraphicsViewer(1, 42, "x"));
  EXPECT_EQ(50, g_pauses);
  EXPECT_TRUE(windows_.posted.empty());
  EXPECT_TRUE(windows_.copies.empty());
}

TEST_F(GraphicsViewerTest, RunningViewerIsOnlyAnnouncedToTheClient) {
  const auto client = windows_.Create("Stavrel Client 18.1", "Stavrel  ");
  windows_.Create("Stavrel Graphics Viewer 18.1", "Plot 3");
  // Modes 1 and 3 are both shown modes, so each call ends after telling the client; the argument
  // "x" reaches no process.
  EXPECT_EQ(0, StartGraphicsViewer(1, 42, "x"));
  EXPECT_EQ(0, StartGraphicsViewer(3, 42, ""));
  EXPECT_EQ((std::vector<Message>{{client, kMessageViewerRunning, 0, 0},
                                  {client, kMessageViewerRunning, 0, 0}}),
            windows_.posted);
  EXPECT_TRUE(windows_.copies.empty());
  EXPECT_EQ(0, g_pauses);
  EXPECT_FALSE(testing::FileExists(folder_ / "viewer.log"));
}

TEST_F(GraphicsViewerTest, ViewerPathIsBesideTheProgram) {
  EXPECT_EQ(folder_ / "StavGraph", GraphicsViewerPath());
}

}  // namespace
}  // namespace stav
