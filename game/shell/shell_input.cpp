// The Shell's input: the global keys, keys, characters, pointer presses,
// moves, releases and the wheel forwarded to the top screen in its grid's
// pixels, the hit test that keeps the title bar and the status line for the
// Shell, the clickable chrome hotspots, the controller step of the frame
// update, the input mode and the shared code editor's keyboard focus.
#include <cassert>
#include <cstdint>
#include <string_view>

#include "base/keys.h"
#include "game/screen/screen.h"
#include "game/screen/virtual_keys.h"
#include "game/shell/shell.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/window/window.h"

namespace Vesk {

namespace {

constexpr std::uint32_t kKeyF4 = Vk::F1 + 3;
constexpr std::uint32_t kKeyF11 = Vk::F1 + 10;

// A position far outside every grid: a move there clears any hover.
constexpr vx::Point kPointerGone{-10000.0f, -10000.0f};

// The window's button number as the screens take it; anything unknown is no
// button.
PointerButton ScreenButton(std::uint32_t button) {
  return button <= 3 ? static_cast<PointerButton>(button) : PointerButton::None;
}

bool RectHolds(const ChromeHotspot& spot, CellPoint cell) {
  return cell.column >= spot.x && cell.column < spot.x + spot.width && cell.row >= spot.y &&
         cell.row < spot.y + spot.height;
}

}  // namespace

std::int32_t Shell::TitleBarRow(bool status_line_shown) const {
  if (mainGrid_.look != Look::Modern) return 0;
  return status_line_shown ? mainGrid_.rows - 2 : mainGrid_.rows - 1;
}

// ---- Keys ----

bool Shell::OnKeyDown(const vx::ui::KeyEvent& event) {
  if (!interactive_) return true;
  return HandleGlobalKey(event);
}

bool Shell::OnKeyUp(const vx::ui::KeyEvent&) { return false; }

bool Shell::HandleGlobalKey(const vx::ui::KeyEvent& event) { return RouteKey(event, KeySource::Keyboard); }

bool Shell::RouteKey(const vx::ui::KeyEvent& event, KeySource source) {
  if (closing_) return true;
  if (source == KeySource::Keyboard && !vx::ui::IsModifierKey(static_cast<int>(event.virtual_key))) {
    inputMode_ = InputMode::Keyboard;
  }
  const bool alt = (event.modifiers & vx::ui::kModAlt) != 0;
  if (event.virtual_key == kKeyF4 && alt) {
    Quit();
    return true;
  }
  if (event.virtual_key == kKeyF11 || (event.virtual_key == Vk::Enter && alt)) {
    // An auto-repeat of a held toggle key must not flip the window back.
    if (event.repeat != 0) return true;
    SetFullscreen(!IsFullscreen());
    return true;
  }
  if (switch_pending_) {
    HoldStartupInput(event, source, false);
    return true;
  }
  // Esc takes a standing notice about the player's files down before it
  // reaches a screen.
  if (event.virtual_key == Vk::Escape && event.repeat == 0 && DismissFileNotice()) return true;
  Screen* top = TopScreen();
  if (top == nullptr) return false;
  if (!top->OnKey(event)) return false;
  Repaint();
  return true;
}

bool Shell::OnChar(const vx::ui::KeyEvent& event) {
  if (!interactive_) return true;
  if (switch_pending_) return HoldStartupInput(event, KeySource::Keyboard, true);
  Screen* top = TopScreen();
  return top != nullptr && top->OnText(event);
}

bool Shell::HoldStartupInput(const vx::ui::KeyEvent& event, KeySource source, bool character) {
  // Only the hand-over from the Splash: what a player types while the game
  // starts is meant for the Title. Other switches drop input as before.
  if (!holdingStartupInput_ && (base_ == nullptr || std::string_view(base_->Name()) != "splash")) return false;
  if (heldInput_.size() >= kHeldInputLimit) return false;
  heldInput_.push_back({event, source, character});
  return true;
}

void Shell::ReplayHeldInput() {
  // A replayed key may start another switch (the Title's "b"): the keys
  // after it wait for that screen in turn.
  holdingStartupInput_ = true;
  while (!heldInput_.empty() && !switch_pending_ && !closing_) {
    const HeldInput input = heldInput_.front();
    heldInput_.erase(heldInput_.begin());
    if (input.character) {
      OnChar(input.event);
    } else {
      RouteKey(input.event, input.source);
    }
  }
  holdingStartupInput_ = switch_pending_ && !heldInput_.empty();
  if (!holdingStartupInput_) heldInput_.clear();
}

// ---- Pointer ----

vx::ui::Element* Shell::HitTest(vx::Point point) {
  const bool inside = Bounds().Contains(point);
  if (!overlays_.empty() || switch_pending_) return inside ? this : nullptr;
  const CellPoint cell = mainGrid_.PixelToCell(WindowToMainGrid(point));
  StatusInfo status;
  if (base_ != nullptr) base_->DescribeStatus(status);
  if (status.titleBarMenu && cell.row == TitleBarRow(status.filled)) return inside ? this : nullptr;
  if (status.filled && cell.row == mainGrid_.rows - 1) return inside ? this : nullptr;
  return Element::HitTest(point);
}

bool Shell::HandlePointerPress(vx::Point position) {
  const CellPoint cell = mainGrid_.PixelToCell(position);
  StatusInfo base_status;
  if (base_ != nullptr) base_->DescribeStatus(base_status);
  bool status_shown = base_status.filled;
  for (const auto& overlay : overlays_) {
    StatusInfo status;
    overlay->DescribeStatus(status);
    status_shown = status_shown || status.filled;
  }
  const bool on_status = status_shown && cell.row == mainGrid_.rows - 1;
  const bool on_title = base_status.titleBarMenu && cell.row == TitleBarRow(status_shown);
  if (!on_status && !on_title) return false;
  pressedHotspot_ = -1;
  for (std::size_t i = 0; i < chromeHotspots_.size(); ++i) {
    if (chromeHotspots_[i].enabled != 0 && RectHolds(chromeHotspots_[i], cell)) {
      pressedHotspot_ = static_cast<std::int32_t>(i);
    }
  }
  Repaint();
  return true;
}

bool Shell::AddChromeHotspot(const CellRect& rect, std::uint32_t virtual_key, std::uint32_t modifiers,
                             HotspotUse use) {
  chromeHotspots_.push_back(ChromeHotspot{.x = rect.x,
                                         .y = rect.y,
                                         .width = rect.width,
                                         .height = rect.height,
                                         .virtualKey = virtual_key,
                                         .modifiers = modifiers,
                                         .enabled = static_cast<std::uint8_t>(use)});
  return static_cast<std::int32_t>(chromeHotspots_.size() - 1) == pressedHotspot_;
}

bool Shell::OnPointerDown(const vx::ui::PointerEvent& event) {
  if (!interactive_) return true;
  inputMode_ = InputMode::Mouse;
  pointerPosition_ = WindowToMainGrid(event.position);
  // The editor has the keys when the window's focus is on it, however it got
  // there: a click into its text focuses it without the Shell.
  editorFocusedAtPress_ = editorFocused_ || (editor_ != nullptr && editor_->HasFocus());
  returnKeysOnRelease_ = false;
  if (editorFocusedAtPress_) TakeFocusFromEditor();
  if (!switch_pending_) {
    Screen* top = TopScreen();
    if (HandlePointerPress(pointerPosition_)) {
      // The title bar and the status line send keys; typing goes on where it went.
      ReturnKeysAfterControlPress();
    } else if (top != nullptr) {
      top->OnPointerDown(WindowToScreenGrid(event.position, top), ScreenButton(event.button), event.click_count);
    }
  }
  Repaint();
  return true;
}

bool Shell::OnPointerDoubleClick(const vx::ui::PointerEvent& event) { return OnPointerDown(event); }

bool Shell::OnPointerUp(const vx::ui::PointerEvent& event) {
  if (!interactive_) return true;
  pointerPosition_ = WindowToMainGrid(event.position);
  if (!switch_pending_) {
    Screen* top = TopScreen();
    if (pressedHotspot_ < 0) {
      if (top != nullptr) top->OnPointerUp(WindowToScreenGrid(event.position, top), ScreenButton(event.button));
    } else {
      const auto index = static_cast<std::size_t>(pressedHotspot_);
      pressedHotspot_ = -1;
      // The hotspots may have changed since the press: an index past them
      // sends nothing, and so does a release outside the pressed one.
      if (index < chromeHotspots_.size() && top != nullptr &&
          RectHolds(chromeHotspots_[index], mainGrid_.PixelToCell(pointerPosition_))) {
        const vx::ui::KeyEvent key{.virtual_key = chromeHotspots_[index].virtualKey,
                                   .character = 0,
                                   .modifiers = chromeHotspots_[index].modifiers,
                                   .repeat = 0};
        top->OnKey(key);
      }
    }
  }
  if (returnKeysOnRelease_) {
    returnKeysOnRelease_ = false;
    if (!switch_pending_) SetEditorFocus(true);
  }
  Repaint();
  return true;
}

bool Shell::OnPointerMove(const vx::ui::PointerEvent& event) {
  if (!interactive_) return true;
  pointerPosition_ = WindowToMainGrid(event.position);
  pointerInside_ = true;
  inputMode_ = InputMode::Mouse;
  Screen* top = TopScreen();
  if (!switch_pending_ && top != nullptr) top->OnPointerMove(WindowToScreenGrid(event.position, top));
  Repaint();
  return true;
}

bool Shell::OnPointerLeave(const vx::ui::PointerEvent&) {
  if (!interactive_) return false;
  pointerInside_ = false;
  if (Screen* top = TopScreen()) top->OnPointerMove(kPointerGone);
  Repaint();
  return false;
}

bool Shell::OnPointerWheel(const vx::ui::PointerEvent& event) {
  if (interactive_ && !switch_pending_) {
    if (Screen* top = TopScreen()) top->OnWheel(WindowToScreenGrid(event.position, top), event.wheel_notches);
    Repaint();
  }
  return true;
}

// ---- Controller ----

void Shell::UpdateController(double dt) {
  GamepadState state;
  if (interactive_ && parts_.pollGamepad) {
    state = parts_.pollGamepad();
  } else if (interactive_ && soundSettled_) {
    // SDL's first start may wait for the session bus on the sound's helper
    // thread; until it has ended SDL is not entered here.
    state = PollGamepad();
  }
  const ControllerFrame frame = controller_.Step(state, dt);
  if (frame.controllerUsed || frame.pressed != 0) ++changes_;  // controller input comes with no message
  if (frame.controllerUsed) inputMode_ = InputMode::Controller;
  if (frame.pressed == 0 || TopScreen() == nullptr) return;
  TopScreen()->OnGamepad(frame.pressed, state, dt);
  for (std::uint32_t i = 0; i < frame.keyCount; ++i) {
    RouteKey(vx::ui::KeyEvent{.virtual_key = frame.keys[i], .character = 0, .modifiers = 0, .repeat = 0},
             KeySource::Controller);
  }
}

// ---- Editor focus ----

void Shell::SetEditorFocus(bool focused) {
  if (editor_ == nullptr) return;
  if (focused && editor_->IsVisible() && overlays_.empty()) {
    const bool was_focused = editorFocused_;
    editorFocused_ = true;
    if (window_ != nullptr) {
      window_->SetFocusedElement(editor_.get());
    } else {
      editor_->Focus();  // a headless host keeps the focus itself
    }
    if (!was_focused && inputMode_ == InputMode::Controller && parts_.platformCanShowKeyboard &&
        parts_.platformShowKeyboard && parts_.platformCanShowKeyboard()) {
      const float dpi = window_ != nullptr ? window_->DpiScale() : 1.0f;
      const vx::Rect bounds = editor_->Bounds();
      parts_.platformShowKeyboard(static_cast<std::int32_t>(bounds.x * dpi), static_cast<std::int32_t>(bounds.y * dpi),
                                  static_cast<std::int32_t>(bounds.width * dpi),
                                  static_cast<std::int32_t>(bounds.height * dpi));
    }
    return;
  }
  if (focused && !editorFocused_) return;
  TakeFocusFromEditor();
}

void Shell::ReturnKeysAfterControlPress() { returnKeysOnRelease_ = editorFocusedAtPress_; }

}  // namespace Vesk
