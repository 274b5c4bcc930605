// Theme numbers: the names of the theme values that controls select by
// number. A colour's number is 16 x its index in the colour table, which is
// its byte offset in vx::ui::Theme (16 Surface, 272 Text); a metric's number
// names one size, spacing, radius or duration field, by its byte offset as
// well up to PanelGap (1552 FontSize, 1572 BorderWidth). ControlHeight and
// the two motion durations keep numbers past this record's last offsets
// (1844, 1904, 1908); kMetricMembers maps every metric number to its member.
// The checks below keep every name on its member when the record changes.
#pragma once

#include <cstddef>

#include "toolkit/foundation/theme/theme.h"

namespace vx::ui::theme_number {

// ---- Colours ----
inline constexpr int kWindowBackground = 0;
// Index 1 in the colour table, so 1 x 16. The numbers follow the order of Theme's fields: a colour
// inserted ahead of a named one moves its offset by 16, and the checks below then stop the build.
inline constexpr int kSurface = 16;
// Index 3, so 3 x 16 = 48. The list jumps over 32 because MenuBackground, index 2, has no name
// here; such a gap is taken, not free for a new name.
inline constexpr int kSurfaceSunken = 48;
inline constexpr int kHoverBackground = 64;
inline constexpr int kSelectionBackground = 80;
inline constexpr int kFieldBackground = 96;
inline constexpr int kControlBackground = 112;
inline constexpr int kControlBackgroundAlt = 128;
inline constexpr int kBorder = 144;
inline constexpr int kFocusBorder = 160;
inline constexpr int kBorderDisabled = 176;
inline constexpr int kBorderStrong = 192;
inline constexpr int kAccent = 208;
inline constexpr int kAccentHover = 224;
inline constexpr int kAccentPressed = 240;
inline constexpr int kAccentMuted = 256;
inline constexpr int kText = 272;
inline constexpr int kTextOnAccent = 288;
inline constexpr int kTextOnSelection = 304;
inline constexpr int kTextSecondary = 320;
inline constexpr int kTextTertiary = 336;
inline constexpr int kTextMuted = 352;
inline constexpr int kTextDisabled = 368;
inline constexpr int kTextSecondaryAlt = 384;
inline constexpr int kScrollBarThumb = 400;
inline constexpr int kBorderSubtle = 416;
inline constexpr int kBorderFaint = 432;
inline constexpr int kSuccess = 448;
inline constexpr int kWarning = 464;
inline constexpr int kError = 480;
// Index 32. The number 496, between kError and this one, belongs to Caution, which has no constant
// here.
inline constexpr int kInfo = 512;
inline constexpr int kPlotBackground = 528;
// Index 40, so 40 x 16 = 640. Take the index from the declaration in Theme, not from a position in
// this list, which leaves out several colours.
inline constexpr int kPlotHighlight = 640;
inline constexpr int kSeparator = 976;
inline constexpr int kModalScrim = 1024;
inline constexpr int kShadow = 1040;
inline constexpr int kDialogShadow = 1072;
inline constexpr int kDialogHighlight = 1088;
inline constexpr int kOverlayStrong = 1392;
// Index 89. The highest colour number possible is 94 x 16 = 1504, so check the range before
// dividing by 16: 1584 is a multiple of 16 as well (99 x 16), yet it is kSpacing2.
inline constexpr int kHighlight = 1424;

// ---- Metrics ----
inline constexpr int kFontSize = 1552;
// The metrics are 4-byte floats, so neighbouring fields differ by 4 here, not by 16.
inline constexpr int kFontSizeSmall = 1556;
inline constexpr int kFontSizeTitle = 1560;
inline constexpr int kFontSizeMono = 1564;
// Skips 1568, the place of PixelSnap: that field is a std::uint32_t, which a pointer to a float
// member cannot select.
inline constexpr int kBorderWidth = 1572;
inline constexpr int kFocusRingWidth = 1576;
inline constexpr int kSpacing1 = 1580;
inline constexpr int kSpacing2 = 1584;
inline constexpr int kSpacing3 = 1588;
inline constexpr int kSpacing4 = 1592;
inline constexpr int kSpacing5 = 1596;
inline constexpr int kSpacing6 = 1600;
inline constexpr int kSpacing7 = 1604;
inline constexpr int kSpacing8 = 1608;
inline constexpr int kSmallControlSize = 1612;
inline constexpr int kScrollBarThickness = 1616;
inline constexpr int kScrollBarButtonLength = 1620;
inline constexpr int kCheckMarkSize = 1624;
inline constexpr int kSliderTrackThickness = 1628;
inline constexpr int kSliderThumbSize = 1632;
inline constexpr int kCaptionHeight = 1636;
inline constexpr int kCaptionButtonWidth = 1640;
inline constexpr int kMenuHeight = 1644;
inline constexpr int kRadiusSmall = 1648;
inline constexpr int kRadiusMedium = 1652;
inline constexpr int kRadiusLarge = 1656;
inline constexpr int kRowHeight = 1660;
inline constexpr int kInputHeight = 1664;
inline constexpr int kToolbarHeight = 1668;
inline constexpr int kDockTabHeight = 1672;
// The last metric whose number is checked against its offset. ChromeStyleSize and
// ChromeStyleRadius, the floats that follow it in Theme, have no number.
inline constexpr int kPanelGap = 1676;
// No offset check covers this number, so it must not be added to the address of a Theme to reach
// the field. Go through MetricMemberOf, which returns the member itself.
inline constexpr int kControlHeight = 1844;
inline constexpr int kMotionFastMs = 1904;
// MotionSlowMs has no number, so it cannot be selected this way.
inline constexpr int kMotionMediumMs = 1908;

// Pairs a number with the Theme field it selects. A pointer to member is not tied to one Theme
// object, so the same row reads the base theme or the current one, and a fresh read picks up a
// changed UI scale.
struct MetricMember {
  int number;
  float Theme::*member;
};

// Constexpr so that the checks at the end of the header can search it while compiling. A new
// metric needs a constant, a row here and a line among those checks; without the row,
// MetricMemberOf returns null for its number. Row order does not change the result as long as the
// numbers differ.
inline constexpr MetricMember kMetricMembers[] = {
    {kFontSize, &Theme::FontSize},
    {kFontSizeSmall, &Theme::FontSizeSmall},
    {kFontSizeTitle, &Theme::FontSizeTitle},
    {kFontSizeMono, &Theme::FontSizeMono},
    {kBorderWidth, &Theme::BorderWidth},
    {kFocusRingWidth, &Theme::FocusRingWidth},
    {kSpacing1, &Theme::Spacing1},
    {kSpacing2, &Theme::Spacing2},
    {kSpacing3, &Theme::Spacing3},
    {kSpacing4, &Theme::Spacing4},
    {kSpacing5, &Theme::Spacing5},
    {kSpacing6, &Theme::Spacing6},
    {kSpacing7, &Theme::Spacing7},
    {kSpacing8, &Theme::Spacing8},
    {kSmallControlSize, &Theme::SmallControlSize},
    {kScrollBarThickness, &Theme::ScrollBarThickness},
    {kScrollBarButtonLength, &Theme::ScrollBarButtonLength},
    {kCheckMarkSize, &Theme::CheckMarkSize},
    {kSliderTrackThickness, &Theme::SliderTrackThickness},
    {kSliderThumbSize, &Theme::SliderThumbSize},
    {kCaptionHeight, &Theme::CaptionHeight},
    {kCaptionButtonWidth, &Theme::CaptionButtonWidth},
    {kMenuHeight, &Theme::MenuHeight},
    {kRadiusSmall, &Theme::RadiusSmall},
    {kRadiusMedium, &Theme::RadiusMedium},
    {kRadiusLarge, &Theme::RadiusLarge},
    {kRowHeight, &Theme::RowHeight},
    {kInputHeight, &Theme::InputHeight},
    {kToolbarHeight, &Theme::ToolbarHeight},
    {kDockTabHeight, &Theme::DockTabHeight},
    {kPanelGap, &Theme::PanelGap},
    {kControlHeight, &Theme::ControlHeight},
    {kMotionFastMs, &Theme::MotionFastMs},
    {kMotionMediumMs, &Theme::MotionMediumMs},
};

// The member of a metric number; null for a number that names none.
constexpr float Theme::*MetricMemberOf(int number) {
  // A linear search in which the first row with the number wins: 1600 gives &Theme::Spacing6,
  // while 272, a colour number, matches no row.
  for (const MetricMember& m : kMetricMembers)
    if (m.number == number) return m.member;
  // Reached for colour numbers, gaps such as 1568 and negative numbers alike. Callers must test
  // for null before applying the result to a theme, because reading through a null member pointer
  // is undefined behaviour.
  return nullptr;
}

}  // namespace vx::ui::theme_number

