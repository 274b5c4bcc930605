// The soundtrack's music player, offline: compiling tracks and binding their
// controls, pass lengths, the choice of the next track, requests, skips and
// their fades, cues, failed tracks, and offline rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio_engine/runtime/tv_instance.h"
#include "game/shell/audio/soundtrack.h"
#include "tests/game/shell/audio/fixture_tracks.h"

namespace {

using audio_test::FixtureOptions;
using audio_test::FixtureTrack;
using Vesk::InterfaceSound;
using Vesk::Soundtrack;

// A soundtrack whose eight tracks are the given texts (the fixture by default).
// The texts outlive the soundtrack: a music thread it started may still be
// compiling one of them until the soundtrack ends it.
class Offline {
 private:
  std::vector<std::string> texts_;

 public:
  explicit Offline(std::vector<std::string> texts = std::vector<std::string>(8, FixtureTrack())) : texts_(std::move(texts)) {
    for (std::size_t i = 0; i < texts_.size(); ++i) soundtrack.sources[i] = texts_[i];
  }
  Soundtrack soundtrack;
};

TEST(SoundtrackCompile, FixtureCompilesAndBindsEveryControl) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  const Soundtrack::Player& player = *offline.soundtrack.player;
  EXPECT_EQ(player.current, 0);
  const Soundtrack::Track& track = player.tracks[0];
  ASSERT_EQ(track.paramIndex.size(), 13u);
  for (std::int32_t index : track.paramIndex) EXPECT_GE(index, 0);
  EXPECT_FLOAT_EQ(track.base[1], 1.05f);  // warmth
  EXPECT_FLOAT_EQ(track.base[12], 0.8f);  // master
  ASSERT_NE(track.instance, nullptr);
  EXPECT_EQ(tv_instance_sample_rate(track.instance), 48000u);
  // Where a name is declared twice, the first declaration binds the control.
  Offline twice({FixtureTrack() + "param float drums = 0.5;\n"});
  twice.soundtrack.OpenOffline();
  ASSERT_TRUE(twice.soundtrack.CompileTrack(0));
  EXPECT_FLOAT_EQ(twice.soundtrack.player->tracks[0].base[2], 1.0f);
}

TEST(SoundtrackCompile, PassLength) {
  struct Case {
    FixtureOptions options;
    std::uint64_t frames;
  };
  const Case cases[] = {
      {{.tempoValue = 90, .barsValue = 64}, 8192000},
      {{.tempoValue = 66, .barsValue = 64}, 11170909},
      {{.tempo = false, .barsValue = 64}, 9701053},   // 64 x 11,520,000 / 76
      {{.tempoValue = 200, .barsValue = 4}, 576000},  // 8 x 11,520,000 / 160
      {{.tempoValue = 90, .bars = false}, 4096000},   // 32 x 11,520,000 / 90
      {{.integerTempo = true, .tempoValue = 90, .barsValue = 64}, 9701053},  // an integer "tempo" is not read
  };
  for (const Case& c : cases) {
    Offline offline({FixtureTrack(c.options)});
    offline.soundtrack.OpenOffline();
    ASSERT_TRUE(offline.soundtrack.CompileTrack(0));
    EXPECT_EQ(offline.soundtrack.player->tracks[0].loopFrames, c.frames);
  }
}

TEST(SoundtrackCompile, MissingOrIntegerControlFailsTheTrack) {
  const FixtureOptions cases[] = {{.missingControl = "presence"}, {.integerControl = "drums"}, {.missingControl = "master"}};
  for (const FixtureOptions& options : cases) {
    std::vector<std::string> texts(8, FixtureTrack());
    texts[0] = FixtureTrack(options);
    Offline offline(texts);
    ASSERT_TRUE(offline.soundtrack.OpenOffline());
    EXPECT_TRUE(offline.soundtrack.player->tracks[0].failed);
    EXPECT_EQ(offline.soundtrack.player->tracks[0].program, nullptr);
    EXPECT_EQ(offline.soundtrack.player->current, 1);  // the next index is tried
  }
}

