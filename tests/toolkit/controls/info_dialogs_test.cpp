// The about dialog (the link row and its overflow, the version line, links
// opening while the dialog stays, the splash form closing on any click) and
// the agent-instructions dialog (its parts, the whole text selected on
// opening, copying by button, click and Ctrl+C with the status line, a
// refused clipboard).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/toolkit/controls/dialog_support.h"
#include "tests/toolkit/element/layout_expect.h"
#include "tests/toolkit/controls/text_controls_support.h"
#include "toolkit/controls/about_dialog.h"
#include "toolkit/controls/agent_instructions_dialog.h"
#include "toolkit/controls/button.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using testing::At;
using testing::Key;

// ---- About ----

class AboutDialogTest : public testing::DialogTest {
 protected:
  // The host's 800 x 600 size is the base of the rectangles in the tests below, so changing it
  // moves nearly all of them. The opener takes the focus last, which lets a test check that
  // closing hands the focus back to it.
  void SetUp() override {
    DialogTest::SetUp();
    Host(800, 600);
    about_ = AddDialog<AboutDialog>();
    about_->onClose = [this] { ++closes_; };
    // Targets are collected here instead of being opened, so a click on a link has no effect
    // outside the test.
    about_->linkOpener = [this](const std::wstring& target) { opened_.push_back(target); };
    FocusOpener();
  }
  // The label is measured with the size taken from the theme, so the expected link widths follow
  // the font in use instead of being fixed numbers.
  static float LinkLabelWidth(const std::wstring& label) {
    return MeasureText(label, ThemeMetricNumber(1552), FontBold::No, 1000000, 0, TextTranslation::Translate,
                       FontItalic::No)
        .width;
  }

  std::shared_ptr<AboutDialog> about_;
  std::vector<std::wstring> opened_;
  int closes_ = 0;
};

// The card is centred: (800 - 560) / 2 = 120 and (600 - 240) / 2 = 180. The close box ends 12
// inside the card's right edge, 680 - 12 - 26 = 642, and the icon is centred in the card's height,
// 180 + (240 - 116) / 2 = 242.
TEST_F(AboutDialogTest, LinkRowRunsPastTheCardWhenLong) {
  std::vector<AboutDialog::Link> links;
  for (int i = 0; i < 8; ++i) links.push_back({L"Website " + std::to_wstring(i), L"https://example.org/" + std::to_wstring(i)});
  about_->SetInfo(L"Harbor", L"Mixing desk", L"A desk.", links, L"2026-12-01");
  about_->Open();
  host_->Layout();
  testing::ExpectRect(about_->cardRect, Rect{120, 180, 560, 240});
  testing::ExpectRect(about_->closeRect, Rect{642, 192, 26, 26});
  testing::ExpectRect(about_->iconRect, Rect{146, 242, 116, 116});
  ASSERT_EQ(about_->linkRects.size(), 8u);
  // The row starts in the text column, 24 right of the icon: 146 + 116 + 24 = 286.
  float x = 286;
  for (std::size_t i = 0; i < links.size(); ++i) {
    // A link is its label plus 44 units wide, and the next one starts 12 units after it.
    const float w = LinkLabelWidth(links[i].first) + 44;
    SCOPED_TRACE(i);
    testing::ExpectRect(about_->linkRects[i], Rect{x, 374, w, 32});
    x += w + 12;
  }
  // 680 is the card's right edge, 120 + 560. The last link starts beyond it, so a long row is
  // neither wrapped nor cut down to the links that fit.
  EXPECT_GT(about_->linkRects.back().x, 680);
}

