#pragma once
// The results of a design object: the result record copied from the searches'
// work area, and the per-plot factor columns (replicate, plot, block, row,
// column, treatment) built from the plot-label table of the design listing.
// The label table and the columns are keyed buffers: they stay valid after the
// object is gone, until the next design call frees every keyed buffer.
#include "frame/records/design_results.h"
#include "frame/api/qel_core.h"
#include "frame/api/qel_interfaces.h"

// BuildFactorColumns could not get memory for its columns.
constexpr int kErrorColumnsOutOfMemory = kStatusOutOfMemory;

// Plots per randomisation as the label table and the factor columns are laid
// out: J replicates (locations) of K rows (positions) by B columns (blocks).
struct PlotLayout {
  int randomisations = 0;
  int replicates = 0;
  int rows = 0;
  int columns = 0;
};
PlotLayout PlotLayoutOf(QEL::IDesignInfo& info);

namespace QEL {

class Results : public DesignResults, public IResults, public QELCore {
 public:
  Results();

  ICommon* GetCommon() override { return m_pCommon; }
  bool IsDesignFound() override { return DesignFound; }
  double* GetFactorialEfficiencyFactors() override { return FactorialEfficiencyFactors; }
  double* GetFactorialUpperBounds() override { return FactorialUpperBounds; }
  ConcurrenceRows GetConcurrenceCounts() override { return ConcurrenceCounts; }
  double* GetEfficiencyFactors() override { return EfficiencyFactors; }
  double* GetUpperBounds() override { return UpperBounds; }
  double* GetStratumCriteria() override { return StratumCriteria; }
  RandomisationRows GetTreatmentRandomisation() override { return TreatmentRandomisation; }
  int* GetReplicateRandomisation() override { return ReplicateRandomisation; }
  bool SetFactorialEfficiencyFactors(const double* source) override;
  bool SetFactorialUpperBounds(const double* source) override;
  bool SetConcurrenceCounts(ConstConcurrenceRows source) override;
  bool SetEfficiencyFactors(const double* source) override;
  bool SetUpperBounds(const double* source) override;
  bool SetStratumCriteria(const double* source) override;
  bool SetTreatmentRandomisation(ConstRandomisationRows source) override;
  bool SetReplicateRandomisation(const int* source) override;
  PlotLabelTable AllocatePlotLabels(IDesignInfo* designInfo) override;
  int BuildFactorColumns() override;
  void SetDesignInfoLink(IDesignInfo* designInfo) override { DesignInfoLink = designInfo; }
  IDesignInfo* GetDesignInfoLink() override { return DesignInfoLink; }
  void SetNumberOfTreatmentValues(int count) override { NumberOfTreatmentValues = count; }
  int GetNumberOfTreatmentValues() override { return NumberOfTreatmentValues; }
  void SetTreatmentFactor(int* column) override { TreatmentFactor = column; }
  int* GetTreatmentFactor() override { return TreatmentFactor; }
  PlotLabelTable GetPlotLabels() override { return PlotLabels; }
  void SetNumberOfPlots(int count) override { NumberOfPlots = count; }
  int GetNumberOfPlots() override { return NumberOfPlots; }
  void SetReplicateFactor(int* column) override { ReplicateFactor = column; }
  void SetBlockFactor(int* column) override { BlockFactor = column; }
  void SetPlotFactor(int* column) override { PlotFactor = column; }
  void SetRowFactor(int* column) override { RowFactor = column; }
  void SetColumnFactor(int* column) override { ColumnFactor = column; }
  int* GetReplicateFactor() override { return ReplicateFactor; }
  int* GetBlockFactor() override { return BlockFactor; }
  int* GetPlotFactor() override { return PlotFactor; }
  int* GetRowFactor() override { return RowFactor; }
  int* GetColumnFactor() override { return ColumnFactor; }
  void ResetResults() override;

  void SetDesignFound(bool found) { DesignFound = found; }
  // Holds table; a different table held before is released first.
  void SetPlotLabels(PlotLabelTable table);
  // With a design info linked and a label table held: frees every keyed
  // buffer of the library, and forgets the table and the columns.
  void ReleaseResultBuffers();
  // The record part, for the block copy from the searches' work area.
  DesignResults& Record() { return *this; }

  int NumberOfPlots;
  int* ReplicateFactor;
  int* PlotFactor;
  int* BlockFactor;
  int* RowFactor;
  int* ColumnFactor;
  int NumberOfTreatmentValues;
  IDesignInfo* DesignInfoLink;
  PlotLabelTable PlotLabels;
  int* TreatmentFactor;
  bool DesignFound;
  int* ReplicateIndex;
  int* RowIndex;
  int* ColumnIndex;

 private:
  void ForgetColumns();
};

}  // namespace QEL
