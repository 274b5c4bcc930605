// The game's window through the automation client: while a capture of the
// Bench runs in this process, a client on another thread finds the window by
// its class, walks to the code editor, reads its text and bounds, and asks
// for the focused element; nothing under the editor that takes no room on
// screen is shown to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/utf.h"
#include "game/diagnostics/program_parts.h"
#include "game/shell/application.h"
#include "game/shell/shell.h"
#include "platform/uia/client.h"
#include "platform/win32/desktop.h"
#include "platform/win32/headless.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/window/window.h"

// Last: its macros would break the project headers.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

struct GameWindowSearch {
  win32::HWND found = nullptr;
};

win32::BOOL FindGameWindow(win32::HWND hwnd, win32::LPARAM lparam) {
  wchar_t name[64] = {};
  int length = win32::GetClassNameW(hwnd, name, 64);
  if (std::wstring(name, length > 0 ? length : 0) != L"TavrinVesk.Demo.Window") return 1;
  reinterpret_cast<GameWindowSearch*>(lparam)->found = hwnd;
  return 0;
}

// What the client saw, read on the test thread after the run.
struct GameAutomationView {
  bool connected = false;
  std::wstring root_name;
  bool editor_found = false;
  std::wstring editor_value;
  uia::UiaRect root_bounds;
  uia::UiaRect editor_bounds;
  int x_left = 0, x_top = 0, x_width = 0, x_height = 0;
  int client_left = 0, client_top = 0, client_width = 0, client_height = 0;
  int focused_type = 0;
  // Elements under the editor that take no room on screen, by name.
  bool editor_walked = false;
  std::vector<std::wstring> empty_under_editor;
};

// Depth first from `node` to the first element of the control type.
uia::Node FindByControlType(uia::Client& client, const uia::Node& node, int type) {
  int own = 0;
  if (client.ControlType(node, &own) == uia::S_OK && own == type) return node;
  std::vector<uia::Node> children;
  client.Children(node, &children);
  for (const uia::Node& child : children)
    if (uia::Node found = FindByControlType(client, child, type)) return found;
  return {};
}

