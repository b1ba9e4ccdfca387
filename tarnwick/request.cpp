// The JSON request: its keys in their fixed order, then the checks that keep
// the searches inside their matrices.
#include "tarnix.h"

#include "exception.h"
#include "json.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <ostream>

namespace qel {

namespace {

using Value = rapidjson::Value;

// The request keys, in reading order, and the members of "modelmatrix".
const char* const kRequestKeys[] = {"strata",       "plotsize",  "numplots",     "levels",
                                    "min",          "max",       "sigmasqerror", "sigmasqblock",
                                    "modelmatrix",  "exchanges", "randomstarts", "seed",
                                    "criterion",    "algorithm", "designoutputpath", "jsonfilepath"};
const char* const kModelMatrixKeys[] = {"rows", "columns", "data"};

// The failure text of a number where an integer belongs, with the value as
// JSON writes it (16.0 for 16.0, 100.0 for 1e2).
std::string IntegerNeeded(const Value& v) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  v.Accept(writer);
  const std::string needed = v.IsDouble() ? "an integer (digits only, no decimal point or exponent)"
                                          : "an integer from -2147483648 to 2147483647";
  return "JSON error: " + needed + " is needed, not " + text.GetString();
}

int ReadInt(const Value& v) {
  if (!v.IsNumber()) throw exception("JSON error v_.IsNumber");
  if (!v.IsInt()) throw exception(IntegerNeeded(v));
  return v.GetInt();
}

double ReadNumber(const Value& v) {
  if (!v.IsNumber()) throw exception("JSON error v_.IsNumber");
  return v.GetDouble();
}

std::string ReadString(const Value& v) {
  if (!v.IsString()) throw exception("JSON error v_.IsString");
  return std::string(v.GetString(), v.GetStringLength());
}

std::vector<int> ReadIntArray(const Value& v) {
  if (!v.IsArray()) throw exception("JSON error v_.IsArray");
  std::vector<int> values;
  for (const Value& av : v.GetArray()) {
    if (!av.IsNumber()) throw exception("JSON error av.IsNumber");
    if (!av.IsInt()) throw exception(IntegerNeeded(av) + " at index " + std::to_string(values.size()));
    values.push_back(av.GetInt());
  }
  return values;
}

// Reads key of object with read when it is present; a type error keeps its
// text and names the key (a nested key as "outer.inner").
template <typename Read>
void ReadKey(const Value& object, const std::string& prefix, const char* key, Read read) {
  if (!object.HasMember(key)) return;
  try {
    read(object[key]);
  } catch (const exception& e) {
    throw exception(std::string(e.what()) + " (key \"" + prefix + key + "\")");
  }
}

// One line "ignoring unknown key ..." per member of object that is not
// listed; the key is written as a JSON string.
template <std::size_t N>
void WarnUnknownKeys(const Value& object, const char* const (&known)[N], const std::string& prefix,
                     std::ostream& err) {
  for (const auto& member : object.GetObject()) {
    const std::string key(member.name.GetString(), member.name.GetStringLength());
    if (std::find(std::begin(known), std::end(known), key) != std::end(known)) continue;
    const std::string named = prefix + key;
    rapidjson::StringBuffer quoted;
    rapidjson::Writer<rapidjson::StringBuffer> writer(quoted);
    writer.String(named.c_str(), static_cast<rapidjson::SizeType>(named.size()));
    err << "ignoring unknown key " << quoted.GetString() << std::endl;
  }
}

// What a JSON value that is no object is, for a message: "an array", ...
std::string KindOf(const Value& v) {
  if (v.IsArray()) return "an array";
  if (v.IsString()) return "a string";
  if (v.IsNumber()) return "a number";
  if (v.IsBool()) return v.IsTrue() ? "true" : "false";
  return "null";
}

void Refuse(const std::string& why) { throw exception("Invalid request: " + why); }

// The number of distinct model terms of the given length over the factors:
// multisets of that size, C(factors + length - 1, length), counted up to
// limit + 1.
std::int64_t DistinctTerms(std::int64_t factors, std::int64_t length, std::int64_t limit) {
  if (length == 0) return 1;
  if (factors == 0) return 0;
  std::int64_t count = 1;  // C(factors - 1 + i, i) after step i
  for (std::int64_t i = 1; i <= length; ++i) {
    count = count * (factors - 1 + i) / i;
    if (count > limit) return limit + 1;
  }
  return count;
}

}  // namespace

