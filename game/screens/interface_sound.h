// The interface sounds of the game's screens: each goes to the Shell's
// soundtrack, and a probe, when one is set, hears it as well, so a run
// without a sound device can still see which sounds the screens asked for.
#pragma once

#include <cstdint>
#include <functional>

namespace Vesk {

class Shell;
enum class InterfaceSound : std::uint8_t;  // game/shell/audio/soundtrack.h

// Hears every interface sound the screens play.
using InterfaceSoundProbe = std::function<void(InterfaceSound sound)>;

// Queues `sound` on the Shell's soundtrack (which drops it when no output is
// open) and passes it to the probe.
void PlayInterfaceSound(Shell& shell, InterfaceSound sound, float gain = 1.0f, float pan = 0.0f);

// Replaces the probe; an empty function removes it. UI thread only.
void SetInterfaceSoundProbe(InterfaceSoundProbe probe);

}  // namespace Vesk
