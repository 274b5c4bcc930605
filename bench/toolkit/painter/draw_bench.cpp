// Cost of drawing through the painter on an offscreen 1440 x 900 target, the
// path every frame takes on a machine without a GPU: shape primitives per
// call and as a whole frame (with and without the shared graphics device's
// lock around it), images, clips, and text measured and drawn in the
// monospace and the UI face, cold and warm, plus a wrapped paragraph.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/painter/graphics_device_provider.h"
#include "toolkit/painter/renderer.h"

namespace {

using vx::Color;
using vx::Point;
using vx::Rect;
using vx::ui::Renderer;

constexpr std::uint32_t kWidth = 1440;
constexpr std::uint32_t kHeight = 900;
constexpr vx::ui::FontId kUiFont = 0;
constexpr vx::ui::FontId kMonoFont = 1;

const Color kFill{0.2f, 0.4f, 0.8f, 1.0f};
const Color kInk{0.9f, 0.9f, 0.9f, 1.0f};

// A painter bound to the offscreen target, with the built-in fonts only so
// that figures do not depend on the machine's installed fonts; with a
// provider it locks that device around each frame.
std::unique_ptr<Renderer> MakeTarget(vx::ui::GraphicsDeviceProvider* provider = nullptr) {
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  auto renderer = std::make_unique<Renderer>();
  renderer->SetGraphicsDeviceProvider(provider);
  if (!renderer->AttachOffscreen(kWidth, kHeight, 96)) return nullptr;
  return renderer;
}

// Runs one primitive per iteration inside a frame, spread over the target
// so that no two calls cover the same pixels more than needed.
template <typename Draw>
void RunPerCall(benchmark::State& state, Draw draw) {
  auto renderer = MakeTarget();
  if (!renderer || !renderer->BeginFrame()) {
    state.SkipWithError("no offscreen target");
    return;
  }
  std::uint32_t i = 0;
  for (auto _ : state) {
    const float x = static_cast<float>((i * 37) % 1300);
    const float y = static_cast<float>((i * 53) % 800);
    draw(*renderer, x, y);
    ++i;
  }
  renderer->EndFrame(nullptr, nullptr);
}

void BM_FillRect(benchmark::State& state) {
  RunPerCall(state, [](Renderer& r, float x, float y) { r.FillRect({x, y, 120, 40}, kFill); });
}
BENCHMARK(BM_FillRect);

void BM_StrokeRect(benchmark::State& state) {
  RunPerCall(state, [](Renderer& r, float x, float y) { r.StrokeRect({x, y, 120, 40}, kFill, 1); });
}
BENCHMARK(BM_StrokeRect);

void BM_FillRoundedRect(benchmark::State& state) {
  RunPerCall(state, [](Renderer& r, float x, float y) { r.FillRoundedRect({x, y, 120, 40}, 6, kFill); });
}
BENCHMARK(BM_FillRoundedRect);

void BM_StrokeRoundedRect(benchmark::State& state) {
  RunPerCall(state, [](Renderer& r, float x, float y) { r.StrokeRoundedRect({x, y, 120, 40}, 6, kFill, 1); });
}
BENCHMARK(BM_StrokeRoundedRect);

void BM_DrawLine(benchmark::State& state) {
  RunPerCall(state, [](Renderer& r, float x, float y) { r.DrawLine({x, y}, {x + 120, y + 40}, kInk, 1); });
}
BENCHMARK(BM_DrawLine);

// A 200-point wave, new points every call so no cached geometry is reused.
void BM_Polyline200(benchmark::State& state) {
  std::vector<Point> points(200);
  RunPerCall(state, [&points](Renderer& r, float x, float y) {
    for (std::size_t k = 0; k < points.size(); ++k) {
      const float t = static_cast<float>(k);
      points[k] = {x * 0.1f + t * 6.5f, y + 50 + 40 * std::sin(t * 0.2f + x)};
    }
    r.DrawPolyline(points.data(), points.size(), kInk, 1.5f, Renderer::GeometryCaching::Off);
  });
}
BENCHMARK(BM_Polyline200);

void BM_ClipPushPop(benchmark::State& state) {
  RunPerCall(state, [](Renderer& r, float x, float y) {
    r.PushClip({x, y, 200, 60});
    r.PopClip();
  });
}
BENCHMARK(BM_ClipPushPop);

std::vector<std::uint8_t> ImagePixels() {
  std::vector<std::uint8_t> pixels(64 * 64 * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = static_cast<std::uint8_t>(i);
    pixels[i + 1] = static_cast<std::uint8_t>(i >> 8);
    pixels[i + 2] = 0x80;
    pixels[i + 3] = 0xFF;
  }
  return pixels;
}

// One iteration: a 64 x 64 image drawn 100 times over the target.
void BM_Image64x100(benchmark::State& state) {
  auto renderer = MakeTarget();
  const std::vector<std::uint8_t> pixels = ImagePixels();
  const vx::ui::ImageId image =
      renderer ? renderer->CreateImage(pixels.data(), 64, 64, vx::ui::ImageAlpha::Opaque) : 0;
  if (image == 0 || !renderer->BeginFrame()) {
    state.SkipWithError("no image");
    return;
  }
  for (auto _ : state) {
    for (int k = 0; k < 100; ++k) {
      const Rect at{static_cast<float>((k % 20) * 70), static_cast<float>((k / 20) * 70), 64, 64};
      renderer->DrawImageRegion(image, at, nullptr, 1.0f, vx::ui::ImageInterpolation::Nearest);
    }
  }
  renderer->EndFrame(nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Image64x100);

// The game's provider in miniature: every slot forwards to the device.
class DeviceProvider : public vx::ui::GraphicsDeviceProvider {
 public:
  explicit DeviceProvider(std::shared_ptr<vx::ui::GraphicsDevice> device) : device_(std::move(device)) {}
  std::shared_ptr<d3d11::Device> D3D11Device() override { return device_->D3D11Device(); }
  bool Lock(std::int32_t timeout_micros) override { return device_->Lock(timeout_micros); }
  bool TryLock() override { return device_->TryLock(); }
  void Unlock() override { device_->Unlock(); }

 private:
  std::shared_ptr<vx::ui::GraphicsDevice> device_;
};

// A whole frame of a busy panel: clear, 40 rows each with a clip, a filled
// and a stroked rectangle, a rounded badge and a rule, then finishing the
// target as EndFrame does for a window. Argument 1: the painter locks the
// shared device around each frame.
void BM_ShapeFrame(benchmark::State& state) {
  std::unique_ptr<DeviceProvider> provider;
  if (state.range(0) != 0) {
    provider = std::make_unique<DeviceProvider>(vx::ui::GraphicsDevice::Create(true, false, 0));
  }
  auto renderer = MakeTarget(provider.get());
  if (!renderer) {
    state.SkipWithError("no offscreen target");
    return;
  }
  for (auto _ : state) {
    if (!renderer->BeginFrame()) break;
    renderer->Clear({0.1f, 0.1f, 0.12f, 1});
    for (int row = 0; row < 40; ++row) {
      const float y = static_cast<float>(row) * 22.0f;
      renderer->PushClip({0, y, 1440, 22});
      renderer->FillRect({0, y, 1440, 22}, row % 2 != 0 ? kFill : Color{0.15f, 0.15f, 0.2f, 1});
      renderer->StrokeRect({4.5f, y + 2.5f, 300, 17}, kInk, 1);
      renderer->FillRoundedRect({320, y + 3, 60, 16}, 5, kInk);
      renderer->DrawLine({0, y + 21.5f}, {1440, y + 21.5f}, kInk, 1);
      renderer->PopClip();
    }
    renderer->EndFrame(nullptr, nullptr);
  }
}
BENCHMARK(BM_ShapeFrame)->ArgName("provider")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An uncontended lock and unlock of the shared device, as each frame takes.
void BM_DeviceLockUnlock(benchmark::State& state) {
  auto device = vx::ui::GraphicsDevice::Create(true, false, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(device->Lock(2000));
    device->Unlock();
  }
}
BENCHMARK(BM_DeviceLockUnlock);

// ---- Text ----

// A 160-character line; the salt changes its first characters so that a
// cold run never finds it in a cache.
std::wstring Line160(std::uint32_t salt) {
  std::wstring line;
  const wchar_t* words = L"the card sent 12 bytes of the frame where the ticket expected 14; ";
  while (line.size() < 160) line += words;
  line.resize(160);
  for (int k = 0; k < 6; ++k) {
    line[static_cast<std::size_t>(k)] = static_cast<wchar_t>(L'a' + (salt >> (k * 4)) % 16);
  }
  return line;
}

Renderer::TextStyle LineStyle(vx::ui::FontId font) { return {.size = 13, .font = font}; }

// Measuring the line: warm measures one line again and again (its layout
// cached); cold measures a line never seen before each time.
void BM_MeasureLine(benchmark::State& state) {
  const auto font = static_cast<vx::ui::FontId>(state.range(0));
  const bool cold = state.range(1) != 0;
  auto renderer = MakeTarget();
  if (!renderer) {
    state.SkipWithError("no offscreen target");
    return;
  }
  std::uint32_t salt = 0;
  std::wstring line = Line160(salt);
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      line = Line160(++salt);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(renderer->MeasureText(line, 13, vx::ui::FontBold::No, 0, font, vx::ui::FontItalic::No,
                                                   Renderer::Literal::Yes));
  }
}
BENCHMARK(BM_MeasureLine)
    ->ArgNames({"font", "cold"})
    ->ArgsProduct({{kMonoFont, kUiFont}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The same line drawn again and again: layout and glyphs cached.
void BM_DrawLineWarm(benchmark::State& state) {
  const auto font = static_cast<vx::ui::FontId>(state.range(0));
  auto renderer = MakeTarget();
  if (!renderer || !renderer->BeginFrame()) {
    state.SkipWithError("no offscreen target");
    return;
  }
  const std::wstring line = Line160(0);
  const auto style = LineStyle(font);
  renderer->DrawText(line, {10, 10, 1420, 20}, kInk, style);
  std::uint32_t i = 0;
  for (auto _ : state) {
    const float y = static_cast<float>((i++ * 20) % 860);
    renderer->DrawText(line, {10, y, 1420, 20}, kInk, style);
  }
  renderer->EndFrame(nullptr, nullptr);
}
BENCHMARK(BM_DrawLineWarm)->ArgName("font")->Arg(kMonoFont)->Arg(kUiFont)->Unit(benchmark::kMicrosecond);

// A line never drawn before, on a painter that has drawn nothing: the
// layout, its format and the painter's glyph caches are all made.
void BM_DrawLineCold(benchmark::State& state) {
  const auto font = static_cast<vx::ui::FontId>(state.range(0));
  const auto style = LineStyle(font);
  std::uint32_t salt = 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto renderer = MakeTarget();
    const bool ready = renderer && renderer->BeginFrame();
    const std::wstring line = Line160(salt++);
    state.ResumeTiming();
    if (ready) renderer->DrawText(line, {10, 10, 1420, 20}, kInk, style);
    state.PauseTiming();
    if (ready) renderer->EndFrame(nullptr, nullptr);
    renderer.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DrawLineCold)->ArgName("font")->Arg(kMonoFont)->Arg(kUiFont)->Unit(benchmark::kMicrosecond);

// A paragraph of about 900 characters wrapped at 60 columns of the
// monospace face.
void BM_DrawParagraph60(benchmark::State& state) {
  auto renderer = MakeTarget();
  if (!renderer || !renderer->BeginFrame()) {
    state.SkipWithError("no offscreen target");
    return;
  }
  std::wstring text;
  while (text.size() < 900) text += L"The ticket asked for fourteen bytes and the card sent twelve. ";
  const vx::Size digit = renderer->MeasureText(L"0000000000", 13, vx::ui::FontBold::No, 0, kMonoFont,
                                          vx::ui::FontItalic::No, Renderer::Literal::Yes);
  const float width = digit.width * 6.0f;  // 60 columns
  for (auto _ : state) {
    renderer->DrawParagraph(text, {10, 10, width, 880}, kInk, 13, vx::ui::FontBold::No, 0, kMonoFont,
                            Renderer::Literal::Yes);
  }
  renderer->EndFrame(nullptr, nullptr);
}
BENCHMARK(BM_DrawParagraph60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
