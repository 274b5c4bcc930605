// The audio meter: up to eight channel levels in decibels with held peaks and
// latched clip marks. Levels come in through SetLevels, rise at once and fall
// only through Advance, which the owner calls with the elapsed seconds; the
// meter keeps an accessible text that reads the levels out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/element/element.h"

namespace vx::ui {

// 20 log10(amplitude) clamped to -range..0; -range for zero, negative or
// non-finite amplitudes.
float AmplitudeToDecibels(float amplitude, std::int32_t range);
// The amplitude lowered by `drop` dB: 0 for an amplitude that is not finite
// and positive or that already sits at the floor (-range dB); otherwise the
// amplitude of max(dB - drop, -range). A falling amplitude therefore rests on
// the floor value for one step and is 0 after the next.
float DecayAmplitude(float amplitude, float drop, std::int32_t range);

// One channel of a meter and the rates at which it falls.
struct MeterChannel {
  float level = 0;
  float peak = 0;
  double hold = 0;  // seconds the peak still holds
};
struct MeterRates {
  float level_db_per_second = 36;
  float peak_db_per_second = 12;
};
// One ballistics step of `dt` seconds: the level falls at its rate; the hold
// runs down first and the rest of the step lowers the peak at its rate; the
// peak never ends below the level. True when level or peak changed; false,
// changing nothing, for a dt that is not finite and positive.
bool StepMeterChannel(MeterChannel& channel, double dt, const MeterRates& rates, std::int32_t range);

class AudioMeter : public Element {
 public:
  static constexpr std::size_t kMaxChannels = 8;
  static constexpr double kPeakHoldSeconds = 1.5;

  // Clips its children and names itself from the (empty) levels.
  AudioMeter();
  ~AudioMeter() override;

  // Keeps the first eight values, one channel each (new channels start
  // silent). Each value is clamped to 0..1 (non-finite: 0), raises the level,
  // becomes the peak with a fresh hold when at least the peak, and latches
  // the clip flag when at least 1.
  void SetLevels(const float* values, std::size_t count);
  void SetLevels(const std::vector<float>& values) { SetLevels(values.data(), values.size()); }
  // At most eight channels. Nothing when the meter already has that many
  // silent channels; otherwise levels, peaks and holds become zeros and the
  // clip flags keep their latched state.
  void SetChannelCount(std::uint64_t count);
  // No channels at all.
  void ClearLevels();
  void Clear() { ClearLevels(); }
  // The decibel span shown, clamped to 24..120.
  void SetRangeDb(std::int32_t range);
  void SetRange(std::int32_t range) { SetRangeDb(range); }
  // The first part of the accessible name ("Audio levels" when empty);
  // `localised` (kept only with a label given) says it is already in the
  // user's language.
  void SetAccessibleLabel(std::wstring label, bool localised);
  void SetLabel(std::wstring label, bool literal) { SetAccessibleLabel(std::move(label), literal); }
  // The accessible name: label, ": " and the level text.
  void UpdateAccessibleText();

  // One ballistics step for every channel (36 dB/s fall, peaks held 1.5 s
  // then falling 12 dB/s); renames and repaints when anything moved.
  void Advance(double dt);
  // Clears the latched clip flags.
  void ResetClip();
  bool IsClipping() const;
  bool IsChannelClipped(std::size_t index) const;
  // Position 0..1 of an amplitude on this meter's scale.
  float LevelFraction(float amplitude) const;
  // "No signal", or per channel "Left -6 dB", "Channel 3 -60 dB clipped"...
  // joined by ", ".
  std::wstring AccessibleLevelText() const;
  std::size_t ChannelCount() const { return Levels.size(); }

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  std::wstring Label = L"Audio levels";
  bool LabelLocalised = false;
  // The four channel vectors always have the same length.
  std::vector<float> Levels;
  std::vector<float> Peaks;
  std::vector<double> Holds;
  std::vector<std::uint8_t> Clipped;
  bool ShowScale = false;
  // 0: horizontal bars stacked from the top; 1: vertical bars side by side.
  std::int32_t Direction = 0;
  std::int32_t Range = 60;

 private:
  void Resize(std::size_t count);
  void Changed();
};

}  // namespace vx::ui
