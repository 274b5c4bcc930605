// The waveform view: the spectrogram and its transform, seeking, selection
// by dragging, drag-out, keys, the context menu, the loading animation and
// its registration, and the spectrogram's gridlines.
#include "toolkit/controls/waveform_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
#include "toolkit/host/headless_host.h"
#include "tests/toolkit/element/recording_chrome_painter.h"

namespace vx::ui {
namespace {

using WaveformViewTest = testing::ControlsTest;
using testing::At;
using testing::Key;

// A mono sine of `frames` frames at `frequency` Hz.
std::vector<float> WaveformSine(std::size_t frames, double frequency, double rate) {
  // The phase is worked out in double and only the result narrowed to float, so a long tone does
  // not drift. The wave starts at 0 with amplitude 1: 1500 Hz at 48000 repeats after 32 frames.
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i)
    out[i] = static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
  return out;
}

// A view laid out at x 0..200 (content 200 wide) with its callbacks logged.
struct WaveformRig {
  // The content is 200 wide from x 0, so a pointer at x stands for the fraction x / 200 throughout
  // the tests: 50 is 0.25 and 100 is 0.5.
  std::shared_ptr<WaveformView> view = std::make_shared<WaveformView>();
  std::vector<float> positions;
  std::vector<std::pair<float, float>> selections;
  std::vector<std::pair<float, float>> drag_outs;
  int drag_out_ends = 0;
  WaveformRig() {
    view->Arrange({0, 0, 200, 64});
    // The callbacks capture the rig itself, so a rig must not be copied or moved while its view
    // can still call back.
    view->PositionCallback = [this](float p) { positions.push_back(p); };
    view->SelectionCallback = [this](float a, float b) { selections.emplace_back(a, b); };
  }
  // Drag-out is opt-in: until this is called the view has no DragOutCallback, and a press inside a
  // selection behaves like one outside it. The given answer is what the view takes as the owner
  // accepting or declining the drag.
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
  // The lowest frequency is one bin of a 2048-point transform, but at least 20 Hz: 48000 / 2048 =
  // 23.4375, while 22050 / 2048 = 10.8 gives 20. The highest is half the rate: 25 at a rate of 50,
  // which is raised to 2 x 20 = 40.
  const Case cases[] = {{48000, 23.4375f, 24000}, {44100, 21.533f, 22050}, {22050, 20, 11025}, {8000, 20, 4000},
                        {50, 20, 40}};  // the top is at least twice the bottom
  for (const Case& c : cases) {
    WaveformView view;
    // Silence will do here, as the axis depends on the rate and not on the sound; 128 samples are
    // 64 stereo frames, so there is something to compute.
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
  // A bin is 48000 / 2048 = 23.4375 Hz wide, so bin 64 is exactly 1500 Hz. A tone at a bin's
  // centre puts its peak in that bin, which lets the brightest value come out near 1.
  const std::vector<float> sine = WaveformSine(kRate, kBin * kRate / 2048.0, kRate);
  ASSERT_TRUE(ComputeSpectrogram(sine.data(), sine.size(), 1, kRate, image));
  // The middle one of 640 columns. One second of sound puts its centre on frame 320 x 47999 / 639
  // = 24037, so its whole window lies inside the tone and no edge disturbs the level.
  const std::size_t column = 320;
  float brightest = 0;
  std::size_t brightest_row = 0;
  for (std::size_t r = 0; r < image.height; ++r) {
    const float v = image.values[r * image.width + column];
    // Row 0 is the highest frequency, and the strict comparison keeps the upper one of two equal
    // rows. That matters here because bin 64 belongs to both row 50 and row 51.
    if (v > brightest) brightest = v, brightest_row = r;
  }
  EXPECT_NEAR(brightest, 1.0f, 0.01f);
  // Turns a row back into the frequency at its middle on the logarithmic axis, counting from the
  // bottom. Row 50 gives 23.4375 x 1024^(77.5 / 128), about 1558 Hz, and row 51 about 1476 Hz, so
  // the tolerance of 60 admits either row that holds the tone.
  const double row_frequency = image.min_frequency * std::exp((127.5 - static_cast<double>(brightest_row)) / 128 *
                                                              std::log(image.max_frequency / image.min_frequency));
  EXPECT_NEAR(row_frequency, 1500, 60) << "the lit row is the one that holds the tone";

  // Half the amplitude is 6.02 dB down, 6.02 / 90 lower before the 0.8 power.
  std::vector<float> half = sine;
  for (float& sample : half) sample *= 0.5f;
  const float full = brightest;
  ASSERT_TRUE(ComputeSpectrogram(half.data(), half.size(), 1, kRate, image));
  // A value is the level over a 90 dB range raised to 0.8, so the power is undone, the loss taken
  // off and the power applied again. From a full value of 1 this is (1 - 0.0669)^0.8, about 0.946.
  const float expected = std::pow(std::pow(full, 1 / 0.8f) - 20 * std::log10(2.0f) / 90, 0.8f);
  EXPECT_NEAR(image.values[brightest_row * image.width + column], expected, 0.002f);
  // Channels are averaged: the tone in one of two channels is the half tone.
  std::vector<float> one_side(2 * sine.size(), 0.0f);
  // Samples are interleaved, so the even places are the first channel and the second stays silent;
  // the mean of the two is half the tone.
  for (std::size_t i = 0; i < sine.size(); ++i) one_side[2 * i] = sine[i];
  ASSERT_TRUE(ComputeSpectrogram(one_side.data(), one_side.size(), 2, kRate, image));
  EXPECT_NEAR(image.values[brightest_row * image.width + column], expected, 0.002f);

  // At 48 kHz row r takes the bins floor(2^(10 (127 - r) / 128)) to
  // ceil(2^(10 (128 - r) / 128)): bin 65 lies in rows 50 (64..69) and 51
  // (61..65) only.
  const std::vector<float> bin65 = WaveformSine(kRate, 65 * kRate / 2048.0, kRate);
  ASSERT_TRUE(ComputeSpectrogram(bin65.data(), bin65.size(), 1, kRate, image));
  std::vector<std::size_t> full_rows;
  for (std::size_t r = 0; r < image.height; ++r)
    if (image.values[r * image.width + column] > 0.98f) full_rows.push_back(r);
  EXPECT_EQ(full_rows, (std::vector<std::size_t>{50, 51}));

  // A broken sample counts as silence: the tone around it still shows.
  std::vector<float> broken = sine;
  broken[24037] = NAN;  // the centre of column 320
  // Each output of a transform sums all its inputs, so a NaN let through would spoil the whole
  // column, not just one row. Counted as 0, one sample of 2048 hardly moves the level.
  ASSERT_TRUE(ComputeSpectrogram(broken.data(), broken.size(), 1, kRate, image));
  EXPECT_NEAR(image.values[brightest_row * image.width + column], full, 0.01f);

  // Read as two channels this is 2048 frames. Samples 1000 and 1001 are the two halves of frame
  // 500, and 1003 is the second half of frame 501, whose other half is an ordinary 0.
  std::vector<float> silence(4096, 0.0f);
  silence[1000] = NAN;  // a broken sample counts as silence
  silence[1001] = INFINITY;
  silence[1003] = -INFINITY;  // alone in its frame
  ASSERT_TRUE(ComputeSpectrogram(silence.data(), silence.size(), 2, kRate, image));
  EXPECT_EQ(*std::max_element(image.values.begin(), image.values.end()), 0.0f);
  EXPECT_EQ(*std::min_element(image.values.begin(), image.values.end()), 0.0f);
  // No samples to read is no image, whatever count comes with them.
  EXPECT_FALSE(ComputeSpectrogram(nullptr, 4096, 1, kRate, image));
  EXPECT_TRUE(image.values.empty());
}

TEST(Spectrogram, TransformMatchesAPlainDft) {
  std::vector<std::complex<float>> data(16);
  // Both parts are non-zero and follow no common symmetry, so a swapped index, a wrong sign or a
  // lost imaginary part would show in the comparison.
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = {std::sin(0.7f * static_cast<float>(i)) + 0.25f * static_cast<float>(i % 3),
               std::cos(1.3f * static_cast<float>(i * i))};
  // The transform works in place, so the input is copied first for the plain sum below.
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
  // A length of 1 is the smallest transform and has nothing to combine, so the value must come
  // back unchanged.
  std::vector<std::complex<float>> one = {{3, 1}};
  ForwardFft(one);
  EXPECT_EQ(one[0], std::complex<float>(3, 1));
}

TEST(Spectrogram, AShortSoundFillsEveryColumn) {
  SpectrogramImage image;
  // The sound has 100 frames, fewer than the 640 columns and far fewer than the 2048-point window.
  // Neighbouring column centres are only 99 / 639 of a frame apart, and each window reaches beyond
  // the sound.
  const std::vector<float> sound = WaveformSine(100, 6000, 48000);
  ASSERT_TRUE(ComputeSpectrogram(sound.data(), sound.size(), 1, 48000, image));
  for (std::size_t c = 0; c < image.width; ++c) {
    float column_max = 0;
    for (std::size_t r = 0; r < image.height; ++r) column_max = std::max(column_max, image.values[r * image.width + c]);
    // Stops at the first dark column, since a gap would otherwise report every column after it
    // too.
    ASSERT_GT(column_max, 0.3f) << "column " << c;
  }
}

TEST(Spectrogram, ColumnsReachTheLastFrameAndWindowEndsWeighNothing) {
  SpectrogramImage image;
  const auto column_max = [&image](std::size_t c) {
    float m = 0;
    for (std::size_t r = 0; r < image.height; ++r) m = std::max(m, image.values[r * image.width + c]);
    return m;
  };
  // 639 x 2048 + 1 frames: column c is centred on frame 2048 c, the last on
  // the last frame. A tone in the last 512 frames shows in that column only.
  constexpr std::size_t kFrames = 639 * 2048 + 1;
  std::vector<float> sound(kFrames, 0.0f);
  const std::vector<float> tone = WaveformSine(512, 1500, 48000);
  std::copy(tone.begin(), tone.end(), sound.end() - 512);
  ASSERT_TRUE(ComputeSpectrogram(sound.data(), sound.size(), 1, 48000, image));
  EXPECT_GT(column_max(639), 0.5f);
  // Column 638 is centred 2048 frames before the end and its window reaches about 1024 further,
  // while the tone begins 512 frames before the end. Nothing of the tone may enter, so the value
  // is exactly 0 and not just small.
  EXPECT_EQ(column_max(638), 0.0f);

  // 2557 frames: column c is centred on frame 4 c. A loud click on frame 1023
  // falls on the last point of column 0's window, where the symmetric window
  // is 0, and just inside column 1's.
  std::vector<float> click(2557, 0.0f);
  // The click is this loud because the window's weights close to its end are tiny. In column 1 it
  // lies four points from the last one, and an ordinary amplitude there would be too faint to
  // test.
  click[1023] = 1e4f;
  ASSERT_TRUE(ComputeSpectrogram(click.data(), click.size(), 1, 48000, image));
  // Exactly 0 needs a last weight of exactly 0; with so loud a click even a very small weight
  // could show.
  EXPECT_EQ(column_max(0), 0.0f);
  EXPECT_GT(column_max(1), 0.1f);
}

TEST(Spectrogram, InputWithoutFramesGivesAnEmptyImageUnderANewRevision) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::uint16_t channels;
    std::uint32_t rate;
  };
  // Each case comes to no frames by another way; in the last, 1 sample over 2 channels is 0 whole
  // frames.
  const Case cases[] = {{"no channels", {0.1f, 0.2f}, 0, 48000},
                        {"no rate", {0.1f, 0.2f}, 1, 0},
                        {"no samples", {}, 1, 48000},
                        {"fewer samples than channels", {0.1f}, 2, 48000}};
  WaveformView view;
  // A good sound comes first, so there is an image to drop and an axis, 23.4375 to 24000 Hz, that
  // the failing calls must leave alone.
  view.SetSpectrogramSamples(WaveformSine(512, 440, 48000), 1, 48000);
  for (const Case& c : cases) {
    const std::uint64_t before = view.SpectrogramRevision;
    // Clearing the flags for each case shows that the repaint is asked for by this very call, even
    // when the image was already empty.
    view.ClearDirtyFlags(kDirtyAll);
    view.SetSpectrogramSamples(c.samples, c.channels, c.rate);
    EXPECT_EQ(view.SpectrogramWidth, 0u) << c.name;
    EXPECT_EQ(view.SpectrogramHeight, 0u) << c.name;
    EXPECT_TRUE(view.Spectrogram.empty()) << c.name;
    // The renderer reuses its picture while the revision is unchanged, so without a new number the
    // old spectrogram could stay on screen.
    EXPECT_NE(view.SpectrogramRevision, before) << c.name;
    EXPECT_EQ(view.DirtyFlags() & kDirtyPaint, kDirtyPaint) << c.name;
    EXPECT_EQ(view.MinimumFrequency, 23.4375f) << c.name << ": the axis of the last image stays";
    EXPECT_EQ(view.MaximumFrequency, 24000.0f) << c.name;
  }
  // An image computed before is emptied by a failed computation into it.
  SpectrogramImage image;
  const std::vector<float> sound = WaveformSine(512, 440, 48000);
  ASSERT_TRUE(ComputeSpectrogram(sound.data(), sound.size(), 1, 48000, image));
  EXPECT_FALSE(ComputeSpectrogram(sound.data(), sound.size(), 0, 48000, image));
  EXPECT_EQ(image.width, 0u);
  EXPECT_EQ(image.height, 0u);
  EXPECT_TRUE(image.values.empty());
}

