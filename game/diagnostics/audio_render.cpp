// The soundtrack render to a WAV file ("--audio-render PATH").
#include "game/diagnostics/audio_render.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "game/diagnostics/diagnostics.h"
#include "game/screen/screen.h"
#include "game/shell/audio/soundtrack.h"

namespace Vesk {
namespace {

// Renders the soundtrack offline, with a timed script of interface sounds and line voices, into a
// 16-bit WAV file. The schedule's actions hold a reference to the soundtrack, and the block loop
// fires those that are due before it renders each block, so their sound can begin in that block.
// Samples collect in memory and are written in one go behind a header computed from their count.
// The first error number is kept through closing and cleanup, so that the reported cause is the
// real one.
static_assert(std::endian::native == std::endian::little, "the WAV samples are written as they lie in memory");

constexpr std::string_view kLineText = "HELLO, LAB!";
// Index of the space in kLineText; it has to move if the text changes.
constexpr std::int32_t kFirstBlankIndex = 6;
constexpr int kCannotWrite = 3;

// Writes the lowest byte first, so 48000 (0xBB80) in four bytes becomes 80 BB 00 00. At most 4
// bytes may be asked for, as a 32-bit value cannot be shifted further.
void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Closes the file and reports whether everything reached it; on a failure a
// regular file at the path is removed (a device or a pipe is left alone) and
// `error` keeps the errno of the write or of the close.
bool FinishFile(std::FILE* file, const std::string& path, bool written, int& error) {
  struct stat info {};
  // The file type has to be read before fclose, which ends the descriptor.
  const bool regular = ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  // Only a failed close sets the error here; after a failed write the caller's errno is already
  // stored and must not be overwritten.
  if (written) error = errno;
  if (regular) {
    std::error_code ignored;
    // Looks at the path itself without following a link, so a symbolic link and the file behind it
    // both stay.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
      std::filesystem::remove(path, ignored);
    }
  }
  return false;
}

}  // namespace

// The actions refer to `soundtrack`, so the schedule must not be run after it is gone.
std::vector<AudioScheduleEvent> BuildAudioSchedule(Soundtrack& soundtrack) {
  std::vector<AudioScheduleEvent> schedule;
  schedule.reserve(45);
  auto sound = [&schedule, &soundtrack](double time, InterfaceSound id) {
    schedule.push_back({time, [&soundtrack, id] { soundtrack.PlaySound(id, 1.0f, 0.0f); }});
  };
  sound(6.0, InterfaceSound::Accept);
  sound(6.4, InterfaceSound::Start);
  sound(7.0, InterfaceSound::Step);
  sound(7.3, InterfaceSound::Pass);
  sound(7.7, InterfaceSound::Fail);
  sound(8.3, InterfaceSound::Ship);
  sound(8.75, InterfaceSound::Unused);
  sound(11.0, InterfaceSound::Refuse);
  sound(11.5, InterfaceSound::Achievement);
  sound(12.1, InterfaceSound::ShiftIntro);
  sound(12.9, InterfaceSound::Open);
  sound(13.3, InterfaceSound::Back);
  sound(13.7, InterfaceSound::Change);
  sound(14.0, InterfaceSound::Move);
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(kLineText.size()); ++i) {
    const auto byte = static_cast<std::uint8_t>(kLineText[static_cast<std::size_t>(i)]);
    const std::uint8_t accent = i == kFirstBlankIndex ? 1 : 0;
    // Each character gives two calls 0.06 s apart, with 0 and then 1 as the second argument; the
    // next character follows 0.12 s after the first call. The 11 characters run from 15.2 s to
    // 16.46 s, and only the blank carries an accent.
    schedule.push_back({i * 0.12 + 15.2, [&soundtrack, byte] { soundtrack.PlayLine(byte, 0, 0, 1.0f); }});
    schedule.push_back(
        {i * 0.12 + 15.26, [&soundtrack, byte, accent] { soundtrack.PlayLine(byte, 1, accent, 1.0f); }});
  }
  for (std::int32_t i = 0; i < 8; ++i) sound(i * 0.09 + 17.0, InterfaceSound::Key);
  sound(17.8, InterfaceSound::Enter);
  // RenderAudioBlocks stops at the first event still in the future, so the list must be in time
  // order. The stable sort keeps events of equal time in the order they were added.
  std::stable_sort(schedule.begin(), schedule.end(),
                   [](const AudioScheduleEvent& a, const AudioScheduleEvent& b) { return a.time < b.time; });
  return schedule;
}

std::int16_t ToPcm16(float value) {
  // NaN would pass through the clamp, and lround has no defined result for it, so it becomes
  // silence.
  if (std::isnan(value)) return 0;
  const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::int16_t>(std::lround(scaled));
}

