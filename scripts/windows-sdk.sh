#!/usr/bin/env bash
# Sourced by the Windows scripts: makes sure the Windows SDK (Qt, OpenSSL,
# libpq, libzip, expat, libxlsxwriter cross-built with MinGW-w64) is
# unpacked at /opt/wifv-win, the prefix its CMake and pkg-config files name.
# The tarball is looked for in ../shared/windows-sdk beside the clone, or
# where WIFV_WINDOWS_SDK points.

WIFV_WIN_PREFIX=/opt/wifv-win

wifv_windows_sdk() {
  local sdk=${WIFV_WINDOWS_SDK:-../shared/windows-sdk/wifv-win-sdk-1.tar.xz}
  [ -f "$WIFV_WIN_PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ] && return 0
  if [ ! -f "$sdk" ]; then
    echo "no Windows SDK at $WIFV_WIN_PREFIX and none at $sdk" >&2
    return 1
  fi
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" tar xJf "$sdk" -C /
}
