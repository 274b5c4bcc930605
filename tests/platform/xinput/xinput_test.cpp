// The controller layer: SDL readings turned into XInput values, the fake
// pads' answers and counters, argument checks, and SDL with no pad attached.
#include <gtest/gtest.h>


#include "platform/xinput/fake_pads.h"
#include "platform/xinput/sdl_reading.h"
#include "platform/xinput/xinput.h"

namespace xinput {
namespace {

// Pins the controller layer in three steps: the pure conversions from SDL readings, XInputGetState
// answered by fake pads, and XInputGetState answered by SDL itself. The conversion tests call the
// functions directly. The XInputFake tests share one FakePads per test, installed by SetUp and
// removed by TearDown, so a test fills in a pad, queries it and then reads how many calls reached
// it. The last test runs with no fakes installed.
TEST(XInputSdlReading, SticksFlipYSaturatingAndTriggersScale) {
  struct Case {
    std::int16_t sdl;
    SHORT y;
  };
  // Negating -32768 gives 32768, one more than 16 bits hold, so it saturates to 32767, while 32767
  // simply becomes -32767.
  for (const Case& c : {Case{0, 0}, Case{-32768, 32767}, Case{32767, -32767}, Case{100, -100}, Case{-1, 1}}) {
    EXPECT_EQ(FlipStickY(c.sdl), c.y) << c.sdl;
  }
  struct Trigger {
    std::int16_t sdl;
    BYTE value;
  };
  // The scale is 255 / 32767 rounded to nearest: 64 gives 0.498 and so 0, 65 gives 0.506 and so 1,
  // 16384 gives 127.504 and so 128. Negative readings count as 0.
  for (const Trigger& t : {Trigger{0, 0}, Trigger{-5, 0}, Trigger{32767, 255}, Trigger{16384, 128},
                           Trigger{64, 0}, Trigger{65, 1}, Trigger{-32768, 0}}) {
    EXPECT_EQ(ScaleTrigger(t.sdl), t.value) << t.sdl;
  }
}

TEST(XInputSdlReading, GamepadKeepsButtonsAndXAndFlipsEachY) {
  const XINPUT_GAMEPAD pad = GamepadFromSdl({.buttons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT,
                                             .leftX = -32768,
                                             .leftY = -32768,
                                             .rightX = 1234,
                                             .rightY = 32767,
                                             .leftTrigger = 32767,
                                             .rightTrigger = 0});
  EXPECT_EQ(pad.wButtons, 0x1004);
  EXPECT_EQ(pad.sThumbLX, -32768);
  EXPECT_EQ(pad.sThumbLY, 32767);  // pushed fully up
  EXPECT_EQ(pad.sThumbRX, 1234);
  EXPECT_EQ(pad.sThumbRY, -32767);
  EXPECT_EQ(pad.bLeftTrigger, 255);
  EXPECT_EQ(pad.bRightTrigger, 0);
}

class XInputFake : public ::testing::Test {
 protected:
  void SetUp() override { UseFakePads(&pads); }
  // The pads are a member of the fixture, so the layer must let go of them before they are
  // destroyed.
  void TearDown() override { UseFakePads(nullptr); }
  FakePads pads;
};

TEST_F(XInputFake, AnswersEachIndexFromItsPadAndCountsCalls) {
  pads.pads[2].attached = true;
  pads.pads[2].gamepad = {.wButtons = XINPUT_GAMEPAD_B, .bLeftTrigger = 7, .bRightTrigger = 9, .sThumbLX = -5,
                          .sThumbLY = 6, .sThumbRX = -7, .sThumbRY = 8};
  XINPUT_STATE state{};
  state.dwPacketNumber = 99;
  state.Gamepad.wButtons = 0xFFFF;
  EXPECT_EQ(XInputGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(state.dwPacketNumber, 99u);  // untouched on failure
  EXPECT_EQ(state.Gamepad.wButtons, 0xFFFF);
  ASSERT_EQ(XInputGetState(2, &state), ERROR_SUCCESS);
  EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_B);
  EXPECT_EQ(state.Gamepad.bLeftTrigger, 7);
  EXPECT_EQ(state.Gamepad.bRightTrigger, 9);
  EXPECT_EQ(state.Gamepad.sThumbLX, -5);
  EXPECT_EQ(state.Gamepad.sThumbLY, 6);
  EXPECT_EQ(state.Gamepad.sThumbRX, -7);
  EXPECT_EQ(state.Gamepad.sThumbRY, 8);
  // The failed query for the unattached pad counts as well.
  EXPECT_EQ(pads.pads[0].calls, 1);
  EXPECT_EQ(pads.pads[1].calls, 0);
  EXPECT_EQ(pads.pads[2].calls, 1);
  EXPECT_EQ(pads.TotalCalls(), 2);
}

TEST_F(XInputFake, BadArgumentsReachNoPad) {
  XINPUT_STATE state{};
  // XUSER_MAX_COUNT is 4, so 4 is the first index out of range.
  EXPECT_EQ(XInputGetState(4, &state), ERROR_BAD_ARGUMENTS);
  EXPECT_EQ(XInputGetState(0xFFFFFFFFu, &state), ERROR_BAD_ARGUMENTS);
  // Pad 0 is not attached either, so this answer shows that arguments are checked before the
  // connection.
  EXPECT_EQ(XInputGetState(0, nullptr), ERROR_BAD_ARGUMENTS);
  EXPECT_EQ(pads.TotalCalls(), 0);
}

// The unit machines have no game controller: SDL starts (or fails to) and
// every index reads as not connected, repeatedly.
TEST(XInputSdl, NoPadAttachedReadsNotConnected) {
  XINPUT_STATE state{};
  for (int round = 0; round < 2; ++round) {
    for (DWORD index = 0; index < XUSER_MAX_COUNT; ++index) {
      EXPECT_EQ(XInputGetState(index, &state), ERROR_DEVICE_NOT_CONNECTED) << index;
    }
  }
}

}  // namespace
}  // namespace xinput
