#include "frame/driver/compute_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "frame/state/message_gate.h"
#include "frame/state/output_design.h"
#include "frame/window/run_dialog.h"
#include "frame/state/shared_globals.h"
#include "platform/runtime_random.h"
#include "platform/test_hooks.h"

namespace {

using orv::StageKey;
using orv::StageStep;

// "CLASS(stage,limit) CLASS(stage,limit) ..." with limits T1, T2, TS.
std::string Describe(const std::vector<StageStep>& steps) {
  std::ostringstream out;
  for (const StageStep& s : steps) {
    const char* limit = s.limit == orv::StageTimeLimit::kStage1   ? "T1"
                        : s.limit == orv::StageTimeLimit::kStage2 ? "T2"
                                                                  : "TS";
    out << (out.tellp() > 0 ? " " : "") << orv::StageClassName(s.kind) << "(" << s.stage << ","
        << limit << ")";
  }
  return out.str();
}

struct Row {
  int d, r, s, twoStage, factorial, spatial;
  bool unequal;
  const char* expected;
};

TEST(StageTable, EveryRow) {
  const Row rows[] = {
      // One stage, not factorial.
      {0, 1, 2, 0, 0, 0, false, "CRESALPHABLOCKRunDialog(1,T1)"},
      {0, 1, 2, 0, 0, 1, false,
       "CRESALPHABLOCKRunDialog(1,T1) CRESALPHASPATIALBLOCKRunDialog(2,TS)"},
      {0, 1, 2, 0, 0, 1, true, ""},
      {0, 1, 3, 0, 0, 0, false, "CRESBLOCKdlg(1,T1)"},
      {0, 1, 3, 0, 0, 1, false, "CRESBLOCKdlg(1,T1) CRESSPATIALBLOCKRunDialog(2,TS)"},
      {0, 1, 3, 0, 0, 0, true, "CRESUNEQUALBLOCKRunDialog(1,T1)"},
      {0, 1, 3, 0, 0, 1, true, "CRESUNEQUALBLOCKRunDialog(1,T1)"},
      {0, 0, 3, 0, 0, 0, false, "CNONRESBLOCKRunDialog(1,T1)"},
      {0, 0, 1, 0, 0, 0, false, "COrvAnnRunDialog(1,T1)"},
      {1, 1, 3, 0, 0, 0, false, "CRESCONTROWCOLRunDialog(1,T1)"},
      {1, 1, 3, 0, 0, 1, false,
       "CRESCONTROWCOLRunDialog(1,T1) CRESSPATIALROWCOLRunDialog(2,TS)"},
      {1, 0, 3, 0, 0, 0, false, "CNONRESTR2ROWCOLRunDialog(1,T1)"},
      {0, 2, 3, 0, 0, 0, false, "CPREPRunDialog(1,T1)"},
      {1, 2, 1, 0, 0, 1, true, "CPREPRunDialog(1,T1)"},
      {0, 2, 3, 1, 0, 0, false, ""},  // never with TwoStage
      {0, 2, 3, 0, 1, 0, false, ""},  // never with Factorial
      {1, 0, 1, 0, 0, 0, false, ""},  // a case the tables do not hold
      // One stage, factorial: U gives no stage.
      {0, 1, 3, 0, 1, 0, false, "CRESFACTBLOCKRunDialog(1,T1)"},
      {0, 1, 3, 0, 1, 0, true, ""},
      {0, 1, 2, 0, 1, 0, false, "CRESALPHAFACTBLOCKRunDialog(1,T1)"},
      {0, 0, 3, 0, 1, 0, false, "CNONRESFACTBLOCKRunDialog(1,T1)"},
      {1, 1, 3, 0, 1, 0, false, "CRESFACTROWCOLRunDialog(1,T1)"},
      {1, 1, 3, 0, 1, 0, true, ""},
      {1, 0, 3, 0, 1, 0, false, "CNONRESFACTROWCOLRunDialog(1,T1)"},
      // Two stages: row-column designs only, U not consulted.
      {1, 1, 3, 1, 0, 0, false, "CRESBLOCKdlg(1,T1) CRESCONTROWCOLRunDialog(2,T2)"},
      {1, 1, 3, 1, 0, 1, false,
       "CRESBLOCKdlg(1,T1) CRESCONTROWCOLRunDialog(2,T2) CRESSPATIALROWCOLRunDialog(3,TS)"},
      {1, 1, 2, 1, 0, 1, false,
       "CRESALPHABLOCKRunDialog(1,T1) CRESCONTROWCOLRunDialog(2,T2) "
       "CRESSPATIALROWCOLRunDialog(3,TS)"},
      {1, 0, 3, 1, 0, 0, false, "CNONRESBLOCKRunDialog(1,T1) CNONRESTR2ROWCOLRunDialog(2,T2)"},
      {1, 0, 3, 1, 0, 1, false, "CNONRESBLOCKRunDialog(1,T1) CNONRESTR2ROWCOLRunDialog(2,T2)"},
      {1, 0, 1, 1, 0, 0, false, "COrvAnnRunDialog(1,T1) CNONRESTR2ROWCOLRunDialog(2,T2)"},
      {1, 1, 3, 1, 1, 0, true, "CRESFACTBLOCKRunDialog(1,T1) CRESFACTROWCOLRunDialog(2,T2)"},
      {1, 1, 2, 1, 1, 0, false,
       "CRESALPHAFACTBLOCKRunDialog(1,T1) CRESFACTROWCOLRunDialog(2,T2)"},
      {1, 0, 3, 1, 1, 0, false,
       "CNONRESFACTBLOCKRunDialog(1,T1) CNONRESFACTROWCOLRunDialog(2,T2)"},
      {0, 1, 3, 1, 0, 0, false, ""},  // a block design in two stages
      {0, 0, 1, 1, 0, 0, false, ""},
  };
  for (const Row& row : rows) {
    StageKey key;
    key.designType = row.d;
    key.resolvable = row.r;
    key.solutionMethod = row.s;
    key.twoStage = row.twoStage;
    key.factorial = row.factorial;
    key.spatial = row.spatial;
    key.unequal = row.unequal;
    EXPECT_EQ(Describe(orv::SelectStages(key)), row.expected)
        << "D" << row.d << " R" << row.r << " S" << row.s << " two" << row.twoStage << " fact"
        << row.factorial << " spatial" << row.spatial << " U" << row.unequal;
  }
}

TEST(LongRowGroups, WorkedExamples) {
  int table[orv::kLongRowTableSize];
  std::fill(std::begin(table), std::end(table), 7);
  int count = -1;
  const int sizes[] = {2, 3, 1};
  orv::DeriveLongRowGroups(3, sizes, 6, count, table);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(table[0], 3);
  EXPECT_EQ(table[1], 2);
  EXPECT_EQ(table[2], 1);
  for (int i = 3; i < orv::kLongRowTableSize; ++i) ASSERT_EQ(table[i], 0);

  const int two[] = {3, 2};
  orv::DeriveLongRowGroups(2, two, 5, count, table);
  EXPECT_EQ(count, 3);
  EXPECT_EQ((std::vector<int>(table, table + 3)), (std::vector<int>{2, 2, 1}));

  // One group: every replicate its own row group; later entries keep theirs.
  std::fill(std::begin(table), std::end(table), 7);
  orv::DeriveLongRowGroups(1, sizes, 4, count, table);
  EXPECT_EQ(count, 4);
  EXPECT_EQ((std::vector<int>(table, table + 5)),
            (std::vector<int>{1, 1, 1, 1, 7}));
}

TEST(LongRowGroups, EntriesCountGroupsLongerThanTheirIndex) {
  const std::vector<std::vector<int>> cases = {{4, 4}, {1, 5, 2, 2}, {3, 1, 1, 1, 1}, {6, 0}};
  for (const auto& sizes : cases) {
    int table[orv::kLongRowTableSize];
    int count = 0;
    orv::DeriveLongRowGroups(static_cast<int>(sizes.size()), sizes.data(), 0, count, table);
    int sum = 0, total = 0, largest = 0;
    for (int c : sizes) {
      total += c;
      largest = std::max(largest, c);
    }
    EXPECT_EQ(count, largest);
    for (int i = 0; i < orv::kLongRowTableSize; ++i) {
      int longer = 0;
      for (int c : sizes) longer += c > i;
      ASSERT_EQ(table[i], longer);
      if (i > 0) {
        ASSERT_LE(table[i], table[i - 1]);
      }
      sum += table[i];
    }
    EXPECT_EQ(sum, total);
  }
}

TEST(LongRowGroups, NeverWritesPastTheTable) {
  int table[orv::kLongRowTableSize];
  int count = 0;
  const int huge[] = {150, 3};
  orv::DeriveLongRowGroups(2, huge, 153, count, table);
  EXPECT_EQ(count, 100);
  orv::DeriveLongRowGroups(1, huge, 150, count, table);
  EXPECT_EQ(count, 100);
}


// ---- ComputeDesign with test-double stages

struct StageRun {
  std::string cls;
  int stage;
  double limit;
  DesignParameters parameters;
  int firstRand;
  int longRowGroups;
  int elapsedSeconds;
};

// A stage that records how the driver ran it and "searches" under the fake
// clock until its time limit, storing a design when its script says so.
// Makes every StubStage's search fail to allocate.
bool g_StageOutOfMemory = false;
// Makes every StubStage refuse its sizes with this reason.
const char* g_StageRefusal = nullptr;
// The class whose set-up outlasts its time limit: it records no design.
std::string g_OutlastingStage;
// The class whose search gets a host's Ctrl-C, and at which of its steps
// (0: as its search ends, after its last look at its messages). A stage
// that finds nothing searches on until then.
struct ScriptedInterrupt {
  std::string cls;
  int step = 0;
};
ScriptedInterrupt g_Interrupt;

class StubStage : public CRunDialog {
 public:
  StubStage(void* parent, std::string cls, std::vector<StageRun>* runs,
            const std::map<std::string, bool>* finds, orv::FakeClock* clock)
      : CRunDialog(parent), m_Class(std::move(cls)), m_Runs(runs), m_Finds(finds), m_Clock(clock) {}