TEST(SoundtrackCompile, ASongThatDoesNotCompileReportsItsNameAndFirstDiagnostic) {
  std::vector<std::string> texts(8, FixtureTrack());
  texts[1] = FixtureTrack({.extraStatement = "  nowhere = 1;\n  nothing = 2;\n"});
  Offline offline(texts);
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  ASSERT_TRUE(offline.soundtrack.CompileTrack(0));
  EXPECT_FALSE(offline.soundtrack.CompileTrack(1));
  const Soundtrack::Player& player = *offline.soundtrack.player;
  EXPECT_TRUE(player.tracks[1].failed);
  EXPECT_EQ(player.tracks[1].failure, "song pipeline does not compile: pipeline:24:3: unknown identifier 'nowhere'");
  EXPECT_EQ(player.tracks[0].failure, "");
}

TEST(SoundtrackCompile, ATextIsCompiledOnceAndItsProgramOutlivesItsFirstPlayer) {
  auto first = std::make_unique<Offline>();
  Offline second;
  Offline other({FixtureTrack({.tempoValue = 90})});
  ASSERT_TRUE(first->soundtrack.OpenOffline());
  ASSERT_TRUE(second.soundtrack.OpenOffline());
  ASSERT_TRUE(other.soundtrack.OpenOffline());
  const Soundtrack::Track& track = second.soundtrack.player->tracks[0];
  EXPECT_EQ(first->soundtrack.player->tracks[0].program, track.program);
  EXPECT_NE(other.soundtrack.player->tracks[0].program, track.program);

  // The first soundtrack gone, the second still plays the shared program.
  first.reset();
  ASSERT_NE(track.program, nullptr);
  std::vector<float> out(2 * 4096);
  second.soundtrack.RenderOffline(out.data(), 4096);
  EXPECT_GT(audio_test::Peak(out), 0.0f);
}

// Renders music chunks until `frames` more frames are in the ring and takes
// them out, left channel only.
std::vector<float> TakeMusic(Soundtrack::Player& player, std::size_t frames) {
  std::vector<float> left;
  while (left.size() < frames) {
    if (player.FramesAhead() == 0) {
      EXPECT_TRUE(player.RenderAhead(512));
    }
    float l;
    float r;
    while (left.size() < frames && player.PopFrame(l, r)) left.push_back(l);
  }
  return left;
}

// The fixture's left level at full fade for cue 0: 0.5 x master 0.8 x 0.94.
constexpr float kCue0Left = 0.5f * 0.8f * 0.94f;

// Asking again for the music thread of a running player leaves that thread be.
TEST(SoundtrackPlayer, APlayerStartsItsMusicThreadOnce) {
  Offline offline;
  offline.soundtrack.StartPlayer(1);
  ASSERT_TRUE(offline.soundtrack.player->threadStarted.load());
  EXPECT_TRUE(offline.soundtrack.StartMusicThread());
}

TEST(SoundtrackPlayer, PickNextTrackFollowsTheSeed) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());  // seed 0, made odd: 1
  Soundtrack::Player& player = *offline.soundtrack.player;
  ASSERT_EQ(player.current, 0);
  // xorshift32 from 1, mod 8: 1 1 5 7 1 0 2 2 5; the 0 is the current track.
  const std::int32_t expected[] = {1, 1, 5, 7, 1, 2, 2, 5};
  for (std::int32_t track : expected) EXPECT_EQ(player.PickNextTrack(), track);
}

TEST(SoundtrackPlayer, StartsWithTrackZeroFadingIn) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  const std::vector<float> left = TakeMusic(player, 36512);
  EXPECT_EQ(left[0], 0.0f);
  EXPECT_NEAR(left[18000], 0.5f * kCue0Left, 1e-3f);
  EXPECT_NEAR(left[36500], kCue0Left, 1e-6f);
  EXPECT_EQ(player.fadeState, Soundtrack::FadeState::Steady);
  EXPECT_EQ(offline.soundtrack.CurrentTrack(), 0);
  // One step renders a chunk of 512 frames at the most.
  const std::uint64_t before = player.FramesAhead();
  ASSERT_TRUE(player.RenderAhead(4096));
  EXPECT_EQ(player.FramesAhead() - before, 512u);
}

