// The controller as the shell sees it: the XInput-to-game mapping, the poll's
// probing on a fake clock with fake pads, and the controller step's key
// repeat, key choice and input-mode signal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/gamepad.h"
#include "platform/xinput/fake_pads.h"
#include "platform/xinput/xinput.h"

namespace Vesk {
namespace {

// The table pairs each XInput bit with its game bit. The mapping is not one plain shift: the low
// four bits stay put, 0x1000 to 0x8000 move down to 0x10 to 0x80, and 0x0010 and 0x0020 change
// order on their way to 0x800 and 0x400.
TEST(GamepadMapping, EveryXInputButtonHasItsGameBit) {
  struct Case {
    std::uint16_t xinput;
    std::uint32_t game;
  };
  const Case cases[] = {
      {0x0001, 0x1},   {0x0002, 0x2},    {0x0004, 0x4},    {0x0008, 0x8},   {0x1000, 0x10},
      {0x2000, 0x20},  {0x4000, 0x40},   {0x8000, 0x80},   {0x0100, 0x100}, {0x0200, 0x200},
      {0x0020, 0x400}, {0x0010, 0x800},  {0x0040, 0x1000}, {0x0080, 0x2000},
  };
  std::uint16_t all = 0;
  std::uint32_t allGame = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(GameButtonsFromXInput(c.xinput), c.game) << std::hex << c.xinput;
    all |= c.xinput;
    allGame |= c.game;
  }
  // All the buttons at once must give the union of the single results, so no bit may hide or
  // disturb another.
  EXPECT_EQ(GameButtonsFromXInput(all), allGame);
  EXPECT_EQ(GameButtonsFromXInput(0x0C00), 0u);  // bits without a button
}

// Sticks are divided by 32768, so -32768 gives exactly -1 while 32767 falls just short of 1. Y
// changes sign, and -32768 has to become +1, a value whose raw counterpart 32768 does not fit in
// 16 bits. Triggers are divided by 255: 51 gives 0.2.
TEST(GamepadMapping, AxisExtremesScaleAndFlipY) {
  struct Case {
    xinput::XINPUT_GAMEPAD pad;
    GamepadState want;
  };
  auto pad = [](std::int16_t lx, std::int16_t ly, std::int16_t rx, std::int16_t ry, std::uint8_t lt,
                std::uint8_t rt) {
    xinput::XINPUT_GAMEPAD p{};
    p.sThumbLX = lx;
    p.sThumbLY = ly;
    p.sThumbRX = rx;
    p.sThumbRY = ry;
    p.bLeftTrigger = lt;
    p.bRightTrigger = rt;
    return p;
  };
  const float top = 32767.0f / 32768.0f;
  const Case cases[] = {
      {pad(0, 0, 0, 0, 0, 0), {.connected = 1}},
      {pad(32767, 32767, 32767, 32767, 255, 255),
       {.connected = 1, .leftX = top, .leftY = -top, .rightX = top, .rightY = -top, .leftTrigger = 1,
        .rightTrigger = 1}},
      {pad(-32768, -32768, -32768, -32768, 0, 51),
       {.connected = 1, .leftX = -1, .leftY = 1, .rightX = -1, .rightY = 1, .rightTrigger = 0.2f}},
  };
  for (const Case& c : cases) {
    const GamepadState got = GamepadStateFromXInput(c.pad);
    EXPECT_EQ(got.connected, 1);
    EXPECT_FLOAT_EQ(got.leftX, c.want.leftX);
    EXPECT_FLOAT_EQ(got.leftY, c.want.leftY);
    EXPECT_FLOAT_EQ(got.rightX, c.want.rightX);
    EXPECT_FLOAT_EQ(got.rightY, c.want.rightY);
    EXPECT_FLOAT_EQ(got.leftTrigger, c.want.leftTrigger);
    EXPECT_FLOAT_EQ(got.rightTrigger, c.want.rightTrigger);
  }
}

// The poller's clock counts in nanoseconds.
constexpr std::int64_t kSecond = 1'000'000'000;

// Each test gets its own pads, clock and poller. The fake pads are taken out in TearDown, which
// runs before the members are destroyed, so the fake never points at dead pads.
class GamepadPoll : public ::testing::Test {
 protected:
  void SetUp() override { xinput::UseFakePads(&pads); }
  void TearDown() override { xinput::UseFakePads(nullptr); }
  // Calls per pad index, which shows which pads were asked where TotalCalls gives only the sum.
  std::vector<int> Calls() const {
    std::vector<int> calls;
    for (const xinput::FakePad& pad : pads.pads) calls.push_back(pad.calls);
    return calls;
  }