  void RunDesign() override {
    if (g_StageOutOfMemory) throw std::bad_alloc();
    if (g_StageRefusal) {
      RefuseParameters(g_StageRefusal);
      return;
    }
    const int first = orv::Rand();
    g_DesignResults.UpperBounds[m_nStage - 1] = 0.5 + m_nStage;  // its set-up's bound
    auto it = m_Finds->find(m_Class);
    const bool finds = (it == m_Finds->end() || it->second) && m_Class != g_OutlastingStage;
    // A stage that finds nothing ends at once unless its set-up outlasts the limit.
    if (finds) {
      m_bDesignFound = 1;
      g_DesignResults.EfficiencyFactors[m_nStage - 1] = 0.25 * m_nStage;
    }
    const bool interrupted = m_Class == g_Interrupt.cls;
    if (finds || m_Class == g_OutlastingStage || interrupted) {
      for (int step = 1; !StopAtTimeLimit(); ++step) {
        if (interrupted && step == g_Interrupt.step) orv::RequestInterrupt();
        PumpMessages();
        if (!m_bRunning) break;
        m_Clock->Advance(20);
      }
    }
    if (interrupted && g_Interrupt.step == 0) orv::RequestInterrupt();
    m_Runs->push_back({m_Class, m_nStage, m_fTimeLimit, m_DesignParameters, first,
                       g_NumberOfLongRowGroups, ElapsedSeconds()});
  }

