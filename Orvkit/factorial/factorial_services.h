#pragma once
// Projectors and efficiency factors of factorial effects.
//
// Effects: the main effect of each factor in factor order, then the
// two-factor interactions (pairs f1 < f2 in lexicographic order). The v
// treatments are numbered with factor 0 varying slowest. Effect e has
// cnt[e] - 1 orthonormal contrasts: cnt[e] is the factor's level count for a
// main effect and (l1 - 1)(l2 - 1) + 1 for an interaction.

#include "frame/numeric/work_poll.h"

namespace orv {

// Fills the v x v projector P[e] (allocated by the caller) onto the contrasts
// of every effect below nFactors + nInteractions: orthogonal polynomials of
// the centred level scores for main effects, their products for
// interactions, each normalised; P[e] = sum of c c'. The poll is asked every
// few rows; false, with the projectors incomplete, once it has stopped.
bool FactorialEffectProjectors(int nInteractions, int v, int nFactors,
                               const int cnt[], double*** P, WorkPoll* poll = nullptr);

// E[e] := trace(P[e]) / (c trace(P[e] M)) for every effect; M is the caller's
// (generalised) inverse of its information matrix and c its replication.
void EffectEfficiencies(int nEffects, double*** P, int v, int c, double** M,
                        double* E);

}  // namespace orv
