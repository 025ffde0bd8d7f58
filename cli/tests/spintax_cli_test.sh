#!/usr/bin/env bash
# End-to-end checks of verbamill-cli's spintax export and import, spinning of
# spintax files, the uniqueness figures, repeat skipping and the tidy flag.
# Usage: spintax_cli_test.sh VERBAMILL_CLI SAMPLE_APP_DIR
set -u
cli="$1"
sample="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$sample" "$work/app"
app="$work/app"
run=("$cli" --app-dir "$app")
fails=0

# shellcheck source=check_lib.sh
. "$(dirname "$0")/check_lib.sh"

# Export: groups with the word first, escapes, title CR LF CR LF contents.
"${run[@]}" spintax --title "Small balcony" --contents 'a small pot {x} a|b back\slash' --file "$work/a.spx" >/dev/null
check "spintax export" $'{Small|Little|Tiny|Compact} {balcony|terrace|veranda}\r\n\r\na {small|little|tiny|compact} pot \\{x\\} a\\|b back\\\\slash ' "$(cat "$work/a.spx")"

# Counting: the article and its spintax give the same exact number.
check "article combinations" 48 "$("${run[@]}" spin --title "Small balcony" --contents 'small pot' --combinations)"
"${run[@]}" spintax --title "Small balcony" --contents 'small pot' --file "$work/b.spx" >/dev/null
check "spintax combinations" 48 "$("$cli" spin --spintax "$work/b.spx" --combinations)"
big=""; for i in $(seq 100); do big+="{a|b} "; done; printf '%s' "$big" > "$work/big.spx"
check "big combinations" 1267650600228229401496703205376 "$("$cli" spin --spintax "$work/big.spx" --combinations)"

# Round trip: every text spun from the exported spintax is one the generator gives.
"${run[@]}" --level Maximum spin --title "Small balcony" --contents 'small pot' --count 3000 --format jsonl | sort -u > "$work/gen.txt"
check "generator gives all 48" 48 "$(wc -l < "$work/gen.txt")"
"$cli" spin --spintax "$work/b.spx" --count 48 --unique --format jsonl \
  | sed 's/^{"text": "\(.*\)\\r\\n\\r\\n\(.*\)"}$/{"title": "\1", "contents": "\2"}/' | sort -u > "$work/spun.txt"
check "unique spintax texts" 48 "$(wc -l < "$work/spun.txt")"
check "spun texts are generator texts" "" "$(comm -23 "$work/spun.txt" "$work/gen.txt")"
status "unique beyond the combinations" 1 "the spintax can give only 48 distinct texts, fewer than --count 49" -- \
  "$cli" spin --spintax "$work/b.spx" --count 49 --unique
status "unique article beyond the combinations" 1 "the article can give only 48 distinct variants" -- \
  "${run[@]}" spin --title "Small balcony" --contents 'small pot' --count 100 --unique

# Seeded like spin: the same first text after a start, another with another seed.
a="$("$cli" spin --spintax "$work/big.spx")"
b="$("$cli" spin --spintax "$work/big.spx")"
c="$("$cli" --seed 7 spin --spintax "$work/big.spx")"
check "spintax spin repeats after a start" "$a" "$b"
[ "$a" != "$c" ] || { echo "FAIL: --seed changes the spintax texts"; fails=$((fails + 1)); }
check "nested and escaped" $'{x} y|z' "$(printf '{\\{x\\}|\\{x\\}} {y\\||y\\|}z' > "$work/n.spx"; "$cli" spin --spintax "$work/n.spx")"
check "text separator" $'a\r\n\r\na' "$(printf 'a' > "$work/one.spx"; "$cli" spin --spintax "$work/one.spx" --count 2)"

# Bad input.
printf 'fine {a|b}\nxx}' > "$work/bad.spx"
status "syntax error" 1 "bad.spx: line 2, column 3: '}' without an opening '{'" -- "$cli" spin --spintax "$work/bad.spx"
status "missing spintax" 1 "cannot read" -- "$cli" spin --spintax "$work/none.spx"
status "spintax with an article" 2 "" -- "$cli" spin --spintax "$work/b.spx" --title t
status "spintax count" 2 "--count must be a whole number" -- "$cli" spin --spintax "$work/b.spx" --count 0
status "export needs a file" 2 "file" -- "${run[@]}" spintax --title t --contents x
status "export unwritable" 1 "no/x.spx" -- "${run[@]}" spintax --title t --contents x --file "$work/no/x.spx"

