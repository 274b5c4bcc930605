// The coach case table and the WCAG contrast measure.
#include <gtest/gtest.h>

#include <cmath>

#include "base/color.h"
#include "game/diagnostics/coach_checks.h"

namespace Vesk {
namespace {

TEST(ContrastRatio, RunsFromOneToTwentyOneInEitherOrder) {
  const vx::Color black{0, 0, 0, 1};
  const vx::Color white{1, 1, 1, 1};
  const vx::Color grey{0.5f, 0.5f, 0.5f, 0.2f};
  EXPECT_DOUBLE_EQ(ContrastRatio(black, white), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(white, black), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(grey, grey), 1.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(grey, white), ContrastRatio(white, grey));
  EXPECT_NEAR(ContrastRatio(grey, black), 5.28, 0.01);
}

TEST(ContrastRatio, LuminanceTakesTheLinearBranchAtTheThreshold) {
  const float at = 0.03928f;
  EXPECT_DOUBLE_EQ(RelativeLuminance({at, 0, 0, 1}), 0.2126 * (static_cast<double>(at) / 12.92));
  EXPECT_DOUBLE_EQ(RelativeLuminance({0, 0.5f, 0, 0}), 0.7152 * std::pow((0.5 + 0.055) / 1.055, 2.4));
  EXPECT_DOUBLE_EQ(RelativeLuminance({1, 1, 1, 0}), 1.0) << "alpha is ignored";
}

TEST(CoachSmokeCases, OneSharedTableOfSixCases) {
  const auto& cases = CoachSmokeCases();
  EXPECT_EQ(&cases, &CoachSmokeCases());
  ASSERT_EQ(cases.size(), 6u);
  const std::vector<std::pair<std::string, std::int32_t>> expected = {
      {"1-02-loopback", 1}, {"1-03-uplink", 2},         {"1-04-downlink", 3},
      {"1-05-fixed-width", 4}, {"2-01-length-prefix", 6}, {"2-04-checksum", 9}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].ticket, expected[i].first);
    EXPECT_EQ(cases[i].closed, expected[i].second);
    ASSERT_FALSE(cases[i].steps.empty());
    EXPECT_TRUE(cases[i].steps.front().command.empty()) << "every case starts at the opening";
  }
  EXPECT_EQ(cases[0].steps.size(), 6u);
  EXPECT_EQ(cases[0].steps[1].command, "coach:first");
  EXPECT_EQ(cases[0].steps[1].query, "check:coach:register");
  EXPECT_EQ(cases[4].steps[1].query, "check:coach:limit");
  EXPECT_EQ(cases[3].steps[1].query, "check:coach:step");
  EXPECT_EQ(cases[5].steps.back().query, "check:coach:verify");
}

}  // namespace
}  // namespace Vesk
