/*
 * Checks that the design object starts with its defaults, that its setters clamp, normalise or
 * refuse what they are given, and that the bulk setter sorts the export arguments into raw members
 * and record fields. Every test builds a new object, so nothing carries over between them. Values
 * are read back through the getters or straight from the public fields, which shows where a call
 * stored them. ValidateParameters is never called, so the mapping of sizes and the refusal of bad
 * counts are not exercised here.
 */
#include "frame/api/design_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<QEL::DesignInfo> Fresh() { return std::make_unique<QEL::DesignInfo>(); }

TEST(DesignInfo, FreshObjectReportsTheDefaults) {
  auto info = Fresh();
  QEL::IDesignInfo& i = *info;
  EXPECT_FALSE(i.IsBlockDesign());
  EXPECT_STREQ(i.GetDesignLogFile(), "Design.log");
  EXPECT_STREQ(i.GetDesignLevelsInputFile(), "levels.dat");
  EXPECT_EQ(i.GetDesignType(), 1);
  EXPECT_EQ(i.GetNumberTreatments(), 25);
  EXPECT_EQ(i.GetBlockSize(), 5);
  EXPECT_EQ(i.GetBlocksPerReplicate(), 5);
  EXPECT_EQ(i.GetReplicates(), 1);
  EXPECT_EQ(i.GetReplications(), 4);
  EXPECT_EQ(i.GetNumberOfLongColumnGroups(), 1);
  EXPECT_EQ(i.GetNumberOfNestedGroups(), 1);
  EXPECT_EQ(i.GetNumberOfFactors(), 1);
  EXPECT_EQ(i.GetSpatialDecayFactor(), 0.5);
  EXPECT_EQ(i.GetSpatSolMethod(), 3);
  EXPECT_EQ(i.GetSolutionMethod(), 3);
  EXPECT_EQ(i.GetSeed_annealing(), 444);
  EXPECT_EQ(i.GetSeed_randomization(), 1);
  EXPECT_TRUE(i.IsRandomisedDesign());
  EXPECT_EQ(i.GetNumberOfRandomisations(), 1);
  EXPECT_EQ(i.GetWeightsRow(), 1.0);
  EXPECT_EQ(i.GetWeightsColumn(), 1.0);
  // Exact comparison works although 0.1 has no exact binary form: the same literal was stored as a
  // double and comes back unchanged.
  EXPECT_EQ(i.GetWeightsRowColumn(), 0.1);
  EXPECT_EQ(i.GetWeightsMainFactorial(), 1.0);
  EXPECT_EQ(i.GetWeightsIntFactorial(), 0.25);
  EXPECT_EQ(i.GetPlotCount(), 0);
  EXPECT_EQ(info->iReplicates, 2);
  EXPECT_EQ(info->m_bBlockDesign, 0);
  EXPECT_FALSE(info->m_bWeightsGiven);
  EXPECT_EQ(info->m_pPlotLabels, nullptr);
  EXPECT_EQ(i.GetStatus(), 800);
  EXPECT_EQ(i.GetHandle(), reinterpret_cast<intptr_t>(info.get()));

  QEL::IUserEnv& env = *i.GetUserEnv();
  EXPECT_EQ(env.GetInteractiveMode(), 0);
  EXPECT_EQ(env.GetShowProgress(), 1);
  EXPECT_EQ(env.GetTimeStage1(), 0.1);
  EXPECT_EQ(env.GetTimeStage2(), 0.1);
  EXPECT_EQ(env.GetTimeSpatial(), 2.0);
  // Written through the interface and read from the concrete object's options, so both must share
  // one state.
  env.SetTimeSpatial(3.5);
  EXPECT_EQ(info->UserEnvObject().Options().fTimeSpatial, 3.5);
  EXPECT_EQ(env.GetCommon()->GetStatus(), 800);
}

