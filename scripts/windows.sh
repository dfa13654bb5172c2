#!/usr/bin/env bash
# The Windows build, tested under Wine, and its installer:
#   1. unpacks the Windows SDK when missing (scripts/windows-sdk.sh);
#   2. cross-builds the program, its tests and wimport-dump in build-win/
#      with MinGW-w64;
#   3. runs the tests under Wine (wine64) in a private prefix inside
#      build-win/, whose user locale is Romanian, on an Xvfb display for the
#      tests that show windows; the tests that need PostgreSQL start the same
#      throwaway servers as the Linux run (CTest fixture, pg-test-servers.sh);
#   4. checks the executable's manifest and version resource, and the
#      remembered-login file in the roaming folder Wine's shell reports;
#   5. packs the installer with NSIS (packaging/windows/wimportfactvintra.nsi)
#      with the DLLs found by walking the imports of the executable and of the
#      plugins (platform, style and image formats);
#   6. runs the installer silently in the prefix, checks the installed files
#      and the Start-menu shortcut, starts the installed program with nothing
#      but its own folder to load from and sees its main window, closes it,
#      then uninstalls silently and checks that the folder is gone.
# Any failed test or check fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$(date +%s)

fail() { echo "windows: $*" >&2; exit 1; }

WIFV_WINDOWS=1 bash scripts/install-deps.sh

. scripts/windows-sdk.sh
wifv_windows_sdk || fail "cannot unpack the Windows SDK"
prefix=$WIFV_WIN_PREFIX
export WIFV_WIN_PREFIX=$prefix

# --- cross-build ----------------------------------------------------------------
build=${WIN_BUILD_DIR:-build-win}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The build shares precompiled Qt headers between targets; ccache can reuse
# results made with them only when told to.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH=$prefix \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "${launcher[@]}" >/dev/null
built=$(date +%s)
cmake --build "$build" -j"${WIFV_JOBS:-2}"
echo "windows: built in $(( $(date +%s) - built )) s"
exe=$build/app/wImportFactVintra.exe
[ -f "$exe" ] || fail "no $exe"

# --- the executable's resources ---------------------------------------------------
# The manifest (resource type 24) and the version resource (type 16), read
# back from the built file.
resources=$(mktemp -d)
trap 'rm -rf "$resources"' EXIT
wrestool -x --raw --type=24 -o "$resources/manifest.xml" "$exe" || fail "no manifest resource in $exe"
wrestool -x --raw --type=16 -o "$resources/version.bin" "$exe" || fail "no version resource in $exe"
python3 - "$resources/manifest.xml" "$resources/version.bin" <<'PY' || fail "resources of $exe are not as required"
import sys
manifest = open(sys.argv[1], encoding="utf-8").read()
for needle in ('<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>',
               'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
               '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'):
    if needle not in manifest:
        sys.exit("manifest lacks " + needle)
version = open(sys.argv[2], "rb").read().decode("utf-16-le", "replace")
for key, value in (("FileDescription", "wImportFactVintra"), ("ProductName", "wImportFactVintra"),
                   ("FileVersion", "1.0.0.0"), ("ProductVersion", "1.0.0.0")):
    if key + "\0" not in version or value not in version[version.index(key):]:
        sys.exit("version resource lacks %s %s" % (key, value))
if "040904E4" not in version.upper() and "040904e4" not in version:
    sys.exit("version resource is not US English, code page 1252")
print("windows: manifest (PerMonitorV2, common controls 6, asInvoker) and version resource 1.0.0.0 present")
PY

# --- Wine -------------------------------------------------------------------------
export WINEPREFIX=$root/$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  cmake/wine-run.sh wineboot --init >/dev/null 2>&1 || true
  wineserver -w
  [ -f "$WINEPREFIX/system.reg" ] || fail "wineboot did not make the prefix $WINEPREFIX"
