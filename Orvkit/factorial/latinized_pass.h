#pragma once
// The latinized-group pass of the resolvable factorial searches: before the
// efficiency search, the class's own moves rearrange the layout judged by
// its contiguous-group criteria alone (the pass value, sum of weight x
// criterion over the directions asked for), until every active criterion is
// at its lower bound.
//
// The pass is the interchange search's descent and annealing with the
// pre-search values (frame/search_values.h, SearchKind::kPreSearch): a
// descent that ends after Nlat = r v (v - 1) / 2 proposals in a row without
// a gain (fallback gains 2.0 and 0.0001), then an annealing started at the
// largest gain itself, with at most 100000 trials per chain and a coldest
// walk of at most 10000; it records nothing and shows no status.
//
// It ends at the first accepted proposal that leaves every active criterion
// within 1e-7 of its bound, by a flag of its own: the window keeps running
// for the efficiency search. A Stop, a close, the time limit or a memory
// failure during the pass end the window, and the stage then ends without
// a design, as none was recorded yet.
#include <cstdint>

#include "factorial/factorial_search.h"
#include "frame/interchange_search.h"

namespace orv {

// What the pass did.
struct LatinizedPassResult {
  bool atBounds = false;       // ended at the bounds (else the window stopped)
  DescentResult descent;       // its descent's end and gains
  bool annealed = false;       // the annealing ran
  double T0 = 0.0, dmin = 0.0; // the annealing's start temperature and dmin
};

// The pass over the class's moves (InterchangeTreatments, GroupTerms for
// the pass value after the proposed move, ApplyInterchange, OffersRecord
// for every active criterion at its bound, the walk counters) from the pass
// value `value`, over Nlat = r v (v - 1) / 2 exchanges.
LatinizedPassResult LatinizeGroups(SearchWindow& window, FactorialClassMoves& moves,
                                   int64_t Nlat, double value);

// r v (v - 1) / 2 in 64 bits.
int64_t LatinizedExchangeCount(int v, int r);

}  // namespace orv