TEST_F(AboutDialogTest, VersionLine) {
  const struct {
    std::wstring version, build, line;
  } cases[] = {
      {L"1.2", L"2026-12-01", L"Version 1.2 | Built 2026-12-01"},
      {L"1.2", L"", L"Version 1.2"},
      {L"", L"2026-12-01", L"Build: 2026-12-01"},
      {L"", L"", L"Build: "},
  };
  // The build date reads "Built" after a version and "Build:" when it stands alone. With both
  // empty the line is not blank: it keeps the bare "Build: " label.
  for (const auto& c : cases) {
    about_->version = c.version;
    about_->build = c.build;
    EXPECT_EQ(about_->VersionLine(), c.line);
  }
  // The line is translated as it is formatted, and painted as it stands.
  SetLanguage(L"de");
  // The hook puts brackets round what it translates, so the number of brackets counts the passes.
  // "[Version 1.2]" means one pass; translating the finished line again while painting would give
  // "[[Version 1.2]]". The build is still empty from the last case above, so the line has no
  // second half.
  SetTranslateHook([](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  about_->version = L"1.2";
  about_->Open();
  host_->Layout();
  PaintRecorded(*about_);
  EXPECT_NE(DrawnText(L"[Version 1.2]"), nullptr);
  // Hook and language are set through free functions and not on the dialog, so the test puts both
  // back itself.
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

TEST_F(AboutDialogTest, LinksOpenAndTheDialogStays) {
  about_->SetInfo(L"Harbor", L"", L"", {{L"Website", L"https://example.org"}, {L"Notes", L"/opt/harbor/NOTES"}}, L"");
  about_->Open();
  host_->Layout();
  const Rect second = about_->linkRects[1];
  // Four units in from the corner is inside the link whatever width its label measures.
  const Point on_second{second.x + 4, second.y + 4};
  host_->PointerMove(on_second, 0);
  EXPECT_EQ(about_->hoveredLink, 1);
  EXPECT_EQ(about_->CursorAt(on_second, 0), 2u);
  // This point is on the card but above the link row, which starts at y 374, so the cursor differs
  // from the one over a link.
  EXPECT_EQ(about_->CursorAt({400, 200}, 0), 1u);
  host_->Click(on_second, 0);
  // The target is handed over as it was given, a plain path as much as a web address.
  EXPECT_EQ(opened_, std::vector<std::wstring>{L"/opt/harbor/NOTES"});
  EXPECT_TRUE(about_->open);
  host_->Click({400, 200}, 0);  // elsewhere on the card
  EXPECT_TRUE(about_->open);
  host_->Click({650, 200}, 0);  // the close box
  EXPECT_FALSE(about_->open);
  // Three clicks were made and one of them closed the dialog, so onClose ran once.
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
}

TEST_F(AboutDialogTest, SplashClosesOnAnyClickAndReturnsToTheFullForm) {
  about_->SetExtraTexts(L"Loading the library", L"Ready");
  about_->OpenAsSplash();
  host_->Layout();
  // The compact card is 172 high and centred: (600 - 172) / 2 = 214.
  testing::ExpectRect(about_->cardRect, Rect{120, 214, 560, 172});
  EXPECT_TRUE(about_->linkRects.empty());
  PaintRecorded(*about_);
  const std::vector<std::wstring> texts = DrawnTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"Ready"), texts.end());
  host_->Click({400, 300}, 0);  // on the card
  EXPECT_FALSE(about_->open);
  // Closing also clears the splash flag. Without that, the next plain Open would still show the
  // compact form.
  EXPECT_FALSE(about_->splash);

  // With a splash picture set, the picture's card is the whole area.
  about_->splashImage = 7;
  about_->OpenAsSplash();
  host_->Layout();
  // Nothing in this test registers a picture under 7 or paints before this check. The next test
  // does both and finds a card of the picture's own size.
  testing::ExpectRect(about_->cardRect, Rect{0, 0, 800, 600});
  EXPECT_EQ(about_->closeRect.width, 0) << "the picture has no close box";
  EXPECT_EQ(about_->iconRect.width, 0);
  EXPECT_TRUE(Press(27));
  EXPECT_FALSE(about_->splash);
  about_->Open();
  host_->Layout();
  testing::ExpectRect(about_->cardRect, Rect{120, 180, 560, 240});
  // The click and the Escape press each closed a splash, and each reported it through onClose.
  EXPECT_EQ(closes_, 2);
}

// The splash picture is drawn alone, centred, at its size in units and
// shrunk to 0.9 of the dialog where it does not fit.
TEST_F(AboutDialogTest, TheSplashPictureIsCentredAndShrunkToFit) {
  // The host is 800 x 600, so the limits are 720 wide and 540 high. The wide picture shrinks by
  // 720 / 1000 to 720 x 72 and the tall one by 540 / 1000 to 216 x 540. At 192 dpi two pixels make
  // one unit, so 400 x 100 pixels become 200 x 50 units.
  constexpr std::int32_t kSmall = 31011, kWide = 31012, kTall = 31013;
  testing::RegisterPicture(kSmall, 400, 100);
  testing::RegisterPicture(kWide, 1000, 100);
  testing::RegisterPicture(kTall, 400, 1000);
  about_->SetInfo(L"Harbor", L"Mixing desk", L"A desk.", {}, L"");
  const struct {
    std::int32_t picture;
    float dpi;
    Rect card;
  } cases[] = {
      {kSmall, 96, {200, 250, 400, 100}},   // never grown past its size
      {kWide, 96, {40, 264, 720, 72}},      // 0.9 of the width
      {kTall, 96, {292, 30, 216, 540}},     // 0.9 of the height
      {kSmall, 192, {300, 275, 200, 50}},   // pixels at twice the scale
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    ASSERT_TRUE(renderer_.AttachOffscreen(256, 128, c.dpi));
    // The recorder is set again after each attach, so that what is painted at the new scale is
    // recorded.
    renderer_.SetCurrentRecorderForTesting(&recorder_);
    about_->splashImage = static_cast<std::uint32_t>(c.picture);
    // From the second case on the splash is still open from the case before, so this also covers
    // changing the picture and the scale of an open splash.
    about_->OpenAsSplash();
    host_->Layout();
    // Painting comes before the card is checked, unlike in most tests here.
    PaintRecorded(*about_);
    testing::ExpectRect(about_->cardRect, c.card);
    // SetInfo gave the dialog a name and two texts, so an empty list shows that they were held
    // back and not that there was nothing to draw.
    EXPECT_TRUE(DrawnTexts().empty()) << "the picture alone";
  }
  // The full form keeps its card and texts while a splash picture is set.
  EXPECT_TRUE(Press(27));
  // The renderer is still at 192 dpi. The full card measures 560 x 240 as before, because its size
  // is in units and does not follow the pixels.
  about_->Open();
  host_->Layout();
  PaintRecorded(*about_);
  testing::ExpectRect(about_->cardRect, Rect{120, 180, 560, 240});
  EXPECT_NE(DrawnText(L"Mixing desk"), nullptr);
}

// A splash picture id of 0 stands for no picture: the splash keeps its compact
// card even where a resource of that id exists.
TEST_F(AboutDialogTest, ASplashPictureIdOfZeroIsNoPicture) {
  // If 0 were taken as a real id, this picture would give a card of 200, 250, 400 x 100 and no
  // texts. The test leaves splashImage untouched, so it relies on the field starting out as 0.
  testing::RegisterPicture(0, 400, 100);
  about_->SetExtraTexts(L"Loading the library", L"Ready");
  about_->OpenAsSplash();
  host_->Layout();
  PaintRecorded(*about_);
  testing::ExpectRect(about_->cardRect, Rect{120, 214, 560, 172});
  EXPECT_NE(DrawnText(L"Ready"), nullptr);
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, 0, nullptr, 0)) << "the resource emptied again";
}

