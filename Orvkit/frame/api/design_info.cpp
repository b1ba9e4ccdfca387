/*
 * Fills the parameter record behind the design API and joins the object's own error state with
 * that of its embedded results. The constructor puts the defaults in through the setters.
 * SetAllParameters takes the export's argument list in one call: some arguments go to raw members
 * that validation maps later, the others straight into the record, and the size tables come last
 * because they depend on the counts stored before them. Status and error text are taken from the
 * object first and from the results second.
 */
#include "frame/api/design_info.h"

#include <algorithm>
#include <cstring>

int CopyIntArray(int (&destination)[100], const int* values, int count) {
  const int taken = values ? std::min(std::max(count, 0), 100) : 0;
  // Writing all 100 entries clears what a longer earlier call left: 100 values followed by a call
  // with 3 leaves entries 3 to 99 at 0.
  for (int i = 0; i < 100; ++i) destination[i] = i < taken ? values[i] : 0;
  return taken;
}

namespace {

// A name that does not fit is refused rather than cut: a cut path names
// another file.
bool CopyFileName(char (&field)[MAXFILE], const char* path) {
  if (path == nullptr) return false;
  // strnlen reads at most MAXFILE characters, so a result of MAXFILE means there is no room for
  // the terminator. The refusal comes before the copy and leaves the old name in place.
  const size_t length = strnlen(path, MAXFILE);
  if (length >= static_cast<size_t>(MAXFILE)) return false;
  std::memcpy(field, path, length + 1);
  return true;
}

}  // namespace

