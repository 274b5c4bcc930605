// The X11 backend installed with options, each case in a process of its own
// (the backend is installed once per process): pointer input through
// XInput 2, characters without an input method, a server that goes away
// under a running program, clipboard reads abandoned as the program
// closes, and the desktop's session bus (a stand-in settings portal and a
// dock's listener on a private bus).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/desktop.h"
#include "platform/win32/ole.h"
#include "platform/win32/present.h"
#include "platform/win32/sync.h"
#include "platform/win32/system.h"
#include "platform/win32/x11/x11.h"
#include "platform/win32/x11/x11_cursor_icon.h"
#include "tests/platform/win32/dbus/private_bus.h"
#include "tests/platform/win32/harness.h"
#include "tests/platform/win32/x11/spare_keys.h"

// The X headers come last: their macros would rename words in the ones above.
#include "tests/platform/win32/x11/x11_peer.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "tests/platform/win32/x11/private_server.h"

extern char** environ;

namespace win32 {
namespace {

using testing::InChild;
using testing::Log;
using testing::Only;
using testing::Pump;
using testing::StartPrivateServer;

// A shown window of the recording class, settled with the server.
HWND MakeShown(RECT r) {
  testing::RegisterRecordingClass(L"X11ProcessRecorder");
  HWND h = CreateWindowExW(0, L"X11ProcessRecorder", L"x11 process test", WS_POPUP, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(h, SW_SHOW);
  x11::Sync();
  Pump();
  return h;
}

// Pumps until a message of the kind arrives (bounded at 2 s).
bool WaitFor(Display* peer, UINT msg) {
  for (int i = 0; i < 100; ++i) {
    if (peer) XSync(peer, False);
    x11::Sync();
    Pump();
    if (!Only(msg).empty()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return false;
}

class X11ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  }
};

TEST_F(X11ProcessTest, PointerInputThroughXInput2KeepsClicksAndNotches) {
  InChild([] {
    ASSERT_TRUE(x11::Install(x11::Options{.xinput2_pointer = x11::XInput2Pointer::Forced}));
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    HWND h = MakeShown(RECT{200, 150, 600, 450});
    POINT at{10, 10};
    ASSERT_TRUE(ClientToScreen(h, &at));
    Log().clear();
    XTestFakeMotionEvent(peer, -1, at.x, at.y, 0);
    XTestFakeButtonEvent(peer, 1, True, 0);
    XTestFakeButtonEvent(peer, 1, False, 0);
    XTestFakeButtonEvent(peer, 5, True, 0);
    XTestFakeButtonEvent(peer, 5, False, 0);
    XTestFakeButtonEvent(peer, 6, True, 0);
    XTestFakeButtonEvent(peer, 6, False, 0);
    ASSERT_TRUE(WaitFor(peer, WM_MOUSEHWHEEL));
    auto downs = Only(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].lparam, MAKELPARAM(10, 10));
    EXPECT_EQ(Only(WM_LBUTTONUP).size(), 1u);
    auto wheels = Only(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(static_cast<short>(HIWORD(wheels[0].wparam)), -120);
    EXPECT_EQ(wheels[0].lparam, MAKELPARAM(at.x, at.y));
    auto across = Only(WM_MOUSEHWHEEL);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(static_cast<short>(HIWORD(across[0].wparam)), -120);  // button 6 is a notch to the left
    // The XTest pointer is no touchpad: the wheel came from a mouse.
    INPUT_MESSAGE_SOURCE source{};
    ASSERT_TRUE(GetCurrentInputMessageSource(&source));
    EXPECT_EQ(source.deviceType, IMDT_MOUSE);
    DestroyWindow(h);
    XCloseDisplay(peer);
  });
}

TEST_F(X11ProcessTest, WithoutAnInputMethodTheServersLayoutTypes) {
  InChild([] {
    ASSERT_TRUE(x11::Install(x11::Options{.input_method = x11::InputMethodUse::LayoutOnly}));
    EXPECT_FALSE(x11::InputMethodActive());
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    HWND h = MakeShown(RECT{100, 100, 500, 400});
    {
      testing::SpareKeys spare(peer, {XK_eacute, XK_dead_acute});
      ASSERT_EQ(spare.size(), 2u);
      Log().clear();
      for (KeyCode code : {spare[0], spare[1], XKeysymToKeycode(peer, XK_a), XKeysymToKeycode(peer, XK_Return)}) {
        XTestFakeKeyEvent(peer, code, True, 0);
        XTestFakeKeyEvent(peer, code, False, 0);
      }
      ASSERT_TRUE(WaitFor(peer, WM_CHAR));
      for (int i = 0; i < 50; ++i) {
        bool returned = false;
        for (const auto& s : Only(WM_CHAR)) returned = returned || s.wparam == L'\r';
        if (returned) break;
        WaitFor(peer, WM_NULL);
      }
      std::wstring got;
      for (const auto& s : Only(WM_CHAR)) got.push_back(static_cast<wchar_t>(s.wparam));
      // The dead key alone gives nothing: nobody composes without a method.
      EXPECT_EQ(got, L"\u00e9a\r");
    }
    DestroyWindow(h);
    XCloseDisplay(peer);
  });
}

TEST_F(X11ProcessTest, WithoutACursorThemeStandardCursorsAreTheCursorFonts) {
  InChild([] {
    // No theme anywhere: the cursor library finds nothing to load.
    setenv("XCURSOR_PATH", "/nonexistent-cursor-themes", 1);
    setenv("XCURSOR_THEME", "none-such", 1);
    ASSERT_TRUE(x11::Install());
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    HWND h = MakeShown(RECT{100, 100, 400, 300});
    XTestFakeMotionEvent(peer, -1, 200, 200, 0);
    auto on_screen = [&] {
      XSync(peer, False);
      x11::Sync();
      XFixesCursorImage* image = XFixesGetCursorImage(peer);
      std::vector<unsigned long> pixels{image->width, image->height, image->xhot, image->yhot};
      pixels.insert(pixels.end(), image->pixels, image->pixels + image->width * image->height);
      XFree(image);
      return pixels;
    };
    // What the cursor font's shapes look like, shown by another client.
    ::Window mine = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 500, 100, 100, 100, 0, 0, 0);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    XChangeWindowAttributes(peer, mine, CWOverrideRedirect, &a);
    XMapRaised(peer, mine);
    for (LPCWSTR id : {IDC_IBEAM, IDC_HAND, IDC_ARROW}) {
      Cursor font = XCreateFontCursor(peer, x11::CursorFontShape(static_cast<int>(reinterpret_cast<std::uintptr_t>(id))));
      XDefineCursor(peer, mine, font);
      XTestFakeMotionEvent(peer, -1, 550, 150, 0);
      auto expected = on_screen();
      XTestFakeMotionEvent(peer, -1, 200, 200, 0);
      SetCursor(LoadCursorW(nullptr, id));
      EXPECT_EQ(on_screen(), expected);
      XFreeCursor(peer, font);
    }
    XDestroyWindow(peer, mine);
    DestroyWindow(h);
    XCloseDisplay(peer);
  });
}

// Runs the message loop as a program does until WM_QUIT (bounded at 10 s, so
// a hang fails); true with the quit message in *quit.
bool RunUntilQuit(MSG* quit) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    while (PeekMessageW(quit, nullptr, 0, 0, PM_REMOVE)) {
      if (quit->message == WM_QUIT) return true;
      TranslateMessage(quit);
      DispatchMessageW(quit);
    }
  }
  return false;
}