// Under a retro look the card's frame has no caption text: the name shows
// once, in the card.
TEST_F(AboutDialogTest, TheRetroFrameCarriesNoName) {
  // Nothing is called on this object: the retro look holds while it exists, so it has to be made
  // before the layout and outlive the painting.
  testing::RetroChromePainter retro;
  about_->SetInfo(L"Harbor", L"Mixing desk", L"A desk.", {}, L"");
  about_->Open();
  host_->Layout();
  PaintRecorded(*about_);
  const std::vector<std::wstring> texts = DrawnTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), L"Harbor"), 1);
}

// A recorded text's rectangle, colour, size and flags.
struct DrawnLine {
  const wchar_t* text;
  Rect rect;
  // A theme colour number, which ExpectLines looks up and packs before comparing it with the
  // record.
  int colour;
  float size;
  bool bold;
  std::int32_t valign;
};

// Finds each text by its exact wording and compares how it was drawn. The first match is taken, so
// a text drawn twice is not noticed here. A missing text ends this function through the ASSERT,
// which skips the remaining lines but lets the calling test go on.
void ExpectLines(const render::PrimitiveRecorder& recorder, const std::vector<DrawnLine>& lines) {
  for (const DrawnLine& line : lines) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(line.text)));
    const render::PrimitiveRecord* r = nullptr;
    // A text record holds its rectangle and colour itself, while aux is the index of its run,
    // which holds the wording, size and flags.
    for (const auto& record : recorder.Records())
      if (record.kind == render::PrimitiveKind::Text &&
          recorder.TextSpan(recorder.TextRuns()[record.aux]) == std::wstring_view(line.text)) {
        r = &record;
        break;
      }
    ASSERT_NE(r, nullptr);
    testing::ExpectRect(Rect{r->geometry[0], r->geometry[1], r->geometry[2], r->geometry[3]}, line.rect);
    EXPECT_EQ(r->color, render::PackColor(ThemeColorNumber(line.colour)));
    const render::TextRunRecord& run = recorder.TextRuns()[r->aux];
    EXPECT_EQ(run.size, line.size);
    EXPECT_EQ((run.flags & kTextRunBold) != 0, line.bold);
    // The vertical alignment sits in bits 5 and 6 of the flags; the horizontal one, which some
    // tests read for themselves, is in bits 3 and 4.
    EXPECT_EQ(static_cast<std::int32_t>((run.flags >> 5) & 3), line.valign);
  }
}

