// The menu bar outside a window: keyboard-mode keys, mnemonics, the deep
// comparison that keeps titles, and the arrangement of titles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit/chrome/menus/menus_test_support.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

std::vector<MenuSpec> BarSpecs(std::vector<std::wstring> titles) {
  std::vector<MenuSpec> specs;
  int id = 1;
  for (std::wstring& title : titles) specs.push_back({std::move(title), {MenuItem(id++, L"Item")}});
  return specs;
}

class MenuBarTest : public testing::MenusTest {};

// Without a window a title opens without a session and stays open, so the
// open title shows what a key asked for.
TEST_F(MenuBarTest, KeysInKeyboardModeOpenTheirTitles) {
  struct Case {
    const char* name;
    std::uint32_t key;
    bool handled;
    int open_after;
    int open_before = -1;
  };
  const Case cases[] = {
      {"Left with none open gives the last", 37, true, 2},
      {"Left from the second gives the first", 37, true, 0, 1},
      {"Left from the first gives the last", 37, true, 2, 0},
      {"Right with none open gives the first", 39, true, 0},
      {"Right from the last gives the first", 39, true, 0, 2},
      {"Right from the first gives the second", 39, true, 1, 0},
      {"End", 35, true, 2},
      {"Home", 36, true, 0, 2},
      {"Down", 40, true, 0},
      {"Enter keeps the open title", 13, true, 1, 1},
      {"Space keeps the open title", 32, true, 1, 1},
      {"Esc with a title open ends tracking", 27, true, -1, 1},
      {"Esc with nothing open is not taken", 27, false, -1},
      {"a letter is not a bar key", 'F', false, -1},
      {"past Down is not a bar key", 45, false, -1},
      {"Up is not a bar key", 38, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuBar bar;
    bar.SetMenus(BarSpecs({L"&File", L"&Edit", L"&View"}), nullptr);
    bar.SetOpenIndex(c.open_before);
    EXPECT_EQ(bar.OnKeyDown({.virtual_key = c.key}), c.handled);
    EXPECT_EQ(bar.OpenIndex(), c.open_after);
  }
  MenuBar bar;
  bar.SetMenus(BarSpecs({L"&File"}), nullptr);
  EXPECT_FALSE(bar.TrackMenu(-1, false)) << "no title before the first";
  EXPECT_FALSE(bar.TrackMenu(1, false)) << "nor past the last";
}

TEST_F(MenuBarTest, MnemonicsAreMarkedOrTheFirstLetterOrDigit) {
  struct Case {
    const char* name;
    std::wstring title;
    wchar_t key;
    bool found;
  };
  const Case cases[] = {
      {"marked", L"Save &As", L'A', true},
      {"marked, other key", L"Save &As", L'S', false},
      {"doubled ampersand: first letter", L"&&Edit", L'e', true},
      {"a lone ampersand marks nothing", L"&", L'&', false},
      {"digit first", L"2 Panes", L'2', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuBar bar;
    bar.SetMenus(BarSpecs({L"&Other", c.title}), nullptr);
    EXPECT_EQ(bar.FindMnemonic(c.key), c.found);
    EXPECT_EQ(bar.OpenIndex(), c.found ? 1 : -1);
  }
}

TEST_F(MenuBarTest, OnlyChangedTitlesRebuildTheTitles) {
  MenuBar bar;
  std::vector<MenuSpec> specs = BarSpecs({L"&File", L"&Edit"});
  bar.SetMenus(std::vector<MenuSpec>(specs), nullptr);
  bar.Measure({0, 800, 0, 100});
  bar.Arrange({0, 0, 800, 44});
  ASSERT_GT(bar.Titles()[0].bounds.width, 0);
  // Its own answer, as a deriving panel reads it, is held to the width offered.
  EXPECT_EQ(bar.OnMeasure({0, 20, 0, 100}).width, 20);

  // A checked flag changes the items only: the arranged titles stay.
  specs[0].items[0].checked = true;
  bar.SetMenus(std::vector<MenuSpec>(specs), nullptr);
  EXPECT_TRUE(bar.Menus()[0].items[0].checked);
  EXPECT_GT(bar.Titles()[0].bounds.width, 0);

  // A new title text rebuilds them (empty until the next arrange).
  specs[1].title = L"&Edit more";
  bar.SetMenus(std::vector<MenuSpec>(specs), nullptr);
  EXPECT_EQ(bar.Titles()[1].label, L"Edit more");
  EXPECT_EQ(bar.Titles()[0].bounds.width, 0);
}

TEST_F(MenuBarTest, TitlePaddingIsSharedButCappedAtTheLargeSpacing) {
  const float cap = CurrentTheme().Spacing4;
  const float label = testing::FixedAdvance(L"File", CurrentTheme().FontSize).width;
  struct Case {
    const char* name;
    float bar_width;
    float title_width;
  };
  const Case cases[] = {
      {"wide bar: capped", 2000, label + 2 * cap},
      {"narrow bar: shared", 2 * label + 8, label + 4},
      {"too narrow: no padding", label, label},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuBar bar;
    bar.SetMenus(BarSpecs({L"&File", L"&Edit"}), nullptr);
    bar.Measure({0, c.bar_width, 0, 100});
    bar.Arrange({0, 0, c.bar_width, 44});
    EXPECT_FLOAT_EQ(bar.Titles()[0].bounds.width, c.title_width);
    EXPECT_FLOAT_EQ(bar.Titles()[1].bounds.x, c.title_width);
  }
}

TEST(MenuComparison, EveryFieldAndEveryLevelCounts) {
  const std::vector<MenuSpec> base = {{L"&File", {MenuItem(1, L"Open", {MenuItem(2, L"Recent")})}}};
  struct Case {
    const char* name;
    void (*change)(MenuSpec&);
    bool same;
  };
  const Case cases[] = {
      {"unchanged", [](MenuSpec&) {}, true},
      {"title", [](MenuSpec& m) { m.title = L"&Edit"; }, false},
      {"id", [](MenuSpec& m) { m.items[0].id = 9; }, false},
      {"text", [](MenuSpec& m) { m.items[0].text = L"Close"; }, false},
      {"checked", [](MenuSpec& m) { m.items[0].checked = true; }, false},
      {"enabled", [](MenuSpec& m) { m.items[0].enabled = false; }, false},
      {"translate", [](MenuSpec& m) { m.items[0].translate = false; }, false},
      {"selected swatch", [](MenuSpec& m) { m.items[0].selected_swatch = 1; }, false},
      {"swatches", [](MenuSpec& m) { m.items[0].swatches = {Color{1, 0, 0, 1}}; }, false},
      {"a submenu's row", [](MenuSpec& m) { m.items[0].children[0].checked = true; }, false},
      {"one item more", [](MenuSpec& m) { m.items.push_back(MenuItem(3, L"Save")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MenuSpec> changed = base;
    c.change(changed[0]);
    EXPECT_EQ(SameMenuSpecs(base, changed), c.same);
  }
}

TEST_F(MenuBarTest, LabelsDropTheMarkersAndTheShortcut) {
  MenuBar bar;
  bar.SetMenus(BarSpecs({L"&File", L"Fish && Chips", L"&Save\tCtrl+S"}), nullptr);
  ASSERT_EQ(bar.Titles().size(), 3u);
  EXPECT_EQ(bar.Titles()[0].label, L"File");
  EXPECT_EQ(bar.Titles()[1].label, L"Fish & Chips");
  EXPECT_EQ(bar.Titles()[2].label, L"Save");
}

// A new count or title text rebuilds the titles at once and asks for a
// measure; an open title past the new count ends tracking.
TEST_F(MenuBarTest, NewTitlesAskForAMeasure) {
  MenuBar bar;
  bar.SetMenus(BarSpecs({L"&File", L"&Edit", L"&View"}), nullptr);
  bar.SetOpenIndex(2);
  bar.ClearDirtyFlags(kDirtyAll);
  bar.SetMenus(BarSpecs({L"&File", L"&Edit"}), nullptr);
  EXPECT_EQ(bar.Titles().size(), 2u);
  EXPECT_EQ(bar.OpenIndex(), -1);
  EXPECT_EQ(bar.DirtyFlags() & kDirtyMeasure, kDirtyMeasure);

  std::vector<MenuSpec> specs = BarSpecs({L"&File", L"&Edit"});
  specs[1].items[0].checked = true;
  bar.ClearDirtyFlags(kDirtyAll);
  bar.SetMenus(std::move(specs), nullptr);
  EXPECT_EQ(bar.DirtyFlags() & kDirtyMeasure, 0u) << "items alone";
}

std::wstring GermanFile(std::wstring_view core) { return core == L"File" ? L"Datei" : std::wstring(core); }

// Switching the language rebuilds the labels at the next measure or arrange;
// mnemonics follow the translated title.
TEST_F(MenuBarTest, ALanguageSwitchRebuildsTheLabels) {
  const std::wstring language = LanguageSetting();
  for (const bool by_measure : {true, false}) {
    SCOPED_TRACE(by_measure ? "measure" : "arrange");
    MenuBar bar;
    bar.SetMenus(BarSpecs({L"&File", L"&Edit"}), nullptr);
    bar.Measure({0, 800, 0, 100});
    bar.Arrange({0, 0, 800, 44});
    ASSERT_EQ(bar.Titles()[0].label, L"File");
    SetLanguage(L"de");
    SetTranslateHook(&GermanFile);
    if (by_measure)
      bar.Measure({0, 700, 0, 100});
    else
      bar.Arrange({0, 0, 700, 44});
    EXPECT_EQ(bar.Titles()[0].label, L"Datei");
    EXPECT_EQ(bar.TitlesRevision(), LanguageRevision());
    EXPECT_TRUE(bar.FindMnemonic(L'D'));
    EXPECT_EQ(bar.OpenIndex(), 0);
    SetTranslateHook(nullptr);
    SetLanguage(language);
  }
}

// The accessory: a child after the titles, a small-spacing gap before it,
// cut to the room left; a hidden one takes no room.
TEST_F(MenuBarTest, TheAccessoryFollowsTheTitles) {
  const Theme& t = CurrentTheme();
  const float label = testing::FixedAdvance(L"File", t.FontSize).width;
  MenuBar bar;
  bar.SetMenus(BarSpecs({L"&File", L"&Edit"}), nullptr);
  auto first = std::make_shared<Element>();
  auto second = std::make_shared<Element>();
  second->SetExplicitSize(60, 80);  // taller than the bar
  bar.SetAccessory(first);
  bar.SetAccessory(second);
  ASSERT_EQ(bar.Children().size(), 1u);
  EXPECT_EQ(bar.Children()[0], second);

  const Size measured = bar.Measure({0, 1000, 0, 100});
  EXPECT_FLOAT_EQ(measured.width, 2 * (label + 2 * t.Spacing4) + t.Spacing2 + 60);
  EXPECT_FLOAT_EQ(measured.height, t.ToolbarHeight) << "the fall-back bar height";
  EXPECT_FLOAT_EQ(second->DesiredSize().height, t.ToolbarHeight) << "the accessory is held to the bar height";
  EXPECT_FLOAT_EQ(bar.Measure({0, 120, 0, 100}).width, 120);
  // 100 DIPs: no room for padding; the accessory gets what is left.
  bar.Measure({0, 100, 0, 100});
  bar.Arrange({0, 0, 100, 44});
  EXPECT_FLOAT_EQ(bar.Titles()[1].bounds.width, label);
  EXPECT_FLOAT_EQ(second->Bounds().x, 2 * label + t.Spacing2);
  EXPECT_FLOAT_EQ(second->Bounds().width, 100 - (2 * label + t.Spacing2));
  // Narrower than the titles: the accessory starts past the end and gets no width.
  bar.Arrange({0, 0, 2 * label, 44});
  EXPECT_FLOAT_EQ(second->Bounds().width, 0);
  second->SetMargins({-10, 0, 0, 0});  // reaching back over the titles: only the margin's 10
  bar.Arrange({0, 0, 2 * label, 44});
  EXPECT_FLOAT_EQ(second->Bounds().width, 10);
  second->SetMargins({});
  // 150 DIPs: the accessory's width and gap come off the room shared as padding.
  bar.Arrange({0, 0, 150, 44});
  EXPECT_FLOAT_EQ(bar.Titles()[0].bounds.width, label + (150 - t.Spacing2 - 60 - 2 * label) / 2);
  // Far wider, with the padding capped: the accessory keeps its own width.
  bar.Arrange({0, 0, 1000, 44});
  EXPECT_FLOAT_EQ(second->Bounds().width, 60);
  // Placed off the origin and lower than the bar height: titles and accessory
  // take the bounds' left, top and height.
  bar.Arrange({10, 5, 150, 30});
  EXPECT_TRUE(testing::SameRect(bar.Titles()[0].bounds, {10, 5, bar.Titles()[0].bounds.width, 30}));
  EXPECT_FLOAT_EQ(second->Bounds().y, 5);
  EXPECT_FLOAT_EQ(second->Bounds().height, 30);

  second->SetVisible(false);
  EXPECT_FLOAT_EQ(bar.Measure({0, 1000, 0, 100}).width, 2 * (label + 2 * t.Spacing4));
  Theme tall = t;
  tall.MenuHeight = 30;
  SetTheme(tall);
  EXPECT_FLOAT_EQ(bar.Measure({0, 1000, 0, 100}).height, CurrentTheme().MenuHeight);
}

// Outside a window a title opens without a session and stays open, so the
// open title shows what each pointer event did.
TEST_F(MenuBarTest, PointerOutsideAWindow) {
  MenuBar bar;
  bar.SetMenus(BarSpecs({L"&File", L"&Edit", L"&View"}), nullptr);
  bar.Measure({0, 300, 0, 100});
  bar.Arrange({0, 0, 300, 44});
  const float w = bar.Titles()[0].bounds.width;
  auto at = [&](int title, std::uint32_t button = 1) {
    PointerEvent e;
    e.position = {w * static_cast<float>(title) + w / 2, 10};
    e.button = button;
    return e;
  };
  EXPECT_TRUE(bar.OnPointerMove(at(1, 0)));
  EXPECT_EQ(bar.HotIndex(), 1);
  EXPECT_FALSE(bar.OnPointerMove(at(1, 0))) << "no change";
  EXPECT_TRUE(bar.OnPointerLeave({}));
  EXPECT_EQ(bar.HotIndex(), -1);
  EXPECT_FALSE(bar.OnPointerLeave({}));

  EXPECT_FALSE(bar.OnPointerDown(at(0, 2)));
  EXPECT_EQ(bar.OpenIndex(), -1);
  EXPECT_TRUE(bar.OnPointerDown(at(0)));
  EXPECT_EQ(bar.OpenIndex(), 0);
  EXPECT_TRUE(bar.OnPointerMove(at(1, 0)));
  EXPECT_EQ(bar.OpenIndex(), 1) << "the open title follows the pointer";
  EXPECT_TRUE(bar.OnPointerUp(at(1)));
  EXPECT_EQ(bar.OpenIndex(), 1) << "pressed on another title";
  EXPECT_FALSE(bar.OnPointerUp(at(1))) << "released already";

  // Pressing on a title while one is open makes it the open one; releasing
  // on it closes it, unless the pointer left the bar in between.
  EXPECT_TRUE(bar.OnPointerDown(at(2)));
  EXPECT_EQ(bar.OpenIndex(), 2);
  bar.OnPointerLeave({});
  EXPECT_TRUE(bar.OnPointerUp(at(2)));
  EXPECT_EQ(bar.OpenIndex(), 2);
  EXPECT_TRUE(bar.OnPointerDown(at(2)));
  EXPECT_FALSE(bar.OnPointerUp(at(2, 2)));
  EXPECT_EQ(bar.OpenIndex(), 2);
  EXPECT_TRUE(bar.OnPointerUp(at(2)));
  EXPECT_EQ(bar.OpenIndex(), -1);

  // Pressing on one title and releasing on another keeps it open.
  EXPECT_TRUE(bar.OnPointerDown(at(0)));
  EXPECT_TRUE(bar.OnPointerDown(at(1)));
  EXPECT_TRUE(bar.OnPointerUp(at(0)));
  EXPECT_EQ(bar.OpenIndex(), 1);
  // A press on the open title that slides to another and back is no click.
  EXPECT_TRUE(bar.OnPointerDown(at(1)));
  EXPECT_TRUE(bar.OnPointerMove(at(2, 0)));
  EXPECT_TRUE(bar.OnPointerMove(at(1, 0)));
  EXPECT_TRUE(bar.OnPointerUp(at(1)));
  EXPECT_EQ(bar.OpenIndex(), 1);
  EXPECT_TRUE(bar.OnPointerCancel({}));
  EXPECT_EQ(bar.OpenIndex(), -1);
  EXPECT_FALSE(bar.OnPointerCancel({}));
  // Ending idle tracking changes nothing; Esc during a press ends it.
  bar.ClearDirtyFlags(kDirtyAll);
  bar.EndTracking();
  EXPECT_EQ(bar.DirtyFlags(), 0u);
  EXPECT_TRUE(bar.OnPointerDown(at(0)));
  EXPECT_TRUE(bar.OnKeyDown({.virtual_key = 27}));
  EXPECT_EQ(bar.OpenIndex(), -1);
  EXPECT_FALSE(bar.OnPointerUp(at(0)));
}

TEST_F(MenuBarTest, AccessibilityItemsAreTheTitles) {
  MenuBar bar;
  bar.SetMenus(BarSpecs({L"&File", L"&Edit", L"&View"}), nullptr);
  bar.Measure({0, 300, 0, 100});
  bar.Arrange({0, 0, 300, 44});
  ASSERT_EQ(bar.AccessibleItemCount(), 3u);
  EXPECT_EQ(bar.AccessibleItemName(1), L"Edit");
  EXPECT_EQ(bar.AccessibleItemName(3), L"");
  EXPECT_TRUE(testing::SameRect(bar.AccessibleItemBounds(1), bar.Titles()[1].bounds));
  EXPECT_TRUE(testing::SameRect(bar.AccessibleItemBounds(3), {}));
  bar.SetOpenIndex(1);
  bar.SetHotIndex(2);
  EXPECT_TRUE(bar.IsAccessibleItemSelected(1));
  EXPECT_FALSE(bar.IsAccessibleItemSelected(2)) << "hot is not selected";
  bar.ClearDirtyFlags(kDirtyAll);
  bar.SetOpenIndex(1);
  bar.SetHotIndex(2);
  EXPECT_EQ(bar.DirtyFlags(), 0u) << "unchanged: nothing to repaint";
  bar.SetHotIndex(3);
  EXPECT_EQ(bar.HotIndex(), -1) << "out of range";
  bar.SetOpenIndex(3);
  EXPECT_EQ(bar.OpenIndex(), 1) << "out of range is ignored";
  bar.SetOpenIndex(-1);
  EXPECT_EQ(bar.OpenIndex(), 1) << "below the range is ignored too";
  bar.InvokeAccessibleItem(2);
  EXPECT_EQ(bar.OpenIndex(), 2);
  bar.InvokeAccessibleItem(3);
  EXPECT_EQ(bar.OpenIndex(), 2);
  EXPECT_FALSE(bar.TrackMenu(3, false)) << "past the menus";
  EXPECT_EQ(bar.OpenIndex(), 2);
}

TEST_F(MenuBarTest, PaintsTitlesByState) {
  Theme theme = CurrentTheme();
  theme.TextOnSelection = {1, 0, 0, 1};
  theme.BorderWidth = 0.4f;  // the bottom line stays one DIP high
  SetTheme(theme);
  const Theme& t = CurrentTheme();
  testing::AnsweringPainter painter;
  MenuBar bar;
  bar.SetMenus(BarSpecs({L"&File", L"&Edit", L"&View"}), nullptr);
  bar.Measure({0, 300, 0, 100});
  bar.Arrange({0, 0, 300, 44});
  bar.SetOpenIndex(0);
  bar.SetHotIndex(1);
  ASSERT_TRUE(renderer_.AttachOffscreen(8, 8, 96));  // text is recorded with a text factory
  renderer_.SetCurrentRecorderForTesting(&recorder_);
  Clear();
  painter.calls.clear();
  bar.OnPaint(renderer_);
  ASSERT_GE(Records().size(), 2u);
  EXPECT_EQ(Records()[0].color, testing::Packed(t.WindowBackground));
  EXPECT_TRUE(testing::SameRect(testing::GeometryRect(Records()[1]), {0, 43, 300, 1}));
  EXPECT_EQ(Records()[1].color, testing::Packed(t.Border));
  ASSERT_EQ(painter.calls.size(), 3u);
  struct Expect {
    std::uint16_t state;
    Color fill;
  };
  const Expect expects[] = {{kChromeSelected, t.SelectionBackground}, {kChromeHot, t.HoverBackground}, {0, {}}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(painter.calls[i].kind, ChromeElement::MenuBar);
    EXPECT_TRUE(testing::SameRect(painter.calls[i].args.Bounds, bar.Titles()[i].bounds));
    EXPECT_EQ(painter.calls[i].args.State, expects[i].state);
    EXPECT_EQ(testing::Packed(painter.calls[i].args.Fill), testing::Packed(expects[i].fill));
  }
  // The open title is also hot: both flags.
  bar.SetHotIndex(0);
  painter.calls.clear();
  bar.OnPaint(renderer_);
  EXPECT_EQ(painter.calls[0].args.State, kChromeSelected | kChromeHot);
  // Labels: centred, trimmed, the open one in the selected text colour.
  std::vector<std::uint32_t> colours;
  std::vector<Rect> label_rects;
  for (const auto& r : Records())
    if (r.kind == testing::PrimitiveKind::Text) {
      colours.push_back(r.color);
      label_rects.push_back(testing::GeometryRect(r));
    }
  ASSERT_EQ(colours.size(), 6u);
  EXPECT_TRUE(testing::SameRect(label_rects[4], bar.Titles()[1].bounds)) << "each label in its title";
  EXPECT_EQ(colours[0], testing::Packed(t.TextOnSelection));
  EXPECT_EQ(colours[1], testing::Packed(t.Text));
  for (const auto& run : recorder_.TextRuns()) {
    EXPECT_EQ((run.flags >> 3) & 3, 1) << "centred";
    EXPECT_EQ((run.flags >> 5) & 3, 1) << "centred down";
    EXPECT_NE(run.flags & kTextRunEllipsis, 0);
  }
}

}  // namespace
}  // namespace vx::ui
