#pragma once
// The writer of a successful run's output: appends the design log and, for
// each randomisation, the randomisation record and the randomised design as a
// table of treatment labels to DesignLogFile; fills the plot labels and the
// randomisation tables of g_DesignResults.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/output/design_output_writer.h"
#include "frame/records/design_parameters.h"
#include "frame/records/design_table.h"

namespace orv {

class DesignWriter {
 public:
  explicit DesignWriter(const DesignParameters& parameters);

  // Writes the log and the listings and fills plotLabels
  // [randomisation][replicate][row][column] (labels of NumberOfFactors x 4 + 2
  // characters; null for none). False, with "Cannot find file %s" on standard
  // output and in g_MessageBuffer, when DesignLogFile cannot be opened, and
  // with "Cannot write file %s" when it cannot be written whole (a full disk;
  // what was appended is then taken back where the file allows it). A
  // host's interrupt ends the writing: false, nothing appended, the interrupt
  // left pending and kWritingInterrupted in g_MessageBuffer; one during the
  // log's recount of the efficiency factor is taken there and ends only the
  // recount (the log gives the search's figure). A failed
  // allocation throws std::bad_alloc, also with nothing appended.
  bool WriteRandomisedDesign(char***** plotLabels);

  // The design log of the writer's copy, appended to the output text.
  void WriteDesignLog(int v);

  const DesignParameters& Parameters() const { return p_; }

 private:
  void Normalise();
  void CopyOutputDesign();
  void ReadLevelsFlag();
  void PrepareListing();
  std::string DefaultLabel(int t) const;
  // The output of randomisation a: its header, the labels, the drawn orders
  // (when randomised), the table, the next seed, the plot labels.
  void WriteRandomisation(int a, char***** plotLabels);
  bool AppendToLog() const;
  void LoadLevelLabels();  // the level names file's labels, when it is used
  void RandomiseDesign();  // seed line, treatment, replicate and position orders
  void RandomiseTreatments();
  void FactorialRandomisation();
  void WriteTreatmentRandomisation();
  void RandomiseReplicates();
  void RandomisePositions();
  void WriteListing();
  void FillPlotLabels(int a, char***** plotLabels) const;

  // Printed replicates at which a long column group starts, in drawn order,
  // and the drawn position of the group that holds printed replicate r.
  bool StartsLongColumnGroup(int r) const;
  int LongColumnGroupPosition(int r) const;
  // The label shown at printed replicate r, row i, column c; empty plots
  // (no real treatment) give false.
  bool PlotLabel(int r, int i, int c, std::string* label) const;
  int LabelWidth() const { return p_.NumberOfFactors * 4 + 1; }

  DesignParameters p_;
  int v_ = 0;
  DesignTable design_;
  std::string out_;
  std::string logPath_;
  std::string levelsPath_;
  int levelsFlag_ = 0;

  // Listing state of the current randomisation.
  int rows_ = 0, columns_ = 0, replicates_ = 0, plotsPerReplicate_ = 0;
  bool randomised_ = false;
  int highestReal_ = 0;
  std::vector<std::string> labels_;           // by printed treatment number - 1
  std::vector<int> treatmentMap_;             // design treatment -> printed number
  std::vector<int> replicateOrder_;           // printed -> design replicate (1-based)
  std::vector<std::vector<int>> columnOrder_; // [replicate][printed column]
  std::vector<std::vector<std::vector<int>>> rowOrder_;  // [replicate][column][printed row]
  std::vector<int> groupOrder_;               // drawn order of the long column groups
  std::vector<int> groupStarts_;              // printed replicate where each drawn group starts
  int largestGroupIndex_ = 0;
};

// The library's output writer for the driver: a DesignWriter on the driver's
// copy of the parameters; the failure text is the writer's message.
class ListingOutputWriter : public DesignOutputWriter {
 public:
  bool Write(const DesignParameters& parameters, PlotLabelTable labels,
             std::string& failureText) const override;
  // DesignLogFile can be appended to (platform/append_probe.h); otherwise
  // the text names the file, or the folder it would be created in, and the
  // system's reason.
  bool CanWrite(const DesignParameters& parameters, std::string& failureText) const override;
};

}  // namespace orv
