// The audio meter's level arithmetic, ballistics, accessible text, measuring
// and painting.
#include "toolkit/controls/audio_meter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Turns linear amplitudes into decibel bars with falling levels, held peaks and latched clip
// marks. For a channel that stays, SetLevels can only raise the level; the fall happens in
// Advance, which runs StepMeterChannel on each channel, so the bars drop only while it is called
// with elapsed seconds. Four parallel vectors hold the channel state and are indexed together,
// which is why Resize changes them all. Methods that alter levels, range or clip flags finish in
// Changed, which rebuilds the accessible name and asks for a repaint. LevelFraction gives levels,
// peaks and scale marks one common scale in OnPaint.
constexpr std::int32_t kMinRange = 24;
constexpr std::int32_t kMaxRange = 120;
constexpr float kScaleMarks[] = {-6, -12, -24, -48};
// Fractions of the bar where the caution and danger zones start.
constexpr float kCautionStart = 0.75f;
// Being fractions of the bar, the zones shift in decibels with the range: danger starts at -6 dB
// for a range of 60 but at -2.4 dB for a range of 24.
constexpr float kDangerStart = 0.9f;

}  // namespace

float AmplitudeToDecibels(float amplitude, std::int32_t range) {
  const float floor = -static_cast<float>(range);
  // Zero and negative values have no finite logarithm, and NaN would pass through the clamp, so
  // they are caught first. Infinity also yields the floor, not 0 dB.
  if (!std::isfinite(amplitude) || amplitude <= 0) return floor;
  const float d = 20 * std::log10(amplitude);
  return std::clamp(d, floor, 0.0f);
}

// The drop is subtracted in decibels and the result converted back, so equal drops scale the
// amplitude by equal factors: 0.5 is about -6 dB, and a drop of 6 leaves about 0.25.
float DecayAmplitude(float amplitude, float drop, std::int32_t range) {
  if (!std::isfinite(amplitude) || amplitude <= 0) return 0;
  const float floor = -static_cast<float>(range);
  const float d = AmplitudeToDecibels(amplitude, range);
  // Without this exit a channel would stay at the small floor amplitude for good and never return
  // to exact zero.
  if (d <= floor) return 0;
  return std::pow(10.0f, std::max(d - drop, floor) / 20);
}

bool StepMeterChannel(MeterChannel& channel, double dt, const MeterRates& rates, std::int32_t range) {
  if (!std::isfinite(dt) || dt <= 0) return false;
  const float level = DecayAmplitude(channel.level, static_cast<float>(rates.level_db_per_second * dt), range);
  float peak = channel.peak;
  double rest = dt;
  // A step may straddle the end of the hold. With dt 1 and hold 0.25, the remaining 0.75 seconds
  // lower the peak by 9 dB at the default rate, while the level falls for the whole second.
  if (channel.hold > 0) {
    const double used = std::min(dt, channel.hold);
    channel.hold -= used;
    rest = dt - used;
  }
  if (rest > 0) peak = DecayAmplitude(peak, static_cast<float>(rates.peak_db_per_second * rest), range);
  // A peak that falls faster or sooner than the level would otherwise end up below it.
  peak = std::max(level, peak);
  // A step that only uses up hold time reports no change, so the caller must store the channel
  // back whatever the result.
  const bool changed = level != channel.level || peak != channel.peak;
  channel.level = level;
  channel.peak = peak;
  return changed;
}

AudioMeter::AudioMeter() {
  SetClipsChildren(true);
  UpdateAccessibleText();
  Invalidate(kDirtyPaint);
}

AudioMeter::~AudioMeter() = default;

// New entries start at zero and surplus ones are dropped with their clip flags; channels that
// remain keep their state.
void AudioMeter::Resize(std::size_t count) {
  Levels.resize(count, 0.0f);
  Peaks.resize(count, 0.0f);
  Holds.resize(count, 0.0);
  Clipped.resize(count, 0);
}

void AudioMeter::Changed() {
  UpdateAccessibleText();
  Invalidate(kDirtyPaint);
}

void AudioMeter::SetLevels(const float* values, std::size_t count) {
  // A null pointer counts as no values, which removes the channels and never reads through it.
  if (values == nullptr) count = 0;
  const std::size_t n = std::min(count, kMaxChannels);
  Resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float v = std::isfinite(values[i]) ? std::clamp(values[i], 0.0f, 1.0f) : 0.0f;
    Levels[i] = std::max(Levels[i], v);
    // An equal value also renews the hold, so a steady signal at the peak keeps it from falling.
    if (v >= Peaks[i]) {
      Peaks[i] = v;
      Holds[i] = kPeakHoldSeconds;
    }
    if (v >= 1.0f) Clipped[i] = 1;
  }
  Changed();
}

