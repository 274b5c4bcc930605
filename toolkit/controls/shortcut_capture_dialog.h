// The shortcut capture dialog: assigns a new key combination to one command
// of the host. It shows the command and its current binding, takes the next
// chord pressed (modifier keys alone never make one; Tab is left to focus
// unless Ctrl is held) and hands it to the host, which may refuse it with a
// message; the dialog then stays open and waits for another chord. Buttons
// unbind the command, restore its default binding or cancel.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/geometry.h"
#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/format/shortcut_text.h"

namespace vx::ui {

class Button;

class ShortcutCaptureDialog : public Element, public AccessibleDialog {
 public:
  ShortcutCaptureDialog();
  ~ShortcutCaptureDialog() override;

  Element* HitTest(Point point) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void OnPaintBackground(Renderer& renderer) override;

  // Stores the name and binding ("Unbound" when empty), resets the capture
  // text and the message, opens and focuses the dialog.
  void Open(std::wstring command_name, std::wstring binding);
  // Offers the chord (none: unbind) to the host. True when the dialog
  // closed; false when closed already or the host refused.
  bool Commit(std::optional<KeyChord> chord);
  // Asks the host to restore the default binding; the same results.
  bool RestoreDefault();
  void Close();

  // Whether a key press is a modifier alone (or no key), which never makes a
  // chord.
  static bool IsModifierOnlyKey(std::uint32_t virtual_key);

  const std::shared_ptr<Button>& UnbindButton() const { return unbind_; }
  const std::shared_ptr<Button>& RestoreDefaultButton() const { return restore_; }
  const std::shared_ptr<Button>& CancelButton() const { return cancel_; }

  // A present, non-empty text refuses the binding and is shown.
  std::function<std::optional<std::wstring>(std::optional<KeyChord>)> onApply;
  std::function<std::optional<std::wstring>()> onRestoreDefault;
  std::function<void()> onClose;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override { return L"Shortcut for " + commandName; }
  // What to do and the current binding, as the card shows them; a refusal
  // is announced when it comes.
  std::wstring DialogMessage() const override;
  bool DialogMessageTranslated() const override { return true; }
  std::wstring commandName;
  std::wstring currentBinding;
  std::wstring captureText;
  std::wstring message;
  Rect cardRect;

 private:
  // After a verdict: a refusal stays open (false), else the binding taken
  // is announced and the dialog closes (true).
  bool Settle(std::optional<std::wstring> refusal);
  std::wstring CurrentLine() const { return L"Current: " + currentBinding; }

  std::shared_ptr<Button> unbind_;
  std::shared_ptr<Button> restore_;
  std::shared_ptr<Button> cancel_;
};

}  // namespace vx::ui
