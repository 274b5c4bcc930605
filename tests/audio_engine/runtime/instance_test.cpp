/*
 * Exercises a running instance of a bytecode program from creation through rendering, failure and
 * reset. The tests assemble small programs with ProgramBuilder, instantiate them, apply host
 * settings and render, then read results through the public calls or straight from the structs.
 * Program and host meet in the instance's memory, where the host block holds transport, input and
 * output words. A master program gets a dry run before the first frame, which may already change
 * tempo and meter. A failure stops rendering until a reset, so tests that provoke one on a shared
 * instance do it late.
 */
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <cstdlib>

#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/runtime/program_builder.h"

namespace tvtest {
namespace {

// Host block words are ordinary instance memory, so a plain peek reads them.
std::int32_t HostInt(const tv_instance* inst, std::uint32_t address) { return tv_instance_peek_int(inst, address); }

// Zero fields mean defaults, and a null configuration gives the same result as an all-zero one.
// Channels are held to 1..8, so 9 becomes 8 and -3 becomes 1, while 0 becomes the default 2. Tempo
// is held to 30..280, so 10 becomes 30 and 500 becomes 280, but zero, negative and NaN values fall
// back to 120.
TEST(Instance, ConfigurationDefaultsAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    bool given;
    tv_instance_config config;
    std::uint32_t rate, block;
    std::int32_t channels;
    float tempo;
  };
  const Case cases[] = {
      {false, {}, 48000, 64, 2, 120.0f},
      {true, {0, 0, 0, 0.0f}, 48000, 64, 2, 120.0f},
      {true, {44100, 128, 9, 10.0f}, 44100, 128, 8, 30.0f},
      {true, {22050, 1, -3, 500.0f}, 22050, 1, 1, 280.0f},
      {true, {48000, 64, 1, -4.0f}, 48000, 64, 1, 120.0f},
      {true, {48000, 64, 8, nan}, 48000, 64, 8, 120.0f},
      {true, {48000, 64, 2, 30.0f}, 48000, 64, 2, 30.0f},
  };
  // An image of only 100 bytes, which the memory size checks at the end of the test depend on.
  ProgramBuilder b(100);
  ProgramPtr p = b.Build();
  for (const Case& c : cases) {
    InstancePtr inst = Instantiate(p, c.given ? &c.config : nullptr);
    ASSERT_TRUE(inst);
    EXPECT_EQ(tv_instance_sample_rate(inst.get()), c.rate);
    EXPECT_EQ(tv_instance_channels(inst.get()), c.channels);
    EXPECT_EQ(tv_instance_get_tempo(inst.get()), c.tempo);
    // Kept apart from the current tempo because a reset goes back to it.
    EXPECT_EQ(inst->initial_tempo, c.tempo);
    // The host block publishes the same values.
    EXPECT_EQ(HostInt(inst.get(), TV_HOST_SR), static_cast<std::int32_t>(c.rate));
    EXPECT_EQ(HostInt(inst.get(), TV_HOST_KSMPS), static_cast<std::int32_t>(c.block));
    EXPECT_EQ(HostInt(inst.get(), TV_HOST_SOUND_NCH), c.channels);
    EXPECT_EQ(HostInt(inst.get(), TV_HOST_INPUT_NCH), c.channels);
    EXPECT_EQ(tv_instance_peek_float(inst.get(), TV_HOST_BPM), c.tempo);
    EXPECT_EQ(HostInt(inst.get(), TV_HOST_TIMESIG_N), 4);
    EXPECT_EQ(tv_instance_playing(inst.get()), 1u);
    EXPECT_EQ(inst->random, TV_RANDOM_SEED);
  }
  // A program smaller than 4096 bytes still gets 4096 bytes of memory.
  InstancePtr inst = Instantiate(p);
  EXPECT_EQ(inst->memory_size, 4096u);
  // 4092 is the last aligned word of 4096 bytes and 4096 the first address past them. A poke
  // returns 0 when it stored the word and 1 when it refused.
  EXPECT_EQ(tv_instance_poke_int(inst.get(), 4092, 1), 0);
  EXPECT_EQ(tv_instance_poke_int(inst.get(), 4096, 1), 1);
  tv_instance_reset(inst.get());  // memory past the program's image is zeroed too
  EXPECT_EQ(tv_instance_peek_int(inst.get(), 4092), 0);
}

// A null handle must be tolerated by these calls. Setters return 1, getters return zero or null,
// tv_instance_failed reports a failure, and tv_instance_set_probes answers with all bits set. The
// calls without a result pass by returning at all.
TEST(Instance, NullHandles) {
  EXPECT_EQ(tv_instance_create(nullptr, nullptr), nullptr);
  tv_instance_free(nullptr);
  tv_instance_reset(nullptr);
  tv_instance_render(nullptr, nullptr, nullptr, 4);
  tv_instance_prime(nullptr);
  tv_master_dry_run(nullptr);
  tv_instance_set_tempo(nullptr, 120.0f);
  tv_program_free(nullptr);
  EXPECT_EQ(tv_instance_failed(nullptr), 1u);
  char text[8] = "x";
  EXPECT_EQ(tv_instance_error(nullptr, text, sizeof text), 0);
  EXPECT_EQ(tv_instance_set_param(nullptr, "a", 1.0f), 1);
  EXPECT_EQ(tv_instance_set_clip(nullptr, "a", nullptr, 0, 1, 1), 1);
  EXPECT_EQ(tv_instance_set_taps(nullptr, nullptr, 0, nullptr, 0), 1);
  EXPECT_EQ(tv_instance_set_probes(nullptr, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(tv_instance_frames(nullptr), 0u);
  EXPECT_EQ(tv_instance_sample_rate(nullptr), 0u);
  EXPECT_EQ(tv_instance_channels(nullptr), 0);
  EXPECT_EQ(tv_instance_get_tempo(nullptr), 0.0f);
  EXPECT_EQ(tv_instance_playing(nullptr), 0u);
  EXPECT_EQ(tv_instance_output(nullptr, 0), 0.0f);
  EXPECT_EQ(tv_instance_find_param(nullptr, "a"), nullptr);
  EXPECT_EQ(tv_program_param(nullptr, 0), nullptr);
  EXPECT_EQ(tv_program_param_count(nullptr), 0);
}

// A module that plays a saw wave at a quarter of the sample rate on channel 0
// and its phase on channel 1.
ProgramPtr SawProgram() {
  ProgramBuilder b;
  // The phase lives in memory, not in a register, and so carries over from one frame to the next.
  const std::uint32_t phase = 1500;
  const std::uint32_t loop = b.Emit(TV_OP_ENTER);
  b.Emit(TV_OP_LOADF, 1, kAbs, 0, phase);
  b.Lf(2, 0.25f);
  b.Emit(TV_OP_ADDF, 1, 1, 2);
  b.Lf(3, 1.0f);
  // The comparison writes integer register 1 while the phase stays in float register 1; the two
  // register files are separate.
  b.Emit(TV_OP_FCMPGE, 1, 1, 3);
  // The jump target lies ahead and is not known yet, so it is patched in once the subtraction has
  // been emitted.
  const std::uint32_t skip = b.Emit(TV_OP_JZ, 0, 1);
  b.Emit(TV_OP_SUBF, 1, 1, 3);
  b.Patch(skip, static_cast<std::int32_t>(b.Here()));
  // Stored after the wrap, which keeps the phase in 0 up to but not including 1: 0.75 + 0.25
  // reaches 1.0 and is stored as 0.0.
  b.Emit(TV_OP_STOREF, 0, kAbs, 1, phase);
  b.Lf(4, 2.0f);
  // Maps the phase to -1..1 as 2 * phase - 1, so 0.25 becomes -0.5.
  b.Emit(TV_OP_MULF, 5, 1, 4);
  b.Emit(TV_OP_SUBF, 5, 5, 3);
  b.Emit(TV_OP_STOREF, 0, kAbs, 5, TV_HOST_SOUND);
  // Output channels are consecutive 4-byte words starting at TV_HOST_SOUND.
  b.Emit(TV_OP_STOREF, 0, kAbs, 1, TV_HOST_SOUND + 4);
  b.EndPass(loop);
  b.Module(loop, phase);
  return b.Build();
}

TEST(Instance, ModulesRenderAudio) {
  ProgramPtr p = SawProgram();
  InstancePtr inst = Instantiate(p);
  // Filled with 9, a value the program never produces, so a sample left unwritten stands out.
  std::vector<float> left(8, 9.0f), right(8, 9.0f);
  float* outputs[] = {left.data(), right.data()};
  tv_instance_render(inst.get(), nullptr, outputs, 8);
  ASSERT_EQ(tv_instance_failed(inst.get()), 0u) << ErrorText(inst.get());
  // The phase advances before it is written, so the first frame already shows 0.25 and not 0.
  // These values are exact in binary, which allows comparison without a tolerance.
  EXPECT_EQ(left, (std::vector<float>{-0.5f, 0.0f, 0.5f, -1.0f, -0.5f, 0.0f, 0.5f, -1.0f}));
  EXPECT_EQ(right, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f, 0.0f}));
  EXPECT_EQ(tv_instance_frames(inst.get()), 8u);
  EXPECT_EQ(tv_instance_frames_low(inst.get()), 8u);
  // Reads the output word as the last frame left it: phase 0 gives -1. Index 8 is past the eight
  // output channels and reads as 0.
  EXPECT_EQ(tv_instance_output(inst.get(), 0), -1.0f);
  EXPECT_EQ(tv_instance_output(inst.get(), 8), 0.0f);
  tv_instance_reset(inst.get());
  EXPECT_EQ(tv_instance_output(inst.get(), 0), 0.0f);
  tv_instance_render(inst.get(), nullptr, outputs, 8);

  // A null channel buffer is skipped; zero frames write nothing.
  float* only_right[] = {nullptr, right.data()};
  // Eight frames after the reset are two full cycles, so the phase is back at 0 and this ninth
  // frame gives 0.25.
  tv_instance_render(inst.get(), nullptr, only_right, 1);
  EXPECT_EQ(right[0], 0.25f);
  std::fill(left.begin(), left.end(), 9.0f);
  tv_instance_render(inst.get(), nullptr, outputs, 0);
  EXPECT_EQ(left[0], 9.0f);
  // Counted since the reset: 8 frames, then 1, then 0.
  EXPECT_EQ(tv_instance_frames(inst.get()), 9u);
}

TEST(Instance, ModuleContextsStartFromTheModuleTable) {
  // Instruction 0 fails the instance: the module must start at its entry, with
  // its stack and frame pointers at its own stack base. Each pass sleeps inside
  // a call, so between frames its frame pointer lies above the stack base.
  ProgramBuilder b;
  b.Emit(TV_OP_LOAD, 0, kAbs, 0, 50000);
  // Li returns the index of its instruction, which becomes the module's entry. The value 42 then
  // travels through the stack to word 1600, showing that push and pop work on the module's own
  // stack.
  const std::uint32_t entry = b.Li(1, 42);
  b.Emit(TV_OP_PUSH, 0, 1);
  b.Emit(TV_OP_POP, 2);
  b.Emit(TV_OP_STORE, 0, kAbs, 2, 1600);
  // Records the frame pointer the program itself sees, for comparison with the module's stack base
  // after rendering.
  b.Emit(TV_OP_FPGET, 3);
  b.Emit(TV_OP_STORE, 0, kAbs, 3, 1604);
  // Leaves a non-zero value in a float register so that the reset below has something to clear.
  b.Lf(4, 2.5f);
  // Reserves 16 bytes of locals, so the frame pointer inside the call is 16 bytes plus one call
  // frame above the stack base. The second pass must arrive at the same place, so the reservation
  // may not pile up from pass to pass.
  b.Emit(TV_OP_ENTER, 0, 0, 0, 16);
  const std::uint32_t call = b.Emit(TV_OP_CALL);
  b.Emit(TV_OP_JMP, 0, 0, 0, static_cast<std::int32_t>(entry));
  b.Patch(call, static_cast<std::int32_t>(b.Here()));
  b.Li(15, 1);
  b.Emit(TV_OP_WAIT, 0, 15);
  b.Emit(TV_OP_RET);
  b.Module(entry, 2000);
  ProgramPtr p = b.Build();
  // Edits the module table after the build but before instantiation. The distinct values 7, 2010
  // and 12 reveal a field copied from the wrong place.
  tv_module_instance& m = p->instances[0];
  m.loop = 7;
  m.locals_base = 2010;
  m.frame_size = 12;
  InstancePtr inst = Instantiate(p);
  // A reference, so the checks after rendering and after the reset see the live context and not a
  // snapshot.
  const tv_context& c = inst->modules[0];
  EXPECT_EQ(c.pc, entry);
  EXPECT_EQ(c.sp, m.stack_base);
  EXPECT_EQ(c.fp, m.stack_base);
  EXPECT_EQ(c.entry, entry);
  EXPECT_EQ(c.loop, 7u);
  EXPECT_EQ(c.this_address, 2000u);
  EXPECT_EQ(c.locals_base, 2010u);
  EXPECT_EQ(c.stack_base, m.stack_base);
  EXPECT_EQ(c.stack_size, kStackSize);
  EXPECT_EQ(c.frame_size, 12u);
  tv_instance_render(inst.get(), nullptr, nullptr, 2);
  ASSERT_EQ(tv_instance_failed(inst.get()), 0u) << ErrorText(inst.get());
  EXPECT_EQ(tv_instance_peek_int(inst.get(), 1600), 42);
  EXPECT_EQ(tv_instance_peek_int(inst.get(), 1604), static_cast<std::int32_t>(m.stack_base));
  // Confirms that the module sleeps inside the call. Without this the later check that reset
  // restores the frame pointer would prove nothing.
  ASSERT_EQ(c.fp, m.stack_base + 16 + TV_CALL_FRAME_BYTES);
  // Reset sends the module back to its entry (not its loop instruction) with
  // cleared registers and its stack and frame pointers at the stack base.
  tv_instance_reset(inst.get());
  EXPECT_EQ(c.pc, entry);
  EXPECT_EQ(c.sp, m.stack_base);
  EXPECT_EQ(c.fp, m.stack_base);
  EXPECT_EQ(c.i[1], 0);
  EXPECT_EQ(c.f[4], 0.0f);
}

// The master adds both input words into output channel 0. In mono the second word must stay 0; if
// the host copied the second buffer, the first sample would be 7.5 and not 0.5.
TEST(Instance, MasterPassesInputThrough) {
  ProgramBuilder b;
  b.Emit(TV_OP_LOADF, 1, kAbs, 0, TV_HOST_INPUT);
  b.Emit(TV_OP_LOADF, 2, kAbs, 0, TV_HOST_INPUT + 4);
  b.Emit(TV_OP_ADDF, 1, 1, 2);
  b.Emit(TV_OP_STOREF, 0, kAbs, 1, TV_HOST_SOUND);
  b.Emit(TV_OP_RET);
  b.Master(0);
  ProgramPtr p = b.Build();
  const tv_instance_config mono{48000, 64, 1, 0.0f};
  InstancePtr inst = Instantiate(p, &mono);
  const float in0[] = {0.5f, -0.25f, 1.0f};
  const float in1[] = {7.0f, 7.0f, 7.0f};  // beyond the channel count: not read
  const float* inputs[] = {in0, in1};
  float out[3] = {};
  float* outputs[] = {out};
  tv_instance_render(inst.get(), inputs, outputs, 3);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], -0.25f);
  EXPECT_EQ(out[2], 1.0f);
  EXPECT_EQ(tv_instance_output(inst.get(), 8), 0.0f);  // past the output frame, not the input frame
  tv_instance_reset(inst.get());
  // Reset also clears the input words that the last frame left in the host block.
  EXPECT_EQ(tv_instance_peek_float(inst.get(), TV_HOST_INPUT), 0.0f);

  // A channel without a buffer reads as silence.
  const tv_instance_config stereo{48000, 64, 2, 0.0f};
  InstancePtr two = Instantiate(p, &stereo);
  const float* left_only[] = {in0, nullptr};
  float* left_out[] = {out, nullptr};
  tv_instance_render(two.get(), left_only, left_out, 3);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[2], 1.0f);
}

