// Time values, frame rates and timecodes: conversions, splitting, the timecode
// and duration writers and the timecode reader.
#include "toolkit/foundation/format/timecode.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "toolkit/foundation/format/checked_math.h"
#include "toolkit/foundation/format/text_units.h"

namespace vx::ui {
namespace {

using format_internal::AllDecimalDigits;
using format_internal::TrimSpaces;

// Converts between time values, frame counts, timecode fields and text, for frame rates held as
// fractions. FrameCountToTime is the shared step from frames to time, and the text readers reach
// it through CheckedFrameCountToTime, so a saturated result is refused. ParseTimecode picks the
// entry form and hands most forms to a reader of their own; each reader writes its result only on
// success. In the other direction SplitTimecode makes the fields that FormatTimecode and
// FormatTimecodeCompact write. Drop-frame numbering must agree on both sides: DroppedFrames serves
// the readers, while SplitTimecode does the inverse itself.
std::int32_t SaturateTo32(std::uint64_t v) {
  return v > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(v);
}

// The start time of frame `count`: count × denominator × units per second /
// numerator, exact and saturated. The rate is valid.
std::int64_t FrameCountToTime(std::int64_t count, FrameRate rate) {
  // Starting from the whole count avoids adding up rounded frame lengths: 30 frames at 30000/1001
  // last 30 × 1001 / 30000 = 1.001 seconds.
  return MulMulDivRound(count, rate.denominator, TimeUnitsPerSecond, rate.numerator);
}

// FrameCountToTime for the short entry forms, which refuse a saturated time.
std::optional<std::int64_t> CheckedFrameCountToTime(std::int64_t count, FrameRate rate) {
  const std::int64_t time = FrameCountToTime(count, rate);
  if (IsSaturated(time)) return std::nullopt;
  return time;
}

std::wstring Widen(const char* ascii, int length) {
  // The formats below write ASCII only; a negative length is a formatting
  // failure and leaves the text empty.
  return length > 0 ? std::wstring(ascii, ascii + length) : std::wstring();
}

// Frame numbers that drop-frame counting skips in the first `total_minutes`
// minutes: fps / 15 at the start of every minute but each tenth.
std::int64_t DroppedFrames(std::int64_t total_minutes, std::int64_t fps) {
  // The inner division counts the tenth minutes that skip nothing. At 30 frames per second, 60
  // minutes give (60 - 6) × 2 = 108.
  return (total_minutes - total_minutes / 10) * (fps / 15);
}

// relative = ("+" | "-") digit { digit }
bool ParseRelativeFrames(std::wstring_view text, FrameRate rate, std::int64_t base,
                         std::int64_t& out) {
  std::int64_t count = 0;
  // The sign is cut off unread, so the caller must pass a text that starts with one.
  if (!ParseDecimalCount(text.substr(1), count)) return false;
  const std::optional<std::int64_t> delta = CheckedFrameCountToTime(count, rate);
  if (!delta) return false;
  // A non-saturated value is above INT64_MIN, so its negation fits.
  const std::int64_t signed_delta = text.front() == L'-' ? -*delta : *delta;
  std::int64_t sum = 0;
  // Both operands may fit while their sum does not; a failure here leaves the caller's value
  // alone.
  if (__builtin_add_overflow(base, signed_delta, &sum)) return false;
  out = sum;
  return true;
}

// counted = digit { digit } ("." | ".." | "...")
bool ParseCountedUnits(std::wstring_view text, std::size_t dots, FrameRate rate,
                       std::int64_t& out) {
  if (dots > 3 || dots == text.size()) return false;
  std::int64_t n = 0;
  if (!ParseDecimalCount(text.substr(0, text.size() - dots), n)) return false;
  const std::int64_t fps = NominalFramesPerSecond(rate);
  if (fps < 1) return false;
  // One dot means seconds, two minutes, three hours: "2.." at 30 frames per second is 120 seconds,
  // or 3600 frames.
  const std::int64_t unit_seconds = dots == 1 ? 1 : dots == 2 ? 60 : 3600;
  // Dividing the limit first shows that the product fits before it is computed; the frame product
  // below is guarded in the same way.
  if (n > INT64_MAX / unit_seconds) return false;
  const std::int64_t seconds = unit_seconds * n;
  if (seconds > INT64_MAX / fps) return false;
  const std::optional<std::int64_t> time = CheckedFrameCountToTime(seconds * fps, rate);
  if (!time) return false;
  out = *time;
  return true;
}

// packed = digit { digit }      read as HH..HMMSSFF
bool ParsePackedDigits(std::wstring_view text, FrameRate rate, std::int64_t& out) {
  std::int64_t v = 0;
  if (!ParseDecimalCount(text, v)) return false;
  // Pairs of digits are taken from the right, so short entries fill the small fields first:
  // "10203" is 1 minute, 2 seconds and 3 frames.
  const std::int64_t frames = v % 100;
  const std::int64_t seconds = v / 100 % 100;
  const std::int64_t minutes = v / 10000 % 100;
  const std::int64_t hours = v / 1000000;
  const std::int64_t fps = NominalFramesPerSecond(rate);
  if (fps < 1) return false;
  const std::int64_t total_minutes = 60 * hours + minutes;
  const std::int64_t total_seconds = 60 * total_minutes + seconds;
  // The limit is rearranged so that neither the product nor the added frames can overflow on the
  // next line.
  if (total_seconds > (INT64_MAX - frames) / fps) return false;
  std::int64_t count = fps * total_seconds + frames;
  // Packed fields may exceed their usual range and then carry over, as 75 seconds do; such entries
  // are counted without the drop-frame correction. With fields in range at 30000/1001, "10000" is
  // 1800 - 2 = 1798 frames.
  if (IsDropFrameRate(rate) && minutes < 60 && seconds < 60 && frames < fps) {
    count -= DroppedFrames(total_minutes, fps);
    if (count < 0) return false;
  }
  const std::optional<std::int64_t> time = CheckedFrameCountToTime(count, rate);
  if (!time) return false;
  out = *time;
  return true;
}

}  // namespace

bool IsValidFrameRate(FrameRate rate) { return rate.numerator != 0 && rate.denominator != 0; }

std::int64_t NominalFramesPerSecond(FrameRate rate) {
  if (!IsValidFrameRate(rate)) return 0;
  // Rounds a positive rate up to whole frames: 30000/1001 gives 31000 / 1001 = 30. The wider type
  // keeps the sum from overflowing.
  const __int128 fps =
      (static_cast<__int128>(rate.numerator) - 1 + rate.denominator) / rate.denominator;
  return static_cast<std::int64_t>(std::clamp<__int128>(fps, INT64_MIN, INT64_MAX));
}

bool IsDropFrameRate(FrameRate rate) {
  if (!IsValidFrameRate(rate)) return false;
  // Two negative parts make a positive rate and go on; mixed signs make a negative rate, which has
  // no drop-frame form.
  if ((rate.numerator < 0) != (rate.denominator < 0)) return false;
  const std::uint64_t num = UnsignedMagnitude(rate.numerator);
  const std::uint64_t den = UnsignedMagnitude(rate.denominator);
  // Reducing the fraction lets equal rates match however they are written: 60000/2002 becomes
  // 30000/1001.
  const std::uint64_t g = std::gcd(num, den);
  return den / g == 1001 && (num / g == 30000 || num / g == 60000);
}

std::int64_t FrameDuration(FrameRate rate) {
  if (!IsValidFrameRate(rate)) return 0;
  return FrameCountToTime(1, rate);
}

std::optional<std::int64_t> FramesToTime(FrameRate rate, std::int64_t frames) {
  // An invalid rate gives time 0, so an empty result always means that the time was out of range.
  if (!IsValidFrameRate(rate)) return 0;
  return CheckedFrameCountToTime(frames, rate);
}

std::int64_t TimeToFrameIndex(std::int64_t time, FrameRate rate) {
  const std::int64_t tpf = FrameDuration(rate);
  // Covers an invalid rate, a negative one and one so high that a frame rounds to 0 units, which
  // would otherwise be a division by zero.
  if (tpf < 1) return 0;
  return FloorDiv(time, tpf);
}

std::int64_t SnapTimeToFrame(std::int64_t time, FrameRate rate) {
  const std::int64_t tpf = FrameDuration(rate);
  if (tpf < 1) return time;
  const std::int64_t k = FloorDiv(time, tpf);
  // Both neighbours are computed from their frame numbers and not from k × tpf, so the rounding of
  // one frame's length does not build up.
  const std::int64_t lower = FrameCountToTime(k, rate);
  // k + 1 would overflow here.
  if (k == INT64_MAX) return lower;
  const std::int64_t upper = FrameCountToTime(k + 1, rate);
  // Doubling the offset avoids halving an odd frame length, and the wider type holds the doubled
  // value. A time exactly halfway goes to the upper frame.
  const __int128 twice_offset = 2 * (static_cast<__int128>(time) - lower);
  return twice_offset < tpf ? lower : upper;
}

std::int64_t TimeToSampleCount(std::int64_t time, std::int32_t sample_rate) {
  if (sample_rate < 1) return 0;
  return MulDivRound(time, sample_rate, TimeUnitsPerSecond);
}

TimecodeFields SplitTimecode(std::int64_t time, FrameRate rate) {
  TimecodeFields fields;
  if (!IsValidFrameRate(rate)) return fields;
  fields.drop_frame = IsDropFrameRate(rate);
  fields.negative = time < 0;
  const std::int64_t tpf = FrameDuration(rate);
  // Frames are counted on the magnitude, so a negative time gets the same fields as its positive
  // counterpart and only the flag differs.
  const std::uint64_t n = tpf < 1 ? 0 : UnsignedMagnitude(time) / static_cast<std::uint64_t>(tpf);
  const std::int64_t signed_fps = NominalFramesPerSecond(rate);
  if (signed_fps < 1) return fields;
  const auto fps = static_cast<std::uint64_t>(signed_fps);

  std::uint64_t total_seconds = 0;
  std::uint64_t frames = 0;
  if (!fields.drop_frame) {
    total_seconds = n / fps;
    frames = n % fps;
  } else {
    // At 30 frames per second a shortened minute has 1798 frames and ten minutes have 17982,
    // because the first minute of each block keeps all 1800.
    const std::uint64_t dropped = fps / 15;
    const std::uint64_t short_minute = 60 * fps - dropped;
    const std::uint64_t ten_minutes = 10 * short_minute + dropped;
    const std::uint64_t block = n / ten_minutes;
    const std::uint64_t rest = n % ten_minutes;
    // Taking off the dropped count first allows for the longer first minute: frame 1799 gives
    // minute 0 and frame 1800 gives minute 1. The guard keeps the unsigned subtraction from
    // wrapping.
    const std::uint64_t minute = rest < dropped ? 0 : (rest - dropped) / short_minute;
    // This is the frame number inside the minute with the skipped numbers counted in. Frame 1800
    // gives 1800 - 1798 = 2, which is shown as 00:01:00;02.
    const std::uint64_t number = rest - minute * short_minute;
    total_seconds = (10 * block + minute) * 60 + number / fps;
    frames = number % fps;
  }
  const std::uint64_t hours = total_seconds / 3600;
  fields.hours = SaturateTo32(hours);
  // Uses the hours before saturation, so the minutes stay within 0 to 59 even when the hours field
  // is cut to its limit.
  fields.minutes = static_cast<std::int32_t>(total_seconds / 60 - 60 * hours);
  fields.seconds = static_cast<std::int32_t>(total_seconds % 60);
  fields.frames = SaturateTo32(frames);
  return fields;
}

std::wstring FormatTimecode(const TimecodeFields& fields) {
  char text[64];
  // The ";" carries meaning: ParseTimecodeFields applies the drop-frame correction only to text
  // that contains one.
  const int length = std::snprintf(text, sizeof text, "%s%02d:%02d:%02d%c%02d",
                                   fields.negative ? "-" : "", fields.hours, fields.minutes,
                                   fields.seconds, fields.drop_frame ? ';' : ':', fields.frames);
  return Widen(text, length);
}

std::wstring FormatTimecodeCompact(const TimecodeFields& fields) {
  if (fields.hours != 0) return FormatTimecode(fields);
  const char* sign = fields.negative ? "-" : "";
  const char separator = fields.drop_frame ? ';' : ':';
  char text[64];
  // Minutes are left out when zero, but seconds are always written: 5 seconds and 3 frames give
  // "05:03".
  const int length = fields.minutes != 0
                         ? std::snprintf(text, sizeof text, "%s%02d:%02d%c%02d", sign,
                                         fields.minutes, fields.seconds, separator, fields.frames)
                         : std::snprintf(text, sizeof text, "%s%02d%c%02d", sign, fields.seconds,
                                         separator, fields.frames);
  return Widen(text, length);
}

std::wstring FormatDuration(std::int64_t time) {
  const std::uint64_t magnitude = UnsignedMagnitude(time);
  const auto per_hour = static_cast<std::uint64_t>(TimeUnitsPerHour);
  const auto per_minute = static_cast<std::uint64_t>(TimeUnitsPerMinute);
  const auto per_second = static_cast<std::uint64_t>(TimeUnitsPerSecond);
  const unsigned long long hours = magnitude / per_hour;
  const unsigned long long minutes = magnitude / per_minute - 60 * hours;
  // Whole minutes are taken off the whole seconds, and a part of a second is cut: 3725.9 seconds
  // are 62 minutes and 5 seconds, written "1:02:05".
  const unsigned long long seconds = magnitude / per_second - 60 * (magnitude / per_minute);
  const char* sign = time < 0 ? "-" : "";
  char text[64];
  const int length =
      hours >= 1
          ? std::snprintf(text, sizeof text, "%s%llu:%02llu:%02llu", sign, hours, minutes, seconds)
          : std::snprintf(text, sizeof text, "%s%llu:%02llu", sign, minutes, seconds);
  return Widen(text, length);
}

bool ParseTimecode(std::wstring_view text, FrameRate rate, std::int64_t base, std::int64_t& out) {
  if (!IsValidFrameRate(rate)) return false;
  text = TrimSpaces(text);
  if (text.empty()) return false;
  const bool has_separator = text.find_first_of(L":;.") != std::wstring_view::npos;

  // A sign means an offset from the base only without separators: "-10" is ten frames before the
  // base, while "-0:10" is read below as a negative timecode.
  if ((text.front() == L'+' || text.front() == L'-') && text.size() >= 2 && !has_separator) {
    return ParseRelativeFrames(text, rate, base, out);
  }
  // A leading dot marks a plain frame number, so ".15" is frame 15 with no drop-frame correction.
  if (text.front() == L'.') {
    std::int64_t count = 0;
    if (!ParseDecimalCount(text.substr(1), count)) return false;
    const std::optional<std::int64_t> time = CheckedFrameCountToTime(count, rate);
    if (!time) return false;
    out = *time;
    return true;
  }
  const std::size_t last_non_dot = text.find_last_not_of(L'.');
  const std::size_t dots =
      last_non_dot == std::wstring_view::npos ? text.size() : text.size() - 1 - last_non_dot;
  // Must come before the separator test, because a trailing dot also counts as a separator.
  if (dots > 0) return ParseCountedUnits(text, dots, rate, out);
  if (!has_separator) return ParsePackedDigits(text, rate, out);
  return ParseTimecodeFields(text, rate, out);
}

bool ParseTimecodeFields(std::wstring_view text, FrameRate rate, std::int64_t& out) {
  if (!IsValidFrameRate(rate)) return false;
  text = TrimSpaces(text);
  if (text.empty()) return false;
  // At 30000/1001 "1:00:02" is 1802 frames, while "1:00;02" is 1802 - 2 = 1800.
  const bool drop_count = IsDropFrameRate(rate) && text.find(L';') != std::wstring_view::npos;
  const bool negative = text.front() == L'-' && text.size() > 1;
  if (negative) text.remove_prefix(1);

  // With fields this small the sums in seconds stay far inside 64 bits, so only the steps that use
  // the frame rate need overflow checks.
  constexpr std::int64_t kFieldLimit = 1000000;
  std::int64_t values[4] = {};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find_first_of(L":;.", start);
    const std::wstring_view field =
        text.substr(start, end == std::wstring_view::npos ? end : end - start);
    // A fifth field is refused before it could be written past the array.
    if (count == 4) return false;
    std::int64_t value = 0;
    if (!ParseDecimalCount(field, value) || value > kFieldLimit) return false;
    values[count++] = value;
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }

