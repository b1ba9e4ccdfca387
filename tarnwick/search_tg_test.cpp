#include "tarnix.h"

#include "response.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace qel {
namespace {

using testing::Grid;
using testing::GridOf;

void Configure(tarnix& t, std::vector<int> strata, std::vector<int> plotsize, int numplots, std::vector<int> levels,
               const Terms& terms, const std::string& criterion, int exchanges) {
  testing::Configure(t, std::move(strata), std::move(plotsize), numplots, std::move(levels), terms);
  t.criterion = criterion;
  t.exchanges = exchanges;
}

int FirstFactor(const tarnix& t, int s) {
  int f = 0;
  for (int i = 0; i < s; ++i) f += t.strata[i];
  return f;
}

// The unit design of stratum s read from the run design: each unit's first run.
Grid UnitDesign(const tarnix& t, const Grid& runs, int s) {
  const int end = FirstFactor(t, s) + t.strata[s], units = t.numplots / t.plotsize[s];
  Grid d(units, std::vector<double>(end));
  for (int i = 0; i < units; ++i)
    for (int j = 0; j < end; ++j) d[i][j] = runs[t.plotsize[s] * i][j];
  return d;
}

// The stratum's criterion computed from scratch: the columns of its own
// factors and of its terms (pairs whose larger index is one of its factors),
// projected off the units of the stratum above (or centred in stratum 0).
double Criterion(const tarnix& t, const Grid& unitDesign, int s, const std::string& name) {
  const int f = FirstFactor(t, s), end = f + t.strata[s], units = static_cast<int>(unitDesign.size());
  Grid x(units);
  std::vector<double> weights;
  for (int j = f; j < end; ++j) weights.push_back(1.0);
  for (int i = 0; i < units; ++i)
    for (int j = f; j < end; ++j) x[i].push_back(unitDesign[i][j]);
  for (std::size_t r = 0; r < t.modelmatrix.shape()[0]; ++r) {
    const int a = t.modelmatrix[r][0], b = t.modelmatrix[r][1];
    if (b >= end || (s > 0 && b < f)) continue;
    weights.push_back(a == b ? 0.25 : 1.0);
    for (int i = 0; i < units; ++i) x[i].push_back(unitDesign[i][a] * unitDesign[i][b]);
  }
  Grid above;
  if (s > 0) {
    const int ratio = t.plotsize[s - 1] / t.plotsize[s];
    above.assign(units, std::vector<double>(units / ratio, 0.0));
    for (int i = 0; i < units; ++i) above[i][i / ratio] = 1.0;
  }
  Grid inverse;
  const double det = testing::Det(testing::ProjectedInformation(x, above), &inverse);
  if (!(det > 1e-9)) return std::numeric_limits<double>::infinity();
  if (name == "d") return 1.0 / det;
  double trace = 0.0;
  for (std::size_t i = 0; i < weights.size(); ++i) trace += inverse[i][i] * weights[i];
  return trace;
}

Grid SystematicStart(const tarnix& t) {
  const int units = t.numplots / t.plotsize[0];
  Grid d(units, std::vector<double>(t.strata[0]));
  for (int k = 0; k < units; ++k)
    for (int j = 0; j < t.strata[0]; ++j) {
      const int level = (k >> j) % t.levels[j];
      d[k][j] = t.min + level * (t.max - t.min) / (t.levels[j] - 1);
    }
  return d;
}

const char kRequestB[] =
    R"({"strata":[2,1],"plotsize":[2,1],"numplots":8,"levels":[2,2,2],"algorithm":"TG","exchanges":0,"sigmasqerror":1,"sigmasqblock":1})";

TEST(SearchTG, RequestBGivesItsKnownDesign) {
  testing::TempDir dir;
  std::string request = kRequestB;
  request.insert(request.rfind('}'), ",\"jsonfilepath\":\"" + dir / "r.json" + "\"");
  ASSERT_EQ(testing::RunWith({"-j", request}).status, 0);
  EXPECT_EQ(testing::ReadFile(dir / "r.json"),
            R"({"design":{"rows":8,"columns":3,"data":[-1.0,-1.0,1.0,-1.0,-1.0,-1.0,1.0,-1.0,1.0,1.0,-1.0,1.0,)"
            R"(-1.0,1.0,-1.0,-1.0,1.0,1.0,1.0,1.0,1.0,1.0,1.0,-1.0]}})"
            "\n\n");

  // Its starting A criteria: 0.5 in stratum 0, 1/6 in stratum 1.
  tarnix t;
  Configure(t, {2, 1}, {2, 1}, 8, {2, 2, 2}, {}, "a", 0);
  t.SearchTG(1);
  const Grid runs = GridOf(t.bestDesign);
  EXPECT_NEAR(Criterion(t, UnitDesign(t, runs, 0), 0, "a"), 0.5, 1e-12);
  EXPECT_NEAR(Criterion(t, UnitDesign(t, runs, 1), 1, "a"), 1.0 / 6, 1e-12);
  Matrix start = MakeMatrix(4, 2, 0.0);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 2; ++j) start(k, j) = SystematicStart(t)[k][j];
  EXPECT_NEAR(t.CriterionValue(start, 4, {0, 1}, t.StratumWeights(0), "a"), 0.5, 1e-12);
}