 private:
  std::string m_Class;
  std::vector<StageRun>* m_Runs;
  const std::map<std::string, bool>* m_Finds;
  orv::FakeClock* m_Clock;
};

class RecordingWriter : public orv::DesignOutputWriter {
 public:
  bool Write(const DesignParameters& parameters, orv::PlotLabelTable, std::string& failure) const override {
    ++calls;
    written = parameters;
    earlierStage = g_EarlierStageDelivered;
    nextStageRan = g_NextStageRan;
    blocksAreColumns = g_BlocksAreColumns;
    runStopped = g_RunStopped;
    heldWhileWriting = HeldOutputDesignShape().replicates;
    g_DesignResults.ReplicateRandomisation[0] = 17;  // the writer's randomisation
    if (outOfMemory) throw std::bad_alloc();
    if (interrupted) {
      orv::RequestInterrupt();  // as a host's Ctrl-C during the listing
      return false;
    }
    failure = failureText;
    return failureText.empty();
  }
  bool CanWrite(const DesignParameters&, std::string& failure) const override {
    failure = unwritable;
    return unwritable.empty();
  }
  std::string unwritable;  // CanWrite's refusal
  bool outOfMemory = false;
  bool interrupted = false;
  mutable int calls = 0;
  mutable DesignParameters written;
  mutable int earlierStage = -1;
  mutable int nextStageRan = -1;
  mutable int blocksAreColumns = -1;
  mutable int runStopped = 0;  // g_RunStopped then: the log's recount skipped
  mutable int heldWhileWriting = 0;
  std::string failureText;
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < orv::kStageKindCount; ++k) {
      const auto kind = static_cast<orv::StageKind>(k);
      m_Factory.Register(kind, [this, kind](void* parent) {
        return std::make_unique<StubStage>(parent, orv::StageClassName(kind), &m_Runs, &m_Finds,
                                           &m_Hooks.clock);
      });
    }
    orv::SetStageFactory(&m_Factory);
    orv::SetDesignOutputWriter(&m_Writer);
    SetPopupsEnabled(false);
    m_Options.fTimeStage1 = 1.0;
    m_Options.fTimeStage2 = 2.0;
    m_Options.fTimeSpatial = 3.0;
    m_Options.bShowProgress = 0;
    m_Options.bInteractiveMode = 0;
  }
  void TearDown() override {
    orv::SetStageFactory(nullptr);
    orv::SetDesignOutputWriter(nullptr);
    SetPopupsEnabled(true);
  }
  std::string ErrorLines() { return m_Err.Text(); }
  int Run(const DesignParameters& p) {
    m_Results = DesignResults{};
    return orv::ComputeDesign(nullptr, m_Options, p, nullptr, &m_Results, m_Text);
  }
  std::string Sequence() const {
    std::string out;
    for (const StageRun& r : m_Runs) {
      out += (out.empty() ? "" : " ") + r.cls + "(" + std::to_string(r.stage) + "," +
             std::to_string(static_cast<int>(r.limit)) + ")";
    }
    return out;
  }

  orv::TestHooks m_Hooks;
  orv::StageFactory m_Factory;
  RecordingWriter m_Writer;
  std::vector<StageRun> m_Runs;
  std::map<std::string, bool> m_Finds;
  RunOptions m_Options;
  DesignResults m_Results{};
  std::string m_Text;
  orv::GateErrorFile m_Err;
};

