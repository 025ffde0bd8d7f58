#!/usr/bin/python3
"""bookpack beside its references, in one run, for each bookpack given.

build memory: peak resident memory of `bookpack build` for books of 1,000
and 10,000 pages of 50 KB (flat means the same at both counts), next to the
bytes of pages the book holds.

extract: `bookpack extract` of a book of 1,000 compressed pages of 50 KB into
a fresh folder, beside writing the same files: a copy of the extracted folder
into a fresh folder followed by one sync of the file system (bookpack syncs
its batch once too). Wall and CPU time, median of the runs with their spread,
and the ratio of the medians.

    /usr/bin/python3 bookpack_bench.py --viewer BOOKVIEWER \
        --bookpack NAME=BOOKPACK [--bookpack NAME=BOOKPACK ...] [--runs 5]
"""

import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import tempfile
import time

WORDS = ("book viewer search page index topic the and of window toolbar text link menu "
         "chapter section paragraph river forest mountain harbour lantern").split()


def write_pages(root, count, size, rng):
    os.makedirs(root, exist_ok=True)
    for i in range(count):
        parts, n = [f"<html><head><title>Page {i}</title></head><body>\n"], 0
        while n < size:
            para = "<p>" + " ".join(WORDS[rng.randrange(len(WORDS))] for _ in range(40)) + "</p>\n"
            parts.append(para)
            n += len(para)
        name = "index.html" if i == 0 else f"p{i // 100}/page{i}.html"
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("".join(parts)[:size] + "</body></html>\n")


def manifest(folder, root, compression):
    path = os.path.join(folder, f"book-{os.path.basename(root)}.ini")
    with open(path, "w") as f:
        f.write(f"[book]\nBookName = Bench\nTitle = Bench\nRoot = {root}\n"
                f"Compression = {compression}\n\n[pages **/*]\n")
    return path


def run(argv):
    """Runs argv; returns (wall s, cpu s, peak KB) of the child."""
    start = time.monotonic()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    err = p.stderr.read().decode()
    p.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{argv[:2]} failed: {err.strip()}")
    return wall, ru.ru_utime + ru.ru_stime, ru.ru_maxrss


def spread(values):
    return f"{statistics.median(values):.3f} ({min(values):.3f}-{max(values):.3f})"


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--viewer", required=True)
    ap.add_argument("--bookpack", action="append", required=True, help="NAME=PATH")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--pages", type=int, default=10000)
    ap.add_argument("--page-size", type=int, default=50000)
    ap.add_argument("--skip-memory", action="store_true")
    ap.add_argument("--skip-extract", action="store_true")
    ap.add_argument("--work", default=None, help="folder for the pages (default: a new one)")
    a = ap.parse_args()
    packs = [tuple(s.split("=", 1)) for s in a.bookpack]
    work = tempfile.mkdtemp(prefix="bookpack-bench.", dir=a.work)
    rng = random.Random(3)
    try:
        if not a.skip_memory:
            print(f"bookpack build, peak memory, pages of {a.page_size} bytes (compression fast)")
            for count in (a.pages // 10, a.pages):
                root = os.path.join(work, f"pages{count}")
                write_pages(root, count, a.page_size, rng)
                ini = manifest(work, root, "fast")
                for name, pack in packs:
                    out = os.path.join(work, f"book-{name}")
                    wall, cpu, peak = run([pack, "build", ini, "-o", out, "--viewer", a.viewer])
                    print(f"{name:>8}: {count:6d} pages ({count * a.page_size / 1e6:.0f} MB): "
                          f"peak {peak / 1024:.0f} MB, {wall:.1f} s")
                    os.remove(out)
                shutil.rmtree(root)
        if not a.skip_extract:
            count = 1000
            root = os.path.join(work, "extract-pages")
            write_pages(root, count, a.page_size, rng)
            ini = manifest(work, root, "normal")
            book = os.path.join(work, "extract-book")
            run([packs[0][1], "build", ini, "-o", book, "--viewer", a.viewer])
            shutil.rmtree(root)
            times = {name: ([], []) for name, _ in packs}
            ref = ([], [])
            source = os.path.join(work, "extracted")
            run([packs[0][1], "extract", book, source])
            for _ in range(a.runs):
                for name, pack in packs:
                    out = os.path.join(work, "out")
                    wall, cpu, _ = run([pack, "extract", book, out])
                    times[name][0].append(wall)
                    times[name][1].append(cpu)
                    shutil.rmtree(out)
                out = os.path.join(work, "copy")
                start = time.monotonic()
                ru0 = resource.getrusage(resource.RUSAGE_CHILDREN)
                subprocess.run(["cp", "-r", source, out], check=True)
                subprocess.run(["sync", "-f", out], check=True)
                ru1 = resource.getrusage(resource.RUSAGE_CHILDREN)
                ref[0].append(time.monotonic() - start)
                ref[1].append(ru1.ru_utime + ru1.ru_stime - ru0.ru_utime - ru0.ru_stime)
                shutil.rmtree(out)
            print(f"\nbookpack extract, {count} compressed pages of {a.page_size} bytes, "
                  f"median of {a.runs} (spread)")
            print(f"{'same files':>10}: wall {spread(ref[0])} s, cpu {spread(ref[1])} s")
            for name, _ in packs:
                w, c = times[name]
                print(f"{name:>10}: wall {spread(w)} s, cpu {spread(c)} s, ratio wall "
                      f"{statistics.median(w) / statistics.median(ref[0]):.2f}x, cpu "
                      f"{statistics.median(c) / max(statistics.median(ref[1]), 1e-3):.2f}x")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
