# Sourced by test.sh: the Debian package installed as a user installs it (apt-get, with the
# triggers of shared-mime-info, gdk-pixbuf and desktop-file-utils), then the desktop's own
# programs on real OS/2 icons, libraries, programs and Windows icons: xdg-mime, GdkPixbuf, Qt 6
# and Qt 5 programs, the thumbnailer as a file manager runs it, icoutils. The package is removed
# again at the end, also when the run stops half-way (test.sh's exit calls
# remove_checked_package), and the MIME database forgets the types. One run at a time installs
# it: the others wait for the lock.
#
# desktop_checks DEB RELEASE-BUILD: uses test.sh's check, passes, fails, scratch and root.

# A mark that a check run installed the package: a run that was killed before it could remove
# it (out of time, say) leaves the mark, and the next run replaces and removes that package. A
# tessaly package installed otherwise, by a person, is never replaced or removed.
checked_package_mark=/var/lib/tessaly-package-check.installed
checked_package_installed=0
checked_package_sudo=""
[ "$(id -u)" -eq 0 ] || checked_package_sudo="sudo"

# install_checked_package DEB LOG: takes the lock (until remove_checked_package) and installs
# DEB with apt-get. Status 2 (and a line that says why) when a package installed otherwise is
# there, 1 when apt-get failed (its output in LOG).
install_checked_package() {
  local deb=$1 log=$2
  exec 9>/var/lock/tessaly-package-check.lock
  flock 9
  if dpkg-query -W -f='${Status}' tessaly 2>/dev/null | grep -q "install ok installed" &&
    [ ! -e "$checked_package_mark" ]; then
    echo "a tessaly package that no check run installed is on this machine; it stays as it is" \
      "(apt-get purge tessaly, then run again)"
    exec 9>&-
    return 2
  fi
  $checked_package_sudo touch "$checked_package_mark"
  checked_package_installed=1
  DEBIAN_FRONTEND=noninteractive $checked_package_sudo apt-get -o DPkg::Lock::Timeout=900 \
    install -y -qq --no-install-recommends "$deb" >"$log" 2>&1
}

# remove_checked_package [LOG]: purges the package this run installed, if it did, and gives the
# lock back.
remove_checked_package() {
  [ "$checked_package_installed" -eq 1 ] || return 0
  checked_package_installed=0
  DEBIAN_FRONTEND=noninteractive $checked_package_sudo apt-get -o DPkg::Lock::Timeout=900 \
    purge -y -qq tessaly >"${1:-/dev/null}" 2>&1 && $checked_package_sudo rm -f "$checked_package_mark"
  local status=$?
  exec 9>&-
  return $status
}

# same_pixels A B: two pictures of the same size with the same pixels, alpha included, as
# ImageMagick reads them; transparent pixels are alike whatever colour they carry.
same_pixels() {
  /usr/bin/python3 - "$1" "$2" <<'PYTHON'
import subprocess
import sys
def shown(path):
    size = subprocess.run(["identify", "-format", "%wx%h", path], capture_output=True,
                          check=True).stdout
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                         check=True).stdout
    return size, [raw[i:i + 4] if raw[i + 3] else b"\0\0\0\0" for i in range(0, len(raw), 4)]
(size_a, a), (size_b, b) = shown(sys.argv[1]), shown(sys.argv[2])
if size_a != size_b or a != b:
    differ = sum(1 for p, q in zip(a, b) if p != q)
    sys.exit(f"{sys.argv[1]} ({size_a.decode()}) and {sys.argv[2]} ({size_b.decode()}) differ in "
             f"{differ} pixels")
PYTHON
}

