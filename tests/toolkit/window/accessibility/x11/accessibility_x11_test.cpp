// The automation client against a window on a real X server: a client on a
// second thread walks to the menu titles, the code editor and a scroll bar;
// invoking "File" maps its popup, whose items are menu items, until an Esc
// pressed through XTest unmaps it; setting the bar's value moves its thumb on
// the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/uia/client.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "toolkit/window/accessibility_hooks.h"
#include "toolkit/window/window.h"

// Xlib last: its macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vx::ui {
namespace {

// Gives 0 when the window has no native handle. Callers pass that 0 on, so AccessibilityIsViewable
// has to cope with it.
unsigned long AccessibilityXWindowOf(win32::HWND hwnd) {
  win32::x11::NativeWindow native;
  return win32::x11::NativeHandles(hwnd, &native) ? native.window : 0;
}

// The zero test comes first because asking the server about window 0 is a BadWindow error, not a
// plain "no". IsViewable also requires every ancestor to be mapped, which is stricter than the
// window's own map state.
bool AccessibilityIsViewable(Display* peer, unsigned long xwindow) {
  XWindowAttributes attributes{};
  return xwindow != 0 && XGetWindowAttributes(peer, xwindow, &attributes) && attributes.map_state == IsViewable;
}

// The pixels of a client rectangle of the window, read back from the server.
std::vector<std::uint32_t> AccessibilityPixelsOf(Display* peer, win32::HWND hwnd, const Rect& client) {
  unsigned long xwindow = AccessibilityXWindowOf(hwnd);
  // The client area's place inside the X window.
  win32::POINT origin{0, 0};
  // Both origins are in root coordinates, so their difference is the client area's offset inside
  // the X window. With the client origin at (110, 140), the X window at (100, 100) and a rectangle
  // at (780, 0), the image is read from (790, 40).
  win32::ClientToScreen(hwnd, &origin);
  int x_left = 0, x_top = 0;
  ::Window child = 0;
  XTranslateCoordinates(peer, xwindow, DefaultRootWindow(peer), 0, 0, &x_left, &x_top, &child);
  const int left = origin.x - x_left + static_cast<int>(client.x);
  const int top = origin.y - x_top + static_cast<int>(client.y);
  const auto width = static_cast<unsigned>(client.width), height = static_cast<unsigned>(client.height);
  std::vector<std::uint32_t> pixels;
  // XGetImage needs a viewable window and a rectangle inside it, so the test waits for the mapping
  // before its first read. A null image yields an empty vector, which the test asserts against.
  XImage* image = XGetImage(peer, xwindow, left, top, width, height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  // Pixels are stored row by row from the top. The mask keeps the low 24 bits, so that bits above
  // the colour cannot make two reads differ.
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF));
  XDestroyImage(image);
  return pixels;
}

// An editor filling the window but for a scroll bar at its right edge.
class EditorWithBar : public Element {
 public:
  EditorWithBar() {
    editor->SetName(L"editor");
    // RunClient looks the bar up by the id "bar", so the two strings must stay equal.
    bar->SetName(L"bar");
    // The client later sets 900, which is 1000 - 100, and the test expects exactly 900 back. Other
    // numbers here must keep that value reachable.
    bar->SetRange(1000, 100);
    AddChild(editor);
    AddChild(bar);
  }
  void OnArrange(const Rect& b) override {
    // The bar takes a fixed strip of 20: at a width of 800 the editor gets 780 and the bar starts
    // at b.x + 780.
    editor->Arrange({b.x, b.y, b.width - 20, b.height});
    bar->Arrange({b.x + b.width - 20, b.y, 20, b.height});
  }
  std::shared_ptr<CodeEditor> editor = std::make_shared<CodeEditor>();
  std::shared_ptr<ScrollBar> bar = std::make_shared<ScrollBar>(1);
};

struct PopupSearch {
  win32::HWND main = nullptr;
  win32::HWND found = nullptr;
};

// Returning 1 continues the enumeration and 0 ends it at the first match. The main window is
// visible too, so it must be skipped by handle.
win32::BOOL FindShownPopup(win32::HWND hwnd, win32::LPARAM lparam) {
  auto* search = reinterpret_cast<PopupSearch*>(lparam);
  if (hwnd == search->main || !win32::IsWindowVisible(hwnd)) return 1;
  search->found = hwnd;
  return 0;
}