void AudioMeter::SetChannelCount(std::uint64_t count) {
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxChannels));
  const auto zero = [](auto v) { return v == 0; };
  // Clip flags are not part of this test, because latched flags survive the call either way.
  // Returning early spares a rename and a repaint when nothing would change.
  if (Levels.size() == n && Peaks.size() == n && Holds.size() == n && std::all_of(Levels.begin(), Levels.end(), zero) &&
      std::all_of(Peaks.begin(), Peaks.end(), zero) && std::all_of(Holds.begin(), Holds.end(), zero)) {
    return;
  }
  Levels.assign(n, 0.0f);
  Peaks.assign(n, 0.0f);
  Holds.assign(n, 0.0);
  // Resized, not assigned, so that flags of the remaining channels stay latched.
  Clipped.resize(n, 0);
  Changed();
}

void AudioMeter::ClearLevels() {
  Resize(0);
  Changed();
}

void AudioMeter::SetRangeDb(std::int32_t range) {
  const std::int32_t r = std::clamp(range, kMinRange, kMaxRange);
  if (r == Range) return;
  Range = r;
  Changed();
}

void AudioMeter::SetAccessibleLabel(std::wstring label, bool localised) {
  const bool given = !label.empty();
  if (!given) label = L"Audio levels";
  // The localised flag is dropped for the default label, which is English text supplied here.
  const bool flag = given && localised;
  if (label == Label && flag == LabelLocalised) return;
  Label = std::move(label);
  LabelLocalised = flag;
  UpdateAccessibleText();
}

void AudioMeter::UpdateAccessibleText() {
  const std::wstring levels = AccessibleLevelText();
  if (LabelLocalised) {
    // The label is already in the user's language, so only the level part is translated and the
    // joined name is passed on as literal.
    SetAccessibleName(Label + L": " + Translate(levels), /*literal=*/true);
  } else {
    SetAccessibleName(Label + L": " + levels, /*literal=*/false);
  }
}

void AudioMeter::Advance(double dt) {
  if (!std::isfinite(dt) || dt <= 0) return;
  Holds.resize(Levels.size(), 0.0);
  bool changed = false;
  for (std::size_t i = 0; i < Levels.size(); ++i) {
    MeterChannel channel{Levels[i], Peaks[i], Holds[i]};
    changed |= StepMeterChannel(channel, dt, MeterRates{}, Range);
    // Written back even when the step reports no change, or the hold would never run out.
    Levels[i] = channel.level;
    Peaks[i] = channel.peak;
    Holds[i] = channel.hold;
  }
  if (changed) Changed();
}

void AudioMeter::ResetClip() {
  bool any = false;
  for (std::uint8_t& flag : Clipped) {
    any |= flag != 0;
    flag = 0;
  }
  if (any) Changed();
}

bool AudioMeter::IsClipping() const {
  return std::any_of(Clipped.begin(), Clipped.end(), [](std::uint8_t f) { return f != 0; });
}

bool AudioMeter::IsChannelClipped(std::size_t index) const { return index < Clipped.size() && Clipped[index] != 0; }

float AudioMeter::LevelFraction(float amplitude) const {
  const float range = static_cast<float>(Range);
  // At a range of 60, amplitude 0.1 is -20 dB and lands at 40/60, about 0.67. Silence gives 0 and
  // full scale gives 1.
  return (AmplitudeToDecibels(amplitude, Range) + range) / range;
}

std::wstring AudioMeter::AccessibleLevelText() const {
  if (Levels.empty()) return L"No signal";
  std::wstring text;
  for (std::size_t i = 0; i < Levels.size(); ++i) {
    if (i > 0) text += L", ";
    // Only a meter with exactly two channels uses the side names; others are numbered from 1. A
    // silent channel reads as the negative range, such as -60 dB.
    if (Levels.size() == 2) {
      text += i == 0 ? L"Left " : L"Right ";
    } else {
      text += L"Channel " + std::to_wstring(i + 1) + L" ";
    }
    text += std::to_wstring(std::lround(AmplitudeToDecibels(Levels[i], Range)));
    text += L" dB";
    if (IsChannelClipped(i)) text += L" clipped";
  }
  return text;
}

Size AudioMeter::OnMeasure(const SizeConstraints& constraints) {
  const Size explicit_size = ExplicitSize();
  const float s = UiScale();
  const bool vertical = Direction == 1;
  const float along_explicit = vertical ? explicit_size.height : explicit_size.width;
  const float across_explicit = vertical ? explicit_size.width : explicit_size.height;
  // An explicit size that is zero or negative counts as unset. The default thickness follows the
  // UI scale, while the default length of 96 does not.
  const float along = along_explicit > 0 ? along_explicit : 96.0f;
  const float across = across_explicit > 0 ? across_explicit : 18.0f * s;
  return constraints.Clamp(vertical ? Size{across, along} : Size{along, across});
}