TEST(WaveformView, ClicksSeekAndClearTheSelection) {
  WaveformRig rig;
  WaveformView& v = *rig.view;
  EXPECT_TRUE(v.IsFocusable());
  EXPECT_FALSE(v.OnPointerMove(At(70, 10))) << "a move without a press does nothing";
  EXPECT_TRUE(v.OnPointerDown(At(50, 10)));
  EXPECT_TRUE(v.OnPointerMove(At(53, 10))) << "three pixels is still a click";
  EXPECT_FALSE(v.OnPointerUp(At(53, 10, 2))) << "only the primary button's release";
  EXPECT_TRUE(v.OnPointerUp(At(53, 10)));
  // The position is that of the release at 53, not of the press at 50.
  EXPECT_EQ(rig.positions, (std::vector<float>{53.0f / 200}));
  EXPECT_TRUE(rig.selections.empty());
  v.OnPointerDown(At(100, 10));
  v.OnPointerUp(At(100, 10));
  // In a 200-wide view four pixels are the fraction 0.02, which a float cannot hold exactly, and
  // rounding could decide the comparison. In 256 they are 1 / 64, which is exact.
  WaveformView exact;  // four of 256 pixels is an exact fraction
  exact.Arrange({0, 0, 256, 64});
  exact.OnPointerDown(At(128, 10));
  exact.OnPointerMove(At(132, 10));
  EXPECT_FALSE(exact.Selecting) << "exactly four pixels is not beyond the threshold";
  v.SetPlayhead(0.25f);
  EXPECT_EQ(rig.positions.size(), 2u) << "a programmatic playhead tells nobody";

  v.SetSelection(0.1f, 0.2f);
  v.OnPointerDown(At(100, 10));
  v.OnPointerUp(At(100, 10));
  // Only the click reports; the SetSelection before it told nobody. The pair of -1 is how a
  // cleared selection is told to the owner.
  EXPECT_EQ(rig.selections, (std::vector<std::pair<float, float>>{{-1.0f, -1.0f}}));
  EXPECT_FALSE(v.HasSelection());
  EXPECT_FLOAT_EQ(rig.positions.back(), 0.5f);

  for (const auto& [x, fraction] : {std::pair{-40.0f, 0.0f}, std::pair{900.0f, 1.0f}}) {
    // Seek takes a point directly, without a press, and reports the clamped value: -40 / 200
    // becomes 0 and 900 / 200 becomes 1.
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
  // The drag runs leftwards, from 0.6 to 0.3, and the ends are put in order during the move and
  // not first at the release.
  v.OnPointerMove(At(60, 10));
  EXPECT_TRUE(rig.selections.empty()) << "nothing is told while dragging";
  EXPECT_FLOAT_EQ(v.SelectionStart, 0.3f);
  EXPECT_FLOAT_EQ(v.SelectionEnd, 0.6f);
  v.OnPointerUp(At(60, 10));
  EXPECT_EQ(rig.selections, (std::vector<std::pair<float, float>>{{0.3f, 0.6f}}));
  // A drag that selects is no click, so its release must not move the playhead as well.
  EXPECT_TRUE(rig.positions.empty());
  EXPECT_FALSE(v.IsPressed());
  EXPECT_FALSE(v.Pressed || v.Selecting) << "the release ends the drag";

  // Escape leaves a plain press alone; losing capture ends it.
  v.OnPointerDown(At(20, 10));
  v.OnPointerMove(At(40, 10));
  // Refusing the key leaves it for others to handle; in this view Escape ends a drag-out and
  // nothing else.
  EXPECT_FALSE(v.OnKeyDown(Key(kKeyEscape)));
  EXPECT_TRUE(v.Pressed);
  EXPECT_TRUE(v.OnPointerCancel(At(40, 10)));
  EXPECT_FALSE(v.Pressed);
  EXPECT_FALSE(v.Selecting);
  EXPECT_FALSE(v.IsPressed());
  EXPECT_FALSE(v.OnPointerCancel(At(40, 10))) << "nothing to cancel";
  // The one entry is from the finished drag above: a cancelled drag reports no selection.
  EXPECT_EQ(rig.selections.size(), 1u);

  // Without a drag-out callback a press inside the selection starts a new one.
  v.SetSelection(0.25f, 0.75f);
  v.OnPointerDown(At(100, 10));
  EXPECT_FALSE(v.PressedInSelection);
  v.OnPointerMove(At(140, 10));
  EXPECT_FLOAT_EQ(v.SelectionStart, 0.5f);
  EXPECT_FLOAT_EQ(v.SelectionEnd, 0.7f);
  // The press is still held, and 110 is the fraction 0.55, inside the new 0.5 to 0.7, so it is the
  // missing callback that decides the cursor.
  EXPECT_EQ(v.CursorAt({110, 10}, 0), 0u) << "no hand without a drag-out";
}

TEST(WaveformView, PressingInsideTheSelectionDragsItOut) {
  for (const bool accepted : {false, true}) {
    WaveformRig rig;
    rig.AllowDragOut(accepted);
    WaveformView& v = *rig.view;
    v.SetSelection(0.25f, 0.75f);
    EXPECT_EQ(v.CursorAt({100, 10}, 0), kCursorHand);
    EXPECT_EQ(v.CursorAt({50, 10}, 0), kCursorHand) << "the ends belong to the selection";
    EXPECT_EQ(v.CursorAt({10, 10}, 0), 0u);
    // An empty range is nothing to drag out.
    v.SelectionStart = v.SelectionEnd = 0.5f;
    EXPECT_EQ(v.CursorAt({100, 10}, 0), 0u);
    v.SetSelection(0.25f, 0.75f);
    v.OnPointerDown(At(50, 10));
    EXPECT_TRUE(v.PressedInSelection) << "a press on the start is inside";
    // Ends the first press without a release, which would count as a click and clear the
    // selection.
    v.OnPointerCancel(At(50, 10));
    v.OnPointerDown(At(100, 10));
    EXPECT_TRUE(v.PressedInSelection);
    // Five pixels is beyond the threshold of four, so this move asks the owner. It passes the
    // selection, not the range between press and pointer.
    v.OnPointerMove(At(105, 10));
    EXPECT_EQ(rig.drag_outs, (std::vector<std::pair<float, float>>{{0.25f, 0.75f}}));
    EXPECT_EQ(v.DraggingOut, accepted);
    if (accepted) {
      EXPECT_FALSE(v.OnPointerDown(At(30, 10))) << "no new press during a drag-out";
    }
    EXPECT_EQ(v.OnPointerUp(At(105, 10)), accepted) << "a declined drag-out leaves nothing pressed";
    EXPECT_FALSE(v.DraggingOut);
    EXPECT_EQ(rig.drag_out_ends, accepted ? 1 : 0);
    // Neither outcome may be taken for a click: the playhead stays and the selection survives,
    // even where the owner declined.
    EXPECT_TRUE(rig.positions.empty());
    EXPECT_TRUE(v.HasSelection());
  }
  WaveformRig rig;
  rig.AllowDragOut(true);
  rig.view->SetSelection(0.25f, 0.75f);
  rig.view->OnPointerDown(At(100, 10));
  rig.view->OnPointerMove(At(140, 10));
  // Escape ends the drag-out and tells the owner, just as the release does, but no release follows
  // here; the next press must still work.
  EXPECT_TRUE(rig.view->OnKeyDown(Key(kKeyEscape)));
  EXPECT_FALSE(rig.view->DraggingOut);
  EXPECT_EQ(rig.drag_out_ends, 1);
  EXPECT_FALSE(rig.view->OnKeyDown(Key(kKeyEscape))) << "Escape means nothing without a drag-out";

  // The owner may end a drag-out itself; that calls nothing back.
  rig.view->OnPointerDown(At(100, 10));
  rig.view->OnPointerMove(At(140, 10));
  ASSERT_TRUE(rig.view->DraggingOut);
  // EndDragOut returns whether there was a drag-out to end, so the second call below gives false.
  // The count of ends stays at the 1 from Escape.
  EXPECT_TRUE(rig.view->EndDragOut());
  EXPECT_FALSE(rig.view->DraggingOut);
  EXPECT_FALSE(rig.view->IsPressed());
  EXPECT_EQ(rig.drag_out_ends, 1);
  EXPECT_FALSE(rig.view->EndDragOut());
}

TEST(WaveformView, KeysStepThePlayheadAndDeleteClearsTheSelection) {
  struct Case {
    const char* name;
    double duration;
    float from;
    std::uint32_t key, modifiers;
    float to;
  };
  // Without a duration the arrows step by fractions, 0.05 or 0.01 with modifier 2. With one they
  // step by 5 or 1 seconds: in 60 seconds 5 / 60 takes 0.5 to about 0.583. From 0.98 a step of
  // 0.05 would reach 1.03 and is held at 1.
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
    // Setting the field directly calls nothing back, so the single report counted below is the one
    // from the key.
    rig.view->Position = c.from;
    EXPECT_TRUE(rig.view->OnKeyDown(Key(c.key, c.modifiers))) << c.name;
    EXPECT_NEAR(rig.view->Position, c.to, 1e-6) << c.name;
    EXPECT_EQ(rig.positions.size(), 1u) << c.name;
  }
  WaveformRig rig;
  // Key 46 is the delete key of this test. With no selection there is nothing to clear, so the key
  // is refused and nobody is told.
  EXPECT_FALSE(rig.view->OnKeyDown(Key(46)));
  rig.view->SetSelection(0.1f, 0.4f);
  EXPECT_TRUE(rig.view->OnKeyDown(Key(46)));
  EXPECT_EQ(rig.selections, (std::vector<std::pair<float, float>>{{-1.0f, -1.0f}}));
  EXPECT_EQ(rig.view->SelectionStart, -1);
  EXPECT_EQ(rig.view->SelectionEnd, -1);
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
  // In order: reversed ends are swapped; a range only 0.00005 wide counts as none, which is -1 for
  // both ends; an end below 0 moves to 0; and NaN is taken as 1.
  const Case cases[] = {{0.8f, 0.2f, 0.2f, 0.8f}, {0.5f, 0.50005f, -1, -1}, {-3, 0.5f, 0, 0.5f}, {0.2f, NAN, 0.2f, 1}};
  for (const Case& c : cases) {
    WaveformView v;
    // An earlier selection makes the second case tell: a tiny range must clear it and not merely
    // leave it as it was.
    v.SetSelection(0.3f, 0.6f);
    v.SetSelection(c.a, c.b);
    EXPECT_FLOAT_EQ(v.SelectionStart, c.start) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(v.SelectionEnd, c.end) << c.a << " " << c.b;
  }
  WaveformView v;
  v.SetPlayhead(NAN);
  EXPECT_FLOAT_EQ(v.Position, 1);
  v.ClearDirtyFlags(kDirtyAll);
  // The value is clamped before it is compared: 3 becomes 1, which is what NaN has already set, so
  // nothing has changed.
  v.SetPlayhead(3);
  EXPECT_EQ(v.DirtyFlags(), 0u) << "an unchanged playhead repaints nothing";
  v.SetSelection(0.2f, 0.8f);
  v.ClearDirtyFlags(kDirtyAll);
  // Likewise the ends are put in order first, so the same range given backwards is no change.
  v.SetSelection(0.8f, 0.2f);
  EXPECT_EQ(v.DirtyFlags(), 0u) << "an unchanged selection repaints nothing";
  v.SetStereoSamples({0.1f}, {0.2f});
  v.SetSamples({0.3f});
  EXPECT_TRUE(v.LeftSamples.empty() && v.RightSamples.empty()) << "mono samples replace both lanes";
}

