// Hovering an assembler error in the Bench shows its message in a tooltip
// window. The game runs windowed in this process with a user folder whose
// first ticket holds firmware that fails to assemble; a thread of the test
// opens the Bench from the keyboard, finds the code editor through the
// automation client, puts the pointer on the error line through XTest and
// watches the tooltip window come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/utf.h"
#include "game/diagnostics/program_parts.h"
#include "game/shell/application.h"
#include "platform/uia/client.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"

// Last: its macros would break the project headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One line, one unknown instruction: the error covers the whole text, so
// every point of the editor's text area lies on it.
constexpr char kBrokenFirmware[] = "frobnicate";
constexpr wchar_t kTooltipOwnerProperty[] = L"VxiTooltipOwner";

// Polls `done` every 20 ms until it holds or `limit` passes.
bool TooltipCaseWaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct TooltipCaseSearch {
  win32::HWND game = nullptr;
  std::vector<win32::HWND> marked;
};

win32::BOOL TooltipCaseVisit(win32::HWND hwnd, win32::LPARAM lparam) {
  auto* search = reinterpret_cast<TooltipCaseSearch*>(lparam);
  wchar_t name[64] = {};
  const int length = win32::GetClassNameW(hwnd, name, 64);
  if (std::wstring(name, length > 0 ? length : 0) == L"TavrinVesk.Demo.Window") search->game = hwnd;
  if (win32::GetPropW(hwnd, kTooltipOwnerProperty) != nullptr) search->marked.push_back(hwnd);
  return 1;
}

TooltipCaseSearch TooltipCaseScan(win32::DWORD thread) {
  TooltipCaseSearch search;
  win32::EnumThreadWindows(thread, TooltipCaseVisit, reinterpret_cast<win32::LPARAM>(&search));
  return search;
}

// The names of `node` and of every element under it, depth first.
void TooltipCaseNames(uia::Client& client, const uia::Node& node, std::vector<std::wstring>* names) {
  std::wstring name;
  if (client.Name(node, &name) == uia::S_OK && !name.empty()) names->push_back(name);
  std::vector<uia::Node> children;
  client.Children(node, &children);
  for (const uia::Node& child : children) TooltipCaseNames(client, child, names);
}

// Depth first from `node` to the first element of the control type.
uia::Node TooltipCaseFind(uia::Client& client, const uia::Node& node, int type) {
  int own = 0;
  if (client.ControlType(node, &own) == uia::S_OK && own == type) return node;
  std::vector<uia::Node> children;
  client.Children(node, &children);
  for (const uia::Node& child : children)
    if (uia::Node found = TooltipCaseFind(client, child, type)) return found;
  return {};
}

// A tooltip window as the X server shows it.
struct TooltipCaseXWindow {
  bool found = false;
  bool override_redirect = false;
  bool viewable = false;
  int left = 0, top = 0, width = 0, height = 0;
};

// A window that goes away between the two look-ups costs an X error, which
// the backend's handler (installed before the game window exists) counts
// instead of ending the process.
TooltipCaseXWindow TooltipCaseDescribe(Display* display, win32::HWND hwnd) {
  TooltipCaseXWindow out;
  win32::x11::NativeWindow native;
  XWindowAttributes attributes{};
  if (!win32::x11::NativeHandles(hwnd, &native) || native.window == 0 ||
      !XGetWindowAttributes(display, native.window, &attributes)) {
    return out;
  }
  ::Window child = 0;
  XTranslateCoordinates(display, native.window, DefaultRootWindow(display), 0, 0, &out.left, &out.top, &child);
  out.found = true;
  out.override_redirect = attributes.override_redirect != 0;
  out.viewable = attributes.map_state == IsViewable;
  out.width = attributes.width;
  out.height = attributes.height;
  return out;
}

void TooltipCaseKey(Display* display, KeySym key) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
  XFlush(display);
}

// What the test thread saw, checked after the run.
struct TooltipCaseView {
  bool focused = false;            // the game window took the keyboard focus
  std::wstring first_focus;        // the name of the element focused then
  bool bench_open = false;         // the editor is focused and laid out
  std::wstring editor_value;
  int pointer_x = 0, pointer_y = 0;
  std::size_t marked_windows = 0;  // windows of the game carrying the owner mark
  TooltipCaseXWindow tooltip;
  std::vector<std::wstring> tooltip_names;  // what the tooltip window's elements are called
  bool hidden_by_key = false;
  std::atomic<bool> run_ended{false};  // the game's run returned
};