  xinput::FakePads pads;
  std::int64_t now = 5 * kSecond;
  // The lambda reads the fixture's own clock, so a test moves time on by adding to now between
  // polls.
  GamepadPoller poller{[this] { return now; }};
};

TEST_F(GamepadPoll, WithoutPadsFirstPollProbesAllFourThenOnceASecond) {
  EXPECT_EQ(poller.Poll().connected, 0);
  EXPECT_EQ(Calls(), (std::vector<int>{1, 1, 1, 1}));
  // One nanosecond short of the second nothing is asked; the next nanosecond completes it and all
  // four are probed again, so the limit itself counts as due.
  now += kSecond - 1;
  EXPECT_EQ(poller.Poll().connected, 0);
  EXPECT_EQ(pads.TotalCalls(), 4);
  now += 1;
  EXPECT_EQ(poller.Poll().connected, 0);
  EXPECT_EQ(Calls(), (std::vector<int>{2, 2, 2, 2}));
}

TEST_F(GamepadPoll, KeepsTheFirstPadThatAnswersAndReadsOnlyIt) {
  pads.pads[1].attached = true;
  pads.pads[3].attached = true;
  pads.pads[1].gamepad.wButtons = xinput::XINPUT_GAMEPAD_A | xinput::XINPUT_GAMEPAD_BACK;
  pads.pads[1].gamepad.sThumbLY = -32768;
  GamepadState state = poller.Poll();
  EXPECT_EQ(state.connected, 1);
  EXPECT_EQ(state.buttons, PadButton::A | PadButton::Back);
  EXPECT_FLOAT_EQ(state.leftY, 1.0f);
  EXPECT_EQ(poller.PadIndex(), 1u);
  EXPECT_EQ(Calls(), (std::vector<int>{1, 2, 0, 0}));  // probe stops at 1, then the read
  // Once a pad is kept, a poll costs one read of that pad: its count goes from 2 to 3 and pad 0 is
  // not asked again.
  now += 1;
  state = poller.Poll();
  EXPECT_EQ(state.connected, 1);
  EXPECT_EQ(Calls(), (std::vector<int>{1, 3, 0, 0}));
}

// The first probe is at 5 s and the pad is lost at 5.5 s. The loss neither triggers a probe nor
// moves the next one, so pad 2, attached at 5.5 s, is found only at 6 s.
TEST_F(GamepadPoll, AFailingPadIsDroppedAndProbedAgainAtTheNextProbeTime) {
  pads.pads[0].attached = true;
  EXPECT_EQ(poller.Poll().connected, 1);
  now += kSecond / 2;
  pads.pads[0].attached = false;
  pads.pads[2].attached = true;
  const GamepadState lost = poller.Poll();
  EXPECT_EQ(lost.connected, 0);
  EXPECT_EQ(lost.buttons, 0u);
  EXPECT_FALSE(poller.Connected());
  // Taken after the losing poll, because the failed read counts as a call too.
  const int callsAfterLoss = pads.TotalCalls();
  now += kSecond / 4;  // before the probe time set at the first probe
  EXPECT_EQ(poller.Poll().connected, 0);
  EXPECT_EQ(pads.TotalCalls(), callsAfterLoss);
  now += kSecond / 4;  // one second after the first probe
  EXPECT_EQ(poller.Poll().connected, 1);
  EXPECT_EQ(poller.PadIndex(), 2u);
}

// A pad state with the given game buttons.
GamepadState Pad(std::uint32_t buttons) { return GamepadState{.connected = 1, .buttons = buttons}; }

// Only the first keyCount entries of a frame's keys belong to it.
std::vector<std::uint32_t> Keys(const ControllerFrame& frame) {
  return {frame.keys.begin(), frame.keys.begin() + frame.keyCount};
}

// Each frame lasts 1/16 s, exact in binary, so the timer's crossings are clear.
constexpr double kFrame = 0.0625;

// The press fires at once and its own frame time does not count towards the wait. Time left over
// when a repeat fires is dropped: carried over, the surplus at frame 7 would bring the next repeat
// at frame 8 instead of 9.
TEST(ControllerStep, HeldDownRepeatsAfterTheFirstWaitThenFaster) {
  ControllerStep step;
  std::vector<int> firedAt;
  for (int frame = 0; frame < 12; ++frame) {
    const ControllerFrame out = step.Step(Pad(PadButton::Down), kFrame);
    if (out.keyCount > 0) {
      EXPECT_EQ(Keys(out), std::vector<std::uint32_t>{40}) << frame;
      // A repeat reports the direction in pressed again, not just its key.
      EXPECT_EQ(out.pressed, PadButton::Down);
      firedAt.push_back(frame);
    }
  }
  // 0.38 s is crossed in frame 7 (0.4375 s), 0.085 s after that every second frame.
  EXPECT_EQ(firedAt, (std::vector<int>{0, 7, 9, 11}));
  // In frames of 1/128 s: 0.38 s after 49 frames, then 0.085 s after every 11.
  ControllerStep fine;
  firedAt.clear();
  for (int frame = 0; frame < 72; ++frame) {
    if (fine.Step(Pad(PadButton::Down), 1.0 / 128).keyCount > 0) firedAt.push_back(frame);
  }
  EXPECT_EQ(firedAt, (std::vector<int>{0, 49, 60, 71}));
  // A wait that runs out exactly fires.
  ControllerStep exact;
  for (int frame = 0; frame < 5; ++frame) exact.Step(Pad(PadButton::Down), 0.1);  // the fifth repeats
  // The frame is exactly as long as the repeat wait, so a strict comparison would stay silent
  // here.
  EXPECT_EQ(exact.Step(Pad(PadButton::Down), 0.085).keyCount, 1u);
}

// The directions share one timer. Right joins at frame 3 and fires alone; Down, which would have
// repeated at frame 7, now waits until frame 10 and fires together with Right.
TEST(ControllerStep, AddingRightFiresItAtOnceAndRestartsTheWaitForBoth) {
  ControllerStep step;
  std::vector<std::vector<std::uint32_t>> fired;
  for (int frame = 0; frame < 12; ++frame) {
    const std::uint32_t buttons = frame < 3 ? PadButton::Down : PadButton::Down | PadButton::Right;
    fired.push_back(Keys(step.Step(Pad(buttons), kFrame)));
  }
  EXPECT_EQ(fired[0], std::vector<std::uint32_t>{40});
  EXPECT_EQ(fired[3], std::vector<std::uint32_t>{39});
  EXPECT_EQ(fired[10], (std::vector<std::uint32_t>{40, 39}));  // 7 frames after the change
  for (int frame : {1, 2, 4, 5, 6, 7, 8, 9, 11}) EXPECT_TRUE(fired[frame].empty()) << frame;
}

// Keys are virtual-key codes: 13 is Enter, 27 Esc, 38 Up. Buttons without a key still appear in
// pressed and still count as controller use.
TEST(ControllerStep, ButtonsFireOnceAndMapToEnterAndEsc) {
  struct Case {
    std::uint32_t button;
    std::vector<std::uint32_t> keys;
  };
  const Case cases[] = {
      {PadButton::A, {13}},     {PadButton::B, {27}},         {PadButton::Start, {27}},
      {PadButton::Back, {}},    {PadButton::X, {}},           {PadButton::LeftShoulder, {}},
      {PadButton::Up | PadButton::A | PadButton::Start, {38, 13, 27}},
  };
  for (const Case& c : cases) {
    ControllerStep step;
    const ControllerFrame first = step.Step(Pad(c.button), kFrame);
    EXPECT_EQ(first.pressed, c.button);
    EXPECT_EQ(Keys(first), c.keys) << std::hex << c.button;
    EXPECT_TRUE(first.controllerUsed);
    for (int frame = 0; frame < 20; ++frame) {
      // Up is let go because it would repeat within these 20 frames (1.25 s); what stays held must
      // remain silent.
      const ControllerFrame held = step.Step(Pad(c.button & ~PadButton::Up), kFrame);
      EXPECT_EQ(held.pressed, 0u) << std::hex << c.button;
      EXPECT_EQ(held.keyCount, 0u);
    }
  }
}

TEST(ControllerStep, HeldAIsNotRepeatedWithTheDPad) {
  ControllerStep step;
  step.Step(Pad(PadButton::A), kFrame);
  std::vector<std::uint32_t> keys;
  for (int frame = 0; frame < 8; ++frame) {
    const ControllerFrame out = step.Step(Pad(PadButton::A | PadButton::Left), kFrame);
    keys.insert(keys.end(), out.keys.begin(), out.keys.begin() + out.keyCount);
  }
  // Left fires on its press and again at frame 7. A 13 here would mean that the repeat had taken
  // in the held A.
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{37, 37}));
}

