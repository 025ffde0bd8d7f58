#!/usr/bin/python3
"""How well the variants read: fills an empty word store for real prose with
the offline thesaurus, spins variants and reports what a reader would notice.

    /usr/bin/python3 synonyms/bench/spin_quality.py path/to/verbamill-cli [--count 20] [--seed 7]
        [--details] [--contexts]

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
  - the same, read by a second, independent reader: the part-of-speech tagger
    Lingua::EN::Tagger (Penn Treebank tags), run as one perl process for the
    whole run. Its tags count plainly by their first letters: NN* noun (NNP
    too), VB* verb (VBG and VBN too, even where they head or modify a noun),
    JJ* adj, RB* adv, all else "other". Its tokens are laid over the script's
    words letter by letter, then a word is found by its occurrence as for the
    parser. Printed: part of speech kept as the tagger reads it, the same
    where the tagger's lexicon knows both words (elsewhere it guesses a tag
    from the word's shape: capital, -s, -ing, -ly, ..., which the rare words
    a thesaurus offers often need), and its steadiness on words left as they
    were. This tagger picks each tag from the word and the tag just before it
    only, so its steadiness is near 100 % by construction and says little
    about how right it is;
  - how far the two readers agree: on the article's own words, and at replaced
    places where both read both words; "both agree" is the share of those
    places where the readers give the same part of speech to the original and
    the same to the replacement, with the part of speech kept among them;
  - a side-by-side table of the two readers: kept, places read, steadiness;
  - invented forms: replaced words that both en_US and en_GB spelling
    dictionaries reject (hunspell);
  - names replaced: capitalised words inside a sentence, or words in capitals,
    that were replaced;
  - "a"/"an" slips before replaced words;
  - the time the fill takes.
--details lists the changes of part of speech by kind and by word for each
reader, each with the other reader's reading of the same places; --contexts
prints the sentences of each distinct change with both readers' readings.
Needs: python3-link-grammar, link-grammar-dictionaries-en,
liblingua-en-tagger-perl, hunspell, hunspell-en-us, hunspell-en-gb,
python3.11-doc, debian-reference-en.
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


class Parser:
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
                and word.lower() not in Parser.DETERMINERS:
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


class PosTagger:
    """Penn Treebank tag of each word as Lingua::EN::Tagger reads it.

    One perl process serves the whole run: it reads one sentence a line on
    stdin and writes that sentence tagged on one line, flushing after each.
    Sentences are tagged one by one, each from a fresh start.
    """

    # Reads a line, tags it and prints its tokens on one line, flushing: tab
    # between tokens, each "tag known token", where known is 0 when the token
    # is not in the tagger's lexicon (its tag then is a guess from the token's
    # shape: capital, -ing, -s, -ly, ...). An empty line gives an empty line.
    PROGRAM = r'''
        use strict; use warnings;
        use Lingua::EN::Tagger;
        binmode STDOUT, ":encoding(UTF-8)";
        $| = 1;
        my $tagger = Lingua::EN::Tagger->new;
        print "ready\n";
        while (my $line = <STDIN>) {
            chomp $line;
            my $tagged = $tagger->add_tags($line);
            $tagged = "" unless defined $tagged;
            my @out;
            while ($tagged =~ m{<([^<>\s/]+)>(.*?)</\1>}g) {
                my ($tag, $token) = ($1, $2);
                my $known = (exists $Lingua::EN::Tagger::_LEXICON{$token}
                             or exists $Lingua::EN::Tagger::_LEXICON{lcfirst $token}) ? 1 : 0;
                push @out, "$tag $known $token";
            }
            print join("\t", @out), "\n";
        }
    '''

    def __init__(self):
        self.errors = tempfile.TemporaryFile()
        try:
            self.proc = subprocess.Popen(["perl", "-e", self.PROGRAM], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=self.errors,
                                         encoding="utf-8")
        except OSError as e:
            self.fail("could not be run (%s)" % e)
        if self.proc.stdout.readline() != "ready\n":
            self.fail("did not start")
        self.cache = {}

    def fail(self, what):
        self.errors.seek(0)
        detail = self.errors.read().decode("utf-8", "replace").strip()
        raise SystemExit("the part-of-speech tagger (perl, Lingua::EN::Tagger from the Debian "
                         "package liblingua-en-tagger-perl) %s: %s" % (what, detail or "no message"))

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()

    @staticmethod
    def kind(tag):
        """Penn tag to noun/verb/adj/adv/other, by its first letters alone:
        NN* noun (NNP too), VB* verb (VBG and VBN too, even where they head or
        modify a noun), JJ* adj, RB* adv (RP, WRB, modals, determiners and the
        rest are "other")."""
        if tag is None:
            return None
        tag = tag.upper()
        for prefix, kind in (("NN", "noun"), ("VB", "verb"), ("JJ", "adj"), ("RB", "adv")):
            if tag.startswith(prefix):
                return kind
        return "other"

    @staticmethod
    def tagger_text(sentence):
        """The sentence as the tagger is given it: typographic quotes and dashes in
        the forms it knows, and "&", "<", ">" as entities (it reads its input as
        markup and would drop a tag-like run). Letters and digits stay as they
        are, in order: the alignment in tags() relies on that."""
        t = sentence.replace("\n", " ")
        t = t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        t = t.replace("\u2019", "'").replace("\u2018", "'").replace("\u201c", '"').replace("\u201d", '"')
        return re.sub("[\u2014\u2013]", " -- ", t)

    def tagged(self, sentence):
        """The tagger's tokens of the sentence: (text, Penn tag in capitals, in its lexicon)."""
        try:
            self.proc.stdin.write(self.tagger_text(sentence) + "\n")
            self.proc.stdin.flush()
            line = self.proc.stdout.readline()
        except (BrokenPipeError, OSError):
            line = ""
        if not line.endswith("\n"):
            self.fail("stopped")
        out = []
        for field in line.rstrip("\n").split("\t"):
            parts = field.split(" ", 2)
            if len(parts) == 3:
                out.append((parts[2], parts[0].upper(), parts[1] == "1"))
        return out

    def tags(self, sentence):
        """(word, Penn tag or None, whether the tagger's lexicon knows the word) for
        each word of the sentence as WORD_RE finds it.

        The tagger splits words its own way ("don't" into "do" + "n't", "e.g."
        kept whole), so its tokens are laid over the sentence letter by letter:
        its tokens keep the sentence's letters and digits in order. A word takes
        the tag of the token its first letter belongs to ("don't" the tag of
        "do"); a word whose token also covers another word ("e" and "g" of
        "e.g.") is not read, nor is anything after a point where the letters do
        not line up."""
        if sentence in self.cache:
            return self.cache[sentence]
        tokens = self.tagged(sentence)
        owner = [None] * len(sentence)
        pos = 0
        for i, (text, _, _) in enumerate(tokens):
            for ch in text:
                if not ch.isalnum():
                    continue
                while pos < len(sentence) and not sentence[pos].isalnum():
                    pos += 1
                if pos >= len(sentence) or sentence[pos] != ch:
                    break
                owner[pos] = i
                pos += 1
            else:
                continue
            break
        matches = list(WORD_RE.finditer(sentence))
        words_of_token = collections.defaultdict(set)
        for n, m in enumerate(matches):
            for p in range(m.start(), m.end()):
                if owner[p] is not None:
                    words_of_token[owner[p]].add(n)
        out = []
        for m in matches:
            first = owner[m.start()]
            if first is not None and len(words_of_token[first]) == 1:
                out.append((m.group(0), tokens[first][1], tokens[first][2]))
            else:
                out.append((m.group(0), None, False))
        self.cache[sentence] = out
        return out

    def entry(self, sentence, word, occurrence):
        """(Penn tag, known) of the occurrence-th appearance of word, counted
        without regard to case; (None, False) where the tagger gives none."""
        seen = 0
        for w, tag, known in self.tags(sentence):
            if w.lower() == word.lower():
                if seen == occurrence:
                    return tag, known
                seen += 1
        return None, False

    def tag_of(self, sentence, word, occurrence):
        return self.entry(sentence, word, occurrence)[0]

    def kind_of(self, sentence, word, occurrence):
        return self.kind(self.tag_of(sentence, word, occurrence))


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
    if re.match(r"^(one|once|uni[^nm]|unan|usa|use|usu|uti|ute|ura|ure|uro|eu|ewe|ubi|u$)", w):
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


