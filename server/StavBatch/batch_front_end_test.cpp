/*
 * Drives RunBatch from command line to exit code with a test engine, registry file and clipboard
 * file in a temporary folder. The fixture records every message box together with the number of
 * tray icons up at that moment, so tests can check when a box came as well as what it said. The
 * box handler, registry file, tray record and clipboard are shared by the process, so they are set
 * or cleared for each test and between runs. The last test checks ExitCodeOfResult alone.
 */
#include "batch_front_end.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <new>
#include <optional>

#include "platform/clipboard.h"

#include "platform/message_box.h"
#include "platform/registry_store.h"
#include "platform/tray_icon.h"
#include "temp_files.h"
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
    // The registry functions need this version file: SettingsAndMessagesOfOneRun deletes it to
    // make their initialisation fail.
    testing::WriteFile(folder_ / "libStavServer.so.version", "FileVersion=18.1.0.0\n");
    SetRegistryFile(RegistryRoot::CurrentUser, folder_ / "registry");
    // The record is global, so counts from an earlier test would otherwise add to this one's.
    TrayIconLog() = TrayIconRecord();
    SetMessageBoxHandler([this](const std::string& caption, const std::string& text, unsigned style) {
      boxes_.push_back(Box{caption, text, style, TrayIconLog().added - TrayIconLog().deleted});
      return DefaultAnswer(style);
    });
  }
  ~BatchFrontEndTest() override {
    // The handler holds this fixture's address, so it must not stay installed once the fixture is
    // gone.
    SetMessageBoxHandler(nullptr);
    SetRegistryFile(RegistryRoot::CurrentUser, "");
  }

  // Declared first because members are built in this order and the ones below take their paths
  // from it.
  testing::TempDir folder_;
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
  // Quiet mode hides the icon only; the engine's own question still appears.
  EXPECT_EQ(1u, boxes_.size());
}

TEST_F(BatchFrontEndTest, SettingsAndMessagesOfOneRun) {
  // Not initialised: a plain box, and the run goes on with sizes 1.
  unlink((folder_ / "libStavServer.so.version").c_str());
  EXPECT_EQ(3, RunBatch("StavBatch S=40 go"));
  // The registry warning comes first, then the engine's question.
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
  // The four bytes are a little-endian 16, the size expected below. The explicit length keeps the
  // zero bytes, at which a plain literal would be cut.
  ASSERT_TRUE(store.SetValue(key, "DataSpaceChar", REG_DWORD, std::string("\x10\0\0\0", 4)));
  boxes_.clear();
  EXPECT_EQ(3, RunBatch("StavBatch go"));
  EXPECT_EQ(1u, boxes_.size());  // only the engine's question
  EXPECT_EQ(16, CurrentBatchState().dataSpaceSizes[2]);
  EXPECT_EQ(1, CurrentBatchState().dataSpaceSizes[0]);  // the previous run's S= is gone

  boxes_.clear();
  EXPECT_EQ(kExitNoCommand, RunBatch("StavBatch"));
  // The quotes check that a program name with a space is skipped whole. This test never writes the
  // clipboard file, so /C finds no text.
  EXPECT_EQ(kExitClipboard, RunBatch("\"St avBatch\" /C"));
  ASSERT_EQ(2u, boxes_.size());
  EXPECT_EQ("\nPlease specify a command line\n", boxes_[0].text);
  EXPECT_EQ("\nNo valid text on Clipboard\n", boxes_[1].text);
  for (const Box& box : boxes_) {
    EXPECT_EQ("Stavrel Batch Server", box.caption);
    EXPECT_EQ(kWarning, box.style);
  }
}

// A clipboard whose text cannot be copied for want of memory.
struct ClipboardWithoutMemory : Clipboard {
  // The exception must come back as the memory warning and exit code, not escape from RunBatch.
  int ReadText(std::string*) override { throw std::bad_alloc(); }
  bool WriteText(const std::string&) override { return false; }
};

// While it lives, no file may grow: every write of data to a file fails.
class NoFileGrowth {
 public:
  NoFileGrowth() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignored before the limit is set, because the signal's default action ends the process; once
    // ignored, the write just fails with an error.
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    // Only the soft limit drops. The hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileGrowth() {
    // The limit is lifted before the old handler returns, so no write in between can raise the
    // signal with its default action.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

TEST_F(BatchFrontEndTest, ClipboardModeFailuresWarnAndEndTheRun) {
  const std::string tmp = folder_ / "tmp";
  ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
  // A folder of its own lets the emptiness check below see only this test's temporary files.
  testing::ScopedEnv tmpdir("TMPDIR", tmp);
  testing::WriteFile(folder_ / "clipboard", "abc");
  ClipboardWithoutMemory withoutMemory;
  FileClipboard withText(folder_ / "clipboard");
  struct Case {
    const char* name;
    bool clipboardWithoutMemory, noFileGrowth;
    std::string message;
    int exitCode;
  };
  const Case cases[] = {
      {"no memory for the clipboard's text", true, false,
       "\nCannot allocate sufficient memory to copy Clipboard\n", kExitClipboard},
      {"the temporary input file cannot be written", false, true,
       "\nCannot write the temporary file " + tmp + "/S5B1.TMP\n", kExitTempFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    // Starting from 0 makes the first file S5B1.TMP, the name the second case's message expects.
    SetTempFileCounter(0);
    SetClipboard(c.clipboardWithoutMemory ? static_cast<Clipboard*>(&withoutMemory) : &withText);
    int exitCode = 0;
    {
      // Empty files can still be made under the limit, so the run gets as far as writing the
      // input. The scope ends before the checks, so that their own output to a file is not
      // blocked.
      std::optional<NoFileGrowth> limit;
      if (c.noFileGrowth) limit.emplace();
      exitCode = RunBatch("StavBatch /C x");
    }
    // Both clipboards are locals of this test, so the shared pointer must not outlive them.
    SetClipboard(nullptr);
    EXPECT_EQ(c.exitCode, exitCode);
    ASSERT_EQ(1u, boxes_.size());
    EXPECT_EQ("Stavrel Batch Server", boxes_[0].caption);
    EXPECT_EQ(c.message, boxes_[0].text);
    EXPECT_EQ(kWarning, boxes_[0].style);
    // The log's absence shows that the run ended before the engine was reached.
    EXPECT_FALSE(testing::FileExists(folder_ / "engine.log"));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));  // no temporary file is left
    EXPECT_EQ("abc", testing::ReadFile(folder_ / "clipboard"));
  }
  SetTempFileCounter(0);
}

// 256, 512, -256 and 1 << 30 all have a zero low byte, so each would pass for success if cut to 8
// bits. -1 would give 255 either way.
TEST(ExitCodeOfResultTest, ResultsOutsideAByteNeverReadAsSuccess) {
  const std::pair<int, int> cases[] = {{0, 0},     {7, 7},     {255, 255},       {256, 255},
                                       {512, 255}, {-1, 255},  {-256, 255},      {1 << 30, 255}};
  for (const auto& [result, code] : cases) EXPECT_EQ(code, ExitCodeOfResult(result)) << result;
}

}  // namespace
}  // namespace stav
