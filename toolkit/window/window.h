// The toolkit's top-level window: one object per native window, holding the
// native handle, the window's painter, its element tree and the element
// references input keeps (focus, hover, capture), the frame callback and tick
// rate that drive the thread's paced run loop, the window procedure every
// window is created with, redraw requests, file drag and drop, the test
// probes with the automation hooks, and the frame statistics with the
// metrics file.
//
// A window belongs to the thread that constructed it: it joins that thread's
// window list, which the run loop and the window procedure walk. Operations
// that need the native window do nothing (or answer false, zero or an empty
// value) before Create and after the native window is gone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "base/steady_clock.h"
#include "platform/win32/handles.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/element/element_links.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/frame_statistics.h"

namespace win32 {
struct WINDOWPLACEMENT;
struct POINT;
class ITaskbarList3;
class IDataObject;
}  // namespace win32

namespace vx::ui {

class Element;
class GraphicsDeviceProvider;
class MenuBar;
class PaintedCaption;
class Window;
enum class CaptionPart : std::uint8_t;
struct KeyEvent;
struct PointerEvent;

// A window's creation options; all off or empty by default.
struct WindowOptions {
  // Not the application's main window: destroying it does not end the run loop.
  bool secondary = false;
  // Create does not attach the painter.
  bool noRenderer = false;
  // A popup owned by `owner`, placed at `position`, never activated by being shown.
  bool ownedPopup = false;
  const Window* owner = nullptr;
  // Top-left corner of an owned popup or tool popup, in screen pixels.
  Point position{0, 0};
  bool topmost = false;
  // A borderless tool window whose elements mark its drag regions.
  bool toolPopup = false;
  // With ownedPopup: the window is a tooltip window.
  bool tooltipMark = false;
  // No frame or caption from the system: the window paints its own caption,
  // as under a classic chrome preset.
  bool frameless = false;
};

// The direction of Tab traversal.
enum class TabDirection { Forward, Backward };
// Which end of a focus scope's Tab order.
enum class ScopeEnd { First, Last };
// Whether a tooltip was asked for by the keyboard (focus moved by Tab) or
// by the pointer.
enum class TooltipOrigin { Pointer, Keyboard };

// A window's normal rectangle in screen pixels and whether it is maximized.
struct WindowPlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool maximized = false;
};

// Shared between a window and the automation providers of its tree: the
// window clears `window` and bumps `generation` under `mutex` when it is
// destroyed or rebuilds its root, so a provider holding the mutex either
// sees a live window or none.
struct AccessibilityLifetime {
  std::recursive_mutex mutex;
  Window* window = nullptr;
  std::uint64_t generation = 1;
};

// What SetDpiEmulation saved before its first change: the client size in
// DIPs, the scales, and the window's rectangle (screen pixels) and maximized
// state. At rest: inactive, zero sizes, saved scale 1 and emulated scale 0.
struct DpiEmulationState {
  bool active = false;
  std::int32_t client_width_dip = 0;
  std::int32_t client_height_dip = 0;
  float dpi_scale = 1.0f;
  float emulated_dpi_scale = 0.0f;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool maximized = false;
};

// Whether an injected key goes down or up, and whether it repeats.
enum class KeyMotion { Press, Release };
enum class KeyRepeat { First, Repeat };

// Replaces the run loop's measured frame step while installed (test mode).
class FrameDriverHook {
 public:
  virtual ~FrameDriverHook() = default;
  // The step of the coming frame, in seconds.
  virtual double NextStep() = 0;
  // Called after the step; false uninstalls the hook.
  virtual bool FrameDone() = 0;
};

// The process-wide test-mode flag (off at start). IsTestMode gives the flag
// itself.
void SetTestMode(bool on);
bool& IsTestMode();

// The calling thread's frame driver hook. A non-null hook is installed only
// in test mode; null always clears the slot. The slot does not own the hook.
void SetFrameDriverHook(FrameDriverHook* hook);
FrameDriverHook* CurrentFrameDriverHook();
FrameDriverHook** FrameDriverHookSlot();

// Where the run loop reads the time and sleeps. The system clock is the
// steady clock with a high-resolution waitable timer; tests install their own
// to pace the loop on a fake clock.
class LoopClock {
 public:
  virtual ~LoopClock() = default;
  // Nanoseconds of a monotonic clock.
  virtual std::int64_t Now() = 0;
  // Sleeps for about `nanoseconds` (at least 1) or until the thread's queue
  // has something to retrieve, whichever comes first.
  virtual void Wait(std::int64_t nanoseconds) = 0;
};
// Installs a clock for the calling thread's run loops (null: the system clock).
// The caller keeps ownership.
void SetLoopClockForThread(LoopClock* clock);
// The system clock that a run loop uses when no clock is installed.
std::unique_ptr<LoopClock> MakeSystemLoopClock();
// The calling thread's loop time in nanoseconds: the installed clock's
// reading, else the steady clock's (what the system clock reads). Nested
// loops (a menu's) pace their frames on it too.
std::int64_t LoopClockNow();

