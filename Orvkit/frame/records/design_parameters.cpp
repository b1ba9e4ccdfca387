/*
 * Works out the block shape of a partially replicated design and prints a whole DesignParameters
 * record to standard output. Both shape functions screen the block size and then pass a rounded
 * value through one shared range check, so a result that no int can hold becomes 0. The dump is
 * independent of them: it gathers its text in a string stream and hands it to std::cout in one
 * piece. Nothing here keeps state between calls.
 */
#include "frame/records/design_parameters.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

// Converting a double outside the range of int is undefined behaviour, so NaN, infinities,
// negatives and larger values become 0 before the cast. The bound 2147483647 itself passes,
// because a double holds it exactly.
int TruncateToInt(double x) {
  if (!std::isfinite(x) || x < 0.0 || x > 2147483647.0) return 0;
  return static_cast<int>(x);
}

// Ends in its own newline, so a line still open, such as one DumpArray has just written to, must
// be closed first.
const char* const kSeparator = "\t                                      : \n";

void DumpArray(std::ostringstream& s, const int* a, int n) {
  // Up to the last nonzero entry, at least the first.
  int last = 0;
  // Zeros between nonzero entries survive: 3, 0, 2, 0, 0 gives last = 2 and prints "3 0 2", while
  // an all-zero array prints a single "0".
  for (int i = 0; i < n; ++i)
    if (a[i] != 0) last = i;
  for (int i = 0; i <= last; ++i) s << (i ? " " : "") << a[i];
}

}  // namespace

int PrepRowsPerBlock(double UnitsperBlock) {
  // The negated comparison also catches NaN, which compares false with everything. Infinity gets
  // past it and is turned into 0 by TruncateToInt.
  if (!(UnitsperBlock > 0.0)) return 0;
  return TruncateToInt(std::ceil(UnitsperBlock));
}

int PrepBlocksPerLocation(int UnitsPerLocation, double UnitsperBlock) {
  if (!(UnitsperBlock > 0.0) || !std::isfinite(UnitsperBlock)) return 0;
  // 10 units at 2.5 per block give 4 blocks. A tiny block size such as 1e-300 makes the quotient
  // far larger than int, and the range check returns 0.
  return TruncateToInt(std::floor(UnitsPerLocation / UnitsperBlock));
}

// The labels are fixed text, not derived from the struct, so a field added to the record needs its
// own line here. Both file names are written as C strings and must be zero-terminated.
void DumpDesignParameters(const DesignParameters& p) {
  std::ostringstream s;
  s << " DesignParameters \n";
  s << "\tchar    DesignLogFile[MAXFILE]        : " << p.DesignLogFile << "\n";
  s << "\tint     DesignType                    : " << p.DesignType << "\n";
  s << "\tint     Resolvable                    : " << p.Resolvable << "\n";
  s << "\tint     NumberTreatments              : " << p.NumberTreatments << "\n";
  s << "\tint     BlockSize                     : " << p.BlockSize << "\n";
  s << "\tint     BlocksPerReplicate            : " << p.BlocksPerReplicate << "\n";
  s << "\tint     Replicates                    : " << p.Replicates << "\n";
  s << "\tint     Replications                  : " << p.Replications << "\n";
  s << kSeparator;
  s << "\tint     Contiguous_by_columns         : " << p.Contiguous_by_columns << "\n";
  s << "\tint     Contiguous_by_rows            : " << p.Contiguous_by_rows << "\n";
  s << "\tint     NumberOfContiguousColumns     : " << p.NumberOfContiguousColumns << "\n";
  s << "\tint     NumberOfContiguousRows        : " << p.NumberOfContiguousRows << "\n";
  s << "\tint     NumberOfLongColumnGroups      : " << p.NumberOfLongColumnGroups << "\n";
  s << "\tint     LongColumnGroupSizes[MAXL]    : ";
  // DumpArray writes no newline, so the next insertion closes the line.
  DumpArray(s, p.LongColumnGroupSizes, MAXL);
  s << "\n" << kSeparator;
  s << "\tint     Nested                        : " << p.Nested << "\n";
  s << "\tint     NumberOfNestedGroups          : " << p.NumberOfNestedGroups << "\n";
  s << "\tint     NestedGroupSizes[MAXG]        : ";
  DumpArray(s, p.NestedGroupSizes, MAXG);
  s << "\n" << kSeparator;
  s << "\tint     Factorial                     : " << p.Factorial << "\n";
  s << "\tint     NumberOfFactors               : " << p.NumberOfFactors << "\n";
  s << "\tint     FactorLevels[MAXF]            : ";
  DumpArray(s, p.FactorLevels, MAXF);
  s << "\n" << kSeparator;
  s << "\tint     Spatial                       : " << p.Spatial << "\n";
  s << "\tint     SpatialType                   : " << p.SpatialType << "\n";
  s << "\tdouble  SpatialDecayFactor            : " << p.SpatialDecayFactor << "\n";
  s << "\tint     SpatSolMethod                 : " << p.SpatSolMethod << "\n";
  s << kSeparator;
  s << "\tint     SolutionMethod                : " << p.SolutionMethod << "\n";
  s << "\tint     TwoStage\t                  : " << p.TwoStage << "\n";
  s << "\tlong    Seed_annealing                : " << p.Seed_annealing << "\n";
  s << "\tlong    Seed_randomization            : " << p.Seed_randomization << "\n";
  s << kSeparator << kSeparator;
  s << "\tint     RandomisedDesign              : " << p.RandomisedDesign << "\n";
  s << "\tint     NumberOfRandomisations        : " << p.NumberOfRandomisations << "\n";
  s << "\tint     LevelsFileUsed                : " << p.LevelsFileUsed << "\n";
  s << "\tchar    DesignLevelsInputFile[MAXFILE]: " << p.DesignLevelsInputFile << "\n";
  s << kSeparator;
  s << "\t//PREP DESIGN                         : \n";
  s << "\tint     NumberOfLocations             : " << p.NumberOfLocations << "\n";
  s << "\tint     UnitsPerLocation              : " << p.UnitsPerLocation << "\n";
  s << "\tdouble  UnitsperBlock                 : " << p.UnitsperBlock << "\n";
  s << "\tint     BlocksizeReplicatedTreatments : " << p.BlocksizeReplicatedTreatments << "\n";
  s << "\tdouble  WeightsRow                    : " << p.WeightsRow << "\n";
  s << "\tdouble  WeightsColumn                 : " << p.WeightsColumn << "\n";
  s << "\tdouble  WeightsRowColumn              : " << p.WeightsRowColumn << "\n";
  s << "\tdouble  WeightsIntFactorial           : " << p.WeightsIntFactorial << "\n";
  s << "\tdouble  WeightsMainFactorial          : " << p.WeightsMainFactorial << "\n";
  // The text already ends in a newline, so std::endl adds a blank line and flushes.
  std::cout << s.str() << std::endl;
}
