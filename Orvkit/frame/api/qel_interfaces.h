/*
 * Lets a host set a design's parameters, read its results and follow its errors through abstract
 * classes alone. IDesignInfo is the hub: GetResults and GetUserEnv lead to the other two objects,
 * and all three offer GetCommon. IResults can point back through its design-info link, hence the
 * forward declaration between them. The order of the virtual methods fixes the vtable layout, so
 * inserting or reordering them breaks hosts built against the earlier order.
 */
#pragma once
// The exported abstract interfaces of the design library. Each is implemented
// by one class on the common base QELCore; hosts reach an object's status,
// errors and messages through GetCommon.
#include <cstdint>

#include "frame/records/plot_label_table.h"
#include "frame/records/qel_enums.h"
#include "platform/export.h"

namespace QEL {

// In QELCore the status and both streams belong to one object, while the log flags and the report
// mode are library-wide: setting them through one object changes them for all.
class ORV_EXPORT ICommon {
 public:
  virtual ~ICommon();
  // The attribute has the compiler check the arguments against format. It counts the hidden this
  // as 1, so format is 3 and the first extra argument 4. In QELCore, true means that number is not
  // 800.
  virtual bool RecordError(int number, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
  virtual int GetStatus() = 0;
  // In QELCore this also discards the recorded error text, so read that first.
  virtual void ResetStatus() = 0;
  // Call with size 0 to learn how much room to offer, then again with a buffer. In QELCore that
  // second call clears the text and the status, even if the buffer was too short.
  virtual unsigned GetErrorText(char* buffer, unsigned size) = 0;
  virtual void ClearMessages() = 0;
  // Takes the same size query, but reading leaves the messages in place until ClearMessages.
  virtual unsigned GetMessages(char* buffer, unsigned size) = 0;
  // QELCore ends each message with CR LF itself, so format needs no line end.
  virtual void AppendMessage(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // Options add up in QELCore: eLogConsole and then eLogReserved leaves both on until eLogOff.
  virtual void SetLogOption(ELogOption option) = 0;
  virtual EReportMode GetReportMode() = 0;
  virtual void SetReportMode(EReportMode mode) = 0;
  virtual bool IsDebuggerEchoOn() = 0;
  virtual bool IsConsoleEchoOn() = 0;
  virtual bool IsLogReservedFlagOn() = 0;
};

class ORV_EXPORT IUserEnv {
 public:
  virtual ~IUserEnv();
  virtual ICommon* GetCommon() = 0;
  virtual void SetInteractiveMode(int value) = 0;
  virtual void SetShowProgress(int value) = 0;
  virtual void SetTimeStage1(double minutes) = 0;
  virtual void SetTimeStage2(double minutes) = 0;
  virtual void SetTimeSpatial(double minutes) = 0;
  virtual int GetInteractiveMode() = 0;
  virtual int GetShowProgress() = 0;
  virtual double GetTimeStage1() = 0;
  virtual double GetTimeStage2() = 0;
  virtual double GetTimeSpatial() = 0;
};

class IDesignInfo;

// Rows of the concurrence table [2][200] and of the treatment randomisation [100][500].
using ConcurrenceRows = int (*)[200];
using ConstConcurrenceRows = const int (*)[200];
using RandomisationRows = int (*)[500];
using ConstRandomisationRows = const int (*)[500];

// The array getters return bare pointers without a length, so a reader must know the size of each
// array from elsewhere.
class ORV_EXPORT IResults {
 public:
  virtual ~IResults();
  virtual ICommon* GetCommon() = 0;
  virtual bool IsDesignFound() = 0;
  virtual double* GetFactorialEfficiencyFactors() = 0;
  virtual double* GetFactorialUpperBounds() = 0;
  virtual ConcurrenceRows GetConcurrenceCounts() = 0;
  virtual double* GetEfficiencyFactors() = 0;
  virtual double* GetUpperBounds() = 0;
  virtual double* GetStratumCriteria() = 0;
  virtual RandomisationRows GetTreatmentRandomisation() = 0;
  virtual int* GetReplicateRandomisation() = 0;
  // Copy-ins read the field's full size from source; a null source zeroes the field.
  virtual bool SetFactorialEfficiencyFactors(const double* source) = 0;
  virtual bool SetFactorialUpperBounds(const double* source) = 0;
  // The source must hold the whole table, 2 * 200 = 400 ints, even if few are in use.
  virtual bool SetConcurrenceCounts(ConstConcurrenceRows source) = 0;
  virtual bool SetEfficiencyFactors(const double* source) = 0;
  virtual bool SetUpperBounds(const double* source) = 0;
  virtual bool SetStratumCriteria(const double* source) = 0;
  // Reads 100 * 500 = 50000 ints, so a smaller array would be read past its end.
  virtual bool SetTreatmentRandomisation(ConstRandomisationRows source) = 0;
  virtual bool SetReplicateRandomisation(const int* source) = 0;
  virtual PlotLabelTable AllocatePlotLabels(IDesignInfo* designInfo) = 0;
  virtual int BuildFactorColumns() = 0;
  virtual void SetDesignInfoLink(IDesignInfo* designInfo) = 0;
  virtual IDesignInfo* GetDesignInfoLink() = 0;
  virtual void SetNumberOfTreatmentValues(int count) = 0;
  virtual int GetNumberOfTreatmentValues() = 0;
  virtual void SetTreatmentFactor(int* column) = 0;
  virtual int* GetTreatmentFactor() = 0;
  // The labels, like the result columns, sit in keyed buffers that the next design call frees;
  // copy what must outlast it.
  virtual PlotLabelTable GetPlotLabels() = 0;
  virtual void SetNumberOfPlots(int count) = 0;
  virtual int GetNumberOfPlots() = 0;
  virtual void SetReplicateFactor(int* column) = 0;
  virtual void SetBlockFactor(int* column) = 0;
  virtual void SetPlotFactor(int* column) = 0;
  virtual void SetRowFactor(int* column) = 0;
  virtual void SetColumnFactor(int* column) = 0;
  virtual int* GetReplicateFactor() = 0;
  virtual int* GetBlockFactor() = 0;
  virtual int* GetPlotFactor() = 0;
  virtual int* GetRowFactor() = 0;
  virtual int* GetColumnFactor() = 0;
  virtual void ResetResults() = 0;
};

class ORV_EXPORT IDesignInfo {
 public:
  virtual ~IDesignInfo();
  virtual ICommon* GetCommon() = 0;
  virtual int64_t GetHandle() = 0;
  virtual IResults* GetResults() = 0;
  virtual IUserEnv* GetUserEnv() = 0;
  virtual bool ValidateParameters() = 0;
  virtual int GetPlotCount() = 0;
  virtual void SetPlotCount(int count) = 0;
  virtual bool IsBlockDesign() = 0;

  virtual int GetBlocksizeReplicatedTreatments() = 0;
  virtual int GetBlocksPerReplicate() = 0;
  virtual int GetBlockSize() = 0;
  virtual int GetDesignType() = 0;
  virtual bool IsContiguous_by_columns() = 0;
  virtual bool IsContiguous_by_rows() = 0;
  virtual char* GetDesignLevelsInputFile() = 0;
  virtual char* GetDesignLogFile() = 0;
  virtual bool IsFactorial() = 0;
  virtual int* GetFactorLevels() = 0;
  virtual int GetNumberOfContiguousColumns() = 0;
  virtual int GetNumberOfContiguousRows() = 0;
  virtual bool IsLevelsFileUsed() = 0;
  virtual bool IsNested() = 0;
  virtual int* GetNestedGroupSizes() = 0;
  virtual int GetNumberOfLocations() = 0;
  virtual int GetNumberOfNestedGroups() = 0;
  virtual int GetNumberOfRandomisations() = 0;
  virtual bool IsRandomisedDesign() = 0;
  virtual int GetReplicates() = 0;
  virtual int GetNumberOfLongColumnGroups() = 0;
  virtual int* GetLongColumnGroupSizes() = 0;
  // Not the same setting as GetReplicates, despite the name; each has its own setter.
  virtual int GetReplications() = 0;
  virtual int GetResolvable() = 0;
  virtual int32_t GetSeed_annealing() = 0;
  virtual int32_t GetSeed_randomization() = 0;
  virtual int GetSolutionMethod() = 0;
  virtual double GetSpatialDecayFactor() = 0;
  virtual bool IsSpatial() = 0;
  virtual int GetSpatSolMethod() = 0;
  virtual int GetSpatialType() = 0;
  virtual int GetNumberTreatments() = 0;
  virtual int GetNumberOfFactors() = 0;
  virtual int GetTwoStage() = 0;
  virtual bool IsTwoStage() = 0;
  // A double, unlike GetUnitsPerLocation: holding it in an int would turn 2.5 into 2.
  virtual double GetUnitsperBlock() = 0;
  virtual int GetUnitsPerLocation() = 0;
  virtual double GetWeightsRow() = 0;
  virtual double GetWeightsRowColumn() = 0;
  virtual double GetWeightsColumn() = 0;
  virtual double GetWeightsIntFactorial() = 0;
  virtual double GetWeightsMainFactorial() = 0;

  // The (0/1) setters store 1 only for the value 1.
  virtual void SetBlocksizeReplicatedTreatments(int value) = 0;
  virtual void SetBlocksPerReplicate(int value) = 0;
  virtual void SetBlockSize(int value) = 0;
  virtual void SetDesignType(int value) = 0;
  // Takes an int although the getter returns bool; passing 2 to mean true does not store 1.
  virtual void SetContiguous_by_columns(int value) = 0;
  virtual void SetContiguous_by_rows(int value) = 0;
  // False (field unchanged) for a null name or one of MAXFILE characters or more.
  virtual bool SetDesignLevelsInputFile(const char* path) = 0;
  // The longest name accepted has MAXFILE - 1 characters. Check the result: after false the
  // earlier name is still in force.
  virtual bool SetDesignLogFile(const char* path) = 0;
  virtual void SetFactorial(int value) = 0;
  // Carries no count, so the callee cannot tell how long values is; the overload below states it.
  // The nested-group and long-column-group setters come in the same two forms.
  virtual void SetFactorLevels(const int* values) = 0;
  virtual int SetFactorLevels(const int* values, int count) = 0;
  virtual void SetNumberOfContiguousColumns(int value) = 0;
  virtual void SetNumberOfContiguousRows(int value) = 0;
  virtual void SetLevelsFileUsed(int value) = 0;
  virtual void SetNested(int value) = 0;
  virtual void SetNestedGroupSizes(const int* values) = 0;
  virtual int SetNestedGroupSizes(const int* values, int count) = 0;
  virtual void SetNumberOfLocations(int value) = 0;
  virtual void SetNumberOfNestedGroups(int value) = 0;
  virtual void SetNumberOfRandomisations(int value) = 0;
  virtual void SetRandomisedDesign(int value) = 0;
  virtual void SetReplicates(int value) = 0;
  virtual void SetNumberOfLongColumnGroups(int value) = 0;
  virtual void SetLongColumnGroupSizes(const int* values) = 0;
  virtual int SetLongColumnGroupSizes(const int* values, int count) = 0;
  virtual void SetReplications(int value) = 0;
  virtual void SetResolvable(int value) = 0;
  virtual void SetSeed_annealing(int32_t value) = 0;
  virtual void SetSeed_randomization(int32_t value) = 0;
  virtual void SetSolutionMethod(int value) = 0;
  virtual void SetSpatialDecayFactor(double value) = 0;
  virtual void SetSpatial(int value) = 0;
  virtual void SetSpatSolMethod(int value) = 0;
  virtual void SetSpatialType(int value) = 0;
  virtual void SetNumberTreatments(int value) = 0;
  virtual void SetNumberOfFactors(int value) = 0;
  virtual void SetTwoStage(int value) = 0;
  virtual void SetUnitsPerLocation(int value) = 0;
  virtual void SetUnitsperBlock(double value) = 0;
  virtual void SetWeightsColumn(double value) = 0;
  virtual void SetWeightsRow(double value) = 0;
  virtual void SetWeightsRowColumn(double value) = 0;
  virtual void SetWeightsIntFactorial(double value) = 0;
  virtual void SetWeightsMainFactorial(double value) = 0;
  // Takes a real bool, unlike the int flag setters above, and has no matching getter in this
  // interface.
  virtual void SetWeightsGiven(bool value) = 0;
  virtual int GetStatus() = 0;
  virtual void DumpParameters() = 0;
};

}  // namespace QEL
