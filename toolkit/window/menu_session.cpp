// The menu session: opening the root level and submenus as owned popup
// windows, the modal loop with its timers, pointer and key handling, title
// switching in menu-bar mode, forwarding a click outside the menu to the
// window under it, and placing the levels on the monitor.
#include "toolkit/window/menu_session.h"

#include <algorithm>
#include <cmath>

#include "base/keys.h"
#include "platform/win32/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/chrome/menus/menu_seams.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

// Runs a menu as a modal message loop of its own. Run() opens the root level, gives its window the
// mouse capture and hands timer, key and pointer messages to the handlers. Menu callbacks only
// note what they want in result_, running_, deferred_open_ and pending_close_, and the loop acts
// on these between messages. levels_ is a stack with the root at index 0 and each submenu directly
// above its parent. Losing the capture ends the session, and Teardown() hides the levels before it
// forwards an outside click.
constexpr float kMenuMaxWidth = 480;
constexpr float kMenuMaxHeight = 2000;
constexpr std::uint32_t kFrameTickMs = 16;
constexpr std::uint32_t kAutoScrollFirstMs = 300;
constexpr std::uint32_t kAutoScrollRepeatMs = 65;
constexpr std::uint32_t kHitTestTimeoutMs = 100;
constexpr int kMaxHitTestAttempts = 256;
constexpr int kMaxDescent = 32;
constexpr std::uint32_t kAutomationKeyHook = win32::WM_APP + 1;
constexpr std::intptr_t kPreviousStateBit = 0x40000000;

// GetKeyState reports a held key through the sign bit, hence the tests for a negative value. It
// gives the state as of the message being handled, not the state at this instant.
std::uint32_t KeyStateModifiers() {
  std::uint32_t bits = 0;
  if (win32::GetKeyState(win32::VK_CONTROL) < 0) bits |= kModCtrl;
  if (win32::GetKeyState(win32::VK_SHIFT) < 0) bits |= kModShift;
  if (win32::GetKeyState(win32::VK_MENU) < 0) bits |= kModAlt;
  return bits;
}

Rect ToRect(const win32::RECT& r) {
  return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
          static_cast<float>(r.bottom - r.top)};
}

// The right and bottom edges are exclusive, as in Win32 rectangles: a rectangle from 0 to 10 holds
// pixel 9 but not 10, so two touching windows never both claim a point.
bool ContainsPixel(const win32::RECT& r, win32::POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

win32::POINT Rounded(Point p) {
  return {static_cast<win32::LONG>(std::lround(p.x)), static_cast<win32::LONG>(std::lround(p.y))};
}

// Accepts any index, -1 for no row included, so callers can pass a hit-test result unchecked.
bool HasChildren(const PopupMenu& menu, int item) {
  return item >= 0 && item < static_cast<int>(menu.Items().size()) &&
         !menu.Items()[static_cast<std::size_t>(item)].children.empty();
}

// Settles one axis: keep the preferred position unless the popup does not
// fit there and the alternative side has more room; then clamp into range.
void SettleAxis(float preferred, float alternative, bool has_alternative, float size, float lo, float hi,
                float& position, bool& flipped, bool& clamped) {
  // The alternative is taken only if the popup overflows and the other side offers more room. With
  // a range of 0 to 1000, size 220, preferred 890 and alternative 490, the room is 110 against
  // 710, so the popup flips to 490. With equal room it stays at the preferred position and is
  // clamped.
  position = preferred;
  if (has_alternative && size > hi - preferred && (alternative + size - lo) > (hi - preferred)) {
    position = alternative;
    flipped = true;
  }
  if (position + size > hi) {
    position = hi - size;
    clamped = true;
  }
  // Tested after the upper limit so that the low edge wins for a popup larger than the range: size
  // 500 in 0 to 400 is first moved to -100 and then to 0, which keeps the start of the menu
  // visible.
  if (position < lo) {
    position = lo;
    clamped = true;
  }
}

}  // namespace

// Works on the outer window rectangle but lines up the content inside it, by way of the insets.
// Below puts the content's top left at the anchor's bottom left, and Beside puts it at the
// anchor's top right. With an anchor ending at 900 and a left inset of 10, the window starts at
// 890 and its content at 900.
PlacedPopup PlacePopupRect(const Rect& anchor, Size size, const Rect& work, PopupPlacement mode,
                           const ChromeInsets& insets) {
  PlacedPopup placed;
  const bool beside = mode == PopupPlacement::Beside;
  const float x = beside ? anchor.x + anchor.width - insets.left : anchor.x - insets.left;
  const float y = beside ? anchor.y - insets.top : anchor.y + anchor.height - insets.top;
  placed.rect = {x, y, size.width, size.height};
  // An empty work area means no monitor data was found; the preferred position is then returned
  // without flipping or clamping.
  if (work.width <= 0 || work.height <= 0) return placed;
  // The flipped positions line up the opposite content edges. Beside ends the content at the
  // anchor's left: anchor 700, right inset 10 and width 220 give 490, and 490 + 220 - 10 is 700
  // again. Below keeps to the same anchor but lines up the right edges.
  const float alt_x = beside ? anchor.x + insets.right - size.width : anchor.x + anchor.width + insets.right - size.width;
  const float alt_y = anchor.y + insets.bottom - size.height;
  SettleAxis(x, alt_x, true, size.width, work.x, work.x + work.width, placed.rect.x, placed.flipped_horizontally,
             placed.clamped_horizontally);
  // A popup beside its anchor has no vertical alternative; it only slides up or down until it
  // fits.
  SettleAxis(y, alt_y, !beside, size.height, work.y, work.y + work.height, placed.rect.y, placed.flipped_vertically,
             placed.clamped_vertically);
  return placed;
}

Rect MonitorWorkArea(Point screen) {
  win32::HMONITOR monitor = win32::MonitorFromPoint(Rounded(screen), win32::MONITOR_DEFAULTTONEAREST);
  win32::MONITORINFO info{};
  // GetMonitorInfoW fails unless the structure's size is filled in first.
  info.cbSize = sizeof info;
  if (!monitor || !win32::GetMonitorInfoW(monitor, &info)) return {};
  return ToRect(info.rcWork);
}

void RunPopupMenu(Window& owner, Point point, std::vector<MenuItem>&& items, std::function<void(int)> on_choice,
                  bool pointer_pressed, const Rect& exclusion) {
  if (items.empty()) return;
  // A non-empty exclusion rectangle replaces the point as the anchor, so the menu is placed around
  // that area instead of over it.
  const Rect anchor = (exclusion.width > 0 || exclusion.height > 0) ? exclusion : Rect{point.x, point.y, 0, 0};
  int result = 0;
  {
    TrackedMenuSession session(owner, anchor, std::move(items), pointer_pressed);
    result = session.Run();
  }
  if (result != 0 && on_choice) on_choice(result);
}

int RunMenuBarMenu(Window& owner, MenuBar& bar, int index, bool pointer_pressed) {
  TrackedMenuSession session(owner, bar, index, pointer_pressed);
  return session.Run();
}

namespace {

// The sessions running on this thread, innermost last (a menu command may
// run another menu).
thread_local std::vector<const TrackedMenuSession*> t_running_sessions;

// The running session showing the menu and its level there.
const TrackedMenuSession* SessionShowing(const PopupMenu& menu, int* level) {
  // Searched from the innermost session outwards. When no session shows the menu, *level is left
  // at -1 and the result is null.
  for (auto it = t_running_sessions.rbegin(); it != t_running_sessions.rend(); ++it) {
    *level = (*it)->LevelOf(menu);
    if (*level >= 0) return *it;
  }
  return nullptr;
}

}  // namespace

