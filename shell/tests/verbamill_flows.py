"""Verbamill used as a person uses it: the splash and main window, the
suggestions window with both tabs, typed alternatives, the Manual box, a
thesaurus lookup with its confirm window and a spintax import, the verify
page, ReGenerate, Save Cont., Go Back, Cancel on a second pass, Help,
closing the program, and a second run whose online thesaurus cannot be
reached.

The program runs on a private desktop (tests/gui/guitest.py) and is driven
only from outside: controls are found in the accessibility tree, pressed
with the pointer (XTEST) or the keyboard, and every check reads what the X
server maps, what the tree reports, or the files the program wrote.

    /usr/bin/python3 verbamill_flows.py --verbamill BIN --source REPO --artifacts DIR
"""

import argparse
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "gui"))
from guitest import (Desktop, GuiTestError, Steps, click, click_cell, expect, find, find_all,  # noqa: E402
                     focus_and_type, has_state, main_guard, press, select_tab, tab_through,
                     table_rows, text)

MAIN = "Verbamill"
SUGGESTIONS = "Confirm Suggestions"


def words(s):
    return re.findall(r"[A-Za-z]+", s)


def lf(s):
    return s.replace("\r\n", "\n").replace("\r", "\n")


class Flow:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="verbamill-flows.")
        self.app = os.path.join(self.work, "app")
        shutil.copytree(os.path.join(args.source, "sample", "app"), self.app)
        for sub in ("templates", "Help"):
            shutil.copytree(os.path.join(args.source, "assets", sub), os.path.join(self.app, sub))
        # Two words of the sample start without alternatives: one gets them
        # typed, one from the thesaurus.
        for word in ("patience", "harvest"):
            os.remove(os.path.join(self.app, "data", word + ".dat"))
        with open(os.path.join(self.app, "article.txt"), encoding="utf-8") as f:
            lines = f.read().split("\n")
        self.title = lines[0].strip()
        self.contents = "\n".join(lines[2:]).strip()

    def word_file(self, word):
        path = os.path.join(self.app, "data", word + ".dat")
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8") as f:
            return f.read()

    def store_words(self):
        """Every word that any word file offers as an alternative."""
        out = set()
        data = os.path.join(self.app, "data")
        for name in os.listdir(data):
            with open(os.path.join(data, name), encoding="utf-8", errors="replace") as f:
                out.update(w.lower() for w in words(f.read()))
        return out

    # -- the windows -----------------------------------------------------------
    def main(self):
        return self.p.wait_window(MAIN)

    def suggestions(self):
        return self.p.wait_window(SUGGESTIONS)

    def verify_texts(self, w):
        """The verify page's title and contents as the tree reports them."""
        find(w, "label", "Verify the Contents")
        boxes = [t for t in find_all(w, "text") if text(t).strip()]
        expect(len(boxes) >= 2, f"verify page shows {len(boxes)} filled text boxes")
        return text(boxes[0]), text(boxes[1])

    def answer(self, title_part, button):
        """Answers the program's message box (a dialog or alert) with a button."""
        def box():
            app = self.p.app()
            for i in range(app.childCount):
                w = app.getChildAtIndex(i)
                if w is not None and w.getRoleName() in ("alert", "dialog") and \
                        find_all(w, "push button", button):
                    return w
            return None
        w = self.d.wait(box, f"a message with a '{button}' button")
        message = " ".join(text(l) for l in find_all(w, "label"))
        self.d.screenshot(f"message-{button}")
        click(self.d, find(w, "push button", button))
        return message

    def file_dialog(self, title, path):
        """Chooses a file in the real file dialog by typing its path."""
        dlg = self.p.wait_window(title)
        self.d.screenshot("file-dialog")
        # ctrl+L opens the location box of an open dialog; a save dialog's
        # name box takes a whole path as well.
        self.d.key("ctrl+a")
        self.d.key("ctrl+l")
        self.d.type(path)
        time.sleep(0.3)
        self.d.key("Return")
        self.p.wait_unmapped(title)
        return dlg

    # -- the flows ---------------------------------------------------------------
    def start(self):
        d = self.d
        self.p = d.start([self.args.verbamill, "--app-dir", self.app,
                          "--article", os.path.join(self.app, "article.txt")], name="verbamill")
        # The splash comes first: it names the product and the settings' texts.
        splash = self.p.wait_window(MAIN, timeout=30)
        labels = [text(l) for l in find_all(splash, "label")]
        expect("Please wait, loading Verbamill ..." in labels, f"splash shows {labels}")
        expect(any("support@example.invalid" in l for l in labels), f"splash shows {labels}")
        expect(not any("internet" in l for l in labels),
               f"the splash warns about the internet with the offline thesaurus: {labels}")
        d.screenshot("splash")
        # Then the main window with the article.
        next_button = find(self.p.app(), "push button", "Next", timeout=30)
        w = self.main()
        expect(self.p.windows() == [MAIN], f"mapped windows: {self.p.windows()}")
        boxes = [text(t) for t in find_all(w, "text")]
        expect(self.title in boxes, f"title box not shown: {boxes}")
        expect(any(lf(b).strip() == self.contents for b in boxes), "article contents not shown")
        for caption in ("Enter Article", "Configuration", "ReGenerate", "Save Cont.",
                        "SaveAs SQL", "SaveAs XML", "SaveAs Spintax", "Gen. Site", "Help",
                        "Browse File", "Website"):
            find(w, "push button", caption)
        # Every command is reached with the Tab key alone.
        click(d, find(w, "label", "Title:"))
        visited = tab_through(d, w)
        print("Tab order:", visited)
        for caption in ("Enter Article", "Configuration", "Help", "Browse File", "Website",
                        "Next"):
            expect(f"[push button] {caption}" in visited,
                   f"Tab never reaches {caption}: {visited}")
        # Commands that need a variant are not offered yet.
        expect(not has_state(find(w, "push button", "ReGenerate"), d.atspi.STATE_ENABLED),
               "ReGenerate is enabled before the verify page")
        d.screenshot("verbamill-input")
        d.window_shot(self.p.pid, MAIN, "verbamill-input")
        self.next_button = next_button

    def finish_pass(self, ignore=True):
        """Waits for the token pass to end, answering its confirm windows;
        returns the words they asked about."""
        asked = []

        def state():
            ts = self.p.windows()
            if SUGGESTIONS in ts:
                return "done"
            return next((t for t in ts if t.endswith(": confirm suggestions")), None)
        while True:
            now = self.d.wait(state, "the end of the token pass", timeout=60)
            if now == "done":
                return asked
            word = now.split(":")[0]
            asked.append(word)
            confirm = self.p.wait_window(now)
            self.d.screenshot(f"pass-confirm-{word}")
            press(self.d, find(confirm, "push button", "Ignore Word"))
            self.p.wait_unmapped(now)

    def suggestions_pass(self):
        d = self.d
        w = self.main()
        # Next, pressed from the keyboard: focus the button and press Space.
        nxt = find(w, "push button", "Next")
        nxt.queryComponent().grabFocus()
        d.wait(lambda: has_state(nxt, d.atspi.STATE_FOCUSED), "the focus on Next")
        d.key("space")
        # During the pass the thesaurus is asked for the two words without
        # alternatives; each confirm window is answered with "Ignore Word".
        asked = self.finish_pass()
        expect(asked == ["patience", "harvest"], f"confirm windows during the pass: {asked}")
        s = self.suggestions()
        d.wait_windows(lambda ts: MAIN not in ts, "the main window hidden during the review",
                       self.p.pid)
        expect(s.name == SUGGESTIONS, f"suggestions caption {s.name!r}")
        find(s, "label", "Working with 248 Words")

        # The title tab: choose a row, its alternatives show in the box.
        select_tab(s, "Title")
        table = find(s, "table", "Title words")
        rows = [r[0] for r in table_rows(table)]
        expect(rows[:5] == ["Growing", "\u2423", "Tomatoes", "\u2423", "on"],
               f"title rows {rows[:5]}")
        click_cell(d, table, 2)
        find(s, "label", "Tomatoes")
        alternatives = find(s, "text", lambda n: True)
        d.wait(lambda: text(alternatives) == self.word_file("tomatoes"),
               "the alternatives of 'Tomatoes' in the box")
        d.screenshot("suggestions-title")

        # The contents tab: a word with a word file, then one without.
        select_tab(s, "Contents")
        table = find(s, "table", "Contents words")
        rows = [r[0] for r in table_rows(table)]
        expect(len(rows) == 248, f"{len(rows)} content rows")
        balcony = rows.index("balcony")
        click_cell(d, table, balcony)
        d.wait(lambda: text(alternatives) == self.word_file("balcony"),
               "the alternatives of 'balcony' in the box")
        click_cell(d, table, rows.index("patience"))
        find(s, "label", "patience")
        expect(text(alternatives) == "", f"'patience' has alternatives {text(alternatives)!r}")
        focus_and_type(d, alternatives, "perseverance, calm")
        d.screenshot("suggestions-typed")

        # Manual: ticked and unticked by the pointer.
        manual = find(s, "check box", "Manual")
        click(d, manual)
        d.wait(lambda: has_state(manual, d.atspi.STATE_CHECKED), "Manual ticked")
        click(d, manual)
        d.wait(lambda: not has_state(manual, d.atspi.STATE_CHECKED), "Manual unticked")

        # Get Suggestion for "harvest": the offline thesaurus, the confirm window.
        click_cell(d, table, rows.index("harvest"))
        find(s, "label", "harvest")
        press(d, find(s, "push button", "Get Suggenstion"))
        confirm = self.p.wait_window("harvest: confirm suggestions")
        meanings = find(confirm, "table", "Meanings")
        found = table_rows(meanings)
        expect(len(found) >= 2, f"the confirm window lists {found}")
        labels = " ".join(text(l) for l in find_all(confirm, "label"))
        expect("harvest" in labels, f"confirm window text: {labels}")
        d.screenshot("verbamill-confirm")
        d.window_shot(self.p.pid, "harvest: confirm suggestions", "verbamill-confirm")
        # Tick the first meaning's box, then save the selection.
        first = meanings.queryTable().getAccessibleAt(0, 0)
        click(d, first)
        chosen = [c for c in found[0] if c not in ("", "\u2713")]
        press(d, find(confirm, "push button", "Save Selected"))
        self.p.wait_unmapped("harvest: confirm suggestions")
        d.wait(lambda: text(alternatives).strip() != "", "the chosen meaning in the box")
        self.looked_up = text(alternatives)
        expect(any(c.split(",")[0].strip().lower() in self.looked_up.lower()
                   for c in chosen if c.strip()),
               f"box {self.looked_up!r} does not hold the chosen row {found[0]}")
        d.screenshot("suggestions-looked-up")

        # Import Spintax: the real open dialog, then the import's report. A
        # brace that closes nothing is read as text, as other tools read it,
        # and the question says where.
        spintax = os.path.join(self.work, "imported.txt")
        with open(spintax, "w", encoding="utf-8") as f:
            f.write("When the {first|earliest} fruit turns red}, pick it {carefully|gently}.\n")
        press(d, find(s, "push button", "Import Spintax"))
        self.file_dialog("Import spintax", spintax)
        question = self.answer("", "Yes")
        expect("first: + earliest" in question and "Store them?" in question,
               f"the import asked {question!r}")
        expect("line 1, column 42: '}' closes nothing: read as text" in question,
               f"the import did not say what it read as text: {question!r}")
        report = self.answer("", "OK")
        expect("Stored 3 word files." in report, f"the import reported {report!r}")
        s = self.suggestions()
        click_cell(d, table, rows.index("first"))
        d.wait(lambda: "earliest" in text(alternatives), "the imported alternative of 'first'")
        d.screenshot("verbamill-suggestions")
        d.window_shot(self.p.pid, SUGGESTIONS, "verbamill-suggestions")

        # Ok: the word files are written and the verify page shows a variant.
        press(d, find(s, "push button", "Ok"))
        self.p.wait_unmapped(SUGGESTIONS)
        w = self.main()
        find(w, "push button", "Go Back")
        expect(self.word_file("patience") == "perseverance, calm",
               f"patience.dat holds {self.word_file('patience')!r}")
        expect(self.word_file("harvest") == self.looked_up,
               f"harvest.dat holds {self.word_file('harvest')!r}")
        expect("earliest" in (self.word_file("first") or ""), "first.dat lacks the import")
        title, contents = self.verify_texts(w)
        original = {x.lower() for x in words(self.title + " " + self.contents)}
        offered = self.store_words()
        new = {x.lower() for x in words(title + " " + contents)} - original
        expect(new, "the variant changes no word")
        expect(new <= offered, f"variant words not from the store: {sorted(new - offered)}")
        expect(has_state(find(w, "push button", "ReGenerate"), d.atspi.STATE_ENABLED),
               "ReGenerate is not enabled on the verify page")
        self.variant = (title, contents)
        d.screenshot("verbamill-verify")
        d.window_shot(self.p.pid, MAIN, "verbamill-verify")

    def verify_page(self):
        d = self.d
        w = self.main()
        seen = {self.variant[1]}
        for _ in range(2):
            press(d, find(w, "push button", "ReGenerate"))
            d.wait(lambda: self.verify_texts(w)[1] not in seen, "a new variant")
            seen.add(self.verify_texts(w)[1])
        title, contents = self.verify_texts(w)
        d.screenshot("verify-regenerated")

        # Save Cont.: the real save dialog, then "Do you want to open it?" No.
        target = os.path.join(self.work, "saved variant.txt")
        press(d, find(w, "push button", "Save Cont."))
        self.file_dialog("Save this content", target)
        message = self.answer("", "No")
        expect("File Saved as " + target in message, f"save message {message!r}")
        expect("Do you want to open it?" in message, f"save message {message!r}")
        with open(target, "rb") as f:
            saved = f.read().decode("utf-8")
        expect(saved == title + "\r\n\r\n" + contents.replace("\n", "\r\n"),
               "the saved file is not the variant shown")
        self.main()

        # Go Back: the input page with the article.
        press(d, find(w, "push button", "Go Back"))
        find(w, "push button", "Next")
        find(w, "label", "Enter an article Here")
        d.screenshot("back-to-input")

        # A second pass, cancelled: the input page comes back.
        press(d, find(w, "push button", "Next"))
        s = self.suggestions()
        press(d, find(s, "push button", "Cancel"))
        self.p.wait_unmapped(SUGGESTIONS)
        w = self.main()
        find(w, "push button", "Next")
        find(w, "label", "Enter an article Here")
        expect(self.p.windows() == [MAIN], f"after Cancel: {self.p.windows()}")
        d.screenshot("cancelled")

    def help_and_close(self):
        d = self.d
        w = self.main()
        press(d, find(w, "push button", "Help"))
        opened = d.wait(lambda: d.opened(), "the help page handed to the desktop")
        expect(any(o.endswith("Help/Verbamill_Help.htm") for o in opened),
               f"the desktop was asked to open {opened}")
        # Close the main window as a person does (the window manager's Alt+F4).
        click(d, find(w, "label", "Enter an article Here"))
        d.key("alt+F4")
        status = self.p.wait_exit(20)
        expect(status == 0, f"exit status {status}")
        expect(d.mapped_windows(self.p.pid) == [], "windows left after closing")

    def unreachable_thesaurus(self):
        """An online thesaurus that cannot be reached (nothing listens on the
        port): the pass runs on, the suggestions window says why above the
        box, and Get Suggestion's message gives the reason."""
        d = self.d
        app = os.path.join(self.work, "app-unreachable")
        shutil.copytree(os.path.join(self.args.source, "sample", "app"), app)
        for word in ("patience", "harvest"):
            os.remove(os.path.join(app, "data", word + ".dat"))
        ini = os.path.join(app, "SETTINGS.INI")
        with open(ini, encoding="utf-8") as f:
            settings = f.read()
        with open(ini, "w", encoding="utf-8") as f:
            f.write(settings.replace("[URL]\n", "[URL]\nThesaurusUrl=http://127.0.0.1:9/search?q=\n"))
        self.p = d.start([self.args.verbamill, "--app-dir", app,
                          "--article", os.path.join(app, "article.txt")], name="verbamill-net")
        find(self.p.app(), "push button", "Next", timeout=30)
        w = self.main()
        press(d, find(w, "push button", "Next"))
        asked = self.finish_pass()
        expect(asked == [], f"confirm windows without a thesaurus: {asked}")
        s = self.suggestions()
        status = find(s, "label", lambda n: " failed" in (n or ""))
        said = " ".join(text(status).split())
        # Every word without a word file was asked for and failed; the last one is named.
        expect(re.search(r'The thesaurus lookups of \d+ words failed \(the last, "\w+"\): '
                         r"Failed to connect", said), f"the window says {said!r}")
        d.screenshot("suggestions-lookup-failed")
        d.window_shot(self.p.pid, SUGGESTIONS, "suggestions-lookup-failed")
        table = find(s, "table", "Contents words")
        rows = [r[0] for r in table_rows(table)]
        click_cell(d, table, rows.index("harvest"))
        find(s, "label", "harvest")
        press(d, find(s, "push button", "Get Suggenstion"))
        message = " ".join(self.answer("", "OK").split())
        expect('The thesaurus lookup of "harvest" failed:' in message and
               "type the alternatives yourself" in message, f"Get Suggestion said {message!r}")
        s = self.suggestions()
        press(d, find(s, "push button", "Cancel"))
        self.p.wait_unmapped(SUGGESTIONS)
        w = self.main()
        click(d, find(w, "label", "Enter an article Here"))
        d.key("alt+F4")
        expect(self.p.wait_exit(20) == 0, "exit status after the unreachable thesaurus")

    def run(self):
        with Desktop(self.args.artifacts, name="verbamill") as d:
            self.d = d
            d.record_opens(["text/html", "text/plain", "x-scheme-handler/http",
                            "x-scheme-handler/https", "x-scheme-handler/file"])
            steps = Steps(d)
            ok = steps.run("start: splash, then the main window with the article", self.start)
            if ok:
                ok = steps.run("Next, the suggestions window, Ok: the verify page",
                               self.suggestions_pass)
            if ok:
                steps.run("ReGenerate, Save Cont., Go Back, Cancel a second pass",
                          self.verify_page)
            steps.run("Help and closing the program", self.help_and_close)
            steps.run("an online thesaurus that cannot be reached: the reason shown",
                      self.unreachable_thesaurus)
            if hasattr(self, "p"):
                self.p.kill()
            err = self.p.stderr() if hasattr(self, "p") else ""
            bad = [l for l in err.splitlines() if "CRITICAL" in l or "-WARNING" in l]
            if bad:
                print("toolkit warnings on stderr:\n" + "\n".join(bad[:20]))
                steps.failed.append("toolkit warnings on stderr")
            code = steps.exit_code()
        shutil.rmtree(self.work, ignore_errors=True)
        return code


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--verbamill", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--artifacts", required=True)
    return Flow(ap.parse_args()).run()


if __name__ == "__main__":
    main_guard(main)
