"""Window tests that use the programs as a person does.

A `Desktop` is a private X server (Xvfb) with a window manager (openbox), its
own D-Bus session bus and accessibility bus, and its own home and XDG folders.
Programs started in it are driven only from outside: controls are found in the
accessibility tree (AT-SPI, by role and name), pressed through synthetic
input (XTEST, by xdotool) or their accessibility action, and what the test
checks is what the X server maps, what the tree reports, and files written.
Each step can save a screenshot of the whole screen under the test's
artifact folder; a blank screenshot fails the step.

Run with Debian's system python3 (pyatspi is a Debian package):
    /usr/bin/python3 tests/gui/verbamill_flows.py ...
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

DEFAULT_TIMEOUT = 20.0
_CURRENT = [None]  # the Desktop in use (one per test program)


class GuiTestError(AssertionError):
    """A check of what the screen or the tree shows failed."""


def _which(name):
    path = shutil.which(name)
    if not path:
        raise GuiTestError(f"'{name}' is not installed (scripts/setup.sh installs it)")
    return path


class Desktop:
    """A private display, window manager, session bus and accessibility bus."""

    def __init__(self, artifacts, width=1280, height=1024, name="gui"):
        self.artifacts = os.path.abspath(artifacts)
        os.makedirs(self.artifacts, exist_ok=True)
        for old in os.listdir(self.artifacts):  # screenshots of an earlier run
            if old.endswith(".png"):
                os.remove(os.path.join(self.artifacts, old))
        self.width, self.height = width, height
        self.root = tempfile.mkdtemp(prefix=f"{name}-desktop.")
        self.home = os.path.join(self.root, "home")
        for sub in ("", ".config", ".local/share", ".cache", "runtime"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        os.chmod(os.path.join(self.home, "runtime"), 0o700)
        self.procs = []
        self.shots = 0
        self.log = open(os.path.join(self.artifacts, "desktop.log"), "w")
        self.env = {}

    # -- start and stop -------------------------------------------------
    def __enter__(self):
        _CURRENT[0] = self
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _spawn(self, argv, env=None, **kw):
        p = subprocess.Popen(argv, env=env or self.env, stdout=kw.pop("stdout", self.log),
                             stderr=kw.pop("stderr", self.log), start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def _start(self):
        base = {k: v for k, v in os.environ.items()
                if k in ("PATH", "LANG", "LC_ALL", "TERM", "USER", "LOGNAME", "SHELL", "TZ")}
        base.setdefault("LANG", "C.UTF-8")
        # The Xvfb display: let the server pick a free one and tell us.
        r, w = os.pipe()
        xvfb = subprocess.Popen(
            [_which("Xvfb"), "-displayfd", str(w), "-screen", "0",
             f"{self.width}x{self.height}x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=self.log, stderr=self.log, start_new_session=True)
        self.procs.append(xvfb)
        os.close(w)
        num = b""
        deadline = time.time() + 20
        while not num.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            num += chunk
        os.close(r)
        if not num.strip():
            raise GuiTestError("Xvfb did not start")
        self.display = ":" + num.decode().strip()
        if not self._wait_x():
            raise GuiTestError(f"Xvfb on {self.display} does not answer")
        bus = os.path.join(self.root, "bus")
        self.env = dict(base,
                        DISPLAY=self.display,
                        HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_RUNTIME_DIR=os.path.join(self.home, "runtime"),
                        DBUS_SESSION_BUS_ADDRESS=f"unix:path={bus}",
                        NO_AT_BRIDGE="0",
                        GTK_MODULES="gail:atk-bridge",
                        WEBKIT_DISABLE_COMPOSITING_MODE="1",
                        LIBGL_ALWAYS_SOFTWARE="1")
        # The private session bus: nothing the desktop starts lands in the
        # test's home folder or reaches the session of whoever runs the test.
        self._spawn([_which("dbus-daemon"), "--session", "--nofork", "--nopidfile",
                     f"--address=unix:path={bus}"])
        self._wait(lambda: os.path.exists(bus), "the session bus")
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            raise GuiTestError("at-spi2-core is not installed")
        self._spawn([launcher, "--launch-immediately"])
        for attempt in range(3):
            wm = self._spawn([_which("openbox"), "--sm-disable"])
            try:
                self._wait(lambda: self._wm_running() or wm.poll() is not None,
                           "the window manager")
            except GuiTestError:
                pass
            if self._wm_running():
                break
            time.sleep(0.5)
        else:
            raise GuiTestError("the window manager (openbox) did not start")
        # pyatspi reads the bus address at import time.
        os.environ.update(self.env)
        import pyatspi  # noqa: F401  (Debian's python3-pyatspi)
        self.atspi = pyatspi
        # A program that stops answering fails the step instead of hanging it.
        try:
            from gi.repository import Atspi
            Atspi.set_timeout(5000, 15000)
        except Exception:
            pass
        self._wait(self._a11y_ready, "the accessibility bus")

    def _wait_x(self):
        env = dict(os.environ, DISPLAY=self.display)
        deadline = time.time() + 20
        while time.time() < deadline:
            if subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0:
                return True
            time.sleep(0.1)
        return False

    def _wm_running(self):
        out = self.run_quiet(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])
        return "window id" in out

    def _a11y_ready(self):
        try:
            self.atspi.Registry.getDesktop(0).childCount
            return True
        except Exception:
            return False

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(p.pid, signal.SIGTERM)
        for p in reversed(self.procs):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        self.procs = []
        if not self.log.closed:
            self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    # -- helpers ----------------------------------------------------------
    def _wait(self, cond, what, timeout=DEFAULT_TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            v = cond()
            if v:
                return v
            time.sleep(0.1)
        raise GuiTestError(f"timed out waiting for {what}")

    wait = _wait

    def run_quiet(self, argv, check=False, timeout=30):
        p = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and p.returncode != 0:
            raise GuiTestError(f"{argv[0]} failed: {p.stderr.strip()}")
        return p.stdout

    def start(self, argv, env=None, name=None):
        """Starts a program on this desktop; returns its Program."""
        e = dict(self.env)
        if env:
            e.update(env)
        tag = name or os.path.basename(argv[0])
        out = open(os.path.join(self.artifacts, f"{tag}.stdout"), "w")
        err = open(os.path.join(self.artifacts, f"{tag}.stderr"), "w")
        p = subprocess.Popen(argv, env=e, stdout=out, stderr=err, start_new_session=True)
        self.procs.append(p)
        return Program(self, p, tag, os.path.join(self.artifacts, f"{tag}.stderr"))

    # -- the desktop's "open with" -------------------------------------------
    def record_opens(self, mime_types):
        """Makes a recorder the desktop's default application for these types
        (and URL schemes, as "x-scheme-handler/http"): what the program asks
        the desktop to open is kept, and `opened()` lists it."""
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        self.open_log = os.path.join(self.root, "opened.log")
        script = os.path.join(self.root, "record-open.sh")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a" >> "{self.open_log}"; done\n')
        os.chmod(script, 0o755)
        with open(os.path.join(apps, "guitest-open.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                    f"Exec={script} %u\nMimeType={';'.join(mime_types)};\nNoDisplay=true\n")
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for m in mime_types:
                f.write(f"{m}=guitest-open.desktop\n")
        self.env["BROWSER"] = script

    def opened(self):
        """What the program asked the desktop to open (file paths and URLs)."""
        from urllib.parse import unquote, urlparse
        if not os.path.exists(getattr(self, "open_log", "")):
            return []
        out = []
        with open(self.open_log) as f:
            for line in f.read().splitlines():
                if line.startswith("file://"):
                    line = unquote(urlparse(line).path)
                out.append(line)
        return out

    # -- what the X server shows -------------------------------------------
    def mapped_windows(self, pid=None):
        """Titles of the viewable top-level client windows (of pid, when given)."""
        # Only windows the window manager manages (top-levels have WM_STATE).
        return [c[1] for c in _x_windows(pid)
                if "WM_STATE" in self.run_quiet(["xprop", "-id", c[0], "WM_STATE"])]

    def wait_windows(self, pred, what, pid=None, timeout=DEFAULT_TIMEOUT):
        """Waits until pred(list of mapped titles) holds; returns the titles."""
        last = []

        def check():
            nonlocal last
            last = self.mapped_windows(pid)
            return pred(last)
        try:
            self._wait(check, what, timeout)
        except GuiTestError:
            raise GuiTestError(f"timed out waiting for {what}; mapped windows: {last}")
        return last

    def screenshot(self, name, require_content=True):
        """Saves the whole screen as NN-name.png; fails when it is one flat colour."""
        self.shots += 1
        path = os.path.join(self.artifacts, f"{self.shots:02d}-{name}.png")
        self.run_quiet(["import", "-window", "root", path], check=True)
        if require_content:
            sd = self.run_quiet(["identify", "-format", "%[fx:standard_deviation]", path])
            try:
                flat = float(sd.strip() or "0") < 0.005
            except ValueError:
                flat = True
            if flat:
                raise GuiTestError(f"screenshot {path} is blank")
        return path

    def window_shot(self, pid, title, name):
        """Saves one window of a program (with its frame) as name.png in the
        artifacts folder: the pictures the README shows."""
        wins = [c for c in _x_windows(pid) if c[1] == title]
        if not wins:
            raise GuiTestError(f"no mapped window {title!r} to photograph")
        path = os.path.join(self.artifacts, f"{name}.png")
        # The title bar the window manager put above the window belongs to the picture.
        self.run_quiet(["import", "-window", "root", "-crop",
                        f"{wins[-1][4] + 2}x{wins[-1][5] + 22}+{max(wins[-1][2] - 1, 0)}"
                        f"+{max(wins[-1][3] - 21, 0)}", "+repage", path], check=True)
        return path

    # -- input ----------------------------------------------------------------
    def key(self, *keys):
        """Presses keys (xdotool names, e.g. 'Return', 'ctrl+s', 'Tab')."""
        self.run_quiet(["xdotool", "key", "--clearmodifiers", "--delay", "60", *keys], check=True)
        time.sleep(0.2)

    def type(self, text):
        """Types text into the focused control."""
        self.run_quiet(["xdotool", "type", "--delay", "15", "--", text], check=True)
        time.sleep(0.2)

    def click_at(self, x, y, button=1):
        self.run_quiet(["xdotool", "mousemove", str(x), str(y)], check=True)
        time.sleep(0.1)
        self.run_quiet(["xdotool", "click", str(button)], check=True)
        time.sleep(0.2)


class Program:
    """A program started on a Desktop, with its accessibility tree."""

    def __init__(self, desktop, popen, name, stderr_path):
        self.d = desktop
        self.p = popen
        self.name = name
        self.stderr_path = stderr_path

    @property
    def pid(self):
        return self.p.pid

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def alive(self):
        return self.p.poll() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise GuiTestError(f"{self.name} did not end within {timeout}s")

    def kill(self):
        if self.alive():
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.p.pid, signal.SIGKILL)
            self.p.wait()

    def app(self, timeout=DEFAULT_TIMEOUT):
        """The program's application node in the accessibility tree."""
        reg = self.d.atspi.Registry

        def find():
            if not self.alive():
                raise GuiTestError(f"{self.name} ended (status {self.p.returncode}): "
                                   f"{self.stderr()[-2000:]}")
            desk = reg.getDesktop(0)
            for i in range(desk.childCount):
                a = desk.getChildAtIndex(i)
                try:
                    if a is not None and a.get_process_id() == self.pid:
                        return a
                except Exception:
                    continue
            return None
        return self.d.wait(find, f"{self.name} in the accessibility tree", timeout)

    def windows(self):
        """Mapped top-level window titles of this program (from the X server)."""
        return self.d.mapped_windows(self.pid)

    def wait_window(self, title, timeout=DEFAULT_TIMEOUT, exact=True):
        """Waits until a window with this title is mapped; returns its tree node."""
        match = (lambda t: t == title) if exact else (lambda t: title in t)
        self.d.wait_windows(lambda ts: any(match(t) for t in ts),
                            f"window '{title}' mapped", self.pid, timeout)
        return self.d.wait(lambda: self.top(title, exact), f"window '{title}' in the tree",
                           timeout)

    def wait_unmapped(self, title, timeout=DEFAULT_TIMEOUT, exact=True):
        match = (lambda t: t == title) if exact else (lambda t: title in t)
        self.d.wait_windows(lambda ts: not any(match(t) for t in ts),
                            f"window '{title}' gone", self.pid, timeout)

    def top(self, title, exact=True):
        """The showing top-level node (frame or dialog) with this title, or None."""
        app = self.app()
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is None:
                continue
            try:
                name = w.name
                showing = w.getState().contains(self.d.atspi.STATE_SHOWING)
            except Exception:
                continue
            if showing and (name == title if exact else title in name):
                return w
        return None


