// The table from metric numbers to theme fields, and the colour numbering.
#include "toolkit/controls/theme_numbers.h"

#include <cassert>
#include <iterator>

namespace vx::ui {
namespace {

struct MetricNumber {
  int number;
  ThemeFloatSelector field;
};

constexpr MetricNumber kMetricNumbers[] = {
    {1552, &Theme::FontSize},
    {1556, &Theme::FontSizeSmall},
    {1560, &Theme::FontSizeTitle},
    {1564, &Theme::FontSizeMono},
    {1572, &Theme::BorderWidth},
    {1576, &Theme::FocusRingWidth},
    {1580, &Theme::Spacing1},
    {1584, &Theme::Spacing2},
    {1588, &Theme::Spacing3},
    {1592, &Theme::Spacing4},
    {1596, &Theme::Spacing5},
    {1600, &Theme::Spacing6},
    {1604, &Theme::Spacing7},
    {1608, &Theme::Spacing8},
    {1612, &Theme::SmallControlSize},
    {1616, &Theme::ScrollBarThickness},
    {1620, &Theme::ScrollBarButtonLength},
    {1624, &Theme::CheckMarkSize},
    {1628, &Theme::SliderTrackThickness},
    {1632, &Theme::SliderThumbSize},
    {1636, &Theme::CaptionHeight},
    {1640, &Theme::CaptionButtonWidth},
    {1644, &Theme::MenuHeight},
    {1648, &Theme::RadiusSmall},
    {1652, &Theme::RadiusMedium},
    {1656, &Theme::RadiusLarge},
    {1660, &Theme::RowHeight},
    {1664, &Theme::InputHeight},
    {1668, &Theme::ToolbarHeight},
    {1672, &Theme::DockTabHeight},
    {1676, &Theme::PanelGap},
    {1844, &Theme::ControlHeight},
    {1904, &Theme::MotionFastMs},
    {1908, &Theme::MotionMediumMs},
};

}  // namespace

ThemeColorSelector ThemeColorNumberField(int number) {
  assert(number >= 0 && number % 16 == 0 && number / 16 < kThemeColorCount);
  return ThemeColorField(number / 16);
}

ThemeFloatSelector ThemeMetricNumberField(int number) {
  for (const MetricNumber& m : kMetricNumbers)
    if (m.number == number) return m.field;
  assert(false && "no theme metric with that number");
  return std::begin(kMetricNumbers)->field;
}

Color ThemeColorNumber(int number) { return CurrentTheme().*ThemeColorNumberField(number); }

float ThemeMetricNumber(int number) { return CurrentTheme().*ThemeMetricNumberField(number); }

}  // namespace vx::ui
