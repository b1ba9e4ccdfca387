#pragma once
// The design log: properties, parameters, seed, efficiency factors with
// their bounds (and weights) and the concurrence tables of the design that a
// run found. It reads the writer's copy of the parameters and of the design,
// the shared results and the globals the search stages leave behind.
#include <functional>
#include <optional>
#include <string>

#include "frame/records/design_parameters.h"
#include "frame/records/design_results.h"
#include "frame/records/design_table.h"
#include "frame/numeric/work_poll.h"

namespace orv {

// The date line's text ("Thu Dec 17 04:04:45 2026\n"); an empty function
// restores the local time of the C library's asctime.
using LogDateSource = std::function<std::string()>;
void SetLogDateSource(LogDateSource source);

// Appends the whole log to out. For a cut design rewrites entry 0 of
// EfficiencyFactors and UpperBounds in results for the v real treatments,
// and for a resolvable block design with blocks of two sizes entry 0 of
// EfficiencyFactors with the design's own; when recountPoll stops that
// recount, both entries keep the search's figures and the log says so.
// Recounts ConcurrenceCounts (except for factorial designs, whose log ends
// with their effects). A partially replicated row-column design, searched
// as blocks (its columns), logs entry 0 as its Column line and no Row or
// Row-Column line.
void AppendDesignLog(std::string& out, const DesignParameters& p, int v, const DesignTable& design,
                     DesignResults& results, WorkPoll* recountPoll = nullptr);

// A weight as the log shows it: "%7.3lf", or "%7.6g" once that text would
// pass 12 characters (weights of 1e8 and more), so that a weight near 1e308
// is not written with its 309 digits.
std::string LogWeightText(double weight);

// Average efficiency factor of the v real treatments of a block design
// (blocks of any sizes: treatments v and above, as those of a design cut
// from a padded one, and empty plots left out), each replicated
// `replicates` times: the harmonic mean of the canonical efficiency factors,
// (v - 1) / (trace(A^-1) - 1) with A = I - N K^-1 N' / R + J / v; 0 when a
// pivot of its Cholesky factor is at most 1e-7 (a disconnected or all but
// disconnected design). The work is cubic in the smaller of v and the
// number of blocks B (Woodbury's identity turns the v x v inverse into a
// B x B one); no value when the poll stopped it.
std::optional<double> RealTreatmentEfficiency(int v, int replicates, const DesignTable& design,
                                              WorkPoll* poll = nullptr);

// Concurrence classes: counts[1][c] pairs of real treatments that meet c
// times in a block (column), counts[0][c] in a row (row-column designs only);
// classes at or above tableSize are skipped. Both rows are cleared first.
// Stops early, with the counts made so far, when a host's interrupt is
// pending.
void RecountConcurrences(bool rowColumn, int v, const DesignTable& design, int tableSize,
                         int counts[2][kMaxConcurrenceClasses]);

}  // namespace orv
