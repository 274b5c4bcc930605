// The window's menus and hosted caption on the headless desktop: the menu
// setters' walk, native and painted bars, popups in test mode, the caption's
// hit test and button presses, and the menu-bar keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/desktop.h"
#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/chrome/menus/painted_caption.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

using testing::WindowFixture;

class WindowMenusTest : public WindowFixture {
 protected:
  void TearDown() override {
    ApplyThemePreset("default");
    WindowFixture::TearDown();
  }
  // A shown 800 x 600 window with a focusable content element.
  void Open(bool frameless = false) {
    WindowOptions options;
    options.frameless = frameless;
    ASSERT_TRUE(window.Create(L"Menus", 800, 600, options));
    content = std::make_shared<Element>();
    content->SetFocusable(true);
    window.SetContent(content);
    window.SetClientSize(800, 600);
    window.ShowAndActivate();
  }
  // Drains the queue (WM_QUIT stays for nobody here).
  void Pump() {
    win32::MSG msg{};
    while (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
      win32::TranslateMessage(&msg);
      win32::DispatchMessageW(&msg);
    }
  }
  // The system commands posted to the window, taken out of the queue.
  std::vector<win32::WPARAM> TakeSystemCommands() {
    std::vector<win32::WPARAM> commands;
    win32::MSG msg{};
    while (win32::PeekMessageW(&msg, window.NativeHandle(), win32::WM_SYSCOMMAND, win32::WM_SYSCOMMAND,
                               win32::PM_REMOVE))
      commands.push_back(msg.wParam);
    return commands;
  }
  win32::LPARAM ScreenPoint(int client_x, int client_y) {
    win32::POINT p{client_x, client_y};
    win32::ClientToScreen(window.NativeHandle(), &p);
    return win32::MAKELPARAM(p.x, p.y);
  }

  Window window;
  std::shared_ptr<Element> content;
};

MenuItem Checked(std::int32_t id, bool checked) { return MenuItem(id, L"Item", {}, checked); }

bool CheckedAt(const std::vector<MenuItem>& items, std::size_t index) { return items[index].checked; }

TEST_F(WindowMenusTest, SetMenuCheckedChangesTheFirstMatchOfAList) {
  Open();
  struct Case {
    const char* name;
    std::vector<MenuItem> items;
    bool second_checked_after;
  };
  const Case cases[] = {
      // Two items with id 7, the first already checked: the walk ends there.
      {"first match already checked", {Checked(7, true), Checked(7, false)}, false},
      // The checked one sits in the submenu of an earlier item: no change
      // there, so the walk goes on to the unchecked one.
      {"checked one in an earlier submenu", {MenuItem(0, L"More", {Checked(7, true)}), Checked(7, false)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.SetMenuBar({MenuSpec{L"&File", c.items}}, nullptr);
    content->SetMenuChecked(7, true);
    EXPECT_EQ(CheckedAt(window.MenuSpecs()[0].items, 1), c.second_checked_after);
    EXPECT_EQ(CheckedAt(window.PaintedMenuBar()->Menus()[0].items, 1), c.second_checked_after);
  }
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(9, L"Go")}}}, nullptr);
  content->SetMenuEnabled(9, false);  // an element's request reaches the menu bar
  EXPECT_FALSE(window.MenuSpecs()[0].items[0].enabled);
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(0, L"More", {Checked(7, false)})}}}, nullptr);
  window.SetMenuChecked(7, true);
  EXPECT_TRUE(window.MenuSpecs()[0].items[0].children[0].checked) << "the walk looks into submenus";
}

TEST_F(WindowMenusTest, AnIdInTwoMenusIsCheckedInBothButRenamedInTheFirstOnly) {
  Open();
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(5, L"Wrap")}}, MenuSpec{L"&View", {MenuItem(5, L"Wrap")}}},
                    nullptr);
  window.SetMenuChecked(5, true);
  window.SetMenuEnabled(5, false);
  for (const MenuSpec& spec : window.MenuSpecs()) {
    EXPECT_TRUE(spec.items[0].checked);
    EXPECT_FALSE(spec.items[0].enabled);
  }
  window.SetMenuText(5, L"Word wrap");
  EXPECT_EQ(window.MenuSpecs()[0].items[0].text, L"Word wrap");
  EXPECT_EQ(window.MenuSpecs()[1].items[0].text, L"Wrap");
  // The first menu already has the text: the second one is renamed.
  window.SetMenuText(5, L"Word wrap");
  EXPECT_EQ(window.MenuSpecs()[1].items[0].text, L"Word wrap");
  // Unknown ids change nothing.
  const std::vector<MenuSpec> before = window.MenuSpecs();
  window.SetMenuChecked(99, true);
  window.SetMenuText(99, L"x");
  EXPECT_TRUE(SameMenuSpecs(before, window.MenuSpecs()));
}

