# Sourced by test.sh: the Debian package installed as a user installs it (apt-get, with the
# triggers of shared-mime-info, gdk-pixbuf and desktop-file-utils), then the desktop's own
# programs on real OS/2 icons, libraries, programs and Windows icons: xdg-mime, GdkPixbuf, Qt 6
# and Qt 5 programs, the thumbnailer as a file manager runs it, icoutils. The package is removed
# again at the end (unless one was installed before the run), and the MIME database forgets the
# types. One test run at a time installs it: the others wait for the lock.
#
# desktop_checks DEB RELEASE-BUILD: uses test.sh's check, passes, fails, scratch and root.

# same_pixels A B: two pictures with the same pixels, alpha included (ImageMagick).
same_pixels() {
  local differ
  differ=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$differ" = 0 ] || {
    echo "$1 and $2 differ in ${differ:-?} pixels"
    return 1
  }
}

desktop_checks() {
  local deb=$1 build=$2 work
  work=$(mktemp -d -p "$scratch")
  local os2icon=$root/$build/converter/os2icon
  local icons=$root/tests/data/os2-icons
  cp "$icons/fm2/app.ico" "$icons/fm2/stick1.ico" "$icons/lucide/Lucide.ico" \
    "$icons/sysload/cpu.ico" "$root/samples/icons/disk.ico" "$work"/
  cp "$root/tests/data/expected-libraries/mylib.qrx" "$root/tests/data/os2-programs/xworkplace-icons.dll" \
    "$work"/
  # A colour pointer: the same headers as a colour icon but for the type of both members.
  cp "$icons/fm2/stick1.ico" "$work/pointer.ptr"
  printf 'CP' | dd of="$work/pointer.ptr" conv=notrunc status=none
  printf 'CP' | dd of="$work/pointer.ptr" bs=1 seek=32 conv=notrunc status=none
  printf 'BA and CI are letters\nof this text\n' >"$work/notes.txt"
  printf 'CI: a note that starts like an icon\n' >"$work/ci-notes"
  "$os2icon" topng "$work/disk.ico" -o "$work/disk.png" >/dev/null &&
    convert "$work/disk.png" "$work/windows.ico" || {
    fails "the desktop checks' files could not be made"
    return
  }

  local lock=/var/lock/tessaly-package-check.lock installed_before=0
  exec 9>"$lock"
  flock 9
  dpkg-query -W -f='${Status}' tessaly 2>/dev/null | grep -q "install ok installed" && installed_before=1
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends "$deb" >"$logs/package-install.log" 2>&1; then
    fails "the package installs with apt-get"
    show_log "$logs/package-install.log"
    exec 9>&-
    return
  fi
  passes "the package installs with apt-get"

  check "the package's triggers refreshed the MIME, loader and applications caches" \
    installed_caches
  check "xdg-mime names OS/2 icons, pointers, libraries and programs, and still Windows icons and text" \
    mime_names "$work"
  check "GdkPixbuf opens OS/2 icons with the pixels of the member a desktop shows" \
    gdk_pixbuf_pixels "$work" "$os2icon"
  local qt
  for qt in 6 5; do
    check "a Qt $qt program opens OS/2 icons with the shown member's pixels, and every member" \
      qt_pixels "$work" "$os2icon" "$root/$build/tests/integration/qt${qt}_image_probe"
  done

  if [ "$installed_before" -eq 0 ]; then
    if DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 remove -y -qq \
      tessaly >"$logs/package-remove.log" 2>&1 &&
      [ "$(xdg-mime query filetype "$work/disk.ico")" = image/vnd.microsoft.icon ]; then
      passes "removed again, the MIME database forgets the OS/2 types"
    else
      fails "removed again, the MIME database forgets the OS/2 types"
      show_log "$logs/package-remove.log"
    fi
  else
    echo "(a tessaly package was installed before this run: it stays, now as built here)"
  fi
  exec 9>&-
}

