// The waveform view: the spectrogram and its transform, seeking, selection
// by dragging, drag-out, keys, the context menu, the loading animation and
// its registration, and the spectrogram's gridlines.
#include "toolkit/controls/waveform_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/spectrogram.h"
#include "toolkit/element/motion.h"

namespace vx::ui {
namespace {

using WaveformViewTest = testing::ControlsTest;
using testing::At;
using testing::Key;

// A mono sine of `frames` frames at `frequency` Hz.
std::vector<float> WaveformSine(std::size_t frames, double frequency, double rate) {
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i)
    out[i] = static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
  return out;
}

// A view laid out at x 0..200 (content 200 wide) with its callbacks logged.
struct WaveformRig {
  std::shared_ptr<WaveformView> view = std::make_shared<WaveformView>();
  std::vector<float> positions;
  std::vector<std::pair<float, float>> selections;
  std::vector<std::pair<float, float>> drag_outs;
  int drag_out_ends = 0;
  WaveformRig() {
    view->Arrange({0, 0, 200, 64});
    view->PositionCallback = [this](float p) { positions.push_back(p); };
    view->SelectionCallback = [this](float a, float b) { selections.emplace_back(a, b); };
  }
  void AllowDragOut(bool answer) {
    view->DragOutCallback = [this, answer](float a, float b) {
      drag_outs.emplace_back(a, b);
      return answer;
    };
    view->DragOutEndCallback = [this] { ++drag_out_ends; };
  }
};

TEST(Spectrogram, FrequencyAxisFollowsTheRate) {
  struct Case {
    std::uint32_t rate;
    float min_f, max_f;
  };
  const Case cases[] = {{48000, 23.4375f, 24000}, {44100, 21.533f, 22050}, {22050, 20, 11025}, {8000, 20, 4000}};
  for (const Case& c : cases) {
    WaveformView view;
    const std::vector<float> stereo(2 * 64, 0.0f);
    view.SetSpectrogramSamples(stereo, 2, c.rate);
    EXPECT_NEAR(view.MinimumFrequency, c.min_f, 1e-3) << c.rate;
    EXPECT_FLOAT_EQ(view.MaximumFrequency, c.max_f) << c.rate;
    EXPECT_EQ(view.SpectrogramWidth, 640u);
    EXPECT_EQ(view.SpectrogramHeight, 128u);
  }
}

TEST(Spectrogram, ASineAtABinCentreLightsItsRowAndSilenceIsDark) {
  constexpr std::uint32_t kRate = 48000;
  constexpr int kBin = 64;  // 1500 Hz
  SpectrogramImage image;
  const std::vector<float> sine = WaveformSine(kRate, kBin * kRate / 2048.0, kRate);
  ASSERT_TRUE(ComputeSpectrogram(sine.data(), sine.size(), 1, kRate, image));
  const std::size_t column = 320;
  float brightest = 0;
  std::size_t brightest_row = 0;
  for (std::size_t r = 0; r < image.height; ++r) {
    const float v = image.values[r * image.width + column];
    if (v > brightest) brightest = v, brightest_row = r;
  }
  EXPECT_NEAR(brightest, 1.0f, 0.01f);
  const double row_frequency = image.min_frequency * std::exp((127.5 - static_cast<double>(brightest_row)) / 128 *
                                                              std::log(image.max_frequency / image.min_frequency));
  EXPECT_NEAR(row_frequency, 1500, 60) << "the lit row is the one that holds the tone";

  // Half the amplitude is 6.02 dB down, 6.02 / 90 lower before the 0.8 power.
  std::vector<float> half = sine;
  for (float& sample : half) sample *= 0.5f;
  const float full = brightest;
  ASSERT_TRUE(ComputeSpectrogram(half.data(), half.size(), 1, kRate, image));
  const float expected = std::pow(std::pow(full, 1 / 0.8f) - 20 * std::log10(2.0f) / 90, 0.8f);
  EXPECT_NEAR(image.values[brightest_row * image.width + column], expected, 0.002f);

  std::vector<float> silence(4096, 0.0f);
  silence[1000] = NAN;  // a broken sample counts as silence
  silence[1001] = INFINITY;
  ASSERT_TRUE(ComputeSpectrogram(silence.data(), silence.size(), 2, kRate, image));
  EXPECT_EQ(*std::max_element(image.values.begin(), image.values.end()), 0.0f);
  EXPECT_EQ(*std::min_element(image.values.begin(), image.values.end()), 0.0f);
}

TEST(Spectrogram, TransformMatchesAPlainDft) {
  std::vector<std::complex<float>> data(16);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = {std::sin(0.7f * static_cast<float>(i)) + 0.25f * static_cast<float>(i % 3),
               std::cos(1.3f * static_cast<float>(i * i))};
  const std::vector<std::complex<float>> input = data;
  ForwardFft(data);
  for (std::size_t k = 0; k < input.size(); ++k) {
    std::complex<double> sum = 0;
    for (std::size_t n = 0; n < input.size(); ++n)
      sum += std::complex<double>(input[n]) *
             std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k * n) / static_cast<double>(input.size()));
    EXPECT_NEAR(data[k].real(), sum.real(), 1e-4) << k;
    EXPECT_NEAR(data[k].imag(), sum.imag(), 1e-4) << k;
  }
  std::vector<std::complex<float>> one = {{3, 1}};
  ForwardFft(one);
  EXPECT_EQ(one[0], std::complex<float>(3, 1));
}

