#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: the emulator CTest puts in
# front of every test command of the Windows build. The Windows prefix, the
# SDK and the MinGW runtime folders come from the environment that
# scripts/windows.sh sets up (WINEPREFIX, WIFV_WIN_PREFIX). A QtTest program
# writes its report to a file (Wine's console output loses lines when piped),
# which is printed here once the test has ended.
set -uo pipefail

: "${WINEPREFIX:?WINEPREFIX must name the private Wine prefix}"
prefix=${WIFV_WIN_PREFIX:-/opt/wifv-win}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPATH="$prefix/bin;/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib"
export QT_PLUGIN_PATH="$prefix/plugins"

# The POSIX locale Wine derives the user locale from (scripts/windows.sh
# sets a Romanian one for the tests), for the Wine processes only.
wine=(wine)
if [ -n "${WIFV_WINE_LANG:-}" ]; then
  wine=(env LC_ALL="$WIFV_WINE_LANG" ${WIFV_WINE_LOCPATH:+LOCPATH="$WIFV_WINE_LOCPATH"} wine)
fi

program=$1
shift
case "$(basename "$program")" in
  tst_*)
    report=$(mktemp --suffix=.txt)
    trap 'rm -f "$report"' EXIT
    "${wine[@]}" "$program" "$@" -o "$report,txt"
    status=$?
    tr -d '\r' <"$report"
    exit $status
    ;;
  *)
    exec "${wine[@]}" "$program" "$@"
    ;;
esac
