// The colour picker and the swatch picker: hex text in and out, the HSV
// mirror, the field image, part geometry and hit tests, keys, drags, the
// tag row, sampling, and the swatch row's geometry, selection and input,
// driven through the headless host.
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/color_tag_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using testing::At;
using testing::ExpectRect;
using testing::Key;

// A picker filling a 240 x 232 host (its natural size with the alpha bar),
// logging its callbacks as "change #RRGGBBAA" and "commit #RRGGBBAA".
class ColorPickerTest : public testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    host_ = std::make_unique<HeadlessHost>();
    host_->Initialize(240, 232, 96, nullptr);
    picker_ = std::make_shared<ColorPicker>();
    picker_->onColorChanged = [this](Color c) { log_.push_back("change " + Hex(c)); };
    picker_->onColorCommitted = [this](Color c) { log_.push_back("commit " + Hex(c)); };
    host_->SetRoot(picker_);
    host_->Layout();
  }
  static std::string Hex(const Color& c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%08X", (PackPixelBgra(c) << 8) | (PackPixelBgra(c) >> 24));
    return text;
  }
  std::vector<std::string> Take() { return std::exchange(log_, {}); }
  void EnterHex(const std::wstring& text) {
    picker_->HexBox()->SetText(text);
    picker_->HexBox()->onSubmit();
  }

  std::unique_ptr<HeadlessHost> host_;
  std::shared_ptr<ColorPicker> picker_;
  std::vector<std::string> log_;
};

using Log = std::vector<std::string>;

TEST_F(ColorPickerTest, ConstructionNamesTheHexBoxAndTheEyedropper) {
  EXPECT_EQ(picker_->AccessibleName(), L"Color");
  EXPECT_EQ(picker_->HexBox()->Placeholder(), L"#RRGGBB");
  EXPECT_EQ(picker_->HexBox()->AccessibleName(), L"Hex color");
  const Button& eyedropper = *picker_->Eyedropper();
  EXPECT_EQ(eyedropper.Name(), L"ColorPickerEyedropper");
  EXPECT_EQ(eyedropper.AccessibleName(), L"Eyedropper");
  EXPECT_EQ(picker_->Eyedropper()->HelpText({0, 0}), L"Sample Color");
  EXPECT_TRUE(eyedropper.ToggleMode);
  EXPECT_EQ(Hex(picker_->Colour()), "#FFFFFFFF");
  EXPECT_EQ(picker_->HexBox()->CommittedText(), L"#FFFFFF");
}

