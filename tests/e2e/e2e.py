#!/usr/bin/env python3
"""End-to-end checks of the real program in a real window.

Each scenario starts the game on a virtual X server of its own (Xvfb, which
picks a free display itself and reports it: scenarios started together never
share one),
presses keys with xdotool as a player would, takes a screenshot of every
screen it reaches (x11_capture, a PPM of the game's window) and checks them
loosely: not black, the screen's palette in use, the part that should change
changed. The game must end with status 0.

Run by ctest (tests/e2e/CMakeLists.txt); by hand:
  tests/e2e/e2e.py --scenario intro_menu_quit --game build/x/kelvanthrop \
      --capture build/x/tests/e2e/e2e_x11_capture --data build/x/gamedata \
      --work /tmp/e2e
The game's home and output stay in --work. The screenshots go to a folder of
the run's own outside the build folder, named at the start of the log:
kelvanthrop-e2e/<scenario>-<date>-<time>-<pid>/ in the temporary directory
(--shots chooses another place). A failed run keeps them there as PNG with
copies of the game's output and messages.log, and says in the log what the
last screenshot showed against what the failed wait looked for; a passed
run's go (--keep-shots keeps them). --fail-at <wait> (the name of a wait's
screenshot, as 09-shop) makes that wait impossible, to see the report of a
failure. Exit status 77 means skipped (no Xvfb or xdotool). --font-path adds
a directory of X fonts to the virtual X server's own (which has next to
none): the desktop of a player whose system draws its message boxes itself.
"""
import argparse
import ctypes
import inspect
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

SKIPPED = 77
HARD_LIMIT_S = 840      # the whole scenario
INSIDE_LIMIT_S = HARD_LIMIT_S - 40  # the scenario's own, which reports where it stood
XSERVER_START_S = 30    # for the virtual X server to report its display
SCREEN = "1280x1024x24"


# ---------------------------------------------------------------- pictures

class Shot:
    """A screenshot: width, height and packed RGB bytes."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        parts, pos = [], 0
        while len(parts) < 4:  # "P6", width, height, maxval
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            parts.append(data[pos:end])
            pos = end
        if parts[0] != b"P6":
            raise ValueError("%s is not a PPM picture" % path)
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.taken = time.monotonic()
        self.width, self.height = int(parts[1]), int(parts[2])
        self.rgb = data[pos + 1:pos + 1 + self.width * self.height * 3]
        # What the tests measured on it, in the order they asked: what a
        # failure reports against what the wait looked for.
        self.measured = {}

    @property
    def shown(self):
        """The picture's file as a person opens it once the run is over (a
        failed run's screenshots are kept as PNG)."""
        return os.path.join(os.path.dirname(self.path), self.name + ".png")

    def note(self, what, value):
        """Keeps a measurement for the report of a failure, and returns it."""
        self.measured.pop(what, None)
        self.measured[what] = value
        return value

    def samples(self, region=None, step=4):
        """RGB tuples on a grid of every step-th pixel of region (x0, y0, x1, y1
        as fractions of the picture)."""
        x0, y0, x1, y1 = region or (0, 0, 1, 1)
        xs = range(int(x0 * self.width), int(x1 * self.width), step)
        for y in range(int(y0 * self.height), int(y1 * self.height), step):
            row = y * self.width * 3
            for x in xs:
                i = row + x * 3
                yield self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def lit_share(self, region=None):
        """Share of the pixels that are not (nearly) black."""
        n = lit = 0
        for r, g, b in self.samples(region):
            n += 1
            lit += max(r, g, b) > 24
        return self.note("lit share, " + region_text(region), lit / n if n else 0.0)

    def colours(self, region=None):
        found = set(self.samples(region))
        self.note("colours, " + region_text(region), len(found))
        return found

    def changed_share(self, other, region=None, by=48):
        """Share of the pixels that differ clearly from other's (their red,
        green and blue together by more than by)."""
        n = changed = 0
        for a, b in zip(self.samples(region), other.samples(region)):
            n += 1
            changed += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]) > by
        return self.note("changed share against %s, %s%s" % (
            other.name, region_text(region), "" if by == 48 else ", by more than %d" % by),
            changed / n if n else 0.0)

    def palette_share(self, palette, region=None):
        """Share of the lit pixels whose colour is (close to) one of palette's."""
        cache, n, hits = {}, 0, 0
        for c in self.samples(region):
            if max(c) <= 24:
                continue
            n += 1
            if c not in cache:
                cache[c] = any(abs(c[0] - p[0]) + abs(c[1] - p[1]) + abs(c[2] - p[2]) <= 6
                               for p in palette)
            hits += cache[c]
        return self.note("share in the colours of %s, %s" % (palette_name(palette), region_text(region)),
                         hits / n if n else 0.0)

    def faded_share(self, palette, region=None):
        """Share of the lit pixels that are palette's colours dimmed by one
        common factor, as a palette fade shows them: the largest share over
        the factors the pixels fit (found to a few hundredths)."""
        counts = {}
        for c in self.samples(region):
            if max(c) > 24:
                counts[c] = counts.get(c, 0) + 1
        lit = sum(counts.values())
        lights = [(p, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) for p in palette if max(p) > 24]
        # For each colour the factors (in hundredths) that dim some palette
        # colour into it, to within the rounding of an 8-bit fade.
        fits = {}
        for c in counts:
            ks = set()
            for p, pp in lights:
                k = (c[0] * p[0] + c[1] * p[1] + c[2] * p[2]) / pp
                if k <= 1.02 and sum(abs(c[i] - k * p[i]) for i in range(3)) <= 9:
                    ks.add(round(k * 100))
            fits[c] = ks
        best = 0
        for b in set().union(*fits.values()) if fits else ():
            share = sum(n for c, n in counts.items() if any(abs(k - b) <= 3 for k in fits[c]))
            best = max(best, share)
        return self.note("faded share of %s, %s" % (palette_name(palette), region_text(region)),
                         best / lit if lit else 0.0)


def region_text(region):
    """A region of fractions as the game's own pixels (640 x 480)."""
    if region is None:
        return "the whole picture"
    x0, y0, x1, y1 = region
    return "x %d-%d y %d-%d" % (round(x0 * 640), round(x1 * 640), round(y0 * 480), round(y1 * 480))


def game_region(x0, y0, x1, y1):
    """A rectangle of the game's 640 x 480 pixels as fractions of the picture."""
    return (x0 / 640, y0 / 480, x1 / 640, y1 / 480)


class Palette(list):
    """A palette's RGB tuples, and the picture it came from for the reports."""

    def __init__(self, colours, name):
        super().__init__(colours)
        self.name = name


def palette_name(palette):
    return getattr(palette, "name", "a palette of %d colours" % len(palette))


