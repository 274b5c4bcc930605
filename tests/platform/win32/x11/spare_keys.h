// Keysyms a test needs that the X server's layout lacks, put on spare key
// codes for the test's length.
#pragma once

#include <vector>

#include <X11/Xlib.h>

namespace win32::testing {

// Maps the keysyms to spare key codes (highest first) and takes them off
// again when it goes.
class SpareKeys {
 public:
  SpareKeys(Display* dpy, std::vector<KeySym> syms) : dpy_(dpy) {
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(dpy_, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    for (int code = hi; code >= lo && codes_.size() < syms.size(); --code) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(code - lo) * per + i] == NoSymbol;
      if (!empty) continue;
      KeySym sym = syms[codes_.size()];
      XChangeKeyboardMapping(dpy_, code, 1, &sym, 1);
      codes_.push_back(static_cast<KeyCode>(code));
    }
    XFree(map);
    XSync(dpy_, False);
  }
  ~SpareKeys() {
    KeySym none = NoSymbol;
    for (KeyCode code : codes_) XChangeKeyboardMapping(dpy_, code, 1, &none, 1);
    XSync(dpy_, False);
  }
  std::size_t size() const { return codes_.size(); }
  KeyCode operator[](std::size_t i) const { return codes_[i]; }

 private:
  Display* dpy_;
  std::vector<KeyCode> codes_;
};

}  // namespace win32::testing
