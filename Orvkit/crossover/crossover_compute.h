#pragma once
// ComputeCrossoverDesign: the crossover generator's search entry. It checks a
// copy of the record, runs the search in a CXOverDialog and, when a design was
// found, hands back the results, writes the report to ReportFile and fills the
// caller's label table; the output design and the variance matrix are
// released after every run, found or not.
//
//   char error[256];
//   DesignLabels labels{cells, capacity};   // NumberOfPeriods x NumberOfSubjects cells
//   if (!ComputeCrossoverDesign(nullptr, options, record, labels, &results, error, sizeof error))
//     puts(error);
#include <cstddef>

#include "crossover/crossover_parameters.h"
#include "frame/records/run_options.h"

namespace orv {

// Returns 1 when a design was found. errorText (errorCapacity bytes, cut and
// terminated) receives in every case a text: the refusal of the check (the
// box "Invalid design parameters: ..." with the caption "Fatal error" shown
// through the gate, no window opened), or "Valid design parameters" after a
// run (with the box "Check design parameters", caption "No design
// generated", when nothing was found; results and labels are then left
// untouched and no report is written). options.fTimeStage1 is the search's
// time limit in minutes.
int ComputeCrossoverDesign(void* parent, RunOptions options, CrossoverParameters parameters,
                           DesignLabels labels, CrossoverResults* results, char* errorText,
                           size_t errorCapacity);

}  // namespace orv
