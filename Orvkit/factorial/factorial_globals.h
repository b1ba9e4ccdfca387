#pragma once
// What the driver and the design log read of the factorial searches: the
// effects of the last factorial search (main effects in factor order, then the
// two-factor interactions) in g_NumberOfEffects and g_EffectLabels.

namespace orv {

// Labels "     E<i>" for the main effects and "     E<i><j>" for the
// interactions of factors i < j (1-based); sets g_NumberOfEffects. Returns the
// number of effects, or -1 when they would not fit the table.
int SetEffectLabels(int numberOfFactors);

}  // namespace orv
