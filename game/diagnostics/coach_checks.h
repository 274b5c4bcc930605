// The self-test's per-ticket coach cases (the Bench command to send and the
// coach query that must then hold) and the WCAG contrast measure with which
// the self-test checks the ghost text's colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {
struct Color;
}

namespace Vesk {

// One command for the Bench (empty: none, the state right after opening) and
// the "check:coach:" query that must answer true after it.
struct CoachSmokeStep {
  std::string command;
  std::string query;
};

// One coached ticket: opened with `closed` non-optional tickets closed, then
// walked through its steps in order.
struct CoachSmokeCase {
  std::string ticket;
  std::int32_t closed = 0;
  std::vector<CoachSmokeStep> steps;
};

// The six coach cases, in the order the self-test walks them. Built once on
// the first call (thread-safe) and shared until the program ends.
const std::vector<CoachSmokeCase>& CoachSmokeCases();

// WCAG 2.0 relative luminance of the red, green and blue (each 0..1, alpha
// ignored), linearised in double precision.
double RelativeLuminance(const vx::Color& color);
// WCAG contrast ratio of two colours, 1 (same luminance) to 21, in either
// order.
double ContrastRatio(const vx::Color& a, const vx::Color& b);

}  // namespace Vesk
