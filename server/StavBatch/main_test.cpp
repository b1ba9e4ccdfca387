// The program run end to end: a copy of StavBatch beside the test engine in
// a folder of its own, with its registry store, clipboard file and
// temporary folder.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/test_support.h"

namespace stav {
namespace {

using testing::FileExists;
using testing::Lines;
using testing::ReadFile;
using testing::WriteFile;

// The edition in this key must agree with major version 18 in the version file that SetUp writes,
// or the program would not find these values.
const char kOptionsKey[] = "Software\\Pendrall\\Stavrel\\18th Edition\\Server\\Options";

// Runs the built program as a separate process, so a test judges it by its exit code, its error
// output and the files it leaves. The test engine writes what it receives to engine.log, which is
// how the command, the sizes and the current folder are seen.
class ProgramRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"/program", "/work", "/tmp", "/config"})
      ASSERT_EQ(0, mkdir((root_.path() + sub).c_str(), 0700));
    testing::CopyFile(STAVBATCH_PROGRAM, program());
    InstallEngine(TEST_ENGINE);
    WriteFile(root_ / "program/libStavServer.so.version", "FileVersion=18.1.0.0\n");
    // The file is empty because its presence is what counts: it selects the Stavrel registry key,
    // as the Larkfen test shows by swapping it.
    WriteFile(root_ / "program/Stavrel", "");
    SetRegistry("value DataSpaceReal dword 200\nvalue DataSpaceInt dword 30\n"
                "value DataSpaceChar dword 4\n");
    // Tests change single entries before calling Run. An empty engine result leaves the 3 that the
    // host passes in, so 3 is the exit code of an ordinary run here.
    env_ = {{"XDG_CONFIG_HOME", root_ / "config"},
            {"TMPDIR", root_ / "tmp"},
            {"STAVBATCH_CLIPBOARD_FILE", root_ / "clipboard"},
            {"STAV_TEST_ENGINE_LOG", root_ / "engine.log"},
            {"STAV_TEST_ENGINE_CALLBACKS", ""},
            {"STAV_TEST_ENGINE_RESULT", ""},
            {"STAV_TEST_ENGINE_COPY", ""}};
  }

  std::string program() const { return root_ / "program/StavBatch"; }
  std::string work() const { return root_ / "work"; }
  void InstallEngine(const char* engine) {
    testing::CopyFile(engine, root_ / "program/libStavServer.so");
  }
  // Replaces the whole store: after a call with DataSpaceReal alone, the integer and character
  // sizes from SetUp are gone too.
  void SetRegistry(const std::string& values) {
    // The result is ignored because a second call within a test finds the folder already there.
    mkdir((root_ / "config/Pendrall").c_str(), 0700);
    WriteFile(root_ / "config/Pendrall/registry",
              std::string("key ") + kOptionsKey + "\n" + values);
  }
  testing::ProgramRun Run(const std::vector<std::string>& args) {
    return testing::RunProgram(program(), args, env_, work());
  }
  std::vector<std::string> EngineLog() const { return Lines(ReadFile(root_ / "engine.log")); }
  std::string EngineLine(const std::string& prefix) const {
    for (const std::string& line : EngineLog())
      if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
    return "<none>";
  }

  testing::TempDir root_;
  std::map<std::string, std::string> env_;
};

