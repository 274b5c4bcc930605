// Inside the layer: which backend XAudio2Create uses.
#pragma once

#include "platform/xaudio2/xaudio2.h"

namespace xaudio2 {

class FakeDevice;

// The device UseFakeDevice installed, or null for SDL.
FakeDevice* InstalledFakeDevice();
// The engine of the fake backend over `device`.
HRESULT CreateFakeEngine(FakeDevice* device, IXAudio2** engine);
// The SDL engine.
HRESULT CreateSdlEngine(IXAudio2** engine);

}  // namespace xaudio2