TEST_F(AboutDialogTest, PaintsTheFullAndTheCompactCard) {
  testing::RecordingChromePainter chrome;
  about_->SetInfo(L"Harbor", L"Mixing desk", L"A desk.", {{L"Website", L"https://example.org"}, {L"Notes", L"/n"}},
                  L"2026-12-01");
  about_->version = L"1.2";
  about_->SetExtraTexts(L"Loading the library", L"Ready");
  about_->Open();
  host_->Layout();
  PaintRecorded(*about_);
  // The text column starts 24 right of the icon and ends 22 inside the card.
  ExpectLines(recorder_,
              {{L"Harbor", {286, 204, 372, 30}, 272, 18, true, kTextAlignCentre},
               {L"Mixing desk", {286, 236, 372, 20}, 320, 13, false, kTextAlignStart},
               {L"Version 1.2 | Built 2026-12-01", {286, 336, 372, 18}, 352, 11, false, kTextAlignStart}});
  // The description is looked up by hand because its width and height are left open: position,
  // colour and size are compared. The flag makes the test fail if the text is not drawn at all,
  // since the loop alone would then check nothing.
  bool description = false;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Text && recorder_.TextSpan(recorder_.TextRuns()[r.aux]) == L"A desk.") {
      description = true;
      EXPECT_FLOAT_EQ(r.geometry[0], 286);
      EXPECT_FLOAT_EQ(r.geometry[1], 264);
      EXPECT_EQ(r.color, Packed(352));
      EXPECT_EQ(recorder_.TextRuns()[r.aux].size, 11);
    }
  EXPECT_TRUE(description);
  EXPECT_EQ(DrawnText(L"Ready"), nullptr) << "the compact lines belong to the splash form";
  ASSERT_FALSE(recorder_.Records().empty());
  EXPECT_EQ(recorder_.Records().front().color, Packed(1024)) << "the scrim first";
  // The dialog's own card is drawn as a PopupFrame. The Card elements counted further down are the
  // faces of the links, which is why two are expected for two links.
  int frames = 0;
  for (const auto& call : chrome.calls)
    if (call.kind == ChromeElement::PopupFrame) ++frames;
  EXPECT_EQ(frames, 1);
  std::vector<testing::RecordingChromePainter::Call> faces, crosses;
  for (const auto& call : chrome.calls) {
    if (call.kind == ChromeElement::Card) faces.push_back(call);
    if (call.kind == ChromeElement::CloseGlyph) crosses.push_back(call);
  }
  ASSERT_EQ(crosses.size(), 1u);
  EXPECT_EQ(crosses[0].args.State, kChromeFocused) << "the dialog has the focus";
  ASSERT_EQ(faces.size(), 2u);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    testing::ExpectRect(faces[i].args.Bounds, about_->linkRects[i]);
    EXPECT_EQ(faces[i].args.State, 0);
    // At rest a link has fill 256 and stroke 208. Hovered, its fill becomes 208 and its label goes
    // from 272 to 288.
    EXPECT_EQ(Packed(faces[i].args.Fill), Packed(256));
    EXPECT_EQ(Packed(faces[i].args.Stroke), Packed(208));
    EXPECT_EQ(faces[i].args.StrokeWidth, 1);
    EXPECT_EQ(faces[i].args.Radius, 6);
  }
  const Rect second = about_->linkRects[1];
  ExpectLines(recorder_, {{L"Notes", second, 272, 13, true, kTextAlignCentre}});
  EXPECT_EQ(recorder_.TextRuns()[DrawnText(L"Notes")->aux].flags & kTextRunEllipsis, 0) << "a link is not trimmed";
  EXPECT_EQ(static_cast<std::int32_t>((recorder_.TextRuns()[DrawnText(L"Notes")->aux].flags >> 3) & 3),
            kTextAlignCentre);
  // A hovered link turns to the accent with the text on it.
  about_->ClearDirtyFlags(kDirtyAll);
  // The flags are cleared before each move, so what is read afterwards comes from that move alone.
  // Hovering changes colours and not sizes, so it asks for a repaint and no layout.
  about_->OnPointerMove(At(second.x + 4, second.y + 4));
  EXPECT_EQ(about_->DirtyFlags(), kDirtyPaint);
  about_->ClearDirtyFlags(kDirtyAll);
  about_->OnPointerMove(At(second.x + 6, second.y + 4));
  EXPECT_EQ(about_->DirtyFlags(), 0u) << "the same link again";
  chrome.calls.clear();
  PaintRecorded(*about_);
  for (const auto& call : chrome.calls)
    if (call.kind == ChromeElement::Card && call.args.Bounds.x == second.x) {
      EXPECT_EQ(call.args.State, kChromeHot);
      EXPECT_EQ(Packed(call.args.Fill), Packed(208));
    }
  EXPECT_EQ(DrawnText(L"Notes")->color, Packed(288));
  about_->Close();

  // The compact card: four lines, no close box and no links.
  about_->OpenAsSplash();
  host_->Layout();
  chrome.calls.clear();
  PaintRecorded(*about_);
  // The lines keep the full form's text column but stack from 34 below the card's top: 214 + 34 =
  // 248, then 248 + 30 + 2 = 280, 280 + 20 + 12 = 312 and 312 + 18 + 6 = 336.
  ExpectLines(recorder_,
              {{L"Harbor", {286, 248, 372, 30}, 272, 18, true, kTextAlignCentre},
               {L"Mixing desk", {286, 280, 372, 20}, 320, 13, false, kTextAlignCentre},
               {L"Loading the library", {286, 312, 372, 18}, 352, 11, false, kTextAlignCentre},
               {L"Ready", {286, 336, 372, 22}, 208, 14, true, kTextAlignCentre}});
  for (const auto& call : chrome.calls) {
    EXPECT_NE(call.kind, ChromeElement::Card);
    EXPECT_NE(call.kind, ChromeElement::CloseGlyph);
  }
  EXPECT_EQ(DrawnText(L"A desk."), nullptr);
  about_->Close();
  recorder_.ClearForReuse();
  chrome.calls.clear();
  // The paint methods are called directly, so the records and the chrome calls were emptied by
  // hand first; leftovers from the splash would fail the checks below.
  about_->OnPaintBackground(renderer_);
  about_->OnPaint(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "closed";
  EXPECT_TRUE(chrome.calls.empty());
}