// The automation key hook (WM_APP + 1) carries the virtual key in wParam and,
// in lParam, the modifier bits (kModCtrl, kModShift, kModAlt) and these.
inline constexpr std::intptr_t kHookKeyUp = 8;
inline constexpr std::intptr_t kHookKeyRepeat = 16;

// A plain object, neither copied nor moved; used on its own thread only.
class Window final : public ElementWindowLink {
 public:
  // Joins the thread's window list and the theme and language listener lists.
  Window();
  // Detaches the tree, leaves the lists and destroys the native window.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- Creation and lifetime ----
  // Creates the native window with a client size in DIPs (the outer size for
  // a normal window until SetClientSize; the exact pixel size for popups).
  // False when the native window or its painter could not be made.
  bool Create(const wchar_t* title, std::int32_t width, std::int32_t height, const WindowOptions& options);
  bool CreateWithDefaults(const wchar_t* title, std::int32_t width, std::int32_t height);
  // Attaches the painter when it is not ready; false without a native window
  // or when the attachment fails.
  bool EnsureRenderer();
  // The shared graphics device the painter draws on and locks around each
  // frame; not owned, set before Create. Null: the painter makes its own.
  void SetGraphicsDeviceProvider(GraphicsDeviceProvider* provider) { device_provider_ = provider; }
  GraphicsDeviceProvider* DeviceProvider() const { return device_provider_; }
  win32::HWND NativeHandle() const { return hwnd_; }
  // The windows the calling thread constructed and has not destroyed, in
  // construction order.
  static std::vector<Window*>& ThreadWindows();
  static std::vector<Window*> SnapshotThreadWindows();
  std::shared_ptr<AccessibilityLifetime> Lifetime() const { return lifetime_; }

  // ---- Content and title ----
  // Stores the content and rebuilds the root from it.
  void SetContent(std::shared_ptr<Element> content);
  Element* Root() const { return root_.get(); }
  Element* Content() const { return content_.get(); }
  // Builds the root (the content, until a caption or menu bar is hosted over
  // it), attaches it, lays it out and asks for a redraw.
  void RebuildHostedRoot();
  void SetTitle(std::wstring_view title);

  // ---- Size, showing, conversions ----
  // Sizes the window so that its client area has that size in DIPs, centred
  // in the work area, and shows it. Sizes below 1 are ignored.
  void SetClientSize(std::int32_t width, std::int32_t height);
  void ShowAndActivate();
  void ShowMaximized();
  void ShowInactive();
  void Hide();
  bool IsForeground() const;
  bool IsHidden() const;
  // Screen pixels to client DIPs; (0, 0) without a native window.
  Point ScreenToClient(Point screen) const;
  // Client DIPs to screen pixels; empty without a native window.
  Rect ClientToScreenRect(const Rect& client) const;
  // An element's arranged bounds in screen pixels; empty for a foreign element.
  Rect ElementBoundsToScreen(const Element* element) const;
  // Whether the top-level window under the screen point is this one.
  bool IsWindowAtScreenPoint(Point screen) const;
  // The whole window's size in DIPs (1400 x 900 when nothing is known).
  Size OuterSize() const;
  // The element is the root or below it, by the child lists.
  bool ContainsElement(const Element* element) const override;
  // The element reaches the root through its parent links.
  bool IsInTree(const Element* element) const;
  float DpiScale() const { return dpi_scale_; }
  std::int32_t ClientWidth() const { return client_width_; }
  std::int32_t ClientHeight() const { return client_height_; }
  // The refresh rate of the window's monitor in Hz; 0 when unknown.
  double DisplayRate() const { return display_rate_; }
  // Reads the display rate again when the monitor changed or it is unknown.
  void RefreshDisplayRate();
  // The placement recorded when the native window was destroyed.
  const WindowPlacement& LastPlacement() const { return last_placement_; }
  bool HasPaintedCaption() const { return painted_caption_; }
  bool IsSecondary() const { return secondary_; }
  bool IsOwnedPopup() const { return owned_popup_; }
  bool IsToolPopup() const { return tool_popup_; }
  bool IsTooltipWindow() const { return tooltip_window_; }

  // Theme and language listeners.
  void OnThemeChanged();
  void OnLanguageChanged();