TEST_F(ColorPickerTest, HexEntryParsesOrRestoresTheBox) {
  struct Case {
    const wchar_t* text;
    bool alpha;
    const char* colour;  // nullptr: refused
  };
  const Case cases[] = {
      {L"#abc", true, "#AABBCCFF"},     {L" 12345678 ", true, "#12345678"}, {L"0f08", true, "#00FF0088"},
      {L"#0f08", true, "#00FF0088"},    {L"#00000080", false, "#000000FF"}, {L"12345", true, nullptr},
      {L"#", true, nullptr},            {L"", true, nullptr},               {L"#12G", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
    picker_->SetAlphaEnabled(c.alpha);
    picker_->SetColor({0.2f, 0.4f, 0.6f, 1}, false);
    Take();
    EnterHex(c.text);
    if (c.colour) {
      EXPECT_EQ(Hex(picker_->Colour()), c.colour);
      EXPECT_EQ(Take(), (Log{std::string("change ") + c.colour, std::string("commit ") + c.colour}));
    } else {
      EXPECT_EQ(Hex(picker_->Colour()), "#336699FF");
      EXPECT_EQ(picker_->HexBox()->CommittedText(), L"#336699");
      EXPECT_TRUE(Take().empty());
    }
  }
}

TEST_F(ColorPickerTest, AutomationValueTextGoesThroughTheSameParser) {
  picker_->SetColor({0.2f, 0.4f, 0.6f, 1}, false);
  EXPECT_FALSE(picker_->SetColorFromText(L"#12G"));
  EXPECT_EQ(Hex(picker_->Colour()), "#336699FF");
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(picker_->SetColorFromText(L"#abc"));
  EXPECT_EQ(Take(), (Log{"change #AABBCCFF"}));
  EXPECT_EQ(picker_->HexBox()->CommittedText(), L"#AABBCC");
}

TEST_F(ColorPickerTest, ShortFormGivesExactChannels) {
  EnterHex(L"0f08");
  EXPECT_EQ(picker_->Colour().r, 0.0f);
  EXPECT_EQ(picker_->Colour().g, 1.0f);
  EXPECT_EQ(picker_->Colour().b, 0.0f);
  EXPECT_FLOAT_EQ(picker_->Colour().a, 136.0f / 255.0f);
}

TEST_F(ColorPickerTest, SetColorWritesTheHexFormAndRefusesNonFiniteChannels) {
  struct Case {
    Color colour;
    bool alpha;
    const wchar_t* text;
    float stored_alpha;
  };
  const Case cases[] = {
      {{1, 0, 0, 1}, true, L"#FF0000", 1},
      {{1, 0, 0, 0.5f}, true, L"#FF000080", 0.5f},
      {{1, 0, 0, 0.5f}, false, L"#FF0000", 1},
      {{0.2f, 0.4f, 0.6f, 0.999f}, true, L"#336699FF", 0.999f},
  };
  for (const Case& c : cases) {
    picker_->SetAlphaEnabled(c.alpha);
    picker_->SetColor(c.colour, true);
    EXPECT_EQ(picker_->HexBox()->CommittedText(), c.text);
    EXPECT_EQ(picker_->Colour().a, c.stored_alpha);
  }
  // The same colour again still repaints, even while the hex box is being
  // edited and left alone, and, when asked, reports.
  Take();
  picker_->HexBox()->Focus();
  picker_->ClearDirtyFlags(kDirtyAll);
  picker_->SetColor({0.2f, 0.4f, 0.6f, 0.999f}, true);
  EXPECT_EQ(picker_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  EXPECT_EQ(Take(), (Log{"change #336699FF"}));
  const std::uint64_t revision = picker_->FieldRevision();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Color bad : {Color{nan, 0, 0, 1}, Color{0, inf, 0, 1}, Color{0, 0, 0, nan}}) {
    picker_->SetColor(bad, true);
    EXPECT_EQ(picker_->HexBox()->CommittedText(), L"#336699FF");
    EXPECT_FALSE(std::isnan(picker_->Hue()));
  }
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(picker_->FieldRevision(), revision);
}

TEST_F(ColorPickerTest, DisablingAlphaMakesTheColourOpaqueSilently) {
  picker_->SetColor({0, 0, 1, 0.25f}, false);
  Take();
  picker_->ClearDirtyFlags(kDirtyAll);
  picker_->SetAlphaEnabled(false);
  EXPECT_EQ(picker_->DirtyFlags(), kDirtyAll) << "the alpha bar leaves the layout";
  picker_->ClearDirtyFlags(kDirtyAll);
  picker_->SetAlphaEnabled(false);
  EXPECT_EQ(picker_->DirtyFlags(), 0u);
  EXPECT_EQ(picker_->Colour().a, 1.0f);
  EXPECT_EQ(picker_->HexBox()->CommittedText(), L"#0000FF");
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(picker_->AlphaBarBounds().width, 0.0f);
}

TEST_F(ColorPickerTest, MirrorFollowsTheColourAndGreyKeepsTheHue) {
  struct Case {
    Color colour;
    float hue, saturation, value;
  };
  const Case cases[] = {
      {{1, 0, 0, 1}, 0, 1, 1},          {{0, 1, 0, 1}, 120, 1, 1},   {{0, 0, 1, 1}, 240, 1, 1},
      {{1, 0, 1, 1}, 300, 1, 1},        {{0.5f, 0.25f, 0.25f, 1}, 0, 0.5f, 0.5f},
      {{0.2f, 0.4f, 0.6f, 1}, 210, 2.0f / 3, 0.6f},
      {{0.5f, 0.5f, 0.5f, 1}, 210, 0, 0.5f},   // grey: the hue before stays
      {{0, 0, 0, 1}, 210, 0, 0},               // black too
      {{0.0005f, 0, 0, 1}, 210, 1, 0.0005f},   // near-black with saturation
  };
  for (const Case& c : cases) {
    picker_->SetColor(c.colour, false);
    EXPECT_NEAR(picker_->Hue(), c.hue, 1e-3) << Hex(c.colour);
    EXPECT_NEAR(picker_->Saturation(), c.saturation, 1e-5) << Hex(c.colour);
    EXPECT_NEAR(picker_->Value(), c.value, 1e-6) << Hex(c.colour);
    const Color back = HsvToRgb(picker_->Hue(), picker_->Saturation(), picker_->Value(), 1);
    EXPECT_EQ(Hex(back), Hex(c.colour));
  }
}

TEST_F(ColorPickerTest, FieldImageFollowsTheHueInQuarterDegrees) {
  const auto pixel = [this](int x, int y) { return picker_->FieldPixels()[y * 128 + x]; };
  picker_->SetColor({1, 0, 0, 1}, false);
  ASSERT_EQ(picker_->FieldPixels().size(), 128u * 128u);
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(127, 0), 0xFFFF0000u);
  EXPECT_EQ(pixel(0, 127), 0xFF000000u);
  EXPECT_EQ(pixel(127, 127), 0xFF000000u);
  EXPECT_EQ(pixel(127, 64), PackPixelBgra({1 - 64 / 127.0f, 0, 0, 1}));
  // The hue strip runs once round the circle, red at both ends.
  ASSERT_EQ(picker_->HuePixels().size(), 180u);
  EXPECT_EQ(picker_->HuePixels()[179], 0xFFFF0000u);
  EXPECT_EQ(picker_->HuePixels()[60], PackPixelBgra(HsvToRgb(60 / 179.0f * 360, 1, 1, 1)));

  std::uint64_t revision = picker_->FieldRevision();
  picker_->SetColor({0.5f, 0.1f, 0.1f, 0.5f}, false);  // same hue: nothing rebuilt
  EXPECT_EQ(picker_->FieldRevision(), revision);
  picker_->SetColor({0, 1, 0, 1}, false);
  EXPECT_EQ(picker_->FieldRevision(), revision + 1);
  EXPECT_EQ(pixel(127, 0), 0xFF00FF00u);
  picker_->SetColor(HsvToRgb(330, 1, 1, 1), false);  // the last sixth of the circle
  EXPECT_EQ(pixel(127, 0), PackPixelBgra({1, 0, 0.5f, 1}));
  EXPECT_EQ(PackPixelBgra({2, -1, 0.5f, 1}), 0xFFFF0080u) << "channels are clamped before packing";

  // 359.9 and 0 degrees are different keys (1440 and 0).
  picker_->SetColor(HsvToRgb(359.9f, 1, 1, 1), false);
  revision = picker_->FieldRevision();
  picker_->SetColor({1, 0, 0, 1}, false);
  EXPECT_EQ(picker_->FieldRevision(), revision + 1);
  // The key rounds to the nearest quarter degree: 10.1 and 10.2 degrees are
  // keys 40 and 41, 10.2 and 10.3 both 41.
  picker_->SetColor(HsvToRgb(10.1f, 1, 1, 1), false);
  revision = picker_->FieldRevision();
  picker_->SetColor(HsvToRgb(10.2f, 1, 1, 1), false);
  EXPECT_EQ(picker_->FieldRevision(), revision + 1);
  picker_->SetColor(HsvToRgb(10.3f, 1, 1, 1), false);
  EXPECT_EQ(picker_->FieldRevision(), revision + 1);
  EXPECT_EQ(HsvToRgb(360, 1, 1, 1).r, 1.0f);
  EXPECT_EQ(HsvToRgb(360, 1, 1, 1).b, 0.0f);
}

// A hue outside one turn names the same colour as its place on the circle.
TEST(HsvToRgbTest, AHueOutsideOneTurnWrapsOntoTheCircle) {
  const std::pair<float, float> cases[] = {{480, 120}, {720, 0}, {-240, 120}, {-30, 330}, {-400, 320}};
  for (const auto& [given, onCircle] : cases) {
    EXPECT_EQ(PackPixelBgra(HsvToRgb(given, 1, 1, 1)), PackPixelBgra(HsvToRgb(onCircle, 1, 1, 1))) << given;
  }
}

