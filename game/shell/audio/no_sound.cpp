// The game's one line about playing without sound (see no_sound.h).
#include "game/shell/audio/no_sound.h"

#include <atomic>
#include <cstdio>

namespace Vesk {

std::string NoSoundLine(std::string_view reason) {
  if (reason.empty()) return "audio: the sound output could not be started, so the game plays without sound\n";
  std::string line = "audio: no sound device could be opened, so the game plays without sound (the sound library says: ";
  line += reason;
  line += ")\n";
  return line;
}

void SayPlayingWithoutSound(std::string_view reason) {
  static std::atomic<bool> said{false};
  // Exchange sets the flag and returns its old value in one step, so when two threads call
  // together only one goes on to write.
  if (said.exchange(true)) return;
  const std::string line = NoSoundLine(reason);
  // Not a format string, so a percent sign in the reason prints as is.
  std::fputs(line.c_str(), stderr);
}

}  // namespace Vesk