TEST_F(AboutDialogTest, KeysAndReleasesOutsideTheCardClose) {
  EXPECT_EQ(about_->HitTest({400, 300}), nullptr) << "closed";
  EXPECT_FALSE(about_->OnKeyDown(Key('A')));
  about_->Open();
  host_->Layout();
  // While open, the dialog takes hits over the whole host, not just on its card. That is how a
  // click beside the card reaches it and nothing underneath does.
  EXPECT_EQ(about_->HitTest({5, 5}), about_.get());
  // An open dialog reports even a key it has no use for as handled, while the closed one above let
  // it pass.
  EXPECT_TRUE(about_->OnKeyDown(Key('A')));
  // A press outside the card is taken but does not close yet; closing waits for the release.
  EXPECT_TRUE(about_->OnPointerDown(At(5, 5)));
  EXPECT_TRUE(about_->OnPointerUp(At(5, 5, 2)));
  EXPECT_TRUE(about_->open) << "only the primary button closes";
  host_->Click({5, 5}, 0);
  EXPECT_FALSE(about_->open);
  EXPECT_EQ(closes_, 1);
  // Being visible and being open are separate states, and hit testing needs the dialog to be open.
  about_->SetVisible(true);
  EXPECT_EQ(about_->HitTest({5, 5}), nullptr) << "closed though shown";
}

TEST_F(AboutDialogTest, ALinkDroppedSinceTheLastLayoutOpensNothing) {
  about_->SetInfo(L"Harbor", L"", L"", {{L"Website", L"https://example.org"}, {L"Notes", L"/n"}}, L"");
  about_->Open();
  host_->Layout();
  const Rect stale = about_->linkRects[1];
  // The list is shortened behind the dialog's back, so until the next layout there are two
  // rectangles for one link. A click in the second one carries index 1, which has to be checked
  // against the list before it is used.
  about_->links.pop_back();
  host_->Click({stale.x + 4, stale.y + 4}, 0);
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(about_->open);
  // Each arrangement lays the row out afresh; the compact form has none.
  host_->Resize(800, 500);
  host_->Layout();
  // One rectangle, not three: the layout replaces the old row and does not add to it.
  EXPECT_EQ(about_->linkRects.size(), 1u);
  about_->Close();
  about_->OpenAsSplash();
  host_->Layout();
  EXPECT_TRUE(about_->linkRects.empty());
}

// ---- Agent instructions ----

class AgentDialogTest : public testing::DialogTest {
 protected:
  // The clipboard is shared by the tests, so it is emptied before and after each one. Checks that
  // expect it to hold nothing depend on this.
  void SetUp() override {
    DialogTest::SetUp();
    testing::EmptyTestClipboard();
    Host(1000, 700);
    agent_ = AddDialog<AgentInstructionsDialog>();
    agent_->onClose = [this] { ++closes_; };
    FocusOpener();
  }
  void TearDown() override {
    testing::EmptyTestClipboard();
    DialogTest::TearDown();
  }
  // Opens with a fixed text so that copies can be compared exactly. Calling it while the dialog is
  // open shows the text again without a close in between.
  void OpenAgent() {
    agent_->OpenWith(kAgentText);
    host_->Layout();
  }
  // Tells which of the two status lines is on screen by painting the dialog and searching the
  // drawn texts, so it replaces what the recorder held. An empty result means that neither line
  // was drawn.
  std::wstring Status() {
    PaintRecorded(*agent_);
    const std::vector<std::wstring> texts = DrawnTexts();
    for (const wchar_t* status : {L"Copied to the clipboard.", L"Click the text to select all and copy."})
      if (std::find(texts.begin(), texts.end(), status) != texts.end()) return status;
    return L"";
  }

  // The line breaks, including the one at the end, belong to what a copy has to give back
  // unchanged.
  static constexpr const wchar_t* kAgentText = L"# Agent skill: Harbor (harbor)\n\nUse the bridge.\n";
  std::shared_ptr<AgentInstructionsDialog> agent_;
  int closes_ = 0;
};

