#!/usr/bin/env bash
# Takes screenshots of every window to look at: the main window logged out and
# logged in, the login dialog, an error message box, the import window with
# the sample invoice as loaded (the supplier's layout: widths, fonts, fills,
# borders, and the marks of the cells Importa reads) and after Importa, the
# import window maximised, a price cell's tooltip, and the grid after Delete
# on a price and after undoing it. It asserts nothing; the pictures go
# to build-release/screenshots/. It runs the demo (scripts/demo.sh) under a
# virtual X server and drives it with xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-release/screenshots
mkdir -p "$out"

need=()
for tool in Xvfb:xvfb xdotool:xdotool; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool##*:}")
done
/usr/bin/convert -version >/dev/null 2>&1 || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update >/dev/null
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x900x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
home=$(mktemp -d)
# The demo server is stopped again at the end unless it was running before.
was_running=no
bash scripts/demo.sh --stop-check >/dev/null 2>&1 && was_running=yes
demo=
cleanup() {
  # demo.sh ends by exec'ing the program, so its PID is the program's.
  [ -z "$demo" ] || kill "$demo" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
  [ "$was_running" = yes ] || bash scripts/demo.sh --stop >/dev/null
}
trap cleanup EXIT

HOME=$home bash scripts/demo.sh >"$out/demo.log" 2>&1 &
demo=$!
for _ in $(seq 1 600); do
  xdotool search --name fMenuImportFactVintra >/dev/null 2>&1 && break
  sleep 1
done
sleep 1
shot() { /usr/bin/import -window root "$out/$1.png"; echo "$out/$1.png"; }
origin() { eval "$(xdotool getwindowgeometry --shell "$(xdotool search --name "$1" | head -1)")"; }

origin fMenuImportFactVintra; mx=$X; my=$Y
shot 1-main-logged-out
xdotool mousemove $((mx + 40)) $((my + 20)) click 1; sleep 1
shot 2-login-dialog
xdotool type --delay 20 'wrong'; xdotool key Tab Tab
xdotool type --delay 20 'Firma Demo SRL'; xdotool key Tab; xdotool type --delay 20 'ana'; xdotool key Return; sleep 4
shot 3-error-message
xdotool key Return; sleep 1
origin frmLogin
xdotool mousemove $((X + 200)) $((Y + 96)) click 3 click 1; xdotool key ctrl+a; xdotool type --delay 20 'ana123'
xdotool key Return; sleep 2
shot 4-main-logged-in
xdotool mousemove $((mx + 100)) $((my + 76)) click 1; sleep 1
origin fImportFactVintra
xdotool mousemove $((X + 60)) $((Y + 39)) click 1; sleep 1.5
xdotool type --delay 10 "$(pwd)/build-release/samples/factura-vintra.xlsx"; xdotool key Return; sleep 2
shot 5-import-window-loaded
xdotool mousemove $((X + 190)) $((Y + 39)) click 1; sleep 2
shot 6-import-window-imported
# Maximised, the whole invoice is in sight down to its total row.
xdotool windowsize "$(xdotool search --name fImportFactVintra | head -1)" 100% 100%; sleep 1.5
shot 7-import-window-large
# The first line's price (E26) at the window's designed layout: its tooltip
# (kind, value, format, the text Importa sends), then Delete and Ctrl+Z.
origin fImportFactVintra
xdotool mousemove $((X + 665)) $((Y + 366)); sleep 2
shot 8-import-window-tooltip
xdotool click 1; xdotool key Delete; sleep 1
shot 9-import-window-price-deleted
xdotool key ctrl+z; sleep 1
shot 10-import-window-undone
