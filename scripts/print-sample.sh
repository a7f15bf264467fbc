#!/usr/bin/env bash
# Prints a sample layout end to end: ink patches and a colour picture, separated through a
# calibration measured from its own pages, printed through printsrv and tundra_driver into
# a file and read from the simulated printer's sheets. `Tessaro -add` queues the layout and
# starts `printsrv`, which prints it through tundra_driver (a Mimaki JV5) into a file
# instead of a USB port.
# Everything it makes lives in one new scratch folder: the program folder (the programs,
# the plug-in and Tessaro.mtx side by side, as the programs look for them beside
# themselves), the data folder with the queue and the job log, the settings and the
# printer's output. It ends with the command that opens the workstation's window on the
# sample's data and settings.
#
#   scripts/print-sample.sh [build folder]     (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/release}"
printer="Mimaki JV5-160.4C"
calibration="Sample"

work="$(mktemp -d "${TMPDIR:-/tmp}/tessaro-sample-XXXXXX")"
bin="$work/bin"
mkdir -p "$bin"
. scripts/program-folder.sh
fill_sample_program_folder print-sample "$build" "$bin" Tessaro

export TESSARO_DATA_DIR="$work/data"
export TESSARO_SETTINGS_DIR="$work/settings"
output="$work/sample.prn"
"$bin/tessaro-sample-setup" "$bin" tundra_driver.drv "$printer" "$calibration" "$work/sample.ldf" "$output"
"$bin/Tessaro" -add "$calibration" "$work/sample.ldf"

# The print server appends the job's record to the job log once the page has ended.
log="$TESSARO_DATA_DIR/Que/Done/log2"
for _ in $(seq 1 600); do
  [ -s "$log" ] && break
  sleep 0.1
done
if [ ! -s "$log" ]; then
  echo "print-sample: the job was not printed within a minute; see $TESSARO_DATA_DIR/Que" >&2
  exit 1
fi
field() { dd if="$log" bs=1 skip="$1" count="$2" 2>/dev/null | tr -d '\0'; }

echo "Printed \"$(field 20 80)\" with the calibration \"$(field 180 44)\": $(field 100 80)"
echo "Printer output ($printer command stream of the ink patches and the picture, $(stat -c %s "$output") bytes): $output"
echo "The picture printed: $work/sample.tif"
echo "The calibration's last page printed (its colour calibration page): $work/calibration-pages.prn"
echo "Job log and job files: $TESSARO_DATA_DIR/Que/Done"
echo "To open the workstation on the sample's data and settings (it needs a display):"
printf '  TESSARO_DATA_DIR=%q TESSARO_SETTINGS_DIR=%q %q\n' "$TESSARO_DATA_DIR" "$TESSARO_SETTINGS_DIR" "$bin/Tessaro"
