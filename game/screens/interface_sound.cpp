// Interface sounds through the Shell's soundtrack, with the optional probe.
#include "game/screens/interface_sound.h"

#include <utility>

#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"

namespace Vesk {
namespace {

InterfaceSoundProbe& Probe() {
  static InterfaceSoundProbe probe;
  return probe;
}

}  // namespace

void PlayInterfaceSound(Shell& shell, InterfaceSound sound, float gain, float pan) {
  shell.soundtrack().PlaySound(sound, gain, pan);
  if (Probe()) Probe()(sound);
}

void SetInterfaceSoundProbe(InterfaceSoundProbe probe) { Probe() = std::move(probe); }

}  // namespace Vesk
