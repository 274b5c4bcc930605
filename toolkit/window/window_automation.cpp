// Automation of a window: the hooks WM_APP+1 to +11 that inject input, take
// snapshots and raw frames, emulate a DPI, reset and write the statistics,
// pass a message to the host and simulate a file drag; the injection
// functions that send them; frame capture; DPI emulation with the saved
// placement it gives back.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <system_error>

#include "base/utf.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/window/window.h"

namespace vx::ui {

namespace {

// The hooks, as offsets from WM_APP.
enum Hook : std::uint32_t {
  kKeyHook = 1,
  kCharacterHook = 2,
  kSnapshotHook = 3,
  kRawFrameHook = 4,
  kDpiHook = 5,
  kStatisticsHook = 6,
  kHostMessageHook = 7,
  kPointerHook = 8,
  kFileDropHook = 9,
  kDeviceLostHook = 10,
  kWheelHook = 11,
};

// The result is the message number a sender must use: kWheelHook becomes WM_APP + 11.
// HandleAutomationHook takes WM_APP off again, so both must keep the same base.
constexpr std::uint32_t HookMessage(Hook hook) { return win32::WM_APP + hook; }

// CaptureFrame sleeps 4 ms after each failed attempt, so a capture that never succeeds blocks its
// caller for at least 480 ms plus the painting itself.
constexpr int kCaptureAttempts = 120;
constexpr win32::DWORD kCapturePauseMs = 4;
// Both limits are inclusive and hold for SetDpiEmulation; the DPI hook has its own range of 100 to
// 400 percent.
constexpr float kLowestEmulatedScale = 0.5f;
constexpr float kHighestEmulatedScale = 4.0f;
// "drag_paths.txt" comes from outside the process: read at most this much.
constexpr std::size_t kDropListLimit = 1 << 20;


// Packs two coordinates the way mouse messages carry them, y in the high word and x in the low
// one: (300, 200) gives 0x00C8012C. The masks keep a negative x out of the y half: -5 becomes
// 0xFFFB, which GET_X_LPARAM reads back as -5. Values must fit in 16 signed bits.
std::intptr_t MakePointParam(std::int32_t x, std::int32_t y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(x & 0xFFFF));
}

// The mouse message and key-state flags of a pointer hook action.
struct PointerAction {
  std::uint32_t message;
  std::uintptr_t flags;
};
// The index is the action number that a sender puts in wparam, so the order is part of the
// protocol: 0 moves, 1 to 3 are the left button, 4 and 5 the right, 6 to 8 the middle. Reordering
// entries changes what existing senders inject.
constexpr PointerAction kPointerActions[] = {
    {win32::WM_MOUSEMOVE, 0},
    {win32::WM_LBUTTONDOWN, win32::MK_LBUTTON},
    {win32::WM_LBUTTONUP, 0},
    {win32::WM_LBUTTONDBLCLK, win32::MK_LBUTTON},
    {win32::WM_RBUTTONDOWN, win32::MK_RBUTTON},
    {win32::WM_RBUTTONUP, 0},
    {win32::WM_MBUTTONDOWN, win32::MK_MBUTTON},
    {win32::WM_MBUTTONUP, 0},
    {win32::WM_MBUTTONDBLCLK, win32::MK_MBUTTON},
};

// The lines of a dropped-file list as UTF-16 paths: lines end at LF, one
// trailing CR goes, empty lines are skipped, each line is UTF-8.
std::vector<std::wstring> ParseDropList(const std::string& text) {
  std::vector<std::wstring> paths;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without LF still counts. For "a\r\n\nb" the ends are 2, 3 and 5, which yields
    // "a", nothing and "b"; start then becomes 6 and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) paths.push_back(Utf8ToUtf16(line));
    start = end + 1;
  }
  return paths;
}

}  // namespace

// ---- The automation output folder ----

std::filesystem::path& Window::AutomationOutputFolder() {
  // One folder serves every window of the process. It stays empty until SetAutomationOutputFolder
  // is called, and the hooks treat empty as "not set".
  static std::filesystem::path folder;
  return folder;
}

void Window::SetAutomationOutputFolder(std::filesystem::path folder) { AutomationOutputFolder() = std::move(folder); }

std::filesystem::path Window::GetAutomationOutputFolder() { return AutomationOutputFolder(); }

// ---- The hooks ----

