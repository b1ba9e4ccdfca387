// The JSON response: its number format, its matrices, and the JG values
// recomputed independently from the returned design.
#include "response.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace qel {
namespace {

using testing::Grid;
using testing::GridOf;

// Wraps the value in a one-element array, so the expected texts below carry brackets.
std::string Written(double value) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartArray();
  WriteNumber(writer, value);
  writer.EndArray();
  return buffer.GetString();
}

// The cases cover the shortest digits that read back as the same double, the kept sign of negative
// zero, the ".0" on whole values and the exponent form. A change here alters the text of every
// response holding such numbers.
TEST(Response, NumbersAreWrittenByRapidJsonAndNonFiniteOnesAsNull) {
  EXPECT_EQ(Written(64.0 / 3), "[21.333333333333333]");
  EXPECT_EQ(Written(0.0), "[0.0]");
  EXPECT_EQ(Written(-0.0), "[-0.0]");
  EXPECT_EQ(Written(3.0), "[3.0]");
  EXPECT_EQ(Written(1e30), "[1e30]");
  EXPECT_EQ(Written(std::numeric_limits<double>::infinity()), "[null]");
  EXPECT_EQ(Written(-std::numeric_limits<double>::infinity()), "[null]");
  EXPECT_EQ(Written(std::numeric_limits<double>::quiet_NaN()), "[null]");
}

TEST(Response, MatrixObjectsAreRowMajor) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartArray();
  // In a 2 x 3 matrix, element (0,1) lands at data index 1 and (1,2) at 1 * 3 + 2 = 5;
  // column-major order would put them at 2 and 5, so the first one tells the orders apart.
  Matrix m = MakeMatrix(2, 3, 0.0);
  m(0, 1) = 1.5;
  m(1, 2) = -2.0;
  WriteMatrixObject(writer, m);
  WriteMatrixObject(writer, Matrix());
  writer.EndArray();
  EXPECT_EQ(std::string(buffer.GetString()),
            R"([{"rows":2,"columns":3,"data":[0.0,1.5,0.0,0.0,0.0,-2.0]},{"rows":0,"columns":0,"data":[]}])");
}

TEST(Response, ErrorObjectEscapesItsDetail) {
  EXPECT_EQ(ErrorObject("JSON error"), R"({"error":{"id":3,"detail":"JSON error"}})");
  // In the raw string the backslash and n are two characters, the escaped form of the real line
  // break passed in.
  EXPECT_EQ(ErrorObject("a \"b\"\n"), R"({"error":{"id":3,"detail":"a \"b\"\n"}})");
}

TEST(Response, DesignTextHasTwoDecimalsAndTabs) {
  std::ostringstream out;
  Matrix d = MakeMatrix(2, 2, 0.0);
  d(0, 0) = 1.0;
  // -0.125 is exact in binary, so it is a true tie and goes to the even digit, -0.12; 10.006 is no
  // tie and rounds up to 10.01.
  d(0, 1) = -0.125;
  d(1, 0) = 10.006;
  WriteDesignText(out, d);
  EXPECT_EQ(out.str(), "1.00\t-0.12\t\n10.01\t0.00\t\n\n");
  std::ostringstream empty;
  WriteDesignText(empty, Matrix());
  EXPECT_EQ(empty.str(), "Matrix is empty!!");
}

TEST(Response, RequestAValues) {
  const auto r = testing::Respond(
      R"({"strata":[1,1],"plotsize":[2,1],"numplots":8,"levels":[2,2],"sigmasqerror":1,"sigmasqblock":1,"algorithm":"JG","randomstarts":0})");
  // Each block of 2 has the inverse variance I - J/3. The whole-plot factor is constant in a block
  // and gives 2 - 4/3 = 2/3, over 4 blocks 8/3; the other factor sums to 0 in each block and gives
  // 2, in all 8. The determinant is 8/3 * 8 = 64/3.
  EXPECT_EQ(r["bestdvalue"].GetDouble(), 21.333333333333333);
  const Grid info = GridOf(r["infomatrix"]);
  EXPECT_NEAR(info[0][0], 8.0 / 3, 1e-14);
  EXPECT_NEAR(info[1][1], 8.0, 1e-14);
  EXPECT_NEAR(info[0][1], 0.0, 1e-14);
  const Grid varcovar = GridOf(r["varcovarmatrix"]);
  // This matrix ignores the blocks and removes only the mean: the first column sums to 4, so 8 -
  // 16/8 = 6, and the second sums to 0 and keeps 8. The metric is the square root of 6 * 8.
  EXPECT_NEAR(varcovar[0][0], 1.0 / 6, 1e-15);
  EXPECT_NEAR(varcovar[1][1], 1.0 / 8, 1e-15);
  EXPECT_NEAR(r["designmetric"].GetDouble(), std::sqrt(48.0), 1e-12);
  EXPECT_EQ(GridOf(r["bestdesign"]), GridOf(r["design"]));
  const Grid expected = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}, {1, -1}, {1, 1}};
  EXPECT_EQ(GridOf(r["design"]), expected);
}

