// The open-documents strip's painting, read back from the recorded
// primitives: title colours by state, tabs too narrow to paint, and the drop
// marker beside the overflow button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/collections/document_strip_fixture.h"

namespace vx::ui {
namespace {

using testing::Doc;
using testing::NormalDoc;
using testing::NormalDocs;

class DocumentStripPaint : public testing::DocumentStripTest {
 protected:
  std::vector<std::wstring> PaintedTitles() const {
    std::vector<std::wstring> texts;
    for (const auto& r : recorder_.Records()) {
      if (r.kind != render::PrimitiveKind::Text) continue;
      const render::TextRunRecord& run = recorder_.TextRuns()[r.aux];
      texts.push_back(recorder_.TextBuffer().substr(run.first, run.count));
    }
    return texts;
  }
  testing::RecordingChromePainter painter_;
};

TEST_F(DocumentStripPaint, TitleColoursFollowActivePlayingAndEnabled) {
  std::vector<Doc> docs = NormalDocs(3);
  docs[1].playing = true;
  auto strip = MakeStrip(docs);
  strip->OnPaint(renderer_);
  EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(17 * 16), Packed(89 * 16), Packed(22 * 16)}));

  strip->SetEnabled(false);
  recorder_.ClearForReuse();
  strip->OnPaint(renderer_);
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>(3, Packed(23 * 16)));
}

TEST_F(DocumentStripPaint, ATabShrunkToHalfADipIsNotPainted) {
  std::vector<Doc> docs = NormalDocs(2);
  docs[1].title = L"second";
  auto strip = MakeStrip(docs);
  strip->tabWidths[2].JumpTo(0.5f);
  Lay(*strip, {0, 0, 600, 29});
  strip->OnPaint(renderer_);
  EXPECT_EQ(PaintedTitles(), (std::vector<std::wstring>{docs[0].title}));
}

TEST_F(DocumentStripPaint, TheDropMarkerPastTheLastTabStandsLeftOfTheOverflowButton) {
  auto strip = MakeStrip(NormalDocs(3), {0, 0, 250, 29});
  ASSERT_TRUE(strip->overflowVisible);
  strip->dragging = true;
  strip->dropIndex = 3;
  strip->OnPaint(renderer_);
  bool found = false;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Rect && r.color == Packed(13 * 16))
      found = found || (r.geometry[0] == 250 - 28 - 1 && r.geometry[2] == 2);
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vx::ui
