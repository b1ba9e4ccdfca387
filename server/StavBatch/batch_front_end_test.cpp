#include "batch_front_end.h"

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/registry_store.h"
#include "platform/tray_icon.h"
#include "tests/test_support.h"

namespace stav {
namespace {

using namespace platform;

struct Box {
  std::string caption, text;
  unsigned style;
  int traysShown;  // icons added and not yet deleted while the box was up
};

class BatchFrontEndTest : public ::testing::Test {
 protected:
  BatchFrontEndTest()
      : scope_(folder_.path()),
        log_("STAV_TEST_ENGINE_LOG", folder_ / "engine.log"),
        callbacks_("STAV_TEST_ENGINE_CALLBACKS", "ask:1:1:Engine:Working"),
        clipboard_("STAVBATCH_CLIPBOARD_FILE", folder_ / "clipboard") {
    testing::CopyFile(TEST_ENGINE, folder_ / "libStavServer.so");
    testing::WriteFile(folder_ / "libStavServer.so.version", "FileVersion=18.1.0.0\n");
    SetRegistryFile(RegistryRoot::CurrentUser, folder_ / "registry");
    TrayIconLog() = TrayIconRecord();
    SetMessageBoxHandler([this](const std::string& caption, const std::string& text, unsigned style) {
      boxes_.push_back(Box{caption, text, style, TrayIconLog().added - TrayIconLog().deleted});
      return DefaultAnswer(style);
    });
  }
  ~BatchFrontEndTest() override {
    SetMessageBoxHandler(nullptr);
    SetRegistryFile(RegistryRoot::CurrentUser, "");
  }

  testing::TempFolder folder_;
  testing::ProgramFolderScope scope_;
  testing::ScopedEnv log_, callbacks_, clipboard_;
  std::vector<Box> boxes_;
};

const unsigned kWarning = MB_TOPMOST | MB_SETFOREGROUND | MB_ICONWARNING;

TEST_F(BatchFrontEndTest, TrayIconIsShownWhileTheEngineRunsUnlessQuiet) {
  EXPECT_EQ(3, RunBatch("StavBatch run"));
  EXPECT_EQ(1, TrayIconLog().added);
  EXPECT_EQ(1, TrayIconLog().deleted);
  EXPECT_EQ("Stavrel Batch Process", TrayIconLog().tip);
  ASSERT_EQ(1u, boxes_.size());
  EXPECT_EQ("Engine", boxes_[0].caption);
  EXPECT_EQ(1, boxes_[0].traysShown);  // the engine asked while the icon was up
  EXPECT_EQ(0, CurrentBatchState().quietMode);

  TrayIconLog() = TrayIconRecord();
  boxes_.clear();
  EXPECT_EQ(3, RunBatch("StavBatch /q run"));
  EXPECT_EQ(0, TrayIconLog().added);
  EXPECT_EQ(0, TrayIconLog().deleted);
  EXPECT_EQ(1, CurrentBatchState().quietMode);
  EXPECT_EQ(1u, boxes_.size());
}

TEST_F(BatchFrontEndTest, SettingsAndMessagesOfOneRun) {
  // Not initialised: a plain box, and the run goes on with sizes 1.
  unlink((folder_ / "libStavServer.so.version").c_str());
  EXPECT_EQ(3, RunBatch("StavBatch S=40 go"));
  ASSERT_EQ(2u, boxes_.size());
  EXPECT_EQ("Stavrel Batch Server", boxes_[0].caption);
  EXPECT_EQ("Cannot Initialise Registry Functions", boxes_[0].text);
  EXPECT_EQ(MB_OK, boxes_[0].style);
  EXPECT_EQ(40, CurrentBatchState().dataSpaceSizes[0]);
  EXPECT_EQ(1, CurrentBatchState().dataSpaceSizes[1]);

  testing::WriteFile(folder_ / "libStavServer.so.version", "FileVersion=18.1.0.0\n");
  RegistryStore store(RegistryRoot::CurrentUser);
  const std::string key = "Software\\Pendrall\\Stavrel\\18th Edition\\Server\\Options";
  ASSERT_TRUE(store.CreateKey(key));
  ASSERT_TRUE(store.SetValue(key, "DataSpaceChar", REG_DWORD, std::string("\x10\0\0\0", 4)));
  boxes_.clear();
  EXPECT_EQ(3, RunBatch("StavBatch go"));
  EXPECT_EQ(1u, boxes_.size());  // only the engine's question
  EXPECT_EQ(16, CurrentBatchState().dataSpaceSizes[2]);
  EXPECT_EQ(1, CurrentBatchState().dataSpaceSizes[0]);  // the previous run's S= is gone

  boxes_.clear();
  EXPECT_EQ(kExitNoCommand, RunBatch("StavBatch"));
  EXPECT_EQ(kExitClipboard, RunBatch("\"St avBatch\" /C"));
  ASSERT_EQ(2u, boxes_.size());
  EXPECT_EQ("\nPlease specify a command line\n", boxes_[0].text);
  EXPECT_EQ("\nNo valid text on Clipboard\n", boxes_[1].text);
  for (const Box& box : boxes_) {
    EXPECT_EQ("Stavrel Batch Server", box.caption);
    EXPECT_EQ(kWarning, box.style);
  }
}

TEST(ExitCodeOfResultTest, ResultsOutsideAByteNeverReadAsSuccess) {
  const std::pair<int, int> cases[] = {{0, 0},     {7, 7},     {255, 255},       {256, 255},
                                       {512, 255}, {-1, 255},  {-256, 255},      {1 << 30, 255}};
  for (const auto& [result, code] : cases) EXPECT_EQ(code, ExitCodeOfResult(result)) << result;
}

}  // namespace
}  // namespace stav
