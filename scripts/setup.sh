#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang clang-format clang-tidy libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libgtk-3-dev
  libcurl4-openssl-dev libgumbo-dev libmythes-dev mythes-en-us
  libhunspell-dev hunspell hunspell-en-us hunspell-en-gb wordnet-base
  mythes-de mythes-fr hunspell-de-de hunspell-fr
  libcli11-dev zlib1g-dev libsqlite3-dev libxml2-dev libxxhash-dev
  libzip-dev libchm-dev fp-utils python3-doc
  xvfb xauth openbox x11-utils xdotool imagemagick
  dbus dbus-x11 at-spi2-core python3-pyatspi python3-gi gir1.2-gtk-3.0
  help2man librsvg2-bin desktop-file-utils appstream lintian man-db file binutils dpkg-dev
  mariadb-server
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
