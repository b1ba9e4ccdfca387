/*
 * Checks the buffer list through its count and through the debug lines it emits, which the fixture
 * collects in lines_. The list is library-wide, so the fixture empties it before and after each
 * test; that is why keys start at 0 in each. The cases cover rounding, refused sizes, freeing
 * everything and freeing one address.
 */
#include "frame/api/keyed_buffers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "frame/state/rolling_log.h"
#include "platform/debug_sink.h"

namespace {

class KeyedBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before the sink is set, so buffers left by earlier tests add nothing to lines_.
    FreeKeyedBuffers(nullptr);
    orv::SetDebugSink([this](const char* t) { lines_.push_back(t); });
  }
  void TearDown() override {
    FreeKeyedBuffers(nullptr);
    // The sink captures this, so it must be gone before the fixture is destroyed.
    orv::SetDebugSink(nullptr);
  }
  std::vector<std::string> lines_;
};

TEST_F(KeyedBuffers, SizesAreRoundedWithASpareRow) {
  const unsigned char zero[16] = {};
  void* a = AllocKeyedBuffer(0, 4);
  void* b = AllocKeyedBuffer(3, 4);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Zero rows still leave the spare element: 1 * 4 bytes, rounded up to 8.
  EXPECT_EQ(std::memcmp(a, zero, 8), 0);
  EXPECT_EQ(std::memcmp(b, zero, 16), 0);
  std::memset(b, 1, 16);  // the whole size is usable
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[1].find("Created buffer of 16 bytes (3 x 4) at 0x"), 0u);
  EXPECT_NE(lines_[1].find("for key : 1\n"), std::string::npos);
  EXPECT_EQ(KeyedBufferCount(), 2u);
}

TEST_F(KeyedBuffers, RefusesSizesOutOfRange) {
  EXPECT_EQ(AllocKeyedBuffer(-1, 4), nullptr);
  // 2^31 * (2^31 - 1) is just under 2^62: it fits 64 bits but exceeds the 2^30 cap.
  EXPECT_EQ(AllocKeyedBuffer(INT_MAX, INT_MAX), nullptr);
  EXPECT_EQ(AllocKeyedBuffer(4, -8), nullptr);
  EXPECT_EQ(KeyedBufferCount(), 0u);
}

TEST_F(KeyedBuffers, FreeAllCountsDownAndEmptiesTheLog) {
  AllocKeyedBuffer(1, 1);
  AllocKeyedBuffer(1, 1);
  AllocKeyedBuffer(1, 1);
  LogTraceLine("something");
  lines_.clear();
  EXPECT_TRUE(FreeKeyedBuffers(nullptr));
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0].find("Successfully deallocated Buffer 2 @ 0x"), 0u);
  EXPECT_EQ(lines_[2].find("Successfully deallocated Buffer 0 @ 0x"), 0u);
  EXPECT_EQ(KeyedBufferCount(), 0u);
  EXPECT_EQ(RollingLogText(), "");
}

TEST_F(KeyedBuffers, FreeOneOrAnUnknownAddress) {
  void* a = AllocKeyedBuffer(1, 4);
  void* b = AllocKeyedBuffer(1, 4);
  int unknown = 0;
  lines_.clear();
  EXPECT_TRUE(FreeKeyedBuffers(&unknown));
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(KeyedBufferCount(), 2u);
  EXPECT_TRUE(FreeKeyedBuffers(a));
  EXPECT_EQ(KeyedBufferCount(), 1u);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].find("Successfully deallocated Buffer 1 @ 0x"), 0u);
  // 1 x 4 takes (2 * 4 + 7) / 8 * 8 = 8 bytes, so this fills b exactly.
  std::memset(b, 7, 8);  // the other buffer is still held
}

}  // namespace