def measure(cli, count, seed, tagger, pos_tagger, report, sources=SOURCES):
    totals = dict(steady_read=0, steady_kept=0, places=0, kept=0, changed=0, earlier_read=0, earlier_kept=0, untagged=0, forms=0, invented=0, names=0, slips=0,
                  fill_s=0.0, words=0,
                  t_steady_read=0, t_steady_kept=0, t_kept=0, t_changed=0, t_untagged=0,
                  t_known_read=0, t_known_kept=0, orig_both_read=0, orig_agree=0,
                  both_read=0, both_agree=0, both_agree_kept=0)
    invented_examples, changed_examples, slip_examples, name_examples = [], [], [], []
    contexts = report.contexts
    for src in sources:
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
        # How far the two readers agree on the article itself, before any
        # replacement: words of four letters or more that both read.
        for so in orig_sents:
            wo = WORD_RE.findall(so)
            for k, ow in enumerate(wo):
                if len(ow) < 4:
                    continue
                n = [w.lower() for w in wo[:k]].count(ow.lower())
                ko, kt = tagger.kind_of(so, ow, n), pos_tagger.kind_of(so, ow, n)
                if ko is not None and kt is not None:
                    totals["orig_both_read"] += 1
                    totals["orig_agree"] += ko == kt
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
                            ko = pos_tagger.kind_of(so, ow, [w.lower() for w in wo[:a0 + k]].count(ow.lower()))
                            kv = pos_tagger.kind_of(sv, vw, [w.lower() for w in wv[:b0 + k]].count(vw.lower()))
                            if ko is not None and kv is not None:
                                totals["t_steady_read"] += 1
                                totals["t_steady_kept"] += ko == kv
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
                        to, known_o = pos_tagger.entry(so, ow, no)
                        tv, known_v = pos_tagger.entry(sv, vw, nv)
                        place = dict(ow=ow, vw=vw, so=so, sv=sv, po=ko, pv=kv, to=to, tv=tv,
                                     tko=PosTagger.kind(to), tkv=PosTagger.kind(tv),
                                     known=known_o and known_v)
                        report.places.append(place)
                        if ko is None or kv is None:
                            totals["untagged"] += 1
                        elif ko == kv:
                            totals["kept"] += 1
                        else:
                            totals["changed"] += 1
                            changed_examples.append("%s(%s) -> %s(%s)" % (ow, ko, vw, kv))
                            contexts.append((changed_examples[-1], so, sv, place))
                        if place["tko"] is None or place["tkv"] is None:
                            totals["t_untagged"] += 1
                        else:
                            totals["t_kept"] += place["tko"] == place["tkv"]
                            totals["t_changed"] += place["tko"] != place["tkv"]
                            totals["t_known_read"] += place["known"]
                            totals["t_known_kept"] += place["known"] and place["tko"] == place["tkv"]
                        if None not in (ko, kv, place["tko"], place["tkv"]):
                            # Both readers read both words: where they also agree
                            # with each other, a change or a kept part of speech
                            # is not one reader's slip.
                            totals["both_read"] += 1
                            if ko == place["tko"] and kv == place["tkv"]:
                                totals["both_agree"] += 1
                                totals["both_agree_kept"] += ko == kv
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
    """Lines of the fill summary, the sentences where a part of speech changed,
    and every replaced place as both readers read it."""

    def __init__(self):
        super().__init__()
        self.contexts = []
        self.places = []  # every replaced place with both readers' readings


