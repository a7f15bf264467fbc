#!/usr/bin/env bash
# Measures how closely a calibration made without hardware prints what it is asked for:
# a six-ink calibration made through the calibration wizard with simulated instruments at
# "Fast" and "Best" detail, then the colour checker, an sRGB grid, light ink tints and a
# neutral ramp printed with it as an operator's job through the print server and
# tundra_driver, and read back from the sheet rendered from that print. The last lines
# give the CIEDE2000 figures per detail and set:
#   <Fast|Best> <checker|srgb|tints|neutrals|printable> mean <x> p95 <y> max <z>
# It builds in build/bench (Release, as scripts/run-benchmarks.sh does).
#
#   scripts/measure-accuracy.sh [--verbose] [--printer FILE] [Fast|Best ...]
# FILE is the simulated printer everything is printed on (by default
# caltools/simulation/printers/offscreen-printer.txt; pigment-satin-printer.txt beside it
# is another), a path from where the script is started.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

. scripts/build-cache.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_BUILD_TESTS=OFF -DTESSARO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/bench --target measure_accuracy
program=$PWD/build/bench/bench/accuracy/measure_accuracy
# From the caller's folder, so that a printer file's path means what it meant there.
cd "$caller"
QT_QPA_PLATFORM=offscreen "$program" "$@"
