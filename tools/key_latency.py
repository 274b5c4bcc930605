#!/usr/bin/env python3
"""Key press to screen, and a burst of typing under a screen reader.

Usage: tools/key_latency.py [--game GAME] [--presses N] [--look classic|modern] [--crt]
       tools/key_latency.py --screen-reader [--subject gallery|game] [--gallery GALLERY] [--game GAME]
                            [--chars N] [--delay MS] [--runs R]

Key press to screen: starts a private Xvfb (1920x1080, no window manager)
and the game as a player's run in a fresh user folder (music and sounds
off), waits for the Title, and finds the pixels that the menu's Down key
changes. Then it presses Down and Up in turn, N times (default 40), each
after a random pause of 50-350 ms so that presses land anywhere in the run
loop's sleep, and times each press from the XTest key event to the first
change of those pixels in the server's framebuffer (polled every 0.5 ms).
Prints the average, median, 90th percentile and worst, and the 60 Hz frame
period they are measured against.

A burst under a screen reader (--screen-reader): on a private session and
accessibility bus and a private Xvfb, starts Orca (with a debug file of its
own and no speech engine), then, in turn, the subject (the gallery, its
Name entry focused, or the game walked to the first ticket's Bench editor)
and a GTK 3 entry for comparison, R times each (default 3), alternating
which goes first. In each it types N letters (default 200) through XTest,
each key pressed and released with MS/2 milliseconds after each (default
MS 5, as `xdotool type --delay 5` does), and reports how long after the
typing ended the text field holds the whole burst (read through the
accessibility bus, complete and in order), how far apart Orca received the
key events (the times its debug file gives them) and Orca's own work per key
event. Needs Orca, the bus launcher, dbus-run-session, and Python's GObject
bindings with GTK 3 (python3-gi, gir1.2-gtk-3.0) for the system's python3.

Needs libX11 and libXtst (through tools/xtest_keys.py); the key press mode
needs no Python packages.
"""

import argparse
import fcntl
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from xtest_keys import Display  # noqa: E402


def changed_box(before, after, stride, width, height):
    """The bounding box (x, y, w, h) of the 4-byte pixels that differ, or None."""
    rows = [y for y in range(height) if before[y * stride:(y + 1) * stride] != after[y * stride:(y + 1) * stride]]
    if not rows:
        return None
    left, right = width, -1
    for y in rows:
        a = before[y * stride:y * stride + 4 * width]
        b = after[y * stride:y * stride + 4 * width]
        for x in range(width):
            if a[4 * x:4 * x + 4] != b[4 * x:4 * x + 4]:
                left = min(left, x)
                break
        for x in range(width - 1, -1, -1):
            if a[4 * x:4 * x + 4] != b[4 * x:4 * x + 4]:
                right = max(right, x)
                break
    return left, rows[0], right - left + 1, rows[-1] - rows[0] + 1


