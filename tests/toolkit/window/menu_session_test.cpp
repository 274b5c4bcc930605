// The menu session on the headless desktop. Each case opens a menu (a
// blocking call) and drives it from a script whose steps run one per frame
// tick of the session's loop: they post mouse messages to the root level
// (the window holding the capture), keys to the owner, and move the menu
// clock before posting the timer messages themselves.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/chrome/menus/menu_seams.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/menu_session.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

std::int64_t g_session_test_now = 0;

using testing::PressLog;

class MenuSessionTest : public testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    g_session_test_now = 1000;
    SetMenuClockForTesting([] { return g_session_test_now; });
    owner = std::make_unique<Window>();
    ASSERT_TRUE(owner->Create(L"Owner", 800, 600, WindowOptions{}));
    content = std::make_shared<PressLog>();
    owner->SetContent(content);
    owner->SetClientSize(800, 600);
    owner->ShowAndActivate();
    // The script runs on the frame ticks of a window of its own.
    driver.SetFrameCallback([this](double) { NextStep(); });
  }
  void TearDown() override {
    driver.SetFrameCallback(nullptr);
    SetMenuClockForTesting(nullptr);
    SetMenuTextMeasureForTesting(nullptr);
    WindowFixture::TearDown();
  }
  void NextStep() {
    if (next_ < steps.size()) {
      auto step = steps[next_++];
      step();
      return;
    }
    // Every case ends its session; one still running after its script is
    // ended here, and the case fails.
    if (++idle_ticks_ == 20) {
      ADD_FAILURE() << "the session outlived its script";
      win32::ReleaseCapture();
    }
  }

  void RestartScript() {
    next_ = 0;
    idle_ticks_ = 0;
  }
  static win32::HWND Root() { return win32::GetCapture(); }
  // Posts a mouse message to the root level at a screen point.
  static void Post(std::uint32_t msg, Point screen, win32::WPARAM wparam = 0) {
    win32::POINT p{static_cast<int>(screen.x), static_cast<int>(screen.y)};
    win32::ScreenToClient(Root(), &p);
    win32::PostMessageW(Root(), msg, wparam, win32::MAKELPARAM(p.x, p.y));
  }
  void PostKey(std::uint32_t msg, int key, win32::LPARAM lparam = 0) {
    win32::PostMessageW(owner->NativeHandle(), msg, static_cast<win32::WPARAM>(key), lparam);
  }
  static void Fire(std::uintptr_t timer, std::int64_t advance_ms) {
    g_session_test_now += advance_ms;
    win32::PostMessageW(Root(), win32::WM_TIMER, timer, 0);
  }
  // The shown menu levels, root first.
  static std::vector<Window*> Levels() {
    std::vector<Window*> levels;
    for (Window* w : Window::ThreadWindows())
      if (w->IsOwnedPopup() && w->NativeHandle() && !w->IsHidden()) levels.push_back(w);
    return levels;
  }
  static PopupMenu* MenuOf(std::size_t level) {
    std::vector<Window*> levels = Levels();
    return level < levels.size() ? dynamic_cast<PopupMenu*>(levels[level]->Content()) : nullptr;
  }
  // The centre of a row of a level, in screen pixels.
  static Point RowCentre(std::size_t level, int row) {
    Window* w = Levels()[level];
    const Rect r = w->ClientToScreenRect(MenuOf(level)->Rows()[static_cast<std::size_t>(row)]);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // A 10 x 10 window of the thread centred on a screen point, shown without
  // taking the activation; it records what it receives.
  static win32::HWND Bystander(Point screen) {
    win32::testing::RegisterRecordingClass(L"Bystander");
    win32::HWND hwnd = win32::CreateWindowExW(win32::WS_EX_NOACTIVATE, L"Bystander", L"bystander", win32::WS_POPUP,
                                              static_cast<int>(screen.x) - 5, static_cast<int>(screen.y) - 5, 10, 10,
                                              nullptr, nullptr, nullptr, nullptr);
    win32::ShowWindow(hwnd, win32::SW_SHOWNA);
    return hwnd;
  }
  Point OwnerPoint(Point client) const {
    const Rect r = owner->ClientToScreenRect({client.x, client.y, 0, 0});
    return {r.x, r.y};
  }
  // Runs a popup menu of the items; the chosen ids the callback saw.
  std::vector<int> RunPopup(std::vector<MenuItem> items, bool pointer_pressed, Point at = {100, 100}) {
    std::vector<int> chosen;
    owner->ShowPopupMenu(at, std::move(items), [&chosen](int id) { chosen.push_back(id); },
                         pointer_pressed ? 1 : 0, Rect{});
    return chosen;
  }
  // Runs a popup menu of the items whose script takes the actions one per
  // step; the number of levels shown after each, then the levels are closed.
  std::vector<std::size_t> LevelsAfter(std::vector<MenuItem> items, const std::vector<std::function<void()>>& actions) {
    std::vector<std::size_t> counts;
    steps.clear();
    for (std::size_t i = 0; i < actions.size(); ++i)
      steps.push_back([&counts, &actions, i] {
        if (i > 0) counts.push_back(Levels().size());
        actions[i]();
      });
    steps.push_back([this, &counts] {
      counts.push_back(Levels().size());
      for (std::size_t n = Levels().size(); n > 0; --n) PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
    });
    RestartScript();
    EXPECT_TRUE(RunPopup(std::move(items), false).empty());
    return counts;
  }
  static std::vector<MenuItem> ThreeRows() { return {MenuItem(1, L"One"), MenuItem(2, L"Two"), MenuItem(3, L"Three")}; }

  std::unique_ptr<Window> owner;
  std::shared_ptr<PressLog> content;
  Window driver;
  std::vector<std::function<void()>> steps;

 private:
  std::size_t next_ = 0;
  int idle_ticks_ = 0;
};

TEST_F(MenuSessionTest, AContextMenuForwardsTheRightReleaseAndCloseOnAnOutsidePress) {
  struct Case {
    const char* name;
    std::uint32_t press;
    win32::WPARAM key;
    std::vector<std::string> forwarded;
  };
  const Case cases[] = {
      {"left press outside", win32::WM_LBUTTONDOWN, win32::MK_LBUTTON, {"down 1", "up 1"}},
      {"right press outside", win32::WM_RBUTTONDOWN, win32::MK_RBUTTON, {"down 2", "up 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t levels_after_release = 0;
    std::vector<std::string> during;
    content->log.clear();
    content->at.clear();
    steps = {
        [this] {
          Post(win32::WM_RBUTTONUP, OwnerPoint({500, 400}));
          // A right press on an item is ignored.
          Post(win32::WM_RBUTTONDOWN, RowCentre(0, 1), win32::MK_RBUTTON);
        },
        [&] {
          levels_after_release = Levels().size();
          during = content->log;
          Post(c.press, OwnerPoint({600, 500}), c.key);
        },
    };
    RestartScript();
    const std::vector<int> chosen = RunPopup(ThreeRows(), false);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(levels_after_release, 1u);
    EXPECT_EQ(during, std::vector<std::string>{"up 2"}) << "the right release reaches the owner";
    ASSERT_FALSE(content->at.empty());
    EXPECT_NEAR(content->at.front().x, 500, 1) << "at its own point";
    EXPECT_NEAR(content->at.front().y, 400, 1);
    EXPECT_TRUE(Levels().empty());
    // The forwarded press and its synthesised release reach the element under
    // the point after the menu is gone.
    content->log.clear();
    win32::MSG msg{};
    while (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) win32::DispatchMessageW(&msg);
    EXPECT_EQ(content->log, c.forwarded);
  }
}

TEST_F(MenuSessionTest, ACommandMenuListsItsCommandsWithSeparatorsBeforeTheListedIndices) {
  std::vector<std::int32_t> ids;
  std::vector<std::wstring> labels;
  steps = {[&] {
    for (const MenuItem& item : MenuOf(0)->Items()) {
      ids.push_back(item.id);
      labels.push_back(item.text);
    }
    PostKey(win32::WM_KEYDOWN, win32::VK_END);
    PostKey(win32::WM_KEYDOWN, win32::VK_RETURN);
  }};
  RestartScript();
  std::vector<int> chosen;
  owner->ShowCommandMenu({100, 100}, {{7, L"Cut"}, {8, L"Copy"}, {9, L"Paste"}},
                         [&chosen](int id) { chosen.push_back(id); }, {2});
  EXPECT_EQ(ids, (std::vector<std::int32_t>{7, 8, 0, 9}));
  EXPECT_EQ(labels, (std::vector<std::wstring>{L"Cut", L"Copy", L"", L"Paste"}));
  EXPECT_EQ(chosen, std::vector<int>{9});
}

TEST_F(MenuSessionTest, AComboListIgnoresTheFirstReleaseOutsideAndChoosesWhereTheDragEnds) {
  std::size_t levels_after_release = 0;
  bool down_at_open = false;
  int pressed_while_held = -1;
  int pressed_after_release = 0;
  bool down_after_release = true;
  steps = {
      [&] {
        down_at_open = MenuOf(0)->IsPointerDown();
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 1), win32::MK_LBUTTON);
      },
      [&] {
        pressed_while_held = MenuOf(0)->Pressed();
        Post(win32::WM_LBUTTONUP, {700, 700});
      },
      [&] {
        levels_after_release = Levels().size();
        pressed_after_release = MenuOf(0)->Pressed();
        down_after_release = MenuOf(0)->IsPointerDown();
        // A release over a row that was not pressed on the menu chooses nothing.
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 1));
        Post(win32::WM_LBUTTONUP, RowCentre(0, 1));
      },
      [&] {
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 0));
        Post(win32::WM_LBUTTONDOWN, RowCentre(0, 0), win32::MK_LBUTTON);
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 2), win32::MK_LBUTTON);
        Post(win32::WM_LBUTTONUP, RowCentre(0, 2));
      },
  };
  // Opened by an element of the window, as a combo box opens its list.
  std::vector<int> chosen;
  EXPECT_TRUE(content->ShowPopupMenu({100, 100}, ThreeRows(), [&chosen](int id) { chosen.push_back(id); }, 1, Rect{}));
  EXPECT_EQ(chosen, std::vector<int>{3});
  EXPECT_EQ(levels_after_release, 1u);
  EXPECT_TRUE(down_at_open) << "the list opens as pressed on by the button that opened it";
  EXPECT_EQ(pressed_while_held, 1) << "the held button presses the row under the pointer";
  EXPECT_EQ(pressed_after_release, -1);
  EXPECT_FALSE(down_after_release);

  // The button that opened the list, released over a row, chooses it.
  steps = {[] {
    Post(win32::WM_MOUSEMOVE, RowCentre(0, 1), win32::MK_LBUTTON);
    Post(win32::WM_LBUTTONUP, RowCentre(0, 1));
  }};
  RestartScript();
  EXPECT_EQ(RunPopup(ThreeRows(), true), std::vector<int>{2});

  // Released over a disabled row, it ends the press: a later release over a
  // row chooses nothing, and the next release outside ends the list.
  std::vector<MenuItem> dimmed = ThreeRows();
  dimmed[1].enabled = false;
  steps = {[this] {
    Post(win32::WM_MOUSEMOVE, RowCentre(0, 1), win32::MK_LBUTTON);
    Post(win32::WM_LBUTTONUP, RowCentre(0, 1));
    Post(win32::WM_MOUSEMOVE, RowCentre(0, 0));
    Post(win32::WM_LBUTTONUP, RowCentre(0, 0));
    Post(win32::WM_LBUTTONUP, OwnerPoint({700, 500}));
  }};
  RestartScript();
  EXPECT_TRUE(RunPopup(dimmed, true).empty());
  EXPECT_TRUE(Levels().empty());
}

