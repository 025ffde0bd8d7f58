#!/usr/bin/env bash
# Time and memory of verbamill-cli on hostile inputs, each beside its reference:
#   - a word file of many alternatives: `sql --count 1` beside `spin --count 1`
#   - a long article: `sql --count 1` (which prints the uniqueness line) beside
#     `spin --count 1`, and the peak memory of `spin` beside the article's size.
# Usage: spin_bounds.sh VERBAMILL_CLI [ARTICLE_MB] [ALTERNATIVES]
set -euo pipefail
cli=$1
mb=${2:-16}
alts=${3:-80000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/data"

python3 - "$work" "$mb" "$alts" <<'PY'
import random, sys
work, mb, alts = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
words = ["quick", "brown", "jumps", "lazy", "over", "river", "stone", "house", "green", "light"]
for w in words[1:]:
    open(f"{work}/app/data/{w}.dat", "w").write(f"a{w}, b{w}, c{w}")
open(f"{work}/many.dat", "w").write(", ".join(f"alt{i}" for i in range(alts)))
open(f"{work}/short.txt", "w").write("The quick brown fox jumps over the lazy dog. " * 5)
random.seed(1)
out, n = [], 0
while n < mb * 1024 * 1024:
    w = random.choice(words) + (" " if random.random() < 0.9 else ".\n")
    out.append(w)
    n += len(w)
open(f"{work}/long.txt", "w").write("".join(out))
PY

# measure LABEL ARGS...: prints "seconds kilobytes" of one run.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/t" "$cli" --app-dir "$work/app" "$@" >/dev/null 2>&1
  cat "$work/t"
}
ratio() { python3 -c "import sys; a,b=float(sys.argv[1]),float(sys.argv[2]); print('%.2f' % (a/b if b else float('inf')))" "$1" "$2"; }
sql=(sql --file "$work/o.sql" --table t --title-field a --article-field b --count 1)

cp "$work/many.dat" "$work/app/data/quick.dat"
read -r spin_t _ < <(measure spin --title "Quick fox" --contents-file "$work/short.txt" --count 1)
read -r sql_t _ < <(measure "${sql[@]}" --title "Quick fox" --contents-file "$work/short.txt")
echo "word file of $alts alternatives: sql ${sql_t}s, spin ${spin_t}s, sql/spin $(ratio "$sql_t" "$spin_t")"

echo "fast, rapid, swift" >"$work/app/data/quick.dat"
bytes=$(stat -c %s "$work/long.txt")
read -r spin_t spin_k < <(measure spin --title "Quick fox" --contents-file "$work/long.txt" --count 1)
read -r sql_t _ < <(measure "${sql[@]}" --title "Quick fox" --contents-file "$work/long.txt")
echo "article of $mb MB: sql ${sql_t}s, spin ${spin_t}s, sql/spin $(ratio "$sql_t" "$spin_t")"
echo "article of $mb MB: spin peak memory ${spin_k} KB, memory/article $(ratio "$((spin_k * 1024))" "$bytes")"