TEST_F(WindowMenusTest, NativeBarsAreUsedUnlessSwatchesOrAnEmptyListForceThePaintedBar) {
  Open();
  window.SetNativeMenuBarEnabled(true);
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New")}}}, nullptr);
  EXPECT_TRUE(window.UsesNativeMenuBar());
  EXPECT_TRUE(window.HasNativeMenu());
  EXPECT_EQ(win32::GetMenu(window.NativeHandle()) != nullptr, true);
  ASSERT_TRUE(ApplyThemePreset("win31"));
  EXPECT_FALSE(window.HasNativeMenu()) << "a painted caption shows the menus in the client area";
  EXPECT_EQ(win32::GetMenu(window.NativeHandle()), nullptr);
  ASSERT_TRUE(ApplyThemePreset("default"));
  EXPECT_TRUE(window.HasNativeMenu());
  NotifyLanguageChanged();
  EXPECT_TRUE(window.HasNativeMenu()) << "made again in the new language";
  EXPECT_NE(win32::GetMenu(window.NativeHandle()), nullptr);
  window.SetFullscreen(true);
  EXPECT_FALSE(window.HasNativeMenu()) << "fullscreen has no menu bar";
  window.SetFullscreen(false);
  EXPECT_TRUE(window.HasNativeMenu());

  MenuItem colours(10, L"Colour");
  colours.swatches = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}};
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(0, L"Sub", {colours})}}}, nullptr);
  EXPECT_FALSE(window.UsesNativeMenuBar());
  EXPECT_FALSE(window.HasNativeMenu());
  EXPECT_EQ(win32::GetMenu(window.NativeHandle()), nullptr);
  ASSERT_NE(window.PaintedMenuBar(), nullptr);
  EXPECT_TRUE(window.ContainsElement(window.PaintedMenuBar()));

  // An empty list keeps the painted bar, with no titles.
  window.SetMenuBar({}, nullptr);
  ASSERT_NE(window.PaintedMenuBar(), nullptr);
  EXPECT_TRUE(window.ContainsElement(window.PaintedMenuBar()));
  EXPECT_TRUE(window.PaintedMenuBar()->Titles().empty());

  // A popup the window owns never has a native bar.
  Window popup;
  WindowOptions owned;
  owned.ownedPopup = true;
  owned.owner = &window;
  ASSERT_TRUE(popup.Create(L"popup", 200, 100, owned));
  popup.SetNativeMenuBarEnabled(true);
  popup.SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New")}}}, nullptr);
  EXPECT_FALSE(popup.UsesNativeMenuBar());
  EXPECT_FALSE(popup.HasNativeMenu());

  // The native menu goes with the native window.
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New")}}}, nullptr);
  ASSERT_TRUE(window.HasNativeMenu());
  win32::DestroyWindow(window.NativeHandle());
  EXPECT_FALSE(window.HasNativeMenu());
}

TEST_F(WindowMenusTest, ANativeMenuCarriesTheItemsStatesAndTranslatedTextsAndFollowsTheSetters) {
  Open();
  const std::wstring language = LanguageSetting();
  SetLanguage(L"de");
  SetTranslateHook(+[](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  window.SetNativeMenuBarEnabled(true);
  MenuItem off(2, L"Save");
  off.enabled = false;
  MenuItem raw(4, L"Raw");
  raw.translate = false;
  MenuItem recent_row(0, L"Recent", {MenuItem(5, L"One")});
  recent_row.enabled = false;
  const std::vector<MenuSpec> specs = {
      MenuSpec{L"&File", {MenuItem(1, L"Open"), MenuItem(0, L""), off, MenuItem(3, L"Wrap", {}, true), raw, recent_row}}};
  window.SetMenuBar(specs, nullptr);
  const win32::HMENU bar = win32::GetMenu(window.NativeHandle());
  ASSERT_NE(bar, nullptr);
  auto state = [bar](win32::UINT id) { return win32::GetMenuState(bar, id, win32::MF_BYCOMMAND); };
  auto text = [bar](win32::UINT item, win32::UINT by) {
    wchar_t buffer[64] = {};
    win32::GetMenuStringW(bar, item, buffer, 64, by);
    return std::wstring(buffer);
  };
  EXPECT_EQ(text(0, win32::MF_BYPOSITION), L"&[File]");
  EXPECT_EQ(text(1, win32::MF_BYCOMMAND), L"[Open]");
  EXPECT_EQ(text(4, win32::MF_BYCOMMAND), L"Raw") << "an item that is not translated";
  EXPECT_NE(state(0) & win32::MF_SEPARATOR, 0u);
  EXPECT_EQ(state(1) & (win32::MF_GRAYED | win32::MF_CHECKED), 0u);
  EXPECT_EQ(state(2) & (win32::MF_GRAYED | win32::MF_CHECKED), win32::MF_GRAYED);
  EXPECT_EQ(state(3) & (win32::MF_GRAYED | win32::MF_CHECKED), win32::MF_CHECKED);
  const win32::HMENU file = win32::GetSubMenu(bar, 0);
  const win32::HMENU recent = win32::GetSubMenu(file, 5);
  ASSERT_NE(recent, nullptr) << "a row with children opens a submenu";
  EXPECT_EQ(win32::GetMenuState(recent, 0, win32::MF_BYPOSITION), 0u) << "holding its rows";
  EXPECT_NE(win32::GetMenuState(file, 5, win32::MF_BYPOSITION) & win32::MF_GRAYED, 0u) << "a disabled one grayed";
  window.SetMenuBar(specs, nullptr);
  EXPECT_EQ(win32::GetMenu(window.NativeHandle()), bar) << "the same menus keep their native menu";

  window.HandleMessage(win32::WM_PAINT, 0, 0);
  ASSERT_FALSE(window.IsRedrawPending());
  window.SetMenuChecked(1, true);
  EXPECT_TRUE(window.IsRedrawPending()) << "a menu change repaints";
  window.SetMenuEnabled(1, false);
  EXPECT_EQ(state(1) & (win32::MF_GRAYED | win32::MF_CHECKED), win32::MF_GRAYED | win32::MF_CHECKED);
  window.SetMenuEnabled(2, true);
  EXPECT_EQ(state(2) & (win32::MF_GRAYED | win32::MF_CHECKED), 0u);
  window.SetMenuChecked(3, false);
  EXPECT_EQ(state(3) & (win32::MF_GRAYED | win32::MF_CHECKED), 0u);
  window.SetMenuText(1, L"Load");
  EXPECT_EQ(text(1, win32::MF_BYCOMMAND), L"[Load]");
  EXPECT_EQ(state(1) & (win32::MF_GRAYED | win32::MF_CHECKED), win32::MF_GRAYED | win32::MF_CHECKED)
      << "renaming keeps the item's states";

  window.SetMenuBar({MenuSpec{L"&Edit", {MenuItem(7, L"Cut")}}}, nullptr);
  const win32::HMENU edit = win32::GetMenu(window.NativeHandle());
  EXPECT_NE(win32::GetMenuState(edit, 7, win32::MF_BYCOMMAND), 0xFFFFFFFFu) << "other menus are built anew";
  EXPECT_EQ(win32::GetMenuState(edit, 1, win32::MF_BYCOMMAND), 0xFFFFFFFFu);
  window.SetNativeMenuBarEnabled(false);
  EXPECT_EQ(win32::GetMenu(window.NativeHandle()), nullptr) << "disallowing removes the native menu at once";
  window.SetNativeMenuBarEnabled(true);
  EXPECT_NE(win32::GetMenu(window.NativeHandle()), nullptr);
  SetTranslateHook(nullptr);
  SetLanguage(language);
}

TEST_F(WindowMenusTest, AnAccessoryMakesThePaintedBarThatHostsIt) {
  Open();
  ASSERT_EQ(window.PaintedMenuBar(), nullptr);
  auto accessory = std::make_shared<Element>();
  window.SetMenuBarAccessory(accessory);
  ASSERT_NE(window.PaintedMenuBar(), nullptr);
  EXPECT_EQ(window.PaintedMenuBar()->Accessory(), accessory);
  EXPECT_TRUE(window.ContainsElement(window.PaintedMenuBar()));
}

TEST_F(WindowMenusTest, ANativeMenuCommandReachesTheCallback) {
  Open();
  std::vector<int> commands;
  std::vector<int> earlier;
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(12, L"Open")}}}, [&earlier](int id) { earlier.push_back(id); });
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(12, L"Open")}}}, [&commands](int id) { commands.push_back(id); });
  win32::SendMessageW(window.NativeHandle(), win32::WM_COMMAND, 12, 0);
  win32::SendMessageW(window.NativeHandle(), win32::WM_COMMAND, win32::MAKEWPARAM(12, 1), 0);  // an accelerator
  win32::SendMessageW(window.NativeHandle(), win32::WM_COMMAND, 12,
                      reinterpret_cast<win32::LPARAM>(window.NativeHandle()));  // a control's notification
  EXPECT_EQ(commands, std::vector<int>{12});
  EXPECT_TRUE(earlier.empty()) << "a new menu bar replaces the callback";
  // Menus without a callback take their commands quietly.
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(12, L"Open")}}}, nullptr);
  win32::SendMessageW(window.NativeHandle(), win32::WM_COMMAND, 12, 0);
  EXPECT_EQ(commands, std::vector<int>{12});

  Window bare;  // no native window: the menus are not taken
  bare.SetMenuBar({MenuSpec{L"&File", {MenuItem(12, L"Open")}}}, [](int) {});
  EXPECT_TRUE(bare.MenuSpecs().empty());
  EXPECT_EQ(bare.PaintedMenuBar(), nullptr);
}

