#!/usr/bin/python3
"""Time from the viewer's start to its first page, a 1,000-page book beside a
one-page book, on the same private X server in one run.

Each start runs the real viewer in its test mode (BOOKVIEWER_AUTOQUIT=1),
which logs "bookviewer: loaded URL" when the browser reports the first page
as loaded and then closes the window. The time is the wall time from the
start of the process to that line. Starts of the two books alternate, so
that both see the same machine load; the script prints each book's median
and spread and the ratio of the medians, for every viewer given.

    /usr/bin/python3 viewer_first_page.py --bookpack BOOKPACK \
        --viewer NAME=BOOKVIEWER [--viewer NAME=BOOKVIEWER ...] [--runs 9] [--pages 1000]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "..", "tests", "gui"))
from guitest import Desktop  # noqa: E402

WORDS = ("book viewer search page index topic the and of window toolbar text link menu "
         "chapter section paragraph river forest mountain harbour lantern").split()


def page_html(i, size, rng):
    parts = [f"<html><head><title>Page {i}</title><link rel=\"stylesheet\" href=\"style.css\">"
             f"</head><body><h1>Page {i}</h1>\n"]
    n = len(parts[0])
    while n < size:
        words = " ".join(WORDS[rng.randrange(len(WORDS))] for _ in range(60))
        para = f"<p>{words} <a href=\"page{rng.randrange(max(i, 1))}.html\">more</a></p>\n"
        parts.append(para)
        n += len(para)
    parts.append("</body></html>\n")
    return "".join(parts)


def make_book(bookpack, viewer, folder, pages, page_size):
    import random
    rng = random.Random(7)
    root = os.path.join(folder, "pages")
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "style.css"), "w") as f:
        f.write("body { font-family: sans-serif; margin: 2em; }\n")
    with open(os.path.join(root, "index.html"), "w") as f:
        f.write(page_html(0, page_size, rng))
    for i in range(1, pages):
        with open(os.path.join(root, f"page{i}.html"), "w") as f:
            f.write(page_html(i, page_size, rng))
    manifest = os.path.join(folder, "book.ini")
    with open(manifest, "w") as f:
        f.write(f"[book]\nBookName = Timing {pages}\nTitle = \"Timing {pages}\"\n"
                f"Root = pages\nCompression = normal\n\n[pages **/*]\n")
    book = os.path.join(folder, "book")
    subprocess.run([bookpack, "build", manifest, "-o", book, "--viewer", viewer],
                   check=True, stdout=subprocess.DEVNULL)
    return book


def first_page_time(desktop, book, timeout=60):
    env = dict(desktop.env, BOOKVIEWER_AUTOQUIT="1")
    start = time.monotonic()
    p = subprocess.Popen([book], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, start_new_session=True)
    seen = None
    try:
        for line in p.stderr:
            if line.startswith("bookviewer: loaded "):
                seen = time.monotonic() - start
                break
        p.stderr.close()
        p.wait(timeout=timeout)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    if seen is None:
        raise RuntimeError(f"{book}: no page was reported as loaded (exit {p.returncode})")
    return seen


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bookpack", required=True)
    ap.add_argument("--viewer", action="append", required=True, help="NAME=PATH")
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--pages", type=int, default=1000)
    ap.add_argument("--page-size", type=int, default=20000)
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="bv-first-page.")
    books = {}
    for choice in a.viewer:
        name, path = choice.split("=", 1)
        for pages in (1, a.pages):
            books[(name, pages)] = make_book(a.bookpack, path,
                                             os.path.join(work, f"{name}-{pages}"),
                                             pages, a.page_size)
    times = {k: [] for k in books}
    with Desktop(os.path.join(work, "artifacts"), 1024, 768, name="firstpage") as d:
        for k in books:  # one start each to warm the caches
            first_page_time(d, books[k])
        for _ in range(a.runs):
            for k in books:
                times[k].append(first_page_time(d, books[k]))
    print(f"viewer start to first page, {a.runs} starts each, pages of {a.page_size} bytes")
    for choice in a.viewer:
        name = choice.split("=", 1)[0]
        one, many = times[(name, 1)], times[(name, a.pages)]
        m1, mn = statistics.median(one), statistics.median(many)
        print(f"{name:>8}: 1 page {m1:.3f} s ({min(one):.3f}-{max(one):.3f}), "
              f"{a.pages} pages {mn:.3f} s ({min(many):.3f}-{max(many):.3f}), "
              f"ratio {mn / m1:.2f}x")
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
