// Standard, image and blank cursors on the X server.
#include "platform/win32/x11/x11_cursor_icon.h"

#include <algorithm>
#include <cstdint>

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"

// The X headers come last: their macros (None, Bool, Status ...) would
// otherwise rename words in the headers above.
#include <X11/Xlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>

namespace win32::x11 {

namespace {

// Each standard cursor: its theme names (the freedesktop name first, then
// the X cursor font's) and its cursor-font shape.
struct StandardShape {
  LPCWSTR id;
  const char* names[3];
  unsigned shape;
};
const StandardShape kShapes[] = {
    {IDC_ARROW, {"default", "left_ptr", nullptr}, XC_left_ptr},
    {IDC_IBEAM, {"text", "xterm", nullptr}, XC_xterm},
    {IDC_HAND, {"pointer", "hand2", nullptr}, XC_hand2},
    {IDC_SIZEWE, {"ew-resize", "sb_h_double_arrow", nullptr}, XC_sb_h_double_arrow},
    {IDC_SIZENS, {"ns-resize", "sb_v_double_arrow", nullptr}, XC_sb_v_double_arrow},
    {IDC_SIZEALL, {"move", "fleur", nullptr}, XC_fleur},
    {IDC_SIZENWSE, {"nwse-resize", "bottom_right_corner", nullptr}, XC_bottom_right_corner},
    {IDC_SIZENESW, {"nesw-resize", "bottom_left_corner", nullptr}, XC_bottom_left_corner},
    {IDC_CROSS, {"crosshair", nullptr, nullptr}, XC_crosshair},
    {IDC_WAIT, {"wait", "watch", nullptr}, XC_watch},
    {IDC_NO, {"not-allowed", "X_cursor", nullptr}, XC_X_cursor},
    {IDC_UPARROW, {"up-arrow", "sb_up_arrow", nullptr}, XC_sb_up_arrow},
    {IDC_APPSTARTING, {"progress", "watch", nullptr}, XC_watch},
    {IDC_HELP, {"help", "question_arrow", nullptr}, XC_question_arrow},
};

const StandardShape& ShapeFor(int standard_id) {
  for (const StandardShape& s : kShapes)
    if (static_cast<int>(reinterpret_cast<std::uintptr_t>(s.id)) == standard_id) return s;
  return kShapes[0];
}

}  // namespace

unsigned CursorFontShape(int standard_id) { return ShapeFor(standard_id).shape; }

unsigned long LoadStandardCursor(Display* dpy, int standard_id) {
  const StandardShape& s = ShapeFor(standard_id);
  // Only real theme images: Xcursor's own fallback to the cursor font would
  // hide that the theme lacks the name.
  for (const char* name : s.names) {
    if (!name) break;
    if (XcursorImages* images = XcursorLibraryLoadImages(name, XcursorGetTheme(dpy), XcursorGetDefaultSize(dpy))) {
      Cursor cursor = XcursorImagesLoadCursor(dpy, images);
      XcursorImagesDestroy(images);
      if (cursor != None) return cursor;
    }
  }
  return XCreateFontCursor(dpy, s.shape);
}

unsigned long LoadImageCursor(Display* dpy, const IconPixels& info, const std::vector<std::uint8_t>& bgra) {
  if (info.width <= 0 || info.height <= 0 || info.width > 256 || info.height > 256 ||
      bgra.size() < static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) * 4)
    return None;
  XcursorImage* image = XcursorImageCreate(info.width, info.height);
  if (!image) return None;
  image->xhot = static_cast<XcursorDim>(std::clamp(info.hot_x, 0, info.width - 1));
  image->yhot = static_cast<XcursorDim>(std::clamp(info.hot_y, 0, info.height - 1));
  // Premultiplied BGRA bytes are the premultiplied ARGB words Xcursor takes.
  for (std::size_t i = 0; i < static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height); ++i)
    image->pixels[i] = static_cast<XcursorPixel>(bgra[i * 4]) | static_cast<XcursorPixel>(bgra[i * 4 + 1]) << 8 |
                       static_cast<XcursorPixel>(bgra[i * 4 + 2]) << 16 |
                       static_cast<XcursorPixel>(bgra[i * 4 + 3]) << 24;
  Cursor cursor = XcursorImageLoadCursor(dpy, image);
  XcursorImageDestroy(image);
  return cursor;
}

unsigned long LoadBlankCursor(Display* dpy) {
  XcursorImage* blank = XcursorImageCreate(1, 1);
  if (!blank) return None;
  blank->xhot = 0;
  blank->yhot = 0;
  blank->pixels[0] = 0;
  Cursor cursor = XcursorImageLoadCursor(dpy, blank);
  XcursorImageDestroy(blank);
  return cursor;
}

}  // namespace win32::x11