  // ---- Run loop and painting ----
  // Runs the thread's paced frame loop until WM_QUIT; its exit code.
  static int RunLoop();
  // Dispatches at most `count` queued messages; WM_QUIT is left for the run loop.
  void PumpMessages(int count);
  // One frame step for every window of the thread.
  static void TickAllWindows(double seconds);
  // Non-finite or non-positive rates give 60; others are clamped to 1..1000.
  void SetTickRate(double rate);
  double TickRate() const { return tick_rate_; }
  void SetFrameCallback(std::function<void(double)> callback) { frame_callback_ = std::move(callback); }
  bool HasFrameCallback() const { return static_cast<bool>(frame_callback_); }
  // Relayouts and repaints every window of the thread.
  static void InvalidateAllWindows();
  // Posts WM_CLOSE to the native window.
  void RequestClose();
  // Measures and arranges the root for the client size.
  void Relayout();
  // Paints one frame now; the PNG path and the pixel sink are optional.
  // False when the frame could not begin or end. With damage tracking on, a
  // frame without a capture is first recorded and compared with the frame
  // on the window: an unchanged frame draws and presents nothing, a changed
  // one draws and presents only its damaged rectangle; and while every
  // ticking window's frames change nothing, the run loop ticks at 15 Hz
  // until input comes or a frame changes something (windows that say when
  // they next change are woken then instead; see SetNextChangeIn).
  bool Paint(const wchar_t* png_path, FrameCapture* sink);
  void SetDamageTracking(bool on) { damage_tracking_ = on; }
  bool DamageTracking() const { return damage_tracking_; }
  // What the last painted frame changed (Whole for an untracked frame);
  // during a frame's damage probe, what the frame before it changed.
  FrameChange LastFrameChange() const { return last_frame_change_; }
  // The frame callback's word on when this window's picture next changes by
  // itself (an animation edge), in seconds from now; 0 or less, or no word,
  // means any frame may change it. Each frame step clears the word before
  // the callback runs. While every ticking window has given one, the run
  // loop sleeps until the earliest edge, at most the longest frame step
  // (0.1 s), unless input comes first.
  void SetNextChangeIn(double seconds) { next_change_in_ = seconds; }
  double NextChangeIn() const { return next_change_in_; }
  // Counts the messages the window has handled that can change what its
  // content shows: input, focus, activation, size and the like (not paint,
  // timer, hit-test or cursor queries). Content that keeps its picture
  // between frames compares it to know that no input came.
  std::uint64_t MessageSerial() const { return message_serial_; }
  // Paint with up to 120 attempts, 4 ms apart. With a PNG path the frame and
  // the file write are retried apart: a file that cannot be written costs one
  // frame and about half a second, not a frame per attempt.
  // On false, when `failure` is not null, it receives the cause in words.
  bool PaintNow(const wchar_t* png_path, FrameCapture* sink, std::string* failure = nullptr);
  // Writes a PNG of the window to the path; false for an empty path, when
  // every attempt at the frame failed, or when the file cannot be written
  // (only a regular file at the path is replaced); `failure` as for PaintNow.
  bool SaveSnapshot(const std::wstring& path, std::string* failure = nullptr);
  bool IsRepaintRetryPending() const { return repaint_retry_pending_; }
  // How many times the client area was invalidated by redraw requests.
  std::uint64_t ClientInvalidations() const { return client_invalidations_; }
  // The time stamps of the last painted frame (steady-clock nanoseconds):
  // start, after layout, after the frame began, after the tree, after the end.
  const FrameStamps& LastFrameStamps() const { return last_frame_stamps_; }
  // Redraw requests counted in test mode, by requester name.
  const std::map<std::string, std::uint64_t>& RedrawRequesters() const { return statistics_.redraw_requesters; }

  // ---- Frame statistics and the metrics file ----
  // Every painted frame leaves one sample in each ring and adds to the stage
  // sums. The reset empties the rings, the sums, the requester tables, the
  // probe table and the renderer's text and draw counters.
  void ResetFrameStatistics();
  const FrameStatistics& Statistics() const { return statistics_; }
  // The summary of one of the window's rings over the valid samples.
  SampleSummary SummarizeSamples(const SampleRing& ring) const;
  SampleSummary FrameTimeSummary() const { return SummarizeSamples(statistics_.frame_time); }
  SampleSummary PresentWaitSummary() const { return SummarizeSamples(statistics_.present_wait); }
  SampleSummary PaintTimeSummary() const { return SummarizeSamples(statistics_.paint_time); }
  SampleSummary EndWorkSummary() const { return SummarizeSamples(statistics_.end_work); }
  // The client size in pixels divided by the DPI scale (at least 0.01).
  Size ClientSizeDip() const;
  // Publishes the writer's probes (test mode) and writes the metrics file,
  // creating missing parent folders. The file is replaced atomically: a
  // failed write leaves the earlier file as it was. False for an empty path
  // or when the folder or the file could not be made.
  bool WriteMetrics(const std::filesystem::path& path);

  // ---- Window procedure ----
  // The window class's procedure (its argument types are the procedure
  // pointer's: message UINT, WPARAM, LPARAM, LRESULT).
  static std::intptr_t StaticWindowProc(win32::HWND hwnd, unsigned int msg, std::uintptr_t wparam,
                                        std::intptr_t lparam);
  std::intptr_t HandleMessage(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam);
  // The drag-region answer of a tool popup at a client point in DIPs.
  bool IsWindowDragRegionAt(Point client) const;
  // Asked by WM_CLOSE whether the window may close; empty removes it.
  void SetCloseHandler(std::function<bool()> handler) { close_handler_ = std::move(handler); }

  // ---- Tooltips ----
  // Hides this window's tooltip; the thread's tooltip windows go with it.
  void DismissTooltips();
  // Hides the tooltips of every window of the thread except `except`.
  static void HideOtherTooltips(const Window* except);