void AudioMeter::OnPaint(Renderer& renderer) {
  const Rect r = ContentBounds();
  const float s = UiScale();
  const bool vertical = Direction == 1;
  const std::size_t channels = Levels.size();
  // At least one bar is laid out, so a meter without channels still shows an empty track.
  const std::size_t n = std::max<std::size_t>(1, channels);
  const float gap = 2 * s;
  const float extent = vertical ? r.width : r.height;
  // The gaps come off before the division: two channels in a height of 18 at scale 1 get 8 each.
  // The lower limit keeps the thickness positive in a tiny area.
  const float thickness = std::max(1.0f, (extent - static_cast<float>(n - 1) * gap) / static_cast<float>(n));
  const Color track =
      ThemeColorNumber(IsEffectivelyEnabled() ? theme_number::kBorderSubtle : theme_number::kBorderFaint);
  const Color scale_colour = ThemeColorNumber(theme_number::kBorder);
  const Color peak_colour = ThemeColorNumber(theme_number::kText);
  const Color danger = ThemeColorNumber(theme_number::kError);
  const struct {
    float from, length_limit;
    int colour;
  } zones[] = {{0, kCautionStart, theme_number::kSuccess},
               {kCautionStart, kDangerStart - kCautionStart, theme_number::kWarning},
               {kDangerStart, 1 - kDangerStart, theme_number::kError}};

  for (std::size_t i = 0; i < n; ++i) {
    const float offset = static_cast<float>(i) * (thickness + gap);
    const Rect bar = vertical ? Rect{r.x + offset, r.y, thickness, r.height}
                              : Rect{r.x, r.y + offset, r.width, thickness};
    const float length = vertical ? bar.height : bar.width;
    // A span [from, from + len) of the bar measured from its start (bottom
    // when vertical, left when horizontal).
    const auto span = [&](float from, float len) {
      return vertical ? Rect{bar.x, bar.y + bar.height - (from + len) * length, bar.width, len * length}
                      : Rect{bar.x + from * length, bar.y, len * length, bar.height};
    };
    const auto line_at = [&](float p, const Color& colour) {
      if (vertical) {
        const float y = bar.y + bar.height - p * length;
        renderer.DrawLine({bar.x, y}, {bar.x + bar.width, y}, colour, 1);
      } else {
        const float x = bar.x + p * length;
        renderer.DrawLine({x, bar.y}, {x, bar.y + bar.height}, colour, 1);
      }
    };

    renderer.FillRoundedRect(bar, std::min(thickness / 2, 2 * s), track);
    if (ShowScale) {
      for (const float mark : kScaleMarks) {
        // A mark on or below the floor is left out: a range of 24 draws only -6 and -12.
        if (!(mark > -static_cast<float>(Range))) continue;
        const float p = LevelFraction(std::pow(10.0f, mark / 20));
        if (vertical) {
          const float y = bar.y + bar.height - p * length;
          const float tick = std::min(0.4f * bar.width, 4 * s);
          renderer.DrawLine({bar.x, y}, {bar.x + tick, y}, scale_colour, 1);
          renderer.DrawLine({bar.x + bar.width, y}, {bar.x + bar.width - tick, y}, scale_colour, 1);
        } else {
          line_at(p, scale_colour);
        }
      }
    }
    const float v = i < channels ? LevelFraction(Levels[i]) : 0.0f;
    for (const auto& zone : zones) {
      // Each zone paints just its own share of the level. A fraction of 0.85 fills 0.75 in the
      // success colour and 0.10 in the warning colour, and leaves the error zone empty.
      const float len = std::clamp(v - zone.from, 0.0f, zone.length_limit);
      if (len > 0) renderer.FillRect(span(zone.from, len), ThemeColorNumber(zone.colour));
    }
    // Drawn after the zones so that the fill does not cover the peak line.
    if (i < channels && Peaks[i] > 0) line_at(LevelFraction(Peaks[i]), peak_colour);
    if (IsChannelClipped(i)) {
      // The clip block sits at the loud end of the bar, as long as the bar is thick but at least
      // 2, and never longer than the bar itself.
      const float block = std::min(std::max(thickness, 2.0f), length);
      renderer.FillRect(vertical ? Rect{bar.x, bar.y, bar.width, block}
                                 : Rect{bar.x + bar.width - block, bar.y, block, bar.height},
                        danger);
    }
  }
}

}  // namespace vx::ui