void RenderAudioBlocks(std::vector<AudioScheduleEvent>& schedule, const AudioBlockRenderer& render,
                       std::int32_t total_frames, std::vector<std::int16_t>& samples) {
  std::vector<float> block(static_cast<std::size_t>(kAudioRenderBlockFrames) * kAudioRenderChannels);
  std::size_t cursor = 0;
  // Whole blocks are rendered, so a total of 1000 frames would give three blocks, or 1440 frames.
  for (std::int32_t n = 0; n < total_frames; n += kAudioRenderBlockFrames) {
    // Taken from the frame count rather than summed up, so rounding does not drift over the
    // render.
    const double now = n / static_cast<double>(kAudioRenderRate);
    // A block lasts 10 ms: an event at 8.75 s fires just before block 875, counted from 0, and one
    // at 7.005 s waits for the block at 7.01 s. An event later than the last block's start does
    // not fire.
    while (cursor < schedule.size() && schedule[cursor].time <= now) {
      if (schedule[cursor].action) schedule[cursor].action();
      ++cursor;
    }
    render(block.data(), kAudioRenderBlockFrames);
    for (const float value : block) samples.push_back(ToPcm16(value));
  }
}

std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint32_t data_bytes) {
  std::array<std::uint8_t, kWavHeaderBytes> h{};
  constexpr std::uint32_t kBlockAlign = kAudioRenderChannels * 2;
  std::copy_n("RIFF", 4, h.begin());
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data. The full render has
  // 4224000 data bytes, so this field holds 4224036.
  PutLe(&h[4], data_bytes + 36, 4);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  PutLe(&h[16], 16, 4);
  // Format 1 is plain PCM, which goes with the 16-byte format chunk declared above.
  PutLe(&h[20], 1, 2);
  PutLe(&h[22], kAudioRenderChannels, 2);
  PutLe(&h[24], kAudioRenderRate, 4);
  // Bytes per second: 48000 frames of 4 bytes make 192000.
  PutLe(&h[28], kAudioRenderRate * kBlockAlign, 4);
  PutLe(&h[32], kBlockAlign, 2);
  PutLe(&h[34], 16, 2);
  std::copy_n("data", 4, h.begin() + 36);
  PutLe(&h[40], data_bytes, 4);
  return h;
}

bool WriteWavFile(const std::string& path, const std::vector<std::int16_t>& samples, std::string* failure) {
  int error = 0;
  const auto finish = [&](bool done) {
    if (!done && failure != nullptr) *failure = error != 0 ? std::strerror(error) : "unknown cause";
    return done;
  };
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = errno;
    return finish(false);
  }
  // The header's size fields are 32 bits wide, so the sample bytes plus 36 must fit in them.
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto header = WavHeader(data_bytes);
  bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  // With no samples the file is just the header, which still counts as written.
  if (written && !samples.empty()) {
    written = std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), file) == samples.size();
  }
  // Flushing brings out errors of buffered data now, while errno can be stored before FinishFile
  // makes further calls.
  if (written) written = std::fflush(file) == 0;
  if (!written) error = errno;
  return finish(FinishFile(file, path, written, error));
}

int RenderAudioDiagnosticWith(const std::string& output_path, const AudioRenderHooks& hooks) {
  bool written = false;
  std::string failure;
  {
    Soundtrack soundtrack;
    if (hooks.beforeOpen) hooks.beforeOpen(soundtrack);
    // A failed load is only reported; the render goes on, and the exit code depends on the file
    // alone.
    if (!soundtrack.OpenOffline()) std::fputs("audio: the soundtrack did not load\n", stderr);
    soundtrack.SetMix(true, 0.7f, true, 0.4f, true, 0.45f);
    soundtrack.SetCue(static_cast<std::uint8_t>(Cue::BenchIdle));

    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(kAudioRenderFrames) * kAudioRenderChannels);
    std::vector<AudioScheduleEvent> schedule = BuildAudioSchedule(soundtrack);
    RenderAudioBlocks(
        schedule, [&soundtrack](float* block, std::int32_t frames) { soundtrack.RenderOffline(block, frames); },
        kAudioRenderFrames, samples);
    // Drops the actions that refer to the soundtrack while it still exists.
    schedule.clear();
    written = WriteWavFile(output_path, samples, &failure);
  }
  if (!written) {
    std::fprintf(stderr, "audio: cannot write %s: %s\n", output_path.c_str(), failure.c_str());
    std::fflush(stderr);
    return kCannotWrite;
  }
  std::printf("audio: wrote %s, %d songs\n", output_path.c_str(), Soundtrack::TrackCount());
  std::fflush(stdout);
  return 0;
}

int RenderAudioDiagnostic(const std::string& output_path) { return RenderAudioDiagnosticWith(output_path, {}); }

}  // namespace Vesk
