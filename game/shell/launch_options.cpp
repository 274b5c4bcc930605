// The command-line parser and its saturating number readers.
#include "game/shell/launch_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Vesk {
namespace {

// Reads the command line into LaunchOptions in one pass, taking the following word where an option
// needs a value. Unknown words are passed over, and a repeated option replaces its earlier value.
// The number readers never report an error: they use the longest part at the front that forms a
// number, give 0 if there is none, and clamp what is too large. The remaining functions work out
// the capture delay from the finished options or search the raw arguments for a single option.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

}  // namespace

// integer = blank* ("+" | "-")? digit+
std::int32_t ParseIntSaturating(std::string_view text) {
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate in 64 bits and stop growing once past the 32-bit range.
  std::int64_t value = 0;
  // This is 2147483648, the size of the smallest 32-bit value, so "-2147483648" is read exactly.
  constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  while (i < text.size() && IsDigit(text[i])) {
    // Later digits are passed over but no longer counted, which keeps the 64-bit value from
    // overflowing: "99999999999" stops at 9999999999 and is clamped to 2147483647 below.
    if (value <= kCap) value = value * 10 + (text[i] - '0');
    ++i;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// number = blank* ("+" | "-")? (digit+ ("." digit*)? | "." digit+) (("e" | "E") ("+" | "-")? digit+)?
double ParseDoubleSaturating(std::string_view text) {
  std::size_t start = SkipBlanks(text);
  std::size_t i = start;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The sign is left out of the text given to from_chars, which does not accept a leading "+".
  const std::size_t mantissa = i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count, so ".5" and "5." are numbers and "." alone is 0.
  // Words such as "inf" and "nan", which from_chars would accept, also end here.
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is tried with a second index and taken only if a digit follows: "2e3" is 2000,
    // but "2e+" is 2.
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && IsDigit(text[e])) {
      i = e;
      while (i < text.size() && IsDigit(text[i])) ++i;
    }
  }
  double value = 0.0;
  const char* first = text.data() + mantissa;
  const char* last = text.data() + i;
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Too large saturates; too small is zero. Tell them apart by the exponent's sign.
    bool tiny = false;
    for (const char* p = first; p < last; ++p) {
      if ((*p == 'e' || *p == 'E') && p + 1 < last && p[1] == '-') tiny = true;
    }
    // from_chars leaves the value untouched when it is out of range, so it is set here: "1e999"
    // becomes the largest double and "1e-999" becomes 0.
    value = tiny ? 0.0 : std::numeric_limits<double>::max();
  } else if (error != std::errc{} || end == first) {
    value = 0.0;
  }
  return negative ? -value : value;
}

LaunchOptions ParseLaunchOptions(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  const std::size_t count = arguments.size();
  // Starts at 1 because the first argument is the program's name.
  for (std::size_t i = 1; i < count; ++i) {
    const std::string& word = arguments[i];
    // The value of an option that takes one: the next argument, consumed.
    auto value = [&]() -> std::string {
      // Moves the loop's own index, so the value is not read as an option afterwards: "--capture
      // --smoke" gives a path of "--smoke" and no smoke run. An option at the very end gets an
      // empty value.
      if (i + 1 < count) return arguments[++i];
      return {};
    };
    if (word == "--capture") {
      options.capturePath = value();
    } else if (word == "--scene") {
      options.scene = value();
    } else if (word == "--width") {
      // A missing or unreadable number is 0 and so becomes the minimum, 320.
      options.width = std::max(320, ParseIntSaturating(value()));
    } else if (word == "--height") {
      options.height = std::max(240, ParseIntSaturating(value()));
    } else if (word == "--smoke") {
      options.smoke = true;
    } else if (word == "--windowed") {
      options.windowed = true;
    } else if (word == "--theme") {
      options.theme = value();
    } else if (word == "--look") {
      options.look = value();
    } else if (word == "--capture-delay") {
      options.captureDelay = ParseDoubleSaturating(value());
    } else if (word == "--dpi") {
      options.dpi = ParseIntSaturating(value());
    } else if (word == "--text") {
      const std::string size = value();
      // Any other word clears the choice, even one made by an earlier "--text".
      options.textSize = size == "large"    ? std::optional(TextSize::Large)
                         : size == "normal" ? std::optional(TextSize::Normal)
                                            : std::nullopt;
    } else if (word == "--closed") {
      const std::int32_t closed = ParseIntSaturating(value());
      // A negative, missing or unreadable count is 0, the same as "--fresh".
      options.closedCount = closed < 1 ? 0 : closed;
    } else if (word == "--fresh") {
      options.closedCount = 0;
    } else if (word == "--vi") {
      options.vi = true;
    } else if (word == "--gpu-warp") {
      options.gpuWarp = true;
    }
  }
  return options;
}

double EffectiveCaptureDelay(const LaunchOptions& options) {
  // Zero or less counts as no delay given, and the defaults below apply. A longer delay is cut to
  // the limit, which CaptureDelayNote reports.
  if (options.captureDelay > 0) return std::min(options.captureDelay, kSelfTestTimeout);
  // The words may stand anywhere in the scene's name.
  if (options.scene.find("verify") != std::string::npos || options.scene.find("splash") != std::string::npos) {
    return 3.2;
  }
  return 1.7;
}

std::string CaptureDelayNote(const LaunchOptions& options) {
  if (!(options.captureDelay > kSelfTestTimeout)) return {};
  const auto seconds = [](double value) {
    char digits[32];
    // to_chars writes the shortest digits that read back as the same value, at most 24 characters
    // for a double. It adds no final zero, so the string is built from the end pointer.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
  };
  return "capture: a delay of " + seconds(options.captureDelay) + " s is over the limit of " +
         seconds(kSelfTestTimeout) + " s; the screenshot is taken after " + seconds(kSelfTestTimeout) + " s\n";
}

const std::string* FindAudioRenderPath(const std::vector<std::string>& arguments) {
  // Stops one short of the end, so an option without a following word gives null. The first match
  // counts, and the pointer leads into the caller's vector, which must outlive it unchanged.
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--audio-render") return &arguments[i + 1];
  }
  return nullptr;
}

bool HasFontsOption(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // Every word after the program's name is compared, even one that ParseLaunchOptions would take
    // as another option's value.
    if (arguments[i] == "--fonts") return true;
  }
  return false;
}

}  // namespace Vesk
