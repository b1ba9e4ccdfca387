// A run stopped at any point, as a host's Ctrl-C stops it, under the fake
// clock: in a stage, in a later stage's set-up, or between two stages. The
// design delivered is that of the last stage that recorded one, and its log,
// read against the answer alone, names that stage and gives that design's
// figures and properties; the results handed back carry the logged figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "frame/api/design_object.h"
#include "frame/api/exports.h"
#include "frame/api/keyed_buffers.h"
#include "host/answer_test_support.h"
#include "platform/test_hooks.h"
#include "test_support/test_files.h"

namespace {

using answertest::AnswerDesign;
using answertest::AnswerPlot;
using answertest::kPrinted;

// The run's n-th window (from 1) takes a Ctrl-C at its pump `pump`, or, with
// pump 0, just after its last look at its messages, as it closes; or, with
// `line` above 0, in the pump of its line-th progress line, shown for a newly
// recorded design. Every other window gets the Stop button at pump `stopAt`,
// which ends its stage and hands its design on (the clock is fake: no time
// limit ends a stage); a window waiting for its progress line gets it only
// far later, so that a stage that records too few designs still ends.
class StopPoint : public orv::RecordingView, public orv::EventSource {
 public:
  StopPoint(int window, long pump, long stopAt, long line = 0)
      : target_(window), pump_(pump), stopAt_(stopAt), line_(line) {
    orv::SetRunView(this);
    orv::SetEventSource(this);
  }
  ~StopPoint() override {
    orv::SetRunView(nullptr);
    orv::SetEventSource(nullptr);
  }
  void Show(bool visible) override {
    RecordingView::Show(visible);
    if (!visible && window_ == target_ && pump_ == 0 && line_ == 0) orv::RequestInterrupt();
  }
  void ProgressLine(const char* value, const char* percent, const char* seconds) override {
    RecordingView::ProgressLine(value, percent, seconds);
    if (window_ != target_) return;
    targetLines.push_back(std::stod(value));
    lineShown_ = static_cast<long>(targetLines.size()) == line_;
  }
  void BeginPump() override {
    ++pumps_;
    if (window_ != target_) return;
    if (line_ == 0 ? pumps_ == pump_ : lineShown_) {
      orv::RequestInterrupt();
      interrupted = true;
      lineShown_ = false;
    }
  }
  bool Next(orv::RunEvent& event) override {
    const long stopAt = window_ == target_ && line_ > 0 ? 1000 * stopAt_ : stopAt_;
    if (pumps_ != stopAt) return false;
    event = {orv::RunEventKind::Stop};
    ++pumps_;  // delivered once
    return true;
  }
  void DropPending() override {
    ++window_;
    pumps_ = 0;
  }

  bool interrupted = false;
  std::vector<double> targetLines;  // the values of the target window's progress lines