def change_key(place, reader):
    """"word(kind) -> word(kind)" for a place the reader read as a change, else None."""
    ko, kv = (place["po"], place["pv"]) if reader == "parser" else (place["tko"], place["tkv"])
    if ko is None or kv is None or ko == kv:
        return None
    return "%s(%s) -> %s(%s)" % (place["ow"], ko, place["vw"], kv)


def reading(place, reader):
    """How one reader read a place, for printing beside the other reader's; the
    tagger's tags are marked "(guessed)" where its lexicon lacks one of the words."""
    if reader == "parser":
        o, v = place["po"], place["pv"]
    else:
        o, v = place["to"], place["tv"]
    if o is None or v is None:
        return "not read"
    return "%s->%s%s" % (o, v, "" if reader == "parser" or place["known"] else " (guessed)")


def readings(places, reader):
    counts = collections.Counter(reading(p, reader) for p in places)
    return ", ".join("%s %d" % kv for kv in counts.most_common())


def pct(n, d):
    return "%.1f %%" % (100.0 * n / max(d, 1))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--count", type=int, default=20)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--sources", nargs="+", metavar="HTML",
                    help="other HTML pages to take the articles from (the first ~300 words of "
                         "prose of each), e.g. prose the rules were not tuned on")
    ap.add_argument("--details", action="store_true",
                    help="also list the changes of part of speech by kind and by word, most frequent first, "
                         "for each reader, with the other reader's reading of the same places")
    ap.add_argument("--contexts", action="store_true",
                    help="also print, for each distinct change of part of speech, the original sentence and the "
                         "variant's, with both readers' readings")
    a = ap.parse_args()
    report = Report()
    pos_tagger = PosTagger()
    t, invented, changed, slips, names = measure(a.cli, a.count, a.seed, Parser(), pos_tagger, report,
                                                 sources=a.sources or SOURCES)
    pos_tagger.close()
    print("\n".join(report))
    tagged = t["kept"] + t["changed"]
    t_tagged = t["t_kept"] + t["t_changed"]
    print("replaced places: %d" % t["places"])
    print("part of speech kept: %.1f %% of %d places both read by the parser (%d not read)"
          % (100.0 * t["kept"] / max(tagged, 1), tagged, t["untagged"]))
    print("part of speech kept, quantity and unit nouns read as \"other\" (earlier reading): "
          "%.1f %% of %d places" % (100.0 * t["earlier_kept"] / max(t["earlier_read"], 1),
                                   t["earlier_read"]))
    print("words of four letters or more left as they were in changed sentences, read as the same "
          "part of speech in both: %.1f %% of %d (how steady the parser's own reading is)"
          % (100.0 * t["steady_kept"] / max(t["steady_read"], 1), t["steady_read"]))
    print("part of speech kept as the tagger reads it: %s of %d places both read by the tagger (%d not read)"
          % (pct(t["t_kept"], t_tagged), t_tagged, t["t_untagged"]))
    print("part of speech kept as the tagger reads it, where its lexicon knows both words (no tag "
          "guessed from a word's shape): %s of %d places" % (pct(t["t_known_kept"], t["t_known_read"]),
                                                           t["t_known_read"]))
    print("words of four letters or more left as they were in changed sentences, read as the same "
          "part of speech in both by the tagger: %s (%d of %d; how steady the tagger's own reading is)"
          % (pct(t["t_steady_kept"], t["t_steady_read"]), t["t_steady_kept"], t["t_steady_read"]))
    print("both readers read both words at %d places; they agree with each other on the original and on "
          "the replacement at %d of them (%s); part of speech kept at %s of those (both agree)"
          % (t["both_read"], t["both_agree"], pct(t["both_agree"], t["both_read"]),
             pct(t["both_agree_kept"], t["both_agree"])))
    print("the two readers give the same part of speech to the article's own words of four letters or "
          "more: %s of %d both read" % (pct(t["orig_agree"], t["orig_both_read"]), t["orig_both_read"]))
    print("readers side by side:                          parser     tagger")
    print("  part of speech kept (places both read)     %8s   %8s" % (pct(t["kept"], tagged),
                                                                     pct(t["t_kept"], t_tagged)))
    print("  places read (of %5d replaced)              %6d     %6d" % (t["places"], tagged, t_tagged))
    print("  steady on words left as they were          %8s   %8s"
          % (pct(t["steady_kept"], t["steady_read"]), pct(t["t_steady_kept"], t["t_steady_read"])))
    print("invented forms: %.1f %% (%d of %d) %s" % (100.0 * t["invented"] / max(t["forms"], 1),
                                                   t["invented"], t["forms"], " ".join(invented[:15])))
    print("names replaced: %d %s" % (t["names"], "; ".join(sorted(set(names))[:10])))
    print("a/an slips: %d %s" % (t["slips"], "; ".join(sorted(set(slips))[:10])))
    print("fill: %.2f s for %d words (%.2f s per 300 words)" % (t["fill_s"], t["words"],
                                                               t["fill_s"] * 300 / max(t["words"], 1)))
    if changed:
        print("part of speech changed, e.g.: " + "; ".join(sorted(set(changed))[:12]))
    t_changed = [k for k in (change_key(p, "tagger") for p in report.places) if k]
    if t_changed:
        print("part of speech changed as the tagger reads it, e.g.: " + "; ".join(sorted(set(t_changed))[:12]))
    by_key = {"parser": collections.defaultdict(list), "tagger": collections.defaultdict(list)}
    for p in report.places:
        for reader in by_key:
            k = change_key(p, reader)
            if k:
                by_key[reader][k].append(p)
    def by_kind(changes):
        """"noun->verb 26, verb->noun 21, ...": the changes counted by kind, commonest first."""
        kinds = collections.Counter(re.sub(r"^\S+?\((\w+)\) -> \S+?\((\w+)\)$", r"\1->\2", c)
                                    for c in changes)
        return ", ".join("%s %d" % kv for kv in kinds.most_common())

    if a.details and changed:
        print("changes by kind: " + by_kind(changed))
        print("changes by word:")
        for c, n in collections.Counter(changed).most_common(60):
            print("  %4d  %s   [tagger: %s]" % (n, c, readings(by_key["parser"][c], "tagger")))
    if a.details and t_changed:
        print("tagger's changes by kind: " + by_kind(t_changed))
        print("tagger's changes by word:")
        for c, n in collections.Counter(t_changed).most_common(60):
            ps = by_key["tagger"][c]
            print("  %4d  %s   [tags: %s; parser: %s]" % (n, c, readings(ps, "tagger"), readings(ps, "parser")))
    if a.contexts:
        seen = set()
        for change, so, sv, place in report.contexts:
            if change in seen:
                continue
            seen.add(change)
            print("\n%s\n  original: %s\n  variant:  %s" % (change, so, sv))
            print("  tagger:   %s" % reading(place, "tagger"))
        if t_changed:
            print("\nchanges of part of speech as the tagger reads them:")
        seen = set()
        for p in report.places:
            c = change_key(p, "tagger")
            if c is None or c in seen:
                continue
            seen.add(c)
            print("\n%s\n  original: %s\n  variant:  %s\n  tagger:   %s\n  parser:   %s"
                  % (c, p["so"], p["sv"], reading(p, "tagger"), reading(p, "parser")))


if __name__ == "__main__":
    main()