// Everything the client saw, read by the test after the client ended.
struct ClientReport {
  std::vector<std::wstring> title_names;
  bool editor_found = false;
  std::wstring editor_text;
  bool bar_has_range = false;
  // Results start out as failures, so an early return from RunClient shows up in the test's
  // expectations.
  uia::HRESULT invoke = win32::E_FAIL;
  bool popup_mapped = false;
  std::vector<int> popup_item_types;
  bool popup_unmapped = false;
  uia::HRESULT set_value = win32::E_FAIL;
};

// Visits a node before its children and appends to out, so matches come in tree order; the test
// relies on this to get "File" before "Edit". A node whose type cannot be read is left out, but
// its children are still searched.
void CollectByType(uia::Client& client, const uia::Node& node, int type, std::vector<uia::Node>* out) {
  int own = 0;
  if (client.ControlType(node, &own) == uia::S_OK && own == type) out->push_back(node);
  std::vector<uia::Node> children;
  client.Children(node, &children);
  for (const uia::Node& child : children) CollectByType(client, child, type, out);
}

void RunClient(win32::HWND main, win32::DWORD window_thread, ClientReport* report) {
  uia::Client client;
  uia::Node root;
  if (client.Connect(main, &root) != uia::S_OK) return;
  std::vector<uia::Node> titles, editors, bars;
  CollectByType(client, root, uia::UIA_ListItemControlTypeId, &titles);
  CollectByType(client, root, uia::UIA_DocumentControlTypeId, &editors);
  // The editor has scroll bars of its own: the window's bar by its id.
  uia::Node bar;
  if (client.FindByAutomationId(root, L"bar", &bar) == uia::S_OK) {
    int type = 0;
    client.ControlType(bar, &type);
    if (type == uia::UIA_ScrollBarControlTypeId) bars.push_back(bar);
  }
  for (const uia::Node& title : titles) {
    std::wstring name;
    client.Name(title, &name);
    report->title_names.push_back(name);
  }
  report->editor_found = !editors.empty();
  if (!editors.empty()) client.Value(editors[0], &report->editor_text);
  if (bars.empty() || titles.empty()) return;
  report->bar_has_range =
      client.WithPattern(bars[0], uia::UIA_RangeValuePatternId, [](uia::IUnknown*) { return uia::S_OK; }) == uia::S_OK;

  // This thread opens its own connection because the test thread is using another one at the same
  // time.
  Display* peer = XOpenDisplay(nullptr);
  if (!peer) return;
  report->invoke = client.Invoke(titles[0]);
  // The menu opens once the window runs the invoke; its popup is then shown.
  PopupSearch search{main, nullptr};
  // Polls up to 2000 times with 2 ms sleeps, so about 4 seconds pass before it gives up. If
  // nothing is found, the popup id below is 0 and popup_mapped stays false.
  for (int i = 0; i < 2000 && !search.found; ++i) {
    win32::EnumThreadWindows(window_thread, FindShownPopup, reinterpret_cast<win32::LPARAM>(&search));
    if (!search.found) usleep(2000);
  }
  unsigned long popup = search.found ? AccessibilityXWindowOf(search.found) : 0;
  for (int i = 0; i < 2000 && !report->popup_mapped; ++i) {
    report->popup_mapped = AccessibilityIsViewable(peer, popup);
    if (!report->popup_mapped) usleep(2000);
  }
  uia::Node menu;
  // The popup is a window of its own, so its items are reached by a second Connect, not through
  // root.
  if (search.found && client.Connect(search.found, &menu) == uia::S_OK) {
    std::vector<uia::Node> items;
    client.Children(menu, &items);
    for (const uia::Node& item : items) {
      int type = 0;
      client.ControlType(item, &type);
      report->popup_item_types.push_back(type);
    }
  }
  KeyCode escape = XKeysymToKeycode(peer, XK_Escape);
  XTestFakeKeyEvent(peer, escape, True, 0);
  XTestFakeKeyEvent(peer, escape, False, 0);
  // Makes the server process the press and the release before the polling starts.
  XSync(peer, False);
  for (int i = 0; i < 2000 && !report->popup_unmapped; ++i) {
    // This also holds for a popup id of 0, so the result means something only together with
    // popup_mapped.
    report->popup_unmapped = !AccessibilityIsViewable(peer, popup);
    if (!report->popup_unmapped) usleep(2000);
  }
  XCloseDisplay(peer);
  report->set_value = client.SetRangeValue(bars[0], 900);
}

