// Times realistic requests through the whole program and reports requests
// per second. Built with -DORV_BENCH=ON; not part of the tests.
#include "tarnix.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

void Time(const char* name, const std::string& request, int repeats) {
  const char* argv[] = {"tarnwick", "-j", request.c_str()};
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  for (int i = 0; i < repeats; ++i) {
    std::istringstream in;
    std::ostringstream out, err;
    status |= qel::RunTarnwick(3, argv, in, out, err);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-44s %3d runs  %8.3f s  %8.3f runs/s  (status %d)\n", name, repeats, seconds, repeats / seconds, status);
}

}  // namespace

int main() {
  // 5 factors (2 whole-plot, 3 sub-plot), 48 runs in 12 blocks of 4, 100 starts.
  Time("JG 5 factors, 48 runs, 100 random starts",
       R"({"algorithm":"JG","strata":[2,3],"plotsize":[4,1],"numplots":48,"levels":[2,2,3,2,2],)"
       R"("sigmasqerror":1,"sigmasqblock":1,"modelmatrix":{"rows":2,"columns":2,"data":[0,2,2,3]},"randomstarts":100})",
       3);
  // 5 factors over 3 strata, 48 runs, 500 exchanges per stratum.
  Time("TG 5 factors, 3 strata, 48 runs, 500 exch.",
       R"({"algorithm":"TG","criterion":"d","strata":[1,2,2],"plotsize":[8,2,1],"numplots":48,"levels":[2,2,3,2,2],)"
       R"("sigmasqerror":1,"sigmasqblock":1,"modelmatrix":{"rows":2,"columns":2,"data":[0,1,2,4]},"exchanges":500})",
       3);
  return 0;
}
