// The gallery: one window that shows every stock control and dialog of the
// toolkit, with a menu bar (a submenu and shortcuts), a list view, a tree
// view, a document strip, a tab bar and a dock host, for looking at them on
// a real display and for driving them with a screen reader. Developer
// tooling; the game builds none of it.
#pragma once

#include <memory>

#include "toolkit/window/window.h"

namespace vesk::gallery {

struct Gallery;
struct GalleryDeleter {
  void operator()(Gallery* gallery) const;
};
using GalleryPtr = std::unique_ptr<Gallery, GalleryDeleter>;

// Makes the window (not shown yet); null when it cannot be made. The first
// text box has the keyboard once the window shows.
GalleryPtr SetUp(int width, int height);
vx::ui::Window& WindowOf(Gallery& gallery);

}  // namespace vesk::gallery