fi
# The user's regional settings: Romania, decimal comma, day.month.year,
# 24-hour time. Wine takes the user locale from the environment's (it writes
# LocaleName anew at each start), so the Wine processes run with a Romanian
# POSIX locale, compiled here when the system has none; the values below are
# the account's own settings that GetLocaleInfoEx reads over the locale's.
# The regional test runs once more under an English locale.
for name in ro_RO en_US; do
  if [ ! -f "$build/locales/$name.UTF-8/LC_NUMERIC" ]; then
    mkdir -p "$build/locales"
    localedef -i "$name" -f UTF-8 "$build/locales/$name.UTF-8" >/dev/null 2>&1 || true
    [ -f "$build/locales/$name.UTF-8/LC_NUMERIC" ] || fail "cannot compile the $name.UTF-8 locale"
  fi
done
export WIFV_WINE_LOCPATH=$root/$build/locales WIFV_WINE_LANG=ro_RO.UTF-8
intl='HKCU\Control Panel\International'
for setting in "sDecimal ," "sThousand ." "sShortDate dd.MM.yyyy" "sTimeFormat HH:mm:ss"; do
  cmake/wine-run.sh reg add "$intl" /v "${setting%% *}" /t REG_SZ /d "${setting#* }" /f >/dev/null 2>&1 \
    || fail "cannot set ${setting%% *} in the prefix"
done
wineserver -w
export WIFV_EXPECT_USER_LOCALE=ro-RO

