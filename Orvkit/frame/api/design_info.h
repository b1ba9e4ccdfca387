/*
 * Declares the object through which a caller describes a design, has it checked and reads back the
 * outcome. It is the parameter record itself by inheritance, so the accessors work on the record's
 * fields with no copy in between. Raw request values wait in separate members until
 * ValidateParameters maps them, which is why getters such as GetBlockSize still show the old value
 * after SetAllParameters. The results and the run options are members, so pointers handed out to
 * them last only as long as the object.
 */
#pragma once
// The API object around the parameter record: getters and setters of every
// field, the raw values of the export arguments that validation maps into the
// record, the embedded results and run options, and the bulk setter taking
// the argument list of the Orvane export.
#include <cstdint>

#include "frame/records/design_parameters.h"
#include "frame/api/qel_core.h"
#include "frame/api/qel_interfaces.h"
#include "frame/api/results.h"
#include "frame/api/user_env_core.h"

// Copies the first min(count, 100) values (none when values is null; a
// negative count takes none) and zeroes the rest of the 100; returns the
// number taken.
int CopyIntArray(int (&destination)[100], const int* values, int count);

namespace QEL {

// The three bases divide the work: DesignParameters holds the fields, IDesignInfo is the virtual
// interface callers use, and QELCore supplies the status and error text that the overrides below
// extend with those of the results.
class DesignInfo : public DesignParameters, public IDesignInfo, public QELCore {
 public:
  DesignInfo();
  ~DesignInfo() override;

  // Calls through this pointer reach the overrides of GetStatus and GetErrorText below, so an
  // error held only by the results is seen there too.
  ICommon* GetCommon() override { return m_pCommon; }
  // The handle is the object's address widened to 64 bits; it carries no ownership and means
  // nothing once the object is destroyed.
  int64_t GetHandle() override { return static_cast<int64_t>(reinterpret_cast<intptr_t>(this)); }
  IResults* GetResults() override { return &m_Results; }
  IUserEnv* GetUserEnv() override { return &m_UserEnv; }
  // The parameter check: checks the raw request values, maps them into the
  // record and allocates the plot-label table (defined with the check).
  bool ValidateParameters() override;
  int GetPlotCount() override { return m_nPlots; }
  void SetPlotCount(int count) override { m_nPlots = count; }
  // Reads the record's type, not m_bBlockDesign: SetAllParameters writes the flag but leaves the
  // type alone, so the two may differ until validation.
  bool IsBlockDesign() override { return DesignType != 1; }

  int GetBlocksizeReplicatedTreatments() override { return BlocksizeReplicatedTreatments; }
  int GetBlocksPerReplicate() override { return BlocksPerReplicate; }
  int GetBlockSize() override { return BlockSize; }
  int GetDesignType() override { return DesignType; }
  bool IsContiguous_by_columns() override { return Contiguous_by_columns == 1; }
  bool IsContiguous_by_rows() override { return Contiguous_by_rows == 1; }
  char* GetDesignLevelsInputFile() override { return DesignLevelsInputFile; }
  char* GetDesignLogFile() override { return DesignLogFile; }
  bool IsFactorial() override { return Factorial == 1; }
  // Hands out the record's own table of 100 entries; a write through the pointer changes the
  // design.
  int* GetFactorLevels() override { return FactorLevels; }
  int GetNumberOfContiguousColumns() override { return NumberOfContiguousColumns; }
  int GetNumberOfContiguousRows() override { return NumberOfContiguousRows; }
  bool IsLevelsFileUsed() override { return LevelsFileUsed == 1; }
  bool IsNested() override { return Nested == 1; }
  int* GetNestedGroupSizes() override { return NestedGroupSizes; }
  int GetNumberOfLocations() override { return NumberOfLocations; }
  int GetNumberOfNestedGroups() override { return NumberOfNestedGroups; }
  int GetNumberOfRandomisations() override { return NumberOfRandomisations; }
  bool IsRandomisedDesign() override { return RandomisedDesign == 1; }
  // For a non-resolvable request made through SetAllParameters this is 1, while GetReplications
  // gives the requested number.
  int GetReplicates() override { return Replicates; }
  int GetNumberOfLongColumnGroups() override { return NumberOfLongColumnGroups; }
  int* GetLongColumnGroupSizes() override { return LongColumnGroupSizes; }
  int GetReplications() override { return Replications; }
  int GetResolvable() override { return Resolvable; }
  int32_t GetSeed_annealing() override { return Seed_annealing; }
  int32_t GetSeed_randomization() override { return Seed_randomization; }
  int GetSolutionMethod() override { return SolutionMethod; }
  double GetSpatialDecayFactor() override { return SpatialDecayFactor; }
  // The raw export value, not the Spatial field.
  bool IsSpatial() override { return bSpatial == 1; }
  int GetSpatSolMethod() override { return SpatSolMethod; }
  int GetSpatialType() override { return SpatialType; }
  int GetNumberTreatments() override { return NumberTreatments; }
  int GetNumberOfFactors() override { return NumberOfFactors; }
  int GetTwoStage() override { return TwoStage; }
  // True for 1 alone: SetTwoStage keeps any value, so 2 reads back as 2 but gives false here.
  bool IsTwoStage() override { return TwoStage == 1; }
  double GetUnitsperBlock() override { return UnitsperBlock; }
  int GetUnitsPerLocation() override { return UnitsPerLocation; }
  double GetWeightsRow() override { return WeightsRow; }
  double GetWeightsRowColumn() override { return WeightsRowColumn; }
  double GetWeightsColumn() override { return WeightsColumn; }
  double GetWeightsIntFactorial() override { return WeightsIntFactorial; }
  double GetWeightsMainFactorial() override { return WeightsMainFactorial; }

