// Cost of handing a finished 1440 x 900 frame to a window, whole or one
// 18-pixel row of it (a dirty rectangle): on the headless backend (what unit
// runs use), and on the X11 backend (shared-memory put-image) when a display
// is there, e.g. under Xvfb.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/win32/headless.h"
#include "platform/win32/present.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"

namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 900;

// A premultiplied BGRA frame with some variety in every row.
std::vector<std::uint8_t> Frame() {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = static_cast<std::uint8_t>(i / 4);
    pixels[i + 1] = static_cast<std::uint8_t>(i / (4 * kWidth));
    pixels[i + 2] = 0x40;
    pixels[i + 3] = 0xFF;
  }
  return pixels;
}

win32::HWND MakeWindow() {
  static bool registered = false;
  if (!registered) {
    win32::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpszClassName = L"PresentTarget";
    wc.lpfnWndProc = win32::DefWindowProcW;
    win32::RegisterClassExW(&wc);
    registered = true;
  }
  return win32::CreateWindowExW(0, L"PresentTarget", L"", win32::WS_POPUP | win32::WS_VISIBLE, 0, 0, kWidth,
                                kHeight, nullptr, nullptr, nullptr, nullptr);
}

enum class Area { WholeFrame = 0, OneRow = 1 };

void RunPresent(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = Frame();
  const win32::HWND window = MakeWindow();
  if (window == nullptr || !win32::PresentFrame(window, frame.data(), kWidth, kHeight, kWidth * 4)) {
    state.SkipWithError("no window to present to");
    return;
  }
  const win32::RECT row{0, 450, kWidth, 468};
  const win32::RECT* dirty = static_cast<Area>(state.range(0)) == Area::OneRow ? &row : nullptr;
  for (auto _ : state) {
    if (!win32::PresentFrame(window, frame.data(), kWidth, kHeight, kWidth * 4, dirty)) {
      state.SkipWithError("present failed");
      break;
    }
  }
  win32::DestroyWindow(window);
}

void BM_PresentHeadless(benchmark::State& state) {
  win32::headless::Reset();
  RunPresent(state);
}
BENCHMARK(BM_PresentHeadless)->ArgName("one_row")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Registered after the headless run: installing the X11 backend replaces the
// headless one for the rest of the process.
void BM_PresentX11(benchmark::State& state) {
  static const bool installed = win32::x11::Install();
  if (!installed) {
    state.SkipWithError("no X display");
    return;
  }
  RunPresent(state);
}
BENCHMARK(BM_PresentX11)->ArgName("one_row")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