def bmp_palette(path):
    """The colour table of an 8-bit .bmp picture, as RGB tuples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError("%s is not a .bmp picture" % path)
    info = int.from_bytes(data[14:18], "little")
    bits = int.from_bytes(data[28:30], "little")
    used = int.from_bytes(data[46:50], "little") or (1 << bits)
    start = 14 + info
    name = "/".join(os.path.normpath(path).split(os.sep)[-3:])
    return Palette([(data[start + 4 * i + 2], data[start + 4 * i + 1], data[start + 4 * i])
                    for i in range(min(used, 256))], name)


def find_data(data_root, *names):
    """The first of names (relative, any case) that exists under the data set."""
    for name in names:
        path = data_root
        for part in name.replace("\\", "/").split("/"):
            try:
                entries = os.listdir(path)
            except OSError:
                path = None
                break
            match = [e for e in entries if e.lower() == part.lower()]
            if not match:
                path = None
                break
            path = os.path.join(path, match[0])
        if path:
            return path
    return None


# ---------------------------------------------------------------- kept screenshots

# A run's screenshots stay outside the build folder (which a CI job deletes),
# in a folder of their own under this one in the temporary directory, that a
# failure names in the log. Folders older than KEEP_DAYS go, and beyond the
# newest KEEP_RUNS the older ones too, so that the disk does not fill.
SHOTS_ROOT = "kelvanthrop-e2e"
KEEP_DAYS = 3
KEEP_RUNS = 20


def shots_folder(root, scenario):
    """A new folder for this run's screenshots: <scenario>-<date>-<time>-<pid>
    under root, after the old folders beyond the bounds are gone."""
    os.makedirs(root, exist_ok=True)
    prune_shots(root)
    path = os.path.join(root, "%s-%s-%d" % (scenario, time.strftime("%Y%m%d-%H%M%S"), os.getpid()))
    os.makedirs(path, exist_ok=True)
    return path


def prune_shots(root):
    """Takes away the folders of runs older than KEEP_DAYS, then all but the
    newest KEEP_RUNS, never one whose run still goes on."""
    def running(name):
        pid = name.rsplit("-", 1)[-1]
        return pid.isdigit() and os.path.exists("/proc/" + pid)
    folders = []
    for name in os.listdir(root):
        path = os.path.join(root, name)
        try:
            if os.path.isdir(path) and not os.path.islink(path):
                folders.append((os.stat(path).st_mtime, path, name))
        except OSError:
            pass
    folders.sort(reverse=True)
    old = time.time() - KEEP_DAYS * 86400
    for i, (mtime, path, name) in enumerate(folders):
        if (mtime < old or i >= KEEP_RUNS) and not running(name):
            shutil.rmtree(path, ignore_errors=True)


def write_png(shot, path):
    """A screenshot as a PNG picture (8-bit RGB, no filter) that any viewer opens."""
    w, h = shot.width, shot.height
    row = w * 3
    raw = b"".join(b"\0" + shot.rgb[y * row:(y + 1) * row] for y in range(h))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def shots_to_png(folder, seconds):
    """The screenshots of the folder as PNG in place of their PPM, the newest
    first, for as long as seconds allow (the rest stay PPM)."""
    deadline = time.monotonic() + seconds
    names = [n for n in os.listdir(folder) if n.endswith(".ppm")]
    names.sort(key=lambda n: os.stat(os.path.join(folder, n)).st_mtime, reverse=True)
    for name in names:
        if time.monotonic() > deadline:
            break
        ppm = os.path.join(folder, name)
        try:
            shot = Shot(ppm)
            if len(shot.rgb) != shot.width * shot.height * 3:
                continue
            write_png(shot, ppm[:-4] + ".png")
            os.remove(ppm)
        except (OSError, ValueError, IndexError):
            pass  # a picture cut short stays as it is


# ---------------------------------------------------------------- the game

class Failure(Exception):
    pass


class Step:
    """A wait of the scenario: what it looks for and for how long, and what
    came of it, for the report of a failure."""

    def __init__(self, name, kind, test, seconds, impossible):
        self.name, self.kind, self.test, self.seconds = name, kind, test, seconds
        self.impossible = impossible   # --fail-at: the test never holds
        self.began = time.monotonic()
        self.outcome = None            # "reached", "gave up" (for the caller's check)
        self.ended = None
        self.progress = []             # a wait that follows progress: (time, what moved on)
        self.notes = []                # what else the wait tells (a typed code's tries)

    def looks(self, test):
        """test, or with --fail-at one measured all the same that never holds."""
        return (lambda shot: test(shot) and False) if self.impossible else test

    def end(self, outcome):
        self.outcome, self.ended = outcome, time.monotonic()


def test_source(test):
    """The test of a wait as written, its thresholds in it."""
    try:
        lines = inspect.getsource(test).splitlines()
    except (OSError, TypeError):
        return [repr(test)]
    indent = min((len(l) - len(l.lstrip()) for l in lines if l.strip()), default=0)
    lines = [l[indent:] for l in lines]
    lines = lines if len(lines) <= 20 else lines[:20] + ["..."]
    # The values of the names it uses from around it (thresholds, palettes,
    # the screenshots it compares with).
    try:
        names = inspect.getclosurevars(test).nonlocals
    except (TypeError, ValueError):
        names = {}
    shown = []
    for key, value in sorted(names.items()):
        if isinstance(value, Palette):
            shown.append("%s = the colours of %s" % (key, value.name))
        elif isinstance(value, Shot):
            shown.append("%s = the screenshot %s" % (key, value.name))
        elif isinstance(value, (int, float, str, tuple)) and len(repr(value)) < 80:
            shown.append("%s = %r" % (key, value))
    if shown:
        lines.append("where " + ", ".join(shown))
    return lines


def tail(path, count):
    """The last count lines of a text file, or why there are none."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode(errors="replace")
    except OSError as e:
        return ["(none: %s)" % (e.strerror or e)]
    lines = text.splitlines()
    return lines[-count:] if lines else ["(empty)"]


def value_text(value):
    return "%.3f" % value if isinstance(value, float) else str(value)


class Skip(Exception):
    """The program cannot take this road yet (a screen is not built)."""


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("  ok: " + what, flush=True)


def xdo(*args, timeout=30):
    """Runs xdotool; its output, or None when it failed or hung."""
    try:
        r = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True,
                           text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return r.stdout.strip() if r.returncode == 0 else None


CAPTURE = None  # the x11_capture program


def list_windows():
    """(id, width, height, title) of the shown top-level windows."""
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    try:
        r = subprocess.run([CAPTURE, "--list"], capture_output=True, text=True, env=env,
                           timeout=60)
    except subprocess.TimeoutExpired:
        return []
    found = []
    for line in r.stdout.splitlines():
        parts = line.split(" ", 3)
        if len(parts) == 4:
            found.append((int(parts[0]), int(parts[1]), int(parts[2]), parts[3]))
    return found


def windows_named(title):
    """Ids of the shown top-level windows called title, oldest first."""
    return [w[0] for w in list_windows() if w[3] == title]