# Spintax as other tools write it: lenient reading, distinct counts, every text, weights, permutations.
printf '\\{test} {a|b}' > "$work/other.spx"
status "strict reading names the place" 1 "other.spx: line 1, column 7: '}' without an opening '{'" -- \
  "$cli" spin --spintax "$work/other.spx"
check "lenient reading" $'{test} a' "$("$cli" spin --spintax "$work/other.spx" --lenient 2>"$work/notes.txt")"
check "lenient note" "$work/other.spx: line 1, column 7: '}' closes nothing: read as text" "$(cat "$work/notes.txt")"
for c in '{a|{a|b}}=2' '{quick|fast} {1{a|b}|2}=6' '{a|a}=1' 'plain=1' '{|x}=2' '[+, +a|b|c] {x|y}=12' '{3::a|b}=2'; do
  printf '%s' "${c%=*}" > "$work/c.spx"
  check "distinct texts of ${c%=*}" "${c##*=}" "$("$cli" spin --spintax "$work/c.spx" --combinations)"
done
amb=""; for i in $(seq 30); do amb+="{a|ab}{b|}"; done; printf '%s' "$amb" > "$work/amb.spx"
case "$("$cli" spin --spintax "$work/amb.spx" --combinations)" in "at most "*) ;;
  *) echo "FAIL: an open count says at most"; fails=$((fails + 1));; esac
printf '{a|b} {c|{c|d}}' > "$work/all.spx"
check "all texts" $'a c\r\n\r\na d\r\n\r\nb c\r\n\r\nb d' "$("$cli" spin --spintax "$work/all.spx" --all)"
check "all texts, jsonl, limited" $'{"text": "a c"}\n{"text": "a d"}\n{"text": "b c"}' \
  "$("$cli" spin --spintax "$work/all.spx" --all --limit 3 --format jsonl)"
printf '[+, +red|green|blue]' > "$work/perm.spx"
check "every order once" 6 "$("$cli" spin --spintax "$work/perm.spx" --all --format jsonl | sort -u | wc -l)"
check "an order" '{"text": "red, green, blue"}' "$("$cli" spin --spintax "$work/perm.spx" --all --limit 1 --format jsonl)"
status "all with count" 2 "" -- "$cli" spin --spintax "$work/all.spx" --all --count 3
status "limit needs all" 2 "" -- "$cli" spin --spintax "$work/all.spx" --limit 3
status "limit from 1" 2 "--limit must be a whole number from 1" -- "$cli" spin --spintax "$work/all.spx" --all --limit 0
status "all needs a spintax" 2 "" -- "${run[@]}" spin --title t --contents x --all
printf '{9::often|rare}' > "$work/w.spx"
often="$("$cli" spin --spintax "$work/w.spx" --count 1000 --format jsonl | grep -c often)"
[ "$often" -gt 850 ] && [ "$often" -lt 950 ] || { echo "FAIL: weight 9 of 10 gave $often of 1000"; fails=$((fails + 1)); }
# The export escapes what now has a meaning, and reads back as the article.
"${run[@]}" spintax --title "Note" --contents 'see [1] at 10::30 a]' --file "$work/esc.spx" >/dev/null
# A "::" between words is no weight: only one inside an option would be.
check "export escapes brackets" $'Note\r\n\r\nsee \\[1\\] at 10::30 a\\] ' "$(cat "$work/esc.spx")"
check "escaped export reads back" $'Note\r\n\r\nsee [1] at 10::30 a] ' "$("$cli" spin --spintax "$work/esc.spx")"
# An export written before brackets had a meaning still imports, leniently.
printf '{gadget|widget} pot [1] a] {frobnicate|twiddle}' > "$work/old.spx"
status "old export, strict" 1 "line 1, column 26: ']' without an opening '['" -- \
  "${run[@]}" words import-spintax "$work/old.spx" --dry-run
check "old export, lenient" "4 words to change; 2 groups of single words used, 0 other groups left alone" \
  "$("${run[@]}" words import-spintax "$work/old.spx" --dry-run --lenient 2>/dev/null | tail -n1)"

