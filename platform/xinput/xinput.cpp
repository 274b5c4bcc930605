// XInputGetState on SDL2's game-controller subsystem, or on the installed
// fake pads. Pad i is the i-th attached game controller in SDL's device
// order; it is opened on first use and closed when it detaches, which frees
// its index for the controllers after it.
#include "platform/xinput/xinput.h"

#include <SDL.h>

#include <vector>

#include "platform/xinput/fake_pads.h"
#include "platform/xinput/sdl_reading.h"

namespace xinput {

namespace {

FakePads* g_fake = nullptr;

// SDL's buttons and the XInput bit each stands for; the guide and the
// extra buttons of newer pads have no XInput bit.
struct ButtonBit {
  SDL_GameControllerButton button;
  WORD bit;
};
constexpr ButtonBit kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

struct OpenPad {
  SDL_JoystickID id;
  SDL_GameController* controller;
  XINPUT_GAMEPAD last;
  DWORD packet;
};

enum class SdlStatus : std::uint8_t { NotStarted, Ready, Failed };

// Used from the UI thread only.
struct SdlPads {
  SdlStatus status = SdlStatus::NotStarted;
  std::vector<OpenPad> open;
};

SdlPads& Pads() {
  static SdlPads pads;
  return pads;
}

// Starts the subsystem on first use; false when SDL refused it (then every
// pad reads as not connected).
bool EnsureStarted(SdlPads& pads) {
  if (pads.status == SdlStatus::NotStarted) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      pads.status = SdlStatus::Failed;
    } else {
      // Nobody drains SDL's event queue here: keep controller events out
      // of it. Attach and detach are still seen through the device list.
      SDL_GameControllerEventState(SDL_IGNORE);
      SDL_JoystickEventState(SDL_IGNORE);
      pads.status = SdlStatus::Ready;
    }
  }
  return pads.status == SdlStatus::Ready;
}

void CloseDetached(SdlPads& pads) {
  std::erase_if(pads.open, [](const OpenPad& pad) {
    if (SDL_GameControllerGetAttached(pad.controller)) return false;
    SDL_GameControllerClose(pad.controller);
    return true;
  });
}

// The open pad of device `device`, opening it when needed; null when SDL
// cannot open it.
OpenPad* PadForDevice(SdlPads& pads, int device) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
  for (OpenPad& pad : pads.open) {
    if (pad.id == id) return &pad;
  }
  SDL_GameController* controller = SDL_GameControllerOpen(device);
  if (!controller) return nullptr;
  pads.open.push_back(OpenPad{.id = id, .controller = controller, .last = {}, .packet = 0});
  return &pads.open.back();
}

XINPUT_GAMEPAD ReadController(SDL_GameController* controller) {
  SdlReading reading;
  for (const ButtonBit& entry : kButtons) {
    if (SDL_GameControllerGetButton(controller, entry.button)) reading.buttons |= entry.bit;
  }
  reading.leftX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
  reading.leftY = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
  reading.rightX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
  reading.rightY = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY);
  reading.leftTrigger = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  reading.rightTrigger = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  return GamepadFromSdl(reading);
}

bool SameGamepad(const XINPUT_GAMEPAD& a, const XINPUT_GAMEPAD& b) {
  return a.wButtons == b.wButtons && a.bLeftTrigger == b.bLeftTrigger && a.bRightTrigger == b.bRightTrigger &&
         a.sThumbLX == b.sThumbLX && a.sThumbLY == b.sThumbLY && a.sThumbRX == b.sThumbRX &&
         a.sThumbRY == b.sThumbRY;
}

DWORD SdlGetState(DWORD user_index, XINPUT_STATE* state) {
  SdlPads& pads = Pads();
  if (!EnsureStarted(pads)) return ERROR_DEVICE_NOT_CONNECTED;
  SDL_GameControllerUpdate();
  CloseDetached(pads);
  const int devices = SDL_NumJoysticks();
  DWORD seen = 0;
  for (int device = 0; device < devices; ++device) {
    if (!SDL_IsGameController(device)) continue;
    if (seen++ != user_index) continue;
    OpenPad* pad = PadForDevice(pads, device);
    if (!pad) return ERROR_DEVICE_NOT_CONNECTED;
    const XINPUT_GAMEPAD now = ReadController(pad->controller);
    if (!SameGamepad(now, pad->last)) ++pad->packet;
    pad->last = now;
    state->dwPacketNumber = pad->packet;
    state->Gamepad = now;
    return ERROR_SUCCESS;
  }
  return ERROR_DEVICE_NOT_CONNECTED;
}

DWORD FakeGetState(FakePads& fake, DWORD user_index, XINPUT_STATE* state) {
  FakePad& pad = fake.pads[user_index];
  ++pad.calls;
  if (!pad.attached) return ERROR_DEVICE_NOT_CONNECTED;
  state->dwPacketNumber = static_cast<DWORD>(pad.calls);
  state->Gamepad = pad.gamepad;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD XInputGetState(DWORD user_index, XINPUT_STATE* state) {
  if (user_index >= XUSER_MAX_COUNT || state == nullptr) return ERROR_BAD_ARGUMENTS;
  if (g_fake) return FakeGetState(*g_fake, user_index, state);
  return SdlGetState(user_index, state);
}

int FakePads::TotalCalls() const {
  int total = 0;
  for (const FakePad& pad : pads) total += pad.calls;
  return total;
}

void UseFakePads(FakePads* pads) { g_fake = pads; }

}  // namespace xinput
