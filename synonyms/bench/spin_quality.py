#!/usr/bin/python3
"""How well the variants read: fills an empty word store for real prose with
the offline thesaurus, spins variants and reports what a reader would notice.

    /usr/bin/python3 synonyms/bench/spin_quality.py path/to/verbamill-cli [--count 20] [--seed 7]

The prose comes from Debian's documentation packages (python3.11-doc,
debian-reference-en): three articles of about 300 words each. For each one a
fresh application folder is filled with `words fill` (or, for a program that
has no such command, by `lookup WORD` + `words set` for every word of four
letters or more), then `--level Maximum --tidy spin` writes the variants.
Reported:
  - part of speech kept: replaced places where the variant's word has the part
    of speech (noun, verb, adjective, adverb) that the original word has, both
    read by the link grammar parser (an independent parser, not ours). The
    parser marks a noun that heads a quantity ("a group of files", "a batch
    of", "a number of") with ".d" and a unit noun ("points") with ".u"; these
    count as nouns, as they are (a determiner such as "this.d" stays "other":
    function words are never replaced). Reading these marks as "other", as an
    earlier version of this script did, counted "a group of" for "a system of"
    as a change of part of speech; that earlier figure is printed too, so
    results stay comparable with reports made before. A word is found in the
    parser's reading by its occurrence in the sentence, counted without regard
    to case ("Use ... use"). For comparison the script also reports how often
    words left unchanged in a changed sentence keep the parser's reading: the
    parser's own steadiness, a rough ceiling for the replaced places;
  - invented forms: replaced words that both en_US and en_GB spelling
    dictionaries reject (hunspell);
  - names replaced: capitalised words inside a sentence, or words in capitals,
    that were replaced;
  - "a"/"an" slips before replaced words;
  - the time the fill takes.
Needs: python3-link-grammar, link-grammar-dictionaries-en, hunspell,
hunspell-en-us, hunspell-en-gb, python3.11-doc, debian-reference-en.
"""
import argparse
import collections
import difflib
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SOURCES = [
    "/usr/share/doc/python3.11/html/tutorial/whatnow.html",
    "/usr/share/doc/python3.11/html/tutorial/appetite.html",
    "/usr/share/doc/debian-reference-en/docs/ch01.en.html",
]
ARTICLES = {"a", "an"}
WORD_RE = re.compile(r"[A-Za-z][A-Za-z'\-]*[A-Za-z]|[A-Za-z]")


def paragraphs(path):
    raw = open(path, encoding="utf-8", errors="replace").read()
    out = []
    for p in re.findall(r"<p>(.*?)</p>", raw, re.S):
        t = html.unescape(re.sub(r"<[^>]+>", "", p))
        t = re.sub(r"\s+", " ", t).strip()
        # Prose only: sentences of words, no code or lists of names.
        if len(t.split()) >= 20 and not re.search(r"[{}<>$=]|\.\w+/|::", t):
            out.append(t)
    return out


def article(path, words=300):
    title, body, n = None, [], 0
    raw = open(path, encoding="utf-8", errors="replace").read()
    m = re.search(r"<title>(.*?)</title>", raw, re.S)
    title = re.sub(r"\s+", " ", html.unescape(m.group(1))).split("\u2014")[0].strip() if m else "Article"
    for p in paragraphs(path):
        body.append(p)
        n += len(p.split())
        if n >= words:
            break
    return title, "\n\n".join(body)


def sentences(text):
    parts = []
    for para in re.split(r"\n+", text):
        parts += [s for s in re.split(r"(?<=[.!?])\s+", para.strip()) if s]
    return parts


