#!/usr/bin/env bash
# Installing from the build and the Debian package, checked from outside:
#  1. a stripped install into a temporary prefix: the programs are there and
#     stripped, and a new data folder is seeded from the installed share folder;
#  2. the package made by CPack from the same install rules: its control fields
#     and file owners, then unpacked into a scratch root, where the programs run,
#     bookpack makes a one-page book from the installed viewer (under 2 MB), the
#     desktop entry and metainfo validate, the icons have their sizes and every
#     manual page renders without warnings; lintian finds no errors.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
programs=(verbamill verbamill-cli bookviewer bookpack bookscript)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# A program file with no symbol table and no debug sections.
stripped() {
  ! readelf -S -W "$1" | grep -qE ' \.(symtab|debug_info) '
}

echo "== cmake --install --strip into a temporary prefix"
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "$p is not installed into bin/"
  stripped "$prefix/bin/$p" || fail "installed $p is not stripped"
done
data=$prefix/share/verbamill
for f in SETTINGS.INI templates/classic.htm Help/Verbamill_Help.htm sample/article.txt sample/SETTINGS.INI; do
  [ -f "$data/$f" ] || fail "share/verbamill/$f is not installed"
done
# A first run seeds the user's data folder from the installed copy (marked
# here, so that a copy from the source tree would be told apart).
echo "; installed copy" >>"$data/SETTINGS.INI"
home=$tmp/home
mkdir -p "$home"
env -u VERBAMILL_APP_DIR -u XDG_DATA_HOME HOME="$home" "$prefix/bin/verbamill-cli" words list >/dev/null ||
  fail "installed verbamill-cli cannot start on a new data folder"
grep -q '^; installed copy' "$home/.local/share/verbamill/SETTINGS.INI" ||
  fail "the new data folder was not seeded from share/verbamill"
[ -f "$home/.local/share/verbamill/templates/classic.htm" ] || fail "templates were not seeded"

echo "== cpack -G DEB"
cpack -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
debs=("$tmp"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = verbamill ] || fail "package name '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "package version '$(field Version)', project $version"
field Depends | grep -q 'libwxgtk-webview3.2' || fail "Depends lacks the web view library: $(field Depends)"
field Depends | grep -q 'libc6' || fail "Depends lacks libc6: $(field Depends)"
[ "$(field Recommends)" = mythes-en-us ] || fail "Recommends '$(field Recommends)'"
owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[ -z "$owners" ] || fail "files not owned by root: $owners"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
for p in "${programs[@]}"; do
  stripped "$usr/bin/$p" || fail "packaged $p is not stripped"
done

echo "== the programs run from the unpacked package"
"$usr/bin/verbamill-cli" --help | grep -q 'Usage:' || fail "verbamill-cli --help"
"$usr/bin/bookscript" --help | grep -q 'usage: bookscript' || fail "bookscript --help"
"$usr/bin/bookscript" --action "!!Message('packaged')" </dev/null | grep -q packaged ||
  fail "bookscript does not run an action"
mkdir -p "$tmp/book/pages"
printf '<html><head><title>One page</title></head><body><p>Only page.</p></body></html>\n' \
  >"$tmp/book/pages/index.html"
cat >"$tmp/book/book.txt" <<'MANIFEST'
[book]
BookName = packagetest
Title = "One page"
Root = pages
[page index.html]
PageTitle = Start
MANIFEST
# No --viewer: bookpack takes the viewer installed beside it.
"$usr/bin/bookpack" build "$tmp/book/book.txt" -o "$tmp/book/onepage" >/dev/null ||
  fail "bookpack build with the installed viewer"
viewer_size=$(stat -c %s "$usr/bin/bookviewer")
cmp -s -n "$viewer_size" "$usr/bin/bookviewer" "$tmp/book/onepage" ||
  fail "the book does not start with the installed viewer"
book_size=$(stat -c %s "$tmp/book/onepage")
echo "one-page book: $book_size bytes (viewer $viewer_size bytes)"
[ "$book_size" -lt $((2 * 1024 * 1024)) ] || fail "the one-page book is $book_size bytes, not under 2 MB"
"$usr/bin/bookpack" list "$tmp/book/onepage" >"$tmp/list.txt" || fail "bookpack list"
grep -q '^\[page "\?index.html"\?\]' "$tmp/list.txt" || { cat "$tmp/list.txt"; fail "bookpack list shows no index.html"; }
grep -q '^# pages: 1$' "$tmp/list.txt" || fail "bookpack list does not show one page"

echo "== desktop entry, metainfo, icons"
desktop=$usr/share/applications/verbamill.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
grep -q '^Exec=verbamill %f$' "$desktop" || fail "desktop entry Exec"
metainfo=("$usr"/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] || fail "metainfo files: ${metainfo[*]}"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate ${metainfo[0]}"
for icon in verbamill bookviewer; do
  [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable $icon icon"
  for size in 16 22 24 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    file "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
  done
done

echo "== manual pages"
for p in "${programs[@]}"; do
  page=$usr/share/man/man1/$p.1.gz
  [ -f "$page" ] || fail "no manual page for $p"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$tmp/man.err") || fail "man -l $page"
  [ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "man -l $page warns"; }
  grep -A1 '^NAME' <<<"$text" | grep -q "^ *$p  *- " || fail "$p.1 does not start by naming $p"
done

echo "== lintian"
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 || true
  cat "$tmp/lintian.txt"
  ! grep -q '^E: ' "$tmp/lintian.txt" || fail "lintian reports errors"
else
  echo "lintian is not installed: skipped"
fi
echo PASS
