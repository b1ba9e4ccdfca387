/*
 * Expands the compact catalogue tables into full block designs once and answers lookups from that
 * list. A lookup tries the key as stored, then as a dual, and writes to the caller's table only
 * after a match.
 */
#include "blocks/stored_designs.h"

#include <cstddef>
#include <vector>

#include "blocks/stored_design_tables.h"

namespace orv {
namespace {

StoredDesign Expand(const StoredTableSource& source) {
  StoredDesign design;
  design.v = source.v;
  design.k = source.k;
  design.r = source.r;
  design.b = source.b;
  design.lambda = source.lambda;
  const int k = source.k;
  if (source.developments == nullptr) {
    design.cells.assign(source.cells, source.cells + source.listedBlocks * k);
    return design;
  }
  design.cells.reserve(static_cast<size_t>(source.b) * k);
  for (int i = 0; i < source.listedBlocks; ++i) {
    std::vector<int> block(source.cells + i * k, source.cells + (i + 1) * k);
    for (int n = 0; n < source.developments[i]; ++n) {
      design.cells.insert(design.cells.end(), block.begin(), block.end());
      // Stepping after the copy keeps the initial block first; with v = 7, treatment 6 becomes 7
      // and 7 wraps to 1.
      for (int& x : block) x = x % source.v + 1;
    }
  }
  return design;
}

const StoredDesign* FindStored(int v, int k, int r) {
  for (const StoredDesign& d : StoredDesigns()) {
    if (d.v == v && d.k == k && d.r == r) return &d;
  }
  return nullptr;
}

}  // namespace

const std::vector<StoredDesign>& StoredDesigns() {
  // Built on the first call and never changed afterwards, so pointers from FindStored stay valid.
  static const std::vector<StoredDesign> designs = [] {
    std::vector<StoredDesign> all;
    const StoredTableSource* sources = StoredTableSources();
    for (int i = 0; i < kStoredTableCount; ++i) all.push_back(Expand(sources[i]));
    return all;
  }();
  return designs;
}

int LookupStoredDesign(int v, int k, int r, int** design) {
  if (const StoredDesign* primal = FindStored(v, k, r)) {
    for (int i = 0; i < primal->b; ++i) {
      for (int j = 0; j < k; ++j) design[j][i] = primal->cells[i * k + j] - 1;
    }
    return 1;
  }
  // A dual key (b, r, k) of a stored (v, k, r) design with b > v.
  for (const StoredDesign& stored : StoredDesigns()) {
    // Key (30, 9, 3) matches stored (10, 3, 9) with b = 30; if b = v, the dual key equals the
    // primal one already tried.
    if (stored.b != v || stored.r != k || stored.k != r || stored.b <= stored.v) continue;
    std::vector<int> filled(stored.v, 0);
    for (int j = 0; j < stored.k; ++j) {
      for (int i = 0; i < stored.b; ++i) {
        const int t = stored.cells[i * stored.k + j] - 1;
        // Treatment t occurs stored.r times, so column t fills rows 0 to stored.r - 1.
        design[filled[t]++][t] = i;
      }
    }
    return 1;
  }
  return 0;
}

}  // namespace orv