TEST_F(AgentDialogTest, PartsInTabOrderAndTheWholeTextSelected) {
  std::vector<std::wstring> ids;
  // The order of the children is the order in which Tab visits them, as the presses at the end of
  // this test confirm.
  for (const auto& child : agent_->Children()) ids.push_back(child->Name());
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"AgentInstructionsText", L"AgentInstructionsCopy",
                                            L"AgentInstructionsClose"}));
  EXPECT_EQ(agent_->TextView()->AccessibleName(), L"Agent instructions");
  EXPECT_TRUE(agent_->TextView()->WordWrap());
  // Monospace, and eighteen rows instead of a text area's six.
  EXPECT_EQ(agent_->TextView()->FontSize(), 12);
  EXPECT_EQ(agent_->TextView()->EffectiveFontId(), 1);
  // With no limit on the space, the text asks for eighteen lines plus 14 fixed units, whatever
  // text it holds; none has been set yet.
  EXPECT_FLOAT_EQ(agent_->TextView()->Measure({0, 1e9f, 0, 1e9f}).height,
                  agent_->TextView()->LineHeight() * 18 + 12 + 2);
  EXPECT_EQ(agent_->CopyButton()->Label, L"Copy");
  EXPECT_TRUE(agent_->CopyButton()->Primary);
  EXPECT_EQ(agent_->CloseButton()->Label, L"Close");
  EXPECT_FALSE(agent_->CloseButton()->Primary);
  OpenAgent();
  EXPECT_EQ(agent_->AccessibleName(), L"Configure MCP and Agents");
  EXPECT_EQ(host_->FocusedElement(), agent_->TextView().get());
  // An anchor at 0 and a caret at the end of the text make up a selection of the whole text.
  EXPECT_EQ(agent_->TextView()->Anchor(), 0u);
  EXPECT_EQ(agent_->TextView()->Caret(), agent_->instructions.size());
  EXPECT_TRUE(agent_->TextView()->IsReadOnly());
  EXPECT_EQ(Status(), L"Click the text to select all and copy.");
  EXPECT_TRUE(Press(9));
  EXPECT_EQ(host_->FocusedElement(), agent_->CopyButton().get());
  EXPECT_TRUE(Press(9));
  EXPECT_EQ(host_->FocusedElement(), agent_->CloseButton().get());
}

// The text's scroll bars scroll with the text's own keys: Tab goes from a
// text that scrolls straight on to the Copy button, and Shift+Tab back.
TEST_F(AgentDialogTest, TheTextsScrollBarIsNoTabStop) {
  // Two hundred lines overflow the text's box. The ASSERT on the scroll bar keeps the test from
  // passing with a bar that has nothing to scroll.
  std::wstring lines;
  for (int i = 0; i < 200; ++i) lines += L"line " + std::to_wstring(i) + L" of the instructions\n";
  agent_->OpenWith(lines);
  host_->Layout();
  ASSERT_TRUE(agent_->TextView()->VerticalBar()->IsScrollable());
  ASSERT_EQ(host_->FocusedElement(), agent_->TextView().get());
  EXPECT_TRUE(Press(9));
  EXPECT_EQ(host_->FocusedElement(), agent_->CopyButton().get());
  EXPECT_TRUE(Press(9, kModShift));
  EXPECT_EQ(host_->FocusedElement(), agent_->TextView().get());
}

TEST_F(AgentDialogTest, CopyPutsTheTextOnTheClipboardAndSaysSo) {
  OpenAgent();
  agent_->CopyButton()->Activate();
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(kAgentText));
  EXPECT_TRUE(agent_->copied);
  EXPECT_EQ(Status(), L"Copied to the clipboard.");
  // The announcement has no full stop, unlike the painted status line, so the two are separate
  // strings.
  EXPECT_EQ(host_->Announcements(), std::vector<std::wstring>{L"Copied to the clipboard"});
  // Reopened while its text has focus, the whole text is selected again.
  agent_->TextView()->Select(3, 3);
  // The dialog is still open here, so this is a second opening without a close and onClose does
  // not run.
  OpenAgent();
  EXPECT_EQ(agent_->TextView()->Anchor(), 0u);
  EXPECT_EQ(agent_->TextView()->Caret(), agent_->instructions.size());
  // Reopening resets the status.
  agent_->Close();
  OpenAgent();
  EXPECT_EQ(Status(), L"Click the text to select all and copy.");
  agent_->CloseButton()->Activate();
  EXPECT_FALSE(agent_->open);
  // The two closes are the call to Close and the Close button; reopening the open dialog added
  // none.
  EXPECT_EQ(closes_, 2);
}

