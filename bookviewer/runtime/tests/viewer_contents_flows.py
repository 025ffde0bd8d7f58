"""BookViewer's contents used as a person uses them: a window test from outside.

A small manual with a table-of-contents page (nested lists, titles with
character references and a common tail) is packed with bookpack and opened on
a private desktop (tests/gui/guitest.py). The contents page is opened from the
toolbar, a folded level is opened and its links are followed with the
pointer; Topics shows the contents' first level in its order; the index is in
natural order with the titles a reader sees. Screenshots land in the
artifacts folder (bookviewer-contents.png is the contents page).

    /usr/bin/python3 viewer_contents_flows.py --viewer BOOKVIEWER --bookpack BOOKPACK --artifacts DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests", "gui"))

import guitest  # noqa: E402
from guitest import Desktop, Steps, expect, find_all  # noqa: E402
from viewer_flows import (choose_menu, click, enabled, link, menu_shortcut,  # noqa: E402
                          page_nodes, shot_window, text, tool, toolbar, wait_heading,
                          wait_status)

TITLE = "Flow Manual"
TAIL = " &#8212; Flow Manual"


def write_book(folder):
    pages = os.path.join(folder, "pages")

    def put(rel, body):
        path = os.path.join(pages, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(body)

    def page(rel, title, body):
        put(rel, f"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>{title}{TAIL}</title>
</head><body>{body}</body></html>
""")
    page("index.html", "Start", "<h1>The flow manual</h1><p>Read the contents.</p>")
    page("guide/index.html", "Guide", "<h1>Guide</h1><p>The guide.</p>")
    page("guide/two.html", "2. Using it", "<h1>Using it</h1><p>Chapter two.</p>")
    page("guide/ten.html", "10. Going further",
         "<h1>Going further</h1>" + "<p>Filler text.</p>" * 80 +
         "<h2 id=\"deep\">Deep detail</h2><p>The deep part.</p>")
    page("ref.html", "Reference &amp; notes", "<h1>Reference &amp; notes</h1>")
    page("glossary.html", "Glossary", "<h1>Glossary</h1><dl><dt>fox</dt><dd>an animal</dd></dl>")
    # The book's own contents page: a navigation bar, then the nested lists.
    page("docs/contents.html", "Table of contents", """
<div role="navigation"><ul><li><a href="../index.html">home</a></li></ul></div>
<div role="main"><h1>Table of contents</h1><ul>
<li><a href="../guide/index.html">Guide</a><ul>
  <li><a href="../guide/two.html">2. Using it</a></li>
  <li><a href="../guide/ten.html">10. Going further</a><ul>
    <li><a href="../guide/ten.html#deep">10.1 Deep detail</a></li></ul></li></ul></li>
<li><a href="../ref.html">Reference &amp; notes</a></li>
<li><a href="../glossary.html">Glossary</a></li>
</ul></div>""")
    manifest = os.path.join(folder, "book.ini")
    with open(manifest, "w", encoding="utf-8") as f:
        f.write(f"""[book]
BookName = Contents Flow Book
Title = "{TITLE}"
InstanceName = viewer-contents-flows
Root = pages
WindowWidth = 1024
WindowHeight = 720
Contents = docs/contents.html
TitleStrip = "{TAIL}"
[pages **/*.html]
""")
    return manifest


def link_names(app):
    return [text(n) or n.name for n in page_nodes(app, "link")]