// A menu opened without a callback still closes on a choice.
TEST_F(MenuSessionTest, AChoiceWithoutACallbackClosesTheMenu) {
  steps = {
      [this] {
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 1));
        Post(win32::WM_LBUTTONDOWN, RowCentre(0, 1), win32::MK_LBUTTON);
        Post(win32::WM_LBUTTONUP, RowCentre(0, 1));
      },
  };
  RestartScript();
  owner->ShowPopupMenu({100, 100}, ThreeRows(), nullptr, 0, Rect{});
  EXPECT_TRUE(Levels().empty());
}

// Test mode chooses a lone enabled command without children at once; any
// other menu opens as a session. A window never opened shows no menu.
TEST_F(MenuSessionTest, TestModeChoosesOnlyALoneEnabledCommandAtOnce) {
  MenuItem disabled(1, L"Off");
  disabled.enabled = false;
  struct Case {
    const char* name;
    bool test_mode;
    std::vector<MenuItem> items;
    std::vector<int> chosen;
  };
  const Case cases[] = {
      {"a lone command in test mode", true, {MenuItem(1, L"One")}, {1}},
      {"a lone command outside test mode", false, {MenuItem(1, L"One")}, {}},
      {"two commands", true, {MenuItem(1, L"One"), MenuItem(2, L"Two")}, {}},
      {"a lone disabled command", true, {disabled}, {}},
      {"a lone item without a command", true, {MenuItem(0, L"Heading")}, {}},
      {"a lone command with a submenu", true, {MenuItem(5, L"More", {MenuItem(21, L"Inner")})}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTestMode(c.test_mode);
    std::size_t levels = 0;
    steps = {[this, &levels] {
      levels = Levels().size();
      PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
    }};
    RestartScript();
    const std::uint64_t sessions = owner->MenuSessionCount();
    EXPECT_EQ(RunPopup(c.items, false), c.chosen);
    EXPECT_EQ(owner->MenuSessionCount(), sessions + 1);
    EXPECT_EQ(levels, c.chosen.empty() ? 1u : 0u);
    SetTestMode(false);
  }
  Window unopened;
  int called = 0;
  unopened.ShowPopupMenu({0, 0}, {MenuItem(1, L"One")}, [&called](int) { ++called; }, 0, Rect{});
  EXPECT_EQ(unopened.MenuSessionCount(), 0u);
  EXPECT_EQ(called, 0);
}

TEST_F(MenuSessionTest, AMenuBarMenuStaysOnItsTitleSwitchesBySlidingAndClosesOnASecondClick) {
  owner->SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New")}}, MenuSpec{L"&Edit", {MenuItem(2, L"Undo")}},
                     MenuSpec{L"&View", {}}},
                    nullptr);
  MenuBar* bar = owner->PaintedMenuBar();
  owner->Relayout();
  auto title = [&](int index) {
    const Rect& r = bar->Titles()[static_cast<std::size_t>(index)].bounds;
    return OwnerPoint({r.x + r.width / 2, r.y + r.height / 2});
  };
  std::vector<int> open;
  int highlighted = 0;
  steps = {
      [&] {
        // Opened by a press: no row is highlighted for the keys.
        highlighted = MenuOf(0)->Highlighted();
        Post(win32::WM_LBUTTONUP, title(0));
      },
      [&] {
        open.push_back(Levels().empty() ? -1 : bar->OpenIndex());
        // The press ended on the title: a release over a row now chooses nothing.
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 0));
        Post(win32::WM_LBUTTONUP, RowCentre(0, 0));
        Post(win32::WM_MOUSEMOVE, title(1));
      },
      [&] {
        // Right towards a title without items stays where it is, and a right
        // press on a title does not end the menu.
        open.push_back(bar->OpenIndex());
        PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
        Post(win32::WM_RBUTTONDOWN, title(0), win32::MK_RBUTTON);
      },
      [&] {
        open.push_back(bar->OpenIndex());
        Post(win32::WM_LBUTTONDOWN, title(1), win32::MK_LBUTTON);
        Post(win32::WM_LBUTTONUP, title(1));
      },
  };
  EXPECT_TRUE(bar->TrackMenu(0, true));
  EXPECT_EQ(highlighted, -1);
  EXPECT_EQ(open, (std::vector<int>{0, 1, 1}));
  EXPECT_TRUE(Levels().empty());
  EXPECT_EQ(bar->OpenIndex(), -1);
  // A press on a title of the bar opens its menu the same way: held pressed
  // on, with no row highlighted.
  bool down_at_open = false;
  steps = {[&] {
    highlighted = MenuOf(0)->Highlighted();
    down_at_open = MenuOf(0)->IsPointerDown();
    PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
  }};
  RestartScript();
  PointerEvent press;
  press.button = kButtonPrimary;
  press.position = {bar->Titles()[0].bounds.x + 2, bar->Titles()[0].bounds.y + 2};
  EXPECT_TRUE(bar->OnPointerDown(press));
  EXPECT_EQ(highlighted, -1);
  EXPECT_TRUE(down_at_open);
  EXPECT_TRUE(Levels().empty());
  // The bar leaves the window (fullscreen hosts none): the menu ends.
  steps = {[this] { owner->SetFullscreen(true); }};
  RestartScript();
  EXPECT_TRUE(bar->TrackMenu(0, false));
  EXPECT_TRUE(Levels().empty());
  owner->SetFullscreen(false);
  // A title out of range or without items opens no menu.
  steps.clear();
  for (const int index : {-1, 2, 3}) EXPECT_EQ(owner->RunMenuBarMenu(*bar, index, false), 0) << index;
  // Nor does any title while a dialog is open over the window (an F10 is
  // queued to end a menu that opened all the same).
  auto dialog = std::make_shared<Element>();
  dialog->SetModal(true);
  content->AddChild(dialog);
  const std::uint64_t sessions = owner->MenuSessionCount();
  win32::PostMessageW(owner->NativeHandle(), win32::WM_KEYDOWN, win32::VK_F10, 0);
  EXPECT_EQ(owner->RunMenuBarMenu(*bar, 0, false), 0);
  EXPECT_EQ(owner->MenuSessionCount(), sessions);
  win32::MSG queued{};
  while (win32::PeekMessageW(&queued, nullptr, 0, 0, win32::PM_REMOVE)) win32::DispatchMessageW(&queued);
  content->RemoveChild(dialog.get());
  // A root window that cannot be made, or a capture refused at the start,
  // ends the menu before it takes a message: an Enter already queued for
  // its first row chooses nothing.
  const std::function<void()> faults[] = {[] { win32::headless::FailWindowCreation(0); },
                                          [] { win32::headless::RefuseCapture(true); }};
  for (const auto& fault : faults) {
    fault();
    PostKey(win32::WM_KEYDOWN, win32::VK_RETURN);
    EXPECT_EQ(owner->RunMenuBarMenu(*bar, 0, false), 0);
    EXPECT_TRUE(Levels().empty());
  }
}

