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
# One test more than there are processors: a few tests spend most of their time waiting
# for another process (a receiver held by another sender, a port's time-out), and the
# processors go on with other tests meanwhile.
ctest --test-dir build/sanitize --output-on-failure --timeout 300 -j "$(($(nproc) + 1))"
