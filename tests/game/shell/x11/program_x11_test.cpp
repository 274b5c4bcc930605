// The game program end to end under an X server: it is started as a child
// process with its own user folder and SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <thread>

#include "card/content/progress.h"
#include "game/shell/settings.h"
#include "platform/wic/wic.h"

// Xlib defines Status as a macro, so it comes after the headers that use the word.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace Vesk {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ChildGuard;

class Program : public ::testing::Test {
 protected:
  // Presses each key of `before` alone, then Alt+F4: the game ends with exit
  // 0 and its progress saved.
  void ExpectAltF4ClosesAfter(ChildGuard& guard, std::initializer_list<KeySym> before);
  // One interactive run closed by the window manager's delete request.
  void RunAndClose();
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    root = fs::temp_directory_path() / ("vesk-program-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "user");
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }

  // Starts the program with `words`; its standard output goes to out.txt.
  pid_t Start(const std::vector<std::string>& words) {
    std::vector<std::string> args = {VESK_GAME_PROGRAM};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    env_text.push_back("TAVRINVESK DEMO_DATA_DIR=" + (root / "user").string());
    env_text.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (root / "out.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0);
    return pid;
  }

  // The exit code, or -1 when the program did not end within the time (it is then killed).
  static int Wait(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }

  int Run(const std::vector<std::string>& words) { return Wait(Start(words), std::chrono::seconds(60)); }

  fs::path root;
};

TEST_F(Program, FontsListsTheGameFamiliesAndExits) {
  EXPECT_EQ(Run({"--fonts"}), 0);
  const std::string out = ReadAll(root / "out.txt");
  for (const char* line : {"font family: JetBrains Mono\n", "font family: unscii 16\n", "font family: unscii 18\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(fs::is_empty(root / "user"));
}

TEST_F(Program, ACaptureMakesItsFoldersAndKeepsNoFiles) {
  const fs::path shot = root / "x" / "y" / "a.png";
  EXPECT_EQ(Run({"--capture", shot.string(), "--scene", "splash", "--width", "100", "--height", "abc"}), 0);
  wic::DecodedFrame frame;
  ASSERT_TRUE(wic::DecodeFirstFrameFromFile(shot, &frame).ok());
  EXPECT_EQ(frame.width, 320u);
  EXPECT_EQ(frame.height, 240u);
  EXPECT_TRUE(fs::is_empty(root / "user"));
}

TEST_F(Program, ACaptureOfTheTitleShowsTheClassicScreen) {
  const fs::path shot = root / "shot.png";
  // Six seconds in, the Splash has handed over to the Title.
  EXPECT_EQ(Run({"--capture", shot.string(), "--width", "640", "--height", "400", "--capture-delay", "6"}), 0);
  wic::DecodedFrame frame;
  ASSERT_TRUE(wic::DecodeFirstFrameFromFile(shot, &frame).ok());
  ASSERT_EQ(frame.width, 640u);
  ASSERT_EQ(frame.height, 400u);
  auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &frame.pixels[(y * frame.width + x) * 4];
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  };
  // The classic VGA screen colour at the corners; the menu in the middle.
  for (auto [x, y] : {std::pair{0u, 0u}, std::pair{639u, 0u}, std::pair{0u, 399u}, std::pair{639u, 399u}}) {
    EXPECT_EQ(pixel(x, y), 0x0000AAu) << x << "," << y;
  }
  int other = 0;
  for (std::uint32_t y = 180; y < 220; ++y) {
    for (std::uint32_t x = 260; x < 380; ++x) other += pixel(x, y) != 0x0000AAu;
  }
  EXPECT_GT(other, 20) << "the title's name is drawn in the middle";
}

// The top-level window named "Tavrin Vesk Demo", or 0.
Window FindGameWindow(Display* display) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (std::string(name) == "Tavrin Vesk Demo") found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Kills and reaps the program unless the case reaped it.
struct ChildGuard {
  pid_t pid;
  bool reaped = false;
  ~ChildGuard() {
    if (reaped) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
};

// Sends the window manager's delete request to the window.
void AskToClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// Whether the window asks the window manager for its frame (the
// decorations field of _MOTIF_WM_HINTS): a fullscreen window asks for none.
bool AsksForFrame(Display* display, Window window) {
  const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool framed = false;
  if (XGetWindowProperty(display, window, hints, 0, 5, False, hints, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count >= 3)
    framed = reinterpret_cast<const long*>(data)[2] != 0;
  if (data) XFree(data);
  return framed;
}

// Starts an interactive run, lets its first frames run, and asks its window
// to close as a window manager does; the run must end with exit 0.
void Program::RunAndClose() {
  const pid_t pid = Start({"--windowed"});
  ChildGuard guard{pid};
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Window window = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (window == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = FindGameWindow(display);
  }
  ASSERT_NE(window, 0u) << "the game window did not appear";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(AsksForFrame(display, window)) << "--windowed starts in a window, not fullscreen";
  AskToClose(display, window);
  XCloseDisplay(display);
  guard.reaped = true;
  EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 0);
}

TEST_F(Program, AnInteractiveFirstRunWritesSettingsAndSavesProgressOnClose) {
  RunAndClose();
  EXPECT_TRUE(fs::exists(root / "user" / "progress.json"));
  // The first run's settings: the defaults with the modern look.
  Settings expected;
  expected.look = Look::Modern;
  EXPECT_EQ(ReadAll(root / "user" / "settings.json"), SettingsFileText(expected));
}

// Another program's file, or one with the version right and the ticket
// table of another kind, stands beside the player's good backup: each run
// saves the progress when it closes, and after two of them the closed
// tickets are still in the file and in its backup.
TEST_F(Program, AProgressFileThatIsNotTheRecordLosesNoClosedTicketOverTwoRuns) {
  const fs::path user = root / "user";
  const std::string good =
      R"({"version": 1, "tickets": {"1-01-carrier-check": {"solved": true, "ticks": 90, "lines": 6}, )"
      R"("1-02-loopback": {"solved": true, "ticks": 40, "lines": 2}}, "current": "1-03-uplink", "play_seconds": 600})";
  for (const char* foreign : {R"({"version": 1, "tickets": [], "current": 5})",
                              R"({"version": 2, "name": "editor", "windows": []})"}) {
    SCOPED_TRACE(foreign);
    fs::remove_all(user);
    fs::create_directories(user);
    std::ofstream(user / "progress.json", std::ios::binary) << foreign;
    std::ofstream(user / "progress.json.bak", std::ios::binary) << good;
    RunAndClose();
    RunAndClose();
    EXPECT_EQ(ReadAll(user / "progress.json.unreadable"), foreign);
    for (const char* name : {"progress.json", "progress.json.bak"}) {
      tb::Progress saved;
      ASSERT_TRUE(tb::ParseProgress(ReadAll(user / name), saved)) << name;
      EXPECT_TRUE(saved.IsSolved("1-01-carrier-check")) << name;
      EXPECT_TRUE(saved.IsSolved("1-02-loopback")) << name;
      EXPECT_GE(saved.play_seconds, 600u) << name;
    }
  }
}

// Waits until the game window is shown and holds the keyboard focus: keys
// sent before that reach no window of the program. 0 when it never does.
Window WaitForFocusedGameWindow(Display* display, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Window window = FindGameWindow(display);
    if (window == 0) continue;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) continue;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == window) return window;
  }
  return 0;
}

