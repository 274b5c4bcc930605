// The modal menu session: an open menu as a stack of levels, each an owned,
// non-activating popup window whose content is a popup menu, run by its own
// message loop until a command is chosen or the menu is dismissed. Popup
// mode serves context menus and combo lists; menu-bar mode serves a menu
// bar's titles, sliding between them with the pointer and the arrow keys.
// Also the placement rule shared by menu levels and tooltip windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/geometry.h"
#include "platform/win32/handles.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/host_data.h"
#include "toolkit/element/element.h"

namespace win32 {
struct MSG;
}

namespace vx::ui {

class MenuBar;
class PopupMenu;
class Window;

// The menu loop's window timers, all on the root level's window.
inline constexpr std::uintptr_t kSubmenuTimer = 61462;
inline constexpr std::uintptr_t kAutoScrollTimer = 61463;
inline constexpr std::uintptr_t kMenuFrameTimer = 61464;

// A placed popup rectangle (screen pixels) and how it was settled.
struct PlacedPopup {
  Rect rect;
  bool flipped_horizontally = false;
  bool flipped_vertically = false;
  bool clamped_horizontally = false;
  bool clamped_vertically = false;
};

enum class PopupPlacement : int { Below = 0, Beside = 1 };

// Places a popup of `size` below (or, Beside, to the right of) the anchor
// inside the work area, so that its content (the window less `insets`)
// lines up with the anchor; an axis flips to the other side when the popup
// does not fit and that side has more room, then the rectangle is clamped
// into the area. An empty work area gives the preferred position.
PlacedPopup PlacePopupRect(const Rect& anchor, Size size, const Rect& work, PopupPlacement mode,
                           const ChromeInsets& insets);
// The work area of the monitor nearest the point (screen pixels); empty when
// it cannot be read.
Rect MonitorWorkArea(Point screen);

// Popup mode. Nothing happens for no items; the callback is called only
// with a chosen command (not 0). `pointer_pressed`: a press whose button is
// still down opened the menu. A non-empty exclusion rectangle (owner DIPs)
// is the anchor, else the point.
void RunPopupMenu(Window& owner, Point point, std::vector<MenuItem>&& items, std::function<void(int)> on_choice,
                  bool pointer_pressed, const Rect& exclusion);
// Menu-bar mode for one title; the chosen id, 0 for none.
int RunMenuBarMenu(Window& owner, MenuBar& bar, int index, bool pointer_pressed);

// What a menu level that a session of this thread shows stands for: the
// label of the menu-bar title or of the row that opened it (empty for the
// first level of a context menu). False when no running session shows it.
bool OpenMenuOpener(const PopupMenu& menu, std::wstring* label);
// Whether the submenu of the menu's row (an index into its items) is open.
bool IsSubmenuOpen(const PopupMenu& menu, int row);

class TrackedMenuSession {
 public:
  struct Level {
    std::unique_ptr<Window> window;
    std::shared_ptr<PopupMenu> menu;
    int parent_level = -1;
    int parent_item = -1;
    std::uint64_t serial = 0;
  };
  struct Hit {
    int level = -1;
    int item = -1;
    int arrow = 0;
    PointerEvent event;
  };

  // Popup mode.
  TrackedMenuSession(Window& owner, const Rect& anchor, std::vector<MenuItem>&& items, bool pointer_pressed);
  // Menu-bar mode.
  TrackedMenuSession(Window& owner, MenuBar& bar, int index, bool pointer_pressed);
  ~TrackedMenuSession();
  TrackedMenuSession(const TrackedMenuSession&) = delete;
  TrackedMenuSession& operator=(const TrackedMenuSession&) = delete;

  // Runs the loop; the chosen command id, 0 when nothing was chosen, the
  // root level could not be opened, or the owner went away.
  int Run();

  void BindLevel(int level);
  bool OpenRoot();
  void OpenSubmenu(int level, int item, bool select_first);
  void CloseLevelsFrom(int level);
  void ScheduleSubmenu(int level, int item);
  void HighlightPath(int level);
  void SetAutoScroll(int level, int direction);
  Hit HitTest(Point screen);
  void HandlePointerMessage(const win32::MSG& msg);
  void HandleKeyMessage(PopupMenu& menu, const win32::MSG& msg);
  bool SwitchMenuBarMenu(int index, bool select_first);
  void PositionRoot(const Rect& anchor, Size size);
  void PositionSubmenu(int level, Size size);
  void ResizeLevel(int level, Size size);
  void PlaceLevel(int level, const Rect& anchor, const Rect& work, PopupPlacement mode);
  // The level showing the menu, or -1.
  int LevelOf(const PopupMenu& menu) const;
  // The label that opened a level (see OpenMenuOpener).
  std::wstring OpenerLabel(int level) const;
  const std::vector<Level>& Levels() const { return levels_; }

 private:
  struct OutsideClick {
    Point point;
    std::uintptr_t wparam = 0;
    std::uint32_t message = 0;
    bool present = false;
  };
  bool OwnerAlive() const;
  win32::HWND RootHandle() const;
  bool RootHoldsCapture() const;
  bool TitleValid(int index) const;
  bool LevelValid(int level) const { return level >= 0 && level < static_cast<int>(levels_.size()); }
  // Measures a menu within the menu limits; the size rounded up.
  static Size MeasureMenu(PopupMenu& menu);
  void MarkPressedOn(PopupMenu& menu);
  void ClearPressedStates();
  void DisarmSubmenuTimer();
  void SubmenuTimerStep();
  void AutoScrollStep();
  void StopAutoScroll() { SetAutoScroll(-1, 0); }
  void ForwardToOwner(const win32::MSG& msg, Point screen);
  void ForwardOutsideClick(win32::HWND menu_window);
  void HandleTitlePointer(const win32::MSG& msg, int title);
  void HandleLevelPointer(const win32::MSG& msg, const Hit& hit);
  void HandleWheel(const win32::MSG& msg, const Hit& hit, Point screen);
  void Teardown();

  Window* owner_;
  MenuBar* bar_ = nullptr;
  Rect anchor_;
  std::vector<MenuItem> items_;
  std::vector<Level> levels_;
  int open_title_ = -1;
  int pressed_title_ = -1;
  int result_ = 0;
  int pending_close_ = -1;
  bool running_ = true;
  bool pointer_pressed_ = false;
  bool ignore_first_release_ = false;
  bool pointer_seen_ = false;
  std::uint32_t submenu_delay_ = 400;
  std::uint64_t next_serial_ = 1;
  struct {
    int level = -1;
    int item = -1;
    std::uint64_t serial = 0;
    std::int64_t deadline = 0;
    bool armed = false;
  } submenu_timer_;
  struct {
    int level = -1;
    int item = -1;
    bool select_first = false;
    bool pending = false;
  } deferred_open_;
  OutsideClick outside_;
  Point last_point_;
  int scroll_level_ = -1;
  int scroll_direction_ = 0;
  std::int64_t scroll_deadline_ = 0;
};

}  // namespace vx::ui