// Leaves *label untouched when it returns false. True with an empty label is possible too: the
// root of a context menu is shown by a session but has no opener.
bool OpenMenuOpener(const PopupMenu& menu, std::wstring* label) {
  int level = -1;
  const TrackedMenuSession* session = SessionShowing(menu, &level);
  if (!session) return false;
  *label = session->OpenerLabel(level);
  return true;
}

bool IsSubmenuOpen(const PopupMenu& menu, int row) {
  int level = -1;
  const TrackedMenuSession* session = SessionShowing(menu, &level);
  if (!session) return false;
  // A level counts only if both its parent level and its parent row match, since the same row
  // index can occur in several open levels.
  for (const TrackedMenuSession::Level& open : session->Levels())
    if (open.parent_level == level && open.parent_item == row && open.menu->IsOpen()) return true;
  return false;
}

// Compares addresses, so the menu must be the very object a level holds and not an equal copy.
int TrackedMenuSession::LevelOf(const PopupMenu& menu) const {
  for (std::size_t i = 0; i < levels_.size(); ++i)
    if (levels_[i].menu.get() == &menu) return static_cast<int>(i);
  return -1;
}

// The root level takes its label from the open menu-bar title, a submenu from the row of its
// parent that opened it. Each index is checked before use, and a failed check gives an empty
// label.
std::wstring TrackedMenuSession::OpenerLabel(int level) const {
  if (!LevelValid(level)) return {};
  const Level& at = levels_[static_cast<std::size_t>(level)];
  if (at.parent_level < 0) {
    if (!TitleValid(open_title_)) return {};
    return bar_->Titles()[static_cast<std::size_t>(open_title_)].label;
  }
  if (!LevelValid(at.parent_level)) return {};
  const std::vector<MenuItem>& items = levels_[static_cast<std::size_t>(at.parent_level)].menu->Items();
  if (at.parent_item < 0 || at.parent_item >= static_cast<int>(items.size())) return {};
  return PopupMenu::ItemLabel(items[static_cast<std::size_t>(at.parent_item)]);
}

// A menu opened by a press will receive that press's release. ignore_first_release_ lets the
// release pass without ending the session when it comes while the pointer is on no row.
TrackedMenuSession::TrackedMenuSession(Window& owner, const Rect& anchor, std::vector<MenuItem>&& items,
                                       bool pointer_pressed)
    : owner_(&owner),
      anchor_(anchor),
      items_(std::move(items)),
      pointer_pressed_(pointer_pressed),
      ignore_first_release_(pointer_pressed) {}

// Takes no items here: OpenRoot() and SwitchMenuBarMenu() copy them from the bar each time a title
// opens. ignore_first_release_ is not set, unlike in the other constructor, so dragging from a
// title and letting go on no entry ends the session.
TrackedMenuSession::TrackedMenuSession(Window& owner, MenuBar& bar, int index, bool pointer_pressed)
    : owner_(&owner), bar_(&bar), open_title_(index), pointer_pressed_(pointer_pressed) {}

TrackedMenuSession::~TrackedMenuSession() = default;

// Only compares the stored pointer with the thread's window list and never follows it, so it can
// be called after the owner object is destroyed.
bool TrackedMenuSession::OwnerAlive() const {
  const std::vector<Window*>& windows = Window::ThreadWindows();
  return std::find(windows.begin(), windows.end(), owner_) != windows.end();
}

win32::HWND TrackedMenuSession::RootHandle() const {
  return levels_.empty() ? nullptr : levels_.front().window->NativeHandle();
}

bool TrackedMenuSession::RootHoldsCapture() const {
  win32::HWND root = RootHandle();
  return root && win32::GetCapture() == root;
}

// A title must exist in both lists of the bar and have at least one item. Without a bar no index
// is valid, which lets context-menu sessions call this as well.
bool TrackedMenuSession::TitleValid(int index) const {
  return bar_ && index >= 0 && index < static_cast<int>(bar_->Menus().size()) &&
         index < static_cast<int>(bar_->Titles().size()) &&
         !bar_->Menus()[static_cast<std::size_t>(index)].items.empty();
}

Size TrackedMenuSession::MeasureMenu(PopupMenu& menu) {
  const Size size = menu.Measure({0, kMenuMaxWidth, 0, kMenuMaxHeight});
  return {std::ceil(size.width), std::ceil(size.height)};
}

// Gives a menu the pressed state it would have had if the button had gone down on it. It is needed
// for menus that appear, or are entered, while the button is already held.
void TrackedMenuSession::MarkPressedOn(PopupMenu& menu) {
  menu.SetPointerDown(true);
  menu.SetPressedRow(menu.Highlighted());
  menu.SetArrowPressed(false);
  menu.Invalidate(kDirtyPaint);
}

void TrackedMenuSession::ClearPressedStates() {
  for (Level& level : levels_) {
    level.menu->SetPointerDown(false);
    level.menu->SetPressedRow(-1);
    level.menu->SetArrowPressed(false);
    level.menu->Invalidate(kDirtyPaint);
  }
}

// ---- Opening ----

bool TrackedMenuSession::OpenRoot() {
  std::vector<MenuItem> items;
  Rect anchor;
  bool select_first = false;
  if (bar_) {
    if (!TitleValid(open_title_)) return false;
    items = bar_->Menus()[static_cast<std::size_t>(open_title_)].items;
    anchor = bar_->Titles()[static_cast<std::size_t>(open_title_)].bounds;
    select_first = !pointer_pressed_;
  } else {
    // Copied, not moved, so items_ stays whole for the session.
    items = items_;
    anchor = anchor_;
  }
  if (items.empty()) return false;
  auto menu = std::make_shared<PopupMenu>(std::move(items));
  const Size size = MeasureMenu(*menu);
  // A provisional corner only. PositionRoot() sets the final place once the window exists and its
  // DPI scale and frame can be read.
  const Rect corner = owner_->ClientToScreenRect({anchor.x, anchor.y + anchor.height, 0, 0});
  auto window = std::make_unique<Window>();
  WindowOptions options;
  options.ownedPopup = true;
  options.owner = owner_;
  options.position = {corner.x, corner.y};
  // Failure comes before the push, so levels_ is still empty and Run() can return without a
  // teardown.
  if (!window->Create(L"Menu", static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height),
                      options))
    return false;
  levels_.push_back({std::move(window), menu, -1, -1, next_serial_++});
  BindLevel(0);
  Window& root = *levels_[0].window;
  root.SetContent(menu);
  root.SetFocusedElement(menu.get());
  PositionRoot(anchor, size);
  if (pointer_pressed_) MarkPressedOn(*menu);
  // Row -1 with step +1 starts the search before the first row. This happens only for a bar menu
  // opened without the pointer, so that the keyboard has a row to start from.
  if (select_first) menu->SetHighlight(menu->FindSelectable(-1, +1), false);
  root.ShowInactive();
  win32::UINT delay = 0;
  // If the system setting cannot be read, submenu_delay_ keeps the value it had.
  if (win32::SystemParametersInfoW(win32::SPI_GETMENUSHOWDELAY, 0, &delay, 0)) submenu_delay_ = delay;
  return true;
}

