// The game's command line: the parsed options of one start, the saturating
// number readers they use, and the capture delay an automation run waits
// before it writes its screenshot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/textmode/cell_grid.h"

namespace Vesk {

// How long a self-test may run, in seconds of frame time; a capture run
// waits no longer than this for its screenshot either.
inline constexpr double kSelfTestTimeout = 90.0;

// The parsed command line; every field keeps its default when its option is
// absent.
struct LaunchOptions {
  std::string capturePath;      // "--capture"
  std::string scene;            // "--scene"
  std::int32_t width = 1440;    // "--width", DIPs, at least 320
  std::int32_t height = 900;    // "--height", DIPs, at least 240
  bool smoke = false;           // "--smoke"
  bool windowed = false;        // "--windowed"
  std::string theme;            // "--theme": a monitor word
  std::string look;             // "--look": "modern" or anything else
  double captureDelay = 0.0;    // "--capture-delay", seconds; 0 or less: automatic
  std::int32_t dpi = 0;         // "--dpi", percent; 0: none
  std::optional<TextSize> textSize;  // "--text": "large" or "normal"; none otherwise
  std::int32_t closedCount = -1;  // "--closed" (0 when below 1), "--fresh" 0; -1 not given
  bool vi = false;              // "--vi"
  bool gpuWarp = false;         // "--gpu-warp": the GPU renderer may run on the software adapter

  // A self-test run or a capture run: no files, no sound, no input.
  bool IsAutomation() const { return smoke || !capturePath.empty(); }
};

// Reads a leading decimal integer the way the C library's atoi reads one
// (leading blanks, an optional sign, digits up to the first other
// character), saturating at the 32-bit limits instead of overflowing; 0
// when no digit follows.
std::int32_t ParseIntSaturating(std::string_view text);

// Reads a leading decimal number (sign, digits, a fraction, an exponent) the
// way atof does, independent of the locale; values beyond the double range
// saturate to the largest finite double, "inf" and "nan" forms give 0; 0 when
// the text does not begin with a number.
double ParseDoubleSaturating(std::string_view text);

// The first pass over the arguments after the program name: exact,
// case-sensitive option words; a value is the next argument (empty when the
// option is last); later options override earlier ones; anything else is
// ignored.
LaunchOptions ParseLaunchOptions(const std::vector<std::string>& arguments);

// The capture delay in effect: the given delay when above 0, at most
// kSelfTestTimeout; else 3.2 s for a scene whose name contains "verify" or
// "splash", else 1.7 s.
double EffectiveCaptureDelay(const LaunchOptions& options);
// The line a capture run prints when its "--capture-delay" is over
// kSelfTestTimeout, else empty: "capture: a delay of 1e+308 s is over the
// limit of 90 s; the screenshot is taken after 90 s\n".
std::string CaptureDelayNote(const LaunchOptions& options);

// The path following the first "--audio-render" that has one, or null.
const std::string* FindAudioRenderPath(const std::vector<std::string>& arguments);
// Whether "--fonts" is among the arguments after the program name.
bool HasFontsOption(const std::vector<std::string>& arguments);

}  // namespace Vesk
