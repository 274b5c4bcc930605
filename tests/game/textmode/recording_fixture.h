// A renderer on a small offscreen target with a primitive recorder current
// and the built-in monospace face as the theme's fonts, for tests that read
// what the text-mode painter drew; and a fake image sink that keeps what it
// was asked to make, destroy and draw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/textmode/image_cache.h"
#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace Vesk::testing {

// One recorded primitive, with its text run when it is text.
struct Primitive {
  // Primitives() fills this struct by aggregate order, so a new member belongs after text or the
  // initialiser there must change too.
  vx::ui::render::PrimitiveKind kind;
  float x, y, w, h;  // Line: x0, y0, x1, y1
  std::uint32_t color;
  float param;
  std::uint8_t flags;
  std::wstring text;
  // This and the two fields below keep their zeros unless the primitive is text.
  vx::ui::FontId font = 0;
  float size = 0;
  vx::ui::TextRunFlags textFlags = 0;
};

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
    // Taken before SetTheme, since TearDown restores it. Googletest runs TearDown even when the
    // ASSERT below fails, so later tests get the old theme back either way.
    saved_ = vx::ui::BaseTheme();
    vx::ui::Theme theme = vx::ui::BaseTheme();
    theme.UiFontFamily = L"JetBrains Mono";
    theme.MonoFontFamily = L"JetBrains Mono";
    vx::ui::SetTheme(theme);
    ASSERT_TRUE(renderer.AttachOffscreen(64, 64, 96));
    renderer.SetCurrentRecorderForTesting(&recorder);
  }
  void TearDown() override {
    // The recorder is declared after the renderer and so is destroyed first; clearing the pointer
    // keeps the renderer from holding a dead one.
    renderer.SetCurrentRecorderForTesting(nullptr);
    vx::ui::SetTheme(saved_);
  }

  std::vector<Primitive> Primitives() const {
    std::vector<Primitive> out;
    // Text records carry no index in use here: the nth Text record is paired with the nth text
    // run, so the loop has to visit every record in order.
    std::size_t run = 0;
    for (const auto& r : recorder.Records()) {
      Primitive p{r.kind, r.geometry[0], r.geometry[1], r.geometry[2], r.geometry[3], r.color, r.param, r.flags, {}};
      if (r.kind == vx::ui::render::PrimitiveKind::Text) {
        const auto& t = recorder.TextRuns().at(run++);
        // The copy lets a Primitive outlive the recorder's own text storage.
        p.text = std::wstring(recorder.TextSpan(t));
        p.font = t.font;
        p.size = t.size;
        p.textFlags = t.flags;
      }
      out.push_back(p);
    }
    return out;
  }
  std::vector<Primitive> OfKind(vx::ui::render::PrimitiveKind kind) const {
    std::vector<Primitive> out;
    // Filters the finished list, not the raw records, because skipping records earlier would upset
    // the pairing of text with its runs.
    for (const Primitive& p : Primitives()) {
      if (p.kind == kind) out.push_back(p);
    }
    return out;
  }

  vx::ui::Renderer renderer;
  vx::ui::render::PrimitiveRecorder recorder;

 private:
  vx::ui::Theme saved_ = vx::ui::BaseTheme();
};

class FakeImageSink final : public ImageSink {
 public:
  struct Made {
    ImageId id;
    std::int32_t width, height;
    ImageAlpha alpha;
    std::vector<std::uint8_t> pixels;
  };
  struct Draw {
    ImageId id;
    // A draw with a null source is stored with a default Rect here.
    vx::Rect destination, source;
    float opacity;
    ImageSampling sampling;
  };

  ImageId CreateImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                      ImageAlpha alpha) override {
    // A refused request returns 0, leaves no entry in made and uses up no id.
    if (failCreate || pixels == nullptr || width < 1 || height < 1) return 0;
    const ImageId id = nextId++;
    // Copies width * height * 4 bytes, so a 2 x 3 image must supply 24; the caller's buffer may go
    // away afterwards.
    made.push_back({id, width, height, alpha,
                    std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(width) * height * 4)});
    return id;
  }
  // Logs the id unchecked and leaves made alone, so repeated or unknown ids show up in destroyed.
  void DestroyImage(ImageId image) override { destroyed.push_back(image); }
  void DrawImageRegion(ImageId image, const vx::Rect& destination, const vx::Rect* source, float opacity,
                       ImageSampling sampling) override {
    draws.push_back({image, destination, source != nullptr ? *source : vx::Rect{}, opacity, sampling});
  }
  std::uint64_t DeviceGeneration() const override { return generation; }

  std::uint64_t generation = 1;
  bool failCreate = false;
  ImageId nextId = 1;
  std::vector<Made> made;
  std::vector<ImageId> destroyed;
  std::vector<Draw> draws;
};

}  // namespace Vesk::testing
