// The X11 backend: each top-level window of the layer is an X window; X input,
// exposure, configure and close requests become input-sink calls and window
// updates; frames are shown with XShm or plain put-image; monitors come from
// RandR and the DPI from the X resources.
//
// One X connection serves the process. Events are read under the backend's
// lock, and turned into calls of the core after it is released (the core
// calls the backend while it holds its own lock, so the core's lock always
// comes first). Work that must run on a window's own thread (invalidation,
// placement) is queued for that thread and the thread is woken.
//
// Sections:
//   Errors, window records, keys and DPI
//   Setup and teardown
//   Monitors
//   Windows: creation, destruction and changes
//   Cursor, capture, focus and clipboard
//   Presenting frames
//   The drag loop
//   Event pump and queries
//   Requests, properties and frame buffers
//   Translating events
//   The cursor and the entry points
#include "platform/win32/x11/x11.h"
#include "platform/win32/x11/x11_connection.h"
#include "platform/win32/x11/x11_cursor_icon.h"
#include "platform/win32/x11/x11_dnd.h"
#include "platform/win32/x11/x11_input_method.h"
#include "platform/win32/x11/x11_selection.h"
#include "platform/win32/x11/x11_xi2.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/utf.h"
#include "platform/win32/dbus/desktop_bus.h"
#include "platform/win32/desktop.h"
#include "platform/win32/drag_tracker.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_paint.h"
#include "platform/win32/internal.h"
#include "platform/win32/ole.h"
#include "platform/win32/queue.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"

// The X headers come last: their macros (None, Bool, Status ...) would
// otherwise rename words in the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

