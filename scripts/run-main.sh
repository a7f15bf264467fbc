#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the main job: a sample layout
# printed end to end by Tessaro and printsrv (see scripts/print-sample.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

. scripts/build-cache.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_BUILD_TESTS=OFF -DTESSARO_BUILD_BENCHMARKS=OFF
cmake --build build/release

scripts/print-sample.sh build/release
