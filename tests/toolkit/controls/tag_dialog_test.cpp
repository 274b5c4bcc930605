// The tag dialog: opening trims, merges and drops on-some tags already on
// all; adding and removing with their callbacks; the offered tags and their
// cap; the card geometry and chip clicks; Esc in the input; the accessible
// items.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/controls/dialog_support.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/tag_dialog.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

using Tags = std::vector<std::wstring>;

// A chip is as wide as its badge measures the label untranslated at the small
// text size, and as high as the larger of the small control and the row.
float ChipWidth(std::wstring_view label) {
  return BadgeWidth(label, ThemeMetricNumber(theme_number::kFontSizeSmall), Renderer::Literal::Yes);
}
float ChipHeight() {
  return std::max(ThemeMetricNumber(theme_number::kSmallControlSize), ThemeMetricNumber(theme_number::kRowHeight));
}
// The first run of `unit` whose width (with `measure`) passes `limit`.
std::wstring FirstWiderThan(wchar_t unit, float limit, float (*measure)(const std::wstring&)) {
  std::wstring tag(1, unit);
  while (measure(tag) <= limit && tag.size() < 400) tag += unit;
  return tag;
}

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
  EXPECT_EQ(tags_->DialogTitle(), L"Tags");
  EXPECT_EQ(tags_->tagsOnAll, (Tags{L"Red", L"Blue"}));
  EXPECT_EQ(tags_->tagsOnSome, (Tags{L"Gold"}));
  EXPECT_EQ(tags_->availableTags, (Tags{L"green", L"blue", L"Red", L"Gold"}));
  EXPECT_TRUE(tags_->showSomeSection);
  EXPECT_EQ(tags_->MatchingTags(), (Tags{L"green"}));
  EXPECT_EQ(host_->FocusedElement(), tags_->Input().get());
  EXPECT_TRUE(log_.empty());

  // The lists are the caller's to write: partial tags written in after an
  // opening that showed no partial section get no chips of their own.
  tags_->Open(L"Tags", {L"Red"}, {L"Gold"}, {}, false);
  ASSERT_FALSE(tags_->showSomeSection);
  tags_->tagsOnSome = {L"Blue"};
  tags_->Arrange({0, 0, 700, 520});
  for (const TagDialog::Item& item : tags_->LayoutItems()) {
    EXPECT_NE(item.kind, TagDialog::ItemKind::AddToAllChip);
    EXPECT_NE(item.kind, TagDialog::ItemKind::RemoveFromAllChip);
  }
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
      {"indices outside the lists", {{Step::Remove, L"", 1}, {Step::RemoveSome, L"", 1}}, {}, {L"foo"}, {L"FOO2"}},
      {"removing the first of two keeps the second", {{Step::Add, L"Bar", 0}, {Step::Remove, L"", 0}},
       {L"added Bar", L"changed 2", L"removed foo", L"changed 1"}, {L"Bar"}, {L"FOO2"}},
  };
  for (const auto& c : cases) {
    tags_->Open(L"Tags", {L"foo"}, {}, {L"FOO2"}, true);
    Take();
    tags_->ClearDirtyFlags(kDirtyAll);
    for (const Step& step : c.steps) {
      if (step.op == Step::Add) tags_->AddTag(step.tag);
      if (step.op == Step::Remove) tags_->RemoveTag(step.index);
      if (step.op == Step::RemoveSome) tags_->RemoveSomeTag(step.index);
    }
    EXPECT_EQ(Take(), c.log) << c.id;
    EXPECT_EQ(tags_->tagsOnAll, c.all) << c.id;
    EXPECT_EQ(tags_->tagsOnSome, c.some) << c.id;
    // A change repaints; an ignored step does not.
    EXPECT_EQ((tags_->DirtyFlags() & kDirtyPaint) != 0, !c.log.empty()) << c.id;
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
  // Known in its first form: adding it again in another case adds no second entry.
  tags_->AddTag(L"mix");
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
    // The close button in the top right corner, the input under the title.
    const Rect& close = tags_->closeRect;
    EXPECT_EQ(close.x, c.card.x + c.card.width - 40);
    EXPECT_EQ(close.y, c.card.y + 12);
    EXPECT_EQ(close.width, 28);
    EXPECT_EQ(close.height, 28);
    const Rect input = tags_->Input()->Bounds();
    EXPECT_EQ(input.x, c.card.x + 20);
    EXPECT_EQ(input.y, c.card.y + 52);
    EXPECT_EQ(input.width, std::max(c.card.width - 40, 0.0f));
    EXPECT_EQ(input.height, 32);
  }
}

