#pragma once
// Test doubles for the driver's stages and writer: a stage that fills the
// shared output design from the random sequence, and a writer that turns the
// output design into plot labels without writing any file.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/driver/compute_driver.h"
#include "frame/state/output_design.h"
#include "frame/window/run_dialog.h"
#include "frame/state/shared_globals.h"
#include "platform/runtime_random.h"

namespace orv {
namespace testing {

struct StageCall {
  std::string cls;
  int stage;
  double limit;
  RunOptions options;
  DesignParameters parameters;
};

struct StageScript {
  std::vector<StageCall> calls;
  std::map<std::string, bool> finds;  // a class missing here finds a design
  std::function<void()> duringRun;    // called inside every stage's search
};

// Fills every cell of the held output design with a treatment drawn from
// the random sequence, so equal seeds give equal designs.
class FillingStage : public CRunDialog {
 public:
  FillingStage(void* parent, std::string cls, StageScript* script)
      : CRunDialog(parent), m_Class(std::move(cls)), m_Script(script) {}

  void RunDesign() override {
    m_Script->calls.push_back({m_Class, m_nStage, m_fTimeLimit, m_RunOptions, m_DesignParameters});
    if (m_Script->duringRun) m_Script->duringRun();
    auto it = m_Script->finds.find(m_Class);
    if (it != m_Script->finds.end() && !it->second) return;
    const OutputDesignLayout shape = HeldOutputDesignShape();
    const int v = m_DesignParameters.NumberTreatments;
    for (int j = 0; j < shape.replicates; ++j)
      for (int k = 0; k < shape.rows; ++k)
        for (int b = 0; b < shape.columns; ++b) g_OutputDesign[j][k][b] = Rand() % v;
    g_DesignResults.EfficiencyFactors[0] = 0.5;
    g_DesignResults.UpperBounds[0] = 0.75;
    m_bDesignFound = 1;
  }

 private:
  std::string m_Class;
  StageScript* m_Script;
};

// Labels each plot with its treatment number (1-based), as the listing would.
class LabellingWriter : public DesignOutputWriter {
 public:
  bool Write(const DesignParameters& p, PlotLabelTable labels, std::string& failure) const override {
    ++calls;
    if (!failureText.empty()) {
      failure = failureText;
      return false;
    }
    const OutputDesignLayout shape = HeldOutputDesignShape();
    for (int a = 0; labels && a < p.NumberOfRandomisations; ++a)
      for (int j = 0; j < shape.replicates; ++j)
        for (int k = 0; k < shape.rows; ++k)
          for (int b = 0; b < shape.columns; ++b)
            std::snprintf(labels[a][j][k][b], 6, "%s",
                          std::to_string(g_OutputDesign[j][k][b] + 1).c_str());
    return true;
  }
  mutable int calls = 0;
  std::string failureText;
};

// Installs a factory whose every stage is a FillingStage, and the writer.
class DriverDoubles {
 public:
  DriverDoubles() {
    for (int k = 0; k < kStageKindCount; ++k) {
      const auto kind = static_cast<StageKind>(k);
      factory.Register(kind, [this, kind](void* parent) {
        return std::make_unique<FillingStage>(parent, StageClassName(kind), &script);
      });
    }
    SetStageFactory(&factory);
    SetDesignOutputWriter(&writer);
  }
  ~DriverDoubles() {
    SetStageFactory(nullptr);
    SetDesignOutputWriter(nullptr);
  }
  DriverDoubles(const DriverDoubles&) = delete;
  DriverDoubles& operator=(const DriverDoubles&) = delete;

  StageFactory factory;
  StageScript script;
  LabellingWriter writer;
};

}  // namespace testing
}  // namespace orv

#include "frame/api/design_object.h"

namespace orv {
namespace testing {

// The arguments of one design call; defaults: the cyclic request v = 7,
// 7 blocks of 3, r = 3.
struct DesignCall {
  int bBlockDesign = 1, iResolvable = 0, iTreatments = 7, iBlocks = 7, iPlots = 3, iRows = 0,
      iColumns = 0, iReplicates = 3, bTwoStage = 0, bAlpha = 0, bCyclic = 1, bSpatial = 0,
      iSpatialType = 0;
  double fSpatialDecayFactor = 0.0;
  int iLatinizedBlocks = 0, iLatinizedRows = 0, iLatinizedColumns = 0;
  int iReplicateGroups = 1;
  std::vector<int> replicateGroupSizes;
  int iTreatmentFactors = 1;
  std::vector<int> factorLevels;
  int iTreatmentGroups = 1;
  std::vector<int> treatmentGroupSizes;
  int iSeedAnnealing = 5, iSeedRandomization = 5, iNumberOfLocations = 0, iUnitsPerLocation = 0;
  double fUnitsPerBlock = 0.0;
  int iBlocksizeReplicatedTreatments = 0, bShowProgress = 0;
  double fTimeStage1 = 0.1, fTimeStage2 = 0.1, fTimeSpatial = 0.0;
  double weights[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
};

// What a design call handed out, read while the columns are valid.
struct DesignOutputs {
  int plots = -1;
  int treatmentValues = -1;
  int* replicate = reinterpret_cast<int*>(1);
  int* plot = reinterpret_cast<int*>(1);
  int* block = reinterpret_cast<int*>(1);
  int* row = reinterpret_cast<int*>(1);
  int* column = reinterpret_cast<int*>(1);
  int* treatment = reinterpret_cast<int*>(1);

  static std::vector<int> Copy(const int* column, int n) {
    return column ? std::vector<int>(column, column + n) : std::vector<int>();
  }
};

inline const int* Data(const std::vector<int>& v) { return v.empty() ? nullptr : v.data(); }

// The same call as a named request, its lists as given (null stays null).
inline QEL::DesignRequest Request(const DesignCall& c, const int* replicateGroupSizes,
                                  const int* factorLevels, const int* treatmentGroupSizes) {
  return QEL::DesignRequestOf(c, replicateGroupSizes, factorLevels, treatmentGroupSizes,
                              c.weights);
}

inline int RunDesign(QEL::IOrvane& object, const DesignCall& c, DesignOutputs& o) {
  return object.RunFromParameters(
      c.bBlockDesign, c.iResolvable, c.iTreatments, c.iBlocks, c.iPlots, c.iRows, c.iColumns,
      c.iReplicates, c.bTwoStage, c.bAlpha, c.bCyclic, c.bSpatial, c.iSpatialType,
      c.fSpatialDecayFactor, c.iLatinizedBlocks, c.iLatinizedRows, c.iLatinizedColumns,
      c.iReplicateGroups, Data(c.replicateGroupSizes), c.iTreatmentFactors, Data(c.factorLevels),
      c.iTreatmentGroups, Data(c.treatmentGroupSizes), c.iSeedAnnealing, c.iSeedRandomization,
      c.iNumberOfLocations, c.iUnitsPerLocation, c.fUnitsPerBlock,
      c.iBlocksizeReplicatedTreatments, c.bShowProgress, c.fTimeStage1, c.fTimeStage2,
      c.fTimeSpatial, c.weights[0], c.weights[1], c.weights[2], c.weights[3], c.weights[4],
      &o.plots, &o.replicate, &o.plot, &o.block, &o.row, &o.column, &o.treatmentValues,
      &o.treatment, 0);
}

}  // namespace testing
}  // namespace orv