  const std::int64_t fps = NominalFramesPerSecond(rate);
  if (fps < 1) return false;
  // values[count - 1] is the frame count; the fields before it are seconds,
  // minutes and hours, right to left.
  const std::int64_t frames = values[count - 1];
  const std::int64_t seconds = count >= 2 ? values[count - 2] : 0;
  const std::int64_t minutes = count >= 3 ? values[count - 3] : 0;
  const std::int64_t hours = count >= 4 ? values[0] : 0;
  // A lone field is a plain frame count and may exceed one second; with more fields, each one
  // below the hours must be in range.
  if (count >= 2 && (frames >= fps || seconds > 59 || minutes > 59)) return false;

  const std::int64_t total_minutes = 60 * hours + minutes;
  const std::int64_t total_seconds = 60 * total_minutes + seconds;
  std::int64_t frame_count = 0;
  if (__builtin_mul_overflow(total_seconds, fps, &frame_count) ||
      __builtin_add_overflow(frame_count, frames, &frame_count)) {
    return false;
  }
  if (drop_count) frame_count -= DroppedFrames(total_minutes, fps);
  // Negated after the drop-frame correction, so a negative timecode is the exact mirror of the
  // positive one.
  if (negative) frame_count = -frame_count;
  const std::optional<std::int64_t> time = CheckedFrameCountToTime(frame_count, rate);
  if (!time) return false;
  out = *time;
  return true;
}

bool ParseDecimalCount(std::wstring_view text, std::int64_t& out) {
  // Refuses empty text and signs, so each unit in the loop is a digit from 0 to 9.
  if (!AllDecimalDigits(text)) return false;
  std::int64_t value = 0;
  for (const wchar_t unit : text) {
    // The sum is built in a local value, so an overflow leaves the caller's number unchanged.
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, static_cast<std::int64_t>(unit - L'0'), &value)) {
      return false;
    }
  }
  out = value;
  return true;
}

}  // namespace vx::ui