TEST_F(X11ProcessTest, ALostServerEndsTheMessageLoopInsteadOfTheProcess) {
  InChild([] {
    pid_t server = StartPrivateServer();
    if (server < 0) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(x11::Install());
    HWND h = MakeShown(RECT{10, 10, 110, 110});
    Log().clear();
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    MSG m{};
    ASSERT_TRUE(RunUntilQuit(&m)) << "the loop never heard of the lost server";
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(x11::kExitDisplayLost));
    EXPECT_TRUE(x11::ConnectionLost());
    EXPECT_EQ(Only(WM_CLOSE).size(), 1u);
    EXPECT_EQ(Only(WM_CLOSE)[0].hwnd, h);
    // The recording class closes as the default does: the window is gone.
    EXPECT_FALSE(IsWindow(h));
    // The program goes on: new windows can be made, frames are refused.
    HWND later = MakeShown(RECT{0, 0, 20, 20});
    ASSERT_NE(later, nullptr);
    std::uint32_t pixels[4] = {};
    EXPECT_FALSE(PresentFrame(later, pixels, 2, 2, 8));
    DestroyWindow(later);
  });
}

// A drag source that kills the X server as the drag starts and then would
// go on for ever; after a while it gives up itself and says so.
class ServerKillingSource final : public IDropSource {
 public:
  explicit ServerKillingSource(pid_t server) : server_(server) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT QueryContinueDrag(BOOL, DWORD) override {
    if (server_ > 0) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
      server_ = -1;
      killed_at_ = std::chrono::steady_clock::now();
    }
    if (std::chrono::steady_clock::now() - killed_at_ < std::chrono::seconds(5)) return S_OK;
    gave_up = true;
    return DRAGDROP_S_CANCEL;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
  bool gave_up = false;

 private:
  pid_t server_;
  std::chrono::steady_clock::time_point killed_at_;
};

TEST_F(X11ProcessTest, ALostServerCancelsARunningDrag) {
  InChild([] {
    pid_t server = StartPrivateServer();
    if (server < 0) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(x11::Install());
    HWND h = MakeShown(RECT{10, 10, 110, 110});
    Log().clear();
    // A file list, so that the drag also offers it to other clients.
    testing::FileSource files({L"/tmp/dragged.txt"});
    ServerKillingSource source(server);
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&files, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_FALSE(source.gave_up) << "the drag loop did not notice the lost server";
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(x11::ConnectionLost());
    // The loss still reaches the program after the drag.
    MSG m{};
    ASSERT_TRUE(RunUntilQuit(&m));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(x11::kExitDisplayLost));
    EXPECT_EQ(Only(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(h));
  });
}