TEST_F(ColorPickerTest, PartsAndTheirGaps) {
  // Content 240 x 232: the field 216 x 148, the hue bar from 224, the alpha
  // bar at 156..170, the hex row, the tag row at 214..232.
  ExpectRect(picker_->ColorFieldBounds(), {0, 0, 216, 148});
  struct Case {
    Point point;
    ColorPickerPart part;
  };
  const Case cases[] = {
      {{0, 0}, ColorPickerPart::Field},        {{215.9f, 147.9f}, ColorPickerPart::Field},
      {{216, 10}, ColorPickerPart::NoPart},      {{220, 10}, ColorPickerPart::NoPart},
      {{224, 10}, ColorPickerPart::HueBar},    {{239.9f, 147}, ColorPickerPart::HueBar},
      {{10, 148}, ColorPickerPart::NoPart},      {{10, 156}, ColorPickerPart::AlphaBar},
      {{10, 170}, ColorPickerPart::NoPart},      {{10, 214}, ColorPickerPart::TagRow},
      {{239, 231.9f}, ColorPickerPart::TagRow}, {{239, 232}, ColorPickerPart::NoPart},
  };
  for (const Case& c : cases)
    EXPECT_EQ(picker_->PartAt(c.point), c.part) << c.point.x << ", " << c.point.y;
  // The hex row stands 8 above the tag row, the eyedropper 8 after the box.
  ExpectRect(picker_->HexBox()->Bounds(), {0, 178, 204, 28});
  ExpectRect(picker_->Eyedropper()->Bounds(), {212, 178, 28, 28});
  picker_->SetAlphaEnabled(false);
  host_->Layout();
  EXPECT_EQ(picker_->ColorFieldBounds().height, 170.0f);
  EXPECT_EQ(picker_->PartAt({10, 175}), ColorPickerPart::NoPart);
  picker_->Arrange({0, 0, 50, 232});
  EXPECT_EQ(picker_->ColorFieldBounds().width, 40.0f) << "the field keeps a usable width";
  const float saved_scale = UiScale();
  SetUiScale(2);
  EXPECT_EQ(picker_->ColorFieldBounds().width, 40.0f) << "the floor is in DIPs, not scaled";
  SetUiScale(saved_scale);
  // Too short for its parts, the field keeps 60 and, tested first, wins
  // where it overlaps the tag row.
  picker_->Arrange({0, 0, 240, 70});
  EXPECT_EQ(picker_->ColorFieldBounds().height, 60.0f);
  EXPECT_EQ(picker_->PartAt({10, 55}), ColorPickerPart::Field);
}

TEST_F(ColorPickerTest, KeysStepTheMirror) {
  struct Case {
    std::uint32_t key, modifiers;
    float hue, saturation, value, alpha;
    bool handled;
    const wchar_t* said;  // the part a reader is told of; null for none
  };
  // From hue 1, saturation 0.5, value 0.5, alpha 0.5. The value is the
  // picker's number, which a reader hears on its own.
  const Case cases[] = {
      {kKeyLeft, kModCtrl, 359, 0.5f, 0.5f, 0.5f, true, L"Hue 359 degrees"},
      {kKeyRight, kModCtrl, 3, 0.5f, 0.5f, 0.5f, true, L"Hue 3 degrees"},
      {kKeyUp, kModCtrl | kModShift, 16, 0.5f, 0.5f, 0.5f, true, L"Hue 16 degrees"},
      {kKeyLeft, 0, 1, 0.49f, 0.5f, 0.5f, true, L"Saturation 49 percent"},
      {kKeyRight, kModShift, 1, 0.6f, 0.5f, 0.5f, true, L"Saturation 60 percent"},
      {kKeyUp, 0, 1, 0.5f, 0.51f, 0.5f, true, nullptr},
      {kKeyDown, kModShift, 1, 0.5f, 0.4f, 0.5f, true, nullptr},
      {33, 0, 1, 0.5f, 0.5f, 0.55f, true, L"Opacity 55 percent"},
      {34, 0, 1, 0.5f, 0.5f, 0.45f, true, L"Opacity 45 percent"},
      {65, 0, 1, 0.5f, 0.5f, 0.5f, false, nullptr},
  };
  for (const Case& c : cases) {
    picker_->SetColor(HsvToRgb(1, 0.5f, 0.5f, 0.5f), false);
    Take();
    const std::size_t before = host_->Announcements().size();
    EXPECT_EQ(picker_->OnKeyDown(Key(c.key, c.modifiers)), c.handled) << c.key;
    EXPECT_NEAR(picker_->Hue(), c.hue, 1e-3) << c.key;
    EXPECT_NEAR(picker_->Saturation(), c.saturation, 1e-4) << c.key;
    EXPECT_NEAR(picker_->Value(), c.value, 1e-4) << c.key;
    EXPECT_NEAR(picker_->Alpha(), c.alpha, 1e-4) << c.key;
    EXPECT_EQ(Take().size(), c.handled ? 2u : 0u) << c.key;
    const std::vector<std::wstring> said(host_->Announcements().begin() + static_cast<std::ptrdiff_t>(before),
                                         host_->Announcements().end());
    EXPECT_EQ(said, c.said ? std::vector<std::wstring>{c.said} : std::vector<std::wstring>{}) << c.key;
  }
  // Values clamp at both ends; Page Up without the alpha bar is not taken.
  struct Clamp {
    const char* name;
    float saturation, value, alpha;
    std::uint32_t key;
    float (ColorPicker::*read)() const;
    float held;
  };
  const Clamp clamps[] = {
      {"saturation at 0", 0, 0.5f, 1, kKeyLeft, &ColorPicker::Saturation, 0},
      {"saturation at 1", 1, 0.5f, 1, kKeyRight, &ColorPicker::Saturation, 1},
      {"value at 0", 0, 0, 1, kKeyDown, &ColorPicker::Value, 0},
      {"value at 1", 0, 1, 1, kKeyUp, &ColorPicker::Value, 1},
      {"alpha at 0", 0.5f, 0.5f, 0, 34, &ColorPicker::Alpha, 0},
      {"alpha at 1", 0.5f, 0.5f, 1, 33, &ColorPicker::Alpha, 1},
  };
  for (const Clamp& c : clamps) {
    picker_->SetColor(HsvToRgb(1, c.saturation, c.value, c.alpha), false);
    EXPECT_TRUE(picker_->OnKeyDown(Key(c.key, kModShift))) << c.name;
    EXPECT_EQ((picker_.get()->*c.read)(), c.held) << c.name;
  }
  picker_->SetAlphaEnabled(false);
  Take();
  EXPECT_FALSE(picker_->OnKeyDown(Key(33)));
  EXPECT_TRUE(Take().empty());
}