// The pointer over the bar while a menu-bar menu is open: the title under it
// turns hot, a press or a release on another title opens that title, and
// moving over a title clears the menu's highlight.
TEST_F(MenuSessionTest, MenuBarTitlesFollowThePointer) {
  owner->SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New"), MenuItem(0, L"More", {MenuItem(11, L"A")})}},
                     MenuSpec{L"&Edit", {MenuItem(2, L"Undo")}}},
                    nullptr);
  MenuBar* bar = owner->PaintedMenuBar();
  owner->Relayout();
  auto title = [&](int index) {
    const Rect& r = bar->Titles()[static_cast<std::size_t>(index)].bounds;
    return OwnerPoint({r.x + r.width / 2, r.y + r.height / 2});
  };
  struct Case {
    const char* name;
    bool pressed;  // opened by a press on title 0, still held
    std::uint32_t message;
    int at;
    int open, hot, highlighted;
    bool submenu = false;  // a submenu is open first
    bool covered = false;  // another window lies over the title
    bool root_down = false;
  };
  const Case cases[] = {
      {"a release on another title", true, win32::WM_LBUTTONUP, 1, 1, 1, -1},
      {"a press on another title", false, win32::WM_LBUTTONDOWN, 1, 1, 1, -1, false, false, true},
      {"a move over the open title", false, win32::WM_MOUSEMOVE, 0, 0, 0, -1},
      {"a move over another title with a submenu open", false, win32::WM_MOUSEMOVE, 1, 1, 1, -1, true},
      {"a move over another title under another window", false, win32::WM_MOUSEMOVE, 1, 0, -1, 0, false, true},
      {"a held press slid to another title", true, win32::WM_MOUSEMOVE, 1, 1, 1, -1, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int open = -2, hot = -2, highlighted = -2;
    bool root_down = false;
    std::size_t levels = 0;
    win32::HWND cover = nullptr;
    if (c.covered) cover = Bystander(title(c.at));
    steps = {
        [&] {
          if (!c.submenu) return;
          PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
          PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
        },
        [&] {
          const bool held = c.message == win32::WM_LBUTTONDOWN || (c.pressed && c.message == win32::WM_MOUSEMOVE);
          Post(c.message, title(c.at), held ? win32::MK_LBUTTON : 0);
        },
        [&] {
          open = bar->OpenIndex();
          hot = bar->HotIndex();
          highlighted = MenuOf(0)->Highlighted();
          root_down = MenuOf(0)->IsPointerDown();
          levels = Levels().size();
          for (std::size_t i = levels; i > 0; --i) PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
        },
    };
    RestartScript();
    EXPECT_TRUE(bar->TrackMenu(0, c.pressed));
    if (cover) win32::DestroyWindow(cover);
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(hot, c.hot);
    EXPECT_EQ(highlighted, c.highlighted);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(root_down, c.root_down);
  }
}

// Keys in a menu-bar menu opened from the keyboard: Left and Right move
// between titles, wrapping, each new title with its first row selected; in a
// submenu Left closes only that submenu; Alt with a title's mnemonic (either
// case) switches to that title, and with the open title's changes nothing.
TEST_F(MenuSessionTest, MenuBarKeysMoveBetweenTitlesAndSubmenus) {
  owner->SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New"), MenuItem(0, L"More", {MenuItem(11, L"A"), MenuItem(12, L"B")})}},
                     MenuSpec{L"&Edit", {MenuItem(2, L"Undo")}}, MenuSpec{L"&View", {MenuItem(3, L"Zoom")}}},
                    nullptr);
  MenuBar* bar = owner->PaintedMenuBar();
  owner->Relayout();
  auto key = [this](int vk) { PostKey(win32::WM_KEYDOWN, vk); };
  auto alt = [this](wchar_t c) { PostKey(win32::WM_SYSCHAR, c, win32::KF_ALTDOWN_BIT); };
  auto into_submenu = [&] {
    key(win32::VK_DOWN);
    key(win32::VK_RIGHT);
  };
  struct Case {
    const char* name;
    int title;
    std::function<void()> keys;
    std::function<void()> then;  // keys after a submenu opened; null: none
    int open;         // the open title afterwards
    int highlighted;  // the root's highlighted row afterwards
    std::size_t levels;
  };
  const Case cases[] = {
      {"Right", 0, [&] { key(win32::VK_RIGHT); }, nullptr, 1, 0, 1},
      {"Left wraps to the last title", 0, [&] { key(win32::VK_LEFT); }, nullptr, 2, 0, 1},
      {"Right wraps to the first title", 2, [&] { key(win32::VK_RIGHT); }, nullptr, 0, 0, 1},
      {"Alt with another title's mnemonic", 0, [&] { alt(L'E'); }, nullptr, 1, 0, 1},
      {"Alt with the open title's mnemonic", 0, [&] {
         key(win32::VK_DOWN);
         alt(L'f');
       }, nullptr, 0, 1, 1},
      {"Right into a submenu", 0, into_submenu, [] {}, 0, 1, 2},
      {"Left out of a submenu", 0, into_submenu, [&] { key(win32::VK_LEFT); }, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int open = -2;
    int highlighted = -2;
    int sub_highlighted = -2;
    std::size_t levels = 0;
    std::wstring first_row;
    float content_left = 0;
    steps = {
        [&] { c.keys(); },
        [&] {
          if (!c.then) return;
          sub_highlighted = MenuOf(1) ? MenuOf(1)->Highlighted() : -2;
          c.then();
        },
        [&] {
          open = bar->OpenIndex();
          highlighted = MenuOf(0)->Highlighted();
          levels = Levels().size();
          first_row = MenuOf(0)->AccessibleItemName(0);
          content_left = Levels()[0]->ClientToScreenRect(MenuOf(0)->ContentRect()).x;
          for (std::size_t i = 0; i < levels; ++i) key(win32::VK_ESCAPE);
        },
    };
    RestartScript();
    EXPECT_TRUE(bar->TrackMenu(c.title, false));
    EXPECT_EQ(open, c.open);
    ASSERT_GE(open, 0);
    EXPECT_EQ(first_row, (std::vector<std::wstring>{L"New", L"Undo", L"Zoom"}[static_cast<std::size_t>(open)]));
    EXPECT_NEAR(content_left, OwnerPoint({bar->Titles()[static_cast<std::size_t>(open)].bounds.x, 0}).x, 1)
        << "the menu stands under its title";
    EXPECT_EQ(highlighted, c.highlighted);
    EXPECT_EQ(levels, c.levels);
    if (c.then) {
      EXPECT_EQ(sub_highlighted, 0) << "a submenu opened by a key selects its first row";
    }
  }
  // A title's mnemonic is the one of its translated text.
  const std::wstring language = LanguageSetting();
  SetLanguage(L"de");
  SetTranslateHook(+[](std::wstring_view core) {
    return core == L"Edit" ? std::wstring(L"Bearbeiten") : std::wstring(core);
  });
  int open = -2;
  steps = {[&] { alt(L'b'); },
           [&] {
             open = bar->OpenIndex();
             key(win32::VK_ESCAPE);
           }};
  RestartScript();
  EXPECT_TRUE(bar->TrackMenu(0, false));
  SetTranslateHook(nullptr);
  SetLanguage(language);
  EXPECT_EQ(open, 1);
}

TEST_F(MenuSessionTest, ASubmenuOpensAfterTheDelayAndEnteringItCancelsItsParentsTimer) {
  std::vector<std::size_t> counts;
  const std::vector<MenuItem> items = {MenuItem(1, L"One"), MenuItem(0, L"More", {MenuItem(21, L"Inner")}),
                                       MenuItem(3, L"Three")};
  steps = {
      [] { Post(win32::WM_MOUSEMOVE, RowCentre(0, 1)); },
      [] { Fire(kSubmenuTimer, 399); },
      [&] {
        counts.push_back(Levels().size());
        Fire(kSubmenuTimer, 1);
      },
      [&] {
        counts.push_back(Levels().size());
        // Towards a plain row, then into the submenu before the delay ends.
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 2));
        Post(win32::WM_MOUSEMOVE, RowCentre(1, 0));
      },
      [] { Fire(kSubmenuTimer, 400); },
      [&] {
        counts.push_back(Levels().size());
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
      },
  };
  EXPECT_TRUE(RunPopup(items, false).empty());
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 2}));
}

// The submenu delay is the desktop's menu show delay, 400 ms when the
// desktop does not answer; without one a rest opens a row's submenu at once,
// and a rest on a plain row closes it at once.
TEST_F(MenuSessionTest, TheSubmenuDelayIsTheDesktopsMenuShowDelay) {
  struct Case {
    const char* name;
    win32::UINT delay;
    bool answered;
    std::vector<std::size_t> levels;  // after a rest on "More", 299, 1 and 100 ms, and a rest on "One"
  };
  const Case cases[] = {
      {"no delay", 0, true, {2, 2, 2, 2, 1}},
      {"300 ms", 300, true, {1, 1, 2, 2, 2}},
      {"no answer", 0, false, {1, 1, 1, 2, 2}},
  };
  const std::vector<MenuItem> items = {MenuItem(1, L"One"), MenuItem(0, L"More", {MenuItem(21, L"Inner")})};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win32::headless::SetMenuShowDelay(c.delay, c.answered);
    EXPECT_EQ(LevelsAfter(items, {[] { Post(win32::WM_MOUSEMOVE, RowCentre(0, 1)); }, [] { Fire(kSubmenuTimer, 299); },
                                  [] { Fire(kSubmenuTimer, 1); }, [] { Fire(kSubmenuTimer, 100); },
                                  [] { Post(win32::WM_MOUSEMOVE, RowCentre(0, 0)); }}),
              c.levels);
  }
}

// Menus closed one after another while one message is served close the
// levels from the lowest of them up.
TEST_F(MenuSessionTest, MenusClosedInTurnCloseFromTheLowestLevel) {
  const std::vector<MenuItem> items = {MenuItem(0, L"One", {MenuItem(0, L"Deep", {MenuItem(41, L"C")})})};
  EXPECT_EQ(LevelsAfter(items, {[this] {
                                  PostKey(win32::WM_KEYDOWN, win32::VK_HOME);
                                  PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
                                },
                                [this] { PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT); },
                                [] {
                                  MenuOf(1)->Close();
                                  MenuOf(2)->Close();
                                }}),
            (std::vector<std::size_t>{2, 3, 1}));
}

