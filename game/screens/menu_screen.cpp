// The exit question and focus-move sound the menu screens share.
#include "game/screens/menu_screen.h"

#include "game/screen/form.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"

namespace Vesk {

// Lets menu screens confirm quitting and sound their focus moves; the exit callback keeps a Shell
// pointer, so the Shell must outlive the question.
void AskExit(Shell& shell, std::string_view text) {
  Shell* target = &shell;
  shell.Confirm("Exit", text, "Exit", "Cancel", [target](bool confirmed) {
    if (confirmed) target->Quit();
  });
}

FormEvent KeyWithFocusSound(Shell& shell, Form& form, const vx::ui::KeyEvent& event) {
  // Taken before OnKey, which may move the focus.
  const std::uint32_t before = form.focusedId;
  const FormEvent result = form.OnKey(event);
  if (form.focusedId != before) shell.PlaySound(InterfaceSound::Move);
  return result;
}

}  // namespace Vesk
