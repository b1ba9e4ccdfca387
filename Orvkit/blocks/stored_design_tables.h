#pragma once
// The data of the stored-design catalogue: 39 balanced incomplete block
// designs of v treatments in b blocks of k plots, each treatment r times and
// each pair of treatments together in lambda blocks. Read through
// stored_designs.h, which expands the cyclic ones.

namespace orv {

struct StoredTableSource {
  int v, k, r, b, lambda;
  // 1-based treatments, k per block, block after block: every block of the
  // design, or (developments != nullptr) the initial blocks of a cyclic one.
  const int* cells;
  // Cyclic designs: initial block i stands for itself and its next
  // developments[i] - 1 developments (x -> x mod v + 1, positions kept).
  const int* developments;
  int listedBlocks;  // blocks in cells
};

constexpr int kStoredTableCount = 39;

// The 39 tables in catalogue order.
const StoredTableSource* StoredTableSources();

}  // namespace orv
