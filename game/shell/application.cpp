// RunApplication: the two passes over the command line, the start-up order,
// the frame callback and close handler, and the teardown.
#include "game/shell/application.h"

#include <signal.h>

#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/file_lock.h"
#include "base/utf.h"
#include "game/shell/game_fonts.h"
#include "game/shell/shell.h"
#include "game/shell/ui_device_bridge.h"
#include "platform/uia/atspi/bridge.h"
#include "platform/win32/ole.h"
#include "platform/win32/queue.h"
#include "platform/win32/types.h"
#include "platform/win32/window.h"
#include "toolkit/controls/confirmation_dialog.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "toolkit/window/window.h"

namespace Vesk {
namespace {

constexpr win32::UINT kDpiEmulationMessage = win32::WM_APP + 5;

// How long the accessibility bridge's bus adaptor may take to start before
// standard error says that screen readers do not see the game yet.
constexpr std::chrono::seconds kBridgeLate{5};

// Set by SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C in the
// terminal, the terminal closed); the frame callback turns it into a close
// as Alt+F4 does, so that the player's files are saved. A paste waiting for
// another program gives up at once, so that the next frame comes. The
// handler stays while the run saves and ends: a second signal is only noted.
volatile std::sig_atomic_t g_close_signal = 0;

void NoteCloseSignal(int) {
  g_close_signal = 1;
  win32::AbandonClipboardReads();
}

// Routes SIGTERM, SIGINT and SIGHUP to NoteCloseSignal from its start to the
// end of the process: a signal that comes after the close has saved, while
// the process ends, is only noted too, so the exit code stays the run's.
class CloseSignals {
 public:
  CloseSignals() {
    g_close_signal = 0;
    struct sigaction action {};
    action.sa_handler = NoteCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
  }
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
};

// Shows the window fullscreen where the window offers it, else maximized.
template <typename W>
void ShowFullscreen(W& window) {
  if constexpr (requires { window.SetFullscreen(true); }) {
    window.SetFullscreen(true);
    window.ShowAndActivate();
  } else {
    window.ShowMaximized();
  }
}

void InstallGameIdentity() {
  vx::ui::ApplicationOptions options;
  options.windowClassName = L"TavrinVesk.Demo.Window";
  options.appName = L"TavrinVesk Demo";
  options.displayName = L"Tavrin Vesk Demo";
  options.appIdentifier = "demo.tavrinvesk.game";
  vx::ui::InstallApplicationOptions(std::move(options));
}

int ListFontFamilies() {
  for (const std::wstring& name : vx::ui::FontFamilyNames()) {
    std::printf("font family: %s\n", vx::Utf16ToUtf8(name).c_str());
  }
  std::fflush(stdout);
  return static_cast<int>(ExitCode::Ok);
}

// Brings the command line's look, text size and vi keys into
// the Shell's settings; none of them is written to the settings file here.
void ApplyLaunchOptions(Shell& shell, const LaunchOptions& options) {
  shell.ChangeSettings(
      [&options](Settings& settings) {
        if (!options.look.empty()) settings.look = IsModernLook(options.look) ? Look::Modern : Look::Classic;
        if (!options.theme.empty()) settings.theme = ParseMonitorName(options.theme);
      },
      Persist::Later);
  if (!options.look.empty() || !options.theme.empty()) shell.ApplyLook();
  shell.ChangeSettings(
      [&options](Settings& settings) {
        if (options.textSize) settings.text_size = *options.textSize;
        if (options.vi) settings.vi_keys = true;
      },
      Persist::Later);
  if (options.vi) shell.SetViKeys();
}

// Shows the message of a second copy in a small window of its own with one
// button; Enter, Esc, the button, the window's close box and SIGTERM close
// it. Returns once it is closed: true when the player closed it, false on a
// signal, a display that went away, or at once when the window cannot be
// made.
bool ShowAnotherCopyWindow(const AnotherCopyMessage& text) {
  const std::wstring title = vx::Utf8ToUtf16(text.title);
  vx::ui::InstallAutomationProvider();
  vx::ui::Window window;
  if (!window.CreateWithDefaults(title.c_str(), 640, 320)) return false;
  window.SetTitle(title);
  auto dialog = std::make_shared<vx::ui::ConfirmationDialog>();
  window.SetContent(dialog);
  dialog->onClose = [&window] { window.RequestClose(); };
  dialog->OpenMessage(title, vx::Utf8ToUtf16(text.message), L"Close");
  window.SetFocusedElement(dialog.get());
  window.SetFrameCallback([&window](double) {
    if (g_close_signal != 0) window.RequestClose();
  });
  window.ShowAndActivate();
  auto accessibility_bridge = uia::atspi::Bridge::Start({.application_name = "Tavrin Vesk Demo"});
  const int loop_result = vx::ui::Window::RunLoop();
  accessibility_bridge.reset();
  window.SetFrameCallback({});
  window.SetContent(nullptr);
  return loop_result == static_cast<int>(ExitCode::Ok) && g_close_signal == 0;
}

// A second copy on a folder that another copy owns: says so on standard
// error and in its window (when a display opens; `display` keeps what the
// opening found). Once the player has closed that window, the folder's lock
// is looked at once more, as the other copy may have ended meanwhile. True
// when this copy owns the folder now (`claim` holds it) and starts as usual.
bool SecondCopyMayStart(const ProgramParts& parts, const std::filesystem::path& folder, FolderClaim& claim,
                        std::optional<DisplayOpening>& display) {
  const AnotherCopyMessage text = AnotherCopyRunningMessage(folder);
  std::fprintf(stderr, "tavrin-vesk: %s. %s\n", text.title.c_str(), text.message.c_str());
  if (parts.openDisplay) display = parts.openDisplay();
  if (display && display->result != DisplayOpening::Result::Opened) return false;
  if (!ShowAnotherCopyWindow(text)) return false;
  FolderClaim again = ClaimUserFolder(folder, std::chrono::milliseconds{0});
  if (!again.lock.held()) return false;
  claim = std::move(again);
  return true;
}

}  // namespace

AnotherCopyMessage AnotherCopyRunningMessage(const std::filesystem::path& folder) {
  return {.title = "Tavrin Vesk Demo is already running",
          .message = "Another copy of the game is open with the player's files in " + folder.string() +
                     ". Only one copy may use them at a time, so this one closes without saving anything. "
                     "Switch to the open game, or close it and then start the game again."};
}

std::string ColourDepthWords(int depth) {
  return "the display offers " + std::to_string(depth) + "-bit colour; the game needs 24-bit colour";
}

std::string PixelLayoutWords(int depth) {
  return "the display offers " + std::to_string(depth) +
         "-bit colour in a pixel layout the game cannot draw in; the game needs 24-bit colour with red, green and "
         "blue in 8-bit channels, in little-endian pixels";
}

int RunApplication(int argc, const char* const* argv, const ProgramParts& parts) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");