// A resolvable row-column request: 12 treatments in 2 replicates of 3 x 4.
DesignParameters TwoStageRowColumn() {
  DesignParameters p;
  p.DesignType = 1;
  p.Resolvable = 1;
  p.NumberTreatments = 12;
  p.BlockSize = 3;
  p.BlocksPerReplicate = 4;
  p.Replicates = 2;
  p.Replications = 2;
  p.TwoStage = 1;
  p.Spatial = 1;
  p.Seed_annealing = 321;
  return p;
}

DesignParameters CyclicBlock(int v, int k, int r) {
  DesignParameters p;
  p.DesignType = 0;
  p.Resolvable = 0;
  p.NumberTreatments = v;
  p.BlockSize = k;
  p.BlocksPerReplicate = v * r / k;
  p.Replications = r;
  p.SolutionMethod = 1;
  return p;
}

TEST_F(DriverTest, ThreeStagesRunInTurnWithTheirLimits) {
  ASSERT_EQ(Run(TwoStageRowColumn()), 1);
  EXPECT_EQ(Sequence(),
            "CRESBLOCKdlg(1,1) CRESCONTROWCOLRunDialog(2,2) CRESSPATIALROWCOLRunDialog(3,3)");
  for (const StageRun& r : m_Runs) {
    EXPECT_GT(r.elapsedSeconds, 60 * r.limit) << r.cls;  // each stopped at its own limit
    EXPECT_LE(r.elapsedSeconds, 60 * r.limit + 20) << r.cls;
    EXPECT_EQ(r.longRowGroups, 2);
    // The windows get the checked, normalised copy.
    EXPECT_EQ(r.parameters.NumberOfContiguousColumns, 1);
    EXPECT_EQ(r.parameters.LongColumnGroupSizes[0], 2);
  }
  EXPECT_EQ(m_Text, "Valid design");
  EXPECT_EQ(ErrorLines(), "");
  EXPECT_EQ(m_Writer.calls, 1);
  EXPECT_EQ(m_Writer.heldWhileWriting, 2);
  // Results copied after the writer ran; the output design released after.
  EXPECT_DOUBLE_EQ(m_Results.EfficiencyFactors[2], 0.75);
  EXPECT_EQ(m_Results.ReplicateRandomisation[0], 17);
  EXPECT_EQ(HeldOutputDesignShape().replicates, 0);
}

TEST_F(DriverTest, LaterStagesRunOnlyAfterAFoundDesign) {
  m_Finds["CRESBLOCKdlg"] = false;
  EXPECT_EQ(Run(TwoStageRowColumn()), 0);
  EXPECT_EQ(Sequence(), "CRESBLOCKdlg(1,1)");
  EXPECT_EQ(m_Text, "No design generated...Check design parameters\n");
  EXPECT_EQ(ErrorLines(), "No design generated : Check design parameters\n");
  EXPECT_EQ(m_Writer.calls, 0);
  EXPECT_EQ(HeldOutputDesignShape().replicates, 0);

  m_Runs.clear();
  m_Finds.clear();
  m_Finds["CRESCONTROWCOLRunDialog"] = false;
  EXPECT_EQ(Run(TwoStageRowColumn()), 0);
  EXPECT_EQ(Sequence(), "CRESBLOCKdlg(1,1) CRESCONTROWCOLRunDialog(2,2)");
}

