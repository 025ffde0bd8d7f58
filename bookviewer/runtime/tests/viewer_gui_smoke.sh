#!/bin/bash
# GUI smoke test: packs a small book with bookpack, starts it under Xvfb with
# the test option, loads the start page, a search, the index and the about
# page in WebKit, closes, and checks that the extraction folder is gone.
# Then: a search result opens with its words highlighted and F3 moves to the
# next hit; the index filter ignores case and accents; a second start with
# --page hands the page to the running viewer and ends; the next start
# returns to the page shown last.
set -u
viewer=$1
bookpack=$2
tmp=$(mktemp -d)
# A session bus of the test's own (see viewer_gui_no_book.sh).
session=(dbus-run-session --)
command -v dbus-run-session >/dev/null || session=()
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
cat >"$tmp/pages/sub/cafe.html" <<'HTML'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>Café au lait</title></head>
<body><p>Milk and coffee.</p></body></html>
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

# The book's folder is named by the book and its instance (name and FNV-1a hash).
key=$(python3 -c 'import sys
h = 1469598103934665603
for b in sys.argv[1].encode(): h = ((h ^ b) * 1099511628211) % 2**64
print("%s-%016x" % (sys.argv[1], h))' viewer-smoke-test)
chapter_url() { echo "file://$tmp/area/bookviewer-$(id -u)/Smoke%20Book-$key/sub/chapter.html"; }
run() {
    TMPDIR=$tmp/area HOME=$tmp/home XDG_RUNTIME_DIR= XDG_CONFIG_HOME=$tmp/home/.config \
        BOOKVIEWER_AUTOQUIT=1 BOOKVIEWER_TEST_STEPS="${1/CHAPTER/$(chapter_url)}" timeout 40 "${session[@]}" xvfb-run -a -n $((100 + RANDOM % 800)) "$tmp/book" "${@:2}" 2>&1
}
out=$(run "search:fox;index;go:CHAPTER;pause;about")
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "FAIL: exit status $rc"; exit 1; }
for page in _bookviewer_start.html _bookviewer_results.html _bookviewer_index.html _bookviewer_about.html; do
    grep -q "loaded file://.*/Smoke%20Book-$key/$page" <<<"$out" || { echo "FAIL: $page not loaded"; exit 1; }
done
grep -q "message: start action ran" <<<"$out" || { echo "FAIL: start action did not run"; exit 1; }
grep -q "message: link ran" <<<"$out" || { echo "FAIL: the command link did not run"; exit 1; }
left=$(find "$tmp/area" -mindepth 1 | head -5)
[ -z "$left" ] || { echo "FAIL: left behind: $left"; exit 1; }

# Highlighting, the index filter and the --page hand-over. The first viewer
# waits after the filter until the second start hands it the chapter.
log=$tmp/first.log
run "search:fox;follow:1;nexthit;index;filter:CAFE;wait" >"$log" &
first=$!
for _ in $(seq 1 100); do grep -q "page says filter:" "$log" && break; sleep 0.1; done
second=$(run "" --page sub/chapter.html)
rc2=$?
wait $first
rc1=$?
cat "$log"
echo "$second"
[ $rc1 -eq 0 ] && [ $rc2 -eq 0 ] || { echo "FAIL: exit status $rc1 / $rc2"; exit 1; }
grep -q "page says hits:1:[3-9]" "$log" || { echo "FAIL: the result opened without highlighted hits"; exit 1; }
grep -q "page says hits:2:[3-9]" "$log" || { echo "FAIL: next hit did not move"; exit 1; }
grep -q "page says filter:1$" "$log" || { echo "FAIL: the index filter did not narrow to the accented title"; exit 1; }
[ "$(grep -c 'loaded .*sub/chapter.html' "$log")" -ge 2 ] || { echo "FAIL: the second start did not hand over the page"; exit 1; }
grep -q "loaded" <<<"$second" && { echo "FAIL: the second start opened a window"; exit 1; }

