// The tag dialog: opening trims, merges and drops on-some tags already on
// all; adding and removing with their callbacks; the offered tags and their
// cap; the card geometry and chip clicks; Esc in the input; the accessible
// items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/controls/dialog_support.h"
#include "toolkit/controls/tag_dialog.h"
#include "toolkit/controls/text_box.h"

namespace vx::ui {
namespace {

using Tags = std::vector<std::wstring>;

class TagDialogTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Host(700, 520);
    tags_ = AddDialog<TagDialog>();
    tags_->onTagAdded = [this](const std::wstring& tag) { log_.push_back(L"added " + tag); };
    tags_->onTagRemoved = [this](const std::wstring& tag) { log_.push_back(L"removed " + tag); };
    tags_->onTagsChanged = [this](const Tags& all) { log_.push_back(L"changed " + std::to_wstring(all.size())); };
    tags_->onClose = [this] { log_.push_back(L"close"); };
    FocusOpener();
  }
  Tags Take() { return std::exchange(log_, {}); }
  // Lays out and paints, so the hit lists are current.
  void Frame() {
    host_->Layout();
    PaintRecorded(*tags_);
  }

  std::shared_ptr<TagDialog> tags_;
  Tags log_;
};

TEST_F(TagDialogTest, OpenTrimsMergesAndDropsTagsAlreadyOnAll) {
  // Closed, unnamed, with the input as its only child.
  EXPECT_FALSE(tags_->IsVisible());
  EXPECT_EQ(tags_->Name(), L"");
  ASSERT_EQ(tags_->Children().size(), 1u);
  EXPECT_EQ(tags_->Children()[0].get(), tags_->Input().get());
  EXPECT_EQ(tags_->Input()->Placeholder(), L"Add a tag and press Enter...");
  tags_->Open(L"Tags", {L"Red", L" red ", L"", L"RED", L" Blue"}, {L"green ", L"GREEN", L"blue"},
              {L" red ", L"Gold", L"gold ", L"  "}, false);
  EXPECT_EQ(tags_->tagsOnAll, (Tags{L"Red", L"Blue"}));
  EXPECT_EQ(tags_->tagsOnSome, (Tags{L"Gold"}));
  EXPECT_EQ(tags_->availableTags, (Tags{L"green", L"blue", L"Red", L"Gold"}));
  EXPECT_TRUE(tags_->showSomeSection);
  EXPECT_EQ(tags_->MatchingTags(), (Tags{L"green"}));
  EXPECT_EQ(host_->FocusedElement(), tags_->Input().get());
  EXPECT_TRUE(log_.empty());
}

TEST_F(TagDialogTest, AddAndRemoveTable) {
  struct Step {
    enum { Add, Remove, RemoveSome } op;
    std::wstring tag;
    std::uint64_t index;
  };
  const struct {
    const char* id;
    std::vector<Step> steps;
    Tags log, all, some;
  } cases[] = {
      {"a blank-padded tag already on all does nothing", {{Step::Add, L" Foo ", 0}}, {}, {L"foo"}, {L"FOO2"}},
      {"a new tag is trimmed and appended", {{Step::Add, L" Bar ", 0}}, {L"added Bar", L"changed 2"},
       {L"foo", L"Bar"}, {L"FOO2"}},
      {"a tag on some moves to all silently", {{Step::Add, L"foo2", 0}}, {L"added foo2", L"changed 2"},
       {L"foo", L"foo2"}, {}},
      {"an empty tag is ignored", {{Step::Add, L"   ", 0}}, {}, {L"foo"}, {L"FOO2"}},
      {"removing from all", {{Step::Remove, L"", 0}}, {L"removed foo", L"changed 0"}, {}, {L"FOO2"}},
      {"removing from some", {{Step::RemoveSome, L"", 0}}, {L"removed FOO2"}, {L"foo"}, {}},
      {"indices outside the lists", {{Step::Remove, L"", 5}, {Step::RemoveSome, L"", 1}}, {}, {L"foo"}, {L"FOO2"}},
  };
  for (const auto& c : cases) {
    tags_->Open(L"Tags", {L"foo"}, {}, {L"FOO2"}, true);
    Take();
    for (const Step& step : c.steps) {
      if (step.op == Step::Add) tags_->AddTag(step.tag);
      if (step.op == Step::Remove) tags_->RemoveTag(step.index);
      if (step.op == Step::RemoveSome) tags_->RemoveSomeTag(step.index);
    }
    EXPECT_EQ(Take(), c.log) << c.id;
    EXPECT_EQ(tags_->tagsOnAll, c.all) << c.id;
    EXPECT_EQ(tags_->tagsOnSome, c.some) << c.id;
  }
}

TEST_F(TagDialogTest, RemovedTagIsOfferedAgainAndTheOfferIsCapped) {
  Tags known;
  for (int i = 0; i < 30; ++i) known.push_back(L"t" + std::to_wstring(i));
  tags_->Open(L"Tags", {}, known, {}, false);
  const Tags offered = tags_->MatchingTags();
  ASSERT_EQ(offered.size(), TagDialog::kMaxOffered);
  EXPECT_EQ(offered.front(), L"t0");
  EXPECT_EQ(offered.back(), L"t23");
  tags_->Open(L"Tags", {}, {}, {}, false);
  tags_->AddTag(L"Mix");
  tags_->RemoveTag(0);
  EXPECT_EQ(tags_->MatchingTags(), (Tags{L"Mix"}));
}

