// Reading the request keys and refusing requests the searches cannot serve:
// every failure is answered on standard output by the error object, status 2.
#include "response.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

namespace qel {
namespace {

using testing::Outcome;
using testing::RunWith;
using testing::TempDir;

using Keys = std::vector<std::pair<std::string, std::string>>;

// Each value is raw JSON text, so a string value carries its own quotes. This is a valid
// two-factor request: 8 runs with a first "plotsize" entry of 2 make 4 blocks of 2, and the first
// "strata" entry makes one factor a whole-plot factor. The tests below change one or a few keys at
// a time, so a refusal can be put down to the change; a base that stopped being valid would upset
// nearly every table row.
const Keys kJG = {{"strata", "[1,1]"}, {"plotsize", "[2,1]"}, {"numplots", "8"}, {"levels", "[2,2]"},
                  {"sigmasqerror", "1"}, {"sigmasqblock", "1"}, {"algorithm", "\"JG\""}};
// The "strata" entries add up to the three "levels" entries, there is one "plotsize" entry per
// stratum, and the last of them is 1, as the "TG" rows of the refusal table demand. The variances
// are listed although TG does not use them, because a negative one is still refused.
const Keys kTG = {{"strata", "[2,1]"}, {"plotsize", "[2,1]"}, {"numplots", "8"}, {"levels", "[2,2,2]"},
                  {"sigmasqerror", "1"}, {"sigmasqblock", "1"}, {"algorithm", "\"TG\""}, {"exchanges", "5"}};

// The request text of base with some keys replaced or added.
std::string With(Keys keys, const Keys& changes) {
  // The keys parameter is a copy, so the shared base constants stay as they are. A replaced key
  // keeps its place and a new one goes to the end in the order given, which the test of unknown
  // key order relies on.
  for (const auto& change : changes) {
    auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == change.first; });
    if (it == keys.end())
      keys.push_back(change);
    else
      it->second = change.second;
  }
  // Names and values are pasted in without escaping, so callers pass text that is already valid
  // JSON. For example, base {a: 1} with the change {b: 2} gives {"a":1,"b":2}.
  std::string text = "{";
  // A length above 1 means that something already follows the opening brace, so a comma is due.
  // The inner parentheses build a std::string first; without them two character pointers would be
  // added, which does not compile.
  for (const auto& k : keys) text += (text.size() > 1 ? "," : "") + ("\"" + k.first + "\":" + k.second);
  return text + "}";
}

// A JSON array of count copies of item.
std::string JsonArray(int count, const std::string& item) {
  // A count of 3 with item "2" gives [2,2,2], and a count of 0 gives []. The item is pasted in as
  // it is, so it must be valid JSON text.
  std::string text = "[";
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + item;
  return text + "]";
}

// Runs the whole program on one request and compares the complete output, so extra text before or
// after the error object fails too. The detail is given unescaped, because ErrorObject does the
// escaping for the expected side. The request is added to the failure message since the table rows
// share this one place.
void ExpectRefused(const std::string& request, const std::string& detail) {
  const Outcome o = RunWith({"-j", request});
  EXPECT_EQ(o.status, 2) << request;
  EXPECT_EQ(o.out, ErrorObject(detail) + "\n") << request;
  // A refusal belongs on standard output alone; a request used here must therefore not cause any
  // notice on standard error.
  EXPECT_TRUE(o.err.empty()) << o.err;
}

