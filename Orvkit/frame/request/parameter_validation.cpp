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

constexpr int kMaxTreatments = 4000;

// Formats a refusal and returns false, so that checks read `return Refuse(...)`.
bool Refuse(ValidationRefusal* refusal, int number, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

bool Refuse(ValidationRefusal* refusal, int number, const char* format, ...) {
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

// Product of the factors, or -1 once it leaves the int range.
int64_t CheckedProduct(std::initializer_list<int64_t> factors) {
  int64_t product = 1;
  for (int64_t f : factors) {
    product *= f;
    if (product > INT_MAX || product < -static_cast<int64_t>(INT_MAX)) return -1;
  }
  return product;
}

bool RefuseTooManyNestedGroups(ValidationRefusal* refusal, const DesignParameters& p) {
  return Refuse(refusal, kErrTooManyNestedGroups, "TreatmentGroups=%d out of range, must be <= %d",
                p.NumberOfNestedGroups, kMaxGroupCount);
}

bool IsBoolean(int value) { return value == 0 || value == 1; }

// 1 / n in integer arithmetic as a weight; 0 for n = 0.
double IntegerReciprocal(int n) { return n == 0 ? 0.0 : static_cast<double>(1 / n); }

bool UnitsPerBlockUsable(double u, int unitsPerLocation) {
  if (!std::isfinite(u) || u <= 0.0 || std::ceil(u) > INT_MAX) return false;
  const double blocks = std::floor(unitsPerLocation / u);
  return blocks <= INT_MAX && blocks >= INT_MIN;
}

// A spatial stage rearranges plots within blocks (or whole rows and
// columns), which never changes whether its information matrix is singular.
bool CheckSpatialRequest(const DesignParameters& p, const RawRequestValues& raw,
                         ValidationRefusal* refusal) {
  const bool block = raw.blockDesign == 1;
  // The linear model of two plots is the identity: C = 0 for every arrangement.
  if (p.SpatialType == 0 && block && raw.plots == 2) {
    return Refuse(refusal, kErrSpatialModelIdentity,
                  "Spatial designs with the linear variance model (SpatialType 0) need blocks of "
                  "more than 2 plots: with 2 plots the model sees no neighbours");
  }
  if (p.SpatialType == 0 && !block && raw.rows == 2 && raw.columns == 2) {
    return Refuse(refusal, kErrSpatialModelIdentity,
                  "Spatial row-column designs with the linear variance model (SpatialType 0) need "
                  "more than 2 rows or more than 2 columns: with 2 x 2 the model sees no "
                  "neighbours");
  }
  if (block && raw.alpha == 1) {
    const int contiguous = std::max(raw.latinizedBlocks, p.NumberOfContiguousColumns);
    if (contiguous > 1) {
      return Refuse(refusal, kErrSpatialAlphaContiguous,
                    "Spatial alpha designs cannot have contiguous column groups (iLatinizedBlocks or "
                    "iLatinizedColumns=%d): the spatial stage would lose their latinized structure",
                    contiguous);
    }
    if (raw.plots > 0 && p.NumberTreatments % raw.plots != 0) {
      return Refuse(refusal, kErrSpatialAlphaPadded,
                    "Spatial alpha designs need iTreatments(%d) to be a multiple of iPlots(%d)",
                    p.NumberTreatments, raw.plots);
    }
  }
  return true;
}

}  // namespace

bool ValidateRequest(DesignParameters& p, RawRequestValues& raw, ValidationRefusal* refusal,
                     int* plotCount) {
  const int v = p.NumberTreatments;

  // 1-2. Design kind.
  if (raw.blockDesign == 1) {
    p.DesignType = 0;
  } else if (raw.blockDesign == 0) {
    p.DesignType = 1;
  } else {
    return Refuse(refusal, 1,
                  "BlockDesign flag may be assigned values 0 for RowColumn or 1 for Block designs "
                  "but has value %d",
                  raw.blockDesign);
  }
  if (p.Resolvable < 0 || p.Resolvable > 2) {
    return Refuse(refusal, 2,
                  "Resolvable may be assigned values NONRESOLVABLE(0),BLOCK(1) or PREP(2) but has "
                  "value %d",
                  p.Resolvable);
  }
  const bool prep = p.Resolvable == 2;

  // 3. Partially replicated sizes, used by the checks below.
  if (prep) {
    if (v < 3 || v > kMaxTreatments) {
      return Refuse(refusal, 25, "Number of treatments must range from 3 to 4000 but has value %d", v);
    }
    if (p.NumberOfLocations < 2) {
      return Refuse(refusal, 26, "Number of units must be 2 or more but has value %d",
                    p.NumberOfLocations);
    }
    if (!UnitsPerBlockUsable(p.UnitsperBlock, p.UnitsPerLocation)) {
      return Refuse(refusal, kErrUnitsPerBlockRange,
                    "UnitsperBlock=%g out of range, must be finite and > 0 with "
                    "UnitsPerLocation / UnitsperBlock within the integer range",
                    p.UnitsperBlock);
    }
    p.Replicates = p.NumberOfLocations;
    raw.plots = PrepRowsPerBlock(p.UnitsperBlock);
    raw.blocks = PrepBlocksPerLocation(p.UnitsPerLocation, p.UnitsperBlock);
  }

  // 4-7. Flags and sizes.
  if (!IsBoolean(p.TwoStage)) return Refuse(refusal, 9, "bTwoStage must be boolean but has value %d", p.TwoStage);
  if (!IsBoolean(raw.alpha)) return Refuse(refusal, 10, "bAlpha must be boolean but has value %d", raw.alpha);
  if (!IsBoolean(raw.cyclic)) return Refuse(refusal, 11, "bCyclic must be boolean but has value %d", raw.cyclic);
  if (!IsBoolean(raw.spatial)) return Refuse(refusal, 31, "bSpatial must be boolean but has value %d", raw.spatial);
  if (v < 2) return Refuse(refusal, 3, "Treatments=%d out of range, must be >=2", v);
  const bool block = p.DesignType == 0;
  if (block) {
    if (raw.blocks < 2) return Refuse(refusal, 4, "BlocksPerReplicate=%d out of range, must be >=2", raw.blocks);
    if (raw.plots < 2) return Refuse(refusal, 5, "iPlots=%d out of range, must be >=2", raw.plots);
  } else {
    if (raw.rows < 2) return Refuse(refusal, 6, "iRows=%d out of range, must be >=2", raw.rows);
    if (raw.columns < 2) return Refuse(refusal, 7, "iColumns=%d out of range, must be >=2", raw.columns);
  }
  if (p.Resolvable != 0 && p.Replicates < 2) {
    return Refuse(refusal, 8, "iReplicates=%d out of range, must be >=2", p.Replicates);
  }

  // 8-10. Latinized groups must be narrower than the request's own layout.
  const int requestRows = (block || prep) ? raw.plots : raw.rows;
  const int requestColumns = (block || prep) ? raw.blocks : raw.columns;
  if (raw.latinizedBlocks < 0 || raw.latinizedBlocks >= requestColumns) {
    return Refuse(refusal, 12, "ELatinizedBlocks=%d out of range, must be >= 0 and <= %d",
                  raw.latinizedBlocks, requestColumns - 1);
  }
  if (p.NumberOfContiguousRows < 0 || p.NumberOfContiguousRows >= requestRows) {
    return Refuse(refusal, 13, "iLatinizedRows=%d out of range, must be >= 0 and <= %d",
                  p.NumberOfContiguousRows, requestRows - 1);
  }
  if (p.NumberOfContiguousColumns < 0 || p.NumberOfContiguousColumns >= requestColumns) {
    return Refuse(refusal, 14, "iLatinizedColumns=%d out of range, must be >= 0 and <= %d",
                  p.NumberOfContiguousColumns, requestColumns - 1);
  }

  // 11-14. Groups and factors.
  if (p.NumberOfLongColumnGroups < 0 || p.NumberOfLongColumnGroups > p.Replicates) {
    return Refuse(refusal, 15, "iReplicateGroups=%d out of range, must be >= 0 and <= %d",
                  p.NumberOfLongColumnGroups, p.Replicates);
  }
  if (p.NumberOfFactors < 0 || p.NumberOfFactors > 4) {
    return Refuse(refusal, 16, "iTreatmentFactors=%d out of range, must be >= 0 and <= 4",
                  p.NumberOfFactors);
  }
  if (p.NumberOfFactors > 1) {
    for (int f = 0; f < p.NumberOfFactors; ++f) {
      const int level = p.FactorLevels[f];
      if (level < 1) return Refuse(refusal, 17, "piFactorLevels[%d] out of range, must be < 1", level);
    }
    int64_t product = 1;
    for (int f = 0; f < p.NumberOfFactors && product > 0; ++f) {
      product = CheckedProduct({product, p.FactorLevels[f]});
    }
    if (product < 0) {
      return Refuse(refusal, kErrSizeOverflow,
                    "piFactorLevels product out of range, must match iTreatments=%d", v);
    }
    if (product != v) {
      return Refuse(refusal, 17, "piFactorLevels=%d must not match iTreatments=%d",
                    static_cast<int>(product), v);
    }
  }
  if (p.NumberOfNestedGroups < 0 || p.NumberOfNestedGroups > v) {
    return Refuse(refusal, 18, "TreatmentGroups=%d out of range, must be 1 and iTreatments=%d",
                  p.NumberOfNestedGroups, v);
  }

  // 15. Weights: refused when negative, or defaults staged for the mapping.
  double weightsMain = p.WeightsMainFactorial, weightsInt = p.WeightsIntFactorial;
  double weightsRowColumn = p.WeightsRowColumn, weightsRow = p.WeightsRow;
  double weightsColumn = p.WeightsColumn;
  if (raw.weightsGiven) {
    if (p.WeightsMainFactorial < 0) return Refuse(refusal, 36, "Main Factorial weight must not be negative");
    if (p.WeightsIntFactorial < 0) return Refuse(refusal, 37, "Interactions Factorial weight must not be negative");
    if (p.WeightsRowColumn < 0) return Refuse(refusal, 33, "Row-Column weight must not be negative");
    if (p.WeightsRow < 0) return Refuse(refusal, 34, "Row weight must not be negative");
    if (p.WeightsColumn < 0) return Refuse(refusal, 35, "Column weight must not be negative");
  } else {
    // Integer quotients of the record's sizes before the mapping, as the
    // historical default (0.0 unless the size is 1).
    weightsMain = 0.5;
    weightsInt = 0.1;
    weightsRowColumn = 1.0;
    weightsRow = IntegerReciprocal(p.BlockSize);
    weightsColumn = IntegerReciprocal(p.BlocksPerReplicate);
  }

  // 16. Sizes by kind, with every product in 64 bits.
  int64_t layoutPlots = 0;  // the product that the design's tables hold
  if (prep) {
    const int L = p.NumberOfLocations, U = p.UnitsPerLocation;
    const int64_t units = static_cast<int64_t>(L) * U;
    if (units % v != 0) {
      return Refuse(refusal, 28,
                    "For a partially replicated design Mod(NumberOfLocations(%d) * "
                    "UnitsPerLocation(%d), Treatments(%d)) == 0 ",
                    L, U, v);
    }
    if (U <= v || static_cast<int64_t>(U) >= 2LL * v) {
      return Refuse(refusal, 28,
                    "For a partially replicated design Treatments(%d) < UnitsPerLocation(%d) < ( "
                    "2*Treatments(%d) ",
                    v, U, v);
    }
    layoutPlots = units;
  } else if (p.Resolvable == 1) {
    if (p.NumberOfNestedGroups > kMaxGroupCount) return RefuseTooManyNestedGroups(refusal, p);
    if (p.NumberOfNestedGroups > 0) {
      int64_t sum = 0;
      for (int g = 0; g < p.NumberOfNestedGroups; ++g) {
        if (p.NestedGroupSizes[g] < 1) {
          return Refuse(refusal, 19, "TreatmentGroupSizes[%d]=%d must greater than 1", g,
                        p.NestedGroupSizes[g]);
        }
        sum += p.NestedGroupSizes[g];
      }
      if (sum != v) {
        return Refuse(refusal, 19, "iSumOfGroupSizes=%d must match iTreatments(%d)",
                      static_cast<int>(std::min<int64_t>(sum, INT_MAX)), v);
      }
    }
    if (block) {
      const int64_t cells = static_cast<int64_t>(raw.blocks) * raw.plots;
      if (!(static_cast<int64_t>(raw.blocks) * (raw.plots - 1) < v && v <= cells)) {
        return Refuse(refusal, 301,
                      "resolvable block design iBlocks(%d)* (iPlots(%d)-1)  < iTreatments(%d) <= "
                      "iBlocks * iPlots ",
                      raw.blocks, raw.plots, v);
      }
      layoutPlots = cells;
    } else {
      const int64_t cells = static_cast<int64_t>(raw.rows) * raw.columns;
      if (cells != v) {
        return Refuse(refusal, 302,
                      "resolvable row-column design iTreatments(%d) != (iRows(%d) * iColumns(%d)) ",
                      v, raw.rows, raw.columns);
      }
      layoutPlots = cells;
    }
  } else {
    const int64_t plots = static_cast<int64_t>(v) * raw.replicates;
    if (block) {
      if (plots != static_cast<int64_t>(raw.blocks) * raw.plots) {
        return Refuse(refusal, 303,
                      "non-resolvable block design iTreatments(%d) * iReplicates(%d) != "
                      "(iBlocks(%d) * iPlots(%d)) ",
                      v, raw.replicates, raw.blocks, raw.plots);
      }
    } else if (plots != static_cast<int64_t>(raw.rows) * raw.columns) {
      return Refuse(refusal, 304,
                    "non-resolvable row-column design iTreatments(%d) * iReplicates(%d) != "
                    "(iRows(%d) * iColumns(%d)) ",
                    v, raw.replicates, raw.rows, raw.columns);
    }
    layoutPlots = plots;
  }

  // 17. Spatial model.
  if (p.SpatialType < 0 || p.SpatialType > 3) {
    return Refuse(refusal, 32, "Spatial Type selection of (%d) is not recognized - must be 0,1,2 or 3) ",
                  p.SpatialType);
  }

  // Limits of this library (310-320), after every historical check so that
  // they never hide its refusal: tables, divisions and sizes the searches and
  // the listing rely on.
  if (p.Resolvable != 0 && p.Replicates > kMaxResolvableReplicates) {
    return Refuse(refusal, kErrTooManyReplicates, "iReplicates=%d out of range, must be <= %d",
                  p.Replicates, kMaxResolvableReplicates);
  }
  if (p.NumberOfNestedGroups > kMaxGroupCount) return RefuseTooManyNestedGroups(refusal, p);
  if (p.NumberOfLongColumnGroups > kMaxGroupCount) {
    return Refuse(refusal, kErrTooManyLongColumnGroups,
                  "iReplicateGroups=%d out of range, must be <= %d", p.NumberOfLongColumnGroups,
                  kMaxGroupCount);
  }
  if (p.NumberOfNestedGroups > 1) {
    for (int g = 0; g < p.NumberOfNestedGroups; ++g) {
      const int size = p.NestedGroupSizes[g];
      if (size < 1) {
        return Refuse(refusal, kErrGroupSizeBelowOne,
                      "TreatmentGroupSizes[%d]=%d out of range, must be >= 1", g, size);
      }
      if (size > kMaxNestedGroupSize) {
        return Refuse(refusal, kErrNestedGroupTooLarge,
                      "TreatmentGroupSizes[%d]=%d out of range, must be <= %d", g, size,
                      kMaxNestedGroupSize);
      }
    }
  }
  if (p.NumberOfLongColumnGroups > 1) {
    for (int g = 0; g < p.NumberOfLongColumnGroups; ++g) {
      if (p.LongColumnGroupSizes[g] < 1) {
        return Refuse(refusal, kErrGroupSizeBelowOne,
                      "ReplicateGroupSizes[%d]=%d out of range, must be >= 1", g,
                      p.LongColumnGroupSizes[g]);
      }
    }
  }
  for (int f = 0; p.NumberOfFactors > 1 && f < p.NumberOfFactors; ++f) {
    if (p.FactorLevels[f] < 2) {
      return Refuse(refusal, kErrFactorLevelsBelowTwo,
                    "piFactorLevels[%d]=%d out of range, every factor needs at least 2 levels", f,
                    p.FactorLevels[f]);
    }
  }
  if (raw.weightsGiven && p.NumberOfFactors > 1 && p.WeightsMainFactorial == 0 &&
      p.WeightsIntFactorial == 0) {
    return Refuse(refusal, kErrFactorialWeightsZero,
                  "Main and Interactions Factorial weights must not both be zero");
  }
  if (raw.spatial == 1 && p.SpatialType == 3 &&
      !(p.SpatialDecayFactor > 0.0 && p.SpatialDecayFactor < 1.0)) {
    return Refuse(refusal, kErrSpatialDecayRange,
                  "SpatialDecayFactor=%g out of range, must be > 0 and < 1", p.SpatialDecayFactor);
  }
  if (raw.spatial == 1 && p.Resolvable == 1 && !CheckSpatialRequest(p, raw, refusal)) return false;
  if (layoutPlots > INT_MAX) {
    return Refuse(refusal, kErrSizeOverflow, "Design of %lld plots per replicate out of range, must be <= %d",
                  static_cast<long long>(layoutPlots), INT_MAX);
  }
  if (p.NumberOfRandomisations < 0) {
    return Refuse(refusal, kErrRandomisationCount,
                  "NumberOfRandomisations=%d out of range, must be >= 0", p.NumberOfRandomisations);
  }

  // Plot count over all randomisations.
  int rowsPerBlock, blocksPerReplicate;
  if (block || prep) {
    rowsPerBlock = raw.plots;
    blocksPerReplicate = raw.blocks;
  } else {
    rowsPerBlock = raw.rows;
    blocksPerReplicate = raw.columns;
  }
  const int randomisations = p.NumberOfRandomisations;
  int64_t plots;
  if (p.Resolvable == 0) {
    plots = CheckedProduct({randomisations, rowsPerBlock, blocksPerReplicate});
  } else {
    plots = CheckedProduct({randomisations, prep ? p.NumberOfLocations : p.Replicates,
                            rowsPerBlock, blocksPerReplicate});
  }
  if (plots < 0) {
    return Refuse(refusal, kErrSizeOverflow,
                  "Plot count of %d randomisations out of range, must be <= %d", randomisations,
                  INT_MAX);
  }
  if (plots > kMaxPlots) {
    return Refuse(refusal, kErrDesignTooLarge,
                  "Design of %lld plots out of range, must be <= %d plots in all", static_cast<long long>(plots),
                  kMaxPlots);
  }

  // 19. Mapping. A partially replicated design is laid out by its units per
  // block whatever its design type, so its record, plot labels and listing agree.
  p.BlockSize = rowsPerBlock;
  p.BlocksPerReplicate = blocksPerReplicate;
  *plotCount = static_cast<int>(plots);
  p.SolutionMethod = 3;
  if (raw.alpha == 1) p.SolutionMethod = 2;
  if (raw.cyclic == 1) p.SolutionMethod = 1;
  if (p.Seed_randomization <= 0) p.Seed_randomization = 1;
  if (p.Seed_annealing <= 0) p.Seed_annealing = 444;
  if (raw.latinizedBlocks > 0) {
    p.Contiguous_by_columns = 1;
    p.NumberOfContiguousColumns = raw.latinizedBlocks;
  }
  if (p.NumberOfContiguousRows > 0) p.Contiguous_by_rows = 1;
  if (p.NumberOfContiguousColumns > 0) p.Contiguous_by_columns = 1;
  p.WeightsMainFactorial = weightsMain;
  p.WeightsIntFactorial = weightsInt;
  p.WeightsRowColumn = weightsRowColumn;
  p.WeightsRow = weightsRow;
  p.WeightsColumn = weightsColumn;
  if (prep) {
    p.WeightsRow = 0.1;
    p.WeightsColumn = 0.1;
    p.WeightsRowColumn = 1.0;
    p.Replicates = p.NumberOfLocations;
  }
  if (p.NumberOfLocations == 0) p.NumberOfLocations = p.Replicates;
  p.SpatSolMethod = 3;
  p.Spatial = raw.spatial == 1 ? 1 : 0;
  return true;
}

namespace {

int RefuseCheck(const char* format, ...) __attribute__((format(printf, 1, 2)));

int RefuseCheck(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_MessageBuffer, sizeof g_MessageBuffer, format, args);
  va_end(args);
  return 0;
}

int64_t SumOfFirst(const int* values, int count) {
  int64_t sum = 0;
  for (int i = 0; i < std::min(count, kMaxGroupCount); ++i) sum += values[i];
  return sum;
}

int CheckPartiallyReplicatedSizes(DesignParameters& p) {
  const int v = p.NumberTreatments;
  const int L = p.NumberOfLocations, U = p.UnitsPerLocation;
  if (v < 3 || v > kMaxTreatments) return RefuseCheck("Number of treatments must range from 3 to 4000");
  const int64_t units = static_cast<int64_t>(U) * L;
  const int64_t rPrime = units / v;
  if (L < 2) return RefuseCheck("Number of units must be 2 or more");
  if (U >= 2 * v) return RefuseCheck("Units/location must be less than %d", 2 * v);
  if (U < v / 2 - 1) return RefuseCheck("Units/location must be greater than %d", v / 2 - 1);
  if (rPrime * v != units) {
    return RefuseCheck("Locations x units must be divisible by treatments (%d x %d is not divisible by %d)",
                       L, U, v);
  }
  if (rPrime == 1) {
    return RefuseCheck("Locations x units must be greater than treatments (%d x %d is %d)", L, U, v);
  }
  std::vector<double> feasible = FeasibleUnitsPerBlock(v, L, U, static_cast<int>(rPrime));
  if (feasible.empty()) return RefuseCheck("No design possible with this number of units");
  std::sort(feasible.begin(), feasible.end(),
            [](double a, double b) { return CompareDoubles(a, b) < 0; });
  std::string listed;
  bool accepted = false;
  for (auto it = feasible.rbegin(); it != feasible.rend(); ++it) {
    char value[32];
    std::snprintf(value, sizeof value, "%4.1lf ", *it);
    listed += value;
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
  if (p.BlocksizeReplicatedTreatments < lo || p.BlocksizeReplicatedTreatments > hi) {
    return RefuseCheck(
        "No design possible with this number of replicated treatments.Try one between .. %d and %d",
        lo, hi);
  }
  // With r odd every treatment group must be unreplicated in some location.
  orv::PrepSizes sizes;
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
// made connected by random interchanges; it is refused when no connected
// design of its sizes exists.
int CheckBlockStageConnectable(const DesignParameters& p) {
  const bool blockStage = p.DesignType == 0 || p.TwoStage;
  if (p.Resolvable != 0 || p.SolutionMethod != 3 || !blockStage) return 1;
  const int v = p.NumberTreatments, k = p.BlockSize, b = p.BlocksPerReplicate;
  if (!BlockDesignNeverConnected(v, k, b)) return 1;
  // With kb = vr this happens exactly when r = 1.
  return RefuseCheck(
      "A non-resolvable block design of %d treatments in %d blocks of %d can never be connected "
      "(blocks x (plots per block - 1) < treatments - 1): it needs at least 2 replicates",
      v, b, k);
}

// The factorial row-column searches (one stage, or the second after a block
// or alpha stage) start from a design made connected by random
// interchanges; they are refused when no connected design of their sizes
// exists.
int CheckFactorialRowColumnConnectable(const DesignParameters& p) {
  if (!p.Factorial || p.DesignType != 1) return 1;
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
  if (p.Resolvable != 0 || p.SolutionMethod != 3) return 1;
  if (!RowColumnDesignNeverConnected(v, rows, cols)) return 1;
  return RefuseCheck(
      "A non-resolvable row-column design of %d treatments in %d rows and %d columns can never "
      "be connected ((rows - 1) x (columns - 1) < treatments - 1): it needs more replicates",
      v, rows, cols);
}

}  // namespace

int CheckDesignParameters(DesignParameters& p) {
  g_UnequalBlocks = 0;
  g_DualDesign = 0;
  g_DesignCut = 0;
  if (p.NumberOfContiguousColumns == 0) p.NumberOfContiguousColumns = 1;
  if (p.NumberOfContiguousRows == 0) p.NumberOfContiguousRows = 1;
  if (p.NumberOfLongColumnGroups == 0) p.NumberOfLongColumnGroups = 1;
  if (p.NumberOfFactors == 0) p.NumberOfFactors = 1;
  if (p.Resolvable == 2) return CheckPartiallyReplicatedSizes(p);

  const int v = p.NumberTreatments, k = p.BlockSize, b = p.BlocksPerReplicate, r = p.Replicates;
  if (p.NumberOfNestedGroups == 0) p.NumberOfNestedGroups = 1;
  if (p.NumberOfNestedGroups == 1) p.NestedGroupSizes[0] = v;
  if (p.NumberOfLongColumnGroups == 1) p.LongColumnGroupSizes[0] = r;
  if (p.NumberOfFactors == 1) p.FactorLevels[0] = v;

  if (v < 3 || v > kMaxTreatments) return RefuseCheck("Number of treatments must range from 3 to 4000");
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
    if (static_cast<int64_t>(b) * k != static_cast<int64_t>(p.Replications) * v) {
      return RefuseCheck("For a non-resolvable design ks=vr");
    }
  } else if (!CyclicReplicationFeasible(v, k, p.Replications)) {
    return RefuseCheck("Invalid design parameters for a cyclic block design");
  }
  if (p.NumberOfNestedGroups > kMaxGroupCount ||
      SumOfFirst(p.NestedGroupSizes, p.NumberOfNestedGroups) != v) {
    return RefuseCheck("Sum of nested groups should be number of treatments");
  }
  if (p.NumberOfLongColumnGroups > kMaxGroupCount ||
      SumOfFirst(p.LongColumnGroupSizes, p.NumberOfLongColumnGroups) != r) {
    return RefuseCheck("Sum of latinized groups should be number of replicate");
  }
  int64_t product = 1;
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
    if (p.TwoStage) return RefuseCheck("Only row-column designs can be done in two stages");
    if (p.Contiguous_by_rows) return RefuseCheck("Block designs cannot be latinized by rows");
  } else if (!p.TwoStage) {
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
  if (!CheckBlockStageConnectable(p)) return 0;
  return CheckFactorialRowColumnConnectable(p);
}

}  // namespace orv

bool QEL::DesignInfo::ValidateParameters() {
  if (IsDebuggerEchoOn()) LogDebugLine("+++++++++ Begin QEL Orvane parameter validation tests ++++++++++");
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
  const bool passed = orv::ValidateRequest(*this, raw, &refusal, &plots);
  // A partially replicated request has its raw plots and blocks set from its
  // units per block even when a later check refuses it.
  iPlots = raw.plots;
  iBlocks = raw.blocks;
  if (!passed) {
    RecordError(refusal.number, "%s", refusal.text.c_str());
    return false;
  }
  SetPlotCount(plots);
  m_pPlotLabels = m_Results.AllocatePlotLabels(this);
  if (!m_pPlotLabels && plots > 0) {
    RecordError(kStatusOutOfMemory, "%s", kNotEnoughMemory);
    return false;
  }
  return true;
}