std::intptr_t Window::HandleAutomationHook(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
  const auto hook = static_cast<Hook>(msg - win32::WM_APP);
  // Messages reach a window only from inside the process, so the snapshot
  // and the raw frame need no test mode.
  if (hook == kSnapshotHook) return HandleSnapshotHook(wparam);
  if (hook == kRawFrameHook) return HandleRawFrameHook();
  // Outside test mode the other hooks answer 0, but that would not do for keys and characters:
  // InjectKey and InjectCharacter take any result except -1 as success.
  if (!IsTestMode()) return hook == kKeyHook || hook == kCharacterHook ? RefuseInjectedInput() : 0;
  switch (hook) {
    case kKeyHook:
      return HandleKeyHook(wparam, lparam);
    case kCharacterHook:
      return HandleCharacterHook(wparam);
    case kDpiHook:
      return HandleDpiHook(wparam);
    case kStatisticsHook:
      return HandleStatisticsHook(wparam);
    case kHostMessageHook:
      if (!host_message_handler_) return 0;
      host_message_handler_(static_cast<std::uint64_t>(wparam), static_cast<std::int64_t>(lparam));
      return 1;
    case kPointerHook:
      return HandlePointerHook(wparam, lparam);
    case kFileDropHook:
      return HandleFileDropHook(wparam, lparam);
    case kDeviceLostHook:
      // Only a GPU renderer has a device to lose; the next frame falls back.
      if (!renderer_.MarkGpuDeviceLost()) return 0;
      RequestRedraw(nullptr);
      return 1;
    case kWheelHook:
      return HandleWheelHook(wparam, lparam);
    default:
      return 0;
  }
}

// Without an output folder the picture goes to the application's folder under the local
// application data, whereas the statistics hook gives up in that case.
std::intptr_t Window::HandleSnapshotHook(std::uintptr_t wparam) {
  std::filesystem::path folder = AutomationOutputFolder();
  if (folder.empty()) {
    wchar_t local[win32::MAX_PATH] = {};
    if (win32::FAILED(win32::SHGetFolderPathW(nullptr, win32::CSIDL_LOCAL_APPDATA, nullptr, 0, local))) return 0;
    folder = PathFromUtf16(local) / PathFromUtf16(ApplicationOptions::Current().appName);
  }
  // A failure here does not end the hook; the result rests on PaintNow alone.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  // The low 32 bits are read as a signed number, so 0xFFFFFFFF names the file snap_-1.png.
  const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(wparam & 0xFFFFFFFFu));
  const std::wstring path = PathToUtf16(folder / ("snap_" + std::to_string(number) + ".png"));
  return PaintNow(path.c_str(), nullptr) ? 1 : 0;
}

std::intptr_t Window::HandleRawFrameHook() {
  // Paints first so that the pixels written to standard output come after a fresh paint rather
  // than from an older frame.
  PaintNow(nullptr, nullptr);
  const int fd = win32::FileDescriptorOfHandle(win32::GetStdHandle(win32::STD_OUTPUT_HANDLE));
  return static_cast<std::intptr_t>(renderer_.WriteFramePixels(fd));
}