// Capturing the level index is sound because levels are added and removed only at the end of
// levels_, so a level never changes its index while it lives.
void TrackedMenuSession::BindLevel(int level) {
  PopupMenu& menu = *levels_[static_cast<std::size_t>(level)].menu;
  menu.OnChosen = [this](int id) {
    result_ = id;
    running_ = false;
  };
  menu.OnClosed = [this, level] {
    // A choice has already ended the loop through OnChosen, so the closing that goes with it must
    // not queue anything.
    if (result_ != 0) return;
    if (level == 0) {
      running_ = false;
    } else if (pending_close_ < 0 || level < pending_close_) {
      pending_close_ = level;
    }
  };
  menu.OnOpenSubmenu = [this, level](int item, bool by_keyboard) {
    deferred_open_ = {level, item, by_keyboard, true};
  };
  // Left and right between titles and Alt mnemonics belong to the root of a menu-bar session
  // alone. Other levels get empty handlers.
  if (level != 0 || !bar_) {
    menu.OnNeighbour = nullptr;
    menu.OnAltCharacter = nullptr;
    return;
  }
  menu.OnNeighbour = [this](int direction) {
    const int n = static_cast<int>(bar_->Menus().size());
    if (n < 1) return false;
    // Wraps at both ends without a negative remainder. With five titles, going left from 0 gives
    // (0 + 5 - 1) % 5 = 4, and going right from 4 gives 10 % 5 = 0.
    SwitchMenuBarMenu(((open_title_ + n + direction) % n + n) % n, true);
    return running_;
  };
  menu.OnAltCharacter = [this](wchar_t c) {
    const wchar_t wanted = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    const std::vector<MenuSpec>& menus = bar_->Menus();
    for (std::size_t i = 0; i < menus.size(); ++i) {
      if (MarkedMnemonic(Translate(menus[i].title)) != wanted) continue;
      // The mnemonic of the title already open is reported as handled but changes nothing, so the
      // menu is not rebuilt.
      if (static_cast<int>(i) == open_title_) return true;
      return SwitchMenuBarMenu(static_cast<int>(i), true);
    }
    return false;
  };
}

// Opens the children of a row at level + 1. A level already there keeps its window and only gets
// new items, while deeper levels are closed. If the same row is already open, nothing is rebuilt
// and at most the first row is highlighted.
void TrackedMenuSession::OpenSubmenu(int level, int item, bool select_first) {
  if (!LevelValid(level)) return;
  // Refers to the menu object and not to the Level, so it stays valid when push_back() below moves
  // the elements of levels_.
  PopupMenu& parent = *levels_[static_cast<std::size_t>(level)].menu;
  if (!HasChildren(parent, item) || !parent.Items()[static_cast<std::size_t>(item)].enabled) return;
  DisarmSubmenuTimer();
  parent.SetHighlight(item, false);
  // The children are copied because the parent's items must survive: the row can be opened again
  // and OpenerLabel() reads from them.
  std::vector<MenuItem> children = parent.Items()[static_cast<std::size_t>(item)].children;
  CloseLevelsFrom(level + 2);
  const int child = level + 1;
  if (!LevelValid(child)) {
    auto menu = std::make_shared<PopupMenu>(std::move(children));
    const Size size = MeasureMenu(*menu);
    const Rect& row = parent.Rows()[static_cast<std::size_t>(item)];
    const Rect corner = levels_[static_cast<std::size_t>(level)].window->ClientToScreenRect(
        {row.x + row.width, row.y, 0, 0});
    auto window = std::make_unique<Window>();
    WindowOptions options;
    options.ownedPopup = true;
    // Every submenu window is owned by the root window and not by its direct parent. Owned windows
    // stay above their owner, so all submenus stay above the root.
    options.owner = levels_[0].window.get();
    options.position = {corner.x, corner.y};
    if (!window->Create(L"Menu", static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height),
                        options)) {
      running_ = false;
      return;
    }
    levels_.push_back({std::move(window), menu, level, item, next_serial_++});
    BindLevel(child);
    Window& w = *levels_.back().window;
    w.SetContent(menu);
    w.SetFocusedElement(menu.get());
    if (pointer_pressed_) MarkPressedOn(*menu);
    if (select_first) menu->SetHighlight(menu->FindSelectable(-1, +1), false);
    PositionSubmenu(child, size);
    w.ShowInactive();
  } else {
    Level& existing = levels_[static_cast<std::size_t>(child)];
    if (existing.parent_item == item && existing.menu->IsOpen()) {
      if (select_first) existing.menu->SetHighlight(existing.menu->FindSelectable(-1, +1), false);
      return;
    }
    existing.parent_item = item;
    // New rows get a new serial, so a submenu timer armed for the old rows of this level no longer
    // matches even if the row index is the same.
    existing.serial = next_serial_++;
    existing.menu->SetItems(std::move(children));
    if (pointer_pressed_) MarkPressedOn(*existing.menu);
    if (select_first) existing.menu->SetHighlight(existing.menu->FindSelectable(-1, +1), false);
    PositionSubmenu(child, MeasureMenu(*existing.menu));
    existing.window->ShowInactive();
  }
  // Creating or showing a window can cost the root its capture, and without it clicks outside the
  // menu would no longer arrive here.
  if (!RootHoldsCapture()) running_ = false;
}

void TrackedMenuSession::CloseLevelsFrom(int level) {
  const int keep = std::max(level, 0);
  // A timer on level keep - 1 is dropped too, because its effect would be to open or close level
  // keep. With keep = 1, a timer on the root goes as well.
  if (submenu_timer_.armed && submenu_timer_.level >= keep - 1) DisarmSubmenuTimer();
  if (scroll_level_ >= keep) StopAutoScroll();
  // The deepest level goes first, so no submenu outlives the level it hangs from.
  while (static_cast<int>(levels_.size()) > keep) {
    levels_.back().window->Hide();
    levels_.pop_back();
  }
}

// ---- Hover, the submenu timer and auto-scroll ----

void TrackedMenuSession::DisarmSubmenuTimer() {
  if (win32::HWND root = RootHandle()) win32::KillTimer(root, kSubmenuTimer);
  submenu_timer_.armed = false;
}

// Decides what resting on a row should lead to: opening its submenu, or closing the one another
// row has open. Both wait for the same delay, so crossing other rows on the way to an open submenu
// does not close it at once. Item -1 is treated like a row without children.
void TrackedMenuSession::ScheduleSubmenu(int level, int item) {
  if (!LevelValid(level)) return;
  PopupMenu& menu = *levels_[static_cast<std::size_t>(level)].menu;
  const bool child_exists = LevelValid(level + 1);
  const bool timer_here = submenu_timer_.armed && submenu_timer_.level == level;
  if (child_exists && levels_[static_cast<std::size_t>(level + 1)].parent_item == item) {
    if (timer_here) DisarmSubmenuTimer();
    return;
  }
  if (!HasChildren(menu, item) && !child_exists) {
    if (timer_here) DisarmSubmenuTimer();
    return;
  }
  const std::uint64_t serial = levels_[static_cast<std::size_t>(level)].serial;
  // Moves within the same row leave the running timer alone; setting it again on each move would
  // put the opening off for as long as the pointer moves.
  if (submenu_timer_.armed && submenu_timer_.level == level && submenu_timer_.item == item &&
      submenu_timer_.serial == serial)
    return;
  DisarmSubmenuTimer();
  if (submenu_delay_ > 0) {
    submenu_timer_ = {level, item, serial, MenuClockMilliseconds() + submenu_delay_, true};
    win32::SetTimer(RootHandle(), kSubmenuTimer, submenu_delay_, nullptr);
  } else if (HasChildren(menu, item)) {
    OpenSubmenu(level, item, false);
  } else {
    CloseLevelsFrom(level + 1);
  }
}