TEST_F(WindowMenusTest, InTestModeASingleEnabledLeafIsChosenAtOnceWhileTwoItemsRunASession) {
  Open();
  SetTestMode(true);
  std::vector<int> chosen;
  window.ShowPopupMenu({10, 10}, {MenuItem(3, L"Only")}, [&chosen](int id) { chosen.push_back(id); }, 0, {});
  EXPECT_EQ(chosen, std::vector<int>{3});
  EXPECT_EQ(window.MenuSessionCount(), 1u);
  window.ShowPopupMenu({10, 10}, {}, [&chosen](int id) { chosen.push_back(id); }, 0, {});
  EXPECT_EQ(window.MenuSessionCount(), 1u) << "no items, no menu";

  // Two items: a real session, which the queued Down and Enter drive to the
  // first row.
  win32::headless::PressKey(win32::VK_DOWN);
  win32::headless::PressKey(win32::VK_RETURN);
  window.ShowPopupMenu({10, 10}, {MenuItem(4, L"One"), MenuItem(5, L"Two")},
                       [&chosen](int id) { chosen.push_back(id); }, 0, {});
  EXPECT_EQ(chosen, (std::vector<int>{3, 4}));
  EXPECT_EQ(window.MenuSessionCount(), 2u);

  // A single disabled leaf is not chosen: a session runs, which the queued
  // Escape ends without a command.
  win32::headless::PressKey(win32::VK_ESCAPE);
  MenuItem off(6, L"Off");
  off.enabled = false;
  window.ShowPopupMenu({10, 10}, {off}, [&chosen](int id) { chosen.push_back(id); }, 0, {});
  EXPECT_EQ(chosen, (std::vector<int>{3, 4}));
  // Nor is a single row that opens a submenu.
  win32::headless::PressKey(win32::VK_ESCAPE);
  window.ShowPopupMenu({10, 10}, {MenuItem(6, L"Sub", {MenuItem(7, L"Inner")})},
                       [&chosen](int id) { chosen.push_back(id); }, 0, {});
  EXPECT_EQ(chosen, (std::vector<int>{3, 4}));
}