TEST(WaveformView, FractionsAreTakenAcrossTheContent) {
  WaveformView empty;
  empty.Arrange({10, 0, 0, 20});
  // With no width to divide by, the content counts as one pixel wide: 10.5 is half a pixel from
  // its left edge at 10, giving 0.5, while 9 is clamped to 0 and 11 gives 1.
  const std::pair<float, float> across_nothing[] = {{9, 0}, {10.5f, 0.5f}, {11, 1}};
  for (const auto& [x, fraction] : across_nothing) EXPECT_FLOAT_EQ(empty.FractionAtX(x), fraction) << x;
  WaveformView padded;
  // The padding leaves a content of 200 from x 20 to 220, so 120 is (120 - 20) / 200 = 0.5.
  // Dividing by the full width would give the same here, but not at 20, which must be 0.
  padded.SetPadding({20, 0, 20, 0});
  padded.Arrange({0, 0, 240, 20});
  EXPECT_FLOAT_EQ(padded.FractionAtX(20), 0);
  EXPECT_FLOAT_EQ(padded.FractionAtX(120), 0.5f);
}

TEST(WaveformView, MeasuresAScaledHeightAndTheWidthItIsGiven) {
  // The scale outlives the test, so it is saved here and put back at the end. The checks between
  // are EXPECT and not ASSERT, since an early return would leave scale 2 to the tests that follow.
  const float saved = UiScale();
  SetUiScale(2);
  WaveformView view;
  // The limits of 1e9 stand for an unbounded offer. The view then falls back on its own size, with
  // a height of 64 doubled by the scale.
  const Size free = view.Measure({0, 1e9f, 0, 1e9f});
  EXPECT_EQ(free.width, 200);
  EXPECT_EQ(free.height, 128);
  EXPECT_EQ(view.Measure({0, 300, 0, 1e9f}).width, 300);
  // Its own measure keeps to the offer and answers an explicit height.
  EXPECT_EQ(view.OnMeasure({0, 1e9f, 0, 50}).height, 50);
  view.SetExplicitSize(0, 90);
  // The explicit 90 is answered as given and not multiplied by the scale.
  EXPECT_EQ(view.OnMeasure({0, 1e9f, 0, 1e9f}).height, 90);
  SetUiScale(saved);
}

