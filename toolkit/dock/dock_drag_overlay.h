// The chip that follows the cursor while a tab is dragged: the abstract
// interface the manager holds, the look it is shown with, the factory of the
// native chip window, and the chip's arithmetic as plain functions of the
// DPI scale and the clock so that it can be checked without a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui::dock {

struct DockDragOverlayStyle {
  Color background{0, 0, 0, 1};
  Color border{0, 0, 0, 1};
  Color text{0, 0, 0, 1};
  std::wstring fontFamily;
  float fontSize = 12;  // DIPs
};

class DockDragOverlay {
 public:
  virtual ~DockDragOverlay() = default;
  // Shows the chip beside the screen point (pixels), or moves it there; a
  // running settle ends. `emphasized`: a drop target is under the cursor.
  virtual void Show(std::wstring_view title, float screenX, float screenY, const DockDragOverlayStyle& style,
                    bool emphasized) = 0;
  // Flies the chip into the screen rectangle (pixels) over `durationMs` and
  // fades it out; hides it at once when it is hidden, the rectangle is empty
  // or there is no duration.
  virtual void SettleTo(const Rect& screen, float durationMs) = 0;
  virtual void Hide() = 0;
};

// The native chip window; it is made on the first Show. A chip that cannot
// be made leaves the drag without a chip.
std::unique_ptr<DockDragOverlay> MakeDockDragOverlay();

// The chip's arithmetic. nearest() rounds halves away from zero.
namespace chip {

// Screen edges in pixels: left, top, right, bottom.
struct Edges {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

inline constexpr std::uint8_t kOpaqueAlpha = 236;

// The DPI as a scale of 96; a DPI of 0 counts as 96.
float DpiScale(std::uint32_t dpi);
// The chip's top-left corner for a cursor at the screen point.
Edges Position(float screenX, float screenY);
// The chip's size for a title of `units` UTF-16 units: width and height.
Point Size(std::size_t units, float scale);
// The inset of the text from the left and the right.
std::int32_t TextInset(float scale);
std::int32_t BorderWidth(float scale, bool emphasized);
// The font's character height (negative, as a font request takes it).
std::int32_t FontHeight(float scale, float fontSize);

// One frame of a settle: `elapsedMs` since it began, of `durationMs`.
struct SettleFrame {
  float t = 0;  // progress 0..1
  Edges edges;
  std::uint8_t alpha = kOpaqueAlpha;
  bool done = false;
};
SettleFrame Settle(const Edges& from, const Edges& to, double elapsedMs, float durationMs);

}  // namespace chip

}  // namespace vx::ui::dock
