// Key classification shared by the toolkit's input code.
#pragma once

namespace vx::ui {

// True for the Shift, Ctrl and Alt keys (16 to 18), the left and right Shift
// and Ctrl keys (160 to 163) and the two Windows keys (91, 92). The left and
// right Alt codes (164, 165) are not modifier keys here.
bool IsModifierKey(int virtual_key);

}  // namespace vx::ui
