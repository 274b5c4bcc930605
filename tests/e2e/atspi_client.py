"""A screen reader's view of the program on the accessibility bus (pyatspi).

Usage: atspi_client.py game APP MISSION_FILE
         finds the application, walks to the code editor (a text role), reads
         its text (ending with the mission's starter firmware), its extents
         (inside the window, whose extents are the 1440x900 client area of
         the X window) and its focused state; prints the time of a walk over
         the whole tree; then the text calls: characters, words, sentences
         and lines at an offset, character and range extents (a range far
         past the end answers the whole text's rectangle), and units the
         interface does not define refused with an error while the game
         runs on
       atspi_client.py controls APP
         clicks the "Count" button through its action, sets the "Level"
         slider through its value (the labels the window draws follow) and
         moves the focus to the slider; checks the events each change sends
         at once (the window's activation, focus, value, name, text and
         caret) and that the answers are those of the moment; the Right
         key moves the slider to 80
Prints one "FAIL:" line per failed check and exits 1 after any.
"""
import json
import math
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

failures = 0


def fail(text):
    global failures
    failures += 1
    print("FAIL: " + text)


def wait_for(what, seconds=8.0):
    deadline = time.monotonic() + seconds
    while True:
        found = what()
        if found or time.monotonic() > deadline:
            return found
        # Events are delivered while the loop turns.
        context = GLib.MainContext.default()
        end = time.monotonic() + 0.1
        while time.monotonic() < end:
            if not context.iteration(False):
                time.sleep(0.01)


class Events:
    """The events of the listed types the application sends, as
    (type, source name, detail1, any_data) tuples."""

    TYPES = ["window:activate", "object:state-changed:focused", "object:state-changed:active",
             "object:property-change:accessible-value", "object:property-change:accessible-name",
             "object:text-changed:insert", "object:text-caret-moved"]

    def __init__(self, app_name):
        self.app_name = app_name
        self.seen = []
        pyatspi.Registry.registerEventListener(self.note, *self.TYPES)

    def note(self, event):
        try:
            if event.host_application.name != self.app_name:
                return
            self.seen.append((event.type, event.source.name, event.detail1, event.any_data))
        except Exception:
            pass

    def has(self, kind, name, detail1=None, data=None):
        return wait_for(lambda: any(t.startswith(kind) and n == name and (detail1 is None or d == detail1) and
                                    (data is None or a == data) for (t, n, d, a) in self.seen), 5.0)


def find_app(name):
    def look():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        return None
    return wait_for(look, 20.0)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, test):
    for node in walk(root):
        if test(node):
            return node
    return None


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def x_window_geometry(title):
    report = subprocess.run(["xwininfo", "-name", title], capture_output=True, text=True).stdout
    def field(label):
        match = re.search(label + r":\s+(-?\d+)", report)
        return int(match.group(1)) if match else None
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def check_bad_input(app, text_node):
    if app.getChildAtIndex(app.childCount + 5) is not None:
        fail("a child index past the count answered a child")
    text = text_node.queryText()
    count = text.characterCount
    for start, end in ((-5, 3), (count + 10, count + 20), (5, 2)):
        if text.getText(start, end) != "":
            fail("getText(%d, %d) answered text" % (start, end))
    if text.getCharacterAtOffset(count + 100) != 0:
        fail("a character past the text answered one")
    if text.characterCount != count:
        fail("the bad requests changed the text")


