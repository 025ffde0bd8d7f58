#!/usr/bin/env bash
# GUI smoke test: starts the real verbamill on a test application folder
# under a virtual display, waits for the splash to give way to the main
# window, and checks that the program quits cleanly within seconds.
#   gui_smoke.sh PATH/TO/verbamill PATH/TO/assets
set -euo pipefail
exe="$1"
assets="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/verbamill-gui.XXXXXX")"
trap 'rm -rf "$work"' EXIT
app="$work/app"
mkdir -p "$app/data" "$app/Help"
cp "$assets/Help/"* "$app/Help/"
cat > "$app/SETTINGS.INI" <<'INI'
[URL]
BANNER_URL=Help/banner.htm
SupportUrl=help@example.invalid
WebSiteUrl=www.example.invalid
ThesaurusUrl=
[COMPANY]
CompanyName=Smoke Test Ltd
INI
printf 'A smoke title\r\n\r\nThe quick brown fox jumps.\r\n' > "$work/article.txt"
printf 'fast, speedy' > "$app/data/quick.dat"

run() {
  if [ -n "${DISPLAY:-}" ]; then
    timeout 60 "$@"
  else
    timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}

export WEBKIT_DISABLE_COMPOSITING_MODE=1
start=$(date +%s)
out="$(run "$exe" --app-dir "$app" --article "$work/article.txt" --quit-after main 2>"$work/stderr")" || {
  echo "verbamill failed (status $?)"; cat "$work/stderr"; echo "$out"; exit 1; }
elapsed=$(( $(date +%s) - start ))
echo "$out"
fail=0
expect() {
  if ! grep -qF -- "$1" <<<"$out"; then echo "missing: $1"; fail=1; fi
}
expect 'verbamill: step main'
expect 'main window: loaded=1 visible=1 caption="Verbamill" next="        Next" iPage=0'
expect 'splash: visible=0 closed=1 support="Please contact help@example.invalid in case of any problems."'
expect "banner: file://$app/Help/banner.htm"
expect 'article title: "A smoke title"'
expect 'level: Level 2, minimum: 3 Letters'
# The splash stays for 3000 ms; the whole run must still take only seconds.
if [ "$elapsed" -lt 3 ] || [ "$elapsed" -gt 45 ]; then echo "took ${elapsed}s"; fail=1; fi

# The walk through the stages, pressed through the main window's buttons.
out="$(run "$exe" --app-dir "$app" --article "$work/article.txt" --quit-after verify 2>"$work/stderr4")" || {
  echo "verbamill walk failed (status $?)"; cat "$work/stderr4"; echo "$out"; exit 1; }
echo "$out"
expect 'press Next: 1'
expect 'after Next: main visible=0 verify shown=0 next="        Go Back" outputs=0 suggestions visible=1 rows=6/12'
expect 'after Ok: main visible=1 verify shown=1 next="        Go Back" outputs=1 suggestions visible=0'
expect 'press ReGenerate: 1'
expect 'verify contents shown as the model holds them: 1'
expect 'after Go Back: main visible=1 verify shown=0 next="        Next" outputs=0'
# Ok wrote the word files of the reviewed words; the existing one is kept.
for w in smoke brown jumps; do [ -f "$app/data/$w.dat" ] || { echo "no word file for $w"; fail=1; }; done
[ "$(cat "$app/data/quick.dat")" = "fast, speedy" ] || { echo "quick.dat changed"; fail=1; }

# A bad command line and a missing article give a clear error, not a crash.
if run "$exe" --quit-after later >/dev/null 2>"$work/err2"; then echo "bad option accepted"; fail=1; fi
grep -q "splash, main or verify" "$work/err2" || { echo "no message for a bad option"; cat "$work/err2"; fail=1; }
if run "$exe" --app-dir "$app" --article "$work/none.txt" --quit-after main >/dev/null 2>"$work/err3"; then
  echo "missing article accepted"; fail=1; fi
grep -q "cannot read the article" "$work/err3" || { echo "no message for a missing article"; cat "$work/err3"; fail=1; }
exit $fail