void WatchGame(win32::DWORD game_thread, const std::atomic<bool>& finished, GameAutomationView* view) {
  GameWindowSearch search;
  uia::Client client;
  uia::Node root;
  while (!finished) {
    if (!search.found) win32::EnumThreadWindows(game_thread, FindGameWindow, reinterpret_cast<win32::LPARAM>(&search));
    // The window gets its root once the Shell is its content.
    if (search.found && client.Connect(search.found, &root) == uia::S_OK) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!root) return;
  view->connected = true;
  client.Name(root, &view->root_name);
  // The Bench is set up a moment after the window shows: walk again until
  // its editor is laid out and focused.
  while (!finished) {
    uia::Node editor = FindByControlType(client, root, uia::UIA_DocumentControlTypeId);
    uia::Node focused;
    view->editor_found = static_cast<bool>(editor);
    if (editor && client.Bounds(editor, &view->editor_bounds) == uia::S_OK && view->editor_bounds.width > 0 &&
        client.FocusedElement(root, &focused) == uia::S_OK && focused &&
        client.ControlType(focused, &view->focused_type) == uia::S_OK &&
        view->focused_type == uia::UIA_DocumentControlTypeId &&
        client.Value(editor, &view->editor_value) == uia::S_OK && !view->editor_value.empty()) {
      client.Bounds(root, &view->root_bounds);
      std::vector<uia::NodeFacts> under;
      view->editor_walked = client.Snapshot(editor, &under) == uia::S_OK;
      for (const uia::NodeFacts& facts : under)
        if (facts.depth > 0 && (facts.bounds.width <= 0 || facts.bounds.height <= 0))
          view->empty_under_editor.push_back(facts.name);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  win32::POINT origin{0, 0};
  win32::RECT client_rect{};
  win32::ClientToScreen(search.found, &origin);
  win32::GetClientRect(search.found, &client_rect);
  view->client_left = origin.x;
  view->client_top = origin.y;
  view->client_width = client_rect.right - client_rect.left;
  view->client_height = client_rect.bottom - client_rect.top;

  // The window's client area as X sees it, through a connection of our own.
  win32::x11::NativeWindow native;
  if (!win32::x11::NativeHandles(search.found, &native)) return;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  XWindowAttributes attributes{};
  ::Window child = 0;
  if (XGetWindowAttributes(display, native.window, &attributes)) {
    XTranslateCoordinates(display, native.window, DefaultRootWindow(display), 0, 0, &view->x_left, &view->x_top,
                          &child);
    view->x_width = attributes.width;
    view->x_height = attributes.height;
  }
  XCloseDisplay(display);
}

// A fresh folder for an in-process run, with its user folder named in the
// environment; the sound goes to SDL's dummy driver.
fs::path PrepareRunFolder(const std::string& prefix) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "user");
  ::setenv("TAVRINVESK DEMO_DATA_DIR", (folder / "user").c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  return folder;
}

TEST(GameAutomation, AClientOnAnotherThreadSeesTheBenchEditor) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  const fs::path folder = PrepareRunFolder("vesk-automation-");
  const fs::path shot = folder / "bench.png";

  Vesk::ProgramParts parts = Vesk::GameProgramParts();
  // A capture is no player's session: the platform is never started, but it
  // is shut down once, after the Shell has gone (the Shell holds its own copy
  // of the presence hook, so the token is shared once more while it lives).
  int starts = 0, shutdowns = 0;
  bool shell_gone_at_shutdown = false;
  auto token = std::make_shared<int>(0);
  parts.shell.platformSetPresence = [token](std::string_view) {};
  const long holders_without_shell = token.use_count();
  parts.platformStart = [&starts] { ++starts; };
  parts.platformShutdown = [&] {
    ++shutdowns;
    shell_gone_at_shutdown = token.use_count() == holders_without_shell;
  };

  std::vector<std::string> words = {"tavrin-vesk", "--capture", shot.string(), "--scene", "bench:1-02-loopback:reference",
                                    "--width", "800", "--height", "600", "--capture-delay", "4"};
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());

  std::atomic<bool> finished{false};
  GameAutomationView view;
  std::thread watcher(WatchGame, win32::GetCurrentThreadId(), std::cref(finished), &view);
  int exit_code = Vesk::RunApplication(static_cast<int>(argv.size()), argv.data(), parts);
  finished = true;
  watcher.join();

  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(shutdowns, 1);
  EXPECT_TRUE(shell_gone_at_shutdown);
  ASSERT_TRUE(view.connected);
  EXPECT_EQ(view.root_name, L"Tavrin Vesk Demo") << "the root is named after the game";
  ASSERT_TRUE(view.editor_found);
  // The slot holds the ticket's reference firmware.
  std::ifstream reference(VESK_REFERENCE_FIRMWARE, std::ios::binary);
  std::string firmware((std::istreambuf_iterator<char>(reference)), std::istreambuf_iterator<char>());
  std::erase(firmware, '\r');
  EXPECT_EQ(vx::Utf16ToUtf8(view.editor_value), firmware);
  // The root covers the client area, inside the window X shows; the editor
  // lies inside it.
  EXPECT_DOUBLE_EQ(view.root_bounds.left, view.client_left);
  EXPECT_DOUBLE_EQ(view.root_bounds.top, view.client_top);
  EXPECT_DOUBLE_EQ(view.root_bounds.width, view.client_width);
  EXPECT_DOUBLE_EQ(view.root_bounds.height, view.client_height);
  EXPECT_GE(view.root_bounds.left, view.x_left);
  EXPECT_GE(view.root_bounds.top, view.x_top);
  EXPECT_LE(view.root_bounds.left + view.root_bounds.width, view.x_left + view.x_width);
  EXPECT_LE(view.root_bounds.top + view.root_bounds.height, view.x_top + view.x_height);
  EXPECT_GT(view.editor_bounds.width, 0);
  EXPECT_GT(view.editor_bounds.height, 0);
  EXPECT_GE(view.editor_bounds.left, view.root_bounds.left);
  EXPECT_LE(view.editor_bounds.left + view.editor_bounds.width, view.root_bounds.left + view.root_bounds.width);
  EXPECT_EQ(view.focused_type, uia::UIA_DocumentControlTypeId);
  // The game's theme gives the editor's scroll bars no room: a reader must
  // not be shown them.
  EXPECT_TRUE(view.editor_walked);
  EXPECT_EQ(view.empty_under_editor, std::vector<std::wstring>{});
  fs::remove_all(folder);
}


