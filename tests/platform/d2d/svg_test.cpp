// SVG icon documents: parsing and the DOM (attributes, paints, children),
// malformed input, rendering into coverage, and drawing through a context.
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d2d/svg.h"
#include "tests/platform/d2d/canvas.h"

namespace d2d::test {
namespace {

// Parses small SVG texts and checks the element tree, the 8-bit coverage mask and the pixels drawn
// through a device context. Parse expects success and returns the document, while Coverage also
// rasterises it into a square mask of the viewport's size. Tests of rejected input call
// ParseSvgDocument themselves, since Parse would report the refusal as a failure. The tree tests
// start from the document's root, change attributes or paints on it and its children, and then
// read them back or draw the document.
std::shared_ptr<SvgDocument> Parse(std::string_view text, SizeF viewport = {10, 10}) {
  std::shared_ptr<SvgDocument> doc;
  EXPECT_EQ(ParseSvgDocument(text, viewport, &doc), S_OK) << text;
  return doc;
}

// Returns one byte per pixel, row by row. If parsing gives no document the result is empty, so
// callers check the size before indexing.
std::vector<std::uint8_t> Coverage(std::string_view text, std::uint32_t size = 10) {
  std::shared_ptr<SvgDocument> doc = Parse(text, {static_cast<float>(size), static_cast<float>(size)});
  std::vector<std::uint8_t> coverage;
  if (doc) {
    EXPECT_EQ(RasterizeSvgCoverage(*doc, size, size, &coverage), S_OK);
  }
  return coverage;
}

TEST(D2dSvg, CoverageOfSmallDocuments) {
  struct Probe {
    // The column, the row and the expected coverage from 0 to 255 of one pixel.
    int x, y, coverage;
  };
  struct Case {
    const char* name;
    std::string svg;
    std::uint32_t size;
    std::vector<Probe> probes;
  };
  // With this viewBox one unit is one pixel at size 10 and two pixels at size 20, so probes can be
  // read straight from the shapes' coordinates.
  const std::string open = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>";
  const std::string close = "</svg>";
  // Two worked cases. In "translate(4,0) scale(2)" the width 0 to 2 is scaled to 0 to 4 and then
  // moved to 4 to 8, so column 6 is covered while 2 and 9 are not. A 20 x 10 viewBox in a 10 x 10
  // viewport is scaled by 0.5 to a height of 5 and centred on rows 2.5 to 7.5, so row 4 is covered
  // while 1 and 8 are not.
  const Case cases[] = {
      {"rect", open + "<rect x='2' y='2' width='4' height='4'/>" + close, 10, {{3, 3, 255}, {7, 7, 0}}},
      {"circle", open + "<circle cx='5' cy='5' r='3'/>" + close, 10, {{5, 5, 255}, {0, 0, 0}, {9, 5, 0}}},
      {"ellipse", open + "<ellipse cx='5' cy='5' rx='4' ry='2'/>" + close, 10, {{4, 5, 255}, {5, 2, 0}}},
      {"path with lines and close", open + "<path d='M1 1H9V9H1z'/>" + close, 10, {{5, 5, 255}, {0, 0, 0}}},
      {"relative path commands", open + "<path d='m1,1 h8 v8 h-8 z'/>" + close, 10, {{5, 5, 255}}},
      {"cubic and smooth cubic", open + "<path d='M0 5C0 0 10 0 10 5S0 10 0 5'/>" + close, 10,
       {{5, 5, 255}, {5, 0, 0}}},
      {"quadratic and smooth quadratic", open + "<path d='M0 5Q5-5 10 5T0 5'/>" + close, 10, {{5, 3, 255}}},
      {"arc with compact flags", open + "<path d='M1 5a4 4 0 1 0 8 0a4 4 0 1 0-8 0'/>" + close, 10,
       {{5, 2, 255}, {5, 7, 255}, {0, 0, 0}}},
      {"polygon", open + "<polygon points='0,0 10,0 0,10'/>" + close, 10, {{1, 1, 255}, {8, 8, 0}}},
      {"polyline fills as closed", open + "<polyline points='0 0 10 0 0 10'/>" + close, 10, {{1, 1, 255}}},
      {"line strokes only", open + "<line x1='0' y1='5' x2='10' y2='5' stroke='black' stroke-width='2'/>" + close,
       10, {{5, 4, 255}, {5, 5, 255}, {5, 7, 0}}},
      {"fill none with a stroke",
       open + "<rect x='1' y='1' width='8' height='8' fill='none' stroke='#000' stroke-width='2'/>" + close, 10,
       {{1, 5, 255}, {5, 5, 0}}},
      {"evenodd hole", open + "<path fill-rule='evenodd' d='M0 0H10V10H0zM3 3H7V7H3z'/>" + close, 10,
       {{1, 1, 255}, {5, 5, 0}}},
      {"nonzero fills the hole", open + "<path d='M0 0H10V10H0zM3 3H7V7H3z'/>" + close, 10, {{5, 5, 255}}},
      {"group transform", open + "<g transform='translate(5 5)'><rect width='5' height='5'/></g>" + close, 10,
       {{7, 7, 255}, {2, 2, 0}}},
      {"transform list applies left to right",
       open + "<rect transform='translate(4,0) scale(2)' width='2' height='2'/>" + close, 10,
       {{6, 1, 255}, {2, 1, 0}, {9, 1, 0}}},
      {"opacity", open + "<rect width='10' height='10' opacity='0.5'/>" + close, 10, {{5, 5, 128}}},
      {"fill-opacity in a style attribute", open + "<rect width='10' height='10' style='fill-opacity:0.5'/>" + close,
       10, {{5, 5, 128}}},
      {"display none", open + "<rect width='10' height='10' display='none'/>" + close, 10, {{5, 5, 0}}},
      {"viewBox scales to the viewport", open + "<rect width='5' height='5'/>" + close, 20, {{9, 9, 255}, {11, 11, 0}}},
      {"meet centres a wide viewBox",
       "<svg viewBox='0 0 20 10'><rect width='20' height='10'/></svg>", 10, {{5, 1, 0}, {5, 4, 255}, {5, 8, 0}}},
      {"defs and unknown elements draw nothing",
       open + "<defs><rect width='10' height='10'/></defs><title>x</title>" + close, 10, {{5, 5, 0}}},
      {"a gradient paint draws as none", open + "<rect width='10' height='10' fill='url(#g)'/>" + close, 10,
       {{5, 5, 0}}},
      {"path data stops at an error", open + "<path d='M0 0H10V10H0z M 3 x'/>" + close, 10, {{5, 5, 255}}},
  };
  for (const Case& test : cases) {
    const std::vector<std::uint8_t> coverage = Coverage(test.svg, test.size);
    // Stops before the probes index a mask that is empty or of the wrong size.
    ASSERT_EQ(coverage.size(), std::size_t{test.size} * test.size) << test.name;
    for (const Probe& p : test.probes) {
      // Probe (9, 9) at size 20 reads byte 9 * 20 + 9 = 189. The tolerance of 2 leaves room for
      // rounding, as with half opacity, where 127.5 is expected as 128.
      EXPECT_NEAR(coverage[p.y * test.size + p.x], p.coverage, 2) << test.name << " at " << p.x << "," << p.y;
    }
  }
}

TEST(D2dSvg, MalformedDocumentsAreRejected) {
  const std::string deep = std::string(100 * 3, ' ');
  std::string nested = "<svg>";
  // The tags are balanced, so the depth is the one thing wrong with this text: 100 groups inside
  // the root are well past the limit.
  for (int i = 0; i < 100; ++i) nested += "<g>";
  for (int i = 0; i < 100; ++i) nested += "</g>";
  nested += "</svg>";
  // Each text breaks a different rule, among them unclosed or mismatched tags, unquoted and
  // repeated attributes, a second root and an unknown entity. "<g></g>" is well-formed but its
  // root is not an svg element.
  const char* cases[] = {
      "",
      "<svg>",
      "<svg></g>",
      "<svg><rect></svg>",
      "<g></g>",
      "<svg width=10></svg>",
      "<svg width='10></svg>",
      "<svg a='1' a='2'/>",
      "<svg/><svg/>",
      "<svg title='&bogus;'/>",
      "not markup",
  };
  for (const char* text : cases) {
    std::shared_ptr<SvgDocument> doc;
    EXPECT_EQ(ParseSvgDocument(text, {10, 10}, &doc), E_INVALIDARG) << text;
    // A refused text must not hand out a half-built document.
    EXPECT_EQ(doc, nullptr);
  }
  std::shared_ptr<SvgDocument> doc;
  EXPECT_EQ(ParseSvgDocument(nested, {10, 10}, &doc), E_INVALIDARG) << "nesting beyond 64 levels";
  // 2 << 20 is 2,097,152 spaces, twice the limit, in front of a document that is valid by itself,
  // so the size is the reason for the refusal.
  EXPECT_EQ(ParseSvgDocument(std::string(2u << 20, ' ') + "<svg/>", {10, 10}, &doc), E_INVALIDARG) << "over 1 MiB";
}

TEST(D2dSvg, PrologCommentsAndEntitiesAreRead) {
  auto doc = Parse(
      "<?xml version='1.0'?>\n<!DOCTYPE svg>\n<!-- icon -->\n"
      "<svg viewBox='0 0 10 10'><!-- body --><rect id='a&amp;b&#65;' width='1' height='1'/><![CDATA[x]]></svg>");
  ASSERT_NE(doc, nullptr);
  std::shared_ptr<SvgElement> root, rect;
  ASSERT_EQ(doc->GetRoot(&root), S_OK);
  // A comment stands before the rect inside the root, so getting the rect here shows that comments
  // do not become children.
  ASSERT_EQ(root->GetFirstChild(&rect), S_OK);
  ASSERT_NE(rect, nullptr);
  std::string id;
  ASSERT_EQ(rect->GetAttributeValue("id", &id), S_OK);
  // "&amp;" is read as "&" and "&#65;" as the character with code 65, "A".
  EXPECT_EQ(id, "a&bA");
}

TEST(D2dSvg, AttributesPaintsAndChildren) {
  auto doc = Parse(
      "<svg viewBox='0 0 24 24'><path fill='#ff0000' d='M0 0'/><g stroke='red' fill='none'/>"
      "<circle fill='url(#grad)' r='2'/></svg>");
  std::shared_ptr<SvgElement> root;
  ASSERT_EQ(doc->GetRoot(&root), S_OK);
  // Starts as true so that the false expected below must have been written by the call.
  bool inherited = true;
  EXPECT_FALSE(root->IsAttributeSpecified("fill", &inherited));
  EXPECT_FALSE(inherited);
  // The setter is used with text, a length, a colour and a plain number; the checks that follow
  // read some of them back as text to see how each type is written out.
  ASSERT_EQ(root->SetAttributeValue("fill", "currentColor"), S_OK);
  ASSERT_EQ(root->SetAttributeValue("width", SvgLength{32, SvgLengthUnits::NUMBER}), S_OK);
  ASSERT_EQ(root->SetAttributeValue("color", ColorF{0, 0.5f, 1, 1}), S_OK);
  ASSERT_EQ(root->SetAttributeValue("opacity", 0.25f), S_OK);
  std::string text;
  ASSERT_EQ(root->GetAttributeValue("color", &text), S_OK);
  // The channels 0, 0.5 and 1 become 00, 80 and ff: 0.5 * 255 = 127.5 is rounded up to 128, which
  // is 80 in hexadecimal.
  EXPECT_EQ(text, "#0080ff");
  ASSERT_EQ(root->GetAttributeValue("opacity", &text), S_OK);
  EXPECT_EQ(text, "0.25");
  SvgLength width;
  ASSERT_EQ(root->GetAttributeValue("width", &width), S_OK);
  EXPECT_EQ(width.value, 32);
  float opacity = 0;
  ASSERT_EQ(root->GetAttributeValue("opacity", &opacity), S_OK);
  // 0.25 has an exact binary form, so it survives being written and read without a tolerance.
  EXPECT_EQ(opacity, 0.25f);

  // Walk the children, turning plain-colour paints into the current colour.
  std::vector<std::string> tags;
  std::shared_ptr<SvgElement> child;
  ASSERT_EQ(root->GetFirstChild(&child), S_OK);
  // After the last child GetNextChild still returns S_OK but gives null, and that null ends the
  // loop.
  while (child) {
    tags.push_back(child->GetTagName());
    for (const char* name : {"fill", "stroke"}) {
      bool inherit = false;
      // The path has no stroke and the circle none either, so there is no paint to ask for; an
      // inherited value belongs to another element and is left alone.
      if (!child->IsAttributeSpecified(name, &inherit) || inherit) continue;
      std::shared_ptr<SvgPaint> paint;
      ASSERT_EQ(child->GetAttributeValue(name, &paint), S_OK) << name;
      // "none" and "url(#grad)" are not plain colours and must come through the walk unchanged,
      // which the checks after the loop confirm.
      if (paint->GetPaintType() == SvgPaintType::COLOR) {
        // The paint is still tied to its element: changing it here changes the attribute, as the
        // text read back from kids[0] and kids[1] shows.
        ASSERT_EQ(paint->SetPaintType(SvgPaintType::CURRENT_COLOR), S_OK);
      }
    }
    // A separate pointer keeps the current child alive while it is the argument of the call that
    // looks up its successor.
    std::shared_ptr<SvgElement> next;
    ASSERT_EQ(root->GetNextChild(child.get(), &next), S_OK);
    child = next;
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"path", "g", "circle"}));
  const auto& kids = root->children();
  ASSERT_EQ(kids[0]->GetAttributeValue("fill", &text), S_OK);
  EXPECT_EQ(text, "currentColor");
  ASSERT_EQ(kids[1]->GetAttributeValue("stroke", &text), S_OK);
  EXPECT_EQ(text, "currentColor");
  ASSERT_EQ(kids[1]->GetAttributeValue("fill", &text), S_OK);
  EXPECT_EQ(text, "none");
  ASSERT_EQ(kids[2]->GetAttributeValue("fill", &text), S_OK);
  EXPECT_EQ(text, "url(#grad)");
  std::shared_ptr<SvgElement> next;
  // kids[0] and kids[1] are siblings, so the lookup is made on an element that is not the parent
  // and has to be refused.
  EXPECT_EQ(kids[0]->GetNextChild(kids[1].get(), &next), E_INVALIDARG) << "not a child of that element";
  float missing = 0;
  // Reading an attribute that was never set is an error, not a default value, hence the
  // IsAttributeSpecified check in the loop above.
  EXPECT_EQ(kids[0]->GetAttributeValue("stroke-width", &missing), E_INVALIDARG);
}

