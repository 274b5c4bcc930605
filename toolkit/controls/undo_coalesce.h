// Whether an undo push may join the step of the edit just before it: the
// text box, the text area and the code editor all fold a burst of small
// typing edits into one undo step and start a new one for any other change.
#pragma once

#include <cstdint>

namespace vx::ui {

enum class UndoCoalesce : std::uint8_t { kNewStep = 0, kJoinTyping = 1 };

}  // namespace vx::ui