TEST(Spectrogram, AShortSoundFillsEveryColumn) {
  SpectrogramImage image;
  const std::vector<float> sound = WaveformSine(100, 6000, 48000);
  ASSERT_TRUE(ComputeSpectrogram(sound.data(), sound.size(), 1, 48000, image));
  for (std::size_t c = 0; c < image.width; ++c) {
    float column_max = 0;
    for (std::size_t r = 0; r < image.height; ++r) column_max = std::max(column_max, image.values[r * image.width + c]);
    ASSERT_GT(column_max, 0.3f) << "column " << c;
  }
}

TEST(Spectrogram, InputWithoutFramesGivesAnEmptyImageUnderANewRevision) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::uint16_t channels;
    std::uint32_t rate;
  };
  const Case cases[] = {{"no channels", {0.1f, 0.2f}, 0, 48000},
                        {"no rate", {0.1f, 0.2f}, 1, 0},
                        {"no samples", {}, 1, 48000},
                        {"fewer samples than channels", {0.1f}, 2, 48000}};
  WaveformView view;
  view.SetSpectrogramSamples(WaveformSine(512, 440, 48000), 1, 48000);
  for (const Case& c : cases) {
    const std::uint64_t before = view.SpectrogramRevision;
    view.SetSpectrogramSamples(c.samples, c.channels, c.rate);
    EXPECT_EQ(view.SpectrogramWidth, 0u) << c.name;
    EXPECT_EQ(view.SpectrogramHeight, 0u) << c.name;
    EXPECT_TRUE(view.Spectrogram.empty()) << c.name;
    EXPECT_NE(view.SpectrogramRevision, before) << c.name;
  }
}

TEST(WaveformView, ClicksSeekAndClearTheSelection) {
  WaveformRig rig;
  WaveformView& v = *rig.view;
  EXPECT_TRUE(v.OnPointerDown(At(50, 10)));
  EXPECT_TRUE(v.OnPointerMove(At(53, 10))) << "three pixels is still a click";
  EXPECT_TRUE(v.OnPointerUp(At(53, 10)));
  EXPECT_EQ(rig.positions, (std::vector<float>{53.0f / 200}));
  EXPECT_TRUE(rig.selections.empty());

  v.SetSelection(0.1f, 0.2f);
  v.OnPointerDown(At(100, 10));
  v.OnPointerUp(At(100, 10));
  EXPECT_EQ(rig.selections, (std::vector<std::pair<float, float>>{{-1.0f, -1.0f}}));
  EXPECT_FLOAT_EQ(rig.positions.back(), 0.5f);

  for (const auto& [x, fraction] : {std::pair{-40.0f, 0.0f}, std::pair{900.0f, 1.0f}}) {
    v.Seek({x, 0});
    EXPECT_FLOAT_EQ(v.Position, fraction) << "a seek outside the sound clamps to it";
    EXPECT_FLOAT_EQ(rig.positions.back(), fraction);
  }
  EXPECT_FALSE(v.OnPointerDown(At(10, 10, 2))) << "only the primary button";
}

TEST(WaveformView, DraggingSelectsAndReportsOnRelease) {
  WaveformRig rig;
  WaveformView& v = *rig.view;
  v.OnPointerDown(At(120, 10));
  v.OnPointerMove(At(60, 10));
  EXPECT_TRUE(rig.selections.empty()) << "nothing is told while dragging";
  EXPECT_FLOAT_EQ(v.SelectionStart, 0.3f);
  EXPECT_FLOAT_EQ(v.SelectionEnd, 0.6f);
  v.OnPointerUp(At(60, 10));
  EXPECT_EQ(rig.selections, (std::vector<std::pair<float, float>>{{0.3f, 0.6f}}));
  EXPECT_TRUE(rig.positions.empty());
  EXPECT_FALSE(v.IsPressed());
}

