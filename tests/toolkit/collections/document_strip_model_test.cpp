// The open-documents strip's model and layout: natural tab widths, replacing
// the list (no-op for an equal list, pinned tabs first, the open animation of
// an appended tab), activation, closing with its successor, and the fitting
// of tabs with the overflow button.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit/collections/document_strip_fixture.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using testing::Doc;
using testing::IdsOf;
using testing::NormalDoc;
using testing::NormalDocs;
using testing::PinnedDoc;
using testing::RectNear;

class DocumentStripModel : public testing::DocumentStripTest {};

TEST_F(DocumentStripModel, TabWidthAddsThePartsBesideTheTitleWithinItsLimits) {
  struct Row {
    int title;
    bool playing;
    bool unsaved;
    float width;
  };
  // Spacing 8, buttons 24: 16 + 42 + 24; the minimum; the maximum;
  // 16 + (24 + 2) + 8 + 42 + 24.
  const Row rows[] = {{42, false, false, 82}, {12, false, false, 72}, {300, false, false, 200},
                      {42, true, true, 116}};
  for (const Row& row : rows) {
    Doc d = NormalDoc(1, row.title);
    d.playing = row.playing;
    d.unsaved = row.unsaved;
    EXPECT_NEAR(DocumentStrip::TabWidth(d), row.width, 0.01) << row.title;
  }
  // Every part and both limits scale with the interface (small controls
  // narrower than the buttons' 24 DIPs leave them at 24 scaled).
  Theme narrow = CurrentTheme();
  narrow.SmallControlSize = 16;
  SetTheme(narrow);
  const float saved_scale = UiScale();
  SetUiScale(2);
  for (const Row& row : rows) {
    Doc d = NormalDoc(1, row.title);
    d.playing = row.playing;
    d.unsaved = row.unsaved;
    EXPECT_NEAR(DocumentStrip::TabWidth(d), 2 * row.width, 0.02) << row.title << " at scale 2";
  }
  SetUiScale(saved_scale);
  // A theme whose small controls are larger widens the buttons.
  Theme theme = CurrentTheme();
  theme.SmallControlSize = 30;
  SetTheme(theme);
  EXPECT_NEAR(DocumentStrip::TabWidth(NormalDoc(1, 42)), 16 + 42 + 30, 0.01);
  EXPECT_TRUE(DocumentStrip().IsFocusable());
}

TEST_F(DocumentStripModel, AnEqualListChangesNothingAndAnyFieldIsAChange) {
  auto strip = MakeStrip(NormalDocs(3));
  strip->hoverIndex = 1;
  strip->scrollOffset = 0;
  strip->ClearDirtyFlags(kDirtyAll);
  strip->SetDocuments(NormalDocs(3));
  EXPECT_EQ(strip->hoverIndex, 1);
  EXPECT_EQ(strip->DirtyFlags(), 0u);

  std::vector<Doc> changed = NormalDocs(3);
  changed[2].playing = true;
  strip->SetDocuments(changed);
  EXPECT_EQ(strip->hoverIndex, -1);
  EXPECT_EQ(strip->DirtyFlags(), kDirtyAll);
  EXPECT_TRUE(strip->documents[2].playing);
}

TEST_F(DocumentStripModel, PinnedDocumentsMoveToTheFrontKeepingTheirOrder) {
  auto strip = MakeStrip({NormalDoc(1), PinnedDoc(7), NormalDoc(2), PinnedDoc(8)});
  EXPECT_EQ(IdsOf(strip->documents), (std::vector<std::uint64_t>{7, 8, 1, 2}));
  EXPECT_EQ(strip->activeId, 7u);  // the first document when none was active
}

TEST_F(DocumentStripModel, OnlyASingleAppendedTabOpensFromWidthZero) {
  struct Row {
    std::vector<std::uint64_t> next;
    std::vector<std::uint64_t> animating;
  };
  const Row rows[] = {
      {{1, 2, 3, 4}, {4}},  // one appended
      {{1, 2, 3, 4, 5}, {}},  // two appended
      {{1, 4, 2, 3}, {}},   // one inserted
      {{2, 1, 3}, {}},      // reordered
  };
  for (const Row& row : rows) {
    auto strip = MakeStrip(NormalDocs(3));
    std::vector<Doc> next;
    for (std::uint64_t id : row.next) next.push_back(NormalDoc(id));
    strip->SetDocuments(next);
    std::vector<std::uint64_t> animating;
    for (std::uint64_t id : row.next) {
      const AnimatedFloat& w = strip->tabWidths.at(id);
      if (w.animating) {
        animating.push_back(id);
        EXPECT_EQ(w.current, 0);
      } else {
        EXPECT_NEAR(w.current, 100, 0.01);
      }
    }
    EXPECT_EQ(animating, row.animating) << row.next.size();
    Lay(*strip, {0, 0, 600, 29});  // an opening tab is laid out at its current width
    for (std::uint64_t id : row.animating) EXPECT_EQ(strip->TabBounds(id).width, 0) << id;
    for (std::uint64_t id : row.animating)
      EXPECT_EQ(strip->tabWidths.at(id).duration, ThemeMetricNumber(theme_number::kMotionMediumMs));
    EXPECT_EQ(strip->IsRegistered(), !row.animating.empty());
  }
}