TEST_F(AgentDialogTest, ClickAndKeysCopyTheWholeText) {
  OpenAgent();
  const Rect text = agent_->TextView()->Bounds();
  const Point inside{text.x + 40, text.y + 10};
  agent_->TextView()->Select(3, 3);
  // A right press is not the text's (its context menu is the text area's).
  EXPECT_FALSE(agent_->TextView()->OnPointerDown(At(inside.x, inside.y, 2)));
  // The caret still at 3 shows that the right press neither moved it nor selected anything.
  EXPECT_EQ(agent_->TextView()->Caret(), 3u);
  EXPECT_FALSE(agent_->copied);
  host_->Click(inside, 0);
  EXPECT_TRUE(agent_->copied);
  EXPECT_EQ(agent_->TextView()->Anchor(), 0u);
  EXPECT_EQ(agent_->TextView()->Caret(), agent_->instructions.size());
  // A second press copies again and takes the focus back itself.
  testing::EmptyTestClipboard();
  host_->Focus(agent_->CloseButton().get());
  // Just the press is sent, without a release, so the copy and the return of the focus both happen
  // on the way down.
  EXPECT_TRUE(agent_->TextView()->OnPointerDown(At(inside.x, inside.y)));
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(kAgentText));
  EXPECT_EQ(host_->FocusedElement(), agent_->TextView().get());

  // The text, focused and all selected, copies all of it itself.
  testing::EmptyTestClipboard();
  agent_->TextView()->Select(3, 3);
  host_->Focus(agent_->CloseButton().get());
  // The focus leaves and comes back after the selection was collapsed to 3. The copy that follows
  // still has to yield the whole text and not an empty selection.
  host_->Focus(agent_->TextView().get());
  EXPECT_TRUE(Press('C', 1));
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(kAgentText));

  // Elsewhere in the dialog Ctrl+C is the dialog's copy; Ctrl+Shift+C is not.
  testing::EmptyTestClipboard();
  // The earlier clicks left this flag set, so it is cleared by hand to make the next checks mean
  // something.
  agent_->copied = false;
  host_->Focus(agent_->CloseButton().get());
  // Modifier 1 is Ctrl and 3 is Ctrl with Shift. The dialog reports the second as handled although
  // it copies nothing, so the key goes no further.
  EXPECT_TRUE(Press('C', 3));
  EXPECT_FALSE(agent_->copied);
  EXPECT_EQ(platform::GetClipboardText(), std::nullopt);
  EXPECT_TRUE(Press('C', 1));
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(kAgentText));
  EXPECT_TRUE(agent_->copied);
}

TEST_F(AgentDialogTest, CardPartsSitInTheirPlaces) {
  OpenAgent();  // the card: 60, 30, 880 x 640
  // The card leaves 60 at each side and 30 above and below: 1000 - 120 = 880 and 700 - 60 = 640.
  testing::ExpectRect(agent_->cardRect, Rect{60, 30, 880, 640});
  testing::ExpectRect(agent_->introRect, Rect{80, 80, 840, 68});
  testing::ExpectRect(agent_->CloseButton()->Bounds(), Rect{828, 624, 92, 30});
  testing::ExpectRect(agent_->CopyButton()->Bounds(), Rect{704, 624, 112, 30});
  // The text fills what the other parts leave: it starts 4 below the intro, 80 + 68 + 4 = 152, and
  // ends 8 above the buttons, 624 - 8 = 616, which makes it 464 high.
  testing::ExpectRect(agent_->TextView()->Bounds(), Rect{80, 152, 840, 464});
  PaintRecorded(*agent_);
  EXPECT_EQ(recorder_.Records().front().color, Packed(1024)) << "the scrim first";
  ExpectLines(recorder_,
              {{L"Configure MCP and Agents", {80, 44, 840, 28}, 272, 15, true, kTextAlignCentre},
               {L"Copy and paste these instructions into your favorite Agent to connect to this application.",
                {80, 80, 840, 68}, 320, 13, false, kTextAlignCentre},
               {L"Click the text to select all and copy.", {424, 624, 268, 30}, 352, 11, false, kTextAlignCentre}});
  const render::PrimitiveRecord* status = DrawnText(L"Click the text to select all and copy.");
  // The status is aligned to its end, so it sits next to the Copy button: 424 + 268 = 692, which
  // is 12 short of 704.
  EXPECT_EQ(static_cast<std::int32_t>((recorder_.TextRuns()[status->aux].flags >> 3) & 3), kTextAlignEnd);
  agent_->CopyToClipboard();
  PaintRecorded(*agent_);
  ExpectLines(recorder_, {{L"Copied to the clipboard.", {424, 624, 268, 30}, 448, 11, false, kTextAlignCentre}});
  // A low window keeps the card 420 high; a tall one stops at 640.
  host_->Resize(1000, 300);
  host_->Layout();
  // By the window alone the card would be 300 - 60 = 240 high, so the minimum of 420 wins, even
  // though that is taller than the window. At 900 the sum gives 840 and the maximum of 640 wins.
  EXPECT_EQ(agent_->cardRect.height, 420);
  host_->Resize(1000, 900);
  host_->Layout();
  EXPECT_EQ(agent_->cardRect.height, 640);
  agent_->Close();
  PaintRecorded(*agent_);
  EXPECT_TRUE(recorder_.Records().empty()) << "closed";
  agent_->OnPaint(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "closed, even when asked directly";
}

TEST_F(AgentDialogTest, RetroFrameKeepsThePartsInsideItsMarginAndBelowItsCaption) {
  testing::RetroChromePainter retro;  // frame margin 4, caption 32
  OpenAgent();                        // the card: 60, 30, 880 x 640
  // The frame moves the parts in by 4 at each side: 60 + 4 + 20 = 84. The intro goes below the
  // caption, 30 + 4 + 32 + 4 = 70, and the buttons rise by 4 to 620, so the text gets 612 - 142 =
  // 470.
  testing::ExpectRect(agent_->introRect, Rect{84, 70, 832, 68});
  testing::ExpectRect(agent_->CloseButton()->Bounds(), Rect{824, 620, 92, 30});
  testing::ExpectRect(agent_->CopyButton()->Bounds(), Rect{700, 620, 112, 30});
  testing::ExpectRect(agent_->TextView()->Bounds(), Rect{84, 142, 832, 470});
  PaintRecorded(*agent_);
  const std::vector<std::wstring> texts = DrawnTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), L"Configure MCP and Agents"), 1) << "the caption shows the title";
}

