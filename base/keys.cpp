// Key classification shared by the toolkit's input code.
#include "base/keys.h"

namespace vx::ui {

bool IsModifierKey(int key) {
  return (key >= 16 && key <= 18) || (key >= 160 && key <= 163) || key == 91 || key == 92;
}

}  // namespace vx::ui