// A spatial stage that records no design (a stop, a set-up that outlasts
// its limit, a singular start) leaves the earlier stage's design in place:
// that design is delivered, written as the design without a spatial model
// that it is, and the log is told whose it is.
TEST_F(DriverTest, ASpatialStageWithoutADesignDeliversTheEarlierStagesDesign) {
  for (bool outlasting : {false, true}) {
    SCOPED_TRACE(outlasting ? "set-up outlasting the limit" : "no design");
    m_Runs.clear();
    m_Finds.clear();
    if (outlasting) {
      g_OutlastingStage = "CRESSPATIALROWCOLRunDialog";
    } else {
      m_Finds["CRESSPATIALROWCOLRunDialog"] = false;
    }
    EXPECT_EQ(Run(TwoStageRowColumn()), 1);
    g_OutlastingStage.clear();
    EXPECT_EQ(Sequence(),
              "CRESBLOCKdlg(1,1) CRESCONTROWCOLRunDialog(2,2) CRESSPATIALROWCOLRunDialog(3,3)");
    EXPECT_EQ(m_Text, "Valid design");
    EXPECT_EQ(ErrorLines(), "");
    EXPECT_EQ(m_Writer.written.Spatial, 0);
    EXPECT_EQ(m_Writer.written.DesignType, 1);
    EXPECT_EQ(m_Writer.earlierStage, 2);
    EXPECT_EQ(m_Writer.nextStageRan, 1);
    EXPECT_EQ(m_Writer.blocksAreColumns, 0);
    EXPECT_EQ(m_Writer.heldWhileWriting, 2);
    // Stage 2's figures and bounds; the spatial set-up's bound is gone.
    EXPECT_DOUBLE_EQ(m_Results.EfficiencyFactors[1], 0.5);
    EXPECT_DOUBLE_EQ(m_Results.UpperBounds[1], 2.5);
    EXPECT_EQ(m_Results.EfficiencyFactors[2], 0.0);
    EXPECT_EQ(m_Results.UpperBounds[2], 0.0);
  }
  // The next call delivers its last stage's design again.
  m_Finds.clear();
  ASSERT_EQ(Run(TwoStageRowColumn()), 1);
  EXPECT_EQ(m_Writer.earlierStage, 0);
  EXPECT_EQ(m_Writer.written.Spatial, 1);
}

TEST_F(DriverTest, ASetUpThatOutlastsItsLimitNamesTheReason) {
  g_OutlastingStage = "CRESCONTROWCOLRunDialog";
  EXPECT_EQ(Run(TwoStageRowColumn()), 0);
  g_OutlastingStage.clear();
  EXPECT_EQ(Sequence(), "CRESBLOCKdlg(1,1) CRESCONTROWCOLRunDialog(2,2)");
  EXPECT_EQ(m_Text,
            "No design generated...The time limit ran out before a first design was recorded\n");
  EXPECT_EQ(ErrorLines(),
            "No design generated : The time limit ran out before a first design was recorded\n");
  EXPECT_EQ(m_Writer.calls, 0);
}

