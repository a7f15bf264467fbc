#!/usr/bin/env bash
# Builds the benchmarks (Release, without the tests), runs every benchmark program and
# prints each comparison they make with a reference of the same run side by side
# (bench/comparisons.txt). Results stay in build/bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."

# The comparison table is read from the benchmarks' JSON results.
scripts/install-dependencies.sh python3-minimal

. scripts/build-cache.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_BUILD_TESTS=OFF -DTESSARO_BUILD_BENCHMARKS=ON
cmake --build build/bench

results=build/bench/results
rm -rf "$results"
mkdir -p "$results"
# The print-server run benchmark starts the built programs from the program folder.
export TESSARO_BIN_DIR="$PWD/build/bench/bin"

failed=()
mapfile -t programs < <(find build/bench/bench -type f -name '*_bench' -perm -u+x | sort)
for program in "${programs[@]}"; do
  name=$(basename "$program")
  echo "== $name"
  "$program" --benchmark_out="$results/$name.json" --benchmark_out_format=json || failed+=("$name")
done

echo
python3 scripts/benchmark_comparisons.py bench/comparisons.txt "$results" || failed+=("the benchmarks that reported an error")

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