desktop_checks() {
  local deb=$1 build=$2 work
  work=$(mktemp -d -p "$scratch")
  local os2icon=$root/$build/converter/os2icon
  local icons=$root/tests/data/os2-icons
  cp "$icons/fm2/app.ico" "$icons/fm2/dir.ico" "$icons/fm2/stick1.ico" "$icons/lucide/Lucide.ico" \
    "$icons/sysload/cpu.ico" "$root/samples/icons/disk.ico" "$work"/
  cp "$root/tests/data/expected-libraries/mylib.qrx" "$root/tests/data/expected-libraries/packed.qrx" \
    "$root/tests/data/os2-programs/xworkplace-icons.dll" "$work"/
  # A colour pointer: the same headers as a colour icon but for the type of both members.
  cp "$icons/fm2/stick1.ico" "$work/pointer.ptr"
  printf 'CP' | dd of="$work/pointer.ptr" conv=notrunc status=none
  printf 'CP' | dd of="$work/pointer.ptr" bs=1 seek=32 conv=notrunc status=none
  # An OS/2 module under a program's name and under none (what "*.dll" is depends on the
  # machine: PCManFM's libfm names every DLL a shared library), and a DOS program: "MZ" and its
  # header, no OS/2 header behind it.
  cp "$work/xworkplace-icons.dll" "$work/os2-program.exe"
  cp "$work/xworkplace-icons.dll" "$work/os2-module"
  { printf 'MZ'; head -c 126 /dev/zero; } >"$work/dos.exe"
  cp "$work/dos.exe" "$work/windows.dll"
  printf 'BA and CI are letters\nof this text\n' >"$work/notes.txt"
  printf 'CI: a note that starts like an icon\n' >"$work/ci-notes"
  "$os2icon" topng "$work/disk.ico" -o "$work/disk.png" >/dev/null &&
    convert "$work/disk.png" "$work/windows.ico" || {
    fails "the desktop checks' files could not be made"
    return
  }

  install_checked_package "$deb" "$logs/package-install.log"
  case $? in
  0) ;;
  2)
    fails "the package installs with apt-get"
    return
    ;;
  *)
    fails "the package installs with apt-get"
    show_log "$logs/package-install.log"
    remove_checked_package
    return
    ;;
  esac
  passes "the package installs with apt-get"

  check "the package's triggers refreshed the MIME, loader and applications caches" \
    installed_caches
  check "xdg-mime, GIO and Qt name OS/2 icons, pointers, libraries and programs, and still Windows icons and text" \
    mime_names "$work" "$root/$build/tests/integration/qt6_image_probe"
  check "GdkPixbuf opens OS/2 icons with the pixels of the member a desktop shows" \
    gdk_pixbuf_pixels "$work" "$os2icon"
  local qt
  for qt in 6 5; do
    check "a Qt $qt program opens OS/2 icons with the shown member's pixels, and every member" \
      qt_pixels "$work" "$os2icon" "$root/$build/tests/integration/qt${qt}_image_probe"
  done

  check "the thumbnailer's command line, run as a file manager runs it, draws icons, libraries and programs" \
    thumbnailer_runs "$work"
  check "toico's Windows icons are read by icotool, Qt 6, Qt 5 and GdkPixbuf with the members' pixels" \
    windows_icon_readers "$work" "$root/$build/tests/integration"

  if remove_checked_package "$logs/package-remove.log" &&
    [ "$(xdg-mime query filetype "$work/disk.ico")" = image/vnd.microsoft.icon ]; then
    passes "removed again, the MIME database forgets the OS/2 types"
  else
    fails "removed again, the MIME database forgets the OS/2 types"
    show_log "$logs/package-remove.log"
  fi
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

# mime_names WORK QT-PROBE: xdg-mime (the mimetype tool, magic of priority 80 first), GIO and Qt
# (which take a single glob match without reading the file) name every file alike. A type after
# "!" is one that no client may give: what a Windows DLL is named depends on the machine (PCManFM's
# libfm makes every *.dll a shared library), but never an OS/2 program.
mime_names() {
  local work=$1 probe=$2 file expected got gio qt status=0
  while read -r file expected; do
    got=$(xdg-mime query filetype "$work/$file")
    gio=$(gio info -a standard::content-type "$work/$file" | sed -n 's/^ *standard::content-type: //p')
    qt=$("$probe" "$work/$file" 2>/dev/null | sed -n 's/^mime //p')
    if [[ $expected == !* ]]; then
      if [ "$got" = "${expected#!}" ] || [ "$gio" = "${expected#!}" ] || [ "$qt" = "${expected#!}" ]; then
        echo "$file: xdg-mime $got, GIO $gio, Qt $qt; one of them ${expected#!}"
        status=1
      fi
    elif [ "$got" != "$expected" ] || [ "$gio" != "$expected" ] || [ "$qt" != "$expected" ]; then
      echo "$file: xdg-mime $got, GIO $gio, Qt $qt; not $expected"
      status=1
    fi
  done <<NAMES
app.ico image/x-os2-graphics
Lucide.ico image/x-os2-graphics
disk.ico image/x-os2-graphics
stick1.ico image/x-os2-ico
pointer.ptr image/x-ibm-pointer
mylib.qrx application/x-qrx
os2-program.exe application/x-os2-executable
os2-module application/x-os2-executable
xworkplace-icons.dll application/x-os2-executable
windows.dll !application/x-os2-executable
windows.ico image/vnd.microsoft.icon
dos.exe application/x-ms-dos-executable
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

# The Exec line of the installed .thumbnailer file with its codes filled in, split into words and
# run without a shell, as file managers (tumbler, Nautilus' thumbnailer) do. As tumbler does, the
# output file is made first and read through the descriptor kept open on it; the input's name has
# blanks, quotes and letters beyond ASCII.
thumbnailer_runs() {
  local work=$1 entry=/usr/share/thumbnailers/tessaly.thumbnailer exec types file
  exec=$(sed -n 's/^Exec=//p' "$entry")
  types=$(sed -n 's/^MimeType=//p' "$entry")
  command -v "$(sed -n 's/^TryExec=//p' "$entry")" >/dev/null || {
    echo "the thumbnailer's TryExec is not on PATH"
    return 1
  }
  cp "$work/packed.qrx" "$work/Bob's \"OS2\" icônes.qrx"
  for file in app.ico stick1.ico pointer.ptr "Bob's \"OS2\" icônes.qrx" xworkplace-icons.dll; do
    # The file manager picks the thumbnailer by the file's type.
    [[ ";$types" == *";$(xdg-mime query filetype "$work/$file");"* ]] || {
      echo "$file: its type is not among the thumbnailer's ($types)"
      return 1
    }
    local out=$work/$file.thumbnail.png words=() word
    read -r -a words <<<"$exec"
    for word in "${!words[@]}"; do
      case ${words[$word]} in
      %i) words[$word]=$work/$file ;;
      %u) words[$word]=file://$work/$file ;;
      %o) words[$word]=$out ;;
      %s) words[$word]=128 ;;
      esac
    done
    local held
    : >"$out"
    exec {held}<"$out"
    "${words[@]}" || return 1
    cat "/dev/fd/$held" >"$out.read"
    exec {held}<&-
    pngcheck -q "$out.read" >/dev/null || {
      echo "$file: no PNG in the output file the thumbnailer was given"
      return 1
    }
    local size
    size=$(identify -format '%w %h' "$out.read")
    read -r w h <<<"$size"
    [ "$w" -le 128 ] && [ "$h" -le 128 ] && [ "$w" -ge 64 ] || {
      echo "$file: a thumbnail of $size for 128"
      return 1
    }
  done
}

