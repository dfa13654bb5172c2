#!/usr/bin/env bash
# Keeps the Windows code paths compiling on a machine without Windows: every
# translation unit of the program is compiled in syntax-only mode by the
# MinGW-w64 cross compiler against the Windows build of Qt and libpq (the SDK
# in ../shared/windows-sdk, unpacked to /opt/wifv-win when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/windows-sdk.sh
wifv_windows_sdk || { echo "windows-syntax: cannot unpack the Windows SDK" >&2; exit 1; }
prefix=$WIFV_WIN_PREFIX

build=${WIN_SYNTAX_BUILD_DIR:-build-win-syntax}
PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH=$prefix \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_TESTING=OFF >/dev/null

# The program's own sources (not generated ones), each compiled as the build
# would compile it, with -fsyntax-only added.
python3 - "$build/compile_commands.json" "$PWD" <<'PY' | xargs -0 -r -n1 -P"$(nproc)" bash -c
import json, shlex, sys
root = sys.argv[2] + "/"
for entry in json.load(open(sys.argv[1])):
    source = entry["file"]
    if not source.startswith(root) or not source.endswith(".cpp") or "_autogen" in source or "/scripts/" in source:
        continue
    args = shlex.split(entry["command"])
    if "-o" in args:
        i = args.index("-o")
        del args[i:i + 2]
    args.insert(1, "-fsyntax-only")
    line = "cd " + shlex.quote(entry["directory"]) + " && " + shlex.join(args) + " && echo 'windows syntax ok: " + source[len(root):] + "'"
    sys.stdout.write(line + "\0")
PY