// Unlike SetDpiEmulation, this saves nothing in dpi_emulation_, so ClearDpiEmulation on its own
// does not undo it.
std::intptr_t Window::HandleDpiHook(std::uintptr_t wparam) {
  const auto percent = static_cast<std::uint32_t>(wparam);
  // One unsigned comparison checks both ends: 100 to 400 pass, while 99 wraps to 4294967295 and is
  // refused.
  if (percent - 100u > 300u || client_width_ <= 0 || client_height_ <= 0) return 0;
  // The floor keeps the divisions below away from zero.
  const float old_scale = std::max(0.01f, dpi_scale_);
  const float scale = static_cast<float>(percent) / 100.0f;
  win32::RECT window{};
  win32::RECT client{};
  win32::GetWindowRect(hwnd_, &window);
  win32::GetClientRect(hwnd_, &client);
  // SetWindowPos takes the outer size, so the borders and caption are measured here and added to
  // the new client size.
  const int frame_width = (window.right - window.left) - (client.right - client.left);
  const int frame_height = (window.bottom - window.top) - (client.bottom - client.top);
  // A client width of 1200 pixels at scale 1.5 is 800 DIPs, which at 200 percent becomes 1600
  // pixels.
  const auto width = static_cast<int>(std::lround(static_cast<float>(client_width_) / old_scale * scale));
  const auto height = static_cast<int>(std::lround(static_cast<float>(client_height_) / old_scale * scale));
  // The scale must change before SetWindowPos, which sends its size messages during the call;
  // their handlers would otherwise work with the old scale.
  emulated_dpi_scale_ = scale;
  dpi_scale_ = scale;
  renderer_.SetDpi(scale * 96.0f);
  // The client area keeps its size in DIPs and grows or shrinks in pixels.
  win32::SetWindowPos(hwnd_, nullptr, 0, 0, width + frame_width, height + frame_height,
                      win32::SWP_NOMOVE | win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
  RedoLayoutForScale();
  return 1;
}

// Zero resets the counters; any other value becomes the number in the file name, so 7 writes
// metrics_7.json.
std::intptr_t Window::HandleStatisticsHook(std::uintptr_t wparam) {
  if (wparam == 0) {
    ResetFrameStatistics();
    return 1;
  }
  const std::filesystem::path& folder = AutomationOutputFolder();
  if (folder.empty()) return 0;
  const std::string name = "metrics_" + std::to_string(static_cast<std::uint64_t>(wparam)) + ".json";
  return WriteMetrics(folder / name) ? 1 : 0;
}

std::intptr_t Window::HandlePointerHook(std::uintptr_t wparam, std::intptr_t lparam) {
  const auto action = static_cast<std::uint32_t>(wparam);
  // The probes are set before the range check, so they also show an action that is then refused.
  SetTestProbe("test_pointer_x_px", win32::GET_X_LPARAM(lparam));
  SetTestProbe("test_pointer_y_px", win32::GET_Y_LPARAM(lparam));
  SetTestProbe("test_pointer_kind", action);
  if (action >= std::size(kPointerActions)) return 0;
  const PointerAction& mapped = kPointerActions[action];
  // The flag marks only what runs inside this synchronous call; left set, it would make later real
  // input count as injected.
  injected_pointer_ = true;
  HandlePointerMessage(mapped.message, mapped.flags, lparam);
  injected_pointer_ = false;
  return 1;
}

// The low word of wparam holds the wheel delta and the bits above it the modifiers, as InjectWheel
// packs them. The modifiers travel in injected_modifiers_ because the message built below leaves
// its key-state word zero.
std::intptr_t Window::HandleWheelHook(std::uintptr_t wparam, std::intptr_t lparam) {
  injected_modifiers_ = static_cast<std::uint32_t>(wparam >> 16) & (kModCtrl | kModShift | kModAlt);
  // A wheel message carries screen coordinates.
  win32::POINT screen{win32::GET_X_LPARAM(lparam), win32::GET_Y_LPARAM(lparam)};
  win32::ClientToScreen(hwnd_, &screen);
  injected_pointer_ = true;
  // WM_MOUSEWHEEL expects the delta in the high word: 120 is 0x0078 and becomes 0x00780000, and
  // -120 arrives as 0xFF88 and keeps its sign there.
  HandlePointerMessage(win32::WM_MOUSEWHEEL, (wparam & 0xFFFF) << 16, MakePointParam(screen.x, screen.y));
  injected_modifiers_ = 0;
  injected_pointer_ = false;
  return 1;
}

void Window::ReadSimulatedDropPaths() {
  // Cleared first, so a file that cannot be opened leaves an empty list and not the paths of an
  // earlier drag.
  simulated_drop_paths_.clear();
  std::ifstream in(AutomationOutputFolder() / "drag_paths.txt", std::ios::binary);
  if (!in) return;
  std::string text(kDropListLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer puts the stream in a failed state, yet gcount still gives the
  // bytes read, so the text is cut to that and not judged by the stream state.
  text.resize(static_cast<std::size_t>(in.gcount()));
  simulated_drop_paths_ = ParseDropList(text);
}

std::intptr_t Window::HandleFileDropHook(std::uintptr_t wparam, std::intptr_t lparam) {
  const Point point =
      PixelsToDips({static_cast<float>(win32::GET_X_LPARAM(lparam)), static_cast<float>(win32::GET_Y_LPARAM(lparam))});
  switch (wparam) {
    case 0: {  // enter or move
      // Only the first call of a drag reads the path file; later ones just move it. A drag already
      // running inside the window is kept and moved too.
      if (!drag_.Active) {
        ReadSimulatedDropPaths();
        DragPayload payload;
        payload.kind = L"files";
        payload.files = simulated_drop_paths_;
        drag_.Begin(std::move(payload), nullptr, {0, 0});
      }
      // The element tree is asked first; the file drop effect counts only when no element accepts
      // the payload.
      std::uint32_t effect = drag_.Over(root_.get(), point, 0);
      if (effect == 0) effect = FileDropEffect(simulated_drop_paths_, point);
      SetTestProbe("test_file_drop_effect", effect);
      RequestRedraw(nullptr);
      return 1;
    }
    case 1: {  // drop
      // Read before Drop, so the test below does not depend on what Drop leaves in drag_.
      const bool own = drag_.Payload.in_window;
      bool taken = drag_.Drop(root_.get(), point, 0);
      // The window's file handler is the fallback: it runs only if no element took the drop, the
      // drag did not start in this window, the point accepts files and there is at least one path.
      if (!taken && !own && FileDropEffect(simulated_drop_paths_, point) != 0 && file_drop_handler_ &&
          !simulated_drop_paths_.empty()) {
        file_drop_handler_(simulated_drop_paths_, point);
        taken = true;
      }
      // An empty list tells the hover handler that the drag is over, whether or not the drop was
      // taken.
      if (file_drag_hover_handler_) file_drag_hover_handler_({}, {0, 0});
      simulated_drop_paths_.clear();
      SetTestProbe("test_file_drop_handled", taken ? 1 : 0);
      RequestRedraw(nullptr);
      return taken ? 1 : 0;
    }
    case 2:  // leave
      // Leaving ends the drag, so the next enter starts a new one and reads the path file again.
      drag_.Cancel();
      if (file_drag_hover_handler_) file_drag_hover_handler_({}, {0, 0});
      simulated_drop_paths_.clear();
      SetTestProbe("test_file_drop_effect", 0);
      RequestRedraw(nullptr);
      return 1;
    default:
      return 0;
  }
}

// The whole tree is marked dirty before Relayout, because a new scale affects every element and
// not just those that changed.
void Window::RedoLayoutForScale() {
  if (root_) root_->Invalidate(kDirtyAll);
  Relayout();
  RequestRedraw(nullptr);
}

// ---- Injection ----

bool Window::InjectKey(std::int32_t virtual_key, std::uint32_t modifiers, KeyMotion motion, KeyRepeat repeat) {
  if (!IsTestMode() || !hwnd_) return false;
  // Modifiers and motion share one parameter: 8 means release and 16 repeat, so the modifier flags
  // must stay clear of these bits. HandleKeyHook has to read the same layout.
  std::intptr_t bits = modifiers & (kModCtrl | kModShift | kModAlt);
  if (motion == KeyMotion::Release) bits |= 8;
  if (repeat == KeyRepeat::Repeat) bits |= 16;
  return win32::SendMessageW(hwnd_, HookMessage(kKeyHook), static_cast<std::uint32_t>(virtual_key), bits) != -1;
}

bool Window::InjectCharacter(wchar_t unit, std::uint32_t modifiers) {
  if (!IsTestMode() || !hwnd_) return false;
  // SendMessageW returns only after the window has handled the character, so the result already
  // tells whether it was refused.
  return win32::SendMessageW(hwnd_, HookMessage(kCharacterHook), static_cast<std::uint16_t>(unit),
                             modifiers & (kModCtrl | kModShift | kModAlt)) != -1;
}

namespace {

std::intptr_t ClientPixelsParam(Point client, float scale) {
  return MakePointParam(static_cast<std::int32_t>(std::lround(client.x * scale)),
                        static_cast<std::int32_t>(std::lround(client.y * scale)));
}

}  // namespace

bool Window::InjectPointer(std::int32_t action, Point client) {
  if (!IsTestMode() || !hwnd_) return false;
  // An action outside 1 to 7, negative ones included, is sent as 0, a plain move.
  const std::uintptr_t sent = action >= 1 && action <= 7 ? static_cast<std::uintptr_t>(action) : 0;
  return win32::SendMessageW(hwnd_, HookMessage(kPointerHook), sent, ClientPixelsParam(client, dpi_scale_)) == 1;
}

bool Window::InjectWheel(Point client, float notches, std::uint32_t modifiers) {
  if (!IsTestMode() || !hwnd_) return false;
  // One notch is 120 units. The casts keep a negative delta within 16 bits: -0.5 notches is -60,
  // or 0xFFC4, and does not spill into the modifier bits above. The delta fits for up to 273
  // notches either way.
  const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(notches * 120.0f)));
  const std::uintptr_t wparam =
      (static_cast<std::uintptr_t>(modifiers & (kModCtrl | kModShift | kModAlt)) << 16) | delta;
  return win32::SendMessageW(hwnd_, HookMessage(kWheelHook), wparam, ClientPixelsParam(client, dpi_scale_)) != 0;
}

