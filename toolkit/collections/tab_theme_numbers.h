// The theme numbers that the open-documents strip and the tab bar read: a
// colour number is 16 x the colour's index in the theme's colour table, a
// metric number names one theme field (theme_numbers.h resolves both).
#pragma once

namespace vx::ui::tab_theme {

inline constexpr int kBackground = 0;
inline constexpr int kPanel = 3 * 16;
inline constexpr int kHover = 4 * 16;
inline constexpr int kSelection = 5 * 16;
inline constexpr int kFocusRing = 10 * 16;
inline constexpr int kAccent = 13 * 16;
inline constexpr int kText = 17 * 16;
inline constexpr int kSecondaryText = 20 * 16;
inline constexpr int kMutedText = 22 * 16;
inline constexpr int kDisabledText = 23 * 16;
inline constexpr int kDisabledAccent = 25 * 16;
inline constexpr int kDivider = 61 * 16;
inline constexpr int kPlayback = 89 * 16;

inline constexpr int kTextSize = 1552;
inline constexpr int kSmallTextSize = 1556;
inline constexpr int kBorderWidth = 1572;
inline constexpr int kFocusRingWidth = 1576;
inline constexpr int kSpacingXs = 1580;
inline constexpr int kSpacingSm = 1584;
inline constexpr int kSpacingMd = 1588;
inline constexpr int kIconButtonSize = 1612;
inline constexpr int kSmallRadius = 1648;
inline constexpr int kMotionMs = 1904;
inline constexpr int kFlashMs = 1908;

}  // namespace vx::ui::tab_theme