TEST_F(ProgramRunTest, CommandLinesReachTheEngineAsTheOptionsSay) {
  struct Case {
    std::vector<std::string> args;
    std::string command;  // as the engine receives it
    std::string sizes;
    std::string folder;   // below the work folder
  };
  // Options are blanked, not cut out, so the expected commands keep their length. For "my dir" the
  // option takes two characters, a blank one and the quoted name eight, which makes eleven blanks.
  // S= stays in the text and changes only the first of the three sizes.
  const Case cases[] = {
      {{"/Q"}, "  ", "200,30,4", ""},
      {{"S=50", "run"}, "S=50 run", "50,30,4", ""},
      {{"S=50", "run", "s=x"}, "S=50 run s=x", "200,30,4", ""},
      {{"run", "S=0"}, "run S=0", "200,30,4", ""},
      {{"run", "S=99999999999"}, "run S=99999999999", "200,30,4", ""},
      {{"/D", "my dir", "run"}, std::string(11, ' ') + " run", "200,30,4", "/my dir"},
      {{"/D=dir", "run"}, std::string(6, ' ') + " run", "200,30,4", "/dir"},
      {{"/d", "dir", "/q", "go"}, std::string(6, ' ') + "    go", "200,30,4", "/dir"},
      // Paths in the command are not options.
      {{"read", "/data/x", "/home/u/code", "/q1"}, "read /data/x /home/u/code /q1", "200,30,4", ""},
  };
  ASSERT_EQ(0, mkdir((work() + "/my dir").c_str(), 0700));
  ASSERT_EQ(0, mkdir((work() + "/dir").c_str(), 0700));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Removing the log makes sure that the lines read below come from this run.
    unlink((root_ / "engine.log").c_str());
    const testing::ProgramRun run = Run(c.args);
    EXPECT_EQ(3, run.exitCode) << run.errors;
    EXPECT_EQ("", run.errors);
    EXPECT_EQ("[" + c.command + "]", EngineLine("command "));
    EXPECT_EQ(c.sizes + " one=1 mode=0 result=3 extra=0", EngineLine("run sizes="));
    EXPECT_EQ(work() + c.folder, EngineLine("cwd "));
    const std::vector<std::string> log = EngineLog();
    ASSERT_FALSE(log.empty());
    // The callbacks have to be handed over before the engine does anything else, and terminate has
    // to be its last call.
    EXPECT_EQ("callbacks set", log.front());
    EXPECT_EQ("terminate", log.back());
  }
}

TEST_F(ProgramRunTest, ExitCodeIsTheEngineResult) {
  // A result of 256 must not reach the system as it is: an exit status keeps eight bits, so it
  // would read as 0, a success. It gives 255 instead, as does -1.
  const std::pair<std::string, int> cases[] = {{"7", 7}, {"0", 0}, {"255", 255}, {"256", 255},
                                               {"-1", 255}, {"", 3}};
  for (const auto& [result, exitCode] : cases) {
    SCOPED_TRACE(result);
    env_["STAV_TEST_ENGINE_RESULT"] = result;
    EXPECT_EQ(exitCode, Run({"run"}).exitCode);
  }
}

TEST_F(ProgramRunTest, RegistryValuesGiveTheDataSpaceSizes) {
  // A size that is missing, zero, negative or stored as text becomes 1. Value names match in
  // either case, so DATASPACEINT is found, while the differently spelled datasparereal is not.
  const std::pair<std::string, std::string> cases[] = {
      {"value DataSpaceReal dword 0\n", "1,1,1"},
      {"value DataSpaceReal dword -5\n", "1,1,1"},
      {"value DataSpaceReal sz 100%00\n", "1,1,1"},
      {"value datasparereal dword 9\nvalue DATASPACEINT dword 9\n", "1,9,1"},
      {"value DataSpaceReal dword 200\nvalue DataSpaceChar dword 3\n", "200,1,3"},
  };
  for (const auto& [values, sizes] : cases) {
    SCOPED_TRACE(values);
    SetRegistry(values);
    unlink((root_ / "engine.log").c_str());
    EXPECT_EQ(3, Run({"run"}).exitCode);
    EXPECT_EQ(sizes + " one=1 mode=0 result=3 extra=0", EngineLine("run sizes="));
  }
}