namespace vx::ui {

// Builds the constant's name by pasting k in front of the field's name, so the two names have to
// match: VX_THEME_NUMBER_IS(Text) compares offsetof(Theme, Text) with theme_number::kText.
#define VX_THEME_NUMBER_IS(member) \
  static_assert(offsetof(Theme, member) == theme_number::k##member, "theme number of " #member)
// Holds while WindowBackground is the first field; anything placed ahead of it would shift the
// whole colour table.
VX_THEME_NUMBER_IS(WindowBackground);
VX_THEME_NUMBER_IS(Surface);
VX_THEME_NUMBER_IS(SurfaceSunken);
VX_THEME_NUMBER_IS(HoverBackground);
VX_THEME_NUMBER_IS(SelectionBackground);
VX_THEME_NUMBER_IS(FieldBackground);
VX_THEME_NUMBER_IS(ControlBackground);
VX_THEME_NUMBER_IS(ControlBackgroundAlt);
VX_THEME_NUMBER_IS(Border);
VX_THEME_NUMBER_IS(FocusBorder);
VX_THEME_NUMBER_IS(BorderDisabled);
VX_THEME_NUMBER_IS(BorderStrong);
VX_THEME_NUMBER_IS(Accent);
VX_THEME_NUMBER_IS(AccentHover);
VX_THEME_NUMBER_IS(AccentPressed);
VX_THEME_NUMBER_IS(AccentMuted);
VX_THEME_NUMBER_IS(Text);
VX_THEME_NUMBER_IS(TextOnAccent);
VX_THEME_NUMBER_IS(TextOnSelection);
VX_THEME_NUMBER_IS(TextSecondary);
VX_THEME_NUMBER_IS(TextTertiary);
VX_THEME_NUMBER_IS(TextMuted);
VX_THEME_NUMBER_IS(TextDisabled);
VX_THEME_NUMBER_IS(TextSecondaryAlt);
VX_THEME_NUMBER_IS(ScrollBarThumb);
VX_THEME_NUMBER_IS(BorderSubtle);
VX_THEME_NUMBER_IS(BorderFaint);
VX_THEME_NUMBER_IS(Success);
VX_THEME_NUMBER_IS(Warning);
VX_THEME_NUMBER_IS(Error);
VX_THEME_NUMBER_IS(Info);
VX_THEME_NUMBER_IS(PlotBackground);
VX_THEME_NUMBER_IS(PlotHighlight);
VX_THEME_NUMBER_IS(Separator);
VX_THEME_NUMBER_IS(ModalScrim);
VX_THEME_NUMBER_IS(Shadow);
VX_THEME_NUMBER_IS(DialogShadow);
VX_THEME_NUMBER_IS(DialogHighlight);
VX_THEME_NUMBER_IS(OverlayStrong);
VX_THEME_NUMBER_IS(Highlight);
// The metrics start after 95 colours of 16 bytes (1520) and two string views of 16 bytes each:
// 1520 + 32 = 1552. Views are that large with 8-byte pointers; with 4-byte pointers the build
// would stop here.
VX_THEME_NUMBER_IS(FontSize);
VX_THEME_NUMBER_IS(FontSizeSmall);
VX_THEME_NUMBER_IS(FontSizeTitle);
VX_THEME_NUMBER_IS(FontSizeMono);
VX_THEME_NUMBER_IS(BorderWidth);
VX_THEME_NUMBER_IS(FocusRingWidth);
VX_THEME_NUMBER_IS(Spacing1);
VX_THEME_NUMBER_IS(Spacing2);
VX_THEME_NUMBER_IS(Spacing3);
VX_THEME_NUMBER_IS(Spacing4);
VX_THEME_NUMBER_IS(Spacing5);
VX_THEME_NUMBER_IS(Spacing6);
VX_THEME_NUMBER_IS(Spacing7);
VX_THEME_NUMBER_IS(Spacing8);
VX_THEME_NUMBER_IS(SmallControlSize);
VX_THEME_NUMBER_IS(ScrollBarThickness);
VX_THEME_NUMBER_IS(ScrollBarButtonLength);
VX_THEME_NUMBER_IS(CheckMarkSize);
VX_THEME_NUMBER_IS(SliderTrackThickness);
VX_THEME_NUMBER_IS(SliderThumbSize);
VX_THEME_NUMBER_IS(CaptionHeight);
VX_THEME_NUMBER_IS(CaptionButtonWidth);
VX_THEME_NUMBER_IS(MenuHeight);
VX_THEME_NUMBER_IS(RadiusSmall);
VX_THEME_NUMBER_IS(RadiusMedium);
VX_THEME_NUMBER_IS(RadiusLarge);
VX_THEME_NUMBER_IS(RowHeight);
VX_THEME_NUMBER_IS(InputHeight);
VX_THEME_NUMBER_IS(ToolbarHeight);
VX_THEME_NUMBER_IS(DockTabHeight);
VX_THEME_NUMBER_IS(PanelGap);
#undef VX_THEME_NUMBER_IS

// Every metric number maps to the member of its name, once.
#define VX_THEME_METRIC_IS(member) \
  static_assert(theme_number::MetricMemberOf(theme_number::k##member) == &Theme::member, "metric " #member)
// Runs the table search at compile time. Because the first matching row wins, a number shared by
// two members fails for the one in the later row, and a missing row fails because the search
// returns null.
VX_THEME_METRIC_IS(FontSize);
VX_THEME_METRIC_IS(FontSizeSmall);
VX_THEME_METRIC_IS(FontSizeTitle);
VX_THEME_METRIC_IS(FontSizeMono);
VX_THEME_METRIC_IS(BorderWidth);
VX_THEME_METRIC_IS(FocusRingWidth);
VX_THEME_METRIC_IS(Spacing1);
VX_THEME_METRIC_IS(Spacing2);
VX_THEME_METRIC_IS(Spacing3);
VX_THEME_METRIC_IS(Spacing4);
VX_THEME_METRIC_IS(Spacing5);
VX_THEME_METRIC_IS(Spacing6);
VX_THEME_METRIC_IS(Spacing7);
VX_THEME_METRIC_IS(Spacing8);
VX_THEME_METRIC_IS(SmallControlSize);
VX_THEME_METRIC_IS(ScrollBarThickness);
VX_THEME_METRIC_IS(ScrollBarButtonLength);
VX_THEME_METRIC_IS(CheckMarkSize);
VX_THEME_METRIC_IS(SliderTrackThickness);
VX_THEME_METRIC_IS(SliderThumbSize);
VX_THEME_METRIC_IS(CaptionHeight);
VX_THEME_METRIC_IS(CaptionButtonWidth);
VX_THEME_METRIC_IS(MenuHeight);
VX_THEME_METRIC_IS(RadiusSmall);
VX_THEME_METRIC_IS(RadiusMedium);
VX_THEME_METRIC_IS(RadiusLarge);
VX_THEME_METRIC_IS(RowHeight);
VX_THEME_METRIC_IS(InputHeight);
VX_THEME_METRIC_IS(ToolbarHeight);
VX_THEME_METRIC_IS(DockTabHeight);
VX_THEME_METRIC_IS(PanelGap);
// For this metric and the two durations below, this check alone ties the number to its member, as
// the offset checks end at PanelGap.
VX_THEME_METRIC_IS(ControlHeight);
VX_THEME_METRIC_IS(MotionFastMs);
VX_THEME_METRIC_IS(MotionMediumMs);
#undef VX_THEME_METRIC_IS

}  // namespace vx::ui