class Tagger:
    """Part of speech of each word as the link grammar parser reads it."""

    def __init__(self):
        import linkgrammar as lg
        self.lg = lg
        self.dict = lg.Dictionary("en")
        # Null links allowed: a sentence the parser cannot link whole still gets its words read.
        self.opts = lg.ParseOptions(verbosity=0, max_parse_time=1, linkage_limit=1,
                                    min_null_count=0, max_null_count=4)
        self.cache = {}

    DETERMINERS = {"this", "that", "these", "those", "the", "a", "an", "some", "any", "each",
                   "every", "no", "all", "both", "either", "neither", "many", "much", "few",
                   "several", "another", "other", "such", "what", "which", "whose"}

    @staticmethod
    def kind(mark, word=None, earlier=False):
        if mark is None:
            return None
        if re.match(r"^(n|s|p|n-u|n-m|ns|id|y|t)\b", mark):
            return "noun"
        if not earlier and re.match(r"^(d|u)\b", mark) and word is not None \
                and word.lower() not in Tagger.DETERMINERS:
            return "noun"
        if mark.startswith(("v", "w", "q", "g")):
            return "verb"
        if mark.startswith("a"):
            return "adj"
        if mark.startswith("e"):
            return "adv"
        return "other"

    def tags(self, sentence):
        if sentence in self.cache:
            return self.cache[sentence]
        out = []
        try:
            linkages = self.lg.Sentence(sentence, self.dict, self.opts).parse()
            linkage = next(iter(linkages), None)
        except Exception:
            linkage = None
        if linkage is not None:
            for w in linkage.words():
                m = re.match(r"^(.*?)(?:\.([a-z][\w\-]*))?(\[[^\]]*\])?$", w)
                word, mark = m.group(1), m.group(2)
                if word in ("LEFT-WALL", "RIGHT-WALL"):
                    continue
                if m.group(3) and "?" in m.group(3):
                    mark = None
                out.append((word, mark))
        self.cache[sentence] = out
        return out

    def kind_of(self, sentence, word, occurrence, earlier=False):
        seen = 0
        for w, mark in self.tags(sentence):
            if w.lower() == word.lower():
                if seen == occurrence:
                    return self.kind(mark, w, earlier)
                seen += 1
        return None


def spelling_rejects(words):
    """Words rejected by both en_US and en_GB."""
    words = sorted(set(words))
    if not words:
        return set()
    rejected = None
    for d in ("en_US", "en_GB"):
        r = subprocess.run(["hunspell", "-d", d, "-l"], input="\n".join(words), capture_output=True,
                           text=True).stdout.split()
        rejected = set(r) if rejected is None else rejected & set(r)
    return rejected


def needs_an(word):
    w = word.lower()
    if word.isupper() and len(word) > 1:
        return word[0] in "AEFHILMNORSX"
    if re.match(r"^(hour|honest|honou?r|heir)", w):
        return True
    if re.match(r"^(one|once|uni[^nm]|unan|use|usu|uti|ute|ura|ure|uro|eu|ewe|ubi|u$)", w):
        return False
    return w[:1] in "aeiou"


def run(cli, app, args, **kw):
    return subprocess.run([cli, "--app-dir", app] + args, capture_output=True, text=True, **kw)


def fill(cli, app, title, contents_file):
    probe = run(cli, app, ["words", "--help"])
    if re.search(r"^\s+fill\b", probe.stdout, re.M):
        r = run(cli, app, ["words", "fill", "--title", title, "--contents-file", contents_file])
        return r.stdout.strip().splitlines()[-1:] or [r.stderr.strip()]
    # A program without `words fill`: every word of four letters or more,
    # looked up and stored as a new user would.
    text = title + " " + open(contents_file, encoding="utf-8").read()
    done = set()
    for w in WORD_RE.findall(text):
        if len(w) < 4 or w.lower() in done:
            continue
        done.add(w.lower())
        r = run(cli, app, ["lookup", w])
        lines = r.stdout.splitlines()
        result = lines[-1] if lines else ""
        if result.startswith("result:"):
            result = result[len("result:"):].strip()
        run(cli, app, ["words", "set", w, result])
    return ["%d words looked up one by one" % len(done)]