  const LaunchOptions options = ParseLaunchOptions(arguments);
  const bool automation = options.IsAutomation();

  InstallGameIdentity();
  RegisterGameFonts();

  if (const std::string* path = FindAudioRenderPath(arguments)) {
    return parts.renderAudioDiagnostic ? parts.renderAudioDiagnostic(*path)
                                       : static_cast<int>(ExitCode::SelfTestFailed);
  }
  if (HasFontsOption(arguments)) return ListFontFamilies();

  // An interactive run closes on SIGTERM and SIGINT as on Alt+F4, also when
  // they come while it starts; an automation run keeps the default (it ends
  // at once).
  std::optional<CloseSignals> close_signals;
  if (!automation) close_signals.emplace();

  vx::ui::ApplyThemePreset(vx::ui::PresetIdOrDefault("default"));

  // An interactive run owns its user folder until it ends: a second copy
  // would save the record it read at its start over the first one's.
  // Declared before the window and the Shell, so that it is given up after
  // their last save.
  FolderClaim folder_claim;
  // What opening the display found, once it was tried.
  std::optional<DisplayOpening> display;
  if (!automation) {
    if (const std::optional<std::filesystem::path> folder = InteractiveUserFolder(parts.shell)) {
      folder_claim = ClaimUserFolder(*folder);
      if (folder_claim.lock.state() == vx::LockState::HeldElsewhere &&
          !SecondCopyMayStart(parts, *folder, folder_claim, display)) {
        return static_cast<int>(ExitCode::AnotherCopyRunning);
      }
    }
  }

  if (!automation && parts.platformStart) parts.platformStart();
  vx::ui::SetGpuRendererOverride(false);
  // The GPU renderer may run on the software adapter when no hardware one
  // fits, as its refusal tells the user.
  if (options.gpuWarp) vx::gpu::SetSoftwareAdapterAllowed(true);
  // The one graphics device of the process; the window's painter draws on it
  // and locks it around each frame. Declared before the window, so that it
  // is released after it. A failed creation leaves the bridge empty and the
  // painter makes its own device.
  vx::ui::UiDeviceBridge device_bridge(vx::ui::GraphicsDevice::Create(/*allow_warp=*/true, /*video=*/false,
                                                                      /*luid=*/0, {}));

  if (parts.openDisplay && !display) display = parts.openDisplay();
  if (display) {
    if (display->result == DisplayOpening::Result::CannotDraw) {
      std::fprintf(stderr, "tavrin-vesk: %s\n", display->why.c_str());
      return static_cast<int>(ExitCode::DisplayCannotDraw);
    }
    if (display->result == DisplayOpening::Result::NoDisplay) {
      std::fputs("tavrin-vesk: no display to open the window on\n", stderr);
      return static_cast<int>(ExitCode::NoWindow);
    }
  }
  // Automation clients see the window's elements.
  vx::ui::InstallAutomationProvider();
  vx::ui::Window window;
  if (device_bridge.Device()) window.SetGraphicsDeviceProvider(&device_bridge);
  if (!window.CreateWithDefaults(L"Tavrin Vesk Demo", options.width, options.height)) {
    return static_cast<int>(ExitCode::NoWindow);
  }
  // Creation does not reach the native window's name on every backend.
  window.SetTitle(L"Tavrin Vesk Demo");

