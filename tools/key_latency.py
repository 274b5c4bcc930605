#!/usr/bin/env python3
"""Key press to screen: how long the game takes to show a key press.

Usage: tools/key_latency.py [--game GAME] [--presses N] [--look classic|modern] [--crt]

Starts a private Xvfb (1920x1080, no window manager) and the game as a
player's run in a fresh user folder (music and sounds off), waits for the
Title, and finds the pixels that the menu's Down key changes. Then it presses
Down and Up in turn, N times (default 40), each after a random pause of
50-350 ms so that presses land anywhere in the run loop's sleep, and times
each press from the XTest key event to the first change of those pixels in
the server's framebuffer (polled every 0.5 ms). Prints the average, median,
90th percentile and worst, and the 60 Hz frame period they are measured
against.

Needs libX11 and libXtst (through tools/xtest_keys.py); no Python packages.
"""

import argparse
import json
import os
import random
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


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


def main():
    parser = argparse.ArgumentParser(description="Times key presses on the Title until the screen shows them.")
    parser.add_argument("--game", default=os.path.join(HERE, "..", "build", "rel", "game", "shell", "tavrin-vesk"))
    parser.add_argument("--presses", type=int, default=40)
    parser.add_argument("--look", choices=["classic", "modern"], default="classic")
    parser.add_argument("--crt", action="store_true")
    args = parser.parse_args()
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


if __name__ == "__main__":
    sys.exit(main())