TEST_F(TagDialogTest, ChipsFillTheirSectionsInRows) {
  using Kind = TagDialog::ItemKind;
  struct Want {
    Kind kind;
    std::uint64_t index;
    float x, y, w;
  };
  const float h = ChipHeight();
  const float row = h + 6;
  // Arranged on a 700 wide area the card is 560 wide from x 70, and chips
  // run from x 90 to 610; `top` is the card's top edge.
  const auto check = [&](float area_width, float area_height, float top, const std::vector<Want>& want,
                         const char* id) {
    tags_->Measure({0, area_width, 0, area_height});
    tags_->Arrange({0, 0, area_width, area_height});
    ASSERT_EQ(tags_->cardRect.y, top) << id;
    const std::vector<TagDialog::Item> items = tags_->LayoutItems();
    ASSERT_EQ(items.size(), want.size()) << id;
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << id << ", chip " << i);
      EXPECT_EQ(items[i].kind, want[i].kind);
      EXPECT_EQ(items[i].index, want[i].index);
      EXPECT_FLOAT_EQ(items[i].rect.x, want[i].x);
      EXPECT_FLOAT_EQ(items[i].rect.y, want[i].y);
      EXPECT_FLOAT_EQ(items[i].rect.width, want[i].w);
      EXPECT_FLOAT_EQ(items[i].rect.height, h);
    }
  };

  // Several items: heading, the chips on all 8 apart, each partial tag as a
  // "+ " and a "- " chip 6 apart, pairs 8 apart, then the available tags.
  tags_->Open(L"Tags", {L"drums", L"bass"}, {L"vox"}, {L"keys", L"pad"}, true);
  {
    const float y1 = 50 + 98 + 24;
    const float y2 = y1 + h + 18 + 24;
    const float pair2 = 90 + ChipWidth(L"+ keys") + 6 + ChipWidth(L"- keys") + 8;
    const float y3 = y2 + h + 18 + 24;
    check(700, 520, 50,
          {{Kind::TagChip, 0, 90, y1, ChipWidth(L"drums  x")},
           {Kind::TagChip, 1, 90 + ChipWidth(L"drums  x") + 8, y1, ChipWidth(L"bass  x")},
           {Kind::AddToAllChip, 0, 90, y2, ChipWidth(L"+ keys")},
           {Kind::RemoveFromAllChip, 0, 90 + ChipWidth(L"+ keys") + 6, y2, ChipWidth(L"- keys")},
           {Kind::AddToAllChip, 1, pair2, y2, ChipWidth(L"+ pad")},
           {Kind::RemoveFromAllChip, 1, pair2 + ChipWidth(L"+ pad") + 6, y2, ChipWidth(L"- pad")},
           {Kind::AvailableChip, 0, 90, y3, ChipWidth(L"+ vox")}},
          "sections");
  }

  // Several items without a partial tag: no partial section between.
  tags_->Open(L"Tags", {L"drums"}, {L"vox"}, {}, true);
  {
    const float y1 = 50 + 98 + 24;
    check(700, 520, 50,
          {{Kind::TagChip, 0, 90, y1, ChipWidth(L"drums  x")},
           {Kind::AvailableChip, 0, 90, y1 + h + 18 + 24, ChipWidth(L"+ vox")}},
          "no partial tags");
  }

  // One item and no tag on all: a row for the empty text, no headings.
  tags_->Open(L"Tags", {}, {L"vox", L"pad"}, {}, false);
  {
    const float y = 50 + 98 + row + h + 18 + 24;
    check(700, 520, 50,
          {{Kind::AvailableChip, 0, 90, y, ChipWidth(L"+ vox")},
           {Kind::AvailableChip, 1, 90 + ChipWidth(L"+ vox") + 8, y, ChipWidth(L"+ pad")}},
          "empty");
  }

  // A chip that would end past x 610 (but within the card) wraps to the next
  // row at the left; so does a chip wider than the whole row, leaving its row
  // above empty.
  {
    const float first = 90 + ChipWidth(L"a  x") + 8;
    const std::wstring long_tag =
        FirstWiderThan(L'm', 610 - first, [](const std::wstring& t) { return ChipWidth(t + L"  x"); });
    ASSERT_LE(first + ChipWidth(long_tag + L"  x"), 630);
    tags_->Open(L"Tags", {L"a", long_tag}, {}, {}, false);
    check(700, 520, 50,
          {{Kind::TagChip, 0, 90, 148, ChipWidth(L"a  x")},
           {Kind::TagChip, 1, 90, 148 + row, ChipWidth(long_tag + L"  x")}},
          "wrap");
    const std::wstring wide(120, L'm');
    ASSERT_GT(ChipWidth(wide + L"  x"), 520);
    tags_->Open(L"Tags", {wide}, {}, {}, false);
    check(700, 520, 50, {{Kind::TagChip, 0, 90, 148 + row, ChipWidth(wide + L"  x")}}, "wider than the row");
  }

  // A pair wraps as one, its gap counted: on a card whose row is 3 short of
  // the second pair's end, that pair would fit but for the 6 between its
  // chips. The card is centred 24 in from the area's left.
  {
    const float plus = ChipWidth(L"+ keys");
    const float minus = ChipWidth(L"- keys");
    const float row_width = plus + 6 + minus + 8 + plus + 6 + minus - 3;
    tags_->Open(L"Tags", {}, {}, {L"keys", L"KEYS2"}, true);
    const float plus2 = ChipWidth(L"+ KEYS2");
    const float minus2 = ChipWidth(L"- KEYS2");
    const float y = 50 + 98 + 24 + row + h + 18 + 24;
    check(row_width + 40 + 48 + (plus2 + minus2 - plus - minus), 520, 50,
          {{Kind::AddToAllChip, 0, 44, y, plus},
           {Kind::RemoveFromAllChip, 0, 44 + plus + 6, y, minus},
           {Kind::AddToAllChip, 1, 44, y + row, plus2},
           {Kind::RemoveFromAllChip, 1, 44 + plus2 + 6, y + row, minus2}},
          "pair wrap");
  }

  // Short cards: the partial section needs its top above bottom - 116 and
  // ends where a wrapped row would pass bottom - 92; the available section
  // needs bottom - 70 and ends past bottom - 60. The cards are area - 48
  // high, so their top is at 24.
  {
    const std::wstring wide_pair = FirstWiderThan(L'w', 270, [](const std::wstring& t) {
      return ChipWidth(L"+ " + t) + 6 + ChipWidth(L"- " + t);
    });
    const std::wstring wide_chip = FirstWiderThan(L'w', 270, [](const std::wstring& t) { return ChipWidth(L"+ " + t); });
    const float all_end = 98 + 24 + h + 18;  // below the top, several items with one row on all
    // The partial section would start 6 below bottom - 116: it is left out.
    tags_->Open(L"Tags", {L"drums"}, {L"vox"}, {L"keys"}, true);
    check(700, 48 + all_end + 116 - 6, 24,
          {{Kind::TagChip, 0, 90, 24 + 122, ChipWidth(L"drums  x")},
           {Kind::AvailableChip, 0, 90, 24 + all_end + 24, ChipWidth(L"+ vox")}},
          "no room for the partial section");
    // The second pair's row would be 6 past bottom - 92: one pair is shown.
    const Tags partial = {wide_pair + L"1", wide_pair + L"2", wide_pair + L"3"};
    tags_->Open(L"Tags", {L"drums"}, {}, partial, true);
    const float pairs = 24 + all_end + 24;
    check(700, 48 + (all_end + 24 + row) + 92 - 6, 24,
          {{Kind::TagChip, 0, 90, 24 + 122, ChipWidth(L"drums  x")},
           {Kind::AddToAllChip, 0, 90, pairs, ChipWidth(L"+ " + partial[0])},
           {Kind::RemoveFromAllChip, 0, 90 + ChipWidth(L"+ " + partial[0]) + 6, pairs, ChipWidth(L"- " + partial[0])}},
          "one partial row");
    // One item: the available section would start 6 below bottom - 70.
    const float one_end = 98 + h + 18;
    tags_->Open(L"Tags", {L"drums"}, {L"vox"}, {}, false);
    check(700, 48 + one_end + 70 - 6, 24, {{Kind::TagChip, 0, 90, 24 + 98, ChipWidth(L"drums  x")}},
          "no room for the available section");
    // The second available row would be 6 past bottom - 60: one chip is shown.
    const Tags known = {wide_chip + L"1", wide_chip + L"2", wide_chip + L"3"};
    tags_->Open(L"Tags", {L"drums"}, known, {}, false);
    check(700, 48 + (one_end + 24 + row) + 60 - 6, 24,
          {{Kind::TagChip, 0, 90, 24 + 98, ChipWidth(L"drums  x")},
           {Kind::AvailableChip, 0, 90, 24 + one_end + 24, ChipWidth(L"+ " + known[0])}},
          "one available row");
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
  // A release on the card away from the chips does nothing.
  host_->Click({tags_->cardRect.x + 4, tags_->cardRect.y + tags_->cardRect.height - 4}, 0);
  EXPECT_TRUE(tags_->open);
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(host_->PointerDown({5, 5}, 2, 0));
  EXPECT_TRUE(host_->PointerUp({5, 5}, 2, 0));
  EXPECT_TRUE(tags_->open);
  host_->Click({5, 5}, 0);
  EXPECT_EQ(Take(), (Tags{L"close"}));
  EXPECT_EQ(host_->FocusedElement(), opener_.get());

  // The "- " chip takes the tag off every item; the close button closes.
  tags_->Open(L"Tags", {L"drums"}, {}, {L"keys"}, true);
  Frame();
  ASSERT_EQ(tags_->removeFromAllHits.size(), 1u);
  host_->Click(centre(tags_->removeFromAllHits[0].rect), 0);
  EXPECT_EQ(Take(), (Tags{L"removed keys"}));
  host_->Click(centre(tags_->closeRect), 0);
  EXPECT_EQ(Take(), (Tags{L"close"}));

  // A hit left from the last paint whose tag has gone since does nothing.
  tags_->Open(L"Tags", {}, {}, {L"keys", L"pad"}, true);
  Frame();
  ASSERT_EQ(tags_->addToAllHits.size(), 2u);
  const Rect stale = tags_->addToAllHits[1].rect;
  tags_->Open(L"Tags", {}, {}, {L"keys"}, true);
  Take();
  host_->Click(centre(stale), 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(tags_->open);
  // Once closed, a release over where a chip was edits nothing.
  tags_->Open(L"Tags", {L"drums"}, {}, {}, true);
  Frame();
  ASSERT_EQ(tags_->tagChipHits.size(), 1u);
  const Point chip = centre(tags_->tagChipHits[0].rect);
  tags_->Close();
  Take();
  EXPECT_TRUE(tags_->OnPointerUp(testing::At(chip.x, chip.y)));
  EXPECT_TRUE(Take().empty());
}

TEST_F(TagDialogTest, AnOpenDialogIsHitOverItsWholeArea) {
  host_->Layout();
  // Closed, even when shown by someone else, it is never hit.
  tags_->SetVisible(true);
  tags_->Arrange({0, 0, 700, 520});
  EXPECT_EQ(tags_->HitTest({350, 260}), nullptr);
  tags_->Open(L"Tags", {}, {}, {}, false);
  host_->Layout();
  const Rect input = tags_->Input()->Bounds();
  EXPECT_EQ(tags_->HitTest({input.x + 4, input.y + 4}), tags_->Input().get());
  EXPECT_EQ(tags_->HitTest({0, 0}), tags_.get());
  EXPECT_EQ(tags_->HitTest({699.5f, 519.5f}), tags_.get());
  EXPECT_EQ(tags_->HitTest({700, 5}), nullptr);
  EXPECT_EQ(tags_->HitTest({5, 520}), nullptr);
  // Open but hidden by someone else, it is not hit either.
  tags_->SetVisible(false);
  EXPECT_EQ(tags_->HitTest({0, 0}), nullptr);
}

TEST_F(TagDialogTest, PaintsTheCardSectionsChipsAndHelp) {
  auto painter = std::make_unique<testing::RecordingChromePainter>();
  const float h = ChipHeight();
  const auto centre_v = VerticalAlignFlags(TextAlign::Centre);
  const float small = ThemeMetricNumber(theme_number::kFontSizeSmall);
  const auto check_texts = [this](const std::vector<DrawnAs>& texts) {
    for (const DrawnAs& t : texts) ExpectDrawnAs(t);
  };

  // Several items: the card (70, 50, 560, 420) with its title, the close
  // cross without a focus frame, the three headings and the longer help.
  tags_->Open(L"Song tags", {L"drums"}, {L"vox"}, {L"keys"}, true);
  host_->Layout();
  PaintRecorded(*tags_);
  ASSERT_FALSE(recorder_.Records().empty());
  EXPECT_EQ(recorder_.Records().front().color, Packed(1024));
  EXPECT_EQ(recorder_.Records().front().geometry[2], 700);
  EXPECT_EQ(recorder_.Records().front().geometry[3], 520);
  const auto heading = static_cast<std::uint16_t>(kTextRunBold | kTextRunEllipsis | centre_v);
  const auto note = static_cast<std::uint16_t>(kTextRunEllipsis | centre_v);
  check_texts({
      {L"Song tags", {90, 64, 492, 28}, 272, ThemeMetricNumber(theme_number::kFontSizeTitle),
       heading},
      {L"ON ALL SELECTED", {90, 148, 520, 18}, 352, small, heading},
      {L"ON SOME SELECTED", {90, 172 + h + 18, 520, 18}, 352, small, heading},
      {L"AVAILABLE TAGS", {90, 172 + h + 18 + 24 + h + 18, 520, 18}, 352, small, heading},
      {L"+ applies to all. - removes from all. Enter adds. Esc closes.", {90, 436, 520, 22}, 352, small,
       note},
  });
  bool frame = false;
  int glyphs = 0;
  for (const auto& call : painter->calls) {
    frame = frame || call.kind == ChromeElement::PopupFrame;
    EXPECT_NE(call.kind, ChromeElement::FocusRing);
    if (call.kind != ChromeElement::CloseGlyph) continue;
    ++glyphs;
    EXPECT_EQ(call.args.Bounds.x, 590 + ThemeMetricNumber(theme_number::kSpacing2));
    EXPECT_EQ(call.args.Bounds.y, 62 + ThemeMetricNumber(theme_number::kSpacing2));
    EXPECT_EQ(call.args.State, 0);
  }
  EXPECT_TRUE(frame);
  EXPECT_EQ(glyphs, 1);
  // Each chip: its label untranslated in the text colour at the small size,
  // after a swatch bar in the colour of its kind; each recorded in its own
  // hit list, and only once however often it is painted.
  PaintRecorded(*tags_);
  ASSERT_EQ(tags_->tagChipHits.size(), 1u);
  ASSERT_EQ(tags_->addToAllHits.size(), 1u);
  ASSERT_EQ(tags_->removeFromAllHits.size(), 1u);
  ASSERT_EQ(tags_->availableHits.size(), 1u);
  const struct {
    const wchar_t* label;
    const TagDialog::ChipHit& hit;
    int colour;
  } chips[] = {
      {L"drums  x", tags_->tagChipHits[0], 208},
      {L"+ keys", tags_->addToAllHits[0], 256},
      {L"- keys", tags_->removeFromAllHits[0], 352},
      {L"+ vox", tags_->availableHits[0], 352},
  };
  const std::vector<TagDialog::Item> items = tags_->LayoutItems();
  ASSERT_EQ(items.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& chip = chips[i];
    SCOPED_TRACE(::testing::PrintToString(std::wstring(chip.label)));
    EXPECT_EQ(chip.hit.rect.x, items[i].rect.x);
    EXPECT_EQ(chip.hit.rect.y, items[i].rect.y);
    EXPECT_EQ(chip.hit.index, 0u);
    const render::PrimitiveRecord* label = DrawnText(chip.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color, Packed(272));
    EXPECT_EQ(recorder_.TextRuns()[label->aux].size, small);
    EXPECT_EQ(recorder_.TextRuns()[label->aux].flags, centre_v);
    bool swatch = false;
    for (const auto& r : recorder_.Records())
      swatch = swatch || (r.kind == render::PrimitiveKind::Rect && r.geometry[0] == chip.hit.rect.x &&
                          r.geometry[1] == chip.hit.rect.y && r.geometry[2] == BadgeSwatchWidth(h) &&
                          r.color == Packed(chip.colour));
    EXPECT_TRUE(swatch);
  }

  // Nothing on all: the empty text of the selection, or of a single item
  // with the shorter help.
  tags_->Open(L"Song tags", {}, {}, {}, true);
  host_->Layout();
  PaintRecorded(*tags_);
  check_texts({{L"No tag is on every selected item.", {90, 172, 520, h}, 352, small, note}});
  tags_->Open(L"Song tags", {}, {}, {}, false);
  host_->Layout();
  PaintRecorded(*tags_);
  check_texts({
      {L"No tags yet - type one above.", {90, 148, 520, h}, 352, small, note},
      {L"Enter adds a tag. Click a chip to remove it. Esc closes.", {90, 436, 520, 22}, 352, small,
       note},
  });
  EXPECT_EQ(DrawnText(L"ON ALL SELECTED"), nullptr);

  // Closed, nothing is painted, even when asked to.
  tags_->Close();
  PaintRecorded(*tags_);
  EXPECT_TRUE(recorder_.Records().empty());
  tags_->OnPaintBackground(renderer_);
  tags_->OnPaint(renderer_);
  EXPECT_TRUE(recorder_.Records().empty());
}

TEST_F(TagDialogTest, UnderARetroCaptionTheFrameShowsTheTitle) {
  testing::RetroChromePainter painter;
  tags_->Open(L"Song tags", {}, {}, {}, false);
  host_->Layout();
  PaintRecorded(*tags_);
  int titles = 0;
  for (const std::wstring& text : DrawnTexts()) titles += text == L"Song tags" ? 1 : 0;
  EXPECT_EQ(titles, 1);
  for (const auto& call : painter.calls) EXPECT_NE(call.kind, ChromeElement::CloseGlyph);
}

TEST_F(TagDialogTest, HeadingsAreTranslatedAndChipLabelsAreNot) {
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"*"; });
  tags_->Open(L"Tags", {L"drums"}, {}, {}, true);
  host_->Layout();
  PaintRecorded(*tags_);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  EXPECT_NE(DrawnText(L"ON ALL SELECTED*"), nullptr);
  EXPECT_NE(DrawnText(L"drums  x"), nullptr);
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
  // Keys that reach the open dialog itself are all taken; Escape closes it.
  tags_->Open(L"Tags", {}, {}, {}, false);
  EXPECT_TRUE(tags_->OnKeyDown(testing::Key('A')));
  EXPECT_TRUE(tags_->open);
  EXPECT_TRUE(tags_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_FALSE(tags_->open);
  EXPECT_EQ(Take(), (Tags{L"close"}));
  // Closing it again tells no one.
  tags_->Close();
  EXPECT_TRUE(Take().empty());
}

