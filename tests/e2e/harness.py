"""The harness of the end-to-end checks (e2e.py runs them): a virtual X
server of the scenario's own, copies of the real program in it, key presses
through xdotool, screenshots of the game's window (x11_capture) and what is
measured on them, the waits for what a scenario looks for, and the report of
a failure with the screenshots kept.

A scenario is a function of the Scenario (s.start() starts a copy of the
game); it fails by raising Failure (check, the waits) and skips with Skip.
main() runs one given by name from a table of them.
"""
import argparse
import contextlib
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

    @contextlib.contextmanager
    def stopped(self):
        """The game stopped (SIGSTOP) for the length of a with block and let
        go at its end, however the block ends: keys pressed meanwhile wait
        in the window's queue, and run_for() lets it go on a moment at a
        time, a screenshot between two, for what shows for a few frames
        only."""
        self.proc.send_signal(signal.SIGSTOP)
        try:
            yield
        finally:
            self.proc.send_signal(signal.SIGCONT)

    def run_for(self, seconds):
        """A stopped game runs for a moment and is stopped again."""
        self.proc.send_signal(signal.SIGCONT)
        time.sleep(seconds)
        self.proc.send_signal(signal.SIGSTOP)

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


# ---------------------------------------------------------------- waits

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


# ---------------------------------------------------------------- running a scenario

def out_of_time(signum, frame):
    raise Failure("the scenario ran past its own limit of %d s" % INSIDE_LIMIT_S)


def inside(args, scenarios):
    global CAPTURE
    CAPTURE = args.capture
    s = Scenario(args)
    # A report of where it stood rather than the hard limit's silent end.
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(INSIDE_LIMIT_S)
    passed = False
    try:
        scenarios[args.scenario](s)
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


def outside(args, argv, script):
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
               sys.executable, script, "--inside"] + argv
        r = subprocess.run(cmd, env=env)
    if r.returncode == 124:
        print("FAILED: %s ran past its hard limit of %d s" % (args.scenario, HARD_LIMIT_S))
        return 1
    return r.returncode


def main(scenarios, script):
    """The command line of script (the program that has the table of
    scenarios, by name): outside, a virtual X server is started and script
    runs again in it with --inside, which plays the scenario."""
    p = argparse.ArgumentParser()
    p.add_argument("--scenario", required=True, choices=sorted(scenarios))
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
    return inside(args, scenarios) if args.inside else outside(args, argv, os.path.abspath(script))