// A program that closes (SIGTERM, whose handler abandons the clipboard's
// reads) is not held by another program that hands its clipboard over
// slowly: the read running gives up at once (not after its 3 s), and so do
// the reads after it.
TEST_F(X11ProcessTest, AbandonedClipboardReadsGiveUpAtOnce) {
  InChild([] {
    ASSERT_TRUE(x11::Install());
    testing::TricklingOwner owner(400, 40);
    ASSERT_TRUE(owner.ok());
    struct sigaction action {};
    action.sa_handler = [](int) { AbandonClipboardReads(); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ASSERT_EQ(sigaction(SIGTERM, &action, nullptr), 0);
    std::thread terminate([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      kill(getpid(), SIGTERM);
    });
    auto start = std::chrono::steady_clock::now();
    const BOOL opened = OpenClipboard(nullptr);
    const DWORD error = GetLastError();
    const auto took = std::chrono::steady_clock::now() - start;
    terminate.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, ERROR_TIMEOUT);
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  });
}

// The desktop's appearance from its settings portal: read at the start and
// followed as it changes, each change a settings-change message to the
// windows; taskbar progress goes to the docks as the launcher entry.
TEST_F(X11ProcessTest, TheSettingsPortalAndTheLauncherEntryOnTheSessionBus) {
  InChild([] {
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon could not be started";
    testing::StandInPortal portal(
        bus.address(), {{{"org.freedesktop.appearance", "contrast"}, testing::PortalValue::Uint(1)},
                        {{"org.freedesktop.appearance", "color-scheme"}, testing::PortalValue::Uint(2)},
                        {{"org.gnome.desktop.interface", "enable-animations"}, testing::PortalValue::Flag(false)}});
    ASSERT_TRUE(portal.Owned());
    testing::LauncherListener dock(bus.address());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    setenv("GIO_LAUNCHED_DESKTOP_FILE", "/usr/share/applications/tavrin-vesk.desktop", 1);
    ASSERT_TRUE(x11::Install());
    HWND h = MakeShown(RECT{10, 10, 110, 110});
    {
      // Docks match the window with the desktop file the progress names.
      Display* peer = XOpenDisplay(nullptr);
      ASSERT_NE(peer, nullptr);
      x11::NativeWindow native;
      ASSERT_TRUE(x11::NativeHandles(h, &native));
      XClassHint hint{};
      ASSERT_NE(XGetClassHint(peer, native.window, &hint), 0) << "no WM_CLASS";
      EXPECT_STREQ(hint.res_name, "tavrin-vesk");
      EXPECT_STREQ(hint.res_class, "tavrin-vesk");
      XFree(hint.res_name);
      XFree(hint.res_class);
      XCloseDisplay(peer);
    }
    ASSERT_TRUE(WaitFor(nullptr, WM_SETTINGCHANGE)) << "the portal's settings never reached the window";
    HIGHCONTRASTW hc{};
    hc.cbSize = sizeof hc;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0));
    EXPECT_EQ(hc.dwFlags & HCF_HIGHCONTRASTON, HCF_HIGHCONTRASTON);
    EXPECT_EQ(std::wstring(hc.lpszDefaultScheme), L"High Contrast White");
    BOOL animation = TRUE;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animation, 0));
    EXPECT_FALSE(animation);
    Log().clear();
    portal.Change("org.freedesktop.appearance", "contrast", testing::PortalValue::Uint(0));
    ASSERT_TRUE(WaitFor(nullptr, WM_SETTINGCHANGE)) << "the change never reached the window";
    EXPECT_EQ(Only(WM_SETTINGCHANGE)[0].wparam, static_cast<WPARAM>(SPI_SETHIGHCONTRAST));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0));
    EXPECT_EQ(hc.dwFlags & HCF_HIGHCONTRASTON, 0u);

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    void* made = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &made), S_OK);
    auto* taskbar = static_cast<ITaskbarList3*>(made);
    taskbar->SetProgressState(h, TBPF_NORMAL);
    taskbar->SetProgressValue(h, 500, 1000);
    taskbar->SetProgressState(h, TBPF_NOPROGRESS);
    taskbar->Release();
    CoUninitialize();
    ASSERT_TRUE(dock.WaitFor(3));
    const auto heard = dock.Heard();
    for (const testing::LauncherUpdate& update : heard)
      EXPECT_EQ(update.app_uri, "application://tavrin-vesk.desktop");
    EXPECT_TRUE(heard[1].visible);
    EXPECT_DOUBLE_EQ(heard[1].progress, 0.5);
    EXPECT_FALSE(heard[2].visible);
    DestroyWindow(h);
  });
}

}  // namespace
}  // namespace win32
