// Shared fixture of the painter's shape tests: one drawing run on an
// offscreen painter with a recorder current, giving both the pixels of the
// finished frame and the records.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui::testing {

inline constexpr Color kRed{1, 0, 0, 1};
inline constexpr Color kBlue{0, 0, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr std::uint32_t kPackedRed = 0xFFFF0000u;
inline constexpr std::uint32_t kPackedBlue = 0xFF0000FFu;

// Records of a kind; fills only unless asked otherwise.
enum class Strokes { Skip, Keep };
inline std::vector<render::PrimitiveRecord> RecordsOf(const render::PrimitiveRecorder& recorder, render::PrimitiveKind kind,
                                                      Strokes strokes = Strokes::Skip) {
  std::vector<render::PrimitiveRecord> out;
  for (const auto& record : recorder.Records()) {
    if (record.kind != kind) continue;
    if (strokes == Strokes::Skip && (record.flags & render::kRecordStroke) != 0) continue;
    out.push_back(record);
  }
  return out;
}

struct ShapeRun {
  FrameCapture capture;
  render::PrimitiveRecorder recorder;
  DrawCounters counters;

  // B, G, R, A of a pixel.
  std::array<std::uint8_t, 4> Pixel(std::uint32_t x, std::uint32_t y) const {
    const std::size_t at = (std::size_t(y) * capture.width + x) * 4;
    return {capture.pixels[at], capture.pixels[at + 1], capture.pixels[at + 2], capture.pixels[at + 3]};
  }
};

// Paints on a size x size offscreen painter cleared to black, with draw
// counting on and a recorder current (use_recorder) or not.
enum class UseRecorder { No, Yes };
inline void PaintShapes(ShapeRun& run, const std::function<void(Renderer&)>& draw,
                        UseRecorder use_recorder = UseRecorder::Yes, std::uint32_t size = 40) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(size, size, 96));
  renderer.SetDrawCounting(DrawCounting::On);
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear(kBlack);
  if (use_recorder == UseRecorder::Yes) renderer.SetCurrentRecorderForTesting(&run.recorder);
  draw(renderer);
  renderer.SetCurrentRecorderForTesting(nullptr);
  run.counters = renderer.DrawCounters();
  ASSERT_TRUE(renderer.EndFrame(nullptr, &run.capture));
  ASSERT_TRUE(run.capture.valid);
}

inline const std::array<std::uint8_t, 4> kRedPixel{0, 0, 255, 255};
inline const std::array<std::uint8_t, 4> kBluePixel{255, 0, 0, 255};
inline const std::array<std::uint8_t, 4> kBlackPixel{0, 0, 0, 255};

// An expected pixel of a frame.
struct Probe {
  std::uint32_t x, y;
  std::array<std::uint8_t, 4> bgra;
};

}  // namespace vx::ui::testing
