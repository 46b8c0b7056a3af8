#!/usr/bin/env bash
# The desktop host's demo: glyphbox builds a library of the sample icons, then qrxdesk plays a user
# of an Icon Folder bound to it (open it, give a program an icon, drop a new icon file on the
# folder, delete an icon, rename the folder), and glyphbox lists the library afterwards, and
# os2icon shows the name the rename gave it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tessaly_need cmake g++ make libgtest-dev "${TESSALY_BUILD_PACKAGES[@]}"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF >/dev/null
cmake --build build/release --target glyphbox qrxdesk QRX os2icon -j"$(nproc)" >/dev/null
glyphbox="$PWD/build/release/librarian/glyphbox"
qrxdesk="$PWD/build/release/desktop/qrxdesk"
os2icon="$PWD/build/release/converter/os2icon"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp samples/icons/arrow.ico samples/icons/disk.ico samples/icons/folder.ico "$work"/
cp samples/icons/star.ico "$work"/STAR.ICO
cd "$work"

echo "\$ glyphbox samples arrow.ico disk.ico folder.ico"
"$glyphbox" samples arrow.ico disk.ico folder.ico

cat > demo.qd <<SCRIPT
# An Icon Folder bound to the library, opened: one icon object per entry.
create QRXFolder "Samples" in <WP_DESKTOP> setup "GLYPHBOXRARY=$work/samples.qrx"
open "Samples"
list "Samples"
# A program object takes the icon that is dropped on it.
create WPProgram "Editor" in <WP_DESKTOP>
drop "Editor" on "Samples/disk"
# An icon file dropped on the folder joins the library; a deleted icon object leaves it.
drop file:STAR.ICO on "Samples"
delete "Samples/arrow"
# Renaming the folder renames the library.
rename "Samples" "Demo icons"
list "Demo icons"
list <WP_DESKTOP>
SCRIPT
echo
echo "\$ qrxdesk --desktop desk demo.qd"
cat demo.qd
echo "--- output:"
"$qrxdesk" --desktop desk demo.qd

echo
echo "\$ glyphbox samples -v"
"$glyphbox" samples -v

echo
echo "\$ os2icon info samples.qrx | grep ': library '"
"$os2icon" info samples.qrx | grep ': library '