  // ---- Test probes and automation ----
  // Stores a probe in test mode (empty names are ignored); a name keeps the
  // position of its first setting.
  void SetTestProbe(std::string_view name, double value);
  const std::vector<ProbeEntry>& TestProbes() const { return probes_; }
  // The process-wide automation output folder (empty at start) where the
  // snapshot, statistics and file-drop hooks read and write.
  static std::filesystem::path& AutomationOutputFolder();
  static void SetAutomationOutputFolder(std::filesystem::path folder);
  static std::filesystem::path GetAutomationOutputFolder();
  // The injections send the automation hooks to this window and wait for
  // the answer; false without sending outside test mode or without a native
  // window. Modifier bits: 1 Ctrl, 2 Shift, 4 Alt.
  bool InjectKey(std::int32_t virtual_key, std::uint32_t modifiers, KeyMotion motion, KeyRepeat repeat);
  bool InjectCharacter(wchar_t unit, std::uint32_t modifiers);
  // Actions 1 to 7 (press, release, double click of the buttons); any other
  // is sent as 0, a move. The point is in client DIPs.
  bool InjectPointer(std::int32_t action, Point client);
  bool InjectWheel(Point client, float notches, std::uint32_t modifiers);
  // Paints frames into the capture until one is captured (120 attempts, 4 ms
  // apart). The test form refuses outside test mode.
  bool CaptureFrame(FrameCapture& capture);
  bool CaptureTestFrame(FrameCapture& capture);
  // Test mode: lays the window out at the DPI scale (1.0 to 4.0) with a
  // client area of width x height pixels; the first call saves the state
  // that ClearDpiEmulation gives back. Scales below 1 are refused, since
  // the painter never draws below 96 DPI and layout and drawing would
  // disagree.
  bool SetDpiEmulation(std::int32_t width, std::int32_t height, float scale);
  void ClearDpiEmulation();
  const DpiEmulationState& DpiEmulation() const { return dpi_emulation_; }
  // Above 0 while a DPI is emulated; real DPI changes are then ignored.
  float EmulatedDpiScale() const { return emulated_dpi_scale_; }
  // Saves the window's rectangle and maximized state into the emulation
  // record; applies such a saved placement.
  void CaptureSavedPlacement();
  void ApplySavedPlacement(const DpiEmulationState& state);
  // Receives the host-message hook's wParam and lParam; empty removes it.
  void SetHostMessageHandler(std::function<void(std::uint64_t, std::int64_t)> handler) {
    host_message_handler_ = std::move(handler);
  }

  // ---- ElementWindowLink ----
  // Invalidates the client area once until the next paint (only with a
  // native window); in test mode counts the requester.
  void RequestRedraw(Element* source) override;
  void SetFocusedElement(Element* element) override;
  Element* FocusedElement() const override { return focused_; }
  bool ShowsFocusCues() const override { return focus_cues_visible_; }
  void ForgetElementReferences(const Element& subtree_root) override;
  // Opens a popup menu session at a point (window DIPs) and blocks until it
  // ends; `option` not 0: a pointer press whose button is still down opened
  // it. A non-empty exclusion (window DIPs) is the area the menu must not
  // cover. The callback is called only with a chosen command; in test mode
  // a single enabled leaf with an id is chosen at once, without a menu.
  void ShowPopupMenu(Point anchor, std::vector<MenuItem> items, std::function<void(int)> callback,
                     std::uint8_t option, const Rect& exclusion) override;
  // The check, enable and text setters change the first matching item of a
  // list (walking into the submenus of earlier items); checks and enables
  // apply in every menu, a text only in the first menu it changes. Unknown
  // ids and values already present change nothing.
  void SetMenuChecked(std::int32_t id, bool checked) override;
  void SetMenuEnabled(std::int32_t id, bool enabled) override;
  int RunMenuBarMenu(MenuBar& bar, int index, bool pointer_pressed) override;
  void TakePointerCapture() override;
  void RaiseAccessibilityNotification(const std::wstring& text) override;
  void BeginElementDrag(DragPayload payload, ChipPainter chip) override;
  Renderer* WindowRenderer() override { return &renderer_; }

  bool IsRedrawPending() const { return redraw_pending_; }

  // Element references kept by pointer input and activation.
  Element* HoveredElement() const { return hovered_; }
  void SetHoveredElement(Element* element) { hovered_ = element; }
  Element* CapturedElement() const { return captured_; }
  std::int32_t CaptureButton() const { return capture_button_; }
  void SetCapture(Element* element, std::int32_t button);
  Element* RememberedFocus() const { return remembered_focus_; }
  void SetRememberedFocus(Element* element) { remembered_focus_ = element; }
  void SetShowsFocusCues(bool visible) { focus_cues_visible_ = visible; }
  // The last pointer position in window DIPs (where element drags start).
  void SetPointerPosition(Point position) { pointer_ = position; }

  DragTracker& Drag() { return drag_; }

