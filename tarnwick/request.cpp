// The JSON request: its keys in their fixed order, then the checks that keep
// the searches inside their matrices.
#include "tarnix.h"

#include "exception.h"
#include "json.h"

#include <cstdint>
#include <numeric>

namespace qel {

namespace {

using Value = rapidjson::Value;

const Value* Find(const Value& object, const char* key) {
  return object.HasMember(key) ? &object[key] : nullptr;
}

int ReadInt(const Value& v) {
  if (!v.IsNumber()) throw exception("JSON error v_.IsNumber");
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
    values.push_back(av.GetInt());
  }
  return values;
}

void Refuse(const std::string& why) { throw exception("Invalid request: " + why); }

}  // namespace

void tarnix::ReadRequest(const std::string& text) {
  rapidjson::Document request;
  request.Parse(text.c_str());
  if (request.HasParseError()) throw exception("JSON error");
  const Value* v = nullptr;
  if ((v = Find(request, "strata"))) strata = ReadIntArray(*v);
  if ((v = Find(request, "plotsize"))) plotsize = ReadIntArray(*v);
  if ((v = Find(request, "numplots"))) numplots = ReadInt(*v);
  if ((v = Find(request, "levels"))) levels = ReadIntArray(*v);
  if ((v = Find(request, "min"))) min = ReadNumber(*v);
  if ((v = Find(request, "max"))) max = ReadNumber(*v);
  if ((v = Find(request, "sigmasqerror"))) sigmasqerror = ReadNumber(*v);
  if ((v = Find(request, "sigmasqblock"))) sigmasqblock = ReadNumber(*v);
  if ((v = Find(request, "modelmatrix"))) {
    if (!v->IsObject()) throw exception("JSON error mm_.IsObject");
    if (v->HasMember("rows") && v->HasMember("columns") && v->HasMember("data")) {
      const int rows = (*v)["rows"].GetInt();
      const int columns = (*v)["columns"].GetInt();
      const Value& data = (*v)["data"];
      if (!data.IsArray()) throw exception("JSON error v_.IsArray");
      if (rows < 0 || columns < 0) Refuse("\"modelmatrix\" rows and columns must not be negative");
      // A length that does not match is ignored, as are missing keys.
      if (static_cast<std::int64_t>(rows) * columns == static_cast<std::int64_t>(data.Size())) {
        const std::vector<int> elements = ReadIntArray(data);
        modelmatrix.resize(boost::extents[rows][columns]);
        std::copy(elements.begin(), elements.end(), modelmatrix.data());
      }
    }
  }
  if ((v = Find(request, "exchanges"))) exchanges = ReadInt(*v);
  if ((v = Find(request, "randomstarts"))) randomStarts = ReadInt(*v);
  if ((v = Find(request, "seed"))) seed = ReadInt(*v);
  if ((v = Find(request, "criterion"))) criterion = ReadString(*v);
  if ((v = Find(request, "algorithm"))) algorithm = ReadString(*v);
  // The output paths are checked here, before the search, so that a bad path
  // key fails the request instead of following a response reported as done.
  if ((v = Find(request, "designoutputpath"))) designOutputPath = ReadString(*v);
  if ((v = Find(request, "jsonfilepath"))) jsonFilePath = ReadString(*v);
}

void tarnix::ValidateRequest() const {
  if (algorithm != "JG" && algorithm != "TG") Refuse("\"algorithm\" must be \"JG\" or \"TG\"");
  if (numplots < 1 || numplots > kMaxPlots)
    Refuse("\"numplots\" must be between 1 and " + std::to_string(kMaxPlots));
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
