#!/usr/bin/env bash
# Pictures of OS/2 icons on the Linux desktop for the README, taken from the Debian package as a
# user installs it: PCManFM showing a folder of real OS/2 icons, a library and an OS/2 DLL as their
# pictures (through the gdk-pixbuf loader and the thumbnailer), and Eye of GNOME showing one icon
# and the Windows icon os2icon toico makes of it.
# Everything runs on a virtual X display (Xvfb, with Openbox); ImageMagick's import takes the
# pictures. The package is removed again at the end, unless one was installed before.
#
#   bash scripts/desktop-screenshots.sh [OUTDIR]     (docs/ unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tessaly_need cmake g++ make dpkg-dev "${TESSALY_BUILD_PACKAGES[@]}" xvfb xdotool imagemagick \
  openbox pcmanfm eog

out=$(realpath -m "${1:-docs}")
mkdir -p "$out"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=ON >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
work=$(mktemp -d)
(cd build/release && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(find "$work/package" -maxdepth 1 -name '*.deb' | head -n 1)

# Installed and removed as the test run's checks do it (one run at a time, never over a package
# a person installed).
. scripts/desktop-checks.sh
cleanup() {
  remove_checked_package || true
  rm -rf "$work"
}
trap cleanup EXIT
install_checked_package "$deb" "$work/package-install.log" || {
  cat "$work/package-install.log" 2>/dev/null
  exit 1
}

# The folder a person keeps their icons in: real icons of OS/2 programs, a library, a DLL.
icons="$work/OS2 icons"
mkdir -p "$icons"
for icon in fm2/app.ico fm2/cdrom.ico fm2/dir.ico fm2/drive.ico fm2/floppy.ico fm2/editor.ico \
  fm2/skull0.ico fm2/stick1.ico lucide/Lucide.ico gbmv2/gbmv.ico sysload/cpu.ico \
  sysload/audiocd.ico sysload/led-green.ico sysload/slfld.ico; do
  cp "tests/data/os2-icons/$icon" "$icons"/
done
cp tests/data/expected-libraries/packed.qrx "$icons/samples.qrx"
cp tests/data/os2-programs/xworkplace-icons.dll "$icons"/

export WORK="$work" ICONS="$icons" OUT="$out"
# A home of its own: no thumbnails from an earlier run, no settings of the person's.
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME/pcmanfm/default"
# Icon view with large thumbnails, for every file of the folder.
cat >"$XDG_CONFIG_HOME/pcmanfm/default/pcmanfm.conf" <<'CONF'
[config]
show_thumbnail=1
thumbnail_local=1
thumbnail_max=2048

[ui]
view_mode=icon
show_hidden=0
big_icon_size=96
thumbnail_size=96
win_width=760
win_height=520
CONF
xvfb-run -a -n "${TESSALY_SCREENSHOT_DISPLAY:-99}" -s "-screen 0 1024x700x24" bash -s <<'SCENES'
set -euo pipefail
openbox >/dev/null 2>&1 &
sleep 1
shoot() {
  import -window root "$WORK/screen.png"
  convert "$WORK/screen.png" -trim +repage "$OUT/$1"
}

pcmanfm --no-desktop "$ICONS" >/dev/null 2>&1 &
fm=$!
xdotool search --sync --onlyvisible --name "OS2 icons" >/dev/null
sleep 4  # the thumbnails are made in the background
shoot desktop-file-manager.png
kill "$fm"
wait "$fm" 2>/dev/null || true

# An icon in Eye of GNOME, zoomed in as a person looks at a 32-pixel picture (each pixel a
# square): view FILE TITLE PICTURE.
view() {
  eog --new-instance "$1" >/dev/null 2>&1 &
  local viewer=$! window
  window=$(xdotool search --sync --onlyvisible --name "$2" | head -n 1)
  xdotool windowsize "$window" 560 420
  sleep 1
  xdotool windowactivate --sync "$window"
  for _ in 1 2 3 4; do
    xdotool key ctrl+plus
    sleep 0.3
  done
  sleep 1
  shoot "$3"
  kill "$viewer"
  wait "$viewer" 2>/dev/null || true
}

view "$ICONS/Lucide.ico" Lucide desktop-image-viewer.png
# The Windows icon os2icon toico makes of it, in the same viewer (gdk-pixbuf's own reader of
# Windows icons), as a Windows program would take it.
os2icon toico "$ICONS/Lucide.ico" -o "$WORK/Lucide-windows.ico" >/dev/null
view "$WORK/Lucide-windows.ico" Lucide-windows desktop-windows-icon.png
SCENES
echo "pictures in $out: desktop-file-manager.png desktop-image-viewer.png desktop-windows-icon.png"