  // Tab (backward with Shift): focus cues on, focus moves to the next Tab
  // stop of the current focus scope. Returns the element focused, or null.
  Element* HandleTab(bool backward);

  // ---- Keyboard, characters and focus ----
  // Drops the focused, hovered and captured references that are no longer
  // valid (left the tree, disabled, under a disabled parent; focus also
  // when hidden). Elements still in the tree are told.
  void DropStaleElementReferences();
  // Ctrl 1, Shift 2, Alt 4: the injected modifiers while an injected
  // pointer event runs, else the thread's key state.
  std::uint32_t CurrentModifiers() const;
  // Tab traversal without a key: focus cues on, focus to the next (or
  // previous) Tab stop, the help text of the new focus as a tooltip. False
  // without a root or a Tab stop.
  bool MoveFocus(TabDirection direction);
  // Focuses the first (or last) focusable element inside the scope, in Tab
  // order; false for a null scope or none focusable.
  bool FocusFirstOrLast(Element* scope, ScopeEnd end);
  // The last step of key-press routing: Tab and Shift+Tab move the focus,
  // Esc hides a shown tooltip. Whether the key was taken.
  bool HandleTabKey(const KeyEvent& event);
  // Offer an event to the root, then to the content when the content is a
  // different element that has not seen the event already.
  bool RouteKeyDownToRoots(const KeyEvent& event);
  bool RouteKeyUpToRoots(const KeyEvent& event);
  bool RouteCharToRoots(const KeyEvent& event);
  // Called with keys nobody handled (second argument: a press, not a
  // release); an empty function removes it.
  void SetUnhandledKeyHandler(std::function<bool(const KeyEvent&, bool)> handler) {
    unhandled_key_handler_ = std::move(handler);
  }
  // Refuses keyboard input injected through the window's application
  // messages outside test mode: counts it, writes one debug line the first
  // time in the process, and answers -1.
  std::intptr_t RefuseInjectedInput();
  static std::uint64_t RefusedInjectionCount();

  // ---- Pointer input, capture and hover ----
  // Turns a mouse message into a pointer event and routes it: capture,
  // hover, double and triple clicks, wheels, the in-window drag.
  void HandlePointerMessage(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam);
  // Feeds the chrome's pointer light and repaints the nearest raised
  // element under the hovered one.
  void UpdatePointerLight(Point position, bool inside);
  // Shows the cursor the element under the pointer (or the captured one)
  // asks for; the arrow when nobody answers.
  void UpdateCursor();
  // The native cursor for a kind at a DPI scale: a standard cursor, one made
  // from the kind's drawn image (made once per kind and quarter step of
  // scale, kept for the process), or null for kind 0 and kinds without an
  // image, so that the caller asks the parent element.
  static win32::HCURSOR CursorForKind(std::uint32_t kind, float scale);
  // Lets the captured element and an active drag react to changed modifiers.
  void OnModifierKeysChanged(std::uint32_t modifiers);
  // Ends the press of the element holding the capture (its OnPointerCancel);
  // what the element answered, false when nothing was captured.
  bool CancelPointerCapture();
  // Offers OnContextMenu at the element's clickable point to it and its
  // ancestors; false for null or when nobody took it.
  bool ShowKeyboardContextMenu(Element* element);
  // The element's OnPointerCancel with a fresh event, and a redraw.
  bool CancelPointerOn(Element* element);
  // Starts an in-window drag of the payload (marked internal) at a start
  // point in window DIPs; a start of exactly (0, 0) means the cursor's
  // position. A payload without data and files is not dragged. An active
  // drag is cancelled first.
  void BeginDrag(DragPayload payload, Point start, ChipPainter chip);
  void BeginDrag(DragPayload payload, ChipPainter chip);
  // Cancels an active in-window drag and releases the capture; a drag of
  // files ends with an empty call of the hover handler.
  void CancelDrag();
  // ---- File drag and drop ----
  // The OLE drop target every main window registers at creation.
  class DropTarget;
  // Runs a modal drag of the files out of the window, offered as a file-drop
  // list; true only when the drop was taken as a copy.
  bool BeginFileDrag(const std::vector<std::wstring>& paths);
  // The file-drop list of a data object; empty for null, a failing GetData
  // or no files.
  static std::vector<std::wstring> ReadDroppedFiles(win32::IDataObject* data);
  // Set while a promoted drag of this window runs its file drag.
  bool IsOwnDragRunning() const { return own_drag_; }
  // The drop target registered at creation; null before creation and for
  // owned popups and tool popups.
  DropTarget* FileDropTarget() const { return drop_target_; }
  // Called when a drag of files ends over no element that took it: the
  // hover handler answers an effect for (paths, position) and is called
  // with an empty list when the drag ends or leaves; the drop handler
  // receives the paths of a drop with a non-zero effect.
  void SetFileDragHoverHandler(std::function<std::uint32_t(const std::vector<std::wstring>&, Point)> handler) {
    file_drag_hover_handler_ = std::move(handler);
  }
  void SetFileDropHandler(std::function<void(const std::vector<std::wstring>&, Point)> handler) {
    file_drop_handler_ = std::move(handler);
  }
  // Whether a drop of files at a position would be taken by the window's
  // handlers (1: copy) or not (0); the effect the hover handler answers
  // when one is set.
  std::uint32_t FileDropEffect(const std::vector<std::wstring>& paths, Point position);
  // Automation: while set, pointer events count as injected (no native
  // capture or leave tracking) and carry these modifiers.
  void SetInjectedPointer(bool injected, std::uint32_t modifiers) {
    injected_pointer_ = injected;
    injected_modifiers_ = modifiers;
  }
  // Raised by a menu session while it forwards a mouse message here (no
  // capture is taken meanwhile); the counter grows with every opened menu.
  void EnterMenuForwarding() { ++menu_forwarding_depth_; }
  void LeaveMenuForwarding() {
    if (menu_forwarding_depth_ > 0) --menu_forwarding_depth_;
  }
  void NoteMenuOpened() { ++menu_session_counter_; }
  std::uint64_t MenuSessionCount() const { return menu_session_counter_; }

