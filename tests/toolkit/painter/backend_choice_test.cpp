// The back-end decision with its environment and command-line switches, the
// paint-suppression mask, text-cost timing and the fixed-buffer environment
// read.
#include "toolkit/painter/backend_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/utf.h"
#include "platform/win32/system.h"

namespace {

// Clears the switches before and after each test.
class BackendChoice : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // The three variables, the command line and the override are all process-wide, so a value left
  // by one test would change the result of the next. Clearing in SetUp as well also shields each
  // test from variables inherited from the shell.
  static void Clear() {
    unsetenv("VX_GPU_RENDERER");
    unsetenv("VXI_PAINT_SUPPRESS");
    unsetenv("VXI_TEXT_COST_TIMING");
    win32::ResetCommandLineForTesting();
    vx::ui::SetGpuRendererOverride(std::nullopt);
  }
  // A null value removes the variable, which lets the tables tell an unset variable from one set
  // to an empty string.
  static void SetEnv(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
};

// The rows fix an order of precedence. An off from either the switch or the variable wins, then an
// on from either, then the override, and with none of these the answer is false. So "0" with
// --gpu-renderer and an override of true gives false, while "1" beats an override of false. Only
// the first character of a short value counts: "1x" acts as on, and "2" leaves the choice to the
// override.
TEST_F(BackendChoice, DecisionTable) {
  struct Case {
    const char* env;
    const wchar_t* command_line;
    std::optional<bool> preference;
    bool gpu;
  };
  const Case cases[] = {
      {nullptr, L"game", std::nullopt, false},
      {nullptr, L"game --gpu-renderer", std::nullopt, true},
      {nullptr, L"game --gpu-renderer --no-gpu-renderer", std::nullopt, false},
      {"1", L"game --no-gpu-renderer", true, false},
      {"0", L"game --gpu-renderer", true, false},
      {"1", L"game", false, true},
      {"1x", L"game", std::nullopt, true},
      {"0", L"game", true, false},
      {"11111111", L"game", std::nullopt, false},  // 8 characters: ignored
      {"0000000000", L"game", true, true},         // ignored, so the override decides
      {"2", L"game", true, true},
      {"", L"game", std::nullopt, false},
      {nullptr, L"game", true, true},
      {nullptr, L"game --no-gpu-renderer-x --no-gpu-renderer", true,
       true},  // first occurrence only
      {nullptr, L"game x--gpu-renderer", std::nullopt, false},
      {nullptr, L"game\t--gpu-renderer\t-v", std::nullopt, true},
  };
  // Each row sets all three inputs, even to null or nullopt, so nothing carries over from the row
  // before.
  for (const Case& c : cases) {
    SetEnv("VX_GPU_RENDERER", c.env);
    win32::SetCommandLineForTesting(std::wstring(c.command_line));
    vx::ui::SetGpuRendererOverride(c.preference);
    EXPECT_EQ(vx::ui::DecideGpuRenderer(), c.gpu)
        << (c.env ? c.env : "(unset)") << " | " << vx::Utf16ToUtf8(c.command_line);
  }
}

// An override of false is a real choice and differs from having none.
TEST_F(BackendChoice, OverrideIsEmptyUntilSet) {
  EXPECT_FALSE(vx::ui::GpuRendererOverride().has_value());
  vx::ui::SetGpuRendererOverride(false);
  EXPECT_EQ(vx::ui::GpuRendererOverride(), false);
  vx::ui::SetGpuRendererOverride(std::nullopt);
  EXPECT_FALSE(vx::ui::GpuRendererOverride().has_value());
}

// The first answer is kept for the life of the process and Clear cannot reset it. The test
// therefore takes whichever value it finds and sets the variable to the opposite: a fresh decision
// follows the change, the kept one does not.
TEST_F(BackendChoice, UsesGpuRendererIsDecidedOnce) {
  const bool first = vx::ui::UsesGpuRenderer();
  SetEnv("VX_GPU_RENDERER", first ? "0" : "1");
  EXPECT_EQ(vx::ui::DecideGpuRenderer(), !first);
  EXPECT_EQ(vx::ui::UsesGpuRenderer(), first);
}

// A match must be bounded by a space, a tab or an end of the line. The search stops at the first
// occurrence, so "--gpu-renderers" hides the valid word after it.
TEST_F(BackendChoice, CommandLineHasWordTestsTheFirstOccurrence) {
  struct Case {
    const wchar_t* line;
    const wchar_t* word;
    bool has;
  };
  const Case cases[] = {
      {L"--gpu-renderer", L"--gpu-renderer", true},
      {L"a --gpu-renderer", L"--gpu-renderer", true},
      {L"a\t--gpu-renderer\tb", L"--gpu-renderer", true},
      {L"a --gpu-rendererX", L"--gpu-renderer", false},
      {L"a X--gpu-renderer", L"--gpu-renderer", false},
      {L"a --gpu-renderers --gpu-renderer", L"--gpu-renderer", false},
      {L"a b", L"--gpu-renderer", false},
      {L"", L"--gpu-renderer", false},
      {nullptr, L"--gpu-renderer", false},
      {L"a --gpu-renderer", nullptr, false},
      {L"a b", L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vx::ui::CommandLineHasWord(c.line, c.word), c.has)
        << (c.line ? vx::Utf16ToUtf8(c.line) : "(null)");
  }
}

// Words are found anywhere in the value, in either order and without separators, and their bits
// are combined: "imageshape" gives the same 48 as "shape,image". Matching is case-sensitive, so
// "Text" gives 0.
TEST_F(BackendChoice, PaintSuppressionWords) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"shape,image", 48},    {"image shape", 48}, {"imageshape", 48}, {"textline", 5},
      {"paragraph icon", 10}, {"Text", 0},         {"abc", 0},         {"", 0},
  };
  for (const auto& [value, mask] : cases) {
    SetEnv("VXI_PAINT_SUPPRESS", value);
    EXPECT_EQ(vx::ui::ParsePaintSuppression(), mask) << value;
  }
  // The 12 leading characters hold two valid words and 188 more bring the length to 200. A
  // shortened read would still give 48, so the 0 shows that an overlong value is dropped whole.
  const std::string long_value = "shape image " + std::string(188, 'x');
  ASSERT_EQ(long_value.size(), 200u);
  SetEnv("VXI_PAINT_SUPPRESS", long_value.c_str());
  EXPECT_EQ(vx::ui::ParsePaintSuppression(), 0u);
  SetEnv("VXI_PAINT_SUPPRESS", nullptr);
  EXPECT_EQ(vx::ui::ParsePaintSuppression(), 0u);
}