// Each frame tick of the menu hands the windows the loop time since the
// tick before, at most a tenth of a second.
TEST_F(MenuSessionTest, FrameTicksGiveTheTimeSinceTheLastTickUpToATenth) {
  testing::FakeLoopClock clock;
  std::vector<double> seconds;
  driver.SetFrameCallback([&](double elapsed) {
    seconds.push_back(elapsed);
    NextStep();
  });
  steps = {
      [&] { clock.now += 40 * testing::kMs; },
      [&] { clock.now += 5000 * testing::kMs; },
      [this] { PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE); },
  };
  EXPECT_TRUE(RunPopup(ThreeRows(), false).empty());
  ASSERT_EQ(seconds.size(), 3u);
  EXPECT_DOUBLE_EQ(seconds[0], 0);
  EXPECT_NEAR(seconds[1], 0.04, 1e-9);
  EXPECT_DOUBLE_EQ(seconds[2], 0.1);
}

// A rest on a disabled row opens no submenu; a submenu opened from a lower
// level closes the levels above it.
TEST_F(MenuSessionTest, SubmenusOpenFromEnabledRowsAndReplaceDeeperLevels) {
  MenuItem off(0, L"Off", {MenuItem(31, L"X")});
  off.enabled = false;
  const std::vector<MenuItem> items = {MenuItem(0, L"One", {MenuItem(0, L"Deep", {MenuItem(41, L"C")})}),
                                       MenuItem(0, L"Two", {MenuItem(51, L"D")}), off};
  std::vector<std::size_t> counts;
  bool deep_owner = false;
  int root_row = -2;
  steps = {
      [] { Post(win32::WM_MOUSEMOVE, RowCentre(0, 2)); },
      [] { Fire(kSubmenuTimer, 400); },
      [&] {
        counts.push_back(Levels().size());
        PostKey(win32::WM_KEYDOWN, win32::VK_HOME);
        PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
      },
      [&] { PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT); },
      [&] {
        counts.push_back(Levels().size());
        if (Levels().size() == 3)
          deep_owner = win32::GetWindow(Levels()[2]->NativeHandle(), win32::GW_OWNER) == Levels()[0]->NativeHandle();
        // Over another root row, then into the deepest level: every level
        // below it highlights the row its child was opened for again.
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 2));
        Post(win32::WM_MOUSEMOVE, RowCentre(2, 0));
      },
      [&] {
        root_row = MenuOf(0)->Highlighted();
        Post(win32::WM_LBUTTONDOWN, RowCentre(0, 1), win32::MK_LBUTTON);
      },
      [&] {
        counts.push_back(Levels().size());
        // A wheel over a level whose rows fit scrolls nothing and closes nothing.
        const Point p = RowCentre(0, 0);
        win32::PostMessageW(Root(), win32::WM_MOUSEWHEEL, win32::MAKEWPARAM(0, -120),
                            win32::MAKELPARAM(static_cast<int>(p.x), static_cast<int>(p.y)));
      },
      [&] {
        counts.push_back(Levels().size());
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
      },
  };
  EXPECT_TRUE(RunPopup(items, false).empty());
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 3, 2, 2}));
  EXPECT_TRUE(deep_owner) << "every submenu window is owned by the root level's";
  EXPECT_EQ(root_row, 0);
}

// A press on a row opens its submenu at once, pressed on, beside the row; a
// rest on another row's submenu re-targets that level to the new row's items
// beside it; moving into a level highlights the row it was opened for; a rest
// on a plain row closes the submenu.
TEST_F(MenuSessionTest, ASubmenuFollowsTheRowItWasOpenedFor) {
  const std::vector<MenuItem> items = {MenuItem(1, L"One"), MenuItem(0, L"More", {MenuItem(21, L"A")}),
                                       MenuItem(0, L"Other", {MenuItem(31, L"C"), MenuItem(32, L"D")})};
  bool pressed_on = false;
  std::vector<float> offsets;  // a level's content top less its row's top, in pixels
  std::vector<int> path;       // the root's highlighted row after moving into the submenu
  std::wstring first_row;
  std::size_t levels_at_end = 0;
  bool dragged_in = false;
  int kept_row = -2;
  auto offset = [] {
    const Rect content = Levels()[1]->ClientToScreenRect(MenuOf(1)->ContentRect());
    const Rect row = Levels()[0]->ClientToScreenRect(MenuOf(0)->Rows()[static_cast<std::size_t>(
        MenuOf(0)->Highlighted())]);
    return content.y - row.y;
  };
  steps = {
      [] { Post(win32::WM_LBUTTONDOWN, RowCentre(0, 1), win32::MK_LBUTTON); },
      [&] {
        pressed_on = Levels().size() == 2 && MenuOf(1)->IsPointerDown() && MenuOf(0)->Pressed() == 1;
        Post(win32::WM_LBUTTONUP, RowCentre(0, 1));
      },
      [&] {
        offsets.push_back(offset());
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 0));
        Post(win32::WM_MOUSEMOVE, RowCentre(1, 0));
      },
      [&] {
        path.push_back(MenuOf(0)->Highlighted());
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 2));
      },
      [] { Fire(kSubmenuTimer, 400); },
      [&] {
        offsets.push_back(offset());
        first_row = MenuOf(1)->AccessibleItemName(0);
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 1));
        Post(win32::WM_MOUSEMOVE, RowCentre(1, 1));
      },
      [&] {
        path.push_back(MenuOf(0)->Highlighted());
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 0));
      },
      [] { Fire(kSubmenuTimer, 400); },
      [&] {
        levels_at_end = Levels().size();
        // Opened by a rest, then pressed on its row and dragged into.
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 1));
      },
      [] { Fire(kSubmenuTimer, 400); },
      [] {
        Post(win32::WM_MOUSEMOVE, RowCentre(1, 0));
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 1));
        Post(win32::WM_LBUTTONDOWN, RowCentre(0, 1), win32::MK_LBUTTON);
      },
      [&] {
        kept_row = MenuOf(1)->Highlighted();
        Post(win32::WM_MOUSEMOVE, RowCentre(1, 0), win32::MK_LBUTTON);
      },
      [&] {
        dragged_in = MenuOf(1)->IsPointerDown();
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
      },
  };
  EXPECT_TRUE(RunPopup(items, false).empty());
  EXPECT_EQ(kept_row, 0) << "a press on the row of its open submenu leaves that submenu as it is";
  EXPECT_TRUE(dragged_in) << "a level the held button drags into is pressed on";
  EXPECT_TRUE(pressed_on);
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_NEAR(offsets[0], 0, 0.5) << "the submenu's content starts at its row's top";
  EXPECT_NEAR(offsets[1], 0, 0.5) << "and again once re-targeted";
  EXPECT_EQ(first_row, L"C");
  EXPECT_EQ(path, (std::vector<int>{1, 2}));
  EXPECT_EQ(levels_at_end, 1u);
}

TEST_F(MenuSessionTest, RestingOnAScrollArrowScrollsAfter300MsThenEvery65Ms) {
  std::vector<MenuItem> items;
  for (int i = 1; i <= 60; ++i) items.emplace_back(i, L"Row");
  std::vector<float> offsets;
  int hover_after_leaving = -2;
  auto arrow = [] {
    const Rect r = Levels()[0]->ClientToScreenRect(MenuOf(0)->DownArrow());
    return Point{r.x + r.width / 2, r.y + r.height / 2};
  };
  steps = {
      [&] { Post(win32::WM_MOUSEMOVE, arrow()); },
      [&] {
        offsets.push_back(MenuOf(0)->ScrollOffset());
        Fire(kAutoScrollTimer, 299);
      },
      [&] {
        offsets.push_back(MenuOf(0)->ScrollOffset());
        Fire(kAutoScrollTimer, 1);
      },
      [&] {
        offsets.push_back(MenuOf(0)->ScrollOffset());
        Fire(kAutoScrollTimer, 65);
      },
      [&] {
        offsets.push_back(MenuOf(0)->ScrollOffset());
        Post(win32::WM_MOUSEMOVE, OwnerPoint({700, 500}));
      },
      [&] {
        hover_after_leaving = MenuOf(0)->HoverArrow();
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
      },
  };
  EXPECT_TRUE(RunPopup(items, false).empty());
  EXPECT_EQ(hover_after_leaving, 0) << "leaving every level stops the auto-scroll";
  ASSERT_EQ(offsets.size(), 4u);
  const float row = PopupMenu::RowHeight();
  EXPECT_FLOAT_EQ(offsets[1], offsets[0]);
  EXPECT_FLOAT_EQ(offsets[2], offsets[0] + row);
  EXPECT_FLOAT_EQ(offsets[3], offsets[0] + 2 * row);
}