TEST_F(WindowMenusTest, TheClassicCaptionAnswersTheHitTestByPart) {
  ASSERT_TRUE(ApplyThemePreset("win31"));
  Open();
  ASSERT_TRUE(window.HasPaintedCaption());
  ASSERT_NE(window.Caption(), nullptr);
  win32::RECT rect{};
  win32::GetWindowRect(window.NativeHandle(), &rect);
  const int mid = (rect.left + rect.right) / 2;
  struct Case {
    const char* name;
    win32::LPARAM point;
    std::intptr_t code;
  };
  const Case cases[] = {
      {"top band, left end", win32::MAKELPARAM(rect.left + 2, rect.top + 1), win32::HTTOPLEFT},
      {"top band, middle", win32::MAKELPARAM(mid, rect.top + 7), win32::HTTOP},
      {"top band, right end", win32::MAKELPARAM(rect.right - 3, rect.top + 3), win32::HTTOPRIGHT},
      {"above the top band", win32::MAKELPARAM(mid, rect.top - 3), win32::HTNOWHERE},
      {"maximize button", ScreenPoint(790, 10), win32::HTMAXBUTTON},
      {"window menu", ScreenPoint(10, 10), win32::HTSYSMENU},
      {"caption band", ScreenPoint(400, 10), win32::HTCAPTION},
      {"content", ScreenPoint(400, 300), win32::HTCLIENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win32::SendMessageW(window.NativeHandle(), win32::WM_NCHITTEST, 0, c.point), c.code);
  }
  // The caption shows whether the window is active: activation repaints it.
  for (const win32::UINT msg : {win32::WM_ACTIVATE, win32::WM_NCACTIVATE}) {
    win32::SendMessageW(window.NativeHandle(), win32::WM_PAINT, 0, 0);
    ASSERT_FALSE(window.IsRedrawPending());
    win32::SendMessageW(window.NativeHandle(), msg, win32::TRUE, 0);
    EXPECT_TRUE(window.IsRedrawPending()) << msg;
  }
  // Popups, owned or tool, keep no caption of their own.
  for (const bool tool : {false, true}) {
    Window popup;
    WindowOptions options;
    options.ownedPopup = !tool;
    options.toolPopup = tool;
    options.owner = &window;
    ASSERT_TRUE(popup.Create(L"popup", 200, 100, options));
    EXPECT_FALSE(popup.HasPaintedCaption()) << (tool ? "tool popup" : "owned popup");
  }
}

// A procedure put in front of a window's own: each time the window is
// reframed it asks the window's hit test about a point in the caption band,
// five DIPs (at two pixels per DIP) left of the client area's right edge.
win32::WNDPROC g_framed_proc = nullptr;
std::vector<win32::LRESULT> g_reframe_answers;
win32::LRESULT AskingProc(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wparam, win32::LPARAM lparam) {
  if (msg == win32::WM_NCCALCSIZE) {
    win32::RECT client{};
    win32::GetClientRect(hwnd, &client);
    win32::POINT p{client.right - 10, 20};
    win32::ClientToScreen(hwnd, &p);
    g_reframe_answers.push_back(win32::SendMessageW(hwnd, win32::WM_NCHITTEST, 0, win32::MAKELPARAM(p.x, p.y)));
  }
  return win32::CallWindowProcW(g_framed_proc, hwnd, msg, wparam, lparam);
}

// A theme that paints the caption reframes the window before its caption
// element exists: a hit test then places the caption's parts on the client
// area's width in DIPs.
TEST_F(WindowMenusTest, AHitTestWhileTheCaptionTurnsPaintedLaysThePartsOnTheClientWidth) {
  Open();
  ASSERT_FALSE(window.HasPaintedCaption());
  win32::HWND hwnd = window.NativeHandle();
  ASSERT_NO_FATAL_FAILURE(testing::DoubleTheDpi(hwnd));
  g_reframe_answers.clear();
  g_framed_proc = reinterpret_cast<win32::WNDPROC>(
      win32::SetWindowLongPtrW(hwnd, win32::GWLP_WNDPROC, reinterpret_cast<win32::LONG_PTR>(&AskingProc)));
  ASSERT_TRUE(ApplyThemePreset("win31"));
  win32::SetWindowLongPtrW(hwnd, win32::GWLP_WNDPROC, reinterpret_cast<win32::LONG_PTR>(g_framed_proc));
  ASSERT_TRUE(window.HasPaintedCaption());
  ASSERT_FALSE(g_reframe_answers.empty());
  EXPECT_EQ(g_reframe_answers.front(), win32::HTMAXBUTTON);
}

TEST_F(WindowMenusTest, MaximizePressedOnAMaximizedWindowRestores) {
  ASSERT_TRUE(ApplyThemePreset("win31"));
  Open();
  window.ShowMaximized();
  Pump();
  win32::HWND hwnd = window.NativeHandle();
  // Maximized, the client area starts below the part of the frame that lies
  // beyond the monitor's edge.
  win32::RECT frame{};
  win32::GetWindowRect(hwnd, &frame);
  win32::POINT origin{0, 0};
  win32::ClientToScreen(hwnd, &origin);
  EXPECT_EQ(origin.y - frame.top, win32::GetSystemMetricsForDpi(win32::SM_CXPADDEDBORDER, 96) +
                                      win32::GetSystemMetricsForDpi(win32::SM_CYFRAME, 96));
  win32::SendMessageW(hwnd, win32::WM_NCLBUTTONDOWN, win32::HTMAXBUTTON, ScreenPoint(790, 10));
  EXPECT_EQ(window.Caption()->GetPressedPart(), CaptionPart::Restore);
  const int right = window.ClientWidth() - 10;
  win32::SendMessageW(hwnd, win32::WM_LBUTTONUP, 0, win32::MAKELPARAM(right, 10));
  EXPECT_EQ(TakeSystemCommands(), std::vector<win32::WPARAM>{win32::SC_RESTORE});
  // Fullscreen from maximized: the frame is the system's, and the client
  // area covers the monitor with no caption inset.
  window.SetFullscreen(true);
  Pump();
  EXPECT_EQ(window.ClientHeight(), 1080);
  window.SetFullscreen(false);
}

