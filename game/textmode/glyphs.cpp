// The arm and quadrant tables, the merge rules of box-character joins, and
// the whole-pixel rectangles of block elements and classic box characters.
#include "game/textmode/glyphs.h"

#include <algorithm>
#include <cmath>

#include "toolkit/painter/renderer.h"

namespace Vesk {
namespace {

struct ArmEntry {
  std::uint32_t codePoint;
  Arms arms;  // up, down, left, right
};

// The joinable box characters in code-point order, each with the arms its
// Unicode name states (LIGHT 1, DOUBLE 2; VERTICAL up and down, HORIZONTAL
// left and right).
constexpr ArmEntry kArmTable[] = {
    {0x2500, {0, 0, 1, 1}},  // LIGHT HORIZONTAL
    {0x2502, {1, 1, 0, 0}},  // LIGHT VERTICAL
    {0x250C, {0, 1, 0, 1}},  // LIGHT DOWN AND RIGHT
    {0x2510, {0, 1, 1, 0}},  // LIGHT DOWN AND LEFT
    {0x2514, {1, 0, 0, 1}},  // LIGHT UP AND RIGHT
    {0x2518, {1, 0, 1, 0}},  // LIGHT UP AND LEFT
    {0x251C, {1, 1, 0, 1}},  // LIGHT VERTICAL AND RIGHT
    {0x2524, {1, 1, 1, 0}},  // LIGHT VERTICAL AND LEFT
    {0x252C, {0, 1, 1, 1}},  // LIGHT DOWN AND HORIZONTAL
    {0x2534, {1, 0, 1, 1}},  // LIGHT UP AND HORIZONTAL
    {0x253C, {1, 1, 1, 1}},  // LIGHT VERTICAL AND HORIZONTAL
    {0x2550, {0, 0, 2, 2}},  // DOUBLE HORIZONTAL
    {0x2551, {2, 2, 0, 0}},  // DOUBLE VERTICAL
    {0x2552, {0, 1, 0, 2}},  // DOWN SINGLE AND RIGHT DOUBLE
    {0x2553, {0, 2, 0, 1}},  // DOWN DOUBLE AND RIGHT SINGLE
    {0x2554, {0, 2, 0, 2}},  // DOUBLE DOWN AND RIGHT
    {0x2555, {0, 1, 2, 0}},  // DOWN SINGLE AND LEFT DOUBLE
    {0x2556, {0, 2, 1, 0}},  // DOWN DOUBLE AND LEFT SINGLE
    {0x2557, {0, 2, 2, 0}},  // DOUBLE DOWN AND LEFT
    {0x2558, {1, 0, 0, 2}},  // UP SINGLE AND RIGHT DOUBLE
    {0x2559, {2, 0, 0, 1}},  // UP DOUBLE AND RIGHT SINGLE
    {0x255A, {2, 0, 0, 2}},  // DOUBLE UP AND RIGHT
    {0x255B, {1, 0, 2, 0}},  // UP SINGLE AND LEFT DOUBLE
    {0x255C, {2, 0, 1, 0}},  // UP DOUBLE AND LEFT SINGLE
    {0x255D, {2, 0, 2, 0}},  // DOUBLE UP AND LEFT
    {0x255E, {1, 1, 0, 2}},  // VERTICAL SINGLE AND RIGHT DOUBLE
    {0x255F, {2, 2, 0, 1}},  // VERTICAL DOUBLE AND RIGHT SINGLE
    {0x2560, {2, 2, 0, 2}},  // DOUBLE VERTICAL AND RIGHT
    {0x2561, {1, 1, 2, 0}},  // VERTICAL SINGLE AND LEFT DOUBLE
    {0x2562, {2, 2, 1, 0}},  // VERTICAL DOUBLE AND LEFT SINGLE
    {0x2563, {2, 2, 2, 0}},  // DOUBLE VERTICAL AND LEFT
    {0x2564, {0, 1, 2, 2}},  // DOWN SINGLE AND HORIZONTAL DOUBLE
    {0x2565, {0, 2, 1, 1}},  // DOWN DOUBLE AND HORIZONTAL SINGLE
    {0x2566, {0, 2, 2, 2}},  // DOUBLE DOWN AND HORIZONTAL
    {0x2567, {1, 0, 2, 2}},  // UP SINGLE AND HORIZONTAL DOUBLE
    {0x2568, {2, 0, 1, 1}},  // UP DOUBLE AND HORIZONTAL SINGLE
    {0x2569, {2, 0, 2, 2}},  // DOUBLE UP AND HORIZONTAL
    {0x256A, {1, 1, 2, 2}},  // VERTICAL SINGLE AND HORIZONTAL DOUBLE
    {0x256B, {2, 2, 1, 1}},  // VERTICAL DOUBLE AND HORIZONTAL SINGLE
    {0x256C, {2, 2, 2, 2}},  // DOUBLE VERTICAL AND HORIZONTAL
    {0x2574, {0, 0, 1, 0}},  // LIGHT LEFT
    {0x2575, {1, 0, 0, 0}},  // LIGHT UP
    {0x2576, {0, 0, 0, 1}},  // LIGHT RIGHT
    {0x2577, {0, 1, 0, 0}},  // LIGHT DOWN
};
static_assert(std::size(kArmTable) == 44);

// U+2596..U+259F: the quadrants each character's name gives.
constexpr std::uint8_t kQuadrants[10] = {4, 8, 1, 13, 9, 7, 11, 2, 6, 14};

std::int32_t RoundHalfAway(float v) { return static_cast<std::int32_t>(std::lroundf(v)); }

// The merge of one direction: a new weight w (the heavier of the two new
// arms) given to every arm that either side has; no new weight keeps the old.
void MergePair(std::uint8_t oldA, std::uint8_t oldB, std::uint8_t newA, std::uint8_t newB, std::uint8_t* a,
               std::uint8_t* b) {
  const std::uint8_t w = std::max(newA, newB);
  if (w == 0) {
    *a = oldA;
    *b = oldB;
    return;
  }
  *a = (oldA != 0 || newA != 0) ? w : 0;
  *b = (oldB != 0 || newB != 0) ? w : 0;
}

}  // namespace

bool FindArms(std::uint32_t codePoint, Arms* arms) {
  if (codePoint < 0x2500 || codePoint > 0x257F) return false;
  for (const ArmEntry& entry : kArmTable) {
    if (entry.codePoint == codePoint) {
      if (arms != nullptr) *arms = entry.arms;
      return true;
    }
  }
  return false;
}

std::uint32_t CharForArms(std::uint32_t packedArms) {
  for (const ArmEntry& entry : kArmTable) {
    if (PackArms(entry.arms) == packedArms) return entry.codePoint;
  }
  return 0;
}

std::uint32_t ArmsToChar(std::uint32_t packedArms) {
  if (const std::uint32_t exact = CharForArms(packedArms)) return exact;
  Arms a = UnpackArms(packedArms);
  if (a.up == 0 && a.down == 0 && (a.left != 0 || a.right != 0)) a.left = a.right = std::max(a.left, a.right);
  if (a.left == 0 && a.right == 0 && (a.up != 0 || a.down != 0)) a.up = a.down = std::max(a.up, a.down);
  if (const std::uint32_t normalised = CharForArms(PackArms(a))) return normalised;
  return 0x253C;
}

std::uint32_t MergeArms(std::uint32_t oldArms, std::uint32_t newArms) {
  const Arms o = UnpackArms(oldArms);
  const Arms n = UnpackArms(newArms);
  Arms merged;
  MergePair(o.up, o.down, n.up, n.down, &merged.up, &merged.down);
  MergePair(o.left, o.right, n.left, n.right, &merged.left, &merged.right);
  return PackArms(merged);
}

std::uint8_t QuadrantBits(std::uint32_t codePoint) {
  if (codePoint < 0x2596 || codePoint > 0x259F) return 0;
  return kQuadrants[codePoint - 0x2596];
}

void RendererRectSink::FillRect(const vx::Rect& rect, const vx::Color& color) { renderer_.FillRect(rect, color); }

void GlyphPen::FillPixels(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
  FillPixels(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
}

void GlyphPen::FillPixels(float x0, float y0, float x1, float y1) const {
  if (!(x1 > x0) || !(y1 > y0)) return;
  sink.FillRect({left + x0 * unit, top + y0 * unit, (x1 - x0) * unit, (y1 - y0) * unit}, color);
}

void DrawBlockGlyph(std::int32_t w, std::int32_t h, std::uint32_t c, const GlyphPen& pen) {
  if (c == 0x2580) {
    pen.FillPixels(0, 0, w, h / 2);
  } else if (c >= 0x2581 && c <= 0x2588) {
    const std::int32_t n = static_cast<std::int32_t>(c - 0x2580);
    pen.FillPixels(0, h - (n * h) / 8, w, h);
  } else if (c >= 0x2589 && c <= 0x258F) {
    const std::int32_t n = static_cast<std::int32_t>(0x2590 - c);
    pen.FillPixels(0, 0, (n * w) / 8, h);
  } else if (c == 0x2590) {
    pen.FillPixels(w / 2, 0, w, h);
  } else if (c == 0x2594) {
    pen.FillPixels(0, 0, w, h / 8);
  } else if (c == 0x2595) {
    pen.FillPixels(w - w / 8, 0, w, h);
  } else if (const std::uint8_t q = QuadrantBits(c)) {
    if (q & 1) pen.FillPixels(0, 0, w / 2, h / 2);
    if (q & 2) pen.FillPixels(w / 2, 0, w, h / 2);
    if (q & 4) pen.FillPixels(0, h / 2, w / 2, h);
    if (q & 8) pen.FillPixels(w / 2, h / 2, w, h);
  }
  // The shades U+2591..U+2593 are the rasterisers' own.
}

void DrawBoxGlyph(std::int32_t w, std::int32_t h, float fontPixel, const Arms& arms, const GlyphPen& pen) {
  const std::int32_t lw = std::max(1, RoundHalfAway(2 * fontPixel));  // a single line: two font pixels
  const std::int32_t dw = std::max(1, RoundHalfAway(fontPixel));      // a double stroke and its gap
  const bool up = arms.up != 0;
  const bool down = arms.down != 0;
  const bool left = arms.left != 0;
  const bool right = arms.right != 0;
  const bool doubleH = arms.left == 2 || arms.right == 2;
  const bool doubleV = arms.up == 2 || arms.down == 2;
  const std::int32_t cx = (w - lw) / 2;
  const std::int32_t cy = (h - lw) / 2;

  if (!doubleH && !doubleV) {
    if (left || right) pen.FillPixels(left ? 0 : cx, cy, right ? w : cx + lw, cy + lw);
    if (up || down) pen.FillPixels(cx, up ? 0 : cy, cx + lw, down ? h : cy + lw);
    return;
  }

  // Horizontal strokes: rows hy0 .. hy0 + dw and hy0 + 2dw .. hy0 + 3dw.
  const std::int32_t hy0 = (h - 3 * dw) / 2;
  // Vertical strokes: columns vx0 .. vx0 + lw and vx0 + lw + dw .. vx0 + 2lw + dw.
  const std::int32_t vx0 = (w - dw - 2 * lw) / 2;
  auto horizontalStrokes = [&](std::int32_t x0, std::int32_t x1) {
    pen.FillPixels(x0, hy0, x1, hy0 + dw);
    pen.FillPixels(x0, hy0 + 2 * dw, x1, hy0 + 3 * dw);
  };
  auto verticalStrokes = [&](std::int32_t y0, std::int32_t y1) {
    pen.FillPixels(vx0, y0, vx0 + lw, y1);
    pen.FillPixels(vx0 + lw + dw, y0, vx0 + 2 * lw + dw, y1);
  };
  const bool anyH = left || right;
  const bool anyV = up || down;

  if (doubleH && !anyV) {
    horizontalStrokes(left ? 0 : w / 2, right ? w : w / 2);
    return;
  }
  if (doubleV && !anyH) {
    verticalStrokes(up ? 0 : h / 2, down ? h : h / 2);
    return;
  }
  if (doubleH && !doubleV) {
    // A single vertical line through or onto the double horizontal strokes.
    horizontalStrokes(left ? 0 : cx, right ? w : cx + lw);
    std::int32_t y0 = 0;
    std::int32_t y1 = h;
    if (up && !down) y1 = (left && right) ? hy0 + dw : hy0 + 3 * dw;
    if (down && !up) y0 = (left && right) ? hy0 + 2 * dw : hy0;
    pen.FillPixels(cx, y0, cx + lw, y1);
    return;
  }
  if (doubleV && !doubleH) {
    // A single horizontal line through or onto the double vertical strokes.
    verticalStrokes(up ? 0 : cy, down ? h : cy + lw);
    std::int32_t x0 = 0;
    std::int32_t x1 = w;
    if (left && !right) x1 = (up && down) ? vx0 + lw : vx0 + 2 * lw + dw;
    if (right && !left) x0 = (up && down) ? vx0 + lw + dw : vx0;
    pen.FillPixels(x0, cy, x1, cy + lw);
    return;
  }

  // Double both ways: arms, the four crossings, then the closings that make
  // a corner's outer line whole and leave its inner line open.
  if (left) horizontalStrokes(0, vx0);
  if (right) horizontalStrokes(vx0 + 2 * lw + dw, w);
  if (up) verticalStrokes(0, hy0);
  if (down) verticalStrokes(hy0 + 3 * dw, h);
  for (const std::int32_t sy : {hy0, hy0 + 2 * dw}) {
    pen.FillPixels(vx0, sy, vx0 + lw, sy + dw);
    pen.FillPixels(vx0 + lw + dw, sy, vx0 + 2 * lw + dw, sy + dw);
  }
  if (!up) pen.FillPixels(vx0 + lw, hy0, vx0 + lw + dw, hy0 + dw);
  if (!down) pen.FillPixels(vx0 + lw, hy0 + 2 * dw, vx0 + lw + dw, hy0 + 3 * dw);
  if (!left) pen.FillPixels(vx0, hy0 + dw, vx0 + lw, hy0 + 2 * dw);
  if (!right) pen.FillPixels(vx0 + lw + dw, hy0 + dw, vx0 + 2 * lw + dw, hy0 + 2 * dw);
}

}  // namespace Vesk
