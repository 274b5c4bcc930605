// The chrome painter's base answers, the plain-box painter that is in force
// until another is installed, and the process-wide current painter.
#include "toolkit/chrome/chrome_painter.h"

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

bool ChromePainter::UsesFixedScrollThumb(float) { return false; }
bool ChromePainter::HidesIdleScrollBars() { return false; }
Point ChromePainter::PressedContentOffset() { return {}; }
ChromeInsets ChromePainter::PopupInsets() { return {}; }
ChromeInsets ChromePainter::FrameInsets() { return {}; }
CaptionStyle ChromePainter::CaptionStyleOf() { return {}; }
bool ChromePainter::UsesStateColours() { return true; }
bool ChromePainter::InvertsPressedControls() { return false; }
bool ChromePainter::IsClassic() { return false; }
bool ChromePainter::SquareScrollThumb() { return false; }
bool ChromePainter::HidesUnscrollableScrollBars() { return false; }
bool ChromePainter::AccentPressedScrollButtons() { return false; }

bool IsVisibleFill(const Color& color) { return color.a > 0.001f; }
bool IsVisibleStroke(const Color& color, float width) { return width > 0 && color.a > 0.001f; }

namespace {

std::uint32_t Pack(const Color& c) {
  return (std::uint32_t{ColorChannelToByte(c.a)} << 24) | (std::uint32_t{ColorChannelToByte(c.r)} << 16) |
         (std::uint32_t{ColorChannelToByte(c.g)} << 8) | std::uint32_t{ColorChannelToByte(c.b)};
}

// Fills, then outlines, the rectangle (rounded above a radius of 0.5) into
// the recorder of the frame in progress; draws nothing outside a frame.
class PlainBoxPainter final : public ChromePainter {
 public:
  Rect Paint(Renderer& renderer, ChromeElement, const ChromeElementArgs& args) override {
    render::PrimitiveRecorder* recorder = renderer.CurrentRecorder();
    if (!recorder) return args.Bounds;
    bool rounded = args.Radius > 0.5f;
    if (IsVisibleFill(args.Fill)) {
      if (rounded)
        recorder->FillRoundedRect(args.Bounds, args.Radius, Pack(args.Fill));
      else
        recorder->FillRect(args.Bounds, Pack(args.Fill));
    }
    if (IsVisibleStroke(args.Stroke, args.StrokeWidth)) {
      if (rounded)
        recorder->StrokeRoundedRect(args.Bounds, args.Radius, Pack(args.Stroke), args.StrokeWidth);
      else
        recorder->StrokeRect(args.Bounds, Pack(args.Stroke), args.StrokeWidth);
    }
    return args.Bounds;
  }
};

PlainBoxPainter g_plain_box;
ChromePainter* g_current = &g_plain_box;

}  // namespace

ChromePainter& CurrentChromePainter() { return *g_current; }

void SetCurrentChromePainter(ChromePainter* painter) { g_current = painter ? painter : &g_plain_box; }

}  // namespace vx::ui