// Auto-scroll on a scroll arrow: it closes the levels above as it scrolls,
// stops when the last pointer point is off the arrow (a right press moved
// it), keeps its first deadline while the pointer moves on the same arrow,
// and starts afresh on the arrow of a submenu opened again. The rows the
// tick at 300 ms scrolls are counted.
TEST_F(MenuSessionTest, AutoScrollFollowsTheArrowUnderThePointer) {
  std::vector<MenuItem> tall;
  for (int i = 1; i <= 60; ++i) tall.emplace_back(i, L"Row");
  std::vector<MenuItem> items = tall;
  items[0] = MenuItem(0, L"More", tall);
  auto down_arrow = [](std::size_t level) {
    const Rect r = Levels()[level]->ClientToScreenRect(MenuOf(level)->DownArrow());
    return Point{r.x + r.width / 2, r.y + r.height / 2};
  };
  auto open_submenu = [this] {
    PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
    PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
  };
  struct Case {
    const char* name;
    std::vector<std::function<void()>> before;  // steps before the 300 ms tick, one per frame
    std::size_t level;                          // the level whose arrow it is
    float rows;                                 // rows the tick scrolled that level by
    std::size_t levels;
    int hover;  // the top level's hover arrow at the end
  };
  const Case cases[] = {
      {"with a submenu open", {open_submenu, [&] { Post(win32::WM_MOUSEMOVE, down_arrow(0)); }}, 0, 1, 1, 1},
      {"a right press moved the pointer off the arrow",
       {[&] { Post(win32::WM_MOUSEMOVE, down_arrow(0)); },
        [] { Post(win32::WM_RBUTTONDOWN, RowCentre(0, 3), win32::MK_RBUTTON); }},
       0, 0, 1, 0},
      {"a second move on the arrow 100 ms later",
       {[&] { Post(win32::WM_MOUSEMOVE, down_arrow(0)); },
        [&] {
          g_session_test_now += 100;
          Post(win32::WM_MOUSEMOVE, down_arrow(0));
        }},
       0, 1, 1, 1},
      {"the arrow of a submenu opened again",
       {open_submenu, [&] { Post(win32::WM_MOUSEMOVE, down_arrow(1)); },
        [this] {
          g_session_test_now += 100;
          PostKey(win32::WM_KEYDOWN, win32::VK_LEFT);
        },
        [this] { PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT); },
        [&] { Post(win32::WM_MOUSEMOVE, down_arrow(1)); }},
       1, 0, 2, 1},  // its 300 ms run from the second arrival
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float before = 0, after = 0;
    std::size_t levels = 0;
    int hover = -2;
    std::int64_t start = 0;
    steps = {[&] { start = g_session_test_now; }};
    for (const auto& step : c.before) steps.push_back(step);
    steps.push_back([&] {
      before = MenuOf(c.level)->ScrollOffset();
      Fire(kAutoScrollTimer, start + 300 - g_session_test_now);
    });
    steps.push_back([&] {
      after = MenuOf(c.level)->ScrollOffset();
      levels = Levels().size();
      hover = MenuOf(levels - 1)->HoverArrow();
      for (std::size_t i = levels; i > 0; --i) PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
    });
    RestartScript();
    EXPECT_TRUE(RunPopup(items, false).empty());
    EXPECT_FLOAT_EQ(after - before, c.rows * PopupMenu::RowHeight());
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(hover, c.hover);
  }
}

// The root level opens with its content at the anchor (the exclusion's bottom
// left when it has a width or a height, else the point) and takes the menu's
// measured size within 480 by 2000 DIPs.
TEST_F(MenuSessionTest, TheRootLevelOpensAtItsAnchorWithinTheSizeLimits) {
  std::vector<MenuItem> tall;
  for (int i = 1; i <= 30; ++i) tall.emplace_back(i, L"Row");
  const std::vector<MenuItem> wide = {MenuItem(1, std::wstring(200, L'W')), MenuItem(2, L"Two")};
  struct Case {
    const char* name;
    const std::vector<MenuItem>& items;
    float ui_scale;
    Point at;  // owner client DIPs
    Rect exclusion;
    Point content;  // owner client DIPs; (0, 0): not checked
    float width, height;  // the root's client size; 0: not checked
  };
  const std::vector<MenuItem> three = ThreeRows();
  const Case cases[] = {
      {"at the point", three, 1, {300, 300}, {}, {300, 300}, 0, 0},
      {"below the exclusion", three, 1, {300, 300}, {100, 100, 50, 30}, {100, 130}, 0, 0},
      {"below an exclusion without height", three, 1, {300, 300}, {100, 100, 50, 0}, {100, 100}, 0, 0},
      {"below an exclusion without width", three, 1, {300, 300}, {100, 100, 0, 30}, {100, 130}, 0, 0},
      {"thirty rows stand whole", tall, 1, {300, 20}, {}, {}, 0, 30 * 28 + 2},
      {"wide labels at twice the size are cut at 480", wide, 2, {100, 100}, {}, {}, 480, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUiScale(c.ui_scale);
    Rect content;
    Size client;
    steps = {[&] {
      content = Levels()[0]->ClientToScreenRect(MenuOf(0)->ContentRect());
      client = Levels()[0]->ClientSizeDip();
      PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
    }};
    RestartScript();
    owner->ShowPopupMenu(c.at, c.items, nullptr, 0, c.exclusion);
    SetUiScale(1);
    if (c.content.x > 0) {
      const Point expected = OwnerPoint(c.content);
      EXPECT_NEAR(content.x, expected.x, 1);
      EXPECT_NEAR(content.y, expected.y, 1);
    }
    if (c.width > 0) {
      EXPECT_EQ(client.width, c.width);
    }
    if (c.height > 0) {
      EXPECT_EQ(client.height, c.height);
    }
  }
}

// The wheel scrolls a level whose window holds the point: the window's top
// row and left column of pixels are inside it, the column past its right
// edge and the row past its bottom are not.
TEST_F(MenuSessionTest, TheWheelScrollsTheLevelWhoseWindowHoldsThePoint) {
  std::vector<MenuItem> items;
  for (int i = 1; i <= 60; ++i) items.emplace_back(i, L"Row");
  struct Edge {
    const char* name;
    std::function<win32::POINT(const win32::RECT&)> at;
    bool inside;
  };
  const Edge edges[] = {
      {"on the top edge", [](const win32::RECT& r) { return win32::POINT{r.left + 10, r.top}; }, true},
      {"on the left edge", [](const win32::RECT& r) { return win32::POINT{r.left, r.top + 50}; }, true},
      {"past the right edge", [](const win32::RECT& r) { return win32::POINT{r.right, r.top + 50}; }, false},
      {"past the bottom edge", [](const win32::RECT& r) { return win32::POINT{r.left + 10, r.bottom}; }, false},
  };
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.name);
    float offset = -1;
    steps = {
        [&edge] {
          win32::RECT r{};
          ASSERT_TRUE(win32::GetWindowRect(Levels()[0]->NativeHandle(), &r));
          const win32::POINT p = edge.at(r);
          win32::PostMessageW(Root(), win32::WM_MOUSEWHEEL, win32::MAKEWPARAM(0, -120), win32::MAKELPARAM(p.x, p.y));
        },
        [&] {
          offset = MenuOf(0)->ScrollOffset();
          PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
        },
    };
    RestartScript();
    EXPECT_TRUE(RunPopup(items, false).empty());
    EXPECT_FLOAT_EQ(offset, edge.inside ? 3 * PopupMenu::RowHeight() : 0) << "three rows a notch";
  }
  // Over a row while a submenu is open: the submenu closes and the row now
  // under the pointer is highlighted.
  items[0] = MenuItem(0, L"More", {MenuItem(99, L"Inner")});
  std::vector<std::size_t> levels;
  int highlighted = -2;
  steps = {
      [this] {
        PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
        PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
      },
      [&] {
        levels.push_back(Levels().size());
        const Point p = RowCentre(0, 2);
        win32::PostMessageW(Root(), win32::WM_MOUSEWHEEL, win32::MAKEWPARAM(0, -120),
                            win32::MAKELPARAM(static_cast<int>(p.x), static_cast<int>(p.y)));
      },
      [&] {
        levels.push_back(Levels().size());
        highlighted = MenuOf(0)->Highlighted();
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
      },
  };
  RestartScript();
  EXPECT_TRUE(RunPopup(items, false).empty());
  EXPECT_EQ(levels, (std::vector<std::size_t>{2, 1}));
  EXPECT_EQ(highlighted, 5) << "row 2 of the window, three rows down";
}