// The first character decides here too, but an 8-character value counts as off even when it starts
// with 1.
TEST_F(BackendChoice, TextCostTiming) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"1yes", true}, {"0", false}, {"2", false}, {"", false}, {"11111111", false}, {nullptr, false},
  };
  for (const auto& [value, on] : cases) {
    SetEnv("VXI_TEXT_COST_TIMING", value);
    EXPECT_EQ(vx::ui::ReadTextCostTiming(), on) << (value ? value : "(unset)");
  }
}

// Four bytes hold three characters and the terminator, so "abc" just fits and "abcd" fails.
TEST_F(BackendChoice, ReadEnvironmentValueNeedsRoomForTheTerminator) {
  char buffer[4] = {'z', 'z', 'z', 'z'};
  SetEnv("VX_GPU_RENDERER", "abc");
  EXPECT_TRUE(vx::ui::ReadEnvironmentValue("VX_GPU_RENDERER", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abc");
  SetEnv("VX_GPU_RENDERER", "abcd");
  // Puts back a non-zero marker, so the check below shows that the failed read empties the buffer.
  buffer[0] = 'z';
  EXPECT_FALSE(vx::ui::ReadEnvironmentValue("VX_GPU_RENDERER", buffer, sizeof buffer));
  EXPECT_EQ(buffer[0], '\0');
  // A variable that is set but empty is reported as false, like a failed read.
  SetEnv("VX_GPU_RENDERER", "");
  EXPECT_FALSE(vx::ui::ReadEnvironmentValue("VX_GPU_RENDERER", buffer, sizeof buffer));
  EXPECT_FALSE(vx::ui::ReadEnvironmentValue(nullptr, buffer, sizeof buffer));
  EXPECT_FALSE(vx::ui::ReadEnvironmentValue("VX_GPU_RENDERER", nullptr, 4));
  EXPECT_FALSE(vx::ui::ReadEnvironmentValue("VX_GPU_RENDERER", buffer, 0));
}

// Force-off beats force-on, and force-on needs no vendor. Without either, both the preference and
// a matching vendor are required; 0x10DE is 4318 in decimal, so the last row fails on the
// preference alone.
TEST(GpuPreference, ForceAndVendor) {
  struct Case {
    vx::ui::GpuPreference preference;
    bool gpu;
  };
  const Case cases[] = {
      {{.force_on = true, .force_off = true}, false},
      {{.force_on = true}, true},
      {{.preferred = true, .vendor_id = 0x10DE}, true},
      {{.preferred = true, .vendor_id = 0x1002}, false},
      {{.preferred = false, .vendor_id = 4318}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(vx::ui::PreferGpuRenderer(c.preference), c.gpu);
  EXPECT_TRUE(vx::ui::IsNvidiaVendor(4318));
  EXPECT_FALSE(vx::ui::IsNvidiaVendor(0));
}

}  // namespace
