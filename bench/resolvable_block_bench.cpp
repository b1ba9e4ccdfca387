// Resolvable block designs beside a well-known R package for block designs
// (bench/resolvable_peer_bench.h). Each request runs hidden until its bound
// or its time limit (seconds, first argument, default 15), for the seeds
// 444, 1, 2, ... (how many: second argument, default 10); a third argument
// "v,k,r" runs that case alone.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target resolvable_block_bench && build-bench/bench/resolvable_block_bench 15 10 60,6,3
#include <cstdlib>

#include "blocks/resolvable_block_run_dialog.h"
#include "resolvable_peer_bench.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
  const int seeds = argc > 2 ? std::atoi(argv[2]) : 10;
  return orv::bench::RunPeerCases<CRESBLOCKdlg>(seconds, [](DesignParameters&) {}, seeds,
                                                argc > 3 ? argv[3] : nullptr);
}