TEST(DesignInfo, SettersAndFlags) {
  auto info = Fresh();
  info->SetDesignType(0);
  EXPECT_TRUE(info->IsBlockDesign());
  EXPECT_EQ(info->m_bBlockDesign, 1);
  info->SetNested(2);
  EXPECT_EQ(info->Nested, 0);  // only 1 sets a flag
  info->SetNested(1);
  EXPECT_TRUE(info->IsNested());
  // Unlike the flags, TwoStage keeps 2 as a number, and only the yes/no getter treats it as off.
  info->SetTwoStage(2);
  EXPECT_EQ(info->GetTwoStage(), 2);
  EXPECT_FALSE(info->IsTwoStage());
  // Set directly because no setter writes bSpatial on its own; SetSpatial changes the record's
  // field instead.
  info->bSpatial = 1;
  EXPECT_TRUE(info->IsSpatial());  // the raw value, not the field
  EXPECT_EQ(info->Spatial, 0);
}

TEST(DesignInfo, ArraySettersTakeAtMost100) {
  auto info = Fresh();
  int values[120];
  for (int i = 0; i < 120; ++i) values[i] = i + 1;
  EXPECT_EQ(info->SetFactorLevels(values, 120), 100);
  EXPECT_EQ(info->FactorLevels[99], 100);
  EXPECT_EQ(info->SetFactorLevels(values, 3), 3);
  EXPECT_EQ(info->FactorLevels[2], 3);
  EXPECT_EQ(info->FactorLevels[3], 0);
  EXPECT_EQ(info->FactorLevels[99], 0);
  EXPECT_EQ(info->SetNestedGroupSizes(values, -5), 0);
  EXPECT_EQ(info->NestedGroupSizes[0], 0);
  EXPECT_EQ(info->SetLongColumnGroupSizes(nullptr, 50), 0);
  // The form without a count reads no more than 100 values, which the 120 entries here cover.
  info->SetFactorLevels(values);
  EXPECT_EQ(info->FactorLevels[99], 100);
  info->SetFactorLevels(nullptr);
  EXPECT_EQ(info->FactorLevels[0], 0);
}

TEST(DesignInfo, FileNamesThatDoNotFitAreRefused) {
  auto info = Fresh();
  // 199 characters and the terminator take 200 bytes, the longest name that fits; one more
  // character is refused.
  const std::string fits(199, 'f');
  EXPECT_TRUE(info->SetDesignLogFile(fits.c_str()));
  EXPECT_EQ(std::string(info->GetDesignLogFile()), fits);
  const std::string tooLong(200, 'g');
  EXPECT_FALSE(info->SetDesignLogFile(tooLong.c_str()));
  EXPECT_EQ(std::string(info->GetDesignLogFile()), fits);
  EXPECT_FALSE(info->SetDesignLevelsInputFile(nullptr));
  EXPECT_STREQ(info->GetDesignLevelsInputFile(), "levels.dat");
}

// One named default per export argument, so a test states just what it changes. The defaults are
// consistent: 7 treatments with 3 replicates need 21 plots, as 7 blocks of 3 give.
struct Request {
  int blockDesign = 1, resolvable = 0, treatments = 7, blocks = 7, plots = 3, rows = 0, columns = 0,
      replicates = 3, twoStage = 0, alpha = 0, cyclic = 1, spatial = 0, spatialType = 0;
  double decay = 0.5;
  int latinizedBlocks = 0, latinizedRows = 0, latinizedColumns = 0, replicateGroups = 0;
  const int* replicateGroupSizes = nullptr;
  int treatmentFactors = 0;
  const int* factorLevels = nullptr;
  int treatmentGroups = 0;
  const int* treatmentGroupSizes = nullptr;
  int seedAnnealing = 0, seedRandomization = 0, locations = 0, unitsPerLocation = 0;
  double unitsPerBlock = 0.0;
  int blocksizeReplicated = 0;

  void ApplyTo(QEL::DesignInfo& d) const {
    // The call is positional and long runs of arguments are plain ints, so a swapped pair would
    // compile; the order must follow the declaration of SetAllParameters.
    d.SetAllParameters(blockDesign, resolvable, treatments, blocks, plots, rows, columns, replicates, twoStage, alpha,
                       cyclic, spatial, spatialType, decay, latinizedBlocks, latinizedRows, latinizedColumns,
                       replicateGroups, replicateGroupSizes, treatmentFactors, factorLevels, treatmentGroups,
                       treatmentGroupSizes, seedAnnealing, seedRandomization, locations, unitsPerLocation,
                       unitsPerBlock, blocksizeReplicated);
  }
};

