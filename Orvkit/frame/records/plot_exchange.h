#pragma once
// The exchange of two plots, the move of every interchange search. A plot is
// (line, place) within replicate rep. The families read the fields so:
// - row-column designs: (row, column); rep names the replicate of a
//   resolvable design and stays 0 in a single array;
// - block designs: (position, block), rep as above; the spatial exchange
//   within one block keeps place2 = place1;
// - crossover designs: (period, subject), rep 0.
// t1 and t2 carry the two plots' treatments and g1, g2 their groups (nested
// designs) where a search needs them; otherwise they stay 0.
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
