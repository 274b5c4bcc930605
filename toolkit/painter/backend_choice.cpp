// The back-end decision and the painter's environment switches.
#include "toolkit/painter/backend_choice.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/win32/system.h"
#include "toolkit/gpu/runtime/runtime.h"

namespace vx::ui {
namespace {

// -1 no override, 0 false, 1 true.
std::atomic<int> g_override{-1};

bool IsBlankOrTab(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

void SetGpuRendererOverride(std::optional<bool> value) {
  // All three states share one atomic, so a reader never sees a half-made change. UsesGpuRenderer
  // keeps its first answer, so a value set after that call no longer affects it.
  g_override.store(value ? (*value ? 1 : 0) : -1);
}

std::optional<bool> GpuRendererOverride() {
  const int value = g_override.load();
  if (value < 0) return std::nullopt;
  return value == 1;
}

bool ReadEnvironmentValue(const char* name, char* buffer, std::uint64_t size) {
  if (name == nullptr || buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  const std::size_t length = std::strlen(value);
  // The value and its terminator must fit.
  if (length >= size) return false;
  // The extra byte copies the terminator. A buffer of 8 takes up to 7 characters.
  std::memcpy(buffer, value, length + 1);
  return length > 0;
}

bool CommandLineHasWord(const wchar_t* command_line, const wchar_t* word) {
  if (command_line == nullptr || word == nullptr || word[0] == L'\0') return false;
  const wchar_t* found = std::wcsstr(command_line, word);
  if (found == nullptr) return false;
  const wchar_t after = found[std::wcslen(word)];
  const bool ends = after == L'\0' || IsBlankOrTab(after);
  // The start is tested first because found[-1] would otherwise read before the string.
  const bool starts = found == command_line || IsBlankOrTab(found[-1]);
  return ends && starts;
}

// The two requests are kept apart so that off can win: with VX_GPU_RENDERER=0 and "--gpu-renderer"
// both are set, and the result is false.
bool DecideGpuRenderer() {
  bool on_request = false;
  bool off_request = false;
  char value[8];
  if (ReadEnvironmentValue("VX_GPU_RENDERER", value, sizeof value)) {
    if (value[0] == '0') off_request = true;
    if (value[0] == '1') on_request = true;
  }
  const std::wstring command_line = std::wstring(win32::GetCommandLineW());
  if (CommandLineHasWord(command_line.c_str(), L"--no-gpu-renderer")) return false;
  if (CommandLineHasWord(command_line.c_str(), L"--gpu-renderer")) on_request = true;
  if (off_request) return false;
  if (on_request) return true;
  if (const auto preference = GpuRendererOverride()) return *preference;
  return false;
}

bool UsesGpuRenderer() {
  // The static is initialized once, even when threads race, so the choice cannot change while the
  // process runs.
  static const bool decided = DecideGpuRenderer();
  return decided;
}

std::uint32_t ParsePaintSuppression() {
  char value[128];
  if (!ReadEnvironmentValue("VXI_PAINT_SUPPRESS", value, sizeof value)) return 0;
  static constexpr struct {
    const char* word;
    std::uint32_t bit;
  } kWords[] = {{"text", kSuppressText},   {"paragraph", kSuppressParagraph},
                {"line", kSuppressLine},   {"icon", kSuppressIcon},
                {"shape", kSuppressShape}, {"image", kSuppressImage}};
  // Words are found as substrings, so "textline" gives 1 | 4 = 5.
  std::uint32_t mask = 0;
  for (const auto& entry : kWords) {
    if (std::strstr(value, entry.word) != nullptr) mask |= entry.bit;
  }
  return mask;
}

std::uint32_t PaintSuppressionMask() {
  static const std::uint32_t mask = ParsePaintSuppression();
  return mask;
}

bool ReadTextCostTiming() {
  char value[8];
  return ReadEnvironmentValue("VXI_TEXT_COST_TIMING", value, sizeof value) && value[0] == '1';
}

bool TextCostTimingEnabled() {
  static const bool enabled = ReadTextCostTiming();
  return enabled;
}

// Returns a reference so that callers can change the default by assigning to it; painters that
// already exist keep their copy.
std::int32_t& DefaultDeviceLockTimeout() {
  static std::int32_t timeout = 2000;
  return timeout;
}

std::uint32_t PrimaryAdapterVendorId() {
  // The order of the adapter list decides when several hardware adapters are present.
  for (const gpu::AdapterInfo& adapter : gpu::EnumerateAdapters()) {
    if (adapter.kind != gpu::AdapterKind::Software) return adapter.vendorId;
  }
  return 0;
}

bool IsNvidiaVendor(std::uint32_t vendor_id) { return vendor_id == 0x10DE; }

// Off is tested before on, so setting both gives false. The vendor counts only when neither is
// forced.
bool PreferGpuRenderer(const GpuPreference& preference) {
  if (preference.force_off) return false;
  if (preference.force_on) return true;
  return preference.preferred && IsNvidiaVendor(preference.vendor_id);
}

}  // namespace vx::ui