def raw_text_call(node, method, args, signature):
    """Sends a text call with arguments pyatspi would not pass; returns the
    answer or the D-Bus error's name."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), 0, -1, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        return bus.call_sync(node.app.bus_name, node.path, "org.a11y.atspi.Text", method,
                             GLib.Variant(signature, args), None, 0, 10000, None).unpack()
    except GLib.Error as error:
        return Gio.DBusError.get_remote_error(error)


def check_text_calls(editor):
    text = editor.queryText()
    full = text.getText(0, -1)
    # The first word of the editor's text, its line and its sentence.
    match = re.search(r"[A-Za-z_][A-Za-z0-9_]*", full)
    if not match:
        return fail("no word in the editor's text %r" % full[:80])
    at = match.start() + 1
    line_start = full.rfind("\n", 0, at) + 1
    line_end = full.find("\n", at)
    line = full[line_start:] if line_end < 0 else full[line_start:line_end + 1]
    expected = {
        pyatspi.TEXT_BOUNDARY_CHAR: (full[at], at, at + 1),
        pyatspi.TEXT_BOUNDARY_WORD_START: None,  # the word and the blanks after it
        pyatspi.TEXT_BOUNDARY_LINE_START: (line, line_start, line_start + len(line)),
    }
    for boundary, answer in expected.items():
        got = tuple(text.getTextAtOffset(at, boundary))
        if boundary == pyatspi.TEXT_BOUNDARY_WORD_START:
            if not got[0].startswith(match.group(0)) or got[1] != match.start() or got[0].strip() != match.group(0):
                fail("the word at %d is %r, expected %r" % (at, got, match.group(0)))
        elif got != answer:
            fail("getTextAtOffset(%d, %s) answered %r, expected %r" % (at, boundary, got, answer))
    sentence = text.getTextAtOffset(at, pyatspi.TEXT_BOUNDARY_SENTENCE_START)
    if not (sentence[1] <= at < sentence[2]) or sentence[0] != full[sentence[1]:sentence[2]]:
        fail("the sentence at %d is %r" % (at, tuple(sentence)))
    word = text.getStringAtOffset(at, pyatspi.TEXT_GRANULARITY_WORD)
    if word[0].strip() != match.group(0):
        fail("getStringAtOffset(%d, word) answered %r" % (at, tuple(word)))
    # Extents: real rectangles inside the editor, the next character to the
    # right, a range far past the end clamped to the text.
    ex, ey, ew, eh = extents(editor)
    cx, cy, cw, ch = text.getCharacterExtents(at, pyatspi.DESKTOP_COORDS)
    nx = text.getCharacterExtents(at + 1, pyatspi.DESKTOP_COORDS)[0]
    if not (cw > 0 and ch > 0 and ex <= cx and cx + cw <= ex + ew and ey <= cy and cy + ch <= ey + eh and nx > cx):
        fail("character extents %r (next at x %d) are not inside the editor %r" % ((cx, cy, cw, ch), nx,
                                                                                  (ex, ey, ew, eh)))
    whole = tuple(text.getRangeExtents(0, text.characterCount, pyatspi.DESKTOP_COORDS))
    huge = tuple(text.getRangeExtents(0, 2 ** 31 - 1, pyatspi.DESKTOP_COORDS))
    if huge != whole or whole[2] <= 0:
        fail("the range to 2^31-1 has extents %r, the whole text %r" % (huge, whole))
    # Units the interface does not define: an error, and the game answers on.
    for method, unit in (("GetStringAtOffset", 5), ("GetStringAtOffset", 99), ("GetTextAtOffset", 7)):
        answer = raw_text_call(editor, method, (at, unit), "(iu)")
        if answer != "org.freedesktop.DBus.Error.InvalidArgs":
            fail("%s with unit %d answered %r, not an invalid-arguments error" % (method, unit, answer))
    if text.getText(0, -1) != full:
        fail("the editor does not answer after the refused calls")


def game(app_name, starter_file, size):
    app = find_app(app_name)
    if app is None:
        return fail("no application named %r on the bus" % app_name)
    frame = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_FRAME))
    if frame is None:
        return fail("the application lists no window")
    with open(starter_file, encoding="utf-8") as f:
        starter = json.load(f)["starter"]
    editor = wait_for(lambda: find(frame, lambda n: n.getRole() in (pyatspi.ROLE_DOCUMENT_TEXT, pyatspi.ROLE_TEXT)))
    if editor is None:
        return fail("no text role under the window")
    # The slot holds no saved firmware: the editor shows the mission's starter.
    text = lambda: editor.queryText().getText(0, -1)
    if not starter or not wait_for(lambda: text().endswith(starter)):
        fail("the editor's text %r does not end with the starter firmware %r" % (text()[-200:], starter))
    # The window's element covers the client area of the X window: the
    # requested size, inside the X window's geometry.
    window = x_window_geometry(app_name)
    def client_area():
        x, y, w, h = extents(frame)
        return (w, h) == size and x >= window[0] and y >= window[1] and \
            x + w <= window[0] + window[2] and y + h <= window[1] + window[3]
    if not wait_for(client_area):
        fail("the window's extents %r are not a %r client area of the X window %r" % (extents(frame), size, window))
    fx, fy, fw, fh = extents(frame)
    def inside():
        x, y, w, h = extents(editor)
        return w > 0 and h > 0 and x >= fx and y >= fy and x + w <= fx + fw and y + h <= fy + fh
    # The Bench places the editor on its first layout.
    if not wait_for(inside):
        fail("the editor's extents %r are not inside the window %r" % (extents(editor), window))
    if not wait_for(lambda: editor.getState().contains(pyatspi.STATE_FOCUSED)):
        fail("the editor is not focused")
    check_bad_input(app, editor)
    check_text_calls(editor)
    started = time.perf_counter()
    nodes = 0
    for node in walk(app):
        node.name, node.getRole()
        if node is not app:
            extents(node)
        nodes += 1
    print("bench: walked %d nodes (name, role, bounds) in %.1f ms" % (nodes, (time.perf_counter() - started) * 1000))


def labelled(app, text):
    return find(app, lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == text)


def type_keys(*names):
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
    import xtest_keys
    display = xtest_keys.Display(os.environ.get("DISPLAY", ""))
    for name in names:
        code = display.keycode(name)
        display.key(code, True)
        display.key(code, False)
        time.sleep(0.2)


def controls(app_name):
    events = Events(app_name)
    app = find_app(app_name)
    if app is None:
        return fail("no application named %r on the bus" % app_name)
    frame = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_FRAME))
    if frame is None or not wait_for(lambda: frame.getState().contains(pyatspi.STATE_ACTIVE)):
        fail("the window with the keyboard is not active")
    button = wait_for(lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Count"))
    slider = find(app, lambda n: n.getRole() == pyatspi.ROLE_SLIDER)
    if button is None or slider is None:
        return fail("button %r, slider %r" % (button, slider))
    if find(app, lambda n: n.name == "File") is None:
        fail("the menu bar's File title is not on the bus")
    action = button.queryAction()
    if action.nActions != 1 or action.getName(0) != "click":
        fail("the button's actions: %d, first %r" % (action.nActions, action.getName(0)))
    if not button.getState().contains(pyatspi.STATE_FOCUSED):
        fail("the button is not focused")
    action.doAction(0)
    if not wait_for(lambda: labelled(app, "Clicks: 1")):
        fail("the click did not reach the window's label")
    value = slider.queryValue()
    if (value.minimumValue, value.maximumValue) != (0, 100):
        fail("the slider's range is %r..%r" % (value.minimumValue, value.maximumValue))
    value.currentValue = 75
    if not wait_for(lambda: labelled(app, "Value: 75")):
        fail("the slider's value did not reach the window's label")
    # The label answers its text of the moment.
    if find(app, lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == "Value: 0") is not None:
        fail("a label still answers its old text")
    for bad in (math.nan, math.inf):
        value.currentValue = bad
    if value.currentValue != 75:
        fail("a non-finite value changed the slider to %r" % value.currentValue)
    # Focus moved through the bus comes back as the window's focus event.
    slider.queryComponent().grabFocus()
    if not wait_for(lambda: slider.getState().contains(pyatspi.STATE_FOCUSED) and
                    not button.getState().contains(pyatspi.STATE_FOCUSED)):
        fail("the focus did not move from the button to the slider")
    if not events.has("object:state-changed:focused", "Level", 1):
        fail("no focus event for the slider")
    # A value changed on the keyboard is sent as it changes.
    type_keys("Right")
    if not events.has("object:property-change:accessible-value", "Level"):
        fail("no value event for the slider moved by a key")
    # Typing into the text box sends the text and the caret as they change.
    note = find(app, lambda n: n.getRole() == pyatspi.ROLE_ENTRY and n.name == "Note")
    if note is None:
        return fail("no text box named Note")
    note.queryComponent().grabFocus()
    if not events.has("object:state-changed:focused", "Note", 1):
        fail("no focus event for the text box")
    type_keys("h", "i")
    if not events.has("object:text-changed:insert", "Note", 0, "h") or \
       not events.has("object:text-changed:insert", "Note", 1, "i"):
        fail("no text insertions for the typed characters: %r" % [e for e in events.seen if "text" in e[0]])
    if not events.has("object:text-caret-moved", "Note", 2):
        fail("no caret event after the typed characters")

    # Indices past the count do nothing (the program reports one click).
    action.doAction(7)
    action.doAction(-1)


def main():
    mode = sys.argv[1]
    if mode == "game":
        game(sys.argv[2], sys.argv[3], (1440, 900))
    elif mode == "controls":
        controls(sys.argv[2])
    else:
        fail("unknown mode " + mode)
    sys.exit(1 if failures else 0)


main()
