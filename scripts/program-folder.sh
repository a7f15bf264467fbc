# Sourced by the scripts that run the built programs from a scratch program folder.
#
#   copy_programs SCRIPT BUILD BIN FILE...
# copies each FILE, found anywhere below the build folder BUILD, into BIN; when one is
# missing it says so in SCRIPT's name and ends the script.
copy_programs() {
  local script="$1" build="$2" bin="$3" file found
  shift 3
  for file in "$@"; do
    found="$(find "$build" -name "$file" -type f -print -quit)"
    if [ -z "$found" ]; then
      echo "$script: $file is not in $build; build the programs first" >&2
      exit 1
    fi
    cp "$found" "$bin/"
  done
}

#   fill_sample_program_folder SCRIPT BUILD BIN [FILE...]
# fills the program folder BIN with what tessaro-sample-setup needs, and each further
# FILE: the set-up measures its calibration from pages printed through printsrv, the
# Mimaki plug-in and Tessaro.mtx and read from the simulated printer's file in printers/,
# all of which the programs look for beside themselves.
fill_sample_program_folder() {
  local script="$1" build="$2" bin="$3"
  shift 3
  copy_programs "$script" "$build" "$bin" tessaro-sample-setup printsrv tundra_driver.drv Tessaro.mtx "$@"
  mkdir -p "$bin/printers"
  copy_programs "$script" "$build" "$bin/printers" offscreen-printer.txt
}
