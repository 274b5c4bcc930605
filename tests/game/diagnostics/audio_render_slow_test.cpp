// The whole audio render: 22 s of the embedded soundtrack written to a WAV
// file, its size, header, line and determinism, and its two failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/diagnostics/audio_render.h"
#include "game/diagnostics/diagnostics.h"
#include "game/shell/audio/soundtrack.h"

namespace Vesk {
namespace {

// Renders the complete soundtrack to disk through the diagnostic entry points and checks the
// resulting file against fixed sizes, a second run and a render put together by hand from the same
// building blocks. The fixture gives each test a folder named after the process id and the test,
// cleared before use and deleted afterwards. ReadAll loads a file and Samples drops its header, so
// the later checks work on interleaved stereo values. Output is captured around the renders
// because the messages are part of what is tested.
class AudioRenderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("vesk-audio-run-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by a killed run is cleared first;
    // create_directories alone would keep its old files.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  static std::vector<char> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces become the end-of-stream iterator, so the whole file is taken; a file that
    // does not open gives an empty vector.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::vector<std::int16_t> Samples(const std::vector<char>& bytes) {
    // The input must hold at least a header, since the unsigned subtraction wraps below that. A
    // full file gives 4224000 / 2 = 2112000 samples.
    std::vector<std::int16_t> samples((bytes.size() - kWavHeaderBytes) / 2);
    std::memcpy(samples.data(), bytes.data() + kWavHeaderBytes, samples.size() * 2);
    return samples;
  }

  std::filesystem::path folder;
};

TEST_F(AudioRenderRun, WritesTwentyTwoSecondsWithMusicAndTheSameBytesTwice) {
  const std::string first = (folder / "a.wav").string();
  const std::string second = (folder / "b.wav").string();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RenderAudioDiagnostic(first), 0);
  EXPECT_EQ(RenderAudioDiagnostic(second), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(out, "audio: wrote " + first + ", 8 songs\naudio: wrote " + second + ", 8 songs\n");

  const std::vector<char> bytes = ReadAll(first);
  // 22 s * 48000 frames * 2 channels * 2 bytes is 4224000, plus 44 for the header. The test stops
  // here on a mismatch because the next check reads the header out of this buffer.
  ASSERT_EQ(bytes.size(), 4224044u);
  const auto header = WavHeader(4224000);
  // Where char is signed, a byte of 0x80 would compare as -128 against 128, hence the unsigned
  // view.
  EXPECT_TRUE(std::equal(header.begin(), header.end(), reinterpret_cast<const std::uint8_t*>(bytes.data())));
  EXPECT_TRUE(bytes == ReadAll(second)) << "offline music starts from the same seed";

  const std::vector<std::int16_t> samples = Samples(bytes);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), static_cast<std::int16_t>(-32768)), 0);
  const auto six_seconds = samples.begin() + 6 * 48000 * 2;
  // The first scheduled sound is at 6.0 s, so the first 576000 samples can only hold music. The
  // threshold of 300 asks for an audible level, not just a nonzero value.
  EXPECT_TRUE(std::any_of(samples.begin(), six_seconds, [](std::int16_t s) { return s > 300 || s < -300; }))
      << "music plays before the first interface sound";
}

// The file holds what the soundtrack plays with the effects at 0.7, the
// music at 0.4 and the line voice at 0.45, on the idle Bench's cue, under
// the schedule: the render by hand gives the same samples.
TEST_F(AudioRenderRun, TheFileIsTheSoundtrackAtItsMixAndCueUnderTheSchedule) {
  const std::string path = (folder / "mix.wav").string();
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(RenderAudioDiagnostic(path), 0);
  ::testing::internal::GetCapturedStdout();

  std::vector<std::int16_t> expected;
  {
    Soundtrack soundtrack;
    ASSERT_TRUE(soundtrack.OpenOffline());
    soundtrack.SetMix(true, 0.7f, true, 0.4f, true, 0.45f);
    soundtrack.SetCue(2);
    // The actions queue their events into this soundtrack, so it is declared first and outlives
    // them.
    std::vector<AudioScheduleEvent> schedule = BuildAudioSchedule(soundtrack);
    RenderAudioBlocks(
        schedule, [&soundtrack](float* block, std::int32_t frames) { soundtrack.RenderOffline(block, frames); },
        kAudioRenderFrames, expected);
  }
  const std::vector<std::int16_t> samples = Samples(ReadAll(path));
  // The three-iterator mismatch below trusts that both ranges are equally long.
  ASSERT_EQ(samples.size(), expected.size());
  // Two samples make a frame, so a first difference at sample 9601 is reported as frame 4800.
  const auto first_difference = std::mismatch(samples.begin(), samples.end(), expected.begin()).first;
  EXPECT_EQ(first_difference, samples.end())
      << "the samples differ from frame " << (first_difference - samples.begin()) / 2;
}

TEST_F(AudioRenderRun, ASoundtrackThatDoesNotLoadStillWritesTheFile) {
  const std::string path = (folder / "quiet.wav").string();
  AudioRenderHooks hooks;
  hooks.beforeOpen = [](Soundtrack& soundtrack) { soundtrack.sources.fill("this is not a track"); };
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RenderAudioDiagnosticWith(path, hooks), 0);
  // Each song says why it does not compile, then the render says that it
  // goes on without music.
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // Only the first line is pinned here and only the last one below. Without any newline, npos + 1
  // wraps to 0 and the empty string fails the comparison instead of throwing.
  EXPECT_EQ(errors.substr(0, errors.find('\n') + 1),
            "music: song mainloop does not compile: mainloop:1:1: expected declaration\n");
  EXPECT_TRUE(errors.ends_with("\naudio: the soundtrack did not load\n")) << errors;
  // The success line still says 8 songs although none of them compiled.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "audio: wrote " + path + ", 8 songs\n");
  const std::vector<char> bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 4224044u);
  const std::vector<std::int16_t> samples = Samples(bytes);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 6 * 48000 * 2, [](std::int16_t s) { return s == 0; }))
      << "no music before the first interface sound";
  EXPECT_TRUE(std::any_of(samples.begin() + 6 * 48000 * 2, samples.end(), [](std::int16_t s) { return s != 0; }))
      << "the interface sounds still play";
}

// A failed render returns 3, prints no success line and does not create the folder it lacks.
TEST_F(AudioRenderRun, AMissingFolderGivesThreeAndSaysWhy) {
  const std::string path = (folder / "missing" / "out.wav").string();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RenderAudioDiagnostic(path), 3);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "audio: cannot write " + path + ": No such file or directory\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
}  // namespace Vesk
