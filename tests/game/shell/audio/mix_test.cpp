// The event ring, the sound and line voices and the live mix.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "game/shell/audio/soundtrack.h"
#include "tests/game/shell/audio/fixture_tracks.h"

namespace {

using audio_test::Peak;
using Vesk::InterfaceSound;
using Vesk::Soundtrack;

// An offline soundtrack on fixture tracks (or with no playable track).
struct Mix {
  // The sources are filled before OpenOffline is called. `texts` is declared ahead of
  // `soundtrack`, so the strings are built first and outlive it.
  explicit Mix(bool music = true) : texts(8, music ? audio_test::FixtureTrack() : std::string()) {
    for (std::size_t i = 0; i < 8; ++i) soundtrack.sources[i] = texts[i];
    soundtrack.OpenOffline();
  }
  // One call stands for one audio buffer of interleaved samples. Voices, gains and read position
  // carry over to the next call, so the way a test splits its frames matters.
  std::vector<float> Render(std::int32_t frames, std::int32_t channels = 2, std::int32_t rate = 48000) {
    std::vector<float> out(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    soundtrack.Render(out.data(), frames, channels, rate);
    return out;
  }
  std::uint32_t Queued() const {
    // The unsigned difference stays right after the write index has wrapped: in a ring of 256,
    // write 3 and read 254 give 5.
    return (soundtrack.eventWrite.load() - soundtrack.eventRead.load()) % Soundtrack::kRingSize;
  }
  std::vector<std::string> texts;
  Soundtrack soundtrack;
};

// Picks one side out of interleaved stereo. The bounds are in frames, not samples, and `to` is
// left out.
std::vector<float> Channel(const std::vector<float>& out, int channel, std::size_t from, std::size_t to) {
  std::vector<float> c;
  for (std::size_t i = from; i < to; ++i) c.push_back(out[i * 2 + static_cast<std::size_t>(channel)]);
  return c;
}

int RisingCrossings(const std::vector<float>& b) {
  int n = 0;
  // Counts one per cycle of a tone; a sample exactly on zero belongs to the rising side.
  for (std::size_t i = 1; i < b.size(); ++i) n += b[i - 1] < 0 && b[i] >= 0;
  return n;
}

TEST(EventRing, KeepsTwoHundredFiftyFive) {
  Mix mix;
  // Nothing is rendered in between, so no event is taken out. The ring keeps one slot free to tell
  // full from empty, and the 45 sounds too many do not raise the count.
  for (int i = 0; i < 300; ++i) mix.soundtrack.PlaySound(static_cast<InterfaceSound>(i % 17), 1.0f, 0.0f);
  EXPECT_EQ(mix.Queued(), 255u);
  // A single frame is enough to empty the ring: a buffer takes all waiting events, however short
  // it is.
  mix.Render(1);
  EXPECT_EQ(mix.Queued(), 0u);
  mix.soundtrack.PlayLine(1, 0, 0, 1.0f);
  EXPECT_EQ(mix.Queued(), 1u);
}

TEST(EventRing, NothingWithoutOutputOrOfflineMode) {
  Soundtrack soundtrack;
  soundtrack.PlaySound(InterfaceSound::Move, 1.0f, 0.0f);
  soundtrack.PlayLine(0x41, 0, 0, 1.0f);
  // Looks at the write index itself, since a count of zero could also mean that events were queued
  // and taken.
  EXPECT_EQ(soundtrack.eventWrite.load(), 0u);
}

TEST(EventRing, SwitchesAndIdsFilter) {
  Mix mix;
  mix.soundtrack.PlaySound(InterfaceSound::None, 1.0f, 0.0f);
  // The seventeen sounds are 0 to 16, so both 18 and 255 must be turned away before they reach the
  // ring.
  mix.soundtrack.PlaySound(static_cast<InterfaceSound>(18), 1.0f, 0.0f);
  mix.soundtrack.PlaySound(static_cast<InterfaceSound>(255), 1.0f, 0.0f);
  EXPECT_EQ(mix.Queued(), 0u);
  // The arguments are three pairs of switch and volume: sounds, music, line. With sounds off the
  // line still gets through, and below it is the other way round. The switches act when an event
  // is queued.
  mix.soundtrack.SetMix(false, 0.7f, true, 0.4f, true, 0.45f);
  mix.soundtrack.PlaySound(InterfaceSound::Back, 1.0f, 0.0f);
  EXPECT_EQ(mix.Queued(), 0u);
  mix.soundtrack.PlayLine(0x41, 1, 0, 1.0f);
  EXPECT_EQ(mix.Queued(), 1u);
  mix.soundtrack.SetMix(true, 0.7f, true, 0.4f, false, 0.45f);
  mix.soundtrack.PlayLine(0x41, 1, 0, 1.0f);
  EXPECT_EQ(mix.Queued(), 1u);
}

TEST(EventRing, EffectsOffFadesQueuedSounds) {
  Mix mix(false);
  mix.soundtrack.SetMix(true, 1.0f, false, 0.4f, true, 1.0f);
  mix.soundtrack.PlaySound(InterfaceSound::Ship, 1.0f, 0.0f);
  // 100 ms is ample for both gains to climb from rest to 1.
  mix.Render(4800);
  EXPECT_FLOAT_EQ(mix.soundtrack.effectsGain, 1.0f);
  EXPECT_FLOAT_EQ(mix.soundtrack.lineGain, 1.0f);
  mix.soundtrack.SetMix(false, 1.0f, false, 0.4f, false, 1.0f);
  // A full swing takes 20 ms, or 960 frames, so after 959 the gains are just above zero.
  mix.Render(959);
  EXPECT_GT(mix.soundtrack.effectsGain, 0.0f);
  EXPECT_GT(mix.soundtrack.lineGain, 0.0f);
  // These frames carry the ramps past their end, where the gains must rest at exactly 0.
  const std::vector<float> out = mix.Render(100);
  EXPECT_EQ(mix.soundtrack.effectsGain, 0.0f);  // 20 ms per unit
  EXPECT_EQ(mix.soundtrack.lineGain, 0.0f);     // the line switch likewise
  EXPECT_EQ(out.back(), 0.0f);
  // Ship lasts 96,000 samples and fewer than 6,000 frames have gone by. Switching off turns the
  // gain down but does not free the voice.
  EXPECT_EQ(mix.soundtrack.soundVoices[0].effect, 10);  // still playing, silent
}

TEST(Voices, SeventeenthSoundStealsTheLongestPlaying) {
  Mix mix(false);
  for (int i = 0; i < 16; ++i) {
    mix.soundtrack.PlaySound(InterfaceSound::Ship, 1.0f, 0.0f);
    // Rendering between the sounds puts each in its own voice with its own age; voice 0 ends up
    // 160 frames in, the oldest. Ship is long enough that none finishes during the test.
    mix.Render(10);
  }
  for (const Soundtrack::SoundVoice& v : mix.soundtrack.soundVoices) EXPECT_EQ(v.effect, 10);
  mix.soundtrack.PlaySound(InterfaceSound::Start, 0.5f, 0.25f);
  // Voices are handed out while rendering, not in PlaySound, so a frame must be rendered before
  // looking.
  mix.Render(1);
  EXPECT_EQ(mix.soundtrack.soundVoices[0].effect, 5);
  EXPECT_EQ(mix.soundtrack.soundVoices[0].gain, 0.5f);
  EXPECT_EQ(mix.soundtrack.soundVoices[0].pan, 0.25f);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(mix.soundtrack.soundVoices[static_cast<std::size_t>(i)].effect, 10);
  // Voice 0 is now the youngest: the next sound takes voice 1.
  mix.soundtrack.PlaySound(InterfaceSound::Pass, 1.0f, 0.0f);
  // Voice 0 has played for two frames by now, against more than 150 for voice 1.
  mix.Render(1);
  EXPECT_EQ(mix.soundtrack.soundVoices[0].effect, 5);
  EXPECT_EQ(mix.soundtrack.soundVoices[1].effect, 8);
  // Seventeen sounds in one buffer: all sixteen voices are equally old, and
  // the first of them is taken.
  Mix together(false);
  for (int i = 0; i < 16; ++i) together.soundtrack.PlaySound(InterfaceSound::Ship, 1.0f, 0.0f);
  together.soundtrack.PlaySound(InterfaceSound::Start, 1.0f, 0.0f);
  together.Render(1);
  // The tie goes to the lowest index, and the others keep their sound.
  EXPECT_EQ(together.soundtrack.soundVoices[0].effect, 5);
  EXPECT_EQ(together.soundtrack.soundVoices[15].effect, 10);
}

TEST(Voices, EleventhLineByteRestartsVoiceZero) {
  Mix mix(false);
  // Fills all ten line voices in one buffer, so they are equally old and the next byte takes the
  // first.
  for (int i = 0; i < 10; ++i) mix.soundtrack.PlayLine(0x00, 0, 0, 1.0f);
  mix.Render(1);
  mix.soundtrack.PlayLine(0xF0, 1, 0, 1.0f);
  mix.Render(1);
  const Soundtrack::LineVoice& v = mix.soundtrack.lineVoices[0];
  // The high nibble 15 is note 96, and a received byte (voice 1) sounds 12 notes lower.
  EXPECT_FLOAT_EQ(v.firstHz, static_cast<float>(Soundtrack::MidiToHz(96 - 12)));
  EXPECT_DOUBLE_EQ(v.time, 1.0 / 48000);
  // The untouched voice has run for both buffers, while voice 0 started again from zero in the
  // second.
  EXPECT_DOUBLE_EQ(mix.soundtrack.lineVoices[1].time, 2.0 / 48000);
}

TEST(Voices, ASoundEndsWithItsLastPairOfSamples) {
  Mix mix(false);
  mix.soundtrack.PlaySound(InterfaceSound::Move, 1.0f, 0.0f);  // 1,440 samples
  // A frame needs a sample and the one after it. These 1,439 frames use the pairs from (0, 1) to
  // (1438, 1439); the next finds no pair left and frees the voice.
  mix.Render(1439);
  EXPECT_EQ(mix.soundtrack.soundVoices[0].effect, 0);
  mix.Render(1);
  // An effect of -1 marks a free voice.
  EXPECT_EQ(mix.soundtrack.soundVoices[0].effect, -1);
}

TEST(Voices, ASoundIsInterpolatedBetweenItsSamples) {
  // At 32,000 Hz output frame k reads the sound at 1.5 k: halfway between
  // two samples for odd k.
  Mix mix(false);
  mix.soundtrack.SetMix(true, 1.0f, false, 0.4f, false, 0.45f);
  // Set by hand so that the ramp does not scale the frame under test.
  mix.soundtrack.effectsGain = 1.0f;
  mix.soundtrack.PlaySound(InterfaceSound::Open, 1.0f, 0.0f);
  // The last frame, 1,001, reads position 1,501.5.
  const std::vector<float> out = mix.Render(1002, 2, 32000);
  const std::vector<float> b = Soundtrack::SynthesizeEffect(InterfaceSound::Open);
  const float between = b[1501] + (b[1502] - b[1501]) * 0.5f;
  // Makes sure that the two neighbours differ clearly; otherwise a read without interpolation
  // would pass as well.
  ASSERT_GT(std::fabs(b[1502] - b[1501]), 0.01f);
  // Even a lone sound goes through the soft clip, so the expected value does too.
  EXPECT_NEAR(out[2 * 1001], 0.92f * std::tanh(between / 0.92f), 1e-5f);
}

TEST(Voices, VoiceOutsideTheSoundsIsDropped) {
  Mix mix(false);
  // Written straight into the voices, past the checks in PlaySound. 17 is the first number with no
  // sound behind it, and using either as an index would read beyond the buffers.
  mix.soundtrack.soundVoices[3].effect = 17;
  mix.soundtrack.soundVoices[4].effect = 1000;
  const std::vector<float> out = mix.Render(16);
  EXPECT_EQ(mix.soundtrack.soundVoices[3].effect, -1);
  EXPECT_EQ(mix.soundtrack.soundVoices[4].effect, -1);
  EXPECT_EQ(Peak(out), 0.0f);
}

TEST(LineVoice, NotesLengthsAndPan) {
  // The cycles are pitch times half the length. For rate 1 a half is 35 ms: 440 x 0.035 is about
  // 15 and 2,093 x 0.035 about 73. An octave lower that halves to 8 and 37.
  struct Case {
    std::uint8_t voice;
    float rate;
    int firstCycles;   // in the first half
    int secondCycles;  // in the second half
    float length;
    bool left;  // louder on the left
  };
  // 0x4F: notes 69 and 96 (440 and about 2,093 Hz); received bytes an octave lower.
  const Case cases[] = {
      {0, 1.0f, 15, 73, 0.07f, true},
      {1, 1.0f, 8, 37, 0.07f, false},
      {0, 0.3f, 20, 94, 0.09f, true},
      {0, 16.0f, 5, 25, 0.024f, true},
  };
  for (const Case& c : cases) {
    // A new mix for each case keeps the note in voice 0 and the smoothing free of earlier notes.
    Mix mix(false);
    mix.soundtrack.SetMix(true, 0.7f, false, 0.4f, true, 1.0f);
    mix.Render(960);  // the line gain ramps up first, to the line volume set
    EXPECT_GT(mix.soundtrack.lineGain, 0.99f);
    mix.soundtrack.PlayLine(0x4F, c.voice, 0, c.rate);
    const auto frames = static_cast<std::size_t>(std::lround(c.length * 48000));
    // The 48 frames after the note show how the output dies away.
    const std::vector<float> out = mix.Render(static_cast<std::int32_t>(frames) + 48);
    const Soundtrack::LineVoice& v = mix.soundtrack.lineVoices[0];
    EXPECT_FLOAT_EQ(v.length, c.length);
    EXPECT_FALSE(v.active);
    const std::size_t half = frames / 2;
    // Voice 0 leans to the left and voice 1 to the right, so the pan decides which side counts as
    // the loud one.
    const std::vector<float> louder = Channel(out, c.left ? 0 : 1, 0, frames);
    const std::vector<float> softer = Channel(out, c.left ? 1 : 0, 0, frames);
    EXPECT_NEAR(RisingCrossings({louder.begin(), louder.begin() + static_cast<std::ptrdiff_t>(half)}),
                c.firstCycles, 2);
    EXPECT_NEAR(RisingCrossings({louder.begin() + static_cast<std::ptrdiff_t>(half), louder.end()}),
                c.secondCycles, 3);
    // The pan leaves the far side at 0.65 of the near one; it does not silence it.
    EXPECT_NEAR(Peak(softer) / Peak(louder), 0.65f, 0.05f);
    // A 3 ms attack: a third of the level at most in the first millisecond.
    EXPECT_LT(Peak({louder.begin(), louder.begin() + 48}), 0.4f * Peak(louder));
    // A 6 ms release: a sixth of the level at most in the first note's last millisecond.
    EXPECT_LT(Peak({louder.begin() + static_cast<std::ptrdiff_t>(half) - 48,
                    louder.begin() + static_cast<std::ptrdiff_t>(half) - 2}),
              0.25f * Peak(louder));
    // Silence once the voice has ended: the smoothing closes 0.35 of the gap a frame.
    const std::vector<float> tail = Channel(out, 0, frames + 3, frames + 5);
    // The next line divides by this sample, so it must not be zero.
    ASSERT_NE(tail[0], 0.0f);
    // Closing 0.35 of the gap to silence leaves 0.65 of the level from one frame to the next.
    EXPECT_NEAR(tail[1] / tail[0], 0.65f, 0.01f);
    // After 24 frames 0.65^24, about 0.00003 of the level, is left.
    EXPECT_LT(Peak(Channel(out, 0, frames + 24, frames + 48)), 1e-4f);
  }
}

TEST(LineVoice, EachNibbleIsANoteOfThePentatonicScale) {
  const int scale[16] = {60, 62, 64, 67, 69, 72, 74, 76, 79, 81, 84, 86, 88, 91, 93, 96};
  Mix mix(false);
  for (int n = 0; n < 16; ++n) {
    // The high nibble is the first note and the low nibble the second. For n = 4 the byte is 0x4B:
    // note 69, then note 86. Over the loop both halves run through the whole scale.
    mix.soundtrack.PlayLine(static_cast<std::uint8_t>(n << 4 | (15 - n)), 0, 0, 1.0f);
    mix.Render(1);
    Soundtrack::LineVoice& v = mix.soundtrack.lineVoices[0];
    EXPECT_FLOAT_EQ(v.firstHz, static_cast<float>(Soundtrack::MidiToHz(scale[n]))) << n;
    EXPECT_FLOAT_EQ(v.secondHz, static_cast<float>(Soundtrack::MidiToHz(scale[15 - n]))) << n;
    // Frees voice 0 so that the next byte lands there again; otherwise it would go to another
    // voice.
    v.active = false;
  }
}

// The magnitude of the samples' component at `hz` (48,000 Hz samples).
double Magnitude(const std::vector<float>& x, double hz) {
  // The sum is not divided by the number of samples, so use it for ratios between components of
  // the same samples.
  std::complex<double> sum;
  for (std::size_t i = 0; i < x.size(); ++i)
    sum += static_cast<double>(x[i]) * std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / 48000);
  return std::abs(sum);
}

TEST(LineVoice, WaveShapes) {
  // The first note of 0x44 (note 69, received an octave lower), over its
  // 45 ms: the third harmonic against the fundamental, and the accent's
  // component at half the note's pitch.
  struct Case {
    std::uint8_t voice;
    std::uint8_t accent;
    double hz;
    double thirdLow, thirdHigh;
    bool halfPitch;
    double peak;  // 0: not checked
  };
  // The bounds leave room around the wave's own ratio: 0.1 / 0.85 is about 0.12 for voice 0. The
  // plain sine peaks at 0.22 before the soft clip and at about 0.216 after it. The accent raises
  // the first note by 6 percent, hence 440 x 1.06.
  const Case cases[] = {
      {0, 0, 440, 0.08, 0.14, false, 0},             // 0.85 sin + 0.1 sin 3x
      {1, 0, 220, 0, 0.03, false, 0.92 * std::tanh(0.22 / 0.92)},  // a plain sine at 0.22
      {2, 0, 440, 0.15, 0.22, false, 0},             // 0.7 tanh(2.2 sin)
      {0, 1, 440 * 1.06, 0, 1, true, 0},             // with the accent
  };
  for (const Case& c : cases) {
    Mix mix(false);
    mix.soundtrack.SetMix(false, 0.7f, false, 0.4f, true, 1.0f);
    // Skips the ramp, which would bend the level during the first 20 ms.
    mix.soundtrack.lineGain = 1.0f;
    // Rate 0.5 gives the full 90 ms, so the first note fills the 2,160 frames rendered below. Both
    // nibbles are 4, the same note.
    mix.soundtrack.PlayLine(0x44, c.voice, c.accent, 0.5f);
    const std::vector<float> out = mix.Render(2160);
    // Measures the side the voice leans to; voice 2 is centred, so the left serves for it.
    const std::vector<float> x = Channel(out, c.voice == 1 ? 1 : 0, 0, 2160);
    const double fundamental = Magnitude(x, c.hz);
    EXPECT_GE(Magnitude(x, 3 * c.hz) / fundamental, c.thirdLow) << "voice " << int{c.voice};
    EXPECT_LE(Magnitude(x, 3 * c.hz) / fundamental, c.thirdHigh) << "voice " << int{c.voice};
    if (c.peak > 0) {
      EXPECT_NEAR(Peak(x), c.peak, 0.002);
    }
    if (c.halfPitch) {
      EXPECT_GT(Magnitude(x, c.hz / 2) / fundamental, 0.3);
    } else {
      // The limit is not zero because 45 ms does not hold a whole number of cycles, and the
      // fundamental spills a little into other frequencies.
      EXPECT_LT(Magnitude(x, c.hz / 2) / fundamental, 0.15) << "voice " << int{c.voice};
    }
  }
}

TEST(LineVoice, AccentShiftsTheNotes) {
  Mix mix(false);
  // Voice 2 plays in the middle at its written octave. The accent moves the two notes in opposite
  // ways, the first up by 6 percent and the second down by 6.
  mix.soundtrack.PlayLine(0x4F, 2, 1, 1.0f);
  mix.Render(1);
  const Soundtrack::LineVoice& v = mix.soundtrack.lineVoices[0];
  EXPECT_FLOAT_EQ(v.firstHz, 440.0f * 1.06f);
  EXPECT_FLOAT_EQ(v.secondHz, static_cast<float>(Soundtrack::MidiToHz(96)) * 0.94f);
  EXPECT_EQ(v.pan, 0.0f);
  EXPECT_EQ(v.gain, 0.7f);
  EXPECT_TRUE(v.accent);
  EXPECT_EQ(v.wave, 2);
}

TEST(Render, NothingForNoFramesOrChannels) {
  Mix mix;
  mix.soundtrack.PlaySound(InterfaceSound::Accept, 1.0f, 0.0f);
  // The sevens are a mark: any write to the buffer, even of silence, would show.
  std::vector<float> out(8, 7.0f);
  mix.soundtrack.Render(out.data(), 0, 2, 48000);
  mix.soundtrack.Render(out.data(), 4, 0, 48000);
  mix.soundtrack.Render(out.data(), 4, 2, 0);
  EXPECT_EQ(out, std::vector<float>(8, 7.0f));
  // A call that renders nothing must not use up events, or the sound would be lost unheard.
  EXPECT_EQ(mix.Queued(), 1u);
}

TEST(Render, ASoundtrackNeverOpenedRendersSilenceWithTheMusicOn) {
  Soundtrack soundtrack;
  soundtrack.SetMix(true, 1.0f, true, 1.0f, true, 1.0f);
  std::vector<float> out(8, 7.0f);
  soundtrack.Render(out.data(), 4, 2, 48000);
  // The sevens must be overwritten. Silence has to be written, since the caller's buffer may hold
  // old samples.
  EXPECT_EQ(out, std::vector<float>(8, 0.0f));
}

TEST(Render, NeverAboveTheCeilingWithEverySourceLoud) {
  Mix mix;
  mix.soundtrack.SetMix(true, 1.0f, true, 1.0f, true, 1.0f);
  // A gain of 1,000 drives the sum far beyond full scale, so what comes out is the work of the
  // soft clip.
  for (int i = 0; i < 16; ++i) mix.soundtrack.PlaySound(static_cast<InterfaceSound>(i), 1000.0f, 0.0f);
  for (int i = 0; i < 10; ++i) mix.soundtrack.PlayLine(static_cast<std::uint8_t>(i * 25), 0, 1, 0.5f);
  std::vector<float> out(4800 * 2);
  mix.soundtrack.RenderOffline(out.data(), 4800);
  EXPECT_LE(Peak(out), 0.92f);
  // Shows that the output really is pushed up against the ceiling, so that the check above is not
  // passed by a quiet mix.
  EXPECT_GT(Peak(out), 0.9f);
}

TEST(Render, ChannelLayouts) {
  // A sound panned hard left: the right channel is silent.
  std::vector<std::vector<float>> outs;
  // Each layout gets its own mix, so all three start from the same state and can be compared
  // sample for sample.
  for (std::int32_t channels : {1, 2, 4}) {
    Mix mix(false);
    mix.soundtrack.PlaySound(InterfaceSound::Open, 1.0f, -1.0f);
    outs.push_back(mix.Render(600, channels));
  }
  const std::vector<float>& stereo = outs[1];
  // Makes sure there is something on the left, or the comparisons below would be between silences.
  ASSERT_GT(Peak(Channel(stereo, 0, 0, 600)), 0.01f);
  EXPECT_EQ(Peak(Channel(stereo, 1, 0, 600)), 0.0f);
  for (std::size_t f = 0; f < 600; ++f) {
    EXPECT_EQ(outs[0][f], stereo[f * 2]);
    // With four channels the pair is repeated: channels 0 and 2 carry the left, 1 and 3 the right.
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(outs[2][f * 4 + j], stereo[f * 2 + j % 2]);
  }
}

TEST(Render, ResamplesMusicAndSoundsAtOtherRates) {
  Mix mix;
  Soundtrack::Player& player = *mix.soundtrack.player;
  mix.soundtrack.PlaySound(InterfaceSound::Ship, 1.0f, 0.0f);
  const std::uint64_t start = player.readPos.load();
  // Ten slices of 4,410 frames make one second at 44,100 Hz. A slice uses 4,800 frames of music,
  // so topping up to 6,000 before it keeps the ring from running dry, which would stop the read
  // position.
  for (int slice = 0; slice < 10; ++slice) {
    while (player.FramesAhead() < 6000) ASSERT_TRUE(player.RenderAhead(512));
    mix.Render(4410, 2, 44100);
  }
  // The position is counted in whole frames while the resampling step is a fraction, so it may be
  // off by one.
  EXPECT_NEAR(static_cast<double>(player.readPos.load() - start), 48000.0, 1.0);
  // A second of output moves the sound one second on, whatever the rate.
  EXPECT_NEAR(mix.soundtrack.soundVoices[0].time, 1.0, 1e-9);
}

TEST(Render, MusicHoldsWhenTheRingRunsDry) {
  Mix mix;
  Soundtrack::Player& player = *mix.soundtrack.player;
  ASSERT_TRUE(player.RenderAhead(512));
  // At 24,000 Hz each output frame moves two music frames on, so 1,024 frames ask for 2,048 and
  // the 512 are soon used up.
  const std::vector<float> out = mix.Render(1024, 2, 24000);
  EXPECT_EQ(player.FramesAhead(), 0u);
  EXPECT_GT(std::fabs(out[2 * 1000]), 1e-4f);
  // Two late frames are compared because the music gain is still climbing in the early ones, which
  // would make held samples differ.
  EXPECT_EQ(out[2 * 1000], out[2 * 1020]);  // the last frame is held
}

// The filter's gain at `hz` for an output rate.
double FilterGain(const Soundtrack::Biquad& f, double hz, double rate) {
  const double w = 2 * std::numbers::pi * hz / rate;
  // Here z is a delay of one sample, so the filter's response is the ratio of the two polynomials
  // below, with the leading feedback coefficient taken as 1.
  const std::complex<double> z = std::polar(1.0, -w);
  const std::complex<double> h = (static_cast<double>(f.b0) + static_cast<double>(f.b1) * z +
                                  static_cast<double>(f.b2) * z * z) /
                                 (1.0 + static_cast<double>(f.a1) * z + static_cast<double>(f.a2) * z * z);
  return std::abs(h);
}

TEST(Render, MuffleCutOff) {
  struct Case {
    double rate;
    double cutoff;
  };
  // The cut-off is 900 Hz at ordinary rates and comes down to 800 Hz, a fifth of the rate, at
  // 4,000 Hz.
  for (const Case& c : {Case{48000, 900}, Case{44100, 900}, Case{4000, 800}}) {
    const Soundtrack::Biquad f = Soundtrack::MuffleFilter(static_cast<std::int32_t>(c.rate));
    // At the cut-off half of the power is left, a gain of about 0.707.
    EXPECT_NEAR(FilterGain(f, c.cutoff, c.rate), std::sqrt(0.5), 1e-3) << c.rate;
    // A steady level passes unchanged, so muffling does not shift the fixture's constant output.
    EXPECT_NEAR(FilterGain(f, 0, c.rate), 1.0, 1e-4) << c.rate;
  }
}

// Fully muffled music at 4,000 Hz after a buffer at 48,000 Hz: every output
// frame is the last of the twelve ring frames it takes, filtered by the
// low-pass for 4,000 Hz in transposed direct form II, at the music gain.
TEST(Render, MuffledMusicIsFilteredForTheOutputRate) {
  Mix mix;
  Soundtrack& s = mix.soundtrack;
  Soundtrack::Player& player = *s.player;
  s.SetMix(false, 0.7f, true, 0.5f, false, 0.45f);
  // The flag sets the target of the muffling, and the next two lines put it and the music gain at
  // their targets, so no ramp runs during the comparison.
  s.SetCueFlag(true);
  s.muffleMix = 1.0f;
  s.musicGain = 0.5f;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(player.RenderAhead(512));
  // Leaves the filter with a history made at 48,000 Hz. The next buffer must keep that history but
  // change its coefficients.
  mix.Render(16);
  // Copied before the render under test, which changes the state.
  std::array<float, 4> d = s.lowpassState;
  const std::uint64_t read = player.readPos.load();
  const std::vector<float> out = mix.Render(64, 2, 4000);
  const Soundtrack::Biquad f = Soundtrack::MuffleFilter(4000);
  for (std::size_t k = 0; k < 64; ++k) {
    // The read position keeps counting up, and the remainder turns it into a place in the ring.
    // Output frame 0 uses ring frames 0 to 11 from there, so the last is 11 on.
    const std::size_t at = static_cast<std::size_t>((read + 12 * k + 11) % Soundtrack::kAheadFrames);
    for (std::size_t c = 0; c < 2; ++c) {
      const float x = player.ahead[2 * at + c];
      const float y = f.b0 * x + d[c];
      // The first delays of left and right are d[0] and d[1], the second d[2] and d[3]. This line
      // needs the old second delay, so it must come before the one that replaces it.
      d[c] = f.b1 * x - f.a1 * y + d[c + 2];
      d[c + 2] = f.b2 * x - f.a2 * y;
      EXPECT_NEAR(out[2 * k + c], 0.92f * std::tanh(y * 0.5f / 0.92f), 1e-6f) << "frame " << k << " channel " << c;
    }
  }
}

TEST(Render, MuffleRampTakes150Milliseconds) {
  Mix mix;
  Soundtrack::Player& player = *mix.soundtrack.player;
  mix.soundtrack.SetCueFlag(true);
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(player.RenderAhead(512));
  // 150 ms is 7,200 frames, so this stops one short of the end.
  mix.Render(7199);
  EXPECT_LT(mix.soundtrack.muffleMix, 1.0f);
  EXPECT_GT(mix.soundtrack.muffleMix, 0.99f);
  mix.Render(2);
  // The ramp must end on exactly 1, without overshoot or a rounding remainder.
  EXPECT_EQ(mix.soundtrack.muffleMix, 1.0f);
  // Sounds are never muffled: with music off the ramp stands still.
  mix.soundtrack.SetCueFlag(false);
  mix.soundtrack.SetMix(true, 0.7f, false, 0.4f, true, 0.45f);
  mix.Render(4800);  // the music gain reaches 0 within 80 ms
  const float held = mix.soundtrack.muffleMix;
  // The flag is off, so the target is 0, yet the value must not move while the music gain is 0.
  mix.Render(4800);
  EXPECT_EQ(mix.soundtrack.muffleMix, held);
}

TEST(Render, MutedMusicKeepsTakingFrames) {
  Mix mix;
  Soundtrack::Player& player = *mix.soundtrack.player;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(player.RenderAhead(512));
  mix.soundtrack.SetAudible(false);
  // 960 frames are 20 ms, half of the swing.
  mix.Render(960);
  EXPECT_NEAR(mix.soundtrack.audibleGain, 0.5f, 0.01f);  // a full swing takes 40 ms
  const std::vector<float> out = mix.Render(2048);
  // The two buffers ask for 3,008 frames, more than the 2,048 rendered above. Unlike music that is
  // switched off, muted music runs on, so it returns further along.
  EXPECT_EQ(player.FramesAhead(), 0u);
  EXPECT_EQ(mix.soundtrack.audibleGain, 0.0f);
  EXPECT_EQ(out.back(), 0.0f);
}

TEST(Render, MusicOffStopsTakingFramesOnceFadedOut) {
  Mix mix;
  Soundtrack::Player& player = *mix.soundtrack.player;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(player.RenderAhead(512));
  // Brings the music gain up to its volume of 0.4 before it is switched off.
  mix.Render(4800);
  mix.soundtrack.SetMix(true, 0.7f, false, 0.4f, true, 0.45f);
  mix.Render(768);
  // 768 frames are 16 ms, a fifth of 80 ms, which takes 0.2 off the 0.4.
  EXPECT_NEAR(mix.soundtrack.musicGain, 0.2f, 0.002f);  // 80 ms per unit
  mix.Render(4032);
  EXPECT_EQ(mix.soundtrack.musicGain, 0.0f);
  const std::uint64_t kept = player.FramesAhead();
  // The fade needs some 768 frames more, so music is still left in the ring once the gain has
  // reached 0.
  EXPECT_GT(kept, 0u);
  mix.Render(2048);
  EXPECT_EQ(player.FramesAhead(), kept);  // what is left plays first when music returns
}

}  // namespace
