#!/usr/bin/python3
"""Verbamill's output windows, used as a person uses them.

The real program runs on a private desktop (tests/gui/guitest.py) with a
copy of the shipped sample. The test reaches the verify page (Next, then Ok
in the suggestions window) and then walks the output flows with the pointer
and the keyboard only:

  SaveAs SQL, SaveAs XML, SaveAs Spintax: fill the fields, save, answer the
      open question with No; the files hold the statements, the feed and the
      spintax; the main window is back.
  Gen. Site: the save-pages window, the template editor (edit, save), the
      preview (its caption follows the page title), a 5-page site with home
      page and site map.
  Configuration: level and minimum letters, Add and Remove ignored words
      with the page's messages, back to the article.
  Browse File through the real open dialog; Website on a page served here
      on 127.0.0.1.

What is checked is what a person sees: windows mapped by the X server and
their titles and places, texts the accessibility tree reports, files written,
and a screenshot per step under the artifacts folder.

    /usr/bin/python3 shell/tests/verbamill_output_flows.py \
        --verbamill build/shell/verbamill --source . --artifacts /tmp/out
"""

import argparse
import html
import http.server
import os
import re
import shutil
import sqlite3
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "gui"))
import guitest  # noqa: E402
from guitest import (Desktop, GuiTestError, Steps, expect, find, find_all,  # noqa: E402
                     main_guard, showing, table_rows, text)

MAIN = "Verbamill"


def click(d, node):
    """Clicks a node; looks again when the X server's window list came back
    empty (a search that met a window being destroyed at that moment)."""
    for attempt in range(3):
        try:
            return guitest.click(d, node)
        except GuiTestError as e:
            if "no mapped X window" not in str(e) or attempt == 2:
                raise
            time.sleep(0.3)


def focus_and_type(d, node, value):
    """Clicks a text box and replaces its text by typing."""
    click(d, node)
    d.key("ctrl+a")
    d.key("BackSpace")
    d.type(value)
SUGGESTIONS_DONE = "Confirm Suggestions"

# The page the capture window loads from the test's own server.
CAPTURE_TITLE = "Window boxes for herbs"
CAPTURE_BODY = ("Basil and thyme grow well in a window box.\n"
                "Give them a sunny sill and water them lightly.")
CAPTURE_PAGE = (f"<!DOCTYPE html><html><head><title>{CAPTURE_TITLE}</title></head><body>"
                + "".join(f"<p>{html.escape(line)}</p>" for line in CAPTURE_BODY.split("\n"))
                + "</body></html>")

# The sample article's title.
ARTICLE_TITLE = "Growing Tomatoes on a Small Balcony"

# The text file that Browse File loads.
BROWSE_TEXT = "Peppers like warm feet.\nKeep the pot on a sunny step."


def parse_args():
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--verbamill", required=True, help="the verbamill program")
    a.add_argument("--source", required=True, help="the source tree (sample, assets)")
    a.add_argument("--artifacts", required=True, help="folder for screenshots and logs")
    return a.parse_args()


