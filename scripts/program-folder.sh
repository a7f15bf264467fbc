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