TEST_F(TagDialogTest, CardGeometry) {
  const struct {
    Size area;
    Rect card;
  } cases[] = {{{200, 150}, {24, 24, 152, 102}}, {{700, 520}, {70, 50, 560, 420}}, {{30, 20}, {15, 10, 0, 0}}};
  for (const auto& c : cases) {
    tags_->Open(L"Tags", {}, {}, {}, false);
    tags_->Measure({0, c.area.width, 0, c.area.height});
    tags_->Arrange({0, 0, c.area.width, c.area.height});
    EXPECT_EQ(tags_->cardRect.x, c.card.x);
    EXPECT_EQ(tags_->cardRect.y, c.card.y);
    EXPECT_EQ(tags_->cardRect.width, c.card.width);
    EXPECT_EQ(tags_->cardRect.height, c.card.height);
  }
}

TEST_F(TagDialogTest, ChipClicksEditTheLists) {
  tags_->Open(L"Tags", {L"drums"}, {L"bass"}, {L"keys"}, true);
  Frame();
  ASSERT_EQ(tags_->tagChipHits.size(), 1u);
  ASSERT_EQ(tags_->addToAllHits.size(), 1u);
  ASSERT_EQ(tags_->availableHits.size(), 1u);
  const auto centre = [](const Rect& r) { return Point{r.x + r.width / 2, r.y + r.height / 2}; };
  host_->Click(centre(tags_->addToAllHits[0].rect), 0);
  EXPECT_EQ(Take(), (Tags{L"added keys", L"changed 2"}));
  Frame();
  host_->Click(centre(tags_->availableHits[0].rect), 0);
  EXPECT_EQ(Take(), (Tags{L"added bass", L"changed 3"}));
  Frame();
  host_->Click(centre(tags_->tagChipHits[0].rect), 0);
  EXPECT_EQ(Take(), (Tags{L"removed drums", L"changed 2"}));
  EXPECT_EQ(host_->FocusedElement(), tags_->Input().get());
  host_->PointerDown({5, 5}, 2, 0);
  EXPECT_TRUE(host_->PointerUp({5, 5}, 2, 0));
  EXPECT_TRUE(tags_->open);
  host_->Click({5, 5}, 0);
  EXPECT_EQ(Take(), (Tags{L"close"}));
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
}

TEST_F(TagDialogTest, EscapeClearsTypedTextThenCloses) {
  tags_->Open(L"Tags", {}, {}, {}, false);
  host_->Char(L'a', 0);
  Press(kKeyEscape);
  EXPECT_TRUE(tags_->open);
  EXPECT_TRUE(tags_->Input()->CommittedText().empty());
  Press(kKeyEscape);
  EXPECT_FALSE(tags_->open);
  EXPECT_EQ(Take(), (Tags{L"close"}));
  EXPECT_FALSE(tags_->OnKeyDown(testing::Key('A')));
}

TEST_F(TagDialogTest, EnterAddsTheTypedTag) {
  tags_->Open(L"Tags", {}, {}, {}, false);
  for (wchar_t unit : std::wstring(L" Lead ")) host_->Char(unit, 0);
  Press(kKeyEnter);
  EXPECT_EQ(tags_->tagsOnAll, (Tags{L"Lead"}));
  EXPECT_TRUE(tags_->Input()->CommittedText().empty());
}

TEST_F(TagDialogTest, AccessibleItems) {
  EXPECT_EQ(tags_->AccessibleItemCount(), 0u);
  tags_->Open(L"Tags", {L"drums"}, {L"bass"}, {L"keys"}, true);
  host_->Layout();
  const struct {
    TagDialog::ItemKind kind;
    const wchar_t* name;
  } expected[] = {
      {TagDialog::ItemKind::TagChip, L"Remove drums from all selected items"},
      {TagDialog::ItemKind::AddToAllChip, L"Add keys to all selected items"},
      {TagDialog::ItemKind::RemoveFromAllChip, L"Remove keys from all selected items"},
      {TagDialog::ItemKind::AvailableChip, L"Add bass to all selected items"},
  };
  const std::vector<TagDialog::Item> items = tags_->LayoutItems();
  ASSERT_EQ(items.size(), 4u);
  ASSERT_EQ(tags_->AccessibleItemCount(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i].kind, expected[i].kind);
    EXPECT_EQ(tags_->AccessibleItemName(i), expected[i].name);
    EXPECT_EQ(tags_->AccessibleItemBounds(i).x, items[i].rect.x);
  }
  EXPECT_EQ(tags_->AccessibleItemName(9), L"");
  host_->Focus(opener_.get());
  tags_->InvokeAccessibleItem(3);
  EXPECT_EQ(tags_->tagsOnAll, (Tags{L"drums", L"bass"}));
  EXPECT_EQ(host_->FocusedElement(), tags_->Input().get());
  tags_->InvokeAccessibleItem(40);
  EXPECT_EQ(tags_->tagsOnAll.size(), 2u);

  // One item: the chips are named without the words for a selection.
  tags_->Close();
  tags_->Open(L"Tags", {L"drums"}, {L"bass"}, {}, false);
  host_->Layout();
  ASSERT_EQ(tags_->AccessibleItemCount(), 2u);
  EXPECT_EQ(tags_->AccessibleItemName(0), L"Remove drums");
  EXPECT_EQ(tags_->AccessibleItemName(1), L"Add bass");
}

}  // namespace
}  // namespace vx::ui
