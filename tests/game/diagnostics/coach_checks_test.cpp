// The coach case table and the WCAG contrast measure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
  // A channel of 0.5 has a luminance of about 0.214, and 0.264 / 0.05 is about 5.28.
  EXPECT_NEAR(ContrastRatio(grey, black), 5.28, 0.01);
}

// The two formulas nearly meet at the threshold, about 0.003040 against 0.003039, so the exact
// comparison is what shows which one was used.
TEST(ContrastRatio, LuminanceTakesTheLinearBranchAtTheThreshold) {
  const float at = 0.03928f;
  EXPECT_DOUBLE_EQ(RelativeLuminance({at, 0, 0, 1}), 0.2126 * (static_cast<double>(at) / 12.92));
  EXPECT_DOUBLE_EQ(RelativeLuminance({0, 0.5f, 0, 0}), 0.7152 * std::pow((0.5 + 0.055) / 1.055, 2.4));
  EXPECT_DOUBLE_EQ(RelativeLuminance({1, 1, 1, 0}), 1.0) << "alpha is ignored";
}

TEST(CoachSmokeCases, OneSharedTableOfSixCases) {
  const auto& cases = CoachSmokeCases();
  // Both calls must give the same object, not an equal copy.
  EXPECT_EQ(&cases, &CoachSmokeCases());
  using Steps = std::vector<std::pair<std::string, std::string>>;  // command, mark after "check:coach:"
  const Steps run_step = {{"", "none"}, {"coach:first-run", "step"}, {"coach:first-step", "exec"},
                          {"coach:solved-run", "verify"}};
  const Steps limit_step = {{"", "none"}, {"coach:first-run", "limit"}, {"coach:first-step", "exec"},
                            {"coach:solved-run", "verify"}};
  struct Case {
    std::string ticket;
    std::int32_t closed;
    Steps steps;
  };
  const std::vector<Case> expected = {
      {"1-02-loopback", 1,
       {{"", "ghost"}, {"coach:first", "register"}, {"coach:first-step", "none"}, {"coach:solved", "run"},
        {"coach:solved-run", "chips"}, {"coach:test2", "verify"}}},
      {"1-03-uplink", 2, {{"", "ghost"}, {"coach:first", "none"}, {"coach:solved", "run"}, {"coach:solved-run", "verify"}}},
      {"1-04-downlink", 3, run_step},
      {"1-05-fixed-width", 4, run_step},
      {"2-01-length-prefix", 6, limit_step},
      {"2-04-checksum", 9, limit_step},
  };
  // Stops here on a different count, because the loop indexes both tables with the same i.
  ASSERT_EQ(cases.size(), expected.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].ticket, expected[i].ticket);
    EXPECT_EQ(cases[i].closed, expected[i].closed) << cases[i].ticket;
    Steps steps;
    // "check:coach:" is 12 characters long, so only the mark is compared. The prefix dropped here
    // is checked separately below, and substr throws if a query is shorter than that.
    for (const CoachSmokeStep& step : cases[i].steps) steps.emplace_back(step.command, step.query.substr(12));
    EXPECT_EQ(steps, expected[i].steps) << cases[i].ticket;
    for (const CoachSmokeStep& step : cases[i].steps) EXPECT_EQ(step.query.rfind("check:coach:", 0), 0u);
  }
}

}  // namespace
}  // namespace Vesk