installed_caches() {
  local loaders qt
  loaders=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)
  [ -f /usr/share/mime/image/x-os2-ico.xml ] && [ -f /usr/share/mime/application/x-qrx.xml ] || {
    echo "update-mime-database did not run on /usr/share/mime"
    return 1
  }
  [ -f "$loaders/libpixbufloader-os2ico.so" ] && grep -q '"os2-ico"' "$loaders/../loaders.cache" || {
    echo "the loader is not in $loaders or not in gdk-pixbuf's loaders.cache"
    return 1
  }
  grep -q '^application/x-qrx=.*qrxdesk.desktop' /usr/share/applications/mimeinfo.cache || {
    echo "the applications' cache does not open libraries with qrxdesk"
    return 1
  }
  for qt in 5 6; do
    [ -f "/usr/lib/$(gcc -print-multiarch)/qt$qt/plugins/imageformats/libqos2ico.so" ] || {
      echo "no Qt $qt plug-in in Qt $qt's imageformats folder"
      return 1
    }
  done
  [ -f /usr/share/thumbnailers/tessaly.thumbnailer ] && desktop-file-validate \
    /usr/share/applications/qrxdesk.desktop
}

mime_names() {
  local work=$1 file expected got status=0
  while read -r file expected; do
    got=$(xdg-mime query filetype "$work/$file")
    if [ "$got" != "$expected" ]; then
      echo "xdg-mime query filetype $file: $got, not $expected"
      status=1
    fi
  done <<NAMES
app.ico image/x-os2-graphics
Lucide.ico image/x-os2-graphics
disk.ico image/x-os2-graphics
stick1.ico image/x-os2-ico
pointer.ptr image/x-ibm-pointer
mylib.qrx application/x-qrx
xworkplace-icons.dll application/x-os2-executable
windows.ico image/vnd.microsoft.icon
notes.txt text/plain
ci-notes text/plain
NAMES
  return $status
}

gdk_pixbuf_pixels() {
  local work=$1 os2icon=$2 icon
  for icon in app stick1 Lucide cpu pointer; do
    local file=$work/$icon.ico
    [ "$icon" = pointer ] && file=$work/pointer.ptr
    "$os2icon" topng "$file" -o "$work/$icon.shown.png" >/dev/null || return 1
    # Both pictures read by GdkPixbuf: the icon through our loader, the PNG through its own.
    /usr/bin/python3 - "$file" "$work/$icon.shown.png" <<'PYTHON' || return 1
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
icon = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
png = GdkPixbuf.Pixbuf.new_from_file(sys.argv[2])
if not icon.get_has_alpha() or (icon.get_width(), icon.get_height()) != (png.get_width(), png.get_height()) \
        or icon.get_pixels() != png.get_pixels():
    sys.exit(sys.argv[1] + ": GdkPixbuf's picture is not the shown member's")
PYTHON
  done
}

qt_pixels() {
  local work=$1 os2icon=$2 probe=$3 icon members
  for icon in app stick1 Lucide cpu; do
    "$probe" "$work/$icon.ico" "$work/$icon.qt.png" >"$work/$icon.qt.out" 2>&1 || {
      cat "$work/$icon.qt.out"
      return 1
    }
    "$os2icon" topng "$work/$icon.ico" -o "$work/$icon.shown.png" >/dev/null || return 1
    same_pixels "$work/$icon.shown.png" "$work/$icon.qt.png" || return 1
    # Every member, as os2icon info counts them, and QImage opening the file by its name.
    members=$("$os2icon" info "$work/$icon.ico" | grep -c '^  member ')
    grep -qx "images $members" "$work/$icon.qt.out" && grep -qx "by name: 32x32" "$work/$icon.qt.out" || {
      echo "$icon.ico has $members members; the Qt program printed:"
      cat "$work/$icon.qt.out"
      return 1
    }
  done
}