TEST(D2dSvg, TintedThroughTheContextWithCurrentColor) {
  Canvas c;
  // A 10-unit viewBox in a 20 x 20 viewport doubles everything, so the rect covers columns 0 to 9
  // of the canvas: the probe at column 5 is inside, the one at 15 outside.
  auto doc = Parse("<svg viewBox='0 0 10 10'><rect width='5' height='10' fill='#ff0000'/></svg>", {20, 20});
  std::shared_ptr<SvgElement> root, rect;
  ASSERT_EQ(doc->GetRoot(&root), S_OK);
  ASSERT_EQ(root->GetFirstChild(&rect), S_OK);
  std::shared_ptr<SvgPaint> paint;
  ASSERT_EQ(rect->GetAttributeValue("fill", &paint), S_OK);
  // The rect gives up its own red for the current colour, which it takes from the "color" set on
  // the root below. A red pixel would mean the switch had no effect.
  ASSERT_EQ(paint->SetPaintType(SvgPaintType::CURRENT_COLOR), S_OK);
  ASSERT_EQ(root->SetAttributeValue("color", ColorF{0, 0, 1, 1}), S_OK);
  ASSERT_EQ(root->SetAttributeValue("opacity", 0.5f), S_OK);
  c->BeginDraw();
  c->SetTransform(Matrix3x2F::Translation(0, 0));
  c->DrawSvgDocument(doc.get());
  ASSERT_EQ(c->EndDraw(), S_OK);
  // Blue at opacity 0.5 is stored premultiplied, so both the blue byte and alpha are 128.
  EXPECT_TRUE(Near(c.At(5, 10), {128, 0, 0, 128}, 2)) << c.At(5, 10);
  EXPECT_TRUE(Near(c.At(15, 10), kNone, 0));
}

