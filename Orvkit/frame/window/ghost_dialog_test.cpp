/*
 * Runs the dialog against the in-memory profile store of TestHooks and checks when a position is
 * restored, ignored or stored. Being topmost serves as the sign that OnInitDialog found a usable
 * entry and placed the window.
 */
#include "frame/window/ghost_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/test_hooks.h"

namespace {

void Store(orv::MemoryProfileStore& store, const void* data, unsigned size) {
  store.WriteProfileBinary("DLL", "WindowPlacement", data, size);
  // Takes the seeding write out of the count, so that a test counts only the dialog's own writes.
  store.writes = 0;
}

TEST(GhostDialog, RestoresAStoredPosition) {
  orv::TestHooks hooks;
  const int32_t xy[2] = {120, 45};
  Store(hooks.profile, xy, sizeof xy);
  CGhostDialog dlg(140, nullptr);
  EXPECT_FALSE(dlg.m_bRememberPosition);
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.m_bRememberPosition);
  EXPECT_EQ(dlg.WindowX(), 120);
  EXPECT_EQ(dlg.WindowY(), 45);
  EXPECT_TRUE(dlg.IsTopmost());
}

TEST(GhostDialog, IgnoresAbsentOrMisshapenEntries) {
  orv::TestHooks hooks;
  CGhostDialog absent(140, nullptr);
  absent.OnInitDialog();
  EXPECT_FALSE(absent.IsTopmost());

  // Three ints make 12 bytes, not the 8 that OnInitDialog accepts.
  const int32_t three[3] = {1, 2, 3};
  Store(hooks.profile, three, sizeof three);
  CGhostDialog wrong(140, nullptr);
  wrong.OnInitDialog();
  EXPECT_FALSE(wrong.IsTopmost());
}

TEST(GhostDialog, MovesAreStoredUntilAWriteFails) {
  orv::TestHooks hooks;
  CGhostDialog dlg(140, nullptr);
  dlg.OnMove(1, 1);  // not yet initialised: nothing stored
  EXPECT_EQ(hooks.profile.writes, 0);
  dlg.OnInitDialog();
  dlg.OnMove(10, 20);
  EXPECT_EQ(hooks.profile.writes, 1);
  std::vector<unsigned char> data;
  ASSERT_TRUE(hooks.profile.GetProfileBinary("DLL", "WindowPlacement", data));
  ASSERT_EQ(data.size(), 8u);
  int32_t xy[2];
  std::memcpy(xy, data.data(), 8);
  EXPECT_EQ(xy[0], 10);
  EXPECT_EQ(xy[1], 20);

  hooks.profile.failWrites = true;
  // The failed attempt still counts as the second write and clears the flag, so the move to 50, 60
  // never reaches the store.
  dlg.OnMove(30, 40);
  EXPECT_FALSE(dlg.m_bRememberPosition);
  dlg.OnMove(50, 60);
  EXPECT_EQ(hooks.profile.writes, 2);  // no write after the failed one
}

}  // namespace