void tarnix::ReadRequest(const std::string& text) {
  rapidjson::Document request;
  request.Parse(text.c_str());
  if (request.HasParseError()) throw exception(ParseErrorText(request, text));
  if (!request.IsObject()) {
    throw exception("JSON error: the request must be one JSON object ({...}), not " + KindOf(request));
  }
  WarnUnknownKeys(request, kRequestKeys, "", err_);
  ReadKey(request, "", "strata", [&](const Value& v) { strata = ReadIntArray(v); });
  ReadKey(request, "", "plotsize", [&](const Value& v) { plotsize = ReadIntArray(v); });
  ReadKey(request, "", "numplots", [&](const Value& v) { numplots = ReadInt(v); });
  ReadKey(request, "", "levels", [&](const Value& v) { levels = ReadIntArray(v); });
  ReadKey(request, "", "min", [&](const Value& v) { min = ReadNumber(v); });
  ReadKey(request, "", "max", [&](const Value& v) { max = ReadNumber(v); });
  ReadKey(request, "", "sigmasqerror", [&](const Value& v) { sigmasqerror = ReadNumber(v); });
  ReadKey(request, "", "sigmasqblock", [&](const Value& v) { sigmasqblock = ReadNumber(v); });
  ReadKey(request, "", "modelmatrix", [&](const Value& mm) {
    if (!mm.IsObject()) throw exception("JSON error mm_.IsObject");
    WarnUnknownKeys(mm, kModelMatrixKeys, "modelmatrix.", err_);
  });
  const Value* mm = request.HasMember("modelmatrix") ? &request["modelmatrix"] : nullptr;
  if (mm && mm->HasMember("rows") && mm->HasMember("columns") && mm->HasMember("data")) {
    int rows = 0, columns = 0;
    ReadKey(*mm, "modelmatrix.", "rows", [&](const Value& v) { rows = ReadInt(v); });
    ReadKey(*mm, "modelmatrix.", "columns", [&](const Value& v) { columns = ReadInt(v); });
    ReadKey(*mm, "modelmatrix.", "data", [&](const Value& data) {
      if (!data.IsArray()) throw exception("JSON error v_.IsArray");
    });
    if (rows < 0 || columns < 0) Refuse("\"modelmatrix\" rows and columns must not be negative");
    // A length that does not match is ignored, as are missing keys.
    if (static_cast<std::int64_t>(rows) * columns == static_cast<std::int64_t>((*mm)["data"].Size())) {
      std::vector<int> elements;
      ReadKey(*mm, "modelmatrix.", "data", [&](const Value& data) { elements = ReadIntArray(data); });
      modelmatrix.resize(boost::extents[rows][columns]);
      std::copy(elements.begin(), elements.end(), modelmatrix.data());
    }
  }
  ReadKey(request, "", "exchanges", [&](const Value& v) { exchanges = ReadInt(v); });
  ReadKey(request, "", "randomstarts", [&](const Value& v) { randomStarts = ReadInt(v); });
  ReadKey(request, "", "seed", [&](const Value& v) { seed = ReadInt(v); });
  ReadKey(request, "", "criterion", [&](const Value& v) { criterion = ReadString(v); });
  ReadKey(request, "", "algorithm", [&](const Value& v) { algorithm = ReadString(v); });
  // The output paths are checked here, before the search, so that a bad path
  // key fails the request instead of following a response reported as done.
  ReadKey(request, "", "designoutputpath", [&](const Value& v) { designOutputPath = ReadString(v); });
  ReadKey(request, "", "jsonfilepath", [&](const Value& v) { jsonFilePath = ReadString(v); });
}