namespace win32::x11 {
namespace {

using namespace win32::detail;

// ---- Errors, window records, keys and DPI ----

std::atomic<unsigned long> g_error_count{0};
std::atomic<int> g_last_error{0};
std::atomic<unsigned long> g_profile_reads{0};

// Records an X protocol error; a request on a window that has gone fails
// without ending the program.
int OnXError(Display*, XErrorEvent* error) {
  g_error_count.fetch_add(1);
  g_last_error.store(error->error_code);
  return 0;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A frame buffer for one window: shared memory when the server offers it.
struct Image {
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
};

// A geometry the program asked the server for (the rectangle as sent, in
// screen pixels) and the serial of that request.
struct GeometryRequest {
  unsigned long serial = 0;
  RECT rect{};
};

// The window-manager states a window asks for (_NET_WM_STATE).
constexpr unsigned kStateAbove = 1, kStateFullscreen = 2, kStateMaximized = 4;

// Where a configure event of a window comes from.
enum class Configured {
  Ours,     // it answers a geometry the program asked for
  Stale,    // the server made it before handling the program's last request, which replaces it
  Foreign,  // someone else (a window manager, a user, another client) moved or sized the window
};

struct XWin {
  ::Window id = 0;
  ::Window parent = 0;  // the root, until a window manager puts the window in a frame
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;  // made for an ARGB visual; 0 when the default one serves
  GC gc = nullptr;        // made on the first frame, for the window's depth
  POINT frame_offset{};   // where the last frame was put in the window
  // A child window over the client area, made for a GPU path that presents
  // on a surface of its own; it selects no input, so events reach the window.
  ::Window client = 0;
  RECT client_area{};  // its place in the window
  bool override_redirect = false;
  bool mapped = false;
  // The window-manager states (kState* bits) the window has asked for, or
  // the window manager reported last; a change of maximized asked of the
  // window manager and not yet seen in the window's property.
  unsigned states = 0;
  bool maximize_asked = false;
  RECT requested{};  // the geometry the window has to the program (screen pixels)
  // The geometries asked of the server and not answered yet, oldest first;
  // several are in flight when the program sizes a window twice in a row.
  std::deque<GeometryRequest> in_flight;
  Image frame;
};

// Sorts out a configure event of a window (its rectangle in screen pixels and
// the serial of the last request the server had handled when it made it) and
// forgets the requests it answers.
//
// The answer to an earlier request of the program arrives while a later one is
// in flight: taking it for someone else's change would ask for the earlier
// geometry again, and the window would go back and forth between the two for
// ever. An event that matches no request of ours is stale while the server
// has yet to handle the last one (that request replaces it), else it is a
// change made by someone else (a window manager may also have changed what we
// asked for) and nothing we asked is still awaited.
Configured Classify(std::deque<GeometryRequest>* in_flight, const RECT& r, unsigned long serial) {
  for (std::size_t i = 0; i < in_flight->size(); ++i) {
    if (SameRect((*in_flight)[i].rect, r)) {
      in_flight->erase(in_flight->begin(), in_flight->begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return Configured::Ours;
    }
  }
  if (!in_flight->empty() && in_flight->back().serial > serial) return Configured::Stale;
  in_flight->clear();
  return Configured::Foreign;
}

// Virtual keys of the keysyms a key gives without modifiers.
struct KeyMap {
  KeySym sym;
  int vk;
};
constexpr KeyMap kKeys[] = {
    {XK_BackSpace, VK_BACK},     {XK_Tab, VK_TAB},           {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},      {XK_KP_Enter, VK_RETURN},   {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL},  {XK_Escape, VK_ESCAPE},     {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},        {XK_Next, VK_NEXT},         {XK_End, VK_END},
    {XK_Home, VK_HOME},          {XK_Left, VK_LEFT},         {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},        {XK_Down, VK_DOWN},         {XK_Print, VK_SNAPSHOT},
    {XK_Insert, VK_INSERT},      {XK_Delete, VK_DELETE},     {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},       {XK_Menu, VK_APPS},         {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},         {XK_KP_Separator, VK_SEPARATOR}, {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},  {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL}, {XK_Shift_L, VK_LSHIFT},    {XK_Shift_R, VK_RSHIFT},
    {XK_Control_L, VK_LCONTROL}, {XK_Control_R, VK_RCONTROL}, {XK_Alt_L, VK_LMENU},
    {XK_Alt_R, VK_RMENU},        {XK_ISO_Level3_Shift, VK_RMENU}, {XK_Meta_L, VK_LMENU},
    {XK_semicolon, VK_OEM_1},    {XK_equal, VK_OEM_PLUS},    {XK_comma, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},    {XK_period, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},        {XK_bracketleft, VK_OEM_4}, {XK_backslash, VK_OEM_5},
    {XK_bracketright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7},  {XK_less, VK_OEM_102},
    {XK_KP_Home, VK_HOME},       {XK_KP_End, VK_END},        {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},       {XK_KP_Left, VK_LEFT},      {XK_KP_Right, VK_RIGHT},
    {XK_KP_Up, VK_UP},           {XK_KP_Down, VK_DOWN},      {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
};

int VirtualKeyFor(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<int>(sym);
  if (sym >= XK_0 && sym <= XK_9) return static_cast<int>(sym);
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<int>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(VK_NUMPAD0 + (sym - XK_KP_0));
  for (const KeyMap& k : kKeys)
    if (k.sym == sym) return k.vk;
  return 0;
}

// The DPI the X resources give (Xft.dpi in RESOURCE_MANAGER on the root
// window), or 0 when they give none. The property is another client's: it is
// read afresh (Xlib keeps only the value it found at connection time), bounded
// to 64 KiB and parsed locale-free.
unsigned DpiFromResources(Display* dpy, ::Window root, Atom resource_manager) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string all;
  if (XGetWindowProperty(dpy, root, resource_manager, 0, 16384, False, XA_STRING, &type, &format, &items, &after,
                         &data) == Success &&
      type == XA_STRING && format == 8 && data)
    all.assign(reinterpret_cast<const char*>(data), items);
  if (data) XFree(data);
  constexpr std::string_view kKey = "Xft.dpi:";
  std::size_t at = 0;
  while ((at = all.find(kKey, at)) != std::string::npos) {
    if (at == 0 || all[at - 1] == '\n') {
      std::size_t p = at + kKey.size();
      while (p < all.size() && (all[p] == ' ' || all[p] == '\t')) ++p;
      double dpi = 0;
      auto [end, ec] = std::from_chars(all.data() + p, all.data() + all.size(), dpi);
      (void)end;
      if (ec == std::errc() && dpi >= 48 && dpi <= 480) return static_cast<unsigned>(dpi + 0.5);
      return 0;
    }
    at += kKey.size();
  }
  return 0;
}

class X11Backend final : public Backend {
 public:
  // ---- Setup and teardown ----
  X11Backend(Display* dpy, const Options& options) : dpy_(dpy), options_(options) {
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    visual_ = DefaultVisual(dpy_, screen_);
    depth_ = DefaultDepth(dpy_, screen_);
    wm_protocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    wm_delete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    net_wm_name_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
    utf8_string_ = XInternAtom(dpy_, "UTF8_STRING", False);
    motif_hints_ = XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
    net_wm_state_ = XInternAtom(dpy_, "_NET_WM_STATE", False);
    net_wm_state_fullscreen_ = XInternAtom(dpy_, "_NET_WM_STATE_FULLSCREEN", False);
    net_wm_state_above_ = XInternAtom(dpy_, "_NET_WM_STATE_ABOVE", False);
    net_wm_state_maximized_vert_ = XInternAtom(dpy_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    net_wm_state_maximized_horz_ = XInternAtom(dpy_, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    gtk_theme_variant_ = XInternAtom(dpy_, "_GTK_THEME_VARIANT", False);
    for (std::size_t n = 0; n < icc_profile_atoms_.size(); ++n)
      icc_profile_atoms_[n] =
          XInternAtom(dpy_, n == 0 ? "_ICC_PROFILE" : ("_ICC_PROFILE_" + std::to_string(n)).c_str(), False);
    net_workarea_ = XInternAtom(dpy_, "_NET_WORKAREA", False);
    net_wm_icon_ = XInternAtom(dpy_, "_NET_WM_ICON", False);
    resource_manager_ = XInternAtom(dpy_, "RESOURCE_MANAGER", False);
    // The clipboard and the drag data are served from a connection and
    // thread of their own.
    selection_ = SelectionClient::Open(DisplayString(dpy_));
    if (selection_) dnd_target_ = std::make_unique<XdndTarget>(selection_.get());
    // Changes of the X resources (the DPI) and of the work area reach us.
    XSelectInput(dpy_, root_, PropertyChangeMask);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    shm_ = XShmQueryVersion(dpy_, &major, &minor, &pixmaps) == True;
    int rr_error = 0;
    randr_ = XRRQueryExtension(dpy_, &randr_event_, &rr_error) == True;
    if (randr_) XRRSelectInput(dpy_, root_, RRScreenChangeNotifyMask);
    // Pointer input comes through XInput 2 where the server has it: smooth
    // scrolling with the device's kind (2.1), touchpad pinches (2.4).
    int xi_event = 0, xi_error = 0, xi_major = 0, xi_minor = 0;
    if (XQueryExtension(dpy_, "XInputExtension", &xi_opcode_, &xi_event, &xi_error)) {
      xi_major = 2;
      xi_minor = 4;
      if (XIQueryVersion(dpy_, &xi_major, &xi_minor) != Success) xi_major = xi_minor = 0;
    }
    pointer_ = std::make_unique<PointerInput>(dpy_, xi_opcode_, xi_major, xi_minor,
                                              options_.xinput2_pointer == XInput2Pointer::Forced
                                                  ? PointerInput::Use::Forced
                                                  : PointerInput::Use::WhileADeviceScrollsSmoothly);
    pinch_ = pointer_->Pinch();
    // Held keys repeat as presses only, so repeats carry the repeat bit.
    XkbSetDetectableAutoRepeat(dpy_, True, nullptr);
    input_method_ = std::make_unique<InputMethod>(dpy_, options_.input_method == InputMethodUse::FromDisplay
                                                               ? InputMethod::Open::FromDisplay
                                                               : InputMethod::Open::Never);
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    connection_ = std::make_unique<ConnectionWatch>(dpy_, wake_fd_);
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = ConnectionNumber(dpy_);
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, ConnectionNumber(dpy_), &ev);
    ev.data.fd = wake_fd_;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
    XFlush(dpy_);
    // The desktop's appearance settings and the launcher entry, on the
    // session bus; what its thread reads wakes the event pump.
    bus_ = dbus::DesktopBus::Open(dbus::SessionBusAddress(), [this] { WakePump(); });
  }
  ~X11Backend() override {
    bus_.reset();
    dnd_target_.reset();
    selection_.reset();
    {
      std::lock_guard lock(mu_);
      for (auto& [hwnd, w] : windows_) {
        FreeImage(w.frame);
        XDestroyWindow(dpy_, w.id);
        if (w.colormap) XFreeColormap(dpy_, w.colormap);
        if (w.gc) XFreeGC(dpy_, w.gc);
      }
      windows_.clear();
      input_method_.reset();
      for (auto& [shape, cursor] : cursors_) XFreeCursor(dpy_, cursor);
      for (auto& [handle, cursor] : image_cursors_)
        if (cursor != None) XFreeCursor(dpy_, cursor);
      if (blank_cursor_ != None) XFreeCursor(dpy_, blank_cursor_);
      XCloseDisplay(dpy_);
    }
    close(epoll_fd_);
    close(wake_fd_);
  }

  Display* display() const { return dpy_; }

  // ---- Monitors ----
  std::vector<MonitorDesc> Monitors() override {
    std::lock_guard lock(mu_);
    std::vector<MonitorDesc> out;
    UINT dpi = options_.dpi_override ? options_.dpi_override : DpiFromResources(dpy_, root_, resource_manager_);
    if (dpi == 0) dpi = 96;
    if (randr_) {
      int count = 0;
      XRRMonitorInfo* monitors = XRRGetMonitors(dpy_, root_, True, &count);
      XRRScreenResources* resources = monitors ? XRRGetScreenResourcesCurrent(dpy_, root_) : nullptr;
      for (int i = 0; monitors && i < count && i < 16; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        MonitorDesc d;
        d.rect = RECT{m.x, m.y, m.x + m.width, m.y + m.height};
        d.work = d.rect;
        d.dpi = dpi;
        d.refresh_hz = resources ? RefreshRate(resources, m) : 0;
        d.color_profile = ColorProfile(i);
        if (m.primary) out.insert(out.begin(), d);
        else out.push_back(d);
      }
      if (resources) XRRFreeScreenResources(resources);
      if (monitors) XRRFreeMonitors(monitors);
    }
    if (out.empty()) {
      MonitorDesc d;
      d.rect = RECT{0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
      d.work = d.rect;
      d.dpi = dpi;
      d.refresh_hz = 0;  // unknown without RandR
      d.color_profile = ColorProfile(0);
      out.push_back(d);
    }
    ApplyWorkArea(&out.front());
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i].device_name = L"\\\\.\\DISPLAY" + std::to_wstring(i + 1);
    NoteQueuedEvents();
    return out;
  }

  // The ICC profile of the screen's n-th monitor: the root window's
  // _ICC_PROFILE (the first) or _ICC_PROFILE_n, 8-bit data of at most 16 MiB
  // (anything else, or none, is no profile). It is read from the server once
  // for each change of the property (a profile may be megabytes, and a burst
  // of changes must not read it again for every one); until it changes the
  // bytes read last serve. Called with mu_ held.
  std::vector<std::uint8_t> ColorProfile(int n) {
    constexpr long kMostWords = 4 << 20;
    KnownProfile& known = profiles_[static_cast<std::size_t>(n)];
    if (known.current) return known.bytes;
    const Atom atom = icc_profile_atoms_[static_cast<std::size_t>(n)];
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    known.bytes.clear();
    known.read_serial = NextRequest(dpy_);
    known.current = true;
    g_profile_reads.fetch_add(1);
    if (XGetWindowProperty(dpy_, root_, atom, 0, kMostWords, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 8 && after == 0)
      known.bytes.assign(data, data + items);
    if (data) XFree(data);
    return known.bytes;
  }

  // The refresh rate in whole Hz of the mode shown by the first lit output of
  // the monitor (pixel clock over the total frame, a double-scanned mode
  // twice as tall, an interlaced one half); 0 when it cannot be told.
  UINT RefreshRate(XRRScreenResources* resources, const XRRMonitorInfo& monitor) {
    for (int o = 0; o < monitor.noutput; ++o) {
      XRROutputInfo* output = XRRGetOutputInfo(dpy_, resources, monitor.outputs[o]);
      if (!output) continue;
      RRCrtc crtc = output->crtc;
      XRRFreeOutputInfo(output);
      if (!crtc) continue;
      XRRCrtcInfo* info = XRRGetCrtcInfo(dpy_, resources, crtc);
      if (!info) continue;
      RRMode mode = info->mode;
      XRRFreeCrtcInfo(info);
      for (int k = 0; k < resources->nmode; ++k) {
        const XRRModeInfo& mi = resources->modes[k];
        if (mi.id != mode) continue;
        double lines = mi.vTotal;
        if (mi.modeFlags & RR_DoubleScan) lines *= 2;
        if (mi.modeFlags & RR_Interlace) lines /= 2;
        if (mi.hTotal == 0 || lines <= 0) return 0;
        double hz = static_cast<double>(mi.dotClock) / (static_cast<double>(mi.hTotal) * lines);
        return hz > 0 && hz < 100000 ? static_cast<UINT>(std::lround(hz)) : 0;
      }
    }
    return 0;
  }

  // ---- Windows: creation, destruction and changes ----
  void WindowCreated(HWND hwnd) override {
    Window* w = Find(hwnd);
    if (!w || (w->style & WS_CHILD)) return;
    RECT r = ScreenRect(*w);
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(dpy_, screen_);
    a.bit_gravity = NorthWestGravity;
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   LeaveWindowMask | ExposureMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    // Owned popups (menus, tooltips) and unowned tool popups that never
    // activate (a drag chip) are placed by the program and never take the
    // focus: the window manager leaves them alone.
    const DWORD tool = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    bool popup = (w->style & WS_POPUP) && (w->owner || (w->ex_style & tool) == tool);
    a.override_redirect = popup ? True : False;
    std::lock_guard lock(mu_);
    XWin xw;
    xw.override_redirect = popup;
    xw.requested = r;
    xw.parent = root_;
    xw.visual = visual_;
    xw.depth = depth_;
    unsigned long mask = CWBackPixel | CWBitGravity | CWEventMask | CWOverrideRedirect;
    // A layered window shows its frames with per-pixel alpha: an ARGB visual
    // when the server has one (a compositor blends it).
    XVisualInfo argb;
    if ((w->ex_style & WS_EX_LAYERED) && XMatchVisualInfo(dpy_, screen_, 32, TrueColor, &argb)) {
      xw.visual = argb.visual;
      xw.depth = 32;
      xw.colormap = XCreateColormap(dpy_, root_, argb.visual, AllocNone);
      a.colormap = xw.colormap;
      a.background_pixel = 0;
      a.border_pixel = 0;
      mask |= CWColormap | CWBorderPixel;
    }
    xw.id = XCreateWindow(dpy_, root_, r.left, r.top, Extent(r.right - r.left), Extent(r.bottom - r.top), 0,
                          xw.depth, InputOutput, xw.visual, mask, &a);
    // A click-through window takes no pointer input: its input shape is empty.
    if (w->ex_style & WS_EX_TRANSPARENT) {
      XserverRegion none = XFixesCreateRegion(dpy_, nullptr, 0);
      XFixesSetWindowShapeRegion(dpy_, xw.id, ShapeInput, 0, 0, none);
      XFixesDestroyRegion(dpy_, none);
    }
    if (long wanted = input_method_->Attach(xw.id)) XSelectInput(dpy_, xw.id, a.event_mask | wanted);
    if (shown_cursor_ != None) XDefineCursor(dpy_, xw.id, shown_cursor_);
    pointer_->Select(xw.id);
    XSetWMProtocols(dpy_, xw.id, &wm_delete_, 1);
    // Other clients may drop files on the window (XDND).
    if (dnd_target_) {
      long version = XdndTarget::kVersion;
      XChangeProperty(dpy_, xw.id, dnd_target_->AwareAtom(), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&version), 1);
    }
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = (popup || (w->ex_style & WS_EX_NOACTIVATE)) ? False : True;
    XSetWMHints(dpy_, xw.id, &hints);
    // The class docks and task bars match with the desktop file, the same
    // one the launcher entry's progress names.
    XClassHint class_hint{window_class_.data(), window_class_.data()};
    XSetClassHint(dpy_, xw.id, &class_hint);
    by_id_[xw.id] = hwnd;
    windows_[hwnd] = xw;
    SetTitle(xw.id, w->text);
    SetDecorations(xw.id, w->style, w->client_at_top);
    XFlush(dpy_);
  }

  void WindowDestroyed(HWND hwnd) override {
    std::lock_guard lock(mu_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    FreeImage(it->second.frame);
    input_method_->Detach(it->second.id);
    pointer_->Forget(it->second.id);
    XDestroyWindow(dpy_, it->second.id);
    if (it->second.colormap) XFreeColormap(dpy_, it->second.colormap);
    if (it->second.gc) XFreeGC(dpy_, it->second.gc);
    by_id_.erase(it->second.id);
    if (it->second.client) by_client_.erase(it->second.client);
    windows_.erase(it);
    XFlush(dpy_);
  }

  void WindowChanged(HWND hwnd, WindowChange change) override {
    Window* w = Find(hwnd);
    if (!w) return;
    RECT r = ScreenRect(*w);
    bool show = w->visible && !w->minimized;
    bool front = !Sys().top_level.empty() && Sys().top_level.front() == hwnd;
    bool covers_monitor = false;
    if (!(w->style & (WS_CAPTION | WS_THICKFRAME)))
      for (const MonitorDesc& m : Sys().monitors)
        if (SameRect(m.rect, r)) covers_monitor = true;
    // A frameless window on its monitor's rectangle is fullscreen, a
    // maximized one asks the window manager to maximize it; without a window
    // manager the geometry alone does both.
    const unsigned states = ((w->ex_style & WS_EX_TOPMOST) ? kStateAbove : 0u) |
                            (covers_monitor ? kStateFullscreen : 0u) |
                            (w->maximized && !w->minimized ? kStateMaximized : 0u);
    const bool maximized = (states & kStateMaximized) && !covers_monitor;
    std::lock_guard lock(mu_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    XWin& xw = it->second;
    PlaceClient(xw, ClientArea(*w));
    switch (change) {
      case WindowChange::Geometry:
        SetStates(xw, states);
        if (!SameRect(xw.requested, r)) {
          xw.requested = r;
          // A window manager places a maximized window itself, and keeps
          // its restored geometry for when it is restored.
          if (!maximized || !WindowManagerRunning()) RequestGeometry(xw, r);
        }
        break;
      case WindowChange::Visibility:
        if (show && !xw.mapped) {
          SetStates(xw, states);
          XMapRaised(dpy_, xw.id);
          // Ask again where the window is: a window manager may have moved it.
          if (!maximized || !WindowManagerRunning()) RequestGeometry(xw, r);
        } else if (!show && xw.mapped) {
          XUnmapWindow(dpy_, xw.id);
        }
        xw.mapped = show;
        break;
      case WindowChange::Style:
        SetDecorations(xw.id, w->style, w->client_at_top);
        SetStates(xw, states);
        break;
      case WindowChange::FrameTheme: {
        // Window managers draw a dark frame for a window that asks for the
        // dark variant of the theme.
        DWORD dark = FALSE;
        if (DwmAttributeValue(hwnd, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark) && dark) {
          static constexpr char kDark[] = "dark";
          XChangeProperty(dpy_, xw.id, gtk_theme_variant_, utf8_string_, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(kDark), 4);
        } else {
          XDeleteProperty(dpy_, xw.id, gtk_theme_variant_);
        }
        break;
      }
      case WindowChange::Text:
        SetTitle(xw.id, w->text);
        break;
      case WindowChange::ZOrder:
        if (front) XRaiseWindow(dpy_, xw.id);
        SetStates(xw, states);
        break;
      case WindowChange::Icon:
        SetIcons(xw.id, w->icon_big, w->icon_small);
        break;
      case WindowChange::Opacity: {
        // The opacity hint: 0xFFFFFFFF is opaque.
        const unsigned long opacity = 0x01010101ul * LayeredAlpha(hwnd);
        XChangeProperty(dpy_, xw.id, XInternAtom(dpy_, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&opacity), 1);
        break;
      }
    }
    XFlush(dpy_);
  }

  // ---- Cursor, capture, focus and clipboard ----
  void CursorChanged(HCURSOR cursor) override;

  // The mouse capture is a pointer grab on the capturing window; events over
  // the program's other windows still go to them.
  void CaptureChanged(HWND hwnd) override {
    std::lock_guard lock(mu_);
    auto it = hwnd ? windows_.find(hwnd) : windows_.end();
    if (it != windows_.end())
      XGrabPointer(dpy_, it->second.id, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    else
      XUngrabPointer(dpy_, CurrentTime);
    XFlush(dpy_);
  }

  // X has no menu bar of its own: programs draw theirs.
  bool ShowsNativeMenuBars() override { return false; }

  // Taskbar progress goes to the docks and task managers as the launcher
  // entry of the program's desktop file. They show no state but the value:
  // error and paused show their value, indeterminate none.
  void TaskbarProgressChanged(HWND, DWORD state, ULONGLONG completed, ULONGLONG total) override {
    if (!bus_) return;
    const bool shown = state == TBPF_NORMAL || state == TBPF_ERROR || state == TBPF_PAUSED;
    const double progress = shown && total > 0 ? static_cast<double>(completed) / static_cast<double>(total) : 0.0;
    bus_->SendLauncherProgress(launcher_uri_, shown, progress);
  }

  // A window manager draws the frames of the windows (or nothing does): an X
  // window is its window's client area.
  bool FramesWindows() override { return true; }

  // With a window manager, the press becomes its interactive move or size
  // (_NET_WM_MOVERESIZE) once the program lets the pointer go; without
  // one, the core moves the window by geometry while the button is held.
  MoveSize BeginMoveSize(HWND hwnd, LRESULT hit, POINT screen) override {
    std::lock_guard lock(mu_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || it->second.override_redirect) return MoveSize::Unsupported;
    if (!WindowManagerRunning()) return MoveSize::FollowPointer;
    // The directions of the request: 0 top-left clockwise to 7 left, 8 move.
    long direction = 8;
    switch (hit) {
      case HTTOPLEFT: direction = 0; break;
      case HTTOP: direction = 1; break;
      case HTTOPRIGHT: direction = 2; break;
      case HTRIGHT: direction = 3; break;
      case HTBOTTOMRIGHT: direction = 4; break;
      case HTBOTTOM: direction = 5; break;
      case HTBOTTOMLEFT: direction = 6; break;
      case HTLEFT: direction = 7; break;
      default: break;
    }
    XUngrabPointer(dpy_, CurrentTime);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = it->second.id;
    ev.xclient.message_type = XInternAtom(dpy_, "_NET_WM_MOVERESIZE", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = screen.x;
    ev.xclient.data.l[1] = screen.y;
    ev.xclient.data.l[2] = direction;
    ev.xclient.data.l[3] = Button1;
    ev.xclient.data.l[4] = 1;  // a normal application
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(dpy_);
    return MoveSize::WindowManager;
  }

  // A window manager that follows the conventions names its check window on
  // the root window, and the check window names itself.
  bool WindowManagerRunning() {
    const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
    auto read = [&](::Window on, ::Window* out) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      const bool ok = XGetWindowProperty(dpy_, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                         &data) == Success &&
                      type == XA_WINDOW && format == 32 && count == 1 && data;
      if (ok) *out = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
      if (data) XFree(data);
      return ok;
    };
    ::Window first = None, again = None;
    if (!read(root_, &first) || first == None) return false;
    // A stale property of a window manager that has gone names a window that
    // no longer exists; reading it fails then (errors are not fatal here).
    return read(first, &again) && again == first;
  }

  void ForegroundChanged(HWND hwnd) override {
    if (!hwnd) return;
    std::lock_guard lock(mu_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || !it->second.mapped || it->second.override_redirect) return;
    XSetInputFocus(dpy_, it->second.id, RevertToParent, CurrentTime);
    XFlush(dpy_);
  }

  void PointerWarped(POINT p) override {
    std::lock_guard lock(mu_);
    XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, p.x, p.y);
    XFlush(dpy_);
  }

  // The program put something on the clipboard: the selection client owns
  // CLIPBOARD and answers other programs from the core's contents.
  void ClipboardChanged() override {
    if (selection_) selection_->TakeClipboard();
  }

  bool ForeignClipboard(ClipboardContents* out) override { return selection_ && selection_->ReadForeign(out); }
  bool ForeignClipboardFormat(UINT format, std::vector<std::uint8_t>* bytes) override {
    return selection_ && selection_->ForeignFormat(format, bytes);
  }
  DWORD ForeignClipboardChanges() override { return selection_ ? selection_->OwnerChanges() : 0; }

  // ---- Presenting frames ----
  bool Present(HWND hwnd, const void* bgra, int width, int height, int stride, const RECT* dirty) override {
    HWND root;
    POINT offset;
    {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      if (!w) return false;
      root = RootOf(hwnd);
      Window* top = Find(root);
      if (!top) return false;
      RECT outer = ScreenRect(*top);
      RECT client = ScreenClient(*w);
      offset = POINT{client.left - outer.left, client.top - outer.top};
    }
    std::lock_guard lock(mu_);
    auto it = windows_.find(root);
    if (it == windows_.end()) return false;
    XWin& xw = it->second;
    const bool kept = xw.frame.image != nullptr && xw.frame.image->width == width && xw.frame.image->height == height;
    if (!EnsureImage(xw, width, height)) return false;
    XImage* image = xw.frame.image;
    // The image keeps the last frame: a dirty rectangle needs only its own
    // pixels copied and sent.
    RECT area{0, 0, width, height};
    if (dirty != nullptr && kept) area = *dirty;
    const auto* src = static_cast<const unsigned char*>(bgra);
    const auto row_bytes = static_cast<std::size_t>(area.right - area.left) * 4;
    for (LONG y = area.top; y < area.bottom; ++y)
      std::memcpy(image->data + static_cast<std::size_t>(y) * image->bytes_per_line + area.left * 4,
                  src + static_cast<std::size_t>(y) * stride + area.left * 4, row_bytes);
    unsigned long errors = g_error_count.load();
    if (!xw.gc) xw.gc = XCreateGC(dpy_, xw.id, 0, nullptr);
    GC gc = xw.gc;
    const auto w = static_cast<unsigned>(area.right - area.left);
    const auto h = static_cast<unsigned>(area.bottom - area.top);
    // A frame of a new size: the X window's pixels around it may still hold
    // the last frame (a shrinking window keeps its contents), so they go
    // back to the window's background.
    if (!kept) ClearAroundFrame(xw, offset, width, height);
    xw.frame_offset = offset;
    // Frames put here (a GPU path that gave up) would be hidden under the
    // client-area child.
    if (xw.client) XUnmapWindow(dpy_, xw.client);
    if (xw.frame.shared)
      XShmPutImage(dpy_, xw.id, gc, image, area.left, area.top, offset.x + area.left, offset.y + area.top, w, h,
                   False);
    else
      XPutImage(dpy_, xw.id, gc, image, area.left, area.top, offset.x + area.left, offset.y + area.top, w, h);
    // The shared buffer is reused by the next frame: wait until the server
    // has copied this one.
    XSync(dpy_, False);
    NoteQueuedEvents();
    // Nothing reaches a server that has gone.
    return g_error_count.load() == errors && !connection_->Lost();
  }

  // ---- The drag loop ----
  // The drag loop of DoDragDrop: the pointer and keyboard are grabbed, and
  // motion, the left button's release and Escape drive the drop targets of
  // this program's windows under the pointer. Other events wait until the
  // loop ends.
  HRESULT RunDragLoop(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    POINT pt{};
    DWORD keys = 0;
    {
      std::lock_guard lock(mu_);
      ::Window root, child;
      int wx, wy;
      unsigned mask = 0;
      XQueryPointer(dpy_, root_, &root, &child, &pt.x, &pt.y, &wx, &wy, &mask);
      keys = KeysOf(mask);
      XGrabPointer(dpy_, root_, False, PointerMotionMask | ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                   GrabModeAsync, None, None, CurrentTime);
      XGrabKeyboard(dpy_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    }
    DragTracker tracker(data, allowed);
    // Over another client's window the drag speaks XDND (files only).
    std::unique_ptr<XdndSource> xdnd;
    if (selection_) xdnd = std::make_unique<XdndSource>(selection_.get(), data, allowed);
    if (xdnd && !xdnd->offers()) xdnd.reset();
    std::vector<XEvent> deferred;
    HRESULT result = DRAGDROP_S_CANCEL;
    bool moved = true;
    for (;;) {
      bool escape = false;
      {
        std::lock_guard lock(mu_);
        while (XPending(dpy_) > 0) {
          XEvent ev;
          XNextEvent(dpy_, &ev);
          if (ev.type == MotionNotify) {
            pt = POINT{ev.xmotion.x_root, ev.xmotion.y_root};
            keys = KeysOf(ev.xmotion.state);
            moved = true;
            break;  // each position is offered to the targets in turn
          } else if (ev.type == ButtonRelease || ev.type == ButtonPress) {
            pt = POINT{ev.xbutton.x_root, ev.xbutton.y_root};
            unsigned bit = ev.xbutton.button == 1 ? Button1Mask : ev.xbutton.button == 3 ? Button3Mask : 0;
            unsigned state = ev.type == ButtonRelease ? (ev.xbutton.state & ~bit) : (ev.xbutton.state | bit);
            keys = KeysOf(state);
            moved = true;
            break;
          } else if (ev.type == KeyPress && XLookupKeysym(&ev.xkey, 0) == XK_Escape) {
            escape = true;
            break;
          } else if (ev.type == GenericEvent) {
            // An extension's event keeps its data in Xlib only until the
            // next event is read: it cannot wait for the loop's end (put
            // back, its data would be gone). XInput 2 pointer input belongs
            // to the drag, as its core events do; device changes are
            // learned now.
            ConsumeDuringDrag(ev);
          } else {
            deferred.push_back(ev);
          }
        }
      }
      // The server went away: no more input can come, and no target can
      // answer. The drag ends as cancelled (the program's targets are left).
      if (connection_->Lost()) {
        tracker.Leave();
        break;
      }
      {
        Lock lock(Sys().mu);
        Sys().cursor = pt;
      }
      HRESULT hr = source->QueryContinueDrag(escape ? TRUE : FALSE, keys);
      if (hr == DRAGDROP_S_CANCEL) {
        tracker.Leave();
        if (xdnd) xdnd->Leave();
        break;
      }
      if (hr == DRAGDROP_S_DROP) {
        bool dropped = xdnd && xdnd->over_target() ? xdnd->Drop(effect) : tracker.Drop(pt, keys, effect);
        if (dropped) result = DRAGDROP_S_DROP;
        break;
      }
      if (moved) {
        int version = 0;
        ::Window over = xdnd ? selection_->AwareWindowAt(pt, &version) : 0;
        bool foreign = over && version >= 3 && !IsOurs(over);
        DWORD feedback;
        if (foreign) {
          tracker.Leave();
          feedback = xdnd->Move(over, version, pt);
        } else {
          if (xdnd) xdnd->Leave();
          feedback = tracker.Move(pt, keys);
        }
        source->GiveFeedback(feedback);
      }
      moved = false;
      std::lock_guard lock(mu_);
      if (XPending(dpy_) == 0 && !connection_->Lost()) {
        pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
        poll(&p, 1, 50);
      }
    }
    std::lock_guard lock(mu_);
    XUngrabPointer(dpy_, CurrentTime);
    XUngrabKeyboard(dpy_, CurrentTime);
    // The events that arrived during the loop go back, in order.
    for (auto it = deferred.rbegin(); it != deferred.rend(); ++it) XPutBackEvent(dpy_, &*it);
    XFlush(dpy_);
    NoteQueuedEvents();
    return result;
  }

  // The server's stacking: the root's children come bottom first.
  bool StackedTopLevelAt(POINT pt, HWND* top) override {
    std::lock_guard lock(mu_);
    *top = nullptr;
    ::Window root_return = 0, parent_return = 0;
    ::Window* kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy_, root_, &root_return, &parent_return, &kids, &count)) return true;
    for (unsigned i = count; i-- > 0;) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy_, kids[i], &a) || a.map_state != IsViewable || a.c_class == InputOnly) continue;
      const int outer_width = a.width + 2 * a.border_width;
      const int outer_height = a.height + 2 * a.border_width;
      if (pt.x < a.x || pt.y < a.y || pt.x >= a.x + outer_width || pt.y >= a.y + outer_height) continue;
      *top = OwnWindowIn(kids[i], 2);
      break;
    }
    if (kids) XFree(kids);
    return true;
  }

  // This program's window that is the X window or lies in it (a window
  // manager's frame) up to `depth` levels down; null for another program's.
  HWND OwnWindowIn(::Window id, int depth) {
    if (auto found = by_id_.find(id); found != by_id_.end()) return found->second;
    if (depth == 0) return nullptr;
    ::Window root_return = 0, parent_return = 0;
    ::Window* kids = nullptr;
    unsigned count = 0;
    HWND own = nullptr;
    if (XQueryTree(dpy_, id, &root_return, &parent_return, &kids, &count)) {
      for (unsigned i = count; i-- > 0 && !own;) own = OwnWindowIn(kids[i], depth - 1);
    }
    if (kids) XFree(kids);
    return own;
  }

  // ---- Event pump and queries ----
  int EventFd() override { return epoll_fd_; }

  void PumpEvents() override {
    RunQueuedFor(CurrentThread());
    if (bus_) TakeDesktopSettings();
    std::vector<std::pair<HWND, std::function<void()>>> work;
    {
      std::lock_guard lock(mu_);
      std::uint64_t drained;
      while (read(wake_fd_, &drained, sizeof drained) > 0) {
      }
      while (XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        bool taken = input_method_->Filter(&ev);
        for (CompositionChange& change : input_method_->TakeChanges())
          work.emplace_back(nullptr, [change = std::move(change)] {
            input::Composition(change.stage, change.text, change.caret);
          });
        if (taken) {
          NoteTakenKey(ev, &work);
          continue;
        }
        Translate(ev, &work);
      }
      // However many display changes arrived, the monitors (and the colour
      // profiles that changed) are read once, after the input read with them.
      if (display_changed_) {
        display_changed_ = false;
        work.emplace_back(nullptr, [] { input::DisplayChanged(); });
      }
      // The server went away: the connection no longer wakes anyone (it
      // would be readable for ever), and the program hears of it once.
      if (connection_->TakeLoss()) {
        epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, ConnectionNumber(dpy_), nullptr);
        work.emplace_back(nullptr, [] { ReportDisplayLost(); });
      }
    }
    for (auto& [hwnd, action] : work) {
      if (!hwnd) {
        action();
        continue;
      }
      DWORD thread;
      {
        Lock lock(Sys().mu);
        Window* w = Find(hwnd);
        if (!w) continue;
        thread = w->thread;
        if (thread != CurrentThread()) {
          std::lock_guard pending_lock(pending_mu_);
          pending_[thread].push_back(std::move(action));
          if (auto q = QueueOf(thread)) Wake(*q);
          continue;
        }
      }
      action();
    }
  }

  void SyncAll() {
    {
      std::lock_guard lock(mu_);
      XSync(dpy_, False);
    }
    PumpEvents();
  }

  bool ConnectionLost() const { return connection_->Lost(); }

  bool InputMethodActive() {
    std::lock_guard lock(mu_);
    return input_method_->Available();
  }

  bool Native(HWND hwnd, NativeWindow* out) {
    std::lock_guard lock(mu_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    out->display = dpy_;
    out->window = it->second.id;
    return true;
  }

  // The client-area child of a top-level window (made and shown on the
  // first ask): a surface on the window itself would cover its frame too.
  bool ClientSurface(HWND hwnd, NativeWindow* out) {
    RECT area;
    {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      if (!w) return false;
      area = ClientArea(*w);
    }
    std::lock_guard lock(mu_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    XWin& xw = it->second;
    if (!xw.client) {
      XSetWindowAttributes a{};
      a.background_pixmap = None;
      a.colormap = xw.colormap;
      a.border_pixel = 0;
      // Uncovered, the surface keeps no pixels of its own: its exposures ask
      // the window for a frame.
      a.event_mask = ExposureMask;
      const unsigned long mask =
          CWBackPixmap | CWBorderPixel | CWEventMask | (xw.colormap ? CWColormap : 0ul);
      xw.client = XCreateWindow(dpy_, xw.id, area.left, area.top, Extent(area.right - area.left),
                                Extent(area.bottom - area.top), 0, xw.depth, InputOutput, xw.visual, mask, &a);
      xw.client_area = area;
      by_client_[xw.client] = hwnd;
    } else {
      PlaceClient(xw, area);
    }
    XMapWindow(dpy_, xw.client);
    XSync(dpy_, False);
    out->display = dpy_;
    out->window = xw.client;
    return true;
  }

 private:
  // ---- Requests, properties and frame buffers ----
  // The MK_* key state of an X modifier and button mask.
  static DWORD KeysOf(unsigned mask) {
    DWORD keys = 0;
    if (mask & Button1Mask) keys |= MK_LBUTTON;
    if (mask & Button2Mask) keys |= MK_MBUTTON;
    if (mask & Button3Mask) keys |= MK_RBUTTON;
    if (mask & ShiftMask) keys |= MK_SHIFT;
    if (mask & ControlMask) keys |= MK_CONTROL;
    if (mask & Mod1Mask) keys |= MK_ALT;
    return keys;
  }

  static unsigned Extent(LONG v) { return static_cast<unsigned>(std::clamp<LONG>(v, 1, 32767)); }

  // The client rectangle of a top-level window in its X window's pixels.
  // Called with the system lock held.
  static RECT ClientArea(const Window& w) {
    const RECT outer = ScreenRect(w);
    const RECT client = ScreenClient(w);
    return RECT{client.left - outer.left, client.top - outer.top, client.right - outer.left,
                client.bottom - outer.top};
  }

  // Keeps the client-area child over the client area. Called with mu_ held.
  void PlaceClient(XWin& xw, const RECT& area) {
    if (!xw.client || SameRect(xw.client_area, area)) return;
    xw.client_area = area;
    XMoveResizeWindow(dpy_, xw.client, area.left, area.top, Extent(area.right - area.left),
                      Extent(area.bottom - area.top));
  }

  // Asks the server to place the window at r and remembers the request, so
  // that its answer is not taken for someone else's change. The rectangle
  // kept is the one sent (sizes as X can have them). Requests nobody answers
  // (a window manager may fold several into one) are bounded.
  void RequestGeometry(XWin& xw, const RECT& r) {
    constexpr std::size_t kMostInFlight = 64;
    unsigned width = Extent(r.right - r.left), height = Extent(r.bottom - r.top);
    XMoveResizeWindow(dpy_, xw.id, r.left, r.top, width, height);
    GeometryRequest sent{.serial = NextRequest(dpy_) - 1,
                         .rect = RECT{r.left, r.top, r.left + static_cast<LONG>(width),
                                      r.top + static_cast<LONG>(height)}};
    if (xw.in_flight.size() == kMostInFlight) xw.in_flight.pop_front();
    xw.in_flight.push_back(sent);
  }

  // An extension's event read during the drag loop: device changes update
  // the pointer's state, pointer input the drag has consumed goes.
  void ConsumeDuringDrag(XEvent& ev) {
    if (ev.xcookie.extension != xi_opcode_ || !XGetEventData(dpy_, &ev.xcookie)) return;
    std::vector<std::pair<HWND, std::function<void()>>> consumed;
    if (!IsPinch(ev.xcookie.evtype))
      pointer_->Translate(&ev, [this](unsigned long id) { return Owner(id) != nullptr; }, &consumed);
    XFreeEventData(dpy_, &ev.xcookie);
  }

  // Events Xlib has already read (while waiting for a reply) would not wake a
  // poll on the connection: the wake descriptor stands in for them.
  void NoteQueuedEvents() {
    if (XQLength(dpy_) > 0) WakePump();
  }

  // Makes the event descriptor readable, so that a waiting thread pumps.
  void WakePump() {
    std::uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof one) < 0) {
      // The counter is full: a wake-up is already pending.
    }
  }

  // What the settings portal said since the last pump, given to the window
  // system (which tells the windows when their appearance changes).
  // Contrast 1 is high contrast, 0 none (other values are not the portal's
  // and leave it as it was); a light colour scheme picks black on white.
  void TakeDesktopSettings() {
    const dbus::AppearanceReading reading = bus_->TakeAppearance();
    if (reading.Empty()) return;
    DesktopPreferences preferences;
    if (reading.contrast && *reading.contrast <= 1) preferences.high_contrast = *reading.contrast == 1;
    if (reading.color_scheme)
      preferences.scheme = *reading.color_scheme == 2 ? ContrastScheme::BlackOnWhite : ContrastScheme::WhiteOnBlack;
    preferences.client_area_animation = reading.enable_animations;
    ReportDesktopPreferences(preferences);
  }

  void RunQueuedFor(DWORD thread) {
    std::vector<std::function<void()>> mine;
    {
      std::lock_guard lock(pending_mu_);
      auto it = pending_.find(thread);
      if (it == pending_.end()) return;
      mine = std::move(it->second);
      pending_.erase(it);
    }
    for (auto& action : mine) action();
  }

  void SetTitle(::Window id, const std::wstring& text) {
    std::string utf8 = vx::Utf16ToUtf8(text);
    XChangeProperty(dpy_, id, net_wm_name_, utf8_string_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XStoreName(dpy_, id, utf8.c_str());
  }

  // _NET_WM_ICON: for each icon with pixels, its width and height and then
  // its pixels as straight (not premultiplied) ARGB, one CARDINAL each; the
  // property goes when neither icon has pixels (standard icons have none).
  void SetIcons(::Window id, HICON big, HICON small) {
    std::vector<unsigned long> data;
    for (HICON icon : {big, small}) {
      IconPixels info;
      std::vector<std::uint8_t> bgra;
      if (!icon || (icon == small && small == big) || !CopyIconPixels(icon, &info, &bgra)) continue;
      std::size_t count = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
      if (info.width <= 0 || info.height <= 0 || bgra.size() < count * 4) continue;
      data.push_back(static_cast<unsigned long>(info.width));
      data.push_back(static_cast<unsigned long>(info.height));
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &bgra[i * 4];
        unsigned a = p[3];
        auto straight = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
        data.push_back((static_cast<unsigned long>(a) << 24) | (straight(p[2]) << 16) | (straight(p[1]) << 8) |
                       straight(p[0]));
      }
    }
    if (data.empty()) {
      XDeleteProperty(dpy_, id, net_wm_icon_);
      return;
    }
    // Format 32 properties travel as longs on the client side.
    XChangeProperty(dpy_, id, net_wm_icon_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  }

  // Decorations follow the style: a caption or sizing frame asks for the
  // window manager's frame, anything else for none; so does a window that
  // draws its own caption (its client area starts at its top edge).
  void SetDecorations(::Window id, DWORD style, bool client_at_top) {
    const bool framed = (style & (WS_CAPTION | WS_THICKFRAME)) && !client_at_top;
    long hints[5] = {2 /* decorations given */, 0, framed ? 1 : 0, 0, 0};
    XChangeProperty(dpy_, id, motif_hints_, motif_hints_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
  }

  // Asks for the window-manager states (kState* bits): on an unmapped window
  // the property says them all, on a mapped one a message to the root window
  // asks for each change (a window manager acts on it; without one nothing
  // happens and the geometry stands).
  void SetStates(XWin& xw, unsigned states) {
    if (xw.override_redirect) return;
    if (!xw.mapped) {
      std::vector<Atom> atoms;
      if (states & kStateAbove) atoms.push_back(net_wm_state_above_);
      if (states & kStateFullscreen) atoms.push_back(net_wm_state_fullscreen_);
      if (states & kStateMaximized) {
        atoms.push_back(net_wm_state_maximized_vert_);
        atoms.push_back(net_wm_state_maximized_horz_);
      }
      XChangeProperty(dpy_, xw.id, net_wm_state_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
      xw.states = states;
      return;
    }
    const std::pair<unsigned, std::pair<Atom, Atom>> kinds[] = {
        {kStateAbove, {net_wm_state_above_, None}},
        {kStateFullscreen, {net_wm_state_fullscreen_, None}},
        {kStateMaximized, {net_wm_state_maximized_vert_, net_wm_state_maximized_horz_}}};
    for (const auto& [bit, atoms] : kinds) {
      if ((xw.states & bit) == (states & bit)) continue;
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = xw.id;
      ev.xclient.message_type = net_wm_state_;
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = (states & bit) ? 1 : 0;
      ev.xclient.data.l[1] = static_cast<long>(atoms.first);
      ev.xclient.data.l[2] = static_cast<long>(atoms.second);
      ev.xclient.data.l[3] = 1;
      XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
      if (bit == kStateMaximized) xw.maximize_asked = true;
    }
    xw.states = states;
  }

  // The states the window manager gives a window (kState* bits), read from
  // its _NET_WM_STATE (at most 32 atoms are looked at).
  unsigned StatesOf(::Window id) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned states = 0, maximized = 0;
    if (XGetWindowProperty(dpy_, id, net_wm_state_, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_ATOM && format == 32 && data) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        if (atoms[i] == net_wm_state_above_) states |= kStateAbove;
        if (atoms[i] == net_wm_state_fullscreen_) states |= kStateFullscreen;
        if (atoms[i] == net_wm_state_maximized_vert_) maximized |= 1;
        if (atoms[i] == net_wm_state_maximized_horz_) maximized |= 2;
      }
    }
    if (data) XFree(data);
    return maximized == 3 ? states | kStateMaximized : states;
  }

  // The primary monitor's work area from the window manager (_NET_WORKAREA),
  // bounded to the monitor; the whole monitor when there is none.
  void ApplyWorkArea(MonitorDesc* m) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, root_, net_workarea_, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && items >= 4 && data) {
      const long* v = reinterpret_cast<const long*>(data);
      RECT work{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                static_cast<LONG>(v[1] + v[3])};
      RECT clipped{std::max(work.left, m->rect.left), std::max(work.top, m->rect.top),
                   std::min(work.right, m->rect.right), std::min(work.bottom, m->rect.bottom)};
      if (clipped.left < clipped.right && clipped.top < clipped.bottom) m->work = clipped;
    }
    if (data) XFree(data);
  }

