/*
 * Decides whether a design request can be carried out, in two passes over the same parameter
 * record. ValidateRequest runs a table of checks that share a RequestCheck, and when all pass
 * MapRequest writes the derived sizes, method, seeds and weights into the record.
 * CheckDesignParameters is the second pass: it expects those mapped values, turns zero counts into
 * 1 and tests whether the chosen method can build the design, leaving its refusal text in
 * g_MessageBuffer. DesignInfo::ValidateParameters connects the first pass to the request object,
 * records the refusal and allocates the plot labels.
 */
#include "frame/request/parameter_validation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame/records/prep_sizes.h"
#include "frame/api/design_info.h"
#include "frame/request/design_size_rules.h"
#include "frame/state/rolling_log.h"
#include "frame/state/shared_globals.h"

namespace orv {
namespace {

// The refusal texts spell this limit out as 4000, so a change here has to be made in them too.
constexpr int kMaxTreatments = 4000;

// Product of the factors, or -1 once it leaves the int range.
int64_t CheckedProduct(std::initializer_list<int64_t> factors) {
  int64_t product = 1;
  for (int64_t f : factors) {
    // The callers pass factors of int size and the running product is tested after each step, so
    // this multiplication stays within 64 bits. Callers recognise the overflow mark by testing for
    // a value below 0.
    product *= f;
    if (product > INT_MAX || product < -static_cast<int64_t>(INT_MAX)) return -1;
  }
  return product;
}

bool IsBoolean(int value) { return value == 0 || value == 1; }

// 1 / n in integer arithmetic as a weight; 0 for n = 0.
double IntegerReciprocal(int n) { return n == 0 ? 0.0 : static_cast<double>(1 / n); }

// Guards the later conversions to int: both the rounded-up units per block and the number of
// blocks must fit. With 30 units, u = 2.5 gives 12 blocks and passes, while u = 1e-9 would give
// 3e10 blocks and is refused. NaN and infinity fail the first test.
bool UnitsPerBlockUsable(double u, int unitsPerLocation) {
  if (!std::isfinite(u) || u <= 0.0 || std::ceil(u) > INT_MAX) return false;
  const double blocks = std::floor(unitsPerLocation / u);
  return blocks <= INT_MAX && blocks >= INT_MIN;
}

// A request under validation: the raw values, the record, and what the
// checks find for the later checks and the mapping.
struct RequestCheck {
  DesignParameters& p;
  RawRequestValues& raw;
  // May be null; Refuse then only returns false and the text is dropped.
  ValidationRefusal* refusal;
  bool block = false;         // a block design (DesignType 0)
  bool prep = false;          // partially replicated
  int64_t layoutPlots = 0;    // the plots of one replicate's tables
  // Holds -1 when the product leaves the int range, which CheckPlotCount refuses before anything
  // else uses it.
  int64_t plots = 0;          // the plots of all randomisations
  // Chosen by CheckPlotCount and copied into the record by MapRequest: plots and blocks for block
  // and partially replicated designs, rows and columns for the others.
  int rowsPerBlock = 0, blocksPerReplicate = 0;
  // Weights as they will be mapped: the given ones or the defaults.
  double weightsMain = 0, weightsInt = 0, weightsRowColumn = 0, weightsRow = 0, weightsColumn = 0;