def message_window(game, win, seconds):
    """A window of the game's name other than win, shown while game runs
    (a message in a window of its own): its id, None when none came."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and game.alive():
        others = [w for w in windows_named("Kelvanthrop") if w != win]
        if others:
            return others[0]
        time.sleep(0.2)
    return None


def check_message_drawn(game, name):
    """The message window (game.window) drawn: lit, with its text in a
    second colour. The window is mapped before its first picture."""
    shot = wait_for(game, name, lambda shot: shot.lit_share() > 0.2 and len(shot.colours()) >= 2, 30,
                    fail=False)
    check(shot.lit_share() > 0.2, "the message window is drawn (lit %.2f)" % shot.lit_share())
    check(len(shot.colours()) >= 2, "the message window holds more than one colour: its text")


class Game:
    """One running copy of the program with its own output files."""
    count = 0

    def __init__(self, scenario):
        self.s = scenario
        Game.count += 1
        self.number = Game.count
        self.log_path = os.path.join(scenario.work, "game%d.log" % Game.count)
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([scenario.args.game], env=scenario.env,
                                     stdout=self.log, stderr=subprocess.STDOUT,
                                     cwd=scenario.work)
        self.window = None
        print("started copy %d (pid %d)" % (Game.count, self.proc.pid), flush=True)

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, seconds):
        try:
            return self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def find_window(self, seconds=120, exclude=()):
        """The game's window: named after the game, of this process, shown."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for w in windows_named("Kelvanthrop"):
                if w in exclude:
                    continue
                pid = xdo("getwindowpid", w)
                if pid and int(pid) != self.proc.pid:
                    continue
                self.window = w
                return w
            if not self.alive():
                raise Failure("the game ended (status %s) before it showed a window:\n%s"
                              % (self.proc.returncode, self.output()[-2000:]))
            time.sleep(0.2)
        try:
            with open("/proc/%d/status" % self.proc.pid) as f:
                state = [l.strip() for l in f if l.startswith("State:")]
        except OSError:
            state = ["gone"]
        raise Failure("no window of the game within %d s (process %s; windows shown: %s)\n"
                      "where its threads wait:\n%s\nits output:\n%s"
                      % (seconds, state[0] if state else "?",
                         list_windows() or "none", self.threads_waiting(),
                         self.output()[-2000:]))

    def threads_waiting(self):
        """One line a thread of the game: its name, the kernel function it
        sleeps in and its system call, so a stall says what it waits for."""
        lines = []
        base = "/proc/%d/task" % self.proc.pid
        try:
            tids = sorted(os.listdir(base), key=int)
        except OSError:
            return "  (the process is gone)"
        for tid in tids:
            fields = []
            for name in ("comm", "wchan", "syscall"):
                try:
                    with open(os.path.join(base, tid, name)) as f:
                        fields.append(f.read().strip() or "-")
                except OSError:
                    fields.append("?")
            lines.append("  %s %s: %s, syscall %s" % (tid, fields[0], fields[1], fields[2]))
        return "\n".join(lines)

    def focus(self):
        xdo("windowfocus", "--sync", self.window)
        # The pointer stays off the window: the menus follow the mouse.
        xdo("mousemove", 0, 0)

    def key(self, *names, pause=0.25):
        """Key presses into the game's window, each followed by a pause so
        that the game runs frames in between."""
        self.focus()
        for name in names:
            if xdo("key", "--clearmodifiers", name) is None:
                raise Failure("xdotool could not press " + name)
            time.sleep(pause)

    def hold(self, name, seconds):
        """A key held down for a while (for what the game reads as held)."""
        self.focus()
        xdo("keydown", name)
        time.sleep(seconds)
        xdo("keyup", name)

    def shot(self, name):
        path = os.path.join(self.s.shots, name + ".ppm")
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        try:
            r = subprocess.run([self.s.args.capture, path, str(self.window)], env=env,
                               capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure("screenshot %s: the X server did not answer" % name)
        if r.returncode != 0:
            raise Failure("screenshot %s failed: %s" % (name, r.stderr.strip()))
        shot = Shot(path)
        self.s.last_shot = shot
        return shot

    def stop(self):
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
            if self.wait_exit(30) is None:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


class Scenario:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        shutil.rmtree(self.work, ignore_errors=True)
        home = os.path.join(self.work, "home")
        for d in ("config", "data", "run", "state"):
            os.makedirs(os.path.join(home, d), exist_ok=True)
        os.chmod(os.path.join(home, "run"), 0o700)
        env = dict(os.environ)
        for var in ("KELVANTHROP_HEADLESS", "SDL_VIDEODRIVER", "KELVANTHROP_EXIT_AT_MENU"):
            env.pop(var, None)
        env.update({
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_RUNTIME_DIR": os.path.join(home, "run"),
            "XDG_STATE_HOME": os.path.join(home, "state"),
            "KELVANTHROP_DATA_ROOT": os.path.abspath(args.data),
            "SDL_AUDIODRIVER": "dummy",  # no sound card on a test machine
            # The X and D-Bus client libraries keep memory of their own to the
            # end of a windowed run; the game's own leaks are the headless
            # tests' business (they run with leak checks on).
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0",
        })
        self.env = env
        self.games = []
        self.message_log = os.path.join(home, "state", "kelvanthrop", "messages.log")
        self.began = time.monotonic()
        self.step = None        # the wait under way, or the last one
        self.notes = []         # what else a failure tells: the typed codes' tries
        self.last_shot = None
        self.shots = shots_folder(args.shots, args.scenario)
        print("screenshots of this run: %s" % self.shots, flush=True)

    def forget(self, name):
        """A screenshot no longer needed for the report goes."""
        try:
            os.remove(os.path.join(self.shots, name + ".ppm"))
        except OSError:
            pass

    def begin(self, name, kind, test, seconds):
        """A wait begins (see Step)."""
        self.step = Step(name, kind, test, seconds, self.args.fail_at == name)
        if self.step.impossible:
            print("  (--fail-at: %s is made impossible)" % name, flush=True)
        return self.step

    def report(self, failure):
        """What a failure tells in the log: the wait, what it looked for and
        what the last screenshot showed, the time, where the screenshots are
        and the end of the game's own log."""
        now = time.monotonic()
        out = ["FAILED: %s" % failure]
        step = self.step
        if step:
            state = {"reached": "reached after", "gave up": "gave up after",
                     None: "still waiting after"}[step.outcome]
            out.append("---- the last wait: %s (%s, up to %s s), %s %.1f s; it looked for%s:"
                       % (step.name, step.kind, step.seconds, state,
                          (step.ended or now) - step.began,
                          " (made impossible by --fail-at)" if step.impossible else ""))
            out += ["    " + l for l in test_source(step.test)]
            for line in step.notes:
                out.append("    " + line)
            if step.kind == "wait_progress":
                moves = ", ".join("%.0f s %s" % (t - step.began, what) for t, what in step.progress)
                out.append("    progress seen: %s" % (moves or "none"))
        if self.notes:
            out.append("---- along the way:")
            out += ["    " + n for n in self.notes[-12:]]
        shot = self.last_shot
        if shot:
            out.append("---- the last screenshot, %s (taken %.1f s before this report), showed:"
                       % (shot.shown, now - shot.taken))
            for what, value in shot.measured.items():
                out.append("    %s: %s" % (what, value_text(value)))
            if not shot.measured:
                out.append("    (nothing was measured on it)")
        out.append("---- time: %s%.1f s since the scenario began (its limit %d s)"
                   % ("%.1f s in this wait, " % (now - step.began) if step and step.outcome is None else "",
                      now - self.began, INSIDE_LIMIT_S))
        out.append("---- screenshots (PNG), the game's output and messages.log: %s" % self.shots)
        for g in self.games:
            status = "running" if g.alive() else "ended with status %s" % g.proc.returncode
            out.append("---- the last lines of copy %d's output (pid %d, %s), %s:"
                       % (g.number, g.proc.pid, status, g.log_path))
            out += ["    " + l for l in tail(g.log_path, 30)]
        out.append("---- the last lines of the game's messages.log, %s:" % self.message_log)
        out += ["    " + l for l in tail(self.message_log, 20)]
        print("\n".join(out), flush=True)

    def keep(self, passed):
        """After the run: a failed run's screenshots as PNG with copies of the
        game's output and messages.log; a passed run's go, unless kept."""
        if passed and not self.args.keep_shots:
            shutil.rmtree(self.shots, ignore_errors=True)
            return
        for path in [g.log_path for g in self.games] + [self.message_log]:
            try:
                shutil.copy(path, self.shots)
            except OSError:
                pass
        # Within the time left before the hard limit ends the script.
        shots_to_png(self.shots, max(5, min(60, self.began + HARD_LIMIT_S - 15 - time.monotonic())))

    def start(self):
        g = Game(self)
        self.games.append(g)
        return g

    def data(self, *names):
        return find_data(self.args.data, *names)

    def told(self, text, seconds):
        """Waits until the game's record of the messages it showed the
        player holds text (whichever box showed it: the system's own, or the
        game's window where the desktop has none)."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                with open(self.message_log, encoding="utf-8", errors="replace") as f:
                    if text in f.read():
                        return True
            except OSError:
                pass
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.2)


class Throttle:
    """A busy machine: while slow() the game runs a quarter of the time
    (stopped and let go again by signals), so that every step of it, a
    screen being built most of all, takes four times as long. freeze()
    holds it stopped until thaw(): keys pressed meanwhile wait in the
    window's queue, as they do while a starved game is busy."""

    def __init__(self, game, run_s=0.025, stop_s=0.075):
        self.pid = game.proc.pid
        self.run_s, self.stop_s = run_s, stop_s
        self.lock = threading.Lock()
        self.slowed = threading.Event()
        self.frozen = False
        self.done = False
        self.thread = threading.Thread(target=self._loop, daemon=True)
        self.thread.start()

    def slow(self):
        self.slowed.set()

    def _signal(self, sig):
        try:
            os.kill(self.pid, sig)
        except OSError:
            pass

    def _loop(self):
        while not self.done:
            if not self.slowed.wait(0.1):
                continue
            self._signal(signal.SIGSTOP)
            time.sleep(self.stop_s)
            with self.lock:
                if not self.frozen and not self.done:
                    self._signal(signal.SIGCONT)
            time.sleep(self.run_s)

    def freeze(self):
        with self.lock:
            self.frozen = True
            self._signal(signal.SIGSTOP)

    def thaw(self):
        with self.lock:
            self.frozen = False
            self._signal(signal.SIGCONT)

    def end(self):
        self.done = True
        self.slowed.set()
        self.thread.join()
        self._signal(signal.SIGCONT)


# ---------------------------------------------------------------- steps

def screen_is_up(game, name, seconds=20, palette=None, min_lit=0.05):
    """Waits until the window shows something (and, given a palette, mostly
    that palette's colours); returns the screenshot."""
    up = lambda shot: shot.lit_share() >= min_lit and (palette is None or shot.palette_share(palette) >= 0.9)
    step = game.s.begin(name, "screen_is_up", up, seconds)
    looks = step.looks(up)
    deadline = time.monotonic() + seconds
    shot = None
    while time.monotonic() < deadline:
        shot = game.shot(name)
        if looks(shot):
            step.end("reached")
            return shot
        if not game.alive():
            break
        time.sleep(0.5)
    detail = "lit %.2f" % (shot.lit_share() if shot else 0)
    if shot and palette is not None:
        detail += ", palette %.2f" % shot.palette_share(palette)
    raise Failure("%s: the window never showed it (%s, see %s)" % (
        name, detail, shot.shown if shot else "no screenshot"))


def skip_intro(scenario, game):
    """The intro plays (moving pictures), and the cut-scenes give way to a
    key: Escape, as often as it takes until the menu's picture is up (an
    Escape that comes while the next screen is still being built is used
    up by the change, so one press a clip need not be enough)."""
    first = screen_is_up(game, "01-intro", seconds=60)
    time.sleep(1.0)
    later = game.shot("02-intro-later")
    check(first.lit_share() > 0.05, "the intro shows a picture (lit %.2f)" % first.lit_share())
    check(later.changed_share(first) > 0.01 or later.lit_share() > 0.05,
          "the intro moves on (%.2f of the picture changed)" % later.changed_share(first))
    pic = scenario.data("program/menu/logomain.bmp")
    if pic is None:
        return
    menu_palette = bmp_palette(pic)
    # Escape does nothing in the main menu itself.
    wait_for(game, "02-past-the-intro",
             lambda shot: shot.palette_share(menu_palette) >= 0.9 and shot.lit_share() > 0.05, 120,
             between=lambda: game.key("Escape", pause=1.0), fail=False)


def main_menu(scenario, game, name):
    """The main menu is up: drawn through the palette of its logo picture."""
    if "No main menu screen is registered." in game.output():
        raise Skip("the program has no main menu screen yet")
    pic = scenario.data("program/menu/logomain.bmp")
    check(pic is not None, "the data set has the menu's logo picture")
    shot = screen_is_up(game, name, seconds=40, palette=bmp_palette(pic))
    time.sleep(0.5)
    if "No main menu screen is registered." in game.output():
        raise Skip("the program has no main menu screen yet")
    check(game.alive(), "%s: the game waits in its main menu" % name)
    colours = len(shot.colours())
    check(colours > 8, "%s: a drawn picture, %d colours" % (name, colours))
    check(colours <= 256, "%s: an 8-bit screen (%d colours)" % (name, colours))
    check(shot.palette_share(bmp_palette(pic)) >= 0.9,
          "%s: the menu's palette in use (%.2f of the picture)" % (
              name, shot.palette_share(bmp_palette(pic))))
    check(highlighted_row(shot) == MENU_CHAMPIONSHIP,
          "%s: the first row is highlighted (found %s)" % (name, highlighted_row(shot)))
    return shot


# The main menu's rows, top to bottom; the menu opens on the first.
MENU_CHAMPIONSHIP, MENU_TRAINING, MENU_CONTROLS, MENU_HALL, MENU_CREDITS, MENU_QUIT = range(1, 7)
# Where the menu's rows are drawn (fractions of the window): the panel
# 50..590 x 244..468 of the 640x480 screen.
MENU_PANEL = (50 / 640, 244 / 480, 590 / 640, 468 / 480)


def highlighted_row(shot):
    """The menu row drawn in the highlight font (yellow letters), or None.
    Row r's text stands in the band 247 + 28r .. 275 + 28r of the 480 lines."""
    counts = {}
    for r in range(MENU_CHAMPIONSHIP, MENU_QUIT + 1):
        band = (0.25, (247 + 28 * r) / 480, 0.75, (275 + 28 * r) / 480)
        counts[r] = sum(1 for c in shot.samples(band, step=2)
                        if c[0] > 200 and c[1] > 150 and c[2] < 100)
    row = max(counts, key=counts.get)
    return shot.note("highlighted menu row (yellow pixels > 50)", row if counts[row] > 50 else None)


def rows_with_text(shot):
    """How many of the menu's rows, from the first on, show letters (white,
    or the highlight's yellow): 6 in the main menu, 3 in the championship's
    SOLO GAME / MULTIPLAYER GAME / PREVIOUS MENU, 4 in OPTIONS, 5 in its
    CONFIGURE CONTROL."""
    n = 0
    for r in range(MENU_CHAMPIONSHIP, MENU_QUIT + 2):
        band = (0.08, (247 + 28 * r) / 480, 0.92, (275 + 28 * r) / 480)
        letters = sum(1 for c in shot.samples(band, step=2)
                      if min(c) > 225 or (c[0] > 200 and c[1] > 150 and c[2] < 100))
        if letters < 50:
            break
        n += 1
    return shot.note("menu rows with text (>= 50 letter pixels each)", n)


def wait_menu(game, name, rows, seconds=60):
    """Waits until a menu of so many rows is drawn, its first row lit."""
    shot = wait_for(game, name, lambda shot: rows_with_text(shot) == rows and
                    highlighted_row(shot) == MENU_CHAMPIONSHIP, seconds, fail=False)
    check(rows_with_text(shot) == rows and highlighted_row(shot) == MENU_CHAMPIONSHIP,
          "%s: a menu of %d rows, the first lit (found %d rows, row %s lit)" % (
              name, rows, rows_with_text(shot), highlighted_row(shot)))
    return shot


def choose_row(game, row, before=None):
    """From the first row down to row, then Return; the highlight (the
    text region of the rows) moves on the way."""
    for _ in range(row - 1):
        game.key("Down", pause=0.3)
    # A starved game takes the presses some frames later.
    after = wait_for(game, "menu-row-%d" % row, lambda shot: highlighted_row(shot) == row, 30,
                     fail=False)
    check(highlighted_row(after) == row,
          "row %d is highlighted (found %s)" % (row, highlighted_row(after)))
    if before is not None and row > 1:
        check(after.changed_share(before, MENU_PANEL) > 0.002,
              "the menu panel changed (%.3f)" % after.changed_share(before, MENU_PANEL))
    game.key("Return", pause=0.8)


def quit_from_menu(game, menu_shot=None):
    choose_row(game, MENU_QUIT, menu_shot)
    # The credits picture stands for a few seconds before the program ends;
    # a starved sanitized build takes longer to shut down.
    status = game.wait_exit(90)
    check(status is not None, "the game ends after quit from the main menu")
    check(status == 0, "exit status 0 (got %s)" % status)


# ---------------------------------------------------------------- scenarios

def second_copy_refused(s):
    first = s.start()
    win = first.find_window()
    screen_is_up(first, "01-first-copy", seconds=60)
    second = s.start()
    # The second copy shows its message in a window of its own (the system's
    # box, or the game's own window when the desktop has no box) and leaves
    # once it is closed; it never opens a game window.
    # A sanitized copy on a loaded machine takes a while to start.
    box = message_window(second, win, 90)
    check(box is not None, "the second copy shows a window with its message")
    second.window = box
    check_message_drawn(second, "02-second-copy-box")
    second.key("Return", pause=0.5)
    status = second.wait_exit(60)
    check(status == 0, "the second copy leaves with status 0 (got %s)" % status)
    check("Another copy of Kelvanthrop is running." in second.output(),
          "the second copy says that another copy runs")
    check(first.alive(), "the first copy runs on")
    # The message window took the focus, and a game out of focus holds its
    # cut-scene; with no window manager to hand the focus back, the player's
    # click on the game's window.
    first.focus()

    # QUIT in the first copy, and a new copy as soon as it quits: while the
    # old one shows its credits picture and shuts down, the new one waits for
    # it and then starts as the only copy. A starved copy takes the QUIT some
    # frames after the key, and a copy started before that finds one that is
    # not leaving: so the new one starts once the lock file says "leaving".
    skip_intro(s, first)
    menu = main_menu(s, first, "03-main-menu")
    choose_row(first, MENU_QUIT, menu)
    lock = os.path.join(s.env["XDG_RUNTIME_DIR"], "kelvanthrop.lock")
    deadline = time.monotonic() + 60
    leaving = False
    while not leaving and time.monotonic() < deadline and first.alive():
        try:
            with open(lock, "rb") as f:
                leaving = f.read().startswith(b"leaving")
        except OSError:
            pass
        if not leaving:
            time.sleep(0.05)
    check(leaving or not first.alive(), "the first copy says in its lock file that it is leaving")
    third = s.start()
    status = first.wait_exit(90)
    check(status == 0, "the first copy ends after QUIT with status 0 (got %s)" % status)
    # The first copy is gone: its window's id may be handed out again.
    third.find_window(seconds=120)
    screen_is_up(third, "04-copy-after-quit", seconds=60)
    check(third.alive(), "the copy started right after QUIT runs")
    check("Another copy" not in third.output(),
          "the copy started right after QUIT was not refused")
    third.proc.send_signal(signal.SIGTERM)
    status = third.wait_exit(60)
    check(status == 0, "the new copy ends on SIGTERM with status 0 (got %s)" % status)


def intro_menu_quit(s):
    game = s.start()
    game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    quit_from_menu(game, menu)


def watch(game, name, step, test, keep_on, every, between):
    """The loop of a wait: screenshots until test(shot) holds (the step
    reached) or keep_on(shot) says to stop; returns (the last shot, whether
    test held). A game that ends fails the wait. between() runs after each
    miss (the keys a player presses meanwhile), else a pause of every
    seconds."""
    looks = step.looks(test)
    while True:
        shot = game.shot(name)
        if looks(shot):
            step.end("reached")
            return shot, True
        if not game.alive():
            raise Failure("%s: the game ended (status %s)" % (name, game.proc.returncode))
        if not keep_on(shot):
            return shot, False
        if between:
            between()
        else:
            time.sleep(every)


def wait_for(game, name, test, seconds, every=0.5, between=None, fail=True):
    """Screenshots until test(shot) holds; between() runs after each miss
    (the keys a player presses meanwhile). Returns the shot; at the deadline
    fails, or with fail=False returns the last shot for the caller's own
    check to tell what it shows."""
    step = game.s.begin(name, "wait_for", test, seconds)
    deadline = time.monotonic() + seconds
    shot, reached = watch(game, name, step, test, lambda shot: time.monotonic() < deadline, every, between)
    if reached:
        return shot
    if not fail and not step.impossible:
        step.end("gave up")
        return shot
    raise Failure("%s: not reached within %d s (see %s)" % (name, seconds, shot.shown))


def wait_progress(game, name, test, progress, stall_s, cap_s, every=0.5, between=None):
    """Screenshots until test(shot) holds, for as long as the game is seen
    to move on towards it: progress(shot) is a sign of how far it has come
    (None when the shot cannot tell, as in a fade), and a new sign is
    progress. Fails when stall_s pass without progress, or cap_s in all:
    a slow machine gets the time it needs, a game that stands still is
    reported soon."""
    step = game.s.begin(name, "wait_progress", test, cap_s)
    step.notes.append("progress: %s; it may stand still for %d s" % (
        (progress.__doc__ or progress.__name__).strip().splitlines()[0], stall_s))
    seen = {"sign": None, "moved": step.began}

    def moving_on(shot):
        now = time.monotonic()
        new = progress(shot)
        if new is not None and new != seen["sign"]:
            step.progress.append((now, "first seen" if seen["sign"] is None else "moved on"))
            seen["sign"], seen["moved"] = new, now
        if now - seen["moved"] > stall_s:
            raise Failure("%s: no progress for %d s (see %s)" % (name, now - seen["moved"], shot.shown))
        if now - step.began > cap_s:
            raise Failure("%s: not reached within %d s, though the game moved on (see %s)"
                          % (name, cap_s, shot.shown))
        return True
    return watch(game, name, step, test, moving_on, every, between)[0]


def settled(game, name, shot, region=None, seconds=30, gap=1.0):
    """From shot on, screenshots gap seconds apart until two in a row agree in
    region: a starved game takes a row of keys over several frames, and the
    picture after the first of them is not yet the one after the last."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(gap)
        later = game.shot(name)
        if later.changed_share(shot, region) == 0:
            return later
        shot = later
    return shot


# COMPUTER THROW's status band: under each of the four faces the label
# "Distance" and one line an attempt, "0.00 m" until the contestant has
# thrown it, then the distance or FOUL (x from the panel's bar + 5 to its
# right edge - 3, y 428-464 of the game's pixels).
THROW_ATTEMPT_LINES = [game_region(x0, 428, x1, 466)
                       for x0, x1 in ((94, 152), (254, 314), (416, 471), (577, 634))]


def attempt_lines(shot):
    """The white letters of the four panels' attempt lines, as the positions
    of their pixels on the game's own grid: a new throw on the board changes
    them."""
    sx, sy = shot.width / 640.0, shot.height / 480.0
    sign = []
    for x0, y0, x1, y1 in THROW_ATTEMPT_LINES:
        lit = []
        for gy in range(round(y0 * 480), round(y1 * 480)):
            row = int(gy * sy) * shot.width * 3
            for gx in range(round(x0 * 640), round(x1 * 640)):
                i = row + int(gx * sx) * 3
                if shot.rgb[i] > 225 and shot.rgb[i + 1] > 225 and shot.rgb[i + 2] > 225:
                    lit.append(gy * 640 + gx)
        sign.append(hash(tuple(lit)))
        shot.note("white pixels of the attempt lines " + region_text((x0, y0, x1, y1)), len(lit))
    return tuple(sign)


def throw_once(game):
    """A human throw: Shift (fire 2) tapped for power and run-up, then Ctrl
    (fire 1) held to aim and let go to throw."""
    game.focus()
    for _ in range(14):
        xdo("key", "shift")
        time.sleep(0.06)
    xdo("keydown", "ctrl")
    time.sleep(0.5)
    xdo("keyup", "ctrl")
    time.sleep(1.0)


def open_training_picker(s):
    """Starts the game and goes past the intro and the main menu's SINGLE
    EVENT to the picker, which opens on the first event, COMPUTER THROW.
    Returns the game, the menu's palette and the picker's screenshot."""
    game = s.start()
    game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    menu_palette = bmp_palette(s.data("program/menu/logomain.bmp"))
    choose_row(game, MENU_TRAINING, menu)
    # The chosen row flashes and the picker's palette fades in first: a
    # loaded machine takes a while.
    picker = wait_for(game, "04-training-picker",
                      lambda shot: shot.changed_share(menu, MENU_PANEL) > 0.2, 60)
    time.sleep(0.5)
    picker = game.shot("04-training-picker")
    check(picker.changed_share(menu, MENU_PANEL) > 0.2,
          "the training picker replaces the menu rows (%.2f of the panel changed)"
          % picker.changed_share(menu, MENU_PANEL))
    return game, menu_palette, picker


def training_throw(s):
    game, menu_palette, picker = open_training_picker(s)
    game.key("Return", pause=1.5)

    # The new-game screen: a name typed and taken with Return, then the
    # athlete, the country and the start confirmed with the fire key.
    newgame = wait_for(game, "05-new-game",
                       lambda shot: shot.changed_share(picker) > 0.3 and new_game_up(s)(shot), 60)
    check(len(newgame.colours()) <= 256, "05-new-game: an 8-bit screen")
    type_name(game, 0, "ANNA", "06-name-typed")
    check(True, "the typed name shows in the player's box")
    throw_palette = bmp_palette(s.data("data/comp/palette.bmp"))
    in_event = lambda shot: shot.palette_share(throw_palette) >= 0.9 and shot.lit_share() > 0.2
    game.key("Return", pause=1.5)
    start = wait_for(game, "07-computer-throw", in_event, 60,
                     between=lambda: game.key("ctrl", pause=1.5))
    check(True, "COMPUTER THROW is up in the event's palette")
    check(len(start.colours()) <= 256, "07-computer-throw: an 8-bit screen")

    # The person throws first: the result shows in the status band beside
    # the first face, on the attempts' lines (a distance or a foul).
    first_panel = (0.146, 0.895, 0.245, 0.97)
    thrown = wait_for(game, "08-first-throw",
                      lambda shot: in_event(shot) and shot.changed_share(start, first_panel) > 0.01,
                      90, between=lambda: throw_once(game))
    check(True, "the first throw is on the board (%.3f of the first panel changed)"
          % thrown.changed_share(start, first_panel))

    # The rest at the fastest game speed (the typed code of the command
    # line), throwing whenever the event shows (on the person's own turn a
    # throw; on a computer player's, held Ctrl skips his throw), until the
    # shop. Four contestants throw three times each, one at a time, a fade
    # between two of them: twelve throws. At the event's own pace (a frame
    # of 65 ms) each takes 16 to 30 s on a loaded machine with the sanitized
    # build, from the run-up through the judge's walk, the spoken distance
    # and the closing call to the fade, about 250 s for the eleven after the
    # first; at the fastest speed the frames follow one another unpaced and
    # the event is over about 60 s after the code. So the wait follows the
    # throws on the board rather than a fixed time: a code lost on the way
    # (typed again until its message shows, or left at the event's pace)
    # costs time but is no failure, an event that stands still is one.
    type_code(game, "09-speed", "TEMPO BLAZES", speed_message_shown(game), in_event)
    state = {"off": 0, "shot": None}

    def shop_is_up(shot):
        # Three shots in a row off the event's palette and not dark, and not
        # the event dimmed by a fade between contestants (on a busy machine
        # a fade can outlast a few shots).
        off = (shot.lit_share() > 0.2 and shot.palette_share(throw_palette) < 0.6 and
               shot.faded_share(throw_palette) < 0.95)
        state["off"] = state["off"] + 1 if off else 0
        state["shot"] = shot
        return state["off"] >= 3

    def throws_on_board(shot):
        """a throw on the board (the attempt lines of the status band changed)"""
        return attempt_lines(shot) if in_event(shot) else None

    def throw_on_own_turn():
        # Throw only while the event is on the screen: once it is over the
        # keys would move the shop on.
        if state["shot"] is not None and in_event(state["shot"]):
            throw_once(game)
        else:
            time.sleep(0.7)
    # The longest wait between two throws on the board, 30 s at the event's
    # pace, is given four times over; the whole at the event's pace on a
    # starved machine, well within the scenario's limit.
    shop = wait_progress(game, "09-shop", shop_is_up, throws_on_board, 120, 480, between=throw_on_own_turn)
    check(len(shop.colours()) <= 256, "09-shop: an 8-bit screen (%d colours)" % len(shop.colours()))

    # Training has no shopping: past the medals and the standings, and back
    # to the menu.
    wait_for(game, "10-back-in-menu",
             lambda shot: shot.palette_share(menu_palette) >= 0.9 and
             highlighted_row(shot) == MENU_CHAMPIONSHIP, 60,
             between=lambda: game.key("Return", pause=2.0))
    time.sleep(1.0)
    menu_again = main_menu(s, game, "11-main-menu-again")
    quit_from_menu(game, menu_again)


SCENARIOS = {
    "second_copy_refused": second_copy_refused,
    "intro_menu_quit": intro_menu_quit,
    "training_throw": training_throw,
}


# ---------------------------------------------------------------- PLATFORM KICKBOXING

def kick_palette(s):
    return bmp_palette(s.data("data/boxing/palette.bmp"))


def in_kickboxing(s):
    # The event draws only in its own colours: every pixel of its screen is
    # one of them. The screen before it on the road, a 3D MAZE picture of few
    # colours (a view a runner's own figure fills, say), can share nine in ten
    # of them and must not pass for it.
    pal = kick_palette(s)
    return lambda shot: shot.palette_share(pal) >= 0.97 and shot.lit_share() > 0.2


def fight_kickboxing(s, game, name, two_players):
    """The fight is up: the people walk their fighters to the middle and hit
    out; the screenshots show the platform in the event's palette, moving,
    and, with two players, the two views side by side."""
    in_event = in_kickboxing(s)
    start = wait_for(game, name + "-title", in_event, 90, every=1.0)
    check(len(start.colours()) <= 256, "%s: an 8-bit screen" % name)
    # The status band at the bottom: faces, bars and item icons; with two
    # players the black divider between the views, three pixels wide at x 319.
    band = (0, 400 / 480, 1, 1)
    divider = (319.5 / 640, 0.02, 321.5 / 640, 380 / 480)

    def divider_dark(shot):
        dark = sum(1 for c in shot.samples(divider, step=1) if max(c) <= 24)
        return shot.note("dark pixels of the divider, of all, " + region_text(divider),
                         (dark, sum(1 for _ in shot.samples(divider, step=1))))

    def fight_shown(shot):
        dark, total = divider_dark(shot)
        return (in_event(shot) and len(shot.colours()) > 40 and shot.changed_share(start) > 0.01 and
                shot.lit_share(band) > 0.3 and (not two_players or (total and dark / total > 0.95)))

    # Any key of a player passes over the title (a starved machine may show
    # the fight already); then the fighters walk towards the middle.
    game.focus()
    xdo("key", "ctrl")
    time.sleep(1.5)
    xdo("keydown", "Right")
    if two_players:
        xdo("keydown", "s")  # the second player's down: towards the middle from his corner
    time.sleep(2.5)
    xdo("keyup", "Right")
    if two_players:
        xdo("keyup", "s")

    def hit_out():  # the first player's punches, kicks and specials
        xdo("keydown", "ctrl")
        time.sleep(0.4)
        xdo("keyup", "ctrl")
        time.sleep(0.15)
    # Looks between the blows until one shows the fight. Not long: fighters
    # knocked off the platform end it, and once both people of the machine
    # are down the event is over (a starved machine gets there sooner, as
    # its keys and looks come late).
    fight = wait_for(game, name + "-fight", fight_shown, 30, between=hit_out, fail=False)
    check(in_event(fight), "%s: the fight in the event's palette (%.2f)" % (
        name, fight.palette_share(kick_palette(s))))
    colours = len(fight.colours())
    check(colours > 40, "%s: the arena, the pillars and the fighters, %d colours" % (name, colours))
    check(fight.changed_share(start) > 0.01,
          "%s: the fight moved on from its first picture (%.3f changed)" % (name, fight.changed_share(start)))
    check(fight.lit_share(band) > 0.3, "%s: the status band is drawn (%.2f lit)" % (name, fight.lit_share(band)))
    if two_players:
        dark, total = divider_dark(fight)
        check(total and dark / total > 0.95, "%s: two views with the divider between them (%d of %d dark)" % (
            name, dark, total))
    return fight


def new_game_up(s):
    """The new-game screen is up: drawn in the palette of its boxes."""
    palette = bmp_palette(s.data("program/menu/boxes8.bmp"))
    return lambda shot: shot.palette_share(palette) >= 0.9 and shot.lit_share() > 0.05


def name_field(slot):
    """The name field of a player's box on the new-game screen, and the
    name's box in it (see NEW_GAME_BOX)."""
    dx = 140 * slot
    return (44 + dx, 166, 176 + dx, 202), (53 + dx, 173, 167 + dx, 193)


def type_name(game, slot, name, shot_name):
    """Types the player's name until it shows in his box: letters typed while
    a screen is still being built are not the new screen's, so a name that
    did not arrive is rubbed out and typed again."""
    box, field = name_field(slot)
    shown = lambda shot: text_pixels(shot, box, field)[0] > 60
    shot = None
    for _ in range(3):
        game.focus()
        xdo("type", "--delay", 120, name)
        shot = wait_for(game, shot_name, shown, 10, fail=False)
        if shown(shot):
            return shot
        game.key(*(["BackSpace"] * 12), pause=0.05)
    raise Failure("%s: the typed name never showed in its box (see %s)" % (shot_name, shot.shown))


# The big flag of the country choice in the middle of the new-game screen,
# in its yellow frame.
BIG_FLAG = (270 / 640, 295 / 480, 370 / 640, 382 / 480)


def country_choice_up(shot):
    frame = sum(1 for c in shot.samples(BIG_FLAG, step=2) if c[0] > 200 and c[1] > 150 and c[2] < 100)
    return shot.note("yellow pixels of the big flag's frame, " + region_text(BIG_FLAG), frame) > 800


def new_game_names(s, game, names):
    """The new-game screen for each person in turn: the name typed and taken
    with Return, the athlete and, once his cry is over and the flags show,
    the country with the fire key (Control)."""
    wait_for(game, "new-game", new_game_up(s), 60)
    for slot, name in enumerate(names):
        type_name(game, slot, name, "new-game-name-%d" % slot)
        game.key("Return", pause=1.0)
        game.key("ctrl", pause=0.5)  # the athlete, then his cry
        wait_for(game, "new-game-country-%d" % slot, country_choice_up, 60)
        game.key("ctrl", pause=1.0)  # the country


# The command line (F12) is a band of the overlay's tiles along the top, x 8
# to 632, y 8 to 31 of the game's pixels, and the messages come under it from
# y 31 (a code's answer, as "COMPUTER: Speed changed", stays 80 frames). Its
# two ends are read, left and right of the strip some events show their hints
# in (x 110-530, y 4-28): they change as one when the line opens, which a
# cloud or a bird passing does not do. The tiles are dark blue, and over a
# night sky of dark blue they differ from it by little: any change counts.
LINE_ENDS = (game_region(10, 10, 105, 28), game_region(535, 10, 630, 28))
MESSAGE_LINE = game_region(10, 33, 300, 52)
# Below the line and its messages: where a running game's picture moves.
UNDER_LINE = game_region(0, 60, 640, 400)


def command_line_open(shot, closed, steady):
    """The line shows open in shot, against a steady shot with it closed:
    both ends of its band changed, and the picture is not in a fade
    (steady: the screen's own test, which a dimmed picture fails)."""
    return steady(shot) and all(shot.changed_share(closed, end, by=6) > 0.5 for end in LINE_ENDS)


NOT_UP = "not up"


def open_command_line(game, name, steady, seconds=20):
    """F12 held until the line is open: (the shot before, a shot after),
    None when it cannot be told open, NOT_UP when the screen to open it on
    (steady) was not there for seconds. A game busy in a fade or loading
    takes the press late, and then takes it with whatever was typed after
    it in one frame: opening the line throws that away, and the line stays
    open with nothing in it, every key of the players swallowed. So nothing
    is typed before the line is seen open, or (where the tiles hardly
    differ from the picture behind) the game seen running on since the
    press: two new pictures, neither of them in a fade, the first frame
    taking the press and the next opening the line."""
    closed = wait_for(game, name + "-closed", steady, seconds, fail=False)
    if not steady(closed):
        return NOT_UP
    game.hold("F12", 0.4)
    deadline = time.monotonic() + 8
    last, moves = None, 0
    while time.monotonic() < deadline:
        shot = game.shot(name + "-open")
        if command_line_open(shot, closed, steady):
            return closed, shot
        if steady(shot):
            if last is not None and shot.changed_share(last, UNDER_LINE, by=6) > 0.001:
                moves += 1
                if moves >= 2:
                    return closed, shot
            last = shot
        time.sleep(0.2)
    return None


def type_code(game, name, code, took_effect, steady, tries=3):
    """A hidden code typed on the command line, and again until it shows
    that it took effect: took_effect(name, closed, opened) looks for that
    for a while (closed and opened: the shots before and with the line
    open). A code lost on the way (a key the busy game did not take, a line
    that opened late) is typed anew, after Return closes a line left open.
    True when it took effect, False when not, NOT_UP when the screen to
    type it on was not there; the tries are told in a failure's report."""
    notes = game.s.notes
    for attempt in range(1, tries + 1):
        shots = open_command_line(game, "%s-line" % name, steady)
        if shots is NOT_UP:
            notes.append("%s, try %d: the screen to type it on was not up" % (code, attempt))
            return NOT_UP
        if shots is None:
            notes.append("%s, try %d: the command line never showed open" % (code, attempt))
            game.key("Return", pause=0.5)  # closes it, should it be open all the same
            continue
        closed, opened = shots
        game.focus()
        xdo("type", "--delay", 80, code)
        game.key("Return", pause=0.3)
        if took_effect(name, closed, opened):
            notes.append("%s, try %d: took effect" % (code, attempt))
            print("  ok: %s took effect (try %d)" % (code, attempt), flush=True)
            return True
        notes.append("%s, try %d: typed on the open line, no effect seen" % (code, attempt))
        # A line left open, the code lost in it, is closed by Return (the
        # events take no Return of their own).
        game.key("Return", pause=0.5)
    print("  (%s: no effect seen after %d tries)" % (code, tries), flush=True)
    return False


def speed_message_shown(game, seconds=6):
    """took_effect for the speed codes: "COMPUTER: Speed changed" under the
    line, where the open line's picture had none (it stays 80 frames: a
    second or less at the fastest speed, so looked for at once and often)."""
    def shown(name, closed, opened):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if game.shot(name + "-message").changed_share(opened, MESSAGE_LINE, by=6) > 0.3:
                return True
        return False
    return shown


def event_left(game, in_event, seconds=20, off_for=3.0):
    """took_effect for the code that ends the event: the event's picture is
    gone and stays gone for off_for seconds (longer than the fade between
    two contestants of an event lasts)."""
    def left(name, closed, opened):
        deadline = time.monotonic() + seconds
        since = None
        while time.monotonic() < deadline:
            if in_event(game.shot(name + "-ending")):
                since = None
            elif since is None:
                since = time.monotonic()
            elif time.monotonic() - since >= off_for:
                return True
            time.sleep(0.5)
        return False
    return left


def end_event_by_code(game, name, in_event):
    """The hidden code that ends the running event, typed on the command
    line until the event is seen to end: whether it ended (an event that
    was over already too)."""
    return type_code(game, name, "JUMP AHEAD", event_left(game, in_event), in_event) is not False


def training_kickboxing(s):
    game, menu_palette, picker = open_training_picker(s)
    # The picker is two rows of five: event 8 is the third of the second row.
    game.key("Down", "Right", "Right", pause=0.4)
    moved = wait_for(game, "05-picker-on-kickboxing", lambda shot: shot.changed_share(picker) > 0.001, 30,
                     fail=False)
    check(moved.changed_share(picker) > 0.001, "the picker moved to PLATFORM KICKBOXING")
    game.key("Return", pause=1.5)
    newgame = wait_for(game, "06-new-game",
                       lambda shot: shot.changed_share(moved) > 0.3 and shot.lit_share() > 0.05, 60)
    new_game_names(s, game, ["ANNA"])
    wait_for(game, "07-loading", lambda shot: in_kickboxing(s)(shot), 60,
             between=lambda: game.key("ctrl", pause=1.5))
    fight_kickboxing(s, game, "08-kickboxing", False)
    check(end_event_by_code(game, "09-end", in_kickboxing(s)), "the typed code ends the fight")
    wait_for(game, "10-back-in-menu",
             lambda shot: shot.palette_share(menu_palette) >= 0.9 and
             highlighted_row(shot) == MENU_CHAMPIONSHIP, 90,
             between=lambda: game.key("Up", "Return", pause=2.0))
    time.sleep(1.0)
    quit_from_menu(game, main_menu(s, game, "11-main-menu-again"))


def championship_kickboxing(s):
    """Two people on one machine through a championship to event 8: every
    event before it is ended by the hidden code, the shops and cut-scenes are
    passed with Up and Return."""
    game = s.start()
    game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    choose_row(game, MENU_CHAMPIONSHIP, menu)
    game.key("Down", "Return", pause=1.0)  # MULTIPLAYER GAME
    game.key("Down", "Return", pause=1.5)  # past the network, TWO PLAYERS LOCAL
    new_game_names(s, game, ["ANNA", "BERT"])
    game.key("ctrl", pause=1.5)  # the start
    # The events before it, known by their palettes; one not known here is
    # ended all the same once a few looks have not shown a change of screen.
    event_palettes = [bmp_palette(p) for p in (s.data(name) for name in (
        "data/comp/palette.bmp", "data/climb/statnew2.bmp", "data/dog/palette.bmp",
        "data/hippo/palette.bmp", "data/swim/statnew2.bmp", "data/skate/palette.bmp")) if p]
    in_kick = in_kickboxing(s)
    # Seven events with their shops and cut-scenes: six minutes on a loaded
    # machine with a sanitized build, and more on two cores. The road may
    # take what the scenario's own limit leaves but for the fight's checks.
    deadline = s.began + INSIDE_LIMIT_S - 150
    road = s.begin("04-road", "the road through the events", in_kick,
                   round(deadline - time.monotonic()))
    reached = road.looks(in_kick)
    unknown = 0
    n = 0
    while True:
        n += 1
        name = "04-road-%03d" % n
        shot = game.shot(name)
        # The last twenty looks are kept for a failure's report.
        s.forget("04-road-%03d" % (n - 20))
        if reached(shot):
            road.end("reached")
            break
        if time.monotonic() > deadline or not game.alive():
            raise Failure("PLATFORM KICKBOXING never came (see %s)" % shot.shown)
        known = [p for p in event_palettes if shot.palette_share(p) >= 0.85]
        if shot.lit_share() > 0.2 and (known or unknown >= 8):
            # The event's own colours tell when it has gone: its palette,
            # or those of the screen that stayed.
            own = known[0] if known else Palette(sorted(shot.colours()), "those of " + name)
            in_this = lambda shot, own=own: shot.palette_share(own) >= 0.85 and shot.lit_share() > 0.2
            end_event_by_code(game, name, in_this)
            s.step = road  # a later failure reports the road, not the code's waits
            unknown = 0
        else:
            unknown += 1
            game.key("Up", "Return", pause=1.5)
        time.sleep(1.0)
    fight_kickboxing(s, game, "05-kickboxing", True)
    game.stop()


SCENARIOS["training_kickboxing"] = training_kickboxing
SCENARIOS["championship_kickboxing"] = championship_kickboxing


# ---------------------------------------------------------------- texts in their boxes

def text_pixels(shot, frame, box):
    """The white letters of the menu fonts inside a panel (frame) of the
    screen: how many stand in the text's box and how many outside it.
    Rectangles are (x0, y0, x1, y1) in the game's 640x480 pixels; the box is
    taken one pixel larger for the window's scaling."""
    sx, sy = shot.width / 640.0, shot.height / 480.0
    bx0, by0, bx1, by1 = box[0] - 1, box[1] - 1, box[2] + 1, box[3] + 1
    inside = outside = 0
    for y in range(int(frame[1] * sy), int(frame[3] * sy)):
        gy = y / sy
        row = y * shot.width * 3
        for x in range(int(frame[0] * sx), int(frame[2] * sx)):
            i = row + x * 3
            if shot.rgb[i] > 225 and shot.rgb[i + 1] > 225 and shot.rgb[i + 2] > 225:
                gx = x / sx
                if bx0 <= gx < bx1 and by0 <= gy < by1:
                    inside += 1
                else:
                    outside += 1
    return shot.note("white letter pixels inside / outside the box %s in the panel %s" % (box, frame),
                     (inside, outside))


def check_text_in_box(shot, what, frame, box, least):
    inside, outside = text_pixels(shot, frame, box)
    check(inside >= least, "%s: the text is shown (%d letter pixels)" % (what, inside))
    check(outside == 0, "%s: no letter outside its box (%d pixels outside, see %s)"
          % (what, outside, shot.shown))


# The training picker's text panel and the box of its title and description;
# the options overlay's box and the rows of its help page.
PICKER_PANEL, PICKER_TEXT = (50, 270, 589, 470), (66, 312, 573, 460)
# (the rows and, under them, the line that tells how to scroll).
OVERLAY_BOX, HELP_ROWS = (120, 90, 520, 390), (136, 106, 504, 370)


def texts_in_their_boxes(s):
    """The training picker's descriptions and the help overlay of COMPUTER
    THROW, as a newcomer reads them: every letter inside its box."""
    game, menu_palette, picker = open_training_picker(s)
    check_text_in_box(picker, "COMPUTER THROW's description", PICKER_PANEL, PICKER_TEXT, 400)
    game.key("Right", "Right", "Right", pause=0.4)
    doggie = wait_for(game, "05-picker-doggie", lambda shot: shot.changed_share(picker) > 0.001, 30,
                      fail=False)
    check(doggie.changed_share(picker) > 0.001, "the picker moved to NICE DOGGIE JUMP")
    doggie = settled(game, "05-picker-doggie", doggie, tuple(
        v / (640, 480)[i % 2] for i, v in enumerate(PICKER_PANEL)))
    check_text_in_box(doggie, "NICE DOGGIE JUMP's description", PICKER_PANEL, PICKER_TEXT, 400)
    game.key("Left", "Left", "Left", pause=0.4)

    game.key("Return", pause=1.5)
    wait_for(game, "06-new-game",
             lambda shot: shot.changed_share(picker) > 0.3 and shot.lit_share() > 0.05, 60)
    new_game_names(s, game, ["ANNA"])
    throw_palette = bmp_palette(s.data("data/comp/palette.bmp"))
    in_event = lambda shot: shot.palette_share(throw_palette) >= 0.9 and shot.lit_share() > 0.2
    event = wait_for(game, "07-computer-throw", in_event, 60,
                     between=lambda: game.key("ctrl", pause=1.5))
    # The overlay (Escape), its HELP item (the ninth) and the event's page;
    # the keys that move in it once it is up (it starts with no press).
    overlay = (120 / 640, 90 / 480, 520 / 640, 390 / 480)
    game.key("Escape", pause=0.5)
    wait_for(game, "08-overlay", lambda shot: shot.changed_share(event, overlay) > 0.2, 30)
    game.key(*(["Down"] * 8), pause=0.3)
    game.key("Return", pause=1.0)
    help_page = wait_for(game, "08-help", lambda shot: shot.changed_share(event, overlay) > 0.2, 30,
                         fail=False)
    check(help_page.changed_share(event, overlay) > 0.2,
          "the help page is up over the event")
    help_page = settled(game, "08-help", help_page, overlay)
    check_text_in_box(help_page, "the help page", OVERLAY_BOX, HELP_ROWS, 800)
    game.key("Escape", "Escape", pause=0.5)
    game.stop()


SCENARIOS["texts_in_their_boxes"] = texts_in_their_boxes


# ---------------------------------------------------------------- the new game by Enter

# The name field's rows of the first player's box on the new-game screen
# (over them his athlete's face, flag and white bars) and the name's box
# in it (NewGameNameBox(0)).
NEW_GAME_BOX, NEW_GAME_NAME = (44, 166, 176, 202), (53, 173, 167, 193)


def new_game_with_enter(s):
    """A newcomer reads "PRESS ENTER TO START THE GAME" and does so: Enter
    takes the name, the athlete, the country and the start (the keypad's
    Enter one of them), and the name of ten wide letters stays in its box."""
    game, menu_palette, picker = open_training_picker(s)
    game.key("Return", pause=1.5)
    newgame = wait_for(game, "05-new-game",
                       lambda shot: shot.changed_share(picker) > 0.3 and new_game_up(s)(shot), 60)
    type_name(game, 0, "WWWWWWWWWW", "06-name-typed")
    named = wait_for(game, "06-name-typed",
                     lambda shot: text_pixels(shot, NEW_GAME_BOX, NEW_GAME_NAME)[0] > 150, 30, fail=False)
    check_text_in_box(named, "the name of ten W in its box", NEW_GAME_BOX, NEW_GAME_NAME, 150)
    game.key("Return", pause=1.0)   # the name
    game.key("Return", pause=0.5)   # the athlete, then his cry
    wait_for(game, "06-country", country_choice_up, 60)
    game.key("KP_Enter", pause=1.0)  # the country, by the keypad's Enter
    ready = game.shot("07-ready")
    check_text_in_box(ready, "the name taken, in its box", NEW_GAME_BOX, NEW_GAME_NAME, 150)
    throw_palette = bmp_palette(s.data("data/comp/palette.bmp"))
    in_event = lambda shot: shot.palette_share(throw_palette) >= 0.9 and shot.lit_share() > 0.2
    # "PRESS ENTER TO START THE GAME": Enter only, never the fire key.
    wait_for(game, "08-computer-throw", in_event, 60, between=lambda: game.key("Return", pause=2.0))
    check(True, "Enter started the game: COMPUTER THROW is up")
    game.stop()


SCENARIOS["new_game_with_enter"] = new_game_with_enter


# ---------------------------------------------------------------- a box the player reads

def joystick_box(s):
    """OPTIONS, CONFIGURE CONTROL, REDEFINE JOY1 with no joystick: the player
    is told "Joystick 1 is not connected." in a window he sees (the
    system's box, or the game's own window where the desktop has none, as a
    virtual X server without fonts for the box); a key closes it and the
    menu goes on. Which window it is, the game's record of what it told
    the player holds the words (the system's box says nothing on the
    program's output)."""
    game = s.start()
    win = game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    choose_row(game, MENU_CONTROLS, menu)
    wait_menu(game, "04-options", 4)
    game.key("Down", "Down", "Return", pause=0.5)  # CONFIGURE CONTROL
    wait_menu(game, "05-configure-control", 5)
    game.key("Down", "Down", "Return", pause=0.5)  # REDEFINE JOY1, after its flash
    box = message_window(game, win, 60)
    check(s.told("Joystick 1 is not connected.", 30), "the game tells that joystick 1 is not connected")
    check(box is not None, "the message stands in a window of its own")
    game.window = box
    check_message_drawn(game, "06-joystick-box")
    game.key("Return", pause=1.0)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and box in windows_named("Kelvanthrop"):
        time.sleep(0.2)
    check(box not in windows_named("Kelvanthrop"), "a key closes the message window")
    check(game.alive(), "the game runs on")
    game.window = win
    # Back twice, from the redefine menu to the main menu, and QUIT. The
    # game has the keys again once it has the focus back (no window manager
    # hands it back here): an Escape that came before is pressed again.
    wait_for(game, "07-options-again", lambda shot: rows_with_text(shot) == 4, 30,
             between=lambda: game.key("Escape", pause=2.0))
    wait_menu(game, "07-options-again", 4)
    game.key("Escape", pause=0.5)
    quit_from_menu(game, main_menu(s, game, "08-main-menu-again"))


SCENARIOS["joystick_box"] = joystick_box


# ---------------------------------------------------------------- one press, one screen

def press_during_handover(game, throttle, key, name, next_up, seconds=30):
    """Waits until the window goes dark between two screens (the old one
    gone, the next one being built), holds the game there and, while the
    next screen is not up yet (next_up: its picture fully faded in, which
    comes last), presses key as a person does (about a fifth of a second):
    the press waits in the window's queue while the next screen is built.
    False when no dark moment came, or the next screen was up by then."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if game.shot(name).lit_share() >= 0.01:
            continue
        throttle.freeze()
        try:
            if next_up(game.shot(name)):
                return False
            game.hold(key, 0.2)
            return True
        finally:
            throttle.thaw()
    return False


def stays_main_menu(game, name, in_menu, seconds=4.0):
    """The main menu comes up and stays the main menu for a while (a stray
    press would have chosen CHAMPIONSHIP: its row flashes, then the three
    rows of SOLO GAME / MULTIPLAYER GAME / PREVIOUS MENU come)."""
    shot = wait_for(game, name, lambda shot: in_menu(shot) and rows_with_text(shot) > 0, 60)
    deadline = time.monotonic() + seconds
    while True:
        rows = rows_with_text(shot)
        if rows not in (0, 6):
            raise Failure("%s: %d rows, not the main menu's six: the championship's SOLO GAME / "
                          "MULTIPLAYER GAME / PREVIOUS MENU? (see %s)" % (name, rows, shot.shown))
        if time.monotonic() >= deadline:
            break
        time.sleep(0.4)
        shot = game.shot(name)
    shot = wait_for(game, name, lambda shot: rows_with_text(shot) == 6, 30, fail=False)
    check(rows_with_text(shot) == 6 and highlighted_row(shot) == MENU_CHAMPIONSHIP,
          "%s: the main menu, CHAMPIONSHIP lit and not chosen" % name)
    return shot


def presses_during_handovers(s):
    """On a busy machine (the game slowed to a quarter), a press made while
    the next screen is being built belongs to the screen the player saw,
    not to the next: a Return after the Escape that skips a cut-scene (the
    credits, whose end leads to the menu as the intro's last clip does)
    does not choose CHAMPIONSHIP in the menu that comes up, and one after
    the Return that closes the hall of fame does not either. Keys are held
    for a fifth of a second or less, as a person presses them."""
    game = s.start()
    game.find_window()
    skip_intro(s, game)
    menu = main_menu(s, game, "03-main-menu")
    menu_palette = bmp_palette(s.data("program/menu/logomain.bmp"))
    in_menu = lambda shot: shot.palette_share(menu_palette) >= 0.9 and shot.lit_share() > 0.05
    throttle = Throttle(game)
    try:
        # The clip plays at the machine's own pace (a starved one shows
        # hardly a picture of it); it is skipped on the busy machine.
        choose_row(game, MENU_CREDITS, menu)
        wait_for(game, "04-credits", lambda shot: shot.lit_share() > 0.05 and not in_menu(shot), 60)
        throttle.slow()
        game.hold("Escape", 0.15)
        check(press_during_handover(game, throttle, "Return", "05-before-menu", in_menu),
              "Return pressed while the menu was being built")
        menu = stays_main_menu(game, "06-main-menu", in_menu)

        choose_row(game, MENU_HALL, menu)
        # The hall of fame's board: over the menu's tiles, but without its
        # many-coloured logo.
        hall_up = lambda shot: shot.lit_share() > 0.2 and len(shot.colours((0, 0, 1, 0.5))) < 100
        wait_for(game, "07-hall-of-fame", hall_up, 60)
        # Return closes it (pressed again while it stays: the first may have
        # come while its picture was still fading in); another Return while
        # the menu is built.
        pressed = False
        for _ in range(3):
            if not hall_up(game.shot("07-hall-of-fame")):
                break
            game.hold("Return", 0.15)
            pressed = press_during_handover(game, throttle, "Return", "08-before-menu", in_menu,
                                            seconds=8)
            if pressed:
                break
        check(pressed, "Return pressed while the menu was being built again")
        menu = stays_main_menu(game, "09-main-menu", in_menu)
    finally:
        throttle.end()
    quit_from_menu(game, menu)


SCENARIOS["presses_during_handovers"] = presses_during_handovers


def out_of_time(signum, frame):
    raise Failure("the scenario ran past its own limit of %d s" % INSIDE_LIMIT_S)


def inside(args):
    global CAPTURE
    CAPTURE = args.capture
    s = Scenario(args)
    # A report of where it stood rather than the hard limit's silent end.
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(INSIDE_LIMIT_S)
    passed = False
    try:
        SCENARIOS[args.scenario](s)
        signal.alarm(0)
        passed = True
        print("PASSED: %s in %.0f s" % (args.scenario, time.monotonic() - s.began))
        return 0
    except Skip as e:
        signal.alarm(0)
        passed = True
        print("SKIPPED: %s" % e)
        return SKIPPED
    except Failure as e:
        signal.alarm(0)
        s.report(e)
        return 1
    finally:
        signal.alarm(0)
        for g in s.games:
            g.stop()
        s.keep(passed)


class XServer:
    """A virtual X server of the scenario's own for the length of a with
    block: Xvfb picks a free display itself and writes its number to a pipe
    once it accepts connections (-displayfd), so that scenarios started at
    the same moment never share a display. Looking for a free number first
    and starting the server on it afterwards (xvfb-run -a) lets two take the
    same one, and one scenario's server then goes with the other's."""

    def __init__(self, server_args):
        self.server_args = server_args
        self.proc = None
        self.display = None
        self.error = None
        self.log = tempfile.TemporaryFile()

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                [shutil.which("Xvfb"), "-displayfd", str(write_end)] + self.server_args,
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.log,
                stderr=subprocess.STDOUT, preexec_fn=_end_with_parent)
        except OSError as e:
            os.close(read_end)
            self.error = "cannot start Xvfb: %s" % e
            return self
        finally:
            os.close(write_end)
        got, ended = b"", False
        deadline = time.monotonic() + XSERVER_START_S
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while b"\n" not in got and not ended:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([pipe], [], [], left)[0]:
                    break
                chunk = pipe.read(64)
                ended = not chunk
                got += chunk
        number = got.split(b"\n")[0].decode(errors="replace").strip() if b"\n" in got else ""
        if number.isdigit():
            self.display = ":" + number
            return self
        if got:
            why = "Xvfb reported %r instead of a display number" % got.decode(errors="replace")
        elif ended:
            why = "Xvfb ended before it reported a display"
        else:
            why = "Xvfb reported no display within %d s" % XSERVER_START_S
        self._stop()
        self.log.seek(0)
        self.error = "%s (status %s)\n%s" % (why, self.proc.returncode,
                                            self.log.read()[-3000:].decode(errors="replace"))
        return self

    def _stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()  # lets the server take away its lock file and socket
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def __exit__(self, *exc):
        self._stop()
        self.log.close()


def _end_with_parent():
    """In the X server's process before it starts: the server gets SIGTERM
    when this script ends, however it ends (Linux only; elsewhere nothing)."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def outside(args, argv):
    missing = [t for t in ("Xvfb", "xdotool", "timeout") if not shutil.which(t)]
    if missing:
        print("SKIPPED: %s not installed (scripts/deps.sh installs them)" % ", ".join(missing))
        return SKIPPED
    for path in (args.game, args.capture):
        if not os.access(path, os.X_OK):
            print("FAILED: %s is not built" % path)
            return 1
    # -noreset: by default the server starts afresh whenever its last client
    # leaves, and a client that connects in that moment (the next copy of the
    # game, xdotool) is turned away.
    server = ["-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"]
    if args.font_path:
        server += ["-fp", "%s,built-ins" % os.path.abspath(args.font_path)]
    with XServer(server) as x:
        if not x.display:
            print("FAILED: the virtual X server did not start: %s" % x.error)
            return 1
        env = dict(os.environ, DISPLAY=x.display)
        env.pop("XAUTHORITY", None)  # the server asks for no key
        cmd = ["timeout", "-k", "10", str(HARD_LIMIT_S),
               sys.executable, os.path.abspath(__file__), "--inside"] + argv
        r = subprocess.run(cmd, env=env)
    if r.returncode == 124:
        print("FAILED: %s ran past its hard limit of %d s" % (args.scenario, HARD_LIMIT_S))
        return 1
    return r.returncode


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    p.add_argument("--game", required=True)
    p.add_argument("--capture", required=True)
    p.add_argument("--data", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--font-path", help="a directory of X fonts (fonts.dir) for the virtual X server")
    p.add_argument("--shots", default=os.path.join(tempfile.gettempdir(), SHOTS_ROOT),
                   help="where each run's folder of screenshots goes (default: %(default)s)")
    p.add_argument("--keep-shots", action="store_true",
                   help="keep the screenshots of a passed run too (as PNG)")
    p.add_argument("--fail-at", metavar="WAIT",
                   help="make the wait of this name (a screenshot's name, as 09-shop) impossible: "
                        "the scenario fails there and shows its report")
    p.add_argument("--inside", action="store_true")
    argv = [a for a in sys.argv[1:] if a != "--inside"]
    args = p.parse_args()
    for name in ("game", "capture", "data", "work", "shots"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    return inside(args) if args.inside else outside(args, argv)


if __name__ == "__main__":
    sys.exit(main())