# The next start returns to the page shown last (the handed-over chapter).
third=$(run "")
echo "$third"
grep -q "loaded .*sub/chapter.html" <<<"$third" || { echo "FAIL: the last page was not restored"; exit 1; }
grep -q "^LastPage=sub/chapter.html" "$tmp/home/.config/bookviewer/bookviewer.ini" || { echo "FAIL: memory not written"; exit 1; }
# SIGTERM and SIGINT: the viewer removes what it wrote and ends by the signal.
# A viewer killed outright leaves its folder behind; the next start of the
# book finds the folder's lock free and leaves nothing of it at exit.
viewer_pid() {  # the viewer of this test's book (its own command line, nothing else)
    for _ in $(seq 1 100); do
        p=$(pgrep -n -x -f "$tmp/book") && { echo "$p"; return 0; }
        sleep 0.1
    done
    return 1
}
for sig in TERM INT KILL; do
    log=$tmp/$sig.log
    run "search:fox;wait" >"$log" &
    runner=$!
    for _ in $(seq 1 150); do grep -q "loaded .*_bookviewer_results.html" "$log" && break; sleep 0.1; done
    pid=$(viewer_pid) || { cat "$log"; echo "FAIL: no viewer to send SIG$sig"; exit 1; }
    kill -s "$sig" "$pid"
    wait $runner
    cat "$log"
    folder=$(find "$tmp/area" -mindepth 2 -maxdepth 2 -name "Smoke Book-*" -type d)
    if [ "$sig" = KILL ]; then
        [ -n "$folder" ] || { echo "FAIL: no folder left by kill -9 to clean"; exit 1; }
        out=$(run "")
        echo "$out"
    fi
    # (After a kill the user's folder itself was not made by the last viewer, so it stays.)
    depth=1; [ "$sig" = KILL ] && depth=2
    left=$(find "$tmp/area" -mindepth $depth | head -5)
    [ -z "$left" ] || { echo "FAIL: left behind after SIG$sig: $left"; exit 1; }
done
# A start action that loops forever: the window goes on responding (the test
# steps run), the reader is asked whether to stop the script, and the test
# option's answer (the default, Yes) stops it.
mkdir -p "$tmp/loop"
cp "$tmp/pages/index.html" "$tmp/loop/"
printf 'While(1)\nEndWhile()\n' >"$tmp/loop/forever.scr"
cat >"$tmp/loop.ini" <<'INI'
[book]
BookName = Loop Book
Title = Loop
InstanceName = viewer-smoke-loop
StartAction = "!:forever.scr"
Root = loop
[pages *.html]
[pages *.scr]
INI
"$bookpack" build "$tmp/loop.ini" -o "$tmp/book" --viewer "$viewer" || { echo "FAIL: bookpack (loop)"; exit 1; }
out=$(run "search:fox;about")
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "FAIL: the looping start action: exit status $rc"; exit 1; }
grep -q "message: The book's script has been running for a long time" <<<"$out" ||
    { echo "FAIL: the reader was not asked to stop the script"; exit 1; }
grep -q "loaded .*_bookviewer_about.html" <<<"$out" || { echo "FAIL: the viewer did not go on"; exit 1; }

# A looping script that closes the window: the close waits until the run has
# ended (at its next pump), then the viewer ends as usual and leaves nothing.
printf 'While(1)\n  Close()\nEndWhile()\n' >"$tmp/loop/forever.scr"
"$bookpack" build "$tmp/loop.ini" -o "$tmp/book" --viewer "$viewer" || { echo "FAIL: bookpack (close)"; exit 1; }
out=$(run "search:fox;about")
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "FAIL: closing from a looping script: exit status $rc"; exit 1; }
grep -q "has been running for a long time" <<<"$out" && { echo "FAIL: the closing run was asked about"; exit 1; }
grep -q "loaded .*_bookviewer_about.html" <<<"$out" && { echo "FAIL: the script did not close the window"; exit 1; }
left=$(find "$tmp/area" -mindepth 2 | head -5)
[ -z "$left" ] || { echo "FAIL: left behind after closing from a script: $left"; exit 1; }
echo PASS
