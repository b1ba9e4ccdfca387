// The edition level of the registry paths, by the engine's major version.
#pragma once

namespace stav {

// The label of major versions 6 to 19 (the education label for 13 to 19 on an
// education build); null for any other version.
const char* EditionLabel(int major, bool school);

// The label of the other application, whatever its version.
constexpr const char* kDefaultEditionLabel = "v1.0";

}  // namespace stav
