// Frame rates, frame/time conversion, timecode splitting, the timecode and
// duration writers and the timecode reader.
#include "toolkit/foundation/format/timecode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vx::ui::FrameRate;
using vx::ui::TimeUnitsPerSecond;

constexpr FrameRate kNtsc{30000, 1001};
constexpr FrameRate kNtsc60{60000, 1001};
constexpr FrameRate k30{30, 1};
constexpr FrameRate kInvalid{0, 1};
constexpr std::int64_t kNtscFrame = 8475667200;  // one frame at 30000/1001
constexpr std::int64_t k30Frame = TimeUnitsPerSecond / 30;

TEST(FrameRate, NominalRateDurationAndDropFrame) {
  struct Case {
    FrameRate rate;
    std::int64_t fps;
    std::int64_t frame_duration;
    bool drop_frame;
  };
  const Case cases[] = {
      {kNtsc, 30, kNtscFrame, true},
      {kNtsc60, 60, kNtscFrame / 2, true},
      {{60000, 2002}, 30, kNtscFrame, true},
      {{-30000, -1001}, 30, kNtscFrame, true},
      {{30000, -1001}, -28, -kNtscFrame, false},
      {k30, 30, k30Frame, false},
      {{24000, 1001}, 24, 10594584000, false},
      {{24, 1}, 24, TimeUnitsPerSecond / 24, false},
      {{1, 0}, 0, 0, false},
      {kInvalid, 0, 0, false},
      // Parts that would wrap a 64-bit intermediate product stay exact or saturate.
      {{INT64_MIN, -1}, INT64_MAX, 0, false},
      {{1, INT64_MAX}, 1, INT64_MAX, false},
      {{INT64_MAX, INT64_MAX / 2}, 3, TimeUnitsPerSecond / 2, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.rate.numerator) + "/" + std::to_string(t.rate.denominator));
    EXPECT_EQ(vx::ui::NominalFramesPerSecond(t.rate), t.fps);
    EXPECT_EQ(vx::ui::FrameDuration(t.rate), t.frame_duration);
    EXPECT_EQ(vx::ui::IsDropFrameRate(t.rate), t.drop_frame);
  }
}

TEST(FramesToTime, InvalidRateIsZeroAndSaturationFails) {
  EXPECT_EQ(vx::ui::FramesToTime(kInvalid, 12), std::optional<std::int64_t>(0));
  EXPECT_EQ(vx::ui::FramesToTime(k30, 30), std::optional<std::int64_t>(TimeUnitsPerSecond));
  EXPECT_EQ(vx::ui::FramesToTime(kNtsc, -1800), std::optional<std::int64_t>(-1800 * kNtscFrame));
  EXPECT_EQ(vx::ui::FramesToTime(kNtsc, INT64_MAX), std::nullopt);
  EXPECT_EQ(vx::ui::FramesToTime(kNtsc, INT64_MIN), std::nullopt);
}

TEST(TimeToFrame, IndexAndSnap) {
  struct Case {
    std::int64_t time;
    FrameRate rate;
    std::int64_t index;
    std::int64_t snapped;
  };
  const std::int64_t half = k30Frame / 2;
  const Case cases[] = {
      {0, k30, 0, 0},
      {-1, k30, -1, 0},
      {half - 1, k30, 0, 0},
      {half, k30, 0, k30Frame},  // half-way goes to the later frame
      {-half, k30, -1, 0},
      {-half - 1, k30, -1, -k30Frame},
      {3 * k30Frame + 1, k30, 3, 3 * k30Frame},
      {1800 * kNtscFrame + 7, kNtsc, 1800, 1800 * kNtscFrame},
      {12345, kInvalid, 0, 12345},
      {12345, {30000, -1001}, 0, 12345},       // a negative frame duration
      {INT64_MAX, {TimeUnitsPerSecond, 1}, INT64_MAX, INT64_MAX},  // one unit a frame
      {INT64_MIN, {TimeUnitsPerSecond, 1}, INT64_MIN, INT64_MIN},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.time);
    EXPECT_EQ(vx::ui::TimeToFrameIndex(t.time, t.rate), t.index);
    EXPECT_EQ(vx::ui::SnapTimeToFrame(t.time, t.rate), t.snapped);
  }
}