namespace QEL {

DesignInfo::DesignInfo()
    : m_nPlots(0),
      m_pPlotLabels(nullptr),
      bAlpha(0),
      bCyclic(0),
      bSpatial(0),
      iLatinizedBlocks(0),
      iBlocks(0),
      iPlots(0),
      iRows(0),
      iColumns(0),
      m_bBlockDesign(0),
      iReplicates(2),
      m_bWeightsGiven(false) {
  // Inside the constructor these virtual setters resolve to this class's own versions, even for a
  // derived object.
  SetDesignLogFile("Design.log");
  SetDesignType(1);
  SetResolvable(NONRESOLVABLE);
  SetNumberTreatments(25);
  SetBlockSize(5);
  SetBlocksPerReplicate(5);
  SetReplicates(1);
  SetReplications(4);
  SetContiguous_by_columns(0);
  SetContiguous_by_rows(0);
  SetNumberOfContiguousColumns(0);
  SetNumberOfContiguousRows(0);
  SetNumberOfLongColumnGroups(1);
  // A null array stores 100 zeros, so the count is 1 while entry 0 stays 0 until a setter or
  // SetAllParameters fills it.
  SetLongColumnGroupSizes(nullptr, 0);
  SetNested(0);
  SetNumberOfNestedGroups(1);
  SetNestedGroupSizes(nullptr, 0);
  SetFactorial(0);
  SetNumberOfFactors(1);
  SetFactorLevels(nullptr, 0);
  SetSpatial(0);
  SetSpatialType(0);
  SetSpatialDecayFactor(0.5);
  SetSpatSolMethod(3);
  SetSolutionMethod(3);
  SetTwoStage(0);
  SetSeed_annealing(444);
  SetSeed_randomization(1);
  SetRandomisedDesign(1);
  SetNumberOfRandomisations(1);
  SetLevelsFileUsed(0);
  SetDesignLevelsInputFile("levels.dat");
  SetNumberOfLocations(0);
  SetUnitsPerLocation(0);
  SetUnitsperBlock(0.0);
  SetBlocksizeReplicatedTreatments(0);
  SetWeightsRow(1.0);
  SetWeightsColumn(1.0);
  SetWeightsRowColumn(0.1);
  SetWeightsMainFactorial(1.0);
  SetWeightsIntFactorial(0.25);
}

DesignInfo::~DesignInfo() = default;

void DesignInfo::SetDesignType(int value) {
  DesignType = value;
  m_bBlockDesign = value == 0;
}

bool DesignInfo::SetDesignLevelsInputFile(const char* path) { return CopyFileName(DesignLevelsInputFile, path); }

bool DesignInfo::SetDesignLogFile(const char* path) { return CopyFileName(DesignLogFile, path); }

int DesignInfo::GetStatus() {
  const int own = QELCore::GetStatus();
  return own != kStatusOk ? own : m_Results.GetStatus();
}

unsigned DesignInfo::GetErrorText(char* buffer, unsigned size) {
  const bool resultsError = m_Results.GetStatus() != kStatusOk;
  if (size == 0) {
    const unsigned own = QELCore::GetErrorText(buffer, 0);
    return own + (resultsError ? m_Results.GetErrorText(nullptr, 0) : 0);
  }
  // The count leaves out the terminator, so the results' text starts on top of it and both read as
  // one string. With no room left after the first text, the second is not asked for.
  const unsigned copied = QELCore::GetErrorText(buffer, size);
  if (!resultsError || size <= copied) return copied;
  return copied + m_Results.GetErrorText(buffer + copied, size - copied);
}

void DesignInfo::SetAllParameters(int blockDesign, int resolvable, int treatments, int blocks, int plots, int rows,
                                  int columns, int replicates, int twoStage, int alpha, int cyclic, int spatial,
                                  int spatialType, double spatialDecayFactor, int latinizedBlocks, int latinizedRows,
                                  int latinizedColumns, int replicateGroups, const int* replicateGroupSizes,
                                  int treatmentFactors, const int* factorLevels, int treatmentGroups,
                                  const int* treatmentGroupSizes, int seedAnnealing, int seedRandomization,
                                  int numberOfLocations, int unitsPerLocation, double unitsPerBlock,
                                  int blocksizeReplicatedTreatments) {
  m_bBlockDesign = blockDesign;
  Resolvable = resolvable;
  if (treatments != 0) NumberTreatments = treatments;  // a negative count is refused (3)
  iBlocks = blocks;
  iPlots = plots;
  iRows = rows;
  iColumns = columns;
  iReplicates = replicates;
  TwoStage = twoStage;
  SpatialDecayFactor = spatialDecayFactor;
  bAlpha = alpha;
  bCyclic = cyclic;
  bSpatial = spatial;
  SpatialType = spatialType;
  iLatinizedBlocks = latinizedBlocks;
  NumberOfContiguousRows = latinizedRows;
  NumberOfContiguousColumns = latinizedColumns;
  // A negative count is kept for validation to refuse (15, 16, 18); 0 and 1
  // leave the record's single group or factor.
  if (replicateGroups > 1 || replicateGroups < 0) NumberOfLongColumnGroups = replicateGroups;
  if (treatmentFactors > 1 || treatmentFactors < 0) NumberOfFactors = treatmentFactors;
  if (treatmentGroups > 1 || treatmentGroups < 0) NumberOfNestedGroups = treatmentGroups;
  if (seedRandomization > 0) Seed_randomization = seedRandomization;
  if (seedAnnealing > 0) Seed_annealing = seedAnnealing;
  if (numberOfLocations > 0) NumberOfLocations = numberOfLocations;
  UnitsPerLocation = unitsPerLocation;
  UnitsperBlock = unitsPerBlock;
  BlocksizeReplicatedTreatments = blocksizeReplicatedTreatments;
  Replications = replicates;
  // Depends on Resolvable set above: a non-resolvable request with 3 replicates stores
  // Replications 3 but Replicates 1, and the default group size below follows the 1.
  Replicates = Resolvable == NONRESOLVABLE ? 1 : replicates;

  LongColumnGroupSizes[0] = Replicates;
  // The array is read only for a count above 1, so a negative count never reaches the copy. With 3
  // replicates in groups of 1 and 2, entry 0 goes from 3 to 1 and entry 1 becomes 2.
  if (replicateGroupSizes != nullptr && NumberOfLongColumnGroups > 1)
    SetLongColumnGroupSizes(replicateGroupSizes, NumberOfLongColumnGroups);
  FactorLevels[0] = NumberTreatments;
  Factorial = 0;
  // Both the array and a count above 1 are needed; otherwise Factorial stays 0 and entry 0 holds
  // the number of treatments, as for a single factor.
  if (factorLevels != nullptr && NumberOfFactors > 1) {
    Factorial = 1;
    SetFactorLevels(factorLevels, NumberOfFactors);
  }
  NestedGroupSizes[0] = NumberTreatments;
  Nested = 0;
  if (treatmentGroupSizes != nullptr && NumberOfNestedGroups > 1) {
    Nested = 1;
    SetNestedGroupSizes(treatmentGroupSizes, NumberOfNestedGroups);
  }
}

}  // namespace QEL