// One Ctrl-C ends the whole run wherever it comes, under the fake clock: the
// stage it reaches ends at its next look, keeps its design (or the earlier
// stage's when it recorded none), and no later stage runs. The design is
// written as that stage's: stage 1 of a two-stage row-column request is a
// block design in the layout's columns, whose figure and bound the results
// carry as the columns'.
TEST_F(DriverTest, OneCtrlCEndsTheRunWithTheBestDesignSoFar) {
  struct Case {
    const char* name;
    const char* interruptedClass;
    int step;
    const char* findsNothing;  // the class that records no design, if any
    int outcome;
    const char* sequence;
    int earlierStage;  // the stage delivered when not the last; 0 for the last
    int nextStageRan;
    double efficiency[2];  // entries 0 and 1 of the results
    double bound[2];
  };
  const Case cases[] = {
      {"in stage 1", "CRESBLOCKdlg", 2, "", 1, "CRESBLOCKdlg(1,1)", 1, 0, {0.0, 0.25}, {0.0, 1.5}},
      // After stage 1's last look: the request waits for the driver, not for
      // stage 2's window.
      {"between stages", "CRESBLOCKdlg", 0, "", 1, "CRESBLOCKdlg(1,1)", 1, 0, {0.0, 0.25}, {0.0, 1.5}},
      {"in stage 2 before its first design", "CRESCONTROWCOLRunDialog", 3, "CRESCONTROWCOLRunDialog", 1,
       "CRESBLOCKdlg(1,1) CRESCONTROWCOLRunDialog(2,2)", 1, 1, {0.0, 0.25}, {0.0, 1.5}},
      {"in stage 2", "CRESCONTROWCOLRunDialog", 3, "", 1, "CRESBLOCKdlg(1,1) CRESCONTROWCOLRunDialog(2,2)", 2,
       0, {0.25, 0.5}, {1.5, 2.5}},
      {"in the spatial stage", "CRESSPATIALROWCOLRunDialog", 2, "", 1,
       "CRESBLOCKdlg(1,1) CRESCONTROWCOLRunDialog(2,2) CRESSPATIALROWCOLRunDialog(3,3)", 0, 0, {0.25, 0.5},
       {1.5, 2.5}},
      {"in stage 1 before its first design", "CRESBLOCKdlg", 2, "CRESBLOCKdlg", 0, "CRESBLOCKdlg(1,1)", 0, 0,
       {0.0, 0.0}, {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Runs.clear();
    m_Finds.clear();
    if (*c.findsNothing) m_Finds[c.findsNothing] = false;
    m_Writer.calls = 0;
    const size_t linesBefore = ErrorLines().size();
    g_Interrupt = {c.interruptedClass, c.step};
    const int outcome = Run(TwoStageRowColumn());
    g_Interrupt = {};
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(Sequence(), c.sequence);
    EXPECT_FALSE(orv::InterruptPending());
    // The stage ended at its first look after the Ctrl-C, long before its limit.
    const StageRun& last = m_Runs.back();
    if (c.step > 0) {
      EXPECT_EQ(last.elapsedSeconds, 20 * (c.step - 1)) << last.cls;
    }
    EXPECT_EQ(m_Writer.calls, c.outcome);
    if (c.outcome == 1) {
      // The writer knows the run was stopped (so the log's recount does not
      // start), which stage's design it writes, and why.
      EXPECT_EQ(m_Writer.runStopped, 1);
      EXPECT_EQ(m_Writer.earlierStage, c.earlierStage);
      if (c.earlierStage > 0) {
        EXPECT_EQ(m_Writer.nextStageRan, c.nextStageRan);
      }
      EXPECT_EQ(m_Writer.written.Spatial, c.earlierStage == 0 ? 1 : 0);
      EXPECT_EQ(m_Writer.written.DesignType, c.earlierStage == 1 ? 0 : 1);
      EXPECT_EQ(m_Writer.written.TwoStage, c.earlierStage == 1 ? 0 : 1);
      EXPECT_EQ(m_Writer.blocksAreColumns, c.earlierStage == 1 ? 1 : 0);
    }
    for (int e = 0; e < 2; ++e) {
      EXPECT_DOUBLE_EQ(m_Results.EfficiencyFactors[e], c.efficiency[e]) << e;
      EXPECT_DOUBLE_EQ(m_Results.UpperBounds[e], c.bound[e]) << e;
    }
    if (c.earlierStage > 0) {
      EXPECT_EQ(m_Results.UpperBounds[2], 0.0);  // a later set-up's
    }
    EXPECT_EQ(HeldOutputDesignShape().replicates, 0);
    const std::string lines = ErrorLines().substr(linesBefore);
    if (c.outcome == 1) {
      EXPECT_EQ(m_Text, "Valid design");
      EXPECT_EQ(lines, "");
    } else {
      EXPECT_EQ(m_Text, orv::kNoDesignStopped);
      EXPECT_EQ(lines, "No design generated : The search was stopped before a first design was recorded\n");
    }
  }
}

// The parameters that describe each stage's design of every kind of request
// with more than one stage: an earlier stage's has no spatial model, and
// stage 1 of a two-stage request is a block design without latinized rows.
TEST(StageDesignParameters, EachStageIsWhatItSearched) {
  DesignParameters request = TwoStageRowColumn();
  request.Contiguous_by_rows = 1;
  request.NumberOfContiguousRows = 2;
  request.Contiguous_by_columns = 1;
  request.NumberOfContiguousColumns = 2;
  const DesignParameters first = orv::StageDesignParameters(request, 1, 3);
  EXPECT_EQ(first.DesignType, 0);
  EXPECT_EQ(first.TwoStage, 0);
  EXPECT_EQ(first.Spatial, 0);
  EXPECT_EQ(first.Contiguous_by_rows, 0);
  EXPECT_EQ(first.NumberOfContiguousRows, 1);
  EXPECT_EQ(first.Contiguous_by_columns, 1);  // stage 1 latinizes its blocks
  EXPECT_EQ(first.NumberOfContiguousColumns, 2);
  const DesignParameters second = orv::StageDesignParameters(request, 2, 3);
  EXPECT_EQ(second.DesignType, 1);
  EXPECT_EQ(second.TwoStage, 1);
  EXPECT_EQ(second.Spatial, 0);
  EXPECT_EQ(second.Contiguous_by_rows, 1);
  const DesignParameters last = orv::StageDesignParameters(request, 3, 3);
  EXPECT_EQ(last.Spatial, 1);
  EXPECT_EQ(last.DesignType, 1);
  // One stage and a spatial stage: only the spatial model goes.
  request.TwoStage = 0;
  const DesignParameters one = orv::StageDesignParameters(request, 1, 2);
  EXPECT_EQ(one.DesignType, 1);
  EXPECT_EQ(one.Spatial, 0);
  EXPECT_EQ(one.Contiguous_by_rows, 1);
}

TEST(StageDesignParameters, ABlockDesignForARowColumnRequestGivesItsFigureAsTheColumns) {
  DesignResults results{};
  const double e[4] = {0.6, 0.1, 0.2, 0.3}, u[4] = {0.7, 0.8, 0.9, 1.0};
  std::copy(e, e + 4, results.EfficiencyFactors);
  std::copy(u, u + 4, results.UpperBounds);
  const DesignParameters request = TwoStageRowColumn();
  orv::ResultsInRequestStrata(request, orv::StageDesignParameters(request, 2, 3), results);
  EXPECT_EQ(std::vector<double>(results.UpperBounds, results.UpperBounds + 4), std::vector<double>(u, u + 4));
  orv::ResultsInRequestStrata(request, orv::StageDesignParameters(request, 1, 3), results);
  EXPECT_EQ(std::vector<double>(results.EfficiencyFactors, results.EfficiencyFactors + 4),
            (std::vector<double>{0.0, 0.6, 0.0, 0.0}));
  EXPECT_EQ(std::vector<double>(results.UpperBounds, results.UpperBounds + 4),
            (std::vector<double>{0.0, 0.7, 0.0, 0.0}));
}

// The Stop button (the "Spatial" button of a request with a spatial stage)
// ends only its stage: the next stage starts from its design.
TEST_F(DriverTest, TheStopButtonEndsOnlyItsStage) {
  m_Hooks.events.At(2, {orv::RunEventKind::Stop});
  ASSERT_EQ(Run(TwoStageRowColumn()), 1);
  EXPECT_EQ(Sequence(), "CRESBLOCKdlg(1,1) CRESCONTROWCOLRunDialog(2,2) CRESSPATIALROWCOLRunDialog(3,3)");
  EXPECT_EQ(m_Runs[0].elapsedSeconds, 20);
  EXPECT_GT(m_Runs[1].elapsedSeconds, 60 * m_Runs[1].limit);
}

TEST_F(DriverTest, AKindWithoutItsSearchEndsWithNoDesign) {
  orv::StageFactory empty;
  orv::SetStageFactory(&empty);
  EXPECT_EQ(Run(CyclicBlock(7, 3, 3)), 0);
  EXPECT_EQ(m_Text, "No design generated...Check design parameters\n");
  EXPECT_EQ(ErrorLines(), "No design generated : Check design parameters\n");
}

TEST_F(DriverTest, CatalogueTriplesGoToTheGeneralSearch) {
  ASSERT_EQ(Run(CyclicBlock(10, 2, 9)), 1);
  EXPECT_EQ(Sequence(), "CNONRESBLOCKRunDialog(1,1)");
  EXPECT_EQ(m_Runs[0].parameters.SolutionMethod, 3);
  EXPECT_EQ(m_Writer.written.SolutionMethod, 3);

  m_Runs.clear();
  ASSERT_EQ(Run(CyclicBlock(7, 3, 3)), 1);
  EXPECT_EQ(Sequence(), "COrvAnnRunDialog(1,1)");
}

TEST_F(DriverTest, RefusalIsReportedWithoutAnyStage) {
  DesignParameters p = CyclicBlock(6, 3, 2);
  p.Resolvable = 1;
  p.Replicates = 2;
  p.BlocksPerReplicate = 2;
  EXPECT_EQ(Run(p), 0);
  EXPECT_TRUE(m_Runs.empty());
  EXPECT_EQ(m_Text, "Resolvable designs are not generated by CYCLIC");
  EXPECT_EQ(ErrorLines(),
            "Fatal error : Invalid design parameters: Resolvable designs are not generated by "
            "CYCLIC\n");
}

TEST_F(DriverTest, StagesDrawOneSequenceSeededOnce) {
  DesignParameters p = TwoStageRowColumn();
  p.Spatial = 0;
  p.Seed_annealing = 4711;
  ASSERT_EQ(Run(p), 1);
  ASSERT_EQ(m_Runs.size(), 2u);
  orv::Srand(4711);
  const int first = orv::Rand();
  const int second = orv::Rand();
  EXPECT_EQ(m_Runs[0].firstRand, first);
  EXPECT_EQ(m_Runs[1].firstRand, second);
}

TEST_F(DriverTest, NothingOfAnEarlierCallReachesTheResults) {
  g_DesignResults.FactorialEfficiencyFactors[3] = 0.9;
  g_DesignResults.UpperBounds[3] = 0.8;
  ASSERT_EQ(Run(CyclicBlock(7, 3, 3)), 1);
  EXPECT_EQ(m_Results.FactorialEfficiencyFactors[3], 0.0);
  EXPECT_EQ(m_Results.UpperBounds[3], 0.0);
  EXPECT_DOUBLE_EQ(m_Results.EfficiencyFactors[0], 0.25);
}

// A stage that refuses its sizes fails the call with its reason, reported
// as a refused parameter check, never as "No design generated".
TEST_F(DriverTest, AStageRefusalFailsTheCallWithItsReason) {
  g_StageRefusal = "No factorial alpha design can be connected";
  EXPECT_EQ(Run(CyclicBlock(7, 3, 3)), 0);
  g_StageRefusal = nullptr;
  EXPECT_EQ(m_Text, "No factorial alpha design can be connected");
  EXPECT_NE(ErrorLines().find("Invalid design parameters: No factorial alpha design can be connected"),
            std::string::npos);
  EXPECT_EQ(ErrorLines().find("Check design parameters"), std::string::npos);
  EXPECT_EQ(m_Writer.calls, 0);
  EXPECT_EQ(HeldOutputDesignShape().replicates, 0);
}

TEST_F(DriverTest, AWriterFailureFailsTheCall) {
  m_Writer.failureText = "Cannot find file 100% missing/Design.log";
  EXPECT_EQ(Run(CyclicBlock(7, 3, 3)), 0);
  EXPECT_EQ(m_Text, "Cannot find file 100% missing/Design.log");
  EXPECT_EQ(HeldOutputDesignShape().replicates, 0);
}

// A log the writer cannot write is found before any stage runs: its own
// outcome, the writer's reason on standard error and as the call's text.
TEST_F(DriverTest, AnUnwritableLogIsRefusedBeforeTheSearch) {
  m_Writer.unwritable = "Design log x/Design.log cannot be created in the folder x: No such file";
  EXPECT_EQ(Run(CyclicBlock(7, 3, 3)), orv::kComputeLogUnwritable);
  EXPECT_EQ(m_Text, m_Writer.unwritable);
  EXPECT_NE(ErrorLines().find("Fatal error : " + m_Writer.unwritable), std::string::npos);
  EXPECT_TRUE(m_Runs.empty());
  EXPECT_EQ(m_Writer.calls, 0);
  // The parameter check still comes first.
  EXPECT_EQ(Run(CyclicBlock(6, 2, 1)), 0);
  EXPECT_NE(m_Text.find("6 treatments in 3 blocks of 2 can never be connected"), std::string::npos)
      << m_Text;
}

// A failed allocation anywhere is reported as such, never as "Check design
// parameters"; an interrupt while writing has its own outcome.
TEST_F(DriverTest, OutOfMemoryAndInterruptedWritingHaveTheirOwnOutcomes) {
  struct Case {
    const char* name;
    std::function<void(RecordingWriter&)> setup;
    int outcome;
    const char* text;
  };
  const Case cases[] = {
      {"stage", [](RecordingWriter&) { g_StageOutOfMemory = true; },
       orv::kComputeOutOfMemory, "Not enough memory to run this design"},
      {"writer", [](RecordingWriter& w) { w.outOfMemory = true; }, orv::kComputeOutOfMemory,
       "Not enough memory to run this design"},
      {"interrupted writer", [](RecordingWriter& w) { w.interrupted = true; },
       orv::kComputeInterrupted, orv::kWritingInterrupted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Finds.clear();
    g_StageOutOfMemory = false;
    m_Writer.outOfMemory = m_Writer.interrupted = false;
    c.setup(m_Writer);
    EXPECT_EQ(Run(CyclicBlock(7, 3, 3)), c.outcome);
    EXPECT_EQ(m_Text, c.text);
    EXPECT_EQ(ErrorLines().find("Check design parameters"), std::string::npos);
    EXPECT_FALSE(orv::InterruptPending());
    EXPECT_EQ(HeldOutputDesignShape().replicates, 0);
  }
  g_StageOutOfMemory = false;
}

}  // namespace
