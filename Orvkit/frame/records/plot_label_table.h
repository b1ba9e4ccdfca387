#pragma once
// The plot-label table a design call hands out and the writer fills:
// [randomisation][replicate][row or position][column or block], one label
// (or null) per plot.

namespace QEL {
using PlotLabelTable = char*****;
}  // namespace QEL

namespace orv {
using PlotLabelTable = QEL::PlotLabelTable;
}  // namespace orv