  void SetBlocksizeReplicatedTreatments(int value) override { BlocksizeReplicatedTreatments = value; }
  void SetBlocksPerReplicate(int value) override { BlocksPerReplicate = value; }
  void SetBlockSize(int value) override { BlockSize = value; }
  // Also sets m_bBlockDesign, to 1 for type 0 and to 0 otherwise.
  void SetDesignType(int value) override;
  // Flag setters of this form store 0 or 1: just the value 1 turns the flag on, and 2 or -1 turn
  // it off.
  void SetContiguous_by_columns(int value) override { Contiguous_by_columns = value == 1; }
  void SetContiguous_by_rows(int value) override { Contiguous_by_rows = value == 1; }
  // False means the path was null or too long and the previous name is still stored.
  bool SetDesignLevelsInputFile(const char* path) override;
  bool SetDesignLogFile(const char* path) override;
  void SetFactorial(int value) override { Factorial = value == 1; }
  // Takes no count and reads MAXF values, capped at 100, so the caller's array must hold that
  // many; for a shorter one use the overload with a count. Null clears the table.
  void SetFactorLevels(const int* values) override { CopyIntArray(FactorLevels, values, MAXF); }
  // Stores the values only; NumberOfFactors and Factorial are set separately. For a positive
  // count, a smaller result shows that values were dropped: 120 gives 100.
  int SetFactorLevels(const int* values, int count) override { return CopyIntArray(FactorLevels, values, count); }
  void SetNumberOfContiguousColumns(int value) override { NumberOfContiguousColumns = value; }
  void SetNumberOfContiguousRows(int value) override { NumberOfContiguousRows = value; }
  void SetLevelsFileUsed(int value) override { LevelsFileUsed = value == 1; }
  void SetNested(int value) override { Nested = value == 1; }
  void SetNestedGroupSizes(const int* values) override { CopyIntArray(NestedGroupSizes, values, MAXG); }
  int SetNestedGroupSizes(const int* values, int count) override {
    return CopyIntArray(NestedGroupSizes, values, count);
  }
  void SetNumberOfLocations(int value) override { NumberOfLocations = value; }
  void SetNumberOfNestedGroups(int value) override { NumberOfNestedGroups = value; }
  void SetNumberOfRandomisations(int value) override { NumberOfRandomisations = value; }
  void SetRandomisedDesign(int value) override { RandomisedDesign = value == 1; }
  void SetReplicates(int value) override { Replicates = value; }
  void SetNumberOfLongColumnGroups(int value) override { NumberOfLongColumnGroups = value; }
  void SetLongColumnGroupSizes(const int* values) override { CopyIntArray(LongColumnGroupSizes, values, MAXL); }
  int SetLongColumnGroupSizes(const int* values, int count) override {
    return CopyIntArray(LongColumnGroupSizes, values, count);
  }
  void SetReplications(int value) override { Replications = value; }
  void SetResolvable(int value) override { Resolvable = value; }
  void SetSeed_annealing(int32_t value) override { Seed_annealing = value; }
  void SetSeed_randomization(int32_t value) override { Seed_randomization = value; }
  void SetSolutionMethod(int value) override { SolutionMethod = value; }
  void SetSpatialDecayFactor(double value) override { SpatialDecayFactor = value; }
  // Changes the record's field alone; IsSpatial reads bSpatial, so its answer does not follow this
  // call.
  void SetSpatial(int value) override { Spatial = value == 1; }
  void SetSpatSolMethod(int value) override { SpatSolMethod = value; }
  void SetSpatialType(int value) override { SpatialType = value; }
  void SetNumberTreatments(int value) override { NumberTreatments = value; }
  void SetNumberOfFactors(int value) override { NumberOfFactors = value; }
  void SetTwoStage(int value) override { TwoStage = value; }
  void SetUnitsPerLocation(int value) override { UnitsPerLocation = value; }
  void SetUnitsperBlock(double value) override { UnitsperBlock = value; }
  void SetWeightsColumn(double value) override { WeightsColumn = value; }
  void SetWeightsRow(double value) override { WeightsRow = value; }
  void SetWeightsRowColumn(double value) override { WeightsRowColumn = value; }
  void SetWeightsIntFactorial(double value) override { WeightsIntFactorial = value; }
  void SetWeightsMainFactorial(double value) override { WeightsMainFactorial = value; }
  // The weight setters do not touch this flag, so it has to be raised as a separate step when
  // weights are supplied.
  void SetWeightsGiven(bool value) override { m_bWeightsGiven = value; }
  // The own status when it is not 800, else the results' status.
  int GetStatus() override;
  void DumpParameters() override { DumpDesignParameters(*this); }