// A look whose frame is deep enough to squeeze the text below its floor.
class DeepFrameRetroPainter : public testing::RetroChromePainter {
 public:
  // Against the margin of 4 in the test above, this takes 196 more at the top and at the bottom.
  // The text would be left with 470 - 392 = 78, which is under the 120 it must keep.
  ChromeInsets FrameInsets() override { return {200, 200, 200, 200}; }
};

TEST_F(AgentDialogTest, TheTextKeepsItsFloorInADeepFrame) {
  DeepFrameRetroPainter deep;
  OpenAgent();
  EXPECT_EQ(agent_->TextView()->Bounds().height, 120.0f);
}

TEST_F(AgentDialogTest, KeysAndReleasesOutsideTheCard) {
  EXPECT_FALSE(agent_->OnKeyDown(Key(9)));
  OpenAgent();
  // Tab is reported as not handled so that the host can move the focus. With Ctrl held, or for
  // other keys, the open dialog keeps the key to itself.
  EXPECT_FALSE(agent_->OnKeyDown(Key(9))) << "a plain Tab moves the focus";
  EXPECT_TRUE(agent_->OnKeyDown(Key(9, 1)));
  EXPECT_TRUE(agent_->OnKeyDown(Key('X')));
  agent_->TextView()->Select(3, 3);
  EXPECT_TRUE(agent_->OnKeyDown(Key('A')));
  EXPECT_EQ(agent_->TextView()->Anchor(), 3u) << "A alone selects nothing";
  EXPECT_TRUE(agent_->OnKeyDown(Key('A', 1)));
  EXPECT_EQ(agent_->TextView()->Anchor(), 0u);
  EXPECT_EQ(agent_->TextView()->Caret(), agent_->instructions.size());
  EXPECT_TRUE(agent_->OnKeyDown(Key('C')));
  EXPECT_FALSE(agent_->copied) << "C alone copies nothing";
  EXPECT_EQ(agent_->HitTest({5, 5}), agent_.get());
  const Rect copy = agent_->CopyButton()->Bounds();
  // On the card a child under the point is found before the dialog, so the buttons get their own
  // clicks.
  EXPECT_EQ(agent_->HitTest({copy.x + 4, copy.y + 4}), agent_->CopyButton().get());
  EXPECT_TRUE(agent_->OnPointerDown(At(5, 5)));
  EXPECT_TRUE(agent_->OnPointerUp(At(5, 5, 2)));
  EXPECT_TRUE(agent_->OnPointerUp(At(500, 100)));
  EXPECT_TRUE(agent_->open) << "on the card, or not the primary button";
  // Closing needs both conditions: the primary button and a release outside the card. The two
  // releases above each met one of them.
  EXPECT_TRUE(agent_->OnPointerUp(At(5, 5)));
  EXPECT_FALSE(agent_->open);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(agent_->HitTest({5, 5}), nullptr) << "closed";
}

TEST_F(AgentDialogTest, ARefusedClipboardChangesNothing) {
  OpenAgent();
  {
    // The block ends the hold before the clipboard is read and emptied again further down.
    testing::ClipboardHeldElsewhere held;
    agent_->CopyToClipboard();
  }
  EXPECT_FALSE(agent_->copied);
  EXPECT_TRUE(host_->Announcements().empty());
  EXPECT_EQ(Status(), L"Click the text to select all and copy.");
  // Nothing to copy: the clipboard keeps what it had.
  agent_->OpenWith(L"");
  agent_->CopyToClipboard();
  EXPECT_FALSE(agent_->copied);
  // The clipboard was emptied in SetUp, and neither the refused copy nor the copy of an empty text
  // put anything on it.
  EXPECT_EQ(platform::GetClipboardText(), std::nullopt);
}

TEST_F(AgentDialogTest, OpenBuildsTheTextAndEscapeHandsFocusBack) {
  // Open makes the instructions itself, whereas OpenWith is given them.
  agent_->Open();
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // test of how the text begins without fixing the rest of it.
  EXPECT_EQ(agent_->instructions.rfind(L"# Agent skill: ", 0), 0u);
  EXPECT_EQ(agent_->TextView()->CommittedText(), agent_->instructions);
  EXPECT_TRUE(Press(27));
  EXPECT_FALSE(agent_->open);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
}

}  // namespace
}  // namespace vx::ui
