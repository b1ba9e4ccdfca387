#pragma once
// The fixture around each test of a hidden run window, whatever the design
// family.
#include <gtest/gtest.h>

#include "frame/records/design_results.h"
#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/events.h"

namespace orv {
namespace designtest {

// Message boxes off, fresh results and no stopped run before each test; the
// shared output design freed after it. A fixture whose windows pump scripted events of
// their own calls PumpFrom in its SetUp.
class HiddenRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPopupsEnabled(false);
    g_DesignResults = DesignResults{};
    g_RunStopped = 0;
  }
  void TearDown() override {
    if (pumped_ != nullptr) SetEventSource(nullptr);
    pumped_ = nullptr;
    SetPopupsEnabled(true);
    ReleaseOutputDesignTables();
  }
  // The windows of this test pump `events`, until TearDown.
  void PumpFrom(EventSource& events) {
    pumped_ = &events;
    SetEventSource(&events);
  }

 private:
  EventSource* pumped_ = nullptr;
};

}  // namespace designtest
}  // namespace orv
