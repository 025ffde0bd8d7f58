"""Books made by `bookpack import` read in the real viewer, as a person reads them.

An EPUB book (written here as a zip file) and a CHM help file (compiled here
with chmcmd) are imported with bookpack and opened on a private desktop
(tests/gui/guitest.py). For each: the start page shows the book's contents,
a contents link opens its chapter, a search finds a page by a word of its
text (and, for the help file, by a keyword of its index), the Topics menu
lists the contents' first level in its order and opens a page, the index
lists the pages by their titles, and the contents page (from the Topics menu)
opens a page. Screenshots of each step land in DIR.

    /usr/bin/python3 viewer_import_flows.py --viewer BOOKVIEWER --bookpack BOOKPACK --artifacts DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests", "gui"))

import guitest  # noqa: E402
from guitest import Desktop, GuiTestError, Steps, expect, find, find_all  # noqa: E402
import viewer_flows as vf  # noqa: E402

EPUB_TITLE = "The Kitchen Garden"
CHM_TITLE = "Garden Shed Help"


# -- the files ---------------------------------------------------------------------
def xhtml(title, body):
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>' + title +
            '</title><link rel="stylesheet" href="../style/book.css"/></head><body>' +
            body + '</body></html>')


LEAF_SVG = ('<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60">'
            '<rect width="120" height="60" fill="#3a7d2c"/>'
            '<circle cx="60" cy="30" r="22" fill="#a5d66f"/></svg>')


def write_epub(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
        z.writestr("META-INF/container.xml",
                   '<?xml version="1.0"?><container version="1.0" '
                   'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
                   '<rootfile full-path="OEBPS/content.opf" '
                   'media-type="application/oebps-package+xml"/></rootfiles></container>')
        z.writestr("OEBPS/content.opf", f"""<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">kg-1</dc:identifier>
<dc:title>{EPUB_TITLE}</dc:title><dc:creator>Ann Gardener</dc:creator><dc:language>en</dc:language></metadata>
<manifest>
<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
<item id="sow" href="text/sowing.xhtml" media-type="application/xhtml+xml"/>
<item id="har" href="text/harvest.xhtml" media-type="application/xhtml+xml"/>
<item id="css" href="style/book.css" media-type="text/css"/>
<item id="leaf" href="images/leaf.svg" media-type="image/svg+xml"/>
</manifest>
<spine><itemref idref="sow"/><itemref idref="har"/></spine></package>""")
        z.writestr("OEBPS/nav.xhtml", """<?xml version="1.0" encoding="utf-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>Navigation</title></head><body><nav epub:type="toc"><ol>