// The pointer crosses from the content over the painted caption and back,
// then leaves the window: the content's hover ends as it leaves.
TEST_F(WindowMenusTest, TheHoverEndsWhenThePointerLeavesAfterCrossingThePaintedCaption) {
  Open(/*frameless=*/true);
  ASSERT_NE(window.Caption(), nullptr);
  Pump();
  win32::HWND hwnd = window.NativeHandle();
  const Rect bar = window.Caption()->Bounds();
  const win32::LPARAM on_caption = ScreenPoint(400, static_cast<int>(bar.y + bar.height / 2));
  const win32::LPARAM in_content = ScreenPoint(400, static_cast<int>(bar.y + bar.height) + 200);
  ASSERT_EQ(win32::SendMessageW(hwnd, win32::WM_NCHITTEST, 0, on_caption), win32::HTCAPTION);
  win32::RECT frame{};
  ASSERT_TRUE(win32::GetWindowRect(hwnd, &frame));
  auto move_to = [&](win32::LPARAM at) {
    win32::headless::MoveMouse(win32::GET_X_LPARAM(at), win32::GET_Y_LPARAM(at));
    Pump();
  };
  move_to(in_content);
  ASSERT_EQ(window.HoveredElement(), content.get());
  move_to(on_caption);
  move_to(in_content);
  EXPECT_EQ(window.HoveredElement(), content.get());
  move_to(win32::MAKELPARAM(frame.right + 50, (frame.top + frame.bottom) / 2));
  EXPECT_EQ(window.HoveredElement(), nullptr);
}

