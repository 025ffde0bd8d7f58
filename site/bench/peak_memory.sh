#!/usr/bin/env bash
# Peak memory (maximum resident set, from /usr/bin/time -v) and wall time of
# verbamill-cli's sql, rss and site commands over growing counts, on the
# sample application folder with a longer article (the sample one repeated),
# so that a writer whose memory grows with the count shows it.
# Usage: peak_memory.sh VERBAMILL_CLI [SAMPLE_APP_DIR] [TEMPLATES_DIR]
# Counts stop at 32767: the commands take 16-bit counts.
set -euo pipefail
cli="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
sample="${2:-$root/sample/app}"
templates="${3:-$root/assets/templates}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$sample" "$work/app"
mkdir -p "$work/app/templates" "$work/out"
cp "$templates"/* "$work/app/templates/"
# About 8 KB of contents: the sample article four times over.
{ head -n 1 "$sample/article.txt"; echo; for _ in 1 2 3 4; do tail -n +3 "$sample/article.txt"; done; } \
  >"$work/article.txt"

run() {  # run LABEL COUNT -- command...
  local label="$1" count="$2"; shift 3
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || {
    echo "$label $count: failed"; cat "$work/err.txt"; return; }
  local kb wall
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
  printf '%-5s count %6s  peak %7.1f MB  wall %s\n' "$label" "$count" "$(echo "$kb / 1024" | bc -l)" "$wall"
}

common=(--app-dir "$work/app" --article "$work/article.txt")
for n in 1000 10000 32767; do
  run sql "$n" -- "$cli" sql "${common[@]}" --file "$work/out.sql" --table t --title-field a \
    --article-field b --count "$n"
done
for n in 1000 10000 32767; do
  run rss "$n" -- "$cli" rss "${common[@]}" --file "$work/out.xml" --url http://example.com/ \
    --chars 200 --count "$n"
done
for n in 1000 10000 32767; do
  rm -rf "$work/out" && mkdir "$work/out"
  run site "$n" -- "$cli" site "${common[@]}" --output "$work/out" --pages "$n" --index --sitemap
done