TEST_F(DocumentStripModel, ActivationCallsTheOwnerOnlyForARealChange) {
  auto strip = MakeStrip(NormalDocs(3));
  std::vector<std::uint64_t> previous, changing, activated;
  strip->onActivationChanging = [&](std::uint64_t before, std::uint64_t next, Element*) {
    previous.push_back(before);
    changing.push_back(next);
  };
  strip->onDocumentActivated = [&](std::uint64_t id) { activated.push_back(id); };
  strip->ActivateDocument(1);   // already active
  strip->ActivateDocument(99);  // unknown
  strip->ActivateDocument(3);
  strip->ActivateDocument(0);
  strip->ActivateDocumentAt(3);  // past the end
  EXPECT_EQ(previous, (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(changing, (std::vector<std::uint64_t>{3, 0}));
  EXPECT_EQ(activated, (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(strip->ActiveDocumentIndex(), -1);
}

TEST_F(DocumentStripModel, ClosingTheActiveDocumentActivatesItsSuccessor) {
  SetMotionMode(Motion::Off);
  struct Row {
    std::uint64_t count;
    std::uint64_t closed;
    std::uint64_t next;  // 0: none
  };
  const Row rows[] = {{5, 3, 4}, {5, 5, 4}, {1, 1, 0}};
  for (const Row& row : rows) {
    auto strip = MakeStrip(NormalDocs(row.count));
    strip->ActivateDocument(row.closed);
    std::vector<std::uint64_t> activated;
    strip->onDocumentActivated = [&](std::uint64_t id) { activated.push_back(id); };
    strip->ClearDirtyFlags(kDirtyAll);
    EXPECT_TRUE(strip->RequestCloseDocument(row.closed));
    EXPECT_TRUE(strip->DirtyFlags() & kDirtyMeasure);  // the strip is laid out again
    EXPECT_EQ(strip->documents.size(), row.count - 1);
    EXPECT_EQ(strip->activeId, row.next);
    EXPECT_EQ(activated, row.next ? std::vector<std::uint64_t>{row.next} : std::vector<std::uint64_t>{});
    EXPECT_EQ(strip->closingId, 0u);
  }
  // Closing another document leaves the activation alone.
  auto strip = MakeStrip(NormalDocs(3));
  std::vector<std::uint64_t> activated;
  strip->onDocumentActivated = [&](std::uint64_t id) { activated.push_back(id); };
  EXPECT_TRUE(strip->RequestCloseDocument(2));
  EXPECT_EQ(strip->activeId, 1u);
  EXPECT_TRUE(activated.empty());
  // With no close pending, finishing one removes nothing, even a document with id 0.
  auto zero = MakeStrip({NormalDoc(0), NormalDoc(5)});
  zero->FinishPendingClose();
  EXPECT_EQ(zero->documents.size(), 2u);
}

TEST_F(DocumentStripModel, ClosesThatCannotHappenChangeNothing) {
  SetMotionMode(Motion::Off);
  std::vector<Doc> docs = NormalDocs(3);
  docs[1].closable = false;
  auto strip = MakeStrip(docs);
  strip->onCloseRequested = [](std::uint64_t id) { return id != 3; };
  EXPECT_FALSE(strip->RequestCloseDocument(42));  // no longer listed
  EXPECT_FALSE(strip->RequestCloseDocument(2));   // not closable
  EXPECT_FALSE(strip->RequestCloseDocument(3));   // refused by the owner
  EXPECT_EQ(IdsOf(strip->documents), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(strip->closingId, 0u);
}

TEST_F(DocumentStripModel, TwoClosesInARowLeaveNoTabAtWidthZero) {
  auto strip = MakeStrip(NormalDocs(4));
  ASSERT_FALSE(strip->IsRegistered());
  ASSERT_TRUE(strip->RequestCloseDocument(2));
  EXPECT_EQ(strip->documents.size(), 4u);  // still animating
  EXPECT_TRUE(strip->IsRegistered());
  EXPECT_EQ(strip->tabWidths.at(2).duration, ThemeMetricNumber(theme_number::kMotionFastMs));
  strip->Tick(0.01);
  ASSERT_TRUE(strip->RequestCloseDocument(3));
  EXPECT_EQ(IdsOf(strip->documents), (std::vector<std::uint64_t>{1, 3, 4}));
  EXPECT_EQ(strip->closingId, 3u);
  while (strip->Tick(0.02)) {
  }
  EXPECT_EQ(IdsOf(strip->documents), (std::vector<std::uint64_t>{1, 4}));
  for (const auto& [id, width] : strip->tabWidths) EXPECT_NEAR(width.current, 100, 0.01) << id;

  // Asked again once motion is off, a close still animating ends at once.
  ASSERT_TRUE(strip->RequestCloseDocument(4));
  ASSERT_TRUE(strip->tabWidths.at(4).animating);
  SetMotionMode(Motion::Off);
  ASSERT_TRUE(strip->RequestCloseDocument(4));
  EXPECT_EQ(IdsOf(strip->documents), (std::vector<std::uint64_t>{1}));
}

// A tab still opening from width 0 has nothing to shrink: its close ends at
// once, with motion on.
TEST_F(DocumentStripModel, ATabClosedBeforeItOpensGoesAtOnce) {
  auto strip = MakeStrip(NormalDocs(3));
  strip->SetDocuments(NormalDocs(4));
  ASSERT_TRUE(strip->tabWidths.at(4).animating);
  ASSERT_TRUE(strip->RequestCloseDocument(4));
  EXPECT_EQ(IdsOf(strip->documents), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(strip->closingId, 0u);
}

TEST_F(DocumentStripModel, ActivationHandsTheFocusedElementOnAndRevealsTheTab) {
  auto strip = MakeStrip(NormalDocs(5));
  HeadlessHost host;
  ASSERT_TRUE(host.Initialize(600, 29, 96, nullptr));
  host.SetRoot(strip);
  host.Layout();
  ASSERT_TRUE(strip->Focus());
  std::vector<Element*> focused;
  strip->onActivationChanging = [&](std::uint64_t, std::uint64_t, Element* element) { focused.push_back(element); };
  strip->scrollOffset = 3;
  strip->ActivateDocument(2);
  EXPECT_EQ(strip->scrollOffset, 1u);
  strip->ScrollToReveal(std::uint64_t{1} << 40);  // no such tab: nothing moves
  EXPECT_EQ(strip->scrollOffset, 1u);
  strip->ActivateDocumentAt(0);
  EXPECT_EQ(focused, (std::vector<Element*>{strip.get(), strip.get()}));

  // A document with id 0 is never the active one.
  Doc zero = NormalDoc(0);
  auto other = MakeStrip({zero, NormalDoc(5)});
  EXPECT_EQ(other->activeId, 0u);
  EXPECT_EQ(other->ActiveDocumentIndex(), -1);
  // One further on does not keep the strip from taking the first document.
  other->SetDocuments({NormalDoc(4), zero});
  EXPECT_EQ(other->activeId, 4u);
}

TEST_F(DocumentStripModel, ANewListBringsThePlayingTabBackAndDropsPointerState) {
  struct Row {
    bool pinned_first;
    std::uint64_t playing;  // id
    std::uint64_t offset_before;
    std::uint64_t offset_after;
  };
  const Row rows[] = {
      {false, 2, 3, 1},  // scrolled out at the left: back into view
      {false, 5, 3, 3},  // right of the scrolled-out tabs: left alone
      {true, 2, 3, 1},   // counted among the tabs after the pinned one
  };
  for (const Row& row : rows) {
    std::vector<Doc> docs = NormalDocs(5);
    if (row.pinned_first) docs.insert(docs.begin(), PinnedDoc(9));
    auto strip = MakeStrip(docs);
    strip->scrollOffset = row.offset_before;
    strip->hoverCloseIndex = 1;
    strip->pressedId = 2;
    strip->dragging = true;
    strip->dragFrom = 1;
    for (Doc& d : docs) d.playing = d.id == row.playing;
    strip->SetDocuments(docs);
    EXPECT_EQ(strip->scrollOffset, row.offset_after) << row.playing;
    EXPECT_EQ(strip->hoverCloseIndex, -1);
    EXPECT_EQ(strip->pressedId, 0u);
    EXPECT_FALSE(strip->dragging);
    EXPECT_EQ(strip->dragFrom, -1);
  }
}

TEST_F(DocumentStripModel, ANewListRebuildsTheWidthsAndFindsANewActiveDocument) {
  auto strip = MakeStrip(NormalDocs(3));
  strip->activeId = 3;
  // Document 2 grows, 3 goes, and a second document with id 1 follows.
  strip->SetDocuments({NormalDoc(1), NormalDoc(2, 120), NormalDoc(1, 150)});
  EXPECT_NEAR(strip->tabWidths.at(2).current, DocumentStrip::TabWidth(NormalDoc(2, 120)), 0.01);
  EXPECT_NEAR(strip->tabWidths.at(1).current, 100, 0.01);  // the first document with the id
  EXPECT_FALSE(strip->tabWidths.contains(3));
  EXPECT_EQ(strip->activeId, 1u);
  EXPECT_EQ(strip->ActiveDocumentIndex(), 0);  // the first document with the id
}

TEST_F(DocumentStripModel, ANewListDuringACloseEndsTheCloseWithoutRemovingAnything) {
  auto strip = MakeStrip(NormalDocs(4));
  ASSERT_TRUE(strip->RequestCloseDocument(2));
  ASSERT_EQ(strip->closingId, 2u);
  std::vector<Doc> next = NormalDocs(4);
  next[3].unsaved = true;
  strip->SetDocuments(next);
  EXPECT_EQ(strip->closingId, 0u);
  while (strip->Tick(0.02)) {
  }
  EXPECT_EQ(IdsOf(strip->documents), (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

TEST_F(DocumentStripModel, TabsThatDoNotFitGoBehindTheOverflowButton) {
  auto strip = MakeStrip(NormalDocs(3), {0, 0, 250, 29});
  ASSERT_TRUE(strip->overflowVisible);
  EXPECT_TRUE(RectNear(strip->overflowBounds, Rect{222, 0, 28, 29}));
  ASSERT_EQ(strip->tabSlots.size(), 3u);
  EXPECT_TRUE(RectNear(strip->tabSlots[0].bounds, Rect{0, 0, 100, 29}));
  EXPECT_TRUE(RectNear(strip->tabSlots[1].bounds, Rect{100, 0, 100, 29}));
  EXPECT_TRUE(RectNear(strip->tabSlots[1].closeBounds, Rect{176, 2.5f, 24, 24}));
  EXPECT_TRUE(strip->tabSlots[2].hidden);

  strip->ActivateDocument(3);
  Lay(*strip, {0, 0, 250, 29});
  EXPECT_EQ(strip->scrollOffset, 1u);
  EXPECT_TRUE(strip->IsTabHidden(1));
  EXPECT_TRUE(RectNear(strip->TabBounds(2), Rect{0, 0, 100, 29}));
  EXPECT_TRUE(RectNear(strip->TabBounds(3), Rect{100, 0, 100, 29}));

  // A hidden slot has empty rectangles, a playing one's stop button too (only
  // the first playing tab is kept in view).
  std::vector<Doc> docs = NormalDocs(3);
  docs[0].playing = docs[2].playing = true;
  strip->SetDocuments(docs);
  Lay(*strip, {0, 0, 250, 29});
  ASSERT_TRUE(strip->tabSlots[2].hidden);
  EXPECT_TRUE(RectNear(strip->tabSlots[2].bounds, Rect{}));
  EXPECT_TRUE(RectNear(strip->tabSlots[2].stopBounds, Rect{}));
}

TEST_F(DocumentStripModel, TheLayoutKeepsTheRightTabsInView) {
  Doc playingPin = PinnedDoc(9);
  playingPin.playing = true;
  struct Row {
    const char* what;
    std::vector<Doc> docs;
    float width;
    std::uint64_t active;  // 0: none
    std::uint64_t offset;
    float shrunkThird;  // the third tab's displayed width; < 0: natural
    std::vector<std::uint64_t> shown;
    bool overflow;
    std::uint64_t offsetAfter;
  };
  const Row rows[] = {
      {"an exact fit", NormalDocs(3), 300, 1, 0, -1, {1, 2, 3}, false, 0},
      {"two tabs half a DIP inside the room", NormalDocs(3), 228.5f, 1, 0, -1, {1, 2}, true, 0},
      {"an offset past the tabs", NormalDocs(3), 250, 0, 10, -1, {1, 2}, true, 0},
      {"the active tab left of the view", NormalDocs(4), 250, 1, 2, -1, {1, 2}, true, 0},
      {"a playing pinned tab keeps the active one", {playingPin, NormalDoc(1), NormalDoc(2), NormalDoc(3), NormalDoc(4)},
       300, 4, 0, -1, {9, 4}, true, 3},
      {"natural widths decide the overflow", NormalDocs(3), 250, 1, 0, 10, {1, 2, 3}, true, 0},
      {"without an overflow every tab shows, whatever the offset", NormalDocs(3), 300, 0, 2, -1, {1, 2, 3}, false, 2},
  };
  for (const Row& row : rows) {
    auto strip = MakeStrip(row.docs, {0, 0, row.width, 29});
    strip->activeId = row.active;
    strip->scrollOffset = row.offset;
    if (row.shrunkThird >= 0) strip->tabWidths[row.docs[2].id].JumpTo(row.shrunkThird);
    Lay(*strip, {0, 0, row.width, 29});
    std::vector<std::uint64_t> shown;
    for (const auto& slot : strip->tabSlots)
      if (!slot.hidden) shown.push_back(strip->documents[slot.index].id);
    EXPECT_EQ(shown, row.shown) << row.what;
    EXPECT_EQ(strip->overflowVisible, row.overflow) << row.what;
    EXPECT_EQ(strip->scrollOffset, row.offsetAfter) << row.what;
  }
  // Only a closable tab has a close button, only a playing one a stop button.
  std::vector<Doc> parts = NormalDocs(3);
  parts[0].closable = false;
  parts[2].playing = true;
  auto withParts = MakeStrip(parts, {0, 0, 600, 29});
  EXPECT_TRUE(RectNear(withParts->CloseButtonBounds(1), Rect{}));
  EXPECT_GT(withParts->CloseButtonBounds(2).width, 0);
  EXPECT_TRUE(RectNear(withParts->StopButtonBounds(2), Rect{}));
  EXPECT_GT(withParts->StopButtonBounds(3).width, 0);
  // A layout with nothing to show takes the overflow button away.
  auto strip = MakeStrip(NormalDocs(3), {0, 0, 250, 29});
  ASSERT_TRUE(strip->overflowVisible);
  strip->SetDocuments({});
  Lay(*strip, {0, 0, 250, 29});
  EXPECT_FALSE(strip->overflowVisible);
}

TEST_F(DocumentStripModel, MeasureTakesTheRoomWithinItsLimits) {
  auto strip = MakeStrip(NormalDocs(2));
  const float saved_scale = UiScale();
  SetUiScale(1.5f);
  const float height = 2 * ThemeMetricNumber(theme_number::kSpacing3) + ThemeMetricNumber(theme_number::kFontSize);
  const Size unbounded = strip->OnMeasure({0, 1e9f, 0, 1e9f});
  SetUiScale(saved_scale);
  EXPECT_EQ(unbounded.width, 300);
  EXPECT_EQ(unbounded.height, height);
  struct Row {
    SizeConstraints constraints;
    Size size;
  };
  const float natural = 2 * ThemeMetricNumber(theme_number::kSpacing3) + ThemeMetricNumber(theme_number::kFontSize);
  const Row rows[] = {
      {{0, 150, 0, 1e9f}, {150, natural}},
      {{0, 300, 0, 1e9f}, {300, natural}},
      {{0, 150, 0, 20}, {150, 20}},
      {{0, 150, 40, 1e9f}, {150, 40}},
  };
  for (const Row& row : rows) {
    const Size size = strip->OnMeasure(row.constraints);
    EXPECT_EQ(size.width, row.size.width);
    EXPECT_EQ(size.height, row.size.height) << row.constraints.max_height;
  }
}

TEST_F(DocumentStripModel, PinnedTabsStayInFrontWithoutCloseButtons) {
  std::vector<Doc> docs = {PinnedDoc(9), NormalDoc(1), NormalDoc(2), NormalDoc(3)};
  docs[0].closable = true;
  docs[3].playing = true;  // kept in view ahead of the active tab
  auto strip = MakeStrip(docs, {0, 0, 300, 29});
  ASSERT_TRUE(strip->overflowVisible);
  EXPECT_TRUE(RectNear(strip->TabBounds(9), Rect{0, 0, 100, 29}));
  EXPECT_TRUE(RectNear(strip->CloseButtonBounds(9), Rect{}));
  EXPECT_EQ(strip->scrollOffset, 2u);
  
  EXPECT_TRUE(RectNear(strip->StopButtonBounds(3), Rect{102, 2.5f, 24, 24}));
  EXPECT_TRUE(strip->IsTabHidden(1));
}

}  // namespace
}  // namespace vx::ui