def make_app_folder(source, work):
    """The shipped sample's application folder with templates and help."""
    app = os.path.join(work, "app")
    shutil.copytree(os.path.join(source, "sample", "app"), app)
    for sub in ("templates", "Help"):
        shutil.copytree(os.path.join(source, "assets", sub), os.path.join(app, sub))
    return app


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class PageServer:
    """One HTML page served on 127.0.0.1 from a thread."""

    def __init__(self, page):
        body = page.encode("utf-8")

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 (the base class names it)
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/herbs.html"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Flow:
    """The running program and what a person does with it."""

    def __init__(self, d, program, app, out):
        self.d = d
        self.p = program
        self.app = app
        self.out = out

    # -- windows -----------------------------------------------------------
    def main(self, timeout=20):
        """The main window's frame once it shows its commands (not the splash)."""
        def find_main():
            app = self.p.app()
            for i in range(app.childCount):
                w = app.getChildAtIndex(i)
                try:
                    if (w is not None and w.getRoleName() == "frame" and w.name == MAIN
                            and showing(w) and find_all(w, "push button", "Help")):
                        return w
                except Exception:
                    continue
            return None
        return self.d.wait(find_main, "the main window", timeout)

    def only_main_mapped(self, timeout=20):
        """Waits until the main window is the program's only mapped window."""
        self.d.wait_windows(lambda ts: ts == [MAIN], "only the main window mapped",
                            self.p.pid, timeout)

    def window(self, title, timeout=20):
        """Waits for a mapped window of this title, checks it lies on the screen."""
        node = self.p.wait_window(title, timeout=timeout)
        self.on_screen(title)
        return node

    def x_windows(self, title):
        """The program's mapped top-level X windows of this title: (id, x, y, w, h)."""
        found = []
        for wid in self.d.run_quiet(["xdotool", "search", "--onlyvisible", "--pid",
                                     str(self.p.pid), "--name", ""]).split():
            if self.d.run_quiet(["xdotool", "getwindowname", wid]).rstrip("\n") != title:
                continue
            if "WM_STATE" not in self.d.run_quiet(["xprop", "-id", wid, "WM_STATE"]):
                continue
            info = self.d.run_quiet(["xwininfo", "-id", wid])
            if "IsViewable" not in info:
                continue
            g = dict(re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info))
            found.append((wid, int(g["Absolute upper-left X"]), int(g["Absolute upper-left Y"]),
                          int(g["Width"]), int(g["Height"])))
        return found

    def on_screen(self, title):
        """Checks that the window of this title lies wholly on the screen."""
        try:
            found = self.d.wait(lambda: self.x_windows(title), f"X window {title!r}", timeout=5)
        except GuiTestError:
            raise GuiTestError(f"no X window titled {title!r}")
        for _, x, y, w, h in found:
            expect(x >= 0 and y >= 0 and x + w <= self.d.width and y + h <= self.d.height,
                   f"window {title!r} lies off the screen: {w}x{h} at {x},{y} "
                   f"on a {self.d.width}x{self.d.height} screen")

    def active_window_origin(self):
        """Where the active window's client area starts on the screen."""
        wid = self.d.run_quiet(["xdotool", "getactivewindow"]).strip()
        info = self.d.run_quiet(["xwininfo", "-id", wid])
        pos = dict(re.findall(r"Absolute upper-left ([XY]):\s+(-?\d+)", info))
        return int(pos["X"]), int(pos["Y"])

    def window_shot(self, title, name):
        """Saves a screenshot (as the steps do) and a copy cropped to the
        window of this title with its frame, as `name` in the artifacts."""
        shot = self.d.screenshot(name.rsplit(".", 1)[0])
        wid, x, y, w, h = self.x_windows(title)[0]
        extents = re.findall(r"\d+", self.d.run_quiet(["xprop", "-id", wid,
                                                        "_NET_FRAME_EXTENTS"]))
        left, right, top, bottom = (int(v) for v in extents) if len(extents) == 4 else (0,) * 4
        x, y, w, h = x - left, y - top, w + left + right, h + top + bottom
        self.d.run_quiet(["convert", shot, "-crop", f"{w}x{h}+{max(x, 0)}+{max(y, 0)}",
                          "+repage", os.path.join(self.d.artifacts, name)], check=True)
        return shot

    def looks(self, shot, window_title, node):
        """The mean colour (0..1) of a node's area in a screenshot."""
        _, ox, oy, _, _ = self.x_windows(window_title)[0]
        x, y, w, h = node.queryComponent().getExtents(self.d.atspi.WINDOW_COORDS)
        out = self.d.run_quiet(["convert", shot, "-crop", f"{w}x{h}+{ox + x}+{oy + y}",
                                "-format", "%[fx:mean]", "info:"])
        return float(out.strip())

    def message(self, contains, timeout=20):
        """The message box (alert or dialog) whose texts contain `contains`; (node, text)."""
        seen = []

        def find_box():
            app = self.p.app()
            for i in range(app.childCount):
                w = app.getChildAtIndex(i)
                try:
                    if w is None or w.getRoleName() not in ("alert", "dialog") or not showing(w):
                        continue
                except Exception:
                    continue
                said = " ".join(text(l) for l in find_all(w, "label"))
                seen.append(said)
                if contains in said:
                    return w, said
            return None
        try:
            return self.d.wait(find_box, f"a message saying {contains!r}", timeout)
        except GuiTestError:
            raise GuiTestError(f"no message saying {contains!r}; messages seen: "
                               f"{sorted(set(seen))[-5:]}")

    def answer(self, contains, button, shot=None, caption=MAIN):
        """Reads a message box, checks its caption (the X title), optionally
        photographs it, presses one of its buttons."""
        box, said = self.message(contains)
        self.d.wait(lambda: box.getState().contains(self.d.atspi.STATE_ACTIVE),
                    f"the message {contains!r} active")
        title = None

        def titled():
            nonlocal title
            title = self.d.run_quiet(["xdotool", "getactivewindow",
                                      "getwindowname"]).rstrip("\n")
            return title == caption
        try:
            self.d.wait(titled, "the caption", timeout=3)
        except GuiTestError:
            raise GuiTestError(f"the message {contains!r} is captioned {title!r}, "
                               f"not {caption!r}")
        if shot:
            self.d.screenshot(shot)
        # A message box is the active window; its tree name is its kind
        # ("Information", "Question"), not the title the X server shows.
        b = find(box, "push button", button)
        x, y, w, h = b.queryComponent().getExtents(self.d.atspi.WINDOW_COORDS)
        ox, oy = self.active_window_origin()
        self.d.click_at(ox + x + w // 2, oy + y + h // 2)
        self.d.wait(lambda: not showing(box), f"the message {contains!r} gone")
        return said

    def keyboard_press(self, button):
        """Moves the keyboard focus to a command, as Tab would, and presses
        Return on it."""
        button.queryComponent().grabFocus()
        self.d.wait(lambda: button.getState().contains(self.d.atspi.STATE_FOCUSED),
                    f"the keyboard focus on {button.name!r}")
        self.d.key("Return")

    def command(self, window, caption):
        """Clicks a named command button (the pointer, as a person does)."""
        click(self.d, find(window, "push button", caption))

    def field(self, window, name):
        """The text box the tree names `name`."""
        return find(window, "text", name)

    def fill(self, window, name, value):
        focus_and_type(self.d, self.field(window, name), value)
        got = text(self.field(window, name))
        expect(got == value, f"{name!r} reads {got!r} after typing {value!r}")

    def choose(self, window, shown, entry):
        """Opens the drop-down list now showing `shown` (None: the window's
        only one) and picks an entry with the pointer."""
        combo = find(window, "combo box", shown)
        if combo.name != entry:
            click(self.d, combo)
            # The open list is a pop-up window of its own, placed by the
            # toolkit; its entries report their place on the screen.
            item = find(combo, "menu item", entry)
            x, y, w, h = item.queryComponent().getExtents(self.d.atspi.DESKTOP_COORDS)
            self.d.click_at(x + w // 2, y + h // 2)
        self.d.wait(lambda: combo.name == entry, f"the list showing {entry!r}")

    def recover(self):
        """After a failed step: closes what the step left open (message boxes,
        dialogs) with Escape or the window manager's close key, so the next
        step starts from the main window."""
        for _ in range(8):
            if self.p.windows() == [MAIN]:
                return
            self.d.key("Escape")
            if self.p.windows() != [MAIN]:
                self.d.key("alt+F4")
        self.only_main_mapped(timeout=5)



# -- the steps ------------------------------------------------------------------
def reach_verify_page(f):
    f.p.wait_window(MAIN, timeout=30)
    w = f.main(timeout=30)
    f.d.screenshot("input-page")
    f.command(w, "Next")
    f.d.wait_windows(lambda ts: any(t == SUGGESTIONS_DONE or t.startswith("Getting alternatives")
                                    for t in ts), "the suggestions window", f.p.pid, 30)
    s = f.d.wait(lambda: f.p.top(SUGGESTIONS_DONE), "the suggestions window's pass to end", 60)
    ok = find(s, "push button", "Ok")
    f.d.screenshot("suggestions")
    click(f.d, ok)
    f.only_main_mapped()
    w = f.main()
    find(w, "push button", "Go Back")
    for c in ("SaveAs SQL", "SaveAs XML", "SaveAs Spintax", "Gen. Site"):
        b = find(w, "push button", c)
        expect(b.getState().contains(f.d.atspi.STATE_ENABLED), f"{c!r} is not enabled")
    f.d.screenshot("verify-page")


def save_sql(f):
    w = f.main()
    f.command(w, "SaveAs SQL")
    q = f.window("Save as SQL File")
    out = os.path.join(f.out, "articles.sql")
    f.fill(q, "File Name:", out)
    f.fill(q, "Table Name:", "articles")
    f.fill(q, "Title field name:", "title")
    f.fill(q, "Article field name:", "body")
    expect(text(f.field(q, "No. of article to insert:")) == "10",
           "the count does not start at 10")
    f.fill(q, "No. of article to insert:", "3")
    f.choose(q, "MySQL / MariaDB (double quotes, backslash escapes)",
             "Standard SQL (single quotes)")
    f.d.screenshot("sql-window")
    f.command(q, "Create SQL File")
    said = f.answer("Do you want to open it?", "No", shot="sql-saved")
    expect(out in said, f"the question does not name the file: {said!r}")
    expect("Uniqueness" not in said, f"the question carries the uniqueness line: {said!r}")
    # No keeps the window open for a further batch; Cancel closes it. The
    # window itself shows the batch's uniqueness line under its fields.
    f.window("Save as SQL File")
    find(q, "label", lambda n: n.startswith("Uniqueness: 3 variants"))
    f.command(q, "Cancel")
    f.only_main_mapped()

    data = read_bytes(out)
    expect(data.count(b"INSERT INTO articles (title,body) VALUES ('") == 3
           and data.endswith(b"');\r\n"), f"not 3 statements: {data[:300]!r}")
    # The real consumer: the statements load into a database.
    db = sqlite3.connect(":memory:")
    db.execute("CREATE TABLE articles (title TEXT, body TEXT)")
    db.executescript(data.decode("utf-8"))
    rows = db.execute("SELECT title, body FROM articles").fetchall()
    expect(len(rows) == 3, f"{len(rows)} rows loaded")
    # The first record is the current variant: the article as entered (with
    # the blank Next appends); the others are new variants.
    expect(rows[0][0] == ARTICLE_TITLE + " ", f"first title {rows[0][0]!r}")
    expect(all(t.strip() and len(b) > 200 for t, b in rows), f"empty rows: {rows}")
    f.d.screenshot("sql-done")


def save_xml(f):
    """The feed export with the keyboard alone, as a person who does not use
    the pointer (or a screen reader user) does it."""
    w = f.main()
    f.keyboard_press(find(w, "push button", "SaveAs XML"))
    q = f.window("Save As XML file")
    out = os.path.join(f.out, "feed.xml")
    first = f.field(q, "File Name:")
    f.d.wait(lambda: first.getState().contains(f.d.atspi.STATE_FOCUSED),
             "the keyboard focus in the first field")
    values = [("File Name:", out), ("No. of record:", "3"), ("URL:", "http://127.0.0.1/balcony/"),
              ("No of characters in description:", "120")]
    for i, (name, value) in enumerate(values):
        if i:
            f.d.key("Tab")
        f.d.type(value)
        got = text(f.field(q, name))
        expect(got == value, f"{name!r} reads {got!r} after typing {value!r}")
    f.d.screenshot("xml-window")
    f.d.key("Return")  # the window's default command, "Create XML File"
    box, said = f.message("Do you want to open it?")
    f.d.screenshot("xml-saved")
    expect(out in said, f"the question does not name the file: {said!r}")
    expect("Uniqueness" not in said, f"the question carries the uniqueness line: {said!r}")
    # While the question is open the window behind it shows the line.
    find(q, "label", lambda n: n.startswith("Uniqueness: 3 variants"))
    f.d.key("alt+n")
    f.only_main_mapped()

    data = read_bytes(out)
    expect(data.startswith(b"<rss version='2.0'>\r\n"), f"not a feed: {data[:80]!r}")
    root = ET.fromstring(data.decode("utf-8"))
    channel = root.find("channel")
    items = channel.findall("item")
    expect(len(items) == 3, f"{len(items)} items")
    expect(channel.findtext("link") == "http://127.0.0.1/balcony/", "channel link")
    expect(channel.findtext("title") == items[1].findtext("title"),
           "the channel title is not the second item's title")
    for it in items:
        expect(it.findtext("link") == "http://127.0.0.1/balcony/", "item link")
        expect(it.findtext("title").strip(), "an item without title")
        desc = it.findtext("description")
        expect(0 < len(desc.strip()) <= 121, f"description of {len(desc)} characters")
        expect(it.findtext("pubDate"), "an item without date")
    f.d.screenshot("xml-done")


def save_spintax(f):
    w = f.main()
    # Escape closes the window as Cancel does.
    f.command(w, "SaveAs Spintax")
    f.window("Save As Spintax File")
    f.d.key("Escape")
    f.only_main_mapped()

    f.command(w, "SaveAs Spintax")
    q = f.window("Save As Spintax File")
    # The name comes from the real save dialog; typed without extension, it
    # gets the text files' one.
    f.command(q, "Browse")
    f.window("Save this content")
    f.d.type(os.path.join(f.out, "article-spintax"))
    f.d.screenshot("spintax-save-dialog")
    f.d.key("Return")
    f.p.wait_unmapped("Save this content")
    out = os.path.join(f.out, "article-spintax.txt")
    f.d.wait(lambda: text(f.field(q, "File Name:")) == out, "the chosen name in File Name")
    f.d.screenshot("spintax-window")
    f.command(q, "Create Spintax File")
    said = f.answer("Do you want to open it?", "No", shot="spintax-saved")
    expect(out in said, f"the question does not name the file: {said!r}")
    f.only_main_mapped()

    spintax = read_bytes(out).decode("utf-8")
    title, _, contents = spintax.partition("\r\n\r\n")
    # balcony.dat of the sample holds "terrace, veranda".
    expect("{Balcony|Terrace|Veranda}" in title, f"title spintax: {title!r}")
    expect("{balcony|terrace|veranda}" in contents, "contents spintax lacks the balcony group")
    expect(contents.count("{") >= 20, "few groups in the contents")
    f.d.screenshot("spintax-done")


def site_window(f):
    w = f.main()
    f.command(w, "Gen. Site")
    return f.window("Save Content Options")


def edit_template(f):
    s = site_window(f)
    f.choose(s, None, "classic.htm")
    # Every field of the first tab shows whole: none is squeezed below the
    # others' height by a window too small for its page, none stretched.
    heights = {}

    def even():
        heights.update({n: f.field(s, n).queryComponent().getExtents(f.d.atspi.WINDOW_COORDS)[3]
                        for n in ("Output Folder:", "File Extension:",
                                  "Number of pages to generate:", "Navigation Link Name:")})
        return len(set(heights.values())) == 1
    try:
        f.d.wait(even, "text boxes of equal height", timeout=5)
    except GuiTestError:
        raise GuiTestError(f"text boxes of unequal height: {heights}")
    f.window_shot("Save Content Options", "verbamill-savepages.png")
    f.command(s, "Edit")
    e = f.window("Edit Template")
    editor = find(e, "text")
    expect("<title>#TITLE#</title>" in text(editor), "the editor does not show classic.htm")
    # Line 6 holds the page title: replace it by keyboard.
    click(f.d, editor)
    f.d.key("ctrl+Home")
    f.d.key(*(["Down"] * 5))
    f.d.key("Home", "shift+End")
    f.d.type("<title>#TITLE# | Balcony pages</title>")
    expect("<title>#TITLE# | Balcony pages</title>" in text(editor), "the edit did not arrive")
    f.d.screenshot("template-edited")
    f.command(e, "Save")
    f.answer("Template has been Saved", "OK", shot="template-saved", caption="Message")
    saved = read_bytes(os.path.join(f.app, "templates", "classic.htm")).decode("utf-8")
    expect("<title>#TITLE# | Balcony pages</title>" in saved, "the template file was not saved")

    f.command(e, "Preview")
    f.window("Preview: #TITLE# | Balcony pages", timeout=30)
    f.d.screenshot("preview")
    preview = read_bytes(os.path.join(f.app, "temp.htm")).decode("utf-8")
    expect("Balcony pages" in preview, "temp.htm does not hold the editor's text")
    f.d.key("alt+F4")
    f.p.wait_unmapped("Preview: #TITLE# | Balcony pages")
    f.command(e, "Exit")
    f.p.wait_unmapped("Edit Template")
    f.window("Save Content Options")


def build_site(f):
    s = f.p.top("Save Content Options") or site_window(f)
    site = os.path.join(f.out, "site")
    os.makedirs(site)
    f.fill(s, "Output Folder:", site)
    f.fill(s, "Number of pages to generate:", "5")
    f.fill(s, "Number of links in menu per page:", "3")
    for box in ("Generate site map of all the generated files",
                'Select this to create a home page. The first page will be named "index"'):
        b = find(s, "check box", box)
        if not b.getState().contains(f.d.atspi.STATE_CHECKED):
            click(f.d, b)
        f.d.wait(lambda: b.getState().contains(f.d.atspi.STATE_CHECKED), f"{box!r} ticked")
    f.d.screenshot("site-settings")
    f.command(s, "Gen. WebPage")
    said = f.answer("Web pages will be generated in", "OK", shot="site-question",
                    caption="Message")
    expect(site in said, f"the question does not name the folder: {said!r}")
    f.p.wait_unmapped("Save Content Options", timeout=60)
    f.only_main_mapped()
    # No message of its own: the build's uniqueness line stays readable on
    # the verify page once the save-pages window has closed.
    line = find(f.main(), "label", lambda n: n.startswith("Uniqueness: 5 variants"), timeout=20)
    f.d.screenshot("site-uniqueness")
    expect("distinct" in text(line), f"the uniqueness line reads {text(line)!r}")
    if shutil.which("xdg-open"):
        # The finished site is handed to the desktop's opener: its home page.
        f.d.wait(lambda: os.path.join(site, "index.htm") in f.d.opened(),
                 "the home page handed to the desktop")

    names = sorted(os.listdir(site))
    want = sorted([f"page{i}.htm" for i in range(1, 6)] + ["index.htm", "sitemap.htm"])
    expect(names == want, f"the site folder holds {names}")
    page1 = read_bytes(os.path.join(site, "page1.htm")).decode("utf-8")
    expect("| Balcony pages</title>" in page1 and "#TITLE#" not in page1,
           "page1 is not made from the edited template")
    expect("page2.htm" in page1 and "sitemap.htm" in page1, "page1 lacks its links")
    expect(read_bytes(os.path.join(site, "index.htm")) == read_bytes(os.path.join(site,
                                                                                  "page5.htm")),
           "the home page is not the last page")
    sitemap = read_bytes(os.path.join(site, "sitemap.htm")).decode("utf-8")
    expect(all(f"page{i}.htm" in sitemap for i in range(1, 6)), "the site map lacks pages")
    config = read_bytes(os.path.join(f.app, "config.txt")).decode("utf-8")
    expect(config.startswith(f"OF?{site}$$$WPT?classic.htm$$$"), f"config.txt: {config[:120]!r}")
    f.d.screenshot("site-built")


def configuration(f):
    w = f.main()
    f.command(w, "Configuration")
    find(w, "label", "Configuration")
    # A screen reader reads each drop-down list with the label that names it.
    import pyatspi
    for value, label in (("Level 2", "Customization Level:"),
                         ("3 Letters", "Ignore words less than:")):
        combo = find(w, "combo box", value)
        by = [t.name for r in combo.getRelationSet()
              if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for t in (r.getTarget(i) for i in range(r.getNTargets()))]
        expect(label in by, f"the '{value}' list is labelled by {by}, not {label!r}")
    f.choose(w, "Level 2", "Level 3")
    f.choose(w, "3 Letters", "4 Letters")
    box = f.field(w, "Add new word:")

    def add(word):
        focus_and_type(f.d, box, word)
        f.command(w, "Add to list")

    add("the")
    f.answer("Please make sure that the number of letters in ignore word is more than 4", "OK")
    add("tomatoes")
    add("balcony")
    lst = find(w, "table", "Ignored words")
    f.d.wait(lambda: [r[0] for r in table_rows(lst)] == ["tomatoes", "balcony"],
             "the two ignored words listed")
    expect(text(box) == "", "the word box is not emptied after Add")
    f.command(w, "Remove")
    f.answer("Please select a word from the list on the left", "OK")
    row = find(lst, "table cell", "tomatoes")
    click(f.d, row)
    f.command(w, "Remove")
    said = f.answer('Are you sure you want to remove the word "tomatoes"', "Yes",
                    shot="config-remove-question")
    expect("from the Ignored Words List" in said, said)
    f.d.wait(lambda: [r[0] for r in table_rows(lst)] == ["balcony"], "only balcony left")
    # With the pointer off the program's windows no command shows the
    # highlight of a pointer that has long left it.
    f.d.run_quiet(["xdotool", "mousemove", "--sync", str(f.d.width - 5), str(f.d.height - 5)])
    menu = ["Enter Article", "Configuration", "ReGenerate", "Save Cont.", "SaveAs SQL",
            "SaveAs XML", "SaveAs Spintax", "Gen. Site", "Help", "Add to list", "Remove",
            "Clear list"]
    tones = {}

    def at_rest():  # a lit command is about 0.15 lighter than the others
        shot = f.window_shot(MAIN, "verbamill-config.png")
        tones.update({c: round(f.looks(shot, MAIN, find(w, "push button", c)), 2) for c in menu})
        return max(tones.values()) - min(tones.values()) < 0.08
    try:
        f.d.wait(at_rest, "the commands at rest", timeout=4)
    except GuiTestError:
        raise GuiTestError(f"commands in different colours with the pointer away: {tones}")

    f.command(w, "Enter Article")
    find(w, "label", "Enter an article Here")
    f.d.wait(lambda: not find_all(w, "combo box", "Level 3"), "the configuration panel hidden")
    find(w, "push button", "Browse File")
    f.d.screenshot("article-panel")
    f.command(w, "Configuration")
    find(w, "combo box", "Level 3")
    find(w, "combo box", "4 Letters")
    f.command(w, "Enter Article")


def browse_file(f):
    path = os.path.join(f.out, "peppers.txt")
    with open(path, "w") as fh:
        fh.write(BROWSE_TEXT)
    w = f.main()
    f.command(w, "Enter Article")
    title_before = text(f.field(w, "Title:"))
    f.command(w, "Browse File")
    f.window("Select a text file to open")
    f.d.key("ctrl+l")
    f.d.type(path)
    f.d.screenshot("open-dialog")
    f.d.key("Return")
    f.p.wait_unmapped("Select a text file to open")
    f.only_main_mapped()
    f.d.wait(lambda: text(f.field(w, "Contents:")) == BROWSE_TEXT, "the file's text in Contents")
    expect(text(f.field(w, "Title:")) == title_before, "the title changed")
    f.d.screenshot("file-loaded")


def capture_website(f, url):
    w = f.main()
    f.command(w, "Website")
    c = f.window("Open URL to customize")
    f.fill(c, "Enter a URL to get contents from", url)
    f.d.screenshot("capture-window")
    status = [text(l) for l in find_all(c, "label")]
    expect(not any("about:blank" in s for s in status),
           f"the status bar speaks of a load nobody asked for: {status}")
    f.command(c, "Get Contents")
    f.p.wait_unmapped("Open URL to customize", timeout=30)
    f.only_main_mapped()
    f.d.wait(lambda: text(f.field(w, "Title:")) == CAPTURE_TITLE,
             "the page title in the Title box")
    got = text(f.field(w, "Contents:"))
    expect([l for l in got.splitlines() if l.strip()] == CAPTURE_BODY.split("\n"),
           f"the page text in Contents reads {got!r}")
    f.d.screenshot("page-captured")


def run(args):
    work = tempfile.mkdtemp(prefix="verbamill-output.")
    server = PageServer(CAPTURE_PAGE)
    try:
        app = make_app_folder(os.path.abspath(args.source), work)
        out = os.path.join(work, "out")
        os.makedirs(out)
        shutil.rmtree(args.artifacts, ignore_errors=True)
        with Desktop(args.artifacts, name="verbamill-output") as d:
            d.record_opens(["text/html", "application/xml", "application/sql", "text/plain"])
            p = d.start([os.path.abspath(args.verbamill), "--app-dir", app,
                         "--article", os.path.join(app, "article.txt")], name="verbamill")
            f = Flow(d, p, app, out)
            steps = Steps(d)
            if not steps.run("reach the verify page", reach_verify_page, f):
                return steps.exit_code()

            def step(name, fn, *a):
                ok = steps.run(name, fn, f, *a)
                if not ok:
                    steps.run(f"recover after {name}", f.recover)
                return ok
            step("SaveAs SQL", save_sql)
            step("SaveAs XML", save_xml)
            step("SaveAs Spintax", save_spintax)
            if step("template editor and preview", edit_template):
                step("build a site", build_site)
            step("configuration page", configuration)
            step("Browse File", browse_file)
            step("Website capture", capture_website, server.url)
            p.kill()
            return steps.exit_code()
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main_guard(lambda: run(parse_args()))