TEST(TimeToSampleCount, RoundsHalfUpWithTheSignOfTheTime) {
  struct Case {
    std::int64_t time;
    std::int32_t rate;
    std::int64_t samples;
  };
  const std::int64_t half_sample = TimeUnitsPerSecond / 96000;
  const Case cases[] = {
      {TimeUnitsPerSecond, 48000, 48000}, {-TimeUnitsPerSecond, 48000, -48000},
      {half_sample, 48000, 1},            {-half_sample, 48000, -1},
      {half_sample - 1, 48000, 0},        {TimeUnitsPerSecond, 0, 0},
      {TimeUnitsPerSecond, -44100, 0},    {INT64_MIN, INT32_MAX, -77975563032811761},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(vx::ui::TimeToSampleCount(t.time, t.rate), t.samples) << t.time << " @ " << t.rate;
  }
}

TEST(Timecode, DropFrameSplitFormatAndParseBack) {
  struct Case {
    std::int64_t frame;
    FrameRate rate;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, kNtsc, L"00:00:00;00"},      {1, kNtsc, L"00:00:00;01"},
      {2, kNtsc, L"00:00:00;02"},      {1799, kNtsc, L"00:00:59;29"},
      {1800, kNtsc, L"00:01:00;02"},   {17982, kNtsc, L"00:10:00;00"},
      {17983, kNtsc, L"00:10:00;01"},  {19781, kNtsc, L"00:10:59;29"},
      {19782, kNtsc, L"00:11:00;02"},  {107892, kNtsc, L"01:00:00;00"},
      {3599, kNtsc60, L"00:00:59;59"}, {3600, kNtsc60, L"00:01:00;04"},
      {35964, kNtsc60, L"00:10:00;00"}, {1799, k30, L"00:00:59:29"},
      {1800, k30, L"00:01:00:00"},     {108000, k30, L"01:00:00:00"},
  };
  for (const Case& t : cases) {
    const std::int64_t time = t.frame * vx::ui::FrameDuration(t.rate);
    SCOPED_TRACE(t.frame);
    EXPECT_EQ(vx::ui::FormatTimecode(vx::ui::SplitTimecode(time, t.rate)), t.text);
    // Half a frame later still shows the same frame.
    EXPECT_EQ(vx::ui::FormatTimecode(
                  vx::ui::SplitTimecode(time + vx::ui::FrameDuration(t.rate) / 2, t.rate)),
              t.text);
    std::int64_t parsed = -1;
    ASSERT_TRUE(vx::ui::ParseTimecodeFields(t.text, t.rate, parsed));
    EXPECT_EQ(parsed, time);
  }
}

TEST(Timecode, SplitFlagsAndLimits) {
  const vx::ui::TimecodeFields negative = vx::ui::SplitTimecode(-61 * TimeUnitsPerSecond, k30);
  EXPECT_TRUE(negative.negative);
  EXPECT_EQ(vx::ui::FormatTimecode(negative), L"-00:01:01:00");
  // A tiny negative time shows frame 0 with the sign.
  EXPECT_EQ(vx::ui::FormatTimecode(vx::ui::SplitTimecode(-1, k30)), L"-00:00:00:00");
  EXPECT_EQ(vx::ui::FormatTimecode(vx::ui::SplitTimecode(INT64_MIN, k30)), L"-10086:10:01:02");
  // An invalid rate gives a zeroed record; a rate below one frame per second
  // sets only the flags.
  const vx::ui::TimecodeFields invalid = vx::ui::SplitTimecode(-5 * TimeUnitsPerSecond, kInvalid);
  EXPECT_FALSE(invalid.negative);
  EXPECT_EQ(vx::ui::FormatTimecode(invalid), L"00:00:00:00");
  const vx::ui::TimecodeFields slow =
      vx::ui::SplitTimecode(-5 * TimeUnitsPerSecond, FrameRate{-30000, 1001});
  EXPECT_TRUE(slow.negative);
  EXPECT_EQ(slow.seconds, 0);
  // A nominal rate of 0, and a frame too short to count in time units: no
  // frame index, nothing divided by it.
  const vx::ui::TimecodeFields none = vx::ui::SplitTimecode(-5 * TimeUnitsPerSecond, FrameRate{-1, 2});
  EXPECT_TRUE(none.negative);
  EXPECT_EQ(vx::ui::FormatTimecode(none), L"-00:00:00:00");
  EXPECT_EQ(vx::ui::FormatTimecode(vx::ui::SplitTimecode(5 * TimeUnitsPerSecond, FrameRate{1000000000000, 1})),
            L"00:00:00:00");
  // At more than 2^31 frames per second the frame field saturates.
  const vx::ui::TimecodeFields fast =
      vx::ui::SplitTimecode(TimeUnitsPerSecond - 1, FrameRate{TimeUnitsPerSecond, 1});
  EXPECT_EQ(fast.seconds, 0);
  EXPECT_EQ(fast.frames, INT32_MAX);
}

