#!/usr/bin/env bash
# End-to-end checks of verbamill-cli: outputs, exit codes and error lines.
# Usage: cli_test.sh VERBAMILL_CLI SAMPLE_APP_DIR
set -u
cli="$1"
sample="$2"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cp -r "$sample" "$work/app"
app="$work/app"
fails=0

# shellcheck source=check_lib.sh
. "$(dirname "$0")/check_lib.sh"

# tokens: JSON strings, title first, then "--", with the trailing blank appended
out="$("$cli" --app-dir "$app" tokens --title "Don't stop" --contents $'One\r\nTwo')"
check "tokens" $'"Don"\n"\'"\n"t"\n" "\n"stop"\n" "\n--\n"One"\n"\\n"\n"Two"\n" "' "$out"
out="$("$cli" --app-dir "$app" tokens --contents "a b")"
check "tokens contents only" $'--\n"a"\n" "\n"b"\n" "' "$out"

# spin: fixed first variant, separated variants, jsonl
a="$("$cli" --app-dir "$app" --level Maximum spin --title "Small balcony" --contents-file "$app/article.txt" | od -c | head -c 400)"
b="$("$cli" --app-dir "$app" --level Maximum spin --title "Small balcony" --contents-file "$app/article.txt" | od -c | head -c 400)"
check "spin repeats after a start" "$a" "$b"
c="$("$cli" --app-dir "$app" --level Maximum --seed 7 spin --title "Small balcony" --contents-file "$app/article.txt" | od -c | head -c 400)"
[ "$a" != "$c" ] || { echo "FAIL: --seed changes the sequence"; fails=$((fails + 1)); }
# Global options may follow the command too, with the same result.
d="$("$cli" --app-dir "$app" spin --level Maximum --seed 7 --title "Small balcony" --contents-file "$app/article.txt" | od -c | head -c 400)"
check "global options after the command" "$c" "$d"
e="$("$cli" spin --title "Small balcony" --contents-file "$app/article.txt" --app-dir "$app" --seed 7 --level Maximum --tidy | od -c | head -c 400)"
f="$("$cli" --app-dir "$app" --seed 7 --level Maximum --tidy spin --title "Small balcony" --contents-file "$app/article.txt" | od -c | head -c 400)"
check "every global option after the command" "$f" "$e"
# --article reads the desktop program's article file: the title line, an empty line, the contents.
head -n 1 "$app/article.txt" | tr -d '\r\n' > "$work/title.txt"
tail -n +3 "$app/article.txt" > "$work/contents.txt"
g="$("$cli" --app-dir "$app" --seed 7 --level Maximum spin --article "$app/article.txt" | od -c | head -c 600)"
h="$("$cli" --app-dir "$app" --seed 7 --level Maximum spin --title "$(cat "$work/title.txt")" --contents-file "$work/contents.txt" | od -c | head -c 600)"
check "spin --article is title and contents of the article file" "$h" "$g"
"$cli" --app-dir "$app" spin --article "$app/article.txt" --contents "x" >/dev/null 2>&1
check "--article with --contents is bad usage" "2" "$?"
# lookup --thesaurus-url is the --url option (a closed port: a failure, not bad usage).
"$cli" --app-dir "$app" lookup happy --thesaurus-url "http://127.0.0.1:9/search?q=" >/dev/null 2>&1
[ $? -ne 2 ] || { echo "FAIL: lookup --thesaurus-url refused"; fails=$((fails + 1)); }
out="$("$cli" --app-dir "$app" spin --title "Plain title" --contents "xx yy" --count 2)"
check "spin text format" $'Plain title\r\n\r\nxx yy \r\n\r\nPlain title\r\n\r\nxx yy ' "$out"
out="$("$cli" --app-dir "$app" spin --title "Plain" --contents $'a\nb' --format jsonl --count 2)"
check "spin jsonl" $'{"title": "Plain", "contents": "a\\r\\nb "}\n{"title": "Plain", "contents": "a\\r\\nb "}' "$out"
out="$("$cli" --app-dir "$app" --level Maximum --ignore Small --ignore balcony spin --title "Small balcony" --contents "small balcony" --count 5)"
check "ignored words stay" $'Small balcony\r\n\r\nsmall balcony \r\n\r\nSmall balcony\r\n\r\nsmall balcony \r\n\r\nSmall balcony\r\n\r\nsmall balcony \r\n\r\nSmall balcony\r\n\r\nsmall balcony \r\n\r\nSmall balcony\r\n\r\nsmall balcony ' "$out"