# -- the accessibility tree -----------------------------------------------
def _role(a):
    try:
        return a.getRoleName()
    except Exception:
        return ""


def showing(a):
    import pyatspi
    try:
        return a.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(root, only_showing=True):
    """Every node below root (depth first), skipping hidden branches."""
    stack = [root]
    while stack:
        a = stack.pop()
        if a is None:
            continue
        yield a
        try:
            n = a.childCount
        except Exception:
            continue
        # Tables with many rows: walk them too, but only what shows.
        kids = []
        for i in range(n):
            try:
                c = a.getChildAtIndex(i)
            except Exception:
                continue
            if c is None or (only_showing and not showing(c)):
                continue
            kids.append(c)
        stack.extend(reversed(kids))


def find_all(root, role=None, name=None, pred=None, only_showing=True):
    out = []
    for a in walk(root, only_showing):
        if role and _role(a) != role:
            continue
        if name is not None:
            try:
                n = a.name
            except Exception:
                continue
            if callable(name):
                if not name(n):
                    continue
            elif n != name:
                continue
        if pred and not pred(a):
            continue
        out.append(a)
    return out


def find(root, role=None, name=None, pred=None, timeout=DEFAULT_TIMEOUT, index=0):
    """Waits for the index-th showing node below root with this role and name."""
    deadline = time.time() + timeout
    while True:
        found = find_all(root, role, name, pred)
        if len(found) > index:
            return found[index]
        if time.time() > deadline:
            names = sorted({f"[{_role(a)}] {a.name!r}" for a in find_all(root)
                            if _role(a) in ("push button", "label", "text", "check box",
                                            "page tab", "combo box", "menu item")})
            raise GuiTestError(f"no showing [{role}] {name!r} (index {index}); showing: "
                               + ", ".join(names[:80]))
        time.sleep(0.15)


