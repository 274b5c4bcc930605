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

// The count of pixels in the width x height rectangle at client point (x, y)
// whose colour is not rgb (0xRRGGBB); every pixel when the screen cannot be
// read.
inline int PixelsNotOf(Display* peer, HWND window, int x, int y, int width, int height, std::uint32_t rgb) {
  POINT client{x, y};
  EXPECT_TRUE(ClientToScreen(window, &client));
  XImage* shot = XGetImage(peer, DefaultRootWindow(peer), client.x, client.y, width, height, AllPlanes, ZPixmap);
  if (shot == nullptr) return width * height;
  int wrong = 0;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      if ((XGetPixel(shot, column, row) & 0xFFFFFF) != rgb) ++wrong;
  XDestroyImage(shot);
  return wrong;
}

// The same for the top-left width x height of the client area.
inline int PixelsNotOf(Display* peer, HWND window, int width, int height, std::uint32_t rgb) {
  return PixelsNotOf(peer, window, 0, 0, width, height, rgb);
}

// The colour (0xRRGGBB) of one pixel of the client area as the screen shows
// it to another client; 0xFFFFFFFF when the screen cannot be read.
inline std::uint32_t ClientPixel(Display* peer, HWND window, int x, int y) {
  POINT client{x, y};
  EXPECT_TRUE(ClientToScreen(window, &client));
  XImage* shot = XGetImage(peer, DefaultRootWindow(peer), client.x, client.y, 1, 1, AllPlanes, ZPixmap);
  if (shot == nullptr) return 0xFFFFFFFFu;
  const auto rgb = static_cast<std::uint32_t>(XGetPixel(shot, 0, 0) & 0xFFFFFF);
  XDestroyImage(shot);
  return rgb;
}

}  // namespace win32::testing