TEST(Instance, HostBlockFollowsTheTransport) {
  // 225 bpm at 15 Hz advances a quarter beat per frame; the master sets a 3/8
  // meter, one and a half beats per bar.
  ProgramBuilder b;
  b.Li(1, 3);
  b.Emit(TV_OP_STORE, 0, kAbs, 1, TV_HOST_TIMESIG_N);
  b.Li(1, 8);
  b.Emit(TV_OP_STORE, 0, kAbs, 1, TV_HOST_TIMESIG_D);
  b.Emit(TV_OP_RET);
  b.Master(0);
  ProgramPtr p = b.Build();
  const tv_instance_config config{15, 64, 2, 225.0f};
  InstancePtr inst = Instantiate(p, &config);
  EXPECT_EQ(inst->timesig_n, 3);  // fixed by the dry run before the first frame
  EXPECT_EQ(inst->timesig_d, 8);
  EXPECT_EQ(HostInt(inst.get(), TV_HOST_TIMESIG_N), 3);  // and published
  EXPECT_EQ(HostInt(inst.get(), TV_HOST_TIMESIG_D), 8);
  // The second field of a tap says how to read the word: 1 takes it as an integer and converts it
  // to float, 0 takes it as a float.
  const tv_tap taps[] = {{TV_HOST_SAMPLE, 1}, {TV_HOST_TIME, 0}, {TV_HOST_BEAT, 0}, {TV_HOST_BAR, 0},
                         {TV_HOST_BAR_BEAT, 0}};
  // Frame 13 lies at beat 3.25, so the run crosses the bar lines at beats 1.5 and 3.0.
  const int frames = 14;
  // One row per frame with five values each, so the values of frame f start at 5 * f.
  std::vector<float> rows(5 * frames);
  ASSERT_EQ(tv_instance_set_taps(inst.get(), taps, 5, rows.data(), frames), 0);
  tv_instance_render(inst.get(), nullptr, nullptr, frames);
  for (int f = 0; f < frames; ++f) {
    const float beat = 0.25f * f;
    EXPECT_EQ(rows[5 * f + 0], static_cast<float>(f));
    EXPECT_FLOAT_EQ(rows[5 * f + 1], f / 15.0f);
    EXPECT_EQ(rows[5 * f + 2], beat);
    // Dividing by 1.5 is not exact in binary, hence the tolerance here. The beats are multiples of
    // 0.25 and are compared exactly. At frame 6 the beat is 1.5, which gives bar 1 and beat 0
    // within it.
    EXPECT_FLOAT_EQ(rows[5 * f + 3], beat / 1.5f);
    EXPECT_EQ(rows[5 * f + 4], std::fmod(beat, 1.5f)) << f;
  }
}

