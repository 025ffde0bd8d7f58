#!/usr/bin/env bash
# Runs engine_bench RUNS times (1,000 variants of a 5,000-token article whose
# 1,000 distinct words all have word files, each time) and prints, for the
# generator reading the word store (kept alternatives, and reading every
# occurrence's file) beside the same generation from memory, the median CPU
# time with its spread (lowest..highest) and the ratio of the medians.
# Usage: generate_ratio.sh ENGINE_BENCH [RUNS]
set -euo pipefail
bench=$1
runs=${2:-3}
"$bench" --benchmark_repetitions="$runs" --benchmark_format=json 2>/dev/null |
  /usr/bin/python3 -c '
import json, statistics, sys
runs = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type") == "iteration":
        runs.setdefault(b["run_name"], []).append(b["cpu_time"] * b["iterations"] / 1e3)
ref = [v for k, v in runs.items() if "FromMemory" in k][0]
mr = statistics.median(ref)
for name, v in runs.items():
    m = statistics.median(v)
    print(f"{name}: {m:.3f} s per 1,000 variants ({min(v):.3f}..{max(v):.3f}); "
          f"from memory {mr:.3f} s ({min(ref):.3f}..{max(ref):.3f}); ratio {m / mr:.2f}")
'