 private:
  int target_;
  long pump_, stopAt_, line_;
  int window_ = 0;
  long pumps_ = 0;
  bool lineShown_ = false;
};

// The end of most requests here: no nested groups, seed 11, progress lines
// shown, and stage limits that the fake clock never reaches.
const std::string kTail = "1\n11\n1 0.1 0.1\n";

struct Request {
  const char* name;
  std::string text;
  bool nested;
  answertest::LoggedDesign design;  // the last stage's: its spatial model, if any
  bool latinizedRows;
  std::vector<int> longGroups;
  bool stratumCriteria = false;  // the delivered design is a resolvable row-column stage's
};

struct Stop {
  const char* name;
  int window;
  long pump;
  int stage;  // the stage whose design the log names; 0: the last stage's, no note
  long line = 0;  // the Ctrl-C comes in this progress line's pump instead (from 2)
};

// Entries of EfficiencyFactors and UpperBounds for each line of the log: the
// row-column strata of a row-column request (a block design delivered for
// one gives its blocks as the columns), the block strata of a block request
// (a partially replicated row-column layout logs its blocks as the columns).
int ResultEntry(const std::string& label, bool rowColumnRequest) {
  if (!rowColumnRequest) return label == "Spatial" ? 1 : 0;
  if (label == "Row-Column") return 0;
  if (label == "Row") return 2;
  if (label == "Spatial") return 3;
  return 1;  // Column, or Block: the columns
}

// The results record holds what the log prints and nothing else.
void ExpectResultsAsLogged(const std::string& log, QEL::IResults& results, bool rowColumnRequest,
                           int factors) {
  const double* e = results.GetEfficiencyFactors();
  const double* u = results.GetUpperBounds();
  std::vector<bool> logged(4, false);
  const std::regex line(R"(\n    (Row-Column|Row|Column|Block|Spatial)\s+([0-9.]+)\s+\(([0-9.]+)\))");
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
    const int entry = ResultEntry((*it)[1], rowColumnRequest);
    SCOPED_TRACE((*it)[1].str());
    logged[static_cast<size_t>(entry)] = true;
    EXPECT_NEAR(e[entry], std::stod((*it)[2]), kPrinted);
    EXPECT_NEAR(u[entry], std::stod((*it)[3]), kPrinted);
  }
  for (int entry = 0; entry < 4; ++entry) {
    if (logged[static_cast<size_t>(entry)]) continue;
    EXPECT_EQ(e[entry], 0.0) << "entry " << entry << " not logged";
    EXPECT_EQ(u[entry], 0.0) << "entry " << entry << " not logged";
  }
  const std::regex effect(R"(\n\s+(E[0-9]+)\s+([0-9.]+)\s+(?:\(([0-9.]+)\))?)");
  int effects = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), effect), end; it != end; ++it, ++effects) {
    SCOPED_TRACE((*it)[1].str());
    EXPECT_NEAR(results.GetFactorialEfficiencyFactors()[effects], std::stod((*it)[2]), kPrinted);
    if (effects < factors) {
      EXPECT_NEAR(results.GetFactorialUpperBounds()[effects], std::stod((*it)[3]), kPrinted);
    }
  }
  EXPECT_EQ(effects, factors > 1 ? 3 : 0);
}

// The delivered design's figure as its stage's progress lines show it: for
// factorial treatments the weighted efficiency factor of the logged effects,
// sum(w) / sum(w / E), or for an alpha design sum(w E) / sum(w); otherwise
// the log's spatial, row-column, block or (partially replicated row-column
// design) column figure, the first present.
double ShownFigure(const std::string& log) {
  const std::regex effect(R"(\n\s+E[0-9]+\s+([0-9.]+)\s+(?:\([0-9.]+\)\s+)?\(\s*([0-9.]+)\))");
  const bool alpha = log.find("\n     Alpha design\n") != std::string::npos;
  double weights = 0.0, weighted = 0.0;
  for (std::sregex_iterator it(log.begin(), log.end(), effect), end; it != end; ++it) {
    const double w = std::stod((*it)[2]), E = std::stod((*it)[1]);
    weights += w;
    weighted += alpha ? w * E : w / E;
  }
  if (weights > 0.0) return alpha ? weighted / weights : weights / weighted;
  for (const char* label : {"Spatial", "Row-Column", "Block", "Column"}) {
    std::smatch m;
    if (std::regex_search(log, m, std::regex(std::string(R"(\n\s+)") + label + R"(\s+([0-9.]+)\s+\()")))
      return std::stod(m[1]);
  }
  ADD_FAILURE() << "no figure in the log\n" << log;
  return 0.0;
}

class StoppedRunLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(m_Home, sizeof m_Home), nullptr);
    ASSERT_EQ(chdir(m_Dir.c_str()), 0);  // the design log goes to the working directory
  }
  void TearDown() override {
    FreeKeyedBuffers(nullptr);
    ASSERT_EQ(chdir(m_Home), 0);
  }

  void RunStopped(const Request& request, const Stop& stop) {
    SCOPED_TRACE(std::string(request.name) + ", " + stop.name);
    std::ofstream("request.req") << request.text;
    std::remove("Design.log");
    FreeKeyedBuffers(nullptr);
    Orvane_Core core;
    int status = 0;
    bool interrupted = false;
    std::vector<double> shown;
    {
      StopPoint point(stop.window, stop.pump, 400, stop.line);
      status = core.get()->performStavRelRequest("request.req", "answer.txt");
      interrupted = point.interrupted;
      shown = point.targetLines;
    }
    ASSERT_EQ(status, 800) << m_Err.Text();
    if (stop.line > 0) {
      ASSERT_TRUE(interrupted) << "the stage showed " << shown.size() << " progress lines";
    }
    EXPECT_FALSE(orv::InterruptPending());
    const std::string log = testfiles::ReadFile("Design.log");
    AnswerDesign d;
    ASSERT_TRUE(answertest::ReadAnswer(testfiles::ReadFile("answer.txt"), request.nested, request.design.levels, &d));
    // The stage the log names, and how the run came to end there.
    const std::regex note(R"(\n(The run was stopped before stage [0-9]+|The next stage recorded no design): )"
                          R"(this is the design of stage ([0-9]+), with its efficiency factors\n)");
    std::smatch m;
    const int named = std::regex_search(log, m, note) ? std::stoi(m[2]) : 0;
    EXPECT_EQ(named, stop.stage) << log;
    answertest::LoggedDesign delivered = request.design;
    if (named > 0) delivered.spatialType = -1;  // the spatial stage comes last
    answertest::ExpectAnswerMatchesLog(delivered, d, log);
    const bool blocksAreColumns = !d.block && log.find("\n     Block design\n") != std::string::npos;
    EXPECT_EQ(blocksAreColumns, log.find("Its blocks are the columns of the row-column layout") != std::string::npos);
    // Latinized rows are claimed by, and hold in, the row-column stage's design alone.
    const bool claimsRows = log.find("Latinized by rows") != std::string::npos;
    EXPECT_EQ(claimsRows, request.latinizedRows && !blocksAreColumns) << log;
    if (claimsRows) {
      answertest::ExpectLeastContiguity(d, request.design.v, 1, false, request.longGroups, &AnswerPlot::line,
                                        &AnswerPlot::position);
    }
    if (blocksAreColumns) {
      // Listed and randomised as the block design it is.
      EXPECT_NE(log.find("\nBlock randomization:\n"), std::string::npos);
      EXPECT_EQ(log.find("Row randomization"), std::string::npos);
      EXPECT_EQ(log.find("Two stage"), std::string::npos);
    }
    // A partially replicated design holds its one figure in entry 0 (its
    // blocks' figure, logged as the columns' of a row-column layout).
    const bool rowColumnResults = !d.block && log.find("\n     Partially replicated\n") == std::string::npos;
    QEL::IResults& results = *core.get()->GetDesignInfo()->GetResults();
    ExpectResultsAsLogged(log, results, rowColumnResults, static_cast<int>(request.design.levels.size()));
    if (request.stratumCriteria) {
      // Sums of squared concurrences: the randomisation leaves them as they were.
      const std::vector<double> c = orv::designtest::StratumCriteriaOf(
          request.design.v, answertest::LinesBy(d, [](const AnswerPlot& p) { return p.line; }),
          answertest::LinesBy(d, [](const AnswerPlot& p) { return p.position; }));
      for (int j = 0; j < 3; ++j) EXPECT_EQ(results.GetStratumCriteria()[j], c[static_cast<size_t>(j)]) << j;
    }
    if (stop.line > 1) {
      // The design kept is the one recorded before the line that took the Ctrl-C.
      const double tolerance = request.design.levels.size() > 1 ? 3e-6 : 2 * kPrinted;
      EXPECT_NEAR(ShownFigure(log), shown[static_cast<size_t>(stop.line - 2)], tolerance) << log;
    }
  }

  // Every request stopped at every stop point.
  template <size_t R, size_t S>
  void RunEveryStop(const Request (&requests)[R], const Stop (&stops)[S]) {
    for (const Request& request : requests)
      for (const Stop& stop : stops) RunStopped(request, stop);
  }

  orv::TestHooks m_Hooks;
  orv::GateErrorFile m_Err;
  testfiles::TempDir m_Temp{"orv_stopped_run"};
  const std::string m_Dir = m_Temp.path();
  char m_Home[4096];
};