// The refusal names the key concerned, with a dotted path for a key inside "modelmatrix". An
// integer refused inside an array also gets its zero-based index, so 2.5 in [2,2.5] is at index 1,
// while an element that is no number at all is reported with the key only.
TEST(Request, KeysOfTheWrongTypeFailWithTheirCheckTextAndKey) {
  // A number in an integer key is refused with its value and what is needed.
  const std::string fraction = "JSON error: an integer (digits only, no decimal point or exponent) is needed, not ";
  // The rows go past both ends of the 32-bit range; -2147483649 is exactly one below the smallest
  // allowed value.
  const std::string range = "JSON error: an integer from -2147483648 to 2147483647 is needed, not ";
  // Many rows hold a single key and no "algorithm", which would itself be refused, so they also
  // pin that type failures are answered before the value checks. The number in a message is
  // printed from the value read and not copied from the request: 1e2 comes back as 100.0.
  const struct {
    std::string request;
    std::string detail;
  } cases[] = {
      // Not an object: no key concerned, so the request's shape is named.
      {"[1]", "JSON error: the request must be one JSON object ({...}), not an array"},
      {"[1,2,3]", "JSON error: the request must be one JSON object ({...}), not an array"},
      {"5", "JSON error: the request must be one JSON object ({...}), not a number"},
      {R"("JG")", "JSON error: the request must be one JSON object ({...}), not a string"},
      {"null", "JSON error: the request must be one JSON object ({...}), not null"},
      {With(kJG, {{"numplots", "12.0"}}), fraction + "12.0 (key \"numplots\")"},
      {R"({"numplots":3000000000})", range + "3000000000 (key \"numplots\")"},
      {R"({"numplots":-2147483649})", range + "-2147483649 (key \"numplots\")"},
      {R"({"numplots":"8"})", "JSON error v_.IsNumber (key \"numplots\")"},
      {R"({"strata":5})", "JSON error v_.IsArray (key \"strata\")"},
      {R"({"plotsize":[1,"a"]})", "JSON error av.IsNumber (key \"plotsize\")"},
      {R"({"levels":[2,2.5]})", fraction + "2.5 at index 1 (key \"levels\")"},
      {R"({"strata":[-3000000000,1]})", range + "-3000000000 at index 0 (key \"strata\")"},
      {R"({"min":"0"})", "JSON error v_.IsNumber (key \"min\")"},
      {R"({"max":[]})", "JSON error v_.IsNumber (key \"max\")"},
      {R"({"sigmasqerror":"1"})", "JSON error v_.IsNumber (key \"sigmasqerror\")"},
      {R"({"sigmasqblock":null})", "JSON error v_.IsNumber (key \"sigmasqblock\")"},
      {R"({"modelmatrix":[1]})", "JSON error mm_.IsObject (key \"modelmatrix\")"},
      {R"({"modelmatrix":{"rows":1.5,"columns":1,"data":[0]}})", fraction + "1.5 (key \"modelmatrix.rows\")"},
      {R"({"modelmatrix":{"rows":1,"columns":"1","data":[0]}})", "JSON error v_.IsNumber (key \"modelmatrix.columns\")"},
      {R"({"modelmatrix":{"rows":1,"columns":1,"data":[0.0]}})", fraction + "0.0 at index 0 (key \"modelmatrix.data\")"},
      {R"({"modelmatrix":{"rows":1,"columns":1,"data":0}})", "JSON error v_.IsArray (key \"modelmatrix.data\")"},
      {R"({"modelmatrix":{"rows":1,"columns":1,"data":["0"]}})",
       "JSON error av.IsNumber (key \"modelmatrix.data\")"},
      {R"({"exchanges":true})", "JSON error v_.IsNumber (key \"exchanges\")"},
      {R"({"randomstarts":1e2})", fraction + "100.0 (key \"randomstarts\")"},
      {R"({"seed":-1.0})", fraction + "-1.0 (key \"seed\")"},
      {R"({"criterion":5})", "JSON error v_.IsString (key \"criterion\")"},
      {R"({"algorithm":["JG"]})", "JSON error v_.IsString (key \"algorithm\")"},
      // The output paths are checked before the search.
      {With(kJG, {{"designoutputpath", "5"}}), "JSON error v_.IsString (key \"designoutputpath\")"},
      {With(kJG, {{"jsonfilepath", "{}"}}), "JSON error v_.IsString (key \"jsonfilepath\")"},
  };
  for (const auto& c : cases) ExpectRefused(c.request, c.detail);
}

