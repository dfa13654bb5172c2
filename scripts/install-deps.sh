#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, test and run the program
# and its demo database. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libpq-dev postgresql-15 openssl
  libzip-dev libexpat1-dev libxlsxwriter-dev
  xvfb xauth fonts-dejavu-core fonts-open-sans fonts-liberation2 fonts-crosextra-carlito
  clang-14 libclang-rt-14-dev nlohmann-json3-dev
  g++-mingw-w64-x86-64-posix python3 xz-utils clang-format clang-tidy
)
# The Windows build's tests and installer (scripts/windows.sh) need more.
if [ "${WIFV_WINDOWS:-0}" = 1 ]; then
  packages+=(locales wine wine64 nsis icoutils xdotool)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