// The look, monitor and text size named on the command line are in the
// Shell's settings, and the look in the theme it shows, by the time the scene
// is set up; the window is paced at 60 frames a second and has the asked
// size and DPI scale. A monitor alone changes nothing the layout would
// notice at a size whose grid keeps the Shell's first fit (1600 x 900), so
// only applying it shows it.
TEST(GameAutomation, ACaptureRunTakesTheCommandLinesLookSizeAndScale) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  const fs::path folder = PrepareRunFolder("vesk-look-");
  struct Case {
    std::vector<std::string> words;
    int width, height;  // DIPs
    Vesk::Look look;
    Vesk::Monitor monitor;
    Vesk::TextSize text;
    float dpi_scale;
    bool test_mode;  // a scale is emulated in the window's test mode only
  };
  const std::vector<Case> cases = {
      {{"--theme", "amber", "--dpi", "72"}, 1600, 900, Vesk::Look::Classic, Vesk::Monitor::Amber,
       Vesk::TextSize::Large, 1.0f, false},
      {{"--look", "modern", "--text", "normal", "--dpi", "150"}, 640, 400, Vesk::Look::Modern, Vesk::Monitor::Vga,
       Vesk::TextSize::Normal, 1.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    vx::ui::SetTestMode(false);
    Vesk::ProgramParts parts = Vesk::GameProgramParts();
    bool set_up = false;
    bool test_mode = false;
    Vesk::Look look{};
    Vesk::Monitor monitor{};
    Vesk::TextSize text{};
    double tick_rate = 0;
    float dpi_scale = 0;
    win32::RECT outer{}, client{}, work{};
    std::string preset;
    auto setup = parts.setupCaptureScene;
    parts.setupCaptureScene = [&](Vesk::Shell& shell, const std::string& name, std::int32_t closed) {
      set_up = true;
      look = shell.settings().look;
      monitor = shell.settings().theme;
      text = shell.settings().text_size;
      tick_rate = shell.window()->TickRate();
      dpi_scale = shell.window()->DpiScale();
      test_mode = vx::ui::IsTestMode();
      win32::GetWindowRect(shell.window()->NativeHandle(), &outer);
      win32::GetClientRect(shell.window()->NativeHandle(), &client);
      win32::SystemParametersInfoW(win32::SPI_GETWORKAREA, 0, &work, 0);
      preset = vx::ui::CurrentThemePresetId();
      return setup(shell, name, closed);
    };
    std::vector<std::string> words = {"tavrin-vesk", "--capture", (folder / "look.png").string(), "--scene", "splash",
                                      "--capture-delay", "0.5", "--width", std::to_string(c.width), "--height",
                                      std::to_string(c.height)};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    EXPECT_EQ(Vesk::RunApplication(static_cast<int>(argv.size()), argv.data(), parts), 0);
    ASSERT_TRUE(set_up);
    EXPECT_EQ(look, c.look);
    EXPECT_EQ(monitor, c.monitor);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(tick_rate, 60.0);
    // The scale is a percentage from 100 to 400; the client area keeps the
    // asked size in DIPs, from a top-left that centres it in the work area.
    EXPECT_FLOAT_EQ(dpi_scale, c.dpi_scale);
    EXPECT_EQ(test_mode, c.test_mode);
    EXPECT_NEAR(client.right / dpi_scale, c.width, 1);
    EXPECT_NEAR(client.bottom / dpi_scale, c.height, 1);
    EXPECT_EQ(outer.left, work.left + (work.right - work.left - c.width) / 2);
    EXPECT_EQ(outer.top, work.top + (work.bottom - work.top - c.height) / 2);
    EXPECT_EQ(preset, Vesk::LookPresetId(c.look, c.monitor));
  }
  fs::remove_all(folder);
}

// A window that cannot be made ends the run with exit 1 (no window) and no
// capture, once the display has opened.
TEST(GameAutomation, AWindowThatCannotBeMadeEndsTheRunWithNoWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  const fs::path folder = PrepareRunFolder("vesk-no-window-");
  Vesk::ProgramParts parts = Vesk::GameProgramParts();
  parts.openDisplay = [open = parts.openDisplay] {
    Vesk::DisplayOpening opened;
    opened.result = Vesk::DisplayOpening::Result::Opened;
    if (open) opened = open();
    win32::headless::FailWindowCreation(0);
    return opened;
  };
  const fs::path shot = folder / "none.png";
  const std::vector<std::string> words = {"tavrin-vesk", "--capture", shot.string(), "--scene", "splash"};
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  EXPECT_EQ(Vesk::RunApplication(static_cast<int>(argv.size()), argv.data(), parts),
            static_cast<int>(Vesk::ExitCode::NoWindow));
  win32::headless::FailWindowCreation(-1);
  EXPECT_FALSE(fs::exists(shot));
  fs::remove_all(folder);
}

// An interactive run of a program without platform services (no start or
// shut-down hook) goes as far as looking for a display; finding none, it
// ends with exit 1 (no window). Needs no display of its own.
TEST(GameAutomation, AnInteractiveRunWithoutPlatformHooksEndsWithNoWindowWhenThereIsNoDisplay) {
  const fs::path folder = PrepareRunFolder("vesk-no-hooks-");
  Vesk::ProgramParts parts = Vesk::GameProgramParts();
  parts.platformStart = nullptr;
  parts.platformShutdown = nullptr;
  bool display_looked_for = false;
  parts.openDisplay = [&display_looked_for] {
    display_looked_for = true;
    return Vesk::DisplayOpening{.result = Vesk::DisplayOpening::Result::NoDisplay};
  };
  const std::vector<std::string> words = {"tavrin-vesk", "--windowed"};
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  EXPECT_EQ(Vesk::RunApplication(static_cast<int>(argv.size()), argv.data(), parts),
            static_cast<int>(Vesk::ExitCode::NoWindow));
  EXPECT_TRUE(display_looked_for);
  fs::remove_all(folder);
}

}  // namespace
