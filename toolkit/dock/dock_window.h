// The floating dock window on a top-level window of the toolkit: a frameless
// secondary window whose content is a dock host bound to the workspace's
// manager, stepped from the window's frame callback, passing the keys no
// element handled to the manager and asking its close handler before the
// user closes it. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/dock/dock_window_host.h"
#include "toolkit/window/window.h"

namespace vx::ui {
class GraphicsDeviceProvider;
}

namespace vx::ui::dock {

class DockManager;

class DockWindow final : public DockWindowHost {
 public:
  explicit DockWindow(DockManager& manager);
  // The window's callbacks are emptied first, so none reaches a half-made
  // object; then the host goes, then the native window.
  ~DockWindow() override;

  // Creates the native window at the placement (640 x 480 when a width or
  // height is 0 or less) with a host on the manager as its content.
  bool Create(GraphicsDeviceProvider* provider, const std::wstring& title, PanelWindowPlacement placement);

  DockHost* Host() override { return host_.get(); }
  PanelWindowPlacement ScreenPlacement() override;
  void SetScreenPlacement(PanelWindowPlacement placement) override;
  Point ClientToScreen(Point client) override;
  Point ScreenToClient(Point screen) override;
  bool IsPinned() override { return false; }
  bool IsForeground() override;
  void Activate() override;
  void RequestRedraw() override;
  void Close() override;
  void Show(ShowMode mode) override;
  bool IsOpen() override { return open_; }
  void SetCloseHandler(std::function<bool()> handler) override { close_handler_ = std::move(handler); }

  Window& NativeWindow() { return window_; }

 private:
  // The window asks before it closes: the handler decides a user's close.
  bool AllowClose();

  DockManager* manager_;
  Window window_;
  std::shared_ptr<DockHost> host_;
  std::function<bool()> close_handler_;
  bool open_ = false;
  bool closed_by_program_ = false;
};

// A created floating window for the manager, or null when the native window
// cannot be made. The manager's default window factory.
std::unique_ptr<DockWindowHost> MakeDockWindow(DockManager& manager, GraphicsDeviceProvider* provider,
                                               std::wstring title, PanelWindowPlacement placement);

}  // namespace vx::ui::dock