<li><a href="text/sowing.xhtml">Sowing seeds</a><ol>
<li><a href="text/sowing.xhtml#late">Late sowing</a></li></ol></li>
<li><a href="text/harvest.xhtml">Harvest and storage</a></li>
</ol></nav></body></html>""")
        z.writestr("OEBPS/text/sowing.xhtml", xhtml(
            "Sowing", '<h1>Sowing</h1><p class="intro">Parsnip seeds go into the ground in '
            'early spring.</p><img src="../images/leaf.svg" alt="a green leaf"/>'
            '<h2 id="late">Late sowing</h2><p>Lettuce can still be sown in August.</p>'))
        z.writestr("OEBPS/text/harvest.xhtml", xhtml(
            "Harvest", "<h1>Harvest</h1><p>Pumpkins and rhubarb are harvested in autumn "
            "and kept in a cool cellar.</p>"))
        z.writestr("OEBPS/style/book.css",
                   "body { font-family: serif; margin: 1em 2em; font-size: 16px; }\n"
                   "h1 { color: #2e6b1f; border-bottom: 2px solid #2e6b1f; }\n"
                   ".intro { font-style: italic; }\n")
        z.writestr("OEBPS/images/leaf.svg", LEAF_SVG)


def write_chm(folder):
    """Compiles a small help file with chmcmd; returns its path, or None."""
    def put(rel, text):
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def item(name, local):
        return (f'<LI><OBJECT type="text/sitemap"><param name="Name" value="{name}">'
                f'<param name="Local" value="{local}"></OBJECT>\n')
    put("index.html", '<html><head><meta charset="utf-8"><title>Welcome</title></head><body>'
        '<h1>Welcome to the shed</h1><p>Everything about garden tools.</p></body></html>')
    put("tools/spade.html", '<html><head><meta charset="utf-8"><title>The spade</title></head>'
        '<body><h1>The spade</h1><p>Digging deep beds by hand.</p></body></html>')
    put("tools/rake.html", '<html><head><meta charset="utf-8"><title>The rake</title></head>'
        '<body><h1>The rake</h1><p>Levelling the soil before sowing.</p></body></html>')
    put("toc.hhc", "<HTML><BODY><UL>\n" + item("Welcome", "index.html") +
        "<UL>" + item("Spades", "tools/spade.html") + item("Rakes", "tools/rake.html") +
        "</UL>\n" + "</UL></BODY></HTML>\n")
    put("index.hhk", "<HTML><BODY><UL>\n" + item("shovel", "tools/spade.html") +
        item("levelling", "tools/rake.html") + "</UL></BODY></HTML>\n")
    put("shed.hhp", "[OPTIONS]\nCompiled file=shed.chm\nContents file=toc.hhc\n"
        "Index file=index.hhk\nDefault topic=index.html\nTitle=" + CHM_TITLE +
        "\nLanguage=0x409 English (United States)\n\n[FILES]\nindex.html\n"
        "tools/spade.html\ntools/rake.html\n")
    r = subprocess.run(["chmcmd", "--no-html-scan", "shed.hhp"], cwd=folder,
                       capture_output=True, text=True)
    out = os.path.join(folder, "shed.chm")
    return out if r.returncode == 0 and os.path.exists(out) else None


# -- the flows ---------------------------------------------------------------------
class ImportedBookFlows:
    """One imported book in the viewer."""

    def __init__(self, d, book, title, tmpdir, tag):
        self.d, self.book, self.title, self.tag = d, book, title, tag
        self.env = {"TMPDIR": tmpdir}
        self.prog = self.app = self.frame = None

    def press_tool(self, name):
        button = vf.tool(self.app, name)
        expect(vf.enabled(button), f"the toolbar button {name} is greyed")
        vf.click(self.d, button)

    def shot(self, name):
        time.sleep(0.4)
        return vf.shot_window(self.d, self.frame, f"{self.tag}-{name}")

    def start(self, first_entries, home_heading=None):
        d = self.d
        self.prog = d.start([self.book], env=self.env, name=self.tag)
        # The first start of the web engine can be slow on a busy machine.
        self.frame = self.prog.wait_window(self.title, timeout=90)
        self.app = self.prog.app(timeout=60)
        vf.wait_heading(d, self.app, self.title)
        # Loaded once Stop is greyed (the status bar may show the tip of the
        # button the pointer rests on from an earlier window).
        d.wait(lambda: not vf.enabled(vf.tool(self.app, "Stop")), "Stop greyed after loading", 30)
        if home_heading:
            vf.wait_heading(d, self.app, home_heading)
        for label in first_entries:
            vf.link(self.app, label)
        self.shot("start")

    def contents_link(self, label, heading):
        vf.click(self.d, vf.link(self.app, label))
        vf.wait_heading(self.d, self.app, heading)
        self.shot("chapter")

    def search(self, word, expected_title, absent_title):
        d, app = self.d, self.app
        self.press_tool("Search")
        dlg = self.prog.wait_window("Search the book")
        guitest.focus_and_type(d, find(dlg, "text"), word)
        d.key("Return")
        self.prog.wait_unmapped("Search the book")
        vf.wait_heading(d, app, "Search results")
        vf.wait_text(d, app, "Pages found for")
        titles = [vf.text(n) or n.name for n in vf.page_nodes(app, "link")]
        expect(expected_title in titles, f"'{word}': results {titles}")
        expect(absent_title not in titles, f"'{word}' found a page without it: {titles}")
        self.shot(f"results-{word}")
        vf.click(d, vf.link(app, expected_title))
        vf.wait_status(d, app, "Hit 1 of")

    def search_keyword(self, word, expected_title):
        """A word that only the help file's keyword index gives a page."""
        d, app = self.d, self.app
        d.key("ctrl+shift+f")
        dlg = self.prog.wait_window("Search the book")
        guitest.focus_and_type(d, find(dlg, "text"), word)
        d.key("Return")
        self.prog.wait_unmapped("Search the book")
        vf.wait_heading(d, app, "Search results")
        vf.wait_text(d, app, "Pages found for")
        titles = [vf.text(n) or n.name for n in vf.page_nodes(app, "link")]
        expect(titles[:1] == [expected_title], f"keyword '{word}': results {titles}")
        self.shot(f"keyword-{word}")

    def topics(self, first_level, open_label, heading):
        d, app = self.d, self.app
        self.press_tool("Topics")
        d.wait(lambda: [n for n in find_all(app, "menu item") if n.name == open_label],
               "the topics menu")
        names = [n.name for n in find_all(app, "menu item") if guitest.showing(n)]
        # The contents' first level, in the contents' order.
        at = [names.index(t) for t in first_level if t in names]
        expect(len(at) == len(first_level) and at == sorted(at),
               f"topics menu {names} does not list {first_level} in order")
        self.d.screenshot(f"{self.tag}-topics")
        item = [n for n in find_all(app, "menu item") if n.name == open_label][0]
        vf.click(d, item)
        vf.wait_heading(d, app, heading)

    def index(self, titles):
        d, app = self.d, self.app
        self.press_tool("Index")
        vf.wait_heading(d, app, "Index")
        names = [vf.text(n) or n.name for n in vf.page_nodes(app, "link")]
        for t in titles:
            expect(t in names, f"'{t}' is not in the index: {names}")
        self.shot("index")

    def contents_page(self, first_label, open_label, heading):
        """The book's contents page, from the Topics menu: a tree of links."""
        d, app = self.d, self.app
        self.press_tool("Topics")
        item = d.wait(lambda: [n for n in find_all(app, "menu item") if n.name == "Contents..."],
                      "Contents... in the topics menu")[0]
        vf.click(d, item)
        vf.link(app, first_label)
        self.shot("contents")
        vf.click(d, vf.link(app, open_label))
        vf.wait_heading(d, app, heading)

    def close(self):
        if self.prog is not None:
            self.prog.kill()
            self.prog = None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--viewer", required=True)
    ap.add_argument("--bookpack", required=True)
    ap.add_argument("--artifacts", required=True)
    a = ap.parse_args()
    if os.path.isdir(a.artifacts):
        shutil.rmtree(a.artifacts)
    work = tempfile.mkdtemp(prefix="viewer-import-flows.")
    try:
        epub = os.path.join(work, "garden.epub")
        write_epub(epub)
        epub_book = os.path.join(work, "garden")
        subprocess.run([a.bookpack, "import", epub, "-o", epub_book, "--viewer", a.viewer],
                       check=True, stdout=subprocess.DEVNULL)
        chm_book = None
        if shutil.which("chmcmd"):
            chm = write_chm(os.path.join(work, "chm"))
            expect(chm is not None, "chmcmd could not compile the help file")
            chm_book = os.path.join(work, "shed")
            subprocess.run([a.bookpack, "import", chm, "-o", chm_book, "--viewer", a.viewer],
                           check=True, stdout=subprocess.DEVNULL)
        else:
            print("SKIP the CHM book: chmcmd (Debian package fp-utils) is not installed")
        with Desktop(a.artifacts, 1280, 1024, name="viewer-import") as d:
            tmpdir = os.path.join(d.root, "tmp")
            os.makedirs(tmpdir)
            steps = Steps(d)
            e = ImportedBookFlows(d, epub_book, EPUB_TITLE, tmpdir, "epub")
            if not steps.run("EPUB book: the start page shows the contents",
                             lambda: e.start(["Sowing seeds", "Late sowing",
                                              "Harvest and storage"])):
                return steps.exit_code()
            steps.run("EPUB book: a contents link opens its chapter",
                      lambda: e.contents_link("Harvest and storage", "Harvest"))
            steps.run("EPUB book: search finds a word of a chapter",
                      lambda: e.search("parsnip", "Sowing seeds", "Harvest and storage"))
            steps.run("EPUB book: Topics lists the contents and opens a chapter",
                      lambda: e.topics(["Sowing seeds", "Harvest and storage"],
                                       "Harvest and storage", "Harvest"))
            steps.run("EPUB book: the index lists the chapters by title",
                      lambda: e.index(["Sowing seeds", "Harvest and storage"]))
            steps.run("EPUB book: the contents page opens a section",
                      lambda: e.contents_page("Sowing seeds", "Late sowing", "Late sowing"))
            e.close()
            if chm_book:
                c = ImportedBookFlows(d, chm_book, CHM_TITLE, tmpdir, "chm")
                if steps.run("CHM book: the start page shows the default topic",
                             lambda: c.start([], "Welcome to the shed")):
                    steps.run("CHM book: search finds a word of a topic",
                              lambda: c.search("digging", "Spades", "Rakes"))
                    steps.run("CHM book: a keyword of the help index finds its topic",
                              lambda: c.search_keyword("shovel", "Spades"))
                    steps.run("CHM book: Topics lists the contents and opens a topic",
                              lambda: c.topics(["Welcome"], "Welcome", "Welcome to the shed"))
                    steps.run("CHM book: the index lists the topics by title",
                              lambda: c.index(["Spades", "Rakes", "Welcome"]))
                    steps.run("CHM book: the contents page opens a topic",
                              lambda: c.contents_page("Welcome", "Rakes", "The rake"))
                c.close()
            return steps.exit_code()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    guitest.main_guard(main)