TEST(Request, EveryUnknownKeyIsNamedOnStandardError) {
  // Misspelt keys are ignored but named, one line each, in request order;
  // the request is still answered.
  TempDir dir;
  // One key name is written with JSON escapes by hand and stands for a name holding a quote and a
  // line break. The path is joined first, since / binds tighter than +, and only then wrapped in
  // quotes. The misspelt "colums" leaves "modelmatrix" without its "columns" key, so the matrix is
  // ignored and the request stays valid.
  const std::string request =
      With(kJG, {{"sigmasqblok", "2"}, {"randomstart", "5"}, {"modelmatrix", R"({"rows":0,"colums":0,"data":[]})"},
                 {"a\\\"b\\n", "1"}, {"jsonfilepath", "\"" + dir / "r.json" + "\""}});
  const Outcome o = RunWith({"-j", request});
  EXPECT_EQ(o.status, 0) << o.out;
  // The unknown keys of the outer object come first and the one inside "modelmatrix" last, even
  // though "modelmatrix" stands before the escaped key in the request. The quote and the line
  // break in that key are printed escaped, which keeps each notice on one line.
  EXPECT_EQ(o.err,
            "ignoring unknown key \"sigmasqblok\"\n"
            "ignoring unknown key \"randomstart\"\n"
            "ignoring unknown key \"a\\\"b\\n\"\n"
            "ignoring unknown key \"modelmatrix.colums\"\n");
  // The response file shows that the search ran and was answered after the notices, which the
  // status alone would not show.
  EXPECT_TRUE(testing::FileExists(dir / "r.json"));
  // Known keys alone print nothing.
  EXPECT_EQ(RunWith({"-j", With(kJG, {})}).err, "");
}

TEST(Request, DefaultsAndIgnoredKeys) {
  // "min" as an integer reads as 0.0; unknown keys and "seed" change nothing.
  const auto base = testing::Respond(With(kJG, {{"randomstarts", "2"}, {"min", "0"}}));
  // Differs from the base request only by "seed" and an unknown key, so a difference between the
  // designs could come only from those two. With two random starts in play, equal designs show
  // that the starts do not depend on "seed".
  const auto seeded = testing::Respond(With(kJG, {{"randomstarts", "2"}, {"min", "0"}, {"seed", "99"}, {"unknown", "[1]"}}));
  EXPECT_EQ(testing::GridOf(base["design"]), testing::GridOf(seeded["design"]));
  // With "min" at 0 and "max" left at its default of 1, a two-level factor can take just these two
  // values. A "min" that was dropped for being written as an integer would bring -1 into the grid.
  for (const auto& row : testing::GridOf(base["design"]))
    for (double v : row) EXPECT_TRUE(v == 0.0 || v == 1.0) << v;

  // A "modelmatrix" whose data length differs from rows x columns, or that
  // misses a key, is ignored: the design has no term columns.
  for (const std::string mm : {R"({"rows":1,"columns":2,"data":[0]})", R"({"rows":1,"columns":2})",
                               R"({"rows":65536,"columns":65536,"data":[]})"}) {
    // In the last case 65536 x 65536 is 4294967296, which wraps to 0 in 32-bit arithmetic and
    // would then match the empty data array. The length must be compared in a wider type, or this
    // matrix would be taken as valid.
    const auto r = testing::Respond(With(kJG, {{"modelmatrix", mm}}));
    // The two columns are the two factors of the base request; an accepted model term would add a
    // column of its own.
    EXPECT_EQ(r["bestdesign"]["columns"].GetInt(), 2) << mm;
  }
}

