// For tests on a real X server: how many pixels of a window's client area,
// as the screen shows them to another client, differ from one colour.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace win32::testing {

// The count of pixels in the top-left width x height of the client area
// whose colour is not rgb (0xRRGGBB); every pixel when the screen cannot be read.
inline int PixelsNotOf(Display* peer, HWND window, int width, int height, std::uint32_t rgb) {
  POINT client{0, 0};
  EXPECT_TRUE(ClientToScreen(window, &client));
  XImage* shot = XGetImage(peer, DefaultRootWindow(peer), client.x, client.y, width, height, AllPlanes, ZPixmap);
  if (shot == nullptr) return width * height;
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((XGetPixel(shot, x, y) & 0xFFFFFF) != rgb) ++wrong;
  XDestroyImage(shot);
  return wrong;
}

}  // namespace win32::testing