// ---- Frame capture ----

bool Window::CaptureFrame(FrameCapture& capture) {
  for (int attempt = 0; attempt < kCaptureAttempts; ++attempt) {
    // Reset for each attempt, so that nothing from a failed paint is taken for the result of the
    // next.
    capture.width = 0;
    capture.height = 0;
    capture.premultiplied = false;
    capture.valid = false;
    // A successful paint is not enough; the capture must also have been marked valid, otherwise
    // the loop tries again.
    if (Paint(nullptr, &capture) && capture.valid) return true;
    capture.valid = false;
    win32::Sleep(kCapturePauseMs);
  }
  return false;
}

bool Window::CaptureTestFrame(FrameCapture& capture) { return IsTestMode() && CaptureFrame(capture); }

// ---- DPI emulation ----

bool Window::SetDpiEmulation(std::int32_t width, std::int32_t height, float scale) {
  // The scale test is written as a negated range so that NaN, which fails every comparison, is
  // refused too.
  if (!IsTestMode() || width <= 0 || height <= 0 || !(scale >= kLowestEmulatedScale && scale <= kHighestEmulatedScale) ||
      client_width_ <= 0 || client_height_ <= 0)
    return false;
  // Saved only on the first call; a second one would otherwise store emulated values as the
  // originals.
  if (!dpi_emulation_.active) {
    const float current = std::max(0.01f, dpi_scale_);
    dpi_emulation_.dpi_scale = dpi_scale_;
    dpi_emulation_.emulated_dpi_scale = emulated_dpi_scale_;
    dpi_emulation_.active = true;
    dpi_emulation_.client_width_dip = static_cast<std::int32_t>(std::lround(static_cast<float>(client_width_) / current));
    dpi_emulation_.client_height_dip =
        static_cast<std::int32_t>(std::lround(static_cast<float>(client_height_) / current));
    CaptureSavedPlacement();
  }
  emulated_dpi_scale_ = scale;
  dpi_scale_ = scale;
  renderer_.SetDpi(scale * 96.0f);
  // SetClientSize works in DIPs: 1200 pixels at scale 1.5 are passed as 800.
  SetClientSize(static_cast<std::int32_t>(std::lround(static_cast<float>(width) / scale)),
                static_cast<std::int32_t>(std::lround(static_cast<float>(height) / scale)));
  RedoLayoutForScale();
  return true;
}