TEST(Instance, DryRunFixesTheTempoAndKeepsNothingElse) {
  ProgramBuilder b;
  b.Lf(1, 90.0f);
  b.Emit(TV_OP_STOREF, 0, kAbs, 1, TV_HOST_BPM);
  // A run counter in memory: it tells how many runs of the master left their effects behind.
  b.Emit(TV_OP_LOAD, 2, kAbs, 0, 1600);
  b.Li(3, 1);
  b.Emit(TV_OP_ADD, 2, 2, 3);
  b.Emit(TV_OP_STORE, 0, kAbs, 2, 1600);
  b.Emit(TV_OP_SVC, 0, 0, 0, 27);  // rand: steps the random state
  b.Emit(TV_OP_RET);
  b.Master(0);
  ProgramPtr p = b.Build();
  InstancePtr inst = Instantiate(p);
  EXPECT_EQ(tv_instance_get_tempo(inst.get()), 90.0f);
  // The dry run called rand, yet the random state is back at its seed, so a render starts from the
  // same sequence.
  EXPECT_EQ(inst->random, TV_RANDOM_SEED);
  EXPECT_EQ(tv_instance_peek_float(inst.get(), TV_HOST_BPM), 90.0f);
  EXPECT_EQ(tv_instance_peek_int(inst.get(), 1600), 0);  // the run's other effects are undone
  // Moves the tempo away from 90 so that the next dry run has a visible effect.
  tv_instance_set_tempo(inst.get(), 150.0f);
  tv_instance_prime(inst.get());  // still at frame 0: the dry run again
  EXPECT_EQ(tv_instance_get_tempo(inst.get()), 90.0f);
  const tv_tap tap{TV_HOST_BPM, 0};
  float published = 0.0f;
  tv_instance_set_taps(inst.get(), &tap, 1, &published, 1);
  tv_instance_render(inst.get(), nullptr, nullptr, 1);
  EXPECT_EQ(published, 90.0f);
  // Two dry runs and one rendered frame have executed the master, but only the rendered frame's
  // increment remains.
  EXPECT_EQ(tv_instance_peek_int(inst.get(), 1600), 1);
  tv_instance_set_tempo(inst.get(), 150.0f);
  tv_instance_prime(inst.get());  // no longer at frame 0: nothing happens
  EXPECT_EQ(tv_instance_get_tempo(inst.get()), 150.0f);
  EXPECT_EQ(tv_instance_peek_int(inst.get(), 1600), 1);

  // The master's tempo passes the tempo rule before the first frame.
  ProgramBuilder fast;
  fast.Lf(1, 400.0f);
  fast.Emit(TV_OP_STOREF, 0, kAbs, 1, TV_HOST_BPM);
  fast.Emit(TV_OP_RET);
  fast.Master(0);
  ProgramPtr q = fast.Build();
  // The temporary instance lives until the end of the full expression, so the raw pointer stays
  // valid during the call.
  EXPECT_EQ(tv_instance_get_tempo(Instantiate(q).get()), 280.0f);
}

