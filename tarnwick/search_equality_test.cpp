// The searches on the plot structure choose the designs the dense algebra
// chooses: a table of random requests (JG and TG, criteria d and a, with and
// without model terms, two and three strata) answered both ways.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace qel {
namespace {

using testing::ReadFile;
using testing::TempDir;

// A random request: JG (two strata) or TG (one to three strata), 2- and
// 3-level factors (JG also continuous ones), sometimes model terms.
std::string RandomRequest(Generator& g) {
  const auto pick = [&](int a, int b) { return UniformInt(g, a, b); };
  const auto list = [](const std::vector<int>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s + "]";
  };
  std::ostringstream r;
  std::vector<int> strata, plotsize, levels;
  int runs = 0;
  if (pick(0, 1) == 0) {
    strata = {pick(0, 2), pick(1, 3)};
    const int k = pick(1, 4);
    plotsize = {k, 1};
    runs = k * pick(2, 10);
    for (int j = 0; j < strata[0] + strata[1]; ++j)
      levels.push_back(j < strata[0] ? pick(2, 3) : std::vector<int>{2, 2, 3, 4, -1}[pick(0, 4)]);
    r << R"({"algorithm":"JG","sigmasqerror":)" << std::vector<double>{1, 0.5, 2}[pick(0, 2)]
      << R"(,"sigmasqblock":)" << std::vector<double>{0, 1, 2, 0.3}[pick(0, 3)] << R"(,"randomstarts":)" << pick(0, 4);
  } else {
    const int count = pick(1, 3);
    plotsize = {1};
    for (int s = 0; s < count; ++s) strata.push_back(pick(1, 2));
    for (int s = 1; s < count; ++s) plotsize.insert(plotsize.begin(), plotsize.front() * pick(2, 4));
    runs = plotsize.front() * pick(3, 8);
    for (int j = 0; j < strata[0] + (count > 1 ? strata[1] : 0) + (count > 2 ? strata[2] : 0); ++j)
      levels.push_back(pick(2, 3));
    r << R"({"algorithm":"TG","criterion":")" << (pick(0, 1) ? "d" : "a") << R"(","exchanges":)"
      << std::vector<int>{0, 10, 50, 150}[pick(0, 3)];
  }
  r << R"(,"strata":)" << list(strata) << R"(,"plotsize":)" << list(plotsize) << R"(,"numplots":)" << runs
    << R"(,"levels":)" << list(levels);
  if (pick(0, 1)) {
    std::vector<int> terms;
    for (int t = pick(1, 2); t > 0; --t) {
      const int a = pick(0, static_cast<int>(levels.size()) - 1), b = pick(0, static_cast<int>(levels.size()) - 1);
      terms.push_back(std::min(a, b));
      terms.push_back(std::max(a, b));
    }
    r << R"(,"modelmatrix":{"rows":)" << terms.size() / 2 << R"(,"columns":2,"data":)" << list(terms) << "}";
  }
  if (pick(0, 2) == 0) r << R"(,"min":0,"max":)" << pick(1, 5);
  r << "}";
  return r.str();
}

// The response file of the request, answered on the plot structure or by
// the dense reference; empty when the request is refused.
std::string Response(const std::string& request, bool dense) {
  TempDir dir;
  std::string withFile = request;
  withFile.insert(withFile.rfind('}'), ",\"jsonfilepath\":\"" + dir / "r.json" + "\"");
  const char* argv[] = {"tarnwick", "-j", withFile.c_str()};
  std::istringstream in;
  std::ostringstream out, err;
  tarnix t(in, out, err);
  t.denseReference = dense;
  t.Run(3, argv);
  return t.ExitStatus() == 0 ? ReadFile(dir / "r.json") : "";
}

TEST(SearchEquality, RandomRequestsGetTheDenseAlgebrasDesigns) {
  Generator g(kGeneratorSeed);
  int answered = 0;
  for (int i = 0; i < 60; ++i) {
    const std::string request = RandomRequest(g);
    const std::string structured = Response(request, false), dense = Response(request, true);
    ASSERT_EQ(structured.empty(), dense.empty()) << request;
    if (dense.empty()) continue;
    ++answered;
    rapidjson::Document a, b;
    a.Parse(structured.c_str());
    b.Parse(dense.c_str());
    EXPECT_EQ(testing::GridOf(a["design"]), testing::GridOf(b["design"])) << request;
    if (b.HasMember("bestdvalue") && b["bestdvalue"].IsNumber()) {
      const double expected = b["bestdvalue"].GetDouble();
      EXPECT_NEAR(a["bestdvalue"].GetDouble(), expected, 1e-12 * std::fabs(expected)) << request;
    }
    // Every sum runs as the dense one does, so the responses agree to the bit.
    EXPECT_EQ(structured, dense) << request;
  }
  EXPECT_GE(answered, 50);
}

}  // namespace
}  // namespace qel