  // ---- Menus and the hosted caption ----
  // Installs the menu bar's menus and the callback of their commands; the
  // painted bar is made on first use and kept (an empty list leaves it with
  // no titles). Without a native window nothing changes.
  void SetMenuBar(const std::vector<MenuSpec>& menus, std::function<void(int)> on_command);
  const std::vector<MenuSpec>& MenuSpecs() const { return menu_specs_; }
  void SetMenuText(std::int32_t id, std::wstring text);
  // An element shown after the menu titles; makes the painted bar if needed.
  void SetMenuBarAccessory(std::shared_ptr<Element> accessory);
  // Allows a native menu bar where the window can show one.
  void SetNativeMenuBarEnabled(bool enabled);
  // The native bar is used: allowed, a plain window (no owned popup, not
  // fullscreen, no painted caption) with menus and no swatch rows.
  bool UsesNativeMenuBar() const;
  bool HasNativeMenu() const { return native_menu_ != nullptr; }
  MenuBar* PaintedMenuBar() const { return menu_bar_.get(); }
  PaintedCaption* Caption() const;
  // A popup of commands in order, a separator before each listed index.
  void ShowCommandMenu(Point at, const std::vector<std::pair<std::int32_t, std::wstring>>& commands,
                       std::function<void(int)> on_choice, const std::vector<int>& separators_before);
  // The caption part a non-client hit-test code stands for.
  static CaptionPart CaptionPartForHitTest(std::intptr_t hit, bool maximized);

  // ---- Placement, fullscreen, taskbar and interface size ----
  // Applies a placement (width and height at least 1); a rectangle on no
  // monitor is moved onto the primary work area, clipped to its size.
  void RestorePlacement(const WindowPlacement& placement);
  // The normal rectangle and maximized state; while fullscreen, the ones
  // saved on entering it; without a native window, the last recorded one.
  WindowPlacement GetPlacement() const;
  // Shows the window with a placement (null or invalid: maximized); in test
  // mode centred on the primary work area at the client size in DIPs.
  void ShowWithPlacement(std::uint32_t width, std::uint32_t height, const WindowPlacement* placement);
  // Covers the window's monitor without a frame, or gives back the saved
  // style and placement. Asking for the current state changes nothing.
  void SetFullscreen(bool on);
  bool IsFullscreen() const { return fullscreen_; }
  void SetTopmost(bool on);
  bool IsTopmost() const { return topmost_; }
  // Dark title bar for a dark theme background; a painted caption extends
  // the frame into the client area.
  void ApplyFrameTheme();
  // Taskbar progress: state 0 none, 1 normal, 2 error, 3 paused, 4
  // indeterminate; value 0..1. Unchanged states and values below 0.0005 of
  // change are not sent again.
  void SetTaskbarProgress(std::int32_t state, float value);
  void ApplyTaskbarProgress();
  // Sets the process-wide interface size, lays every window of the thread
  // out again, tells the callback and announces the new size.
  void SetInterfaceScale(float scale);
  // Moves the interface size by steps; false when it stays.
  bool StepInterfaceScale(int steps);
  void SetInterfaceScaleCallback(std::function<void(float)> callback) {
    interface_scale_callback_ = std::move(callback);
  }
  // Client pixels to DIPs.
  Point PixelsToDips(Point pixels) const { return {pixels.x / dpi_scale_, pixels.y / dpi_scale_}; }
  // Announces a text to screen readers; the last one stays readable.
  void Announce(const std::wstring& text);
  const std::wstring& LastAnnouncement() const { return last_announcement_; }

