#pragma once
// The result record of one design search. The searches fill the library-wide
// work area g_DesignResults; the driver copies it into the design object.
// Stratum indexes: block designs [0] blocks, [1] spatial; row-column designs
// [0] row-column, [1] columns, [2] rows, [3] spatial.

constexpr int kMaxFactorialEffects = 50;
constexpr int kMaxConcurrenceClasses = 200;
constexpr int kRandomisationGroups = 100;
constexpr int kRandomisationEntries = 500;

struct DesignResults {
  double FactorialEfficiencyFactors[kMaxFactorialEffects];
  double FactorialUpperBounds[kMaxFactorialEffects];
  int ConcurrenceCounts[2][kMaxConcurrenceClasses];  // [0] rows, [1] columns or blocks
  double EfficiencyFactors[4];
  double UpperBounds[4];
  double StratumCriteria[4];
  int TreatmentRandomisation[kRandomisationGroups][kRandomisationEntries];
  int ReplicateRandomisation[kRandomisationEntries];
};

// Every field to zero.
void ClearDesignResults(DesignResults& results);

// Concurrence classes kept for a design whose concurrences reach at most
// `largest` (r for most designs): largest^2 + 1, at most the table.
int ConcurrenceTableSizeFor(int largest);
// Concurrence classes 0 .. R of a design of R replicates (a pair meets at
// most once per replicate): R + 1, at most the table.
int ReplicateConcurrenceTableSize(int replicates);