TEST(Timecode, FullAndCompactTexts) {
  struct Case {
    vx::ui::TimecodeFields fields;
    const wchar_t* full;
    const wchar_t* compact;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, true, true}, L"-01:02:03;04", L"-01:02:03;04"},
      {{0, 0, 5, 12, false, false}, L"00:00:05:12", L"05:12"},
      {{0, 3, 5, 12, false, false}, L"00:03:05:12", L"03:05:12"},
      {{0, 3, 5, 12, true, true}, L"-00:03:05;12", L"-03:05;12"},
      {{0, 0, 0, 0, true, false}, L"-00:00:00:00", L"-00:00"},
      {{123, 0, 0, 0, false, false}, L"123:00:00:00", L"123:00:00:00"},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(vx::ui::FormatTimecode(t.fields), t.full);
    EXPECT_EQ(vx::ui::FormatTimecodeCompact(t.fields), t.compact);
  }
}

TEST(FormatDuration, Table) {
  struct Case {
    std::int64_t time;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, L"0:00"},
      {3723 * TimeUnitsPerSecond, L"1:02:03"},
      {59 * TimeUnitsPerSecond + 9 * TimeUnitsPerSecond / 10, L"0:59"},
      {-TimeUnitsPerSecond / 2, L"-0:00"},
      {-3600 * TimeUnitsPerSecond, L"-1:00:00"},
      {3599 * TimeUnitsPerSecond, L"59:59"},
      {100 * 3600 * TimeUnitsPerSecond, L"100:00:00"},
      {INT64_MIN, L"-10086:10:01"},
  };
  for (const Case& t : cases) EXPECT_EQ(vx::ui::FormatDuration(t.time), t.text) << t.time;
}

