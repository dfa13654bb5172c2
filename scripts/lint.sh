#!/usr/bin/env bash
# Checks the formatting of every C++ file against .clang-format, and runs
# clang-tidy (.clang-tidy) on the sources of the libraries, the logic ones
# and the widget ones, using the compile commands of a configured build
# folder (default build/).
#   scripts/lint.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "lint: formatting ok"

[ -f "$build/compile_commands.json" ] || { echo "lint: no $build/compile_commands.json; configure first" >&2; exit 1; }
# Generated headers (moc, configured files) must exist before tidy reads the sources.
cmake --build "$build" >/dev/null
# Only the sources this platform's build compiles (the other platform's
# files, such as the Windows reading of the regional settings, are not in
# its compile commands).
git ls-files 'app/core/*.cpp' 'login/core/*.cpp' 'login/data/*.cpp' 'pg/*.cpp' \
  'import/workbook/*.cpp' 'import/xlsx/*.cpp' 'import/formats/*.cpp' 'import/invoice/*.cpp' \
  'import/submission/*.cpp' 'import/calc/*.cpp' 'import/view/*.cpp' 'import/window/*.cpp' \
  'app/shell/*.cpp' 'app/ui/*.cpp' 'login/ui/*.cpp' |
  while read -r f; do grep -qF "\"$PWD/$f\"" "$build/compile_commands.json" && printf '%s\0' "$f"; done |
  xargs -0 -r -n1 -P"$(nproc)" clang-tidy -p "$build" --quiet
echo "lint: clang-tidy ok"
