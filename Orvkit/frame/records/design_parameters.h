#pragma once
// The plain record of one design request, copied by value into every run
// window. Member initialisers give the defaults of a fresh design object.
#include <cstdint>

constexpr int MAXFILE = 200;  // file names: at most 199 characters and a zero
constexpr int MAXL = 100;     // long column groups
constexpr int MAXG = 100;     // nested treatment groups
constexpr int MAXF = 100;     // treatment factors

enum EResolvable { NONRESOLVABLE = 0, BLOCK = 1, PREP = 2 };

struct DesignParameters {
  char DesignLogFile[MAXFILE] = "Design.log";
  int DesignType = 1;  // 0 block design, 1 row-column design
  int Resolvable = 0;  // NONRESOLVABLE, BLOCK, PREP
  int NumberTreatments = 25;
  int BlockSize = 5;           // plots per block, or rows per replicate
  int BlocksPerReplicate = 5;  // blocks per replicate, or columns per replicate
  int Replicates = 1;
  int Replications = 4;
  int Contiguous_by_columns = 0;
  int Contiguous_by_rows = 0;
  int NumberOfContiguousColumns = 0;
  int NumberOfContiguousRows = 0;
  int NumberOfLongColumnGroups = 1;
  int LongColumnGroupSizes[MAXL] = {};
  int Nested = 0;
  int NumberOfNestedGroups = 1;
  int NestedGroupSizes[MAXG] = {};
  int Factorial = 0;
  int NumberOfFactors = 1;
  int FactorLevels[MAXF] = {};
  int Spatial = 0;
  int SpatialType = 0;
  double SpatialDecayFactor = 0.5;
  int SpatSolMethod = 3;
  int SolutionMethod = 3;  // 1 cyclic, 2 alpha, 3 general interchange search
  int TwoStage = 0;
  int32_t Seed_annealing = 444;
  int32_t Seed_randomization = 1;
  int RandomisedDesign = 1;
  int NumberOfRandomisations = 1;
  int LevelsFileUsed = 0;
  char DesignLevelsInputFile[MAXFILE] = "levels.dat";
  int NumberOfLocations = 0;
  int UnitsPerLocation = 0;
  double UnitsperBlock = 0.0;
  int BlocksizeReplicatedTreatments = 0;
  double WeightsRow = 1.0;
  double WeightsColumn = 1.0;
  double WeightsRowColumn = 0.1;
  double WeightsMainFactorial = 1.0;
  double WeightsIntFactorial = 0.25;
};

// Rows and blocks of one location of a partially replicated design:
// ceil(UnitsperBlock) rows and floor(UnitsPerLocation / UnitsperBlock) blocks,
// computed in floating point and truncated. Every table of such a design (the
// output design, the plot labels, the listing, the plot count) is shaped by
// these two, so they must agree exactly. A block size that is not positive and
// finite, or a result beyond int, gives 0.
int PrepRowsPerBlock(double UnitsperBlock);
int PrepBlocksPerLocation(int UnitsPerLocation, double UnitsperBlock);

// Writes the record as text, one labelled line per field.
void DumpDesignParameters(const DesignParameters& p);