// Sets an environment variable for the life of the object, then puts back
// what was there before.
class TooltipCaseEnv {
 public:
  TooltipCaseEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~TooltipCaseEnv() {
    if (previous_) ::setenv(name_, previous_->c_str(), 1);
    else ::unsetenv(name_);
  }
  TooltipCaseEnv(const TooltipCaseEnv&) = delete;
  TooltipCaseEnv& operator=(const TooltipCaseEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// Ends the game's run through its loop unless it has ended. The game thread
// takes posted messages only once it has a message queue (from its first
// window on): a quit posted before that is refused, and the run would go on
// with nobody to close it, so the quit is posted again until it is taken.
void TooltipCaseEndRun(win32::DWORD game_thread, const TooltipCaseView& view) {
  TooltipCaseWaitFor(
      [&] { return view.run_ended.load() || win32::PostThreadMessageW(game_thread, win32::WM_QUIT, 3, 0) != 0; },
      std::chrono::seconds(60));
}

// Drives the game from the outside; always asks its window to close at the end.
void TooltipCaseDrive(win32::DWORD game_thread, TooltipCaseView* view) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    TooltipCaseEndRun(game_thread, *view);
    return;
  }
  win32::HWND game = nullptr;
  ::Window game_x = 0;
  uia::Client client;
  uia::Node root;
  uia::Node editor;
  [&] {
    // The window is shown maximized and takes the focus; keys sent before
    // that reach no window of the game.
    view->focused = TooltipCaseWaitFor(
        [&] {
          if (!game) game = TooltipCaseScan(game_thread).game;
          win32::x11::NativeWindow native;
          if (!game || !win32::x11::NativeHandles(game, &native)) return false;
          game_x = native.window;
          ::Window focus = 0;
          int revert = 0;
          XGetInputFocus(display, &focus, &revert);
          return focus == game_x && client.Connect(game, &root) == uia::S_OK;
        },
        std::chrono::seconds(30));
    if (!view->focused) return;
    uia::Node first_focus;
    if (client.FocusedElement(root, &first_focus) == uia::S_OK && first_focus)
      client.Name(first_focus, &view->first_focus);
    // Return leaves the start-up screen, then chooses Continue on the title,
    // which opens the Bench on the first ticket. A press is sent again once
    // the focus has moved (a screen took it) or, when nothing came of the
    // press, after a generous pause: a loaded machine may take seconds to
    // answer one, and a press sent before it has would land on the next
    // screen.
    auto bench_ready = [&] {
      editor = TooltipCaseFind(client, root, uia::UIA_DocumentControlTypeId);
      uia::Node focused;
      uia::UiaRect bounds;
      int type = 0;
      return editor && client.Bounds(editor, &bounds) == uia::S_OK && bounds.width > 0 &&
             client.FocusedElement(root, &focused) == uia::S_OK && focused &&
             client.ControlType(focused, &type) == uia::S_OK && type == uia::UIA_DocumentControlTypeId;
    };
    auto focus_name = [&] {
      uia::Node focused;
      std::wstring name;
      if (client.FocusedElement(root, &focused) == uia::S_OK && focused) client.Name(focused, &name);
      return name;
    };
    for (int press = 0; press < 8 && !view->bench_open; ++press) {
      const std::wstring before = focus_name();
      TooltipCaseKey(display, XK_Return);
      TooltipCaseWaitFor([&] { return bench_ready() || focus_name() != before; }, std::chrono::seconds(15));
      view->bench_open = TooltipCaseWaitFor(bench_ready, std::chrono::seconds(1));
    }
    if (!view->bench_open) return;
    client.Value(editor, &view->editor_value);
    uia::UiaRect bounds;
    client.Bounds(editor, &bounds);
    view->pointer_x = static_cast<int>(bounds.left + bounds.width / 2);
    view->pointer_y = static_cast<int>(bounds.top + bounds.height / 2);
    XTestFakeMotionEvent(display, DefaultScreen(display), view->pointer_x, view->pointer_y, CurrentTime);
    XFlush(display);
    win32::HWND tooltip = nullptr;
    TooltipCaseWaitFor(
        [&] {
          const TooltipCaseSearch search = TooltipCaseScan(game_thread);
          view->marked_windows = search.marked.size();
          if (search.marked.size() != 1) return false;
          tooltip = search.marked.front();
          view->tooltip = TooltipCaseDescribe(display, tooltip);
          return view->tooltip.viewable;
        },
        std::chrono::seconds(15));
    if (!view->tooltip.viewable) return;
    uia::Client tooltip_client;
    uia::Node tooltip_root;
    if (tooltip_client.Connect(tooltip, &tooltip_root) == uia::S_OK)
      TooltipCaseNames(tooltip_client, tooltip_root, &view->tooltip_names);
    TooltipCaseKey(display, XK_Shift_L);
    view->hidden_by_key = TooltipCaseWaitFor(
        [&] {
          return TooltipCaseScan(game_thread).marked.empty() && !TooltipCaseDescribe(display, tooltip).viewable;
        },
        std::chrono::seconds(10));
  }();
  // Close as a window manager asks; without a window the run ends on its own.
  if (game_x != 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = game_x;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, game_x, False, NoEventMask, &event);
    XFlush(display);
  }
  XCloseDisplay(display);
  // A run the close did not end (or whose window never showed) is ended
  // through its loop, so a failing case reports instead of hanging.
  if (!TooltipCaseWaitFor([&] { return view->run_ended.load(); }, std::chrono::seconds(game_x != 0 ? 20 : 0)))
    TooltipCaseEndRun(game_thread, *view);
}