void TrackedMenuSession::SubmenuTimerStep() {
  // KillTimer does not take back a timer message already in the queue, so one can arrive after the
  // timer was disarmed.
  if (!submenu_timer_.armed) {
    win32::KillTimer(RootHandle(), kSubmenuTimer);
    return;
  }
  const std::int64_t now = MenuClockMilliseconds();
  if (now < submenu_timer_.deadline) {
    // The deadline is kept on the menu clock, not by the message. With a deadline of 1400, a
    // message at 1390 sets the timer again for 10 ms.
    win32::SetTimer(RootHandle(), kSubmenuTimer, static_cast<win32::UINT>(submenu_timer_.deadline - now), nullptr);
    return;
  }
  const int level = submenu_timer_.level;
  const int item = submenu_timer_.item;
  const std::uint64_t serial = submenu_timer_.serial;
  DisarmSubmenuTimer();
  // The level may have been closed, or filled with other rows, since the timer was set; the serial
  // tells these cases apart from the level that was meant.
  if (!LevelValid(level) || levels_[static_cast<std::size_t>(level)].serial != serial || !pointer_seen_) return;
  // The pointer must still be on the row the timer was set for. The last known point is tested
  // again because scrolling may have moved the rows under a still pointer.
  const Hit hit = HitTest(last_point_);
  if (hit.level != level || hit.item != item) return;
  if (HasChildren(*levels_[static_cast<std::size_t>(level)].menu, item))
    OpenSubmenu(level, item, false);
  else
    CloseLevelsFrom(level + 1);
}

// Walks from the given level down to the root and highlights in each parent the row that leads
// here. A pointer that crossed other rows on its way to the submenu leaves them highlighted with a
// timer running; this restores the opener and stops that timer.
void TrackedMenuSession::HighlightPath(int level) {
  for (int k = level; LevelValid(k) && levels_[static_cast<std::size_t>(k)].parent_level >= 0;) {
    const Level& record = levels_[static_cast<std::size_t>(k)];
    levels_[static_cast<std::size_t>(record.parent_level)].menu->SetHighlight(record.parent_item, false);
    if (submenu_timer_.armed && submenu_timer_.level == record.parent_level) DisarmSubmenuTimer();
    k = record.parent_level;
  }
}

void TrackedMenuSession::SetAutoScroll(int level, int direction) {
  // Moves over the same arrow must not restart the first delay, or scrolling would never begin
  // while the pointer moves.
  if (level == scroll_level_ && direction == scroll_direction_) return;
  if (win32::HWND root = RootHandle()) win32::KillTimer(root, kAutoScrollTimer);
  for (Level& record : levels_) record.menu->SetHoverArrow(0);
  scroll_level_ = -1;
  scroll_direction_ = 0;
  // The old scroll is already cleared at this point, so a direction of 0 or an invalid level
  // amounts to stopping.
  if (!LevelValid(level) || direction == 0) return;
  scroll_level_ = level;
  scroll_direction_ = direction;
  levels_[static_cast<std::size_t>(level)].menu->SetHoverArrow(direction);
  scroll_deadline_ = MenuClockMilliseconds() + kAutoScrollFirstMs;
  win32::SetTimer(RootHandle(), kAutoScrollTimer, kAutoScrollFirstMs, nullptr);
}

// The steps run on the menu clock: a timer message that comes before its
// time sets the timer again for the rest.
void TrackedMenuSession::AutoScrollStep() {
  win32::KillTimer(RootHandle(), kAutoScrollTimer);
  if (scroll_direction_ == 0) return;
  const std::int64_t now = MenuClockMilliseconds();
  if (now < scroll_deadline_) {
    win32::SetTimer(RootHandle(), kAutoScrollTimer, static_cast<win32::UINT>(scroll_deadline_ - now), nullptr);
    return;
  }
  const int level = scroll_level_;
  if (LevelValid(level) && pointer_seen_) {
    const Hit hit = HitTest(last_point_);
    // Scrolling goes on only while the pointer is still on the same arrow and ScrollSteps()
    // reports success; otherwise it stops for good until SetAutoScroll() starts it again.
    if (hit.level == level && hit.arrow == scroll_direction_ &&
        levels_[static_cast<std::size_t>(level)].menu->ScrollSteps(scroll_direction_, 1)) {
      // The rows have moved, so an open submenu would no longer stand beside the row that opened
      // it.
      CloseLevelsFrom(level + 1);
      // Counted from now and not from the old deadline, so a late step is not made up for by a
      // burst. On time, the steps come 300, 365 and 430 ms after the arrow was entered.
      scroll_deadline_ = now + kAutoScrollRepeatMs;
      win32::SetTimer(RootHandle(), kAutoScrollTimer, kAutoScrollRepeatMs, nullptr);
      return;
    }
  }
  StopAutoScroll();
}

// ---- Pointer ----

TrackedMenuSession::Hit TrackedMenuSession::HitTest(Point screen) {
  Hit hit;
  const win32::POINT p = Rounded(screen);
  // Goes from the deepest level to the root, because submenus lie over their parents and the upper
  // one must win. A point on a level's frame still gives that level, with whatever ItemAt() and
  // ArrowAt() return there; a point on no level leaves the default Hit.
  for (int k = static_cast<int>(levels_.size()) - 1; k >= 0; --k) {
    const Level& level = levels_[static_cast<std::size_t>(k)];
    win32::RECT r{};
    if (!win32::GetWindowRect(level.window->NativeHandle(), &r) || !ContainsPixel(r, p)) continue;
    const Point local = level.window->ScreenToClient(screen);
    hit.level = k;
    hit.item = level.menu->ItemAt(local);
    hit.arrow = level.menu->ArrowAt(local);
    hit.event.position = local;
    hit.event.local_position = {local.x - level.menu->Bounds().x, local.y - level.menu->Bounds().y};
    hit.event.modifiers = KeyStateModifiers();
    hit.event.zoom_scale = 1.0f;
    hit.event.click_count = 1;
    break;
  }
  return hit;
}

void TrackedMenuSession::HandlePointerMessage(const win32::MSG& msg) {
  win32::POINT p{win32::GET_X_LPARAM(msg.lParam), win32::GET_Y_LPARAM(msg.lParam)};
  // Wheel messages carry screen coordinates already, while the other mouse messages are relative
  // to the window that received them.
  if (msg.message != win32::WM_MOUSEWHEEL) win32::ClientToScreen(msg.hwnd, &p);
  const Point screen{static_cast<float>(p.x), static_cast<float>(p.y)};
  pointer_seen_ = true;
  last_point_ = screen;
  int title = -1;
  if (bar_) {
    title = bar_->TitleAt(owner_->ScreenToClient(screen));
    // A title counts only where the owner's own window is really under the pointer, so a popup
    // covering the bar takes precedence. WindowFromPoint does not find hidden windows, so the
    // check is left out for a hidden owner.
    if (title >= 0 && !owner_->IsHidden()) {
      win32::HWND under = win32::WindowFromPoint(p);
      win32::HWND owner = owner_->NativeHandle();
      if (!under || (under != owner && win32::GetAncestor(under, win32::GA_ROOT) != owner)) title = -1;
    }
    bar_->SetHotIndex(title);
  }
  const Hit hit = HitTest(screen);
  switch (msg.message) {
    case win32::WM_MOUSEMOVE:
    case win32::WM_LBUTTONDOWN:
    case win32::WM_LBUTTONDBLCLK:
    case win32::WM_LBUTTONUP:
      if (title >= 0)
        HandleTitlePointer(msg, title);
      else
        HandleLevelPointer(msg, hit);
      return;
    case win32::WM_RBUTTONDOWN:
    case win32::WM_RBUTTONDBLCLK:
      // A right press on a title, row or arrow is swallowed. Elsewhere it is recorded and the
      // session ends; Teardown() passes it on once the popups are hidden.
      if (title >= 0 || (hit.level >= 0 && (hit.item >= 0 || hit.arrow != 0))) return;
      outside_ = {screen, msg.wParam, msg.message, true};
      running_ = false;
      return;
    case win32::WM_MOUSEWHEEL:
      HandleWheel(msg, hit, screen);
      return;
    case win32::WM_RBUTTONUP:
    case win32::WM_MBUTTONDOWN:
    case win32::WM_MBUTTONUP:
    case win32::WM_MBUTTONDBLCLK:
    case win32::WM_XBUTTONDOWN:
    case win32::WM_XBUTTONUP:
    case win32::WM_XBUTTONDBLCLK:
      ForwardToOwner(msg, screen);
      return;
    default: {
      win32::MSG copy = msg;
      win32::TranslateMessage(&copy);
      win32::DispatchMessageW(&copy);
      return;
    }
  }
}

