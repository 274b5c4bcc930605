// The interface sounds of the game's screens: each goes to the Shell's
// soundtrack, and a probe, when one is set, hears its id as well, so a run
// without a sound device can still see which sounds the screens asked for.
#pragma once

#include <cstdint>
#include <functional>

namespace Vesk {

class Shell;

// Hears the id of every interface sound the screens play.
using InterfaceSoundProbe = std::function<void(std::uint8_t id)>;

// Queues interface sound `id` on the Shell's soundtrack (which drops it when
// no output is open) and passes the id to the probe.
void PlayInterfaceSound(Shell& shell, std::uint8_t id, float gain = 1.0f, float pan = 0.0f);

// Replaces the probe; an empty function removes it. UI thread only.
void SetInterfaceSoundProbe(InterfaceSoundProbe probe);

}  // namespace Vesk
