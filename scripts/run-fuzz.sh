#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer and runs each for the
# given minutes (default 1), seeded from its corpus tests/fuzz/corpus/<target>/. New inputs
# and crashing inputs go to a run folder under build/fuzz/runs, never into the tree. At the
# end it lists the targets that crashed and where their inputs are.
#
#   scripts/run-fuzz.sh [minutes] [target...]      (targets: page_script, image_tiff, ...)
#   FUZZ_PARALLEL=3 scripts/run-fuzz.sh 3          (three fuzzers at once; default one)
#   scripts/run-fuzz.sh 0                          (only builds them, as CI does)
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-1}"
shift || true
if ! [[ "$minutes" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [minutes] [target...]" >&2
  exit 2
fi
parallel="${FUZZ_PARALLEL:-1}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" _fuzz.cpp)"
    targets+=("$name")
  done
fi
for target in "${targets[@]}"; do
  if [ ! -f "tests/fuzz/${target}_fuzz.cpp" ]; then
    echo "no fuzz target $target (tests/fuzz/${target}_fuzz.cpp)" >&2
    exit 2
  fi
done

# clang and libFuzzer's runtime beside what every build needs.
scripts/install-dependencies.sh clang libclang-rt-14-dev

. scripts/build-cache.sh
# Every library is built with libFuzzer's coverage and the sanitizers; the fuzz programs
# add libFuzzer's main. A build that only checks that they build (0 minutes, as CI) runs
# none of them and goes without optimisation, which compiles in about two thirds of the
# time; a fuzzing run builds them optimised again.
optimisation="-O1"
if [ "$minutes" -eq 0 ]; then
  optimisation="-O0"
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimisation -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$optimisation -g1" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DTESSARO_SANITIZE=ON -DTESSARO_BUILD_FUZZERS=ON -DTESSARO_BUILD_BENCHMARKS=OFF
cmake --build build/fuzz --target "${targets[@]/%/_fuzz}"
if [ "$minutes" -eq 0 ]; then
  exit 0
fi

run="build/fuzz/runs/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$run"
run="$(cd "$run" && pwd)"
# The readers' files live in the fuzzers' temporary folder. Every atomic write there is
# flushed to disk, which costs more than the reading; a memory file system makes that free.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch="$(mktemp -d /dev/shm/tessaro-fuzz-XXXXXX)"
  trap 'rm -rf "$scratch"' EXIT
else
  scratch="$run/tmp"
  mkdir -p "$scratch"
fi
seconds=$((minutes * 60))

# One fuzzer: new inputs in its run folder, the tree's corpus read only. It keeps going
# after a crash, so one run finds every fault it can reach in its time. A target whose
# input must spell words that mutations seldom hit (file names, say) finds them in its
# dictionary, tests/fuzz/dict/<target>.dict.
fuzz_one() {
  local target="$1"
  local folder="$run/$target"
  local dictionary=()
  mkdir -p "$folder/corpus" "$folder/crashes"
  if [ -f "tests/fuzz/dict/$target.dict" ]; then
    dictionary=(-dict="tests/fuzz/dict/$target.dict")
  fi
  echo "fuzzing $target for $minutes min"
  TMPDIR="$scratch" UBSAN_OPTIONS=print_stacktrace=1 \
    "build/fuzz/fuzz/${target}_fuzz" "$folder/corpus" "tests/fuzz/corpus/$target" "${dictionary[@]}" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -fork=1 \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$folder/crashes/" -print_final_stats=1 >"$folder/log" 2>&1 || true
}

running=0
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

# Each failing input once more on its own, so that its report is kept beside it (the
# forked fuzzing keeps none) and its first line is shown.
failed=0
echo
echo "Results in $run:"
for target in "${targets[@]}"; do
  crashes=()
  for input in "$run/$target/crashes"/*; do
    [ -f "$input" ] && [[ "$input" != *.log ]] && crashes+=("$input")
  done
  if [ ${#crashes[@]} -eq 0 ]; then
    echo "  $target: no failure"
    continue
  fi
  failed=1
  echo "  $target: ${#crashes[@]} failing input(s)"
  for input in "${crashes[@]}"; do
    TMPDIR="$scratch" UBSAN_OPTIONS=print_stacktrace=1 \
      "build/fuzz/fuzz/${target}_fuzz" -timeout=30 -rss_limit_mb=2560 "$input" >"$input.log" 2>&1 || true
    what="$(grep -m1 -E '^(fuzz target:|SUMMARY:|==[0-9]+==ERROR:)' "$input.log" || echo "passes when run alone")"
    echo "    $input: $what"
  done
done
if [ "$failed" -ne 0 ]; then
  cat <<EOF

Reproduce a failure:   build/fuzz/fuzz/<target>_fuzz <input>
Once it is fixed, keep the input as a regression case; fuzz_corpus_tests replays it in
every build:           cp <input> tests/fuzz/corpus/<target>/<what-it-was>
EOF
  exit 1
fi