TEST(WaveformView, AContextMenuOutsideTheSelectionClearsItSilently) {
  WaveformRig rig;
  WaveformView& v = *rig.view;
  // The view is put into a window because it takes the focus for its menu, which the last check
  // reads.
  HeadlessHost host;
  ASSERT_TRUE(host.Initialize(200, 64, 96, nullptr));
  host.SetRoot(rig.view);
  host.Layout();
  EXPECT_FALSE(v.OnContextMenu({50, 10})) << "no callback, no menu";
  std::vector<float> fractions;
  v.ContextMenuCallback = [&](Point, float f) { fractions.push_back(f); };
  v.SetSelection(0.25f, 0.75f);
  EXPECT_TRUE(v.OnContextMenu({100, 10}));
  EXPECT_TRUE(v.HasSelection());
  // The point is the fraction 0.1, outside 0.25 to 0.75, so the selection goes. The selection
  // callback stays quiet, unlike for a click, as the check at the end shows.
  EXPECT_TRUE(v.OnContextMenu({20, 10}));
  EXPECT_FALSE(v.HasSelection());
  EXPECT_EQ(fractions, (std::vector<float>{0.5f, 0.1f}));
  // An empty range set by the owner is no selection: a menu beside it keeps it.
  v.SelectionStart = v.SelectionEnd = 0.5f;
  EXPECT_TRUE(v.OnContextMenu({20, 10}));
  EXPECT_FLOAT_EQ(v.SelectionStart, 0.5f);
  EXPECT_TRUE(rig.selections.empty());
  EXPECT_TRUE(v.HasFocus()) << "the view takes focus for its menu";
}

