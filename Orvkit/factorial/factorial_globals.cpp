/*
 * Fills the shared effect label table and effect count; both refusals come before the first write,
 * so a refused call leaves the previous search's values in place.
 */
#include "factorial/factorial_globals.h"

#include <cstring>
#include <string>

#include "frame/state/shared_globals.h"

namespace orv {
namespace {

void StoreLabel(int e, const std::string& label) {
  // strncpy adds no terminator when the label fills the copied length, so the last byte is set by
  // hand.
  std::strncpy(g_EffectLabels[e], label.c_str(), kEffectLabelSize - 1);
  g_EffectLabels[e][kEffectLabelSize - 1] = '\0';
}

}  // namespace

int SetEffectLabels(int numberOfFactors) {
  if (numberOfFactors < 0) return -1;
  const int effects = numberOfFactors + numberOfFactors * (numberOfFactors - 1) / 2;
  if (effects > kMaxFactorialEffects) return -1;
  int e = 0;
  for (int i = 0; i < numberOfFactors; ++i) StoreLabel(e++, "     E" + std::to_string(i + 1));
  for (int i = 0; i < numberOfFactors; ++i) {
    for (int j = i + 1; j < numberOfFactors; ++j) {
      StoreLabel(e++, "     E" + std::to_string(i + 1) + std::to_string(j + 1));
    }
  }
  g_NumberOfEffects = effects;
  return effects;
}

}  // namespace orv