# bad input
status "blank title" 1 "The title cannot be blank." -- "$cli" --app-dir "$app" spin --title "   " --contents "x"
status "blank contents" 1 "The contents cannot be blank." -- "$cli" --app-dir "$app" spin --title "t" --contents "  "
status "missing file" 1 "cannot read" -- "$cli" --app-dir "$app" spin --title "t" --contents-file "$work/none.txt"
: > "$work/empty.txt"
status "empty file" 1 "is empty" -- "$cli" --app-dir "$app" spin --title "t" --contents-file "$work/empty.txt"
status "folder as file" 1 "folder" -- "$cli" --app-dir "$app" spin --title "t" --contents-file "$work"
for n in 0 32768 1.5 ten -3; do
  status "count $n" 2 "--count must be a whole number from 1 to 32767" -- "$cli" --app-dir "$app" spin --title t --contents x --count "$n"
done
status "count 32767 accepted" 0 "" -- "$cli" --app-dir "$app" spin --title t --contents x --count 32767
status "bad level" 2 "level" -- "$cli" --app-dir "$app" --level "Level 9" spin --title t --contents x
status "bad min letters" 2 "min-letters" -- "$cli" --app-dir "$app" --min-letters 7 spin --title t --contents x
status "refused ignore word" 2 'Please make sure that the letter "." is NOT there in your word' -- "$cli" --app-dir "$app" --ignore "a.bcd" spin --title t --contents x
status "short ignore word" 2 "more than 3" -- "$cli" --app-dir "$app" --ignore "the" spin --title t --contents x
printf '{a|b} c' > "$work/groups.txt"
for c in "spin --spintax $work/groups.txt" "words list" "tokens --title t"; do
  # shellcheck disable=SC2086
  status "refused ignore word before $c" 2 'Please make sure that the letter "." is NOT there in your word' -- "$cli" --app-dir "$app" --ignore "a.bcd" $c
done
status "missing app dir" 1 "not a folder" -- "$cli" --app-dir "$work/nowhere" words list
status "no command" 2 "" -- "$cli"
status "unknown option" 2 "" -- "$cli" spin --bogus

# words
"$cli" --app-dir "$app" words set Quickly "rapidly, fast" || { echo "FAIL: words set"; fails=$((fails + 1)); }
check "words get any case" "rapidly, fast" "$("$cli" --app-dir "$app" words get QUICKLY)"
"$cli" --app-dir "$app" words set reviewed "" || { echo "FAIL: words set empty"; fails=$((fails + 1)); }
check "words get empty" "" "$("$cli" --app-dir "$app" words get reviewed)"
status "words get none" 1 "has no word file" -- "$cli" --app-dir "$app" words get neverseen
status "words set unspinnable" 1 "not a word that can have alternatives" -- "$cli" --app-dir "$app" words set the "a"
status "words set number" 1 "not a word" -- "$cli" --app-dir "$app" words set 1999 "a"
out="$("$cli" --app-dir "$app" words unreviewed)"
case "$out" in *reviewed*) ;; *) echo "FAIL: unreviewed lists reviewed: $out"; fails=$((fails + 1));; esac
case "$out" in *Quickly*) echo "FAIL: unreviewed lists a word with text"; fails=$((fails + 1));; esac
out="$("$cli" --app-dir "$app" words list | grep '^Quickly')"
check "words list" $'Quickly\ttext\t"rapidly, fast"' "$out"
out="$("$cli" --app-dir "$app" words list --format jsonl | grep '"reviewed"')"
check "words list jsonl" '{"word": "reviewed", "state": "empty", "alternatives": ""}' "$out"
# a single-byte code page for the files: the listing reads the file under its stored name
VERBAMILL_CODEPAGE=CP1252 "$cli" --app-dir "$app" words set "caf$(printf '\303\251')" "bar, pub" ||
  { echo "FAIL: words set in CP1252"; fails=$((fails + 1)); }
