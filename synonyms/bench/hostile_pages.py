#!/usr/bin/env python3
"""Time and peak memory of `verbamill-cli lookup` on hostile thesaurus pages.

Serves each page on 127.0.0.1 and looks a word up against it, printing the
wall time, the peak resident memory of the lookup and of the processes it
started, the exit status and the reason given.

    synonyms/bench/hostile_pages.py build/cli/verbamill-cli [--timeout SECONDS]
"""

import argparse
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time


def pages():
    def clone(k):
        return "<p>" + "".join("<b id=%d>" % i for i in range(k)) + "</p>" + "<p>x</p>" * k

    bold = "".join("<b id=%d>x" % i for i in range(49000))
    return [
        ("entry", "<p>Main Entry:  happy<br>Part of Speech: adjective<br>"
                  "Definition: contented<br>Synonyms:  glad, cheerful</p>"),
        ("clone 4000 unclosed <b>", clone(4000)),
        ("clone 8000 unclosed <b>", clone(8000)),
        ("49,000 <b id=N>x", bold),
        ("49,000 <b id=N>x in a table", "<table><tr><td>" + bold),
        ("49,000 nested div", "<div>" * 49000),
    ]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--timeout", type=float, default=None,
                    help="ThesaurusTimeout written to the settings (default: the program's)")
    args = ap.parse_args()

    table = {}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = table.get(self.path.split("?")[0], "").encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *a):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]

    with tempfile.TemporaryDirectory() as app:
        if args.timeout is not None:
            with open(os.path.join(app, "SETTINGS.INI"), "w") as f:
                f.write("[URL]\r\nThesaurusTimeout=%g\r\n" % args.timeout)
        print("%-30s %9s %12s %5s  %s" % ("page", "seconds", "peak MB", "exit", "reason"))
        for n, (name, html) in enumerate(pages()):
            table["/p%d/search" % n] = html
            url = "http://127.0.0.1:%d/p%d/search?q=" % (port, n)
            start = time.monotonic()
            proc = subprocess.Popen([args.cli, "--app-dir", app, "lookup", "word", "--url", url],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            err = proc.stderr.read().decode(errors="replace").strip().splitlines()
            _, status, usage = os.wait4(proc.pid, 0)
            took = time.monotonic() - start
            code = os.waitstatus_to_exitcode(status)
            print("%-30s %9.2f %12.1f %5d  %s" % (name, took, usage.ru_maxrss / 1024.0, code,
                                                  err[-1] if err else ""))
            sys.stdout.flush()
    server.shutdown()


if __name__ == "__main__":
    main()