TEST_F(WindowMenusTest, ACaptionButtonActsOnlyWhenReleasedOverItself) {
  Open(/*frameless=*/true);
  ASSERT_NE(window.Caption(), nullptr);
  win32::HWND hwnd = window.NativeHandle();
  const CaptionLayout layout = window.Caption()->ComputeLayout();
  auto centre = [](const Rect& r) {
    return win32::MAKELPARAM(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
  };
  struct Case {
    const char* name;
    std::intptr_t pressed;
    Rect released_over;
    CaptionPart over;
    std::vector<win32::WPARAM> posted;
  };
  const Case cases[] = {
      {"close released over close", win32::HTCLOSE, layout.Close, CaptionPart::Close, {win32::SC_CLOSE}},
      {"close released over minimize", win32::HTCLOSE, layout.Minimize, CaptionPart::Minimize, {}},
      {"minimize released over minimize", win32::HTMINBUTTON, layout.Minimize, CaptionPart::Minimize,
       {win32::SC_MINIMIZE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win32::SendMessageW(hwnd, win32::WM_NCLBUTTONDOWN, static_cast<win32::WPARAM>(c.pressed), 0);
    EXPECT_EQ(win32::GetCapture(), hwnd);
    // While pressed, the part under the pointer is lit.
    win32::SendMessageW(hwnd, win32::WM_MOUSEMOVE, 0, centre(c.released_over));
    EXPECT_EQ(window.Caption()->GetHotPart(), c.over);
    win32::SendMessageW(hwnd, win32::WM_LBUTTONUP, 0, centre(c.released_over));
    EXPECT_EQ(TakeSystemCommands(), c.posted);
    EXPECT_EQ(window.Caption()->GetPressedPart(), CaptionPart::None);
    EXPECT_EQ(win32::GetCapture(), nullptr) << "the release lets the pointer go";
  }

  // At two pixels per DIP the release point's pixels are halved before the
  // caption looks for its part.
  ASSERT_NO_FATAL_FAILURE(testing::DoubleTheDpi(hwnd));
  const Rect close = window.Caption()->ComputeLayout().Close;
  win32::SendMessageW(hwnd, win32::WM_NCLBUTTONDOWN, win32::HTCLOSE, 0);
  win32::SendMessageW(hwnd, win32::WM_LBUTTONUP, 0,
                      win32::MAKELPARAM(static_cast<int>(2 * (close.x + close.width / 2)),
                                        static_cast<int>(2 * (close.y + close.height / 2))));
  EXPECT_EQ(TakeSystemCommands(), std::vector<win32::WPARAM>{win32::SC_CLOSE});
}

TEST_F(WindowMenusTest, LoneAltAndF10ToggleTheBarsKeyboardMode) {
  Open();
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New")}}}, nullptr);
  // A dialog in the content, shown for the last steps.
  auto dialog = std::make_shared<Element>();
  dialog->SetModal(true);
  dialog->SetFocusable(true);
  dialog->SetVisible(false);
  content->AddChild(dialog);
  window.SetFocusedElement(content.get());
  MenuBar* bar = window.PaintedMenuBar();
  win32::HWND hwnd = window.NativeHandle();
  struct Step {
    const char* name;
    std::uint32_t down;
    std::uint32_t up;
    int key;
    bool dialog_open;
    Element* focused_after;
  };
  const Step steps[] = {
      {"lone Alt enters", win32::WM_SYSKEYDOWN, win32::WM_SYSKEYUP, win32::VK_MENU, false, bar},
      {"lone Alt leaves", win32::WM_SYSKEYDOWN, win32::WM_SYSKEYUP, win32::VK_MENU, false, content.get()},
      {"F10 enters", win32::WM_KEYDOWN, win32::WM_KEYUP, win32::VK_F10, false, bar},
      {"F10 leaves", win32::WM_KEYDOWN, win32::WM_KEYUP, win32::VK_F10, false, content.get()},
      {"lone Alt enters again", win32::WM_SYSKEYDOWN, win32::WM_SYSKEYUP, win32::VK_MENU, false, bar},
      {"an Alt release without its press changes nothing", 0, win32::WM_SYSKEYUP, win32::VK_MENU, false, bar},
      {"lone Alt leaves again", win32::WM_SYSKEYDOWN, win32::WM_SYSKEYUP, win32::VK_MENU, false, content.get()},
      {"F10 enters once more", win32::WM_KEYDOWN, win32::WM_KEYUP, win32::VK_F10, false, bar},
      {"Esc leaves", win32::WM_KEYDOWN, win32::WM_KEYUP, win32::VK_ESCAPE, false, content.get()},
      {"a dialog open: lone Alt stays with it", win32::WM_SYSKEYDOWN, win32::WM_SYSKEYUP, win32::VK_MENU, true,
       dialog.get()},
      {"a dialog open: F10 stays with it", win32::WM_KEYDOWN, win32::WM_KEYUP, win32::VK_F10, true, dialog.get()},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.dialog_open && !dialog->IsVisible()) {
      dialog->SetVisible(true);
      window.SetFocusedElement(dialog.get());
    }
    if (s.down) win32::SendMessageW(hwnd, s.down, static_cast<win32::WPARAM>(s.key), 0);
    win32::SendMessageW(hwnd, s.up, static_cast<win32::WPARAM>(s.key), 0);
    EXPECT_EQ(window.FocusedElement(), s.focused_after);
  }
  dialog->SetVisible(false);
  window.SetFocusedElement(content.get());
  // A held F10 enters once: its repeats do not leave again.
  win32::SendMessageW(hwnd, win32::WM_KEYDOWN, win32::VK_F10, 0);
  win32::SendMessageW(hwnd, win32::WM_KEYDOWN, win32::VK_F10, 0x40000000);
  win32::SendMessageW(hwnd, win32::WM_KEYUP, win32::VK_F10, 0);
  EXPECT_EQ(window.FocusedElement(), bar) << "a held F10";
  win32::SendMessageW(hwnd, win32::WM_KEYDOWN, win32::VK_ESCAPE, 0);
  win32::SendMessageW(hwnd, win32::WM_KEYUP, win32::VK_ESCAPE, 0);
  ASSERT_EQ(window.FocusedElement(), content.get());
  // A key between Alt's press and release cancels the tap.
  win32::SendMessageW(hwnd, win32::WM_SYSKEYDOWN, win32::VK_MENU, 0);
  win32::SendMessageW(hwnd, win32::WM_SYSKEYDOWN, win32::VK_SHIFT, 0);
  win32::SendMessageW(hwnd, win32::WM_SYSKEYUP, win32::VK_MENU, 0);
  EXPECT_EQ(window.FocusedElement(), content.get());
  // So does losing the keyboard focus.
  win32::SendMessageW(hwnd, win32::WM_SYSKEYDOWN, win32::VK_MENU, 0);
  win32::SendMessageW(hwnd, win32::WM_KILLFOCUS, 0, 0);
  win32::SendMessageW(hwnd, win32::WM_SETFOCUS, 0, 0);
  win32::SendMessageW(hwnd, win32::WM_SYSKEYUP, win32::VK_MENU, 0);
  EXPECT_EQ(window.FocusedElement(), content.get()) << "focus lost between Alt's press and release";
  // Alt with Ctrl held is no tap, and in fullscreen the bar takes no keys.
  win32::headless::KeyDown(win32::VK_CONTROL);
  Pump();
  win32::SendMessageW(hwnd, win32::WM_SYSKEYDOWN, win32::VK_MENU, 0);
  win32::SendMessageW(hwnd, win32::WM_SYSKEYUP, win32::VK_MENU, 0);
  EXPECT_EQ(window.FocusedElement(), content.get()) << "Ctrl+Alt";
  win32::headless::KeyUp(win32::VK_CONTROL);
  win32::headless::KeyDown(win32::VK_SHIFT);
  Pump();
  win32::SendMessageW(hwnd, win32::WM_KEYDOWN, win32::VK_F10, 0);
  EXPECT_EQ(window.FocusedElement(), content.get()) << "Shift+F10 is the context menu's";
  win32::headless::KeyUp(win32::VK_SHIFT);
  Pump();
  window.SetFullscreen(true);
  window.SetFocusedElement(content.get());
  win32::SendMessageW(hwnd, win32::WM_SYSKEYDOWN, win32::VK_MENU, 0);
  win32::SendMessageW(hwnd, win32::WM_SYSKEYUP, win32::VK_MENU, 0);
  EXPECT_EQ(window.FocusedElement(), content.get()) << "fullscreen";
  window.SetFullscreen(false);
  window.SetFocusedElement(content.get());
  // Tab passes the bar by: it is reached with Alt and F10.
  for (int i = 0; i < 2; ++i) {
    win32::SendMessageW(hwnd, win32::WM_KEYDOWN, win32::VK_TAB, 0);
    EXPECT_NE(window.FocusedElement(), bar) << i;
  }
}

TEST_F(WindowMenusTest, WithANativeBarF10AndALoneAltAreTheFocusedElementsKeys) {
  Open();
  struct KeyLog : Element {
    bool OnKeyDown(const KeyEvent& e) override {
      keys.push_back(e.virtual_key);
      return false;
    }
    std::vector<std::uint32_t> keys;
  };
  auto focused = std::make_shared<KeyLog>();
  focused->SetFocusable(true);
  content->AddChild(focused);
  window.SetNativeMenuBarEnabled(true);
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New")}}}, nullptr);
  ASSERT_TRUE(window.UsesNativeMenuBar());
  window.SetFocusedElement(focused.get());
  for (int key : {win32::VK_F10, win32::VK_MENU}) {
    win32::SendMessageW(window.NativeHandle(), win32::WM_SYSKEYDOWN, static_cast<win32::WPARAM>(key), 0);
    win32::SendMessageW(window.NativeHandle(), win32::WM_SYSKEYUP, static_cast<win32::WPARAM>(key), 0);
    EXPECT_EQ(window.FocusedElement(), focused.get()) << key;
    EXPECT_NE(std::count(focused->keys.begin(), focused->keys.end(), static_cast<std::uint32_t>(key)), 0) << key;
  }
}

TEST_F(WindowMenusTest, AltWithALetterOpensTheTitleOfThatMnemonic) {
  Open();
  std::vector<int> commands;
  window.SetMenuBar({MenuSpec{L"&Edit", {MenuItem(20, L"Undo")}}, MenuSpec{L"&File", {MenuItem(10, L"New")}}},
                    [&commands](int id) { commands.push_back(id); });
  // Alt+F opens "File" with its first row highlighted; Enter chooses it.
  win32::headless::KeyDown(win32::VK_MENU);
  win32::headless::PressKey('F');
  win32::headless::KeyUp(win32::VK_MENU);
  win32::headless::PressKey(win32::VK_RETURN);
  Pump();
  EXPECT_EQ(commands, std::vector<int>{10});
  EXPECT_EQ(window.PaintedMenuBar()->OpenIndex(), -1);
  // With Ctrl held as well the letter is no mnemonic (an Esc waits in case a menu opens).
  const std::uint64_t sessions = window.MenuSessionCount();
  win32::headless::KeyDown(win32::VK_CONTROL);
  win32::headless::KeyDown(win32::VK_MENU);
  Pump();
  win32::headless::PressKey(win32::VK_ESCAPE);
  win32::SendMessageW(window.NativeHandle(), win32::WM_SYSKEYDOWN, 'F', win32::KF_ALTDOWN_BIT);
  win32::headless::KeyUp(win32::VK_MENU);
  win32::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  EXPECT_EQ(window.MenuSessionCount(), sessions);
}

// A letter opens its title only as Alt's system key: not as a plain key-down
// while Alt is down, not as a system key-down without Alt; and Alt+Space
// (the window menu's) opens none, though a title's marked letter is a space.
TEST_F(WindowMenusTest, OnlyAltWithALetterAsASystemKeyOpensATitle) {
  Open();
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(10, L"New")}}, MenuSpec{L"Go& Back", {MenuItem(20, L"Home")}}},
                    nullptr);
  struct Case {
    const char* name;
    win32::UINT msg;
    bool alt;
    win32::WPARAM key;
    std::uint64_t opened;
  };
  const Case cases[] = {
      {"Alt+F as a system key", win32::WM_SYSKEYDOWN, true, 'F', 1},
      {"F as a plain key with Alt down", win32::WM_KEYDOWN, true, 'F', 0},
      {"F as a system key without Alt", win32::WM_SYSKEYDOWN, false, 'F', 0},
      {"Alt+Space", win32::WM_SYSKEYDOWN, true, win32::VK_SPACE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t sessions = window.MenuSessionCount();
    if (c.alt) win32::headless::KeyDown(win32::VK_MENU);
    Pump();
    win32::headless::PressKey(win32::VK_ESCAPE);  // closes a menu that opens
    win32::SendMessageW(window.NativeHandle(), c.msg, c.key, c.alt ? win32::KF_ALTDOWN_BIT : 0);
    if (c.alt) win32::headless::KeyUp(win32::VK_MENU);
    Pump();
    EXPECT_EQ(window.MenuSessionCount() - sessions, c.opened);
    EXPECT_EQ(window.PaintedMenuBar()->OpenIndex(), -1);
  }
}

