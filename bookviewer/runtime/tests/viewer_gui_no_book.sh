#!/bin/bash
# GUI smoke test: the plain viewer (no book appended) says that it holds no
# book, opens no window, ends within seconds and leaves nothing behind.
set -u
viewer=$1
tmp=$(mktemp -d)
# The viewer runs in a session bus of its own: GTK would otherwise start one
# itself and record it under ~/.dbus, which is the desktop's file, not ours.
session=(dbus-run-session --)
command -v dbus-run-session >/dev/null || session=()
trap 'rm -rf "$tmp"' EXIT
out=$(TMPDIR=$tmp HOME=$tmp XDG_RUNTIME_DIR= BOOKVIEWER_AUTOQUIT=1 timeout 30 "${session[@]}" xvfb-run -a -n $((100 + RANDOM % 800)) "$viewer" 2>&1)
rc=$?
echo "$out"
[ $rc -eq 2 ] || { echo "FAIL: exit status $rc, expected 2"; exit 1; }
grep -q "holds no book" <<<"$out" || { echo "FAIL: no 'holds no book' message"; exit 1; }
left=$(find "$tmp" -mindepth 1 -not -path "$tmp/.cache*" -not -path "$tmp/.local*" -not -path "$tmp/.config*" | head -5)
[ -z "$left" ] || { echo "FAIL: left behind: $left"; exit 1; }
echo PASS
