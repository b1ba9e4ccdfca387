#pragma once
// One direction (columns, or rows) of the contiguous groups of a resolvable
// factorial design, as its search keeps it: the joined layout and plot maps
// (frame/numeric/replicate_group_services.h), the counts of each treatment in each
// group of each long group, the criterion (the sum of their squares) and its
// lower bound.
//
// A direction that is not asked for keeps criterion 0 and bound 999999,
// takes part in no score and passes every bound test. A fixed direction
// (the columns of a second stage, whose moves stay within a column) passes
// the bound test whatever its criterion.
//
// An exchange of t1 and t2 between two plots of one replicate changes the
// criterion by GroupExchangeDelta of the plots' groups (0 within one group);
// Propose keeps that delta for the proposed move, Apply carries it out.
#include "factorial/factorial_search.h"
#include "frame/search/latinize_groups.h"
#include "frame/numeric/replicate_group_services.h"
#include "frame/records/row_tables.h"

namespace orv {

// Within this of its bound a criterion counts as at the bound.
constexpr double kGroupBoundTolerance = 1e-7;
// Criterion bound of a direction not asked for.
constexpr double kNoGroupBound = 999999.0;

struct ContiguousDirection {
  bool active = false;
  bool fixed = false;
  double weight = 0.5;
  double criterion = 0.0;
  double bound = kNoGroupBound;
  ReplicateGroupLayout layout;
  OwnedCube<int> counts;  // [long group][group][treatment]

  // The proposed exchange: the long group, the plots' groups, the change.
  int longGroup = 0, group1 = 0, group2 = 0;
  int t1 = 0, t2 = 0;
  double delta = 0.0;

  // Activates the direction on a built layout of v treatments: the counts,
  // the criterion recounted and the bound given.
  void Activate(int v, double lowerBound);

  // The change of an exchange of t1 at plot (rep, p1, b1) with t2 at
  // (rep, p2, b2) of the layout's [replicate][position][block] indexing.
  void Propose(int rep, int p1, int b1, int p2, int b2, int t1, int t2);
  // The weighted criterion after the proposed exchange (0 when inactive).
  double ProposedTerm() const { return active ? weight * (criterion + delta) : 0.0; }
  // The weighted criterion now.
  double Term() const { return active ? weight * criterion : 0.0; }
  // Carries the proposed exchange out in the joined layout, the counts and
  // the criterion (the design itself is the caller's).
  void Apply(int rep, int p1, int b1, int p2, int b2);
  bool AtBound() const {
    return !active || fixed || criterion < bound + kGroupBoundTolerance;
  }
};

// The moves of a resolvable factorial class: C + J of the layout is
// inverted before the search (made connected by random moves), and the
// latinized pass (frame/search/latinize_groups.h) runs over the class's own moves,
// judged by its group terms: the proposed move's weighted criteria
// (GroupTerms), at the bounds when the class offers records (OffersRecord).
class GroupedFactorialMoves : public ConnectableFactorialMoves, public LatinizeSubject {
 public:
  double ProposeGroupInterchange(bool systematic) override {
    InterchangeTreatments(systematic);
    return GroupTerms();
  }
  void ApplyGroupInterchange() override { ApplyInterchange(); }
  bool AtGroupBounds() const override { return OffersRecord(); }
  void ResetGroupWalk() override { ResetCounters(); }
};

}  // namespace orv
