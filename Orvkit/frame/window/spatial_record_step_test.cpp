#include "frame/window/spatial_record_step.h"

#include <gtest/gtest.h>

#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "platform/test_hooks.h"

namespace {

class IdleStage : public CRunDialog {
 public:
  void RunDesign() override {}
};

// A spatial stage starts only from stage 1's design in exactly its shape
// and with its sizes fitting; otherwise it says what it needs and stops.
TEST(SpatialStartHeld, NeedsTheHeldShapeAndFittingSizes) {
  struct Case {
    const char* name;
    bool allocate, sizesFit;
    int replicates, rows, columns;
    bool want;
  };
  const Case cases[] = {
      {"held and fitting", true, true, 2, 3, 4, true},
      {"sizes not fitting", true, false, 2, 3, 4, false},
      {"more replicates", true, true, 3, 3, 4, false},
      {"fewer rows", true, true, 2, 2, 4, false},
      {"fewer columns", true, true, 2, 3, 3, false},
      {"nothing held", false, true, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orv::TestHooks hooks;
    SetPopupsEnabled(true);
    if (c.allocate) {
      ASSERT_TRUE(AllocateOutputDesignTables(2, 3, 4, false));
    }
    IdleStage stage;
    stage.m_bRunning = 1;
    EXPECT_EQ(orv::SpatialStartHeld(stage, c.sizesFit, c.replicates, c.rows, c.columns,
                                    "The stage needs this"),
              c.want);
    EXPECT_EQ(stage.m_bRunning, c.want ? 1 : 0);
    if (c.want) {
      EXPECT_TRUE(hooks.boxes.empty());
    } else {
      ASSERT_EQ(hooks.boxes.size(), 1u);
      EXPECT_EQ(hooks.boxes[0].text, "The stage needs this");
      // Refused as the parameter check refuses: the driver reports the reason.
      EXPECT_EQ(hooks.boxes[0].caption, "Invalid design parameters");
      EXPECT_EQ(stage.m_Refusal, "The stage needs this");
    }
    ReleaseOutputDesignTables();
  }
}

}  // namespace
