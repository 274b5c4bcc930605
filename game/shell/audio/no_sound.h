// What the game says when its sound output cannot be opened: one line on
// standard error, in the game's words, with the sound library's reason.
#pragma once

#include <string>
#include <string_view>

namespace Vesk {

// The line (ending in a line feed) for a reason in the sound library's
// words; an empty reason means the output failed outside the library.
std::string NoSoundLine(std::string_view reason);

// Writes NoSoundLine(reason) to standard error; only the first call of the
// process writes anything.
void SayPlayingWithoutSound(std::string_view reason);

}  // namespace Vesk
