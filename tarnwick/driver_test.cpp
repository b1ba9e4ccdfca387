// The command line, the ways of passing a request, exit statuses, what reaches
// the standard streams, and the two output files.
#include "response.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <streambuf>

namespace qel {
namespace {

using testing::FileExists;
using testing::Outcome;
using testing::ReadFile;
using testing::RunWith;
using testing::TempDir;
using testing::WriteFile;

const char kRequestA[] =
    R"({"strata":[1,1],"plotsize":[2,1],"numplots":8,"levels":[2,2],"sigmasqerror":1,"sigmasqblock":1,"algorithm":"JG","randomstarts":0})";
const char kHelpTitle[] = "============ tarnwick Help ============\n";

std::string WithKey(std::string request, const std::string& key, const std::string& value) {
  request.insert(request.rfind('}'), ",\"" + key + "\":" + value);
  return request;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ParseFailure(const std::string& message) {
  return " tarnwick \nERROR: Invalid JSON request \n" + message + "\nDone...\n";
}

bool IsHelp(const Outcome& o) {
  return o.status == 2 && o.out.empty() && o.err.rfind(kHelpTitle, 0) == 0 &&
         o.err.find("tarnwick Options:") != std::string::npos && o.err.find("-j [ --json ] arg") != std::string::npos;
}

TEST(Driver, HelpIsPrintedOnStandardErrorWithStatus2) {
  EXPECT_TRUE(IsHelp(RunWith({})));
  EXPECT_TRUE(IsHelp(RunWith({"-h"})));
  EXPECT_TRUE(IsHelp(RunWith({"--help"})));
  EXPECT_TRUE(IsHelp(RunWith({"request.json"})));  // a bare word is no request

  // Help wins over a valid request, which is then not processed.
  TempDir dir;
  const std::string request = WithKey(kRequestA, "jsonfilepath", Quoted(dir / "r.json"));
  EXPECT_TRUE(IsHelp(RunWith({"-h", "-j", request})));
  EXPECT_FALSE(FileExists(dir / "r.json"));
}

TEST(Driver, CommandLineErrorsShowTheOptions) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--foo"}, "unrecognised option '--foo'"},
      {{"-j", "{}", "-j", "{}"}, "option '--json' cannot be specified more than once"},
      {{"-j"}, "the required argument for option '--json' is missing"},
      // Placeholders of boost's error texts in an option word are shown as
      // typed (boost's own formatting never ends on the first).
      {{"--x%canonical_option%"}, "unrecognised option '--x%canonical_option%'"},
      {{"--x%prefix%"}, "unrecognised option '--x%prefix%'"},
      {{"-x%option%"}, "unrecognised option '-x%option%'"},
      {{"--help=%original_token%"}, "option '--help' does not take any arguments"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunWith(c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.out.rfind(" tarnwick \nERROR: " + c.message + "\n\ntarnwick Options:", 0), 0u) << o.out;
    EXPECT_TRUE(o.err.empty());
  }
}

// While it lives, no file can be opened: the descriptor limit is the lowest
// free descriptor.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    // A file stream used once first: the sanitizer's first type check of a
    // stream needs descriptors of its own, and later checks are cached.
    std::ifstream("/dev/null").is_open();
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest = open("/dev/null", O_RDONLY);
    close(lowest);
    rlimit limit = saved_;
    limit.rlim_cur = static_cast<rlim_t>(lowest);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(Driver, UnreadableRequestsAreParseFailures) {
  const std::string empty = "JSON error at offset 0: The document is empty.";
  // A path that stays the request text fails at its first byte.
  const auto notJson = [](const std::string& path) {
    return "JSON error at offset 0: Invalid value. Near: [HERE]" + path.substr(0, 20);
  };
  TempDir dir;
  const std::string request = dir / "request.json";
  WriteFile(request, kRequestA);
  const struct {
    std::vector<std::string> args;
    std::string stdinText;
    std::string expectedOut;
    bool noFreeDescriptors = false;
  } cases[] = {
      // The parse failure says where (a byte offset, from 0) and why, and
      // shows up to 20 bytes each side of the place.
      {{"-j", "stdin"}, "", ParseFailure(empty)},
      {{"-j", "{\"numplots\":"}, "", ParseFailure("JSON error at offset 12: Invalid value. Near: {\"numplots\":[HERE]")},
      {{"-j", "{\"algorithm\":\"JG\",\"numplots\":8 \"levels\":[2]}"}, "",
       ParseFailure("JSON error at offset 31: Missing a comma or '}' after an object member. "
                    "Near: \":\"JG\",\"numplots\":8 [HERE]\"levels\":[2]}")},
      {{"-j", "{\"a\":\"x\x01y\"}"}, "",
       ParseFailure("JSON error at offset 7: Invalid escape character in string. Near: {\"a\":\"x[HERE]\\x01y\"}")},
      {{"-j", "{} trailing text, long enough to be cut"}, "",
       ParseFailure("JSON error at offset 3: The document root must not be followed by other values. "
                    "Near: {} [HERE]trailing text, long ")},
      {{"-j", dir / "missing.json"}, "",
       "ERROR: Invalid JSON filename : " + dir / "missing.json" + " (No such file or directory)\n" +
           ParseFailure(notJson(dir / "missing.json"))},
      {{"-j", dir.path()}, "", "ERROR: Invalid JSON filename : " + dir.path() + "\n" + ParseFailure(notJson(dir.path()))},
      {{"-j", "'"}, "", ParseFailure("invalid string position")},
      {{"-j", "'x"}, "", "ERROR: Invalid JSON filename :  (No such file or directory)\n" + ParseFailure(empty)},  // leaves an empty path
      // A request file that cannot be opened: noted, and its path is no JSON.
      {{"-j", request}, "", "ERROR: Unable to read file : " + request + "\n" + ParseFailure(notJson(request)), true},
  };
  for (const auto& c : cases) {
    std::optional<NoFreeDescriptors> limit;
    if (c.noFreeDescriptors) limit.emplace();
    const Outcome o = RunWith(c.args, c.stdinText);
    limit.reset();
    EXPECT_EQ(o.status, 2) << c.args.back();
    EXPECT_EQ(o.out, c.expectedOut);
    EXPECT_TRUE(o.err.empty()) << o.err;
  }
}

TEST(Driver, TheRequestComesFromAFileStdinOrTheCommandLine) {
  TempDir dir;
  const std::string response = dir / "r.json";
  const std::string request = WithKey(kRequestA, "jsonfilepath", Quoted(response));

  const Outcome inlineRun = RunWith({"-j", request});
  ASSERT_EQ(inlineRun.status, 0) << inlineRun.out;
  EXPECT_TRUE(inlineRun.out.empty());
  EXPECT_TRUE(inlineRun.err.empty());
  const std::string expected = ReadFile(response);
  ASSERT_FALSE(expected.empty());
  std::remove(response.c_str());

  const Outcome quoted = RunWith({"--json", "'" + request + "'"});
  EXPECT_EQ(quoted.status, 0);
  EXPECT_EQ(ReadFile(response), expected);
  std::remove(response.c_str());

  const Outcome fromStdin = RunWith({"-j", "stdin"}, request + "\r\nignored second line\n");
  EXPECT_EQ(fromStdin.status, 0);
  EXPECT_EQ(ReadFile(response), expected);
  std::remove(response.c_str());

  // A file's lines are joined with nothing between them: "8" split as "\n8"
  // stays 8, CRLF line ends are dropped.
  std::string multiLine = request;
  multiLine.replace(multiLine.find("\"numplots\":8"), 12, "\"numplots\":\r\n8");
  multiLine.replace(multiLine.find(",\"levels\""), 1, ",\n");
  WriteFile(dir / "request.json", multiLine);
  const Outcome fromFile = RunWith({"-j", dir / "request.json"});
  EXPECT_EQ(fromFile.status, 0) << fromFile.out;
  EXPECT_EQ(ReadFile(response), expected);
}

TEST(Driver, ANumberBrokenAcrossLinesOfAFileMerges) {
  TempDir dir;
  const std::string response = dir / "r.json";
  std::string request = WithKey(kRequestA, "jsonfilepath", Quoted(response));
  request.replace(request.find("\"numplots\":8"), 12, "\"numplots\":1\n6");
  WriteFile(dir / "request.json", request);
  ASSERT_EQ(RunWith({"-j", dir / "request.json"}).status, 0);
  rapidjson::Document d;
  d.Parse(ReadFile(response).c_str());
  EXPECT_EQ(d["design"]["rows"].GetInt(), 16);
}

// One value as the response writes it: the shortest text that reads back
// exactly, whole numbers with ".0".
std::string Written(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  value.Accept(writer);
  return buffer.GetString();
}

// A matrix object of the response: rows, columns and the data row by row.
std::string MatrixText(const rapidjson::Value& m) {
  std::string text = "{\"rows\":" + std::to_string(m["rows"].GetInt()) +
                     ",\"columns\":" + std::to_string(m["columns"].GetInt()) + ",\"data\":[";
  for (rapidjson::SizeType i = 0; i < m["data"].Size(); ++i)
    text += (i ? "," : "") + Written(m["data"][i]);
  return text + "]}";
}

TEST(Driver, OutputFilesHaveTheirExactLayout) {
  TempDir dir;
  std::string request = WithKey(kRequestA, "jsonfilepath", Quoted(dir / "r.json"));
  request = WithKey(request, "designoutputpath", Quoted(dir / "design.txt"));
  const Outcome o = RunWith({"-j", request});
  ASSERT_EQ(o.status, 0);
  // The expected texts are built from the values the run wrote: the layout
  // is checked, not the search.
  const std::string json = ReadFile(dir / "r.json");
  rapidjson::Document d;
  d.Parse<rapidjson::kParseFullPrecisionFlag>(json.c_str());
  ASSERT_FALSE(d.HasParseError()) << json;
  const rapidjson::Value& design = d["design"];
  ASSERT_EQ(design["rows"].GetInt(), 8);
  ASSERT_EQ(design["columns"].GetInt(), 2);
  // JG: the best criterion and design, its variances, information and
  // metric, then the design; compact, two line ends after.
  EXPECT_EQ(json, "{\"bestdvalue\":" + Written(d["bestdvalue"]) + ",\"bestdesign\":" + MatrixText(d["bestdesign"]) +
                      ",\"varcovarmatrix\":" + MatrixText(d["varcovarmatrix"]) +
                      ",\"infomatrix\":" + MatrixText(d["infomatrix"]) +
                      ",\"designmetric\":" + Written(d["designmetric"]) + ",\"design\":" + MatrixText(design) +
                      "}\n\n");
  std::string text;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 2; ++j) {
      char cell[32];
      std::snprintf(cell, sizeof cell, "%.2f\t", design["data"][2 * i + j].GetDouble());
      text += cell;
    }
    text += "\n";
  }
  EXPECT_EQ(ReadFile(dir / "design.txt"), text + "\n");
}

