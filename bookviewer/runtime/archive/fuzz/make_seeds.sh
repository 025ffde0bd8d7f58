#!/usr/bin/env bash
# Makes the seed books of archive_load_fuzz with bookpack, so the fuzzer starts from real books
# instead of guessing its way past the trailer.
# Usage: bookviewer/runtime/archive/fuzz/make_seeds.sh BOOKPACK
# The fuzz target appends its input to the 17 bytes "\x7fELF stub program",
# so each book is built on that base and stored without it.
set -euo pipefail
bookpack="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '\177ELF stub program' > "$work/base"
mkdir -p "$work/pages/sub" "$work/pages/img"
printf '<html><head><title>Start</title></head><body><a href="!!Set(\x27a\x27,1)">x</a> {[Title]}</body></html>' > "$work/pages/index.html"
printf '<p>%s</p>' "$(printf 'word %.0s' $(seq 1 60))" > "$work/pages/sub/two.htm"
printf 'Set(\x27i\x27,0)\nWhile([i]<3)\n  Set(\x27i\x27,[i]+1)\nEndWhile()\n' > "$work/pages/loop.scr"
printf 'BM\0\0\0\0\0\0\0\0' > "$work/pages/img/p.bmp"
printf 'BM%s' "$(printf 'ab%.0s' $(seq 1 40))" > "$work/splash.bmp"

make_book() {  # name, manifest text
  printf '%s\n' "$2" > "$work/$1.ini"
  "$bookpack" build "$work/$1.ini" -o "$work/$1.book" --viewer "$work/base" >/dev/null
  tail -c +18 "$work/$1.book" > "$here/seeds/archive_load_fuzz/$1"
}
make_book full '[book]
BookName = seed
Title = "Seed Book"
Root = pages
Splash = splash.bmp
StartAction = "!!Message(\"hi\")"
Compression = fast
[pages **]
[page index.html]
ExpandVariables = 1
[pages img/**]
Compressed = 0
[constant Author]
Value = "A & B"
Kind = 1'
make_book plain '[book]
BookName = plain
Root = pages
[pages **/*.htm*]
Compressed = 0'
make_book one '[book]
Root = pages
[page index.html]'