TEST_F(WaveformViewTest, TheLoadingPlaceholderAnimatesOnlyWhileItShows) {
  auto view = std::make_shared<WaveformView>();
  // Registration here means being ticked by the animation clock. It needs the loading flag, no
  // content to show, a visible view and motion; the steps below take these away and give them back
  // one by one.
  view->SetLoading(true);
  EXPECT_TRUE(view->IsRegistered());
  view->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(view->Tick(0.25));
  EXPECT_FLOAT_EQ(view->AnimationTime, 0.25f);
  EXPECT_EQ(view->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  view->AnimationTime = 5000;
  view->SetLoading(true);
  EXPECT_TRUE(view->Tick(0.5));
  EXPECT_FLOAT_EQ(view->AnimationTime, 5000.5f) << "the same flag keeps the time; no wrap below 100000 s";
  // The sum, 100000.15, passes the bound, and the time goes back to 0 instead of keeping the rest.
  view->AnimationTime = 99999.9f;
  EXPECT_TRUE(view->Tick(0.25));
  EXPECT_EQ(view->AnimationTime, 0) << "wraps above 100000 s";
  view->SetSamples({0.1f, 0.2f});
  EXPECT_FALSE(view->IsRegistered()) << "content replaces the placeholder";
  EXPECT_FALSE(view->Tick(0.25));
  // The loading flag is still set, so removing the content brings the placeholder back without
  // another SetLoading.
  view->SetSamples({});
  EXPECT_TRUE(view->IsRegistered());
  view->SetStereoSamples({0.1f}, {});
  EXPECT_TRUE(view->IsRegistered()) << "one lane is not a stereo sound";
  view->SetStereoSamples({0.1f}, {0.2f});
  EXPECT_FALSE(view->IsRegistered());
  view->SetSamples({});
  // What counts as content depends on the mode: samples in waveform mode, the computed image in
  // spectrogram mode. With no samples left, the image first counts when the mode is switched.
  view->SetSpectrogramSamples(WaveformSine(256, 440, 48000), 1, 48000);
  EXPECT_TRUE(view->IsRegistered()) << "a spectrogram not shown is no content";
  view->SetShowSpectrogram(true);
  EXPECT_FALSE(view->IsRegistered());
  view->ClearDirtyFlags(kDirtyAll);
  view->SetShowSpectrogram(true);
  EXPECT_EQ(view->DirtyFlags(), 0u);
  view->SetSpectrogramSamples({}, 1, 48000);
  EXPECT_TRUE(view->IsRegistered());
  view->SetVisible(false);
  // UpdateAnimation works the registration out anew from the present state. Tick must also refuse
  // by itself when the view is hidden or motion is off.
  view->UpdateAnimation();
  EXPECT_FALSE(view->IsRegistered()) << "a hidden view does not animate";
  EXPECT_FALSE(view->Tick(0.25));
  view->SetVisible(true);
  SetMotionMode(Motion::Off);
  view->UpdateAnimation();
  EXPECT_FALSE(view->IsRegistered()) << "no animation with motion off";
  EXPECT_FALSE(view->Tick(0.25));
  view->AnimationTime = 2;
  // The flag really changes here, unlike the repeated true above, and so the time starts again.
  view->SetLoading(false);
  EXPECT_EQ(view->AnimationTime, 0) << "a new loading flag restarts the time";
}

TEST_F(WaveformViewTest, LoadingBarsStayInsideTheirRowsAndHoldStillWithoutMotion) {
  const Rect area{10, 20, 180, 64};
  // The number of lanes is held between 1 and 32, so 0 still draws one row and 40 draws 32.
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
      // The bars of a row differ in height but share its middle, so the distinct middles count the
      // rows. Rounding to hundredths joins values that differ only by float error; even 32 rows in
      // a height of 64 are 2 apart.
      centres.insert(std::round((r.geometry[1] + r.geometry[3] / 2) * 100) / 100);
    }
    EXPECT_EQ(centres.size(), std::clamp<std::uint64_t>(lanes, 1, 32)) << lanes;
  }
  SetMotionMode(Motion::Off);
  std::vector<render::PrimitiveRecord> poses[2];
  // Both poses must be equal because the time is not used at all without motion.
  const float times[2] = {0.0f, 5.0f};
  for (int i = 0; i < 2; ++i) {
    recorder_.ClearForReuse();
    PaintLoadingAnimation(renderer_, area, 1, times[i], {1, 1, 1, 1});
    poses[i] = recorder_.Records();
  }
  ASSERT_EQ(poses[0].size(), poses[1].size());
  for (std::size_t i = 0; i < poses[0].size(); ++i) EXPECT_EQ(poses[0][i].geometry, poses[1][i].geometry);
  recorder_.ClearForReuse();
  // A width of zero, below zero or NaN and a height of zero each draw nothing. The records are
  // checked once after all four, so any bar from any of them would fail.
  PaintLoadingAnimation(renderer_, {0, 0, 0, 10}, 1, 0, {1, 1, 1, 1});
  PaintLoadingAnimation(renderer_, {0, 0, -10, 10}, 1, 0, {1, 1, 1, 1});
  PaintLoadingAnimation(renderer_, {0, 0, NAN, 10}, 1, 0, {1, 1, 1, 1});
  PaintLoadingAnimation(renderer_, {0, 0, 10, 0}, 1, 0, {1, 1, 1, 1});
  EXPECT_TRUE(recorder_.Records().empty());
}