TEST(Driver, WithoutOutputPathsNothingIsWritten) {
  const Outcome o = RunWith({"-j", kRequestA});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.out.empty());
  EXPECT_TRUE(o.err.empty());
}

TEST(Driver, AnOutputFileThatCannotBeWrittenFailsTheRun) {
  TempDir dir;
  const std::string missing = dir / "no/such/folder/design.txt";
  std::string request = WithKey(kRequestA, "designoutputpath", Quoted(missing));
  request = WithKey(request, "jsonfilepath", Quoted(dir / "r.json"));
  const Outcome o = RunWith({"-j", request});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "ERROR: Unable to write file : " + missing + "\n");
  EXPECT_TRUE(o.out.empty());
  EXPECT_TRUE(FileExists(dir / "r.json"));  // the other file is still written

  const Outcome json = RunWith({"-j", WithKey(kRequestA, "jsonfilepath", Quoted(missing))});
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.err, "ERROR: Unable to write file : " + missing + "\n");
}

// A stream buffer that refuses every character.
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(Driver, AnExceptionEscapingTheHandlersIsReportedOnStandardError) {
  // Showing a failed request on a standard output that throws: the outermost
  // handler reports it and the status is 2.
  RefusingBuffer refusing;
  std::ostream out(&refusing);
  out.exceptions(std::ios::badbit);
  std::istringstream in;
  std::ostringstream err;
  const char* argv[] = {"tarnwick", "-j", "{}"};
  EXPECT_EQ(RunTarnwick(3, argv, in, out, err), 2);
  const std::string text = err.str();
  EXPECT_EQ(text.rfind("Unhandled Exception : ", 0), 0u) << text;
  const std::string tail = ", application will now exit\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(Driver, TheExampleRequestsRun) {
  for (const std::string name : {"jg_split_plot", "tg_split_split_plot"}) {
    TempDir dir;
    rapidjson::Document request;
    request.Parse(ReadFile(std::string(TARNWICK_EXAMPLES_DIR) + "/" + name + ".json").c_str());
    ASSERT_FALSE(request.HasParseError()) << name;
    const std::string response = dir / "r.json", design = dir / "d.txt";
    request["jsonfilepath"].SetString(response.c_str(), request.GetAllocator());
    request["designoutputpath"].SetString(design.c_str(), request.GetAllocator());
    rapidjson::StringBuffer text;
    JsonWriter writer(text);
    request.Accept(writer);
    const Outcome o = RunWith({"-j", text.GetString()});
    EXPECT_EQ(o.status, 0) << name << o.out;
    EXPECT_TRUE(FileExists(response));
    EXPECT_TRUE(FileExists(design));
  }
}

TEST(Driver, TheProgramItselfRunsARequest) {
  TempDir dir;
  const std::string request = WithKey(kRequestA, "jsonfilepath", Quoted(dir / "r.json"));
  WriteFile(dir / "request.json", request);
  const std::string program = TARNWICK_PROGRAM;
  const int ok = std::system((program + " -j " + dir / "request.json" + " >/dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(ok));
  EXPECT_EQ(WEXITSTATUS(ok), 0);
  EXPECT_EQ(ReadFile(dir / "r.json").rfind("{\"bestdvalue\":", 0), 0u);
  const int help = std::system((program + " >/dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(help));
  EXPECT_EQ(WEXITSTATUS(help), 2);
}

}  // namespace
}  // namespace qel