// Presses the keys in order through XTest and lets them go in reverse.
void PressChord(Display* display, std::initializer_list<KeySym> keys) {
  for (KeySym key : keys) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

// Lookups of a window that went away must not end the test process.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

void Program::ExpectAltF4ClosesAfter(ChildGuard& guard, std::initializer_list<KeySym> before) {
  XSetErrorHandler(IgnoreXErrors);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(display, &event_base, &error_base, &major, &minor));
  const Window window = WaitForFocusedGameWindow(display, std::chrono::seconds(30));
  ASSERT_NE(window, 0u) << "the game window never took the focus";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (KeySym key : before) PressChord(display, {key});
  PressChord(display, {XK_Alt_L, XK_F4});
  XCloseDisplay(display);
  guard.reaped = true;
  EXPECT_EQ(Wait(guard.pid, std::chrono::seconds(30)), 0);
  EXPECT_TRUE(fs::exists(root / "user" / "progress.json"));
}

TEST_F(Program, AltF4FromTheKeyboardEndsTheProgramWithTheProgressSaved) {
  const pid_t pid = Start({"--windowed"});
  ChildGuard guard{pid};
  ExpectAltF4ClosesAfter(guard, {});
}

// Without a menu bar, a lone Alt and F10 are ordinary keys: they leave no
// pending Alt tap that would swallow the Alt of Alt+F4.
TEST_F(Program, ALoneAltAndF10BeforeAltF4StillEndTheProgramWithTheProgressSaved) {
  const pid_t pid = Start({"--windowed"});
  ChildGuard guard{pid};
  ExpectAltF4ClosesAfter(guard, {XK_Alt_L, XK_F10});
}