out="$(VERBAMILL_CODEPAGE=CP1252 "$cli" --app-dir "$app" words list | grep '^caf')"
check "words list in CP1252" "caf$(printf '\303\251')"$'\ttext\t"bar, pub"' "$out"
long="$(printf 'a%.0s' $(seq 300))"
status "word too long" 1 "too long" -- "$cli" --app-dir "$app" words set "$long" "x"

# Filling the store for a whole article with the offline thesaurus.
if [ -f /usr/share/mythes/th_en_US_v2.idx ] && [ -f /usr/share/wordnet/index.noun ]; then
  fresh="$(mktemp -d)"
  printf '[URL]\n' > "$fresh/SETTINGS.INI"
  fill_text="Children play games in the garden. They like Python and NASA."
  # No word has alternatives yet: the variants would equal the article, and stderr says so.
  err="$("$cli" --app-dir "$fresh" spin --title "Garden games" --contents "$fill_text" 2>&1 >/dev/null)"
  case "$err" in *"words fill"*) ;; *) echo "FAIL: empty store hint: $err"; fails=$((fails + 1));; esac
  dry="$("$cli" --app-dir "$fresh" words fill --title "Garden games" --contents "$fill_text" --dry-run)"
  check "fill --dry-run stores nothing" "" "$(ls "$fresh/data" 2>/dev/null)"
  case "$dry" in *$'Children\t'[a-z]*) ;; *) echo "FAIL: fill --dry-run lists Children with alternatives: $dry"; fails=$((fails + 1));; esac
  case "$dry" in *"left out as names: Python, NASA"*) ;; *) echo "FAIL: names left out: $dry"; fails=$((fails + 1));; esac
  summary="$("$cli" --app-dir "$fresh" words fill --title "Garden games" --contents "$fill_text" | tail -n1)"
  case "$summary" in filled*"2 names left out, 0 already in the store") ;;
    *) echo "FAIL: fill summary: $summary"; fails=$((fails + 1));; esac
  check "names get no word file" "" "$(ls "$fresh/data" | grep -i -e python -e nasa)"
  games="$("$cli" --app-dir "$fresh" words get games)"
  for alt in ${games//,/ }; do
    case "$alt" in *s) ;; *) echo "FAIL: 'games' alternative not plural: $games"; fails=$((fails + 1));; esac
  done
  again="$("$cli" --app-dir "$fresh" words fill --title "Garden games" --contents "$fill_text" | tail -n1)"
  case "$again" in "filled 0 words"*) ;; *) echo "FAIL: second fill: $again"; fails=$((fails + 1));; esac
  err="$("$cli" --app-dir "$fresh" spin --title "Garden games" --contents "$fill_text" 2>&1 >/dev/null)"
  check "no hint once filled" "" "$err"
  # lookup: labelled entries, then the result; --store keeps it.
  out="$("$cli" --app-dir "$fresh" lookup --store happy)"
  case "$out" in "entry: "*$'\n'"result: "?*) ;; *) echo "FAIL: lookup labels: $out"; fails=$((fails + 1));; esac
  check "lookup --store" "${out##*result: }" "$("$cli" --app-dir "$fresh" words get happy)"
  # lookup --store filters words as words fill does: with this run's minimum letters and ignore list.
  "$cli" --app-dir "$fresh" --min-letters 2 lookup --store lit >/dev/null 2>&1
  [ -f "$fresh/data/lit.dat" ] || { echo "FAIL: lookup --store with --min-letters 2"; fails=$((fails + 1)); }
  status "lookup --store of a word too short" 2 "not a word that can have alternatives" -- "$cli" --app-dir "$fresh" lookup --store lit
  status "lookup --store of an ignored word" 2 "not a word that can have alternatives" -- "$cli" --app-dir "$fresh" --ignore glad lookup --store glad
  status "lookup --language unknown" 2 "mythes-xx" -- "$cli" --app-dir "$fresh" --language xx lookup happy
  # One word file serves every place: a word read as a verb here and a noun there gets
  # nothing without review; alone in its sentence it gets its verb alternatives.
  both="$("$cli" --app-dir "$fresh" words fill --contents "They study the garden. The study of the garden helps." --dry-run)"
  case "$both" in *$'study\t\n'*) ;; *) echo "FAIL: study as verb and noun: $both"; fails=$((fails + 1));; esac
  one="$("$cli" --app-dir "$fresh" words fill --contents "They study the garden." --dry-run)"
  case "$one" in *$'study\t'[a-z]*) ;; *) echo "FAIL: study as a verb: $one"; fails=$((fails + 1));; esac
  # Parts of a hyphenated word get nothing, wherever else the word stands.
  hy="$("$cli" --app-dir "$fresh" words fill --contents "Solve real-world problems. Real people care." --dry-run)"
  case "$hy" in *"left out as parts of hyphenated words: real, world"*) ;;
    *) echo "FAIL: hyphenated parts left out: $hy"; fails=$((fails + 1));; esac
  case "$hy" in *$'problems\t'[a-z]*) ;; *) echo "FAIL: fill beside a hyphenated word: $hy"; fails=$((fails + 1));; esac
  # A word written as code ("exit()") gets nothing: another word breaks the code.
  code="$("$cli" --app-dir "$fresh" words fill --contents "Type exit() to leave. You may exit now." --dry-run)"
  case "$code" in *"left out as code: exit"*"1 code words left out"*) ;;
    *) echo "FAIL: code left out: $code"; fails=$((fails + 1));; esac
  rm -rf "$fresh"