def text(a):
    """The text a text box or label shows, as the accessibility tree reports it."""
    try:
        t = a.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return a.name


def _toplevel(a):
    """The top-level window node (frame, dialog, ...) that holds a."""
    node = a
    while True:
        parent = node.parent
        if parent is None or _role(parent) == "application":
            return node
        node = parent


def _x_windows(pid=None):
    """The viewable X windows (of a process, when given): (id, title, x, y, width, height)."""
    argv = ["xdotool", "search", "--all", "--onlyvisible"]
    if pid:
        argv += ["--pid", str(pid)]
    ids = subprocess.run(argv + ["--name", ""], capture_output=True, text=True).stdout.split()
    out = []
    for wid in ids:
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        vals = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height",
                        "Map State"):
                if line.startswith(key + ":"):
                    vals[key] = line.split(":", 1)[1].strip()
        if vals.get("Map State") != "IsViewable":
            continue
        title = subprocess.run(["xdotool", "getwindowname", wid], capture_output=True,
                               text=True).stdout.rstrip("\n")
        out.append((wid, title, int(vals["Absolute upper-left X"]),
                    int(vals["Absolute upper-left Y"]), int(vals["Width"]), int(vals["Height"])))
    return out


def _x_origin(top):
    """The screen position of a top-level node's X window (its client area):
    the window of the same title, or else of the same size (a message box's
    accessible name is its kind, not its title). A search that races a
    window being mapped or destroyed is tried again."""
    import pyatspi
    pid = top.get_process_id()
    _, _, w, h = top.queryComponent().getExtents(pyatspi.WINDOW_COORDS)

    def near(c):
        return abs(c[4] - w) <= 40 and abs(c[5] - h) <= 40
    wins = []
    for _ in range(20):
        wins = _x_windows(pid)
        for pick in (lambda c: c[1] == top.name and (c[4], c[5]) == (w, h),
                     lambda c: c[1] == top.name,
                     lambda c: (c[4], c[5]) == (w, h),
                     near):
            found = [c for c in wins if pick(c)]
            if found:
                return found[-1][2], found[-1][3]
        time.sleep(0.1)
    raise GuiTestError(f"no mapped X window for {top.name!r} ({w}x{h}); have {wins}")


