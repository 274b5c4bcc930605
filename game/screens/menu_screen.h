// What the menu screens share: the answer to leaving the program, asked
// through the Shell's confirmation, and the interface sound a focus move of
// their form gives.
#pragma once

#include <cstdint>
#include <string_view>

namespace vx::ui {
struct KeyEvent;
}

namespace Vesk {

class Form;
class Shell;
struct FormEvent;

// Asks "Exit" with `text` and the buttons Exit and Cancel; Exit quits.
void AskExit(Shell& shell, std::string_view text);

// Passes the key to the form and plays the Move sound when the focused
// item changed; returns the form's event.
FormEvent KeyWithFocusSound(Shell& shell, Form& form, const vx::ui::KeyEvent& event);

}  // namespace Vesk