fi

# Other languages: SETTINGS.INI's ThesaurusLanguage or --language choose the offline
# thesaurus and spelling dictionary; names are judged as the language writes them.
if [ -f /usr/share/mythes/th_de_DE_v2.idx ] && [ -f /usr/share/hunspell/de_DE.aff ] &&
   [ -f /usr/share/mythes/th_fr_FR_v2.idx ] && [ -f /usr/share/hunspell/fr.aff ]; then
  lang="$(mktemp -d)"
  printf '[URL]\nThesaurusLanguage=de\n' > "$lang/SETTINGS.INI"
  de_text="Die Kinder sahen die schönen Bilder im Museum. Wir arbeiten schnell."
  summary="$("$cli" --app-dir "$lang" words fill --title "Kinder im Museum" --contents "$de_text" | tail -n1)"
  case "$summary" in filled*"0 names left out"*) ;; *) echo "FAIL: German fill: $summary"; fails=$((fails + 1));; esac
  for w in Kinder schönen; do
    alts="$("$cli" --app-dir "$lang" words get "$w")"
    [ -n "$alts" ] || { echo "FAIL: German fill gave $w nothing"; fails=$((fails + 1)); }
  done
  for alt in $("$cli" --app-dir "$lang" words get schönen | tr -d ','); do
    case "$alt" in *en) ;; *) echo "FAIL: 'schönen' alternative not in its form: $alt"; fails=$((fails + 1));; esac
  done
  out="$("$cli" --app-dir "$lang" lookup schnell | tail -n1)"
  case "$out" in "result: "*rasch*) ;; *) echo "FAIL: German lookup: $out"; fails=$((fails + 1));; esac
  # --language overrides the setting.
  out="$("$cli" --app-dir "$lang" --language fr lookup maisons | tail -n1)"
  case "$out" in "result: "?*) ;; *) echo "FAIL: French lookup: $out"; fails=$((fails + 1));; esac
  for alt in ${out#result: }; do
    case "${alt%,}" in *s) ;; *) echo "FAIL: 'maisons' alternative not plural: $alt"; fails=$((fails + 1));; esac
  done
  out="$("$cli" --app-dir "$lang" --language en lookup happy | tail -n1)"
  case "$out" in *glad*|*cheerful*) ;; *) echo "FAIL: --language en: $out"; fails=$((fails + 1));; esac
  printf '[URL]\nThesaurusLanguage=../../etc\n' > "$lang/SETTINGS.INI"
  status "bad ThesaurusLanguage" 1 "not a language code" -- "$cli" --app-dir "$lang" words fill --contents "$de_text"
  rm -rf "$lang"
fi

# help on every command
for c in tokens spin words "words get" "words set" "words list" "words unreviewed" "words fill"; do
  # shellcheck disable=SC2086
  "$cli" $c --help >/dev/null 2>&1 || { echo "FAIL: $c --help"; fails=$((fails + 1)); }
done

if [ "$fails" -ne 0 ]; then echo "$fails check(s) failed"; exit 1; fi
echo "all CLI checks passed"
