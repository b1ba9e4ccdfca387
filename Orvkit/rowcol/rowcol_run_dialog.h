#pragma once
// Run window of non-resolvable row-column designs: p = BlockSize rows by
// c = BlocksPerReplicate columns holding v treatments r = Replications times.
// Alone it is stage 1 and starts from a random array; as the second stage
// after a block design it takes that design from g_OutputDesign (block j
// becomes column j) and exchanges only within columns, so every column keeps
// its treatments and only the rows are optimised.
//
// The search minimises the moments of the scaled row-column concurrences
// (plus the nested groups' criterion) and records by the exact efficiency
// factors of the row-column, column and row strata.
#include "frame/window/run_dialog.h"
#include "rowcol/rowcol_search.h"

class CNONRESTR2ROWCOLRunDialog : public CRunDialog {
 public:
  explicit CNONRESTR2ROWCOLRunDialog(void* parent = nullptr);

  // The search, then the title with the parameters as the search left them.
  void ShowTitle() override;
  void RunDesign() override;

  // Copies the layout into replicate 0 of g_OutputDesign.
  virtual void StoreDesign(const orv::RowColumnSearch& search);

 private:
  struct Run;
  void GenerateDesign(bool copied, int** layout);
  // The record-best step: a design at least as good as the best (or, with
  // nested groups, at least as good in its nested value) is recorded.
  void AcceptBestDesign(Run& run, double value);
  void SetRowColumnTitle(int replications);
};