TEST_F(ProgramRunTest, UninitialisedRegistryIsReportedAndTheRunGoesOn) {
  // Without the version file the registry part cannot be set up, so the sizes fall back to 1
  // although the store still holds 200, 30 and 4.
  unlink((root_ / "program/libStavServer.so.version").c_str());
  const testing::ProgramRun run = Run({"run"});
  EXPECT_EQ(3, run.exitCode);
  EXPECT_EQ("Stavrel Batch Server : Cannot Initialise Registry Functions\n", run.errors);
  EXPECT_EQ("1,1,1 one=1 mode=0 result=3 extra=0", EngineLine("run sizes="));
}

TEST_F(ProgramRunTest, LarkfenBesideTheProgramReadsItsOwnKey) {
  unlink((root_ / "program/Stavrel").c_str());
  WriteFile(root_ / "program/Larkfen", "");
  // This key has the fixed label v1.0 even though the engine's version file still says 18.1.
  WriteFile(root_ / "config/Pendrall/registry",
            "key Software\\Pendrall\\Larkfen\\v1.0\\Server\\Options\nvalue DataSpaceInt dword 12\n");
  EXPECT_EQ(3, Run({"run"}).exitCode);
  EXPECT_EQ("1,12,1 one=1 mode=0 result=3 extra=0", EngineLine("run sizes="));
}

TEST_F(ProgramRunTest, ClipboardCommandRunsAroundTheClipboardText) {
  WriteFile(root_ / "clipboard", "abc");
  env_["STAV_TEST_ENGINE_COPY"] = "1";
  env_["STAV_TEST_ENGINE_RESULT"] = "0";
  const testing::ProgramRun run = Run({"/C", "rest", "/Q"});
  EXPECT_EQ(0, run.exitCode) << run.errors;
  const std::string tmp = root_ / "tmp";
  // The two file names go in front and the text after /C follows as it stands, so /Q reaches the
  // engine here instead of being blanked.
  EXPECT_EQ("[" + tmp + "/S5B1.TMP " + tmp + "/S5B2.TMP  rest /Q]", EngineLine("command "));
  EXPECT_EQ("4 bytes", EngineLine("input "));  // "abc" and its NUL
  // The engine's output has replaced the text that was its input, and both temporary files are
  // gone afterwards.
  EXPECT_EQ("output of abc", ReadFile(root_ / "clipboard"));
  EXPECT_FALSE(FileExists(tmp + "/S5B1.TMP"));
  EXPECT_FALSE(FileExists(tmp + "/S5B2.TMP"));
}

TEST_F(ProgramRunTest, ClipboardTempFilesSkipTakenNamesAndNeverFollowLinks) {
  const std::string tmp = root_ / "tmp";
  WriteFile(root_ / "victim", "keep");
  // The first candidate name is a link to a file outside the folder. Writing through it would
  // replace "keep" with the clipboard text.
  ASSERT_EQ(0, symlink((root_ / "victim").c_str(), (tmp + "/S5B1.TMP").c_str()));
  WriteFile(tmp + "/S5B2.TMP", "other");
  WriteFile(root_ / "clipboard", "abc");
  env_["STAV_TEST_ENGINE_COPY"] = "1";
  EXPECT_EQ(3, Run({"/c", "x"}).exitCode);
  // Name 1 is taken by the link and name 2 by a file, so the input gets 3 and the output 4.
  EXPECT_EQ("[" + tmp + "/S5B3.TMP " + tmp + "/S5B4.TMP  x]", EngineLine("command "));
  EXPECT_EQ("keep", ReadFile(root_ / "victim"));
  EXPECT_EQ("other", ReadFile(tmp + "/S5B2.TMP"));
  EXPECT_FALSE(FileExists(tmp + "/S5B3.TMP"));
}

