#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

. scripts/build-cache.sh
# Line tables are all a sanitizer report needs; full debug information and -O2 only make
# the build slower (-Og keeps what the sanitizers need and compiles in about two thirds
# of the time of -O1).
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1" -DTESSARO_SANITIZE=ON
cmake --build build/sanitize
# ctest starts the tests it knows to take longest first, from the times of the build
# folder's last run. A new folder has none and would start them in their order, a test that
# waits minutes among the last, with the other processors idle once the rest are done: it
# starts from the times a run on 2 cores took (seconds, only the tests of 5 s or more, in
# ctest's own format; any later run of the folder keeps its own).
costs=build/sanitize/Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/test_costs.txt "$costs"
fi
# One test more than there are processors: a few tests spend most of their time waiting
# for another process (a receiver held by another sender, a port's time-out), and the
# processors go on with other tests meanwhile.
ctest --test-dir build/sanitize --output-on-failure --timeout 300 -j "$(($(nproc) + 1))"
