#!/usr/bin/env bash
# `verbamill-cli spin` beside its references, each pair measured in one run,
# alternating, RUNS times; prints the CPU seconds (user + system) of both
# sides with their spread (lowest..highest), and the ratio of the medians.
#   - spin --count 1000 of a 5,000-token article whose 1,000 distinct words
#     all have word files, beside a plain spinner (plain_spinner.cpp, built
#     here) that reads each word file once and writes the same variants
#   - the same spin with --stats (the uniqueness figures) beside it without
#   - with --memory MB...: peak resident memory of spin --count 1 on an
#     article of MB megabytes, beside the article's size
# Usage: spin_bench.sh VERBAMILL_CLI [RUNS] [--memory MB...]
set -euo pipefail
cli=$(readlink -f "$1")
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
memory=()
if [[ ${1:-} == --memory ]]; then
  shift
  memory=("$@")
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/data"

${CXX:-c++} -O2 -std=c++20 -I"$root" "$here/plain_spinner.cpp" -o "$work/plain_spinner"

/usr/bin/python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
words = []
for w in range(1000):
    word, x = "w", w
    while x > 0 or len(word) < 4:
        word += chr(ord("a") + x % 26)
        x //= 26
    words.append(word)
    open(f"{work}/app/data/{word}.dat", "w").write(f"{word}x, {word}y, {word}z")
# 2,500 words and 2,500 blanks: 5,000 tokens.
open(f"{work}/article.txt", "w").write("".join(words[(i * 7) % 1000] + " " for i in range(2500)))
PY

# cpu CMD...: CPU seconds (user + system) of one run, output discarded; read
# from the child's resource usage (microseconds, where time(1) prints
# hundredths: the difference --stats makes is a few hundredths).
cpu() {
  /usr/bin/python3 - "$work/err" "$@" <<'PY2' || {
import os, sys
err = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
null = os.open(os.devnull, os.O_WRONLY)
pid = os.fork()
if pid == 0:
    os.dup2(null, 1)
    os.dup2(err, 2)
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, ru = os.wait4(pid, 0)
if status != 0:
    sys.exit(1)
print(f"{ru.ru_utime + ru.ru_stime:.4f}")
PY2
    cat "$work/err" >&2
    exit 1
  }
}
# pair LABEL REF_LABEL "CMD" "REF_CMD": alternating runs, medians, ratio.
pair() {
  local label=$1 refLabel=$2 a=() b=()
  for ((i = 0; i < runs; i++)); do
    a+=("$(eval "cpu $3")")
    b+=("$(eval "cpu $4")")
  done
  /usr/bin/python3 - "$label" "$refLabel" "${a[*]}" "${b[*]}" <<'PY'
import statistics, sys
label, ref, a, b = sys.argv[1], sys.argv[2], [float(x) for x in sys.argv[3].split()], [float(x) for x in sys.argv[4].split()]
ma, mb = statistics.median(a), statistics.median(b)
print(f"{label}: {ma:.4f} s ({min(a):.4f}..{max(a):.4f}); {ref}: {mb:.4f} s "
      f"({min(b):.4f}..{max(b):.4f}); ratio {ma / mb if mb else float('inf'):.3f}")
PY
}

spin=("$cli" --app-dir "$work/app" --level "Level 2" --min-letters 3 spin --title "Title"
  --contents-file "$work/article.txt" --count 1000)
# The plain spinner writes exactly what spin writes: the reference does the same work.
"${spin[@]}" >"$work/spin.out"
"$work/plain_spinner" "$work/app" "Title" "$work/article.txt" 1000 3 3 >"$work/plain.out"
cmp -s "$work/spin.out" "$work/plain.out" || echo "note: the plain spinner's output differs from spin's" >&2

pair "spin --count 1000" "plain spinner" '"${spin[@]}"' \
  '"$work/plain_spinner" "$work/app" Title "$work/article.txt" 1000 3 3'
pair "spin --count 1000 --stats" "without --stats" '"${spin[@]}" --stats' '"${spin[@]}"'

for mb in "${memory[@]}"; do
  /usr/bin/python3 - "$work/long.txt" "$mb" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
words = ["quick", "brown", "jumps", "lazy", "over", "river", "stone", "house", "green", "light"]
random.seed(1)
out, n = [], 0
while n < mb * 1024 * 1024:
    w = random.choice(words) + (" " if random.random() < 0.9 else ".\n")
    out.append(w)
    n += len(w)
open(path, "w").write("".join(out))
PY
  for w in quick brown jumps lazy over; do echo "a$w, b$w, c$w" >"$work/app/data/$w.dat"; done
  bytes=$(stat -c %s "$work/long.txt")
  /usr/bin/time -f "%e %M" -o "$work/t" "$cli" --app-dir "$work/app" spin --title "Quick fox" \
    --contents-file "$work/long.txt" --count 1 >/dev/null
  read -r secs kb <"$work/t"
  /usr/bin/python3 -c "import sys; s,k,b=float(sys.argv[1]),int(sys.argv[2]),int(sys.argv[3]); print(f'spin --count 1 of a {b/1048576:.0f} MB article: {s:.1f} s, peak memory {k/1024:.0f} MB, {k*1024/b:.1f}x the article')" "$secs" "$kb" "$bytes"
done