  void FreeImage(Image& img) {
    if (!img.image) return;
    if (img.shared) {
      XShmDetach(dpy_, &img.shm);
      XDestroyImage(img.image);
      shmdt(img.shm.shmaddr);
    } else {
      XDestroyImage(img.image);  // frees the pixel buffer too
    }
    img = Image{};
  }

  // Puts the kept image of the window's last frame again, when there is one.
  // Called with mu_ held.
  void PutKeptFrame(HWND hwnd) {
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || it->second.frame.image == nullptr || !it->second.gc) return;
    XWin& xw = it->second;
    XImage* image = xw.frame.image;
    const auto w = static_cast<unsigned>(image->width);
    const auto h = static_cast<unsigned>(image->height);
    if (xw.frame.shared)
      XShmPutImage(dpy_, xw.id, xw.gc, image, 0, 0, xw.frame_offset.x, xw.frame_offset.y, w, h, False);
    else
      XPutImage(dpy_, xw.id, xw.gc, image, 0, 0, xw.frame_offset.x, xw.frame_offset.y, w, h);
  }

  // Clears the X window outside the frame's rectangle at offset.
  void ClearAroundFrame(const XWin& xw, POINT offset, int width, int height) {
    ::Window root;
    int x = 0, y = 0;
    unsigned window_width = 0, window_height = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy_, xw.id, &root, &x, &y, &window_width, &window_height, &border, &depth)) return;
    const int ww = static_cast<int>(window_width);
    const int wh = static_cast<int>(window_height);
    const int right = offset.x + width;
    const int bottom = offset.y + height;
    auto clear = [&](int left, int top, int r, int b) {
      if (r > left && b > top)
        XClearArea(dpy_, xw.id, left, top, static_cast<unsigned>(r - left), static_cast<unsigned>(b - top), False);
    };
    clear(0, 0, ww, offset.y);                     // above
    clear(0, bottom, ww, wh);                      // below
    clear(0, offset.y, offset.x, bottom);          // left
    clear(right, offset.y, ww, bottom);            // right
  }

  bool EnsureImage(XWin& xw, int width, int height) {
    Image& img = xw.frame;
    Visual* visual = xw.visual;
    int depth = xw.depth;
    if (img.image && img.image->width == width && img.image->height == height) return true;
    FreeImage(img);
    if (shm_) {
      XImage* image = XShmCreateImage(dpy_, visual, depth, ZPixmap, nullptr, &img.shm, width, height);
      if (image) {
        std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
        img.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void* addr = img.shm.shmid >= 0 ? shmat(img.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (addr != reinterpret_cast<void*>(-1)) {
          img.shm.shmaddr = image->data = static_cast<char*>(addr);
          img.shm.readOnly = False;
          unsigned long errors = g_error_count.load();
          XShmAttach(dpy_, &img.shm);
          XSync(dpy_, False);
          shmctl(img.shm.shmid, IPC_RMID, nullptr);
          if (g_error_count.load() == errors) {
            img.image = image;
            img.shared = true;
            return true;
          }
          // The server cannot reach our memory (a remote display): put plainly.
          shm_ = false;
          shmdt(addr);
        } else if (img.shm.shmid >= 0) {
          shmctl(img.shm.shmid, IPC_RMID, nullptr);
        }
        image->data = nullptr;
        XDestroyImage(image);
      }
    }
    std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    char* pixels = static_cast<char*>(std::malloc(bytes));
    if (!pixels) return false;
    img.image = XCreateImage(dpy_, visual, depth, ZPixmap, 0, pixels, width, height, 32, width * 4);
    if (!img.image) {
      std::free(pixels);
      return false;
    }
    img.shared = false;
    return true;
  }

  bool FocusIsOurs() {
    std::lock_guard lock(mu_);
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy_, &focus, &revert);
    NoteQueuedEvents();
    return by_id_.count(focus) != 0;
  }

  // ---- Translating events ----
  // Whether an XInput 2 event type is a stage of a touchpad pinch.
  static bool IsPinch(int evtype) {
    return evtype == XI_GesturePinchBegin || evtype == XI_GesturePinchUpdate || evtype == XI_GesturePinchEnd;
  }

  // A pinch's scale (relative to its start) as a finger distance the
  // gesture messages carry.
  static ULONGLONG PinchDistance(double scale) {
    constexpr double kBase = 10000.0;
    return static_cast<ULONGLONG>(std::llround(std::clamp(scale, 0.001, 1000.0) * kBase));
  }

  void TranslatePinch(XGenericEventCookie& cookie, std::vector<std::pair<HWND, std::function<void()>>>* work) {
    const auto* pinch = static_cast<const XIGesturePinchEvent*>(cookie.data);
    if (!Owner(pinch->event)) return;
    POINT centre{static_cast<LONG>(std::lround(pinch->root_x)), static_cast<LONG>(std::lround(pinch->root_y))};
    ULONGLONG distance = PinchDistance(pinch->scale);
    input::PinchStage stage = cookie.evtype == XI_GesturePinchBegin    ? input::PinchStage::Begin
                              : cookie.evtype == XI_GesturePinchUpdate ? input::PinchStage::Update
                                                                       : input::PinchStage::End;
    work->emplace_back(nullptr, [centre, stage, distance] { input::PinchPhase(centre, stage, distance); });
  }

  // The window manager maximized or restored the window (a user asked it):
  // the window's state follows (before any geometry that comes with it), read
  // from _NET_WM_STATE as it is now. Until the window manager has done what
  // the program asked, the property does not speak for the window's state.
  // Called with mu_ held.
  void FollowManagersState(HWND hwnd, XWin& xw, std::vector<std::pair<HWND, std::function<void()>>>* work) {
    if (!xw.mapped || xw.override_redirect) return;
    const unsigned states = StatesOf(xw.id);
    const bool as_asked = (states & kStateMaximized) == (xw.states & kStateMaximized);
    if (as_asked || xw.maximize_asked) {
      if (as_asked) xw.maximize_asked = false;
      return;
    }
    // The states the window asks for change with the window's own, on its
    // thread: work queued before this (a geometry of the old state) still
    // asks for the old one.
    const bool maximized = (states & kStateMaximized) != 0;
    work->emplace_back(hwnd, [this, hwnd, maximized] {
      SetMaximizedByDisplay(hwnd, maximized);
      std::lock_guard lock(mu_);
      auto now = windows_.find(hwnd);
      if (now == windows_.end()) return;
      now->second.states = (now->second.states & ~kStateMaximized) | (maximized ? kStateMaximized : 0u);
    });
  }

  // A change of the property that holds the colour profile of one of the (at
  // most 16) monitors: the profile is read again when the server changed it
  // after the last read (an event it made before handling that read tells a
  // change the read already saw). False for any other property. Called with
  // mu_ held.
  bool NoteColorProfileChange(const XPropertyEvent& ev) {
    auto at = std::find(icc_profile_atoms_.begin(), icc_profile_atoms_.end(), ev.atom);
    if (at == icc_profile_atoms_.end()) return false;
    KnownProfile& known = profiles_[static_cast<std::size_t>(at - icc_profile_atoms_.begin())];
    if (ev.serial >= known.read_serial) known.current = false;
    return true;
  }

  bool IsOurs(::Window id) {
    std::lock_guard lock(mu_);
    return by_id_.count(id) != 0;
  }

  // A key the input method took (its press filtered): the window layer sees
  // VK_PROCESSKEY, as for any key an input method uses, and so does the
  // key's release.
  void NoteTakenKey(const XEvent& ev, std::vector<std::pair<HWND, std::function<void()>>>* work) {
    if (ev.type != KeyPress || ev.xkey.keycode == 0 || !Owner(ev.xkey.window)) return;
    taken_keys_.insert(ev.xkey.keycode);
    work->emplace_back(nullptr, [] { input::Key(VK_PROCESSKEY, input::Press::Down); });
  }

  // Keys with the characters the display's layout and input method give
  // them; a press without a key code carries text the input method committed.
  // The key as the server gives it: the symbol the key and the modifiers
  // choose (as toolkits report keys: the keypad's Enter is KP_Enter, the
  // keypad's digits follow Num Lock), the key code and the modifier state.
  DisplayKey DisplayKeyOf(const XKeyEvent& key) {
    DisplayKey out;
    out.keycode = key.keycode;
    out.modifiers = key.state;
    KeySym sym = NoSymbol;
    unsigned int consumed = 0;
    if (!XkbLookupKeySym(dpy_, static_cast<KeyCode>(key.keycode), key.state, &consumed, &sym) || sym == NoSymbol)
      sym = XLookupKeysym(const_cast<XKeyEvent*>(&key), 0);
    out.keysym = static_cast<UINT>(sym);
    return out;
  }

  void TranslateKey(XEvent& ev, std::vector<std::pair<HWND, std::function<void()>>>* work) {
    // AltGr (the third level of a layout) is Ctrl+Alt to the window layer, as
    // the right Alt key of such layouts is: a left Ctrl goes down first and
    // up last, so its characters come as WM_CHAR, not as system characters.
    if (ev.xkey.keycode && XLookupKeysym(&ev.xkey, 0) == XK_ISO_Level3_Shift) {
      input::Press press = ev.type == KeyPress ? input::Press::Down : input::Press::Up;
      DisplayKey display = DisplayKeyOf(ev.xkey);
      work->emplace_back(nullptr, [press, display] {
        if (press == input::Press::Down) input::Key(VK_LCONTROL, press);
        input::Key(VK_RMENU, press, &display);
        if (press == input::Press::Up) input::Key(VK_LCONTROL, press);
      });
      return;
    }
    if (ev.type == KeyRelease) {
      int vk = taken_keys_.erase(ev.xkey.keycode) ? VK_PROCESSKEY : VirtualKeyFor(XLookupKeysym(&ev.xkey, 0));
      DisplayKey display = DisplayKeyOf(ev.xkey);
      if (vk) work->emplace_back(nullptr, [vk, display] { input::Key(vk, input::Press::Up, &display); });
      return;
    }
    // An input method that works on its own (a server) hands back the keys
    // it did not use as presses of their own: the taken key ends there.
    if (ev.xkey.keycode && taken_keys_.erase(ev.xkey.keycode))
      work->emplace_back(nullptr, [] { input::Key(VK_PROCESSKEY, input::Press::Up); });
    int vk = ev.xkey.keycode ? VirtualKeyFor(XLookupKeysym(&ev.xkey, 0)) : 0;
    std::wstring text = input_method_->Lookup(&ev);
    if (vk) {
      DisplayKey display = DisplayKeyOf(ev.xkey);
      work->emplace_back(nullptr,
                         [vk, text, display] { input::KeyWithText(vk, input::Press::Down, text, &display); });
    }
    else if (!text.empty())
      work->emplace_back(nullptr, [text] { input::Characters(text); });
  }

  HWND Owner(::Window id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
  }

  // Turns one X event into work for after the lock: a null window marks work
  // any thread may do (input-sink calls), else it runs on the window's thread.
  void Translate(XEvent& ev, std::vector<std::pair<HWND, std::function<void()>>>* work) {
    // Display changes are merged: the pump refreshes the monitors once for
    // all those it read.
    if (randr_ && ev.type == randr_event_ + RRScreenChangeNotify) {
      XRRUpdateConfiguration(&ev);
      display_changed_ = true;
      return;
    }
    if (ev.type == PropertyNotify && ev.xproperty.window == root_) {
      if (NoteColorProfileChange(ev.xproperty) || ev.xproperty.atom == resource_manager_ ||
          ev.xproperty.atom == net_workarea_)
        display_changed_ = true;
      return;
    }
    if (ev.type == GenericEvent && ev.xcookie.extension == xi_opcode_) {
      if (XGetEventData(dpy_, &ev.xcookie)) {
        if (pinch_ && IsPinch(ev.xcookie.evtype))
          TranslatePinch(ev.xcookie, work);
        else
          pointer_->Translate(&ev, [this](unsigned long id) { return Owner(id) != nullptr; }, work);
        XFreeEventData(dpy_, &ev.xcookie);
      }
      return;
    }
    HWND hwnd = Owner(ev.xany.window);
    if (!hwnd) {
      // A GPU surface over a client area, uncovered: the window draws a frame.
      const auto client = by_client_.find(ev.xany.window);
      if (ev.type == Expose && ev.xexpose.count == 0 && client != by_client_.end()) {
        const HWND owner = client->second;
        work->emplace_back(owner, [owner] { InvalidateRect(owner, nullptr, FALSE); });
      }
      return;
    }
    switch (ev.type) {
      case MotionNotify: {
        POINT p{ev.xmotion.x_root, ev.xmotion.y_root};
        work->emplace_back(nullptr, [p] { input::MouseMove(p, IMDT_MOUSE); });
        break;
      }
      case LeaveNotify: {
        // The pointer left for a place outside the window (not one of its
        // children): where it is now ends mouse-leave tracking.
        if (ev.xcrossing.mode != NotifyNormal || ev.xcrossing.detail == NotifyInferior) break;
        POINT p{ev.xcrossing.x_root, ev.xcrossing.y_root};
        work->emplace_back(nullptr, [p] { input::MouseMove(p, IMDT_MOUSE); });
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        POINT p{ev.xbutton.x_root, ev.xbutton.y_root};
        input::Press press = ev.type == ButtonPress ? input::Press::Down : input::Press::Up;
        unsigned button = ev.xbutton.button;
        work->emplace_back(nullptr, [p, press, button] { PointerButton(p, button, press, IMDT_MOUSE); });
        break;
      }
      case KeyPress:
      case KeyRelease:
        TranslateKey(ev, work);
        break;
      case Expose:
        // The image holds the last frame whole (a frame that changed only a
        // part copies only that part into it): it restores the exposed
        // pixels, and the program repaints as well.
        PutKeptFrame(hwnd);
        if (ev.xexpose.count == 0)
          work->emplace_back(hwnd, [hwnd] { InvalidateRect(hwnd, nullptr, FALSE); });
        break;
      case PropertyNotify: {
        auto it = windows_.find(hwnd);
        if (ev.xproperty.atom != net_wm_state_ || it == windows_.end()) break;
        FollowManagersState(hwnd, it->second, work);
        break;
      }
      case ReparentNotify: {
        auto it = windows_.find(hwnd);
        if (it != windows_.end() && ev.xreparent.window == it->second.id) it->second.parent = ev.xreparent.parent;
        break;
      }
      case ConfigureNotify: {
        auto it = windows_.find(hwnd);
        if (it == windows_.end() || ev.xconfigure.window != it->second.id) break;
        XWin& xw = it->second;
        // A real event places the window in its parent: on the root that is
        // the screen position the event was made for; in a window manager's
        // frame it is asked of the server. A synthetic one (from a window
        // manager) gives the screen position itself.
        int x = ev.xconfigure.x, y = ev.xconfigure.y;
        if (!ev.xconfigure.send_event && xw.parent != root_) {
          ::Window child;
          XTranslateCoordinates(dpy_, ev.xconfigure.window, root_, 0, 0, &x, &y, &child);
        }
        RECT r{x, y, x + ev.xconfigure.width, y + ev.xconfigure.height};
        if (Classify(&xw.in_flight, r, ev.xconfigure.serial) != Configured::Foreign || SameRect(xw.requested, r))
          break;
        // Moved or sized by someone else (a window manager, a user): the
        // window follows, with the state the window manager gave it by then
        // (it may tell its maximize after the new geometry).
        FollowManagersState(hwnd, xw, work);
        xw.requested = r;
        work->emplace_back(hwnd, [this, hwnd, r] {
          // A later change read in the same pump replaces this one: applied
          // first, it would be taken for the program's own and asked of the
          // server again.
          {
            std::lock_guard lock(mu_);
            auto now = windows_.find(hwnd);
            if (now == windows_.end() || !SameRect(now->second.requested, r)) return;
          }
          SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        });
        break;
      }
      // Another application taking the keyboard focus deactivates this
      // one; the focus coming back to one of its windows activates it again.
      // Focus moving between this program's windows changes nothing.
      case FocusOut:
        if ((ev.xfocus.mode == NotifyNormal || ev.xfocus.mode == NotifyWhileGrabbed) &&
            ev.xfocus.detail != NotifyInferior && ev.xfocus.detail != NotifyPointer)
          work->emplace_back(nullptr, [this] {
            if (!FocusIsOurs()) input::ApplicationActivation(false);
          });
        break;
      case FocusIn:
        if (ev.xfocus.mode == NotifyNormal && ev.xfocus.detail != NotifyInferior && ev.xfocus.detail != NotifyPointer)
          work->emplace_back(nullptr, [this] {
            if (FocusIsOurs()) input::ApplicationActivation(true);
          });
        break;
      case ClientMessage:
        if (dnd_target_ && ev.xclient.format == 32 && dnd_target_->Handles(ev.xclient.message_type)) {
          // Another client's drag over the window.
          unsigned long id = ev.xclient.window, type = ev.xclient.message_type;
          long data[5];
          std::copy(ev.xclient.data.l, ev.xclient.data.l + 5, data);
          work->emplace_back(nullptr, [this, id, type, data] { dnd_target_->Handle(id, type, data); });
          break;
        }
        if (ev.xclient.message_type == wm_protocols_ && ev.xclient.format == 32 &&
            static_cast<Atom>(ev.xclient.data.l[0]) == wm_delete_)
          work->emplace_back(nullptr, [hwnd] { input::CloseRequest(hwnd); });
        break;
      default:
        break;
    }
  }

  std::mutex mu_;
  Display* dpy_;
  Options options_;
  int screen_ = 0;
  ::Window root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  bool shm_ = false;
  bool randr_ = false;
  int randr_event_ = 0;
  int wake_fd_ = -1;
  int epoll_fd_ = -1;
  Atom net_wm_icon_ = None;
  Atom wm_protocols_, wm_delete_, net_wm_name_, utf8_string_, motif_hints_, net_wm_state_,
      net_wm_state_fullscreen_, net_wm_state_above_, net_wm_state_maximized_vert_, net_wm_state_maximized_horz_,
      gtk_theme_variant_, net_workarea_, resource_manager_;
  std::array<Atom, 16> icc_profile_atoms_{};  // _ICC_PROFILE, _ICC_PROFILE_1 ... of the monitors
  // The colour profile of each monitor as last read, and the serial of that
  // read; not current once the property changed after it.
  struct KnownProfile {
    bool current = false;
    unsigned long read_serial = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::array<KnownProfile, 16> profiles_{};
  bool display_changed_ = false;  // the pump read a change of the monitors, the DPI or the work area
  std::unique_ptr<SelectionClient> selection_;
  std::unique_ptr<XdndTarget> dnd_target_;
  std::unordered_map<HWND, XWin> windows_;
  std::unordered_map<::Window, HWND> by_id_;
  std::unordered_map<::Window, HWND> by_client_;  // the GPU surfaces over client areas
  std::mutex pending_mu_;
  std::map<DWORD, std::vector<std::function<void()>>> pending_;
  std::map<unsigned, Cursor> cursors_;  // standard cursors, by IDC_* id (0: the arrow)
  std::map<HCURSOR, Cursor> image_cursors_;  // cursors made from pixels, by handle
  Cursor blank_cursor_ = None;
  int xi_opcode_ = 0;
  bool pinch_ = false;  // the server has XInput 2.4 gestures
  Cursor shown_cursor_ = None;
  std::unique_ptr<InputMethod> input_method_;
  std::unique_ptr<PointerInput> pointer_;
  std::unique_ptr<ConnectionWatch> connection_;
  std::set<unsigned> taken_keys_;  // keys whose press the input method took
  std::unique_ptr<dbus::DesktopBus> bus_;  // null without a session bus
  std::string launcher_uri_ = dbus::LauncherEntryUri();
  // WM_CLASS of every window: the desktop file's name without ".desktop".
  std::string window_class_ = dbus::DesktopFileId(launcher_uri_);
};

