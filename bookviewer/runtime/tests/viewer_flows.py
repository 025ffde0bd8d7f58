"""BookViewer used as a person uses it: a window test from outside the process.

A small book is packed with bookpack and started on a private desktop
(tests/gui/guitest.py). Everything is done with the pointer and the keyboard
(XTEST) and read back from the X server (mapped windows and titles), the
accessibility tree (toolbar, menus, dialogs, the status bar, and the page
contents, which WebKit exposes as a document tree of its own), screenshots
and the files on disk. The viewer has no test hook in this run.

    /usr/bin/python3 viewer_flows.py --viewer BOOKVIEWER --bookpack BOOKPACK --artifacts DIR

Screenshots of each step land in DIR; bookviewer-start.png,
bookviewer-results.png and bookviewer-about.png there are the pictures of
docs/screenshots (the viewer window only).
"""

import argparse
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests", "gui"))

import guitest  # noqa: E402
from guitest import (Desktop, GuiTestError, Steps, expect, find, find_all,  # noqa: E402
                     has_state, text)

TITLE = "Fox & Hound"
BOOK_NAME = "Flow Book"
INSTANCE_NAME = "viewer-flows-test"


def instance_key(name):
    """The viewer's key for an instance name: the name made safe and a 64-bit FNV-1a hash."""
    h = 1469598103934665603
    for b in name.encode():
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    readable = "".join(c if c.isascii() and (c.isalnum() or c in ".-_") else "_" for c in name)
    return f"{readable[:32] or 'book'}-{h:016x}"
TOOLBAR = ["Back", "Forward", "Stop", "Refresh", "Home", "Print", "Copy", "Find",
           "Previous hit", "Next hit", "Text size", "Search", "Index", "Topics", "About"]
SIZES = ["Smallest", "Smaller", "Medium", "Larger", "Largest"]


