/*
 * Runs the callbacks against a fake window system that records posted messages and copied data,
 * with a handler answering the message box. Windows are created partway through a test, so the
 * same call can be compared before and after its target exists. The fixture calls ForgetWindows on
 * both sides of a test, so none depends on windows another one created.
 */
#include "engine_callbacks.h"

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "tests/fake_window_system.h"
#include "window_finders.h"

namespace stav {
namespace {

using Message = testing::FakeWindowSystem::Message;
using namespace platform;

class EngineCallbacksTest : public ::testing::Test {
 protected:
  EngineCallbacksTest() { ForgetWindows(); }
  ~EngineCallbacksTest() override {
    ForgetWindows();
    // The handler set by a test captures that test's locals by reference; they are gone by now, so
    // it must not stay installed.
    SetMessageBoxHandler(nullptr);
  }
  testing::FakeWindowSystem windows_;
};

TEST(QuestionStyleTest, ButtonsAndIconsMapToTheBoxStyle) {
  const unsigned base = MB_TOPMOST | MB_SETFOREGROUND;
  // Codes 0, 5 and -1 are outside the mapped ones and fall back to an OK box with the hand icon.
  const struct {
    int buttons, icon;
    unsigned style;
  } cases[] = {
      {1, 1, MB_OK | MB_ICONHAND},           {2, 2, MB_OKCANCEL | MB_ICONEXCLAMATION},
      {3, 3, MB_YESNO | MB_ICONQUESTION},    {4, 4, MB_YESNOCANCEL | MB_ICONINFORMATION},
      {0, 5, MB_OK | MB_ICONHAND},           {-1, 0, MB_OK | MB_ICONHAND},
  };
  for (const auto& c : cases) EXPECT_EQ(base | c.style, QuestionStyle(c.buttons, c.icon));
}

TEST(QuestionAnswerTest, AnswersMapToTheCallbackCodes) {
  EXPECT_EQ(1, QuestionAnswer(IDOK));
  EXPECT_EQ(4, QuestionAnswer(IDYES));
  EXPECT_EQ(3, QuestionAnswer(IDNO));
  EXPECT_EQ(2, QuestionAnswer(IDCANCEL));
  EXPECT_EQ(2, QuestionAnswer(0));
  EXPECT_EQ(IDOK, DefaultAnswer(MB_OKCANCEL | MB_ICONHAND));
  EXPECT_EQ(IDYES, DefaultAnswer(MB_YESNOCANCEL | MB_TOPMOST));
}

TEST_F(EngineCallbacksTest, AskQuestionShowsAnOwnerlessBoxAndMapsTheAnswer) {
  std::string seen;
  unsigned style = 0;
  SetMessageBoxHandler([&](const std::string& caption, const std::string& text, unsigned s) {
    seen = caption + "|" + text;
    style = s;
    return IDNO;
  });
  EXPECT_EQ(3, AskQuestion("Save", "Save the data?", 4, 3));
  EXPECT_EQ("Save|Save the data?", seen);
  EXPECT_EQ(MB_TOPMOST | MB_SETFOREGROUND | MB_YESNOCANCEL | MB_ICONQUESTION, style);
}

TEST_F(EngineCallbacksTest, PostToWindowReachesTheTargetOrTheProgramItself) {
  // No window exists yet. The first call has postToSelf 0 and is dropped; the second has 1 and
  // becomes the single message to handle 0.
  PostToWindow(0, kTargetClient, 0x500, 1, 2, 0);
  PostToWindow(0, kTargetViewer, 0x500, 1, 2, 1);
  EXPECT_EQ((std::vector<Message>{{0, kMessageToSelf, 0, 0}}), windows_.posted);
  windows_.posted.clear();
  const WindowHandle client = windows_.Create("Stavrel Client 18.1", "Stavrel  ");
  const WindowHandle viewer = windows_.Create("Stavrel Graphics Viewer 18.1", "anything");
  PostToWindow(0, kTargetClient, 0x500, 1, 2, 1);
  PostToWindow(0, kTargetViewer, 0x501, -3, 4, 0);
  // Target 2 matches neither window, so both existing windows are passed over and the message to
  // the program itself goes out.
  PostToWindow(0, 2, 0x502, 0, 0, 1);
  EXPECT_EQ((std::vector<Message>{{client, 0x500, 1, 2}, {viewer, 0x501, -3, 4},
                                  {0, kMessageToSelf, 0, 0}}),
            windows_.posted);
}

TEST_F(EngineCallbacksTest, SendCopyDataNamesTheServerWindow) {
  char data[] = "payload";
  SendCopyData(kTargetViewer, 9, data, 8);
  EXPECT_TRUE(windows_.copies.empty());
  const WindowHandle viewer = windows_.Create("Stavrel Graphics Viewer 18.1", "Stavrel Graphics Viewer");
  // The viewer exists but the server window does not: the data is still sent, with 0 as the
  // sender. The size 8 is the seven letters and their NUL.
  SendCopyData(kTargetViewer, -9, data, 8);
  const WindowHandle server = windows_.Create("Stavrel Server 18.1", "Stavrel Server");
  SendCopyData(kTargetViewer, 9, data, 3);
  // Target 5 names no window, so the count of copies stays at two.
  SendCopyData(5, 9, data, 3);
  ASSERT_EQ(2u, windows_.copies.size());
  EXPECT_EQ(viewer, windows_.copies[0].window);
  EXPECT_EQ(0u, windows_.copies[0].from);
  EXPECT_EQ(-9, windows_.copies[0].dwData);
  EXPECT_EQ(std::string("payload", 8), windows_.copies[0].bytes);
  EXPECT_EQ(server, windows_.copies[1].from);
  EXPECT_EQ("pay", windows_.copies[1].bytes);
}

TEST_F(EngineCallbacksTest, NotifyClientPostsTheValueTwice) {
  // Without a client window the result is 0 and nothing is posted; once the client exists, the
  // same call returns the post's own result.
  EXPECT_EQ(0, NotifyClient(77));
  EXPECT_TRUE(windows_.posted.empty());
  const WindowHandle client = windows_.Create("Stavrel Client 18.1", "Larkfen");
  EXPECT_EQ(1, NotifyClient(77));
  EXPECT_EQ((std::vector<Message>{{client, kMessageNotify, 77, 77}}), windows_.posted);
}

}  // namespace
}  // namespace stav