void Window::ClearDpiEmulation() {
  if (!dpi_emulation_.active) return;
  // Copied because dpi_emulation_ is reset before the resizing below; code that runs during the
  // resize then finds emulation already off.
  const DpiEmulationState saved = dpi_emulation_;
  dpi_scale_ = saved.dpi_scale;
  emulated_dpi_scale_ = saved.emulated_dpi_scale;
  dpi_emulation_ = DpiEmulationState{};
  renderer_.SetDpi(saved.dpi_scale * 96.0f);
  SetClientSize(saved.client_width_dip, saved.client_height_dip);
  // Comes after SetClientSize so that the saved outer rectangle or maximized state has the last
  // word.
  if (hwnd_) ApplySavedPlacement(saved);
  RedoLayoutForScale();
}

void Window::CaptureSavedPlacement() {
  if (!hwnd_) return;
  win32::WINDOWPLACEMENT placement{};
  // GetWindowPlacement requires the length to be set before the call.
  placement.length = sizeof placement;
  if (!win32::GetWindowPlacement(hwnd_, &placement)) return;
  dpi_emulation_.maximized = placement.showCmd == win32::SW_SHOWMAXIMIZED;
  win32::RECT rect{};
  // The rectangle is taken from GetWindowRect because SetWindowPos also uses screen coordinates
  // for a top-level window, while the normal position in WINDOWPLACEMENT can be in workspace
  // coordinates.
  if (!win32::GetWindowRect(hwnd_, &rect)) return;
  dpi_emulation_.x = rect.left;
  dpi_emulation_.y = rect.top;
  dpi_emulation_.width = rect.right - rect.left;
  dpi_emulation_.height = rect.bottom - rect.top;
}

void Window::ApplySavedPlacement(const DpiEmulationState& state) {
  if (!hwnd_) return;
  // A maximized window gets no rectangle, since the system chooses its size. Otherwise a width or
  // height below 1 counts as nothing saved, and the window stays where it is.
  if (state.maximized) {
    win32::ShowWindow(hwnd_, win32::SW_MAXIMIZE);
  } else if (state.width >= 1 && state.height >= 1) {
    win32::SetWindowPos(hwnd_, nullptr, state.x, state.y, state.width, state.height,
                        win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
  }
}

}  // namespace vx::ui