windows_icon_readers() {
  local work=$1 probes=$2 qt
  /usr/bin/os2icon toico "$work/app.ico" -o "$work/app-win.ico" >/dev/null || return 1
  [ "$(xdg-mime query filetype "$work/app-win.ico")" = image/vnd.microsoft.icon ] || return 1
  # One entry per size of the OS/2 icon (16, 20, 32, 40), and icotool takes each out as it was.
  [ "$(icotool -l "$work/app-win.ico" | grep -o -- '--width=[0-9]*' | tr '\n' ' ')" = \
    "--width=16 --width=20 --width=32 --width=40 " ] || {
    icotool -l "$work/app-win.ico"
    return 1
  }
  local side
  for side in 16 32 40; do
    /usr/bin/os2icon topng "$work/app.ico" --size "$side" -o "$work/app-$side.png" >/dev/null &&
      icotool -x -w "$side" "$work/app-win.ico" -o "$work/app-win-$side.png" &&
      same_pixels "$work/app-$side.png" "$work/app-win-$side.png" || return 1
  done
  # Qt's own reader of Windows icons: entry 2 is the 32-pixel one, of 256 colours in app.ico and
  # of true colour in dir.ico (whose transparent pixels Qt takes from the alpha alone).
  /usr/bin/os2icon toico "$work/dir.ico" -o "$work/dir-win.ico" >/dev/null &&
    /usr/bin/os2icon topng "$work/dir.ico" --size 32 -o "$work/dir-32.png" >/dev/null || return 1
  for qt in 6 5; do
    "$probes/qt${qt}_image_probe" "$work/app-win.ico" "$work/app-win-qt$qt.png" 2 >/dev/null &&
      same_pixels "$work/app-32.png" "$work/app-win-qt$qt.png" &&
      "$probes/qt${qt}_image_probe" "$work/dir-win.ico" "$work/dir-win-qt$qt.png" 2 >/dev/null &&
      same_pixels "$work/dir-32.png" "$work/dir-win-qt$qt.png" || return 1
  done
  # gdk-pixbuf's reader of Windows icons takes the largest entry.
  /usr/bin/python3 - "$work/app-win.ico" "$work/app-40.png" <<'PYTHON'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
def shown(pixbuf):
    """The RGBA pixels, transparent ones all alike whatever colour they carry."""
    p = pixbuf.get_pixels()
    return [p[i:i + 4] if p[i + 3] else b"\0\0\0\0" for i in range(0, len(p), 4)]
icon = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
png = GdkPixbuf.Pixbuf.new_from_file(sys.argv[2])
if (icon.get_width(), icon.get_height(), icon.get_rowstride()) != (40, 40, png.get_rowstride()) \
        or shown(icon) != shown(png):
    sys.exit("GdkPixbuf's picture of the Windows icon is not the 40-pixel member's")
PYTHON
}