// Handles the pointer over the menu bar while a menu is open. pressed_title_ is set only by a
// press handled here and is dropped when the pointer moves to another title or off the bar, so a
// release closes the menu only when press and release fall on the same title.
void TrackedMenuSession::HandleTitlePointer(const win32::MSG& msg, int title) {
  PopupMenu& root = *levels_[0].menu;
  switch (msg.message) {
    case win32::WM_MOUSEMOVE:
      StopAutoScroll();
      if (title != open_title_) SwitchMenuBarMenu(title, false);
      if (title != pressed_title_) pressed_title_ = -1;
      if (LevelValid(0)) levels_[0].menu->ClearHighlight();
      return;
    case win32::WM_LBUTTONDOWN:
    case win32::WM_LBUTTONDBLCLK:
      ignore_first_release_ = false;
      if (title != open_title_) SwitchMenuBarMenu(title, false);
      // Takes the title really open and not the one pressed: a title without items refuses the
      // switch, and open_title_ then keeps its old value.
      pressed_title_ = open_title_;
      pointer_pressed_ = true;
      if (LevelValid(0)) {
        MarkPressedOn(*levels_[0].menu);
        levels_[0].menu->ClearHighlight();
      }
      return;
    default: {  // WM_LBUTTONUP
      if (title != open_title_) {
        SwitchMenuBarMenu(title, false);
        pressed_title_ = -1;
      } else if (pressed_title_ == title) {
        // Reaches the loop through OnClosed of level 0, which clears running_; the levels still
        // exist for the lines below.
        root.Close();
      }
      pressed_title_ = -1;
      pointer_pressed_ = false;
      ClearPressedStates();
      if (LevelValid(0)) levels_[0].menu->ClearHighlight();
      return;
    }
  }
}

void TrackedMenuSession::HandleLevelPointer(const win32::MSG& msg, const Hit& hit) {
  // A point on a level but on neither a row nor an arrow, such as its frame, is treated by presses
  // and releases like a point outside.
  const bool on_entry = hit.level >= 0 && (hit.item >= 0 || hit.arrow != 0);
  switch (msg.message) {
    case win32::WM_MOUSEMOVE: {
      pressed_title_ = -1;
      if (hit.level < 0) {
        StopAutoScroll();
        return;
      }
      HighlightPath(hit.level);
      PopupMenu& menu = *levels_[static_cast<std::size_t>(hit.level)].menu;
      // The button went down elsewhere and was dragged in, so this menu has seen no press of its
      // own. Marking it lets the later release act on a row here.
      if (pointer_pressed_ && !menu.IsPointerDown()) MarkPressedOn(menu);
      menu.TrackPointer(hit.event);
      SetAutoScroll(hit.level, hit.arrow);
      ScheduleSubmenu(hit.level, hit.item);
      return;
    }
    case win32::WM_LBUTTONDOWN:
    case win32::WM_LBUTTONDBLCLK: {
      ignore_first_release_ = false;
      pressed_title_ = -1;
      if (!on_entry) {
        // A click is passed on only if no press was already being tracked.
        if (!pointer_pressed_) outside_ = {last_point_, msg.wParam, msg.message, true};
        running_ = false;
        return;
      }
      pointer_pressed_ = true;
      HighlightPath(hit.level);
      PopupMenu& menu = *levels_[static_cast<std::size_t>(hit.level)].menu;
      PointerEvent press = hit.event;
      press.button = 1;
      menu.OnPointerDown(press);
      SetAutoScroll(hit.level, hit.arrow);
      // A press does not wait for the hover delay: it opens the row's submenu at once, or closes
      // the submenus of another row.
      if (hit.arrow == 0 && HasChildren(menu, hit.item))
        OpenSubmenu(hit.level, hit.item, false);
      else
        CloseLevelsFrom(hit.level + 1);
      return;
    }
    default: {  // WM_LBUTTONUP
      pressed_title_ = -1;
      if (!on_entry) {
        pointer_pressed_ = false;
        ClearPressedStates();
        // Used once, for the release of the press that opened the menu. A later release off the
        // entries ends the session, and any left press clears the flag beforehand.
        if (ignore_first_release_)
          ignore_first_release_ = false;
        else
          running_ = false;
        return;
      }
      ignore_first_release_ = false;
      HighlightPath(hit.level);
      // The menu may be replaced by its own callbacks: hold it for the call.
      std::shared_ptr<PopupMenu> menu = levels_[static_cast<std::size_t>(hit.level)].menu;
      if (pointer_pressed_ && !menu->IsPointerDown()) MarkPressedOn(*menu);
      PointerEvent release = hit.event;
      release.button = 1;
      menu->OnPointerUp(release);
      // Cleared after OnPointerUp(), which still needs the pressed state. The levels are intact
      // here even if the menu was closed, since that only sets flags for Run().
      pointer_pressed_ = false;
      ClearPressedStates();
      return;
    }
  }
}

