// The desktop appearance query: defaults, the environment overrides and the
// test override.
#include "toolkit/foundation/theme/system_appearance.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace vx::ui::detail {

namespace {

std::optional<SystemAppearance>& TestOverride() {
  static std::optional<SystemAppearance> appearance;
  return appearance;
}

// 0x00BBGGRR from 0xRRGGBB, so the tables below read like colour hex codes.
constexpr std::uint32_t Ref(std::uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

struct Palette {
  std::uint32_t scroll_bar, inactive_caption, menu, window, window_text, highlight, highlight_text, gray_text,
      inactive_caption_text, hot_light;
};

// The ordinary desktop palette, the white-on-black high-contrast scheme and
// the black-on-white one.
constexpr Palette kStandard = {0xc8c8c8, 0xbfcddb, 0xf0f0f0, 0xffffff, 0x000000,
                               0x0078d7, 0xffffff, 0x6d6d6d, 0x000000, 0x0066cc};
constexpr Palette kContrastBlack = {0x000000, 0x000000, 0x000000, 0x000000, 0xffffff,
                                    0x1aebff, 0x000000, 0x3ff23f, 0xffffff, 0xffff00};
constexpr Palette kContrastWhite = {0xffffff, 0xffffff, 0xffffff, 0xffffff, 0x000000,
                                    0x37006e, 0xffffff, 0x600000, 0x000000, 0x00009f};

void Fill(SystemAppearance& appearance, const Palette& p) {
  auto set = [&](SystemColorIndex index, std::uint32_t rgb) {
    appearance.colors[static_cast<int>(index)] = Ref(rgb);
  };
  set(SystemColorIndex::ScrollBar, p.scroll_bar);
  set(SystemColorIndex::InactiveCaption, p.inactive_caption);
  set(SystemColorIndex::Menu, p.menu);
  set(SystemColorIndex::Window, p.window);
  set(SystemColorIndex::WindowText, p.window_text);
  set(SystemColorIndex::Highlight, p.highlight);
  set(SystemColorIndex::HighlightText, p.highlight_text);
  set(SystemColorIndex::GrayText, p.gray_text);
  set(SystemColorIndex::InactiveCaptionText, p.inactive_caption_text);
  set(SystemColorIndex::HotLight, p.hot_light);
}

// The variable's value is compared whole; any other text counts as unset.
bool EnvironmentSays(const char* name, std::string_view value) {
  const char* text = std::getenv(name);
  return text != nullptr && std::string_view(text) == value;
}

}  // namespace

SystemAppearance QuerySystemAppearance() {
  if (TestOverride()) return *TestOverride();
  SystemAppearance appearance;
  appearance.high_contrast = EnvironmentSays("VX_HIGH_CONTRAST", "1");
  appearance.animations = !EnvironmentSays("VX_REDUCE_MOTION", "1");
  if (!appearance.high_contrast) {
    Fill(appearance, kStandard);
  } else if (EnvironmentSays("VX_HIGH_CONTRAST_SCHEME", "white")) {
    appearance.scheme_name = L"High Contrast White";
    Fill(appearance, kContrastWhite);
  } else {
    appearance.scheme_name = L"High Contrast Black";
    Fill(appearance, kContrastBlack);
  }
  return appearance;
}

void SetSystemAppearanceForTesting(const SystemAppearance& appearance) { TestOverride() = appearance; }
void ClearSystemAppearanceForTesting() { TestOverride().reset(); }

}  // namespace vx::ui::detail