# -- the book --------------------------------------------------------------------
def write_book(folder, slow_port):
    pages = os.path.join(folder, "pages")
    os.makedirs(os.path.join(pages, "sub"))

    def put(rel, body):
        with open(os.path.join(pages, rel), "w", encoding="utf-8") as f:
            f.write(body)
    put("index.html", """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Welcome</title>
<style>p, li { font-size: 16px; }</style></head>
<body><h1>The fox book</h1><p>The quick brown fox jumps over the lazy dog.</p>
<ul><li><a href="sub/chapter.html">Chapter one</a></li>
<li><a href="!!Message('The command link ran')">Run a command</a></li>
<li><a href="!:hello.scr">Run a script</a></li>
<li><a href="slow.html">A slow page</a></li></ul></body></html>
""")
    put("sub/chapter.html", """<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Chapter one</title></head><body><h1>Chapter one</h1>
<p>Foxes and hounds. A fox, another fox.</p>
<p>The hounds run after the fox through the wood.</p></body></html>
""")
    put("sub/cafe.html", """<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Café au lait</title></head><body><h1>Café au lait</h1>
<p>Milk and coffee, no animals here.</p></body></html>
""")
    # Two pages the two search orders rank the other way round for "lantern":
    # the usual order prefers the word repeated early and inside a longer
    # title; best matches prefer the page whose title and heading are the word.
    # (The second page's title comes from the manifest: in the page's head it
    # would put the word early into the text the usual order scores.)
    put("sub/lamps.html", """<!DOCTYPE html><html><head><meta charset="utf-8">
<title>Lanterns</title></head><body><p>lantern lantern, then much more text here about
other things</p></body></html>
""")
    put("sub/lantern.html", """<!DOCTYPE html><html><head><meta charset="utf-8">
</head><body><nav>Home</nav><main><h1>Lantern</h1><p>How to light
one: first a good deal of text about wicks, oil, glass and matches, and only then the
lantern.</p></main></body></html>
""")
    # An image that never arrives keeps the page loading until Stop is pressed.
    put("slow.html", f"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>Slow</title>
</head><body><h1>A slow page</h1><p>Its picture takes its time.</p>
<img alt="slow picture" src="http://127.0.0.1:{slow_port}/picture.png"></body></html>
""")
    put("hello.scr", "# A script file run by a link\nSet('who', 'the reader')\n"
                     "Message('The script link ran for [who]')\n")
    manifest = os.path.join(folder, "book.ini")
    with open(manifest, "w", encoding="utf-8") as f:
        f.write(f"""[book]
BookName = {BOOK_NAME}
Title = "{TITLE}"
InstanceName = {INSTANCE_NAME}
Root = pages
WindowWidth = 1024
WindowHeight = 720
[pages **/*.html]
Keywords = animals
[page sub/lantern.html]
PageTitle = Lantern
[pages *.scr]
""")
    return manifest


class SlowServer:
    """A local HTTP server on 127.0.0.1 that answers only when told to."""

    def __init__(self):
        self.release = threading.Event()
        release = self.release

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 (the server's name for it)
                release.wait(60)
                self.send_response(404)
                self.end_headers()

            def log_message(self, *args):
                pass
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.release.set()
        self.httpd.shutdown()


# -- reading the viewer ----------------------------------------------------------
def documents(app):
    """The page documents WebKit exposes, outermost first (the start page holds
    the home page in a frame, which is a document inside the page's)."""
    return find_all(app, "document web", only_showing=False)


def page_nodes(app, role=None):
    """Nodes of the page shown (frames inside it included), in page order."""
    docs = documents(app)
    return find_all(docs[0], role, only_showing=False) if docs else []


def click(d, node):
    """Clicks the middle of a node with the pointer (XTEST).

    Controls of the viewer's windows are placed from their window (the
    harness's click). Page contents live in WebKit's own accessibility tree,
    whose window positions are relative to the web view, and open menus are
    windows of their own: both report their place on the screen."""
    if not _on_screen_coords(node):
        try:
            guitest.click(d, node)
            return
        except GuiTestError:
            pass  # a dialog whose accessible name is not its window title
    x, y, w, h = extents(node)
    expect(w > 0 and h > 0, f"{node.name!r} has no place on the screen")
    d.click_at(x + w // 2, y + h // 2)


def _on_screen_coords(node):
    if guitest._role(node) in ("menu item", "check menu item", "radio menu item"):
        return True
    n = node
    while n is not None:
        role = guitest._role(n)
        if role == "document web":
            return True
        if role == "menu" and guitest._role(n.parent) != "menu bar":
            return True  # inside an open menu
        if role in ("frame", "dialog", "application"):
            return False
        n = n.parent
    return False


def page_text(app):
    """All text of the pages shown, as the accessibility tree reports it."""
    parts = []
    for node in page_nodes(app):
        if guitest._role(node) in ("heading", "paragraph", "link", "list item", "section",
                                   "static", "mark", "entry", "label"):
            t = text(node)
            if t:
                parts.append(t)
    return "\n".join(parts)


def headings(app):
    return [text(h) or h.name for h in page_nodes(app, "heading")]


def wait_heading(d, app, name, timeout=15):
    return d.wait(lambda: name in headings(app), f"the page heading '{name}'", timeout)


def wait_text(d, app, needle, timeout=15):
    return d.wait(lambda: needle in page_text(app), f"'{needle}' on the page", timeout)


def status(app):
    bars = find_all(app, "status bar")
    return bars[0].name if bars else ""


def wait_status(d, app, needle, timeout=10):
    last = [""]

    def check():
        last[0] = status(app)
        return needle in last[0]
    try:
        return d.wait(check, f"status bar saying '{needle}'", timeout)
    except GuiTestError:
        raise GuiTestError(f"status bar says {last[0]!r}, not {needle!r}")


def toolbar(app):
    return find(app, "tool bar")


def tool(app, name):
    return find(toolbar(app), "push button", name)


def enabled(node):
    import pyatspi
    return has_state(node, pyatspi.STATE_SENSITIVE)


def link(app, name, timeout=15):
    deadline = time.time() + timeout
    while True:
        found = [n for n in page_nodes(app, "link") if (text(n) or n.name) == name]
        if found:
            return found[0]
        if time.time() > deadline:
            raise GuiTestError(f"no link '{name}' on the page; links: "
                               f"{[text(n) or n.name for n in page_nodes(app, 'link')]}")
        time.sleep(0.15)


def extents(node):
    import pyatspi
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def menu_item(app, *path):
    """The menu item at path (menu names, then the item), found in the tree."""
    node = find(app, "menu bar", only_showing=False) if False else find(app, "menu bar")
    for i, name in enumerate(path):
        roles = ("menu",) if i < len(path) - 1 else ("menu item", "check menu item", "menu")
        found = [n for n in find_all(node, None, only_showing=False)
                 if guitest._role(n) in roles and n.name == name]
        if not found:
            raise GuiTestError(f"no menu entry {' > '.join(path[:i + 1])}")
        node = found[0]
    return node


def choose_menu(d, app, *path, tries=3):
    """Opens the menus with the pointer and clicks the item, as a person does
    (a submenu opens under the pointer; Right opens it when it is slow to).
    A menu that did not open (a click while the window was still coming to
    the front) is closed with Escape and opened again, as a person would."""
    for attempt in range(tries):
        try:
            _choose_menu_once(d, app, *path)
            return
        except GuiTestError:
            if attempt == tries - 1:
                raise
            d.key("Escape")
            d.key("Escape")
            time.sleep(0.5)


def _choose_menu_once(d, app, *path):
    for i in range(len(path)):
        node = menu_item(app, *path[:i + 1])
        d.wait(lambda: guitest.showing(node), f"menu entry '{path[i]}' showing", 5)
        click(d, node)
        if 0 < i < len(path) - 1:
            nxt = menu_item(app, *path[:i + 2])
            try:
                d.wait(lambda: guitest.showing(nxt), "the submenu", 1.5)
            except GuiTestError:
                d.key("Right")
        time.sleep(0.2)


def key_binding(node):
    try:
        act = node.queryAction()
        return act.getKeyBinding(0) if act.nActions else ""
    except Exception:
        return ""


def menu_shortcut(app, *path):
    """The shortcut the tree gives a menu item ("Ctrl+Shift+F"); GTK reports
    the key binding as "mnemonic;menu path;shortcut"."""
    binding = key_binding(menu_item(app, *path))
    shortcut = binding.split(";")[-1]
    for gtk, shown in (("<Primary>", "Ctrl+"), ("<Control>", "Ctrl+"), ("<Shift>", "Shift+"),
                       ("<Alt>", "Alt+")):
        shortcut = shortcut.replace(gtk, shown)
    return shortcut


def shot_window(d, frame, name):
    """A screenshot of the viewer window only (the README's pictures)."""
    full = d.screenshot(name)
    x, y, w, h = extents(frame)
    out = os.path.join(d.artifacts, f"{name}.png")
    subprocess.run(["convert", full, "-crop", f"{w}x{h}+{x}+{y}", "+repage", out], check=True)
    return out


HIT_COLOUR = "#ff9a3c"  # the current hit's background


def colour_box(path, colour):
    """Where a colour shows in a screenshot: (x, y, w, h), or None."""
    out = subprocess.run(["convert", path, "-alpha", "off", "-fuzz", "6%", "-fill", "black",
                          "+opaque", colour, "-fill", "white", "-opaque", colour,
                          "-format", "%@", "info:"], capture_output=True, text=True).stdout
    try:
        size, x, y = out.strip().split("+")
        w, h = (int(v) for v in size.split("x"))
    except ValueError:
        return None
    return (int(x), int(y), w, h) if w > 1 and h > 1 else None


def red_share(path, box):
    """The share of strongly red pixels in a part of a screenshot."""
    x, y, w, h = box
    out = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                          "-fx", "(r>0.6 && g<0.3 && b<0.3) ? 1 : 0", "-format", "%[fx:mean]",
                          "info:"], capture_output=True, text=True)
    return float(out.stdout.strip() or "0")


def mean_brightness(path, box):
    x, y, w, h = box
    out = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-colorspace", "gray",
                          "-format", "%[fx:mean]", "info:"], capture_output=True, text=True)
    return float(out.stdout.strip() or "0")


def gtk_complaints(prog):
    return [line for line in prog.stderr().splitlines()
            if "Gtk-CRITICAL" in line or "Gtk-WARNING" in line or "GLib-GObject-CRITICAL" in line]


def files_under(root):
    found = []
    for base, dirs, files in os.walk(root):
        for n in dirs + files:
            found.append(os.path.relpath(os.path.join(base, n), root))
    return sorted(found)


# -- the flows ---------------------------------------------------------------------
class Flows:
    def __init__(self, d, book, tmpdir, slow):
        self.d = d
        self.book = book
        self.tmpdir = tmpdir
        self.slow = slow
        self.env = {"TMPDIR": tmpdir}
        self.prog = None
        self.app = None
        self.frame = None
        self.home_before = set(files_under(d.home))
        self.print_dialog_lines = set()

    def extraction(self):
        # The book's folder is named by the book and its instance.
        return os.path.join(self.tmpdir, f"bookviewer-{os.getuid()}",
                            f"{BOOK_NAME}-{instance_key(INSTANCE_NAME)}")

    def window_id(self):
        """The X window of the viewer's main window."""
        ids = self.d.run_quiet(["xdotool", "search", "--onlyvisible", "--pid", str(self.prog.pid),
                                "--name", f"^{TITLE}$"]).split()
        expect(ids, "the viewer's window is not mapped")
        return ids[0]

    def wait_loaded(self):
        """Stop goes grey once the page has loaded, and the status bar says Ready."""
        self.d.wait(lambda: not enabled(tool(self.app, "Stop")), "Stop greyed after loading", 10)
        wait_status(self.d, self.app, "Ready")
        time.sleep(0.3)

    def go_home(self):
        self.press_tool("Home")
        wait_heading(self.d, self.app, "The fox book")

    def open_from_index(self, title):
        """Opens a page on its own (not inside the start page) from the index."""
        self.press_tool("Index")
        wait_heading(self.d, self.app, "Index")
        click(self.d, link(self.app, title))
        self.d.wait(lambda: "Index" not in headings(self.app), f"the page '{title}'")

    def press_tool(self, name):
        button = tool(self.app, name)
        expect(enabled(button), f"the toolbar button {name} is greyed")
        click(self.d, button)

    def home_frame_text(self):
        return page_text(self.app)

    def dismiss_message(self, expected_text):
        """A message box of the book: read its text, then press OK."""
        d = self.d
        d.wait_windows(lambda ts: ts.count(TITLE) >= 2, "the message box", self.prog.pid)
        dialogs = [w for w in find_all(self.app, None) if guitest._role(w) in ("dialog", "alert")]
        expect(dialogs, "the message box is not in the accessibility tree")
        box = dialogs[0]
        labels = " ".join(text(n) for n in find_all(box, "label"))
        expect(expected_text in labels, f"the message box says {labels!r}")
        d.screenshot("message")
        click(d, find(box, "push button", "OK"))
        d.wait_windows(lambda ts: ts.count(TITLE) == 1, "the message box gone", self.prog.pid)

    # 1
    def start_page(self):
        d = self.d
        self.prog = d.start([self.book], env=self.env, name="viewer")
        self.frame = self.prog.wait_window(TITLE)
        self.app = self.prog.app()
        wait_heading(d, self.app, "The fox book")
        wait_heading(d, self.app, TITLE)
        expect("The quick brown fox jumps" in page_text(self.app), "the home page text is missing")
        wait_status(d, self.app, "Ready")
        expect(os.path.exists(os.path.join(self.extraction(), "index.html")),
               "the pages were not written to the extraction folder")
        self.wait_loaded()
        shot_window(d, self.frame, "bookviewer-start")

    def no_gtk_complaints(self):
        bad = [line for line in gtk_complaints(self.prog) if line not in self.print_dialog_lines]
        expect(not bad, "GTK complains on stderr: " + " | ".join(bad[:4]))

    def toolbar_fits(self):
        """Every toolbar command is named and shows inside the 1024-wide window."""
        d = self.d
        fx, fy, fw, fh = extents(self.frame)
        expect(fw <= 1030, f"the window is {fw} pixels wide, not 1024")

        def check(where):
            bar = toolbar(self.app)
            names = [b.name for b in find_all(bar, "push button")]
            expect(names == TOOLBAR, f"{where}: toolbar buttons {names}")
            for b in find_all(bar, "push button"):
                x, y, w, h = extents(b)
                expect(w > 0 and x >= fx and x + w <= fx + fw_now(),
                       f"{where}: '{b.name}' lies outside the window ({x}+{w})")
            arrows = [n for n in find_all(bar, None)
                      if guitest._role(n) in ("toggle button", "push button") and not n.name]
            expect(not arrows, f"{where}: the toolbar shows an overflow arrow")
            return [extents(b)[2] for b in find_all(bar, "push button")]

        def fw_now():
            return extents(self.frame)[2]
        widths = check("1024 pixels")
        # Labels below the icons make the buttons wider than an icon.
        expect(min(widths) > 45, f"no labels below the icons at 1024 pixels: widths {widths}")
        # A narrower window: icons only, still every command on the toolbar.
        wid = self.window_id()
        d.run_quiet(["xdotool", "windowsize", wid, "700", "600"])
        d.wait(lambda: fw_now() <= 710, "the window at 700 pixels")
        time.sleep(0.5)
        d.wait(lambda: max(extents(b)[2] for b in find_all(toolbar(self.app), "push button"))
               < 45, "icons only on a narrow window")
        check("700 pixels")
        d.screenshot("toolbar-700")
        d.run_quiet(["xdotool", "windowsize", wid, "1024", "720"])
        d.wait(lambda: fw_now() >= 1000, "the window at 1024 pixels again")
        d.wait(lambda: min(extents(b)[2] for b in find_all(toolbar(self.app), "push button"))
               > 45, "the labels back at 1024 pixels")

    def menus_and_keys(self):
        """Every command is in the menu, named, with its shortcut."""
        wanted = {
            ("File", "Print"): "Ctrl+P", ("File", "Exit"): "Ctrl+Q",
            ("Edit", "Copy"): "Ctrl+C", ("Edit", "Select all"): "Ctrl+A",
            ("Edit", "Find"): "Ctrl+F", ("Edit", "Next hit"): "F3",
            ("Edit", "Previous hit"): "Shift+F3", ("View", "Dark pages"): "Ctrl+D",
            ("View", "Refresh"): "F5", ("View", "Stop"): "Escape",
            ("Go", "Back"): "Alt+Left", ("Go", "Forward"): "Alt+Right",
            ("Go", "Home"): "Alt+Home", ("Go", "Search"): "Ctrl+Shift+F",
            ("Go", "Index"): "Ctrl+I", ("Go", "Topics"): "Ctrl+T", ("Help", "About"): "F1",
        }
        for i, size in enumerate(SIZES):
            wanted[("View", "Text size", size)] = f"Ctrl+{i + 1}"
        missing = []
        for path, keys in wanted.items():
            if not enabled(menu_item(self.app, *path)):
                # wxGTK takes the shortcut off a greyed item (it must not run);
                # these are checked once they are enabled (Back, Forward, hits).
                continue
            got = menu_shortcut(self.app, *path)
            if got.lower() != keys.lower():
                missing.append(f"{' > '.join(path)}: {got!r}")
        expect(not missing, "menu items without their shortcut: " + "; ".join(missing))
        for name in ("Toolbar", "Status bar"):
            expect(menu_item(self.app, "View", name).name == name, f"View > {name} missing")

    def links_back_forward_home(self):
        d, app = self.d, self.app
        expect(not enabled(tool(app, "Back")), "Back is enabled on the first page")
        click(d, link(app, "Chapter one"))
        wait_text(d, app, "Foxes and hounds")
        d.wait(lambda: enabled(tool(app, "Back")), "Back enabled")
        self.press_tool("Back")
        wait_heading(d, app, "The fox book")
        d.wait(lambda: "Foxes and hounds" not in page_text(app), "the chapter gone")
        d.wait(lambda: enabled(tool(app, "Forward")), "Forward enabled")
        self.press_tool("Forward")
        wait_text(d, app, "Foxes and hounds")
        shortcut = menu_shortcut(app, "Go", "Back")
        expect(shortcut == "Alt+Left", f"Go > Back shortcut once enabled: {shortcut!r}")
        d.key("alt+Left")  # Back by keyboard
        wait_heading(d, app, "The fox book")
        d.key("alt+Right")  # Forward by keyboard
        wait_text(d, app, "Foxes and hounds")
        self.press_tool("Home")
        wait_heading(d, app, "The fox book")
        d.wait(lambda: "Foxes and hounds" not in page_text(app), "the home page back")
        d.screenshot("home-again")

    def refresh(self):
        """Refresh shows what is on disk now."""
        d, app = self.d, self.app
        self.open_from_index("Chapter one")
        wait_text(d, app, "Foxes and hounds")
        page = os.path.join(self.extraction(), "sub", "chapter.html")
        with open(page, encoding="utf-8") as f:
            html = f.read()
        with open(page, "w", encoding="utf-8") as f:
            f.write(html.replace("through the wood.", "through the wood. Freshly loaded."))
        expect("Freshly loaded" not in page_text(app), "the change shows before Refresh")
        self.press_tool("Refresh")
        wait_text(d, app, "Freshly loaded")
        with open(page, "w", encoding="utf-8") as f:
            f.write(html)
        d.key("F5")  # and by keyboard
        d.wait(lambda: "Freshly loaded" not in page_text(app), "the page as it was after F5")
        self.press_tool("Home")
        wait_heading(d, app, "The fox book")

    def stop(self):
        """Stop is lit while a page loads and greyed once nothing loads."""
        d, app = self.d, self.app
        self.go_home()
        stop = tool(app, "Stop")
        expect(not enabled(stop), f"Stop is enabled while the status bar says {status(app)!r}")
        self.open_from_index("Slow")
        wait_text(d, app, "Its picture takes its time")
        d.wait(lambda: enabled(tool(app, "Stop")), "Stop enabled while the picture loads", 10)
        time.sleep(0.3)
        lit = red_share(d.screenshot("loading"), extents(tool(app, "Stop")))
        expect(lit > 0.02, f"the Stop sign is not red while the page loads ({lit:.3f})")
        self.press_tool("Stop")
        d.wait(lambda: not enabled(tool(app, "Stop")), "Stop greyed after Stop", 10)
        time.sleep(0.3)
        lit = red_share(d.screenshot("stopped"), extents(tool(app, "Stop")))
        expect(lit == 0, f"the greyed Stop sign still shows red ({lit:.3f})")
        # Again, stopped from the keyboard this time.
        d.key("F5")
        d.wait(lambda: enabled(tool(app, "Stop")), "Stop enabled while the page loads again", 10)
        d.key("Escape")
        d.wait(lambda: not enabled(tool(app, "Stop")), "Stop greyed after Esc", 10)
        self.slow.release.set()
        self.press_tool("Home")
        wait_heading(d, app, "The fox book")
        d.wait(lambda: not enabled(tool(app, "Stop")), "Stop greyed after the home page loaded")
        expect("Ready" in status(app), f"status bar: {status(app)!r}")

    def print_cancelled(self):
        d = self.d
        before = len(self.prog.stderr().splitlines())
        self.press_tool("Print")
        # Only the dialog's title is read: walking GTK's print dialog in the
        # accessibility tree makes GTK itself complain about its notebook.
        self.prog.wait_window("Print", timeout=20)
        d.screenshot("print-dialog")
        d.key("Escape")
        self.prog.wait_unmapped("Print")
        d.key("ctrl+p")  # and by keyboard
        self.prog.wait_window("Print", timeout=20)
        d.key("Escape")
        self.prog.wait_unmapped("Print")
        # GTK's own print dialog trips over its notebook's tabs in the
        # accessibility bridge; those lines are GTK's, not the viewer's.
        self.print_dialog_lines = {
            line for line in self.prog.stderr().splitlines()[before:]
            if "gtk_notebook_get_tab_label" in line}
        expect(self.prog.windows() == [TITLE], f"windows after printing: {self.prog.windows()}")

    def find_and_copy(self):
        """Find in the page; Select all and Copy put the page on the clipboard,
        as a paste into the search dialog's field shows."""
        d, app = self.d, self.app
        self.open_from_index("Chapter one")
        wait_text(d, app, "Foxes and hounds")
        self.press_tool("Find")
        dlg = self.prog.wait_window("Find")
        guitest.focus_and_type(d, find(dlg, "text"), "hounds")
        click(d, find(dlg, "push button", "OK"))
        self.prog.wait_unmapped("Find")
        wait_status(d, app, "Found: hounds (2)")
        d.screenshot("found")
        # A word that is not there says so in the status bar.
        d.key("ctrl+f")
        dlg = self.prog.wait_window("Find")
        guitest.focus_and_type(d, find(dlg, "text"), "zebra")
        d.key("Return")
        self.prog.wait_unmapped("Find")
        wait_status(d, app, "Not found: zebra")
        # Select all from the menu, Copy from the toolbar, paste by keyboard.
        choose_menu(d, app, "Edit", "Select all")
        self.press_tool("Copy")
        self.expect_clipboard("Foxes and hounds")
        # Select all and Copy by keyboard.
        self.press_tool("Home")
        wait_heading(d, app, "The fox book")
        d.key("ctrl+a")
        d.key("ctrl+c")
        self.expect_clipboard("Fox & Hound")

    def expect_clipboard(self, needle):
        """Pastes into the search dialog's field, reads it, and cancels."""
        d = self.d
        d.key("ctrl+shift+f")
        dlg = self.prog.wait_window("Search the book")
        field = find(dlg, "text")
        click(d, field)
        d.key("ctrl+v")
        d.wait(lambda: needle in text(field), f"'{needle}' pasted from the clipboard")
        d.key("Escape")
        self.prog.wait_unmapped("Search the book")

    def search_and_hits(self):
        d, app = self.d, self.app
        self.press_tool("Search")
        dlg = self.prog.wait_window("Search the book")
        ok = find(dlg, "push button", "OK")
        expect(not enabled(ok), "OK is enabled with an empty field")
        guitest.focus_and_type(d, find(dlg, "text"), "fox")
        d.wait(lambda: enabled(ok), "OK enabled once a word is typed")
        d.screenshot("search-dialog")
        click(d, ok)
        self.prog.wait_unmapped("Search the book")
        wait_heading(d, app, "Search results")
        wait_text(d, app, "Pages found for")
        titles = [text(n) or n.name for n in page_nodes(app, "link")]
        expect("Chapter one" in titles and "Welcome" in titles, f"results: {titles}")
        expect("Café au lait" not in titles, f"a page without the word was found: {titles}")
        self.wait_loaded()
        shot_window(d, self.frame, "bookviewer-results")
        # Open the chapter: its hits are marked and the first is in front.
        click(d, link(app, "Chapter one"))
        wait_text(d, app, "Foxes and hounds")
        # Four hits (fox in Foxes, fox, fox, fox); the first is in front.
        wait_status(d, app, "Hit 1 of 4")
        time.sleep(0.4)
        first = colour_box(d.screenshot("hits"), HIT_COLOUR)
        expect(first is not None, "no hit is marked on the page")

        def hit_moves(keys, expected, previous):
            if keys.startswith("tool:"):
                self.press_tool(keys[5:])
            else:
                d.key(keys)
            wait_status(d, app, expected)
            time.sleep(0.3)
            box = colour_box(d.screenshot("hit-" + expected.split()[1]), HIT_COLOUR)
            expect(box is not None and box != previous,
                   f"{keys}: the marked hit did not move ({previous} -> {box})")
            return box
        second = hit_moves("F3", "Hit 2 of 4", first)
        third = hit_moves("F3", "Hit 3 of 4", second)
        back = hit_moves("shift+F3", "Hit 2 of 4", third)
        expect(back == second, f"Shift+F3 did not go back to the second hit ({second} vs {back})")
        hit_moves("tool:Next hit", "Hit 3 of 4", back)
        hit_moves("tool:Previous hit", "Hit 2 of 4", third)
        expect(menu_shortcut(app, "Edit", "Next hit") == "F3", "Edit > Next hit has no F3")
        # Match case: no page has "FOX" in capitals.
        d.key("ctrl+shift+f")
        dlg = self.prog.wait_window("Search the book")
        guitest.focus_and_type(d, find(dlg, "text"), "FOX")
        click(d, find(dlg, "check box", "Match case"))
        d.key("Return")
        self.prog.wait_unmapped("Search the book")
        wait_text(d, app, "No pages were found")

    def best_matches(self):
        """The search dialog's Best matches box changes the order of the results
        and is offered ticked at the next search."""
        import pyatspi
        d, app = self.d, self.app

        def search(ticking):
            self.press_tool("Search")
            dlg = self.prog.wait_window("Search the book")
            box = find(dlg, "check box", "Best matches")
            guitest.focus_and_type(d, find(dlg, "text"), "lantern")
            if ticking:
                click(d, box)
                d.wait(lambda: has_state(box, pyatspi.STATE_CHECKED), "Best matches ticked")
                d.screenshot("search-dialog-best")
            else:
                expect(not has_state(box, pyatspi.STATE_CHECKED), "Best matches ticked at first")
            d.key("Return")
            self.prog.wait_unmapped("Search the book")
            wait_heading(d, app, "Search results")

            def order():
                titles = [text(n) or n.name for n in page_nodes(app, "link")]
                return [t for t in titles if t in ("Lantern", "Lanterns")]
            return d.wait(lambda: order() if len(order()) == 2 else None, "both lantern pages")
        usual = search(False)
        expect(usual == ["Lanterns", "Lantern"], f"usual order: {usual}")
        best = search(True)
        expect(best == ["Lantern", "Lanterns"], f"best-matches order: {best}")
        self.wait_loaded()
        shot_window(d, self.frame, "bookviewer-best-matches")
        # The choice is offered again.
        self.press_tool("Search")
        dlg = self.prog.wait_window("Search the book")
        box = find(dlg, "check box", "Best matches")
        expect(has_state(box, pyatspi.STATE_CHECKED), "Best matches not remembered")
        d.key("Escape")
        self.prog.wait_unmapped("Search the book")

    def index_and_filter(self):
        d, app = self.d, self.app
        self.press_tool("Index")
        wait_heading(d, app, "Index")
        names = [text(n) or n.name for n in page_nodes(app, "link")]
        for t in ("Café au lait", "Chapter one", "Welcome", "Slow"):
            expect(t in names, f"'{t}' is not in the index: {names}")
        box = d.wait(lambda: [n for n in page_nodes(app) if n.name == "Filter the index"],
                     "the index filter box")[0]
        click(d, box)
        d.type("cafe")
        d.wait(lambda: [text(n) or n.name for n in page_nodes(app, "link")] == ["Café au lait"],
               "the index narrowed to the accented title")
        d.screenshot("index-filter")
        click(d, link(app, "Café au lait"))
        wait_heading(d, app, "Café au lait")
        d.key("ctrl+i")  # the index by keyboard
        wait_heading(d, app, "Index")

    def topics(self):
        d, app = self.d, self.app
        self.press_tool("Topics")
        item = d.wait(lambda: [n for n in find_all(app, "menu item") if n.name == "Chapter one"],
                      "the topics menu")[0]
        names = [n.name for n in find_all(app, "menu item") if guitest.showing(n)]
        expect("Index..." in names, f"topics menu: {names}")
        d.screenshot("topics")
        click(d, item)
        wait_heading(d, app, "Chapter one")
        # From the menu, the index entry at its end.
        choose_menu(d, app, "Go", "Topics")
        item = d.wait(lambda: [n for n in find_all(app, "menu item") if n.name == "Index..."],
                      "the topics menu")[0]
        click(d, item)
        wait_heading(d, app, "Index")
        # By keyboard: Ctrl+T, then the arrow keys and Return.
        d.key("ctrl+t")
        d.wait(lambda: [n for n in find_all(app, "menu item") if n.name == "Chapter one"],
               "the topics menu from Ctrl+T")
        names = [n.name for n in find_all(app, "menu item") if guitest.showing(n)]
        for _ in range(names.index("Chapter one") + 1):
            d.key("Down")
        d.key("Return")
        wait_heading(d, app, "Chapter one")

    def about(self):
        d, app = self.d, self.app
        self.press_tool("About")
        wait_heading(d, app, "About this book")
        t = page_text(app)
        expect(TITLE in t and BOOK_NAME in t, f"about page: {t[:200]!r}")
        d.key("alt+Home")
        wait_heading(d, app, "The fox book")
        d.key("F1")
        wait_heading(d, app, "About this book")
        self.wait_loaded()
        shot_window(d, self.frame, "bookviewer-about")

    def text_sizes(self):
        """Five text sizes from the toolbar's popup and the menu; the text grows."""
        d, app = self.d, self.app
        heights = {}
        self.press_tool("About")
        wait_heading(d, app, "About this book")

        def heading_height():
            hs = [h for h in page_nodes(app, "heading") if (text(h) or h.name) == "About this book"]
            return extents(hs[0])[3] if hs else 0
        for size in SIZES:
            self.press_tool("Text size")
            item = d.wait(lambda: [n for n in find_all(app, None)
                                   if guitest._role(n) in ("check menu item", "radio menu item",
                                                           "menu item")
                                   and n.name == size and guitest.showing(n)
                                   and "Text size" not in (n.parent.name or "")],
                          f"the text size popup ({size})")[0]
            click(d, item)
            wait_status(d, app, f"Text: {size}")
            time.sleep(0.5)
            heights[size] = heading_height()
        d.screenshot("text-largest")
        order = [heights[s] for s in SIZES]
        expect(all(a < b for a, b in zip(order, order[1:])),
               f"the heading does not grow with the text size: {heights}")
        # The menu: each size checked when chosen, by pointer and by keyboard.
        import pyatspi
        for i, size in enumerate(SIZES):
            if i % 2:
                choose_menu(d, app, "View", "Text size", size)
            else:
                d.key(f"ctrl+{i + 1}")
            wait_status(d, app, f"Text: {size}")
            item = menu_item(app, "View", "Text size", size)
            d.wait(lambda: has_state(item, pyatspi.STATE_CHECKED), f"{size} checked in the menu")
        d.key("ctrl+3")
        wait_status(d, app, "Text: Medium")

    def dark_pages(self):
        d, app = self.d, self.app
        import pyatspi
        self.press_tool("Home")
        wait_heading(d, app, "The fox book")
        time.sleep(0.5)
        # The viewer's own page around the book's home page: its left margin.
        x, y, w, h = extents(documents(app)[0])
        area = (x + 4, y + 4, 30, h - 8)
        light = mean_brightness(d.screenshot("light"), area)
        choose_menu(d, app, "View", "Dark pages")
        item = menu_item(app, "View", "Dark pages")
        d.wait(lambda: has_state(item, pyatspi.STATE_CHECKED), "Dark pages checked")
        time.sleep(0.6)
        dark = mean_brightness(d.screenshot("dark"), area)
        expect(dark < light - 0.2, f"the page did not turn dark (brightness {light:.2f} -> {dark:.2f})")
        d.key("ctrl+d")
        d.wait(lambda: not has_state(item, pyatspi.STATE_CHECKED), "Dark pages unchecked")
        time.sleep(0.6)
        again = mean_brightness(d.screenshot("light-again"), area)
        expect(again > light - 0.05, f"the page stayed dark ({again:.2f})")

    def bars_and_context_menu(self):
        """View > Toolbar and View > Status bar hide and show the bars; the
        right mouse button gives the context menu."""
        d, app = self.d, self.app
        self.go_home()
        for name, role in (("Toolbar", "tool bar"), ("Status bar", "status bar")):
            choose_menu(d, app, "View", name)
            d.wait(lambda: not find_all(app, role), f"the {name.lower()} hidden")
            choose_menu(d, app, "View", name)
            d.wait(lambda: find_all(app, role), f"the {name.lower()} shown again")
        heading = [h for h in page_nodes(app, "heading") if (text(h) or h.name) == "The fox book"][0]
        x, y, w, h = extents(heading)

        def popup_items():
            # Only the open popup's items show (the menu bar's menus are closed).
            return {n.name: n for n in find_all(app, "menu item")} or None
        for attempt in range(2):
            d.run_quiet(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2)])
            d.run_quiet(["xdotool", "click", "3"])
            try:
                items = d.wait(popup_items, "the context menu", 5)
                break
            except GuiTestError:
                if attempt:
                    raise
        names = sorted(items)
        d.screenshot("context-menu")
        expect(names == ["Back", "Copy", "Forward", "Print", "Select all"],
               f"context menu: {names}")
        click(d, items["Select all"])
        d.wait(lambda: not find_all(app, "menu item"), "the context menu closed")
        d.key("ctrl+c")
        # The right click was in the home page's frame: its text was selected.
        self.expect_clipboard("The quick brown fox")

    def command_and_script_links(self):
        d, app = self.d, self.app
        self.go_home()
        click(d, link(app, "Run a command"))
        self.dismiss_message("The command link ran")
        click(d, link(app, "Run a script"))
        self.dismiss_message("The script link ran for the reader")
        # Neither link navigated anywhere.
        expect("The fox book" in headings(app), f"page after the links: {headings(app)}")

    def second_start(self):
        """A second start of the book hands --page to the first window and ends."""
        d, app = self.d, self.app
        wid = self.window_id()
        d.run_quiet(["xdotool", "windowminimize", wid])
        d.wait(lambda: TITLE not in self.prog.windows(), "the window minimised")
        second = d.start([self.book, "--page", "sub/cafe.html"], env=self.env, name="second")
        code = second.wait_exit(20)
        expect(code == 0, f"the second start ended with {code}")
        expect(not second.windows(), "the second start opened a window")
        self.prog.wait_window(TITLE)
        wait_heading(d, app, "Café au lait")
        active = d.run_quiet(["xdotool", "getactivewindow"]).strip()
        name = d.run_quiet(["xdotool", "getwindowname", active]).strip()
        pid = d.run_quiet(["xdotool", "getwindowpid", active]).strip()
        expect(name == TITLE and pid == str(self.prog.pid),
               f"the active window is {name!r} of process {pid}, not the viewer's")
        d.screenshot("second-start")

    def close_leaves_nothing(self):
        d = self.d
        choose_menu(d, self.app, "File", "Exit")
        code = self.prog.wait_exit(20)
        expect(code == 0, f"the viewer ended with {code}")
        expect(not d.mapped_windows(self.prog.pid), "a window of the viewer is still mapped")
        left = files_under(self.tmpdir)
        expect(not left, f"left in the temporary folder: {left[:8]}")
        now = set(files_under(d.home))
        new = sorted(now - self.home_before)
        # What the viewer keeps on purpose: the memory of the book (last page,
        # text size, window place). What the desktop writes is not the
        # viewer's: the runtime folder of the buses, the window manager's log
        # and Mesa's shader cache (shared by every GL program of the user).
        desktop = ("runtime", ".cache/openbox", ".cache/mesa_shader_cache")
        kept = ".config/bookviewer/bookviewer.ini"
        own = [p for p in new if not p.startswith(desktop) and p != kept
               and p != ".config/bookviewer"]
        expect(not own, f"the viewer left behind in the home folder: {own[:8]}")
        for base in (".local/share", ".cache"):
            named = [p for p in os.listdir(os.path.join(d.home, base))
                     if os.path.basename(self.book) in p or BOOK_NAME in p]
            expect(not named, f"the web engine's folders are left in ~/{base}: {named}")
        with open(os.path.join(d.home, kept), encoding="utf-8") as f:
            memory = f.read()
        expect(f"[{BOOK_NAME}]" in memory, f"the book's memory is not in {kept}")
        self.no_gtk_complaints()

    def user_folder_in_the_way(self):
        """Someone's link stands where the user folder for the pages goes: the
        viewer says so, shows the book from a private folder of its own and
        removes that folder at the end; nothing goes through the link."""
        d = self.d
        if self.prog is not None and self.prog.alive():
            choose_menu(d, self.app, "File", "Exit")
            self.prog.wait_exit(20)
        tmp = os.path.join(self.tmpdir, "hostile")
        elsewhere = os.path.join(self.tmpdir, "elsewhere")
        os.makedirs(tmp)
        os.makedirs(elsewhere)
        user = f"bookviewer-{os.getuid()}"
        os.symlink(elsewhere, os.path.join(tmp, user))
        self.prog = d.start([self.book], env={"TMPDIR": tmp}, name="private-folder")
        # The notice comes before the window: it is the only window at first.
        d.wait_windows(lambda ts: TITLE in ts, "the notice", self.prog.pid)
        self.app = self.prog.app()
        dialogs = []
        d.wait(lambda: dialogs.extend(w for w in find_all(self.app, None)
                                      if guitest._role(w) in ("dialog", "alert")) or dialogs,
               "the notice in the accessibility tree")
        labels = " ".join(text(n) for n in find_all(dialogs[0], "label"))
        private = [n for n in os.listdir(tmp) if n.startswith(user + "-")]
        expect(len(private) == 1, f"private folders made: {private}")
        expect("cannot be used" in labels and "link" in labels and private[0] in labels,
               f"the notice says {labels!r}")
        d.screenshot("private-folder-notice")
        click(d, find(dialogs[0], "push button", "OK"))
        self.frame = self.prog.wait_window(TITLE)
        self.wait_loaded()  # the home page, or the page the viewer remembered
        expect(os.path.exists(os.path.join(tmp, private[0], f"{BOOK_NAME}-{instance_key(INSTANCE_NAME)}",
                                           "index.html")),
               "the pages are not in the private folder")
        shot_window(d, self.frame, "private-folder-book")
        choose_menu(d, self.app, "File", "Exit")
        code = self.prog.wait_exit(20)
        expect(code == 0, f"the viewer ended with {code}")
        expect(not os.listdir(elsewhere), f"written through the link: {os.listdir(elsewhere)}")
        expect(os.listdir(tmp) == [user], f"left in the temporary folder: {os.listdir(tmp)}")
        shutil.rmtree(tmp)
        shutil.rmtree(elsewhere)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--viewer", required=True)
    ap.add_argument("--bookpack", required=True)
    ap.add_argument("--artifacts", required=True)
    ap.add_argument("--only", action="append", default=[],
                    help="run only the steps whose name holds this text (and the start)")
    a = ap.parse_args()
    if os.path.isdir(a.artifacts):
        shutil.rmtree(a.artifacts)
    work = tempfile.mkdtemp(prefix="viewer-flows.")
    slow = SlowServer()
    try:
        manifest = write_book(work, slow.port)
        book = os.path.join(work, "flowbook")
        subprocess.run([a.bookpack, "build", manifest, "-o", book, "--viewer", a.viewer],
                       check=True, stdout=subprocess.DEVNULL)
        with Desktop(a.artifacts, 1280, 1024, name="viewer") as d:
            tmpdir = os.path.join(d.root, "tmp")
            os.makedirs(tmpdir)
            f = Flows(d, book, tmpdir, slow)
            steps = Steps(d)
            if not steps.run("start page shown", f.start_page):
                return steps.exit_code()
            if a.only:
                run = steps.run

                def filtered(name, fn):
                    return run(name, fn) if any(o in name for o in a.only) else True
                steps.run = filtered
            steps.run("no GTK warnings at start", f.no_gtk_complaints)
            steps.run("every toolbar command visible at 1024 and 700 pixels", f.toolbar_fits)
            steps.run("every command in the menu with its shortcut", f.menus_and_keys)
            steps.run("links, Back, Forward and Home", f.links_back_forward_home)
            steps.run("Refresh", f.refresh)
            steps.run("Stop follows loading", f.stop)
            steps.run("Print, dialog cancelled", f.print_cancelled)
            steps.run("Find and Copy", f.find_and_copy)
            steps.run("Search, hits, F3 and Shift+F3", f.search_and_hits)
            steps.run("Best matches order", f.best_matches)
            steps.run("Index and its filter", f.index_and_filter)
            steps.run("Topics", f.topics)
            steps.run("About", f.about)
            steps.run("five text sizes", f.text_sizes)
            steps.run("dark pages", f.dark_pages)
            steps.run("toolbar and status bar toggles, context menu", f.bars_and_context_menu)
            steps.run("a command link and a script link", f.command_and_script_links)
            steps.run("second start activates the first window with --page", f.second_start)
            steps.run("closing leaves nothing on disk", f.close_leaves_nothing)
            steps.run("a user folder in the way: a private one, and the reader told",
                      f.user_folder_in_the_way)
            if f.prog is not None:
                f.prog.kill()
            return steps.exit_code()
    finally:
        slow.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    guitest.main_guard(main)
