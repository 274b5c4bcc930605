#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_instance.h"
#include "tests/audio_engine/runtime/program_builder.h"

namespace tvtest {
namespace {

struct Msg {
  std::int32_t kind, channel, key;
  float value;
  bool operator==(const Msg&) const = default;
};

class Midi : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = ProgramBuilder().Build();
    instance_ = Instantiate(program_);
  }
  tv_instance* inst() { return instance_.get(); }
  int Send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    const std::uint8_t bytes[] = {status, d1, d2};
    return tv_instance_midi_now(inst(), bytes, 3);
  }
  float Key(int k) { return tv_instance_peek_float(inst(), TV_MIDI_KEY + 4 * k); }
  float Cc(int k) { return tv_instance_peek_float(inst(), TV_MIDI_CC + 4 * k); }
  std::int32_t Held() { return tv_instance_peek_int(inst(), TV_MIDI_HELD); }
  std::int32_t Count() { return tv_instance_peek_int(inst(), TV_MIDI_COUNT); }
  Msg Listed(int k) {
    const std::uint32_t at = TV_MIDI_MSG + TV_MIDI_MSG_BYTES * k;
    return {tv_instance_peek_int(inst(), at), tv_instance_peek_int(inst(), at + 4),
            tv_instance_peek_int(inst(), at + 8), tv_instance_peek_float(inst(), at + 12)};
  }

  ProgramPtr program_;
  InstancePtr instance_;
};

TEST_F(Midi, NotesAndTheHeldCount) {
  Send(0x93, 60, 127);
  Send(0x93, 60, 127);  // the same key again: held once
  Send(0x90, 64, 0);    // a key that is not down: held stays 0 or more
  tv_instance_poll_midi(inst());
  EXPECT_EQ(Held(), 1);
  EXPECT_EQ(Key(60), 1.0f);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Listed(0), (Msg{1, 3, 60, 1.0f}));
  EXPECT_EQ(Listed(2), (Msg{2, 0, 64, 0.0f}));

  Send(0x93, 60, 0);  // velocity 0 acts as a note off with value 0
  Send(0x80, 60, 64);
  tv_instance_poll_midi(inst());
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(Key(60), 0.0f);
  EXPECT_EQ(Listed(0), (Msg{2, 3, 60, 0.0f}));
  EXPECT_EQ(Listed(1), (Msg{2, 0, 60, 64.0f / 127.0f}));

  // The count never goes below 0, even when a program cleared it with a key down.
  Send(0x90, 62, 90);
  tv_instance_poll_midi(inst());
  ASSERT_EQ(tv_instance_poke_int(inst(), TV_MIDI_HELD, 0), 0);
  Send(0x80, 62, 0);
  tv_instance_poll_midi(inst());
  EXPECT_EQ(Held(), 0);

  // Releasing one of two held keys leaves one.
  Send(0x90, 62, 90);
  Send(0x90, 64, 90);
  tv_instance_poll_midi(inst());
  ASSERT_EQ(Held(), 2);
  Send(0x80, 62, 0);
  tv_instance_poll_midi(inst());
  EXPECT_EQ(Held(), 1);
}

// A message applied with a negative list index changes the MIDI state and
// lists nothing, not even in the words before the list.
TEST_F(Midi, AMessageAppliedUnlistedWritesNoEntry) {
  const tv_midi_event event{0, {0x95, 60, 127}, 3};
  EXPECT_EQ(tv_midi_apply(inst(), &event, -1), 1);
  EXPECT_EQ(Key(60), 1.0f);
  EXPECT_EQ(Held(), 1);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(tv_instance_peek_float(inst(), TV_MIDI_BEND), 0.0f);
  EXPECT_EQ(tv_instance_peek_float(inst(), TV_MIDI_PRESSURE), 0.0f);
  EXPECT_EQ(Listed(0), (Msg{0, 0, 0, 0.0f}));
  // Bytes past the message's length are not read, whatever they hold.
  const tv_midi_event short_pressure{0, {0xD2, 100, 50}, 1};
  EXPECT_EQ(tv_midi_apply(inst(), &short_pressure, 0), 1);
  EXPECT_EQ(tv_instance_peek_float(inst(), TV_MIDI_PRESSURE), 0.0f);
  EXPECT_EQ(Listed(0), (Msg{5, 2, 0, 0.0f}));
}

TEST_F(Midi, ControllersBendAndPressure) {
  Send(0x90, 40, 100);
  Send(0x90, 41, 100);
  Send(0xB1, 7, 127);
  Send(0xE2, 0, 0);
  const std::uint8_t pressure[] = {0xD0, 127};
  tv_instance_midi_now(inst(), pressure, 2);
  const std::uint8_t poly[] = {0xA0, 40, 10};  // not handled: no event
  tv_instance_midi_now(inst(), poly, 3);
  tv_instance_poll_midi(inst());
  EXPECT_EQ(Cc(7), 1.0f);
  EXPECT_EQ(tv_instance_peek_float(inst(), TV_MIDI_BEND), -1.0f);
  EXPECT_EQ(tv_instance_peek_float(inst(), TV_MIDI_PRESSURE), 1.0f);
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Listed(3), (Msg{4, 2, 0, -1.0f}));
  EXPECT_EQ(Listed(4), (Msg{5, 0, 0, 1.0f}));

  Send(0xE0, 16, 64);  // the low seven bits come first
  tv_instance_poll_midi(inst());
  EXPECT_EQ(tv_instance_peek_float(inst(), TV_MIDI_BEND), 16.0f / 8192.0f);
  EXPECT_EQ(Listed(0), (Msg{4, 0, 0, 16.0f / 8192.0f}));

  Send(0xE0, 127, 127);
  Send(0xB0, 123, 0);  // all notes off
  tv_instance_poll_midi(inst());
  EXPECT_EQ(tv_instance_peek_float(inst(), TV_MIDI_BEND), 8191.0f / 8192.0f);
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(Key(40), 0.0f);
  EXPECT_EQ(Key(41), 0.0f);

  Send(0x90, 42, 100);
  Send(0xB5, 120, 0);  // all sound off clears the keys as well
  tv_instance_poll_midi(inst());
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(Key(42), 0.0f);
}

