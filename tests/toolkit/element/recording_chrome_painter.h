// A chrome painter for tests: records each request with the painter's
// opacity at that moment, and draws nothing.
#pragma once

#include <vector>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui::testing {

class RecordingChromePainter : public ChromePainter {
 public:
  struct Call {
    ChromeElement kind;
    ChromeElementArgs args;
    float opacity;
  };

  RecordingChromePainter() { SetCurrentChromePainter(this); }
  ~RecordingChromePainter() override { SetCurrentChromePainter(nullptr); }

  Rect Paint(Renderer& renderer, ChromeElement kind, const ChromeElementArgs& args) override {
    calls.push_back({kind, args, renderer.CurrentOpacity()});
    return args.Bounds;
  }

  std::vector<Call> calls;
};

}  // namespace vx::ui::testing
