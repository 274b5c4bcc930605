// Pointer input through XInput 2: buttons, motion, device kinds and smooth
// scrolling.
#include "platform/win32/x11/x11_xi2.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

// The X headers come last: their macros (None, Bool, Status ...) would
// otherwise rename words in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace win32::x11 {

// Turns XInput 2 pointer events into input-sink calls. PointerInput selects the events on windows;
// Translate takes one event at a time, gets the source device's kind and scroll axes through
// Learn, and queues the sink calls on the caller's work list instead of making them itself. Motion
// runs its scroll valuators through ScrollTracker, which keeps a baseline and a remainder per
// axis, while buttons end in PointerButton. What Learn finds is cached in State and dropped when
// the server reports a device change, so the device's next event reads it again.
void PointerButton(POINT screen, unsigned button, input::Press press, INPUT_MESSAGE_DEVICE_TYPE device) {
  input::MouseMove(screen, device);
  switch (button) {
    case 1: input::MouseButton(input::Button::Left, press); break;
    case 2: input::MouseButton(input::Button::Middle, press); break;
    case 3: input::MouseButton(input::Button::Right, press); break;
    case 8: input::MouseButton(input::Button::X1, press); break;
    case 9: input::MouseButton(input::Button::X2, press); break;
    case 4: case 5: case 6: case 7:
      // X sends a press and a release for each wheel notch, so acting on both would scroll twice
      // as far.
      if (press == input::Press::Down)
        input::MouseWheel(button == 4 || button == 7 ? 120 : -120,
                          button <= 5 ? input::WheelAxis::Vertical : input::WheelAxis::Horizontal, device);
      break;
    default: break;
  }
}

// Replaces the device's axes. The new entries start without a baseline, so the first position fed
// to each gives no step. An empty list leaves the device known but without axes, and HasAxes then
// says false.
void ScrollTracker::SetAxes(int device, const std::vector<ScrollAxis>& axes) {
  std::vector<Axis>& mine = devices_[device];
  mine.clear();
  // Feed divides by the increment, so a zero or non-finite one must not get in.
  for (const ScrollAxis& a : axes)
    if (std::isfinite(a.increment) && a.increment != 0) mine.push_back(Axis{a});
}

bool ScrollTracker::HasAxes(int device) const {
  auto it = devices_.find(device);
  return it != devices_.end() && !it->second.empty();
}

// Keeps the axes but drops baseline and remainder; otherwise the distance scrolled over another
// window would arrive as one jump.
void ScrollTracker::Forget(int device) {
  auto it = devices_.find(device);
  if (it == devices_.end()) return;
  for (Axis& a : it->second) {
    a.known = false;
    a.carried = 0;
  }
}

// Example for a vertical axis with increment 15: going from 100 to 107.5 is half a notch, so 60
// units, sent as -60 because X counts down as positive. A move of 0.1 is only about -0.8 units:
// nothing is sent, and a second such move makes about -1.6, sending -1 and carrying -0.6.
std::vector<WheelStep> ScrollTracker::Feed(int device, int valuator, double position) {
  std::vector<WheelStep> out;
  auto it = devices_.find(device);
  // A NaN or infinite position stored as the baseline would spoil the differences that follow.
  if (it == devices_.end() || !std::isfinite(position)) return out;
  for (Axis& a : it->second) {
    if (a.desc.valuator != valuator) continue;
    if (!a.known) {
      a.known = true;
      a.last = position;
      a.carried = 0;
      continue;
    }
    // X counts down and right as positive; the window layer counts up
    // (away from the user) and right as positive.
    double notches = (position - a.last) / a.desc.increment;
    a.last = position;
    double units = notches * 120.0 * (a.desc.axis == input::WheelAxis::Vertical ? -1.0 : 1.0) + a.carried;
    // The bound also keeps the cast to int in range. Movement beyond it is dropped, not carried: a
    // clamped value is whole, so its remainder is 0.
    units = std::clamp(units, -static_cast<double>(kMaxWheelStep), static_cast<double>(kMaxWheelStep));
    // Truncation goes towards zero, so the remainder keeps the sign of the movement.
    double whole = std::trunc(units);
    a.carried = units - whole;
    if (whole != 0) out.push_back(WheelStep{a.desc.axis, static_cast<int>(whole)});
  }
  return out;
}

// The strongest evidence wins: direct touch, then a driver property, then the name. Only A to Z
// are lowered, whatever the locale, so "My TouchPad" matches "touchpad".
INPUT_MESSAGE_DEVICE_TYPE ClassifyPointer(std::string_view name, TouchpadProperty property, DirectTouch touch) {
  if (touch == DirectTouch::Yes) return IMDT_TOUCH;
  if (property == TouchpadProperty::Yes) return IMDT_TOUCHPAD;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (std::string_view word : {"touchpad", "trackpad", "clickpad", "synaptics"})
    if (lower.find(word) != std::string::npos) return IMDT_TOUCHPAD;
  return IMDT_MOUSE;
}