TEST_F(Midi, SeventeenMessagesInOneFrame) {
  for (int k = 0; k < 17; ++k) Send(0xB0, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k + 1));
  tv_instance_render(inst(), nullptr, nullptr, 1);
  EXPECT_EQ(Count(), 16);
  EXPECT_EQ(Listed(15), (Msg{3, 0, 15, 16.0f / 127.0f}));
  EXPECT_EQ(Cc(16), 17.0f / 127.0f);  // the 17th still changes the state
  EXPECT_EQ(tv_instance_peek_int(inst(), TV_HOST_BLOCK_SIZE), 0);  // but is not listed past the table
  // The next frame without messages sets the count back to 0.
  tv_instance_render(inst(), nullptr, nullptr, 1);
  EXPECT_EQ(Count(), 0);
}

TEST_F(Midi, QueueHoldsAtMost511Messages) {
  for (int k = 0; k < 511; ++k) ASSERT_EQ(Send(0xB0, 1, 1), 0) << k;
  EXPECT_EQ(Send(0xB0, 1, 1), 1);
  tv_instance_poll_midi(inst());
  EXPECT_EQ(Send(0xB0, 1, 1), 0);
}

TEST_F(Midi, MalformedMessagesAreRefused) {
  const std::uint8_t data[] = {0x40, 1, 2, 3};
  const std::uint8_t note[] = {0x90, 60, 1, 0};
  EXPECT_EQ(tv_instance_midi_now(inst(), data, 3), 1);  // no status byte
  EXPECT_EQ(tv_instance_midi_now(inst(), note, 0), 1);
  EXPECT_EQ(tv_instance_midi_now(inst(), note, 4), 1);
  EXPECT_EQ(tv_instance_midi_now(inst(), nullptr, 3), 1);
  EXPECT_EQ(tv_instance_midi_now(nullptr, note, 3), 1);
  EXPECT_EQ(tv_instance_midi_at(nullptr, 0, note, 3), 1);
  EXPECT_EQ(inst()->midi_write, 0u);
  // Data bytes keep their low seven bits.
  const std::uint8_t high[] = {0x90, 0x80 | 61, 0x80 | 127};
  EXPECT_EQ(tv_instance_midi_now(inst(), high, 3), 0);
  tv_instance_poll_midi(inst());
  EXPECT_EQ(Key(61), 1.0f);
  EXPECT_EQ(Listed(0), (Msg{1, 0, 61, 1.0f}));
  // A short message reads its missing data bytes as 0.
  EXPECT_EQ(tv_instance_midi_now(inst(), note, 2), 0);
  tv_instance_poll_midi(inst());
  EXPECT_EQ(Listed(0), (Msg{2, 0, 60, 0.0f}));
}

TEST_F(Midi, DueFramesAreKeptInOrder) {
  const std::uint8_t on[] = {0x90, 60, 127};
  const std::uint8_t later[] = {0x90, 61, 127};
  const std::uint8_t now[] = {0x90, 62, 127};
  ASSERT_EQ(tv_instance_midi_at(inst(), -5, on, 3), 0);  // the past means frame 0: due at once
  ASSERT_EQ(tv_instance_midi_at(inst(), 2, later, 3), 0);
  ASSERT_EQ(tv_instance_midi_now(inst(), now, 3), 0);     // held back behind the frame-2 message
  tv_instance_render(inst(), nullptr, nullptr, 1);
  EXPECT_EQ(Key(60), 1.0f);
  EXPECT_EQ(Key(62), 0.0f);
  tv_instance_render(inst(), nullptr, nullptr, 1);
  EXPECT_EQ(Key(61), 0.0f);
  tv_instance_render(inst(), nullptr, nullptr, 1);
  EXPECT_EQ(Key(61), 1.0f);
  EXPECT_EQ(Key(62), 1.0f);
}

TEST_F(Midi, FarFramesStayInTheFuture) {
  // Frames past 2^31 must not read as negative ("now") due frames.
  const std::uint8_t on[] = {0x90, 60, 127};
  ASSERT_EQ(tv_instance_midi_at_frame(inst(), 0x80000000u, on, 3), 0);
  ASSERT_EQ(tv_instance_midi_at_frame(inst(), 0xFFFFFFFFu, on, 3), 0);
  tv_instance_render(inst(), nullptr, nullptr, 4);
  EXPECT_EQ(Key(60), 0.0f);
  EXPECT_EQ(inst()->midi_read, 0u);
  inst()->frames = 0x80000000;
  tv_instance_render(inst(), nullptr, nullptr, 1);
  EXPECT_EQ(Key(60), 1.0f);
  EXPECT_EQ(inst()->midi_read, 1u);
}

TEST_F(Midi, AfterResetDueFramesCountFromZero) {
  tv_instance_render(inst(), nullptr, nullptr, 10);
  tv_instance_reset(inst());
  const std::uint8_t on[] = {0x90, 60, 127};
  ASSERT_EQ(tv_instance_midi_at_frame(inst(), 3, on, 3), 0);
  tv_instance_render(inst(), nullptr, nullptr, 3);
  EXPECT_EQ(Key(60), 0.0f);
  tv_instance_render(inst(), nullptr, nullptr, 1);
  EXPECT_EQ(Key(60), 1.0f);
}

}  // namespace
}  // namespace tvtest
