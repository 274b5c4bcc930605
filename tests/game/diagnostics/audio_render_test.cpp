// The audio render's parts without rendering music: the schedule and the
// block it fires in, the 16-bit conversion, the header and the file writer
// with its failures.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/diagnostics/audio_render.h"
#include "game/shell/audio/soundtrack.h"

namespace Vesk {
namespace {

// Checks the stages that turn scheduled events into a WAV file, each on its own and without
// loading any music. The schedule's actions are fired against a bare soundtrack, then replaced by
// recorders to see which block they land in. The remaining tests feed chosen values to the sample
// conversion, the header builder and the writer, including writes that the system refuses. Paths
// carry the process id so that parallel runs do not share files; nothing is created here, and a
// test that leaves a file has to remove it.
std::filesystem::path TempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("vesk-audio-" + std::to_string(::getpid()) + "-" + name);
}

TEST(AudioRender, TheScheduleQueuesItsFortyFiveEventsInTimeOrder) {
  Soundtrack soundtrack;
  soundtrack.offline = true;  // accepts events without a player
  std::vector<AudioScheduleEvent> schedule = BuildAudioSchedule(soundtrack);
  ASSERT_EQ(schedule.size(), 45u);
  // Strictly increasing times mean that no two events share a moment, so the firing order does not
  // depend on how ties are broken.
  for (std::size_t i = 1; i < schedule.size(); ++i) EXPECT_LT(schedule[i - 1].time, schedule[i].time);
  EXPECT_DOUBLE_EQ(schedule.front().time, 6.0);
  EXPECT_DOUBLE_EQ(schedule.back().time, 17.8);

  std::string sounds;
  std::string line;
  std::string accents;
  std::vector<double> lineTimes;
  for (AudioScheduleEvent& event : schedule) {
    // The write counter before the action is also the index of the slot that the action fills,
    // which is why exactly one event per action is asserted before the slot is read.
    const std::uint32_t before = soundtrack.eventWrite.load();
    event.action();
    ASSERT_EQ(soundtrack.eventWrite.load(), before + 1) << "one event per action at " << event.time;
    const Soundtrack::Event& queued = soundtrack.events[before];
    if (queued.kind == static_cast<std::uint8_t>(Soundtrack::EventKind::Sound)) {
      std::ostringstream at;
      // The code is widened to int so that it prints as a number and not as a character.
      at << event.time << ":" << int{queued.code} << " ";
      sounds += at.str();
      EXPECT_EQ(queued.gain, 1.0f);
      EXPECT_EQ(queued.pan, 0.0f);
    } else {
      // Each line event adds its character and then its voice digit, so a character sent on voice
      // 0 and received on voice 1 reads as "H0H1".
      line += static_cast<char>(queued.code);
      lineTimes.push_back(event.time);
      line += static_cast<char>('0' + queued.voice);
      if (queued.accent != 0) accents += static_cast<char>(queued.code);
      EXPECT_EQ(queued.rate, 1.0f);
    }
  }
  EXPECT_EQ(sounds,
            "6:1 6.4:5 7:6 7.3:8 7.7:9 8.3:10 8.75:11 11:12 11.5:13 12.1:14 12.9:2 13.3:3 13.7:4 14:0 "
            "17:15 17.09:15 17.18:15 17.27:15 17.36:15 17.45:15 17.54:15 17.63:15 17.8:16 ");
  EXPECT_EQ(line, "H0H1E0E1L0L1L0L1O0O1,0,1 0 1L0L1A0A1B0B1!0!1");
  EXPECT_EQ(accents, " ") << "only the received blank carries the second flag";
  ASSERT_EQ(lineTimes.size(), 22u);
  // Even entries are sent and odd ones received 0.06 s later. The last pair falls at 10 * 0.12 +
  // 15.2 = 16.4 and at 16.46, before the sounds resume at 17.
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_DOUBLE_EQ(lineTimes[2 * i], static_cast<double>(i) * 0.12 + 15.2) << "sent character " << i;
    EXPECT_DOUBLE_EQ(lineTimes[2 * i + 1], static_cast<double>(i) * 0.12 + 15.26) << "received character " << i;
  }
}

// The block callback counts up after filling its block, so a recorder that runs between blocks
// stores the index of the block about to be rendered. An event at 6.0 s must therefore store 600.
TEST(AudioRender, EachEventFiresInTheBlockOfItsTimeInHundredths) {
  Soundtrack soundtrack;
  std::vector<AudioScheduleEvent> schedule = BuildAudioSchedule(soundtrack);
  std::int32_t block = 0;
  std::vector<std::int32_t> fired(schedule.size(), -1);
  // The index is captured by value because it changes with the loop; the counter is captured by
  // reference because it has to be read when the event fires.
  for (std::size_t i = 0; i < schedule.size(); ++i) schedule[i].action = [&fired, &block, i] { fired[i] = block; };
  std::vector<std::int16_t> samples;
  RenderAudioBlocks(
      schedule,
      [&block](float* out, std::int32_t frames) {
        std::fill(out, out + frames * 2, 0.25f);
        ++block;
      },
      kAudioRenderFrames, samples);
  // 22 s in blocks of a hundredth of a second make 2200 blocks, and 22 * 48000 * 2 gives the
  // samples below.
  EXPECT_EQ(block, 2200);
  EXPECT_EQ(samples.size(), 2112000u);
  // 0.25 * 32767 = 8191.75, which rounds up.
  EXPECT_EQ(samples.back(), 8192);
  for (std::size_t i = 0; i < schedule.size(); ++i) {
    // Rounding is needed because a product such as 17.09 * 100 may land just beside the whole
    // number.
    EXPECT_EQ(fired[i], std::lround(schedule[i].time * 100)) << "event at " << schedule[i].time;
  }
}

