"""Drives a program with XTest keys while Orca listens, and checks what Orca
would say: the SPEECH OUTPUT lines of its debug file.

Usage: screen_reader.py DEBUG_FILE gallery|game|dock|dock_closing [PID [SECONDS]]
  Waits for each step's utterances (in order, each a piece of one utterance
  after the step's key, or with "re:" a pattern found in one) and prints one
  "FAIL:" line per step that did not come; exits 1 after any. Prints every
  utterance heard, for the log. A key "A+B" is a chord: A held while B is
  pressed. Before the program starts, the reader of the debug file is
  checked on a table of the forms Orca writes. With PID (the program's
  process), the steps left when it has ended fail at once; with SECONDS,
  those left when that time is up: either way the case ends with what was
  heard, before the test's own time runs out.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import xtest_keys  # noqa: E402

# One utterance in Orca's debug file: "SPEECH OUTPUT: '" and the text (which
# may hold quotes and line breaks), a closing quote, then what Orca adds: a
# voice name, the voice's settings ({...}, a list [...] that may run over
# several lines, None) or nothing.
SPEECH_START = re.compile(r"SPEECH OUTPUT: '")
SPEECH_WHOLE = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)? ?(?:\{.*\}|\[.*\]|None)?\s*\Z", re.DOTALL)
# A line of its own in the debug file (Orca's timestamped lines).
RECORD_START = re.compile(r"\d\d:\d\d:\d\d\.\d+ - ")
# Lines an utterance may run over before it is taken as it stands.
LONGEST_UTTERANCE = 50

# The time Orca tells (Insert+T).
TIME = r"re:\b\d{1,2}:\d\d"

# (keys to press, utterances that must follow, in order). Key echo speaks
# each key's name, so the expected pieces are taken from whole lines.
GALLERY = [
    ([], ["Gallery frame.", "Name entry."]),
    # A context menu is heard as it opens, before a row is chosen; on the
    # empty field its rows are unavailable.
    (["Shift_L+F10"], ["re:^Menu menu"]),
    (["Escape"], ["Name entry."]),
    (["h", "i"], ["h ", "i "]),
    # Orca's commands are its own: Insert+T tells the time and types nothing
    # (where am I, on the keypad's Enter, reads the entry's text: "hi").
    (["Insert+t"], [TIME]),
    (["KP_Enter"], ["Name entry hi."]),
    (["Tab"], ["Notes text."]),
    (["Tab"], ["Count 3 spin button."]),
    # Return types a number into the field's own entry; one beyond the
    # range is said as the end it was taken to.
    (["Return"], ["Count entry"]),
    (["5", "0", "0", "Return"], ["99.00, the highest allowed", "Count 99 spin button."]),
    # The start time is said as a timecode, a change with the part it
    # changed first.
    (["Tab"], ["Start time 00:00:00:00 spin button."]),
    (["Up"], ["frames 1, 00:00:00:01"]),
    (["Control_L+Up"], ["seconds 1, 00:00:01:01"]),
    (["Tab"], ["Red combo box."]),
    (["Down"], ["Green."]),
    (["Tab"], ["Level slider 0."]),
    (["Right"], ["5"]),
    (["Tab"], ["Loop check box not checked."]),
    (["space"], ["checked"]),
    # A radio group is one Tab stop, its checked button; the arrows check
    # the next button and the previous one, each heard checked.
    (["Tab"], ["Channels panel.", "Mono.", "re:^selected radio button"]),
    (["Right"], ["Stereo.", "re:^selected radio button"]),
    (["Left"], ["Mono.", "re:^selected radio button"]),
    (["Tab"], ["Period panel.", "Day.", "selected radio button"]),
    (["Tab"], ["Files.", "List with 4 items."]),
    (["Down"], ["Name: intro.wav."]),
    # Where am I counts the rows alone (the list's scroll bar is no row).
    (["KP_Enter"], ["re:1 of 4"]),
    (["Down"], ["Name: verse.wav."]),
    # The list's own keys scroll it: Tab goes on to the tree.
    (["Tab"], ["Library tree", "Music.", "collapsed."]),
    (["Down"], ["Voice.", "collapsed."]),
    (["Right"], ["expanded"]),
    (["Down"], ["Memos.", "tree level 2."]),
    # Delete on an unsaved document asks first; Escape keeps it.
    (["Tab", "Right"], ["verse.wav"]),
    (["Delete"], ["Close verse.wav without saving? dialog Its unsaved changes are lost.", "Keep push button."]),
    (["Escape"], ["verse.wav"]),
    # F6 takes the keyboard into the dock's group, Ctrl+Tab to its next tab.
    (["F6"], ["Notes dock", "Editor notes"]),
    (["Control_L+Tab"], ["Console notes"]),
    # From the panel's text field (Shift+F10 is the field's own menu),
    # Ctrl+Shift+F10 opens the tab's menu; Escape gives the field back.
    (["Control_L+Shift_L+F10"], ["re:^Menu menu"]),
    (["Down"], ["Float Panel"]),
    (["Escape"], ["Console notes"]),
    (["F10"], ["Menu bar menu bar."]),
    (["Down"], ["File menu", "New Ctrl+N."]),
    # The next menu of the bar is another menu: its name comes first.
    (["Right"], ["Help menu", "About."]),
    (["Left"], ["File menu", "New Ctrl+N."]),
    (["Down"], ["Open Ctrl+O."]),
    (["Down"], ["Recent collapsed."]),
    (["Right"], ["notes.txt."]),
    (["Down"], ["todo.txt."]),
    (["Left"], ["Recent collapsed."]),
    (["Down"], ["Delete ticket Del."]),
    (["Return"], ["Delete the ticket? dialog Its firmware is lost.", "Keep push button."]),
    # Where am I in the confirmation: Orca speaks, and the dialog stays open
    # (Enter would confirm it): Tab still moves among its buttons.
    (["KP_Enter"], ["Keep push button"]),
    (["Tab"], ["Delete push button."]),
    (["Escape"], ["Gallery frame."]),
    # The about dialog: its title and description, then its buttons.
    (["F10", "Down"], ["File menu", "New Ctrl+N."]),
    (["Right"], ["Help menu", "About."]),
    (["Return"], ["Gallery dialog One window of each control the toolkit offers."]),
    (["Escape"], ["Gallery frame."]),
    # The keyboard shortcuts: Down and Up read them row by row, the
    # sections' titles and each key with what it does.
    (["Tab"] * 4, ["Keyboard shortcuts push button."]),
    (["Return"], ["Keyboard Shortcuts dialog."]),
    (["Down"], ["File."]),
    (["Down", "Down"], ["Ctrl+N: New.", "Ctrl+O: Open."]),
    (["Up"], ["Ctrl+N: New."]),
    (["Escape"], ["Keyboard shortcuts push button."]),
    # The shortcut dialog: its title, what to do and the current key, then
    # the key taken, said as the dialog closes (and shown when it opens
    # again).
    (["Tab"] * 4, ["Set shortcut push button."]),
    (["Return"], ["Shortcut for Play dialog Press the new key combination. Esc cancels. Current: Space"]),
    (["Control_L+k"], ["Shortcut for Play: Ctrl+K", "Set shortcut push button."]),
    (["Return"], ["Shortcut for Play dialog Press the new key combination. Esc cancels. Current: Ctrl+K"]),
    (["Escape"], ["Set shortcut push button."]),
    # The tag dialog's field has a name.
    (["Shift_L+Tab"] * 3, ["Tags push button."]),
    (["Return"], ["Add a tag entry"]),
    # A tag added is said as it joins the chips.
    (["m", "i", "x", "Return"], ["mix added"]),
    # Tab takes the keys to the chips, the arrows among them; Enter acts as
    # a click and is said; Tab goes back to the field.
    (["Tab"], ["Remove draft push button."]),
    (["Right"], ["Remove mix push button."]),
    (["Return"], ["mix removed"]),
    (["Tab"], ["Add a tag entry"]),
    (["Escape"], ["Tags push button."]),
    # Tab goes round the window without the menu bar (Alt and F10 reach it).
    (["Tab"] * 5, ["Tint slider"]),
    # The picker's number is its brightness; the hue and the saturation are
    # said as they move (white: no saturation to take away).
    (["Control_L+Right"], ["Hue 2 degrees"]),
    (["Left"], ["Saturation 0 percent"]),
    (["Tab"] * 2, ["Hex color entry", "Eyedropper push button."]),
    # The colour tags are a Tab stop of their own: the arrows apply the next.
    (["Tab"], ["Red."]),
    (["Right"], ["Orange."]),
    (["Tab"], ["Name entry"]),
]

# The game as a player starts it: the Title, the Board ("b", Return past the
# shift's notice) and the first ticket's Bench (Return), whose editor is
# spoken with its name and role as it takes focus; a line typed (each key
# echoed), Orca's time and where am I commands (nothing typed: the second
# line stays "halt"), and the caret's moves with the arrows (the line, the
# character).
GAME = [
    ([], ["Tavrin Vesk Demo frame."]),
    (["pause:8", "b", "pause:2", "Return", "pause:2", "Return"], ["Code editor document text."]),
    (["n", "o", "p"], ["n ", "o ", "p "]),
    (["Return", "h", "a", "l", "t"], ["h ", "a ", "l ", "t "]),
    (["Insert+t"], [TIME]),
    (["KP_Enter"], ["Code editor document text."]),
    (["Up"], ["nop"]),
    (["Down"], [r"re:^halt$"]),
    (["Home"], ["h"]),
    (["Right"], ["a"]),
    # A selection to the end is spoken once: the selected text and
    # "selected", or (when Orca takes it as its own selection command, as it
    # does in GTK) "document selected from cursor position".
    (["Control_L+Home", "Shift_L+Control_L+End"], ["selected"]),
]


def utterances(lines, final=False):
    """The utterances of whole lines of the debug file, and how many lines
    they used up: an utterance whose end is not written yet is left for the
    next read (unless final)."""
    heard = []
    at = 0
    while at < len(lines):
        start = SPEECH_START.search(lines[at])
        if not start:
            at += 1
            continue
        text = lines[at][start.start():]
        end = at + 1
        whole = SPEECH_WHOLE.match(text)
        while not whole:
            if end >= len(lines):
                if not final and end - at < LONGEST_UTTERANCE:
                    return heard, at
                break
            if RECORD_START.match(lines[end]) or end - at >= LONGEST_UTTERANCE:
                break
            text += "\n" + lines[end]
            end += 1
            whole = SPEECH_WHOLE.match(text)
        if whole:
            heard.append(whole.group(1))
        else:
            # Taken as it stands: up to its last quote.
            body = text[start.end() - start.start():]
            heard.append(body[:body.rfind("'")] if "'" in body else body)
        at = end
    return heard, at


# (debug file lines, utterances read from them) in the forms Orca writes.
READER_CASES = [
    (["12:00:00.000001 - SPEECH OUTPUT: 'Gallery frame.'{'established': False}"], ["Gallery frame."]),
    (["SPEECH OUTPUT: 'h ' {'established': False}"], ["h "]),
    (["SPEECH OUTPUT: 'T' voice=uppercase{'average-pitch': 7.0}"], ["T"]),
    (["SPEECH OUTPUT: 'Delete push button.'[{", "'established': False}]"], ["Delete push button."]),
    (["SPEECH OUTPUT: 'first line", "it's the second'{'established': False}", "other"],
     ["first line\nit's the second"]),
    (["SPEECH OUTPUT: 'It's here' None", "SPEECH OUTPUT: 'plain'"], ["It's here", "plain"]),
    (["SPEECH OUTPUT: 'cut off", "12:00:01.000002 - next record"], ["cut off"]),
]


def check_reader():
    """FAIL lines for the cases the reader gets wrong; their count."""
    failures = 0
    for lines, expected in READER_CASES:
        heard, used = utterances(lines)
        if heard != expected or used != len(lines):
            failures += 1
            print("FAIL: the reader made %r (%d lines) of %r" % (heard, used, lines))
    # An utterance not written whole yet waits for the rest.
    if utterances(["x", "SPEECH OUTPUT: 'half"]) != ([], 1):
        failures += 1
        print("FAIL: the reader took an utterance before its end was written")
    return failures


# The dock demo from the keyboard alone: F6 enters the first group and goes
# on to the next, Ctrl+Tab and Ctrl+Page_Down select the next tab of the
# group, Shift+F10 opens the focused panel's tab menu; each panel and menu
# row is heard as it takes the focus.
DOCK = [
    ([], ["Dock demo frame."]),
    (["F6"], ["Editor"]),
    (["Control_L+Tab"], ["Registers"]),
    (["F6"], ["Console"]),
    (["Control_L+Page_Down"], ["Scope"]),
    (["Shift_L+F6"], ["Registers"]),
    # The tab menu opens with no row chosen, as a context menu does: Down
    # takes the first.
    (["Shift_L+F10", "Down"], ["Float Panel"]),
    (["Down"], ["Maximize Panel"]),
    (["Escape"], ["Registers"]),
    # Floated into a window of its own, the panel keeps the keys: F6 goes on
    # to the main window's first group, Shift+F6 comes back, and the tab
    # menu's first row docks it again, the keyboard following it. Crossing
    # back, Orca names the main window, at times without its role.
    (["Shift_L+F10", "Down", "Return"], ["Registers frame.", "Registers panel."]),
    (["F6"], ["Dock demo", "Editor panel."]),
    (["Shift_L+F6"], ["Registers", "Registers panel."]),
    (["Shift_L+F10", "Down"], ["Dock Panel"]),
    (["Return"], ["Dock demo", "Registers panel."]),
]


# The dock demo under a window manager: a panel floated into a window of its
# own, then that window closed with Alt+F4 (the window manager's close). The
# panel closes with it (its instance kept for opening again); that is said,
# and the keyboard lands in the main window, on the active panel of its
# first group (the floated panel had the main window's focus).
DOCK_CLOSING = [
    ([], ["Dock demo frame."]),
    (["F6"], ["Editor"]),
    (["Control_L+Tab"], ["Registers"]),
    (["Shift_L+F10", "Down", "Return"], ["Registers frame.", "Registers panel."]),
    (["Alt_L+F4"], ["Registers closed", "Dock demo frame.", "Editor panel."]),
]


def matches(piece, utterance):
    if piece.startswith("re:"):
        return re.search(piece[3:], utterance) is not None
    return piece in utterance


class Speech:
    def __init__(self, path):
        self.path = path
        self.heard = []
        self.offset = 0
        self.lines = []  # whole lines read, from the first not yet used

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
        self.lines += data[:end + 1].split("\n")[:-1]
        heard, used = utterances(self.lines)
        del self.lines[:used]
        for utterance in heard:
            self.heard.append(utterance)
            print("heard: " + utterance, flush=True)

    def wait(self, start, expected, seconds):
        """Waits until the expected utterances come in order after index
        `start`; returns the index after the last one, or None."""
        deadline = time.monotonic() + seconds
        while True:
            self.read()
            at = start
            found = True
            for piece in expected:
                while at < len(self.heard) and not matches(piece, self.heard[at]):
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


def running(pid):
    """Whether the process is there and not ended (a child that has ended
    stays a zombie until its parent waits for it)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def main():
    path, mode = sys.argv[1], sys.argv[2]
    program = int(sys.argv[3]) if len(sys.argv) > 3 else None
    deadline = time.monotonic() + float(sys.argv[4]) if len(sys.argv) > 4 else None
    steps = {"gallery": GALLERY, "game": GAME, "dock": DOCK, "dock_closing": DOCK_CLOSING}[mode]
    speech = Speech(path)
    display = xtest_keys.Display(os.environ.get("DISPLAY", ""))
    failures = check_reader()
    at = 0
    for number, (keys, expected) in enumerate(steps):
        ended = "the program ended" if program is not None and not running(program) else None
        if ended is None and deadline is not None and time.monotonic() > deadline:
            ended = "the case's time was up"
        if ended:
            print("FAIL: %s before step %d of %d, %s (last heard: %r)"
                  % (ended, number + 1, len(steps), keys, speech.heard[-5:]))
            failures += 1
            break
        mark = len(speech.heard)
        speech.read()
        mark = len(speech.heard)
        for name in keys:
            if name.startswith("pause:"):
                time.sleep(float(name[6:]))
                continue
            codes = [display.keycode(part) for part in name.split("+")]
            for code in codes:
                display.key(code, True)
            for code in reversed(codes):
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
