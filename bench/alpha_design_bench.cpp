// Alpha designs beside a well-known R package for block designs, which
// searches general resolvable designs (bench/resolvable_peer_bench.h): where
// the best alpha design of the sizes lies below the package's design, the
// verdict says SHORT. Each request runs hidden until its bound or its time
// limit (seconds, first argument, default 15).
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target alpha_design_bench && build-bench/bench/alpha_design_bench 15
#include <cstdlib>

#include "blocks/alpha_run_dialog.h"
#include "resolvable_peer_bench.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
  return orv::bench::RunPeerCases<CRESALPHABLOCKRunDialog>(
      seconds, [](DesignParameters& p) { p.SolutionMethod = 2; });
}