def measure(cli, count, seed, tagger, report):
    totals = dict(steady_read=0, steady_kept=0, places=0, kept=0, changed=0, earlier_read=0, earlier_kept=0, untagged=0, forms=0, invented=0, names=0, slips=0,
                  fill_s=0.0, words=0)
    invented_examples, changed_examples, slip_examples, name_examples = [], [], [], []
    contexts = report.contexts
    for src in SOURCES:
        title, body = article(src)
        app = tempfile.mkdtemp(prefix="spinq")
        cf = os.path.join(app, "article.txt")
        open(cf, "w", encoding="utf-8").write(body)
        open(os.path.join(app, "SETTINGS.INI"), "w").write("[URL]\n")
        t0 = time.monotonic()
        summary = fill(cli, app, title, cf)
        dt = time.monotonic() - t0
        totals["fill_s"] += dt
        words = len(WORD_RE.findall(title + " " + body))
        totals["words"] += words
        report.append("%s: %d words, fill %.2f s (%s)" % (os.path.basename(src), words, dt,
                                                          " ".join(summary)))
        r = run(cli, app, ["--level", "Maximum", "--tidy", "--seed", str(seed), "spin", "--count",
                           str(count), "--format", "jsonl", "--title", title, "--contents-file", cf])
        if r.returncode != 0:
            raise SystemExit("spin failed: " + r.stderr)
        orig_sents = sentences(body)
        for line in r.stdout.splitlines():
            variant = json.loads(line)["contents"].replace("\r\n", "\n")
            var_sents = sentences(variant)
            if len(var_sents) != len(orig_sents):
                var_sents = (var_sents + [""] * len(orig_sents))[:len(orig_sents)]
            for so, sv in zip(orig_sents, var_sents):
                wo, wv = WORD_RE.findall(so), WORD_RE.findall(sv)
                sm = difflib.SequenceMatcher(a=[w.lower() for w in wo], b=[w.lower() for w in wv],
                                             autojunk=False)
                replaced_v = set()
                for op, a0, a1, b0, b1 in sm.get_opcodes():
                    if op == "equal" and wo != wv:
                        # The parser's own steadiness: words left as they were,
                        # in a sentence where others were replaced.
                        for k in range(a1 - a0):
                            ow, vw = wo[a0 + k], wv[b0 + k]
                            if len(ow) < 4:
                                continue
                            ko = tagger.kind_of(so, ow, [w.lower() for w in wo[:a0 + k]].count(ow.lower()))
                            kv = tagger.kind_of(sv, vw, [w.lower() for w in wv[:b0 + k]].count(vw.lower()))
                            if ko is not None and kv is not None:
                                totals["steady_read"] += 1
                                totals["steady_kept"] += ko == kv
                    if op != "replace":
                        continue
                    for k in range(a1 - a0):
                        ow = wo[a0 + k]
                        if ow.lower() in ARTICLES:
                            continue
                        vk = b0 + k if k < b1 - b0 else None
                        vw = wv[vk] if vk is not None else None
                        if vw is None or (vw.lower() in ARTICLES):
                            continue
                        replaced_v.add(vk)
                        totals["places"] += 1
                        totals["forms"] += 1
                        if (ow[0].isupper() and a0 + k > 0) or (ow.isupper() and len(ow) > 1):
                            totals["names"] += 1
                            name_examples.append(ow + " -> " + vw)
                        # Which occurrence of the word in its sentence, counted
                        # without regard to case as kind_of compares them ("Use
                        # ... use": the second is the parser's second "use").
                        no = [w.lower() for w in wo[:a0 + k]].count(ow.lower())
                        nv = [w.lower() for w in wv[:vk]].count(vw.lower())
                        ko = tagger.kind_of(so, ow, no)
                        kv = tagger.kind_of(sv, vw, nv)
                        eo = tagger.kind_of(so, ow, no, earlier=True)
                        ev = tagger.kind_of(sv, vw, nv, earlier=True)
                        if eo is not None and ev is not None:
                            totals["earlier_read"] += 1
                            totals["earlier_kept"] += eo == ev
                        if ko is None or kv is None:
                            totals["untagged"] += 1
                        elif ko == kv:
                            totals["kept"] += 1
                        else:
                            totals["changed"] += 1
                            changed_examples.append("%s(%s) -> %s(%s)" % (ow, ko, vw, kv))
                            contexts.append((changed_examples[-1], so, sv))
                        invented_examples.append(vw)
                # "a"/"an" before a replaced word, or an article the tidy step changed.
                for i in range(len(wv) - 1):
                    if wv[i].lower() in ARTICLES and (i + 1 in replaced_v):
                        if (wv[i].lower() == "an") != needs_an(wv[i + 1]):
                            totals["slips"] += 1
                            slip_examples.append(wv[i] + " " + wv[i + 1])
        shutil.rmtree(app)
    rejected = spelling_rejects(invented_examples)
    totals["invented"] = sum(1 for w in invented_examples if w in rejected)
    return totals, sorted(set(w for w in invented_examples if w in rejected)), changed_examples, \
        slip_examples, name_examples


