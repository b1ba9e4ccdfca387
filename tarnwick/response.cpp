/*
 * Turns numbers, matrices and failure texts into JSON through a RapidJSON writer, and prints a
 * design as plain text. Matrix elements go through the same number function as single values, so a
 * non-finite element becomes null and the array keeps its length.
 */
#include "response.h"

#include <cmath>
#include <iomanip>
#include <ostream>

namespace qel {

void WriteNumber(JsonWriter& writer, double value) {
  if (std::isfinite(value))
    writer.Double(value);
  else
    writer.Null();
}

void WriteMatrixObject(JsonWriter& writer, const Matrix& m) {
  // Sizes are read only from a handle with storage; otherwise both are 0 and the loops leave the
  // data array empty.
  const int rows = m.HasStorage() ? m.Rows() : 0, columns = m.HasStorage() ? m.Columns() : 0;
  writer.StartObject();
  writer.Key("rows");
  writer.Int(rows);
  writer.Key("columns");
  writer.Int(columns);
  writer.Key("data");
  writer.StartArray();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) WriteNumber(writer, m(i, j));
  writer.EndArray();
  writer.EndObject();
}

std::string ErrorObject(const std::string& detail) {
  rapidjson::StringBuffer buffer(nullptr, 256);
  JsonWriter writer(buffer);
  writer.StartObject();
  writer.Key("error");
  writer.StartObject();
  writer.Key("id");
  writer.Int(3);
  writer.Key("detail");
  // The explicit length keeps a zero byte inside the detail from cutting it short.
  writer.String(detail.c_str(), static_cast<rapidjson::SizeType>(detail.size()));
  writer.EndObject();
  writer.EndObject();
  return buffer.GetString();
}

void WriteDesignText(std::ostream& out, const Matrix& design) {
  if (!design.HasStorage()) {
    out << "Matrix is empty!!";
    return;
  }
  // Both settings stay on the caller's stream after the return.
  out << std::fixed << std::setprecision(2);
  for (int i = 0; i < design.Rows(); ++i) {
    for (int j = 0; j < design.Columns(); ++j) out << design(i, j) << '\t';
    out << '\n';
  }
  out << '\n';
}

}  // namespace qel