TEST_F(StoppedRunLog, TheLogAndResultsDescribeTheDeliveredStagesDesign) {
  const Request requests[] = {
      {"two-stage alpha", "0 1\n12 0 0 3 4 3\n1 1 0\n0 0 0\n1\n1\n" + kTail, false, {12, 3, {}}, false, {}},
      {"two-stage, rows latinized", "0 1\n12 0 0 3 4 4\n1 0 0\n0 1 0\n2 2 2\n1\n" + kTail, false, {12, 4, {}}, true,
       {2, 2}},
      {"factorial two-stage", "0 1\n12 0 0 3 4 3\n1 0 0\n0 0 0\n1\n2 3 4\n" + kTail, false, {12, 3, {3, 4}},
       false, {}},
      {"non-resolvable two-stage", "0 0\n10 10 3 3 10 3\n1 0 0\n0 0 0\n1\n1\n" + kTail, false, {10, 3, {}}, false, {}},
      {"nested two-stage", "0 1\n12 0 0 3 4 3\n1 0 0\n0 0 0\n1\n1\n3 4 4 4\n11\n1 0.1 0.1\n", true, {12, 3, {}},
       false, {}},
  };
  const Stop twoStages[] = {
      {"in stage 1", 1, 40, 1},
      {"after stage 1", 1, 0, 1},
      {"in stage 2's set-up", 2, 1, 1},
      {"in stage 2", 2, 40, 0},
  };
  RunEveryStop(requests, twoStages);
}

TEST_F(StoppedRunLog, ASpatialRequestStoppedBeforeItsSpatialStageLogsNoSpatialModel) {
  const Request oneStage[] = {
      {"row-column, spatial", "0 1\n12 0 0 3 4 3\n0 0 0\n0 0 0\n1\n1\n" + kTail + "spatial 1 0.5 0.1\n", false,
       {12, 3, {}, 1, 0.5}, false, {}},
      {"block, spatial", "1 1\n12 4 3 0 0 3\n0 0 0\n0 0 0\n1\n1\n" + kTail + "spatial 0 0.5 0.1\n", false,
       {12, 3, {}, 0, 0.5}, false, {}},
  };
  const Stop twoStops[] = {
      {"in stage 1", 1, 40, 1},
      {"after stage 1", 1, 0, 1},
      {"in the spatial stage's set-up", 2, 1, 1},
      {"in the spatial stage", 2, 40, 0},
  };
  RunEveryStop(oneStage, twoStops);
  const Request threeStages = {"two-stage, spatial",
                               "0 1\n12 0 0 3 4 3\n1 0 0\n0 0 0\n1\n1\n" + kTail + "spatial 3 0.5 0.1\n", false,
                               {12, 3, {}, 3, 0.5}, false, {}};
  const Stop threeStops[] = {
      {"in stage 1", 1, 40, 1},           {"after stage 1", 1, 0, 1},
      {"in stage 2's set-up", 2, 1, 1},   {"in stage 2", 2, 40, 2},
      {"after stage 2", 2, 0, 2},         {"in the spatial stage's set-up", 3, 1, 2},
      {"in the spatial stage", 3, 40, 0},
  };
  for (const Stop& stop : threeStops) RunStopped(threeStages, stop);
}