TEST_F(WaveformViewTest, LoadingBarsSwellWhereTheHighlightsPass) {
  struct Bar {
    std::size_t index;  // in painting order, lane by lane
    float x, y, width, height, alpha;
  };
  struct Case {
    Rect rect;
    std::uint64_t lanes;
    float time;
    Motion motion;
    std::vector<Bar> bars;
  };
  // Worked out from the highlights' course: at 0.65 s both meet in the
  // middle (the swell capped at 1), the 199-wide row ends in a bar 1 wide;
  // without motion they rest at 0.68 of their way, the 100-wide row has
  // highlights 46 wide.
  const Case cases[] = {
      {{10, 20, 199, 60},
       2,
       0.65f,
       Motion::On,
       {{16, 106, 25.5169f, 2, 18.9661f, 0.52f},
        {33, 208, 34.1874f, 1, 1.6252f, 0.1f},
        {34, 10, 64.1865f, 2, 1.6270f, 0.1f},
        {50, 106, 54.8643f, 2, 20.2715f, 0.52f}}},
      {{0, 0, 100, 40},
       1,
       5,
       Motion::Off,
       {{2, 12, 12.8467f, 2, 14.3066f, 0.3151f},
        {5, 30, 11.8606f, 2, 16.2788f, 0.4385f},
        {8, 48, 19.0642f, 2, 1.8716f, 0.1f},
        {12, 72, 6.9476f, 2, 26.1047f, 0.5061f}}},
      // At 0 s the highlights are half way in (e = 0.5).
      {{0, 0, 100, 40}, 1, 0, Motion::On, {{3, 18, 10.8799f, 2, 18.2403f, 0.4635f}}},
  };
  for (const Case& c : cases) {
    SetMotionMode(c.motion);
    recorder_.ClearForReuse();
    PaintLoadingAnimation(renderer_, c.rect, c.lanes, c.time, {1, 1, 1, 1});
    for (const Bar& b : c.bars) {
      // Fewer bars than expected must stop the test here, before the index is used.
      ASSERT_LT(b.index, recorder_.Records().size());
      const auto& r = recorder_.RecordAt(b.index);
      const std::array<float, 4> want = {b.x, b.y, b.width, b.height};
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.geometry[k], want[k], 2e-3) << b.index << " " << k;
      // The alpha is the top byte of the packed colour, so it can be off by up to one step of 1 /
      // 255.
      EXPECT_NEAR(static_cast<float>(r.color >> 24) / 255, b.alpha, 1.0f / 255) << b.index;
    }
  }
  // Motion is switched on again because the last case may leave another mode, and without motion
  // the time would make no difference and the check would prove nothing.
  SetMotionMode(Motion::On);
  std::vector<render::PrimitiveRecord> poses[2];
  const float times[2] = {-1.0f, 0.0f};
  for (int i = 0; i < 2; ++i) {
    recorder_.ClearForReuse();
    PaintLoadingAnimation(renderer_, {0, 0, 120, 30}, 1, times[i], {1, 1, 1, 1});
    poses[i] = recorder_.Records();
  }
  ASSERT_EQ(poses[0].size(), poses[1].size());
  for (std::size_t i = 0; i < poses[0].size(); ++i) {
    EXPECT_EQ(poses[0][i].geometry, poses[1][i].geometry) << "a time before 0 counts as 0";
  }
}