class Flows:
    def __init__(self, d, book, tmpdir):
        self.d, self.book, self.env = d, book, {"TMPDIR": tmpdir}
        self.prog = self.app = self.frame = None

    def press_tool(self, name):
        button = tool(self.app, name)
        expect(enabled(button), f"the toolbar button {name} is greyed")
        click(self.d, button)

    def start(self):
        d = self.d
        self.prog = d.start([self.book], env=self.env, name="viewer")
        self.frame = self.prog.wait_window(TITLE)
        self.app = self.prog.app()
        wait_heading(d, self.app, "The flow manual")
        wait_status(d, self.app, "Ready")

    def contents_button(self):
        """The Contents button sits right after Topics."""
        names = [b.name for b in find_all(toolbar(self.app), "push button")]
        expect("Contents" in names and "Topics" in names, f"toolbar: {names}")
        expect(names.index("Contents") == names.index("Topics") + 1, f"toolbar order: {names}")

    def contents_page(self):
        d, app = self.d, self.app
        self.press_tool("Contents")
        wait_heading(d, app, "Contents")
        d.wait(lambda: "Reference & notes" in link_names(app), "the contents' links")
        names = link_names(app)
        # First level open with its entries; the navigation bar is not contents.
        for t in ("Guide", "2. Using it", "10. Going further", "Reference & notes", "Glossary"):
            expect(t in names, f"'{t}' is not on the contents page: {names}")
        expect("home" not in names, f"the navigation bar came along: {names}")
        expect(names.index("Guide") < names.index("2. Using it") <
               names.index("10. Going further") < names.index("Reference & notes"),
               f"contents order: {names}")
        # The third level is folded until opened.
        showing = [text(n) or n.name for n in page_nodes(app, "link") if guitest.showing(n)]
        expect("10.1 Deep detail" not in showing, f"a folded level shows: {showing}")
        open_all = d.wait(lambda: [n for n in page_nodes(app, "push button")
                                   if (text(n) or n.name) == "Open all"], "the Open all button")[0]
        click(d, open_all)
        deep = d.wait(lambda: [n for n in page_nodes(app, "link")
                               if (text(n) or n.name) == "10.1 Deep detail" and guitest.showing(n)],
                      "the opened level")[0]
        time.sleep(0.3)
        shot_window(d, self.frame, "bookviewer-contents")
        click(d, deep)
        wait_heading(d, app, "Deep detail")
        wait_heading(d, app, "Going further")
        # Back to the contents, then a first-level link.
        d.key("alt+Left")
        wait_heading(d, app, "Contents")
        click(d, link(app, "Reference & notes"))
        wait_heading(d, app, "Reference & notes")
        d.screenshot("contents-link-followed")

    def contents_from_menu(self):
        d, app = self.d, self.app
        got = menu_shortcut(app, "Go", "Contents")
        expect(got.lower() == "ctrl+shift+c", f"Go > Contents has the shortcut {got!r}")
        choose_menu(d, app, "Go", "Contents")
        wait_heading(d, app, "Contents")
        click(d, link(app, "2. Using it"))
        wait_heading(d, app, "Using it")
        d.key("ctrl+shift+c")  # and by keyboard
        wait_heading(d, app, "Contents")
        click(d, link(app, "Glossary"))
        wait_heading(d, app, "Glossary")

    def topics(self):
        d, app = self.d, self.app
        self.press_tool("Topics")
        d.wait(lambda: [n for n in find_all(app, "menu item") if n.name == "Glossary"],
               "the topics menu")
        names = [n.name for n in find_all(app, "menu item") if guitest.showing(n) and n.name]
        expect(names[:5] == ["Guide", "Reference & notes", "Glossary", "Contents...", "Index..."],
               f"topics menu: {names}")
        d.screenshot("contents-topics")
        click(d, [n for n in find_all(app, "menu item") if n.name == "Guide"][0])
        wait_heading(d, app, "Guide")

    def index_order(self):
        d, app = self.d, self.app
        self.press_tool("Index")
        wait_heading(d, app, "Index")
        d.wait(lambda: "Glossary" in link_names(app), "the index links")
        names = link_names(app)
        expect(names.index("2. Using it") < names.index("10. Going further"),
               f"the index is not in natural order: {names}")
        expect("Reference & notes" in names, f"titles not decoded or not stripped: {names}")
        expect(not any("Flow Manual" in n or "&#" in n for n in names),
               f"a title kept its tail or a reference: {names}")
        d.screenshot("contents-index")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--viewer", required=True)
    ap.add_argument("--bookpack", required=True)
    ap.add_argument("--artifacts", required=True)
    a = ap.parse_args()
    if os.path.isdir(a.artifacts):
        shutil.rmtree(a.artifacts)
    work = tempfile.mkdtemp(prefix="viewer-contents-flows.")
    try:
        manifest = write_book(work)
        book = os.path.join(work, "manualbook")
        subprocess.run([a.bookpack, "build", manifest, "-o", book, "--viewer", a.viewer],
                       check=True, stdout=subprocess.DEVNULL)
        with Desktop(a.artifacts, 1280, 1024, name="viewer-contents") as d:
            tmpdir = os.path.join(d.root, "tmp")
            os.makedirs(tmpdir)
            f = Flows(d, book, tmpdir)
            steps = Steps(d)
            if not steps.run("the manual opens", f.start):
                return steps.exit_code()
            steps.run("a Contents button after Topics", f.contents_button)
            steps.run("contents page from the toolbar, a folded level, its links",
                      f.contents_page)
            steps.run("contents page from the Go menu", f.contents_from_menu)
            steps.run("Topics are the contents' first level", f.topics)
            steps.run("index in natural order with decoded titles", f.index_order)
            if f.prog is not None:
                f.prog.kill()
            return steps.exit_code()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    guitest.main_guard(main)
