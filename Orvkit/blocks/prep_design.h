#pragma once
// Sizes, layout and bound of partially replicated designs.
//
// v treatments are laid out over L locations of UL plots. Treatments form
// k = v / b groups of b (treatment t = g b + j is member j of group g). Each
// location has two half-locations of b blocks; a group is absent from a
// location, present in one half, or present in both. Every block of a
// half-location holds one member of each group present there, chosen by the
// group's shift s in that half: block t holds member (s + t) mod b, so the
// design is the cyclic development of a generating array of shifts.
//
// The generating array is held primal (k rows = groups, 2L columns =
// half-locations) or, when 2L < k or the two halves of a location differ in
// size, transposed (2L rows, k columns): the dual, whose efficiency is that
// of the design with blocks and treatments exchanged.
#include <cstdint>

#include "blocks/cyclic_design.h"
#include "blocks/prep_fourier.h"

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

// The design the Fourier efficiency is computed on: the primal, or the dual
// (2L b treatments replicated c or c - 1 times in v blocks of r plots).
FourierDesignSizes RepresentedDesign(const PrepSizes& sizes);

// The efficiency of the design from that of the represented design.
double DesignEfficiency(const PrepSizes& sizes, double represented);

// Develops the generating array into the c x 2Lb plot layout (column
// h b + t is block t of half-location h; -1 where a block has no plot):
// within each half-location the present groups take positions 0, 1, ... in
// order, and block t gets member (s + t) mod b (primal) or (t - s) mod b
// (dual) of the group.
void ExpandGeneratingArray(const PrepSizes& sizes, const IntRows& array, IntRows* layout);

// Closed-form upper bound of the average efficiency factor.
double PrepEfficiencyBound(const PrepSizes& sizes);

// Sizes whose allocation can never balance: with r odd every group needs a
// one-half presence somewhere, so L g1 >= k is necessary.
bool PrepAllocationImpossible(const PrepSizes& sizes);

}  // namespace orv
