// Reading the request keys and refusing requests the searches cannot serve:
// every failure is answered on standard output by the error object, status 2.
#include "response.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace qel {
namespace {

using testing::Outcome;
using testing::RunWith;

using Keys = std::vector<std::pair<std::string, std::string>>;

const Keys kJG = {{"strata", "[1,1]"}, {"plotsize", "[2,1]"}, {"numplots", "8"}, {"levels", "[2,2]"},
                  {"sigmasqerror", "1"}, {"sigmasqblock", "1"}, {"algorithm", "\"JG\""}};
const Keys kTG = {{"strata", "[2,1]"}, {"plotsize", "[2,1]"}, {"numplots", "8"}, {"levels", "[2,2,2]"},
                  {"sigmasqerror", "1"}, {"sigmasqblock", "1"}, {"algorithm", "\"TG\""}, {"exchanges", "5"}};

// The request text of base with some keys replaced or added.
std::string With(Keys keys, const Keys& changes) {
  for (const auto& change : changes) {
    auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == change.first; });
    if (it == keys.end())
      keys.push_back(change);
    else
      it->second = change.second;
  }
  std::string text = "{";
  for (const auto& k : keys) text += (text.size() > 1 ? "," : "") + ("\"" + k.first + "\":" + k.second);
  return text + "}";
}

void ExpectRefused(const std::string& request, const std::string& detail) {
  const Outcome o = RunWith({"-j", request});
  EXPECT_EQ(o.status, 2) << request;
  EXPECT_EQ(o.out, ErrorObject(detail) + "\n") << request;
  EXPECT_TRUE(o.err.empty()) << o.err;
}

TEST(Request, KeysOfTheWrongTypeFailWithTheirCheckText) {
  const struct {
    std::string request;
    std::string detail;
  } cases[] = {
      {"[1]", "JSON error"},  // not an object
      {With(kJG, {{"numplots", "12.0"}}), "JSON error"},
      {R"({"numplots":3000000000})", "JSON error"},
      {R"({"numplots":"8"})", "JSON error v_.IsNumber"},
      {R"({"strata":5})", "JSON error v_.IsArray"},
      {R"({"plotsize":[1,"a"]})", "JSON error av.IsNumber"},
      {R"({"levels":[2,2.5]})", "JSON error"},
      {R"({"min":"0"})", "JSON error v_.IsNumber"},
      {R"({"sigmasqblock":null})", "JSON error v_.IsNumber"},
      {R"({"modelmatrix":[1]})", "JSON error mm_.IsObject"},
      {R"({"modelmatrix":{"rows":1.5,"columns":1,"data":[0]}})", "JSON error"},
      {R"({"modelmatrix":{"rows":1,"columns":1,"data":0}})", "JSON error v_.IsArray"},
      {R"({"modelmatrix":{"rows":1,"columns":1,"data":["0"]}})", "JSON error av.IsNumber"},
      {R"({"exchanges":true})", "JSON error v_.IsNumber"},
      {R"({"randomstarts":1e2})", "JSON error"},
      {R"({"seed":-1.0})", "JSON error"},
      {R"({"criterion":5})", "JSON error v_.IsString"},
      {R"({"algorithm":["JG"]})", "JSON error v_.IsString"},
      // The output paths are checked before the search.
      {With(kJG, {{"designoutputpath", "5"}}), "JSON error v_.IsString"},
      {With(kJG, {{"jsonfilepath", "{}"}}), "JSON error v_.IsString"},
  };
  for (const auto& c : cases) ExpectRefused(c.request, c.detail);
}