TEST(WaveformView, PressingInsideTheSelectionDragsItOut) {
  for (const bool accepted : {false, true}) {
    WaveformRig rig;
    rig.AllowDragOut(accepted);
    WaveformView& v = *rig.view;
    v.SetSelection(0.25f, 0.75f);
    EXPECT_EQ(v.CursorAt({100, 10}, 0), kCursorHand);
    EXPECT_EQ(v.CursorAt({10, 10}, 0), 0u);
    v.OnPointerDown(At(100, 10));
    EXPECT_TRUE(v.PressedInSelection);
    v.OnPointerMove(At(105, 10));
    EXPECT_EQ(rig.drag_outs, (std::vector<std::pair<float, float>>{{0.25f, 0.75f}}));
    EXPECT_EQ(v.DraggingOut, accepted);
    EXPECT_EQ(v.OnPointerUp(At(105, 10)), accepted) << "a declined drag-out leaves nothing pressed";
    EXPECT_EQ(rig.drag_out_ends, accepted ? 1 : 0);
    EXPECT_TRUE(rig.positions.empty());
    EXPECT_TRUE(v.HasSelection());
  }
  WaveformRig rig;
  rig.AllowDragOut(true);
  rig.view->SetSelection(0.25f, 0.75f);
  rig.view->OnPointerDown(At(100, 10));
  rig.view->OnPointerMove(At(140, 10));
  EXPECT_TRUE(rig.view->OnKeyDown(Key(kKeyEscape)));
  EXPECT_FALSE(rig.view->DraggingOut);
  EXPECT_EQ(rig.drag_out_ends, 1);
  EXPECT_FALSE(rig.view->OnKeyDown(Key(kKeyEscape))) << "Escape means nothing without a drag-out";
}

TEST(WaveformView, KeysStepThePlayheadAndDeleteClearsTheSelection) {
  struct Case {
    const char* name;
    double duration;
    float from;
    std::uint32_t key, modifiers;
    float to;
  };
  const Case cases[] = {
      {"right clamps at the end", 0, 0.98f, kKeyRight, 0, 1.0f},
      {"left without duration", 0, 0.5f, kKeyLeft, 0, 0.45f},
      {"shift+left without duration", 0, 0.5f, kKeyLeft, 2, 0.49f},
      {"five seconds of a minute", 60, 0.5f, kKeyRight, 0, 0.5f + 5.0f / 60},
      {"one second of a minute", 60, 0.5f, kKeyLeft, 2, 0.5f - 1.0f / 60},
      {"home", 60, 0.5f, kKeyHome, 0, 0},
      {"end", 60, 0.5f, kKeyEnd, 0, 1},
  };
  for (const Case& c : cases) {
    WaveformRig rig;
    rig.view->Duration = c.duration;
    rig.view->Position = c.from;
    EXPECT_TRUE(rig.view->OnKeyDown(Key(c.key, c.modifiers))) << c.name;
    EXPECT_NEAR(rig.view->Position, c.to, 1e-6) << c.name;
    EXPECT_EQ(rig.positions.size(), 1u) << c.name;
  }
  WaveformRig rig;
  EXPECT_FALSE(rig.view->OnKeyDown(Key(46)));
  rig.view->SetSelection(0.1f, 0.4f);
  EXPECT_TRUE(rig.view->OnKeyDown(Key(46)));
  EXPECT_EQ(rig.selections, (std::vector<std::pair<float, float>>{{-1.0f, -1.0f}}));
  EXPECT_FALSE(rig.view->OnKeyDown(Key('A')));
  rig.view->SetEnabled(false);
  EXPECT_FALSE(rig.view->OnKeyDown(Key(kKeyHome))) << "a disabled view refuses keys";
  EXPECT_FALSE(rig.view->OnPointerDown(At(10, 10)));
}

TEST(WaveformView, SetSelectionOrdersClampsAndDropsTinyRanges) {
  struct Case {
    float a, b;
    float start, end;
  };
  const Case cases[] = {{0.8f, 0.2f, 0.2f, 0.8f}, {0.5f, 0.50005f, -1, -1}, {-3, 0.5f, 0, 0.5f}, {0.2f, NAN, 0.2f, 1}};
  for (const Case& c : cases) {
    WaveformView v;
    v.SetSelection(0.3f, 0.6f);
    v.SetSelection(c.a, c.b);
    EXPECT_FLOAT_EQ(v.SelectionStart, c.start) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(v.SelectionEnd, c.end) << c.a << " " << c.b;
  }
  WaveformView v;
  v.SetPlayhead(NAN);
  EXPECT_FLOAT_EQ(v.Position, 1);
  v.ClearDirtyFlags(kDirtyAll);
  v.SetPlayhead(3);
  EXPECT_EQ(v.DirtyFlags(), 0u) << "an unchanged playhead repaints nothing";
}

