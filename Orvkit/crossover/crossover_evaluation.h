#pragma once
// The window-less evaluation of a given crossover design
// (CrossoverParameters::EvaluateCrossoverDesign): the model of the arguments,
// the record's contrast weights, the residual and information matrices, the
// projector inverse, the ideal design and the efficiencies.
#include <string>

#include "crossover/crossover_parameters.h"
#include "frame/numeric/work_poll.h"

namespace orv {

// Why EvaluateCrossoverDesign refuses these arguments (every one would index
// outside its tables), or an empty text when they are fine: a model outside
// 0..8, a correlation model outside 0..3, t outside 1..50, fewer than 2
// periods or no subject, placebos outside 0..t-1 under model 5, factorial
// levels (F 1..100) that TreatmentFactorRefusal refuses, work tables past
// the memory cap (CrossoverMemoryRefusal), a design value outside 0..t-1.
// The texts name the record's fields and count from 1.
std::string CrossoverEvaluationRefusal(int model, int t, int periods, int subjects, int** design,
                                       int placebos, int correlationModel, bool factorial,
                                       int factors, const int* levels);

// "Not enough memory to run this design" when the work tables of the request
// (CrossoverWorkBytes) pass kCrossoverWorkCap; empty when they fit. Searches
// and evaluations both refuse by it.
std::string CrossoverMemoryRefusal(int model, int t, int placebos, int periods, int subjects,
                                   int correlationModel);

// What an evaluation came to.
enum class CrossoverEvaluationOutcome { kEvaluated, kSingular, kOutOfMemory, kStopped };

// Why an evaluation gave no efficiency factors when its poll stopped it.
constexpr char kEvaluationStopped[] = "The evaluation was stopped before it ended";

// EvaluateCrossoverDesign of the record, telling a singular design (zeros)
// from a failed work allocation (zeros too, but no evaluation) and from a
// stop (zeros): the poll, when given, is asked during the long steps (the
// residual matrix, the inverses). The arguments must pass
// CrossoverEvaluationRefusal.
//
// The design is judged by the search's own steps (CrossoverSearch on the
// setup of the record the search would read), so it gets the figures a
// search records for it: the inverse on the projector of its null space
// (P1 under models 6 and 7 when no treatment follows itself), and the
// factorial tables of the search's groups (two under model 2, from the
// adjusted direct and carry-over effects; one under model 5); the tables'
// other groups are not written.
CrossoverEvaluationOutcome EvaluateCrossover(const CrossoverParameters& record, int model, int t,
                                             int periods, int subjects, int** design,
                                             double proportion, int placebos, double* efficiency,
                                             int correlationModel, double correlationParameter,
                                             int factors, const int* levels, double** main,
                                             double*** pairs, WorkPoll* poll = nullptr);

// Factor levels below 1, or whose product is not t; empty when they are fine.
std::string TreatmentFactorRefusal(int t, int factors, const int* levels);

}  // namespace orv
