// Time values, frame rates and timecodes.
//
// Time values are signed 64-bit counts of 1/254016000000 second (a unit that
// divides evenly by every common frame and sample rate). This header converts
// between times, frame counts at rational frame rates and audio sample counts,
// splits times into hours, minutes, seconds and frames (with drop-frame
// numbering at 29.97 and 59.94 frames per second), and writes and reads
// timecode and duration texts. All arithmetic is checked: a result that does
// not fit saturates or fails, as each function says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::ui {

inline constexpr std::int64_t TimeUnitsPerSecond = 254016000000;
inline constexpr std::int64_t TimeUnitsPerMinute = 60 * TimeUnitsPerSecond;
inline constexpr std::int64_t TimeUnitsPerHour = 60 * TimeUnitsPerMinute;

// Frames per second = numerator / denominator (30000 / 1001 for 29.97).
struct FrameRate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 0;
};

// A rate is valid when neither part is 0.
bool IsValidFrameRate(FrameRate rate);

// The nominal integer rate: numerator / denominator rounded up for positive
// rates (30 at 30000/1001), computed without overflow; 0 for an invalid rate.
std::int64_t NominalFramesPerSecond(FrameRate rate);

// True when the rate reduces (sign carried by the numerator) to exactly
// 30000/1001 or 60000/1001.
bool IsDropFrameRate(FrameRate rate);

// A time split for display. A zeroed record is 00:00:00:00.
struct TimecodeFields {
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  std::int32_t frames = 0;
  bool negative = false;
  bool drop_frame = false;
};

// The time of one frame, denominator × TimeUnitsPerSecond / numerator rounded
// (8475667200 at 30000/1001); 0 for an invalid rate, saturated when it does
// not fit.
std::int64_t FrameDuration(FrameRate rate);

// The start time of frame `frames`. An invalid rate gives 0; a time that
// saturates gives no value.
std::optional<std::int64_t> FramesToTime(FrameRate rate, std::int64_t frames);

// The index of the frame that contains the time (floor division by the frame
// duration); 0 when the rate is invalid or a frame lasts less than one unit.
std::int64_t TimeToFrameIndex(std::int64_t time, FrameRate rate);

// The nearest frame start; a time exactly half-way goes to the later frame.
// The time itself when the rate is invalid or a frame lasts less than one unit.
std::int64_t SnapTimeToFrame(std::int64_t time, FrameRate rate);

// |time| × sample_rate / TimeUnitsPerSecond rounded half up, with the sign of
// the time and saturated; 0 when the sample rate is below 1.
std::int64_t TimeToSampleCount(std::int64_t time, std::int32_t sample_rate);

// Splits a time by its magnitude into hours (not wrapped at 24), minutes,
// seconds and frames of the rate, with drop-frame numbering for drop-frame
// rates. An invalid rate gives a zeroed record; a rate below 1 frame per
// second sets only the two flags. Fields too large for 32 bits saturate.
TimecodeFields SplitTimecode(std::int64_t time, FrameRate rate);

// "-HH:MM:SS;FF" (";" for drop-frame, ":" otherwise; "-" only when negative).
std::wstring FormatTimecode(const TimecodeFields& fields);

// Like FormatTimecode, without the hours when they are 0 and without the
// minutes too when both are 0: "MM:SS:FF", "SS:FF".
std::wstring FormatTimecodeCompact(const TimecodeFields& fields);

// "H:MM:SS" when the magnitude reaches an hour, else "M:SS", fractions of a
// second dropped, with "-" before a negative time (so -0.5 s is "-0:00").
std::wstring FormatDuration(std::int64_t time);

// Reads typed timecode entry; on success writes `out`, on failure leaves it.
//   entry = "+" digits | "-" digits      frames relative to `base`
//         | "." digits                   absolute frame count
//         | digits ("." | ".." | "...")  whole seconds, minutes or hours,
//                                        counted in nominal frames
//         | digits                       packed HHMMSSFF
//         | fields                       see ParseTimecodeFields
// Surrounding whitespace is ignored. Any result that overflows or saturates
// fails.
bool ParseTimecode(std::wstring_view text, FrameRate rate, std::int64_t base, std::int64_t& out);

//   fields = ["-"] field { (":" | ";" | ".") field }   1 to 4 fields
//   field  = digit { digit }                           value at most 1000000
// One field is a frame count; more are [[[hours] minutes] seconds] frames,
// with frames below the nominal rate and seconds and minutes at most 59. A ";"
// anywhere selects drop-frame counting at drop-frame rates. On success writes
// `out`; a count or time that overflows fails and leaves it.
bool ParseTimecodeFields(std::wstring_view text, FrameRate rate, std::int64_t& out);

// A non-empty run of "0" to "9" whose value fits a signed 64-bit integer.
bool ParseDecimalCount(std::wstring_view text, std::int64_t& out);

}  // namespace vx::ui
