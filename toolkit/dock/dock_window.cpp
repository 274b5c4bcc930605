// The floating dock window on a toolkit window.
#include "toolkit/dock/dock_window.h"

#include <utility>

#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"

namespace vx::ui::dock {

namespace {

// Wraps a native toolkit window whose content is a dock host, and forwards its keys, frames and
// close requests. Create has to succeed before the window counts as open; Show, Activate,
// RequestRedraw and Close do nothing while it is not. A close by the user goes through the close
// handler, while Close sets a flag that bypasses it.
constexpr std::int32_t kDefaultWidth = 640;
constexpr std::int32_t kDefaultHeight = 480;

}  // namespace

DockWindow::DockWindow(DockManager& manager) : manager_(&manager) {}

DockWindow::~DockWindow() {
  // The three window callbacks capture `this`, so they are cleared before any member is torn down.
  window_.SetUnhandledKeyHandler(nullptr);
  window_.SetCloseHandler(nullptr);
  window_.SetFrameCallback(nullptr);
  close_handler_ = nullptr;
  host_.reset();
}

bool DockWindow::Create(GraphicsDeviceProvider* provider, const std::wstring& title,
                        PanelWindowPlacement placement) {
  if (placement.width <= 0 || placement.height <= 0) {
    placement.width = kDefaultWidth;
    placement.height = kDefaultHeight;
  }
  // The floating window draws on the main window's device (null: its
  // painter makes its own).
  window_.SetGraphicsDeviceProvider(provider);
  WindowOptions options;
  options.secondary = true;
  options.frameless = true;
  // On failure no host exists and open_ stays false; MakeDockWindow then discards the object.
  if (!window_.Create(title.c_str(), placement.width, placement.height, options)) return false;
  host_ = std::make_shared<DockHost>(manager_);
  host_->SetFloatingHost(this);
  window_.SetContent(host_);
  window_.SetUnhandledKeyHandler(
      [this](const KeyEvent& event, bool flag) { return manager_->HandleWindowKey(event, flag); });
  window_.SetFrameCallback([this](double seconds) {
    if (host_) host_->Update(seconds);
  });
  window_.SetCloseHandler([this] { return AllowClose(); });
  // Creation took only the size; the position is applied here.
  SetScreenPlacement(placement);
  open_ = true;
  return true;
}

bool DockWindow::AllowClose() {
  // The handler is asked only for a user's close, and only its false answer keeps the window open.
  // Without a handler the close goes ahead.
  if (!closed_by_program_ && close_handler_ && !close_handler_()) return false;
  open_ = false;
  return true;
}

PanelWindowPlacement DockWindow::ScreenPlacement() {
  const WindowPlacement p = window_.GetPlacement();
  return {p.x, p.y, p.width, p.height};
}

void DockWindow::SetScreenPlacement(PanelWindowPlacement placement) {
  WindowPlacement p;
  p.x = placement.x;
  p.y = placement.y;
  p.width = placement.width;
  p.height = placement.height;
  p.maximized = false;
  window_.RestorePlacement(p);
}

Point DockWindow::ClientToScreen(Point client) {
  // A point is converted as a rectangle of zero size, of which only the corner is kept.
  const Rect r = window_.ClientToScreenRect({client.x, client.y, 0, 0});
  return {r.x, r.y};
}

Point DockWindow::ScreenToClient(Point screen) { return window_.ScreenToClient(screen); }

bool DockWindow::IsForeground() { return window_.IsForeground(); }

void DockWindow::Activate() {
  if (open_) window_.ShowAndActivate();
}

void DockWindow::RequestRedraw() {
  if (open_) window_.RequestRedraw(nullptr);
}

void DockWindow::Close() {
  if (!open_) return;
  // Both flags are set before the request, so AllowClose lets it pass without asking the handler.
  open_ = false;
  closed_by_program_ = true;
  window_.RequestClose();
}

void DockWindow::Show(ShowMode mode) {
  if (!open_) return;
  if (mode == ShowMode::Activate) {
    window_.ShowAndActivate();
  } else {
    window_.ShowInactive();
  }
}

std::unique_ptr<DockWindowHost> MakeDockWindow(DockManager& manager, GraphicsDeviceProvider* provider,
                                               std::wstring title, PanelWindowPlacement placement) {
  auto window = std::make_unique<DockWindow>(manager);
  if (!window->Create(provider, title, placement)) return nullptr;
  return window;
}

}  // namespace vx::ui::dock
