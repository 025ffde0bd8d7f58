#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the shipped
# sample. With a display, Verbamill opens on the sample article and its word
# store; without one, verbamill-cli spins the sample into variants, a web
# site, an SQL file and an RSS feed, and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
work="${TMPDIR:-/tmp}/verbamill-sample"
rm -rf "$work" && mkdir -p "$work"
cp -r sample/app "$work/app"
# The shipped templates and help complete the sample's application folder.
cp -r assets/templates assets/Help "$work/app/"
cli=build/cli/verbamill-cli
if [ -n "${DISPLAY:-}" ] && [ -x build/shell/verbamill ]; then
  exec build/shell/verbamill --app-dir "$work/app" --article "$work/app/article.txt"
fi
title="$(head -n1 sample/app/article.txt)"
tail -n +3 sample/app/article.txt > "$work/contents.txt"
run() { "$cli" --app-dir "$work/app" "$@" --title "$title" --contents-file "$work/contents.txt"; }
echo "== two variants of the sample article"
run --level Maximum spin --count 2
echo
echo
mkdir -p "$work/site"
run site --output "$work/site" --pages 12 --links 5 --index --sitemap >/dev/null
run sql --file "$work/articles.sql" --table articles --title-field title --article-field body --count 10 >/dev/null
run rss --file "$work/feed.xml" --url http://localhost/articles/ --chars 160 --count 10 >/dev/null
echo "== made from the sample (application folder $work/app):"
echo "   web site:  $work/site/index.htm  ($(ls "$work/site" | wc -l) files)"
echo "   SQL file:  $work/articles.sql  ($(grep -c 'INSERT INTO' "$work/articles.sql") statements)"
echo "   RSS feed:  $work/feed.xml  ($(grep -c '<item>' "$work/feed.xml") items)"