// Characters reach the top level's menu (typed, or made from an unhandled
// key) whole; a held Alt and a forwarded middle press leave the menu open.
TEST_F(MenuSessionTest, CharactersReachTheMenuAndOtherInputLeavesItOpen) {
  const std::vector<MenuItem> items = {MenuItem(1, L"One"), MenuItem(2, L"Two"), MenuItem(3, L"\u03A9mega")};
  struct Case {
    const char* name;
    std::function<void()> post;
    int highlighted;
  };
  const Case cases[] = {
      {"a character", [this] { PostKey(win32::WM_CHAR, L't'); }, 1},
      {"an unhandled key", [this] { PostKey(win32::WM_KEYDOWN, 'T'); }, 1},
      {"Right with no submenu and no menu bar", [this] { PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT); }, -1},
      {"a character beyond one byte", [this] { PostKey(win32::WM_CHAR, 0x03A9); }, 2},
      {"a held Alt", [this] { PostKey(win32::WM_SYSKEYDOWN, win32::VK_MENU, 0x40000000); }, -1},
      {"a move addressed to another window over a row",
       [] {
         win32::HWND other = Bystander(RowCentre(0, 1));
         win32::PostMessageW(other, win32::WM_MOUSEMOVE, 0, win32::MAKELPARAM(5, 5));
       },
       -1},
      {"a middle press forwarded to the owner",
       [this] { Post(win32::WM_MBUTTONDOWN, OwnerPoint({500, 400}), win32::MK_MBUTTON); }, -1},
      // The automation hook's keys, honoured in test mode: a press moves
      // the highlight, a release does nothing.
      {"an automation key press",
       [this] {
         SetTestMode(true);
         PostKey(win32::WM_APP + 1, win32::VK_DOWN);
       },
       0},
      {"an automation key release",
       [this] {
         SetTestMode(true);
         PostKey(win32::WM_APP + 1, win32::VK_DOWN, kHookKeyUp);
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int highlighted = -2;
    std::size_t levels = 0;
    steps = {
        [&] { c.post(); },
        [&] {
          levels = Levels().size();
          if (levels > 0) highlighted = MenuOf(0)->Highlighted();
          PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
        },
    };
    RestartScript();
    EXPECT_TRUE(RunPopup(items, false).empty());
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(highlighted, c.highlighted);
    win32::MSG msg{};
    while (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) win32::DispatchMessageW(&msg);
    win32::ReleaseCapture();
    SetTestMode(false);
  }
}

TEST_F(MenuSessionTest, KeysAndLostConditionsEndTheSessionWithoutACommand) {
  const std::vector<MenuItem> items = {MenuItem(1, L"One"), MenuItem(0, L"More", {MenuItem(21, L"Inner")})};
  struct Case {
    const char* name;
    bool submenu_open;
    std::function<void(win32::HWND owner)> end;
    std::uint32_t posted_command;  // WM_SYSCOMMAND the owner receives, 0 none
    win32::LPARAM posted_lparam;
    int quit_code;  // a re-posted WM_QUIT, -1 none
  };
  const Case cases[] = {
      {"Alt with a submenu open", true, [](win32::HWND o) { win32::PostMessageW(o, win32::WM_SYSKEYDOWN, win32::VK_MENU, 0); }, 0, 0,
       -1},
      {"F10", false, [](win32::HWND o) { win32::PostMessageW(o, win32::WM_KEYDOWN, win32::VK_F10, 0); }, 0, 0, -1},
      {"Alt+F4", false,
       [](win32::HWND o) { win32::PostMessageW(o, win32::WM_SYSKEYDOWN, win32::VK_F4, win32::KF_ALTDOWN_BIT); },
       win32::SC_CLOSE, 0, -1},
      {"Alt+Space", false,
       [](win32::HWND o) { win32::PostMessageW(o, win32::WM_SYSKEYDOWN, win32::VK_SPACE, win32::KF_ALTDOWN_BIT); },
       win32::SC_KEYMENU, 32, -1},
      {"owner deactivated", false,
       [](win32::HWND o) { win32::PostMessageW(o, win32::WM_ACTIVATE, win32::WA_INACTIVE, 0); },
       0, 0, -1},
      {"application deactivated", false,
       [](win32::HWND o) { win32::PostMessageW(o, win32::WM_ACTIVATEAPP, 0, 0); }, 0, 0,
       -1},
      {"quit", false, [](win32::HWND) { win32::PostQuitMessage(7); }, 0, 0, 7},
      {"capture lost", false, [](win32::HWND) { win32::ReleaseCapture(); }, 0, 0, -1},
      {"a submenu window that cannot be made", false,
       [](win32::HWND o) {
         win32::headless::FailWindowCreation(0);
         win32::PostMessageW(o, win32::WM_KEYDOWN, win32::VK_RIGHT, 0);
       },
       0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    steps = {
        [this, &c] {
          // Down twice to "More"; Right opens its submenu.
          PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
          PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
          if (c.submenu_open) PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
        },
        [this, &c] {
          EXPECT_EQ(Levels().size(), c.submenu_open ? 2u : 1u);
          c.end(owner->NativeHandle());
        },
    };
    RestartScript();
    EXPECT_TRUE(RunPopup(items, false).empty());
    EXPECT_TRUE(Levels().empty());
    std::vector<std::pair<win32::WPARAM, win32::LPARAM>> commands;
    int quit = -1;
    win32::MSG msg{};
    while (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
      if (msg.message == win32::WM_SYSCOMMAND) commands.emplace_back(msg.wParam, msg.lParam);
      if (msg.message == win32::WM_QUIT) quit = static_cast<int>(msg.wParam);
    }
    if (c.posted_command)
      EXPECT_EQ(commands, (std::vector<std::pair<win32::WPARAM, win32::LPARAM>>{{c.posted_command, c.posted_lparam}}));
    else
      EXPECT_TRUE(commands.empty());
    EXPECT_EQ(quit, c.quit_code);
    owner->ShowAndActivate();
  }
}

TEST_F(MenuSessionTest, ASubmenuClosedByLeftCanBeOpenedAgainByRight) {
  const std::vector<MenuItem> items = {MenuItem(1, L"One"), MenuItem(0, L"More", {MenuItem(21, L"Inner")})};
  std::vector<std::size_t> levels;
  steps = {
      [this] {
        PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
        PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
        PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
      },
      [&] {
        levels.push_back(Levels().size());
        PostKey(win32::WM_KEYDOWN, win32::VK_LEFT);
      },
      [&] {
        levels.push_back(Levels().size());
        PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
      },
      [&] {
        levels.push_back(Levels().size());
        PostKey(win32::WM_KEYDOWN, win32::VK_F10);
      },
  };
  RestartScript();
  EXPECT_TRUE(RunPopup(items, false).empty());
  EXPECT_EQ(levels, (std::vector<std::size_t>{2, 1, 2}));
}

// A reader invoking the row whose submenu is open asks for it by keyboard:
// the open submenu goes back to its first row.
TEST_F(MenuSessionTest, InvokingTheRowOfAnOpenSubmenuSelectsItsFirstRow) {
  const std::vector<MenuItem> items = {MenuItem(1, L"One"),
                                       MenuItem(0, L"More", {MenuItem(21, L"Inner"), MenuItem(22, L"Outer")})};
  std::vector<int> highlighted;
  steps = {
      [this] {
        PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
        PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
        PostKey(win32::WM_KEYDOWN, win32::VK_RIGHT);
        PostKey(win32::WM_KEYDOWN, win32::VK_DOWN);
      },
      [&] {
        highlighted.push_back(MenuOf(1) ? MenuOf(1)->Highlighted() : -2);
        MenuOf(0)->InvokeAccessibleItem(1);
      },
      [&] {
        highlighted.push_back(MenuOf(1) ? MenuOf(1)->Highlighted() : -2);
        PostKey(win32::WM_KEYDOWN, win32::VK_F10);
      },
  };
  RestartScript();
  EXPECT_TRUE(RunPopup(items, false).empty());
  EXPECT_EQ(highlighted, (std::vector<int>{1, 0}));
}

TEST_F(MenuSessionTest, AnOwnerDeletedDuringTheSessionEndsItWithoutAResult) {
  steps = {[this] { owner.reset(); }};
  Window* raw = owner.get();
  std::vector<int> chosen;
  raw->ShowPopupMenu({100, 100}, ThreeRows(), [&chosen](int id) { chosen.push_back(id); }, 0, Rect{});
  EXPECT_EQ(owner, nullptr);
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(Levels().empty());
}

// A popup menu shown on its own (no session owns it) opens a row's submenu
// as a nested session; once that ends, a menu still open takes the pointer
// capture back, and one that closed with a choice leaves it released.
TEST_F(MenuSessionTest, AStandaloneMenuTakesThePointerBackAfterItsNestedMenu) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    bool open_after;
    std::vector<int> chosen;
  };
  const Case cases[] = {
      {"Esc closes the nested menu", {win32::VK_ESCAPE}, true, {}},
      {"Down and Enter choose from it", {win32::VK_DOWN, win32::VK_RETURN}, false, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = std::make_shared<PopupMenu>(
        std::vector<MenuItem>{MenuItem(0, L"More", {MenuItem(7, L"Seven"), MenuItem(8, L"Eight")})});
    std::vector<int> chosen;
    menu->OnChosen = [&chosen](int id) { chosen.push_back(id); };
    owner->SetContent(menu);
    owner->Relayout();
    owner->SetFocusedElement(menu.get());
    menu->SetHighlight(0, false);
    win32::ReleaseCapture();
    steps.clear();
    Rect nested{};
    steps.push_back([&nested] {
      if (PopupMenu* shown = MenuOf(0)) nested = Levels()[0]->ClientToScreenRect(shown->ContentRect());
    });
    for (int key : c.keys) steps.push_back([this, key] { PostKey(win32::WM_KEYDOWN, key); });
    RestartScript();
    KeyEvent right;
    right.virtual_key = win32::VK_RIGHT;
    EXPECT_TRUE(menu->HandleKey(right));
    EXPECT_TRUE(Levels().empty());
    const Rect& row = menu->Rows()[0];
    const Rect corner = owner->ClientToScreenRect({row.x + row.width, row.y, 0, 0});
    EXPECT_NEAR(nested.x, corner.x, 1) << "the nested menu opens at the row's top right";
    EXPECT_NEAR(nested.y, corner.y, 1);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(menu->IsOpen(), c.open_after);
    EXPECT_EQ(win32::GetCapture(), c.open_after ? owner->NativeHandle() : nullptr);
  }
}

// The submenu timer runs from the pointer's arrival on a row: another move
// over the same row keeps its deadline, and leaving the row (onto the open
// submenu's own row, into that submenu, a press on a plain row, which also
// closes that submenu) disarms it,
// so that coming back waits a whole delay again. A timer whose row no longer
// holds the pointer (a right press elsewhere moved it) opens nothing.
TEST_F(MenuSessionTest, TheSubmenuDelayRunsFromTheLastArrivalOnTheRow) {
  const std::vector<MenuItem> items = {MenuItem(1, L"One"), MenuItem(0, L"More", {MenuItem(21, L"Inner")}),
                                       MenuItem(0, L"Other", {MenuItem(31, L"X")})};
  struct Case {
    const char* name;
    bool other_open;  // the submenu of "Other" is open first
    std::function<void()> leave;
    bool back;  // the pointer comes back to "More" 100 ms later
    std::wstring at_first_deadline, at_second_deadline;  // the shown submenu's first row
  };
  const Case cases[] = {
      {"resting on the row", false, [] {}, true, L"Inner", L"Inner"},
      {"a press on a plain row", true, [] { Post(win32::WM_LBUTTONDOWN, RowCentre(0, 0), win32::MK_LBUTTON); },
       true, L"", L"Inner"},
      {"onto the open submenu's row", true, [] { Post(win32::WM_MOUSEMOVE, RowCentre(0, 2)); }, true, L"X",
       L"Inner"},
      {"into the open submenu", true, [] { Post(win32::WM_MOUSEMOVE, RowCentre(1, 0)); }, true, L"X", L"Inner"},
      {"a right press on another row", false,
       [] { Post(win32::WM_RBUTTONDOWN, RowCentre(0, 0), win32::MK_RBUTTON); }, false, L"", L""},
  };
  auto shown = [] { return Levels().size() > 1 ? MenuOf(1)->AccessibleItemName(0) : std::wstring(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int64_t arrival = 0;
    std::wstring first, second;
    steps.clear();
    if (c.other_open) {
      steps.push_back([] { Post(win32::WM_MOUSEMOVE, RowCentre(0, 2)); });
      steps.push_back([] { Fire(kSubmenuTimer, 400); });
    }
    steps.push_back([&arrival] {
      arrival = g_session_test_now;
      Post(win32::WM_MOUSEMOVE, RowCentre(0, 1));
    });
    steps.push_back([&c] { c.leave(); });
    if (c.back) {
      steps.push_back([] {
        g_session_test_now += 100;
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 1));
      });
    }
    steps.push_back([&arrival] { Fire(kSubmenuTimer, arrival + 400 - g_session_test_now); });
    steps.push_back([&] {
      first = shown();
      Fire(kSubmenuTimer, 100);
    });
    steps.push_back([&] {
      second = shown();
      for (std::size_t i = Levels().size(); i > 0; --i) PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
    });
    RestartScript();
    EXPECT_TRUE(RunPopup(items, false).empty());
    EXPECT_EQ(first, c.at_first_deadline);
    EXPECT_EQ(second, c.at_second_deadline);
  }
}

