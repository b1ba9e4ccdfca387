#pragma once
// A word from a request file as it can be shown on one line: printable ASCII
// stays, every other byte (NUL, control bytes, bytes of 0x7f and above)
// becomes \xNN. Header-only: the host programs show request words too.
#include <cstdio>
#include <string>

namespace orv {

inline std::string EscapedText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace orv
