/*
 * Keeps one direction's group criterion in step with a search by computing the change of each
 * proposed exchange and folding it in only on acceptance. Apply reuses the groups, treatments and
 * delta that Propose stored, so it must follow the Propose for the same two plots.
 */
#include "factorial/contiguous_group_terms.h"

#include "frame/numeric/count_services.h"

namespace orv {

void ContiguousDirection::Activate(int v, double lowerBound) {
  active = true;
  bound = lowerBound;
  // The recount also fills counts, which later deltas are read from.
  criterion = ContiguityCriterion(v, layout, &counts);
}

void ContiguousDirection::Propose(int rep, int p1, int b1, int p2, int b2, int x, int y) {
  t1 = x;
  t2 = y;
  if (!active) {
    delta = 0.0;
    return;
  }
  // Both plots lie in one replicate, so in one long group.
  longGroup = layout.longGroup[rep][p1][b1];
  group1 = layout.contiguousGroup[rep][p1][b1];
  group2 = layout.contiguousGroup[rep][p2][b2];
  delta = GroupExchangeDelta(longGroup, group1, longGroup, group2, t1, t2, counts.planes());
}

void ContiguousDirection::Apply(int rep, int p1, int b1, int p2, int b2) {
  if (!active) return;
  SetJoinedCode(layout, rep, p2, b2, t1);
  SetJoinedCode(layout, rep, p1, b1, t2);
  ExchangeGroupCounts(longGroup, group1, longGroup, group2, t1, t2, counts.planes());
  criterion += delta;
}

}  // namespace orv
