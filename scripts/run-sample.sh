#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the shipped
# sample. With a display, Verbamill opens on the sample article and its word
# store; without one, verbamill-cli spins the sample into variants (and, once
# the exporters exist, a site, an SQL file and a feed) and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
work="${TMPDIR:-/tmp}/verbamill-sample"
rm -rf "$work" && mkdir -p "$work"
cp -r sample/app "$work/app"
cli=build/cli/verbamill-cli
if [ -n "${DISPLAY:-}" ] && [ -x build/shell/verbamill ]; then
  exec build/shell/verbamill --app-dir "$work/app" --article "$work/app/article.txt"
fi
title="$(head -n1 sample/app/article.txt)"
tail -n +3 sample/app/article.txt > "$work/contents.txt"
echo "== three variants of the sample article (application folder: $work/app)"
"$cli" --app-dir "$work/app" --level Maximum spin --title "$title" --contents-file "$work/contents.txt" --count 3
for job in site sql rss; do
  if "$cli" "$job" --help >/dev/null 2>&1; then
    "$cli" --app-dir "$work/app" "$job" --title "$title" --contents-file "$work/contents.txt" --out "$work/$job" || true
  fi
done
