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
#include "frame/records/prep_sizes.h"


namespace orv {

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

}  // namespace orv