TEST_F(TagDialogTest, EnterAddsTheTypedTag) {
  tags_->Open(L"Tags", {}, {}, {}, false);
  for (wchar_t unit : std::wstring(L" Lead ")) host_->Char(unit, 0);
  Press(kKeyEnter);
  EXPECT_EQ(tags_->tagsOnAll, (Tags{L"Lead"}));
  EXPECT_TRUE(tags_->Input()->CommittedText().empty());
  // Said as it joins the chips; the same tag again adds and says nothing.
  EXPECT_EQ(host_->Announcements(), std::vector<std::wstring>{L"Lead added"});
  for (wchar_t unit : std::wstring(L"lead")) host_->Char(unit, 0);
  Press(kKeyEnter);
  EXPECT_EQ(tags_->tagsOnAll, (Tags{L"Lead"}));
  EXPECT_EQ(host_->Announcements(), std::vector<std::wstring>{L"Lead added"});
  // Text left typed at closing is gone when the dialog opens again.
  host_->Char(L'x', 0);
  tags_->Close();
  tags_->Open(L"Tags", {}, {}, {}, false);
  EXPECT_TRUE(tags_->Input()->CommittedText().empty());
}

// Tab from the field takes the keys to the chips and back; the arrows, Home
// and End move among them; Enter and Space act as a click and say what was
// done, the keys staying on the chip now in that place.
TEST_F(TagDialogTest, TheChipsAreReachedAndUsedByKeys) {
  // Without chips Tab stays in the field.
  tags_->Open(L"Tags", {}, {}, {}, false);
  host_->Layout();
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), tags_->Input().get());
  EXPECT_EQ(tags_->CurrentChip(), -1);

  // Remove drums, Add keys, Remove keys, Add bass.
  tags_->Open(L"Tags", {L"drums"}, {L"drums", L"bass"}, {L"keys"}, true);
  host_->Layout();
  EXPECT_FALSE(tags_->IsFocusable());
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), tags_.get());
  EXPECT_EQ(tags_->CurrentChip(), 0);
  const struct {
    std::uint32_t key;
    int chip;
  } moves[] = {{kKeyRight, 1}, {kKeyDown, 2}, {kKeyEnd, 3}, {kKeyRight, 3}, {kKeyLeft, 2},
               {kKeyUp, 1},    {kKeyHome, 0}, {kKeyUp, 0}};
  for (const auto& m : moves) {
    Press(m.key);
    EXPECT_EQ(tags_->CurrentChip(), m.chip) << m.key;
  }
  EXPECT_TRUE(tags_->open);
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), tags_->Input().get());
  EXPECT_EQ(tags_->CurrentChip(), -1);
  EXPECT_FALSE(tags_->IsFocusable());
  Press(kKeyTab, kModShift);  // the last chip
  EXPECT_EQ(tags_->CurrentChip(), 3);
  Take();
  Press(kKeyEnter);  // Add bass
  EXPECT_EQ(tags_->tagsOnAll, (Tags{L"drums", L"bass"}));
  EXPECT_EQ(Take(), (Tags{L"added bass", L"changed 2"}));
  // Now Remove drums, Remove bass, Add keys, Remove keys: the fourth.
  EXPECT_EQ(tags_->AccessibleItemName(static_cast<std::uint32_t>(tags_->CurrentChip())),
            L"Remove keys from all selected items");
  Press(kKeySpace);
  EXPECT_EQ(tags_->tagsOnSome, Tags{});
  EXPECT_EQ(host_->Announcements(), (std::vector<std::wstring>{L"bass added", L"keys removed"}));
  // Remove drums, Remove bass, Add keys (offered again): the last.
  EXPECT_EQ(tags_->CurrentChip(), 2);
  EXPECT_EQ(tags_->AccessibleItemName(2), L"Add keys to all selected items");
  EXPECT_EQ(host_->FocusedElement(), tags_.get());
  Press(kKeyEscape);
  EXPECT_FALSE(tags_->open);
  EXPECT_FALSE(tags_->IsFocusable());
}

