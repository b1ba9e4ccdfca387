/*
 * Checks the window finders against a fake window system that records each search as
 * "class|title". Empty searches show which titles are tried and in what order, created windows
 * show which match wins, and closing or reclassing a window shows when a finder searches again.
 * The finders keep their result between calls, so the tests clear the record or drop the cached
 * windows before a step that depends on a fresh search.
 */
#include "window_finders.h"

#include <gtest/gtest.h>

#include "tests/fake_window_system.h"

namespace stav {
namespace {

// The cached windows outlive a single test, so they are dropped on both sides of it; a handle from
// one fake system must not reach the next.
class WindowFindersTest : public ::testing::Test {
 protected:
  WindowFindersTest() { ForgetWindows(); }
  ~WindowFindersTest() override { ForgetWindows(); }
  testing::FakeWindowSystem windows_;
};

TEST_F(WindowFindersTest, TitlesAreTriedInOrder) {
  EXPECT_EQ(0u, FindClientWindow());
  EXPECT_EQ((std::vector<std::string>{"Stavrel Client 18.1|Stavrel  ", "Stavrel Client 18.1|Larkfen",
                                      "Stavrel Client 18.1|Stavrel Pellory",
                                      "Stavrel Client 18.1|<any>"}),
            windows_.finds);
  windows_.finds.clear();
  EXPECT_EQ(0u, FindViewerWindow());
  EXPECT_EQ(0u, FindServerWindow());
  EXPECT_EQ((std::vector<std::string>{"Stavrel Graphics Viewer 18.1|Stavrel Graphics Viewer",
                                      "Stavrel Graphics Viewer 18.1|<any>",
                                      "Stavrel Server 18.1|Stavrel Server"}),
            windows_.finds);

  const auto other = windows_.Create("Stavrel Client 18.1", "Some title");
  const auto pellory = windows_.Create("Stavrel Client 18.1", "Stavrel Pellory");
  EXPECT_EQ(pellory, FindClientWindow());
  // The cached window still lives with its class, so without this the finder would return it and
  // never see the better title.
  ForgetWindows();
  const auto larkfen = windows_.Create("Stavrel Client 18.1", "Larkfen");
  EXPECT_EQ(larkfen, FindClientWindow());
  ForgetWindows();
  const auto stavrel = windows_.Create("Stavrel Client 18.1", "Stavrel  ");
  EXPECT_EQ(stavrel, FindClientWindow());
  // Closing the cached window is enough to force a new search, which ends at the untitled
  // fallback.
  windows_.Close(stavrel);
  windows_.Close(larkfen);
  windows_.Close(pellory);
  EXPECT_EQ(other, FindClientWindow());
  EXPECT_EQ(0u, FindServerWindow());  // a server needs its own title
}

TEST_F(WindowFindersTest, CachedWindowIsKeptWhileItLivesWithItsClass) {
  const auto client = windows_.Create("Stavrel Client 18.1", "Stavrel  ");
  EXPECT_EQ(client, FindClientWindow());
  windows_.finds.clear();
  EXPECT_EQ(client, FindClientWindow());
  EXPECT_TRUE(windows_.finds.empty());  // no search while the cached window holds

  windows_.Reclass(client, "Notepad");  // the handle now belongs to another program
  const auto second = windows_.Create("Stavrel Client 18.1", "Larkfen");
  EXPECT_EQ(second, FindClientWindow());
  EXPECT_FALSE(windows_.finds.empty());

  windows_.Close(second);
  windows_.finds.clear();
  EXPECT_EQ(0u, FindClientWindow());
  // No window of the class is left, so all three titles and the fallback are tried.
  EXPECT_EQ(4u, windows_.finds.size());
}

}  // namespace
}  // namespace stav