TEST(Request, AMissingKeyTakesItsDefault) {
  // Each pair: a request without the key and the same request with the key at
  // its default value give the same response.
  const Keys jgStarts = {{"strata", "[1,2]"}, {"plotsize", "[4,1]"}, {"numplots", "16"}, {"levels", "[2,3,2]"},
                         {"sigmasqerror", "1"}, {"sigmasqblock", "2"}, {"algorithm", "\"JG\""}};
  // "criterion", "min", "max" and the variances are all left out, and "exchanges" is above 0 so
  // that the criterion has exchanges to steer.
  const Keys tgNoCriterion = {{"strata", "[2,1,1]"}, {"plotsize", "[4,2,1]"}, {"numplots", "16"},
                              {"levels", "[2,2,2,3]"}, {"algorithm", "\"TG\""}, {"exchanges", "30"}};
  // The rows also pin which keys an algorithm does not react to: "exchanges" and the criterion "d"
  // leave the JG design alone, and "randomstarts" leaves the TG design alone.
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
    // Both requests are run afresh, and just the design grids are compared, not the other members
    // of the response.
    const auto without = testing::Respond(c.without), with = testing::Respond(c.with);
    EXPECT_EQ(testing::GridOf(without["design"]), testing::GridOf(with["design"])) << c.with;
  }
  // Other values of those keys do change the answer: no starts keeps the
  // first random design, an unknown criterion the starting designs.
  EXPECT_NE(testing::GridOf(testing::Respond(With(tgNoCriterion, {}))["design"]),
            testing::GridOf(testing::Respond(With(tgNoCriterion, {{"criterion", "\"x\""}}))["design"]));
  // One start is the default, so asking for 0 must leave the search out. If the two designs came
  // out equal, the row above that compares the default with 1 would prove little.
  EXPECT_NE(testing::GridOf(testing::Respond(With(jgStarts, {}))["design"]),
            testing::GridOf(testing::Respond(With(jgStarts, {{"randomstarts", "0"}}))["design"]));
  // Without "exchanges" the TG starts stay: request B.
  const Keys requestB = {{"strata", "[2,1]"}, {"plotsize", "[2,1]"}, {"numplots", "8"}, {"levels", "[2,2,2]"},
                         {"algorithm", "\"TG\""}};
  // The request is the TG base without its variances and "exchanges", so it also shows that TG
  // accepts missing variances. Index 1 is the second run, expected to have all three factors at
  // their low value.
  EXPECT_EQ(testing::GridOf(testing::Respond(With(requestB, {}))["design"])[1], (std::vector<double>{-1, -1, -1}));
  // The variance components default to 0, which JG cannot use.
  ExpectRefused(R"({"strata":[1,1],"plotsize":[2,1],"numplots":8,"levels":[2,2],"algorithm":"JG"})",
                "Invalid request: at least one variance must be positive");
}

