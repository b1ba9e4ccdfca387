#pragma once
// The values each search gives the interchange search skeleton: trial-count
// probability, descent length and fallback gains, start temperature rule,
// end probability and chain length. A search stage takes its row, builds
// the options from it and adds its own deviations (record rule, level-end
// cap, draws during the systematic walk, a trial count in the ratio form,
// ...).
#include <cstdint>

#include "frame/search/interchange_search.h"

namespace orv {

enum class SearchKind {
  kCyclic,                // COrvAnnRunDialog
  kNonResolvableBlock,    // CNONRESBLOCKRunDialog
  kResolvableBlock,       // CRESBLOCKdlg
  kUnequalBlock,          // CRESUNEQUALBLOCKRunDialog
  kAlpha,                 // CRESALPHABLOCKRunDialog
  kPartiallyReplicated,   // CPREPRunDialog
  kTwoStageRowColumn,     // CNONRESTR2ROWCOLRunDialog
  kResolvableRowColumn,   // CRESCONTROWCOLRunDialog
  kSpatialBlock,          // CRESSPATIALBLOCKRunDialog
  kSpatialRowColumn,      // CRESSPATIALROWCOLRunDialog
  kSpatialAlpha,          // CRESALPHASPATIALBLOCKRunDialog
  kFactorial,             // the five factorial windows (CNONRESFACTBLOCKRunDialog, ...)
  kResolvableFactorialBlock,      // CRESFACTBLOCKRunDialog (trials in the ratio form)
  kResolvableFactorialRowColumn,  // CRESFACTROWCOLRunDialog (trials in the ratio form)
  kFactorialAlpha,        // CRESALPHAFACTBLOCKRunDialog (trials in the ratio form)
  kPreSearch,             // contiguity pre-search and start allocation (keep last)
};

constexpr int kSearchKindCount = static_cast<int>(SearchKind::kPreSearch) + 1;

enum class DescentLength {
  kCappedMoves,  // min(N, 10000) steps
  kAllMoves,     // N steps
  kPasses,       // whole passes until one accepts nothing (the moves end it)
};

struct SearchValues {
  double P;                   // probability of the trial-count rule
  DescentLength length;
  bool restarted;             // an accepted move restarts the step count
  FallbackRule fallbackRule;
  double fallbackSmallest;
  double fallbackLargest;
  double T0Factor;            // T0 = max(T0Factor x largest gain, T0Floor)
  double T0Floor;
  double p;                   // end probability
  bool extraTrial;            // a chain runs L + 1 trials (else L)
  int trialCap;               // L at most this
  int coldestCap;             // L6 = N, at most this
  // Whether a move that leaves the objective unchanged keeps an annealing
  // chain going (AnnealingOptions::neutralMovesContinueChain). Counted, a
  // plateau of equal designs can hold a level for ever; each search keeps
  // the count only where not counting made its designs worse over ten seeds.
  bool neutralMovesContinueChain;
};

const SearchValues& ValuesOf(SearchKind kind);

// Descent options of the search for N possible moves.
DescentOptions DescentOptionsFor(SearchKind kind, int64_t N);

// Annealing options after the descent: T0 from its largest gain, dmin its
// smallest, L from P and N, L6 = N (both within the caps).
AnnealingOptions AnnealingOptionsFor(SearchKind kind, const DescentResult& descent,
                                     int64_t N);

}  // namespace orv
