#pragma once
// One design request as named fields: what a design call asks for, before
// validation. The three lists are the caller's own and are read during the
// call only; a null list leaves the design without that structure. The
// fields stand in the order of the design call's arguments.

namespace QEL {

struct DesignRequest {
  int bBlockDesign = 0;
  int iResolvable = 0;
  int iTreatments = 0;
  int iBlocks = 0;
  int iPlots = 0;
  int iRows = 0;
  int iColumns = 0;
  int iReplicates = 0;
  int bTwoStage = 0;
  int bAlpha = 0;
  int bCyclic = 0;
  int bSpatial = 0;
  int iSpatialType = 0;
  double fSpatialDecayFactor = 0.0;
  int iLatinizedBlocks = 0;
  int iLatinizedRows = 0;
  int iLatinizedColumns = 0;
  int iReplicateGroups = 0;
  const int* ReplicateGroupSizes = nullptr;  // iReplicateGroups entries
  int iTreatmentFactors = 0;
  const int* FactorLevels = nullptr;  // iTreatmentFactors entries
  int iTreatmentGroups = 0;
  const int* pTreatmentGroupSizes = nullptr;  // iTreatmentGroups entries
  int iSeedAnnealing = 0;
  int iSeedRandomization = 0;
  int iNumberOfLocations = 0;
  int iUnitsPerLocation = 0;
  double fUnitsPerBlock = 0.0;
  int iBlocksizeReplicatedTreatments = 0;
  int bShowProgress = 0;
  double fTimeStage1 = 0.0;  // minutes; a negative limit gives two per stage
  double fTimeStage2 = 0.0;
  double fTimeSpatial = 0.0;
  // The search weights; 0.0 where not given lets validation apply its defaults.
  double fWeightRowColumn = 0.0;
  double fWeightRow = 0.0;
  double fWeightColumn = 0.0;
  double fWeightMainFactorial = 0.0;
  double fWeightIntFactorial = 0.0;
};

}  // namespace QEL