// The setter keeps 400 as given. The next frame first publishes it in the host block, where the
// tap sees it, and then holds the tempo to 280. Values that are zero or negative leave the tempo
// unchanged.
TEST(Instance, SetTempoIsPublishedThenClamped) {
  ProgramBuilder b;
  ProgramPtr p = b.Build();
  InstancePtr inst = Instantiate(p);
  tv_instance_set_tempo(inst.get(), -5.0f);  // ignored
  tv_instance_set_tempo(inst.get(), 0.0f);
  EXPECT_EQ(tv_instance_get_tempo(inst.get()), 120.0f);
  tv_instance_set_tempo(inst.get(), 400.0f);
  const tv_tap tap{TV_HOST_BPM, 0};
  float published = 0.0f;
  tv_instance_set_taps(inst.get(), &tap, 1, &published, 1);
  tv_instance_render(inst.get(), nullptr, nullptr, 1);
  EXPECT_EQ(published, 400.0f);
  EXPECT_EQ(tv_instance_get_tempo(inst.get()), 280.0f);
  // Non-zero values read back as 1, negative ones included. Playback is switched off before -1 is
  // tried, so the 1 that follows must come from that call.
  tv_instance_set_playing(inst.get(), 7);
  EXPECT_EQ(tv_instance_playing(inst.get()), 1u);
  tv_instance_set_playing(inst.get(), 0);
  tv_instance_set_playing(inst.get(), -1);
  EXPECT_EQ(tv_instance_playing(inst.get()), 1u);
  tv_instance_set_playing(inst.get(), 0);
  EXPECT_EQ(tv_instance_playing(inst.get()), 0u);
}