TEST(Response, JgValuesAgreeWithTheReturnedDesign) {
  // 16 runs in blocks of 4; the interactions of factor 1 with 2 and of 0 with 2.
  const std::string request =
      R"({"strata":[1,2],"plotsize":[4,1],"numplots":16,"levels":[2,3,2],"sigmasqerror":1,"sigmasqblock":2,)"
      R"("modelmatrix":{"rows":2,"columns":2,"data":[1,2,0,2]},"algorithm":"JG","randomstarts":2})";
  const auto r = testing::Respond(request);
  const Grid d = GridOf(r["design"]), x = GridOf(r["bestdesign"]);
  ASSERT_EQ(d.size(), 16u);
  ASSERT_EQ(x[0].size(), 5u);
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(x[i][j], d[i][j]);
    EXPECT_EQ(x[i][3], d[i][1] * d[i][2]);
    EXPECT_EQ(x[i][4], d[i][0] * d[i][2]);
    // Integer division finds the first run of the block: run 6 gives 6 / 4 * 4 = 4.
    EXPECT_EQ(d[i][0], d[i / 4 * 4][0]) << "whole-plot factor varies within a block";
  }
  // The D value is taken over the three factor columns alone, while the information matrix below
  // covers all five columns with the interactions.
  const double dvalue = testing::Det(testing::Information(d, 4, 1.0, 2.0));
  EXPECT_NEAR(r["bestdvalue"].GetDouble(), dvalue, 1e-10 * dvalue);

  const Grid info = GridOf(r["infomatrix"]), expectedInfo = testing::Information(x, 4, 1.0, 2.0);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      EXPECT_NEAR(info[i][j], expectedInfo[i][j], 1e-10);
      EXPECT_NEAR(info[i][j], info[j][i], 1e-12);
    }

  const Grid centred = testing::ProjectedInformation(x);
  // Multiplying by the recomputed matrix must give the identity, which checks the inverse without
  // needing a second inversion.
  const Grid identity = testing::Product(GridOf(r["varcovarmatrix"]), centred);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(identity[i][j], i == j ? 1.0 : 0.0, 1e-9);
  EXPECT_NEAR(r["designmetric"].GetDouble(), std::pow(testing::Det(centred), 1.0 / 5), 1e-9);
}

TEST(Response, EqualRequestsGiveEqualResponses) {
  const std::string request =
      R"({"strata":[2,2],"plotsize":[4,1],"numplots":16,"levels":[2,3,2,0],"sigmasqerror":1,"sigmasqblock":0.5,)"
      R"("modelmatrix":{"rows":1,"columns":2,"data":[0,2]},"algorithm":"JG","randomstarts":3})";
  testing::TempDir dir;
  const auto run = [&](const std::string& name) {
    std::string withFile = request;
    // The last brace closes the request itself, since that of "modelmatrix" comes earlier, so the
    // new key lands in the outer object.
    withFile.insert(withFile.rfind('}'), ",\"jsonfilepath\":\"" + dir / name + "\"");
    EXPECT_EQ(testing::RunWith({"-j", withFile}).status, 0);
    return testing::ReadFile(dir / name);
  };
  const std::string first = run("a.json");
  // Two empty texts would also compare equal below.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(run("b.json"), first);
}

TEST(Response, DegenerateJgMatricesAreWrittenAsValidJson) {
  // One factor: p = 1, no variance matrix and a design metric of 0.
  const auto single = testing::Respond(
      R"({"strata":[1,0],"plotsize":[2,1],"numplots":4,"levels":[2],"sigmasqerror":1,"sigmasqblock":1,"algorithm":"JG"})");
  EXPECT_EQ(single["varcovarmatrix"]["rows"].GetInt(), 0);
  EXPECT_EQ(single["varcovarmatrix"]["columns"].GetInt(), 0);
  EXPECT_EQ(single["varcovarmatrix"]["data"].Size(), 0u);
  EXPECT_EQ(single["designmetric"].GetDouble(), 0.0);

  // A term that repeats factor 0 makes X'PX singular: the variance matrix
  // and the metric have no finite value and are written as null.
  const auto singular = testing::Respond(
      R"({"strata":[1,1],"plotsize":[2,1],"numplots":8,"levels":[2,2],"sigmasqerror":1,"sigmasqblock":1,)"
      R"("modelmatrix":{"rows":1,"columns":1,"data":[0]},"algorithm":"JG"})");
  EXPECT_TRUE(singular["designmetric"].IsNull());
  EXPECT_TRUE(singular["varcovarmatrix"]["data"][0].IsNull());
  // The D value stays a number because it uses the factor columns only, without the repeated term.
  EXPECT_TRUE(singular["bestdvalue"].IsNumber());
}

}  // namespace
}  // namespace qel
