#!/usr/bin/python3
"""Search quality on a real manual: packs the Python documentation that
Debian's python3-doc installs (/usr/share/doc/python3/html) into a book with a
manifest of a few lines, then asks the book's search for what a Python user
looks for and prints, per query, the rank of the page that user would open
first in the best-matches order and in the usual order, and how long the
search took once the index was read.

Goal: each of those pages among the first three best matches; every search
under 100 ms. Exit code 0 when the goal is met, 1 when not, 2 when the manual
or the programs are missing.

    scripts/search_quality.py [--build DIR] [--top N] [--show N]

--build: the build folder holding bookpack and search_rank_probe (default build).
--show: also list the first N results of each query in the best-matches order.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

MANUAL = "/usr/share/doc/python3/html"

# The book: every HTML page; the generated index pages are not searched
# (they list every name of the manual); the manual's tail is cut off the titles.
MANIFEST = """[book]
BookName = python-manual
Title = "Python documentation"
Root = {root}
TitleStrip = " — Python * documentation"

[pages **/*.html]

[pages genindex*.html]
Searchable = 0

[page search.html]
Include = 0
"""

# Query -> the pages a Python user would open first (the glossary entry, or
# the tutorial or library section named after it); the best-placed one counts.
GOAL = [
    ("dictionary comprehension", ["glossary.html", "tutorial/datastructures.html"]),
    ("asyncio", ["library/asyncio.html"]),
    ("list slicing", ["tutorial/introduction.html", "library/stdtypes.html"]),
    ("virtual environment", ["tutorial/venv.html", "library/venv.html", "glossary.html"]),
    ("f-string", ["glossary.html", "reference/lexical_analysis.html", "tutorial/inputoutput.html"]),
    ("exception chaining", ["tutorial/errors.html", "library/exceptions.html"]),
    ("decorator", ["glossary.html"]),
    ("generator expression", ["glossary.html", "reference/expressions.html",
                              "tutorial/classes.html"]),
]


def run_probe(probe, book, queries, top, usual):
    args = [probe, book, "--top", str(top)] + (["--default"] if usual else []) + queries
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    results, index_line, current = {}, "", None
    for line in out.splitlines():
        if line.startswith("index:"):
            index_line = line
        m = re.match(r"query: (.*) \(([\d.]+) ms, (\d+) results\)$", line)
        if m:
            current = m.group(1)
            results[current] = {"ms": float(m.group(2)), "count": int(m.group(3)), "pages": []}
            continue
        m = re.match(r"  (\d+) (\S+) \| (.*)$", line)
        if m and current is not None:
            results[current]["pages"].append((m.group(2), m.group(3)))
    return index_line, results


def rank_of(pages, wanted):
    ranks = [i + 1 for i, (name, _) in enumerate(pages) if name in wanted]
    return (min(ranks), pages[min(ranks) - 1][0]) if ranks else (None, None)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--top", type=int, default=50)
    ap.add_argument("--show", type=int, default=0)
    a = ap.parse_args()
    bookpack = os.path.join(a.build, "bookviewer/bookpack/bookpack")
    probe = os.path.join(a.build, "bookviewer/runtime/search_rank_probe")
    if not os.path.isdir(MANUAL):
        print(f"search_quality: {MANUAL} is missing (apt-get install python3-doc)")
        return 2
    for p in (bookpack, probe):
        if not os.access(p, os.X_OK):
            print(f"search_quality: {p} is missing (build bookpack and search_rank_probe)")
            return 2
    with tempfile.TemporaryDirectory(prefix="search-quality.") as work:
        manifest = os.path.join(work, "manual.ini")
        with open(manifest, "w", encoding="utf-8") as f:
            f.write(MANIFEST.format(root=MANUAL))
        book = os.path.join(work, "python-manual")
        subprocess.run([bookpack, "build", manifest, "-o", book], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        queries = [q for q, _ in GOAL]
        index_line, best = run_probe(probe, book, queries, a.top, usual=False)
        _, usual = run_probe(probe, book, queries, a.top, usual=True)

    print(index_line)
    print(f"{'query':<24} {'best':>5} {'usual':>6} {'ms':>6}  page (best matches)")
    ok = True
    for q, wanted in GOAL:
        r_best, page = rank_of(best[q]["pages"], wanted)
        r_usual, _ = rank_of(usual[q]["pages"], wanted)
        ms = best[q]["ms"]
        good = r_best is not None and r_best <= 3 and ms < 100
        ok = ok and good
        show = lambda r: str(r) if r is not None else f">{a.top}"  # noqa: E731
        print(f"{q:<24} {show(r_best):>5} {show(r_usual):>6} {ms:6.1f}  {page or '-'}"
              f"{'' if good else '   <- goal missed'}")
        for i, (name, title) in enumerate(best[q]["pages"][:a.show]):
            print(f"    {i + 1:2} {name} | {title}")
    print("goal met" if ok else "goal missed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