TEST_F(ColorPickerTest, FieldDragChangesThenCommitsAndEscapeRestores) {
  picker_->SetColor({1, 0, 0, 1}, false);
  Take();
  ASSERT_TRUE(host_->PointerDown({54, 37}, 1, 0));  // saturation 0.25, value 0.75
  EXPECT_NEAR(picker_->Saturation(), 0.25f, 1e-6);
  EXPECT_NEAR(picker_->Value(), 0.75f, 1e-6);
  host_->PointerMove({239, -40}, 0);  // beyond the field: clamped
  EXPECT_EQ(picker_->Saturation(), 1.0f);
  EXPECT_EQ(picker_->Value(), 1.0f);
  EXPECT_EQ(picker_->HexBox()->CommittedText(), L"#FF0000");
  EXPECT_EQ(Take().size(), 2u);  // two changes, no commit
  host_->PointerUp({108, 74}, 1, 0);
  EXPECT_EQ(Take(), (Log{"change #804040FF", "commit #804040FF"}));
  EXPECT_EQ(picker_->HexBox()->CommittedText(), L"#804040");
  EXPECT_EQ(picker_->DragPart(), ColorPickerPart::NoPart);

  host_->PointerDown({10, 140}, 1, 0);
  Take();
  EXPECT_TRUE(host_->KeyDown(kKeyEscape, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(Hex(picker_->Colour()), "#804040FF");
  EXPECT_EQ(Take(), (Log{"change #804040FF"}));
  EXPECT_FALSE(picker_->IsPressed());
}

TEST_F(ColorPickerTest, HueBarDragRebuildsTheFieldAndTheTagRowCommitsAtOnce) {
  picker_->SetColor({1, 0, 0, 0.5f}, false);
  const std::uint64_t revision = picker_->FieldRevision();
  host_->PointerDown({230, 49.333f}, 1, 0);  // a third of the bar: hue 120
  host_->PointerUp({230, 49.333f}, 1, 0);
  EXPECT_NEAR(picker_->Hue(), 120, 0.01);
  EXPECT_GT(picker_->FieldRevision(), revision);
  Take();
  host_->PointerDown({240.0f * 2 / 9 + 1, 220}, 1, 0);  // third tag
  const Color tag = ColorTagColor(3);
  EXPECT_EQ(Hex(picker_->Colour()), Hex({tag.r, tag.g, tag.b, 0.5f}));
  EXPECT_EQ(Take().size(), 2u);
  EXPECT_EQ(picker_->DragPart(), ColorPickerPart::NoPart);

  // The alpha bar runs from transparent at the left; alpha turned off in the
  // middle of its drag leaves the colour opaque.
  host_->PointerDown({60, 160}, 1, 0);
  EXPECT_NEAR(picker_->Alpha(), 0.25f, 1e-6);
  EXPECT_NEAR(picker_->Colour().a, 0.25f, 1e-6);
  picker_->SetAlphaEnabled(false);
  host_->PointerMove({120, 160}, 0);
  EXPECT_EQ(picker_->Colour().a, 1.0f);
  host_->PointerUp({120, 160}, 1, 0);
  EXPECT_EQ(picker_->Colour().a, 1.0f);
}

// The tag row is a Tab stop after the eyedropper: its keys apply the tags
// at once (wrapping), each tag an item named by its colour, the one under
// the keys selected; a click on the row moves the keys there.
TEST_F(ColorPickerTest, TheTagRowIsReachedAndUsedByKeys) {
  ColorTagRow& row = *picker_->TagRowKeys();
  EXPECT_TRUE(row.IsTabStop());
  EXPECT_EQ(Element::FindNextFocusable(picker_.get(), picker_->Eyedropper().get(), false), &row);
  testing::ExpectRect(row.Bounds(), picker_->SwatchRowBounds());
  EXPECT_EQ(row.HitTest({120, 220}), nullptr);  // the pointer stays the picker's
  ASSERT_EQ(row.AccessibleItemCount(), 9u);
  EXPECT_EQ(row.AccessibleItemName(0), L"Red");
  picker_->SetColor({1, 1, 1, 0.5f}, false);
  host_->Focus(&row);
  const struct {
    std::uint32_t key;
    int tag;  // 1-based
  } keys[] = {{kKeyRight, 2}, {kKeyDown, 3}, {kKeyLeft, 2}, {kKeyEnd, 9}, {kKeyRight, 1}, {kKeyUp, 9}, {kKeyHome, 1}};
  for (const auto& k : keys) {
    Take();
    EXPECT_TRUE(host_->KeyDown(k.key, 0, HeadlessHost::KeyRepeat::No)) << k.key;
    const Color tag = ColorTagColor(static_cast<ColorTag>(k.tag));
    EXPECT_EQ(Hex(picker_->Colour()), Hex({tag.r, tag.g, tag.b, 0.5f})) << k.key;
    EXPECT_EQ(Take(), (Log{"change " + Hex(picker_->Colour()), "commit " + Hex(picker_->Colour())}));
    EXPECT_TRUE(row.IsAccessibleItemSelected(static_cast<std::uint32_t>(k.tag - 1)));
  }
  host_->PointerDown({240.0f * 4 / 9 + 1, 220}, 1, 0);  // the fifth tag
  EXPECT_EQ(row.Current(), 4);
}

TEST_F(ColorPickerTest, SamplingTakesThePressAndAsksTheOwner) {
  std::vector<Point> asked;
  picker_->sampler = [&asked](Point p) -> std::optional<Color> {
    asked.push_back(p);
    return Color{0, 0, 1, 1};
  };
  const Rect hex = picker_->HexBox()->Bounds();
  const Point on_hex{hex.x + 5, hex.y + 5};
  const Rect eye = picker_->Eyedropper()->Bounds();
  host_->Click({eye.x + 4, eye.y + 4}, 0);
  ASSERT_TRUE(picker_->IsSampling());
  EXPECT_TRUE(picker_->Eyedropper()->Toggled);
  EXPECT_EQ(host_->CursorAt(on_hex, 0), kCursorColorSampling);
  Take();
  host_->Click(on_hex, 0);  // the hex row is no part: the owner is asked
  EXPECT_FALSE(picker_->IsSampling());
  EXPECT_FALSE(picker_->Eyedropper()->Toggled);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(Hex(picker_->Colour()), "#0000FFFF");
  EXPECT_EQ(Take(), (Log{"change #0000FFFF", "commit #0000FFFF"}));
  EXPECT_EQ(host_->CursorAt({10, 10}, 0), kCursorCrosshair);

  // The I key toggles sampling, except as text in the focused hex box.
  EXPECT_TRUE(picker_->OnKeyDown(Key(73)));
  EXPECT_TRUE(picker_->IsSampling());
  EXPECT_TRUE(host_->KeyDown(kKeyEscape, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_FALSE(picker_->IsSampling());
  host_->Focus(picker_->HexBox().get());
  EXPECT_FALSE(picker_->OnKeyDown(Key(73)));
  EXPECT_FALSE(picker_->IsSampling());
  // While sampling, a press on the eyedropper only ends sampling, and a press
  // on one of the picker's parts takes the colour from that part.
  const Point on_eye{eye.x + 4, eye.y + 4};
  host_->Click(on_eye, 0);
  ASSERT_TRUE(picker_->IsSampling());
  host_->Click(on_eye, 0);
  EXPECT_FALSE(picker_->IsSampling());
  host_->Click(on_eye, 0);
  ASSERT_TRUE(picker_->IsSampling());
  EXPECT_FALSE(picker_->FinishSampling(on_eye)) << "the eyedropper is not sampled";
  host_->Click(on_eye, 0);
  ASSERT_TRUE(picker_->IsSampling());
  Take();
  host_->Click({0, 0}, 0);  // the field's top left corner: white
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Take(), (Log{"change #FFFFFFFF", "commit #FFFFFFFF"}));
  host_->Focus(picker_->HexBox().get());
  picker_->HexBox()->SetText(L"#12");
  picker_->SetColor({1, 0, 0, 1}, false);
  EXPECT_EQ(picker_->HexBox()->CommittedText(), L"#12");
}

// The eyedropper's own click (automation or keys) toggles sampling; sampling
// focuses the picker and marks the eyedropper, and leaving it during a drag
// keeps the picker pressed for the drag.
TEST_F(ColorPickerTest, TheEyedropperClickTogglesSampling) {
  const std::function<void()> click = picker_->Eyedropper()->ClickCallback;
  click();
  EXPECT_TRUE(picker_->IsSampling());
  EXPECT_TRUE(picker_->Eyedropper()->Toggled);
  EXPECT_TRUE(picker_->HasFocus());
  click();
  EXPECT_FALSE(picker_->IsSampling());
  EXPECT_FALSE(picker_->Eyedropper()->Toggled);

  host_->PointerDown({20, 20}, 1, 0);
  ASSERT_EQ(picker_->DragPart(), ColorPickerPart::Field);
  click();
  click();
  EXPECT_TRUE(picker_->IsPressed()) << "the drag still holds the press";
  host_->PointerUp({20, 20}, 1, 0);

  picker_->SetEnabled(false);
  click();
  EXPECT_FALSE(picker_->IsSampling()) << "a disabled picker does not sample";
}

// ---- Swatch picker ----

class SwatchPickerTest : public testing::ControlsTest {
 protected:
  void Host(float width, int count) {
    host_ = std::make_unique<HeadlessHost>();
    host_->Initialize(static_cast<std::uint32_t>(width), 30, 96, nullptr);
    swatches_ = std::make_shared<SwatchPicker>();
    swatches_->SetSwatches(std::vector<Color>(static_cast<std::size_t>(count), Color{1, 0, 0, 1}));
    swatches_->onSelectionChanged = [this](int i) { selections_.push_back(i); };
    host_->SetRoot(swatches_);
    host_->Layout();
  }
  std::unique_ptr<HeadlessHost> host_;
  std::shared_ptr<SwatchPicker> swatches_;
  std::vector<int> selections_;
};

TEST_F(SwatchPickerTest, SwatchesSqueezeOrSpreadToTheWidth) {
  struct Case {
    float width;
    int count;
    float side, gap;
  };
  const Case cases[] = {
      {50, 3, 50.0f / 3, 0}, {80, 3, 22, 6}, {100, 10, 10, 0}, {200, 3, 22, 6}, {70, 3, 22, 2},
      {10, 30, 1, 0},  // never below 1 DIP
  };
  for (const Case& c : cases) {
    Host(c.width, c.count);
    const Rect first = swatches_->SwatchBounds(0);
    const Rect second = swatches_->SwatchBounds(1);
    EXPECT_NEAR(first.width, c.side, 1e-4) << c.width;
    EXPECT_NEAR(first.height, c.side, 1e-4) << c.width;
    EXPECT_NEAR(second.x - first.x - first.width, c.gap, 1e-4) << c.width;
    EXPECT_NEAR(first.y, (30 - c.side) / 2, 1e-4) << c.width;
    EXPECT_EQ(swatches_->SwatchAt({second.x, second.y}), 1);
    ExpectRect(swatches_->SwatchBounds(c.count), {});
    ExpectRect(swatches_->SwatchBounds(-1), {});
  }
  Host(10, 1);
  EXPECT_EQ(swatches_->SwatchBounds(0).width, 22.0f) << "a lone swatch keeps its size";
  Host(80, 3);
  EXPECT_EQ(swatches_->SwatchAt({23, 15}), -1);  // in the gap
  EXPECT_EQ(swatches_->SwatchAt({22, 15}), -1);  // the right edge is out
  // Squeezed swatches can overlap by a rounding step; a point in both goes
  // to the earlier one.
  Host(10, 3);
  swatches_->Arrange({0.1f, 0, 5, 30});
  const Point seam{swatches_->SwatchBounds(2).x, 15};
  ASSERT_TRUE(swatches_->SwatchBounds(1).Contains(seam));
  EXPECT_EQ(swatches_->SwatchAt(seam), 1);
}

TEST_F(SwatchPickerTest, SelectionRulesAndKeys) {
  Host(120, 3);
  swatches_->SetSelection(2, true);
  swatches_->SetSelection(5, true);
  swatches_->SetSelection(5, true);
  EXPECT_EQ(selections_, (std::vector<int>{2, -1}));
  selections_.clear();
  EXPECT_TRUE(swatches_->OnKeyDown(Key(kKeyLeft)));   // from none: the last
  EXPECT_TRUE(swatches_->OnKeyDown(Key(kKeyRight)));  // wraps to 0
  EXPECT_TRUE(swatches_->OnKeyDown(Key(kKeyEnd)));
  EXPECT_FALSE(swatches_->OnKeyDown(Key(kKeySpace)));
  EXPECT_FALSE(swatches_->OnKeyDown(Key(kKeyHome, kModShift)));
  EXPECT_EQ(selections_, (std::vector<int>{2, 0, 2}));

  selections_.clear();
  swatches_->SetSwatches({{0, 0, 1, 1}, {0, 1, 0, 1}});  // swatch 2 is gone: no callback
  EXPECT_EQ(swatches_->SelectedIndex(), -1);
  EXPECT_TRUE(selections_.empty());
  swatches_->SetEnabled(false);
  swatches_->SetSelectedIndex(1);
  EXPECT_EQ(swatches_->SelectedIndex(), -1);
  swatches_->SetSelection(1, false);  // programmatic and silent
  EXPECT_EQ(swatches_->SelectedIndex(), 1);
  EXPECT_TRUE(selections_.empty());
  // Indices before the first swatch or past the last select nothing.
  swatches_->SetEnabled(true);
  swatches_->SetSelectedIndex(-1);
  swatches_->SetSelectedIndex(2);
  EXPECT_EQ(swatches_->SelectedIndex(), 1);
  EXPECT_TRUE(selections_.empty());
  // A shorter list that starts as the old one is a new list.
  swatches_->SetSwatches({{0, 0, 1, 1}});
  ExpectRect(swatches_->SwatchBounds(1), {});
  EXPECT_EQ(swatches_->SelectedIndex(), -1);
}

TEST(PickersWithoutCallbacks, TakeInputThatWouldCallThem) {
  SwatchPicker swatches;
  swatches.SetSwatches({{1, 0, 0, 1}, {0, 1, 0, 1}});
  EXPECT_NO_THROW(swatches.SetSelection(1, true));
  EXPECT_NO_THROW(swatches.SetSelectedIndex(0));
  EXPECT_EQ(swatches.SelectedIndex(), 0);
  ColorPicker picker;
  EXPECT_NO_THROW(picker.SetColor({0, 0, 1, 1}, true));
  EXPECT_NO_THROW(picker.OnKeyDown(testing::Key(kKeyRight)));
  EXPECT_NEAR(picker.Saturation(), 1, 1e-6);
}

TEST_F(SwatchPickerTest, PointerHoverTooltipsAndNames) {
  Host(120, 3);
  swatches_->SetSwatchNames({L"Ember"});
  const Rect last = swatches_->SwatchBounds(2);
  const Point on_last{last.x + 2, last.y + 2};
  host_->PointerMove(on_last, 0);
  EXPECT_EQ(swatches_->HoveredIndex(), 2);
  EXPECT_EQ(host_->TooltipTextAt(on_last), L"Color 3");
  EXPECT_EQ(swatches_->AccessibleItemName(0), L"Ember");
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  EXPECT_EQ(swatches_->AccessibleItemName(0), L"[Ember]") << "names are translated";
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  EXPECT_EQ(host_->CursorAt(on_last, 0), kCursorHand);
  EXPECT_TRUE(swatches_->IsFocusable());
  host_->Click(on_last, 0);
  host_->Click(on_last, 0);
  EXPECT_EQ(selections_, (std::vector<int>{2})) << "a click on the selected swatch calls nothing";
  EXPECT_TRUE(swatches_->IsAccessibleItemSelected(2));
  // An identical list keeps the hover; so do identical names, without a repaint.
  swatches_->ClearDirtyFlags(kDirtyAll);
  swatches_->SetSwatches(std::vector<Color>(3, Color{1, 0, 0, 1}));
  swatches_->SetSwatchNames({L"Ember"});
  EXPECT_EQ(swatches_->HoveredIndex(), 2);
  EXPECT_EQ(swatches_->DirtyFlags(), 0u);
  // The same length with one alpha changed is a new list.
  swatches_->SetSwatches({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0.5f}});
  EXPECT_EQ(swatches_->HoveredIndex(), -1);
  EXPECT_EQ(swatches_->DirtyFlags(), kDirtyAll);
  EXPECT_EQ(swatches_->SelectedIndex(), 2);
  // Between the swatches the picker's own help text stands; a disabled
  // picker shows the arrow over a swatch.
  swatches_->SetHelpText(L"Pick a colour");
  EXPECT_EQ(swatches_->HelpText({last.x - 3, last.y + 2}), L"Pick a colour");
  swatches_->SetEnabled(false);
  EXPECT_EQ(swatches_->CursorAt(on_last, 0), kCursorArrow);
}

TEST_F(ColorPickerTest, InputEdges) {
  struct Case {
    std::uint32_t key, modifiers;
    float hue, saturation, value;
  };
  // From hue 1, saturation 0, value 0.5: what a key does at the bottom of the scale.
  const Case cases[] = {
      {kKeyDown, kModCtrl, 359, 0, 0.5f},
      {kKeyLeft, 0, 1, 0, 0.5f},
  };
  for (const Case& c : cases) {
    picker_->SetColor(HsvToRgb(1, 0.5f, 0.5f, 1), false);
    picker_->SetColor(HsvToRgb(1, 0, 0.5f, 1), false);  // a grey keeps the hue
    picker_->ClearDirtyFlags(kDirtyAll);
    EXPECT_TRUE(picker_->OnKeyDown(Key(c.key, c.modifiers))) << c.key;
    EXPECT_NEAR(picker_->Hue(), c.hue, 1e-3) << c.key;
    EXPECT_NEAR(picker_->Saturation(), c.saturation, 1e-4) << c.key;
    EXPECT_NEAR(picker_->Value(), c.value, 1e-4) << c.key;
    EXPECT_EQ(picker_->DirtyFlags() & kDirtyPaint, kDirtyPaint) << c.key;
  }
  picker_->SetColor(HsvToRgb(120, 0.5f, 0.5f, 1), false);
  EXPECT_TRUE(picker_->OnKeyDown(Key(kKeyRight)));
  EXPECT_EQ(Hex(picker_->Colour()), Hex(HsvToRgb(120, 0.51f, 0.5f, 1))) << "the colour follows the keys";
  const std::uint64_t field = picker_->FieldRevision();
  EXPECT_TRUE(picker_->OnKeyDown(Key(kKeyRight, kModCtrl | kModShift)));
  EXPECT_EQ(picker_->FieldRevision(), field + 1) << "a keyed hue rebuilds the field";

  // The pointer slots without a drag, and a drag's press and release.
  Take();
  EXPECT_FALSE(picker_->OnPointerMove(At(54, 37)));
  EXPECT_FALSE(picker_->OnPointerUp(At(54, 37)));
  EXPECT_FALSE(picker_->OnPointerCancel(At(54, 37)));
  EXPECT_TRUE(host_->PointerDown({54, 37}, 1, 0));
  EXPECT_TRUE(picker_->HasFocus());
  EXPECT_TRUE(picker_->OnKeyDown(Key(kKeyEscape))) << "Esc during a drag is the picker's";
  EXPECT_FALSE(picker_->IsPressed());
  host_->PointerUp({54, 37}, 1, 0);
  EXPECT_TRUE(host_->PointerDown({54, 37}, 1, 0));
  EXPECT_TRUE(picker_->OnPointerMove(At(58, 37))) << "a drag's move is the picker's";
  EXPECT_TRUE(host_->PointerUp({60, 37}, 1, 0));
  EXPECT_FALSE(picker_->IsPressed());

  // The eyedropper: its own press while not sampling, its cursor, and I
  // starting and ending the sampling.
  const Rect dropper = picker_->Eyedropper()->Bounds();
  const Point on_dropper{dropper.x + dropper.width / 2, dropper.y + dropper.height / 2};
  EXPECT_FALSE(picker_->OnPointerDown(At(on_dropper.x, on_dropper.y)));
  EXPECT_EQ(picker_->CursorAt(on_dropper, 0), kCursorHand);
  EXPECT_TRUE(picker_->OnKeyDown(Key(kKeyI)));
  EXPECT_TRUE(picker_->IsSampling());
  EXPECT_TRUE(picker_->OnKeyDown(Key(kKeyI)));
  EXPECT_FALSE(picker_->IsSampling());

  picker_->SetEnabled(false);
  EXPECT_FALSE(picker_->OnKeyDown(Key(kKeyRight)));
}

TEST_F(ColorPickerTest, MeasureStacksTheParts) {
  struct Case {
    const char* name;
    float scale;
    bool alpha;
    SizeConstraints constraints;
    Size size;
  };
  // The heights leave out the hex row, which is the theme's row height.
  const Case cases[] = {
      {"with the alpha bar", 1, true, {0, 1e9f, 0, 1e9f}, {240, 14 + 8 + 140 + 18 + 24}},
      {"without it", 1, false, {0, 1e9f, 0, 1e9f}, {240, 140 + 18 + 24}},
      {"scaled twice", 2, true, {0, 1e9f, 0, 1e9f}, {480, 2 * (14 + 8 + 140 + 18 + 24)}},
      {"held to the maximum", 1, true, {0, 100, 0, 90}, {100, 90}},
  };
  const float saved_scale = UiScale();
  for (const Case& c : cases) {
    SetUiScale(c.scale);
    const float row = c.constraints.max_height < 1e9f ? 0 : ThemeMetricNumber(theme_number::kRowHeight);
    ColorPicker picker;
    picker.SetAlphaEnabled(c.alpha);
    const Size size = picker.Measure(c.constraints);
    EXPECT_FLOAT_EQ(size.width, c.size.width) << c.name;
    EXPECT_FLOAT_EQ(size.height, c.size.height + row) << c.name;
    const Size own = picker.OnMeasure(c.constraints);  // as a panel deriving from it reads it
    EXPECT_FLOAT_EQ(own.width, c.size.width) << c.name << ": its own answer";
    EXPECT_FLOAT_EQ(own.height, c.size.height + row) << c.name << ": its own answer";
  }
  // Its own answer is the width it wants within the maximum; raising that to a
  // minimum is left to the layout step.
  SetUiScale(1);
  ColorPicker picker;
  EXPECT_FLOAT_EQ(picker.OnMeasure({300, 1e9f, 0, 1e9f}).width, 240);
  EXPECT_FLOAT_EQ(picker.Measure({300, 1e9f, 0, 1e9f}).width, 300);
  SetUiScale(saved_scale);
}

TEST_F(SwatchPickerTest, MeasurePointerAndKeysAtTheEdges) {
  struct Case {
    const char* name;
    float scale;
    int count;
    SizeConstraints constraints;
    Size size;
  };
  // A height of 0 stands for the larger of the theme's small control size
  // and the swatch side.
  const Case cases[] = {
      {"three swatches", 1, 3, {0, 1e9f, 0, 1e9f}, {3 * 22 + 2 * 6, 0}},
      {"none", 1, 0, {0, 1e9f, 0, 1e9f}, {0, 0}},
      {"scaled twice", 2, 3, {0, 1e9f, 0, 1e9f}, {2 * (3 * 22 + 2 * 6), 0}},
      {"raised to the minimum", 1, 3, {200, 1e9f, 40, 1e9f}, {200, 40}},
      {"held to the maximum", 1, 3, {0, 50, 0, 10}, {50, 10}},
      {"none, offered a minimum below 0", 1, 0, {-50, 1e9f, -50, 1e9f}, {0, 0}},
  };
  const float saved_scale = UiScale();
  for (Case c : cases) {
    SetUiScale(c.scale);
    if (c.size.height == 0) c.size.height = std::max(ThemeMetricNumber(theme_number::kSmallControlSize), 22 * c.scale);
    SwatchPicker swatches;
    swatches.SetSwatches(std::vector<Color>(static_cast<std::size_t>(c.count), Color{0, 0, 1, 1}));
    const Size size = swatches.Measure(c.constraints);
    EXPECT_FLOAT_EQ(size.width, c.size.width) << c.name;
    EXPECT_FLOAT_EQ(size.height, c.size.height) << c.name;
    const Size own = swatches.OnMeasure(c.constraints);  // as a panel deriving from it reads it
    EXPECT_FLOAT_EQ(own.width, c.size.width) << c.name << ": its own answer";
    EXPECT_FLOAT_EQ(own.height, c.size.height) << c.name << ": its own answer";
  }
  SetUiScale(saved_scale);
  // A theme whose small controls are lower than a swatch: the swatch sets the height.
  Theme theme = CurrentTheme();
  theme.SmallControlSize = 16;
  SetTheme(theme);
  SwatchPicker low;
  low.SetSwatches({Color{0, 0, 1, 1}});
  EXPECT_FLOAT_EQ(low.Measure({0, 1e9f, 0, 1e9f}).height, 22);

  Host(120, 3);
  const Rect first = swatches_->SwatchBounds(0);
  const Point on_first{first.x + 2, first.y + 2};
  const Point gap{first.x + first.width + 2, first.y + 2};
  EXPECT_FALSE(swatches_->OnPointerDown(At(gap.x, gap.y)));
  EXPECT_FALSE(swatches_->OnPointerDown(At(on_first.x, on_first.y, 2)));
  EXPECT_FALSE(swatches_->HasFocus());
  EXPECT_EQ(host_->CursorAt(gap, 0), kCursorArrow);
  swatches_->ClearDirtyFlags(kDirtyAll);
  EXPECT_FALSE(swatches_->OnPointerMove(At(on_first.x, on_first.y)));
  EXPECT_EQ(swatches_->HoveredIndex(), 0);
  EXPECT_EQ(swatches_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  swatches_->ClearDirtyFlags(kDirtyAll);
  swatches_->OnPointerMove(At(on_first.x + 1, on_first.y));
  EXPECT_EQ(swatches_->DirtyFlags(), 0u) << "the same swatch again";
  EXPECT_FALSE(swatches_->OnPointerLeave(At(-5, -5)));
  EXPECT_EQ(swatches_->HoveredIndex(), -1);
  EXPECT_TRUE(swatches_->OnPointerDown(At(on_first.x, on_first.y)));
  EXPECT_TRUE(swatches_->HasFocus());
  EXPECT_EQ(swatches_->SelectedIndex(), 0);

  swatches_->SetSwatches({});
  EXPECT_FALSE(swatches_->OnKeyDown(Key(kKeyRight))) << "no swatches";
  swatches_->SetSwatches(std::vector<Color>(3, Color{1, 0, 0, 1}));
  swatches_->SetSelection(0, false);
  swatches_->SetEnabled(false);
  EXPECT_FALSE(swatches_->OnKeyDown(Key(kKeyRight)));
  EXPECT_FALSE(swatches_->OnPointerDown(At(on_first.x, on_first.y)));
  swatches_->OnPointerMove(At(on_first.x, on_first.y));
  EXPECT_EQ(swatches_->HoveredIndex(), -1) << "a disabled picker hovers nothing";
  EXPECT_EQ(host_->CursorAt(on_first, 0), kCursorArrow);
  EXPECT_EQ(swatches_->SelectedIndex(), 0);
}

TEST_F(ColorPickerTest, CursorsAndTheSmallerAnswers) {
  struct Case {
    const char* name;
    Point at;
    std::uint32_t cursor;
  };
  const Case cases[] = {
      {"the field", {54, 37}, kCursorCrosshair},
      {"the hue bar", {230, 37}, kCursorCrosshair},
      {"the gap beside the hue bar", {219, 37}, kCursorArrow},
      {"the tag row", {10, 225}, kCursorHand},
  };
  for (const Case& c : cases) EXPECT_EQ(picker_->CursorAt(c.at, 0), c.cursor) << c.name;
  EXPECT_FALSE(picker_->OnKeyDown(Key(kKeyEscape))) << "nothing to cancel";
  EXPECT_TRUE(picker_->OnPointerDown(At(10, 225)));
  EXPECT_TRUE(picker_->HasFocus()) << "a press takes the focus";
  EXPECT_FALSE(picker_->OnPointerDown(At(54, 37, 2)));
  // Alpha stays within 0..1 under Page Up.
  picker_->SetColor({1, 0, 0, 1}, false);
  EXPECT_TRUE(picker_->OnKeyDown(Key(33)));
  EXPECT_EQ(picker_->Alpha(), 1.0f);
  // A drag presses the picker; a cancel repaints, and restores an opaque
  // colour when the alpha bar went away during the drag.
  picker_->SetColor({1, 0, 0, 0.5f}, false);
  EXPECT_TRUE(picker_->OnPointerDown(At(54, 37)));
  EXPECT_TRUE(picker_->IsPressed());
  EXPECT_TRUE(picker_->OnPointerUp(At(60, 37)));
  EXPECT_TRUE(picker_->OnPointerDown(At(54, 37)));
  picker_->SetAlphaEnabled(false);
  picker_->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(picker_->OnPointerCancel(At(54, 37)));
  EXPECT_EQ(picker_->Colour().a, 1.0f);
  EXPECT_EQ(picker_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  // A press while sampling takes the sample and is the picker's.
  picker_->BeginSampling();
  EXPECT_TRUE(picker_->OnPointerDown(At(54, 37)));
  EXPECT_FALSE(picker_->IsSampling());
  // Page Up typed into the focused hex box reaches the picker, which
  // repaints its new alpha though the box keeps its text.
  picker_->SetAlphaEnabled(true);
  picker_->SetColor({1, 0, 0, 0.5f}, false);
  host_->Focus(picker_->HexBox().get());
  picker_->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(host_->KeyDown(33, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_NEAR(picker_->Alpha(), 0.55f, 1e-4);
  EXPECT_EQ(picker_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  // A cancelled drag is over: later moves change nothing.
  EXPECT_TRUE(picker_->OnPointerDown(At(54, 37)));
  EXPECT_TRUE(picker_->OnPointerCancel(At(54, 37)));
  const Color kept = picker_->Colour();
  EXPECT_FALSE(picker_->OnPointerMove(At(150, 100)));
  EXPECT_EQ(Hex(picker_->Colour()), Hex(kept));
  EXPECT_FALSE(picker_->OnPointerDown(At(219, 37))) << "no part under the press";
  EXPECT_FALSE(picker_->OnKeyDown(Key(kKeyI, kModCtrl)));
  EXPECT_FALSE(picker_->IsSampling());
  picker_->BeginSampling();
  picker_->ClearDirtyFlags(kDirtyAll);
  picker_->BeginSampling();
  EXPECT_EQ(picker_->DirtyFlags() & kDirtyPaint, 0u) << "starting again while sampling changes nothing";
  const Rect dropper = picker_->Eyedropper()->Bounds();
  EXPECT_TRUE(picker_->OnPointerDown(At(dropper.x + 2, dropper.y + 2))) << "the eyedropper ends sampling";
  EXPECT_FALSE(picker_->IsSampling());
  picker_->SetEnabled(false);
  EXPECT_FALSE(picker_->OnPointerDown(At(54, 37)));
  EXPECT_EQ(picker_->CursorAt({54, 37}, 0), kCursorArrow) << "a disabled picker";
}

}  // namespace
}  // namespace vx::ui
