#!/usr/bin/env python3
"""Presses keys on an X display through XTest, for the measuring tools.

Usage: tools/xtest_keys.py [--pause SECONDS] [--unfocus] KEY...
  Presses and releases each key (X key symbol names: b, Return, Down, ...)
  on $DISPLAY, pausing between them (default 1 s). With --unfocus, the keys
  go to the window under the pointer, and then the keyboard focus is taken
  from every window (as when the player turns to another program), so the
  game's window stays inactive.

As a module: Display, which also reads pixels back (XGetImage). Needs
libX11 and libXtst through ctypes; no Python packages.
"""

import argparse
import ctypes
import os
import sys
import time

ZPIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage; the rest is never read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Display:
    def __init__(self, name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + name)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def grab(self, x, y, w, h):
        image = self.x11.XGetImage(self.dpy, self.root, x, y, w, h, ALL_PLANES, ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        stride = image.contents.bytes_per_line
        self.x11.XFree(ctypes.cast(image.contents.data, ctypes.c_void_p))
        self.x11.XFree(ctypes.cast(image, ctypes.c_void_p))
        return data, stride

    def keycode(self, name):
        return self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))

    def focus(self, window):
        # Reverting to none (0), at the current time (0).
        self.x11.XSetInputFocus(self.dpy, window, 0, 0)
        self.x11.XFlush(self.dpy)

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x11.XFlush(self.dpy)



def main():
    parser = argparse.ArgumentParser(description="Presses keys on $DISPLAY through XTest.")
    parser.add_argument("--pause", type=float, default=1.0)
    parser.add_argument("--unfocus", action="store_true")
    parser.add_argument("keys", nargs="*")
    args = parser.parse_args()
    x = Display(os.environ.get("DISPLAY", ""))
    if args.unfocus:
        x.focus(1)  # PointerRoot: the keys go to the window under the pointer
    for name in args.keys:
        code = x.keycode(name)
        if code == 0:
            print("xtest_keys: no key " + name, file=sys.stderr)
            return 2
        x.key(code, True)
        x.key(code, False)
        time.sleep(args.pause)
    if args.unfocus:
        x.focus(0)  # None: no window has the focus
    return 0


if __name__ == "__main__":
    sys.exit(main())