TEST(Request, DefaultsAndIgnoredKeys) {
  // "min" as an integer reads as 0.0; unknown keys and "seed" change nothing.
  const auto base = testing::Respond(With(kJG, {{"randomstarts", "2"}, {"min", "0"}}));
  const auto seeded = testing::Respond(With(kJG, {{"randomstarts", "2"}, {"min", "0"}, {"seed", "99"}, {"unknown", "[1]"}}));
  EXPECT_EQ(testing::GridOf(base["design"]), testing::GridOf(seeded["design"]));
  for (const auto& row : testing::GridOf(base["design"]))
    for (double v : row) EXPECT_TRUE(v == 0.0 || v == 1.0) << v;

  // A "modelmatrix" whose data length differs from rows x columns, or that
  // misses a key, is ignored: the design has no term columns.
  for (const std::string mm : {R"({"rows":1,"columns":2,"data":[0]})", R"({"rows":1,"columns":2})",
                               R"({"rows":65536,"columns":65536,"data":[]})"}) {
    const auto r = testing::Respond(With(kJG, {{"modelmatrix", mm}}));
    EXPECT_EQ(r["bestdesign"]["columns"].GetInt(), 2) << mm;
  }
}

TEST(Request, AMissingKeyTakesItsDefault) {
  // Each pair: a request without the key and the same request with the key at
  // its default value give the same response.
  const Keys jgStarts = {{"strata", "[1,2]"}, {"plotsize", "[4,1]"}, {"numplots", "16"}, {"levels", "[2,3,2]"},
                         {"sigmasqerror", "1"}, {"sigmasqblock", "2"}, {"algorithm", "\"JG\""}};
  const Keys tgNoCriterion = {{"strata", "[2,1,1]"}, {"plotsize", "[4,2,1]"}, {"numplots", "16"},
                              {"levels", "[2,2,2,3]"}, {"algorithm", "\"TG\""}, {"exchanges", "30"}};
  const struct {
    std::string without;
    std::string with;
  } cases[] = {
      {With(jgStarts, {}), With(jgStarts, {{"randomstarts", "1"}})},
      {With(jgStarts, {}), With(jgStarts, {{"min", "-1"}, {"max", "1"}})},
      {With(jgStarts, {}), With(jgStarts, {{"seed", "0"}, {"exchanges", "0"}, {"criterion", "\"d\""}})},
      {With(tgNoCriterion, {}), With(tgNoCriterion, {{"criterion", "\"a\""}})},
      {With(kTG, {{"exchanges", "0"}}), With(kTG, {{"exchanges", "0"}, {"randomstarts", "9"}})},
  };
  for (const auto& c : cases) {
    const auto without = testing::Respond(c.without), with = testing::Respond(c.with);
    EXPECT_EQ(testing::GridOf(without["design"]), testing::GridOf(with["design"])) << c.with;
  }
  // Other values of those keys do change the answer: no starts keeps the
  // first random design, an unknown criterion the starting designs.
  EXPECT_NE(testing::GridOf(testing::Respond(With(tgNoCriterion, {}))["design"]),
            testing::GridOf(testing::Respond(With(tgNoCriterion, {{"criterion", "\"x\""}}))["design"]));
  EXPECT_NE(testing::GridOf(testing::Respond(With(jgStarts, {}))["design"]),
            testing::GridOf(testing::Respond(With(jgStarts, {{"randomstarts", "0"}}))["design"]));
  // Without "exchanges" the TG starts stay: request B.
  const Keys requestB = {{"strata", "[2,1]"}, {"plotsize", "[2,1]"}, {"numplots", "8"}, {"levels", "[2,2,2]"},
                         {"algorithm", "\"TG\""}};
  EXPECT_EQ(testing::GridOf(testing::Respond(With(requestB, {}))["design"])[1], (std::vector<double>{-1, -1, -1}));
  // The variance components default to 0: V = 0 is singular.
  ExpectRefused(With(kJG, {{"sigmasqerror", "0"}, {"sigmasqblock", "0"}}), "InvalidRequest: Matrix is singular.");
  ExpectRefused(R"({"strata":[1,1],"plotsize":[2,1],"numplots":8,"levels":[2,2],"algorithm":"JG"})",
                "InvalidRequest: Matrix is singular.");
}

