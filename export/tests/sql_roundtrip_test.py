#!/usr/bin/env python3
"""SQL files written by verbamill-cli, loaded the way people load them and read back.

The MySQL style goes through the plain command-line client of a private MariaDB
server (`mariadb DB < file.sql`, no --binary-mode) started here on a socket with
networking off; the standard style goes through SQLite. Every value read back
must equal, byte for byte, the value that was exported.

Usage: sql_roundtrip_test.py VERBAMILL_CLI SAMPLE_APP_DIR
Exits 77 (skipped) with a message when the MariaDB server is not installed.
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

SKIP = 77

# (title, contents): the characters a client or a quoting rule can get wrong.
RECORDS = [
    ('He said "hi"', 'A "double" quoted body with "quotes" at the "end"'),
    ("It's Bob's", "Single 'quotes' and '' two of them"),
    ("back\\slash \\n \\' \\\"", "C:\\path\\to\\new\\file and a trailing \\"),
    ("CR LF title", "Line one\r\nLine two\r\n\r\nA paragraph after an empty line\r\n"),
    ("Bare breaks", "one\ntwo\rthree\r\n\nfour"),
    ("Tab\there", "col1\tcol2\t\tcol4\t"),
    ("Binary-looking", "".join(chr(c) for c in range(1, 32)) + "\x7f ctrl-Z:\x1a end"),
    ("Gr\u00fc\u00dfe \u2014 \u65e5\u672c", "na\u00efve caf\u00e9 \U0001F600 \u00a0nbsp"),
    ("'); DROP TABLE posts; --", '"); DROP TABLE posts; -- and ; semicolons;'),
    ("percent % and underscore _", "LIKE wildcards % _ and a $ dollar"),
]


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def export(cli, app, work, style):
    """One file of the style holding every record, one CLI run per record."""
    parts = []
    for i, (title, body) in enumerate(RECORDS):
        contents = os.path.join(work, f"c{i}.txt")
        with open(contents, "wb") as f:
            f.write(body.encode("utf-8"))
        out = os.path.join(work, f"{style}{i}.sql")
        r = subprocess.run([cli, "--app-dir", app, "sql", "--title", title, "--contents-file",
                            contents, "--file", out, "--table", "posts", "--title-field",
                            "title", "--article-field", "body", "--count", "1", "--style",
                            style], capture_output=True)
        if r.returncode != 0:
            fail(f"{style} export of record {i}: {r.stderr.decode(errors='replace')}")
        with open(out, "rb") as f:
            parts.append(f.read())
    path = os.path.join(work, f"{style}.sql")
    with open(path, "wb") as f:
        f.write(b"".join(parts))
    return path


def expected():
    # The first statement is the article as Next leaves it: a blank is added
    # to a text that does not end in one.
    def blank(s):
        return s if s.endswith(" ") else s + " "
    return [(blank(t).encode("utf-8"), blank(b).encode("utf-8")) for t, b in RECORDS]


def compare(kind, got, want):
    if len(got) != len(want):
        fail(f"{kind}: {len(got)} rows read back, {len(want)} exported")
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            fail(f"{kind}: record {i} comes back as {g!r}, exported {w!r}")


class MariaDb:
    """A private server: its own data folder, a socket, no network."""

    def __init__(self, base):
        self.base = base
        self.data = os.path.join(base, "data")
        self.sock = os.path.join(base, "mysqld.sock")
        self.proc = None
        self.user = ["--user=root"] if os.geteuid() == 0 else []

    def start(self):
        r = subprocess.run(["mariadb-install-db", "--no-defaults", f"--datadir={self.data}",
                            "--auth-root-authentication-method=normal", "--skip-test-db",
                            "--skip-name-resolve"] + self.user,
                           capture_output=True, text=True)
        if r.returncode != 0:
            fail("mariadb-install-db: " + r.stdout[-2000:] + r.stderr[-2000:])
        self.log = os.path.join(self.base, "server.log")
        self.proc = subprocess.Popen(
            ["mariadbd", "--no-defaults", f"--datadir={self.data}", f"--socket={self.sock}",
             "--skip-networking", f"--pid-file={os.path.join(self.base, 'server.pid')}",
             f"--log-error={self.log}", "--skip-grant-tables", "--innodb-buffer-pool-size=16M",
             "--skip-log-bin"] + self.user,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.proc.poll() is not None:
                fail("the server stopped at start: " + open(self.log).read()[-2000:])
            if os.path.exists(self.sock) and self.client(["-e", "SELECT 1"]).returncode == 0:
                return
            time.sleep(0.2)
        fail("the server did not answer on its socket within 30 s")

    def client(self, args, stdin=None):
        """The plain client as people run it: no --binary-mode."""
        return subprocess.run(["mariadb", "--no-defaults", f"--socket={self.sock}", "-u", "root",
                               "--default-character-set=utf8mb4"] + args,
                              stdin=stdin, capture_output=True)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def main():
    cli, sample = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="vm-sql-")
    server = None
    try:
        app = os.path.join(work, "app")
        shutil.copytree(sample, app)
        want = expected()

        # Standard style: SQLite reads the line breaks inside the literals as they are.
        standard = export(cli, app, work, "standard")
        db = sqlite3.connect(":memory:")
        db.execute("CREATE TABLE posts (id INTEGER PRIMARY KEY, title TEXT, body TEXT)")
        with open(standard, "rb") as f:
            db.executescript(f.read().decode("utf-8"))
        rows = db.execute("SELECT title, body FROM posts ORDER BY id").fetchall()
        compare("sqlite", [(t.encode("utf-8"), b.encode("utf-8")) for t, b in rows], want)

        # MySQL style: one line per statement, whatever the values hold.
        mysql = export(cli, app, work, "mysql")
        with open(mysql, "rb") as f:
            data = f.read()
        lines = data.split(b"\r\n")
        one_line = lines[-1] == b"" and len(lines) - 1 == len(RECORDS) and not any(
            b"\n" in l or b"\r" in l for l in lines)

        if not (shutil.which("mariadbd") and shutil.which("mariadb-install-db")
                and shutil.which("mariadb")):
            if not one_line:
                fail(f"the MySQL-style file is not one line per statement: {data[:400]!r}")
            print("SKIP: the MariaDB server is not installed (Debian package mariadb-server); "
                  "the MySQL-style read-back was not checked")
            return SKIP
        server = MariaDb(work)
        server.start()
        r = server.client(["-e", "CREATE DATABASE vm CHARACTER SET utf8mb4; "
                                 "CREATE TABLE vm.posts (id INT AUTO_INCREMENT PRIMARY KEY, "
                                 "title LONGTEXT, body LONGTEXT) CHARACTER SET utf8mb4"])
        if r.returncode != 0:
            fail("create table: " + r.stderr.decode(errors="replace"))
        with open(mysql, "rb") as f:
            r = server.client(["vm"], stdin=f)
        if r.returncode != 0:
            fail("loading the file: " + r.stderr.decode(errors="replace"))
        r = server.client(["-N", "-B", "-e", "SELECT HEX(title), HEX(body) FROM vm.posts "
                                             "ORDER BY id"])
        if r.returncode != 0:
            fail("reading back: " + r.stderr.decode(errors="replace"))
        rows = [tuple(bytes.fromhex(c.decode()) for c in line.split(b"\t"))
                for line in r.stdout.splitlines() if line]
        compare("mariadb", rows, want)
        if not one_line:
            fail(f"the MySQL-style file is not one line per statement: {data[:400]!r}")
        print(f"all {len(RECORDS)} records read back unchanged from SQLite and MariaDB")
        return 0
    finally:
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
