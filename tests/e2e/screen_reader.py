"""Drives a program with XTest keys while Orca listens, and checks what Orca
would say: the SPEECH OUTPUT lines of its debug file.

Usage: screen_reader.py DEBUG_FILE gallery|game
  Waits for each step's utterances (in order, each a piece of one line after
  the step's key) and prints one "FAIL:" line per step that did not come;
  exits 1 after any. Prints every utterance heard, for the log.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import xtest_keys  # noqa: E402

SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)' ?\{")

# (keys to press, utterances that must follow, in order). Key echo speaks
# each key's name, so the expected pieces are taken from whole lines.
GALLERY = [
    ([], ["Gallery frame.", "Name entry."]),
    (["h", "i"], ["h ", "i "]),
    (["Tab"], ["Notes text."]),
    (["Tab"], ["Count 3 spin button."]),
    (["Tab"], ["Start time 0 spin button."]),
    (["Tab"], ["Red combo box."]),
    (["Down"], ["Green."]),
    (["Tab"], ["Level slider 0."]),
    (["Right"], ["5"]),
    (["Tab"], ["Loop check box not checked."]),
    (["space"], ["checked"]),
    (["Tab", "Tab", "Tab"], ["Period panel.", "Day.", "selected radio button"]),
    (["Tab"], ["Files.", "List with 4 items."]),
    (["Down"], ["Name: intro.wav."]),
    (["Down"], ["Name: verse.wav."]),
    (["Tab", "Tab"], ["Library tree", "Music.", "collapsed."]),
    (["Down"], ["Voice.", "collapsed."]),
    (["Right"], ["expanded"]),
    (["Down"], ["Memos.", "tree level 2."]),
    (["F10"], ["Menu bar panel."]),
    (["Down"], ["File menu", "New Ctrl+N."]),
    (["Down"], ["Open Ctrl+O."]),
    (["Down"], ["Recent collapsed."]),
    (["Right"], ["notes.txt."]),
    (["Down"], ["todo.txt."]),
    (["Left"], ["Recent collapsed."]),
    (["Down"], ["Delete ticket Del."]),
    (["Return"], ["Delete the ticket? dialog Its firmware is lost.", "Keep push button."]),
    (["Escape"], ["Gallery frame."]),
]

# The game as a player starts it: the Title, the Board ("b", Return past the
# shift's notice) and the first ticket's Bench (Return), whose editor is
# spoken with its name and role as it takes focus; a line typed (each key
# echoed), and the caret's moves with the arrows (the line, the character).
GAME = [
    ([], ["Tavrin Vesk Demo frame."]),
    (["pause:8", "b", "pause:2", "Return", "pause:2", "Return"], ["Code editor document text."]),
    (["n", "o", "p"], ["n ", "o ", "p "]),
    (["Return", "h", "a", "l", "t"], ["h ", "a ", "l ", "t "]),
    (["Up"], ["nop"]),
    (["Home"], ["n"]),
    (["Right"], ["o"]),
]


class Speech:
    def __init__(self, path):
        self.path = path
        self.heard = []
        self.offset = 0

    def read(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return
        # Whole lines only; a line being written is read next time.
        end = data.rfind("\n")
        if end < 0:
            return
        self.offset += len(data[:end + 1].encode("utf-8", errors="replace"))
        for line in data[:end + 1].splitlines():
            match = SPEECH.search(line)
            if match:
                self.heard.append(match.group(1))
                print("heard: " + match.group(1), flush=True)

    def wait(self, start, expected, seconds):
        """Waits until the expected utterances come in order after index
        `start`; returns the index after the last one, or None."""
        deadline = time.monotonic() + seconds
        while True:
            self.read()
            at = start
            found = True
            for piece in expected:
                while at < len(self.heard) and piece not in self.heard[at]:
                    at += 1
                if at >= len(self.heard):
                    found = False
                    break
                at += 1
            if found:
                return at
            if time.monotonic() > deadline:
                return None
            time.sleep(0.1)


def main():
    path, mode = sys.argv[1], sys.argv[2]
    steps = GALLERY if mode == "gallery" else GAME
    speech = Speech(path)
    display = xtest_keys.Display(os.environ.get("DISPLAY", ""))
    failures = 0
    at = 0
    for keys, expected in steps:
        mark = len(speech.heard)
        speech.read()
        mark = len(speech.heard)
        for name in keys:
            if name.startswith("pause:"):
                time.sleep(float(name[6:]))
                continue
            code = display.keycode(name)
            display.key(code, True)
            display.key(code, False)
            time.sleep(0.5)
        # The first step waits for the program to start and Orca to take it in.
        found = speech.wait(mark if keys else at, expected, 20.0 if keys else 60.0)
        if found is None:
            failures += 1
            print("FAIL: after %s Orca did not say %r (heard since: %r)" % (keys, expected, speech.heard[mark:]))
        else:
            at = found
        # Orca presents one step before the next key.
        time.sleep(0.8)
    sys.exit(1 if failures else 0)


main()