// ---- The cursor and the entry points ----

// Standard cursors come from the cursor theme, or the X cursor font when no
// theme has them; cursors made from pixels become image cursors (made once
// per handle on the process's connection, so a handle cached by the toolkit
// keeps working); a null cursor is blank.
void X11Backend::CursorChanged(HCURSOR cursor) {
  IconPixels described;
  std::vector<std::uint8_t> bgra;
  bool image = cursor && CopyIconPixels(cursor, &described, &bgra);
  int standard = 0;
  if (!image && cursor && DescribeIcon(cursor, &described)) standard = described.standard_id;
  std::lock_guard lock(mu_);
  Cursor x = None;
  if (!cursor) {
    if (blank_cursor_ == None) blank_cursor_ = LoadBlankCursor(dpy_);
    x = blank_cursor_;
  } else if (image) {
    Cursor& made = image_cursors_[cursor];
    if (made == None) made = LoadImageCursor(dpy_, described, bgra);
    x = made;
  }
  if (x == None) {
    Cursor& standard_cursor = cursors_[static_cast<unsigned>(standard)];
    if (!standard_cursor) standard_cursor = LoadStandardCursor(dpy_, standard);
    x = standard_cursor;
  }
  shown_cursor_ = x;
  for (auto& [hwnd, w] : windows_) XDefineCursor(dpy_, w.id, x);
  XFlush(dpy_);
}