TEST(D2dSvg, HostileNumbersLeaveTheContextUsable) {
  std::string nested = "<svg viewBox='0 0 10 10'>";
  // Forty scales of 1e-30 multiply to 1e-1200, which underflows to 0 even in double precision,
  // while 40 levels stay within the nesting limit of 64.
  for (int i = 0; i < 40; ++i) nested += "<g transform='scale(1e-30)'>";
  nested += "<circle r='1e30'/><rect width='1' height='1' rx='1e-38'/>";
  for (int i = 0; i < 40; ++i) nested += "</g>";
  nested += "<g transform='scale(0)'><rect width='5' height='5'/></g>";
  // A matrix transform needs six numbers and this one has three; the document must still parse.
  nested += "<g transform='matrix(1 2 3)'><rect width='5' height='5'/></g>";
  // The line is about 4.2e38 long, beyond the largest float of 3.4e38, and its dashes are 1e-30
  // long, so stepping through them one by one would never finish.
  nested += "<path d='M0 0L3e38 3e38' stroke='black' stroke-width='3e38' stroke-dasharray='1e-30'/>";
  nested += "<svg/></svg>";
  // The pointer into nested stays valid because the string is not changed after this. In the
  // second text 20 / 1e-38 overflows a float scale; in the third the viewBox has no width.
  const char* cases[] = {nested.c_str(), "<svg viewBox='0 0 1e-38 1e-38'><rect width='1' height='1'/></svg>",
                         "<svg viewBox='0 0 0 10'><rect width='1' height='1'/></svg>"};
  for (const char* text : cases) {
    Canvas c;
    auto doc = Parse(text, {20, 20});
    ASSERT_NE(doc, nullptr);
    c->BeginDraw();
    c->DrawSvgDocument(doc.get());
    // Drawn after the document to see that no odd transform or error state is left behind: the
    // square must land at the origin in exact red.
    c->FillRectangle({0, 0, 2, 2}, c.red.get());
    EXPECT_EQ(c->EndDraw(), S_OK) << text;
    EXPECT_TRUE(Near(c.At(1, 1), kRed, 0)) << text;
  }
}

