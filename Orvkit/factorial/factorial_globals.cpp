#include "factorial/factorial_globals.h"

#include <cstring>
#include <string>

// The effect table lives with the library's shared globals.
extern int g_NumberOfEffects;
extern char g_EffectLabels[50][20];

namespace orv {
namespace {

constexpr int kEffects = 50;
constexpr int kLabelSize = 20;

void StoreLabel(int e, const std::string& label) {
  std::strncpy(g_EffectLabels[e], label.c_str(), kLabelSize - 1);
  g_EffectLabels[e][kLabelSize - 1] = '\0';
}

}  // namespace

int SetEffectLabels(int numberOfFactors) {
  if (numberOfFactors < 0) return -1;
  const int effects = numberOfFactors + numberOfFactors * (numberOfFactors - 1) / 2;
  if (effects > kEffects) return -1;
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