X11Backend* Current() { return dynamic_cast<X11Backend*>(&CurrentBackend()); }

}  // namespace

InstallOutcome InstallOrSayWhy(const Options& options) {
  static std::once_flag threads_once;
  std::call_once(threads_once, [] { XInitThreads(); });
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return {.refusal = DisplayRefusal::NoDisplay};
  XSetErrorHandler(OnXError);
  int screen = DefaultScreen(dpy);
  Visual* visual = DefaultVisual(dpy, screen);
  const InstallOutcome outcome{.depth = DefaultDepth(dpy, screen)};
  // Frames are BGRA bytes: the screen must take 32-bit little-endian pixels
  // with red, green and blue in the usual places.
  DisplayRefusal refusal = DisplayRefusal::Taken;
  if (outcome.depth != 24 && outcome.depth != 32) {
    refusal = DisplayRefusal::ColourDepth;
  } else if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF ||
             ImageByteOrder(dpy) != LSBFirst) {
    refusal = DisplayRefusal::PixelLayout;
  }
  if (refusal != DisplayRefusal::Taken) {
    XCloseDisplay(dpy);
    return {.refusal = refusal, .depth = outcome.depth};
  }
  InstallBackend(std::make_unique<X11Backend>(dpy, options));
  return outcome;
}

bool Install(const Options& options) { return InstallOrSayWhy(options).refusal == DisplayRefusal::Taken; }

bool NativeHandles(HWND hwnd, NativeWindow* out) {
  X11Backend* b = Current();
  return b && out && b->Native(hwnd, out);
}

bool ClientSurfaceHandles(HWND hwnd, NativeWindow* out) {
  X11Backend* b = Current();
  return b && out && b->ClientSurface(hwnd, out);
}

void Sync() {
  if (X11Backend* b = Current()) b->SyncAll();
}

bool ConnectionLost() {
  X11Backend* b = Current();
  return b && b->ConnectionLost();
}

bool InputMethodActive() {
  X11Backend* b = Current();
  return b && b->InputMethodActive();
}

unsigned long ErrorCount() { return g_error_count.load(); }
int LastErrorCode() { return g_last_error.load(); }
unsigned long ColorProfileReads() { return g_profile_reads.load(); }

}  // namespace win32::x11
