// Text drawn on a drawing-layer context: brush colour and opacity, the
// context's text antialias mode, the clip option, and no drawing outside a draw.
#include "platform/dwrite/d2d_text.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/platform/d2d/canvas.h"
#include "tests/platform/dwrite/text_fixture.h"

namespace {

using d2d::test::Canvas;
using d2d::test::Pixel;

// Draws short texts in red on a small canvas and reads the pixels back to check colour, opacity,
// antialiasing and clipping. A test lays out its text, draws it between BeginDraw and EndDraw, and
// passes the canvas to Scan, which sums up the inked pixels in an Ink. The set of alphas tells
// smooth edges from hard ones, and an empty set with rightmost at -1 means that nothing was drawn.
struct Ink {
  std::set<int> alphas;
  int rightmost = -1;
  bool only_red = true;
};

Ink Scan(Canvas& canvas, std::uint32_t width, std::uint32_t height) {
  Ink ink;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Pixel p = canvas.At(x, y);
      if (p.a == 0) continue;
      ink.alphas.insert(p.a);
      ink.rightmost = std::max(ink.rightmost, static_cast<int>(x));
      // Colours are premultiplied, so red at partial alpha has r equal to a: an alpha of 128 goes
      // with an r of 128.
      if (p.r != p.a || p.g != 0 || p.b != 0) ink.only_red = false;
    }
  }
  return ink;
}

TEST(DwriteOnContext, DrawsInTheBrushColourWithTheContextsAntialiasMode) {
  struct Case {
    d2d::TextAntialiasMode mode;
    float opacity;
    bool partial_alphas;
    int top_alpha;
  };
  // The top alpha follows the opacity: 255 x 0.5 is 127.5, which comes out as 128.
  const Case cases[] = {
      {d2d::TextAntialiasMode::GRAYSCALE, 1.0f, true, 255},
      {d2d::TextAntialiasMode::ALIASED, 1.0f, false, 255},
      {d2d::TextAntialiasMode::ALIASED, 0.5f, false, 128},
      {d2d::TextAntialiasMode::GRAYSCALE, 0.0f, false, 0},
  };
  for (const Case& c : cases) {
    Canvas canvas(40, 24);
    auto layout = dwrite_test::Layout(L"Hi", *dwrite_test::Format(L"JetBrains Mono", 16, dwrite::WordWrapping::NoWrap),
                                      40, 24);
    canvas->SetTextAntialiasMode(c.mode);
    canvas.red->SetOpacity(c.opacity);
    canvas->BeginDraw();
    dwrite::DrawTextLayout(canvas.context.get(), {2, 0}, *layout, canvas.red.get());
    ASSERT_EQ(canvas->EndDraw(), d2d::S_OK);
    const Ink ink = Scan(canvas, 40, 24);
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(ink.alphas.empty() ? 0 : *ink.alphas.rbegin(), c.top_alpha);
    // Several alphas mean partly covered edge pixels. Aliased text has one alpha and fully
    // transparent text none.
    EXPECT_EQ(ink.alphas.size() > 1, c.partial_alphas);
    EXPECT_TRUE(ink.only_red);
  }
}

TEST(DwriteOnContext, ClipOptionKeepsInkInsideTheBox) {
  for (const auto options : {dwrite::DrawTextOptions::NONE, dwrite::DrawTextOptions::CLIP}) {
    Canvas canvas(64, 24);
    // NoWrap keeps the four letters on one line, which runs past the box of 20 into a canvas of
    // 64, where the overflow can be seen.
    auto layout = dwrite_test::Layout(L"HHHH", *dwrite_test::Format(L"JetBrains Mono", 16, dwrite::WordWrapping::NoWrap),
                                      20, 24);
    canvas->BeginDraw();
    dwrite::DrawTextLayout(canvas.context.get(), {0, 0}, *layout, canvas.red.get(), options);
    ASSERT_EQ(canvas->EndDraw(), d2d::S_OK);
    const Ink ink = Scan(canvas, 64, 24);
    EXPECT_GE(ink.rightmost, 0);
    // Columns 0 to 19 lie in the box.
    EXPECT_EQ(ink.rightmost >= 20, options == dwrite::DrawTextOptions::NONE);
  }
}

TEST(DwriteOnContext, NothingOutsideADrawOrWithoutASolidBrush) {
  Canvas canvas(40, 24);
  auto layout = dwrite_test::Layout(L"Hi", *dwrite_test::Format(L"JetBrains Mono", 16), 40, 24);
  dwrite::DrawTextLayout(canvas.context.get(), {2, 0}, *layout, canvas.red.get());  // not between Begin/EndDraw
  canvas->BeginDraw();
  // A null brush or context is skipped without spoiling the draw: EndDraw still succeeds.
  dwrite::DrawTextLayout(canvas.context.get(), {2, 0}, *layout, nullptr);
  dwrite::DrawTextLayout(nullptr, {2, 0}, *layout, canvas.red.get());
  ASSERT_EQ(canvas->EndDraw(), d2d::S_OK);
  EXPECT_TRUE(Scan(canvas, 40, 24).alphas.empty());
}

}  // namespace
