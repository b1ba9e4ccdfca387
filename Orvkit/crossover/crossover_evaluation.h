#pragma once
// The window-less evaluation of a given crossover design
// (CrossoverParameters::EvaluateCrossoverDesign): the model of the arguments,
// the record's contrast weights, the residual and information matrices, the
// projector inverse, the ideal design and the efficiencies.
#include <string>

#include "crossover/crossover_parameters.h"

namespace orv {

// Why EvaluateCrossoverDesign refuses these arguments (every one would index
// outside its tables), or an empty text when they are fine: a model outside
// 0..8, a correlation model outside 0..3, t outside 1..50, fewer than 2
// periods or no subject, placebos outside 0..t-1 under model 5, factorial
// levels (F 1..100) that TreatmentFactorRefusal refuses, a design value
// outside 0..t-1. The texts name the record's fields and count from 1.
std::string CrossoverEvaluationRefusal(int model, int t, int periods, int subjects, int** design,
                                       int placebos, int correlationModel, bool factorial,
                                       int factors, const int* levels);

// Factor levels below 1, or whose product is not t; empty when they are fine.
std::string TreatmentFactorRefusal(int t, int factors, const int* levels);

// Effect groups of the factorial tables: the model's groups, but only the
// direct group under model 5 (its carry-over group has t - z parameters).
int EvaluationFactorialGroups(int model, int t, int placebos);

}  // namespace orv