  // The own error text, then the results' text. A length query (size 0)
  // returns enough room for both; a copy returns the count copied.
  unsigned GetErrorText(char* buffer, unsigned size) override;

  // The arguments of the Orvane export (block-design flag already 0/1).
  void SetAllParameters(int blockDesign, int resolvable, int treatments, int blocks, int plots, int rows,
                        int columns, int replicates, int twoStage, int alpha, int cyclic, int spatial,
                        int spatialType, double spatialDecayFactor, int latinizedBlocks, int latinizedRows,
                        int latinizedColumns, int replicateGroups, const int* replicateGroupSizes,
                        int treatmentFactors, const int* factorLevels, int treatmentGroups,
                        const int* treatmentGroupSizes, int seedAnnealing, int seedRandomization,
                        int numberOfLocations, int unitsPerLocation, double unitsPerBlock,
                        int blocksizeReplicatedTreatments);

  // The record alone, as the driver copies it.
  DesignParameters& Parameters() { return *this; }
  Results& ResultsObject() { return m_Results; }
  UserEnvCore& UserEnvObject() { return m_UserEnv; }

  // Starts at 0; SetPlotCount writes it directly and leaves m_pPlotLabels as it is.
  int m_nPlots;
  Results m_Results;
  UserEnvCore m_UserEnv;
  // Null until the parameter check allocates it.
  PlotLabelTable m_pPlotLabels;
  // From here to iColumns the members hold export arguments as given; writing them leaves
  // BlockSize, BlocksPerReplicate and the contiguity flags unchanged until validation.
  int bAlpha;
  int bCyclic;
  int bSpatial;
  int iLatinizedBlocks;
  int iBlocks;
  int iPlots;
  int iRows;
  int iColumns;
  // Taken from the export argument as it stands or derived from the type by SetDesignType,
  // whichever is called last.
  int m_bBlockDesign;
  // Keeps the requested replicate number even when Replicates is forced to 1; starts at 2, unlike
  // the record's Replicates of 1.
  int iReplicates;
  bool m_bWeightsGiven;
};

}  // namespace QEL
