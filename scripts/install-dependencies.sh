#!/usr/bin/env bash
# Installs what building and testing Tessaro II needs on Debian 12, when it is missing,
# and the further Debian packages named as arguments (the fuzzing and benchmark scripts'
# own needs).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache lld pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libtiff-dev libpng-dev libjpeg62-turbo-dev
  liblcms2-dev zlib1g-dev
  libfreetype-dev fonts-liberation
  qt6-base-dev
  libcups2-dev cups-daemon
  libasound2-dev
  argyll
  libhpdf-dev poppler-utils
  chromium chromium-driver
  locales
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Another package install (a second build, the system's own upgrades) may hold the package
# manager's lock for a while: apt-get is tried again while that is why it failed, for up to
# ten minutes, instead of failing at once.
apt_get() {
  local deadline=$((SECONDS + 600)) errors
  errors=$(mktemp)
  while :; do
    if as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return 0
    fi
    cat "$errors" >&2
    if ! grep -qE 'Could not get lock|Unable to lock|Unable to acquire' "$errors" || [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$errors"
      return 1
    fi
    echo "install-dependencies: the package manager is busy with another install; trying again in 10 s" >&2
    sleep 10
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  apt_get update
  apt_get install -y --no-install-recommends "${missing[@]}"
fi

# One test checks that files keep the C number form under a decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen
fi
