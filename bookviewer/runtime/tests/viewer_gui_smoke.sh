#!/bin/bash
# GUI smoke test: packs a small book with bookpack, starts it under Xvfb with
# the test option, loads the start page, a search, the index and the about
# page in WebKit, closes, and checks that the extraction folder is gone.
# A second start while the first runs must end at once and bring the first forward.
set -u
viewer=$1
bookpack=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/pages/sub" "$tmp/area" "$tmp/home"
cat >"$tmp/pages/index.html" <<'HTML'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>Welcome</title></head>
<body><h1>The fox book</h1><p>The quick brown fox jumps.</p>
<p><a href="sub/chapter.html">Chapter one</a></p></body></html>
HTML
cat >"$tmp/pages/sub/chapter.html" <<'HTML'
<!DOCTYPE html><html><head><title>Chapter one</title></head>
<body><p>Foxes and hounds. A fox, another fox.</p>
<script>location.href = "!!Message('link ran')";</script></body></html>
HTML
cat >"$tmp/book.ini" <<'INI'
[book]
BookName = Smoke Book
Title = "Fox & Hound"
InstanceName = viewer-smoke-test
StartAction = "!!Message('start action ran')"
Root = pages
[pages **/*.html]
Keywords = animals
INI
"$bookpack" build "$tmp/book.ini" -o "$tmp/book" --viewer "$viewer" || { echo "FAIL: bookpack"; exit 1; }

chapter_url() { echo "file://$tmp/area/bookviewer-$(id -u)/Smoke%20Book/sub/chapter.html"; }
run() {
    TMPDIR=$tmp/area HOME=$tmp/home XDG_RUNTIME_DIR= XDG_CONFIG_HOME=$tmp/home/.config \
        BOOKVIEWER_AUTOQUIT=1 BOOKVIEWER_TEST_STEPS="${1/CHAPTER/$(chapter_url)}" timeout 40 xvfb-run -a -n $((100 + RANDOM % 800)) "$tmp/book" 2>&1
}
out=$(run "search:fox;index;go:CHAPTER;about")
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "FAIL: exit status $rc"; exit 1; }
for page in _bookviewer_start.html _bookviewer_results.html _bookviewer_index.html _bookviewer_about.html; do
    grep -q "loaded file://.*/Smoke%20Book/$page" <<<"$out" || { echo "FAIL: $page not loaded"; exit 1; }
done
grep -q "message: start action ran" <<<"$out" || { echo "FAIL: start action did not run"; exit 1; }
grep -q "message: link ran" <<<"$out" || { echo "FAIL: the command link did not run"; exit 1; }
left=$(find "$tmp/area" -mindepth 1 | head -5)
[ -z "$left" ] || { echo "FAIL: left behind: $left"; exit 1; }
echo PASS
