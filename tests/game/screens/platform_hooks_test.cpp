// The platform-service hooks answer as if no service were present, the same
// way every time.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/screens/platform_hooks.h"
#include "game/screens/screens.h"

namespace Vesk {
namespace {

TEST(PlatformHooks, AnswerNoServiceAndTheSameEachTime) {
  EXPECT_EQ(PlatformUserId(), 0);
  EXPECT_EQ(PlatformUserId(), 0);
  EXPECT_FALSE(PlatformCanShowKeyboard());
  EXPECT_FALSE(PlatformShowKeyboard(10, 20, 300, 200));
  EXPECT_FALSE(PlatformOverlayActive());
  EXPECT_EQ(PlatformLanguage(), "");
  std::set<std::string, std::less<>> achievements{"first"};
  PlatformStart();
  PlatformSetPresence("At the main menu");
  PlatformSyncAchievements(achievements);
  PlatformShutdown();
  EXPECT_EQ(achievements.size(), 1u);
}

}  // namespace
}  // namespace Vesk