struct PointerInput::State {
  Display* dpy = nullptr;
  int opcode = 0;
  bool xi21 = false;    // the server has smooth scrolling
  bool always = false;  // pointer events through XInput 2 even without a smooth device
  bool smooth = false;  // pointer events come through XInput 2 now
  bool pinch = false;
  // Kept even while not smooth, so that a later switch can reselect them.
  std::set<unsigned long> windows;
  ScrollTracker scroll;
  // An entry also means the scroll axes were handed to the tracker; erasing it makes Learn read
  // both again.
  std::map<int, INPUT_MESSAGE_DEVICE_TYPE> kinds;  // by source device
  Atom tapping = None, synaptics = None;

  // What kind a source device is, and its scroll axes (read once, again
  // after the device changes).
  INPUT_MESSAGE_DEVICE_TYPE Learn(int device) {
    // Asking the server costs a round trip, too much for each motion event.
    auto known = kinds.find(device);
    if (known != kinds.end()) return known->second;
    INPUT_MESSAGE_DEVICE_TYPE kind = IMDT_MOUSE;
    std::vector<ScrollAxis> axes;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(dpy, device, &count);
    if (info && count > 0) {
      DirectTouch touch = DirectTouch::No;
      for (int c = 0; c < info->num_classes; ++c) {
        const XIAnyClassInfo* any = info->classes[c];
        if (any->type == XIScrollClass) {
          const auto* s = reinterpret_cast<const XIScrollClassInfo*>(any);
          axes.push_back(ScrollAxis{s->number,
                                    s->scroll_type == XIScrollTypeHorizontal ? input::WheelAxis::Horizontal
                                                                             : input::WheelAxis::Vertical,
                                    s->increment});
        } else if (any->type == XITouchClass &&
                   reinterpret_cast<const XITouchClassInfo*>(any)->mode == XIDirectTouch) {
          touch = DirectTouch::Yes;
        }
      }
      int props = 0;
      // The presence of either property is enough; its value is not read. An atom that stayed None
      // matches nothing.
      Atom* list = XIListProperties(dpy, device, &props);
      TouchpadProperty property = TouchpadProperty::No;
      for (int i = 0; list && i < props; ++i)
        if ((tapping != None && list[i] == tapping) || (synaptics != None && list[i] == synaptics))
          property = TouchpadProperty::Yes;
      if (list) XFree(list);
      kind = ClassifyPointer(info->name ? info->name : "", property, touch);
    }
    if (info) XIFreeDeviceInfo(info);
    // Also reached when the query gave nothing: the device is then remembered as a mouse without
    // axes until its entry is erased.
    scroll.SetAxes(device, axes);
    kinds[device] = kind;
    return kind;
  }

  // Whether some pointer device scrolls smoothly (has scroll axes).
  bool AnySmoothDevice() {
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(dpy, XIAllDevices, &count);
    bool found = false;
    for (int i = 0; info && i < count && !found; ++i)
      for (int c = 0; c < info[i].num_classes && !found; ++c) found = info[i].classes[c]->type == XIScrollClass;
    if (info) XIFreeDeviceInfo(info);
    return found;
  }

  // The mask sent replaces the window's earlier one for the master devices. With neither smooth
  // nor pinch set it is empty, which ends the selection and lets core pointer events come again.
  void SelectOn(unsigned long window) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (smooth) {
      XISetMask(bits, XI_ButtonPress);
      XISetMask(bits, XI_ButtonRelease);
      XISetMask(bits, XI_Motion);
      XISetMask(bits, XI_Enter);
    }
    if (pinch) {
      XISetMask(bits, XI_GesturePinchBegin);
      XISetMask(bits, XI_GesturePinchUpdate);
      XISetMask(bits, XI_GesturePinchEnd);
    }
    // Masters only: with XIAllDevices the same movement would be reported for the slave device as
    // well. The event's sourceid still names the physical device.
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(dpy, window, &mask, 1);
  }
};