TEST(D2dSvg, NumbersIgnoreTheLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because the next setlocale call may overwrite the string that the pointer
  // refers to.
  const std::string saved = previous ? previous : "C";
  // A failed setlocale changes nothing, so the test can be skipped here without restoring the
  // locale.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  // German writes a decimal comma, so a locale-dependent parser would stop at the point and read
  // "0.5" as 0.
  const std::vector<std::uint8_t> coverage =
      Coverage("<svg viewBox='0 0 10 10'><rect x='0.5' y='0.5' width='4.5' height='4.5'/></svg>");
  auto doc = Parse("<svg/>");
  std::shared_ptr<SvgElement> root;
  doc->GetRoot(&root);
  root->SetAttributeValue("opacity", 0.5f);
  std::string text;
  root->GetAttributeValue("opacity", &text);
  // Restored before the assertions, since a failed ASSERT leaves the test at once and later tests
  // would run with the German locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(coverage.size(), 100u);
  EXPECT_EQ(coverage[2 * 10 + 2], 255);
  // The rect starts at 0.5 on both axes, so it covers half times half of pixel 0: 0.25 * 255 is
  // about 64.
  EXPECT_NEAR(coverage[0], 64, 2) << "a quarter of the corner pixel";
  EXPECT_EQ(text, "0.5");
}

}  // namespace
}  // namespace d2d::test