TEST(DesignInfo, SetAllParametersMapsTheExportArguments) {
  auto info = Fresh();
  Request r;
  r.ApplyTo(*info);
  EXPECT_EQ(info->m_bBlockDesign, 1);
  EXPECT_EQ(info->Replicates, 1);  // non-resolvable
  EXPECT_EQ(info->Replications, 3);
  EXPECT_EQ(info->iReplicates, 3);
  EXPECT_EQ(info->iBlocks, 7);
  EXPECT_EQ(info->iPlots, 3);
  EXPECT_EQ(info->bCyclic, 1);
  EXPECT_EQ(info->NumberTreatments, 7);
  EXPECT_EQ(info->Seed_annealing, 444);  // seeds not above 0 keep the defaults
  EXPECT_EQ(info->Seed_randomization, 1);
  // Follows the stored Replicates of 1, not the 3 requested.
  EXPECT_EQ(info->LongColumnGroupSizes[0], 1);
  EXPECT_EQ(info->FactorLevels[0], 7);
  EXPECT_EQ(info->NestedGroupSizes[0], 7);
  EXPECT_EQ(info->Factorial, 0);
  EXPECT_EQ(info->Nested, 0);
  EXPECT_EQ(info->BlockSize, 5);  // sizes are mapped by validation
  EXPECT_EQ(info->DesignType, 1);
}

TEST(DesignInfo, SetAllParametersEdgeCases) {
  const int levels[3] = {2, 3, 4};
  const int groups[2] = {3, 4};
  const int repGroups[2] = {1, 2};
  {
    auto info = Fresh();
    Request r;
    r.treatments = 0;
    // One factor is no factorial: the level array is ignored and entry 0 takes the treatment
    // number, here the default 25.
    r.treatmentFactors = 1;
    r.factorLevels = levels;
    r.seedAnnealing = -4;
    r.seedRandomization = 9;
    r.ApplyTo(*info);
    EXPECT_EQ(info->NumberTreatments, 25);  // 0 keeps the default
    EXPECT_EQ(info->Factorial, 0);
    EXPECT_EQ(info->FactorLevels[0], 25);
    EXPECT_EQ(info->Seed_annealing, 444);
    EXPECT_EQ(info->Seed_randomization, 9);
  }
  {
    // Negative counts are kept for validation to refuse (3, 15, 16, 18).
    auto info = Fresh();
    Request r;
    r.treatments = -7;
    r.replicateGroups = -1;
    // The arrays given with negative counts must not be read; Factorial and Nested at 0 show that
    // the copies were skipped.
    r.treatmentFactors = -2;
    r.factorLevels = levels;
    r.treatmentGroups = -3;
    r.treatmentGroupSizes = groups;
    r.ApplyTo(*info);
    EXPECT_EQ(info->NumberTreatments, -7);
    EXPECT_EQ(info->NumberOfLongColumnGroups, -1);
    EXPECT_EQ(info->NumberOfFactors, -2);
    EXPECT_EQ(info->NumberOfNestedGroups, -3);
    EXPECT_EQ(info->Factorial, 0);
    EXPECT_EQ(info->Nested, 0);
  }
  {
    auto info = Fresh();
    Request r;
    r.resolvable = 1;
    // 24 is 2 x 3 x 4, matching the factor levels, and the replicate groups 1 + 2 add up to the 3
    // default replicates. The treatment groups 3 and 4 do not add up to 24, which passes because
    // SetAllParameters checks no sums.
    r.treatments = 24;
    r.treatmentFactors = 3;
    r.factorLevels = levels;
    r.treatmentGroups = 2;
    r.treatmentGroupSizes = groups;
    r.replicateGroups = 2;
    r.replicateGroupSizes = repGroups;
    r.ApplyTo(*info);
    EXPECT_EQ(info->Replicates, 3);
    EXPECT_EQ(info->Replications, 3);
    EXPECT_EQ(info->Factorial, 1);
    EXPECT_EQ(info->NumberOfFactors, 3);
    EXPECT_EQ(info->FactorLevels[2], 4);
    EXPECT_EQ(info->FactorLevels[3], 0);
    EXPECT_EQ(info->Nested, 1);
    EXPECT_EQ(info->NestedGroupSizes[1], 4);
    EXPECT_EQ(info->NumberOfLongColumnGroups, 2);
    EXPECT_EQ(info->LongColumnGroupSizes[1], 2);
  }
  {
    // A count beyond the tables is kept for validation to refuse; only 100 values are stored.
    std::vector<int> many(150, 1);
    auto info = Fresh();
    Request r;
    r.treatments = 150;
    r.treatmentGroups = 150;
    r.treatmentGroupSizes = many.data();
    r.ApplyTo(*info);
    EXPECT_EQ(info->NumberOfNestedGroups, 150);
    // Index 99 is the last slot of the table; the remaining 50 values are dropped.
    EXPECT_EQ(info->NestedGroupSizes[99], 1);
  }
}

