#pragma once
// The crossover generator's exports: plain C entry points a host reaches
// through dlopen/dlsym (the orvane program's crossover mode). They only copy
// their arguments into the library's own forms and are bounded by the sizes
// the caller gives; tables are flat, row after row, and treatments 0-based.
//
// Like every export they run on the caller's thread, must not be called
// concurrently, and leave the message gate as they find it.
#include <cstddef>

#include "crossover/crossover_parameters.h"
#include "platform/export.h"

extern "C" {

// The efficiency factors of a given design. design: periods rows of
// subjects treatments 0 .. t-1. efficiency[3]: the effect groups' factors.
// With record->FactorialTreatments set, main (factors x 3) and pairs
// (factors x factors x 3, [f][h][g] for f < h) receive the factorial
// efficiencies of the groups a search keeps (two under model 2, one under
// model 5; the other groups are not written) and may not be null; otherwise
// they are not used. The figures are those a search records for the design.
// Returns 1 when the design was evaluated (a singular design's zeros
// included), 0 when the arguments were refused, a work table could not be
// allocated or a host's close request (Orvane_requestClose) stopped the
// evaluation (efficiency zeroed, the reason in errorText, errorCapacity bytes,
// when it is not null; "Not enough memory to run this design" for the
// tables and for work tables past the memory cap, kEvaluationStopped's text
// for a stop).
ORV_EXPORT int Orvane_evaluateCrossover(const CrossoverParameters* record, int model, int t,
                                        int periods, int subjects, const int* design,
                                        double proportion, int placebos, double efficiency[3],
                                        int correlationModel, double correlationParameter,
                                        int factors, const int* levels, double* main,
                                        double* pairs, char* errorText, size_t errorCapacity);

// Checks a copy of the record as Orvane_computeCrossover checks it before
// its search (CheckCrossoverParameters, the cap on the work tables among its
// checks): 1 when it would search, 0 with the refusal in errorText
// (errorCapacity bytes, when it is not null). Nothing is shown and nothing
// is allocated for the design, so a host can check a request before it
// sizes its tables for it.
ORV_EXPORT int Orvane_checkCrossover(const CrossoverParameters* record, char* errorText,
                                     size_t errorCapacity);

// Whether a host's output file, written after an evaluation or a search,
// can be written at path: tried before the work as the report is
// (CrossoverFileRefusal), leaving nothing behind (a probe file is one of the
// pending files Orvane_removeTemporaryFiles removes). 1 when it can; 0 with
// "Output <path> cannot be created in the folder <folder>: <reason>" or
// "Output <path> cannot be opened for writing: <reason>" in errorText
// (errorCapacity bytes, when it is not null).
ORV_EXPORT int Orvane_tryCrossoverOutput(const char* path, char* errorText, size_t errorCapacity);

// Checks the record and searches a design in the crossover run window for
// at most timeLimitMinutes. On success (1) *results receives the results,
// the report is written to record->ReportFile, and labels (NumberOfPeriods x
// NumberOfSubjects cells of labelCapacity bytes) the treatment label of every
// cell; errorText (errorCapacity bytes) receives the refusal or the run's
// message in every case: "Valid design parameters" when the report was
// written too, else why it was not (ComputeCrossoverDesign). 0 when the
// check refused or no design was found.
ORV_EXPORT int Orvane_computeCrossover(void* parent, int interactiveMode, int showProgress,
                                       double timeLimitMinutes, const CrossoverParameters* record,
                                       char* labels, size_t labelCapacity,
                                       CrossoverResults* results, char* errorText,
                                       size_t errorCapacity);

}  // extern "C"