TEST(ParseTimecode, Table) {
  constexpr std::int64_t kUntouched = 777;
  struct Case {
    const wchar_t* text;
    FrameRate rate;
    std::int64_t base;
    bool ok;
    std::int64_t time;
  };
  const Case cases[] = {
      // Fields.
      {L"01:00", k30, 0, true, TimeUnitsPerSecond},
      {L" 01:00\t", k30, 0, true, TimeUnitsPerSecond},
      {L"00:30", k30, 0, false, 0},  // frames not below the rate
      {L"00:60:00", k30, 0, false, 0},
      {L"60:00:00", k30, 0, false, 0},  // minutes above 59
      {L"59:59:29", k30, 0, true, (3599 * 30 + 29) * k30Frame},  // the largest minutes, seconds and frames
      {L"1:2:3:4:5", k30, 0, false, 0},
      {L"1::2", k30, 0, false, 0},
      {L":1", k30, 0, false, 0},
      {L"00:01:00:00", kNtsc, 0, true, 1800 * kNtscFrame},
      {L"00:01:00;02", kNtsc, 0, true, 1800 * kNtscFrame},
      {L"00:01:00;00", k30, 0, true, 60 * TimeUnitsPerSecond},  // ";" counts only at drop rates
      {L"-00:00:01:00", k30, 0, true, -TimeUnitsPerSecond},
      {L"-1;02", k30, 0, true, -(TimeUnitsPerSecond + 2 * k30Frame)},  // signed fields, not relative frames
      {L"-1.02", k30, 0, true, -(TimeUnitsPerSecond + 2 * k30Frame)},
      {L"1000001:00", k30, 0, false, 0},      // a field above 1000000
      {L"1000000:00:00:00", k30, 0, false, 0},  // the time saturates
      {L"12:00", {1, 2}, 0, true, 24 * TimeUnitsPerSecond},  // one frame a second
      {L"1:0", {-30, 1}, 0, false, 0},        // no nominal rate
      // Relative frames.
      {L"-5", kNtsc, 100 * kNtscFrame, true, 95 * kNtscFrame},
      {L"+12", kNtsc, 0, true, 12 * kNtscFrame},
      {L" +12\t", kNtsc, 0, true, 12 * kNtscFrame},
      {L"+9223372036854775807", kNtsc, 0, false, 0},
      {L"+99999999999999999999", kNtsc, 0, false, 0},
      {L"+1a", k30, 0, false, 0},
      {L"+1", k30, INT64_MAX, false, 0},      // the sum leaves the range
      {L"-1", k30, INT64_MIN + 1, false, 0},
      {L"-1", k30, INT64_MIN + k30Frame, true, INT64_MIN},
      // Absolute frames.
      {L".5", kNtsc, 1000, true, 5 * kNtscFrame},
      {L".", kNtsc, 0, false, 0},
      {L".5a", kNtsc, 0, false, 0},
      // Counted seconds, minutes and hours in nominal frames.
      {L"5.", kNtsc, 0, true, 150 * kNtscFrame},
      {L"2..", kNtsc, 0, true, 3600 * kNtscFrame},
      {L"1...", k30, 0, true, 3600 * TimeUnitsPerSecond},
      {L"1....", k30, 0, false, 0},
      {L"1:2.", k30, 0, false, 0},
      {L"3074457345618258603.", k30, 0, false, 0},  // seconds × fps overflows
      {L"5.", {-30, 1}, 0, false, 0},
      {L"5.", {-1, 2}, 0, false, 0},                        // a nominal rate of 0
      {L"2562047788015216...", k30, 0, false, 0},           // the hours' seconds overflow
      // Packed digits.
      {L"1000", k30, 0, true, 10 * TimeUnitsPerSecond},
      {L"10000", k30, 0, true, 60 * TimeUnitsPerSecond},
      {L"10002", kNtsc, 0, true, 1800 * kNtscFrame},
      {L"16002", kNtsc, 0, true, 3602 * kNtscFrame},  // 60 seconds: no frames dropped
      {L"15900", kNtsc, 0, true, 3568 * kNtscFrame},  // 59 seconds: 2 dropped
      {L"600000", kNtsc, 0, true, 108000 * kNtscFrame},  // 60 minutes: none dropped
      {L"590000", kNtsc, 0, true, 106092 * kNtscFrame},  // 59 minutes: 108 dropped
      {L"10030", kNtsc, 0, true, 1830 * kNtscFrame},  // frames at the rate: none dropped
      {L"10029", kNtsc, 0, true, 1827 * kNtscFrame},  // the last frame: 2 dropped
      {L"0", kNtsc, 0, true, 0},
      {L"1000000", kNtsc, 0, true, 107892 * kNtscFrame},
      {L"9999", k30, 0, true, (99 * 30 + 99) * k30Frame},  // out-of-range fields taken as written
      {L"100000", k30, 0, true, 600 * TimeUnitsPerSecond},  // two digits of minutes
      {L"1000", {-1, 2}, 0, false, 0},                       // a nominal rate of 0
      // 3 x the rate is 1 below the limit: 3 seconds and 2 frames do not fit.
      {L"302", {3074457345618258602, 1}, 0, false, 0},
      {L"301", {3074457345618258602, 1}, 0, true, 3 * TimeUnitsPerSecond},
      {L"9223372036854775807", k30, 0, false, 0},
      {L"-", k30, 0, false, 0},
      {L"+", k30, 0, false, 0},
      {L"12a", k30, 0, false, 0},
      // Nothing to read.
      {L"", k30, 0, false, 0},
      {L"   ", k30, 0, false, 0},
      {L"01:00", kInvalid, 0, false, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::wstring(t.text));
    std::int64_t out = kUntouched;
    EXPECT_EQ(vx::ui::ParseTimecode(t.text, t.rate, t.base, out), t.ok);
    EXPECT_EQ(out, t.ok ? t.time : kUntouched);
  }
}

// One field is a frame count of at most a million.
TEST(ParseTimecodeFields, OneFieldCountsFramesUpToAMillion) {
  std::int64_t out = 0;
  ASSERT_TRUE(vx::ui::ParseTimecodeFields(L"1000000", k30, out));
  EXPECT_EQ(out, 1000000 * k30Frame);
  EXPECT_FALSE(vx::ui::ParseTimecodeFields(L"1000001", k30, out));
  // Without a nominal rate of at least 1 not even a frame count is read.
  EXPECT_FALSE(vx::ui::ParseTimecodeFields(L"5", {-30, 1}, out));
  EXPECT_FALSE(vx::ui::ParseTimecodeFields(L"5", {-1, 2}, out));
}

TEST(ParseDecimalCount, Table) {
  struct Case {
    const wchar_t* text;
    bool ok;
    std::int64_t value;
  };
  const Case cases[] = {
      {L"0", true, 0},         {L"0042", true, 42},
      {L"9223372036854775807", true, INT64_MAX},
      {L"9223372036854775808", false, 0},
      {L"99999999999999999999", false, 0},
      {L"", false, 0},         {L"-1", false, 0},
      {L"12a", false, 0},      {L" 1", false, 0},
  };
  for (const Case& t : cases) {
    std::int64_t out = -9;
    EXPECT_EQ(vx::ui::ParseDecimalCount(t.text, out), t.ok) << t.text;
    EXPECT_EQ(out, t.ok ? t.value : -9);
  }
}

}  // namespace