void TrackedMenuSession::HandleWheel(const win32::MSG& msg, const Hit& hit, Point screen) {
  StopAutoScroll();
  if (hit.level < 0) return;
  HighlightPath(hit.level);
  // Whole notches only: a delta of 240 gives 2, and one of 60 gives 0 and scrolls nothing.
  const int notches = win32::GET_WHEEL_DELTA_WPARAM(msg.wParam) / 120;
  if (notches == 0) return;
  PopupMenu& menu = *levels_[static_cast<std::size_t>(hit.level)].menu;
  const Rect& viewport = menu.Viewport();
  // Half a unit of slack keeps rounding from making a menu scrollable: 400 of viewport against
  // 400.4 of content does not scroll.
  if (!(viewport.height > 0 && viewport.height + 0.5f < menu.ContentHeight())) return;
  win32::UINT lines = 3;
  if (!win32::SystemParametersInfoW(win32::SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
  // The value with all bits set asks for a page at a time, which becomes the number of rows in the
  // viewport, at least one. Otherwise two notches at 3 lines make 6 steps.
  const float per_notch = lines == 0xFFFFFFFFu ? std::max(viewport.height / PopupMenu::RowHeight(), 1.0f)
                                               : static_cast<float>(lines);
  menu.SetHoverArrow(0);
  menu.ScrollSteps(notches > 0 ? -1 : 1, static_cast<float>(std::abs(notches)) * per_notch);
  CloseLevelsFrom(hit.level + 1);
  // The pointer did not move but the rows did, so the row now under it has to be found again for
  // the highlight and the submenu timer.
  const Hit again = HitTest(screen);
  if (again.level == hit.level) {
    menu.TrackPointer(again.event);
    ScheduleSubmenu(again.level, again.item);
  }
}

// Passes on buttons the menu has no use for. They arrive at a menu window because of the capture,
// so the window handle and the client coordinates are rewritten for the owner, and the dispatch is
// bracketed by the owner's forwarding calls.
void TrackedMenuSession::ForwardToOwner(const win32::MSG& msg, Point screen) {
  win32::HWND owner = owner_->NativeHandle();
  if (!owner || !win32::IsWindow(owner)) return;
  win32::POINT p = Rounded(screen);
  if (!win32::ScreenToClient(owner, &p)) return;
  win32::MSG copy = msg;
  copy.hwnd = owner;
  copy.lParam = win32::MAKELPARAM(p.x, p.y);
  owner_->EnterMenuForwarding();
  win32::TranslateMessage(&copy);
  win32::DispatchMessageW(&copy);
  // The dispatch may have destroyed the owner object.
  if (OwnerAlive()) owner_->LeaveMenuForwarding();
}

// ---- Keys ----

void TrackedMenuSession::HandleKeyMessage(PopupMenu& menu, const win32::MSG& msg) {
  const std::uint32_t modifiers = KeyStateModifiers();
  switch (msg.message) {
    case win32::WM_KEYDOWN:
    case win32::WM_SYSKEYDOWN: {
      const int key = static_cast<int>(msg.wParam);
      // Only the first press of Alt or F10 closes the menu. For auto-repeat the previous-state bit
      // is set, and the key goes on to the general handling below.
      if ((key == win32::VK_MENU || key == win32::VK_F10) && !(msg.lParam & kPreviousStateBit)) {
        menu.Close();
        return;
      }
      const bool alt = (modifiers & kModAlt) != 0 || (msg.lParam & win32::KF_ALTDOWN_BIT) != 0;
      if (msg.message == win32::WM_SYSKEYDOWN && alt && (key == win32::VK_F4 || key == win32::VK_SPACE)) {
        menu.Close();
        win32::HWND owner = owner_->NativeHandle();
        if (owner && win32::IsWindow(owner)) {
          if (key == win32::VK_F4)
            win32::PostMessageW(owner, win32::WM_SYSCOMMAND, win32::SC_CLOSE, 0);
          else
            win32::PostMessageW(owner, win32::WM_SYSCOMMAND, win32::SC_KEYMENU, L' ');
        }
        return;
      }
      KeyEvent event;
      event.virtual_key = static_cast<std::uint32_t>(key);
      event.modifiers = modifiers;
      event.repeat = (msg.lParam & kPreviousStateBit) ? 1 : 0;
      // Only a key the menu did not use is translated. The character message this produces comes
      // back through Run() to the WM_CHAR case, so a used key does not act a second time as a
      // character.
      if (!menu.HandleKey(event)) win32::TranslateMessage(&msg);
      return;
    }
    case win32::WM_CHAR:
    case win32::WM_DEADCHAR:
    case win32::WM_SYSCHAR:
    case win32::WM_SYSDEADCHAR: {
      KeyEvent event;
      event.character = static_cast<wchar_t>(msg.wParam & 0xFFFF);
      event.modifiers = modifiers;
      const bool system = msg.message == win32::WM_SYSCHAR || msg.message == win32::WM_SYSDEADCHAR;
      // For system characters the message itself records whether Alt was down, even if the key
      // state no longer shows it.
      if (system && (msg.lParam & win32::KF_ALTDOWN_BIT)) event.modifiers |= kModAlt;
      menu.OnChar(event);
      return;
    }
    default:
      return;  // releases are taken without effect
  }
}

// ---- Menu-bar titles ----

bool TrackedMenuSession::SwitchMenuBarMenu(int index, bool select_first) {
  if (!TitleValid(index) || levels_.empty()) return false;
  DisarmSubmenuTimer();
  StopAutoScroll();
  CloseLevelsFrom(1);
  open_title_ = index;
  bar_->SetOpenIndex(index);
  Level& root = levels_[0];
  // The root now has other rows, so a timer set for the old ones must not match.
  root.serial = next_serial_++;
  root.menu->SetItems(std::vector<MenuItem>(bar_->Menus()[static_cast<std::size_t>(index)].items));
  if (pointer_pressed_) MarkPressedOn(*root.menu);
  if (select_first) root.menu->SetHighlight(root.menu->FindSelectable(-1, +1), false);
  PositionRoot(bar_->Titles()[static_cast<std::size_t>(index)].bounds, MeasureMenu(*root.menu));
  // Moving and refilling the window may have cost it the capture, which would leave the loop
  // without outside clicks.
  if (!RootHoldsCapture()) running_ = false;
  return running_;
}

// ---- Placement ----

void TrackedMenuSession::PositionRoot(const Rect& anchor, Size size) {
  const Rect screen = owner_->ClientToScreenRect(anchor);
  const Rect work = MonitorWorkArea({screen.x, screen.y});
  if (work.width > 0 && work.height > 0) {
    float scale = levels_[0].window->DpiScale();
    if (scale <= 0) scale = 1;
    // The work area is in pixels and the menu size in unscaled units: 1500 pixels at a scale of
    // 1.5 allow 1000 units. With no work area the measured size is kept.
    size.width = std::min(size.width, work.width / scale);
    size.height = std::min(size.height, work.height / scale);
  }
  ResizeLevel(0, size);
  PlaceLevel(0, screen, work, PopupPlacement::Below);
}

void TrackedMenuSession::PositionSubmenu(int level, Size size) {
  const Level& record = levels_[static_cast<std::size_t>(level)];
  const Level& parent = levels_[static_cast<std::size_t>(record.parent_level)];
  // The row must still exist in the parent: parent_item is used as an index without a check, so it
  // has to be set before this is called.
  const Rect row = parent.window->ClientToScreenRect(parent.menu->Rows()[static_cast<std::size_t>(record.parent_item)]);
  const Rect content = parent.window->ClientToScreenRect(parent.menu->ContentRect());
  const Rect work = MonitorWorkArea({row.x + row.width, row.y});
  if (work.width > 0 && work.height > 0) {
    float scale = record.window->DpiScale();
    if (scale <= 0) scale = 1;
    size.width = std::min(size.width, work.width / scale);
    size.height = std::min(size.height, work.height / scale);
  }
  ResizeLevel(level, size);
  // The anchor joins two rectangles: the horizontal span of the parent's content and the vertical
  // span of the row. The submenu thus stands at the edge of the whole menu but level with its row,
  // and flips to the menu's other side.
  PlaceLevel(level, {content.x, row.y, content.width, row.height}, work, PopupPlacement::Beside);
}

void TrackedMenuSession::ResizeLevel(int level, Size size) {
  Level& record = levels_[static_cast<std::size_t>(level)];
  const float scale = record.window->DpiScale();
  // Rounded up after scaling so the content is not cut: 201 units at 1.25 are 251.25 and become
  // 252 pixels.
  win32::SetWindowPos(record.window->NativeHandle(), nullptr, 0, 0, static_cast<int>(std::ceil(size.width * scale)),
                      static_cast<int>(std::ceil(size.height * scale)),
                      win32::SWP_NOMOVE | win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
  record.window->SetContent(record.menu);
  record.window->SetFocusedElement(record.menu.get());
}

void TrackedMenuSession::PlaceLevel(int level, const Rect& anchor, const Rect& work, PopupPlacement mode) {
  Level& record = levels_[static_cast<std::size_t>(level)];
  win32::HWND hwnd = record.window->NativeHandle();
  win32::RECT outer{};
  if (!win32::GetWindowRect(hwnd, &outer)) return;
  const Rect content = record.window->ClientToScreenRect(record.menu->ContentRect());
  // The frame between the window's outer edge and the menu's content, side by side: a window from
  // 90 with content from 100 has a left inset of 10. PlacePopupRect() uses these to line up the
  // content, not the window edge.
  const ChromeInsets insets{content.x - static_cast<float>(outer.left), content.y - static_cast<float>(outer.top),
                            static_cast<float>(outer.right) - (content.x + content.width),
                            static_cast<float>(outer.bottom) - (content.y + content.height)};
  const PlacedPopup placed = PlacePopupRect(
      anchor, {static_cast<float>(outer.right - outer.left), static_cast<float>(outer.bottom - outer.top)}, work, mode,
      insets);
  // A topmost window is raised among the topmost ones; a plain one goes to the top without
  // becoming topmost.
  const bool topmost = (win32::GetWindowLongW(hwnd, win32::GWL_EXSTYLE) & win32::WS_EX_TOPMOST) != 0;
  win32::SetWindowPos(hwnd, topmost ? win32::HWND_TOPMOST : win32::HWND_TOP,
                      static_cast<int>(std::lround(placed.rect.x)), static_cast<int>(std::lround(placed.rect.y)), 0, 0,
                      win32::SWP_NOSIZE | win32::SWP_NOACTIVATE);
}

// ---- The loop ----

int TrackedMenuSession::Run() {
  t_running_sessions.push_back(this);
  // Takes the session off the list on every way out of Run(), the early return included, so the
  // list never keeps a pointer to a session that has ended.
  struct Leave {
    ~Leave() { t_running_sessions.pop_back(); }
  } leave;
  if (!OpenRoot()) return 0;
  win32::HWND root = RootHandle();
  win32::SetCapture(root);
  if (win32::GetCapture() != root) running_ = false;
  // The program's usual loop stands still while this one runs, so this timer is what keeps the
  // thread's windows ticking.
  win32::SetTimer(root, kMenuFrameTimer, kFrameTickMs, nullptr);
  std::int64_t last_tick = LoopClockNow();
  bool owner_gone = false;
  // Read once while the owner is known to exist. The loop compares messages against this handle
  // and need not touch an owner that may be gone.
  win32::HWND owner_handle = owner_->NativeHandle();
  while (running_) {
    win32::MSG msg{};
    const win32::BOOL got = win32::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The quit message is used up by this loop, so it is posted again for the loop outside,
      // which must end as well.
      win32::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    const bool to_root = msg.hwnd == root;
    bool to_level = false;
    for (const Level& level : levels_) to_level = to_level || msg.hwnd == level.window->NativeHandle();
    if (msg.message == win32::WM_TIMER && to_root &&
        (msg.wParam == kMenuFrameTimer || msg.wParam == kSubmenuTimer || msg.wParam == kAutoScrollTimer)) {
      if (msg.wParam == kMenuFrameTimer) {
        const std::int64_t now = LoopClockNow();
        // Nanoseconds to seconds, limited to 0.1 so that animations do not jump after a stall: a
        // gap of 2 seconds counts as 0.1.
        const double seconds = std::min(static_cast<double>(now - last_tick) * 1e-9, 0.1);
        last_tick = now;
        Window::TickAllWindows(seconds);
      } else if (msg.wParam == kSubmenuTimer) {
        SubmenuTimerStep();
      } else {
        AutoScrollStep();
      }
    } else if (msg.message >= win32::WM_KEYDOWN && msg.message <= win32::WM_SYSDEADCHAR) {
      const bool to_root_menu = (msg.message == win32::WM_KEYDOWN || msg.message == win32::WM_SYSKEYDOWN) &&
                                (msg.wParam == static_cast<win32::WPARAM>(win32::VK_MENU) ||
                                 msg.wParam == static_cast<win32::WPARAM>(win32::VK_F10));
      // Alt and F10 go to the root, since closing level 0 is what ends the session; closing a
      // submenu only drops that level. Other keys go to the deepest level. levels_ is not empty
      // here, because the root is removed only in Teardown(), and the shared pointer holds the
      // menu through its own callbacks.
      std::shared_ptr<PopupMenu> menu = to_root_menu ? levels_.front().menu : levels_.back().menu;
      HandleKeyMessage(*menu, msg);
    } else if (msg.message == kAutomationKeyHook && msg.hwnd == owner_handle && IsTestMode()) {
      if (!(msg.lParam & kHookKeyUp)) {
        KeyEvent event;
        event.virtual_key = static_cast<std::uint32_t>(msg.wParam);
        event.modifiers = static_cast<std::uint32_t>(msg.lParam) & (kModCtrl | kModShift | kModAlt);
        event.repeat = (msg.lParam & kHookKeyRepeat) ? 1 : 0;
        std::shared_ptr<PopupMenu> menu = levels_.back().menu;
        menu->HandleKey(event);
      }
    } else if ((msg.message >= win32::WM_MOUSEMOVE && msg.message <= win32::WM_XBUTTONDBLCLK && to_level) ||
               msg.message == win32::WM_MOUSEWHEEL) {
      HandlePointerMessage(msg);
    } else if (msg.hwnd == owner_handle &&
               ((msg.message == win32::WM_ACTIVATE && win32::LOWORD(msg.wParam) == win32::WA_INACTIVE) ||
                (msg.message == win32::WM_ACTIVATEAPP && msg.wParam == 0))) {
      // The owner sees its deactivation first, and then the session ends.
      win32::TranslateMessage(&msg);
      win32::DispatchMessageW(&msg);
      running_ = false;
    } else {
      win32::TranslateMessage(&msg);
      win32::DispatchMessageW(&msg);
    }
    // Any dispatched message may have destroyed the owner object.
    if (!OwnerAlive()) {
      owner_gone = true;
      break;
    }
    if (!running_) break;
    // The flag is cleared before the call, so each request is carried out once. The open runs
    // before the close, so a close noted during the same message also removes a level just opened
    // at or above its index.
    if (deferred_open_.pending) {
      deferred_open_.pending = false;
      OpenSubmenu(deferred_open_.level, deferred_open_.item, deferred_open_.select_first);
    }
    if (pending_close_ >= 0) {
      CloseLevelsFrom(pending_close_);
      pending_close_ = -1;
    }
    if (!running_) break;
    const bool bar_ok = !bar_ || (owner_->ContainsElement(bar_) && TitleValid(open_title_));
    // The session depends on the root window holding the capture, on the owner window, and in
    // menu-bar mode on the bar still being in the owner with the open title valid. Losing any of
    // these ends the loop.
    if (!win32::IsWindow(owner_handle) || !root || !win32::IsWindow(root) || win32::GetCapture() != root || !bar_ok)
      running_ = false;
  }
  if (owner_gone) {
    // The owner is gone, and with it the menu bar it held: nothing of
    // theirs is touched and nothing is reported.
    result_ = 0;
    outside_.present = false;
    bar_ = nullptr;
  }
  Teardown();
  return result_;
}

// The order matters. The capture is released and the levels are hidden first, so that the search
// for the window under the click cannot find them. The click is forwarded while the root window
// still exists, because its queue is searched for the matching release, and only then are the
// levels destroyed, deepest first.
void TrackedMenuSession::Teardown() {
  win32::HWND root = RootHandle();
  if (root) win32::KillTimer(root, kMenuFrameTimer);
  if (!levels_.empty()) {
    DisarmSubmenuTimer();
    StopAutoScroll();
    if (win32::GetCapture() == root) win32::ReleaseCapture();
  }
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) it->window->Hide();
  if (outside_.present) ForwardOutsideClick(root);
  while (!levels_.empty()) levels_.pop_back();
}

// ---- A click outside the menu ----

namespace {

// A window that may take the forwarded click instead of a transparent one.
bool IsCandidate(win32::HWND hwnd, win32::HWND menu_window, win32::DWORD thread, win32::POINT p) {
  // Limited to one thread, as the system limits the search below a transparent window. Hidden and
  // disabled windows are passed over.
  win32::RECT r{};
  return hwnd && hwnd != menu_window && win32::IsWindow(hwnd) && win32::IsWindowVisible(hwnd) &&
         win32::IsWindowEnabled(hwnd) && win32::GetWindowThreadProcessId(hwnd, nullptr) == thread &&
         win32::GetWindowRect(hwnd, &r) && ContainsPixel(r, p);
}

// The deepest candidate child of `hwnd` holding the point, at most 32 levels down.
win32::HWND Descend(win32::HWND hwnd, win32::HWND menu_window, win32::DWORD thread, win32::POINT p) {
  for (int depth = 0; depth < kMaxDescent; ++depth) {
    win32::HWND found = nullptr;
    // Children are visited from the top of the z-order down, so the first match is the one seen at
    // the point.
    for (win32::HWND c = win32::GetTopWindow(hwnd); c; c = win32::GetWindow(c, win32::GW_HWNDNEXT))
      if (IsCandidate(c, menu_window, thread, p)) {
        found = c;
        break;
      }
    if (!found) break;
    hwnd = found;
  }
  return hwnd;
}

}  // namespace

// Repeats the steps the system takes for a real click: hit test, activation, then the client or
// non-client press, and the release if it has already happened. Any step that fails or is refused
// drops the click.
void TrackedMenuSession::ForwardOutsideClick(win32::HWND menu_window) {
  const std::uint32_t message = outside_.message;
  const bool left = message == win32::WM_LBUTTONDOWN || message == win32::WM_LBUTTONDBLCLK;
  const bool right = message == win32::WM_RBUTTONDOWN || message == win32::WM_RBUTTONDBLCLK;
  if (!left && !right) return;
  const bool dbl = message == win32::WM_LBUTTONDBLCLK || message == win32::WM_RBUTTONDBLCLK;
  const std::uint32_t nc_message = left ? (dbl ? win32::WM_NCLBUTTONDBLCLK : win32::WM_NCLBUTTONDOWN)
                                        : (dbl ? win32::WM_NCRBUTTONDBLCLK : win32::WM_NCRBUTTONDOWN);
  const std::uint32_t nc_release = left ? win32::WM_NCLBUTTONUP : win32::WM_NCRBUTTONUP;
  const std::uint32_t release = left ? win32::WM_LBUTTONUP : win32::WM_RBUTTONUP;
  const int key = left ? win32::VK_LBUTTON : win32::VK_RBUTTON;
  const win32::WPARAM button_flag = left ? win32::MK_LBUTTON : win32::MK_RBUTTON;
  const win32::POINT p = Rounded(outside_.point);
  const win32::LPARAM screen_lparam = win32::MAKELPARAM(p.x, p.y);

  win32::HWND target = win32::WindowFromPoint(p);
  if (!target || target == menu_window) return;
  const win32::DWORD thread = win32::GetWindowThreadProcessId(target, nullptr);
  if (thread == 0) return;
  const win32::UINT flags = win32::SMTO_ABORTIFHUNG | win32::SMTO_BLOCK;
  win32::LRESULT hit = win32::HTNOWHERE;
  for (int attempt = 0;; ++attempt) {
    if (attempt >= kMaxHitTestAttempts) return;
    win32::DWORD_PTR answer = 0;
    // The target may belong to another program, so each question has a time limit and gives up on
    // a hung window instead of blocking this thread.
    if (!win32::SendMessageTimeoutW(target, win32::WM_NCHITTEST, 0, screen_lparam, flags, kHitTestTimeoutMs, &answer))
      return;
    hit = static_cast<win32::LRESULT>(static_cast<std::intptr_t>(answer));
    if (hit != win32::HTTRANSPARENT) break;
    // Transparent: the next candidate below the point takes the hit test.
    win32::HWND next = nullptr;
    // Looks through the siblings lower in the z-order first, then tries the parent, then the
    // parent's siblings, and so on upwards. A window that is not a child ends the climb, and the
    // click is dropped.
    for (win32::HWND from = target; !next;) {
      for (win32::HWND s = win32::GetWindow(from, win32::GW_HWNDNEXT); s; s = win32::GetWindow(s, win32::GW_HWNDNEXT))
        if (IsCandidate(s, menu_window, thread, p)) {
          next = Descend(s, menu_window, thread, p);
          break;
        }
      if (next) break;
      if (!(win32::GetWindowLongW(from, win32::GWL_STYLE) & win32::WS_CHILD)) return;
      win32::HWND parent = win32::GetParent(from);
      if (!parent) return;
      if (IsCandidate(parent, menu_window, thread, p)) next = parent;
      from = parent;
    }
    target = next;
  }
  const bool client = hit == win32::HTCLIENT;
  win32::HWND root = win32::GetAncestor(target, win32::GA_ROOT);
  if (!root) root = target;
  // A window already in the foreground needs no activation, so it is not asked. Another gets the
  // hit code and the press that is about to follow, as with a real click.
  if (root != win32::GetForegroundWindow()) {
    win32::DWORD_PTR answer = 0;
    const std::uint32_t posted = client ? message : nc_message;
    if (!win32::SendMessageTimeoutW(target, win32::WM_MOUSEACTIVATE, reinterpret_cast<win32::WPARAM>(root),
                                    win32::MAKELPARAM(static_cast<int>(hit), static_cast<int>(posted)), flags,
                                    kHitTestTimeoutMs, &answer))
      return;
    const auto activation = static_cast<win32::LRESULT>(answer);
    if (activation == win32::MA_ACTIVATE || activation == win32::MA_ACTIVATEANDEAT) {
      win32::SetForegroundWindow(root);
      // SetActiveWindow works only on windows of the calling thread.
      if (win32::GetWindowThreadProcessId(root, nullptr) == win32::GetCurrentThreadId()) win32::SetActiveWindow(root);
    }
    // These two answers mean the click served for activation alone and must not reach the window,
    // whether or not it was activated.
    if (activation == win32::MA_ACTIVATEANDEAT || activation == win32::MA_NOACTIVATEANDEAT) return;
  }
  win32::POINT client_point = p;
  if (!client) {
    // Nothing at this point takes a click, so no non-client message is made from these codes.
    if (hit == win32::HTNOWHERE || hit == win32::HTERROR) return;
    if (!win32::PostMessageW(target, nc_message, static_cast<win32::WPARAM>(hit), screen_lparam)) return;
  } else {
    if (!win32::ScreenToClient(target, &client_point)) return;
    if (!win32::PostMessageW(target, message, outside_.wparam, win32::MAKELPARAM(client_point.x, client_point.y)))
      return;
  }
  if (win32::GetAsyncKeyState(key) < 0) return;  // the real release follows
  win32::MSG pending{};
  // The button is already up, so its release may be waiting in the queue for the menu window,
  // which is about to be destroyed. It is removed here and replaced by one for the target, so that
  // the target is not left with a press that never ends.
  while (win32::PeekMessageW(&pending, menu_window, release, release, win32::PM_REMOVE)) {
  }
  if (!client)
    win32::PostMessageW(target, nc_release, static_cast<win32::WPARAM>(hit), screen_lparam);
  else
    win32::PostMessageW(target, release, outside_.wparam & ~button_flag,
                        win32::MAKELPARAM(client_point.x, client_point.y));
}

}  // namespace vx::ui
