#!/usr/bin/python3
"""Kills verbamill-cli with SIGKILL at random moments while it replaces files
a user keeps, and checks that every target is then either its old content or
its complete new content, never half of one, and that the temporary files a
killed run leaves are removed by the next run.

The writers: a site of many pages built over an existing site (which, once
the next build has started, must also be wholly old or wholly new), an SQL file
written over an existing one, an RSS feed over an existing one, and
`words set` over an existing word file. The kill moments are drawn from a
seeded random sequence over the time a whole run takes, so a failure can be
replayed with the same seed (second argument after the paths, default 1).

Usage: cli_kill_test.py VERBAMILL_CLI SAMPLE_APP_DIR TEMPLATES_DIR [SEED]
"""
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

cli, sample, templates = sys.argv[1], sys.argv[2], sys.argv[3]
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
TEMPORARY = re.compile(r"^\..+\.tmp[0-9]+$")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def read(path):
    with open(path, "rb") as f:
        return f.read()


JOURNAL = ".site-build.journal"


def snapshot(folder):
    """Every regular file of folder that is neither a temporary file nor the
    journal of a site build, as name -> bytes."""
    return {n: read(os.path.join(folder, n)) for n in sorted(os.listdir(folder))
            if not TEMPORARY.match(n) and n != JOURNAL and os.path.isfile(os.path.join(folder, n))}


def temporaries(folder):
    return sorted(n for n in os.listdir(folder) if TEMPORARY.match(n))


