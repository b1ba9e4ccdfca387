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

// The reason given when the search ran but no design met the subject and
// period balance bounds.
constexpr char kNoBalancedDesign[] = "no design met the subject and period balance within the time limit";

// Returns 1 when a design was found. errorText (errorCapacity bytes, cut and
// terminated) receives in every case a text: the refusal of the check (the
// box "Invalid design parameters: ..." with the caption "Fatal error" shown
// through the gate, no window opened), "Valid design parameters" after a run
// that found a design, or the reason when nothing was found (with the box
// "Check design parameters", caption "No design generated"; results and labels
// are then left untouched and no report is written): kNoBalancedDesign when
// the search ran from a connected start but no design met the balance bounds,
// "no design generated: " and what was wrong with the start-design file of
// the fixed periods (StartDesignFailure) when it gave no start design,
// "The time limit ran out before a first design was recorded" when the set-up
// outlasted the limit, else the search's own reason, else
// kNoCrossoverDesign. options.fTimeStage1 is the search's time limit in minutes.
int ComputeCrossoverDesign(void* parent, RunOptions options, CrossoverParameters parameters,
                           DesignLabels labels, CrossoverResults* results, char* errorText,
                           size_t errorCapacity);

// The text of a run that found a design, and of one that found none without
// a reason of its own (the start never connected).
constexpr char kValidCrossoverParameters[] = "Valid design parameters";
constexpr char kNoCrossoverDesign[] =
    "no design generated: the search ended before it recorded a design (a start design that could "
    "not be made connected within the time limit); check the design parameters";

}  // namespace orv