  // ---- Tooltips ----
  // Hides the window's tooltip.
  void HideTooltip();
  // Asks for a tooltip with the text at a client point.
  void ScheduleTooltip(const std::wstring& text, Point position, TooltipOrigin origin, std::uint32_t options);
  // Shows the tooltip now in a tooltip window below the point (client DIPs);
  // `image` is the thumbnail's image resource id, 0 for none.
  void ShowTooltip(const std::wstring& text, Point anchor, std::uint32_t image);
  // Whether this window may show tooltips now: a visible, not minimized,
  // enabled native window of the foreground application (or any, while
  // tooltips show when inactive).
  bool CanShowTooltip() const;
  // The per-frame upkeep of the thread's tooltips: hides those that may not
  // show, and keeps only the newest one visible.
  static void UpdateTooltips();
  // Destroys the thread's tooltip windows that no live window of the thread
  // owns as its current tooltip window.
  static void CloseStrayTooltipWindows();
  // The calling thread's windows that carry the tooltip owner property.
  static std::vector<win32::HWND> CollectTooltipWindows();
  // Schedules the help text of the focused element (or of its nearest
  // ancestor with one) below the element; hides the tooltip without one.
  void ShowFocusedHelp();
  bool HasTooltipWindow() const { return tooltip_.window != nullptr; }
  // The tooltip window, null when none is shown.
  Window* TooltipWindow() const { return tooltip_.window.get(); }
  bool IsTooltipVisible() const { return tooltip_.visible; }
  bool IsTooltipPending() const { return tooltip_.armed; }
  // Process-wide: tooltips show also while another application is in the
  // foreground (off at start).
  static void SetTooltipsWhenInactive(bool on);
  static bool TooltipsWhenInactive();

  // ---- Input statistics ----
  // Counts one input event and remembers its time.
  void NoteInput();
  std::uint64_t InputCount() const { return input_count_; }
  std::int64_t LastInputMilliseconds() const { return last_input_ms_; }

 private:
  void HandlePaintMessage();
  // The automation hooks WM_APP+1 to +11.
  std::intptr_t HandleAutomationHook(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam);
  std::intptr_t HandleKeyHook(std::uintptr_t wparam, std::intptr_t lparam);
  std::intptr_t HandleCharacterHook(std::uintptr_t wparam);
  std::intptr_t HandleSnapshotHook(std::uintptr_t wparam);
  std::intptr_t HandleRawFrameHook();
  std::intptr_t HandleDpiHook(std::uintptr_t wparam);
  std::intptr_t HandleStatisticsHook(std::uintptr_t wparam);
  std::intptr_t HandlePointerHook(std::uintptr_t wparam, std::intptr_t lparam);
  std::intptr_t HandleWheelHook(std::uintptr_t wparam, std::intptr_t lparam);
  std::intptr_t HandleFileDropHook(std::uintptr_t wparam, std::intptr_t lparam);
  // The dropped-file list of the file-drop hook, read from the output folder.
  void ReadSimulatedDropPaths();
  // Lays the window out again after its DPI scale changed.
  void RedoLayoutForScale();
  // Promotes the active in-window drag to a file drag of its paths.
  void PromoteDragToFileDrag();
  // A pointer position (window DIPs, and the client pixel it came from) lies
  // outside the client area or over another top-level window.
  bool IsOutsideWindow(Point position, win32::POINT client_pixel) const;
  void HandleDpiChanged(std::uintptr_t wparam, std::intptr_t lparam);
  void RecordLastPlacement();
  std::intptr_t DragRegionHitTest(std::intptr_t lparam) const;
  std::intptr_t CaptionHitTest(std::intptr_t lparam);
  std::intptr_t HandleCaptionCalcSize(std::uintptr_t wparam, std::intptr_t lparam);
  // Caption press tracking on WM_MOUSEMOVE and WM_LBUTTONUP; false when the
  // caption tracks no press.
  bool TrackCaptionPress(std::uint32_t msg, std::intptr_t lparam);
  void PostCaptionCommand(CaptionPart part);
  // Re-makes the native menu from the specifications, or removes it.
  void SyncNativeMenu();
  // Hands the specifications to the painted bar with the forwarding callback.
  void RefreshPaintedMenus();
  // After a setter changed the specifications: the painted bar, the native
  // menu's copy and a redraw follow.
  void MenusChanged();
  // The menu-bar key steps of a key press: whether they took the key.
  bool MenuBarKeyDown(std::uint32_t msg, const KeyEvent& event);
  bool MenuBarKeysActive() const;
  // Whether a modal element (an open dialog) shows in the window's tree.
  bool HasShownModal() const;
  // The element a pointer event at a point reaches (capture aside): the
  // root's hit, except that the menu bar takes nothing while a modal
  // element shows.
  Element* PointerTargetAt(Element* root, Point position) const;
  void ClearElementReferences();
  // The common first and last steps of key presses and releases.
  KeyEvent StartKeyMessage(std::uintptr_t wparam);
  // The key-press, key-release and character routings shared by keyboard
  // messages and the automation hooks; whether the event was taken.
  enum class KeySource { Keyboard, Automation };
  bool RouteKeyPress(const KeyEvent& event, KeySource source);
  bool RouteKeyRelease(const KeyEvent& event);
  void RouteCharacter(const KeyEvent& event);
  std::intptr_t EndKeyMessage(const KeyEvent& event, bool handled, std::uint32_t msg, std::uintptr_t wparam,
                              std::intptr_t lparam);
  std::intptr_t HandleKeyDown(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam);
  std::intptr_t HandleKeyUp(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam);
  void HandleChar(std::uintptr_t wparam);
  bool SetFocusCuesOn();
  void HandleMouseLeave();
  void HandleCaptureLost(std::intptr_t lparam);
  void HandleGesture(std::intptr_t lparam);
  void PressWithFocus(Element* target, PointerEvent& event);
  void DeliverZoom(const PointerEvent& event);
  bool IsStillValid(const Element* element) const;
  // Takes the native capture for a real (not injected) event.
  void TakeNativeCapture();
  void DropNativeCapture();