// A Ctrl-C in the pump of a new design's progress line keeps that design
// out: the answer holds the design recorded before it, and the log and the
// results give that design's figures, in every stage that records designs.
TEST_F(StoppedRunLog, ACtrlCInANewDesignsProgressLineKeepsTheDesignBeforeIt) {
  const std::string prep = "20 10 3 0 0 2\n0 0 0\n0 0 0\n1\n1\n" + kTail + "p-rep 2 30 3.0 2\n";
  const std::string weights = "weights 1 0.1 0.1 1 0.25\n";
  struct Row {
    Request request;
    Stop stop;
  };
  const Row rows[] = {
      {{"cyclic", "1 0\n15 15 4 0 0 4\n0 0 1\n0 0 0\n1\n1\n" + kTail, false, {15, 4, {}}, false, {}},
       {"line 2", 1, 0, 0, 2}},
      {{"non-resolvable", "1 0\n9 12 3 0 0 4\n0 0 0\n0 0 0\n1\n1\n" + kTail, false, {9, 4, {}}, false, {}},
       {"line 3", 1, 0, 0, 3}},
      {{"non-resolvable, nested", "1 0\n12 12 3 0 0 3\n0 0 0\n0 0 0\n1\n1\n3 4 4 4\n11\n1 0.1 0.1\n", true,
        {12, 3, {}}, false, {}},
       {"line 3", 1, 0, 0, 3}},
      {{"resolvable", "1 1\n12 4 3 0 0 3\n0 0 0\n0 0 0\n1\n1\n" + kTail, false, {12, 3, {}}, false, {}},
       {"line 2", 1, 0, 0, 2}},
      {{"resolvable, latinized", "1 1\n16 4 4 0 0 3\n0 0 0\n2 0 0\n1\n1\n" + kTail, false, {16, 3, {}}, false, {}},
       {"line 2", 1, 0, 0, 2}},
      {{"resolvable, unequal blocks", "1 1\n10 3 4 0 0 2\n0 0 0\n0 0 0\n1\n1\n" + kTail, false, {10, 2, {}}, false,
        {}},
       {"line 2", 1, 0, 0, 2}},
      {{"alpha", "1 1\n30 6 5 0 0 3\n0 1 0\n0 0 0\n1\n1\n" + kTail, false, {30, 3, {}}, false, {}},
       {"line 3", 1, 0, 0, 3}},
      {{"partially replicated, blocks", "1 2\n" + prep, false, {20, 2, {}}, false, {}}, {"line 3", 1, 0, 0, 3}},
      {{"partially replicated, row-column", "0 2\n" + prep, false, {20, 2, {}}, false, {}}, {"line 3", 1, 0, 0, 3}},
      {{"row-column", "0 0\n10 10 3 3 10 3\n0 0 0\n0 0 0\n1\n1\n" + kTail, false, {10, 3, {}}, false, {}},
       {"line 2", 1, 0, 0, 2}},
      {{"two-stage row-column", "0 0\n10 10 3 3 10 3\n1 0 0\n0 0 0\n1\n1\n" + kTail, false, {10, 3, {}}, false, {}},
       {"stage 1, line 3", 1, 0, 1, 3}},
      {{"two-stage row-column", "0 0\n10 10 3 3 10 3\n1 0 0\n0 0 0\n1\n1\n" + kTail, false, {10, 3, {}}, false, {}},
       {"stage 2, line 2", 2, 0, 0, 2}},
      {{"resolvable row-column", "0 1\n12 0 0 3 4 3\n0 0 0\n0 0 0\n1\n1\n" + kTail, false, {12, 3, {}}, false, {},
        true},
       {"line 2", 1, 0, 0, 2}},
      {{"spatial block", "1 1\n12 4 3 0 0 3\n0 0 0\n0 0 0\n1\n1\n" + kTail + "spatial 0 0.5 0.1\n", false,
        {12, 3, {}, 0, 0.5}, false, {}},
       {"spatial stage, line 2", 2, 0, 0, 2}},
      {{"spatial alpha", "1 1\n25 5 5 0 0 2\n0 1 0\n0 0 0\n1\n1\n" + kTail + "spatial 1 0.5 0.1\n", false,
        {25, 2, {}, 1, 0.5}, false, {}},
       {"spatial stage, line 2", 2, 0, 0, 2}},
      {{"spatial row-column", "0 1\n12 0 0 3 4 3\n0 0 0\n0 0 0\n1\n1\n" + kTail + "spatial 1 0.5 0.1\n", false,
        {12, 3, {}, 1, 0.5}, false, {}},
       {"spatial stage, line 2", 2, 0, 0, 2}},
      {{"factorial block", "1 0\n6 4 3 0 0 2\n0 0 0\n0 0 0\n1\n2 2 3\n" + kTail + weights, false, {6, 2, {2, 3}},
        false, {}},
       {"line 2", 1, 0, 0, 2}},
      {{"factorial row-column", "0 0\n6 6 3 3 6 3\n0 0 0\n0 0 0\n1\n2 2 3\n" + kTail + weights, false,
        {6, 3, {2, 3}}, false, {}},
       {"line 2", 1, 0, 0, 2}},
      {{"factorial alpha", "1 1\n12 4 3 0 0 3\n0 1 0\n0 0 0\n1\n2 3 4\n" + kTail + weights, false,
        {12, 3, {3, 4}}, false, {}},
       {"line 2", 1, 0, 0, 2}},
  };
  for (const Row& row : rows) RunStopped(row.request, row.stop);
}

}  // namespace
