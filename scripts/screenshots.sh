#!/usr/bin/env bash
# Renders the workstation's windows offscreen into PNG files in DIR, so that anyone can
# look at them without a display: the main window of each edition over a sample queue and
# a page of sample pictures (small generated images, their previews read), the page with
# its rulers at three zoom levels and in metres, and every dialog built so far.
# Everything else it makes lives in a scratch folder that is removed afterwards; the
# settings and data of the machine are not touched.
#
#   scripts/screenshots.sh DIR [build folder]     (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
  echo "usage: scripts/screenshots.sh DIR [build folder]" >&2
  exit 2
fi
mkdir -p "$1"
out="$(cd "$1" && pwd)"
build="${2:-build/release}"
printer="Mimaki JV5-160.4C"
calibration="Sample"

work="$(mktemp -d "${TMPDIR:-/tmp}/tessaro-screenshots-XXXXXX")"
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir -p "$bin"
. scripts/program-folder.sh
fill_sample_program_folder screenshots "$build" "$bin" tessaro-screenshots

export TESSARO_DATA_DIR="$work/data"
export TESSARO_SETTINGS_DIR="$work/settings"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
"$bin/tessaro-sample-setup" "$bin" tundra_driver.drv "$printer" "$calibration" "$work/sample.ldf"
"$bin/tessaro-screenshots" "$out" "$printer" "$calibration"