# The display for the windows platform plugin.
display=
for n in $(seq 90 120); do
  [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || fail "no free X display number"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$resources"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display

# --- tests under Wine ---------------------------------------------------------------
# One Wine session for all the tests, started here with its output going
# nowhere and kept until they are done. The session's server and service
# processes keep the standard error of the process that starts them: had a
# test started them, CTest would wait on that test's output until the session
# ended (the other tests keep it alive), and time the test out although it
# had finished.
wineserver -p </dev/null >/dev/null 2>&1
cmake/wine-run.sh cmd /c exit </dev/null >/dev/null 2>&1 || fail "cannot start the Wine session"
export WIFV_KEEP_LOGIN_FILE=1
ctest --test-dir "$build" --output-on-failure -j"${WIFV_JOBS:-2}" || fail "Windows tests failed under Wine"

# The remembered-login file the test left where Wine's shell puts the roaming
# application-data folder (CSIDL_APPDATA) of this prefix.
appdata=$(cmake/wine-run.sh cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
appdata_unix=$(winepath -u "$appdata" 2>/dev/null)
case "$appdata_unix" in "$WINEPREFIX"/*) ;; *) fail "APPDATA ($appdata) is not inside the prefix";; esac
login_file="$appdata_unix/TavoLorun.json"
[ -f "$login_file" ] || fail "no remembered-login file at $login_file"
head -c 11 "$login_file" | cmp -s - <(printf '\xEF\xBB\xBF{"FDBS":') || fail "$login_file does not start as a login file"
echo "windows: remembered-login file written at $appdata\\TavoLorun.json"
# The tests' session ends here (the installer's steps below wait for theirs
# to end).
wineserver -k 2>/dev/null || true
wineserver -w

# --- installer --------------------------------------------------------------------
stage=$build/installer/stage
rm -rf "$build/installer"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats"
cp "$exe" "$stage/wImportFactVintra.exe"
cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# The pictures of a workbook in JPEG and GIF are decoded by plugins (PNG and
# BMP by Qt itself); the icon plugin comes with them.
for plugin in qjpeg qgif qico; do
  cp "$prefix/plugins/imageformats/$plugin.dll" "$stage/imageformats/" || fail "the SDK has no $plugin.dll"
done
# Every DLL the executable and the plugins import, and what those import in
# turn, found in the SDK and the MinGW runtime folders; the rest are the
# system's own.
python3 - "$stage" "$prefix/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib <<'PY' || fail "DLL walk failed"
import os, shutil, subprocess, sys
stage, search = sys.argv[1], sys.argv[2:]
def imports(path):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], check=True,
                         capture_output=True, text=True).stdout
    return [line.split("DLL Name:")[1].strip() for line in out.splitlines() if "DLL Name:" in line]
def find(name):
    for folder in search:
        for entry in os.listdir(folder):
            if entry.lower() == name.lower():
                return os.path.join(folder, entry)
    return None
todo = [os.path.join(stage, "wImportFactVintra.exe"), os.path.join(stage, "platforms", "qwindows.dll"),
        os.path.join(stage, "styles", "qwindowsvistastyle.dll")]
todo += [os.path.join(stage, "imageformats", name) for name in os.listdir(os.path.join(stage, "imageformats"))]
copied = set()
while todo:
    for name in imports(todo.pop()):
        if name.lower() in copied:
            continue
        source = find(name)
        if source is None:
            continue  # a system DLL
        copied.add(name.lower())
        target = os.path.join(stage, os.path.basename(source))
        shutil.copy(source, target)
        todo.append(target)
for name in ("libssl-3-x64.dll", "libcrypto-3-x64.dll", "libpq.dll", "qt6core.dll", "qt6widgets.dll",
             "libstdc++-6.dll", "libwinpthread-1.dll"):
    if name not in copied:
        sys.exit("the import walk did not reach " + name)
print("windows: DLLs", " ".join(sorted(os.listdir(stage))))
PY
# The SDK's and the MinGW runtime's DLLs carry their symbol tables and debug
# sections; the installed copies need neither.
find "$stage" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded
cp app/resources/wimportfactvintra.ico "$build/installer/"
installer=$build/installer/wImportFactVintra-setup-1.0.0.exe
makensis -V2 -DSTAGE="$root/$stage" -DICON="$root/$build/installer/wimportfactvintra.ico" \
  -DOUTFILE="$root/$installer" packaging/windows/wimportfactvintra.nsi
[ -s "$installer" ] || fail "makensis made no installer"
echo "windows: installer $installer ($(stat -c %s "$installer") bytes)"

# --- the installer, run -------------------------------------------------------------
# Silently, into Program Files of the prefix. The installed program then runs
# with no WINEPATH to the SDK and no QT_PLUGIN_PATH: whatever it loads must
# come from its own folder or from the system.
wine_plain() { env -u WINEPATH -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM wine "$@"; }
installed='C:\Program Files\wImportFactVintra'
installed_unix=$(winepath -u "$installed" 2>/dev/null)
case "$installed_unix" in "$WINEPREFIX"/*) ;; *) fail "$installed is not inside the prefix";; esac
wineserver -w
rm -rf "$installed_unix"
wine_plain "$root/$installer" /S "/D=$installed" || fail "the installer failed"
wineserver -w
[ -f "$installed_unix/uninstall.exe" ] || fail "the installer put no uninstall.exe in $installed"
(cd "$stage" && find . -type f) | while read -r file; do
  cmp -s "$stage/$file" "$installed_unix/$file" || fail "the installer did not install ${file#./}"
done
echo "windows: installed $(cd "$stage" && find . -type f | wc -l) files into $installed"
# The shortcut in the Start menu of all users.
programs_unix=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs' 2>/dev/null)
shortcut=$programs_unix/wImportFactVintra.lnk
[ -f "$shortcut" ] || fail "no Start-menu shortcut at $shortcut"
LC_ALL=C grep -aq 'wImportFactVintra\.exe' "$shortcut" || fail "the shortcut does not name wImportFactVintra.exe"
echo "windows: Start-menu shortcut $shortcut"
# The installed program starts, shows its main window and ends when that
# window is closed (taskkill without /F sends it WM_CLOSE).
(cd "$installed_unix" && exec env -u WINEPATH -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM wine ./wImportFactVintra.exe) &
program_pid=$!
window=
for _ in $(seq 600); do
  window=$(xdotool search --name '^fMenuImportFactVintra$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$window" ] || { kill "$program_pid" 2>/dev/null; fail "the installed program showed no main window"; }
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "windows: the installed program shows its main window (${WIDTH}x${HEIGHT})"
wine_plain taskkill /IM wImportFactVintra.exe >/dev/null 2>&1 || fail "cannot close the installed program"
wait "$program_pid" || fail "the installed program ended with status $?"
wineserver -w
# Uninstalled silently: the folder and the shortcut go.
wine_plain "$installed_unix/uninstall.exe" /S || fail "the uninstaller failed"
wineserver -w
[ ! -e "$installed_unix" ] || fail "the uninstaller left $installed_unix"
[ ! -e "$shortcut" ] || fail "the uninstaller left $shortcut"
echo "windows: uninstalled; $installed and the shortcut are gone"
echo "windows: done in $(( $(date +%s) - started )) s"