# Import: dry run prints and changes nothing; the import stores; again changes nothing.
printf 'The {rapid|swift|quick} fox {ran|the}\n{very {large|huge}|big}' > "$work/imp.spx"
out="$("${run[@]}" words import-spintax "$work/imp.spx" --dry-run)"
check "import dry run" $'rapid (new): "swift, quick"\nswift (new): "rapid, quick"\nquick (new): "rapid, swift"\nlarge: "big, roomy, generous" -> "big, roomy, generous, huge"\nhuge (new): "large"\n5 words to change; 2 groups of single words used, 2 other groups left alone' "$out"
status "dry run stores nothing" 1 "has no word file" -- "${run[@]}" words get rapid
"${run[@]}" words import-spintax "$work/imp.spx" > "$work/imp.out" || { echo "FAIL: import"; fails=$((fails + 1)); }
check "import stored" "Stored 5 word files" "$(tail -n1 "$work/imp.out")"
check "imported word" "rapid, swift" "$("${run[@]}" words get quick)"
"${run[@]}" words set Small "little, tiny, compact" >/dev/null
printf '{small|petite|little}' > "$work/merge.spx"
"${run[@]}" words import-spintax "$work/merge.spx" >/dev/null
check "merged after what the word has" "little, tiny, compact, petite" "$("${run[@]}" words get small)"
check "second import changes nothing" "0 words to change; 2 groups of single words used, 2 other groups left alone" \
  "$("${run[@]}" words import-spintax "$work/imp.spx" | head -n1)"
printf '{swell|dandy}\n {broken' > "$work/badimp.spx"
status "import syntax error" 1 "line 2, column 2: '{' is never closed; nothing imported" -- \
  "${run[@]}" words import-spintax "$work/badimp.spx"
status "import wrote nothing" 1 "has no word file" -- "${run[@]}" words get swell

# Figures: --stats adds one line on stderr and leaves the variants as they were.
plain="$("${run[@]}" spin --title "Small balcony" --contents-file "$app/article.txt" --count 5 | md5sum)"
withstats="$("${run[@]}" spin --title "Small balcony" --contents-file "$app/article.txt" --count 5 --stats 2>"$work/stats.txt" | md5sum)"
check "stats leave the variants alone" "$plain" "$withstats"
case "$(cat "$work/stats.txt")" in
  "Uniqueness: 5 variants, 5 distinct (the article can give about "*"between variants mean "*"against the article mean "*) ;;
  *) echo "FAIL: stats line: $(cat "$work/stats.txt")"; fails=$((fails + 1));;
esac
# The uniqueness line goes to stderr; stdout keeps the confirmation's wording alone.
out="$("${run[@]}" sql --title "Plain title" --contents "xx yy" --file "$work/p.sql" --table t --title-field a --article-field b --count 4 --skip-repeats 2>"$work/sql.err")"
check "sql stdout" "File Saved as $work/p.sql" "$out"
out="$(cat "$work/sql.err")"
# The first record is the article itself, whose title still ends in the blank Next appends.
case "$out" in *"Uniqueness: 4 variants, 2 distinct (the article can give 1)"*"2 repeated an earlier variant (the article cannot give that many distinct variants)"*) ;;
  *) echo "FAIL: sql skip-repeats report: $out"; fails=$((fails + 1));; esac
out="$("${run[@]}" --level Maximum rss --title "Small balcony" --contents-file "$app/article.txt" --file "$work/f.xml" --url http://x.test/ --chars 50 --count 4 --skip-repeats 2>"$work/rss.err")"
check "rss stdout" "File Saved as $work/f.xml" "$out"
out="$(cat "$work/rss.err")"
case "$out" in *"Uniqueness: 4 variants, 4 distinct"*) ;; *) echo "FAIL: rss report: $out"; fails=$((fails + 1));; esac

# Tidy: off by default, on with --tidy.
"${run[@]}" words set quick "eager" >/dev/null
off="$("${run[@]}" --level Maximum spin --title "A quick test" --contents "Take a quick look" --count 30)"
on="$("${run[@]}" --level Maximum --tidy spin --title "A quick test" --contents "Take a quick look" --count 30)"
case "$off" in *"a eager look"*) ;; *) echo "FAIL: without --tidy the article stays"; fails=$((fails + 1));; esac
case "$on" in *"a eager"*|*"A eager"*) echo "FAIL: --tidy leaves 'a eager'"; fails=$((fails + 1));; esac
case "$on" in *"an eager look"*) ;; *) echo "FAIL: --tidy gives 'an eager'"; fails=$((fails + 1));; esac

for c in spintax "words import-spintax" spin; do
  # shellcheck disable=SC2086
  "$cli" $c --help >/dev/null 2>&1 || { echo "FAIL: $c --help"; fails=$((fails + 1)); }
done

if [ "$fails" -ne 0 ]; then echo "$fails check(s) failed"; exit 1; fi
echo "all spintax CLI checks passed"