// The parameter's kind decides how a value is stored: float words take floats, integer words take
// converted integers, and clip parameters refuse both setters.
TEST(Instance, ParametersAreWrittenByKind) {
  ProgramBuilder b;
  b.Param("gain", 1600, false);
  b.Param("steps", 1604, true);
  b.Param("sample", 1608, false, true, 2);
  b.Param("nowhere", TV_NULL_ADDRESS, false);
  b.Param("gain", 1612, false);  // a second parameter of the same name is never found
  b.Param("broken", 40000, true);
  ProgramPtr p = b.Build();
  InstancePtr inst = Instantiate(p);
  tv_instance* i = inst.get();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float value;
    std::int32_t stored;
  } ints[] = {{2.9f, 2}, {-2.9f, -2}, {nan, INT_MIN}, {1e10f, INT_MIN}, {-1e10f, INT_MIN}};
  // Conversion to an integer drops the fraction toward zero. NaN and values outside the 32-bit
  // range store INT_MIN, a result that a bare C++ cast would not guarantee.
  for (const auto& c : ints) {
    EXPECT_EQ(tv_instance_set_param(i, "steps", c.value), 0);
    EXPECT_EQ(tv_instance_peek_int(i, 1604), c.stored) << c.value;
  }
  EXPECT_EQ(tv_instance_set_param_int(i, "steps", 7), 0);
  EXPECT_EQ(tv_instance_peek_int(i, 1604), 7);
  EXPECT_EQ(tv_instance_set_param(i, "gain", 0.5f), 0);
  EXPECT_EQ(tv_instance_peek_float(i, 1600), 0.5f);
  // An integer written to a float parameter is converted, so the word holds 3.0 and not the bit
  // pattern of 3.
  EXPECT_EQ(tv_instance_set_param_int(i, "gain", 3), 0);
  EXPECT_EQ(tv_instance_peek_float(i, 1600), 3.0f);
  // The second "gain" at 1612 stays untouched, as the name stops at the first match.
  EXPECT_EQ(tv_instance_peek_float(i, 1612), 0.0f);
  EXPECT_EQ(tv_instance_find_param(i, "gain"), tv_program_param(p.get(), 0));
  EXPECT_EQ(tv_program_param_count(p.get()), 6);
  EXPECT_EQ(tv_program_param(p.get(), 6), nullptr);
  EXPECT_EQ(tv_program_param(p.get(), -1), nullptr);

  EXPECT_EQ(tv_instance_set_param(i, "missing", 1.0f), 1);
  EXPECT_EQ(tv_instance_set_param_int(i, "missing", 1), 1);
  // A parameter without a name is passed over.
  char* first_name = p->params[0].name;
  p->params[0].name = nullptr;
  EXPECT_EQ(tv_instance_find_param(i, "gain"), tv_program_param(p.get(), 4));
  // The name goes back because the pin checks below need "gain" to mean the word at 1600 again.
  p->params[0].name = first_name;
  EXPECT_EQ(tv_instance_set_param(i, "sample", 1.0f), 1);  // clips are never set by value
  EXPECT_EQ(tv_instance_set_param_int(i, "sample", 1), 1);
  EXPECT_EQ(tv_instance_peek_int(i, 1608), 2);              // a clip's word is its own index
  EXPECT_EQ(tv_instance_set_param(i, "nowhere", 1.0f), 0);  // the null address is skipped silently
  EXPECT_EQ(tv_instance_failed(i), 0u);

  // During a single step a parameter written inside the pin block marks its pin.
  p->pin_block = 1600;
  // Two pins cover the words 1600 and 1604.
  p->pin_count = 2;
  EXPECT_EQ(tv_instance_set_param(i, "gain", 1.0f), 0);
  // Outside a single step the same write leaves no mark.
  EXPECT_EQ(i->changed_pins, 0u);
  i->single_step = 1;
  EXPECT_EQ(tv_instance_set_param_int(i, "steps", 1), 0);
  // One bit per pin: (1604 - 1600) / 4 is pin 1, so bit 1 is set and the mask is 2.
  EXPECT_EQ(i->changed_pins, 2u);
  p->pin_count = 1;  // the word just past the pin block is no pin
  i->changed_pins = 0;
  EXPECT_EQ(tv_instance_set_param_int(i, "steps", 2), 0);
  EXPECT_EQ(i->changed_pins, 0u);
  p->pin_block = 1604;  // nor is the word just below it
  EXPECT_EQ(tv_instance_set_param(i, "gain", 2.0f), 0);
  EXPECT_EQ(i->changed_pins, 0u);
  i->single_step = 0;

  // Returns 0 because the name was found; the bad address shows only in the instance's failed
  // state. It comes last since that state stays until a reset.
  EXPECT_EQ(tv_instance_set_param(i, "broken", 1.0f), 0);
  EXPECT_EQ(tv_instance_failed(i), 1u);
  EXPECT_EQ(ErrorText(i), "memory store out of range (addr=40000 size=32768 pc=0)");
}