// A desktop logout (SIGTERM), Ctrl+C in the terminal (SIGINT) and the
// terminal closed (SIGHUP) close the game as Alt+F4 does: it ends normally
// with the progress saved. A second signal a moment after the first (here
// while the close saves) is only noted: the save is not cut short.
TEST_F(Program, ATerminationSignalEndsTheProgramWithTheProgressSaved) {
  struct Signals {
    int first;
    int second;  // 0: none
    std::chrono::milliseconds between;
  };
  for (const Signals signals : {Signals{SIGTERM, 0, {}}, Signals{SIGINT, 0, {}}, Signals{SIGHUP, 0, {}},
                                Signals{SIGTERM, SIGHUP, std::chrono::milliseconds(0)},
                                Signals{SIGTERM, SIGHUP, std::chrono::milliseconds(20)},
                                Signals{SIGHUP, SIGTERM, std::chrono::milliseconds(40)}}) {
    SCOPED_TRACE(::testing::Message() << signals.first << " then " << signals.second << " after "
                                    << signals.between.count() << " ms");
    fs::remove_all(root / "user");
    fs::create_directories(root / "user");
    const pid_t pid = Start({"--windowed"});
    ChildGuard guard{pid};
    XSetErrorHandler(IgnoreXErrors);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = WaitForFocusedGameWindow(display, std::chrono::seconds(30));
    XCloseDisplay(display);
    ASSERT_NE(window, 0u) << "the game window was never shown";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(fs::exists(root / "user" / "progress.json")) << "written only on the close";
    ASSERT_EQ(::kill(pid, signals.first), 0);
    if (signals.second != 0) {
      std::this_thread::sleep_for(signals.between);
      ASSERT_EQ(::kill(pid, signals.second), 0);
    }
    guard.reaped = true;
    EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 0);
    EXPECT_TRUE(fs::exists(root / "user" / "progress.json"));
  }
}

TEST_F(Program, F11LeavesFullscreenAndTheSettingsFileKeepsIt) {
  const pid_t pid = Start({});
  ChildGuard guard{pid};
  XSetErrorHandler(IgnoreXErrors);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = WaitForFocusedGameWindow(display, std::chrono::seconds(30));
  ASSERT_NE(window, 0u) << "the game window never took the focus";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_FALSE(AsksForFrame(display, window)) << "the window did not start fullscreen";
  PressChord(display, {XK_F11});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!AsksForFrame(display, window) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(AsksForFrame(display, window)) << "the window stayed fullscreen";
  const fs::path settings = root / "user" / "settings.json";
  const auto saved_by = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ReadAll(settings).find("\"fullscreen\": false") == std::string::npos &&
         std::chrono::steady_clock::now() < saved_by) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(ReadAll(settings).find("\"fullscreen\": false"), std::string::npos) << ReadAll(settings);
  AskToClose(display, window);
  XCloseDisplay(display);
  guard.reaped = true;
  EXPECT_EQ(Wait(pid, std::chrono::seconds(30)), 0);
}

}  // namespace
}  // namespace Vesk