def center(a):
    """The screen position of the middle of a node. The toolkit reports
    positions within the top-level window reliably; the window's place on
    the screen comes from the X server."""
    import pyatspi
    c = a.queryComponent()
    x, y, w, h = c.getExtents(pyatspi.WINDOW_COORDS)
    ox, oy = _x_origin(_toplevel(a))
    return ox + x + w // 2, oy + y + h // 2


def click(desktop, a):
    """Clicks the middle of a node with the pointer (XTEST)."""
    x, y = center(a)
    desktop.click_at(x, y)


def click_cell(desktop, table, row, column=0, tries=300):
    """Clicks a table cell as a person does: scrolls the list with the mouse
    wheel until the cell is inside the list's visible area, then clicks it."""
    import pyatspi
    t = table.queryTable()
    tx, ty, tw, th = table.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    ox, oy = _x_origin(_toplevel(table))

    def extents(r):
        return t.getAccessibleAt(r, column).queryComponent().getExtents(pyatspi.WINDOW_COORDS)

    def in_view(r):
        x, y, w, h = extents(r)
        # A row under the column headings is not yet in view either.
        return h > 0 and y >= ty + min(th // 6, 40) and y + h <= ty + th

    direction = None
    for _ in range(tries):
        if in_view(row):
            x, y, w, h = extents(row)
            desktop.click_at(ox + x + w // 2, oy + y + h // 2)
            return t.getAccessibleAt(row, column)
        if direction is None:
            # Which way: compare with a row that is in view now.
            shown = next((r for r in range(t.nRows) if in_view(r)), None)
            direction = "5" if shown is None or shown < row else "4"
        desktop.run_quiet(["xdotool", "mousemove", str(ox + tx + tw // 2),
                           str(oy + ty + th // 2)])
        desktop.run_quiet(["xdotool", "click", direction])
        time.sleep(0.05)
    raise GuiTestError(f"row {row} of {table.name!r} never scrolled into view")


def press(*args):
    """press(desktop, node) or press(node): presses a button with the
    pointer, as a person does. (A button's accessibility action would not
    return while a modal window it opens stays open.)"""
    desktop, a = args if len(args) == 2 else (_CURRENT[0], args[0])
    click(desktop, a)


def act(a, action=None):
    """Runs a node's accessibility action (the first, or the one named); only
    for actions that open no modal window."""
    act_ = a.queryAction()
    for i in range(act_.nActions):
        if action is None or act_.getName(i) == action:
            act_.doAction(i)
            time.sleep(0.2)
            return
    raise GuiTestError(f"{a.name!r} has no action {action!r}")


def focus_and_type(desktop, a, value, replace=True):
    """Puts the keyboard focus in a text box by clicking it, then types."""
    click(desktop, a)
    if replace:
        desktop.key("ctrl+a")
        desktop.key("BackSpace")
    desktop.type(value)


def select_tab(root, name, timeout=DEFAULT_TIMEOUT):
    """Chooses a notebook tab by its caption, as a screen reader user does
    (the tab list's selection); returns the tab node."""
    tab = find(root, "page tab", name, timeout=timeout)
    tabs = tab.parent
    for i in range(tabs.childCount):
        if tabs.getChildAtIndex(i).name == name:
            tabs.querySelection().selectChild(i)
            time.sleep(0.3)
            return tab
    raise GuiTestError(f"tab {name!r} not in its tab list")


def focused(root):
    """The node below root that has the keyboard focus, or None."""
    import pyatspi
    for a in walk(root):
        if has_state(a, pyatspi.STATE_FOCUSED):
            return a
    return None


def tab_through(desktop, root, presses=60):
    """Presses Tab until the focus comes back round; returns the names of
    the buttons, boxes and lists the focus visited, in order."""
    seen = []
    for _ in range(presses):
        desktop.key("Tab")
        node = focused(root)
        if node is None:
            continue
        label = f"[{_role(node)}] {node.name}"
        if seen and label == seen[0]:
            break
        seen.append(label)
    return seen


def has_state(a, state):
    try:
        return a.getState().contains(state)
    except Exception:
        return False


def table_rows(a):
    """The rows of a table node as lists of cell texts (as the tree reports them)."""
    try:
        t = a.queryTable()
    except Exception:
        raise GuiTestError(f"{a.name!r} is not a table")
    rows = []
    for r in range(t.nRows):
        row = []
        for c in range(t.nColumns):
            cell = t.getAccessibleAt(r, c)
            row.append(cell.name if cell is not None else "")
        rows.append(row)
    return rows


class Steps:
    """Runs named steps, keeps going after a failure, and reports them all."""

    def __init__(self, desktop):
        self.d = desktop
        self.failed = []

    def run(self, name, fn, *args):
        print(f"--- {name}", flush=True)
        try:
            fn(*args)
            print(f"ok  {name}", flush=True)
            return True
        except Exception as e:  # noqa: BLE001 (the report shows every failure)
            self.failed.append(name)
            print(f"FAIL {name}: {e}", flush=True)
            traceback.print_exc()
            with contextlib.suppress(Exception):
                self.d.screenshot(f"FAILED-{name.replace(' ', '_')}", require_content=False)
            return False

    def exit_code(self):
        if self.failed:
            print("failed steps: " + "; ".join(self.failed), flush=True)
            return 1
        print("all steps passed", flush=True)
        return 0


def expect(cond, message):
    if not cond:
        raise GuiTestError(message)


def main_guard(fn):
    """Runs fn() and exits with its status; any escape is a failure."""
    try:
        sys.exit(fn())
    except SystemExit:
        raise
    except BaseException:
        traceback.print_exc()
        sys.exit(1)