// While a dialog is open the menu bar takes no keys or clicks: Alt with a
// letter and a click on a title open nothing. Once it closes, a click on
// the title opens the menu again.
TEST_F(WindowMenusTest, WhileADialogIsOpenTheMenuBarTakesNoKeysOrClicks) {
  Open();
  std::vector<int> commands;
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(10, L"New")}}}, [&commands](int id) { commands.push_back(id); });
  auto dialog = std::make_shared<Element>();
  dialog->SetModal(true);
  dialog->SetFocusable(true);
  content->AddChild(dialog);
  window.SetFocusedElement(dialog.get());
  Pump();
  const Rect title = window.PaintedMenuBar()->Titles()[0].bounds;
  ASSERT_GT(title.width, 0);
  const win32::LPARAM at = ScreenPoint(static_cast<int>(title.x + title.width / 2),
                                       static_cast<int>(title.y + title.height / 2));
  const int x = win32::GET_X_LPARAM(at);
  const int y = win32::GET_Y_LPARAM(at);
  win32::headless::KeyDown(win32::VK_MENU);
  win32::headless::PressKey('F');
  win32::headless::KeyUp(win32::VK_MENU);
  win32::headless::Click(x, y);
  // Were a menu open, these would choose its first row.
  win32::headless::PressKey(win32::VK_DOWN);
  win32::headless::PressKey(win32::VK_RETURN);
  Pump();
  EXPECT_EQ(window.MenuSessionCount(), 0u);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(window.FocusedElement(), dialog.get());
  // The dialog closes: the same click (not a double click) opens File, Esc
  // closes it.
  dialog->SetVisible(false);
  win32::headless::AdvanceClock(1000);
  win32::headless::Click(x, y);
  win32::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  EXPECT_EQ(window.MenuSessionCount(), 1u);
  EXPECT_TRUE(commands.empty());
}

// Without a menu bar, or with one in fullscreen, Alt's press and release
// and F10 reach the unhandled-key handler like any key.
TEST_F(WindowMenusTest, WithoutAMenuBarOrInFullscreenAltAndF10AreOrdinaryKeys) {
  Open();
  std::vector<std::pair<std::uint32_t, bool>> unhandled;
  window.SetUnhandledKeyHandler([&unhandled](const KeyEvent& event, bool down) {
    unhandled.push_back({event.virtual_key, down});
    return false;
  });
  win32::HWND hwnd = window.NativeHandle();
  for (bool fullscreen : {false, true}) {
    SCOPED_TRACE(fullscreen ? "a menu bar in fullscreen" : "no menu bar");
    if (fullscreen) {
      window.SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New")}}}, nullptr);
      window.SetFullscreen(true);
      window.SetFocusedElement(nullptr);
    } else {
      EXPECT_EQ(window.PaintedMenuBar(), nullptr);
    }
    unhandled.clear();
    win32::SendMessageW(hwnd, win32::WM_SYSKEYDOWN, win32::VK_MENU, 0);
    win32::SendMessageW(hwnd, win32::WM_SYSKEYUP, win32::VK_MENU, 0);
    win32::SendMessageW(hwnd, win32::WM_KEYDOWN, win32::VK_F10, 0);
    const std::uint32_t alt = win32::VK_MENU, f10 = win32::VK_F10;
    EXPECT_EQ(unhandled, (std::vector<std::pair<std::uint32_t, bool>>{{alt, true}, {alt, false}, {f10, true}}));
    EXPECT_EQ(window.FocusedElement(), nullptr);
  }
  window.SetFullscreen(false);
}