  // Formats a refusal and returns false, so that checks read `return c.Refuse(...)`.
  bool Refuse(int number, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

bool RequestCheck::Refuse(int number, const char* format, ...) {
  // A longer text is cut to 999 characters and still terminated, since vsnprintf never writes past
  // the given size.
  char text[1000];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (refusal) {
    refusal->number = number;
    refusal->text = text;
  }
  return false;
}

// Shared by CheckResolvableSizes and CheckGroupLimits, so the same excess gives the same number
// and text whichever check meets it first.
bool RefuseTooManyNestedGroups(RequestCheck& c) {
  return c.Refuse(kErrTooManyNestedGroups, "TreatmentGroups=%d out of range, must be <= %d",
                  c.p.NumberOfNestedGroups, kMaxGroupCount);
}

// Block or row-column design, and the kind of resolvability. DesignType
// follows the block-design flag even when the kind is refused.
bool CheckDesignKind(RequestCheck& c) {
  if (c.raw.blockDesign == 1) {
    c.p.DesignType = 0;
  } else if (c.raw.blockDesign == 0) {
    c.p.DesignType = 1;
  } else {
    return c.Refuse(kErrBlockDesignFlag,
                    "BlockDesign flag may be assigned values 0 for RowColumn or 1 for Block designs "
                    "but has value %d",
                    c.raw.blockDesign);
  }
  // The later dispatch in CheckSizesByKind relies on this range: after 2 and 1 are handled, what
  // remains can only be 0.
  if (c.p.Resolvable < 0 || c.p.Resolvable > 2) {
    return c.Refuse(kErrResolvableKind,
                    "Resolvable may be assigned values NONRESOLVABLE(0),BLOCK(1) or PREP(2) but has "
                    "value %d",
                    c.p.Resolvable);
  }
  // Every later check that tells the kinds apart reads these two flags, so this check has to run
  // before them. Until here both are false, which would pass for a non-replicated row-column
  // request.
  c.block = c.p.DesignType == 0;
  c.prep = c.p.Resolvable == 2;
  return true;
}

// A partially replicated design sets its replicates, plots and blocks from
// its locations and units, for the checks below.
bool CheckPartiallyReplicatedUnits(RequestCheck& c) {
  if (!c.prep) return true;
  DesignParameters& p = c.p;
  const int v = p.NumberTreatments;
  if (v < 3 || v > kMaxTreatments) {
    return c.Refuse(kErrPrepTreatments, "Number of treatments must range from 3 to 4000 but has value %d", v);
  }
  if (p.NumberOfLocations < 2) {
    return c.Refuse(kErrPrepLocations, "Number of locations must be 2 or more but has value %d",
                    p.NumberOfLocations);
  }
  // Has to precede the two Prep calls below, which derive integer counts from this floating-point
  // value.
  if (!UnitsPerBlockUsable(p.UnitsperBlock, p.UnitsPerLocation)) {
    return c.Refuse(kErrUnitsPerBlockRange,
                    "UnitsperBlock=%g out of range, must be finite and > 0 with "
                    "UnitsPerLocation / UnitsperBlock within the integer range",
                    p.UnitsperBlock);
  }
  // Replicates follow the locations from here on, so the later limits on replicates and replicate
  // groups apply to the number of locations.
  p.Replicates = p.NumberOfLocations;
  // These derived counts replace the request's own, and the later checks use them for a partially
  // replicated design even when its type is row-column.
  c.raw.plots = PrepRowsPerBlock(p.UnitsperBlock);
  c.raw.blocks = PrepBlocksPerLocation(p.UnitsPerLocation, p.UnitsperBlock);
  return true;
}

// The flags are plain ints. A value such as 2 would count as on for TwoStage, which is tested for
// nonzero, but as off for the other three, which are compared with 1; refusing it here avoids that
// split.
bool CheckFlags(RequestCheck& c) {
  if (!IsBoolean(c.p.TwoStage)) return c.Refuse(kErrTwoStageFlag, "bTwoStage must be boolean but has value %d", c.p.TwoStage);
  if (!IsBoolean(c.raw.alpha)) return c.Refuse(kErrAlphaFlag, "bAlpha must be boolean but has value %d", c.raw.alpha);
  if (!IsBoolean(c.raw.cyclic)) return c.Refuse(kErrCyclicFlag, "bCyclic must be boolean but has value %d", c.raw.cyclic);
  if (!IsBoolean(c.raw.spatial)) return c.Refuse(kErrSpatialFlag, "bSpatial must be boolean but has value %d", c.raw.spatial);
  return true;
}

bool CheckLayoutCounts(RequestCheck& c) {
  const RawRequestValues& raw = c.raw;
  // This pass admits 2 treatments, but CheckDesignParameters asks for at least 3, so a request for
  // 2 can pass here and be refused there.
  if (c.p.NumberTreatments < 2) {
    return c.Refuse(kErrTreatmentsBelowTwo, "Treatments=%d out of range, must be >=2", c.p.NumberTreatments);
  }
  if (c.block) {
    if (raw.blocks < 2) return c.Refuse(kErrBlocksBelowTwo, "BlocksPerReplicate=%d out of range, must be >=2", raw.blocks);
    if (raw.plots < 2) return c.Refuse(kErrPlotsBelowTwo, "iPlots=%d out of range, must be >=2", raw.plots);
  } else if (!c.prep) {
    // A partially replicated row-column design is laid out by its units per
    // block: the request's rows and columns are not used.
    if (raw.rows < 2) return c.Refuse(kErrRowsBelowTwo, "iRows=%d out of range, must be >=2", raw.rows);
    if (raw.columns < 2) return c.Refuse(kErrColumnsBelowTwo, "iColumns=%d out of range, must be >=2", raw.columns);
  }
  // Only resolvable and partially replicated designs are held to this. A non-resolvable design is
  // judged by its raw replicate count, through the plot total in CheckNonResolvableSizes.
  if (c.p.Resolvable != 0 && c.p.Replicates < 2) {
    return c.Refuse(kErrReplicatesBelowTwo, "iReplicates=%d out of range, must be >=2", c.p.Replicates);
  }
  return true;
}

// Latinized groups must be narrower than the request's own layout.
bool CheckLatinizedCounts(RequestCheck& c) {
  const DesignParameters& p = c.p;
  const RawRequestValues& raw = c.raw;
  // A partially replicated design is measured by the plots and blocks derived from its units,
  // because its raw rows and columns were never checked.
  const int requestRows = (c.block || c.prep) ? raw.plots : raw.rows;
  const int requestColumns = (c.block || c.prep) ? raw.blocks : raw.columns;
  // With 6 blocks, 0 to 5 pass. Zero means no latinized grouping and leaves the setting to
  // NumberOfContiguousColumns.
  if (raw.latinizedBlocks < 0 || raw.latinizedBlocks >= requestColumns) {
    return c.Refuse(kErrLatinizedBlocksRange, "iLatinizedBlocks=%d out of range, must be >= 0 and <= %d",
                    raw.latinizedBlocks, requestColumns - 1);
  }
  if (p.NumberOfContiguousRows < 0 || p.NumberOfContiguousRows >= requestRows) {
    return c.Refuse(kErrLatinizedRowsRange, "iLatinizedRows=%d out of range, must be >= 0 and <= %d",
                    p.NumberOfContiguousRows, requestRows - 1);
  }
  if (p.NumberOfContiguousColumns < 0 || p.NumberOfContiguousColumns >= requestColumns) {
    return c.Refuse(kErrLatinizedColumnsRange, "iLatinizedColumns=%d out of range, must be >= 0 and <= %d",
                    p.NumberOfContiguousColumns, requestColumns - 1);
  }
  return true;
}

bool CheckGroupsAndFactors(RequestCheck& c) {
  const DesignParameters& p = c.p;
  const int v = p.NumberTreatments;
  if (p.NumberOfLongColumnGroups < 0 || p.NumberOfLongColumnGroups > p.Replicates) {
    return c.Refuse(kErrReplicateGroupsRange, "iReplicateGroups=%d out of range, must be >= 0 and <= %d",
                    p.NumberOfLongColumnGroups, p.Replicates);
  }
  // The upper bound also keeps the reads of FactorLevels below at indices 0 to 3.
  if (p.NumberOfFactors < 0 || p.NumberOfFactors > 4) {
    return c.Refuse(kErrTreatmentFactorsRange, "iTreatmentFactors=%d out of range, must be >= 0 and <= 4",
                    p.NumberOfFactors);
  }
  // With 0 or 1 factors the levels are not read at all; CheckDesignParameters sets the single
  // factor's level to the number of treatments for designs that are not partially replicated.
  if (p.NumberOfFactors > 1) {
    for (int f = 0; f < p.NumberOfFactors; ++f) {
      const int level = p.FactorLevels[f];
      // A level of exactly 1 passes this test and is refused later by CheckFactorialLimits under a
      // different number.
      if (level < 1) {
        return c.Refuse(kErrFactorLevels,
                        "piFactorLevels[%d]=%d out of range, every factor needs at least 2 levels", f,
                        level);
      }
    }
    int64_t product = 1;
    // The loop ends as soon as CheckedProduct reports -1, so that mark is still there for the test
    // after it. Levels 3 and 4 give 12, which must equal the number of treatments.
    for (int f = 0; f < p.NumberOfFactors && product > 0; ++f) {
      product = CheckedProduct({product, p.FactorLevels[f]});
    }
    // Each level is at least 1 by now, so a negative product can only be the overflow mark and
    // never a real result.
    if (product < 0) {
      return c.Refuse(kErrSizeOverflow, "piFactorLevels product out of range, must match iTreatments=%d", v);
    }
    if (product != v) {
      return c.Refuse(kErrFactorLevels, "piFactorLevels product=%d must match iTreatments=%d",
                      static_cast<int>(product), v);
    }
  }
  if (p.NumberOfNestedGroups < 0 || p.NumberOfNestedGroups > v) {
    return c.Refuse(kErrTreatmentGroupsRange, "TreatmentGroups=%d out of range, must be 1 and iTreatments=%d",
                    p.NumberOfNestedGroups, v);
  }
  return true;
}

// Weights: refused when negative, or defaults staged for the mapping.
bool CheckWeights(RequestCheck& c) {
  const DesignParameters& p = c.p;
  // The weights are staged here and reach the record only in MapRequest, so a request refused by a
  // later check keeps the weights it came with.
  c.weightsMain = p.WeightsMainFactorial;
  c.weightsInt = p.WeightsIntFactorial;
  c.weightsRowColumn = p.WeightsRowColumn;
  c.weightsRow = p.WeightsRow;
  c.weightsColumn = p.WeightsColumn;
  // Given weights are tested but not replaced: zero is accepted here, and CheckFactorialLimits
  // later refuses a factorial request in which both factorial weights are zero.
  if (c.raw.weightsGiven) {
    if (p.WeightsMainFactorial < 0) return c.Refuse(kErrMainWeightNegative, "Main Factorial weight must not be negative");
    if (p.WeightsIntFactorial < 0) return c.Refuse(kErrInteractionWeightNegative, "Interactions Factorial weight must not be negative");
    if (p.WeightsRowColumn < 0) return c.Refuse(kErrRowColumnWeightNegative, "Row-Column weight must not be negative");
    if (p.WeightsRow < 0) return c.Refuse(kErrRowWeightNegative, "Row weight must not be negative");
    if (p.WeightsColumn < 0) return c.Refuse(kErrColumnWeightNegative, "Column weight must not be negative");
    return true;
  }
  // Integer quotients of the record's sizes before the mapping, as the
  // historical default (0.0 unless the size is 1).
  c.weightsMain = 0.5;
  c.weightsInt = 0.1;
  c.weightsRowColumn = 1.0;
  c.weightsRow = IntegerReciprocal(p.BlockSize);
  c.weightsColumn = IntegerReciprocal(p.BlocksPerReplicate);
  return true;
}

// Sizes by kind, with every product in 64 bits.
bool CheckPartiallyReplicatedLayout(RequestCheck& c) {
  const int v = c.p.NumberTreatments;
  const int L = c.p.NumberOfLocations, U = c.p.UnitsPerLocation;
  const int64_t units = static_cast<int64_t>(L) * U;
  // The treatment count is at least 3 here, since CheckPartiallyReplicatedUnits ran first, so the
  // remainder is well defined. With 2 locations of 18 units and 12 treatments, 36 divides evenly
  // into 3 plots per treatment.
  if (units % v != 0) {
    return c.Refuse(kErrPrepUnits,
                    "For a partially replicated design Mod(NumberOfLocations(%d) * "
                    "UnitsPerLocation(%d), Treatments(%d)) == 0 ",
                    L, U, v);
  }
  // Units must lie strictly between v and 2v, so a location has more plots than treatments but too
  // few to give each treatment two. For 12 treatments, 13 to 23 units pass this test.
  if (U <= v || static_cast<int64_t>(U) >= 2LL * v) {
    return c.Refuse(kErrPrepUnits,
                    "For a partially replicated design Treatments(%d) < UnitsPerLocation(%d) < "
                    "2*Treatments(%d) ",
                    v, U, v);
  }
  // Unlike the resolvable kind, this counts the plots of all locations together.
  c.layoutPlots = units;
  return true;
}

bool CheckResolvableSizes(RequestCheck& c) {
  const DesignParameters& p = c.p;
  const RawRequestValues& raw = c.raw;
  const int v = p.NumberTreatments;
  // Comes before the loop because the loop indexes NestedGroupSizes by group number.
  // CheckGroupLimits applies the same limit to the kinds that do not pass through here.
  if (p.NumberOfNestedGroups > kMaxGroupCount) return RefuseTooManyNestedGroups(c);
  if (p.NumberOfNestedGroups > 0) {
    int64_t sum = 0;
    for (int g = 0; g < p.NumberOfNestedGroups; ++g) {
      if (p.NestedGroupSizes[g] < 1) {
        return c.Refuse(kErrTreatmentGroupSizes, "TreatmentGroupSizes[%d]=%d must greater than 1", g,
                        p.NestedGroupSizes[g]);
      }
      sum += p.NestedGroupSizes[g];
    }
    if (sum != v) {
      // The sum is kept in 64 bits and clamped to INT_MAX only for printing with %d.
      return c.Refuse(kErrTreatmentGroupSizes, "iSumOfGroupSizes=%d must match iTreatments(%d)",
                      static_cast<int>(std::min<int64_t>(sum, INT_MAX)), v);
    }
  }
  if (c.block) {
    const int64_t cells = static_cast<int64_t>(raw.blocks) * raw.plots;
    // The empty plots must be fewer than the blocks, so each block can be full or one plot short.
    // Ten treatments in 3 blocks of 4 pass, since 9 < 10 <= 12; in 5 blocks of 3 they fail, since
    // 10 < 10 is false.
    if (!(static_cast<int64_t>(raw.blocks) * (raw.plots - 1) < v && v <= cells)) {
      return c.Refuse(kErrResolvableBlockSizes,
                      "resolvable block design iBlocks(%d)* (iPlots(%d)-1)  < iTreatments(%d) <= "
                      "iBlocks * iPlots ",
                      raw.blocks, raw.plots, v);
    }
    c.layoutPlots = cells;
    return true;
  }
  const int64_t cells = static_cast<int64_t>(raw.rows) * raw.columns;
  // Rows and columns have no room for empty cells: each replicate must hold every treatment
  // exactly once, so the product has to match and not merely be large enough.
  if (cells != v) {
    return c.Refuse(kErrResolvableRowColumnSizes,
                    "resolvable row-column design iTreatments(%d) != (iRows(%d) * iColumns(%d)) ", v,
                    raw.rows, raw.columns);
  }
  c.layoutPlots = cells;
  return true;
}

bool CheckNonResolvableSizes(RequestCheck& c) {
  const RawRequestValues& raw = c.raw;
  const int v = c.p.NumberTreatments;
  // Uses the request's raw replicate count, not the record's Replicates. The total covers the
  // whole design, because a non-resolvable design is not split into replicates: 7 treatments with
  // 3 replicates fill 7 blocks of 3, 21 plots.
  const int64_t plots = static_cast<int64_t>(v) * raw.replicates;
  if (c.block) {
    if (plots != static_cast<int64_t>(raw.blocks) * raw.plots) {
      return c.Refuse(kErrNonResolvableBlockSizes,
                      "non-resolvable block design iTreatments(%d) * iReplicates(%d) != "
                      "(iBlocks(%d) * iPlots(%d)) ",
                      v, raw.replicates, raw.blocks, raw.plots);
    }
  } else if (plots != static_cast<int64_t>(raw.rows) * raw.columns) {
    return c.Refuse(kErrNonResolvableRowColumnSizes,
                    "non-resolvable row-column design iTreatments(%d) * iReplicates(%d) != "
                    "(iRows(%d) * iColumns(%d)) ",
                    v, raw.replicates, raw.rows, raw.columns);
  }
  c.layoutPlots = plots;
  return true;
}

// Each branch sets layoutPlots, which CheckPlotCount reads later.
bool CheckSizesByKind(RequestCheck& c) {
  if (c.prep) return CheckPartiallyReplicatedLayout(c);
  if (c.p.Resolvable == 1) return CheckResolvableSizes(c);
  return CheckNonResolvableSizes(c);
}

bool CheckSpatialType(RequestCheck& c) {
  // Tested whether or not a spatial stage is requested, so an unknown type is refused even with
  // bSpatial at 0.
  if (c.p.SpatialType < 0 || c.p.SpatialType > 3) {
    return c.Refuse(kErrSpatialType, "Spatial Type selection of (%d) is not recognized - must be 0,1,2 or 3 ",
                    c.p.SpatialType);
  }
  return true;
}

// Limits of this library (310-320), after every historical check so that
// they never hide its refusal: tables, divisions and sizes the searches and
// the listing rely on.
bool CheckGroupLimits(RequestCheck& c) {
  const DesignParameters& p = c.p;
  // For a partially replicated design Replicates already equals the number of locations, so this
  // limits the locations as well.
  if (p.Resolvable != 0 && p.Replicates > kMaxResolvableReplicates) {
    return c.Refuse(kErrTooManyReplicates, "iReplicates=%d out of range, must be <= %d", p.Replicates,
                    kMaxResolvableReplicates);
  }
  if (p.NumberOfNestedGroups > kMaxGroupCount) return RefuseTooManyNestedGroups(c);
  if (p.NumberOfLongColumnGroups > kMaxGroupCount) {
    return c.Refuse(kErrTooManyLongColumnGroups, "iReplicateGroups=%d out of range, must be <= %d",
                    p.NumberOfLongColumnGroups, kMaxGroupCount);
  }
  // A single group is left out, so it is not held to kMaxNestedGroupSize. For resolvable designs
  // CheckResolvableSizes has already refused sizes below 1 under its own number; the first test
  // serves the other kinds.
  if (p.NumberOfNestedGroups > 1) {
    for (int g = 0; g < p.NumberOfNestedGroups; ++g) {
      const int size = p.NestedGroupSizes[g];
      if (size < 1) {
        return c.Refuse(kErrGroupSizeBelowOne, "TreatmentGroupSizes[%d]=%d out of range, must be >= 1", g, size);
      }
      if (size > kMaxNestedGroupSize) {
        return c.Refuse(kErrNestedGroupTooLarge, "TreatmentGroupSizes[%d]=%d out of range, must be <= %d", g,
                        size, kMaxNestedGroupSize);
      }
    }
  }
  // One group needs no size from the request: CheckDesignParameters gives it all replicates of a
  // design that is not partially replicated.
  if (p.NumberOfLongColumnGroups > 1) {
    for (int g = 0; g < p.NumberOfLongColumnGroups; ++g) {
      if (p.LongColumnGroupSizes[g] < 1) {
        return c.Refuse(kErrGroupSizeBelowOne, "ReplicateGroupSizes[%d]=%d out of range, must be >= 1", g,
                        p.LongColumnGroupSizes[g]);
      }
    }
  }
  return true;
}

bool CheckFactorialLimits(RequestCheck& c) {
  const DesignParameters& p = c.p;
  for (int f = 0; p.NumberOfFactors > 1 && f < p.NumberOfFactors; ++f) {
    // CheckGroupsAndFactors has refused levels below 1, so only a level of exactly 1 can be caught
    // here.
    if (p.FactorLevels[f] < 2) {
      return c.Refuse(kErrFactorLevelsBelowTwo,
                      "piFactorLevels[%d]=%d out of range, every factor needs at least 2 levels", f,
                      p.FactorLevels[f]);
    }
  }
  // Only given weights need this test, because the staged defaults of 0.5 and 0.1 are never both
  // zero.
  if (c.raw.weightsGiven && p.NumberOfFactors > 1 && p.WeightsMainFactorial == 0 &&
      p.WeightsIntFactorial == 0) {
    return c.Refuse(kErrFactorialWeightsZero, "Main and Interactions Factorial weights must not both be zero");
  }
  return true;
}

// A spatial stage rearranges plots within blocks (or whole rows and
// columns), which never changes whether its information matrix is singular.
bool CheckSpatialStage(RequestCheck& c) {
  const DesignParameters& p = c.p;
  const RawRequestValues& raw = c.raw;
  if (raw.spatial != 1) return true;
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused
  // too.
  if (p.SpatialType == 3 && !(p.SpatialDecayFactor > 0.0 && p.SpatialDecayFactor < 1.0)) {
    return c.Refuse(kErrSpatialDecayRange, "SpatialDecayFactor=%g out of range, must be > 0 and < 1",
                    p.SpatialDecayFactor);
  }
  // The rules below concern resolvable designs only. A spatial request for a non-resolvable design
  // is refused later by CheckDesignParameters.
  if (p.Resolvable != 1) return true;
  // The linear model of two plots is the identity: C = 0 for every arrangement.
  if (p.SpatialType == 0 && c.block && raw.plots == 2) {
    return c.Refuse(kErrSpatialModelIdentity,
                    "Spatial designs with the linear variance model (SpatialType 0) need blocks of "
                    "more than 2 plots: with 2 plots the model sees no neighbours");
  }
  if (p.SpatialType == 0 && !c.block && raw.rows == 2 && raw.columns == 2) {
    return c.Refuse(kErrSpatialModelIdentity,
                    "Spatial row-column designs with the linear variance model (SpatialType 0) need "
                    "more than 2 rows or more than 2 columns: with 2 x 2 the model sees no "
                    "neighbours");
  }
  if (c.block && raw.alpha == 1) {
    // MapRequest has not yet merged the two settings, so both are looked at here. A value of 1 is
    // a single group and counts as no grouping.
    const int contiguous = std::max(raw.latinizedBlocks, p.NumberOfContiguousColumns);
    if (contiguous > 1) {
      return c.Refuse(kErrSpatialAlphaContiguous,
                      "Spatial alpha designs cannot have contiguous column groups (iLatinizedBlocks or "
                      "iLatinizedColumns=%d): the spatial stage would lose their latinized structure",
                      contiguous);
    }
    // Tested ahead of the general rule below so that an alpha design gets its own refusal number.
    // Ten treatments in blocks of 4 leave 2 over and are refused; twelve pass.
    if (raw.plots > 0 && p.NumberTreatments % raw.plots != 0) {
      return c.Refuse(kErrSpatialAlphaPadded,
                      "Spatial alpha designs need iTreatments(%d) to be a multiple of iPlots(%d)",
                      p.NumberTreatments, raw.plots);
    }
  }
  // Blocks of two sizes are searched by a stage with no spatial step after it.
  if (c.block && raw.plots > 0 && p.NumberTreatments % raw.plots != 0) {
    return c.Refuse(kErrSpatialUnequalBlocks,
                    "Spatial resolvable block designs need iTreatments(%d) to be a multiple of "
                    "iPlots(%d): designs with blocks of two sizes have no spatial stage",
                    p.NumberTreatments, raw.plots);
  }
  return true;
}

// The factorial searches place every treatment by its factor levels only:
// nested treatment groups would be ignored.
bool CheckFactorialNesting(RequestCheck& c) {
  const DesignParameters& p = c.p;
  // Counts of 0 and 1 both mean no grouping, so only two factors or more together with two nested
  // groups or more are refused.
  if (p.NumberOfFactors > 1 && p.NumberOfNestedGroups > 1) {
    return c.Refuse(kErrFactorialNestedGroups,
                    "Factorial designs (iTreatmentFactors=%d) cannot have nested treatment groups "
                    "(TreatmentGroups=%d): the factorial searches do not use them",
                    p.NumberOfFactors, p.NumberOfNestedGroups);
  }
  return true;
}

// Replicate groups place latinized groups over stacks of replicates. Without
// latinized blocks, columns or rows the factorial searches and the one-stage
// resolvable row-column search have no layout for them.
bool CheckReplicateGroupsLatinized(RequestCheck& c) {
  const DesignParameters& p = c.p;
  const bool latinized = c.raw.latinizedBlocks > 0 || p.NumberOfContiguousColumns > 0 ||
                         p.NumberOfContiguousRows > 0;
  // Non-factorial block designs and non-factorial two-stage row-column designs fall outside this
  // rule and keep their replicate groups without any latinizing.
  const bool searched = p.NumberOfFactors > 1 || (!c.block && !p.TwoStage);
  if (p.Resolvable == 1 && p.NumberOfLongColumnGroups > 1 && !latinized && searched) {
    return c.Refuse(kErrReplicateGroupsUnlatinized,
                    "Replicate groups (iReplicateGroups=%d) need latinized blocks, columns or rows "
                    "in this design: give iLatinizedBlocks, iLatinizedColumns or iLatinizedRows, or "
                    "one replicate group",
                    p.NumberOfLongColumnGroups);
  }
  return true;
}

bool CheckPlotCount(RequestCheck& c) {
  const DesignParameters& p = c.p;
  if (c.layoutPlots > INT_MAX) {
    return c.Refuse(kErrSizeOverflow, "Design of %lld plots per replicate out of range, must be <= %d",
                    static_cast<long long>(c.layoutPlots), INT_MAX);
  }
  // Refused ahead of the products, where a negative count would look like the overflow mark. Zero
  // is allowed and gives a plot total of 0, which ValidateParameters handles when it looks at the
  // labels.
  if (p.NumberOfRandomisations < 0) {
    return c.Refuse(kErrRandomisationCount, "NumberOfRandomisations=%d out of range, must be >= 0",
                    p.NumberOfRandomisations);
  }
  if (c.block || c.prep) {
    c.rowsPerBlock = c.raw.plots;
    c.blocksPerReplicate = c.raw.blocks;
  } else {
    c.rowsPerBlock = c.raw.rows;
    c.blocksPerReplicate = c.raw.columns;
  }
  const int randomisations = p.NumberOfRandomisations;
  // A non-resolvable layout already contains all its replicates, so only the randomisations
  // multiply it. A resolvable one has a table per replicate: 2 randomisations of 3 replicates with
  // 4 plots in 5 blocks make 120 plots.
  if (p.Resolvable == 0) {
    c.plots = CheckedProduct({randomisations, c.rowsPerBlock, c.blocksPerReplicate});
  } else {
    c.plots = CheckedProduct({randomisations, c.prep ? p.NumberOfLocations : p.Replicates,
                              c.rowsPerBlock, c.blocksPerReplicate});
  }
  if (c.plots < 0) {
    return c.Refuse(kErrSizeOverflow, "Plot count of %d randomisations out of range, must be <= %d",
                    randomisations, INT_MAX);
  }
  // Tested after the overflow case, since -1 would pass this comparison.
  if (c.plots > kMaxPlots) {
    return c.Refuse(kErrDesignTooLarge, "Design of %lld plots out of range, must be <= %d plots in all",
                    static_cast<long long>(c.plots), kMaxPlots);
  }
  return true;
}

// A partially replicated design is laid out by its units per block whatever
// its design type, so its record, plot labels and listing agree.
void MapRequest(RequestCheck& c, int* plotCount) {
  DesignParameters& p = c.p;
  const RawRequestValues& raw = c.raw;
  p.BlockSize = c.rowsPerBlock;
  p.BlocksPerReplicate = c.blocksPerReplicate;
  *plotCount = static_cast<int>(c.plots);
  // The later assignment wins: cyclic over alpha, and alpha over the general method 3. A request
  // with both flags set therefore becomes cyclic.
  p.SolutionMethod = 3;
  if (raw.alpha == 1) p.SolutionMethod = 2;
  if (raw.cyclic == 1) p.SolutionMethod = 1;
  // Zero and negative seeds are replaced by fixed ones, so a request without usable seeds still
  // starts from the same values each time.
  if (p.Seed_randomization <= 0) p.Seed_randomization = 1;
  if (p.Seed_annealing <= 0) p.Seed_annealing = 444;
  // A latinized block count takes precedence over a contiguous column count: 2 and 3 in the
  // request leave 2 in the record. The tests on the next lines then see the merged value.
  if (raw.latinizedBlocks > 0) {
    p.Contiguous_by_columns = 1;
    p.NumberOfContiguousColumns = raw.latinizedBlocks;
  }
  if (p.NumberOfContiguousRows > 0) p.Contiguous_by_rows = 1;
  if (p.NumberOfContiguousColumns > 0) p.Contiguous_by_columns = 1;
  p.WeightsMainFactorial = c.weightsMain;
  p.WeightsIntFactorial = c.weightsInt;
  p.WeightsRowColumn = c.weightsRowColumn;
  p.WeightsRow = c.weightsRow;
  p.WeightsColumn = c.weightsColumn;
  // These weights replace both the defaults and any weights the request gave, so this block has to
  // stay after the staged weights are copied.
  if (c.prep) {
    p.WeightsRow = 0.1;
    p.WeightsColumn = 0.1;
    p.WeightsRowColumn = 1.0;
    p.Replicates = p.NumberOfLocations;
  }
  // Zero locations means one location for each replicate.
  if (p.NumberOfLocations == 0) p.NumberOfLocations = p.Replicates;
  p.SpatSolMethod = 3;
  p.Spatial = raw.spatial == 1 ? 1 : 0;
}

// The checks in the order they run: the first refusal wins.
using Check = bool (*)(RequestCheck&);
// Some checks feed later ones: CheckDesignKind sets the kind flags, CheckPartiallyReplicatedUnits
// replaces the raw plots and blocks, and CheckSizesByKind sets the layoutPlots that CheckPlotCount
// tests. A new check belongs after the ones whose results it reads.
constexpr Check kRequestChecks[] = {
    CheckDesignKind,
    CheckPartiallyReplicatedUnits,
    CheckFlags,
    CheckLayoutCounts,
    CheckLatinizedCounts,
    CheckGroupsAndFactors,
    CheckWeights,
    CheckSizesByKind,
    CheckSpatialType,
    // The library's own limits, after every historical check.
    CheckGroupLimits,
    CheckFactorialLimits,
    CheckSpatialStage,
    CheckPlotCount,
    // Combinations the searches cannot honour.
    CheckFactorialNesting,
    CheckReplicateGroupsLatinized,
};

}  // namespace

// On a refusal plotCount is left alone, but the record may already have changed: DesignType is set
// by the first check, and a partially replicated design has its Replicates overwritten.
bool ValidateRequest(DesignParameters& p, RawRequestValues& raw, ValidationRefusal* refusal,
                     int* plotCount) {
  RequestCheck c{p, raw, refusal};
  for (Check check : kRequestChecks) {
    if (!check(c)) return false;
  }
  MapRequest(c, plotCount);
  return true;
}

namespace {

int RefuseCheck(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Returns 0 so that a check can end with `return RefuseCheck(...)`. The text goes to the shared
// message buffer and replaces what was there; a passing check does not clear it, so the buffer
// means something only after a result of 0.
int RefuseCheck(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_MessageBuffer, sizeof g_MessageBuffer, format, args);
  va_end(args);
  return 0;
}

int64_t SumOfFirst(const int* values, int count) {
  int64_t sum = 0;
  // The cap keeps the index inside the first kMaxGroupCount entries whatever count is passed.
  // Callers refuse larger counts before they trust the sum.
  for (int i = 0; i < std::min(count, kMaxGroupCount); ++i) sum += values[i];
  return sum;
}

int CheckPartiallyReplicatedSizes(DesignParameters& p) {
  const int v = p.NumberTreatments;
  const int L = p.NumberOfLocations, U = p.UnitsPerLocation;
  if (v < 3 || v > kMaxTreatments) return RefuseCheck("Number of treatments must range from 3 to 4000");
  const int64_t units = static_cast<int64_t>(U) * L;
  // Truncating division; the test of rPrime * v against the units below finds any remainder. It
  // stands after the range test on v, which rules out division by zero.
  const int64_t rPrime = units / v;
  if (L < 2) return RefuseCheck("Number of locations must be 2 or more");
  if (U >= 2 * v) return RefuseCheck("Units/location must be less than %d", 2 * v);
  if (U < v / 2 - 1) return RefuseCheck("Units/location must be greater than %d", v / 2 - 1);
  if (rPrime * v != units) {
    return RefuseCheck("Locations x units must be divisible by treatments (%d x %d is not divisible by %d)",
                       L, U, v);
  }
  // With one plot per treatment over all locations nothing would be replicated.
  if (rPrime == 1) {
    return RefuseCheck("Locations x units must be greater than treatments (%d x %d is %d)", L, U, v);
  }
  std::vector<double> feasible = FeasibleUnitsPerBlock(v, L, U, static_cast<int>(rPrime));
  if (feasible.empty()) return RefuseCheck("No design possible with this number of units");
  // Sorted upwards and then walked backwards, so the refusal offers the largest value first: 18
  // treatments on 3 locations of 30 units list 5.0 and then 2.5.
  std::sort(feasible.begin(), feasible.end(),
            [](double a, double b) { return CompareDoubles(a, b) < 0; });
  std::string listed;
  bool accepted = false;
  for (auto it = feasible.rbegin(); it != feasible.rend(); ++it) {
    char value[32];
    std::snprintf(value, sizeof value, "%4.1lf ", *it);
    listed += value;
    // Exact comparison works because the admissible values are whole or halves. The list is
    // complete only when no value matches, which is also the only case that prints it.
    if (*it == p.UnitsperBlock) {
      p.UnitsperBlock = *it;
      accepted = true;
      break;
    }
  }
  if (!accepted) {
    return RefuseCheck("No design possible with this number of units per block.Try one of .. %s",
                       listed.c_str());
  }
  int lo = 0, hi = 0;
  if (!ReplicatedBlockSizeRange(v, L, U, static_cast<int>(rPrime), p.UnitsperBlock, &lo, &hi)) {
    return RefuseCheck("No design possible with this number of replicated treatments");
  }
  // lo and hi are filled only when ReplicatedBlockSizeRange returns true, so this test depends on
  // the one above. For 18 treatments, 30 units and 2.5 units per block the only size is 2.
  if (p.BlocksizeReplicatedTreatments < lo || p.BlocksizeReplicatedTreatments > hi) {
    return RefuseCheck(
        "No design possible with this number of replicated treatments.Try one between .. %d and %d",
        lo, hi);
  }
  // With r odd every treatment group must be unreplicated in some location.
  orv::PrepSizes sizes;
  // When PrepSizesOf returns false this rule is skipped and the design passes.
  if (orv::PrepSizesOf(p, &sizes) && orv::PrepAllocationImpossible(sizes)) {
    return RefuseCheck(
        "No design possible with this number of replicated treatments: with %d replicates (odd) "
        "each of the %d treatment groups must be unreplicated in some location, but %d locations "
        "hold only %d unreplicated groups each",
        sizes.r, sizes.k, sizes.L, sizes.g1);
  }
  return 1;
}

// A block stage of the general method (the non-resolvable block design, the
// first stage of a two-stage design, factorial or not) starts from a design
// made connected by random interchanges, and the cyclic search records only
// connected designs; either is refused when no connected design of its sizes
// exists.
int CheckBlockStageConnectable(const DesignParameters& p) {
  const bool blockStage = p.DesignType == 0 || p.TwoStage;
  // Method 2, alpha, is left out here; CheckDesignParameters has already refused it for
  // non-resolvable designs.
  const bool searched = p.SolutionMethod == 3 || p.SolutionMethod == 1;
  if (p.Resolvable != 0 || !searched || !blockStage) return 1;
  const int v = p.NumberTreatments, k = p.BlockSize, b = p.BlocksPerReplicate;
  // Six treatments in 2 blocks of 3 give 2 * 2 = 4, below 5, and are refused; seven treatments in
  // 3 blocks of 3 give 6, which is just enough.
  if (!BlockDesignNeverConnected(v, k, b)) return 1;
  // With kb = vr this happens exactly when r = 1.
  return RefuseCheck(
      "A non-resolvable block design of %d treatments in %d blocks of %d can never be connected "
      "(blocks x (plots per block - 1) < treatments - 1): it needs at least 2 replicates",
      v, b, k);
}

// The resolvable row-column searches (factorial or not; one stage, or the
// second after a block or alpha stage) and the non-resolvable factorial
// row-column search start from a design made connected by random
// interchanges; they are refused when no connected design of their sizes
// exists.
int CheckRowColumnConnectable(const DesignParameters& p) {
  if (p.DesignType != 1) return 1;
  const int v = p.NumberTreatments, rows = p.BlockSize, cols = p.BlocksPerReplicate;
  if (p.Resolvable == 1) {
    // r replicates of rows x cols: r (rows - 1)(cols - 1) residual degrees
    // of freedom for the v - 1 treatment contrasts.
    if (!RowColumnDesignNeverConnected(v, rows, cols, p.Replicates)) return 1;
    return RefuseCheck(
        "A resolvable row-column design of %d treatments in %d replicates of %d rows and %d "
        "columns can never be connected (replicates x (rows - 1) x (columns - 1) < treatments - "
        "1): it needs more replicates",
        v, p.Replicates, rows, cols);
  }
  // Non-factorial designs pass without a test here, as do methods other than the general one.
  if (!p.Factorial || p.Resolvable != 0 || p.SolutionMethod != 3) return 1;
  // Without a count of arrays the rule takes a single one. In 3 rows and 4 columns the limit is 2
  // * 3 = 6, so 6 treatments pass and 12 are refused.
  if (!RowColumnDesignNeverConnected(v, rows, cols)) return 1;
  return RefuseCheck(
      "A non-resolvable row-column design of %d treatments in %d rows and %d columns can never "
      "be connected ((rows - 1) x (columns - 1) < treatments - 1): it needs more replicates",
      v, rows, cols);
}

}  // namespace

// Returns 1 when the design can be built and 0 after a refusal. Expects BlockSize,
// BlocksPerReplicate and SolutionMethod as MapRequest leaves them, and changes the record even
// when it refuses.
int CheckDesignParameters(DesignParameters& p) {
  // Cleared on every call so that a flag raised for an earlier design does not carry over; of the
  // three, only g_UnequalBlocks is raised again below.
  g_UnequalBlocks = 0;
  g_DualDesign = 0;
  g_DesignCut = 0;
  // A count of 0 becomes one group, which lets the tests below divide by the count and sum the
  // groups. Whether a design is latinized is read from the Contiguous flags, not from these
  // counts.
  if (p.NumberOfContiguousColumns == 0) p.NumberOfContiguousColumns = 1;
  if (p.NumberOfContiguousRows == 0) p.NumberOfContiguousRows = 1;
  if (p.NumberOfLongColumnGroups == 0) p.NumberOfLongColumnGroups = 1;
  if (p.NumberOfFactors == 0) p.NumberOfFactors = 1;
  // Partially replicated designs leave here, so none of the rules further down apply to them.
  if (p.Resolvable == 2) return CheckPartiallyReplicatedSizes(p);

  const int v = p.NumberTreatments, k = p.BlockSize, b = p.BlocksPerReplicate, r = p.Replicates;
  if (p.NumberOfNestedGroups == 0) p.NumberOfNestedGroups = 1;
  // A single group holds everything, so its size is written here whatever the request held, and
  // the sums tested below then agree by construction.
  if (p.NumberOfNestedGroups == 1) p.NestedGroupSizes[0] = v;
  if (p.NumberOfLongColumnGroups == 1) p.LongColumnGroupSizes[0] = r;
  if (p.NumberOfFactors == 1) p.FactorLevels[0] = v;

  if (v < 3 || v > kMaxTreatments) return RefuseCheck("Number of treatments must range from 3 to 4000");
  // Has to come before the remainders and quotients by k below.
  if (k < 1 || b < 1) {
    return RefuseCheck("%s", p.Resolvable == 1 ? "For a resolvable design with equal block sizes ks=v"
                                               : "For a non-resolvable design ks=vr");
  }
  if (p.Resolvable == 1) {
    // The factors' levels split into block and within-block parts only when
    // every replicate is s full blocks.
    if (p.Factorial && p.SolutionMethod == 2 && v % k != 0) {
      return RefuseCheck(
          "For a factorial alpha design the number of treatments must be a multiple of the block "
          "size (%d treatments, blocks of %d)",
          v, k);
    }
    // For 10 treatments in blocks of 4 the remainder is 2 and the count must be 10 / 4 + 1 = 3
    // blocks. An alpha design follows the same count but does not raise g_UnequalBlocks.
    if (v % k != 0) {
      if (p.SolutionMethod != 2) g_UnequalBlocks = 1;
      // The search (alpha designs too, padded and cut) lays out v / k + 1
      // blocks per replicate; the listing and the log must not name blocks
      // that the design does not have.
      if (b != v / k + 1) {
        return RefuseCheck(
            "For a resolvable design with unequal block sizes the number of blocks must be %d",
            v / k + 1);
      }
    } else if (static_cast<int64_t>(b) * k != v) {
      return RefuseCheck("For a resolvable design with equal block sizes ks=v");
    }
  } else if (p.DesignType == 1 || p.SolutionMethod != 1) {
    // Reads Replications, whereas the long column groups below must add up to Replicates.
    if (static_cast<int64_t>(b) * k != static_cast<int64_t>(p.Replications) * v) {
      return RefuseCheck("For a non-resolvable design ks=vr");
    }
  } else if (!CyclicReplicationFeasible(v, k, p.Replications)) {
    // Only a non-resolvable cyclic block design gets here. It is held to the divisibility rule of
    // its replication and not to b * k = v * r.
    return RefuseCheck("Invalid design parameters for a cyclic block design");
  }
  // The count is tested first, because SumOfFirst stops at kMaxGroupCount and could otherwise
  // reach v with groups left over.
  if (p.NumberOfNestedGroups > kMaxGroupCount ||
      SumOfFirst(p.NestedGroupSizes, p.NumberOfNestedGroups) != v) {
    return RefuseCheck("Sum of nested groups should be number of treatments");
  }
  if (p.NumberOfLongColumnGroups > kMaxGroupCount ||
      SumOfFirst(p.LongColumnGroupSizes, p.NumberOfLongColumnGroups) != r) {
    return RefuseCheck("Sum of latinized groups should be number of replicate");
  }
  int64_t product = 1;
  // Stops once the product leaves the int range. Each step multiplies two values of int size, so
  // 64 bits suffice and a wrapped product cannot happen to equal v.
  for (int f = 0; f < std::min(p.NumberOfFactors, MAXF) && std::llabs(product) <= INT_MAX; ++f) {
    product *= p.FactorLevels[f];
  }
  if (product != v) return RefuseCheck("Product of the factor levels should be number of treatments");
  if (p.Spatial && p.Resolvable == 0) {
    return RefuseCheck("No spatial designs are available for non-resolvable designs");
  }
  if (p.Resolvable == 0 && (p.Contiguous_by_columns || p.Contiguous_by_rows)) {
    return RefuseCheck("No latinized designs are available for non-resolvable designs");
  }
  if (p.SolutionMethod == 1) {
    if (p.Resolvable == 1) return RefuseCheck("Resolvable designs are not generated by CYCLIC");
    if (p.Factorial) return RefuseCheck("Factorial designs are not generated by CYCLIC");
  }
  if (p.SolutionMethod == 2 && p.Resolvable == 0) {
    return RefuseCheck("Non-resolvable designs are not generated by ALPHA");
  }
  if (p.Spatial && p.Factorial) return RefuseCheck("Spatial factorial designs are not available");
  if (p.DesignType == 0) {
    // Past this branch a block design is known to have one stage and no latinized rows.
    if (p.TwoStage) return RefuseCheck("Only row-column designs can be done in two stages");
    if (p.Contiguous_by_rows) return RefuseCheck("Block designs cannot be latinized by rows");
  } else if (!p.TwoStage) {
    // Cyclic and alpha are refused only for one stage; a two-stage row-column design may still use
    // either method.
    if (p.SolutionMethod == 1) {
      return RefuseCheck("Row-column designs cannot be generated in one stage using CYCLIC");
    }
    if (p.SolutionMethod == 2) {
      return RefuseCheck("Row-column designs cannot be generated in one stage using ALPHA");
    }
  }
  if (p.SolutionMethod == 2 &&
      (p.NumberOfContiguousColumns < 1 || ((v + k - 1) / k) % p.NumberOfContiguousColumns != 0)) {
    return RefuseCheck("This number of contiguous columns is invalid for ALPHA designs");
  }
  if (p.Contiguous_by_columns && p.NumberOfLongColumnGroups == 1 && p.Contiguous_by_rows == 1) {
    return RefuseCheck("Rows cannot be latinized with latinized columns in one group");
  }
  if (p.SolutionMethod == 1 && p.Nested == 1) return RefuseCheck("Cyclic designs cannot be nested");
  // The connectivity rules run last because they take the sizes as already consistent. The first
  // covers non-resolvable designs with a block stage, the second row-column designs.
  if (!CheckBlockStageConnectable(p)) return 0;
  return CheckRowColumnConnectable(p);
}

}  // namespace orv

bool QEL::DesignInfo::ValidateParameters() {
  if (IsDebuggerEchoOn()) LogDebugLine("+++++++++ Begin QEL Orvane parameter validation tests ++++++++++");
  // The values that are not part of the record are copied into raw; the checks reach the rest
  // through this object itself.
  orv::RawRequestValues raw;
  raw.blockDesign = m_bBlockDesign;
  raw.alpha = bAlpha;
  raw.cyclic = bCyclic;
  raw.spatial = bSpatial;
  raw.latinizedBlocks = iLatinizedBlocks;
  raw.blocks = iBlocks;
  raw.plots = iPlots;
  raw.rows = iRows;
  raw.columns = iColumns;
  raw.replicates = iReplicates;
  raw.weightsGiven = m_bWeightsGiven;
  orv::ValidationRefusal refusal;
  int plots = 0;
  // This object is passed as the record, so the checks and the mapping write straight into its
  // fields.
  const bool passed = orv::ValidateRequest(*this, raw, &refusal, &plots);
  // A partially replicated request has its raw plots and blocks set from its
  // units per block even when a later check refuses it.
  iPlots = raw.plots;
  iBlocks = raw.blocks;
  if (!passed) {
    // The finished text is passed as an argument of %s, so a percent sign in it is not read as a
    // format.
    RecordError(refusal.number, "%s", refusal.text.c_str());
    return false;
  }
  SetPlotCount(plots);
  m_pPlotLabels = m_Results.AllocatePlotLabels(this);
  // Missing labels count as a failure only when there are plots to label, since 0 randomisations
  // give 0 plots. The record has been mapped by then and stays so after this error.
  if (!m_pPlotLabels && plots > 0) {
    RecordError(kStatusOutOfMemory, "%s", kNotEnoughMemory);
    return false;
  }
  return true;
}