// Where a request breaks several rules, the row also fixes which one is answered. 4001 is no
// multiple of the first "plotsize" entry 2, yet the range message wins, while 4002 is a multiple
// and breaks the range alone. The first row lacks "plotsize" as well but gets the "algorithm"
// text, and the TG row with both lists empty gets the "plotsize" text. Moving a check can
// therefore change these answers.
TEST(Request, RequestsOutsideWhatTheSearchesCanServeAreRefused) {
  // A "modelmatrix" is ignored when its data length is not rows x columns, so the rows about it
  // keep the two equal to reach their check: -1 x -3 matches 3 entries, 1001 x 2 matches 2002, and
  // 2147483647 x 0 matches none. The limit on rows counts unordered pairs with repeats, n(n+1)/2:
  // 2 factors give 3 and 50 give 1275, which is then cut to 1000. With no factors and no columns
  // the empty term is the only one, hence at most 1.
  const struct {
    std::string request;
    std::string detail;
  } cases[] = {
      {R"({"numplots":8,"sigmasqerror":1})", "Invalid request: \"algorithm\" must be \"JG\" or \"TG\""},
      {With(kJG, {{"algorithm", "\"XY\""}}), "Invalid request: \"algorithm\" must be \"JG\" or \"TG\""},
      {With(kJG, {{"numplots", "0"}}), "Invalid request: \"numplots\" must be between 1 and 4000"},
      {With(kJG, {{"numplots", "4001"}}), "Invalid request: \"numplots\" must be between 1 and 4000"},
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
      // Variances: V must be positive definite for JG; TG does not use them.
      {With(kJG, {{"sigmasqerror", "0"}, {"sigmasqblock", "0"}}), "Invalid request: at least one variance must be positive"},
      {With(kJG, {{"sigmasqerror", "-1"}}), "Invalid request: the variances must not be negative"},
      {With(kTG, {{"sigmasqblock", "-0.5"}}), "Invalid request: the variances must not be negative"},
      {With(kJG, {{"sigmasqerror", "0"}}),
       "Invalid request: \"sigmasqerror\" must be positive when a block holds more than one run"},
      // Caps: no request runs away with memory or time.
      {With(kJG, {{"randomstarts", "-1"}}), "Invalid request: \"randomstarts\" must be between 0 and 1000"},
      {With(kJG, {{"randomstarts", "1001"}}), "Invalid request: \"randomstarts\" must be between 0 and 1000"},
      {With(kTG, {{"exchanges", "-1"}}), "Invalid request: \"exchanges\" must be between 0 and 1000000"},
      {With(kTG, {{"exchanges", "1000001"}}), "Invalid request: \"exchanges\" must be between 0 and 1000000"},
      {R"({"algorithm":"JG","strata":[1,0],"plotsize":[2],"numplots":4,"levels":[2000000000],"sigmasqerror":1,)"
       R"("sigmasqblock":1,"randomstarts":1})",
       "Invalid request: a factor may have at most \"numplots\" levels"},
      {With(kJG, {{"levels", "[2,9]"}}), "Invalid request: a factor may have at most \"numplots\" levels"},
      {With(kJG, {{"levels", JsonArray(101, "2")}}), "Invalid request: \"levels\" may list at most 100 factors"},
      {R"({"algorithm":"JG","strata":[0,0],"plotsize":[1],"numplots":1,"levels":[],)"
       R"("modelmatrix":{"rows":2147483647,"columns":0,"data":[]}})",
       "Invalid request: \"modelmatrix\" has more rows than the factors have distinct terms of that length (at most 1)"},
      // 50 factors have 1275 distinct pairs, more than the cap.
      {With(kJG, {{"levels", JsonArray(50, "2")}, {"numplots", "100"},
                  {"modelmatrix", "{\"rows\":1001,\"columns\":2,\"data\":" + JsonArray(2002, "0") + "}"}}),
       "Invalid request: \"modelmatrix\" has more rows than the factors have distinct terms of that length (at most 1000)"},
      // Two factors have three distinct pairs: 00, 01, 11.
      {With(kJG, {{"modelmatrix", R"({"rows":4,"columns":2,"data":[0,0,0,1,1,1,1,0]})"}}),
       "Invalid request: \"modelmatrix\" has more rows than the factors have distinct terms of that length (at most 3)"},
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

// The caps are inclusive: a request at every cap passes the checks (the
// refusals one above them are rows of the table above).
TEST(Request, RequestsAtTheCapsPassTheChecks) {
  // Each request sets one key to its upper limit and leaves the others at the base values, so a
  // limit that had become exclusive shows up under its own request.
  for (const std::string& request :
       {With(kJG, {{"numplots", "4000"}}), With(kJG, {{"randomstarts", "1000"}}),
        With(kTG, {{"exchanges", "1000000"}})}) {
    // The checks are called directly instead of through RunWith, so no search is run at these
    // sizes. The input stream stays empty because the request is handed over as text.
    std::istringstream in;
    std::ostringstream out, err;
    tarnix t(in, out, err);
    // Reading has to come first, since the checks work on the values it stores. A refusal reaches
    // the caller as an exception, which is why not throwing counts as passing.
    t.ReadRequest(request);
    EXPECT_NO_THROW(t.ValidateRequest()) << request;
    EXPECT_EQ(err.str(), "") << request;
  }
}

}  // namespace
}  // namespace qel