TEST(Instance, ClipsAttachOnlyToClipParameters) {
  ProgramBuilder b;
  b.Param("gain", 1600, false);
  b.Param("loop", 1604, false, true, 1);
  ProgramPtr p = b.Build();
  const tv_instance_config config{44100, 64, 2, 0.0f};
  InstancePtr inst = Instantiate(p, &config);
  const float samples[8] = {};
  // Two slots although just one parameter is a clip: the slot number follows the parameter's
  // position, so "loop" uses slot 1.
  EXPECT_EQ(inst->clip_count, 2);
  EXPECT_EQ(tv_instance_set_clip(inst.get(), "gain", samples, 4, 2, 0), 1);
  EXPECT_EQ(tv_instance_set_clip(inst.get(), "missing", samples, 4, 2, 0), 1);
  ASSERT_EQ(tv_instance_set_clip(inst.get(), "loop", samples, 4, 2, 0), 0);
  const tv_clip_slot& slot = inst->clips[1];
  // The slot keeps the caller's pointer and makes no copy, so the samples must outlive their use
  // by the instance.
  EXPECT_EQ(slot.samples, samples);
  EXPECT_EQ(slot.frames, 4u);
  EXPECT_EQ(slot.channels, 2u);
  EXPECT_EQ(slot.rate, 44100u);  // the instance's rate when none is given
  EXPECT_EQ(slot.wrap, 1u);
  EXPECT_EQ(slot.filter, 1u);
  // Attaching again replaces the contents of the same slot, which the reference above shows. A
  // channel count below 1 becomes 1, and a given rate overrides the instance's.
  ASSERT_EQ(tv_instance_set_clip(inst.get(), "loop", samples, 8, -2, 22050), 0);
  EXPECT_EQ(slot.channels, 1u);
  EXPECT_EQ(slot.rate, 22050u);
  // A clip parameter without a name takes no clip.
  std::free(p->params[1].name);
  p->params[1].name = nullptr;
  EXPECT_EQ(tv_instance_set_clip(inst.get(), "loop", samples, 4, 2, 0), 1);
}