def start_xvfb(noreset=False):
    read_end, write_end = os.pipe()
    command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"]
    if noreset:
        # Programs come and go: a reset would refuse the next one while it runs.
        command.append("-noreset")
    xvfb = subprocess.Popen(command, pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


def main():
    parser = argparse.ArgumentParser(description="Times key presses on the Title until the screen shows them, or a "
                                                 "burst of typing under a screen reader.")
    parser.add_argument("--game", default=os.path.join(HERE, "..", "build", "rel", "game", "shell", "tavrin-vesk"))
    parser.add_argument("--presses", type=int, default=40)
    parser.add_argument("--look", choices=["classic", "modern"], default="classic")
    parser.add_argument("--crt", action="store_true")
    parser.add_argument("--screen-reader", action="store_true")
    parser.add_argument("--subject", choices=["gallery", "game"], default="gallery")
    parser.add_argument("--gallery", default=os.path.join(HERE, "..", "build", "rel", "tools", "gallery", "vesk_gallery"))
    parser.add_argument("--chars", type=int, default=200)
    parser.add_argument("--delay", type=float, default=5.0)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if args.screen_reader:
        return screen_reader_bursts(args)
    if not os.access(args.game, os.X_OK):
        print("key_latency: no game at " + args.game, file=sys.stderr)
        return 2

    xvfb, display = start_xvfb()
    game = None
    try:
        with tempfile.TemporaryDirectory() as work:
            data = os.path.join(work, "data")
            os.makedirs(os.path.join(data, "TavrinVesk Demo"))
            os.makedirs(os.path.join(work, "tmp"))
            settings = {"settings_version": 3, "look": args.look, "crt": args.crt, "music_on": False,
                        "effects_on": False, "line_on": False}
            with open(os.path.join(data, "TavrinVesk Demo", "settings.json"), "w") as f:
                json.dump(settings, f)
            env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data, TMPDIR=os.path.join(work, "tmp"))
            game = subprocess.Popen([args.game, "--windowed"], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            time.sleep(10)  # past the splash, onto the Title
            if game.poll() is not None:
                print("key_latency: the game ended early", file=sys.stderr)
                return 1
            x = Display(display)
            down, up = x.keycode("Down"), x.keycode("Up")
            # The pixels the Down key changes.
            before, stride = x.grab(0, 0, 1920, 1080)
            x.key(down, True)
            x.key(down, False)
            time.sleep(0.5)
            after, _ = x.grab(0, 0, 1920, 1080)
            box = changed_box(before, after, stride, 1920, 1080)
            if box is None:
                print("key_latency: the Down key changed nothing on screen", file=sys.stderr)
                return 1
            keys = [up, down]
            times = []
            for press in range(args.presses):
                time.sleep(random.uniform(0.05, 0.35))
                baseline, _ = x.grab(*box)
                start = time.perf_counter()
                x.key(keys[press % 2], True)
                while True:
                    now, _ = x.grab(*box)
                    elapsed = time.perf_counter() - start
                    if now != baseline or elapsed > 1.0:
                        break
                    time.sleep(0.0005)
                x.key(keys[press % 2], False)
                times.append(elapsed * 1000)
            late = [t for t in times if t >= 1000]
            print(f"key press to screen ({args.look}{', CRT' if args.crt else ''}), {len(times)} presses: "
                  f"average {statistics.mean(times):.1f} ms, median {statistics.median(times):.1f} ms, "
                  f"90th percentile {sorted(times)[int(0.9 * (len(times) - 1))]:.1f} ms, "
                  f"worst {max(times):.1f} ms (one frame at 60 Hz: 16.7 ms)"
                  + (f"; {len(late)} not shown within 1 s" if late else ""))
            return 0
    finally:
        if game is not None:
            game.terminate()
            game.wait()
        xvfb.terminate()
        xvfb.wait()


# ---- A burst of typing under a screen reader ----

# The GTK 3 entry typed into for comparison.
GTK_ENTRY = """import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="GTK entry")
window.add(Gtk.Entry())
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.present()
Gtk.main()
"""

# What Orca says once each subject's text field has the keyboard.
READY = {"gallery": "Name entry", "game": "Code editor", "gtk": "text."}
ORCA_LOCK = os.path.join(os.environ.get("TMPDIR", "/tmp"), "vesk-e2e-orca-%d.lock" % os.getuid())


class Orca:
    """Orca on the private session's accessibility bus, with its debug file
    (written line by line, no speech engine)."""

    def __init__(self, work):
        self.debug = os.path.join(work, "orca.out")
        home = os.path.join(work, "home")
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                        XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                        XDG_RUNTIME_DIR=os.path.join(home, "run"), SPEECHD_CMD="/bin/false")
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[name], mode=0o700, exist_ok=True)
        self.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                         env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run_orca = os.path.join(HERE, "..", "tests", "e2e", "run_orca.py")
        self.log = open(os.path.join(work, "orca.log"), "w")
        self.orca = subprocess.Popen(["/usr/bin/python3", run_orca, self.debug, "-u", os.path.join(home, "orca")],
                                     env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        if not self.wait_for("Screen reader on.", 0, 60):
            raise RuntimeError("Orca did not start (see %s)" % self.log.name)
        time.sleep(3)  # it still sets itself up after saying so

    def size(self):
        try:
            return os.path.getsize(self.debug)
        except OSError:
            return 0

    def text(self, offset):
        with open(self.debug, encoding="utf-8", errors="replace") as f:
            f.seek(offset)
            return f.read()

    def wait_for(self, words, offset, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if os.path.exists(self.debug) and "SPEECH OUTPUT: '" + words in self.text(offset):
                return True
            time.sleep(0.1)
        return False

    def stop(self):
        for process in (self.orca, self.launcher):
            process.terminate()
        for process in (self.orca, self.launcher):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.log.close()


def key_events(debug_text):
    """The times (s) Orca received key events, and its work on each (ms),
    from a stretch of its debug file."""
    received = [float(t) for t in re.findall(r"KEYBOARD_EVENT:.*?\n\s+time=([0-9.]+)", debug_text, re.S)]
    work = [1000 * float(t) for t in
            re.findall(r"vvvvv PROCESS ATSPI_KEY_(?:PRESSED|RELEASED)_EVENT.*?TOTAL PROCESSING TIME: ([0-9.]+)",
                       debug_text, re.S)]
    return received, work


def focused_text(pid):
    """The focused object with a text of the process's application, or None."""
    from gi.repository import Atspi
    desktop = Atspi.get_desktop(0)

    def find(obj, depth):
        try:
            if obj.get_state_set().contains(Atspi.StateType.FOCUSED) and "Text" in obj.get_interfaces():
                return obj
            for i in range(min(obj.get_child_count(), 200)):
                child = obj.get_child_at_index(i)
                found = find(child, depth + 1) if child and depth < 12 else None
                if found is not None:
                    return found
        except Exception:  # an object gone on the way
            return None
        return None

    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app and app.get_process_id() == pid:
                return find(app, 0)
        except Exception:
            continue
    return None


def text_of(field):
    from gi.repository import Atspi
    return Atspi.Text.get_text(field, 0, Atspi.Text.get_character_count(field))


def burst_once(args, subject, orca, x, work, env):
    """Starts the subject, types the burst, and returns what was measured."""
    letters = ("abcdefghij" * (args.chars // 10 + 1))[:args.chars]
    offset = orca.size()
    data = os.path.join(work, "data")
    if subject == "gtk":
        script = os.path.join(work, "gtk_entry.py")
        with open(script, "w") as f:
            f.write(GTK_ENTRY)
        command = ["/usr/bin/python3", script]
    elif subject == "gallery":
        command = [args.gallery]
    else:
        shutil.rmtree(data, ignore_errors=True)
        os.makedirs(os.path.join(data, "TavrinVesk Demo"))
        with open(os.path.join(data, "TavrinVesk Demo", "settings.json"), "w") as f:
            json.dump({"settings_version": 3, "music_on": False, "effects_on": False, "line_on": False}, f)
        command = [args.game, "--windowed"]
    program = subprocess.Popen(command, env=dict(env, XDG_DATA_HOME=data), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        if subject == "game":
            # Past the Splash to the Title, then the Board and the first
            # ticket's Bench.
            time.sleep(8)
            for name, pause in (("b", 2), ("Return", 2), ("Return", 0)):
                code = x.keycode(name)
                x.key(code, True)
                x.key(code, False)
                time.sleep(pause)
        if not orca.wait_for(READY[subject], offset, 60):
            raise RuntimeError("Orca never heard the %s's text field" % subject)
        time.sleep(2)
        field = None
        deadline = time.monotonic() + 10
        while field is None and time.monotonic() < deadline:
            field = focused_text(program.pid)
            if field is None:
                time.sleep(0.2)
        if field is None:
            raise RuntimeError("no focused text field in the %s" % subject)
        before = text_of(field)
        offset = orca.size()
        codes = [x.keycode(c) for c in letters]
        half = args.delay / 2000.0
        started = time.monotonic()
        for code in codes:
            x.key(code, True)
            time.sleep(half)
            x.key(code, False)
            time.sleep(half)
        typed = time.monotonic()
        # The field holds the burst: as long as before and the burst, with
        # the burst in it.
        complete = None
        while time.monotonic() - typed < 120:
            now = text_of(field)
            if len(now) >= len(before) + len(letters):
                complete = time.monotonic()
                break
            time.sleep(0.02)
        whole = text_of(field)
        in_order = len(whole) == len(before) + len(letters) and letters in whole
        time.sleep(1)  # Orca's last lines
        received, work_ms = key_events(orca.text(offset))
        gaps = [1000 * (b - a) for a, b in zip(received, received[1:])]
        return {"typing": typed - started, "complete": None if complete is None else complete - typed,
                "in_order": in_order, "events": len(received),
                "gap": statistics.median(gaps) if gaps else None,
                "work": statistics.median(work_ms) if work_ms else None}
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


def screen_reader_bursts(args):
    if not os.environ.get("VESK_KEY_LATENCY_SESSION"):
        # A private session bus of its own (the accessibility bus launcher
        # and Orca find each other through it), whose daemon's notes go to
        # a file rather than among the results.
        errors = os.dup(2)
        os.set_inheritable(errors, True)
        notes = os.open(os.path.join(tempfile.gettempdir(), "key_latency-bus-%d.log" % os.getuid()),
                        os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.dup2(notes, 2)
        os.execvp("dbus-run-session", ["dbus-run-session", "--", "env", "VESK_KEY_LATENCY_SESSION=%d" % errors,
                                       "/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:])
    os.dup2(int(os.environ["VESK_KEY_LATENCY_SESSION"]), 2)
    program = args.gallery if args.subject == "gallery" else args.game
    if not os.access(program, os.X_OK):
        print("key_latency: no %s at %s" % (args.subject, program), file=sys.stderr)
        return 2
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        gi.require_version("Gtk", "3.0")
    except (ImportError, ValueError) as error:
        print("key_latency: no GObject bindings with GTK 3 (%s)" % error, file=sys.stderr)
        return 2
    # Orca runs once per user: other runs (a test's, another checkout's)
    # take turns through this lock.
    lock = open(ORCA_LOCK, "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    xvfb, display = start_xvfb(noreset=True)
    orca = None
    results = {args.subject: [], "gtk": []}
    try:
        with tempfile.TemporaryDirectory() as work:
            os.environ["DISPLAY"] = display
            orca = Orca(work)
            env = dict(orca.env, DISPLAY=display, TMPDIR=work)
            x = Display(display)
            for run in range(args.runs):
                order = [args.subject, "gtk"] if run % 2 == 0 else ["gtk", args.subject]
                for subject in order:
                    result = burst_once(args, subject, orca, x, work, env)
                    results[subject].append(result)
                    print("run %d, %s: complete %s after the typing ended (typed in %.2f s), %s, Orca heard %d key "
                          "events, %s apart, its own work on each %s" % (
                              run + 1, subject, "never" if result["complete"] is None else "%.2f s" % result["complete"],
                              result["typing"], "complete and in order" if result["in_order"] else "NOT as typed",
                              result["events"], "-" if result["gap"] is None else "%.1f ms" % result["gap"],
                              "-" if result["work"] is None else "%.2f ms" % result["work"]), flush=True)
    finally:
        if orca:
            orca.stop()
        xvfb.terminate()
        xvfb.wait()
    names = {"gallery": "the gallery's Name entry", "game": "the game's Bench editor", "gtk": "a GTK 3 entry"}
    print("%d letters typed %.0f ms apart, Orca on a private bus, %d runs each (medians):" % (
        args.chars, args.delay, args.runs))
    for subject in (args.subject, "gtk"):
        runs = results[subject]
        done = [r["complete"] for r in runs if r["complete"] is not None]
        gaps = [r["gap"] for r in runs if r["gap"] is not None]
        work = [r["work"] for r in runs if r["work"] is not None]
        print("  %-26s complete %s after the typing ended (%s); key events %s apart at Orca; Orca's work per key "
              "%s; %s" % (
                  names[subject], "%.2f s" % statistics.median(done) if done else "never",
                  ", ".join("%.2f" % d for d in done), "%.1f ms" % statistics.median(gaps) if gaps else "-",
                  "%.2f ms" % statistics.median(work) if work else "-",
                  "every run complete and in order" if all(r["in_order"] for r in runs) else "NOT ALL AS TYPED"))
    return 0 if all(r["in_order"] for rs in results.values() for r in rs) else 1


if __name__ == "__main__":
    sys.exit(main())
