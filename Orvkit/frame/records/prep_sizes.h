#pragma once
// The sizes of a partially replicated design (v treatments on L locations of
// UL plots, k = v / b groups of b treatments, two half-locations of b blocks
// each; see blocks/prep_design.h for the layout) and the size rule the
// parameter check applies before any search.
#include <cstdint>

struct DesignParameters;

namespace orv {

struct PrepSizes {
  int v = 0;      // treatments
  int L = 0;      // locations
  int UL = 0;     // plots per location
  double u = 0;   // average block size
  int br = 0;     // groups present in both halves of every location
  int r = 0;      // replication of every treatment, UL L / v
  int q = 0;      // groups per location, both-halves groups counted twice: (int)(2u)
  int b = 0;      // blocks per half-location, UL / q
  int k = 0;      // groups, v / b
  int g1 = 0;     // groups present in one half of every location, q - 2 br
  int g0 = 0;     // groups absent from every location, k - g1 - br
  int c = 0;      // positions per block: ceil(k r / 2L)
  bool inexact = false;  // k r not a multiple of 2L: the halves differ in size
  bool dual = false;     // 2L < k, or inexact

  int HalfLocations() const { return 2 * L; }
  // Blocks of the design, 2 L b.
  int Blocks() const { return 2 * L * b; }
  // Generating array shape: k x 2L, or 2L x k in the dual form.
  int ArrayRows() const { return dual ? 2 * L : k; }
  int ArrayColumns() const { return dual ? k : 2 * L; }
  // (cell, shift) proposals: b x rows x columns = 2 L v.
  int64_t Proposals() const { return static_cast<int64_t>(b) * k * 2 * L; }
};

// The sizes of a checked request. Returns false when they are unusable (a
// size of 0 or below, or b not dividing v), which the parameter check rules
// out.
bool PrepSizesOf(int v, int L, int UL, double u, int br, PrepSizes* sizes);
bool PrepSizesOf(const DesignParameters& p, PrepSizes* sizes);

// Sizes whose allocation can never balance: with r odd every group needs a
// one-half presence somewhere, so L g1 >= k is necessary.
bool PrepAllocationImpossible(const PrepSizes& sizes);

}  // namespace orv