TEST(SoundtrackPlayer, RequestFadesOutFastThenFadesTheNewTrackIn) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  TakeMusic(player, 36864);  // whole chunks: steady now
  ASSERT_EQ(player.fadeState, Soundtrack::FadeState::Steady);
  offline.soundtrack.RequestTrack("finale");
  const std::vector<float> left = TakeMusic(player, 5760 + 36000 + 512);
  EXPECT_FLOAT_EQ(left[0], kCue0Left);
  // The old track falls to silence over 5,760 frames; the new one starts
  // at 0 and rises over 36,000.
  std::size_t switched = 0;
  for (std::size_t i = 1; i < left.size(); ++i) {
    if (left[i] == 0.0f) {
      switched = i;
      break;
    }
  }
  EXPECT_NEAR(static_cast<double>(switched), 5760.0, 1.0);
  EXPECT_LT(left[switched - 1], kCue0Left / 1000);
  EXPECT_NEAR(left[switched + 18000], 0.5f * kCue0Left, 1e-3f);
  EXPECT_LT(left[switched + 35990], kCue0Left);
  EXPECT_FLOAT_EQ(left[switched + 36010], kCue0Left);
  EXPECT_EQ(offline.soundtrack.CurrentTrack(), 3);
  // The new track counts its frames from its own start, and its fade-out
  // at the end of the pass will be the slow one.
  EXPECT_LE(player.trackFrames, left.size() - switched + 1024);
  EXPECT_FALSE(player.fastFade);
  // A request that names the track being rendered (the published track
  // lagging behind) is consumed and changes nothing.
  player.requested.store(player.current);
  TakeMusic(player, 1024);
  EXPECT_EQ(player.requested.load(), -1);
  EXPECT_NE(player.fadeState, Soundtrack::FadeState::Out);
  // A skip fades out fast as well.
  offline.soundtrack.SkipTrack();
  TakeMusic(player, 512);
  EXPECT_EQ(player.fadeState, Soundtrack::FadeState::Out);
  EXPECT_TRUE(player.fastFade);
}

// A track switched back to starts from its beginning again: its level
// halves only 40,000 frames into its own run.
TEST(SoundtrackPlayer, ATrackSwitchedBackToStartsAgain) {
  FixtureOptions options;
  options.extraStatement = "  if (pos >= 40000) this->left = 0.25 * master;\n";
  Offline offline(std::vector<std::string>(8, FixtureTrack(options)));
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  TakeMusic(player, 36864);
  offline.soundtrack.RequestTrack("finale");
  TakeMusic(player, 5760 + 512);
  ASSERT_EQ(offline.soundtrack.CurrentTrack(), 3);
  offline.soundtrack.RequestTrack("mainloop");
  // Track 3 was still fading in, so it is gone within a chunk; 38,000 frames
  // on, track 0 plays at full level.
  const std::vector<float> left = TakeMusic(player, 38000);
  ASSERT_EQ(offline.soundtrack.CurrentTrack(), 0);
  EXPECT_FLOAT_EQ(left.back(), kCue0Left);
}

TEST(SoundtrackPlayer, RequestsAndSkipsDuringAFadeOutAreDropped) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  TakeMusic(player, 36864);
  offline.soundtrack.RequestTrack("finale");
  ASSERT_TRUE(player.RenderAhead(512));
  ASSERT_EQ(player.fadeState, Soundtrack::FadeState::Out);
  offline.soundtrack.RequestTrack("pipeline");
  ASSERT_TRUE(player.RenderAhead(512));
  EXPECT_EQ(player.requested.load(), -1);
  offline.soundtrack.SkipTrack();
  ASSERT_TRUE(player.RenderAhead(512));
  EXPECT_FALSE(player.skipRequested.load());
  TakeMusic(player, 8000);
  EXPECT_EQ(player.current, 3);
  EXPECT_EQ(player.fadeState, Soundtrack::FadeState::In);
}

