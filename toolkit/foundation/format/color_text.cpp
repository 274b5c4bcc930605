// Colour text reader and writer, and the colour-tag table.
#include "toolkit/foundation/format/color_text.h"

#include <cstdio>

#include "toolkit/foundation/format/text_units.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

struct TagRow {
  std::uint32_t rgb;
  std::uint8_t alpha;
  const wchar_t* name;
};

constexpr TagRow kTags[] = {
    {0x000000, 0, L"None"},     {0xE5484D, 255, L"Red"},    {0xF76B15, 255, L"Orange"},
    {0xFFC53D, 255, L"Yellow"}, {0x46A758, 255, L"Green"},  {0x00A2C7, 255, L"Teal"},
    {0x3E63DD, 255, L"Blue"},   {0x8E4EC6, 255, L"Purple"}, {0xD6409F, 255, L"Magenta"},
    {0x8D8D8D, 255, L"Gray"},
};
constexpr ColorTag kTagCount = sizeof kTags / sizeof kTags[0];

float ByteToChannel(unsigned byte) { return static_cast<float>(byte) / 255.0f; }

// The value of one hexadecimal digit, or -1.
int HexDigitValue(wchar_t unit) {
  if (unit >= L'0' && unit <= L'9') return unit - L'0';
  if (unit >= L'a' && unit <= L'f') return unit - L'a' + 10;
  if (unit >= L'A' && unit <= L'F') return unit - L'A' + 10;
  return -1;
}

enum class HexForm { Short, Long };

// The byte of channel 0 (red) to 3 (alpha) from the text's digit values (in
// text order, 0 past the last digit). Short form: digit i × 17; long form:
// digits 2i and 2i + 1. A text without alpha digits is read with alpha 255.
std::uint8_t HexChannelByte(const std::uint32_t (&digits)[8], std::size_t digit_count, HexForm form,
                            std::uint64_t channel) {
  if (channel == 3 && (digit_count == 3 || digit_count == 6)) return 255;
  if (form == HexForm::Short) return static_cast<std::uint8_t>(digits[channel] * 17);
  return static_cast<std::uint8_t>(16 * digits[2 * channel] + digits[2 * channel + 1]);
}

// 0..255 from a channel: clamped to 0..1 (not a number counts as 1), scaled
// and rounded in single precision.
int ChannelToByte(float channel) {
  float v = channel < 1.0f ? channel : 1.0f;
  if (!(v > 0.0f)) v = 0.0f;
  const float scaled = v * 255.0f;
  const float rounded = scaled + 0.5f;
  return static_cast<int>(rounded);
}

}  // namespace

bool ParseHexColor(std::wstring_view text, Color& out) {
  text = format_internal::TrimSpaces(text);
  if (!text.empty() && text.front() == L'#') text.remove_prefix(1);
  const std::size_t count = text.size();
  if (count != 3 && count != 4 && count != 6 && count != 8) return false;
  std::uint32_t digits[8] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const int value = HexDigitValue(text[i]);
    if (value < 0) return false;
    digits[i] = static_cast<std::uint32_t>(value);
  }
  const HexForm form = count <= 4 ? HexForm::Short : HexForm::Long;
  out = Color{.r = ByteToChannel(HexChannelByte(digits, count, form, 0)),
              .g = ByteToChannel(HexChannelByte(digits, count, form, 1)),
              .b = ByteToChannel(HexChannelByte(digits, count, form, 2)),
              .a = ByteToChannel(HexChannelByte(digits, count, form, 3))};
  return true;
}

std::wstring FormatHexColor(const Color& color) {
  const int r = ChannelToByte(color.r);
  const int g = ChannelToByte(color.g);
  const int b = ChannelToByte(color.b);
  char text[16];
  const int length = color.a >= 1.0f ? std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b)
                                     : std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", r, g,
                                                     b, ChannelToByte(color.a));
  return std::wstring(text, text + length);
}

bool IsValidColorTag(ColorTag tag) { return tag < kTagCount; }

Color ColorTagColor(ColorTag tag) {
  const TagRow& row = kTags[IsValidColorTag(tag) ? tag : 0];
  return Color{.r = ByteToChannel((row.rgb >> 16) & 0xFF),
               .g = ByteToChannel((row.rgb >> 8) & 0xFF),
               .b = ByteToChannel(row.rgb & 0xFF),
               .a = ByteToChannel(row.alpha)};
}

Color ColorTagRgba(ColorTag tag) { return ColorTagColor(tag); }

const wchar_t* ColorTagName(ColorTag tag) { return kTags[IsValidColorTag(tag) ? tag : 0].name; }

}  // namespace vx::ui

namespace vx {

std::wstring ColorTagLabel(ui::ColorTag tag) { return ui::Translate(ui::ColorTagName(tag)); }

}  // namespace vx
