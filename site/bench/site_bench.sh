#!/usr/bin/env bash
# Runs site_bench with repetitions and prints each build beside its reference
# as ratios of the medians (wall and CPU time), with the spread of the runs.
# Usage: site_bench.sh SITE_BENCH [REPETITIONS]
set -euo pipefail
bench="$1"
reps="${2:-3}"
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_repetitions="$reps" --benchmark_format=json >"$json" 2>/dev/null
/usr/bin/python3 - "$json" <<'EOF'
import json, statistics, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"].split("/")[0]
    runs.setdefault(name, []).append((b["real_time"], b["cpu_time"]))

def med(name, k):
    return statistics.median(r[k] for r in runs[name])

def spread(name, k):
    v = [r[k] for r in runs[name]]
    return f"{min(v):.0f}-{max(v):.0f}"

for name in runs:
    print(f"{name:32s} wall {med(name, 0):8.0f} ms ({spread(name, 0)})  "
          f"cpu {med(name, 1):8.0f} ms ({spread(name, 1)})")
pairs = [("BM_SiteBuild", "BM_GenerateWithPlainWrites"),
         ("BM_SiteBuildForgettingRecords", "BM_GenerateWithPlainWrites"),
         ("BM_WriteSitePagesOnly", "BM_PlainWriteSameBytes")]
for a, b in pairs:
    if a in runs and b in runs:
        print(f"{a} / {b}: wall {med(a, 0) / med(b, 0):.2f}x, cpu {med(a, 1) / med(b, 1):.2f}x")
EOF