class Report(list):
    """Lines of the fill summary, plus the sentences where a part of speech changed."""

    def __init__(self):
        super().__init__()
        self.contexts = []


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--count", type=int, default=20)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--details", action="store_true",
                    help="also list the changes of part of speech by kind and by word, most frequent first")
    ap.add_argument("--contexts", action="store_true",
                    help="also print, for each distinct change of part of speech, the original sentence and the variant's")
    a = ap.parse_args()
    report = Report()
    t, invented, changed, slips, names = measure(a.cli, a.count, a.seed, Tagger(), report)
    print("\n".join(report))
    tagged = t["kept"] + t["changed"]
    print("replaced places: %d" % t["places"])
    print("part of speech kept: %.1f %% of %d places both read by the parser (%d not read)"
          % (100.0 * t["kept"] / max(tagged, 1), tagged, t["untagged"]))
    print("part of speech kept, quantity and unit nouns read as \"other\" (earlier reading): "
          "%.1f %% of %d places" % (100.0 * t["earlier_kept"] / max(t["earlier_read"], 1),
                                   t["earlier_read"]))
    print("words of four letters or more left as they were in changed sentences, read as the same "
          "part of speech in both: %.1f %% of %d (how steady the parser's own reading is)"
          % (100.0 * t["steady_kept"] / max(t["steady_read"], 1), t["steady_read"]))
    print("invented forms: %.1f %% (%d of %d) %s" % (100.0 * t["invented"] / max(t["forms"], 1),
                                                   t["invented"], t["forms"], " ".join(invented[:15])))
    print("names replaced: %d %s" % (t["names"], "; ".join(sorted(set(names))[:10])))
    print("a/an slips: %d %s" % (t["slips"], "; ".join(sorted(set(slips))[:10])))
    print("fill: %.2f s for %d words (%.2f s per 300 words)" % (t["fill_s"], t["words"],
                                                               t["fill_s"] * 300 / max(t["words"], 1)))
    if changed:
        print("part of speech changed, e.g.: " + "; ".join(sorted(set(changed))[:12]))
    if a.details and changed:
        kinds = collections.Counter(re.sub(r"^\S+?\((\w+)\) -> \S+?\((\w+)\)$", r"\1->\2", c)
                                    for c in changed)
        print("changes by kind: " + ", ".join("%s %d" % kv for kv in kinds.most_common()))
        print("changes by word:")
        for c, n in collections.Counter(changed).most_common(60):
            print("  %4d  %s" % (n, c))
    if a.contexts:
        seen = set()
        for change, so, sv in report.contexts:
            if change in seen:
                continue
            seen.add(change)
            print("\n%s\n  original: %s\n  variant:  %s" % (change, so, sv))


if __name__ == "__main__":
    main()
