// The process-wide choice between the painter's two back ends, and the
// environment and command-line switches the painter reads once per process:
// the GPU renderer request, the paint-suppression mask and text-cost timing.
#pragma once

#include <cstdint>
#include <optional>

namespace vx::ui {

// The application's own preference; empty after start. The game sets false
// before it creates its window.
void SetGpuRendererOverride(std::optional<bool> value);
std::optional<bool> GpuRendererOverride();

// The back-end decision, evaluated afresh: a lone "--no-gpu-renderer" gives
// Direct2D; else VX_GPU_RENDERER starting with '0' gives Direct2D; else
// VX_GPU_RENDERER starting with '1' or a lone "--gpu-renderer" gives the GPU
// back end; else the override decides; else Direct2D. True means GPU.
bool DecideGpuRenderer();
// DecideGpuRenderer as evaluated on the first call of the process.
bool UsesGpuRenderer();

// Paint-suppression bits read from VXI_PAINT_SUPPRESS; each names the kinds
// of primitives whose Direct2D drawing is skipped.
enum PaintSuppression : std::uint32_t {
  kSuppressText = 1,
  kSuppressParagraph = 2,
  kSuppressLine = 4,
  kSuppressIcon = 8,
  kSuppressShape = 16,
  kSuppressImage = 32,
};
// The mask parsed afresh: the words "text", "paragraph", "line", "icon",
// "shape" and "image" found anywhere in the value (case-sensitive, no
// separators needed); 0 when unset, empty or 128 characters or longer.
std::uint32_t ParsePaintSuppression();
std::uint32_t PaintSuppressionMask();  // evaluated once per process

// VXI_TEXT_COST_TIMING starting with '1' (values of 8 characters or more
// leave it off).
bool ReadTextCostTiming();
bool TextCostTimingEnabled();  // evaluated once per process

// Tests the first occurrence of word only: true when it is followed by the
// end, a blank or a tab and stands at the start or after a blank or a tab.
// False for a null or empty argument or a word that does not occur.
bool CommandLineHasWord(const wchar_t* command_line, const wchar_t* word);

// The process-wide default device-lock timeout in microseconds (2000 at
// start); painters copy it when they are constructed.
std::int32_t& DefaultDeviceLockTimeout();

// Reads an environment variable into a caller's buffer with the fixed-buffer
// rule: false for a null argument or size 0, an unset variable, a value that
// does not fit with its terminator (size characters or more) or an empty
// value. The buffer's first byte is cleared first.
bool ReadEnvironmentValue(const char* name, char* buffer, std::uint64_t size);

// The PCI vendor id of the first adapter that is not a software adapter; 0
// when there is none. The adapter list is not available to the painter yet,
// so this answers 0.
std::uint32_t PrimaryAdapterVendorId();
bool IsNvidiaVendor(std::uint32_t vendor_id);  // 0x10DE

struct GpuPreference {
  bool force_on = false;
  bool force_off = false;
  bool preferred = false;
  std::uint32_t vendor_id = 0;
};
// False when forced off; else true when forced on; else preferred on an
// NVIDIA adapter.
bool PreferGpuRenderer(const GpuPreference& preference);

}  // namespace vx::ui
