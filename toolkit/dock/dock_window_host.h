// The floating dock window as the manager and the hosts see it: an abstract
// top-level window whose content is a dock host bound to the workspace's
// manager, and the placement it is opened at.
#pragma once

#include <cstdint>
#include <functional>

#include "base/geometry.h"

namespace vx::ui::dock {

class DockHost;

// A floating window's rectangle in screen pixels; a width or height of 0 or
// less asks for the default size, 640 x 480.
struct PanelWindowPlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class DockWindowHost {
 public:
  virtual ~DockWindowHost() = default;
  // The host shown in the window; null before the window is created.
  virtual DockHost* Host() = 0;
  // The window's normal position and size.
  virtual PanelWindowPlacement ScreenPlacement() = 0;
  // Moves and sizes the window (never maximized).
  virtual void SetScreenPlacement(PanelWindowPlacement placement) = 0;
  // Client DIPs to screen pixels and back.
  virtual Point ClientToScreen(Point client) = 0;
  virtual Point ScreenToClient(Point screen) = 0;
  // Whether the window is kept above its owner; no caller relies on it.
  virtual bool IsPinned() = 0;
  virtual bool IsForeground() = 0;
  // Shows the window and brings it to the front.
  virtual void Activate() = 0;
  virtual void RequestRedraw() = 0;
  // Closes the window by program: it stops counting as open at once and
  // its close handler is not asked.
  virtual void Close() = 0;
  enum class ShowMode { Inactive, Activate };
  virtual void Show(ShowMode mode) = 0;
  // Created and not closed.
  virtual bool IsOpen() = 0;
  // Asked when the user closes the window; false keeps it open.
  virtual void SetCloseHandler(std::function<bool()> handler) = 0;
};

}  // namespace vx::ui::dock
