// The game's one modal question and notice box: a titled dialog with a
// wrapped text and one or two buttons, answering its caller once through a
// callback (true for confirmed).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/screens/form_screen.h"
#include "game/shell/shell_parts.h"

namespace Vesk {

// The label unchanged when it is empty or already holds a '~'; otherwise its
// first byte marked as the hotkey ("Exit" becomes "~E~xit").
std::string MarkFirstLetter(std::string_view label);

// The columns the dialog wraps its text to.
inline constexpr std::int32_t kConfirmTextColumns = 48;

class ConfirmDialog : public FormScreen {
 public:
  // When both labels are present and their first letters differ ignoring
  // ASCII case, both get their first letter marked as the hotkey. With
  // `choice` Cancel (and a cancel label) the cancel button starts focused
  // and is the default: a question whose OK loses the player's record never
  // answers yes to a stray Enter.
  ConfirmDialog(Shell* shell, std::string title, std::string text, std::string confirmLabel, std::string cancelLabel,
                std::function<void(bool)> callback, ConfirmDefault choice = ConfirmDefault::Ok);

  // Turns a form event into the answer, if it is one.
  void Apply(const FormEvent& event) override;

  void Enter() override;
  void Paint(Painter& painter) override;
  void DescribeStatus(StatusInfo& status) override;
  const char* Name() const override;

  // Answers once: sets the done flag, plays Accept (confirmed) or Back, then
  // calls the callback. Later calls do nothing.
  void Finish(bool confirmed);

  const std::string& confirmLabel() const { return confirmLabel_; }
  const std::string& cancelLabel() const { return cancelLabel_; }

 private:
  enum ItemId : std::uint32_t { kConfirm = 1, kCancel = 2 };

  bool HasCancel() const { return !cancelLabel_.empty(); }

  std::string title_;
  std::string text_;
  std::string confirmLabel_;
  std::string cancelLabel_;
  std::function<void(bool)> callback_;
  bool cancelIsDefault_ = false;
  bool answered_ = false;
};

}  // namespace Vesk