// F10 is offered to the root and the content, then to the unhandled-key
// handler; only when neither takes it does the bar take the keyboard.
TEST_F(WindowMenusTest, F10TakenBeforeTheBarLeavesTheBarAlone) {
  Open();
  struct Taker : Element {
    bool takes = false;
    bool OnKeyDown(const KeyEvent& e) override { return takes && e.virtual_key == static_cast<std::uint32_t>(win32::VK_F10); }
  };
  auto taker = std::make_shared<Taker>();
  window.SetContent(taker);
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New")}}}, nullptr);
  bool handler_takes = false;
  window.SetUnhandledKeyHandler([&handler_takes](const KeyEvent& e, bool down) {
    return handler_takes && down && e.virtual_key == static_cast<std::uint32_t>(win32::VK_F10);
  });
  const struct {
    const char* name;
    bool content_takes, handler_takes;
    Element* focused_after;
  } cases[] = {
      {"the content takes it", true, false, nullptr},
      {"the handler takes it", false, true, nullptr},
      {"nobody takes it", false, false, window.PaintedMenuBar()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.SetFocusedElement(nullptr);
    taker->takes = c.content_takes;
    handler_takes = c.handler_takes;
    win32::SendMessageW(window.NativeHandle(), win32::WM_KEYDOWN, win32::VK_F10, 0);
    win32::SendMessageW(window.NativeHandle(), win32::WM_KEYUP, win32::VK_F10, 0);
    EXPECT_EQ(window.FocusedElement(), c.focused_after);
  }
}

// The bar in a window: a session's command reaches the latest callback (an
// Esc reaches none), and the focus goes back where it was before keyboard
// mode or the drop-down, unless that element left the window.
TEST_F(WindowMenusTest, TheBarGivesTheFocusBackAfterTracking) {
  Open();
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(10, L"New")}}}, nullptr);
  MenuBar* bar = window.PaintedMenuBar();
  std::vector<int> first, second;
  const std::vector<MenuSpec> specs = bar->Menus();
  bar->SetMenus(std::vector<MenuSpec>(specs), [&first](int id) { first.push_back(id); });
  bar->SetMenus(std::vector<MenuSpec>(specs), [&second](int id) { second.push_back(id); });
  auto other = std::make_shared<Element>();
  other->SetFocusable(true);
  content->AddChild(other);
  window.SetFocusedElement(content.get());

  // Keyboard mode, then a drop-down closed with Esc: no command, focus back.
  bar->EnterKeyboardMode();
  bar->EnterKeyboardMode();
  EXPECT_EQ(window.FocusedElement(), bar);
  win32::headless::PressKey(win32::VK_ESCAPE);
  EXPECT_TRUE(bar->TrackMenu(0, false));
  EXPECT_EQ(window.FocusedElement(), content.get());
  EXPECT_EQ(bar->OpenIndex(), -1);
  // Enter chooses the first row.
  win32::headless::PressKey(win32::VK_RETURN);
  EXPECT_TRUE(bar->TrackMenu(0, false));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<int>{10});
  // With no one listening, a chosen row is dropped.
  bar->SetMenus(std::vector<MenuSpec>(specs), nullptr);
  win32::headless::PressKey(win32::VK_RETURN);
  EXPECT_TRUE(bar->TrackMenu(0, false));
  EXPECT_EQ(window.FocusedElement(), content.get());

  // A press on a title runs the drop-down and leaves no title pressed.
  bar->Measure({0, 800, 0, 100});
  bar->Arrange({0, 0, 800, 44});
  PointerEvent press;
  press.position = {bar->Titles()[0].bounds.x + 5, bar->Titles()[0].bounds.y + 5};
  press.button = 1;
  win32::headless::PressKey(win32::VK_ESCAPE);
  EXPECT_TRUE(bar->OnPointerDown(press));
  EXPECT_FALSE(bar->OnPointerUp(press));

  // Losing the focus while a title is open keeps the remembered focus.
  bar->EnterKeyboardMode();
  bar->SetOpenIndex(0);
  window.SetFocusedElement(other.get());
  bar->EndTracking();
  EXPECT_EQ(window.FocusedElement(), content.get());
  // Losing it in keyboard mode with nothing open forgets it: Esc is no
  // longer the bar's.
  bar->EnterKeyboardMode();
  window.SetFocusedElement(other.get());
  EXPECT_FALSE(bar->OnKeyDown({.virtual_key = win32::VK_ESCAPE}));
  EXPECT_EQ(window.FocusedElement(), other.get());

  // A remembered element that left the window is not focused again.
  window.SetFocusedElement(other.get());
  bar->EnterKeyboardMode();
  content->RemoveChild(other.get());
  bar->EndTracking();
  EXPECT_EQ(window.FocusedElement(), bar) << "left where it is";
  // A remembered empty focus is given back as no focus.
  window.SetFocusedElement(nullptr);
  bar->EnterKeyboardMode();
  bar->EndTracking();
  EXPECT_EQ(window.FocusedElement(), nullptr);
  // A bar without menus takes no key, even in keyboard mode.
  window.SetFocusedElement(content.get());
  bar->SetMenus({}, nullptr);
  bar->EnterKeyboardMode();
  EXPECT_FALSE(bar->OnKeyDown({.virtual_key = win32::VK_ESCAPE}));
  EXPECT_EQ(window.FocusedElement(), bar);
}

}  // namespace
}  // namespace vx::ui
