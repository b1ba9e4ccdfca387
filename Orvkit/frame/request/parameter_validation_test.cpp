/*
 * Pins down what the two request checks refuse, in which order and with which words, and what they
 * write into the record when they accept. The ValidateRequest tests start from one valid request,
 * change it through small setup helpers and compare refusal number, text, plot count and mapped
 * fields. The CheckDesignParameters tests mostly build the record directly in its mapped form,
 * which lets them reach combinations the first check would stop. The second check reports through
 * global state, so a test has to read the message and flags before it calls the check again. One
 * test drives both outcomes of validation through QEL::DesignInfo instead of the bare function.
 */
#include "frame/request/parameter_validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "frame/api/design_info.h"
#include "frame/state/shared_globals.h"

namespace orv {
namespace {

// A resolvable block request: 12 treatments in 3 blocks of 4, 2 replicates.
struct Request {
  DesignParameters p;
  RawRequestValues raw;
  // The base request must pass on its own, so that a refusal in a test comes from what its setup
  // changed. The sizes fit the resolvable block rule: 3 x (4 - 1) = 9 < 12 <= 3 x 4 = 12.
  Request() {
    p.Resolvable = 1;
    p.NumberTreatments = 12;
    p.Replicates = 2;
    p.Replications = 2;
    // The first group sizes and the first factor level have to agree with the counts above: the
    // long column groups add up to the 2 replicates, the nested groups and the factor levels to
    // the 12 treatments.
    p.LongColumnGroupSizes[0] = 2;
    p.NestedGroupSizes[0] = 12;
    p.FactorLevels[0] = 12;
    raw.blockDesign = 1;
    raw.blocks = 3;
    raw.plots = 4;
    raw.replicates = 2;
  }
};

// As the bulk setter does: the first group and level follow the treatments.
void SetTreatments(Request& r, int v) {
  // Overwrites the first nested group size and the first factor level, so a test that needs both
  // this and SetFactors must call this one first, or the factor product no longer matches.
  r.p.NumberTreatments = v;
  r.p.NestedGroupSizes[0] = v;
  r.p.FactorLevels[0] = v;
}

// Leaves the raw blocks and plots at 3 and 4; with the block flag at 0 the layout comes from rows
// and columns instead. On success the rows end up in BlockSize and the columns in
// BlocksPerReplicate.
void MakeRowColumn(Request& r, int rows, int columns) {
  r.raw.blockDesign = 0;
  r.raw.rows = rows;
  r.raw.columns = columns;
}

// Here Replicates stays 1, with one long column group of size 1 to match, and the replicate count
// goes into Replications and the raw value. The raw layout is left alone, so a caller that wants a
// valid request must resize it: 12 treatments x 2 replicates = 24 plots need 6 blocks of 4, not 3.
void MakeNonResolvable(Request& r, int replicates) {
  r.p.Resolvable = 0;
  r.p.Replicates = 1;
  r.p.Replications = replicates;
  r.p.LongColumnGroupSizes[0] = 1;
  r.raw.replicates = replicates;
}

// 10 treatments on 2 locations of 15 units, blocks of 2.5 units.
void MakePartiallyReplicated(Request& r) {
  // The numbers meet the unit rules of this kind: 2 x 15 = 30 units divide evenly by 10
  // treatments, and 10 < 15 < 20. Raw plots and blocks need no setting, because validation derives
  // them from the units: 2.5 rounds up to 3 plots and 15 / 2.5 gives 6 blocks.
  r.p.Resolvable = 2;
  r.p.NumberTreatments = 10;
  r.p.NumberOfLocations = 2;
  r.p.UnitsPerLocation = 15;
  r.p.UnitsperBlock = 2.5;
  r.p.NestedGroupSizes[0] = 10;
  r.p.FactorLevels[0] = 10;
}

// Does not touch NumberTreatments, so the product of the levels must equal the current count for a
// valid request. With the base 12, {3, 4} passes while {3, 5} gives 15 and is refused.
void SetFactors(Request& r, std::initializer_list<int> levels) {
  r.p.NumberOfFactors = static_cast<int>(levels.size());
  r.p.Factorial = 1;
  int f = 0;
  for (int level : levels) r.p.FactorLevels[f++] = level;
}

// One row of the refusal table: a change to the valid base request and the refusal it must cause.
// The text is compared in full, so a changed wording or a wrongly printed value fails the row as
// well as a changed number.
struct RefusalCase {
  const char* name;
  // A std::function rather than a plain function pointer, because the lambda of the NaN row
  // captures a local value and a capturing lambda does not convert to a pointer.
  std::function<void(Request&)> setup;
  int number;
  const char* text;
};

// Many rows break several rules at once to fix the order of the checks. The block flag row also
// sets Resolvable to 7 and still expects 1. The weight rows start with five negative weights and
// drop the leading one each time, which fixes the order main, interaction, row-column, row,
// column.
TEST(ValidateRequest, RefusalTableFirstFailingCheckWins) {
  // Ordered comparisons with NaN are false, so a test such as u <= 0 alone would let it through;
  // the row that uses this value requires an explicit refusal.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Some rows are chosen so that 32-bit arithmetic would hide the fault. The levels 65536 x 65536
  // x 65536 x 2 make 2^49, which wraps to 0. The sizes 65537 x 65536 = 4295032832 wrap to 65536,
  // exactly 2 x 32768, so a wrapped product would look like a match. A block of 1e-12 units gives
  // 15 / 1e-12 = 1.5e13 blocks, beyond int. For randomisations, 100000000 x 24 plots exceeds int
  // and gives 319, while 200000 x 24 = 4800000 fits int but passes the cap and gives 321.
  const RefusalCase cases[] = {
      {"block flag", [](Request& r) { r.raw.blockDesign = 2; r.p.Resolvable = 7; }, 1,
       "BlockDesign flag may be assigned values 0 for RowColumn or 1 for Block designs but has value 2"},
      {"resolvable", [](Request& r) { r.p.Resolvable = 3; r.p.TwoStage = 2; }, 2,
       "Resolvable may be assigned values NONRESOLVABLE(0),BLOCK(1) or PREP(2) but has value 3"},
      {"prep treatments", [](Request& r) { MakePartiallyReplicated(r); SetTreatments(r, 2); }, 25,
       "Number of treatments must range from 3 to 4000 but has value 2"},
      {"prep locations", [](Request& r) { MakePartiallyReplicated(r); r.p.NumberOfLocations = 1; }, 26,
       "Number of locations must be 2 or more but has value 1"},
      {"prep units per block 0", [](Request& r) { MakePartiallyReplicated(r); r.p.UnitsperBlock = 0.0; }, 315,
       "UnitsperBlock=0 out of range, must be finite and > 0 with UnitsPerLocation / UnitsperBlock "
       "within the integer range"},
      {"prep units per block nan", [nan](Request& r) { MakePartiallyReplicated(r); r.p.UnitsperBlock = nan; }, 315,
       "UnitsperBlock=nan out of range, must be finite and > 0 with UnitsPerLocation / UnitsperBlock "
       "within the integer range"},
      {"prep units per block tiny", [](Request& r) { MakePartiallyReplicated(r); r.p.UnitsperBlock = 1e-12; }, 315,
       "UnitsperBlock=1e-12 out of range, must be finite and > 0 with UnitsPerLocation / UnitsperBlock "
       "within the integer range"},
      {"two stage", [](Request& r) { r.p.TwoStage = 2; SetTreatments(r, 1); }, 9,
       "bTwoStage must be boolean but has value 2"},
      {"alpha", [](Request& r) { r.raw.alpha = 2; }, 10, "bAlpha must be boolean but has value 2"},
      {"cyclic", [](Request& r) { r.raw.cyclic = -1; }, 11, "bCyclic must be boolean but has value -1"},
      {"spatial", [](Request& r) { r.raw.spatial = 5; }, 31, "bSpatial must be boolean but has value 5"},
      {"treatments", [](Request& r) { SetTreatments(r, 1); }, 3, "Treatments=1 out of range, must be >=2"},
      {"blocks", [](Request& r) { r.raw.blocks = 1; }, 4, "BlocksPerReplicate=1 out of range, must be >=2"},
      {"plots", [](Request& r) { r.raw.plots = 0; }, 5, "iPlots=0 out of range, must be >=2"},
      {"rows", [](Request& r) { MakeRowColumn(r, 1, 3); }, 6, "iRows=1 out of range, must be >=2"},
      {"columns", [](Request& r) { MakeRowColumn(r, 3, 1); }, 7, "iColumns=1 out of range, must be >=2"},
      {"replicates", [](Request& r) { r.p.Replicates = 1; }, 8, "iReplicates=1 out of range, must be >=2"},
      {"replicates above 100", [](Request& r) { r.p.Replicates = 101; }, 313,
       "iReplicates=101 out of range, must be <= 100"},
      {"latinized blocks", [](Request& r) { r.raw.latinizedBlocks = 3; }, 12,
       "iLatinizedBlocks=3 out of range, must be >= 0 and <= 2"},
      {"latinized rows of 3-row design", [](Request& r) { MakeRowColumn(r, 3, 4); r.p.NumberOfContiguousRows = 4; }, 13,
       "iLatinizedRows=4 out of range, must be >= 0 and <= 2"},
      {"latinized columns", [](Request& r) { r.p.NumberOfContiguousColumns = -1; }, 14,
       "iLatinizedColumns=-1 out of range, must be >= 0 and <= 2"},
      {"long column groups above 100", [](Request& r) { MakeNonResolvable(r, 2); r.raw.blocks = 6; r.p.NumberOfLongColumnGroups = 150; r.p.Replicates = 150; }, 311,
       "iReplicateGroups=150 out of range, must be <= 100"},
      {"long column groups", [](Request& r) { r.p.NumberOfLongColumnGroups = 3; }, 15,
       "iReplicateGroups=3 out of range, must be >= 0 and <= 2"},
      {"factors", [](Request& r) { r.p.NumberOfFactors = 5; }, 16,
       "iTreatmentFactors=5 out of range, must be >= 0 and <= 4"},
      {"factor level 0", [](Request& r) { SetFactors(r, {3, 0}); }, 17, "piFactorLevels[1]=0 out of range, every factor needs at least 2 levels"},
      {"factor level 1", [](Request& r) { SetFactors(r, {12, 1}); }, 317,
       "piFactorLevels[1]=1 out of range, every factor needs at least 2 levels"},
      {"factor product", [](Request& r) { SetFactors(r, {3, 5}); }, 17, "piFactorLevels product=15 must match iTreatments=12"},
      {"factor product overflow", [](Request& r) { SetFactors(r, {65536, 65536, 65536, 2}); }, 319,
       "piFactorLevels product out of range, must match iTreatments=12"},
      {"nested groups", [](Request& r) { r.p.NumberOfNestedGroups = 13; }, 18,
       "TreatmentGroups=13 out of range, must be 1 and iTreatments=12"},
      {"nested groups above 100", [](Request& r) { SetTreatments(r, 150); r.raw.blocks = 38; r.p.NumberOfNestedGroups = 150; }, 310,
       "TreatmentGroups=150 out of range, must be <= 100"},
      {"main weight", [](Request& r) { r.raw.weightsGiven = true; r.p.WeightsMainFactorial = -1; r.p.WeightsIntFactorial = -1; r.p.WeightsRowColumn = -1; r.p.WeightsRow = -1; r.p.WeightsColumn = -1; }, 36,
       "Main Factorial weight must not be negative"},
      {"interaction weight", [](Request& r) { r.raw.weightsGiven = true; r.p.WeightsIntFactorial = -1; r.p.WeightsRowColumn = -1; r.p.WeightsRow = -1; r.p.WeightsColumn = -1; }, 37,
       "Interactions Factorial weight must not be negative"},
      {"row-column weight", [](Request& r) { r.raw.weightsGiven = true; r.p.WeightsRowColumn = -1; r.p.WeightsRow = -1; r.p.WeightsColumn = -1; }, 33,
       "Row-Column weight must not be negative"},
      {"row weight", [](Request& r) { r.raw.weightsGiven = true; r.p.WeightsRow = -1; r.p.WeightsColumn = -1; }, 34,
       "Row weight must not be negative"},
      {"column weight", [](Request& r) { r.raw.weightsGiven = true; r.p.WeightsColumn = -0.5; }, 35,
       "Column weight must not be negative"},
      {"factorial weights zero", [](Request& r) { SetFactors(r, {3, 4}); r.raw.weightsGiven = true; r.p.WeightsMainFactorial = 0; r.p.WeightsIntFactorial = 0; }, 318,
       "Main and Interactions Factorial weights must not both be zero"},
      {"prep divisibility", [](Request& r) { MakePartiallyReplicated(r); r.p.UnitsPerLocation = 16; }, 28,
       "For a partially replicated design Mod(NumberOfLocations(2) * UnitsPerLocation(16), Treatments(10)) == 0 "},
      {"prep units per location", [](Request& r) { MakePartiallyReplicated(r); r.p.UnitsPerLocation = 10; }, 28,
       "For a partially replicated design Treatments(10) < UnitsPerLocation(10) < 2*Treatments(10) "},
      {"nested size below 1", [](Request& r) { r.p.NumberOfNestedGroups = 2; r.p.NestedGroupSizes[0] = 0; }, 19,
       "TreatmentGroupSizes[0]=0 must greater than 1"},
      {"nested sum", [](Request& r) { r.p.NumberOfNestedGroups = 2; r.p.NestedGroupSizes[0] = 5; r.p.NestedGroupSizes[1] = 6; }, 19,
       "iSumOfGroupSizes=11 must match iTreatments(12)"},
      {"resolvable block sizes", [](Request& r) { SetTreatments(r, 10); r.raw.blocks = 3; r.raw.plots = 3; }, 301,
       "resolvable block design iBlocks(3)* (iPlots(3)-1)  < iTreatments(10) <= iBlocks * iPlots "},
      {"resolvable row-column sizes", [](Request& r) { SetTreatments(r, 10); MakeRowColumn(r, 3, 3); }, 302,
       "resolvable row-column design iTreatments(10) != (iRows(3) * iColumns(3)) "},
      {"non-resolvable block sizes", [](Request& r) { MakeNonResolvable(r, 2); r.raw.blocks = 5; }, 303,
       "non-resolvable block design iTreatments(12) * iReplicates(2) != (iBlocks(5) * iPlots(4)) "},
      {"non-resolvable sizes do not wrap", [](Request& r) { MakeNonResolvable(r, 65536); SetTreatments(r, 65537); r.raw.blocks = 2; r.raw.plots = 32768; }, 303,
       "non-resolvable block design iTreatments(65537) * iReplicates(65536) != (iBlocks(2) * iPlots(32768)) "},
      {"non-resolvable row-column sizes", [](Request& r) { MakeNonResolvable(r, 2); MakeRowColumn(r, 4, 5); }, 304,
       "non-resolvable row-column design iTreatments(12) * iReplicates(2) != (iRows(4) * iColumns(5)) "},
      {"plots per replicate overflow", [](Request& r) { MakeNonResolvable(r, 50000); SetTreatments(r, 50000); r.raw.blocks = 50000; r.raw.plots = 50000; }, 319,
       "Design of 2500000000 plots per replicate out of range, must be <= 2147483647"},
      {"nested size of non-resolvable design", [](Request& r) { MakeNonResolvable(r, 1); r.raw.blocks = 3; r.p.NumberOfNestedGroups = 2; r.p.NestedGroupSizes[0] = 12; }, 312,
       "TreatmentGroupSizes[1]=0 out of range, must be >= 1"},
      {"nested size above 500", [](Request& r) { MakeNonResolvable(r, 1); SetTreatments(r, 1000); r.raw.blocks = 250; r.p.NumberOfNestedGroups = 2; r.p.NestedGroupSizes[0] = 600; r.p.NestedGroupSizes[1] = 400; }, 314,
       "TreatmentGroupSizes[0]=600 out of range, must be <= 500"},
      {"long column group size", [](Request& r) { r.p.NumberOfLongColumnGroups = 2; r.p.LongColumnGroupSizes[0] = 2; r.p.LongColumnGroupSizes[1] = 0; }, 312,
       "ReplicateGroupSizes[1]=0 out of range, must be >= 1"},
      {"spatial type", [](Request& r) { r.p.SpatialType = 4; }, 32,
       "Spatial Type selection of (4) is not recognized - must be 0,1,2 or 3 "},
      {"spatial decay", [](Request& r) { r.raw.spatial = 1; r.p.SpatialType = 3; r.p.SpatialDecayFactor = 1.0; }, 316,
       "SpatialDecayFactor=1 out of range, must be > 0 and < 1"},
      {"spatial linear model on pairs", [](Request& r) { SetTreatments(r, 6); r.raw.spatial = 1; r.raw.plots = 2; }, 322,
       "Spatial designs with the linear variance model (SpatialType 0) need blocks of more than 2 plots: with 2 plots the model sees no neighbours"},
      {"spatial linear model on 2 x 2", [](Request& r) { SetTreatments(r, 4); MakeRowColumn(r, 2, 2); r.raw.spatial = 1; }, 322,
       "Spatial row-column designs with the linear variance model (SpatialType 0) need more than 2 rows or more than 2 columns: with 2 x 2 the model sees no neighbours"},
      {"spatial alpha with contiguous columns", [](Request& r) { SetTreatments(r, 16); r.raw.blocks = 4; r.raw.alpha = 1; r.raw.spatial = 1; r.raw.latinizedBlocks = 2; }, 323,
       "Spatial alpha designs cannot have contiguous column groups (iLatinizedBlocks or iLatinizedColumns=2): the spatial stage would lose their latinized structure"},
      {"spatial alpha padded", [](Request& r) { SetTreatments(r, 11); r.raw.alpha = 1; r.raw.spatial = 1; }, 324,
       "Spatial alpha designs need iTreatments(11) to be a multiple of iPlots(4)"},
      {"spatial blocks of two sizes", [](Request& r) { SetTreatments(r, 7); r.raw.blocks = 4; r.raw.plots = 2; r.raw.spatial = 1; r.p.SpatialType = 1; }, 325,
       "Spatial resolvable block designs need iTreatments(7) to be a multiple of iPlots(2): designs with blocks of two sizes have no spatial stage"},
      {"factorial with nested groups", [](Request& r) { MakeNonResolvable(r, 2); r.raw.blocks = 6; SetFactors(r, {3, 4}); r.p.NumberOfNestedGroups = 2; r.p.NestedGroupSizes[0] = 6; r.p.NestedGroupSizes[1] = 6; }, 326,
       "Factorial designs (iTreatmentFactors=2) cannot have nested treatment groups (TreatmentGroups=2): the factorial searches do not use them"},
      {"factorial replicate groups unlatinized", [](Request& r) { SetFactors(r, {3, 4}); r.p.Replicates = 3; r.p.NumberOfLongColumnGroups = 2; r.p.LongColumnGroupSizes[0] = 1; r.p.LongColumnGroupSizes[1] = 2; }, 327,
       "Replicate groups (iReplicateGroups=2) need latinized blocks, columns or rows in this design: give iLatinizedBlocks, iLatinizedColumns or iLatinizedRows, or one replicate group"},
      {"row-column replicate groups unlatinized", [](Request& r) { MakeRowColumn(r, 3, 4); r.p.Replicates = 3; r.p.NumberOfLongColumnGroups = 2; r.p.LongColumnGroupSizes[0] = 1; r.p.LongColumnGroupSizes[1] = 2; }, 327,
       "Replicate groups (iReplicateGroups=2) need latinized blocks, columns or rows in this design: give iLatinizedBlocks, iLatinizedColumns or iLatinizedRows, or one replicate group"},
      {"plot count overflow", [](Request& r) { r.p.NumberOfRandomisations = 100000000; }, 319,
       "Plot count of 100000000 randomisations out of range, must be <= 2147483647"},
      {"negative randomisations", [](Request& r) { r.p.NumberOfRandomisations = -1; }, 320,
       "NumberOfRandomisations=-1 out of range, must be >= 0"},
      // Valid but enormous: v = b = k = r = 4000 would take gigabytes and minutes.
      {"sixteen million plots", [](Request& r) { MakeNonResolvable(r, 4000); SetTreatments(r, 4000); r.raw.blocks = 4000; r.raw.plots = 4000; }, 321,
       "Design of 16000000 plots out of range, must be <= 4000000 plots in all"},
      {"v = 3 in 89 million blocks", [](Request& r) { MakeNonResolvable(r, 89000000); SetTreatments(r, 3); r.raw.blocks = 89000000; r.raw.plots = 3; }, 321,
       "Design of 267000000 plots out of range, must be <= 4000000 plots in all"},
      {"randomisations beyond the cap", [](Request& r) { r.p.NumberOfRandomisations = 200000; }, 321,
       "Design of 4800000 plots out of range, must be <= 4000000 plots in all"},
      // The library's own limits never hide a historical refusal.
      {"level 1 before a level 0", [](Request& r) { SetFactors(r, {1, 0}); }, 17,
       "piFactorLevels[1]=0 out of range, every factor needs at least 2 levels"},
      {"level 1 with a wrong product", [](Request& r) { SetFactors(r, {1, 5}); }, 17,
       "piFactorLevels product=5 must match iTreatments=12"},
      {"level 1 with a negative weight", [](Request& r) { SetFactors(r, {12, 1}); r.raw.weightsGiven = true; r.p.WeightsMainFactorial = -1; }, 36,
       "Main Factorial weight must not be negative"},
      {"replicates above 100 with wide latinized blocks", [](Request& r) { r.p.Replicates = 150; r.raw.latinizedBlocks = 3; }, 12,
       "iLatinizedBlocks=3 out of range, must be >= 0 and <= 2"},
      {"long column groups above 100 beyond the replicates", [](Request& r) { r.p.NumberOfLongColumnGroups = 150; r.p.Replicates = 100; }, 15,
       "iReplicateGroups=150 out of range, must be >= 0 and <= 100"},
      {"nested groups above 100 with wrong sizes", [](Request& r) { MakeNonResolvable(r, 2); SetTreatments(r, 150); r.p.NumberOfNestedGroups = 150; }, 303,
       "non-resolvable block design iTreatments(150) * iReplicates(2) != (iBlocks(3) * iPlots(4)) "},
      {"zero factorial weights with an unknown spatial type", [](Request& r) { SetFactors(r, {3, 4}); r.raw.weightsGiven = true; r.p.WeightsMainFactorial = 0; r.p.WeightsIntFactorial = 0; r.p.SpatialType = 9; }, 32,
       "Spatial Type selection of (9) is not recognized - must be 0,1,2 or 3 "},
  };
  for (const RefusalCase& c : cases) {
    // A fresh request for each row keeps one row's changes out of the next.
    Request r;
    c.setup(r);
    // Copied after the setup, since the setup itself edits the record; the comparison below should
    // see only what validation changed.
    const DesignParameters before = r.p;
    ValidationRefusal refusal;
    // No plot count can be negative, so finding -1 afterwards proves that a refusal leaves the
    // output untouched.
    int plots = -1;
    EXPECT_FALSE(ValidateRequest(r.p, r.raw, &refusal, &plots)) << c.name;
    EXPECT_EQ(c.number, refusal.number) << c.name;
    EXPECT_EQ(std::string(c.text), refusal.text) << c.name;
    EXPECT_EQ(-1, plots) << c.name;
    // Only BlockSize is compared, not the whole record, because a refused request may still have
    // DesignType changed, and a partially replicated one its Replicates.
    EXPECT_EQ(before.BlockSize, r.p.BlockSize) << c.name;  // not mapped
  }
}

// Runs a request that is expected to pass. A failure is recorded with the refusal number and text
// but does not stop the test; callers that go on to read mapped fields wrap the call in
// ASSERT_TRUE. The record is mapped in place, so r.p holds the result.
bool Validate(Request& r, int* plots = nullptr) {
  ValidationRefusal refusal;
  int count = 0;
  const bool ok = ValidateRequest(r.p, r.raw, &refusal, &count);
  EXPECT_TRUE(ok) << refusal.number << ": " << refusal.text;
  if (plots) *plots = count;
  return ok;
}

// Spatial requests the stages can search pass: the linear model on blocks
// of 3, other models on pairs, a 2 x 3 row-column design.
TEST(ValidateRequest, SpatialRequestsThatCanBeSearched) {
  // The spatial type is left at 0, the linear model, which needs more than 2 plots in a block; the
  // base request has 4.
  Request linear;
  linear.raw.spatial = 1;
  EXPECT_TRUE(Validate(linear));
  // Six treatments in 3 blocks of 2 with type 0 are refused as 322. Setting type 1 is the one
  // difference that lets the same layout pass here.
  Request pairs;
  SetTreatments(pairs, 6);
  pairs.raw.spatial = 1;
  pairs.raw.plots = 2;
  pairs.p.SpatialType = 1;
  EXPECT_TRUE(Validate(pairs));
  Request rowColumn;
  SetTreatments(rowColumn, 6);
  // The linear model is refused on 2 x 2 but needs just one dimension above 2, so 2 x 3 is the
  // smallest row-column layout it takes.
  MakeRowColumn(rowColumn, 2, 3);
  rowColumn.raw.spatial = 1;
  EXPECT_TRUE(Validate(rowColumn));
  // Meets both extra conditions of a spatial alpha design: 12 treatments are a multiple of 4
  // plots, and no contiguous column groups are asked for. Eleven treatments would give 324, and
  // two latinized blocks on a 4 x 4 layout 323.
  Request alpha;
  alpha.raw.alpha = 1;
  alpha.raw.spatial = 1;
  EXPECT_TRUE(Validate(alpha));
  Request withoutSpatial;  // the refusals are the spatial stage's only
  SetTreatments(withoutSpatial, 6);
  withoutSpatial.raw.plots = 2;
  EXPECT_TRUE(Validate(withoutSpatial));
}

// Replicate groups pass where a search lays them out or ignores them: with
// latinized columns, in a non-factorial resolvable block design and in the
// two-stage resolvable row-column design.
TEST(ValidateRequest, ReplicateGroupsWhereTheSearchesTakeThem) {
  // Two replicate groups of 1 and 2 add up to the 3 replicates, so the group sums are right and
  // what decides is whether the kind of design can take groups at all.
  auto grouped = [](Request& r) {
    r.p.Replicates = 3;
    r.p.NumberOfLongColumnGroups = 2;
    r.p.LongColumnGroupSizes[0] = 1;
    r.p.LongColumnGroupSizes[1] = 2;
  };
  Request latinized;
  grouped(latinized);
  SetFactors(latinized, {3, 4});
  MakeRowColumn(latinized, 3, 4);
  // This is what lifts refusal 327: a one-stage row-column design with the same groups and no
  // latinized blocks, columns or rows is refused in the table above.
  latinized.p.NumberOfContiguousColumns = 2;
  EXPECT_TRUE(Validate(latinized));
  Request block;
  grouped(block);
  EXPECT_TRUE(Validate(block));
  Request twoStage;
  grouped(twoStage);
  MakeRowColumn(twoStage, 3, 4);
  // The two-stage flag alone separates this request from the refused row-column row of the table,
  // which has the same 3 x 4 layout and the same groups.
  twoStage.p.TwoStage = 1;
  EXPECT_TRUE(Validate(twoStage));
}

TEST(ValidateRequest, LatinizedGroupsAreBoundedByTheRequestLayout) {
  Request r;
  MakeRowColumn(r, 12, 1);
  SetTreatments(r, 24);
  // Brings the layout to 12 x 2 = 24 plots, equal to the treatments as a resolvable row-column
  // design requires. The single column passed to the helper would be refused as below 2.
  r.raw.columns = 2;
  // Six is more than the size 5 that the record holds before mapping, but fits the 12 requested
  // rows. A bound taken from the unmapped record would wrongly refuse this request.
  r.p.NumberOfContiguousRows = 6;
  ASSERT_TRUE(Validate(r));
  // Validation turns the positive count of contiguous rows into this flag.
  EXPECT_EQ(1, r.p.Contiguous_by_rows);
  EXPECT_EQ(12, r.p.BlockSize);
  EXPECT_EQ(2, r.p.BlocksPerReplicate);
}

// Asks for alpha and cyclic together to show which wins: cyclic gives method 1, and the second
// request, with alpha alone, gives method 2. Validation accepts a resolvable cyclic request even
// so; CheckDesignParameters is the one that refuses it.
TEST(ValidateRequest, MappingOfKindSeedsAndFlags) {
  Request r;
  r.raw.alpha = 1;
  r.raw.cyclic = 1;
  r.raw.latinizedBlocks = 2;
  // Neither seed is usable as given: the zero annealing seed must become 444 and the negative
  // randomisation seed 1.
  r.p.Seed_annealing = 0;
  r.p.Seed_randomization = -5;
  int plots = 0;
  ASSERT_TRUE(Validate(r, &plots));
  EXPECT_EQ(1, r.p.SolutionMethod);
  EXPECT_EQ(444, r.p.Seed_annealing);
  EXPECT_EQ(1, r.p.Seed_randomization);
  // The raw flag and the record run in opposite directions: blockDesign 1 becomes DesignType 0.
  EXPECT_EQ(0, r.p.DesignType);
  EXPECT_EQ(4, r.p.BlockSize);
  EXPECT_EQ(3, r.p.BlocksPerReplicate);
  // Latinized blocks of a block design are carried as contiguous columns, so the raw value 2 sets
  // both the flag here and the count below.
  EXPECT_EQ(1, r.p.Contiguous_by_columns);
  EXPECT_EQ(2, r.p.NumberOfContiguousColumns);
  EXPECT_EQ(2, r.p.NumberOfLocations);  // 0 becomes Replicates
  EXPECT_EQ(3, r.p.SpatSolMethod);
  EXPECT_EQ(0, r.p.Spatial);
  EXPECT_EQ(2 * 4 * 3, plots);

  Request alpha;
  alpha.raw.alpha = 1;
  alpha.raw.spatial = 1;
  ASSERT_TRUE(Validate(alpha));
  EXPECT_EQ(2, alpha.p.SolutionMethod);
  EXPECT_EQ(1, alpha.p.Spatial);
}

TEST(ValidateRequest, PlotCountsByKind) {
  Request nonResolvable;
  MakeNonResolvable(nonResolvable, 2);
  // Six blocks of 4 hold the 24 plots that 12 treatments x 2 replicates need.
  nonResolvable.raw.blocks = 6;
  nonResolvable.p.NumberOfRandomisations = 3;
  int plots = 0;
  ASSERT_TRUE(Validate(nonResolvable, &plots));
  // Randomisations x plots x blocks, 3 x 4 x 6 = 72. Replicates are not a factor, because the 6
  // blocks already hold both of them.
  EXPECT_EQ(3 * 4 * 6, plots);

  Request resolvable;
  resolvable.p.NumberOfRandomisations = 2;
  ASSERT_TRUE(Validate(resolvable, &plots));
  // Blocks are counted per replicate in a resolvable design, so the replicates do multiply here: 2
  // randomisations x 2 replicates x 4 plots x 3 blocks = 48.
  EXPECT_EQ(2 * 2 * 4 * 3, plots);

  // Partially replicated: R x L x ceil(u) x floor(U / u), row-column too.
  Request prep;
  MakePartiallyReplicated(prep);
  // The 7 x 9 layout is there to be ignored. The count below comes from the units instead: 2
  // randomisations x 2 locations x 3 plots x 6 blocks = 72, where 7 x 9 would have given another
  // number.
  MakeRowColumn(prep, 7, 9);
  prep.p.NumberOfRandomisations = 2;
  ASSERT_TRUE(Validate(prep, &plots));
  EXPECT_EQ(2 * 2 * 3 * 6, plots);
  EXPECT_EQ(3, prep.p.BlockSize);
  EXPECT_EQ(6, prep.p.BlocksPerReplicate);
  EXPECT_EQ(2, prep.p.Replicates);

  // Its rows and columns are not used: 0 x 0 lays out the same design.
  Request prepWithoutRows;
  MakePartiallyReplicated(prepWithoutRows);
  // Zero rows and columns would fail the lower limit of 2 in any other row-column design, so
  // acceptance shows that this kind skips those checks.
  MakeRowColumn(prepWithoutRows, 0, 0);
  prepWithoutRows.p.NumberOfRandomisations = 2;
  ASSERT_TRUE(Validate(prepWithoutRows, &plots));
  EXPECT_EQ(2 * 2 * 3 * 6, plots);
  EXPECT_EQ(3, prepWithoutRows.p.BlockSize);
  EXPECT_EQ(6, prepWithoutRows.p.BlocksPerReplicate);

  // The plot cap itself is accepted.
  Request atCap;
  // 2000 blocks of 2000 plots match 2000 treatments x 2000 replicates and make exactly 4000000
  // plots, so the cap is inclusive.
  MakeNonResolvable(atCap, 2000);
  SetTreatments(atCap, 2000);
  atCap.raw.blocks = 2000;
  atCap.raw.plots = 2000;
  ASSERT_TRUE(Validate(atCap, &plots));
  EXPECT_EQ(kMaxPlots, plots);
}

TEST(ValidateRequest, DefaultAndPartiallyReplicatedWeights) {
  Request r;  // weights not given: the record's sizes 5 and 5 give 0.0
  ASSERT_TRUE(Validate(r));
  EXPECT_EQ(0.5, r.p.WeightsMainFactorial);
  EXPECT_EQ(0.1, r.p.WeightsIntFactorial);
  EXPECT_EQ(1.0, r.p.WeightsRowColumn);
  EXPECT_EQ(0.0, r.p.WeightsRow);
  EXPECT_EQ(0.0, r.p.WeightsColumn);

  // The default row weight depends on the size in the record before mapping. With BlockSize 1 it
  // is 1.0 although the request asks for 4 plots, so weights must be settled before the raw sizes
  // overwrite the record.
  Request unit;
  unit.p.BlockSize = 1;
  ASSERT_TRUE(Validate(unit));
  EXPECT_EQ(1.0, unit.p.WeightsRow);

  Request given;
  given.raw.weightsGiven = true;
  given.p.WeightsRow = 0.3;
  ASSERT_TRUE(Validate(given));
  EXPECT_EQ(0.3, given.p.WeightsRow);
  // Not set by this request, so this is the value the record started with. When no weights are
  // given, the same field is replaced by 0.1.
  EXPECT_EQ(0.25, given.p.WeightsIntFactorial);

  Request prep;
  MakePartiallyReplicated(prep);
  // Says that weights were given, and sets the three layout weights to 0.7, so the values expected
  // below show that a partially replicated design replaces them even then.
  prep.raw.weightsGiven = true;
  prep.p.WeightsRow = 0.7;
  prep.p.WeightsColumn = 0.7;
  prep.p.WeightsRowColumn = 0.7;
  ASSERT_TRUE(Validate(prep));
  EXPECT_EQ(0.1, prep.p.WeightsRow);
  EXPECT_EQ(0.1, prep.p.WeightsColumn);
  EXPECT_EQ(1.0, prep.p.WeightsRowColumn);
}

TEST(DesignInfoValidation, RefusalIsRecordedAndSuccessMapsTheRequest) {
  QEL::DesignInfo refused;
  // Ten treatments in 3 blocks of 3 do not fit, since 3 x 3 = 9 < 10, and the object must report
  // the refusal number as its status.
  refused.SetAllParameters(1, 1, 10, 3, 3, 0, 0, 2, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, nullptr, 0, nullptr, 0,
                           nullptr, 0, 0, 0, 0, 0.0, 0);
  EXPECT_FALSE(refused.ValidateParameters());
  EXPECT_EQ(301, refused.GetStatus());
  char text[512] = {};
  refused.GetErrorText(text, sizeof text);
  // Searches for the refusal rather than comparing the whole buffer, so the object may put other
  // text around it.
  EXPECT_NE(std::string::npos,
            std::string(text).find("resolvable block design iBlocks(3)* (iPlots(3)-1)  < iTreatments(10) <= "
                                   "iBlocks * iPlots "));
  // A refused request must not leave a label table behind.
  EXPECT_EQ(nullptr, refused.m_pPlotLabels);

  QEL::DesignInfo accepted;
  const int levels[] = {3, 4};
  // A 3 x 4 row-column design whose two factors, with 3 and 4 levels, multiply to the 12
  // treatments. The last layout arguments become BlockSize 3 and BlocksPerReplicate 4, as checked
  // below.
  accepted.SetAllParameters(0, 1, 12, 0, 0, 3, 4, 2, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, nullptr, 2, levels, 0,
                            nullptr, 0, 0, 0, 0, 0.0, 0);
  // Has to come before validation, which multiplies the randomisations into the plot count: 2 x 2
  // x 3 x 4 = 48.
  accepted.SetNumberOfRandomisations(2);
  ASSERT_TRUE(accepted.ValidateParameters());
  EXPECT_EQ(800, accepted.GetStatus());
  EXPECT_EQ(2 * 2 * 3 * 4, accepted.GetPlotCount());
  EXPECT_EQ(3, accepted.BlockSize);
  EXPECT_EQ(4, accepted.BlocksPerReplicate);
  // Asserted rather than expected, because the next line goes through the pointer.
  ASSERT_NE(nullptr, accepted.m_pPlotLabels);
  // The last entry in each dimension: second randomisation, second replicate, third of 3 rows,
  // fourth of 4 columns. Reading it shows that the table covers the whole design and that labels
  // start out empty.
  EXPECT_EQ('\0', accepted.m_pPlotLabels[1][1][2][3][0]);
  accepted.ResultsObject().ReleaseResultBuffers();
}

// ---- CheckDesignParameters

std::string Message() { return g_MessageBuffer; }

// The check refuses p (normalising it as far as it got) with this message.
void ExpectRefused(DesignParameters& p, const std::string& text) {
  // The record is taken by reference, so a caller can look afterwards at the normalisations that a
  // refused check leaves in it.
  EXPECT_EQ(0, CheckDesignParameters(p)) << text;
  EXPECT_EQ(text, Message());
}

// Builds a record as validation would leave it, without running validation: 12 treatments, 3
// blocks of 4, 2 replicates. The setup runs last, so it can override each of these values,
// including with ones that ValidateRequest would refuse.
DesignParameters Checked(const std::function<void(DesignParameters&)>& setup) {
  DesignParameters p;
  p.DesignType = 0;
  p.Resolvable = 1;
  p.NumberTreatments = 12;
  p.BlockSize = 4;
  p.BlocksPerReplicate = 3;
  p.Replicates = 2;
  p.Replications = 2;
  p.LongColumnGroupSizes[0] = 2;
  p.NestedGroupSizes[0] = 12;
  p.FactorLevels[0] = 12;
  setup(p);
  return p;
}

// A factorial request of two factors with a and b levels, a b treatments.
void SetTwoFactors(DesignParameters& p, int a, int b) {
  // Sets the treatments to the product of the levels, so the factor check holds for whatever sizes
  // are passed. The nested group size stays at the 12 of Checked, and passing cases with 6
  // treatments show that this does not cause a refusal.
  p.Factorial = 1;
  p.NumberOfFactors = 2;
  p.FactorLevels[0] = a;
  p.FactorLevels[1] = b;
  p.NumberTreatments = a * b;
}

// Describes the design by its units alone. BlockSize and BlocksPerReplicate stay at 4 and 3 from
// Checked, and cases with 18 treatments pass all the same.
DesignParameters Prep(int v, int L, int U, double u, int replicatedBlockSize) {
  return Checked([&](DesignParameters& p) {
    p.Resolvable = 2;
    p.NumberTreatments = v;
    p.NumberOfLocations = L;
    p.UnitsPerLocation = U;
    p.UnitsperBlock = u;
    p.BlocksizeReplicatedTreatments = replicatedBlockSize;
  });
}

TEST(CheckDesignParameters, PartiallyReplicatedWorkedExamples) {
  // v = 10, L = 2, U = 15 passes validation but has no admissible block size.
  Request r;
  // Passes the first check because 2 x 15 = 30 is divisible by 10 and 10 < 15 < 20. Which block
  // sizes are possible is looked at only in the second check, so both have to run before a search.
  MakePartiallyReplicated(r);
  ASSERT_TRUE(Validate(r));
  ExpectRefused(r.p, "No design possible with this number of units");

  // The counts are fine, with 2 x 18 = 36 units giving 3 replicates of 12 treatments, but 2.5
  // units is not an admissible block size. The refusal offers the sizes that are, here just 3.0.
  DesignParameters p = Prep(12, 2, 18, 2.5, 2);
  ExpectRefused(p, "No design possible with this number of units per block.Try one of ..  3.0 ");
  // With an admissible block size the replicated treatments per block are checked next: 4 lies
  // outside the range 2 to 3 that the text names.
  p = Prep(12, 2, 18, 3.0, 4);
  ExpectRefused(p, "No design possible with this number of replicated treatments.Try one between .. 2 and 3");
  p = Prep(12, 2, 18, 3.0, 2);
  EXPECT_EQ(1, CheckDesignParameters(p));
  // Admitted by the size rules, but r = 3 is odd and no group is
  // unreplicated anywhere (g1 = 0): no allocation can ever balance.
  p = Prep(12, 2, 18, 3.0, 3);
  ExpectRefused(p,
                "No design possible with this number of replicated treatments: with 3 replicates (odd) "
                "each of the 4 treatment groups must be unreplicated in some location, but 2 locations "
                "hold only 0 unreplicated groups each");
  // Also 3 replicates, as 2 x 27 / 18 = 3, so the odd-replicate rule applies here too. This case
  // and the next differ only in the replicated block size, 4 against 3, and fall on either side of
  // that rule.
  p = Prep(18, 2, 27, 4.5, 4);  // g1 = 1: 2 locations x 1 < 6 groups
  EXPECT_EQ(0, CheckDesignParameters(p));
  p = Prep(18, 2, 27, 4.5, 3);  // g1 = 3: 2 x 3 = 6 groups
  EXPECT_EQ(1, CheckDesignParameters(p));

  // More than one size can be admissible; the refusal then lists them from the largest down, 5.0
  // and 2.5.
  p = Prep(18, 3, 30, 4.0, 2);
  ExpectRefused(p, "No design possible with this number of units per block.Try one of ..  5.0  2.5 ");
  p = Prep(18, 3, 30, 2.5, 2);
  EXPECT_EQ(1, CheckDesignParameters(p));
  // The check keeps a fractional size as it was given. It is ValidateRequest that rounds up, and
  // it does so into BlockSize.
  EXPECT_EQ(2.5, p.UnitsperBlock);
  p = Prep(18, 3, 30, 2.5, 3);
  ExpectRefused(p, "No design possible with this number of replicated treatments.Try one between .. 2 and 2");
}

TEST(CheckDesignParameters, PartiallyReplicatedSizeRefusals) {
  // The rows sit on the edges of the unit limits. For 10 treatments 20 units are too many, as the
  // limit 2 x 10 is exclusive. For 20 treatments on 2 locations 8 units are too few, and 10 units
  // pass that limit but give 2 x 10 = 20, no more than the treatments. The row {10, 1, 10} breaks
  // that last rule too, yet must report the locations, which are checked first.
  const struct {
    int v, L, U;
    const char* text;
  } cases[] = {
      {2, 2, 3, "Number of treatments must range from 3 to 4000"},
      {10, 1, 15, "Number of locations must be 2 or more"},
      {10, 2, 20, "Units/location must be less than 20"},
      {20, 2, 8, "Units/location must be greater than 9"},
      {10, 2, 13, "Locations x units must be divisible by treatments (2 x 13 is not divisible by 10)"},
      {10, 1, 10, "Number of locations must be 2 or more"},
      {20, 2, 10, "Locations x units must be greater than treatments (2 x 10 is 20)"},
  };
  for (const auto& c : cases) {
    // The block sizes 2.5 and 2 are the same throughout, since the unit counts are refused before
    // block sizes are considered.
    DesignParameters p = Prep(c.v, c.L, c.U, 2.5, 2);
    ExpectRefused(p, c.text);
  }
}

TEST(CheckDesignParameters, CyclicFeasibility) {
  auto cyclic = [](int v, int k, int r) {
    return Checked([&](DesignParameters& p) {
      p.Resolvable = 0;
      p.SolutionMethod = 1;
      p.NumberTreatments = v;
      p.BlockSize = k;
      // Integer division: 7 x 2 / 3 gives 4 blocks, so k s = 12 also misses v r = 14. The expected
      // text is still the cyclic one, which shows that the cyclic check comes before the ks=vr
      // check.
      p.BlocksPerReplicate = v * r / k;
      p.Replicates = 1;
      p.Replications = r;
      p.LongColumnGroupSizes[0] = 1;
    });
  };
  DesignParameters p = cyclic(7, 3, 2);
  ExpectRefused(p, "Invalid design parameters for a cyclic block design");
  // A partial set: {0, 1, 4, 5} develops into 4 blocks, each pair once or twice.
  p = cyclic(8, 4, 2);
  EXPECT_EQ(1, CheckDesignParameters(p));
  // Feasible as a partial set, but one replicate is never connected.
  p = cyclic(6, 3, 1);
  // Two blocks of 3 give 2 x (3 - 1) = 4 links, while 6 treatments need 5.
  ExpectRefused(p,
                "A non-resolvable block design of 6 treatments in 2 blocks of 3 can never be connected "
                "(blocks x (plots per block - 1) < treatments - 1): it needs at least 2 replicates");
}

// One replicate is refused only where a block stage of the general or the
// cyclic method searches: a one-stage row-column design links treatments
// through its rows.
TEST(CheckDesignParameters, SingleReplicateRefusedForBlockStages) {
  // The layout from Checked, 3 blocks of 4 for 12 treatments, fits one replicate but gives only 3
  // x (4 - 1) = 9 links against the 11 needed.
  auto single = [](int designType, int twoStage, int method) {
    return Checked([&](DesignParameters& p) {
      p.Resolvable = 0;
      p.DesignType = designType;
      p.TwoStage = twoStage;
      p.SolutionMethod = method;
      p.Replicates = 1;
      p.Replications = 1;
      p.LongColumnGroupSizes[0] = 1;
    });
  };
  for (int method : {3, 1}) {  // general, cyclic (12 in 3 blocks of 4: a partial set)
    DesignParameters block = single(0, 0, method), twoStage = single(1, 1, method);
    EXPECT_EQ(0, CheckDesignParameters(block)) << method;
    // Read here because the next check overwrites the shared message buffer.
    EXPECT_NE(Message().find("12 treatments in 3 blocks of 4 can never be connected"), std::string::npos)
        << Message();
    EXPECT_EQ(0, CheckDesignParameters(twoStage)) << method;
    EXPECT_NE(Message().find("can never be connected"), std::string::npos) << Message();
  }
  // Not factorial, so it passes although (4 - 1) x (3 - 1) = 6 is below 11. The same layout with
  // two factors is refused in the table of unsupported combinations.
  DesignParameters rowColumn = single(1, 0, 3);
  EXPECT_EQ(1, CheckDesignParameters(rowColumn));
}

// The factorial row-column search needs (rows - 1)(columns - 1) >= v - 1.
TEST(CheckDesignParameters, FactorialRowColumnNeedsEnoughCells) {
  // Replicates is set to r along with the one long column group, so the group sum agrees and the
  // cell rule decides the result.
  auto rowColumn = [](int rows, int cols, int r) {
    return Checked([&](DesignParameters& p) {
      p.Resolvable = 0;
      p.DesignType = 1;
      SetTwoFactors(p, 2, 3);
      p.BlockSize = rows;
      p.BlocksPerReplicate = cols;
      p.Replicates = r;
      p.Replications = r;
      p.LongColumnGroupSizes[0] = r;
    });
  };
  // The treatments are 2 x 3 = 6, so 5 is needed: 2 x 3 cells give (1)(2) = 2 and are refused, 2 x
  // 6 gives 5, and 3 x 4 gives (2)(3) = 6.
  DesignParameters single = rowColumn(2, 3, 1), twoRows = rowColumn(2, 6, 2);
  DesignParameters square = rowColumn(3, 4, 2);
  EXPECT_EQ(0, CheckDesignParameters(single));
  EXPECT_NE(Message().find("can never be connected"), std::string::npos);
  EXPECT_EQ(1, CheckDesignParameters(twoRows));  // (2 - 1)(6 - 1) = 5 = v - 1
  EXPECT_EQ(1, CheckDesignParameters(square));
}

// The resolvable row-column searches, factorial or not, need r (rows - 1)
// (columns - 1) >= v - 1, one-stage and as the second stage of a block or
// alpha stage.
TEST(CheckDesignParameters, ResolvableRowColumnNeedsEnoughCells) {
  auto rowColumn = [](int rows, int cols, int r, int twoStage, int method) {
    return Checked([&](DesignParameters& p) {
      p.Resolvable = 1;
      p.DesignType = 1;
      p.TwoStage = twoStage;
      p.SolutionMethod = method;
      p.Factorial = 1;
      p.NumberOfFactors = 1;
      // One factor that carries all the treatments keeps the factor product right for any layout,
      // so the same record serves both values of the factorial flag in the loop below.
      p.FactorLevels[0] = rows * cols;
      p.NumberTreatments = rows * cols;
      p.BlockSize = rows;
      p.BlocksPerReplicate = cols;
      p.Replicates = r;
      p.Replications = r;
      p.LongColumnGroupSizes[0] = r;
    });
  };
  struct Case {
    int rows, cols, r, twoStage, method;
    int expected;
  };
  // The refused rows fall just short: 2 x 2 gives 2 (1)(1) = 2 < 3, 2 x 3 gives 2 (1)(2) = 4 < 5,
  // 2 x 4 gives 2 (1)(3) = 6 < 7, and 3 x 2 gives 2 (2)(1) = 4 < 5. The third replicate is what
  // lets 2 x 3 pass.
  const Case cases[] = {
      {2, 2, 2, 0, 3, 0}, {2, 3, 2, 0, 3, 0}, {2, 4, 2, 0, 3, 0}, {3, 2, 2, 0, 3, 0},
      {2, 3, 2, 1, 3, 0},  // two-stage after a block stage
      {2, 4, 2, 1, 2, 0},  // two-stage after an alpha stage
      {2, 3, 3, 0, 3, 1},  // 3 (1)(2) = 6 >= 5
      {3, 3, 2, 0, 3, 1},  // 2 (2)(2) = 8 = v - 1
  };
  for (const Case& c : cases) {
    for (int factorial : {0, 1}) {  // the non-factorial search needs the same
      DesignParameters p = rowColumn(c.rows, c.cols, c.r, c.twoStage, c.method);
      p.Factorial = factorial;
      EXPECT_EQ(c.expected, CheckDesignParameters(p)) << c.rows << "x" << c.cols << " r" << c.r;
      if (c.expected == 0) {
        EXPECT_NE(Message().find("can never be connected"), std::string::npos) << Message();
      }
    }
  }
}

// The factors of a factorial alpha design split into block and within-block
// parts only when v = k s; (2, 5) with v 10 in blocks of 4 passes the request
// check (3 blocks of 4 hold 10) but is refused here.
TEST(CheckDesignParameters, FactorialAlphaNeedsFullBlocks) {
  // Ten treatments fit both layouts, but 3 blocks of 4 have two plots to spare and 2 blocks of 5
  // have none. A non-factorial alpha design with the same 10 treatments in blocks of 4 is accepted
  // in the next test.
  auto alpha = [](int k, int s) {
    return Checked([&](DesignParameters& p) {
      p.SolutionMethod = 2;
      SetTwoFactors(p, 2, 5);
      p.BlockSize = k;
      p.BlocksPerReplicate = s;
      p.NumberOfContiguousColumns = 1;
    });
  };
  DesignParameters partial = alpha(4, 3), full = alpha(5, 2);
  ExpectRefused(partial,
                "For a factorial alpha design the number of treatments must be a multiple of the block "
                "size (10 treatments, blocks of 4)");
  EXPECT_EQ(1, CheckDesignParameters(full));
}

TEST(CheckDesignParameters, UnequalBlocksAndNormalisation) {
  DesignParameters p = Checked([](DesignParameters& p) {
    // Ten treatments in 3 blocks of 4 leave two plots over, so the blocks hold 4, 3 and 3. The
    // zeroed group and level fields check that missing values are filled in from the treatments.
    p.NumberTreatments = 10;
    p.FactorLevels[0] = 0;
    p.NestedGroupSizes[0] = 0;
    p.NumberOfNestedGroups = 0;
  });
  // Both globals are set beforehand so that the zeros expected below prove that the check resets
  // what an earlier design left.
  g_DesignCut = 1;
  g_DualDesign = 1;
  EXPECT_EQ(1, CheckDesignParameters(p));
  EXPECT_EQ(1, g_UnequalBlocks);
  EXPECT_EQ(0, g_DesignCut);
  EXPECT_EQ(0, g_DualDesign);
  EXPECT_EQ(1, p.NumberOfContiguousColumns);
  EXPECT_EQ(1, p.NumberOfContiguousRows);
  EXPECT_EQ(1, p.NumberOfNestedGroups);
  EXPECT_EQ(10, p.NestedGroupSizes[0]);
  EXPECT_EQ(10, p.FactorLevels[0]);

  DesignParameters alpha = Checked([](DesignParameters& p) {
    p.NumberTreatments = 10;
    p.SolutionMethod = 2;
  });
  EXPECT_EQ(1, CheckDesignParameters(alpha));
  // Same sizes as above, but an alpha design is laid out with full blocks and cut later, so it
  // does not count as having unequal blocks.
  EXPECT_EQ(0, g_UnequalBlocks);

  // More blocks than the search lays out (v / k + 1 = 3).
  DesignParameters wide = Checked([](DesignParameters& p) {
    p.NumberTreatments = 100;
    p.BlockSize = 3;
    p.BlocksPerReplicate = 40;
  });
  // The required number is v / k + 1 in integer division, 100 / 3 + 1 = 34, and 40 blocks were
  // asked for.
  ExpectRefused(wide, "For a resolvable design with unequal block sizes the number of blocks must be 34");
  // An alpha design is padded to the same v / k + 1 blocks and then cut.
  DesignParameters wideAlpha = Checked([](DesignParameters& p) {
    p.NumberTreatments = 11;
    p.BlockSize = 2;
    p.BlocksPerReplicate = 7;
    p.SolutionMethod = 2;
  });
  // 11 / 2 + 1 = 6 in integer division, while the record has 7 blocks.
  ExpectRefused(wideAlpha, "For a resolvable design with unequal block sizes the number of blocks must be 6");

  // A refusal keeps the normalisations made before it.
  DesignParameters refused = Checked([](DesignParameters& p) {
    p.NumberTreatments = 2;
    p.NumberOfContiguousColumns = 0;
  });
  ExpectRefused(refused, "Number of treatments must range from 3 to 4000");
  EXPECT_EQ(1, refused.NumberOfContiguousColumns);
}

TEST(CheckDesignParameters, UnsupportedCombinations) {
  // A setup may need several changes to break just one rule. The non-resolvable rows set
  // Replicates and the group size to 1 so that the group sum holds, then use either 6 blocks,
  // since 4 x 6 = 12 x 2, or one replication, since 4 x 3 = 12. Without that the sum or ks=vr
  // refusal could appear instead of the expected one.
  const struct {
    std::function<void(DesignParameters&)> setup;
    const char* text;
  } cases[] = {
      {[](DesignParameters& p) { p.BlocksPerReplicate = 4; }, "For a resolvable design with equal block sizes ks=v"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.LongColumnGroupSizes[0] = 1; p.BlocksPerReplicate = 5; },
       "For a non-resolvable design ks=vr"},
      {[](DesignParameters& p) { p.NumberOfNestedGroups = 2; p.NestedGroupSizes[0] = 6; p.NestedGroupSizes[1] = 5; },
       "Sum of nested groups should be number of treatments"},
      {[](DesignParameters& p) { p.NumberOfLongColumnGroups = 2; p.LongColumnGroupSizes[0] = 2; p.LongColumnGroupSizes[1] = 1; },
       "Sum of latinized groups should be number of replicate"},
      {[](DesignParameters& p) { p.NumberOfFactors = 2; p.FactorLevels[0] = 3; p.FactorLevels[1] = 3; },
       "Product of the factor levels should be number of treatments"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.LongColumnGroupSizes[0] = 1; p.BlocksPerReplicate = 6; p.Spatial = 1; },
       "No spatial designs are available for non-resolvable designs"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.LongColumnGroupSizes[0] = 1; p.BlocksPerReplicate = 6; p.Contiguous_by_columns = 1; },
       "No latinized designs are available for non-resolvable designs"},
      {[](DesignParameters& p) { p.SolutionMethod = 1; }, "Resolvable designs are not generated by CYCLIC"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.LongColumnGroupSizes[0] = 1; p.SolutionMethod = 1; p.Factorial = 1; p.Replications = 1; },
       "Factorial designs are not generated by CYCLIC"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.LongColumnGroupSizes[0] = 1; p.BlocksPerReplicate = 6; p.SolutionMethod = 2; },
       "Non-resolvable designs are not generated by ALPHA"},
      {[](DesignParameters& p) { p.Spatial = 1; p.Factorial = 1; }, "Spatial factorial designs are not available"},
      {[](DesignParameters& p) { p.TwoStage = 1; }, "Only row-column designs can be done in two stages"},
      {[](DesignParameters& p) { p.Contiguous_by_rows = 1; }, "Block designs cannot be latinized by rows"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.LongColumnGroupSizes[0] = 1; p.BlocksPerReplicate = 6; p.DesignType = 1; p.SolutionMethod = 1; },
       "Row-column designs cannot be generated in one stage using CYCLIC"},
      {[](DesignParameters& p) { p.DesignType = 1; p.SolutionMethod = 2; },
       "Row-column designs cannot be generated in one stage using ALPHA"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.LongColumnGroupSizes[0] = 1; p.SolutionMethod = 1; p.Replications = 1; p.Nested = 1; },
       "Cyclic designs cannot be nested"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.Replications = 1; p.LongColumnGroupSizes[0] = 1; p.SolutionMethod = 3; },
       "A non-resolvable block design of 12 treatments in 3 blocks of 4 can never be connected "
       "(blocks x (plots per block - 1) < treatments - 1): it needs at least 2 replicates"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.Replications = 1; p.LongColumnGroupSizes[0] = 1; p.SolutionMethod = 3; p.Factorial = 1; p.NumberOfFactors = 2; p.FactorLevels[0] = 3; p.FactorLevels[1] = 4; },
       "A non-resolvable block design of 12 treatments in 3 blocks of 4 can never be connected "
       "(blocks x (plots per block - 1) < treatments - 1): it needs at least 2 replicates"},
      {[](DesignParameters& p) { p.Resolvable = 0; p.Replicates = 1; p.Replications = 1; p.LongColumnGroupSizes[0] = 1; p.SolutionMethod = 3; p.DesignType = 1; p.Factorial = 1; p.NumberOfFactors = 2; p.FactorLevels[0] = 3; p.FactorLevels[1] = 4; },
       "A non-resolvable row-column design of 12 treatments in 4 rows and 3 columns can never be "
       "connected ((rows - 1) x (columns - 1) < treatments - 1): it needs more replicates"},
      {[](DesignParameters& p) { p.SolutionMethod = 2; p.NumberOfContiguousColumns = 2; },
       "This number of contiguous columns is invalid for ALPHA designs"},
      {[](DesignParameters& p) { p.DesignType = 1; p.Contiguous_by_columns = 1; p.Contiguous_by_rows = 1; },
       "Rows cannot be latinized with latinized columns in one group"},
  };
  for (const auto& c : cases) {
    // Each row gets its own record from the builder, so the normalisations of one check cannot
    // affect the next row.
    DesignParameters p = Checked(c.setup);
    ExpectRefused(p, c.text);
  }
}

}  // namespace
}  // namespace orv
