// The command line: the option table, the saturating number readers and the
// second pass's finds.
#include <gtest/gtest.h>

#include <limits>

#include "game/shell/launch_options.h"

namespace Vesk {
namespace {

// Puts a program name in front, because ParseLaunchOptions is given the whole argument list and
// skips nothing for the caller. The cases below can then list options alone. The vector is taken
// by value, so the insert leaves a case's own words unchanged.
LaunchOptions Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "tavrin-vesk");
  return ParseLaunchOptions(words);
}

TEST(LaunchOptions, DefaultsWithoutArguments) {
  const LaunchOptions o = Parse({});
  EXPECT_EQ(o.width, 1440);
  EXPECT_EQ(o.height, 900);
  EXPECT_EQ(o.textSize, std::nullopt);
  // -1 stands for "not given" and differs from 0, which both "--closed 0" and "--fresh" produce.
  // An unset text size is likewise an empty optional, not a default size.
  EXPECT_EQ(o.closedCount, -1);
  EXPECT_EQ(o.dpi, 0);
  EXPECT_FALSE(o.IsAutomation());
}

TEST(LaunchOptions, SizesHaveTheirFloors) {
  struct Case {
    std::vector<std::string> words;
    std::int32_t width;
    std::int32_t height;
  };
  // A floor acts on a value that was given: "--width 100" becomes 320, while the height stays at
  // 900. A missing value and "abc" end at the floor too, as a number read as 0 would. Twenty nines
  // saturate to the largest 32-bit integer, so the width has no lower ceiling, and the negative
  // one is raised to 240. Of a repeated option the last stands. "--WIDTH" and "--width=700" match
  // no option and leave both sizes alone.
  const Case cases[] = {
      {{"--width", "100"}, 320, 900},
      {{"--width"}, 320, 900},
      {{"--height", "abc"}, 1440, 240},
      {{"--width", "800", "--height", "600"}, 800, 600},
      {{"--width", "800", "--width", "1000"}, 1000, 900},
      {{"--width", "99999999999999999999"}, std::numeric_limits<std::int32_t>::max(), 900},
      {{"--height", "-99999999999999999999"}, 1440, 240},
      {{"--WIDTH", "800", "--width=700"}, 1440, 900},
  };
  for (const Case& c : cases) {
    const LaunchOptions o = Parse(c.words);
    // The first word labels a failure, so a case needs at least one word; indexing an empty list
    // would be undefined.
    EXPECT_EQ(o.width, c.width) << c.words[0];
    EXPECT_EQ(o.height, c.height) << c.words[0];
  }
}

TEST(LaunchOptions, TextSizeClosedCountAndFlags) {
  struct Case {
    std::vector<std::string> words;
    std::optional<TextSize> text;
    std::int32_t closed;
  };
  constexpr auto kLarge = TextSize::Large;
  constexpr auto kNone = std::nullopt;
  // A negative count is raised to 0, so "--closed -3" cannot be mistaken for the -1 of an absent
  // option. "--fresh" gives 0 as well and overrides the 5 given before it. The size words are
  // matched by case: "LARGE" leaves the optional empty.
  const Case cases[] = {
      {{"--text", "large"}, kLarge, -1}, {{"--text", "normal"}, TextSize::Normal, -1}, {{"--text", "LARGE"}, kNone, -1},
      {{"--text"}, kNone, -1},           {{"--closed", "0"}, kNone, 0},               {{"--closed", "-3"}, kNone, 0},
      {{"--closed", "7"}, kNone, 7},     {{"--closed", "1"}, kNone, 1},               {{"--fresh"}, kNone, 0},
      {{"--closed", "5", "--fresh"}, kNone, 0},
  };
  for (const Case& c : cases) {
    const LaunchOptions o = Parse(c.words);
    EXPECT_TRUE(o.textSize == c.text) << c.words[0];
    EXPECT_EQ(o.closedCount, c.closed) << c.words[0];
  }
  EXPECT_FALSE(Parse({}).gpuWarp);
  // A switch must match as a whole word, so a value attached with "=" does not turn it on.
  EXPECT_FALSE(Parse({"--gpu-warp=1"}).gpuWarp);
  EXPECT_TRUE(Parse({"--gpu-warp"}).gpuWarp);
  const LaunchOptions o = Parse({"--smoke", "--windowed", "--vi", "--look", "modern", "--theme", "amber", "--dpi",
                                 "150", "--capture", "a.png", "--scene", "splash"});
  EXPECT_TRUE(o.smoke && o.windowed && o.vi);
  EXPECT_EQ(o.look, "modern");
  EXPECT_EQ(o.theme, "amber");
  EXPECT_EQ(o.dpi, 150);
  EXPECT_EQ(o.capturePath, "a.png");
  EXPECT_EQ(o.scene, "splash");
  EXPECT_TRUE(o.IsAutomation());
  // A value is consumed even when it reads like an option.
  const LaunchOptions taken = Parse({"--scene", "--smoke"});
  EXPECT_EQ(taken.scene, "--smoke");
  EXPECT_FALSE(taken.smoke);
}

