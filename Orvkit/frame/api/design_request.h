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

// The request of a record whose fields bear the request's names (the
// request file's record, the tests' calls), with its three lists as given
// and its weights in the order row-column, row, column, main factorial,
// interaction factorial.
template <typename Record>
DesignRequest DesignRequestOf(const Record& c, const int* replicateGroupSizes,
                              const int* factorLevels, const int* treatmentGroupSizes,
                              const double (&weights)[5]) {
  DesignRequest r;
  r.bBlockDesign = c.bBlockDesign;
  r.iResolvable = c.iResolvable;
  r.iTreatments = c.iTreatments;
  r.iBlocks = c.iBlocks;
  r.iPlots = c.iPlots;
  r.iRows = c.iRows;
  r.iColumns = c.iColumns;
  r.iReplicates = c.iReplicates;
  r.bTwoStage = c.bTwoStage;
  r.bAlpha = c.bAlpha;
  r.bCyclic = c.bCyclic;
  r.bSpatial = c.bSpatial;
  r.iSpatialType = c.iSpatialType;
  r.fSpatialDecayFactor = c.fSpatialDecayFactor;
  r.iLatinizedBlocks = c.iLatinizedBlocks;
  r.iLatinizedRows = c.iLatinizedRows;
  r.iLatinizedColumns = c.iLatinizedColumns;
  r.iReplicateGroups = c.iReplicateGroups;
  r.ReplicateGroupSizes = replicateGroupSizes;
  r.iTreatmentFactors = c.iTreatmentFactors;
  r.FactorLevels = factorLevels;
  r.iTreatmentGroups = c.iTreatmentGroups;
  r.pTreatmentGroupSizes = treatmentGroupSizes;
  r.iSeedAnnealing = c.iSeedAnnealing;
  r.iSeedRandomization = c.iSeedRandomization;
  r.iNumberOfLocations = c.iNumberOfLocations;
  r.iUnitsPerLocation = c.iUnitsPerLocation;
  r.fUnitsPerBlock = c.fUnitsPerBlock;
  r.iBlocksizeReplicatedTreatments = c.iBlocksizeReplicatedTreatments;
  r.bShowProgress = c.bShowProgress;
  r.fTimeStage1 = c.fTimeStage1;
  r.fTimeStage2 = c.fTimeStage2;
  r.fTimeSpatial = c.fTimeSpatial;
  r.fWeightRowColumn = weights[0];
  r.fWeightRow = weights[1];
  r.fWeightColumn = weights[2];
  r.fWeightMainFactorial = weights[3];
  r.fWeightIntFactorial = weights[4];
  return r;
}

}  // namespace QEL