// A timer armed in a submenu opens nothing when it fires with the pointer
// on the row of the same index in the level above.
TEST_F(MenuSessionTest, ASubmenuTimerOpensNothingFromTheSameRowOfAnotherLevel) {
  const std::vector<MenuItem> items = {
      MenuItem(1, L"One"), MenuItem(0, L"More", {MenuItem(21, L"A"), MenuItem(0, L"B", {MenuItem(31, L"C")})})};
  std::size_t levels = 0;
  steps = {
      [] { Post(win32::WM_MOUSEMOVE, RowCentre(0, 1)); },
      [] { Fire(kSubmenuTimer, 400); },
      [] { Post(win32::WM_MOUSEMOVE, RowCentre(1, 1)); },
      [] { Post(win32::WM_MOUSEMOVE, RowCentre(0, 1)); },
      [] { Fire(kSubmenuTimer, 400); },
      [this, &levels] {
        levels = Levels().size();
        for (std::size_t i = Levels().size(); i > 0; --i) PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
      },
  };
  RestartScript();
  EXPECT_TRUE(RunPopup(items, false).empty());
  EXPECT_EQ(levels, 2u);
}

// At one and a half pixels per DIP on a monitor whose work area is 700 by
// 600 pixels, the root level and a submenu are cut to 400 DIPs (600 pixels)
// high and laid out at that height, each level's pixel width is its measured
// width in whole DIPs times the scale, rounded up; the submenu, too wide for
// either side, lies over its parent and takes the pointer there.
TEST_F(MenuSessionTest, LevelsAreCutToTheWorkAreaAtTheMonitorsScale) {
  win32::MonitorDesc monitor;
  monitor.rect = {0, 0, 1920, 1080};
  monitor.work = {0, 0, 700, 600};
  monitor.dpi = 144;
  monitor.device_name = L"\\\\.\\DISPLAY1";
  win32::headless::SetMonitors({monitor});
  // Texts 40 DIPs a character and a fifth of a DIP: the root measures past
  // its least width, a fifth of a DIP over whole DIPs.
  SetMenuTextMeasureForTesting(
      [](std::wstring_view text, float size) { return Size{40.0f * static_cast<float>(text.size()) + 0.2f, size}; });
  std::vector<MenuItem> rows;
  for (int i = 1; i <= 40; ++i) rows.emplace_back(i, L"Row");
  std::vector<MenuItem> wide = rows;
  wide[0].text = std::wstring(60, L'W');
  std::vector<MenuItem> items = rows;
  items.insert(items.begin(), MenuItem(0, L"More", wide));
  PopupMenu probe{std::vector<MenuItem>(items)};
  // The root in whole DIPs times the scale; the wide submenu at the work area's width.
  const float measured = probe.Measure({0, 480, 0, 2000}).width;
  ASSERT_NE(measured, std::ceil(measured)) << "the root measures between whole DIPs";
  const float widths[] = {std::ceil(1.5f * std::ceil(measured)), 700};
  win32::RECT r[2]{};
  float heights[2]{};
  int highlighted[2]{-2, -2};
  steps = {
      [&] {
        win32::GetWindowRect(Levels()[0]->NativeHandle(), &r[0]);
        heights[0] = MenuOf(0)->Bounds().height;
        Post(win32::WM_LBUTTONDOWN, RowCentre(0, 0), win32::MK_LBUTTON);
      },
      [&] {
        win32::GetWindowRect(Levels()[1]->NativeHandle(), &r[1]);
        heights[1] = MenuOf(1)->Bounds().height;
        Post(win32::WM_MOUSEMOVE, RowCentre(0, 3), win32::MK_LBUTTON);
      },
      [&] {
        highlighted[0] = MenuOf(0)->Highlighted();
        highlighted[1] = MenuOf(1)->Highlighted();
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
        PostKey(win32::WM_KEYDOWN, win32::VK_ESCAPE);
      },
  };
  EXPECT_TRUE(RunPopup(items, false, {20, 20}).empty());
  for (int level = 0; level < 2; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(r[level].bottom - r[level].top, 600);
    EXPECT_FLOAT_EQ(heights[level], 400);
    EXPECT_EQ(static_cast<float>(r[level].right - r[level].left), widths[level]);
  }
  EXPECT_LT(r[1].left, r[0].right) << "the submenu lies over its parent";
  EXPECT_GE(highlighted[1], 0) << "the upper level takes the pointer";
  EXPECT_EQ(highlighted[0], 0) << "its parent shows the row it was opened for";
}

// A window that answers the hit test and the activation question as it is
// told and records the button and activation messages it receives.
struct Answers {
  win32::LRESULT hit = win32::HTCLIENT;
  win32::LRESULT activate = win32::MA_ACTIVATE;
};
std::map<win32::HWND, Answers>& AnswersOf() {
  static std::map<win32::HWND, Answers> answers;
  return answers;
}
win32::LRESULT AnsweringProc(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wparam, win32::LPARAM lparam) {
  const Answers answers = AnswersOf()[hwnd];
  if (msg == win32::WM_NCHITTEST) return answers.hit;
  const bool button = (msg >= win32::WM_LBUTTONDOWN && msg <= win32::WM_MBUTTONDBLCLK) ||
                      (msg >= win32::WM_NCLBUTTONDOWN && msg <= win32::WM_NCMBUTTONDBLCLK);
  if (msg == win32::WM_MOUSEACTIVATE) {
    win32::testing::Log().push_back({hwnd, msg, 0, 0});
    return answers.activate;
  }
  if (button) win32::testing::Log().push_back({hwnd, msg, wparam, lparam});
  return win32::DefWindowProcW(hwnd, msg, wparam, lparam);
}
void RegisterAnsweringClass() {
  win32::WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = AnsweringProc;
  wc.lpszClassName = L"Answering";
  win32::RegisterClassExW(&wc);
}

