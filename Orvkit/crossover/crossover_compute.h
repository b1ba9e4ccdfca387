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
#include <string>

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
// that found a design and wrote its report, why the report was not written
// after a run that found a design without it (a ReportFile that cannot be
// written is found after the check and before the search: the warning
// CrossoverFileRefusal's text and "; the design is searched without it",
// caption "Warning"; one that fails after the search gives
// kReportNotWritten and the file's name, beside the report writer's own
// warning), or the reason when nothing was found (with the box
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

// Why a file written after the search (the report, a host's output file)
// cannot be written at path, found before the search without leaving a trace
// (ProbeAppend: an existing file is opened for writing and closed unchanged,
// otherwise a probe file is created in its folder and removed at once):
// "<what> <path> cannot be created in the folder <folder>: <reason>" or
// "<what> <path> cannot be opened for writing: <reason>", the reason the
// system's (strerror); empty when it can be written.
std::string CrossoverFileRefusal(const char* what, const char* path);

// The start of errorText after a found design whose report failed after the search.
constexpr char kReportNotWritten[] = "The report was not written: ";

// The text of a run that found a design, and of one that found none without
// a reason of its own (the start never connected).
constexpr char kValidCrossoverParameters[] = "Valid design parameters";
constexpr char kNoCrossoverDesign[] =
    "no design generated: the search ended before it recorded a design (a start design that could "
    "not be made connected within the time limit); check the design parameters";

}  // namespace orv
