// The one way RapidJSON is included here. Its internal assertions (a value of
// the wrong type, a non-object request) throw qel::exception("JSON error")
// instead of aborting, so a malformed request is a processing failure.
#pragma once

#include "exception.h"

#ifdef RAPIDJSON_ASSERT
#error "RapidJSON must be included through json.h only"
#endif
#define RAPIDJSON_ASSERT(x)                       \
  do {                                            \
    if (!(x)) throw ::qel::exception("JSON error"); \
  } while (0)

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace qel {

// The failure text of a request that does not parse: where (the byte offset
// into the request text, a file's lines joined), why, and the text around
// the place, up to 20 bytes each side of a [HERE] mark, e.g.
//   JSON error at offset 8: Invalid value. Near: {"a":nul[HERE]}
inline std::string ParseErrorText(const rapidjson::Document& document, const std::string& text) {
  const std::size_t offset = std::min(document.GetErrorOffset(), text.size());
  std::string out = "JSON error at offset " + std::to_string(offset) + ": " +
                    rapidjson::GetParseError_En(document.GetParseError());
  if (text.empty()) return out;
  // Anything but printable ASCII is shown as \xNN.
  const auto shown = [&text](std::size_t from, std::size_t to) {
    std::string piece;
    for (std::size_t i = from; i < to; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c < 0x7f) {
        piece += static_cast<char>(c);
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        piece += hex;
      }
    }
    return piece;
  };
  const std::size_t from = offset > 20 ? offset - 20 : 0, to = std::min(text.size(), offset + 20);
  return out + " Near: " + shown(from, offset) + "[HERE]" + shown(offset, to);
}

}  // namespace qel