// The limit is 128 taps. Replacing the set discards the earlier one, and a count of 0 removes the
// taps.
TEST(Instance, TapsRecordWordsPerFrame) {
  // A module counts frames into an int and a float.
  ProgramBuilder b;
  const std::uint32_t loop = b.Emit(TV_OP_LOAD, 1, kAbs, 0, 1604);
  b.Li(2, 1);
  b.Emit(TV_OP_ADD, 1, 1, 2);
  b.Emit(TV_OP_STORE, 0, kAbs, 1, 1604);
  b.Emit(TV_OP_I2F, 1, 1);
  b.Emit(TV_OP_STOREF, 0, kAbs, 1, 1600);
  b.EndPass(loop);
  b.Module(loop);
  ProgramPtr p = b.Build();
  InstancePtr inst = Instantiate(p);
  std::vector<tv_tap> too_many(129, tv_tap{1600, 0});
  // Ten floats for three rows of three taps: the tenth keeps its -1 unless a frame writes past the
  // rows.
  std::vector<float> rows(10, -1.0f);
  EXPECT_EQ(tv_instance_set_taps(inst.get(), too_many.data(), 129, rows.data(), 1), 1);
  // Nothing may render while this set is in place, as one frame would need 128 floats and the
  // buffer has ten.
  EXPECT_EQ(tv_instance_set_taps(inst.get(), too_many.data(), 128, rows.data(), 1), 0);
  EXPECT_EQ(inst->tap_count, 128);
  // The third address is outside memory. Its column reads 0 and the frames go on.
  const tv_tap taps[] = {{1604, 1}, {1600, 0}, {40000, 0}};
  ASSERT_EQ(tv_instance_set_taps(inst.get(), taps, 3, rows.data(), 3), 0);
  tv_instance_render(inst.get(), nullptr, nullptr, 5);  // only the first 3 frames have rows
  EXPECT_EQ(rows, (std::vector<float>{1, 1, 0, 2, 2, 0, 3, 3, 0, -1}));
  tv_instance_render(inst.get(), nullptr, nullptr, 1);  // every call starts at row 0
  // The module counted all five earlier frames, including the two without a row, so the sixth
  // frame records 6.
  EXPECT_EQ(rows[0], 6.0f);
  ASSERT_EQ(tv_instance_set_taps(inst.get(), taps, 0, rows.data(), 3), 0);
  EXPECT_EQ(inst->tap_count, 0);
}

TEST(Instance, FailedInstanceRendersNothing) {
  ProgramBuilder b;
  b.Emit(TV_OP_LOAD, 0, kAbs, 0, 50000);
  b.EndPass(0);
  b.Module(0);
  ProgramPtr p = b.Build();
  InstancePtr inst = Instantiate(p);
  float out[4] = {5, 5, 5, 5};
  float* outputs[] = {out, out};
  // The module fails in the first frame, so the buffers keep their 5s and the frame counter stays
  // at 0.
  tv_instance_render(inst.get(), nullptr, outputs, 4);
  EXPECT_EQ(tv_instance_failed(inst.get()), 1u);
  EXPECT_EQ(tv_instance_frames(inst.get()), 0u);
  EXPECT_EQ(out[0], 5.0f);
  tv_instance_render(inst.get(), nullptr, outputs, 4);
  EXPECT_EQ(out[0], 5.0f);
  char small[5];
  // A failed instance without modules or master renders nothing either: its
  // host block, outputs and transport stay as they were.
  ProgramBuilder idle;
  // With no code to run, a parameter whose address is out of range serves to bring about the
  // failure.
  idle.Param("broken", 40000, false);
  ProgramPtr q = idle.Build();
  InstancePtr quiet = Instantiate(q);
  tv_instance_set_param(quiet.get(), "broken", 1.0f);
  ASSERT_EQ(tv_instance_failed(quiet.get()), 1u);
  const float in[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  const float* inputs[] = {in, in};
  tv_instance_render(quiet.get(), inputs, outputs, 4);
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_EQ(tv_instance_frames(quiet.get()), 0u);
  // The input buffers hold 0.5, so a 0 here shows that not even the input was copied.
  EXPECT_EQ(tv_instance_peek_float(quiet.get(), TV_HOST_INPUT), 0.0f);

  // A master that fails in the second frame: that frame is not finished.
  ProgramBuilder late;
  late.Emit(TV_OP_LOAD, 1, kAbs, 0, TV_HOST_SAMPLE);
  // At sample 0 the jump goes to instruction 3, past the bad load. At sample 1 it falls through to
  // instruction 2, which is the pc in the error text.
  late.Emit(TV_OP_JZ, 0, 1, 0, 3);
  late.Emit(TV_OP_LOAD, 0, kAbs, 0, 50000);
  late.Lf(1, 0.5f);
  late.Emit(TV_OP_STOREF, 0, kAbs, 1, TV_HOST_SOUND);
  late.Emit(TV_OP_RET);
  late.Master(0);
  ProgramPtr r = late.Build();
  InstancePtr failing = Instantiate(r);
  std::fill(std::begin(out), std::end(out), 5.0f);
  float* left[] = {out, nullptr};
  tv_instance_render(failing.get(), nullptr, left, 4);
  EXPECT_EQ(ErrorText(failing.get()), "int load out of range (addr=50000 size=32768 pc=2)");
  // Frame 0 reached the buffer and counts as finished. The failing frame writes no sample and does
  // not advance the counter.
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], 5.0f);
  EXPECT_EQ(tv_instance_frames(failing.get()), 1u);

  // The result counts the characters without the terminator, so five bytes hold four characters of
  // "int load out of range". A size of 0 leaves the buffer alone and returns 0.
  EXPECT_EQ(tv_instance_error(inst.get(), small, sizeof small), 4);
  EXPECT_STREQ(small, "int ");
  EXPECT_EQ(tv_instance_error(inst.get(), small, 0), 0);
}

