#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for SECONDS (default 180).
# Usage: scripts/fuzz.sh [SECONDS]
# Corpora are kept in build-fuzz/corpus/<target>, failing inputs in build-fuzz/artifacts/<target>.
# Seeds kept in the repository (*/fuzz/seeds/<target>/) are read as a second corpus folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-180}"
targets=(tokenizer_split_fuzz profile_fuzz spintax_fuzz synonyms_page_fuzz archive_load_fuzz
         codec_decode_fuzz booktext_fuzz fuzz_script_parse fuzz_script_expression fuzz_script_program
         fuzz_script_expand)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DVM_FUZZ=ON -DVM_GUI=OFF -DVM_TESTS=OFF -DVM_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]}"
for n in "${targets[@]}"; do
  t="$(find build-fuzz -type f -name "$n" -perm -u+x | head -n1)"
  mkdir -p "build-fuzz/corpus/$n" "build-fuzz/artifacts/$n"
  seeds=()
  while IFS= read -r d; do seeds+=("$d"); done < <(find . -path ./build-fuzz -prune -o \
      -type d -path "*/fuzz/seeds/$n" -print)
  echo "== $n for ${seconds}s (${#seeds[@]} seed folder(s))"
  "$t" "build-fuzz/corpus/$n" "${seeds[@]}" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="build-fuzz/artifacts/$n/" 2>&1 | grep -E '^(stat::number_of_executed_units|Done|==.*ERROR|SUMMARY)' || true
done