TEST(ControllerStep, SticksSetControllerUseOnlyForTheLeftStickPastHalfWay) {
  struct Case {
    GamepadState state;
    bool used;
  };
  const Case cases[] = {
      {{.connected = 1, .leftY = -0.99997f}, true},
      {{.connected = 1, .leftX = 0.51f}, true},
      {{.connected = 1, .leftX = -0.6f}, true},
      {{.connected = 1, .leftX = 0.5f, .leftY = -0.5f}, false},
      {{.connected = 1, .rightX = 1.0f, .rightY = -1.0f}, false},
      {{.connected = 1, .leftTrigger = 1.0f}, false},
      {{.connected = 0}, false},
      {{.connected = 0, .leftX = 1.0f}, false},
  };
  for (const Case& c : cases) {
    ControllerStep step;
    const ControllerFrame out = step.Step(c.state, kFrame);
    EXPECT_EQ(out.controllerUsed, c.used) << c.state.leftX << "," << c.state.leftY << "," << c.state.rightX;
    EXPECT_EQ(out.keyCount, 0u);
    EXPECT_EQ(out.pressed, 0u);
  }
}

TEST(ControllerStep, ReleasingAndPressingAgainFiresAgain) {
  ControllerStep step;
  EXPECT_EQ(step.Step(Pad(PadButton::Down), kFrame).keyCount, 1u);
  EXPECT_EQ(step.Step(Pad(0), kFrame).keyCount, 0u);
  EXPECT_EQ(step.Step(GamepadState{}, kFrame).keyCount, 0u);  // unplugged
  EXPECT_EQ(step.Step(Pad(PadButton::Down), kFrame).keyCount, 1u);
  EXPECT_EQ(step.Step(Pad(PadButton::Down), kFrame).keyCount, 0u);
  // A release forgets the wait: the next press waits the whole first wait.
  ControllerStep held;
  // These six frames use up 0.3125 s of the 0.38 s wait. Were that kept across the release, the
  // second press would repeat at its frame 2 instead of frame 7.
  for (int frame = 0; frame < 6; ++frame) held.Step(Pad(PadButton::Down), kFrame);
  held.Step(Pad(0), kFrame);
  EXPECT_EQ(held.Step(Pad(PadButton::Down), kFrame).keyCount, 1u);
  for (int frame = 1; frame < 7; ++frame) EXPECT_EQ(held.Step(Pad(PadButton::Down), kFrame).keyCount, 0u) << frame;
  EXPECT_EQ(held.Step(Pad(PadButton::Down), kFrame).keyCount, 1u);
}

}  // namespace
}  // namespace Vesk