TEST_F(TagDialogTest, AccessibleItems) {
  EXPECT_EQ(tags_->AccessibleItemCount(), 0u);
  // drums is known too, ahead of bass, but only bass is offered.
  tags_->Open(L"Tags", {L"drums"}, {L"drums", L"bass"}, {L"keys"}, true);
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
  EXPECT_TRUE(tags_->IsAccessibleItemInvokable(0));
  // Each item does what its chip does.
  const struct {
    std::uint32_t item;
    Tags all, some;
  } invoked[] = {
      {0, {}, {L"keys"}},
      {1, {L"drums", L"keys"}, {}},
      {2, {L"drums"}, {}},
  };
  for (const auto& c : invoked) {
    tags_->Open(L"Tags", {L"drums"}, {L"drums", L"bass"}, {L"keys"}, true);
    host_->Layout();
    tags_->InvokeAccessibleItem(c.item);
    EXPECT_EQ(tags_->tagsOnAll, c.all) << c.item;
    EXPECT_EQ(tags_->tagsOnSome, c.some) << c.item;
  }
  tags_->Open(L"Tags", {L"drums"}, {L"drums", L"bass"}, {L"keys"}, true);
  host_->Layout();
  host_->Focus(opener_.get());
  tags_->InvokeAccessibleItem(3);
  EXPECT_EQ(tags_->tagsOnAll, (Tags{L"drums", L"bass"}));
  EXPECT_EQ(host_->FocusedElement(), tags_->Input().get());
  tags_->InvokeAccessibleItem(40);
  EXPECT_EQ(tags_->tagsOnAll.size(), 2u);

  // One item: the chips are named without the words for a selection.
  tags_->Close();
  EXPECT_EQ(tags_->AccessibleItemCount(), 0u);
  tags_->Open(L"Tags", {L"drums"}, {L"bass"}, {}, false);
  host_->Layout();
  ASSERT_EQ(tags_->AccessibleItemCount(), 2u);
  EXPECT_EQ(tags_->AccessibleItemName(0), L"Remove drums");
  EXPECT_EQ(tags_->AccessibleItemName(1), L"Add bass");

  // Several items with no partial tag: still named for the selection.
  tags_->Close();
  tags_->Open(L"Tags", {L"drums"}, {}, {}, true);
  host_->Layout();
  EXPECT_EQ(tags_->AccessibleItemName(0), L"Remove drums from all selected items");
}

}  // namespace
}  // namespace vx::ui