  win32::HWND hwnd_ = nullptr;
  win32::HMONITOR monitor_ = nullptr;
  WindowPlacement last_placement_;
  bool secondary_ = false;
  bool owned_popup_ = false;
  bool tool_popup_ = false;
  bool tooltip_window_ = false;
  bool topmost_ = false;
  bool painted_caption_ = false;
  GraphicsDeviceProvider* device_provider_ = nullptr;
  bool frameless_ = false;
  Renderer renderer_;
  std::shared_ptr<Element> root_;
  std::shared_ptr<Element> content_;
  std::shared_ptr<AccessibilityLifetime> lifetime_;
  DragTracker drag_;
  Element* hovered_ = nullptr;
  Element* captured_ = nullptr;
  std::int32_t capture_button_ = 0;
  Element* focused_ = nullptr;
  Element* remembered_focus_ = nullptr;
  bool focus_cues_visible_ = true;
  bool redraw_pending_ = false;
  bool damage_tracking_ = false;
  FrameChange last_frame_change_ = FrameChange::Whole;
  double next_change_in_ = 0.0;
  std::uint64_t message_serial_ = 0;
  float dpi_scale_ = 1.0f;
  std::int32_t client_width_ = 0;
  std::int32_t client_height_ = 0;
  std::function<void(double)> frame_callback_;
  double tick_rate_ = 60.0;
  double display_rate_ = 0.0;
  Point pointer_;
  std::function<bool()> close_handler_;
  std::uint32_t language_listener_ = 0;
  int theme_listener_ = 0;
  float emulated_dpi_scale_ = 0.0f;
  std::vector<ProbeEntry> probes_;
  std::unordered_map<std::string, std::size_t> probe_index_;
  FrameStatistics statistics_;
  DpiEmulationState dpi_emulation_;
  std::function<void(std::uint64_t, std::int64_t)> host_message_handler_;
  // The paths of the simulated file drag of the file-drop hook.
  std::vector<std::wstring> simulated_drop_paths_;
  bool own_drag_ = false;
  std::vector<MenuSpec> menu_specs_;
  std::function<void(int)> menu_command_;
  std::shared_ptr<MenuBar> menu_bar_;
  bool native_menu_allowed_ = false;
  win32::HMENU native_menu_ = nullptr;
  std::vector<MenuSpec> native_specs_;
  std::shared_ptr<Element> caption_;
  bool alt_tap_pending_ = false;
  bool repaint_retry_pending_ = false;
  std::uint64_t client_invalidations_ = 0;
  FrameStamps last_frame_stamps_;
  DropTarget* drop_target_ = nullptr;
  std::function<bool(const KeyEvent&, bool)> unhandled_key_handler_;
  std::function<std::uint32_t(const std::vector<std::wstring>&, Point)> file_drag_hover_handler_;
  std::function<void(const std::vector<std::wstring>&, Point)> file_drop_handler_;
  bool injected_pointer_ = false;
  std::uint32_t injected_modifiers_ = 0;
  std::uint32_t double_click_time_ = 0;
  Point double_click_position_;
  std::uint64_t menu_session_counter_ = 0;
  std::uint32_t menu_forwarding_depth_ = 0;
  std::uint64_t gesture_zoom_distance_ = 0;
  std::uint64_t input_count_ = 0;
  std::int64_t last_input_ms_ = 0;
  bool fullscreen_ = false;
  // The placement and style saved on entering fullscreen (none before).
  std::unique_ptr<win32::WINDOWPLACEMENT> saved_placement_;
  std::intptr_t saved_style_ = 0;
  std::int32_t taskbar_state_ = 0;
  float taskbar_value_ = 0;
  win32::ITaskbarList3* taskbar_ = nullptr;
  std::function<void(float)> interface_scale_callback_;
  std::wstring last_announcement_;
  // The tooltip delay (timer 2) ran out.
  void OnTooltipTimer();
  struct TooltipState {
    // Armed while timer 2 runs for the pending text.
    std::wstring pending_text;
    std::uint32_t pending_image = 0;
    Point pending_anchor;
    bool keyboard = false;
    bool armed = false;
    // The shown tooltip: its window, its text as shown, its image.
    std::unique_ptr<Window> window;
    std::wstring shown_text;
    std::uint32_t shown_image = 0;
    bool visible = false;
    // The process-wide show count when this window last showed a tooltip.
    std::uint64_t serial = 0;
  };
  TooltipState tooltip_;
};

}  // namespace vx::ui