TEST(DesignInfo, StatusAndErrorTextChainToTheResults) {
  auto info = Fresh();
  // Recorded in the results alone, so status 29 can reach the caller only through the chained
  // getters.
  info->m_Results.RecordError(29, "Unexpected number of plots - expected(%d) actual(%d)", 13, 12);
  EXPECT_EQ(info->GetStatus(), 29);
  QEL::ICommon& common = *info->GetCommon();
  EXPECT_EQ(common.GetStatus(), 29);
  const std::string resultsText =
      "Error Number : 29\n\tCheck input parameters :\n\t\tUnexpected number of plots - expected(13) actual(12)\n";
  const unsigned needed = common.GetErrorText(nullptr, 0);
  // The query promises enough room, not the exact length, hence the lower bound; the copy below
  // returns the length without the terminator.
  EXPECT_GE(needed, resultsText.size() + 1);
  std::vector<char> buffer(needed);
  EXPECT_EQ(common.GetErrorText(buffer.data(), needed), resultsText.size());
  EXPECT_EQ(std::string(buffer.data()), resultsText);
  // Copying the text out has reset the status; the length query before it had not, or the copy
  // would have come back empty.
  EXPECT_EQ(info->GetStatus(), 800);

  info->RecordError(3, "Treatments=%d out of range, must be >=2", 1);
  info->m_Results.RecordError(29, "%s", "x");
  const unsigned both = common.GetErrorText(nullptr, 0);
  buffer.assign(both, '\0');
  const unsigned copied = common.GetErrorText(buffer.data(), both);
  const std::string text(buffer.data());
  EXPECT_EQ(copied, text.size());
  // The object's own error must come first, at position 0, with the results' error after it.
  EXPECT_EQ(text.find("Error Number : 3\n"), 0u);
  EXPECT_NE(text.find("Error Number : 29\n"), std::string::npos);
  // A second read finds nothing, as the first one consumed both texts.
  EXPECT_EQ(common.GetErrorText(buffer.data(), both), 0u);
}

TEST(DesignInfo, DumpListsEveryField) {
  auto info = Fresh();
  testing::internal::CaptureStdout();
  info->DumpParameters();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find(" DesignParameters \n\tchar    DesignLogFile[MAXFILE]        : Design.log\n"), 0u);
  EXPECT_NE(out.find("\tint     TwoStage\t                  : 0\n"), std::string::npos);
  EXPECT_NE(out.find("\tdouble  WeightsRowColumn              : 0.1\n"), std::string::npos);
  EXPECT_NE(out.find("\tlong    Seed_annealing                : 444\n"), std::string::npos);
  const std::string last = "\tdouble  WeightsMainFactorial          : 1\n\n";
  // Compares the very end of the output, so nothing may follow the last field and its blank line.
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

}  // namespace
