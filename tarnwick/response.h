// The JSON response and the design text file.
#pragma once

#include "json.h"
#include "matrix.h"

#include <iosfwd>
#include <string>

namespace qel {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// A double, or null when it is not finite (JSON has no form for those).
void WriteNumber(JsonWriter& writer, double value);

// {"rows":R,"columns":C,"data":[row-major elements]}; a handle without
// storage is written as the empty matrix.
void WriteMatrixObject(JsonWriter& writer, const Matrix& m);

// {"error":{"id":3,"detail":"..."}}
std::string ErrorObject(const std::string& detail);

// One line per row, each element "%.2f" and a tab, then one empty line.
void WriteDesignText(std::ostream& out, const Matrix& design);

}  // namespace qel
