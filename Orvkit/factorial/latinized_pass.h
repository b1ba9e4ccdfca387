#pragma once
// The latinized-group pass of the resolvable factorial searches: before the
// efficiency search, the class's own moves rearrange the layout judged by
// its contiguous-group criteria alone (the pass value, sum of weight x
// criterion over the directions asked for), until every active criterion is
// at its lower bound.
//
// It is the shared latinization pre-search (frame/latinize_groups.h) over
// the class's moves: InterchangeTreatments and GroupTerms propose,
// ApplyInterchange applies, OffersRecord tells every active criterion at its
// bound. Its descent ends after Nlat = r v (v - 1) / 2 proposals in a row
// without a gain; the annealing uses the ratio form of the trial count and
// draws its uniform number during the systematic walk too.
//
// Reaching the bounds ends the pass, not the window. A Stop, a close, the
// time limit or a memory failure during the pass end the window, and the
// stage then ends without a design, as none was recorded yet.
#include <cstdint>

#include "factorial/factorial_search.h"
#include "frame/interchange_search.h"

namespace orv {

// The pass from the pass value `value`, over Nlat exchanges; true when every
// active criterion reached its bound, false when the window stopped first.
bool RunLatinizedPass(SearchWindow& window, FactorialClassMoves& moves, int64_t Nlat, double value);

// r v (v - 1) / 2 in 64 bits.
int64_t LatinizedExchangeCount(int v, int r);

}  // namespace orv