// Blocks start at 0, 0.01 and 0.02 s. The events at 0.001 and 0.002 are not due at the first
// start, so both wait for the second; 0.015 waits for the third. An event may be late by less than
// a block but is not early.
TEST(AudioRender, EventsDueAtTheSameBlockAllFireBeforeIt) {
  std::string fired;
  std::vector<AudioScheduleEvent> schedule = {{0.001, [&fired] { fired += 'a'; }},
                                              {0.002, [&fired] { fired += 'b'; }},
                                              {0.015, [&fired] { fired += 'c'; }}};
  std::vector<std::string> seen;
  std::vector<std::int16_t> samples;
  RenderAudioBlocks(
      schedule,
      [&](float* out, std::int32_t frames) {
        std::fill(out, out + frames * 2, 0.0f);
        seen.push_back(fired);
      },
      3 * kAudioRenderBlockFrames, samples);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "ab", "abc"}));
}

TEST(AudioRender, SamplesClampAndRoundHalvesAwayFromZero) {
  struct Case {
    float value;
    std::int16_t pcm;
  };
  // The scale is 32767 on both sides, so -32768 is not produced even by -2.0. A half gives 16383.5
  // and rounds to 16384, and NaN becomes silence.
  for (const Case& c : {Case{1.5f, 32767}, Case{-2.0f, -32767}, Case{0.5f, 16384}, Case{-0.5f, -16384},
                        Case{0.0f, 0}, Case{1.0f, 32767}, Case{-1.0f, -32767}, Case{NAN, 0},
                        // 2.5 exactly once scaled: away from zero, not to the even 2
                        Case{0x1.40028p-14f, 3}, Case{-0x1.40028p-14f, -3}}) {
    EXPECT_EQ(ToPcm16(c.value), c.pcm) << c.value;
  }
}

TEST(AudioRender, TheHeaderIsTheCanonicalPcmHeader) {
  const std::vector<std::uint8_t> expected = {
      0x52, 0x49, 0x46, 0x46, 0x24, 0x74, 0x40, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
      0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x80, 0xbb, 0x00, 0x00, 0x00, 0xee,
      0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x00, 0x74, 0x40, 0x00};
  // The argument is the size of the sample data alone, without the header.
  const auto header = WavHeader(4224000);
  EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.end()), expected);
}

TEST(AudioRender, AWrittenFileHoldsTheHeaderAndTheSamples) {
  const auto path = TempFile("small.wav");
  // The temporary stream closes at the end of the statement, so the old 1000 bytes are on disk
  // before the writer opens the same path.
  std::ofstream(path, std::ios::binary) << std::string(1000, 'x');  // replaced, not appended to
  const std::vector<std::int16_t> samples = {1, -1, 32767, -32767};
  ASSERT_TRUE(WriteWavFile(path.string(), samples));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 44u + 8u);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(static_cast<unsigned char>(bytes[40]), 8u);
  // The explicit length of 8 is needed because the text contains a zero byte. Samples are stored
  // low byte first: -32767 is 0x8001 and appears as 01 80.
  EXPECT_EQ(std::string(bytes.begin() + 44, bytes.end()), std::string("\x01\x00\xff\xff\xff\x7f\x01\x80", 8));
  std::filesystem::remove(path);
}

TEST(AudioRender, AFileThatCannotBeOpenedFails) {
  std::string failure;
  // The folder is never created, so the open itself fails and the system's reason is handed back
  // through the last argument.
  EXPECT_FALSE(WriteWavFile((TempFile("no-folder") / "out.wav").string(), {0, 0}, &failure));
  EXPECT_EQ(failure, "No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(TempFile("no-folder")));
}

// A write cut short by the file-size limit leaves no file behind.
TEST(AudioRender, AFailedWriteRemovesTheCutFile) {
  const auto path = TempFile("cut.wav");
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
  // the write fails with an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, so the old value can be restored without privileges. The
  // 200000 bytes of samples go far past 4096.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string failure;
  const bool written = WriteWavFile(path.string(), std::vector<std::int16_t>(100000, 7), &failure);
  ::setrlimit(RLIMIT_FSIZE, &old);
  // The limit is lifted before the handler returns, so no write can meet the default action in
  // between. Both are restored before the checks, whose own output could otherwise hit the limit.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(failure, "File too large");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A long write fails in the writing, a short one only when it is flushed.
TEST(AudioRender, AFailedWriteToADeviceLeavesTheDevice) {
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::size_t count : {std::size_t{100000}, std::size_t{2}}) {
    std::string failure;
    // The device opens normally and refuses the data, so the error has to be noticed after a
    // successful open.
    EXPECT_FALSE(WriteWavFile("/dev/full", std::vector<std::int16_t>(count, 7), &failure)) << count;
    EXPECT_EQ(failure, "No space left on device") << count;
  }
  // The clean-up that removes a cut file must not remove a device node, which a run with enough
  // rights could do.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace Vesk
