#!/usr/bin/env bash
# Pictures of the graphical desktop for the README: qrxdesk --gui on a virtual X display (Xvfb,
# with the Openbox window manager for the window frames) shows an Icon Folder holding the sample
# icons, the folder's popup menu, its "Library" settings page and the product information dialog;
# ImageMagick's import takes each picture.
#
#   bash scripts/gui-screenshots.sh [OUTDIR]     (docs/ unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tessaly_need cmake g++ make "${TESSALY_BUILD_PACKAGES[@]}" xvfb xdotool imagemagick openbox

out=$(realpath -m "${1:-docs}")
mkdir -p "$out"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target glyphbox qrxdesk QRX -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp samples/icons/*.ico "$work"/
glyphbox="$PWD/build/release/librarian/glyphbox"
(cd "$work" && "$glyphbox" samples *.ico >/dev/null)

cat > "$work/folder.qd" <<SCRIPT
create QRXFolder "Sample icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=$work/samples.qrx"
create WPProgram "Icon editor" in <WP_DESKTOP>
open "Sample icons"
SCRIPT
printf 'open "Sample icons"\n' >"$work/open.qd"
printf 'open "Sample icons" settings\n' >"$work/settings.qd"

export QRXDESK="$PWD/build/release/desktop/qrxdesk" WORK="$work" OUT="$out"
xvfb-run -a -s "-screen 0 960x640x24" bash -s <<'SCENES'
set -euo pipefail
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

# qrxdesk --gui with a script, until the window called $2 is on the screen.
start() {
  "$QRXDESK" --gui --desktop "$WORK/desk" "$WORK/$1" >"$WORK/qrxdesk.out" 2>"$WORK/qrxdesk.err" &
  desk=$!
  xdotool search --sync --onlyvisible --name "$2" >/dev/null
  sleep 1.5
}
finish() {
  kill -TERM "$desk"
  wait "$desk"
}
# The screen, trimmed to the windows on it.
shoot() {
  import -window root "$WORK/screen.png"
  convert "$WORK/screen.png" -trim +repage "$OUT/$1"
}
# The popup menu of the folder window's background.
popup() {
  eval "$(xdotool search --onlyvisible --name "Sample icons - Icon View" getwindowgeometry --shell)"
  xdotool mousemove $((X + WIDTH - 250)) $((Y + HEIGHT - 200)) click 3
  sleep 0.5
}

start folder.qd "Sample icons - Icon View"
shoot qrxdesk-icon-folder.png
finish

start open.qd "Sample icons - Icon View"
popup
xdotool key Down Right
sleep 0.5
shoot qrxdesk-popup-menu.png
xdotool key Escape Escape
finish

start settings.qd "Sample icons - Settings"
shoot qrxdesk-library-page.png
finish

start open.qd "Sample icons - Icon View"
popup
xdotool key h p
xdotool search --sync --onlyvisible --name "Product Information" >/dev/null
sleep 1
shoot qrxdesk-product-information.png
xdotool key Escape
finish
kill "$wm"
wait "$wm" || true
SCENES
ls "$out"/qrxdesk-*.png
