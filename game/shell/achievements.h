// The twenty achievements: the fixed table of ids, titles and descriptions,
// and the rules that decide, from the campaign and the progress, which of
// them the player has earned.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tb {
struct Campaign;
struct Progress;
}  // namespace tb

namespace Vesk {

struct Achievement {
  std::string_view id;  // upper-case ASCII with underscores, as stored in the progress
  std::string_view title;
  std::string_view description;
};

inline constexpr std::size_t kAchievementCount = 20;
extern const std::array<Achievement, kAchievementCount> kAchievements;

// The title of the achievement `id` (exact comparison), or `id` itself when
// the table has no such row.
std::string FindAchievementTitle(std::string_view id);
bool IsKnownAchievement(std::string_view id);

// The achievements the rules award for `progress` that its achievement set
// does not hold yet, in the order they are to be unlocked: below par,
// first ticket, each complete shift, all tickets, par counts, the optional
// CRC ticket, both XMODEM tickets, loopback in two lines, binder pages read,
// tickets closed without hints. "BOTH_PAR" is awarded by the run that closes
// a ticket, not here; the "open all" switch is the caller's to honour.
std::vector<std::string> EarnedAchievements(const tb::Campaign& campaign, const tb::Progress& progress);

}  // namespace Vesk
