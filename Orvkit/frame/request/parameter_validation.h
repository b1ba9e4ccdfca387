#pragma once
// The two checks of a design request before any search starts.
//
// ValidateRequest checks the raw request values one by one; the first failing
// check gives an error number and text. When every check passes it maps the
// raw values into the parameter record. CheckDesignParameters checks the
// driver's copy of the record for combinations the searches support,
// normalises it, decides g_UnequalBlocks and finds the admissible sizes of a
// partially replicated design; its refusal text goes to g_MessageBuffer.
#include <string>

#include "frame/records/design_parameters.h"

namespace orv {

// The historical refusal numbers of the request checks.
enum ValidationError {
  kErrBlockDesignFlag = 1,
  kErrResolvableKind = 2,
  kErrTreatmentsBelowTwo = 3,
  kErrBlocksBelowTwo = 4,
  kErrPlotsBelowTwo = 5,
  kErrRowsBelowTwo = 6,
  kErrColumnsBelowTwo = 7,
  kErrReplicatesBelowTwo = 8,
  kErrTwoStageFlag = 9,
  kErrAlphaFlag = 10,
  kErrCyclicFlag = 11,
  kErrLatinizedBlocksRange = 12,
  kErrLatinizedRowsRange = 13,
  kErrLatinizedColumnsRange = 14,
  kErrReplicateGroupsRange = 15,
  kErrTreatmentFactorsRange = 16,
  kErrFactorLevels = 17,
  kErrTreatmentGroupsRange = 18,
  kErrTreatmentGroupSizes = 19,
  kErrPrepTreatments = 25,
  kErrPrepLocations = 26,
  kErrPrepUnits = 28,
  kErrSpatialFlag = 31,
  kErrSpatialType = 32,
  kErrRowColumnWeightNegative = 33,
  kErrRowWeightNegative = 34,
  kErrColumnWeightNegative = 35,
  kErrMainWeightNegative = 36,
  kErrInteractionWeightNegative = 37,
  kErrResolvableBlockSizes = 301,
  kErrResolvableRowColumnSizes = 302,
  kErrNonResolvableBlockSizes = 303,
  kErrNonResolvableRowColumnSizes = 304,
};

// Refusals beyond the historical numbers: requests that would otherwise read
// or write past a table, divide by zero or overflow a size. They come after
// the historical checks (except where they guard a table that a historical
// check walks), so a request refused historically keeps its number.
enum ValidationLimitError {
  kErrTooManyNestedGroups = 310,
  kErrTooManyLongColumnGroups = 311,
  kErrGroupSizeBelowOne = 312,
  kErrTooManyReplicates = 313,
  kErrNestedGroupTooLarge = 314,
  kErrUnitsPerBlockRange = 315,
  kErrSpatialDecayRange = 316,
  kErrFactorLevelsBelowTwo = 317,
  kErrFactorialWeightsZero = 318,
  kErrSizeOverflow = 319,
  kErrRandomisationCount = 320,
  kErrDesignTooLarge = 321,
  // Spatial requests the spatial stages cannot search.
  kErrSpatialModelIdentity = 322,
  kErrSpatialAlphaContiguous = 323,
  kErrSpatialAlphaPadded = 324,
  kErrSpatialUnequalBlocks = 325,
  // Combinations the searches would accept and then ignore or fail on.
  kErrFactorialNestedGroups = 326,
  kErrReplicateGroupsUnlatinized = 327,
};

constexpr int kMaxGroupCount = 100;        // nested groups and long column groups
constexpr int kMaxResolvableReplicates = 100;
constexpr int kMaxNestedGroupSize = 500;
// Plots of all randomisations together. Each plot costs about 110 bytes in
// the output design, plot labels, factor columns, listing and answer text,
// so a design at the cap stays near 450 MB beside its v x v tables (v is at
// most 4000: 128 MB a table of doubles), well under 2 GB.
constexpr int kMaxPlots = 4000000;

// The export arguments that validation maps into the record.
struct RawRequestValues {
  int blockDesign = 0;  // 1 block design, 0 row-column design
  int alpha = 0;
  int cyclic = 0;
  int spatial = 0;
  int latinizedBlocks = 0;
  int blocks = 0;
  int plots = 0;
  int rows = 0;
  int columns = 0;
  int replicates = 2;
  bool weightsGiven = false;
};

struct ValidationRefusal {
  int number = 0;
  std::string text;
};

// Runs the ordered checks on the raw values and the record (design kind,
// partially replicated units, flags, layout counts, latinized counts, groups
// and factors, weights, sizes by kind, spatial type, then the library's
// limits and the combinations the searches cannot honour). On success maps
// the raw values into the record, sets *plotCount (the plots of all
// randomisations) and returns true. On the first refusal fills *refusal and
// returns false; the record then keeps its values, except that a partially
// replicated request has its Replicates and raw plots and blocks set before
// the later checks use them (and DesignType follows the block-design flag).
bool ValidateRequest(DesignParameters& record, RawRequestValues& raw, ValidationRefusal* refusal,
                     int* plotCount);

// 1 when the request can be searched, 0 when refused (text in
// g_MessageBuffer). Normalises the record in place; a refusal keeps the
// normalisations already made.
int CheckDesignParameters(DesignParameters& record);

}  // namespace orv
