/*
 * Runs the binding against small engine libraries copied into a temporary program folder. The
 * engine writes its calls to a log, which the tests compare with what the forwarders were given.
 * The failure cases check the error text and also that nothing stays bound afterwards.
 */
#include "server_binding.h"

#include <gtest/gtest.h>

#include "platform/module_file.h"
#include "platform/shared_library.h"
#include "tests/test_support.h"

namespace stav {
namespace {

using testing::Lines;
using testing::ReadFile;

// folder_ is declared first because scope_ and log_ are built from its path. It is therefore
// destroyed last, after scope_ has shut down an engine loaded from that folder.
class ServerBindingTest : public ::testing::Test {
 protected:
  ServerBindingTest() : scope_(folder_.path()), log_("STAV_TEST_ENGINE_LOG", folder_ / "engine.log") {}
  // Removes the processor check that LoadFailuresAreReportedAsText installs, which would otherwise
  // carry over into later tests.
  ~ServerBindingTest() override { platform::SetProcessorHasSse2(nullptr); }

  // LoadServerLibrary asks for StavServer.dll, which is looked up under this platform's name,
  // hence the different target name.
  void Install(const char* engine) { testing::CopyFile(engine, folder_ / "libStavServer.so"); }
  std::vector<std::string> Log() const { return Lines(ReadFile(folder_ / "engine.log")); }

  testing::TempDir folder_;
  testing::ProgramFolderScope scope_;
  testing::ScopedEnv log_;
};

TEST(ServerLibraryNameTest, ModeSevenNamesTheOtherLibrary) {
  EXPECT_EQ("prelvo.dll", ServerLibraryName(7));
  EXPECT_EQ("StavServer.dll", ServerLibraryName(1));
  EXPECT_EQ("StavServer.dll", ServerLibraryName(0));
}

TEST_F(ServerBindingTest, BindsRunsAndUnbinds) {
  Install(TEST_ENGINE);
  testing::ScopedEnv result("STAV_TEST_ENGINE_RESULT", "12");
  ASSERT_EQ("", LoadServerLibrary(1));
  EXPECT_TRUE(ServerLibraryBound());
  EXPECT_EQ(0, ServerSetCommand("print x"));
  int sizes[3] = {5, 6, 7}, mode = 0, value = 3, extra = 0;
  EXPECT_EQ(0, ServerRun(sizes, 1, &mode, &value, &extra));
  // The engine wrote 12 through the result pointer, replacing the 3 passed in.
  EXPECT_EQ(12, value);
  EXPECT_NE(0, ShutdownServer());
  EXPECT_FALSE(ServerLibraryBound());
  const std::vector<std::string> log = Log();
  // The fifth line is log[3], the engine's working folder. It is not compared because it depends
  // on where the tests are started.
  ASSERT_EQ(5u, log.size());
  EXPECT_EQ("callbacks set", log[0]);
  EXPECT_EQ("command [print x]", log[1]);
  EXPECT_EQ("run sizes=5,6,7 one=1 mode=0 result=3 extra=0", log[2]);
  EXPECT_EQ("terminate", log[4]);
  // Unbound: every forwarder refuses.
  EXPECT_EQ(-1, ServerSetCommand("x"));
  EXPECT_EQ(-1, ServerRun(sizes, 1, &mode, &value, &extra));
  EXPECT_EQ(-1, ServerTerminate());
  EXPECT_EQ(0, ShutdownServer());
}

TEST_F(ServerBindingTest, MissingEntryPointUnbindsTheLibrary) {
  Install(TEST_ENGINE_NO_WSO);
  const std::string text = LoadServerLibrary(1);
  EXPECT_EQ(0u, text.find("Error loading function exp_S5QWSO\nfrom server library StavServer.DLL\n"))
      << text;
  // The first mention of the name covers offsets 23 to 32, so a search from 50 can only find a
  // second one.
  EXPECT_NE(std::string::npos, text.find("exp_S5QWSO", 50)) << "the loader's own message follows";
  EXPECT_FALSE(ServerLibraryBound());
  int sizes[3] = {1, 1, 1}, mode = 0, value = 3, extra = 0;
  EXPECT_EQ(-1, ServerSetCommand("x"));
  EXPECT_EQ(-1, ServerRun(sizes, 1, &mode, &value, &extra));
  EXPECT_EQ(-1, ServerTerminate());
  // The forwarder returned before any call, so the caller's 3 is untouched.
  EXPECT_EQ(3, value);
  EXPECT_TRUE(Log().empty());  // exp_SetCallbacks never called
}

TEST_F(ServerBindingTest, LoadFailuresAreReportedAsText) {
  std::string text = LoadServerLibrary(1);
  EXPECT_EQ(0u, text.find("Error loading " + folder_.path() + "/libStavServer.so\nError number = "))
      << text;
  EXPECT_FALSE(ServerLibraryBound());
  EXPECT_EQ(0u, LoadServerLibrary(7).find("Error loading " + folder_.path() + "/libprelvo.so\n"));
  Install(TEST_ENGINE);
  // The library is installed by now, so only the processor check can stop this load.
  platform::SetProcessorHasSse2([] { return false; });
  EXPECT_EQ("The product is unable to run on this processor as it does not support the SSE2 "
            "instruction set.\n",
            LoadServerLibrary(1));
  EXPECT_FALSE(ServerLibraryBound());
}

TEST_F(ServerBindingTest, UnknownProgramFolderLoadsNothing) {
  testing::ProgramFolderScope unknown("");
  // Replaces the "/StavBatch" that the scope above has just set from its empty folder.
  platform::SetRunningProgramFileName("StavBatch");  // no folder part
  Install(TEST_ENGINE);
  EXPECT_NE("", LoadServerLibrary(1));
  EXPECT_FALSE(ServerLibraryBound());
}

}  // namespace
}  // namespace stav