TEST(SoundtrackPlayer, RequestIgnoresUnknownNamesAndThePlayingTrack) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  ASSERT_TRUE(player.RenderAhead(512));
  for (const char* name : {"mainloop", "", "Finale", "finale2", "fin"}) {
    offline.soundtrack.RequestTrack(name);
    EXPECT_EQ(player.requested.load(), -1) << name;
  }
  offline.soundtrack.RequestTrack("idletime");
  EXPECT_EQ(player.requested.load(), 7);
}

TEST(SoundtrackPlayer, SkipWaitsWhileARequestIsPending) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  ASSERT_TRUE(player.RenderAhead(512));
  offline.soundtrack.SkipTrack();
  offline.soundtrack.RequestTrack("autoexec");
  ASSERT_TRUE(player.RenderAhead(512));
  // The request was taken (the short fade-in turned into a fast fade-out and
  // ended within the chunk); the skip is still pending.
  EXPECT_EQ(player.current, 2);
  EXPECT_TRUE(player.skipRequested.load());
}

TEST(SoundtrackPlayer, CueNineActsAsFiveAndGlides) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  ASSERT_TRUE(player.RenderAhead(512));
  const Soundtrack::Track& track = player.tracks[0];
  const float before = track.value[5];  // melody at cue 0: 0.56
  EXPECT_FLOAT_EQ(before, 0.56f);
  offline.soundtrack.SetCue(9);
  ASSERT_TRUE(player.RenderAhead(512));
  const float glide = 1.0f - std::exp(-0.048484847f);
  EXPECT_FLOAT_EQ(track.value[5], before + (1.12f - before) * glide);
  EXPECT_FLOAT_EQ(track.value[12], 0.8f * 0.94f + (0.8f - 0.8f * 0.94f) * glide);  // master
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(player.RenderAhead(1));
  EXPECT_NEAR(track.value[5], 1.12f, 1e-4f);
}

// The choice tries twice as many candidates as there are tracks.
TEST(SoundtrackPlayer, PickNextTrackTriesTwiceTheTrackCount) {
  std::vector<std::string> texts(8, std::string());
  texts[0] = texts[4] = FixtureTrack();
  Offline offline(texts);
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_FALSE(player.PrepareTrack(i));
  // From seed 1 the candidates run 1 1 5 7 1 0 2 2 5 4: the tenth is track 4.
  EXPECT_EQ(player.PickNextTrack(), 4);
}

// Each cue sets a control to its declared value times the cue's multiplier.
TEST(SoundtrackPlayer, EachCueScalesTheControlsByItsColumn) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  const Soundtrack::Track& track = player.tracks[0];
  struct Case {
    std::size_t control;
    float multipliers[6];
  };
  const Case cases[] = {
      {2, {0.34f, 0.6f, 0.88f, 1.0f, 0.12f, 0.92f}},    // drums
      {4, {0.72f, 0.88f, 0.98f, 1.0f, 0.62f, 1.04f}},   // chords
      {5, {0.56f, 0.74f, 0.88f, 0.96f, 0.36f, 1.12f}},  // melody
      {10, {0.3f, 0.55f, 0.9f, 1.0f, 0.18f, 1.0f}},     // presence
  };
  for (std::uint8_t cue = 0; cue < 6; ++cue) {
    offline.soundtrack.SetCue(cue);
    player.ApplyMix(true);
    for (const Case& c : cases) {
      EXPECT_FLOAT_EQ(track.value[c.control], track.base[c.control] * c.multipliers[cue])
          << "cue " << int{cue} << ", control " << c.control;
    }
  }
  // The value reaches the track's parameter of that name: a track that
  // plays its melody level hears cue 0's 0.56.
  FixtureOptions options;
  options.extraStatement = "  this->left = 0.5 * melody;\n";
  Offline melody({FixtureTrack(options)});
  ASSERT_TRUE(melody.soundtrack.OpenOffline());
  EXPECT_FLOAT_EQ(TakeMusic(*melody.soundtrack.player, 36864).back(), 0.5f * 0.56f);
}

