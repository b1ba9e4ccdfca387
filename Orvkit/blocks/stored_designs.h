#pragma once
// The stored-design catalogue of the non-resolvable block search: 39 balanced
// incomplete block designs, and the 20 duals of those with more blocks than
// treatments, 59 keys (v, k, r) in all (the keys of ForceGeneralSearch). A
// request whose key is stored starts from that design, which reaches the
// upper bound of the efficiency factor at once.
//
// Designs are [position][block] tables of 0-based treatments: k rows of
// b = v r / k blocks.
#include <vector>

namespace orv {

struct StoredDesign {
  int v = 0, k = 0, r = 0, b = 0, lambda = 0;
  std::vector<int> cells;  // b x k treatments 1..v, block after block
};

// The 39 stored designs in catalogue order, cyclic ones developed.
const std::vector<StoredDesign>& StoredDesigns();

// 1 and design filled when (v, k, r) is a catalogue key, else 0 (design
// untouched). A primal key copies its table: plot j of block i gets
// cells[i k + j] - 1. A dual key (v', k', r') = (b, r, k) reads the stored
// (v, k, r) design with blocks and treatments exchanged: walking position j
// (0..k-1), then stored block i (0..b-1), the plot's treatment t becomes
// block t of the dual and gets treatment i at its next free position.
int LookupStoredDesign(int v, int k, int r, int** design);

}  // namespace orv