TEST_F(ProgramRunTest, FailuresReportTheirMessageAndExitCode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* engine;      // installed engine; null: none
    std::string clipboard;   // clipboard file content; "-": no file; "/": a folder
    std::vector<std::string> messageParts;
    int exitCode;
    bool engineRan;
    std::string result = "";  // the engine's result
  };
  // Exit code 3 also is the engine's unchanged result, so for the clipboard cases the engineRan
  // flag is what shows that the run ended before the engine. Codes 2, 4 and 5 stand for an empty
  // command, an engine that cannot be loaded and a folder that cannot be entered.
  const Case cases[] = {
      {"no engine", {"run"}, nullptr, "-",
       {"Stavrel Server : Error loading ", "/program/libStavServer.so Error number = "}, 4, false},
      {"engine without exp_S5QWSO", {"run"}, TEST_ENGINE_NO_WSO, "-",
       {"Stavrel Server : Error loading function exp_S5QWSO from server library StavServer.DLL "},
       4, false},
      {"empty command", {}, TEST_ENGINE, "-",
       {"Stavrel Batch Server : Please specify a command line\n"}, 2, false},
      {"clipboard empty", {"/C", "x"}, TEST_ENGINE, "",
       {"Stavrel Batch Server : No valid text on Clipboard\n"}, 3, false},
      {"clipboard unreadable", {"/C", "x"}, TEST_ENGINE, "/",
       {"Stavrel Batch Server : Error copying Clipboard\n"}, 3, false},
      {"no clipboard", {"/C"}, TEST_ENGINE, "-",
       {"Stavrel Batch Server : No valid text on Clipboard\n"}, 3, false},
      {"unenterable folder", {"/D", "nowhere", "run"}, TEST_ENGINE, "-",
       {"Stavrel Batch Server : Cannot change the current folder to nowhere\n"}, 5, false},
      {"engine result 256", {"run"}, TEST_ENGINE, "-", {}, 255, true, "256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((root_ / "engine.log").c_str());
    // The engine of the previous case has to go first, or the case without an engine would still
    // find one.
    unlink((root_ / "program/libStavServer.so").c_str());
    if (c.engine) InstallEngine(c.engine);
    // The clipboard may be a file, an empty folder or absent after the previous case; this call
    // copes with all three, where unlink would not remove a folder.
    std::filesystem::remove(root_ / "clipboard");
    if (c.clipboard == "/") ASSERT_EQ(0, mkdir((root_ / "clipboard").c_str(), 0700));
    else if (c.clipboard != "-") WriteFile(root_ / "clipboard", c.clipboard);
    env_["STAV_TEST_ENGINE_RESULT"] = c.result;
    const testing::ProgramRun run = Run(c.args);
    EXPECT_EQ(c.exitCode, run.exitCode);
    // A failure prints exactly one line, and a nonzero engine result prints none.
    EXPECT_EQ(c.messageParts.empty() ? 0u : 1u, Lines(run.errors).size()) << run.errors;
    for (const std::string& part : c.messageParts)
      EXPECT_NE(std::string::npos, run.errors.find(part)) << run.errors;
    EXPECT_EQ(c.engineRan, FileExists(root_ / "engine.log"));
  }
}

TEST_F(ProgramRunTest, ClipboardIsKeptWhenTheEngineDidNotRun) {
  WriteFile(root_ / "clipboard", "user text");
  unlink((root_ / "program/libStavServer.so").c_str());
  EXPECT_EQ(4, Run({"/C", "x"}).exitCode);
  EXPECT_EQ("user text", ReadFile(root_ / "clipboard"));
  InstallEngine(TEST_ENGINE);
  // The engine is present again, so this run gets as far as the folder option, which is honoured
  // after /C as well, and stops there with 5.
  EXPECT_EQ(5, Run({"/C", "/D", "nowhere", "x"}).exitCode);
  EXPECT_EQ("user text", ReadFile(root_ / "clipboard"));
  // Neither failed run leaves a temporary file behind.
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "tmp"));
}