// The playhead shows only for a position from 0 to 1.
TEST_F(WaveformViewTest, ThePlayheadShowsOnlyForAPositionFromZeroToOne) {
  WaveformView view;
  view.SetSamples(std::vector<float>(50, 0.5f));
  view.Arrange({0, 0, 200, 64});
  const struct {
    float position;
    int playheads;
  } cases[] = {{-0.5f, 0}, {0, 1}, {1, 1}, {1.5f, 0}};
  for (const auto& c : cases) {
    // Written to the field because SetPlayhead would clamp the outside values to 0 or 1 and so
    // make them visible.
    view.Position = c.position;
    recorder_.ClearForReuse();
    view.OnPaint(renderer_);
    int playheads = 0;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Line && r.color == Packed(640)) ++playheads;
    EXPECT_EQ(playheads, c.playheads) << c.position;
  }
}

TEST_F(WaveformViewTest, StereoLanesTheSelectionThePlayheadAndTheFocusRing) {
  testing::RecordingChromePainter painter;
  WaveformView view;
  view.SetStereoSamples(std::vector<float>(50, 0.5f), std::vector<float>(50, 0.5f));
  view.SetSelection(0.25f, 0.5f);
  view.Position = 0.75f;
  view.SetFocused(true);
  view.Arrange({0, 0, 200, 64});
  view.OnPaint(renderer_);

  const Color plot = ThemeColorNumber(528), picked = ThemeColorNumber(464);
  // The background under the selection is the plot colour moved three tenths of the way to the
  // selection colour, in all four channels.
  const Color tinted{plot.r + (picked.r - plot.r) * 0.3f, plot.g + (picked.g - plot.g) * 0.3f,
                     plot.b + (picked.b - plot.b) * 0.3f, plot.a + (picked.a - plot.a) * 0.3f};
  // The selection of 0.25 to 0.5 across 200 pixels: from x 50, 50 wide, over the full height.
  const Rect selection{50, 0, 50, 64};
  std::vector<std::pair<std::array<float, 4>, std::uint32_t>> lanes, lines;
  std::vector<std::uint32_t> bar_colours;
  for (const auto& r : recorder_.Records()) {
    const Rect& clip = recorder_.ClipRects()[r.clip_id];
    const bool clipped = clip.x == selection.x && clip.width == selection.width;
    if (r.kind == render::PrimitiveKind::RoundedRect) lanes.emplace_back(r.geometry, r.color);
    if (r.kind == render::PrimitiveKind::Line) lines.emplace_back(r.geometry, r.color);
    // The alpha is masked off and bit 24 put in its place to say whether the bar was drawn under
    // the selection's clip. One number then holds both colour and place, and bars can be found
    // whatever their opacity.
    if (r.kind == render::PrimitiveKind::Rect) bar_colours.push_back((r.color & 0xFFFFFFu) | (clipped ? 1u << 24 : 0));
  }
  // Two lanes 31 high with a gap of 2, then the same again in the selection.
  const std::vector<std::pair<std::array<float, 4>, std::uint32_t>> expected_lanes = {
      {{0, 0, 200, 31}, Packed(plot)},
      {{0, 33, 200, 31}, Packed(plot)},
      {{0, 0, 200, 31}, Packed(tinted)},
      {{0, 33, 200, 31}, Packed(tinted)}};
  EXPECT_EQ(lanes, expected_lanes);
  // A line's geometry is its two end points, so each of these is upright. The order is part of the
  // check: the playhead at 0.75 x 200 = 150 is drawn last, over the selection.
  const std::vector<std::pair<std::array<float, 4>, std::uint32_t>> expected_lines = {
      {{50, 0, 50, 64}, Packed(464)}, {{100, 0, 100, 64}, Packed(464)}, {{150, 0, 150, 64}, Packed(640)}};
  EXPECT_EQ(lines, expected_lines) << "the selection's edges, then the playhead";
  float widths[3] = {};
  std::size_t n = 0;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Line && n < 3) widths[n++] = r.param;
  EXPECT_EQ(widths[0], 1);
  EXPECT_EQ(widths[2], 1.5f) << "the playhead is 1.5 wide";
  const std::uint32_t wave = Packed(512) & 0xFFFFFFu, selected = (Packed(464) & 0xFFFFFFu) | 1u << 24;
  EXPECT_NE(std::find(bar_colours.begin(), bar_colours.end(), wave), bar_colours.end());
  EXPECT_NE(std::find(bar_colours.begin(), bar_colours.end(), selected), bar_colours.end())
      << "the selected part is drawn again, clipped, in the selection colour";
  EXPECT_EQ(DrawnTexts(), (std::vector<std::wstring>{L"L", L"R"}));
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Text) {
      EXPECT_FLOAT_EQ(r.geometry[0], 5);
    }

  ASSERT_EQ(painter.calls.size(), 1u);
  const auto& ring = painter.calls[0];
  EXPECT_EQ(ring.kind, ChromeElement::FocusRing);
  // The ring is inset by half a pixel on each side, which takes 1 off the width of 200.
  EXPECT_EQ(ring.args.Bounds.x, 0.5f);
  EXPECT_EQ(ring.args.Bounds.width, 199);
  EXPECT_EQ(ring.args.State, kChromeFocused);
  EXPECT_EQ(ring.args.StrokeWidth, ThemeMetricNumber(1576));
  EXPECT_EQ(ring.args.Radius, ThemeMetricNumber(1652));
  view.SetFocused(false);
  view.OnPaint(renderer_);
  // The painter still holds the first ring, so a count of 1 means that the second paint added
  // none.
  EXPECT_EQ(painter.calls.size(), 1u) << "no ring without keyboard focus";

  // One lane alone is no stereo sound: the mono series fills the view.
  recorder_.ClearForReuse();
  WaveformView one_lane;
  one_lane.SetSamples(std::vector<float>(50, 0.5f));
  // The right lane is empty, so this must neither replace the mono samples nor split the view in
  // two. One background of the full height of 64 proves it below.
  one_lane.SetStereoSamples(std::vector<float>(50, 0.5f), {});
  one_lane.Position = 1;
  one_lane.Arrange({0, 0, 200, 64});
  one_lane.OnPaint(renderer_);
  EXPECT_TRUE(DrawnTexts().empty()) << "no lane letters";
  std::vector<std::array<float, 4>> backgrounds;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::RoundedRect) backgrounds.push_back(r.geometry);
  EXPECT_EQ(backgrounds, (std::vector<std::array<float, 4>>{{0, 0, 200, 64}}));
  std::vector<std::array<float, 4>> playheads;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Line && r.color == Packed(640)) playheads.push_back(r.geometry);
  EXPECT_EQ(playheads, (std::vector<std::array<float, 4>>{{200, 0, 200, 64}})) << "a playhead at the very end";
}

