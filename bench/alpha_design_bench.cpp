// Alpha designs beside a well-known R package for block designs, which
// searches general resolvable designs (bench/resolvable_peer_bench.h): where
// the best alpha design of the sizes lies below the package's design, the
// verdict says SHORT. Each request runs hidden until its bound or its time
// limit (seconds, first argument, default 15).
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target alpha_design_bench && build-bench/bench/alpha_design_bench 15
//
// With the argument "seeds" it runs instead the ten-seed comparison of
// seed_comparison.h (ORV_BEFORE_LIBRARY: the library before the change) for
// the annealing that no longer counts neutral moves as progress:
//   ORV_BEFORE_LIBRARY=.../libOrvkit.so build-bench/bench/alpha_design_bench seeds
#include <cstdlib>
#include <string>

#include "blocks/alpha_run_dialog.h"
#include "resolvable_peer_bench.h"
#include "seed_comparison.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "seeds") {
    orv::bench::CompareOverSeeds("alpha 200 k=10 r=3, 0.6 s", "1 1\n200 20 10 0 0 3\n0 1 0\n0 0 0\n1\n1\n1\nSEED\n0 0.01 0.01\n", "Block");
    return 0;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
  return orv::bench::RunPeerCases<CRESALPHABLOCKRunDialog>(
      seconds, [](DesignParameters& p) { p.SolutionMethod = 2; });
}