TEST(AccessibilityOnX11, AClientWalksMenusEditorAndBarAndDrivesThem) {
  // 96 dpi is a scale of one, which lets the bar's bounds serve directly as pixel coordinates.
  if (!win32::x11::Install({.dpi_override = 96})) GTEST_SKIP() << "no X display";
  ApplyThemePreset("default");
  InstallAutomationProvider();
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  {
    // The inner scope destroys the window before the hooks are cleared and the connection is
    // closed.
    Window window;
    auto content = std::make_shared<EditorWithBar>();
    content->editor->SetText(L"MOV A, 1", TextNotify::kSilent);
    ASSERT_TRUE(window.CreateWithDefaults(L"Automation", 800, 600));
    window.SetContent(content);
    window.SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"Open"), MenuItem(2, L"Close")}},
                       MenuSpec{L"&Edit", {MenuItem(3, L"Copy")}}},
                      nullptr);
    window.SetClientSize(800, 600);
    window.ShowAndActivate();
    unsigned long xwindow = AccessibilityXWindowOf(window.NativeHandle());
    auto settle = [&] {
      XSync(peer, False);
      win32::x11::Sync();
      win32::testing::Pump();
    };
    for (int i = 0; i < 500 && !AccessibilityIsViewable(peer, xwindow); ++i) {
      settle();
      usleep(4000);
    }
    // Handling one message can post others, such as a repaint, so a single round may not be enough
    // before the baseline pixels are read.
    for (int i = 0; i < 10; ++i) settle();
    const Rect bar = content->bar->Bounds();
    const std::vector<std::uint32_t> bar_before = AccessibilityPixelsOf(peer, window.NativeHandle(), bar);
    ASSERT_FALSE(bar_before.empty());

    ClientReport report;
    // Taken outside the lambda: inside it, the call would give the client thread's id, and the
    // popup search would enumerate the wrong thread's windows.
    const win32::DWORD window_thread = win32::GetCurrentThreadId();
    // Set after RunClient returns, so the window's thread keeps serving calls up to the client's
    // last one.
    std::atomic<bool> done{false};
    std::thread client_thread([&] {
      RunClient(window.NativeHandle(), window_thread, &report);
      done = true;
    });
    // The window's thread serves the client's calls and runs the menu.
    for (int i = 0; i < 5000 && !done; ++i) {
      settle();
      usleep(2000);
    }
    // The report is written without a lock; the join is what makes it ready to read here.
    client_thread.join();
    for (int i = 0; i < 10; ++i) settle();

    EXPECT_EQ(report.title_names, (std::vector<std::wstring>{L"File", L"Edit"}));
    EXPECT_TRUE(report.editor_found);
    EXPECT_EQ(report.editor_text, L"MOV A, 1");
    EXPECT_TRUE(report.bar_has_range);
    EXPECT_EQ(report.invoke, uia::S_OK);
    EXPECT_TRUE(report.popup_mapped);
    EXPECT_EQ(report.popup_item_types,
              (std::vector<int>{uia::UIA_MenuItemControlTypeId, uia::UIA_MenuItemControlTypeId}));
    EXPECT_TRUE(report.popup_unmapped);
    EXPECT_EQ(report.set_value, uia::S_OK);
    EXPECT_FLOAT_EQ(content->bar->Value(), 900);
    // The thumb moved: the bar reads back differently.
    EXPECT_NE(AccessibilityPixelsOf(peer, window.NativeHandle(), bar), bar_before);
  }
  // Empty hooks replace the installed provider, so it does not carry over into later tests in the
  // same process.
  InstallAccessibilityHooks({});
  XCloseDisplay(peer);
}

}  // namespace
}  // namespace vx::ui
