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
  testing::RecordingChromePainter painter_;
};

TEST_F(DocumentStripPaint, TitleColoursFollowActivePlayingAndEnabled) {
  std::vector<Doc> docs = NormalDocs(3);
  docs[1].playing = true;
  auto strip = MakeStrip(docs);
  strip->OnPaint(renderer_);
  EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(theme_number::kText), Packed(theme_number::kHighlight),
                                                       Packed(theme_number::kTextMuted)}));

  strip->SetEnabled(false);
  recorder_.ClearForReuse();
  strip->OnPaint(renderer_);
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>(3, Packed(theme_number::kTextDisabled)));
}

TEST_F(DocumentStripPaint, CloseButtonsShowOnTheActiveAndTheHoveredTab) {
  auto strip = MakeStrip(NormalDocs(3));  // the first document is active
  strip->hoverIndex = 2;
  strip->OnPaint(renderer_);
  std::vector<std::pair<float, std::uint32_t>> icons;  // x and colour of each icon
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Icon) icons.push_back({r.geometry[0], r.color});
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_LT(icons[0].first, strip->tabSlots[1].bounds.x);
  EXPECT_EQ(icons[0].second, Packed(theme_number::kText));
  EXPECT_GT(icons[1].first, strip->tabSlots[2].bounds.x);
  EXPECT_EQ(icons[1].second, Packed(theme_number::kTextSecondary));
}

TEST_F(DocumentStripPaint, ATabShrunkToHalfADipIsNotPainted) {
  std::vector<Doc> docs = NormalDocs(2);
  docs[1].title = L"second";
  auto strip = MakeStrip(docs);
  strip->tabWidths[2].JumpTo(0.5f);
  Lay(*strip, {0, 0, 600, 29});
  strip->OnPaint(renderer_);
  EXPECT_EQ(DrawnTexts(), (std::vector<std::wstring>{docs[0].title}));
}

TEST_F(DocumentStripPaint, TheDropMarkerPastTheLastTabStandsLeftOfTheOverflowButton) {
  auto strip = MakeStrip(NormalDocs(3), {0, 0, 250, 29});
  ASSERT_TRUE(strip->overflowVisible);
  strip->dragging = true;
  strip->dropIndex = 3;
  strip->OnPaint(renderer_);
  bool found = false;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Rect && r.color == Packed(theme_number::kAccent))
      found = found || (r.geometry[0] == 250 - 28 - 1 && r.geometry[2] == 2);
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vx::ui