PointerInput::PointerInput(Display* dpy, int xi_opcode, int xi_major, int xi_minor, Use use)
    : state_(std::make_unique<State>()) {
  state_->dpy = dpy;
  state_->opcode = xi_opcode;
  state_->xi21 = xi_major > 2 || (xi_major == 2 && xi_minor >= 1);
  state_->pinch = xi_major > 2 || (xi_major == 2 && xi_minor >= 4);
  // Below 2.1 smooth stays false, and Select does nothing.
  if (!state_->xi21) return;
  state_->always = use == Use::Forced;
  state_->smooth = state_->always || state_->AnySmoothDevice();
  // Only looked up, never made: a server without the driver has no such atom.
  state_->tapping = XInternAtom(dpy, "libinput Tapping Enabled", True);
  state_->synaptics = XInternAtom(dpy, "Synaptics Off", True);
  // Devices that change (another device drives the master pointer, a device
  // comes or goes) are learnt again.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_DeviceChanged);
  XISetMask(bits, XI_HierarchyChanged);
  // The server accepts XI_HierarchyChanged only for XIAllDevices.
  XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
}

PointerInput::~PointerInput() = default;

bool PointerInput::Smooth() const { return state_->smooth; }
bool PointerInput::Pinch() const { return state_->pinch; }

void PointerInput::Select(unsigned long window) {
  if (!state_->xi21) return;
  state_->windows.insert(window);
  state_->SelectOn(window);
}

// Must be called for a window that goes: a later reselection would otherwise name a dead window
// and raise an X error.
void PointerInput::Forget(unsigned long window) { state_->windows.erase(window); }

bool PointerInput::Translate(XEvent* event, const std::function<bool(unsigned long)>& ours, EventWork* work) {
  XGenericEventCookie* cookie = &event->xcookie;
  switch (cookie->evtype) {
    // Dropping the axes with the kinds makes the next event from this source go through Learn,
    // which sets fresh axes and so a fresh baseline.
    case XI_DeviceChanged: {
      const auto* changed = static_cast<const XIDeviceChangedEvent*>(cookie->data);
      state_->kinds.erase(changed->sourceid);
      state_->kinds.erase(changed->deviceid);
      state_->scroll.SetAxes(changed->sourceid, {});
      return true;
    }
    case XI_HierarchyChanged: {
      state_->kinds.clear();
      // A smooth-scrolling device came (or the last one went): the windows'
      // pointer events change their path.
      bool smooth = state_->always || state_->AnySmoothDevice();
      // Windows are reselected only when the answer flips, not for each device that comes or goes.
      if (smooth != state_->smooth) {
        state_->smooth = smooth;
        for (unsigned long window : state_->windows) state_->SelectOn(window);
      }
      return true;
    }
    case XI_Enter: {
      const auto* enter = static_cast<const XIEnterEvent*>(cookie->data);
      state_->scroll.Forget(enter->sourceid);
      return true;
    }
    case XI_ButtonPress:
    case XI_ButtonRelease:
    case XI_Motion:
      break;
    default:
      return false;
  }
  const auto* ev = static_cast<const XIDeviceEvent*>(cookie->data);
  // True without any work: the event is consumed, but leaves the scroll baselines alone.
  if (!ours(ev->event)) return true;
  // Must come before HasAxes below, since Learn is what fills the tracker's axes.
  INPUT_MESSAGE_DEVICE_TYPE kind = state_->Learn(ev->sourceid);
  POINT p{static_cast<LONG>(std::lround(ev->root_x)), static_cast<LONG>(std::lround(ev->root_y))};
  if (cookie->evtype != XI_Motion) {
    // Wheel buttons the server made up from smooth scrolling were already
    // counted as the valuators moved.
    bool wheel = ev->detail >= 4 && ev->detail <= 7;
    // A wheel without scroll valuators sends buttons that lack this flag, and those still count.
    if (wheel && (ev->flags & XIPointerEmulated)) return true;
    unsigned button = static_cast<unsigned>(ev->detail);
    input::Press press = cookie->evtype == XI_ButtonPress ? input::Press::Down : input::Press::Up;
    work->emplace_back(nullptr, [p, button, press, kind] { PointerButton(p, button, press, kind); });
    return true;
  }
  std::vector<WheelStep> steps;
  if (state_->scroll.HasAxes(ev->sourceid)) {
    // The values are packed, one per set mask bit, so the pointer advances only on set bits. With
    // bits 0 and 3 set, valuator 3 is the second value, not the fourth.
    const double* value = ev->valuators.values;
    for (int i = 0; i < ev->valuators.mask_len * 8; ++i) {
      if (!XIMaskIsSet(ev->valuators.mask, i)) continue;
      for (const WheelStep& s : state_->scroll.Feed(ev->sourceid, i, *value)) steps.push_back(s);
      ++value;
    }
  }
  // Captured by value, because the event's data may be gone when the work runs. The move goes
  // first so that the wheel steps land at the new point.
  work->emplace_back(nullptr, [p, kind, steps] {
    input::MouseMove(p, kind);
    for (const WheelStep& s : steps) input::MouseWheel(s.delta, s.axis, kind);
  });
  return true;
}

}  // namespace win32::x11
