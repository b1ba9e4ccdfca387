#pragma once
// Catalogue of the non-resolvable (v, k, r) triples that have a stored design.
// The driver forces the general interchange search for them; the block search
// looks the same keys up in its stored-design catalogue.

namespace orv {

struct StoredDesignKey {
  int treatments;   // v
  int blockSize;    // k
  int replication;  // r
};

constexpr int kStoredDesignKeyCount = 59;

// The keys in catalogue order.
const StoredDesignKey* StoredDesignKeys();

// 1 when (v, k, r) is a catalogue key, else 0.
int ForceGeneralSearch(int v, int k, int r);

}  // namespace orv