TEST(SoundtrackPlayer, WithEveryOtherTrackFailedTheCurrentOneStays) {
  std::vector<std::string> texts(8, std::string());
  texts[0] = FixtureTrack({.tempoValue = 160, .barsValue = 8});
  Offline offline(texts);
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  for (int i = 1; i < 8; ++i) {
    EXPECT_FALSE(player.PrepareTrack(i));
    EXPECT_TRUE(player.tracks[static_cast<std::size_t>(i)].failed);
  }
  EXPECT_EQ(player.PickNextTrack(), 0);
  offline.soundtrack.SkipTrack();
  TakeMusic(player, 4096);
  EXPECT_EQ(player.current, 0);
  EXPECT_NE(player.fadeState, Soundtrack::FadeState::Out);
  // Through the end of its pass of 576,000 frames it plays on at full level,
  // neither fading out nor starting again.
  while (player.trackFrames < 576000 - 36000 - 512) TakeMusic(player, 512);
  const std::vector<float> end = TakeMusic(player, 37024);
  EXPECT_FLOAT_EQ(*std::min_element(end.begin(), end.end()), kCue0Left);
  EXPECT_GT(player.trackFrames, 576000u);
}

TEST(SoundtrackPlayer, ATrackRefusedAnInstanceIsNeverTriedAgain) {
  Offline offline;
  tv_instance_refuse_next_creates(1);
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  EXPECT_EQ(player.current, 1);  // the next index is tried
  tv_instance_refuse_next_creates(1);
  EXPECT_FALSE(player.PrepareTrack(2));
  // The engine would give instances now; the refused tracks stay failed.
  EXPECT_FALSE(player.PrepareTrack(2));
  EXPECT_FALSE(player.PrepareTrack(0));
  EXPECT_TRUE(player.PrepareTrack(3));
}

TEST(SoundtrackPlayer, ATrackFailingWhileItPlaysGivesSilenceAndAnotherTrack) {
  std::vector<std::string> texts(8, FixtureTrack());
  // Track 0 fails its instance at its 601st frame: a delay line of no length.
  texts[0] = FixtureTrack({.extraStatement = "  float b[1];\n  int w[1];\n  if (pos > 600) comb(1.0, b, 0, w, 0.5);\n"});
  Offline offline(texts);
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  ASSERT_TRUE(player.RenderAhead(512));
  EXPECT_FALSE(player.RenderAhead(512));
  ASSERT_EQ(player.FramesAhead(), 1024u);
  const std::vector<float> music = TakeMusic(player, 1024);
  EXPECT_GT(audio_test::Peak({music.begin(), music.begin() + 512}), 0.0f);
  EXPECT_EQ(audio_test::Peak({music.begin() + 512, music.end()}), 0.0f) << "the failing chunk is silence";
  // Another track starts at once, fading in from silence; the failed one is
  // never chosen again.
  EXPECT_NE(player.current, 0);
  EXPECT_EQ(player.fadeState, Soundtrack::FadeState::In);
  EXPECT_EQ(player.fade, 0.0f);
  EXPECT_TRUE(player.tracks[0].failed);
}

TEST(SoundtrackPlayer, NoTrackCompiles) {
  Offline offline(std::vector<std::string>(8, "this is not a program"));
  EXPECT_FALSE(offline.soundtrack.OpenOffline());
  EXPECT_FALSE(offline.soundtrack.player->RenderAhead(512));
  EXPECT_EQ(offline.soundtrack.CurrentTrack(), -1);
  // Sounds still play offline.
  offline.soundtrack.PlaySound(InterfaceSound::Move, 1.0f, 0.0f);
  EXPECT_EQ(offline.soundtrack.eventWrite.load(), 1u);
}