// A click outside the menu ends it and, once the levels are gone, reaches
// the window under the point as that window's hit test and activation answer
// say: a client or non-client press with a release made up when the button
// is already up; a transparent window passes it to the next one below the
// point (hidden and distant windows do not count) or to its parent.
TEST_F(MenuSessionTest, AnOutsideClickReachesTheWindowUnderItAsItAnswers) {
  RegisterAnsweringClass();
  enum class Layout { Plain, TransparentAbove, TransparentChild };
  struct Got {
    std::uint32_t msg;
    win32::WPARAM wparam;
  };
  struct Case {
    const char* name;
    Layout layout;
    std::uint32_t press;
    win32::WPARAM keys;
    win32::LRESULT hit;
    win32::LRESULT activate;  // 0: the clicked window is the foreground window
    bool pointer_pressed;     // the menu was opened by a press still held
    bool held;                // the button is still down when the menu ends
    std::vector<Got> got;
    bool foreground_after;
  };
  const win32::WPARAM left = win32::MK_LBUTTON;
  const Case cases[] = {
      {"a client press keeps its keys; its release drops the button", Layout::Plain, win32::WM_LBUTTONDOWN,
       left | win32::MK_CONTROL, win32::HTCLIENT, 0, false, false,
       {{win32::WM_LBUTTONDOWN, left | win32::MK_CONTROL}, {win32::WM_LBUTTONUP, win32::MK_CONTROL}}, true},
      {"a caption press", Layout::Plain, win32::WM_LBUTTONDOWN, left, win32::HTCAPTION, 0, false, false,
       {{win32::WM_NCLBUTTONDOWN, win32::HTCAPTION}, {win32::WM_NCLBUTTONUP, win32::HTCAPTION}}, true},
      {"a caption double click", Layout::Plain, win32::WM_LBUTTONDBLCLK, left, win32::HTCAPTION, 0, false, false,
       {{win32::WM_NCLBUTTONDBLCLK, win32::HTCAPTION}, {win32::WM_NCLBUTTONUP, win32::HTCAPTION}}, true},
      {"a press nowhere", Layout::Plain, win32::WM_LBUTTONDOWN, left, win32::HTNOWHERE, 0, false, false, {}, true},
      {"a press still held: the real release follows", Layout::Plain, win32::WM_LBUTTONDOWN, left, win32::HTCLIENT,
       0, false, true, {{win32::WM_LBUTTONDOWN, left}}, true},
      {"a window that activates", Layout::Plain, win32::WM_LBUTTONDOWN, left, win32::HTCLIENT, win32::MA_ACTIVATE,
       false, false, {{win32::WM_MOUSEACTIVATE, 0}, {win32::WM_LBUTTONDOWN, left}, {win32::WM_LBUTTONUP, 0}}, true},
      {"a window that activates and eats the click", Layout::Plain, win32::WM_LBUTTONDOWN, left, win32::HTCLIENT,
       win32::MA_ACTIVATEANDEAT, false, false, {{win32::WM_MOUSEACTIVATE, 0}}, true},
      {"a window that eats the click without activating", Layout::Plain, win32::WM_LBUTTONDOWN, left,
       win32::HTCLIENT, win32::MA_NOACTIVATEANDEAT, false, false, {{win32::WM_MOUSEACTIVATE, 0}}, false},
      {"a second press while the opening press is held", Layout::Plain, win32::WM_LBUTTONDOWN, left,
       win32::HTCLIENT, 0, true, false, {}, true},
      {"a transparent window above", Layout::TransparentAbove, win32::WM_LBUTTONDOWN, left, win32::HTCLIENT, 0,
       false, false, {{win32::WM_LBUTTONDOWN, left}, {win32::WM_LBUTTONUP, 0}}, true},
      {"a transparent child", Layout::TransparentChild, win32::WM_LBUTTONDOWN, left, win32::HTCLIENT, 0, false,
       false, {{win32::WM_LBUTTONDOWN, left}, {win32::WM_LBUTTONUP, 0}}, true},
  };
  const Point at = OwnerPoint({600, 450});
  const win32::POINT p{static_cast<int>(at.x), static_cast<int>(at.y)};
  auto make = [](int x, int y, int size, win32::HWND parent, Answers answers, bool shown = true) {
    const win32::DWORD style = parent ? win32::WS_CHILD : win32::WS_POPUP;
    win32::HWND hwnd = win32::CreateWindowExW(0, L"Answering", L"under", style, x, y, size, size, parent, nullptr,
                                              nullptr, nullptr);
    AnswersOf()[hwnd] = answers;
    if (shown) win32::ShowWindow(hwnd, win32::SW_SHOWNA);
    return hwnd;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answers target{c.hit, c.activate};
    const Answers transparent{win32::HTTRANSPARENT, c.activate};
    std::vector<win32::HWND> made;  // top-level windows, destroyed after the case
    win32::HWND receiver = nullptr;
    switch (c.layout) {
      case Layout::Plain:
        receiver = make(p.x - 50, p.y - 50, 100, nullptr, target);
        made = {receiver};
        break;
      case Layout::TransparentAbove: {
        // From the top: a transparent window, a hidden one and one away from
        // the point, then a window whose child holds the point.
        win32::HWND below = make(p.x - 50, p.y - 50, 100, nullptr, target);
        receiver = make(20, 20, 60, below, target);
        made = {below, make(p.x + 200, p.y - 50, 100, nullptr, target),
                make(p.x - 50, p.y - 50, 100, nullptr, target, false), make(p.x - 50, p.y - 50, 100, nullptr, transparent)};
        break;
      }
      case Layout::TransparentChild:
        receiver = make(p.x - 50, p.y - 50, 100, nullptr, target);
        make(20, 20, 60, receiver, transparent);
        made = {receiver};
        break;
    }
    const win32::HWND receiver_root = win32::GetAncestor(receiver, win32::GA_ROOT);
    win32::SetForegroundWindow(c.activate ? owner->NativeHandle() : receiver_root);
    win32::testing::Pump();
    win32::testing::Log().clear();
    steps = {[&] {
      if (c.held) {
        win32::headless::MoveMouse(p.x, p.y);
        win32::headless::ButtonDown();
      } else {
        Post(c.press, at, c.keys);
      }
    }};
    RestartScript();
    EXPECT_TRUE(RunPopup(ThreeRows(), c.pointer_pressed).empty());
    EXPECT_TRUE(Levels().empty());
    win32::testing::Pump();
    std::vector<Got> got;
    for (const win32::testing::Seen& seen : win32::testing::Log()) {
      EXPECT_EQ(seen.hwnd, receiver) << seen.msg;
      got.push_back({seen.msg, seen.wparam});
      if (seen.msg == win32::WM_MOUSEACTIVATE) continue;
      win32::POINT expected = p;  // a non-client message carries the screen point
      if (seen.msg >= win32::WM_LBUTTONDOWN) win32::ScreenToClient(receiver, &expected);
      EXPECT_EQ(seen.lparam, win32::MAKELPARAM(expected.x, expected.y)) << seen.msg;
    }
    ASSERT_EQ(got.size(), c.got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].msg, c.got[i].msg) << i;
      EXPECT_EQ(got[i].wparam, c.got[i].wparam) << i;
    }
    EXPECT_EQ(win32::GetForegroundWindow() == receiver_root, c.foreground_after);
    if (c.held) win32::headless::ButtonUp();
    for (win32::HWND hwnd : made) win32::DestroyWindow(hwnd);
    win32::testing::Pump();
    AnswersOf().clear();
    owner->ShowAndActivate();
  }
}

// A window of another thread that answers that a click activates it is
// brought to the foreground by the forwarded click: no activation of this
// thread's would bring it there.
TEST_F(MenuSessionTest, AnOutsideClickBringsAnActivatingWindowOfAnotherThreadForward) {
  RegisterAnsweringClass();
  const Point at = OwnerPoint({600, 450});
  std::promise<win32::HWND> made;
  std::future<win32::HWND> handle = made.get_future();
  std::thread elsewhere([&made, at] {
    win32::HWND hwnd = win32::CreateWindowExW(0, L"Answering", L"elsewhere", win32::WS_POPUP,
                                              static_cast<int>(at.x) - 50, static_cast<int>(at.y) - 50, 100, 100,
                                              nullptr, nullptr, nullptr, nullptr);
    win32::ShowWindow(hwnd, win32::SW_SHOWNA);
    made.set_value(hwnd);
    win32::MSG msg{};
    while (win32::GetMessageW(&msg, nullptr, 0, 0) > 0) win32::DispatchMessageW(&msg);
  });
  const win32::HWND other = handle.get();
  steps = {[at] { Post(win32::WM_LBUTTONDOWN, at, win32::MK_LBUTTON); }};
  EXPECT_TRUE(RunPopup(ThreeRows(), false).empty());
  EXPECT_EQ(win32::GetForegroundWindow(), other);
  win32::PostThreadMessageW(win32::GetWindowThreadProcessId(other, nullptr), win32::WM_QUIT, 0, 0);
  elsewhere.join();
  AnswersOf().clear();
  win32::testing::Log().clear();
}

TEST(PlacePopupRectTest, PlacesFlipsAndClamps) {
  const Rect work{0, 0, 1920, 1040};
  struct Case {
    const char* name;
    Rect anchor;
    Size size;
    Rect work;
    PopupPlacement mode;
    Point expected;
    bool flipped_x, flipped_y, clamped_x, clamped_y;
    ChromeInsets insets;
  };
  const Case cases[] = {
      {"below, no room: above", {100, 1000, 0, 0}, {200, 100}, work, PopupPlacement::Below, {100, 900}, false, true,
       false, false, {}},
      {"below, fits", {100, 100, 50, 20}, {200, 100}, work, PopupPlacement::Below, {100, 120}, false, false, false,
       false, {}},
      {"beside, no room at the right: left", {1800, 100, 100, 20}, {200, 100}, work, PopupPlacement::Beside,
       {1600, 100}, true, false, false, false, {}},
      {"beside with insets, no room at the right: the content ends at the anchor's left", {1800, 100, 100, 20},
       {200, 100}, work, PopupPlacement::Beside, {1606, 96}, true, false, false, false, {4, 4, 6, 6}},
      {"beside, clamped at the bottom", {100, 1000, 100, 20}, {200, 100}, work, PopupPlacement::Beside,
       {200, 940}, false, false, false, true, {}},
      {"below, clamped at the left", {-50, 100, 0, 0}, {200, 100}, work, PopupPlacement::Below, {0, 100}, false,
       false, true, false, {}},
      {"below, less room above once the insets count: kept and clamped", {100, 525, 0, 0}, {200, 600}, work,
       PopupPlacement::Below, {100, 440}, false, false, false, true, {0, 20, 0, 0}},
      {"below with insets: the content starts at the anchor's bottom left", {100, 100, 50, 20}, {200, 100}, work,
       PopupPlacement::Below, {96, 116}, false, false, false, false, {4, 4, 6, 6}},
      {"below with insets, no room at the right or below: the content ends at the anchor's right and top",
       {1800, 1000, 100, 20}, {200, 100}, work, PopupPlacement::Below, {1706, 906}, true, true, false, false,
       {4, 4, 6, 6}},
      {"empty work area: as preferred", {100, 1000, 0, 0}, {200, 100}, Rect{}, PopupPlacement::Below, {100, 1000},
       false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlacedPopup placed = PlacePopupRect(c.anchor, c.size, c.work, c.mode, c.insets);
    EXPECT_EQ(placed.rect.x, c.expected.x);
    EXPECT_EQ(placed.rect.y, c.expected.y);
    EXPECT_EQ(placed.flipped_horizontally, c.flipped_x);
    EXPECT_EQ(placed.flipped_vertically, c.flipped_y);
    EXPECT_EQ(placed.clamped_horizontally, c.clamped_x);
    EXPECT_EQ(placed.clamped_vertically, c.clamped_y);
  }
}

}  // namespace
}  // namespace vx::ui