TEST(GameTooltip, HoveringAnAssemblerErrorShowsItsMessageUntilAKeyIsPressed) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  Display* probe = XOpenDisplay(nullptr);
  ASSERT_NE(probe, nullptr);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  const bool has_xtest = XTestQueryExtension(probe, &event_base, &error_base, &major, &minor);
  XCloseDisplay(probe);
  ASSERT_TRUE(has_xtest);
  std::setlocale(LC_CTYPE, "C.UTF-8");

  const fs::path folder = fs::temp_directory_path() / ("vesk-tooltip-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "user" / "firmware");
  std::ofstream(folder / "user" / "firmware" / VESK_FIRST_TICKET ".lc1", std::ios::binary) << kBrokenFirmware;
  // The in-process run reads its folder and sound driver from the
  // environment; the other cases of this executable start the program as a
  // child with folders of their own, so both are taken back afterwards.
  TooltipCaseEnv data_dir("TAVRINVESK DEMO_DATA_DIR", (folder / "user").string());
  TooltipCaseEnv audio_driver("SDL_AUDIODRIVER", "dummy");

  Vesk::ProgramParts parts = Vesk::GameProgramParts();
  // A player's session starts the platform once and shuts it down once.
  int starts = 0, shutdowns = 0;
  parts.platformStart = [&starts] { ++starts; };
  parts.platformShutdown = [&shutdowns] { ++shutdowns; };

  std::vector<std::string> words = {"tavrin-vesk", "--windowed"};
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());

  TooltipCaseView view;
  std::thread driver(TooltipCaseDrive, win32::GetCurrentThreadId(), &view);
  const int exit_code = Vesk::RunApplication(static_cast<int>(argv.size()), argv.data(), parts);
  view.run_ended = true;
  driver.join();
  fs::remove_all(folder);

  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(shutdowns, 1);
  ASSERT_TRUE(view.focused) << "the game window never took the focus";
  EXPECT_EQ(view.first_focus, L"Tavrin Vesk Demo") << "the Shell has the focus from the start";
  ASSERT_TRUE(view.bench_open) << "the Bench did not open";
  ASSERT_EQ(vx::Utf16ToUtf8(view.editor_value), kBrokenFirmware);
  ASSERT_EQ(view.marked_windows, 1u) << "no tooltip window appeared";
  // An override-redirect window of the game, its top-left corner 12 pixels
  // below the pointer.
  EXPECT_TRUE(view.tooltip.override_redirect);
  EXPECT_EQ(view.tooltip.left, view.pointer_x);
  EXPECT_EQ(view.tooltip.top, view.pointer_y + 12);
  EXPECT_GT(view.tooltip.width, 0);
  EXPECT_GT(view.tooltip.height, 0);
  // It says what the assembler said about the line.
  EXPECT_NE(std::find(view.tooltip_names.begin(), view.tooltip_names.end(), L"Unknown instruction \"frobnicate\"."),
            view.tooltip_names.end());
  EXPECT_TRUE(view.hidden_by_key) << "a key press left the tooltip up";
}

}  // namespace