// Everything that reset should undo is first moved away from its starting value, and the host
// settings that should survive are set to something other than their defaults. Otherwise the
// checks could pass without a reset taking place.
TEST(Instance, ResetClearsTheRunAndKeepsTheHostSettings) {
  ProgramBuilder b;
  b.Param("level", 1608, false);
  b.Param("loop", 1612, false, true);
  b.Param("broken", 40000, false);
  const std::uint32_t loop = b.Emit(TV_OP_LOAD, 1, kAbs, 0, 1604);
  b.Li(2, 1);
  b.Emit(TV_OP_ADD, 1, 1, 2);
  b.Emit(TV_OP_STORE, 0, kAbs, 1, 1604);
  b.EndPass(loop);
  b.Module(loop);
  // Part of the program's image, so a reset must bring 0.25 back over the 0.75 written later.
  b.SetFloat(1608, 0.25f);
  ProgramPtr p = b.Build();
  const tv_instance_config config{48000, 64, 2, 100.0f};
  InstancePtr inst = Instantiate(p, &config);
  tv_instance* i = inst.get();
  const float samples[2] = {};
  ASSERT_EQ(tv_instance_set_clip(i, "loop", samples, 2, 1, 0), 0);
  const tv_tap tap{1604, 1};
  float row[4] = {};
  ASSERT_EQ(tv_instance_set_taps(i, &tap, 1, row, 4), 0);
  tv_instance_set_param(i, "level", 0.75f);
  // Differs from the configured 100, to show which of the two a reset restores.
  tv_instance_set_tempo(i, 150.0f);
  tv_instance_set_playing(i, 0);
  // A MIDI note-on message, queued once for now and once for later, so the instance has received
  // events before the reset.
  const std::uint8_t note[] = {0x90, 60, 100};
  ASSERT_EQ(tv_instance_midi_now(i, note, 3), 0);
  ASSERT_EQ(tv_instance_midi_at(i, 100, note, 3), 0);
  tv_instance_render(i, nullptr, nullptr, 4);
  // Provoked after rendering, because a failed instance would not have advanced any frames.
  tv_instance_set_param(i, "broken", 1.0f);
  ASSERT_EQ(tv_instance_failed(i), 1u);

  tv_instance_reset(i);
  EXPECT_EQ(tv_instance_failed(i), 0u);
  EXPECT_EQ(ErrorText(i), "");
  EXPECT_EQ(tv_instance_frames(i), 0u);
  EXPECT_EQ(i->beat64, 0.0);
  EXPECT_EQ(tv_instance_peek_float(i, TV_HOST_TIME), 0.0f);  // the host block shows the rewound transport
  EXPECT_EQ(tv_instance_peek_float(i, TV_HOST_BEAT), 0.0f);
  EXPECT_EQ(tv_instance_get_tempo(i), 100.0f);               // the configured tempo
  EXPECT_EQ(tv_instance_peek_float(i, 1608), 0.25f);          // memory is the image again
  EXPECT_EQ(tv_instance_peek_int(i, 1604), 0);
  EXPECT_EQ(i->midi_read, i->midi_write);                      // pending MIDI is dropped
  EXPECT_EQ(i->modules[0].pc, loop);
  EXPECT_EQ(i->modules[0].wake, 0u);
  EXPECT_EQ(tv_instance_playing(i), 0u);                       // kept
  EXPECT_EQ(i->clips[1].samples, samples);                     // kept
  EXPECT_EQ(i->tap_count, 1);                                  // kept
  tv_instance_render(i, nullptr, nullptr, 2);
  // The counter starts over from the image, so the second frame records 2; with the old memory it
  // would have been 6.
  EXPECT_EQ(row[1], 2.0f);
}

// A word must be 4-byte aligned and lie wholly inside memory. A refused poke returns 1, but a
// refused peek returns 0, which looks the same as a stored zero. The address 0xFFFFFFFC is
// aligned, yet adding 4 to it wraps around to 0 in 32 bits, so a bounds check must not rely on
// that sum.
TEST(Instance, PeekAndPokeNeedAlignedWordsInsideMemory) {
  ProgramBuilder b(8192);
  ProgramPtr p = b.Build();
  InstancePtr inst = Instantiate(p);
  tv_instance* i = inst.get();
  EXPECT_EQ(tv_instance_poke_int(i, 8188, -7), 0);
  EXPECT_EQ(tv_instance_peek_int(i, 8188), -7);
  EXPECT_EQ(tv_instance_poke_float(i, 2002, 1.0f), 1);
  EXPECT_EQ(tv_instance_poke_float(i, 8192, 1.0f), 1);
  EXPECT_EQ(tv_instance_poke_int(i, 0xFFFFFFFCu, 1), 1);
  EXPECT_EQ(tv_instance_peek_int(i, 8190), 0);
  EXPECT_EQ(tv_instance_peek_float(i, 0xFFFFFFFCu), 0.0f);
}

TEST(Instance, RandomStepsTheInstanceState) {
  ProgramBuilder b;
  ProgramPtr p = b.Build();
  InstancePtr inst = Instantiate(p);
  std::uint32_t x = TV_RANDOM_SEED;
  // One xorshift step with shifts 13, 17 and 5, worked out here independently. The returned number
  // is the new state itself.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  EXPECT_EQ(tv_instance_random(inst.get()), x);
  EXPECT_EQ(inst->random, x);
  // A state of 0 steps as if it were 0xA341316C.
  inst->random = 0;
  // Shifts and xors alone would turn 0 into 0 for good, which is why that state needs a
  // substitute.
  const std::uint32_t from_zero = tv_instance_random(inst.get());
  inst->random = 0xA341316Cu;
  EXPECT_EQ(tv_instance_random(inst.get()), from_zero);
}

}  // namespace
}  // namespace tvtest