TEST(WaveformView, AContextMenuOutsideTheSelectionClearsItSilently) {
  WaveformRig rig;
  WaveformView& v = *rig.view;
  EXPECT_FALSE(v.OnContextMenu({50, 10})) << "no callback, no menu";
  std::vector<float> fractions;
  v.ContextMenuCallback = [&](Point, float f) { fractions.push_back(f); };
  v.SetSelection(0.25f, 0.75f);
  EXPECT_TRUE(v.OnContextMenu({100, 10}));
  EXPECT_TRUE(v.HasSelection());
  EXPECT_TRUE(v.OnContextMenu({20, 10}));
  EXPECT_FALSE(v.HasSelection());
  EXPECT_EQ(fractions, (std::vector<float>{0.5f, 0.1f}));
  EXPECT_TRUE(rig.selections.empty());
}

TEST_F(WaveformViewTest, TheLoadingPlaceholderAnimatesOnlyWhileItShows) {
  auto view = std::make_shared<WaveformView>();
  view->SetLoading(true);
  EXPECT_TRUE(view->IsRegistered());
  EXPECT_TRUE(view->Tick(0.25));
  EXPECT_FLOAT_EQ(view->AnimationTime, 0.25f);
  view->AnimationTime = 99999.9f;
  EXPECT_TRUE(view->Tick(0.25));
  EXPECT_EQ(view->AnimationTime, 0) << "wraps above 100000 s";
  view->SetSamples({0.1f, 0.2f});
  EXPECT_FALSE(view->IsRegistered()) << "content replaces the placeholder";
  EXPECT_FALSE(view->Tick(0.25));
  view->SetSamples({});
  EXPECT_TRUE(view->IsRegistered());
  view->SetShowSpectrogram(true);
  view->SetSpectrogramSamples(WaveformSine(256, 440, 48000), 1, 48000);
  EXPECT_FALSE(view->IsRegistered());
  view->SetSpectrogramSamples({}, 1, 48000);
  SetMotionMode(Motion::Off);
  view->UpdateAnimation();
  EXPECT_FALSE(view->IsRegistered()) << "no animation with motion off";
}

TEST_F(WaveformViewTest, LoadingBarsStayInsideTheirRowsAndHoldStillWithoutMotion) {
  const Rect area{10, 20, 180, 64};
  for (const std::uint64_t lanes : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{40}}) {
    recorder_.ClearForReuse();
    PaintLoadingAnimation(renderer_, area, lanes, 1.3f, {1, 1, 1, 1});
    std::set<float> centres;
    for (const auto& r : recorder_.Records()) {
      ASSERT_EQ(r.kind, render::PrimitiveKind::Rect);
      const Rect& clip = recorder_.ClipRects()[r.clip_id];
      EXPECT_EQ(clip.x, area.x);
      EXPECT_EQ(clip.width, area.width);
      EXPECT_LE(r.geometry[0] + r.geometry[2], area.x + area.width + 1e-3f);
      centres.insert(std::round((r.geometry[1] + r.geometry[3] / 2) * 100) / 100);
    }
    EXPECT_EQ(centres.size(), std::clamp<std::uint64_t>(lanes, 1, 32)) << lanes;
  }
  SetMotionMode(Motion::Off);
  std::vector<render::PrimitiveRecord> poses[2];
  const float times[2] = {0.0f, 5.0f};
  for (int i = 0; i < 2; ++i) {
    recorder_.ClearForReuse();
    PaintLoadingAnimation(renderer_, area, 1, times[i], {1, 1, 1, 1});
    poses[i] = recorder_.Records();
  }
  ASSERT_EQ(poses[0].size(), poses[1].size());
  for (std::size_t i = 0; i < poses[0].size(); ++i) EXPECT_EQ(poses[0][i].geometry, poses[1][i].geometry);
  recorder_.ClearForReuse();
  PaintLoadingAnimation(renderer_, {0, 0, 0, 10}, 1, 0, {1, 1, 1, 1});
  EXPECT_TRUE(recorder_.Records().empty());
}

TEST_F(WaveformViewTest, SpectrogramGridlinesFollowTheFrequencyRange) {
  struct Case {
    float min_f, max_f;
    int lines;
  };
  const Case cases[] = {{20, 20000, 3}, {200, 20000, 2}, {23.4375f, 24000, 3}};
  Color grid = ThemeColorNumber(352);
  grid.a = 0.22f;
  for (const Case& c : cases) {
    recorder_.ClearForReuse();
    WaveformView view;
    view.SetShowSpectrogram(true);
    view.SetSpectrogramSamples(WaveformSine(512, 440, 48000), 1, 48000);
    view.MinimumFrequency = c.min_f;
    view.MaximumFrequency = c.max_f;
    view.Arrange({0, 0, 200, 64});
    view.OnPaint(renderer_);
    int lines = 0;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Line && r.color == Packed(grid)) ++lines;
    EXPECT_EQ(lines, c.lines) << c.min_f;
  }
}

}  // namespace
}  // namespace vx::ui