TEST(SearchTG, OneStratumKeepsTheSystematicStartWithoutExchanges) {
  tarnix t;
  Configure(t, {3}, {1}, 8, {2, 2, 2}, {}, "d", 0);
  t.SearchTG(1);
  const Grid runs = GridOf(t.bestDesign);
  ASSERT_EQ(runs.size(), 8u);
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(runs[k][j], (k >> j & 1) ? 1.0 : -1.0) << k << "," << j;

  tarnix three;
  Configure(three, {2}, {1}, 9, {3, 3}, {}, "d", 0);
  three.min = 0.0;
  three.max = 4.0;
  three.SearchTG(1);
  EXPECT_EQ(GridOf(three.bestDesign), SystematicStart(three));
  // unit 5: 5 mod 3 = 2 and floor(5/2) mod 3 = 2
  EXPECT_EQ(GridOf(three.bestDesign)[5], (std::vector<double>{4.0, 4.0}));
}

TEST(SearchTG, StratumTermsAndWeights) {
  tarnix t;
  Configure(t, {2, 1}, {2, 1}, 8, {2, 2, 2}, {{0, 1}, {2, 2}, {0, 2}}, "a", 0);
  EXPECT_EQ(t.StratumTerms(0), (Terms{{0, 1}}));
  EXPECT_EQ(t.StratumTerms(1), (Terms{{2, 2}, {0, 2}}));
  EXPECT_EQ(GridOf(t.StratumWeights(0)), (Grid{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(GridOf(t.StratumWeights(1)), (Grid{{1, 0, 0}, {0, 0.25, 0}, {0, 0, 1}}));
  EXPECT_EQ(GridOf(t.StratumIncidence(1, 0)), (Grid{{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0},
                                                    {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}}));
}

// Three strata: 4 whole plots, each of 2 sub-plots, each of 2 runs.
void SetUpThreeStrata(tarnix& t, const std::string& criterion, int exchanges) {
  Configure(t, {2, 1, 1}, {4, 2, 1}, 16, {2, 2, 2, 3}, {{0, 1}, {1, 2}, {1, 3}, {3, 3}}, criterion, exchanges);
}

void ExpectWellFormed(const tarnix& t, const Grid& runs) {
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(t.numplots));
  int f = 0;
  for (std::size_t s = 0; s < t.strata.size(); ++s) {
    for (int j = f; j < f + t.strata[s]; ++j) {
      std::set<double> grid;
      for (int k = 0; k < t.levels[j]; ++k) grid.insert(t.min + k * (t.max - t.min) / (t.levels[j] - 1));
      for (int r = 0; r < t.numplots; ++r) {
        EXPECT_EQ(runs[r][j], runs[r / t.plotsize[s] * t.plotsize[s]][j]) << "factor " << j << " varies in a unit";
        EXPECT_TRUE(grid.count(runs[r][j])) << runs[r][j];
      }
    }
    f += t.strata[s];
  }
}

TEST(SearchTG, ThreeStrataDesignsAreWellFormedAndImproveOnTheSystematicStart) {
  for (const std::string criterion : {"d", "a"}) {
    tarnix t;
    SetUpThreeStrata(t, criterion, 60);
    t.SearchTG(1);
    const Grid runs = GridOf(t.bestDesign);
    ExpectWellFormed(t, runs);
    const double start = Criterion(t, SystematicStart(t), 0, criterion);
    const double found = Criterion(t, UnitDesign(t, runs, 0), 0, criterion);
    EXPECT_LE(found, start + 1e-12) << criterion;
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(std::isfinite(Criterion(t, UnitDesign(t, runs, s), s, criterion)));
  }
}

TEST(SearchTG, TheStratumExchangeNeverLosesToItsStart) {
  for (const std::string criterion : {"d", "a"}) {
    tarnix start;
    SetUpThreeStrata(start, criterion, 0);
    start.SearchTG(1);
    const Grid runs = GridOf(start.bestDesign);
    for (int s = 1; s < 3; ++s) {
      tarnix t;
      SetUpThreeStrata(t, criterion, 40);
      const Grid unit = UnitDesign(t, runs, s);
      Matrix d = MakeMatrix(static_cast<int>(unit.size()), static_cast<int>(unit[0].size()), 0.0);
      for (std::size_t i = 0; i < unit.size(); ++i)
        for (std::size_t j = 0; j < unit[i].size(); ++j) d(static_cast<int>(i), static_cast<int>(j)) = unit[i][j];
      const int f = FirstFactor(t, s);
      const auto result = t.ExchangeStratum(d, t.plotsize[s - 1] / t.plotsize[s], t.StratumTerms(s), t.StratumWeights(s), f);
      const Grid improved = GridOf(result.design);
      EXPECT_NEAR(result.value, Criterion(t, improved, s, criterion), 1e-9 * std::fabs(result.value));
      EXPECT_LE(Criterion(t, improved, s, criterion), Criterion(t, unit, s, criterion) + 1e-12);
      for (std::size_t i = 0; i < unit.size(); ++i)
        for (int j = 0; j < f; ++j) EXPECT_EQ(improved[i][j], unit[i][j]) << "a higher stratum's factor changed";
      EXPECT_EQ(GridOf(d), unit);  // the start itself is left alone
    }
  }
}

TEST(SearchTG, AnUnknownCriterionKeepsTheStartButMakesItsDraws) {
  tarnix t;
  SetUpThreeStrata(t, "x", 25);
  Generator expected = t.generator;
  expected.discard(3 * 25);  // row, column and a 2-level value per exchange
  Matrix d = MakeMatrix(4, 2, 0.0);
  d(1, 0) = 1.0;
  const auto result = t.ExchangeFirstStratum(d, t.StratumTerms(0), t.StratumWeights(0));
  EXPECT_EQ(GridOf(result.design), GridOf(d));
  EXPECT_EQ(result.value, 0.0);
  EXPECT_TRUE(t.generator == expected);
}

// A stratum-2 unit design of the three-strata layout: whole plots 0 and 2
// share factor 0 = -1, whole plots 1 and 3 share +1; factor 1 differs between
// the whole plots of each pair.
Matrix SwapStart() {
  Matrix d = MakeMatrix(16, 4, 0.0);
  const double factor3[16] = {1, -1, -1, 1, -1, 0, -1, 0, 0, 1, 1, 0, 1, 0, 0, 1};
  for (int i = 0; i < 16; ++i) {
    d(i, 0) = (i / 4) % 2 ? 1.0 : -1.0;
    d(i, 1) = (i / 8) ? 1.0 : -1.0;
    d(i, 2) = (i / 2) % 2 ? 1.0 : -1.0;
    d(i, 3) = factor3[i];
  }
  return d;
}

// det((X'PX)^-1) of the stratum-2 columns projected off the whole plots.
double WholePlotCriterion(const Grid& g, bool linked) {
  Grid x(16), z(16, std::vector<double>(4, 0.0));
  for (int i = 0; i < 16; ++i) {
    x[i] = {g[i][3], g[i][3] * g[i][3]};
    if (linked) x[i].insert(x[i].begin() + 1, g[i][1] * g[i][3]);
    z[i][i / 4] = 1.0;
  }
  return 1.0 / testing::Det(testing::ProjectedInformation(x, z));
}

std::multiset<std::vector<double>> WholePlotBlocks(const Grid& g) {
  std::multiset<std::vector<double>> blocks;
  for (int w = 0; w < 4; ++w) blocks.insert({g[4 * w][3], g[4 * w + 1][3], g[4 * w + 2][3], g[4 * w + 3][3]});
  return blocks;
}

TEST(SearchTG, SwapsMakeTwoDrawsPerRoundAndKeepOnlyRealGains) {
  // The term (1,3) links factor 3 to the whole-plot factor 1, so exchanging
  // factor-3 values between whole plots changes the criterion.
  tarnix t;
  SetUpThreeStrata(t, "d", 0);
  Matrix d = SwapStart();
  const Grid before = GridOf(d);
  Generator expected = t.generator;
  expected.discard(2 * t.swapRounds);
  t.SwapHigherStrata(2, 3, t.StratumTerms(2), d);
  EXPECT_TRUE(t.generator == expected);

  const Grid after = GridOf(d);
  EXPECT_NE(after, before);
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(after[i][j], before[i][j]) << "only the stratum's own factor moves";
  EXPECT_EQ(WholePlotBlocks(after), WholePlotBlocks(before));
  EXPECT_LT(WholePlotCriterion(after, true), WholePlotCriterion(before, true) * (1 - 1e-9));
}

TEST(SearchTG, SwapsThatOnlyPermuteBlocksAreNotKept) {
  // Without a linking term, exchanging whole blocks of factor-3 values leaves
  // the criterion unchanged: no swap may be accepted on rounding noise.
  tarnix t;
  Configure(t, {2, 1, 1}, {4, 2, 1}, 16, {2, 2, 2, 3}, {{0, 1}, {3, 3}}, "d", 0);
  Matrix d = SwapStart();
  const Grid before = GridOf(d);
  t.SwapHigherStrata(2, 3, t.StratumTerms(2), d);
  EXPECT_EQ(GridOf(d), before);
  EXPECT_NEAR(WholePlotCriterion(before, false), WholePlotCriterion(GridOf(d), false), 1e-12);
}

TEST(SearchTG, FourStrataSwapOverStrataOneThenZero) {
  // Stratum 2 swaps over stratum 0; stratum 3 over strata 1 and 0: with no
  // exchanges the draws are the random starts plus two per swap round.
  tarnix t;
  Configure(t, {1, 1, 1, 1}, {8, 4, 2, 1}, 16, {2, 2, 2, 2}, {}, "d", 0);
  Generator expected = t.generator;
  const int startDraws = 4 + 8 + 16;  // strata 1, 2 and 3, one draw per 2-level value
  expected.discard(startDraws + 2 * t.swapRounds * 3);
  t.SearchTG(1);
  EXPECT_TRUE(t.generator == expected);
  ExpectWellFormed(t, GridOf(t.bestDesign));
}

TEST(SearchTG, TwoStrataMakeNoSwaps) {
  // Request B's layout: the only draws are stratum 1's random start, one per
  // unit, and per exchange a row, a column and a 2-level value, where stratum
  // 1's single own column costs no draw.
  for (const int exchanges : {0, 7}) {
    tarnix t;
    Configure(t, {2, 1}, {2, 1}, 8, {2, 2, 2}, {}, "a", exchanges);
    Generator expected = t.generator;
    expected.discard(3 * exchanges + 8 + 2 * exchanges);  // stratum 0's exchanges, stratum 1's start and exchanges
    t.SearchTG(1);
    EXPECT_TRUE(t.generator == expected) << exchanges;
  }
}

TEST(SearchTG, ASingularSystematicStartIsImproved) {
  // 4 whole plots, 3 two-level whole-plot factors: the systematic start holds
  // factor 2 at its minimum, so X'PX is singular; the exchanges must leave it.
  const auto r = testing::Respond(
      R"({"strata":[3,1],"plotsize":[2,1],"numplots":8,"levels":[2,2,2,2],"sigmasqerror":1,"sigmasqblock":1,)"
      R"("algorithm":"TG","criterion":"d","exchanges":200})");
  const Grid runs = GridOf(r["design"]);
  tarnix t;
  Configure(t, {3, 1}, {2, 1}, 8, {2, 2, 2, 2}, {}, "d", 200);
  EXPECT_TRUE(std::isinf(Criterion(t, SystematicStart(t), 0, "d")));
  EXPECT_TRUE(std::isfinite(Criterion(t, UnitDesign(t, runs, 0), 0, "d")));
  EXPECT_TRUE(std::isfinite(Criterion(t, UnitDesign(t, runs, 1), 1, "d")));
  std::set<double> factor2;
  for (const auto& row : runs) factor2.insert(row[2]);
  EXPECT_EQ(factor2.size(), 2u);
}

TEST(SearchTG, NoNonSingularDesignIsAFailedRequest) {
  const struct {
    std::string request;
    std::string stratum;
  } cases[] = {
      // 4 factors on 4 whole plots cannot all be estimated.
      {R"({"strata":[4,1],"plotsize":[2,1],"numplots":8,"levels":[2,2,2,2,2],"sigmasqerror":1,"sigmasqblock":1,)"
       R"("algorithm":"TG","criterion":"a","exchanges":50})",
       "1"},
      // Without exchanges the singular systematic start stays.
      {R"({"strata":[3,1],"plotsize":[2,1],"numplots":8,"levels":[2,2,2,2],"sigmasqerror":1,"sigmasqblock":1,)"
       R"("algorithm":"TG","criterion":"d","exchanges":0})",
       "1"},
  };
  for (const auto& c : cases) {
    const auto o = testing::RunWith({"-j", c.request});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, ErrorObject("No design with a non-singular information matrix was found for stratum " + c.stratum +
                                 " (too few units for its factors and terms, or too few exchanges)") +
                         "\n");
  }
}

TEST(SearchTG, EqualRequestsGiveEqualDesigns) {
  for (const std::string criterion : {"d", "a"}) {
    const std::string request =
        R"({"strata":[2,1,1],"plotsize":[4,2,1],"numplots":16,"levels":[2,2,2,3],"sigmasqerror":1,"sigmasqblock":1,)"
        R"("modelmatrix":{"rows":3,"columns":2,"data":[0,1,1,3,3,3]},"algorithm":"TG","exchanges":40,"criterion":")" +
        criterion + "\"}";
    EXPECT_EQ(GridOf(testing::Respond(request)["design"]), GridOf(testing::Respond(request)["design"]));
  }
}

}  // namespace
}  // namespace qel