void tarnix::ValidateRequest() const {
  if (algorithm != "JG" && algorithm != "TG") Refuse("\"algorithm\" must be \"JG\" or \"TG\"");
  if (numplots < 1 || numplots > kMaxPlots)
    Refuse("\"numplots\" must be between 1 and " + std::to_string(kMaxPlots));
  if (randomStarts < 0 || randomStarts > kMaxRandomStarts)
    Refuse("\"randomstarts\" must be between 0 and " + std::to_string(kMaxRandomStarts));
  if (exchanges < 0 || exchanges > kMaxExchanges)
    Refuse("\"exchanges\" must be between 0 and " + std::to_string(kMaxExchanges));
  if (levels.size() > static_cast<std::size_t>(kMaxFactors))
    Refuse("\"levels\" may list at most " + std::to_string(kMaxFactors) + " factors");
  for (int l : levels)
    if (l > numplots) Refuse("a factor may have at most \"numplots\" levels");
  // A term repeated adds nothing estimable, so the rows are capped by the
  // number of distinct terms of their length over the factors.
  const std::int64_t termRows = static_cast<std::int64_t>(modelmatrix.shape()[0]);
  const std::int64_t distinctTerms =
      std::min<std::int64_t>(kMaxModelTerms, DistinctTerms(static_cast<std::int64_t>(levels.size()),
                                                           static_cast<std::int64_t>(modelmatrix.shape()[1]),
                                                           kMaxModelTerms));
  if (termRows > distinctTerms)
    Refuse("\"modelmatrix\" has more rows than the factors have distinct terms of that length (at most " +
           std::to_string(distinctTerms) + ")");
  if (sigmasqerror < 0.0 || sigmasqblock < 0.0) Refuse("the variances must not be negative");
  for (int size : plotsize)
    if (size < 1) Refuse("every \"plotsize\" entry must be at least 1");
  for (int l : levels)
    if (l == 1) Refuse("a factor needs 2 or more levels (or a value below 1 when it is continuous)");
  const int termLength = static_cast<int>(modelmatrix.shape()[1]);
  for (std::size_t i = 0; i < modelmatrix.num_elements(); ++i)
    if (modelmatrix.data()[i] < 0) Refuse("\"modelmatrix\" holds a negative factor index");
  if (plotsize.empty()) Refuse("\"plotsize\" needs at least one entry");
  if (numplots % plotsize[0] != 0)
    Refuse("\"numplots\" must be a multiple of the first \"plotsize\" entry");

  std::int64_t factors = 0;
  if (algorithm == "JG") {
    if (strata.size() != 2) Refuse("\"JG\" needs exactly two \"strata\" entries");
    if (strata[0] < 0 || strata[0] > static_cast<int>(levels.size()))
      Refuse("the whole-plot factors (first \"strata\" entry) must be between 0 and the number of \"levels\"");
    factors = static_cast<std::int64_t>(levels.size());
    // V = sigmasqerror I + sigmasqblock Z Z' is singular otherwise.
    if (sigmasqerror == 0.0 && sigmasqblock == 0.0) Refuse("at least one variance must be positive");
    if (sigmasqerror == 0.0 && plotsize[0] > 1)
      Refuse("\"sigmasqerror\" must be positive when a block holds more than one run");
  } else {
    if (strata.empty() || strata.size() != plotsize.size())
      Refuse("\"TG\" needs one \"plotsize\" entry per \"strata\" entry");
    for (int count : strata)
      if (count < 1) Refuse("every \"strata\" entry must be at least 1 for \"TG\"");
    factors = std::accumulate(strata.begin(), strata.end(), std::int64_t{0});
    if (factors > static_cast<std::int64_t>(levels.size()))
      Refuse("the strata hold more factors than \"levels\" has entries");
    if (plotsize.back() != 1) Refuse("the last \"plotsize\" entry must be 1 for \"TG\"");
    for (std::size_t s = 1; s < plotsize.size(); ++s)
      if (plotsize[s - 1] % plotsize[s] != 0) Refuse("each \"plotsize\" entry must divide the one before it");
    for (int j = 0; j < strata[0]; ++j)
      if (levels[j] < 2) Refuse("the factors of the first stratum need 2 or more levels");
    if (modelmatrix.shape()[0] > 0 && termLength != 2)
      Refuse("\"TG\" model terms must be pairs of factor indices");
    for (std::size_t r = 0; r < modelmatrix.shape()[0]; ++r)
      if (modelmatrix[r][0] > modelmatrix[r][1])
        Refuse("a \"TG\" model term must list its smaller factor index first");
  }
  for (std::size_t i = 0; i < modelmatrix.num_elements(); ++i)
    if (modelmatrix.data()[i] >= factors) Refuse("a \"modelmatrix\" factor index is beyond the last factor");
}

}  // namespace qel