TEST(Request, RequestsOutsideWhatTheSearchesCanServeAreRefused) {
  const struct {
    std::string request;
    std::string detail;
  } cases[] = {
      {R"({"numplots":8,"sigmasqerror":1})", "Invalid request: \"algorithm\" must be \"JG\" or \"TG\""},
      {With(kJG, {{"algorithm", "\"XY\""}}), "Invalid request: \"algorithm\" must be \"JG\" or \"TG\""},
      {With(kJG, {{"numplots", "0"}}), "Invalid request: \"numplots\" must be between 1 and 4000"},
      {With(kJG, {{"numplots", "4002"}}), "Invalid request: \"numplots\" must be between 1 and 4000"},
      {With(kJG, {{"plotsize", "[0,1]"}}), "Invalid request: every \"plotsize\" entry must be at least 1"},
      {With(kJG, {{"plotsize", "[]"}}), "Invalid request: \"plotsize\" needs at least one entry"},
      {With(kJG, {{"plotsize", "[3,1]"}}), "Invalid request: \"numplots\" must be a multiple of the first \"plotsize\" entry"},
      {With(kJG, {{"levels", "[2,1]"}}),
       "Invalid request: a factor needs 2 or more levels (or a value below 1 when it is continuous)"},
      {With(kJG, {{"modelmatrix", "{\"rows\":-1,\"columns\":-3,\"data\":[0,0,0]}"}}),
       "Invalid request: \"modelmatrix\" rows and columns must not be negative"},
      {With(kJG, {{"modelmatrix", "{\"rows\":1,\"columns\":2,\"data\":[0,-1]}"}}),
       "Invalid request: \"modelmatrix\" holds a negative factor index"},
      {With(kJG, {{"modelmatrix", "{\"rows\":1,\"columns\":2,\"data\":[0,2]}"}}),
       "Invalid request: a \"modelmatrix\" factor index is beyond the last factor"},
      {With(kJG, {{"strata", "[1,1,1]"}}), "Invalid request: \"JG\" needs exactly two \"strata\" entries"},
      {With(kJG, {{"strata", "[3,0]"}}),
       "Invalid request: the whole-plot factors (first \"strata\" entry) must be between 0 and the number of \"levels\""},
      {With(kJG, {{"strata", "[-1,0]"}}),
       "Invalid request: the whole-plot factors (first \"strata\" entry) must be between 0 and the number of \"levels\""},
      {With(kJG, {{"sigmasqerror", "0"}, {"sigmasqblock", "0"}}), "InvalidRequest: Matrix is singular."},
      {With(kTG, {{"plotsize", "[2]"}}), "Invalid request: \"TG\" needs one \"plotsize\" entry per \"strata\" entry"},
      {With(kTG, {{"strata", "[]"}, {"plotsize", "[]"}}), "Invalid request: \"plotsize\" needs at least one entry"},
      {With(kTG, {{"strata", "[2,0]"}}), "Invalid request: every \"strata\" entry must be at least 1 for \"TG\""},
      {With(kTG, {{"strata", "[2,2]"}}), "Invalid request: the strata hold more factors than \"levels\" has entries"},
      {With(kTG, {{"plotsize", "[2,2]"}}), "Invalid request: the last \"plotsize\" entry must be 1 for \"TG\""},
      {With(kTG, {{"strata", "[1,1,1]"}, {"plotsize", "[4,3,1]"}, {"numplots", "12"}}),
       "Invalid request: each \"plotsize\" entry must divide the one before it"},
      {With(kTG, {{"levels", "[2,0,2]"}}), "Invalid request: the factors of the first stratum need 2 or more levels"},
      {With(kTG, {{"modelmatrix", "{\"rows\":1,\"columns\":3,\"data\":[0,1,2]}"}}),
       "Invalid request: \"TG\" model terms must be pairs of factor indices"},
      {With(kTG, {{"modelmatrix", "{\"rows\":1,\"columns\":2,\"data\":[2,0]}"}}),
       "Invalid request: a \"TG\" model term must list its smaller factor index first"},
      {With(kTG, {{"modelmatrix", "{\"rows\":1,\"columns\":2,\"data\":[0,3]}"}}),
       "Invalid request: a \"modelmatrix\" factor index is beyond the last factor"},
  };
  for (const auto& c : cases) ExpectRefused(c.request, c.detail);
}

}  // namespace
}  // namespace qel
