#!/usr/bin/env bash
# End-to-end checks of verbamill-cli's site, sql and rss commands on the
# sample application folder and the shipped templates.
# Usage: cli_site_test.sh VERBAMILL_CLI SAMPLE_APP_DIR TEMPLATES_DIR
set -u
cli="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$2" "$work/app"
app="$work/app"
rm -rf "$app/templates"
mkdir -p "$app/templates" "$work/out"
cp "$3"/* "$app/templates/"
fails=0
checks=0

check() {  # check NAME EXPECTED ACTUAL
  checks=$((checks + 1))
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"; echo "  expected: $(printf '%q' "$2")"; echo "  actual:   $(printf '%q' "$3")"
    fails=$((fails + 1))
  fi
}
refused() {  # refused NAME MESSAGE -- command...
  local name="$1" msg="$2"; shift 3
  local err rc
  err="$("$@" 2>&1 >/dev/null)"; rc=$?
  check "$name: exit code" 1 "$rc"
  check "$name: message" "verbamill-cli: $msg" "$err"
}
run=("$cli" --app-dir "$app")
article=(--title "Small balcony" --contents-file "$app/article.txt")

# A site with home page and site map; the settings are saved.
"${run[@]}" site "${article[@]}" --output "$work/out" --template modern.htm --pages 4 --links 3 \
  --index --sitemap --link-name "Read more" --bottom "&copy; us" --save >/dev/null
check "site exit code" 0 $?
check "files" "index.htm page1.htm page2.htm page3.htm page4.htm sitemap.htm" \
  "$(cd "$work/out" && echo *)"
check "home page is the last page" "$(cat "$work/out/page4.htm")" "$(cat "$work/out/index.htm")"
check "placeholders all filled" "" "$(grep -l '#[A-Z_]*#' "$work/out"/* || true)"
grep -q "&rsaquo;&rsaquo;<a href ='page1.htm'>Read_more1</a><br>" "$work/out/page1.htm"
check "cleaned link name" 0 $?
# Every link of every page resolves to a written file.
missing=""
for f in "$work/out"/*.htm; do
  for target in $(grep -o "href ='[^']*'" "$f" | sed "s/href ='//; s/'$//"); do
    [ -f "$work/out/$target" ] || missing="$missing $(basename "$f")->$target"
  done
done
check "links resolve" "" "$missing"
check "config.txt" \
  "OF?$work/out\$\$\$WPT?modern.htm\$\$\$WPE?htm\$\$\$RC?_\$\$\$CI?1\$\$\$FSC?0\$\$\$CSM?1\$\$\$LC?3\$\$\$NP?4\$\$\$TOP?\$\$\$LEFT?\$\$\$BoTTOM?&copy; us\$\$\$RIGHT?\$\$\$NAVLINK?Read more\$\$\$" \
  "$(cat "$app/config.txt")"

# A second run takes what was saved, and options override it.
rm -rf "$work/out2"; mkdir "$work/out2"
"${run[@]}" site "${article[@]}" --output "$work/out2" --no-index --pages 2 >/dev/null
check "saved settings reused" "page1.htm page2.htm sitemap.htm" "$(cd "$work/out2" && echo *)"
grep -q "&copy; us" "$work/out2/page1.htm"
check "saved footer reused" 0 $?

refused "no folder" "Please browse output folder" -- "${run[@]}" site "${article[@]}" --output ""
refused "missing folder" "Output folder does't exist" -- "${run[@]}" site "${article[@]}" --output "$work/none"
refused "bad links" "Number of links in menu per page should be numeric" -- \
  "${run[@]}" site "${article[@]}" --output "$work/out" --links many
refused "pages range" "Number of pages to generate should be between -32768 and 32767" -- \
  "${run[@]}" site "${article[@]}" --output "$work/out" --pages 40000
refused "unknown template" "template \"nope.htm\" is not in $app/templates" -- \
  "${run[@]}" site "${article[@]}" --output "$work/out" --template nope.htm
# A new application folder without templates gets the shipped ones, and stderr says so.
bare="$work/bare"; mkdir -p "$bare" "$work/out4"
"$cli" --app-dir "$bare" site "${article[@]}" --output "$work/out4" --pages 2 >/dev/null 2>"$work/seed.err"
check "templates seeded: exit" 0 $?
check "templates seeded: note" 1 "$(grep -c "the templates folder $bare/templates did not exist; it was filled with the shipped templates" "$work/seed.err")"
check "templates seeded: pages" "page1.htm page2.htm" "$(ls "$work/out4" | tr '\n' ' ' | sed 's/ $//')"
mkdir -p "$work/out3"

# No page and no extra page: nothing is written and nothing is offered to open.
check "no pages" "Web pages generated in $work/out3: 0 files" \
  "$("$cli" --app-dir "$app" site --output "$work/out3" --pages 0 --no-index --no-sitemap)"

# SQL: the article itself first, with its trailing blank, then variants.
"${run[@]}" sql --title "It's \"A\"" --contents 'B\n' --file "$work/a.sql" --table t \
  --title-field ti --article-field ar --count 2 >/dev/null
check "sql lines" 2 "$(grep -c $'\r$' "$work/a.sql")"
check "sql first" "INSERT INTO t (ti,ar) VALUES (\"It's \\\"A\\\" \",\"B\\\\n \");" \
  "$(head -n1 "$work/a.sql" | tr -d '\r')"
refused "sql count" "No of article to insert should be numeric" -- \
  "${run[@]}" sql --title a --contents b --file "$work/b.sql" --table t --title-field x --article-field y --count x
refused "sql unwritable" "The file was not written: cannot write '$work/no/b.sql': No such file or directory" -- \
  "${run[@]}" sql --title a --contents b --file "$work/no/b.sql" --table t --title-field x --article-field y

# RSS: three items, channel title from the second.
"${run[@]}" rss --title "Fish & chips" --contents "Body text" --file "$work/f.xml" --url "http://x.test/" \
  --chars 4 --count 3 >/dev/null
check "rss items" 3 "$(grep -c '<item>' "$work/f.xml")"
check "rss first title" "         <title>Fish &amp; chips </title>" "$(grep -m1 '         <title>Fish' "$work/f.xml" | tr -d '\r')"
# The item date follows the user's regional forms (a German locale built here
# when the system has the locale sources).
mkdir -p "$work/loc"
if localedef -i de_DE -f UTF-8 "$work/loc/de_DE.UTF-8" >/dev/null 2>&1 || [ -d "$work/loc/de_DE.UTF-8" ]; then
  LOCPATH="$work/loc" LC_ALL=de_DE.UTF-8 "${run[@]}" rss --title T --contents B --file "$work/de.xml" \
    --url "http://x.test/" --chars 4 --count 1 >/dev/null
  check "rss regional date" 1 \
    "$(grep -cE '^         <pubDate>[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}</pubDate>.$' "$work/de.xml")"
else
  echo "note: no German locale could be built; the regional date check did not run"
fi
# --standard: declaration, guids and RFC 822 dates with English names even in a German locale.
if [ -d "$work/loc/de_DE.UTF-8" ]; then loc=(env LOCPATH="$work/loc" LC_ALL=de_DE.UTF-8); else loc=(env); fi
"${loc[@]}" "${run[@]}" rss --standard --title "Fish & chips" --contents "Body text" --file "$work/s.xml" \
  --url "http://x.test/news/" --chars 40 --count 3 >/dev/null 2>&1
check "rss --standard declaration" '<?xml version="1.0" encoding="UTF-8"?>' "$(head -n1 "$work/s.xml" | tr -d '\r')"
check "rss --standard guids" 3 "$(grep -o '<guid isPermaLink="false">[^<]*</guid>' "$work/s.xml" | sort -u | wc -l)"
check "rss --standard dates" 3 \
  "$(grep -cE '^         <pubDate>(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4}</pubDate>.$' "$work/s.xml")"
check "rss --standard self link" 1 "$(grep -c 'atom:link href="http://x.test/news/s.xml" rel="self"' "$work/s.xml")"
check "rss without --standard" 0 "$(grep -c '<guid' "$work/f.xml")"
refused "rss url" "Please enter url" -- \
  "${run[@]}" rss --title a --contents b --file "$work/g.xml" --url "" --chars 1 --count 1

echo "$((checks - fails)) passed, $fails failed"
[ "$fails" = 0 ]
