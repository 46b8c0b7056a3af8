#!/usr/bin/env bash
# Installs what building and testing Tessaly needs, only where it is missing.
# Sourced by the quick-start scripts; runs as root on a fresh Debian machine.
set -euo pipefail

# What configuring the whole tree needs beyond a compiler and CMake: os2icon's libraries (PNG,
# fonts and their finder, text layout in any script, the colour quantiser, ZIP archives and
# deflate) and the fonts it draws names with (DejaVu Sans, and WenQuanYi Micro Hei for Chinese,
# Japanese and Korean), Qt 6
# Widgets with its window system plugins for qrxdesk --gui, and for the desktop's plug-ins
# gdk-pixbuf and Qt 5 (Qt 6's image plug-in uses the Qt 6 above).
TESSALY_BUILD_PACKAGES=(libpng-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  libfribidi-dev pkg-config fonts-dejavu-core fonts-wqy-microhei
  libimagequant-dev libzip-dev zlib1g-dev qt6-base-dev qt6-qpa-plugins libgdk-pixbuf-2.0-dev
  qtbase5-dev)
# The desktop's own programs that the test run checks the installed package with: the MIME
# database, xdg-mime (with the reader of the database it uses outside a desktop session) and
# GIO's gio, the applications' cache, GdkPixbuf from Python, and icoutils.
TESSALY_DESKTOP_CHECK_PACKAGES=(shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
  desktop-file-utils python3-gi gir1.2-gdkpixbuf-2.0 icoutils)

tessaly_need() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # Another apt-get (an unattended upgrade, a second build) may hold the package lock for a
    # while: wait for it rather than fail.
    local wait=(-o DPkg::Lock::Timeout=900)
    $sudo apt-get "${wait[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait[@]}" install -y -qq "${missing[@]}" >/dev/null
  fi
}
