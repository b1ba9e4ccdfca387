#!/usr/bin/env bash
# Builds everything and runs the tests twice: a plain build and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
for variant in build build-asan; do
  extra=()
  [ "$variant" = build-asan ] && extra=(-DORV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  cmake -S . -B "$variant" "${extra[@]}" >/dev/null
  cmake --build "$variant" -j "$jobs"
  echo "== tests ($variant)"
  (cd "$variant" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs")
done
