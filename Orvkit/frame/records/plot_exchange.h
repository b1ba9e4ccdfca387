#pragma once
// The exchange of two plots, the move of every interchange search. A plot is
// (line, place) within replicate rep: (row, column) in a row-column layout,
// (position, block) in a block layout. The families read the fields so:
// - row-column designs: (line1, place1) and (line2, place2) are the two
//   plots' (row, column); rep stays 0 in a single layout and names the
//   replicate in a resolvable one;
// - block designs: (position, block) of each plot, rep naming the replicate
//   of a resolvable design; a spatial exchange within one block keeps
//   place2 = place1;
// - t1, t2 carry the two plots' treatments and g1, g2 their groups (nested
//   designs) where a search needs them; otherwise they stay 0.
#include <tuple>

namespace orv {

struct PlotExchange {
  int rep = 0;
  int line1 = 0, place1 = 0;
  int line2 = 0, place2 = 0;
  int t1 = 0, t2 = 0;  // the plots' treatments
  int g1 = 0, g2 = 0;  // their groups

  // Replicate, then the first plot's place and line, then the second's: the
  // order of the spatial block walk.
  auto Key() const { return std::tie(rep, place1, line1, place2, line2, t1, t2, g1, g2); }
  bool operator<(const PlotExchange& o) const { return Key() < o.Key(); }
  bool operator==(const PlotExchange& o) const { return Key() == o.Key(); }
};

}  // namespace orv
