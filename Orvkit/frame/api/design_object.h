#pragma once
#include <string>
// The design object: one instance serves one design request. It embeds the
// design info (with its results and run options) and takes every request
// through validation, the compute driver and the factor columns.
#include "frame/api/design_info.h"
#include "frame/api/design_request.h"
#include "frame/api/qel_core.h"
#include "frame/api/qel_interfaces.h"
#include "platform/export.h"

namespace QEL {

class ORV_EXPORT IOrvane {
 public:
  IOrvane() = default;
  IOrvane(const IOrvane&) = default;
  IOrvane& operator=(const IOrvane&) { return *this; }
  virtual ~IOrvane();
  virtual void SetTimeOverride(double minutes) = 0;
  virtual void EnableServiceMode() = 0;
  virtual void DisableServiceMode() = 0;
  virtual int performStavRelRequest(const char* requestPath, const char* answerPath) = 0;
  virtual IDesignInfo* GetDesignInfo() = 0;
  // One design call from its named request. The design's columns are then
  // read from the results (GetDesignInfo()->GetResults()) on status 800.
  virtual int RunFromRequest(const DesignRequest& request) = 0;
  // RunFromRequest with the request as arguments (the 33 request fields and
  // the five weights), then the eight outputs and a reserved argument. The
  // six column outputs receive the addresses of library-owned columns (null for a column the design has none of); they
  // stay valid until the next design call. Outputs are written on status 800.
  virtual int RunFromParameters(
      int bBlockDesign, int iResolvable, int iTreatments, int iBlocks, int iPlots, int iRows,
      int iColumns, int iReplicates, int bTwoStage, int bAlpha, int bCyclic, int bSpatial,
      int iSpatialType, double fSpatialDecayFactor, int iLatinizedBlocks, int iLatinizedRows,
      int iLatinizedColumns, int iReplicateGroups, const int* ReplicateGroupSizes,
      int iTreatmentFactors, const int* FactorLevels, int iTreatmentGroups,
      const int* pTreatmentGroupSizes, int iSeedAnnealing, int iSeedRandomization,
      int iNumberOfLocations, int iUnitsPerLocation, double fUnitsPerBlock,
      int iBlocksizeReplicatedTreatments, int bShowProgress, double fTimeStage1,
      double fTimeStage2, double fTimeSpatial, double fWeightRowColumn, double fWeightRow,
      double fWeightColumn, double fWeightMainFactorial, double fWeightIntFactorial,
      int* piNumberOfPlots, int** pReplicateFactor, int** pPlotFactor, int** pBlockFactor,
      int** pRowFactor, int** pColumnFactor, int* piNumberOfTreatmentValues,
      int** pTreatmentFactor, int iReserved) = 0;
  virtual bool ValidateAndRun() = 0;
  virtual ICommon* GetCommon() = 0;
};

class Orvane : public IOrvane, public QELCore {
 public:
  Orvane();
  ~Orvane() override;

  void SetTimeOverride(double minutes) override { m_fTimeOverride = minutes; }
  void EnableServiceMode() override { m_bServiceMode = true; }
  void DisableServiceMode() override { m_bServiceMode = false; }
  int performStavRelRequest(const char* requestPath, const char* answerPath) override;
  IDesignInfo* GetDesignInfo() override;
  int RunFromRequest(const DesignRequest& request) override;
  int RunFromParameters(
      int bBlockDesign, int iResolvable, int iTreatments, int iBlocks, int iPlots, int iRows,
      int iColumns, int iReplicates, int bTwoStage, int bAlpha, int bCyclic, int bSpatial,
      int iSpatialType, double fSpatialDecayFactor, int iLatinizedBlocks, int iLatinizedRows,
      int iLatinizedColumns, int iReplicateGroups, const int* ReplicateGroupSizes,
      int iTreatmentFactors, const int* FactorLevels, int iTreatmentGroups,
      const int* pTreatmentGroupSizes, int iSeedAnnealing, int iSeedRandomization,
      int iNumberOfLocations, int iUnitsPerLocation, double fUnitsPerBlock,
      int iBlocksizeReplicatedTreatments, int bShowProgress, double fTimeStage1,
      double fTimeStage2, double fTimeSpatial, double fWeightRowColumn, double fWeightRow,
      double fWeightColumn, double fWeightMainFactorial, double fWeightIntFactorial,
      int* piNumberOfPlots, int** pReplicateFactor, int** pPlotFactor, int** pBlockFactor,
      int** pRowFactor, int** pColumnFactor, int* piNumberOfTreatmentValues,
      int** pTreatmentFactor, int iReserved) override;
  bool ValidateAndRun() override;
  ICommon* GetCommon() override { return m_pCommon; }

  // The first object whose status is not 800 decides: design object, design
  // info, results.
  int GetStatus() override;
  // The error texts of design object, design info and results, in that
  // order; reading resets each object read to 800. A size of 0 asks for the
  // buffer size the whole chain needs; a copy returns the characters copied.
  unsigned GetErrorText(char* buffer, unsigned size) override;

  DesignInfo& Info() { return m_DesignInfo; }
  double TimeOverride() const { return m_fTimeOverride; }
  bool ServiceMode() const { return m_bServiceMode; }

 private:
  DesignInfo m_DesignInfo;
  double m_fTimeOverride = 0.0;
  bool m_bServiceMode = false;
  // The error chain of the last failed call, kept for the log echo.
  std::string m_LastRefusal;
};

}  // namespace QEL
