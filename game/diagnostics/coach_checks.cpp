// The coach case table and the contrast measure.
#include "game/diagnostics/coach_checks.h"

#include <algorithm>
#include <cmath>

#include "base/color.h"

namespace Vesk {
namespace {

// The steps shared by the tickets whose first run shows a limit or a step
// mark (`first_run_query`), then the executed line, then the verify mark.
std::vector<CoachSmokeStep> RunStepVerify(const char* first_run_query) {
  return {{"", "check:coach:none"},
          {"coach:first-run", first_run_query},
          {"coach:first-step", "check:coach:exec"},
          {"coach:solved-run", "check:coach:verify"}};
}

std::vector<CoachSmokeCase> BuildCases() {
  std::vector<CoachSmokeCase> cases;
  cases.push_back({"1-02-loopback",
                   1,
                   {{"", "check:coach:ghost"},
                    {"coach:first", "check:coach:register"},
                    {"coach:first-step", "check:coach:none"},
                    {"coach:solved", "check:coach:run"},
                    {"coach:solved-run", "check:coach:chips"},
                    {"coach:test2", "check:coach:verify"}}});
  cases.push_back({"1-03-uplink",
                   2,
                   {{"", "check:coach:ghost"},
                    {"coach:first", "check:coach:none"},
                    {"coach:solved", "check:coach:run"},
                    {"coach:solved-run", "check:coach:verify"}}});
  cases.push_back({"1-04-downlink", 3, RunStepVerify("check:coach:step")});
  cases.push_back({"1-05-fixed-width", 4, RunStepVerify("check:coach:step")});
  cases.push_back({"2-01-length-prefix", 6, RunStepVerify("check:coach:limit")});
  cases.push_back({"2-04-checksum", 9, RunStepVerify("check:coach:limit")});
  return cases;
}

// The threshold is compared in the channel's own float precision: the float
// nearest 0.03928 lies just above the double 0.03928, and a channel given as
// exactly 0.03928 belongs on the linear branch.
double Linear(float channel) {
  const double c = channel;
  return channel <= 0.03928f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

const std::vector<CoachSmokeCase>& CoachSmokeCases() {
  static const std::vector<CoachSmokeCase> cases = BuildCases();
  return cases;
}

double RelativeLuminance(const vx::Color& color) {
  return 0.2126 * Linear(color.r) + 0.7152 * Linear(color.g) + 0.0722 * Linear(color.b);
}

double ContrastRatio(const vx::Color& a, const vx::Color& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace Vesk