TEST(SoundtrackPlayer, AtMostThreeTracksHoldPrograms) {
  Offline offline;
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  for (int round = 0; round < 12; ++round) {
    offline.soundtrack.SkipTrack();
    TakeMusic(player, 6400);
    int programs = 0;
    for (const Soundtrack::Track& track : player.tracks) programs += track.program != nullptr;
    EXPECT_LE(programs, 3);
  }
  EXPECT_GT(player.seed, 1u);
}

TEST(SoundtrackPlayer, PassEndPreparesAndSlowFades) {
  // 8 bars at 160 BPM: a pass of 576,000 frames; the next track is chosen
  // 384,000 frames before the end and the slow fade starts 36,000 before it.
  Offline offline(std::vector<std::string>(8, FixtureTrack({.tempoValue = 160, .barsValue = 8})));
  ASSERT_TRUE(offline.soundtrack.OpenOffline());
  Soundtrack::Player& player = *offline.soundtrack.player;
  while (player.trackFrames < 576000 - 384000 - 512) TakeMusic(player, 512);
  EXPECT_FALSE(player.nextReady);
  TakeMusic(player, 1024);
  EXPECT_TRUE(player.nextReady);
  EXPECT_EQ(player.next, 1);
  while (player.trackFrames < 576000 - 36000 - 512) TakeMusic(player, 512);
  EXPECT_EQ(player.fadeState, Soundtrack::FadeState::Steady);
  TakeMusic(player, 1024);
  EXPECT_EQ(player.fadeState, Soundtrack::FadeState::Out);
  EXPECT_FALSE(player.fastFade);
  TakeMusic(player, 36000);
  EXPECT_EQ(player.current, 1);
}

TEST(SoundtrackOffline, OneLongCallEqualsManyShortOnes) {
  auto render = [](const std::vector<std::int32_t>& blocks) {
    Offline offline;
    EXPECT_TRUE(offline.soundtrack.OpenOffline());
    offline.soundtrack.SetMix(true, 0.7f, true, 0.4f, true, 0.45f);
    offline.soundtrack.SetCue(2);
    offline.soundtrack.PlaySound(InterfaceSound::Ship, 1.0f, 0.0f);
    offline.soundtrack.PlayLine(0x4F, 0, 0, 1.0f);
    std::vector<float> out;
    for (std::int32_t frames : blocks) {
      std::vector<float> block(static_cast<std::size_t>(frames) * 2);
      offline.soundtrack.RenderOffline(block.data(), frames);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  };
  const std::vector<float> whole = render({48000});
  const std::vector<float> pieces = render(std::vector<std::int32_t>(100, 480));
  ASSERT_EQ(whole.size(), 96000u);
  EXPECT_EQ(whole, pieces);
  EXPECT_GT(whole[2 * 40000], 0.1f);  // the music plays throughout
}

TEST(Soundtrack, NamesAndCount) {
  EXPECT_EQ(Soundtrack::TrackCount(), 8);
  EXPECT_EQ(Soundtrack::TrackName(0), "mainloop");
  EXPECT_EQ(Soundtrack::TrackName(7), "idletime");
  EXPECT_TRUE(Soundtrack::TrackName(-1).empty());
  EXPECT_TRUE(Soundtrack::TrackName(8).empty());
  Soundtrack soundtrack;
  EXPECT_EQ(soundtrack.CurrentTrack(), -1);
  EXPECT_EQ(soundtrack.player, nullptr);
  EXPECT_TRUE(soundtrack.effects.empty());
}

TEST(Soundtrack, EmbedsTheTracksInTrackOrder) {
  Soundtrack soundtrack;
  for (std::int32_t i = 0; i < 8; ++i) {
    const std::string_view text = soundtrack.sources[static_cast<std::size_t>(i)];
    ASSERT_FALSE(text.empty()) << i;
    EXPECT_NE(text.find("module MusicOutput* track"), std::string_view::npos) << i;
  }
  EXPECT_NE(soundtrack.sources[3].find("Finale"), std::string_view::npos);
  EXPECT_NE(soundtrack.sources[7].find("Idle Time"), std::string_view::npos);
  EXPECT_TRUE(Vesk::EmbeddedTrackSource(8).empty());
}

}  // namespace
