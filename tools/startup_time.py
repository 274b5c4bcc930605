#!/usr/bin/env python3
"""Start-up time: from starting the game to its window, the Splash and the Title.

Usage: tools/startup_time.py [--game GAME] [--runs N] [--cpus LIST]

Starts a private Xvfb (1920x1080, white root window, no window manager) and
the game N times (default 5) as a player's run in a fresh user folder (the
classic look), under `taskset -c LIST` (default 0,1: two cores, as a small
machine has). Polling the server's framebuffer every 2 ms, it times from the
start of the process to:
  window   the window is on the screen (its black background replaces the
           white root);
  splash   the Splash's mark shows (its first pixels, a frame or two after the
           Splash's first frame, which is plain black);
  title    the Title shows, in a second run where Return is pressed as soon
           as the window is on the screen (the Splash skipped: what a player
           waits for);
  title, left alone  the Title shows after the Splash's own 4.8 s.
Prints each run and the median of each; the load average before and after,
since a busy machine stretches every figure.

Needs libX11 and libXtst (through tools/xtest_keys.py); no Python packages.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from xtest_keys import Display  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
# The mark's logo grows from the top middle of this box.
MARK_BOX = (WIDTH // 2 - 60, HEIGHT // 2 - 200, 120, 140)
# An empty part of the Title's desktop, black on the Splash's console.
TITLE_POINT = (200, 300)


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                             "-nolisten", "tcp", "-noreset", "-wr"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


def pixels(x, box):
    data, stride = x.grab(*box)
    return [data[y * stride + 4 * i:y * stride + 4 * i + 3] for y in range(box[3]) for i in range(box[2])]


def is_black(p):
    return max(p) < 16


def one_run(args, display, x, skip):
    """Times of (window, splash, title) in seconds from the start; None for what never came."""
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "data")
        os.makedirs(os.path.join(data, "TavrinVesk Demo"))
        os.makedirs(os.path.join(work, "tmp"))
        with open(os.path.join(data, "TavrinVesk Demo", "settings.json"), "w") as f:
            json.dump({"settings_version": 3, "look": "classic"}, f)
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data, TMPDIR=os.path.join(work, "tmp"))
        command = ["taskset", "-c", args.cpus, args.game, "--windowed"] if args.cpus else [args.game, "--windowed"]
        start = time.perf_counter()
        game = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = splash = title = None
        enter = x.keycode("Return")
        try:
            while time.perf_counter() - start < 15 and game.poll() is None:
                now = time.perf_counter() - start
                corner = pixels(x, (TITLE_POINT[0], TITLE_POINT[1], 1, 1))[0]
                if window is None and max(corner) < 250:
                    window = now
                    if skip:
                        x.key(enter, True)
                        x.key(enter, False)
                if not skip and window is not None and splash is None and \
                        not all(is_black(p) for p in pixels(x, MARK_BOX)):
                    splash = now
                if window is not None and title is None and not is_black(corner) and max(corner) < 250:
                    title = now
                    break
                time.sleep(0.002)
        finally:
            game.terminate()
            game.wait()
        return window, splash, title


def show(value):
    return "   -  " if value is None else f"{value:6.3f}"


def main():
    parser = argparse.ArgumentParser(description="Times the game's start to its window, the Splash and the Title.")
    parser.add_argument("--game", default=os.path.join(HERE, "..", "build", "rel", "game", "shell", "tavrin-vesk"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpus", default="0,1", help="cores for taskset; empty for no pinning")
    args = parser.parse_args()
    if not os.access(args.game, os.X_OK):
        print("startup_time: no game at " + args.game, file=sys.stderr)
        return 2
    load_before = os.getloadavg()[0]
    xvfb, display = start_xvfb()
    results = {"window": [], "splash": [], "title": [], "alone": []}
    try:
        x = Display(display)
        print("run  window  splash   title  (s from start; title with Return pressed at once)  title, left alone")
        for run in range(args.runs):
            window, splash, alone = one_run(args, display, x, skip=False)
            _, _, title = one_run(args, display, x, skip=True)
            for key, value in (("window", window), ("splash", splash), ("title", title), ("alone", alone)):
                if value is not None:
                    results[key].append(value)
            print(f"{run + 1:3d}  {show(window)}  {show(splash)}  {show(title)}  {show(alone):>52}")
    finally:
        xvfb.terminate()
        xvfb.wait()
    medians = {key: (statistics.median(v) if v else None) for key, v in results.items()}
    print(f"median {show(medians['window'])}  {show(medians['splash'])}  {show(medians['title'])}  "
          f"{show(medians['alone']):>50}")
    print(f"cores: {args.cpus or 'all'}; load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after "
          f"({os.cpu_count()} cores)")
    missing = [key for key, v in results.items() if len(v) < args.runs]
    if missing:
        print("startup_time: not seen in every run: " + ", ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