TEST(LaunchOptions, CaptureDelayInEffect) {
  struct Case {
    std::vector<std::string> words;
    double delay;
  };
  // Without a usable delay the wait is 1.7 s, or 3.2 s for the scenes "bench-verify" and "splash",
  // whose names are matched by case. Zero and negative delays count as not given. Larger ones are
  // capped: 90 stays, 90.5 becomes 90, and 1e999 first saturates to the largest double and is then
  // capped as well.
  const Case cases[] = {
      {{"--capture", "a.png"}, 1.7},
      {{"--capture", "a.png", "--scene", "bench-verify"}, 3.2},
      {{"--capture", "a.png", "--scene", "splash"}, 3.2},
      {{"--capture", "a.png", "--scene", "Splash"}, 1.7},
      {{"--capture", "a.png", "--capture-delay", "0"}, 1.7},
      {{"--capture", "a.png", "--capture-delay", "0.5"}, 0.5},
      {{"--capture", "a.png", "--capture-delay", "-2"}, 1.7},
      // The self-test's limit bounds a capture run too.
      {{"--capture", "a.png", "--capture-delay", "90"}, 90.0},
      {{"--capture", "a.png", "--capture-delay", "90.5"}, 90.0},
      {{"--capture", "a.png", "--capture-delay", "1e308"}, 90.0},
      {{"--capture", "a.png", "--capture-delay", "1e999"}, 90.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(EffectiveCaptureDelay(Parse(c.words)), c.delay);
}

TEST(LaunchOptions, ADelayOverTheLimitIsReported) {
  // The note quotes the delay asked for, not the one in effect, and ends with a newline of its
  // own.
  EXPECT_EQ(CaptureDelayNote(Parse({"--capture", "a.png", "--capture-delay", "1e308"})),
            "capture: a delay of 1e+308 s is over the limit of 90 s; the screenshot is taken after 90 s\n");
  EXPECT_EQ(CaptureDelayNote(Parse({"--capture", "a.png", "--capture-delay", "120.25"})),
            "capture: a delay of 120.25 s is over the limit of 90 s; the screenshot is taken after 90 s\n");
  // The limit itself is allowed, so exactly 90 gives an empty note, as does a run without the
  // option.
  EXPECT_EQ(CaptureDelayNote(Parse({"--capture", "a.png", "--capture-delay", "90"})), "");
  EXPECT_EQ(CaptureDelayNote(Parse({"--capture", "a.png"})), "");
}

TEST(LaunchOptions, NumbersReadLikeTheCLibraryButSaturate) {
  struct IntCase {
    const char* text;
    std::int32_t value;
  };
  // Leading blanks and a sign are accepted, and reading stops at the first character that does not
  // fit: "  -17x" is -17 and "12.9" is 12. Text without digits gives 0. One step past either end
  // of the range stays at that end. The smallest value is spelled as -2147483647 - 1 because
  // 2147483648 does not fit a 32-bit int before the minus is applied.
  for (const IntCase& c : {IntCase{"42", 42}, IntCase{"  -17x", -17}, IntCase{"+8", 8}, IntCase{"abc", 0},
                           IntCase{"", 0}, IntCase{"2147483647", 2147483647}, IntCase{"2147483648", 2147483647},
                           IntCase{"-2147483648", -2147483647 - 1}, IntCase{"-2147483649", -2147483647 - 1},
                           IntCase{"12.9", 12}}) {
    EXPECT_EQ(ParseIntSaturating(c.text), c.value) << c.text;
  }
  struct DoubleCase {
    const char* text;
    double value;
  };
  // Unlike strtod, "inf" and "nan" read as 0, and 1e999 becomes the largest finite double, so
  // these inputs yield no infinity or NaN. An unfinished exponent is dropped, which makes "3e" 3,
  // and 1e-999 underflows to 0.
  for (const DoubleCase& c :
       {DoubleCase{"0.5", 0.5}, DoubleCase{" 2s", 2.0}, DoubleCase{"-1.25e1", -12.5}, DoubleCase{".5", 0.5},
        DoubleCase{"x1", 0.0}, DoubleCase{"inf", 0.0}, DoubleCase{"nan", 0.0}, DoubleCase{"3e", 3.0},
        DoubleCase{"1e999", std::numeric_limits<double>::max()}, DoubleCase{"1e-999", 0.0}}) {
    EXPECT_DOUBLE_EQ(ParseDoubleSaturating(c.text), c.value) << c.text;
  }
}

TEST(LaunchOptions, TheSecondPassFindsAudioRenderWithAPathAndFonts) {
  // With "--audio-render" as the last word there is no path to return, so the result is null.
  const std::vector<std::string> last = {"p", "--fonts", "--audio-render"};
  EXPECT_EQ(FindAudioRenderPath(last), nullptr);
  EXPECT_TRUE(HasFontsOption(last));
  // Here the first occurrence wins, whereas a repeated "--width" takes the last.
  const std::vector<std::string> two = {"p", "--audio-render", "a.wav", "--audio-render", "b.wav"};
  ASSERT_NE(FindAudioRenderPath(two), nullptr);
  EXPECT_EQ(*FindAudioRenderPath(two), "a.wav");
  EXPECT_FALSE(HasFontsOption({"--fonts"})) << "the program name is not an option";
}

}  // namespace
}  // namespace Vesk