TEST_F(WaveformViewTest, ThePlaceholderShowsTheSelectionButNoPlayhead) {
  WaveformView view;
  view.SetLoading(true);
  view.SetSelection(0.25f, 0.5f);
  view.Position = 1;
  view.AnimationTime = 1.3f;
  view.Arrange({20, 0, 200, 64});
  view.OnPaint(renderer_);
  // A copy, since the recorder is cleared and used again for the bars drawn alone.
  const std::vector<render::PrimitiveRecord> painted = recorder_.Records();
  recorder_.ClearForReuse();
  // Drawn with the view's own area, time and colour and a single lane, so the bars inside the
  // view's paint can be compared one by one.
  PaintLoadingAnimation(renderer_, {20, 0, 200, 64}, 1, 1.3f, ThemeColorNumber(512));
  const std::vector<render::PrimitiveRecord> bars = recorder_.Records();

  // One background, the bars, then the overlay and the two edges of the selection. The position of
  // 1 is valid, so a playhead would add one more record and fail here.
  ASSERT_EQ(painted.size(), 1 + bars.size() + 3);
  EXPECT_EQ(painted[0].kind, render::PrimitiveKind::RoundedRect);
  EXPECT_EQ(painted[0].color, Packed(528));
  EXPECT_EQ(painted[0].param, 4);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(painted[1 + i].geometry, bars[i].geometry) << i;
    EXPECT_EQ(painted[1 + i].color, bars[i].color) << i;
  }
  const auto& overlay = painted[1 + bars.size()];
  // The content starts at 20, so the left edge is 20 + 0.25 x 200 = 70. The placeholder gets a
  // translucent overlay instead of the wave drawn again in the selection colour.
  EXPECT_EQ(overlay.geometry, (std::array<float, 4>{70, 0, 50, 64})) << "from the content's left edge";
  EXPECT_EQ(overlay.color, Packed(WithAlpha(ThemeColorNumber(464), 0.22f)));
  for (std::size_t i = painted.size() - 2; i < painted.size(); ++i) EXPECT_EQ(painted[i].color, Packed(464)) << i;
}

TEST_F(WaveformViewTest, TheSpectrogramIsCachedByRevisionAndLabelledInsideItsRange) {
  WaveformView view;
  view.SetShowSpectrogram(true);
  view.Arrange({0, 0, 200, 64});
  view.OnPaint(renderer_);
  EXPECT_EQ(DrawnTexts(), (std::vector<std::wstring>{L"No sound loaded"}));

  view.SetSpectrogramSamples(WaveformSine(512, 440, 48000), 1, 48000);
  // Builds are counted from here, as the renderer belongs to the fixture and may have built
  // before.
  const std::uint64_t builds = renderer_.SpectrogramBuilds();
  recorder_.ClearForReuse();
  view.OnPaint(renderer_);
  EXPECT_EQ(renderer_.SpectrogramBuilds(), builds + 1);
  view.OnPaint(renderer_);
  EXPECT_EQ(renderer_.SpectrogramBuilds(), builds + 1) << "an unchanged revision reuses the image";
  view.SetSpectrogramSamples(WaveformSine(512, 880, 48000), 1, 48000);
  view.OnPaint(renderer_);
  EXPECT_EQ(renderer_.SpectrogramBuilds(), builds + 2);

  // Only 1 kHz lies strictly inside 100..10000 Hz, half way up.
  recorder_.ClearForReuse();
  // The range is set after the samples, because SetSpectrogramSamples sets it from the rate. On
  // the logarithmic axis 1000 is as far from 100 as from 10000, so its line is at half of 64; the
  // lines that fall on the two ends are left out.
  view.MinimumFrequency = 100;
  view.MaximumFrequency = 10000;
  view.OnPaint(renderer_);
  EXPECT_EQ(DrawnTexts(), (std::vector<std::wstring>{L"1 kHz"}));
  for (const auto& r : recorder_.Records()) {
    // The playhead is a line too and is told apart by its colour; what is left must be the
    // gridline.
    if (r.kind == render::PrimitiveKind::Line && r.color != Packed(640)) {
      EXPECT_EQ(r.geometry, (std::array<float, 4>{0, 32, 200, 32}));
    }
    if (r.kind == render::PrimitiveKind::Text) {
      EXPECT_EQ(r.color, Packed(320));
      EXPECT_NEAR(r.geometry[1] + r.geometry[3] / 2, 32, 0.5f) << "the label is centred on its line";
    }
  }
}

TEST_F(WaveformViewTest, SpectrogramGridlinesFollowTheFrequencyRange) {
  struct Case {
    float min_f, max_f;
    std::vector<float> ys;  // of the lines, from the lowest frequency up
  };
  // A line for f is at 64 x (1 - log(f / min) / log(max / min)). For 20 to 20000 Hz, 100 Hz gives
  // 64 x (1 - 0.699 / 3) = 49.089, followed by 1 and 10 kHz. From 200 Hz up, 100 Hz is outside and
  // two lines remain.
  const Case cases[] = {{20, 20000, {49.089f, 27.755f, 6.422f}},
                        {200, 20000, {41.633f, 9.633f}},
                        {23.4375f, 24000, {50.604f, 29.344f, 8.083f}}};
  Color grid = ThemeColorNumber(352);
  // The gridlines are faint, and this exact alpha is part of the colour by which they are picked
  // out from the other lines below.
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
    std::vector<float> ys;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Line && r.color == Packed(grid)) ys.push_back(r.geometry[1]);
    // The counts must agree before the lines are compared by index.
    ASSERT_EQ(ys.size(), c.ys.size()) << c.min_f;
    for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], c.ys[i], 1e-2) << c.min_f << " " << i;
  }
}

}  // namespace
}  // namespace vx::ui