TEST_F(ProgramRunTest, TemporaryFilesThatCannotBeMadeEndTheRun) {
  // The engine takes the file names blank-separated: a folder with a blank is
  // refused, as is one that does not exist.
  ASSERT_EQ(0, mkdir((root_ / "t mp").c_str(), 0700));
  WriteFile(root_ / "clipboard", "user text");
  for (const std::string& folder : {root_ / "t mp", root_ / "missing"}) {
    SCOPED_TRACE(folder);
    env_["TMPDIR"] = folder;
    const testing::ProgramRun run = Run({"/C", "x"});
    EXPECT_EQ(6, run.exitCode);
    EXPECT_EQ("Stavrel Batch Server : Cannot create a temporary file\n", run.errors);
    EXPECT_FALSE(FileExists(root_ / "engine.log"));
    // The run stops before the clipboard is written, so the user's text survives.
    EXPECT_EQ("user text", ReadFile(root_ / "clipboard"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "t mp"));
}

TEST_F(ProgramRunTest, EngineIsLoadedFromTheProgramFolderOnly) {
  // A library planted in the current folder or the /D folder is never loaded.
  ASSERT_EQ(0, mkdir((work() + "/dir").c_str(), 0700));
  // These copies lack a function the program needs, so loading one would end the run with 4. The 9
  // expected below can only come from the engine beside the program.
  testing::CopyFile(TEST_ENGINE_NO_WSO, work() + "/libStavServer.so");
  testing::CopyFile(TEST_ENGINE_NO_WSO, work() + "/dir/libStavServer.so");
  env_["STAV_TEST_ENGINE_RESULT"] = "9";
  const testing::ProgramRun run = Run({"/D", "dir", "run"});
  EXPECT_EQ(9, run.exitCode) << run.errors;
  unlink((root_ / "program/libStavServer.so").c_str());
  EXPECT_EQ(4, Run({"run"}).exitCode);
}

TEST_F(ProgramRunTest, EngineStartsTheViewerBesideTheProgramWithoutAShell) {
  testing::CopyFile(TEST_VIEWER, root_ / "program/StavGraph");
  env_["STAV_TEST_VIEWER_LOG"] = root_ / "viewer.log";
  // Each entry between semicolons makes the test engine issue one callback. The first viewer call
  // waits for its process; the second is hidden and has no arguments, so it returns 1. The
  // question has Yes and No buttons and is answered Yes, which is code 4. No client window exists,
  // so notify gives 0.
  env_["STAV_TEST_ENGINE_CALLBACKS"] =
      "viewer:2:0:plot \"my file\" $(touch pwned);viewer:0:0:;ask:3:3:Question:Go on?;"
      "notify:5;post:0:0x46f:1:2:1;copy:1:7:data";
  const testing::ProgramRun run = Run({"run"});
  EXPECT_EQ(3, run.exitCode);
  EXPECT_EQ("Question : Go on?\n", run.errors);
  // The quoted name stays one argument while the shell expression is split at its blank like
  // ordinary text; with the program name that makes five.
  EXPECT_EQ((std::vector<std::string>{"argv 5", "[plot]", "[my file]", "[$(touch]", "[pwned)]",
                                      "cwd " + work()}),
            Lines(ReadFile(root_ / "viewer.log")));
  // A shell would have run the touch command and created this file in the work folder.
  EXPECT_FALSE(FileExists(work() + "/pwned"));
  const std::vector<std::string> log = EngineLog();
  const std::vector<std::string> expected{"viewer -> 0", "viewer -> 1", "ask -> 4", "notify -> 0",
                                          "post done", "copy done"};
  // Keeps just the lines that report a callback's outcome, in log order, so the comparison also
  // checks that the calls were made one after another as listed.
  std::vector<std::string> callbacks;
  for (const std::string& line : log)
    if (line.find(" -> ") != std::string::npos || line.find(" done") != std::string::npos)
      callbacks.push_back(line);
  EXPECT_EQ(expected, callbacks);
}

}  // namespace
}  // namespace stav
