// Shared by the open-documents strip suites: the monospace test theme with
// text size at 10, where one title character is 6 DIPs wide (titles of an
// exact width), documents built from short descriptions, and a strip laid
// out at a chosen size with the recording renderer of the controls suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui::testing {

using Doc = DocumentStrip::Document;

// A title `width` DIPs wide (a multiple of 6) under DocumentStripTest.
inline std::wstring TitleOfWidth(int width) { return std::wstring(static_cast<std::size_t>(width / 6), L'x'); }

// A normal, saved, closable document.
inline Doc NormalDoc(std::uint64_t id, int title_width = 60) {
  Doc d;
  d.id = id;
  d.title = TitleOfWidth(title_width);
  d.path = L"/audio/" + std::to_wstring(id) + L".wav";
  d.closable = true;
  return d;
}

inline Doc PinnedDoc(std::uint64_t id, int title_width = 60) {
  Doc d = NormalDoc(id, title_width);
  d.kind = DocumentStrip::DocumentKind::Pinned;
  d.closable = false;
  return d;
}

// `count` normal documents with ids 1..count, each tab 100 DIPs wide.
inline std::vector<Doc> NormalDocs(std::uint64_t count) {
  std::vector<Doc> docs;
  for (std::uint64_t id = 1; id <= count; ++id) docs.push_back(NormalDoc(id));
  return docs;
}

inline std::vector<std::uint64_t> IdsOf(const std::vector<Doc>& docs) {
  std::vector<std::uint64_t> ids;
  for (const Doc& d : docs) ids.push_back(d.id);
  return ids;
}

class DocumentStripTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Theme theme = BaseTheme();
    theme.FontSize = 10;
    SetTheme(theme);
    ASSERT_FLOAT_EQ(MeasureText(L"x", 10, FontBold::No, 1000000, 0, TextTranslation::Literal, FontItalic::No).width,
                    6);
  }

  // A strip holding `docs`, laid out in `bounds`.
  std::shared_ptr<DocumentStrip> MakeStrip(std::vector<Doc> docs, Rect bounds = {0, 0, 600, 29}) {
    auto strip = std::make_shared<DocumentStrip>();
    strip->SetDocuments(std::move(docs));
    Lay(*strip, bounds);
    return strip;
  }
  static void Lay(DocumentStrip& strip, Rect bounds) {
    strip.Measure({0, bounds.width, 0, bounds.height});
    strip.Arrange(bounds);
  }
};

}  // namespace vx::ui::testing
