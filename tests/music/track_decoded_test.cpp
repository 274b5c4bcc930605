// Every track renders sample for sample alike on an instance's decoded
// program and on the bytecode records, with the mix controls moved between
// the game's 512-frame calls, so whatever the decoder joins in the compiled
// tracks does exactly what their instructions do.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/music/music_support.h"

namespace music {
namespace {

constexpr int kCall = 512;
constexpr int kCalls = 48;  // about half a second

struct Instance {
  explicit Instance(const tv_program* program) {
    const tv_instance_config config{48000, 64, 2, 0.0f};
    instance = tv_instance_create(program, &config);
  }
  ~Instance() { tv_instance_free(instance); }
  tv_instance* instance = nullptr;
};

TEST(MusicTrack, RendersAlikeDecodedAndOnTheRecords) {
  for (const char* name : kTracks) {
    SCOPED_TRACE(name);
    const Compiled compiled(ReadTrack(name), name);
    ASSERT_FALSE(compiled.failed());
    Instance decoded(compiled.program());
    Instance records(compiled.program());
    ASSERT_NE(decoded.instance, nullptr);
    ASSERT_NE(records.instance, nullptr);
    ASSERT_NE(decoded.instance->decoded, nullptr);
    std::free(records.instance->decoded);
    records.instance->decoded = nullptr;
    std::vector<float> out[2][2];
    for (auto& side : out) {
      for (auto& channel : side) channel.assign(kCall, 0.0f);
    }
    for (int call = 0; call < kCalls; ++call) {
      // Each control in turn, so that both instances see the same changes.
      const char* control = kControls[call % std::size(kControls)];
      const float value = 0.2f + 0.05f * static_cast<float>(call % 13);
      tv_instance* both[2] = {decoded.instance, records.instance};
      for (int side = 0; side < 2; ++side) {
        tv_instance_set_param(both[side], control, value);
        float* channels[2] = {out[side][0].data(), out[side][1].data()};
        tv_instance_render(both[side], nullptr, channels, kCall);
        ASSERT_EQ(tv_instance_failed(both[side]), 0u);
      }
      for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(std::memcmp(out[0][c].data(), out[1][c].data(), kCall * sizeof(float)), 0)
            << "call " << call << " channel " << c;
      }
    }
  }
}

}  // namespace
}  // namespace music