  auto shell = std::make_shared<Shell>(&window, automation ? RunKind::Automation : RunKind::Interactive,
                                       parts.shell);
  ApplyLaunchOptions(*shell, options);
  if (!folder_claim.notice.empty()) shell->ShowFileNotice(FileNotice::FolderLock, folder_claim.notice);
  shell->GuardFolder(&folder_claim);

  window.SetContent(shell);
  window.SetFocusedElement(shell.get());
  window.SetTickRate(60.0);
  // The shell repaints every frame; a frame that changes nothing on screen
  // costs its recording only.
  window.SetDamageTracking(true);

  Shell* raw = shell.get();
  // The capture scene's requests, from its set-up until they are applied.
  std::vector<std::string> capture_requests;
  AutomationHooks hooks{
      .updateShell = [raw](double seconds) { raw->Update(seconds); },
      .runContentSmoke = [raw, &parts] { return parts.runContentSmoke && parts.runContentSmoke(*raw); },
      .setupScene =
          [raw, &parts, &options, &capture_requests](const std::string& scene) {
            if (parts.setupCaptureScene) capture_requests = parts.setupCaptureScene(*raw, scene, options.closedCount);
          },
      .handleCaptureRequest =
          [raw, &parts, &capture_requests] {
            return !parts.handleCaptureRequest || parts.handleCaptureRequest(*raw, capture_requests);
          },
      .saveSnapshot = [&window](const std::filesystem::path& path, std::string* failure) {
        return window.SaveSnapshot(vx::PathToUtf16(path), failure);
      },
      .requestClose = [&window] { window.RequestClose(); },
      .selfTestEnded = [raw] { return raw->SelfTestEnded(); },
      .selfTestPassed = [raw] { return raw->SelfTestPassed(); },
  };
  if (!options.smoke && !options.capturePath.empty()) std::fputs(CaptureDelayNote(options).c_str(), stderr);
  auto timeline = std::make_shared<AutomationTimeline>(options, std::move(hooks));
  // The window's tree on the desktop accessibility bus, when there is one
  // (started before the run loop); a bridge that found no bus to serve is
  // ended at the next frame.
  std::unique_ptr<uia::atspi::Bridge> accessibility_bridge;
  std::chrono::steady_clock::time_point bridge_started;
  bool bridge_late_told = false;
  window.SetFrameCallback([timeline, raw, &accessibility_bridge, &bridge_started, &bridge_late_told](double seconds) {
    if (g_close_signal != 0 && !raw->Closing()) raw->Quit();
    if (accessibility_bridge && accessibility_bridge->Failed()) accessibility_bridge.reset();
    // A bus that does not answer holds the adaptor's start up on the
    // bridge's thread, never this one: said once.
    if (accessibility_bridge && !bridge_late_told && !accessibility_bridge->Connected() &&
        std::chrono::steady_clock::now() - bridge_started >= kBridgeLate) {
      bridge_late_told = true;
      std::fprintf(stderr,
                   "accessibility: the bridge to the accessibility bus has not started within %lld s (the session "
                   "bus may not answer); screen readers do not see the game until it does\n",
                   static_cast<long long>(kBridgeLate.count()));
    }
    timeline->Frame(seconds);
  });
  // Whatever closes the window (Alt+F4, the window manager, a signal, a
  // display that went away) saves as Quit does.
  window.SetCloseHandler([raw, automation] {
    if (!automation) raw->EndPlay();
    return true;
  });

  if (automation) {
    window.ShowInactive();
    window.SetClientSize(options.width, options.height);
    win32::EnableWindow(window.NativeHandle(), 0);
    if (options.dpi >= 100 && options.dpi <= 400) {
      vx::ui::SetTestMode(true);
      win32::SendMessageW(window.NativeHandle(), kDpiEmulationMessage, static_cast<win32::WPARAM>(options.dpi), 0);
    }
  } else if (shell->settings().fullscreen && !options.windowed) {
    ShowFullscreen(window);
  } else {
    window.ShowMaximized();
  }

  // Stopped while the window still takes the calls the bridge sends.
  accessibility_bridge = uia::atspi::Bridge::Start({.application_name = "Tavrin Vesk Demo"});
  bridge_started = std::chrono::steady_clock::now();
  const int loop_result = vx::ui::Window::RunLoop();
  if (loop_result == static_cast<int>(ExitCode::DisplayLost)) {
    std::fputs("tavrin-vesk: the connection to the display was lost; the player's files are saved as on a close, "
               "and the game ends\n",
               stderr);
  }
  accessibility_bridge.reset();

  window.SetFrameCallback({});
  window.SetCloseHandler({});
  window.SetContent(nullptr);
  raw = nullptr;
  shell.reset();
  // The last save is done: a copy that waits for the folder may have it.
  folder_claim.lock.Release();
  if (parts.platformShutdown) parts.platformShutdown();
  const int override_code = timeline->ExitOverride();
  return override_code != 0 ? override_code : loop_result;
}

}  // namespace Vesk