def run(args, check=True):
    r = subprocess.run([cli] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check and r.returncode != 0:
        raise SystemExit("command failed: %s\n%s" % (" ".join(args), r.stderr.decode()))
    return r


def timed(args):
    start = time.monotonic()
    run(args)
    return time.monotonic() - start


last_end = ""


def kill_at(args, delay):
    """Starts the command and kills it after delay seconds (if still running);
    returns True when the kill came before the command ended."""
    global last_end
    p = subprocess.Popen([cli] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        p.wait(timeout=delay)
        last_end = "exit code %d: %s" % (p.returncode, p.stderr.read().decode(errors="replace").strip())
        return False
    except subprocess.TimeoutExpired:
        p.send_signal(signal.SIGKILL)
        p.wait()
        return True


work = tempfile.mkdtemp(prefix="vm-kill-")
try:
    app = os.path.join(work, "app")
    shutil.copytree(sample, app)
    shutil.rmtree(os.path.join(app, "templates"), ignore_errors=True)
    shutil.copytree(templates, os.path.join(app, "templates"))
    # A longer article than the sample's, so each file takes a while to write.
    lines = open(os.path.join(sample, "article.txt"), encoding="utf-8").read().split("\n")
    article = os.path.join(work, "article.txt")
    with open(article, "w", encoding="utf-8") as f:
        f.write(lines[0] + "\n\n" + "\n".join(lines[2:] * 4))
    common = ["--app-dir", app, "--article", article]
    started = time.monotonic()

    # ---- the site: 200 pages, home page and site map over an older site.
    def site_args(folder, seed):
        return ["--seed", str(seed), "site"] + common + [
            "--output", folder, "--pages", "200", "--index", "--sitemap"]

    site, new_site = os.path.join(work, "site"), os.path.join(work, "site-new")
    os.makedirs(site)
    os.makedirs(new_site)
    run(site_args(site, 1))
    old_files = snapshot(site)
    took = timed(site_args(new_site, 2))
    new_files = snapshot(new_site)
    assert set(old_files) == set(new_files) and len(old_files) == 202
    # Page 1 (the article itself) and the site map are the same; every other file differs.
    assert sum(old_files[n] != new_files[n] for n in old_files) == 200
    mixed = 0
    for trial in range(8):
        delay = rng.uniform(0, took * 1.1)
        killed = kill_at(site_args(site, 2), delay)
        now = snapshot(site)
        if set(now) != set(old_files):
            fail("site trial %d (kill after %.2f s): files %s" % (trial, delay, sorted(set(now) ^ set(old_files))))
        kinds = set()
        for name, data in now.items():
            if old_files.get(name) == new_files.get(name) == data:
                continue  # the same in both builds: says nothing of which one it is
            if data == old_files.get(name):
                kinds.add("old")
            elif data == new_files.get(name):
                kinds.add("new")
            else:
                fail("site trial %d (kill after %.2f s): %s is neither the old page nor the new"
                     % (trial, delay, name))
        mixed += kinds == {"old", "new"}
        if not killed and kinds != {"new"}:
            fail("site trial %d: a run that ended (%s) left old pages" % (trial, last_end))
        # A build of nothing finishes a build killed while renaming its files:
        # then the site is wholly old or wholly new.
        run(["site"] + common + ["--output", site, "--pages", "0", "--no-index", "--no-sitemap"])
        after = snapshot(site)
        if after != old_files and after != new_files:
            fail("site trial %d (kill after %.2f s): after the next build, %d pages old and %d new"
                 % (trial, delay, sum(after[n] == old_files[n] for n in after),
                    sum(after[n] == new_files[n] for n in after)))
        if temporaries(site) or os.path.exists(os.path.join(site, JOURNAL)):
            fail("site trial %d: the next build left temporary files" % trial)
        # The next trial starts from the old site again.
        for name, data in old_files.items():
            with open(os.path.join(site, name), "wb") as f:
                f.write(data)
    # A complete run removes what the killed ones left and writes the new site.
    run(site_args(site, 2))
    if temporaries(site):
        fail("site: temporary files left after a complete run: %s" % temporaries(site)[:5])
    if snapshot(site) != new_files:
        fail("site: a complete run did not write the new site")
    print("site: 8 kills, %d left old and new pages side by side until the next build (%.1f s)"
          % (mixed, time.monotonic() - started))

    # ---- the SQL file: 500 statements over an older file.
    sql = os.path.join(work, "out.sql")

    def sql_args(path, seed):
        return ["--seed", str(seed), "sql"] + common + [
            "--file", path, "--table", "t", "--title-field", "a", "--article-field", "b",
            "--count", "500"]

    run(sql_args(sql, 1))
    old_sql = read(sql)
    took = timed(sql_args(os.path.join(work, "new.sql"), 2))
    new_sql = read(os.path.join(work, "new.sql"))
    assert old_sql != new_sql
    for trial in range(5):
        delay = rng.uniform(0, took * 1.1)
        kill_at(sql_args(sql, 2), delay)
        data = read(sql)
        if data not in (old_sql, new_sql):
            fail("sql trial %d (kill after %.2f s): %d bytes, neither the old file (%d) nor the new (%d)"
                 % (trial, delay, len(data), len(old_sql), len(new_sql)))
        with open(sql, "wb") as f:
            f.write(old_sql)
    run(sql_args(sql, 2))
    if read(sql) != new_sql:
        fail("sql: a complete run did not write the new file")
    left = [n for n in temporaries(work) if n.startswith(".out.sql.")]
    if left:
        fail("sql: temporary files left after a complete run: %s" % left)

    print("sql: 5 kills (%.1f s)" % (time.monotonic() - started))

    # ---- the feed: its dates make every run's bytes differ, so the new
    # content is checked as a whole feed of all its items instead.
    feed = os.path.join(work, "feed.xml")

    def rss_args(count):
        return ["rss"] + common + ["--file", feed, "--url", "http://example.com/",
                                   "--chars", "100000", "--count", str(count), "--standard"]

    run(rss_args(3))
    old_feed = read(feed)
    took = timed(rss_args(500))
    for trial in range(4):
        with open(feed, "wb") as f:
            f.write(old_feed)
        delay = rng.uniform(0, took * 1.1)
        kill_at(rss_args(500), delay)
        data = read(feed)
        if data == old_feed:
            continue
        try:
            items = ET.fromstring(data).findall("./channel/item")
            if len(items) != 500:
                fail("rss trial %d: a feed of %d items" % (trial, len(items)))
        except ET.ParseError as e:
            fail("rss trial %d (kill after %.2f s): neither the old feed nor a whole new one (%s)"
                 % (trial, delay, e))
    run(rss_args(2))
    left = [n for n in temporaries(work) if n.startswith(".feed.xml.")]
    if left:
        fail("rss: temporary files left after a complete run: %s" % left)

    print("rss: 4 kills (%.1f s)" % (time.monotonic() - started))

    # ---- a word file: words set with a long text over an existing one.
    data_folder = os.path.join(app, "data")
    word = sorted(n for n in os.listdir(data_folder) if n.endswith(".dat"))[0][:-4]
    word_file = os.path.join(data_folder, word + ".dat")
    old_text = "alpha, beta, gamma"
    new_text = ", ".join("choice%d" % i for i in range(9000))
    run(["--app-dir", app, "words", "set", word, old_text])
    old_word = read(word_file)
    took = timed(["--app-dir", app, "words", "set", word, new_text])
    new_word = read(word_file)
    for trial in range(4):
        run(["--app-dir", app, "words", "set", word, old_text])
        delay = rng.uniform(0, took * 1.1)
        kill_at(["--app-dir", app, "words", "set", word, new_text], delay)
        data = read(word_file)
        if data not in (old_word, new_word):
            fail("words set trial %d (kill after %.3f s): %d bytes, neither the old file nor the new"
                 % (trial, delay, len(data)))
    run(["--app-dir", app, "words", "set", word, old_text])
    left = [n for n in temporaries(data_folder) if n.startswith("." + word + ".dat.")]
    if left:
        fail("words set: temporary files left after a complete run: %s" % left)
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("every killed write left old or whole new files")
