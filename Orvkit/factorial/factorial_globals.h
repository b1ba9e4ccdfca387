#pragma once
// What the driver and the design log read of the factorial searches: the
// effects of the last factorial search (main effects in factor order, then the
// two-factor interactions) and their labels.

constexpr int kMaxFactorialEffects = 50;
constexpr int kEffectLabelSize = 20;

extern int g_NumberOfEffects;
extern char g_EffectLabels[kMaxFactorialEffects][kEffectLabelSize];

// Labels "     E<i>" for the main effects and "     E<i><j>" for the
// interactions of factors i < j (1-based); sets g_NumberOfEffects. Returns the
// number of effects, or -1 when they would not fit the table.
int SetEffectLabels(int numberOfFactors);
