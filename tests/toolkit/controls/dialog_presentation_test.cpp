// Dialog presentation: the centred card placement, the hit test of an open
// dialog, focus hand-back through the per-thread map (nesting, a destroyed
// opener, a dialog destroyed while open), the dialog card's header and body
// top; the modal dialog's card arithmetic, painting faults and keys; the
// confirmation dialog's id tree, forms, callback order and its title shown
// once in every look.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/controls/dialog_support.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/about_dialog.h"
#include "toolkit/controls/agent_instructions_dialog.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/confirmation_dialog.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/modal_dialog.h"
#include "toolkit/controls/shortcut_capture_dialog.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/controls/tag_dialog.h"
#include "toolkit/controls/text_dialogs.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/motion.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using testing::DialogTest;

// A plain dialog: opens and closes through the shared sequence.
class PlainDialog : public Element {
 public:
  // Opens no window and lays out nothing of its own: the stock settings make this element a closed
  // dialog, and the one focusable child gives Open a place inside it to put the focus.
  PlainDialog() {
    ApplyStockDialogSettings(*this, L"Plain", DialogOverlay::Yes, DialogFocusable::Yes, DialogClipsOff::No);
    field = std::make_shared<testing::DialogStage>();
    field->SetFocusable(true);
    AddChild(field);
  }
  // The focus map is keyed by the dialog's address, so a dialog that dies while open has to take
  // its record out here. Otherwise the map would go on holding a key to a destroyed element.
  ~PlainDialog() override { ForgetDialogFocus(*this); }
  // ShowDialog runs first because it notes which element holds the focus at that moment. Focusing
  // the field before it would make the dialog look like its own opener, and Close would then have
  // nobody to hand the focus back to.
  void Open() {
    ShowDialog(*this, open);
    field->Focus();
  }
  // HideDialog answers true for a dialog that was open, so closes counts real closings: a second
  // Close in a row leaves the count at 1.
  void Close() {
    if (HideDialog(*this, open)) ++closes;
  }
  bool open = false;
  int closes = 0;
  std::shared_ptr<Element> field;
};

class DialogPresentationTest : public DialogTest {};

// One row of the placement table: the area offered, the largest card allowed, the margin kept on
// each side, and the size that must come out. The id is printed with a failure.
struct PlacementCase {
  const char* id;
  Rect area;
  Size maximum;
  float margin;
  Size expected;
};

// Each side is the area less two margins, held to the maximum and never below 0. In 300 x 200 with
// a margin of 24 that is 300 - 48 = 252 by 200 - 48 = 152; in 40 x 30 both differences are
// negative and become 0; a margin of -5 takes nothing off, which leaves the full 100 x 80.
TEST_F(DialogPresentationTest, PlacementSizesAndCentresTheCard) {
  const PlacementCase cases[] = {
      {"margin 24 in 300 x 200", {0, 0, 300, 200}, {440, 1000}, 24, {252, 152}},
      {"the maximum limits", {0, 0, 1000, 800}, {440, 300}, 24, {440, 300}},
      {"a tiny area gives width 0", {0, 0, 40, 30}, {440, 1000}, 24, {0, 0}},
      {"a negative margin counts as 0", {0, 0, 100, 80}, {440, 1000}, -5, {100, 80}},
      {"a maximum of 0 or less gives 0", {0, 0, 300, 200}, {-1, 0}, 24, {0, 0}},
  };
  for (const PlacementCase& c : cases) {
    Element card;
    // Starts at -1, a size no row expects, so an output that was left unwritten cannot pass for a
    // result of 0.
    Size out{-1, -1};
    const Size got = MakeDialogPlacement(card, out, c.area, c.maximum, c.margin);
    EXPECT_EQ(got.width, c.expected.width) << c.id;
    EXPECT_EQ(got.height, c.expected.height) << c.id;
    EXPECT_EQ(out.width, got.width) << c.id;
    const ElementPlacement& p = card.Placement();
    EXPECT_EQ(p.width, c.expected.width) << c.id;
    EXPECT_EQ(p.height, c.expected.height) << c.id;
    // Resolving the placement shows that it centres the card and does not just carry its size: 252
    // in 300 leaves 48, so x is 24, and a card of 440 in 1000 starts at 280. A card of size 0
    // lands on the middle of the area.
    const Rect placed = p.Resolve(c.area, {0, 0});
    EXPECT_EQ(placed.x, (c.area.width - c.expected.width) / 2) << c.id;
    EXPECT_EQ(placed.y, (c.area.height - c.expected.height) / 2) << c.id;
  }
  // The self-painted cards never get a negative width either.
  EXPECT_EQ(CenterDialogCard({0, 0, 40, 30}, 440, 100).width, 0);
}

// Every stock dialog is built closed and hidden, as a focus scope over a
// transparent inline background, with its own name, overlay and focus flags.
TEST_F(DialogPresentationTest, StockDialogsConstructClosedWithTheirNamesAndFlags) {
  // The expected name and flags of one dialog. The table owns the dialogs through shared pointers,
  // so they live until the test ends.
  struct Case {
    std::shared_ptr<Element> dialog;
    const wchar_t* name;
    bool overlay;
    bool focusable;
  };
  const Case cases[] = {
      {std::make_shared<AboutDialog>(), L"AboutDialog", true, true},
      {std::make_shared<AgentInstructionsDialog>(), L"AgentInstructionsDialog", true, false},
      {std::make_shared<ConfirmationDialog>(), L"ConfirmationDialog", true, true},
      {std::make_shared<PromptDialog>(), L"PromptDialog", false, false},
      {std::make_shared<TextAreaDialog>(), L"TextAreaDialog", true, false},
      {std::make_shared<ModalDialog>(), L"", true, true},
      {std::make_shared<TagDialog>(), L"", false, false},
      {std::make_shared<ShortcutsDialog>(), L"ShortcutsDialog", true, true},
      {std::make_shared<ShortcutCaptureDialog>(), L"ShortcutCaptureDialog", true, true},
  };
  for (const Case& c : cases) {
    // The name goes through PrintToString because a narrow stream does not print wide text. Two of
    // the dialogs have an empty name, so their traces show an empty string.
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.name)));
    EXPECT_EQ(c.dialog->Name(), c.name);
    EXPECT_EQ(c.dialog->IsOverlay(), c.overlay);
    EXPECT_EQ(c.dialog->IsFocusable(), c.focusable);
    EXPECT_TRUE(c.dialog->IsFocusScope());
    EXPECT_FALSE(c.dialog->IsVisible());
    EXPECT_EQ(c.dialog->ResolvedBackground().a, 0.0f);
    // A closed dialog must refuse even Escape, or a hidden dialog would swallow a key meant for
    // something else.
    EXPECT_FALSE(c.dialog->OnKeyDown(testing::Key(kKeyEscape)));
    // It asks for the whole space offered, 800 x 600 when unbounded.
    const Size bounded = c.dialog->OnMeasure({0, 300, 0, 200});
    EXPECT_EQ(bounded.width, 300);
    EXPECT_EQ(bounded.height, 200);
    // The limits are given as least width, greatest width, least height, greatest height, and 1e9
    // stands for no limit. The dialog cannot ask for all of an endless space, so it falls back to
    // a fixed size.
    const Size unbounded = c.dialog->OnMeasure({0, 1e9f, 0, 1e9f});
    EXPECT_EQ(unbounded.width, 800);
    EXPECT_EQ(unbounded.height, 600);
  }
}

// Pins the values an owner relies on without setting them: a closable modal dialog with a label, a
// hint and no progress, and a card whose radius and surface come from the theme. The background is
// compared by its red, green and blue parts, not its alpha.
TEST_F(DialogPresentationTest, ANewModalDialogAndCardTakeTheirDefaults) {
  ModalDialog modal;
  EXPECT_FALSE(modal.open);
  EXPECT_TRUE(modal.closable);
  EXPECT_EQ(modal.closeLabel, L"Close");
  EXPECT_EQ(modal.hint, L"You don't have to wait - scanning continues in the background.");
  EXPECT_TRUE(modal.status.empty());
  EXPECT_EQ(modal.progress, 0.0f);
  EXPECT_FALSE(modal.busy);
  EXPECT_EQ(modal.Children().size(), 0u);

  DialogCard card;
  EXPECT_EQ(card.Name(), L"AnchorPanel");
  EXPECT_EQ(card.Style().elevation, 4);
  EXPECT_EQ(card.ResolvedCornerRadius(), ThemeMetricNumber(theme_number::kRadiusLarge));
  EXPECT_TRUE(card.IsLayoutBoundary());
  const Color background = card.ResolvedBackground(), surface = ThemeColorNumber(16);
  EXPECT_EQ(background.r, surface.r);
  EXPECT_EQ(background.g, surface.g);
  EXPECT_EQ(background.b, surface.b);
}

// The stock settings turn clipping off only when asked, whatever the
// element had before.
TEST_F(DialogPresentationTest, StockSettingsTurnClippingOffOnlyWhenAsked) {
  for (const DialogClipsOff off : {DialogClipsOff::Yes, DialogClipsOff::No}) {
    Element dialog;
    // Switched on beforehand, so that the pass which asks for clipping off has something to turn
    // off.
    dialog.SetClipsChildren(true);
    ApplyStockDialogSettings(dialog, L"", DialogOverlay::Yes, DialogFocusable::Yes, off);
    EXPECT_EQ(dialog.ClipsChildren(), off == DialogClipsOff::No);
  }
}

// A confirmation card placed at most half a unit narrower than its preferred
// width keeps the measure taken at the preferred width; more than half a
// unit narrower, it is measured again at the width it got. The actions' row,
// wider than the card with a long label, shows the width it was measured at.
TEST_F(DialogPresentationTest, AConfirmationCardIsMeasuredAgainOnlyPastHalfAUnit) {
  // The preferred width is the room held between 240 and 440. A room of 239.75 is 0.25 short of
  // 240, so the measure at 240 stands; a room of 239 is a whole unit short, so the card is
  // measured again at 239; 300 fits as it is and 500 stops at 440.
  ConfirmationDialog dialog;
  dialog.Open(L"Title", L"Message", std::wstring(60, L'W'), L"Cancel");
  const std::shared_ptr<Element> actions = dialog.FindByName(L"ConfirmationActions");
  ASSERT_NE(actions, nullptr);
  // What the card takes from its width before the row gets any: 20 of padding on each side and the
  // border twice. With a border of 1 that is 42, so a card measured at 240 leaves the row 198.
  const float frame = 40 + 2 * ThemeMetricNumber(theme_number::kBorderWidth);
  struct Case {
    float card_room;  // the dialog's width less its two margins of 24
    float measured_at;
  };
  for (const Case c : {Case{239.75f, 240}, Case{239, 239}, Case{300, 300}, Case{500, 440}}) {
    dialog.Arrange({0, 0, 48 + c.card_room, 400});
    EXPECT_FLOAT_EQ(actions->Measure({0, 1e9f, 0, 1e9f}).width, c.measured_at - frame) << c.card_room;
  }
}

// The open flag is handed in apart from visibility, and both must hold before any point is taken.
// Of the three points one lies on the field, one in the dialog but off the field, and one beyond
// its right edge at 400.
TEST_F(DialogPresentationTest, AnOpenDialogTakesEveryPointInItsBounds) {
  auto dialog = std::make_shared<PlainDialog>();
  dialog->SetVisible(true);
  dialog->Arrange({0, 0, 400, 300});
  // Placed after the dialog was arranged, so that this rectangle is the last one the field is
  // given before the hit tests.
  dialog->field->Arrange({100, 100, 50, 20});
  const Point on_field{110, 110}, inside{300, 250}, outside{450, 100};
  EXPECT_EQ(HitTestDialogChildren(*dialog, false, inside), nullptr) << "closed";
  EXPECT_EQ(HitTestDialogChildren(*dialog, true, on_field), dialog->field.get());
  EXPECT_EQ(HitTestDialogChildren(*dialog, true, inside), dialog.get());
  EXPECT_EQ(HitTestDialogChildren(*dialog, true, outside), nullptr);
  // Even an element that refuses the pointer stops the point while it is an open dialog; otherwise
  // a click beside the children would reach what lies behind it.
  dialog->SetAcceptsPointer(false);
  EXPECT_EQ(HitTestDialogChildren(*dialog, true, inside), dialog.get()) << "a point off the children stops there";
  dialog->SetVisible(false);
  EXPECT_EQ(HitTestDialogChildren(*dialog, true, inside), nullptr) << "hidden";
}

// A close callback may empty the member it is stored in; what it captured
// stays alive until it returns.
TEST_F(DialogPresentationTest, ACallbackThatClearsItsOwnSlotRunsToTheEnd) {
  // Static, so that the callback's body reads nothing from its own closure.
  static std::function<void()> slot;
  static std::weak_ptr<int> watched;
  static bool alive_at_end = false;
  auto token = std::make_shared<int>(1);
  watched = token;
  // The closure holds a strong reference to the token while the test watches it through a weak
  // one. Emptying the slot destroys the stored closure, so the token outlives that line only if
  // the caller runs a copy or a moved-out function.
  slot = [token] {
    slot = nullptr;
    alive_at_end = !watched.expired();
  };
  // Leaves the closure as the token's only owner. With this reference still held, the token would
  // be alive at the end whatever RunDialogCallback did, and the test would prove nothing.
  token.reset();
  RunDialogCallback(slot);
  EXPECT_TRUE(alive_at_end);
  EXPECT_FALSE(slot);
  // The other half of the rule: once the call has returned, nothing may keep the captured values
  // alive any longer.
  EXPECT_TRUE(watched.expired());
}

// Follows one dialog through open, reopen and close. The record made by the first opening is the
// one that counts: the focus moves to another element before the second Open, yet Close returns it
// to the first opener. The second Close changes nothing, and the map entry is gone.
TEST_F(DialogPresentationTest, FocusGoesBackToTheOpener) {
  Host(400, 300);
  auto dialog = AddDialog<PlainDialog>();
  auto other = std::make_shared<TextBox>();
  stage_->AddChild(other);
  FocusOpener();
  dialog->Open();
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_EQ(host_->FocusedElement(), dialog->field.get());
  // Reopening from another element records nothing new, but lays the
  // refreshed dialog out again.
  host_->Focus(other.get());
  // Cleared so that the flags checked after the second Open are those it set itself, not leftovers
  // of the first.
  dialog->ClearDirtyFlags(kDirtyAll);
  dialog->Open();
  EXPECT_EQ(dialog->DirtyFlags() & kDirtyAll, kDirtyAll);
  dialog->Close();
  EXPECT_FALSE(dialog->IsVisible());
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
  dialog->Close();
  EXPECT_EQ(dialog->closes, 1);
  EXPECT_EQ(DialogFocusMap().count(dialog.get()), 0u);
  // An open dialog its owner already hid still asks for a new layout as it
  // closes.
  dialog->Open();
  // Hiding the dialog behind the back of the open flag leaves HideDialog with no change of
  // visibility to make. Close must still mark everything dirty, as nothing else in this path would
  // ask for a layout.
  dialog->SetVisible(false);
  dialog->ClearDirtyFlags(kDirtyAll);
  dialog->Close();
  EXPECT_EQ(dialog->DirtyFlags() & kDirtyAll, kDirtyAll);
}

// The focus already sits on the dialog's own field when it opens. Recording that field as the
// opener would hand the focus back to an element of the dialog just hidden, so no entry may appear
// in the map.
TEST_F(DialogPresentationTest, OpeningFromItsOwnFieldRecordsNothing) {
  Host(400, 300);
  auto dialog = AddDialog<PlainDialog>();
  dialog->Open();
  dialog->Close();
  // The dialog is shown by hand while its open flag stays false, which lets its field hold the
  // focus before Open is called.
  dialog->SetVisible(true);
  host_->Focus(dialog->field.get());
  dialog->Open();
  EXPECT_EQ(DialogFocusMap().count(dialog.get()), 0u);
  dialog->Close();
}

// Each dialog has its own entry in the map. The inner one records the outer dialog's field as its
// opener, the outer one records the text box, so closing them from the inside out walks the focus
// back one step at a time.
TEST_F(DialogPresentationTest, NestedDialogsHandFocusBackInTurn) {
  Host(400, 300);
  auto outer = AddDialog<PlainDialog>();
  auto inner = AddDialog<PlainDialog>();
  FocusOpener();
  outer->Open();
  inner->Open();
  EXPECT_EQ(host_->FocusedElement(), inner->field.get());
  inner->Close();
  EXPECT_EQ(host_->FocusedElement(), outer->field.get());
  outer->Close();
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
}

// Covers two ways to lose an opener: it is destroyed, or it lives on in another host's tree. In
// both cases Close must still finish, count once and remove the record, without focusing anything
// on the opener's behalf.
TEST_F(DialogPresentationTest, AGoneOpenerIsNotFocused) {
  Host(400, 300);
  auto dialog = AddDialog<PlainDialog>();
  FocusOpener();
  dialog->Open();
  stage_->RemoveChild(opener_.get());
  // Taking the opener out of the stage drops the tree's reference and this drops the fixture's, so
  // the record must not depend on the element still being there.
  opener_.reset();
  Element* before = host_->FocusedElement();
  dialog->Close();
  EXPECT_EQ(dialog->closes, 1);
  EXPECT_EQ(host_->FocusedElement(), before);
  EXPECT_EQ(DialogFocusMap().count(dialog.get()), 0u);

  // An opener moved into another window's tree keeps its state there.
  auto moved = std::make_shared<TextBox>();
  stage_->AddChild(moved);
  host_->Focus(moved.get());
  dialog->Open();
  stage_->RemoveChild(moved.get());
  // A second host with its own root and its own focus. The opener is alive and reachable through
  // its pointer here, so being alive is not enough: handing the focus back would change the focus
  // of a window that the dialog is not in.
  HeadlessHost elsewhere;
  elsewhere.Initialize(200, 100, 96, nullptr);
  auto other_root = std::make_shared<testing::DialogStage>();
  other_root->AddChild(moved);
  elsewhere.SetRoot(other_root);
  dialog->Close();
  EXPECT_EQ(elsewhere.FocusedElement(), nullptr);
  EXPECT_EQ(DialogFocusMap().count(dialog.get()), 0u);
}

// The dialog dies without Close being called, so its destructor is all that can clear the map
// entry.
TEST_F(DialogPresentationTest, ADialogDestroyedWhileOpenLeavesNoRecord) {
  Host(400, 300);
  const Element* address = nullptr;
  {
    auto dialog = AddDialog<PlainDialog>();
    // Kept as a map key for after the dialog is gone; it is compared and never followed.
    address = dialog.get();
    FocusOpener();
    dialog->Open();
    EXPECT_EQ(DialogFocusMap().count(address), 1u);
    // Drops the tree's reference. The local one goes at the closing brace, and the destructor runs
    // there.
    stage_->RemoveChild(dialog.get());
  }
  EXPECT_EQ(DialogFocusMap().count(address), 0u);
  // A new dialog opened from inside the tree hands nothing stale back.
  auto next = AddDialog<PlainDialog>();
  // An address can be handed out again by the allocator, so a stale entry might be found under the
  // key of a later dialog. Close on this one, which was never opened, must leave the map without
  // an entry for it.
  next->Close();
  EXPECT_EQ(DialogFocusMap().count(next.get()), 0u);
}

// The body starts at BodyTop plus its own gap, here 35 + 6 = 41, and 35 is the header's top of 12,
// its height of 19 and 4 more. Under a retro look the frame's caption shows the title, so the
// header label is hidden and the body top is worked out from the frame margin and caption height
// instead.
TEST_F(DialogPresentationTest, CardHeaderFollowsTheLook) {
  DialogCard card;
  auto header = std::make_shared<Label>(L"Title");
  auto body = std::make_shared<Label>(L"Body");
  card.AddChild(header);
  card.AddChild(body);
  card.SetHeader(header, 20);
  card.SetBody(body, 6);
  EXPECT_EQ(DialogCard::BodyTop(), 35);
  EXPECT_TRUE(header->IsVisible());
  EXPECT_EQ(header->Placement().offset_left, 20);
  EXPECT_EQ(header->Placement().offset_top, 12);
  EXPECT_EQ(header->Placement().height, 19);
  EXPECT_EQ(body->Placement().offset_top, 41);
  {
    // The painter is the current look for as long as this object lives, so the braces set the span
    // of the retro look. The card takes a change of look over in RefreshStyle, which is why it is
    // called both inside the braces and after them.
    testing::RetroChromePainter retro;
    card.RefreshStyle();
    EXPECT_FALSE(header->IsVisible());
    EXPECT_EQ(DialogCard::BodyTop(), ChromeDialogMargin() + ChromeDialogCaptionHeight() + 4);
    EXPECT_GT(DialogCard::BodyTop(), 35);
  }
  card.RefreshStyle();
  EXPECT_TRUE(header->IsVisible());
  // The header runs along the top edge only.
  const Rect top = header->Placement().Resolve({0, 0, 400, 300}, {0, 0});
  // The placement is stretched across the card with 20 off each side, so 400 gives a width of 360,
  // while the height stays 19 however tall the card is.
  EXPECT_EQ(top.y, 12);
  EXPECT_EQ(top.height, 19);
  EXPECT_EQ(top.width, 360);
  // Insets and the body's gap are in units.
  const float saved_scale = UiScale();
  // The scale is shared by the whole process, so it is put back below; a scale left at 2 would
  // change the numbers of the tests that run afterwards. At 2 the inset of 20 becomes 40 and the
  // gap of 6 becomes 12.
  SetUiScale(2);
  card.RefreshStyle();
  EXPECT_EQ(header->Placement().offset_left, 40);
  EXPECT_EQ(body->Placement().offset_top, DialogHeaderHeight() + 12);
  SetUiScale(saved_scale);
  card.ClearDirtyFlags(kDirtyAll);
  card.SetTitle(L"Rename");
  EXPECT_EQ(card.AccessibleName(), L"Rename");
  EXPECT_TRUE(card.DirtyFlags() & kDirtyPaint);
  // Setting the same title again must not mark the card dirty, or an owner that refreshes the
  // title regularly would cause a repaint each time.
  card.ClearDirtyFlags(kDirtyAll);
  card.SetTitle(L"Rename");
  EXPECT_EQ(card.DirtyFlags(), 0u) << "the same title";
  // A header attached without an inset keeps the placement its owner gave.
  auto attached = std::make_shared<Label>(L"Own");
  card.AddChild(attached);
  card.AttachHeader(attached);
  EXPECT_EQ(attached->Placement().offset_top, 0);
  EXPECT_EQ(attached->Placement().height, ElementPlacement().height);
}

// The card paints the look's panel behind itself; under a retro look the
// dialog frame replaces that panel.
TEST_F(DialogPresentationTest, CardBackgroundIsThePanelOrTheRetroFrame) {
  // The same card is painted under two looks in turn, with RefreshStyle after each change of
  // painter. The counter also checks that a panel is as wide as the card, so a panel drawn for
  // some other box would fail too.
  DialogCard card;
  card.Arrange({10, 20, 300, 200});
  const auto panels = [&](const testing::RecordingChromePainter& painter) {
    int n = 0;
    for (const auto& call : painter.calls) {
      if (call.kind == ChromeElement::Panel) {
        ++n;
        EXPECT_EQ(call.args.Bounds.width, 300);
      }
    }
    return n;
  };
  {
    testing::RecordingChromePainter plain;
    card.RefreshStyle();
    card.OnPaintBackground(renderer_);
    EXPECT_EQ(panels(plain), 1);
  }
  {
    testing::RetroChromePainter retro;
    card.RefreshStyle();
    card.OnPaintBackground(renderer_);
    EXPECT_EQ(panels(retro), 0);
  }
}

// ---- The modal dialog ----

class ModalDialogTest : public DialogTest {
 protected:
  // Arranged from the origin, so the rectangles the dialog works out are also the points the
  // pointer tests send it.
  void Arranged(float width, float height) {
    modal_.Arrange({0, 0, width, height});
  }
  std::vector<float> FillWidths() const {
    std::vector<float> widths;
    for (const auto& call : chrome_.calls)
      if (call.kind == ChromeElement::ProgressFill) widths.push_back(call.args.Bounds.width);
    return widths;
  }
  // The chrome requests of one kind, in order.
  std::vector<testing::RecordingChromePainter::Call> Calls(ChromeElement kind) const {
    // Hands back copies, so a result stays usable after Painted has cleared the painter's log.
    std::vector<testing::RecordingChromePainter::Call> out;
    for (const auto& call : chrome_.calls)
      if (call.kind == kind) out.push_back(call);
    return out;
  }
  // Both logs are emptied first, so what the checks then find belongs to this one paint. The scrim
  // is not part of it, as it comes from OnPaintBackground.
  void Painted() {
    chrome_.calls.clear();
    recorder_.ClearForReuse();
    modal_.OnPaint(renderer_);
  }
  // The filled rectangles of a colour, in order.
  std::vector<Rect> Fills(std::uint32_t colour) const {
    // Finds rectangles by their packed colour, so a colour must match exactly, alpha included.
    // Text runs are left out because a label may share a colour with a fill.
    std::vector<Rect> out;
    for (const auto& r : recorder_.Records())
      if (r.kind != render::PrimitiveKind::Text && r.color == colour)
        out.push_back({r.geometry[0], r.geometry[1], r.geometry[2], r.geometry[3]});
    return out;
  }
  // Compares to a thousandth, since many of the expected values, such as 184 + 3.84, have no exact
  // float form.
  static void ExpectRect(const Rect& got, const Rect& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3) << what;
  }
  static Rect RecordRect(const render::PrimitiveRecord& r) {
    return {r.geometry[0], r.geometry[1], r.geometry[2], r.geometry[3]};
  }
  // Declared before the dialog on purpose of order: members are built from the top and destroyed
  // from the bottom, so the recording painter is in place before the dialog is built and outlives
  // it.
  testing::RecordingChromePainter chrome_;
  ModalDialog modal_;
};

// One row of the card size table. The code number is the count of modules along one side, 0 for
// none, and the card is the size expected in that window.
struct ModalCardCase {
  const char* id;
  bool detail;
  int code;
  const wchar_t* message;
  Size window;
  Size card;
};

// The width is the window less 48, up to 440 for the plain card and 620 for the other two layouts.
// Nine detail lines of 18 are 162 and give a card 108 higher, 270; twenty at that rate would need
// 468 but stop at 420. A window 40 wide leaves no width, while the plain card keeps its height of
// 260 and is centred past the top edge.
TEST_F(ModalDialogTest, CardArithmetic) {
  const ModalCardCase cases[] = {
      {"detail, one line, 300 high", true, 0, L"Scanning", {800, 300}, {620, 252}},
      {"detail, nine lines of at least 18", true, 0, L"1\n2\n3\n4\n5\n6\n7\n8\n9", {800, 900}, {620, 270}},
      {"detail, twenty lines", true, 0, L"1\n2\n3\n4\n5\n6\n7\n8\n9\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n0",
       {800, 900}, {620, 420}},
      {"detail in a low window", true, 0, L"Scanning", {800, 150}, {620, 160}},
      {"plain", false, 0, L"Scanning", {800, 600}, {440, 260}},
      {"a 21-module code", false, 21, L"Scanning", {668, 900}, {620, 520}},
      {"a code in a low window", false, 2, L"Scanning", {800, 400}, {620, 368}},
      {"an area too small", false, 0, L"Scanning", {40, 30}, {0, 260}},
  };
  modal_.Open(L"Scan", L"Scanning");
  for (const ModalCardCase& c : cases) {
    modal_.detailLayout = c.detail;
    modal_.message = c.message;
    // A filled matrix of exactly code times code entries, as a count that does not match the side
    // is turned down. With code 0 the vector is empty, which also removes the code of the row
    // before.
    modal_.SetModuleMatrix(std::vector<std::uint8_t>(static_cast<std::size_t>(c.code * c.code), 1), c.code);
    Arranged(c.window.width, c.window.height);
    EXPECT_EQ(modal_.cardRect.width, c.card.width) << c.id;
    EXPECT_EQ(modal_.cardRect.height, c.card.height) << c.id;
    EXPECT_EQ(modal_.cardRect.x, (c.window.width - c.card.width) / 2) << c.id;
    EXPECT_EQ(modal_.cardRect.y, (c.window.height - c.card.height) / 2) << c.id;
  }
  // The buttons share one row 44 above the card's bottom, from the right.
  for (const bool detail : {false, true}) {
    modal_.detailLayout = detail;
    modal_.message = L"Scanning";
    modal_.SetModuleMatrix({}, 0);
    Arranged(800, 600);
    const Rect& c = modal_.cardRect;
    // For the plain card at 180, 170 of 440 x 260 the row is at 386 and the right edge at 620.
    // Close then runs from 512 to 604, the second button from 396 to 500 and the first from 292 to
    // 384: 16 from the edge, with gaps of 12. The detail layout only widens the first button, to
    // 132, and so moves its left edge.
    const float row = c.y + c.height - 44, right = c.x + c.width;
    ExpectRect(modal_.closeRect, {right - 108, row, 92, 30}, "close");
    ExpectRect(modal_.secondRect, {right - 224, row, 104, 30}, "second");
    const float first = detail ? 132 : 92;
    ExpectRect(modal_.firstRect, {right - 236 - first, row, first, 30}, "first");
  }
}

// The fill covers at least 0.02 of the track and at most all of it. The track of a 440 card is 400
// wide, so progress 0 still shows 8 units, 0.5 shows 200 and 1.7 shows 400; a value that is not a
// number falls to the least width.
TEST_F(ModalDialogTest, ProgressFillStaysInItsTrack) {
  const struct {
    float progress;
    float fraction;
  } cases[] = {{0, 0.02f}, {0.5f, 0.5f}, {1.7f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0.02f}};
  modal_.Open(L"Scan", L"Scanning");
  Arranged(800, 600);
  const float track = modal_.cardRect.width - 40;
  for (const auto& c : cases) {
    chrome_.calls.clear();
    // Written straight to the member, past the clamping in SetProgress, so the paint code has to
    // hold the range by itself.
    modal_.progress = c.progress;
    modal_.OnPaint(renderer_);
    ASSERT_EQ(FillWidths().size(), 1u);
    EXPECT_FLOAT_EQ(FillWidths()[0], c.fraction * track) << c.progress;
  }
  modal_.Close();
}

TEST_F(ModalDialogTest, StripesStandStillWithoutMotion) {
  modal_.Open(L"Scan", L"Scanning");
  Arranged(800, 600);
  // Motion goes off before the dialog turns busy, so neither SetBusy nor the paint may register it
  // for ticks. The stripes are still drawn, at a fixed phase.
  SetMotionMode(Motion::Off);
  modal_.SetBusy(true);
  EXPECT_FALSE(modal_.IsRegistered());
  recorder_.ClearForReuse();
  modal_.OnPaint(renderer_);
  EXPECT_FALSE(modal_.IsRegistered());
  const Color stripe = ThemeColorNumber(224);
  int cores = 0;
  for (const auto& r : recorder_.Records())
    if (r.color == Packed(Color{stripe.r, stripe.g, stripe.b, stripe.a * 0.68f})) {
      // Still at phase 0.12: 0.12, 0.4533 and 0.7867 of 432 from 184, past a fade of 3.84.
      const float starts[] = {235.84f, 379.84f, 523.84f};
      EXPECT_NEAR(r.geometry[0], starts[cores] + 3.84f, 1e-3) << cores;
      ++cores;
    }
  EXPECT_EQ(cores, 3);
  SetMotionMode(Motion::On);
  modal_.UpdateMotion();
  EXPECT_TRUE(modal_.IsRegistered());
  // One trip of the stripes takes 1.35 seconds, so half of that moves the phase by 0.5. The result
  // is 0.5 and not 0.62 because the fixed phase of 0.12 is used for drawing alone and is not
  // stored in animationPhase.
  EXPECT_TRUE(modal_.Tick(1.35 / 2));
  EXPECT_NEAR(modal_.animationPhase, 0.5f, 1e-5);
  modal_.Close();
  EXPECT_FALSE(modal_.IsRegistered());
  // Still busy: closed but shown by someone else, or open but hidden, it
  // does not tick.
  modal_.SetVisible(true);
  modal_.UpdateMotion();
  EXPECT_FALSE(modal_.IsRegistered());
  // The busy flag outlives a closing, so opening again is enough to start the ticks. Hiding the
  // open dialog and calling UpdateMotion then ends them.
  modal_.Open(L"Scan", L"Scanning");
  ASSERT_TRUE(modal_.IsRegistered());
  modal_.SetVisible(false);
  modal_.UpdateMotion();
  EXPECT_FALSE(modal_.IsRegistered());
  modal_.Close();
}

// A side of 2 needs four modules. A shorter vector is refused as a whole and also clears the code
// that was there, so the dialog never keeps an old code under new data.
TEST_F(ModalDialogTest, CodeIsDrawnOnlyWhenItHoldsEveryModule) {
  modal_.Open(L"Pair", L"Scan the code");
  modal_.SetModuleMatrix({1, 0, 0, 1}, 2);
  EXPECT_EQ(modal_.codeSize, 2);
  modal_.SetModuleMatrix({1, 0, 0}, 2);
  EXPECT_EQ(modal_.codeSize, 0);
  EXPECT_TRUE(modal_.codeModules.empty());
  // Members set directly with a short vector draw no modules.
  modal_.codeModules = {1, 1, 1};
  modal_.codeSize = 2;
  Arranged(800, 900);
  recorder_.ClearForReuse();
  modal_.OnPaint(renderer_);
  for (const auto& r : recorder_.Records()) EXPECT_NE(r.color, Packed(1072));
  modal_.codeModules = {1, 0, 0, 1};
  recorder_.ClearForReuse();
  modal_.OnPaint(renderer_);
  int dark = 0;
  for (const auto& r : recorder_.Records())
    if (r.color == Packed(1072)) ++dark;
  EXPECT_EQ(dark, 2);
  modal_.Close();
}

// focusedButton is 0 for Close, 1 for the first button and 2 for the second. With no action on the
// second there are two stops, so Tab goes 1, 0, 1 and Shift+Tab again 0, 1. Enter then runs the
// first action and leaves the dialog open, Escape closes it, and a closed dialog refuses the next
// Escape.
TEST_F(ModalDialogTest, TabCyclesTheAvailableButtons) {
  std::vector<std::string> log;
  modal_.onClose = [&] { log.push_back("close"); };
  modal_.SetActions(L"Retry", [&] { log.push_back("retry"); }, L"Details", nullptr);
  modal_.Open(L"Scan", L"Scanning");
  EXPECT_EQ(modal_.focusedButton, 1u);
  // The second button has no action: it cannot take focus.
  const struct {
    std::uint32_t modifiers;
    std::uint32_t focused;
  } steps[] = {{0, 0}, {0, 1}, {kModShift, 0}, {kModShift, 1}};
  for (const auto& step : steps) {
    EXPECT_TRUE(modal_.OnKeyDown(testing::Key(kKeyTab, step.modifiers)));
    EXPECT_EQ(modal_.focusedButton, step.focused);
  }
  EXPECT_TRUE(modal_.OnKeyDown(testing::Key(kKeyEnter)));
  EXPECT_TRUE(modal_.open);
  EXPECT_TRUE(modal_.OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_FALSE(modal_.open);
  EXPECT_FALSE(modal_.OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_EQ(log, (std::vector<std::string>{"retry", "close"}));
}

// Closing needs a press and a release that are both on Close. The first release is off the button
// and uses the press up; the second, outside the card, has no press before it and does not dismiss
// the dialog either.
TEST_F(ModalDialogTest, ReleaseOffThePressedCloseDoesNotClose) {
  modal_.Open(L"Scan", L"Scanning");
  Arranged(800, 600);
  const Rect close = modal_.closeRect;
  modal_.OnPointerDown(testing::At(close.x + 4, close.y + 4));
  modal_.OnPointerUp(testing::At(close.x - 40, close.y + 4));
  EXPECT_TRUE(modal_.open);
  modal_.OnPointerUp(testing::At(5, 5));  // outside the card
  EXPECT_TRUE(modal_.open);
  modal_.OnPointerDown(testing::At(close.x + 4, close.y + 4));
  modal_.OnPointerUp(testing::At(close.x + 4, close.y + 4));
  EXPECT_FALSE(modal_.open);
}

// With the card at 180, 170 the texts start 20 inside it and are 440 - 40 = 400 wide. The title is
// 16 below the top, the message 48 and the track 132. The test then walks one dialog through
// hover, press, focus, missing labels and closing, so each part starts from the state the one
// before left.
TEST_F(ModalDialogTest, PaintsItsTextsProgressAndButtonsInPlace) {
  modal_.SetActions(L"Retry", [] {}, L"Details", [] {});
  modal_.Open(L"Scan", L"Scanning");
  modal_.SetHint(L"Later");
  Arranged(800, 600);  // the card: 180, 170, 440 x 260
  Painted();
  ASSERT_EQ(Calls(ChromeElement::PopupFrame).size(), 1u);
  ExpectRect(Calls(ChromeElement::PopupFrame)[0].args.Bounds, {180, 170, 440, 260}, "card");
  const struct {
    const wchar_t* text;
    Rect rect;
    int colour;
    float size;
    bool bold;
  } texts[] = {
      {L"Scan", {200, 186, 400, 28}, 272, 15, true},
      {L"Scanning", {200, 218, 400, 72}, 320, 13, false},
      {L"Working...", {200, 316, 400, 22}, 352, 11, false},
      {L"Later", {200, 344, 400, 36}, 352, 11, false},
      {L"Close", {512, 386, 92, 30}, 272, 13, true},
      {L"Details", {396, 386, 104, 30}, 272, 13, true},
      {L"Retry", {292, 386, 92, 30}, 272, 13, true},
  };
  for (const auto& t : texts) {
    const render::PrimitiveRecord* r = DrawnText(t.text);
    ASSERT_NE(r, nullptr) << ::testing::PrintToString(std::wstring(t.text));
    ExpectRect(RecordRect(*r), t.rect, "text");
    EXPECT_EQ(r->color, Packed(t.colour));
    // For a text record aux is the index of its run, which holds the size and the flags; the
    // record itself has the box and the colour.
    const render::TextRunRecord& run = recorder_.TextRuns()[r->aux];
    EXPECT_EQ(run.size, t.size);
    EXPECT_EQ((run.flags & kTextRunBold) != 0, t.bold);
  }
  ASSERT_EQ(Calls(ChromeElement::ProgressTrack).size(), 1u);
  const auto track = Calls(ChromeElement::ProgressTrack)[0].args;
  ExpectRect(track.Bounds, {200, 302, 400, 8}, "track");
  EXPECT_EQ(Packed(track.Fill), Packed(416));
  EXPECT_EQ(track.Stroke.a, 0);
  EXPECT_EQ(track.Radius, 2);
  const auto fill = Calls(ChromeElement::ProgressFill)[0].args;
  // Progress is 0 here, so the fill has its least width, 0.02 of 400, which is 8.
  ExpectRect(fill.Bounds, {200, 302, 8, 8}, "fill");
  EXPECT_EQ(Packed(fill.Fill), Packed(208));
  // Close, then the first and second action buttons, each a raised face.
  const auto faces = Calls(ChromeElement::Card);
  ASSERT_EQ(faces.size(), 3u);
  ExpectRect(faces[0].args.Bounds, modal_.closeRect, "close face");
  ExpectRect(faces[1].args.Bounds, modal_.firstRect, "first face");
  ExpectRect(faces[2].args.Bounds, modal_.secondRect, "second face");
  for (const auto& face : faces) {
    EXPECT_EQ(face.args.State, 0);
    EXPECT_EQ(Packed(face.args.Fill), Packed(48));
    EXPECT_EQ(Packed(face.args.Stroke), Packed(144));
    EXPECT_EQ(face.args.StrokeWidth, 1);
    EXPECT_EQ(face.args.Radius, 6);
    EXPECT_EQ(face.args.Elevation, 1);
  }
  EXPECT_TRUE(Calls(ChromeElement::FocusRing).empty()) << "no keyboard focus";
  // A status of its own takes the place of the default one.
  modal_.status = L"Step 2";
  Painted();
  // Points into the recorder, so it has to be used before the next clear.
  const render::PrimitiveRecord* own = DrawnText(L"Step 2");
  ASSERT_NE(own, nullptr);
  ExpectRect(RecordRect(*own), {200, 316, 400, 22}, "status");
  EXPECT_EQ(DrawnText(L"Working..."), nullptr);
  modal_.status.clear();
  recorder_.ClearForReuse();
  // The scrim covers the whole dialog, 800 x 600, not just the card, and is painted in the
  // background pass, ahead of the card and its texts.
  modal_.OnPaintBackground(renderer_);
  ASSERT_EQ(Fills(Packed(1024)).size(), 1u);
  ExpectRect(Fills(Packed(1024))[0], {0, 0, 800, 600}, "scrim");

  // Hovered, then pressed: the hot face, then the pressed face in the accent.
  const struct {
    const char* id;
    const Rect& rect;
  } buttons[] = {{"close", modal_.closeRect}, {"first", modal_.firstRect}, {"second", modal_.secondRect}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.id);
    const Point inside{b.rect.x + 4, b.rect.y + 4};
    modal_.OnPointerMove(testing::At(inside.x, inside.y));
    Painted();
    std::vector<testing::RecordingChromePainter::Call> hot;
    // Exactly one face may be hot. The other two buttons are still recorded as cards with state 0,
    // so the state has to be part of the search.
    for (const auto& face : Calls(ChromeElement::Card))
      if (face.args.State == kChromeHot) hot.push_back(face);
    ASSERT_EQ(hot.size(), 1u);
    ExpectRect(hot[0].args.Bounds, b.rect, "hot");
    EXPECT_EQ(Packed(hot[0].args.Fill), Packed(64));
    modal_.OnPointerDown(testing::At(inside.x, inside.y));
    Painted();
    // A pressed button is requested as a Button and no longer as a Card, so a count of 1 also
    // shows that the other two kept their raised face.
    ASSERT_EQ(Calls(ChromeElement::Button).size(), 1u);
    const auto pressed = Calls(ChromeElement::Button)[0].args;
    ExpectRect(pressed.Bounds, b.rect, "pressed");
    EXPECT_EQ(pressed.State, kChromeHot | kChromePressed);
    EXPECT_EQ(Packed(pressed.Fill), Packed(224));
    EXPECT_EQ(pressed.Elevation, 0);
    // Moving away while the button is held drops the hot bit and keeps the pressed one. The
    // release at the same far point then ends the press without running an action, so the next
    // button starts clean and the dialog stays open.
    modal_.OnPointerMove(testing::At(5, 5));
    Painted();
    ASSERT_EQ(Calls(ChromeElement::Button).size(), 1u);
    EXPECT_EQ(Calls(ChromeElement::Button)[0].args.State, kChromePressed) << "pressed, no longer hovered";
    modal_.OnPointerUp(testing::At(5, 5));
  }
  EXPECT_TRUE(modal_.open);

  // The focus ring goes round the focused button, grown by 2.
  modal_.SetFocused(true);
  for (const std::uint32_t focused : {1u, 2u, 0u}) {
    modal_.focusedButton = focused;
    Painted();
    const auto rings = Calls(ChromeElement::FocusRing);
    ASSERT_EQ(rings.size(), 1u) << focused;
    const Rect& target = focused == 1 ? modal_.firstRect : focused == 2 ? modal_.secondRect : modal_.closeRect;
    // Growing the box by 2 on every side adds 4 to its width and height. The radius grows by the
    // same 2, from the face's 6 to 8, which keeps the ring parallel to the corners.
    ExpectRect(rings[0].args.Bounds, {target.x - 2, target.y - 2, target.width + 4, target.height + 4}, "ring");
    EXPECT_EQ(rings[0].args.State, kChromeFocused);
    EXPECT_EQ(rings[0].args.Fill.a, 0);
    EXPECT_EQ(Packed(rings[0].args.Stroke), Packed(160));
    EXPECT_EQ(rings[0].args.StrokeWidth, 1.5f);
    EXPECT_EQ(rings[0].args.Radius, 8);
  }
  // A first button without a label leaves the ring on Close.
  modal_.firstLabel.clear();
  // The number still names the first button, but a button with no label is not drawn, so the ring
  // falls back to Close: 92 + 4 by 30 + 4.
  modal_.focusedButton = 1;
  Painted();
  ASSERT_EQ(Calls(ChromeElement::FocusRing).size(), 1u);
  ExpectRect(Calls(ChromeElement::FocusRing)[0].args.Bounds,
             {modal_.closeRect.x - 2, modal_.closeRect.y - 2, 96, 34}, "ring on Close");
  EXPECT_EQ(DrawnText(L"Retry"), nullptr);
  EXPECT_EQ(Calls(ChromeElement::Card).size(), 2u) << "no face for a button without a label";
  // Nothing to focus: no ring, no Close.
  modal_.closable = false;
  // Leaves nothing that can take the focus: Close is off, the first button has neither label nor
  // action, and the second has a label but no action. The dialog itself still has the keyboard
  // focus, yet no ring is drawn.
  modal_.SetActions(L"", nullptr, L"Details", nullptr);
  Painted();
  EXPECT_TRUE(Calls(ChromeElement::FocusRing).empty());
  EXPECT_EQ(DrawnText(L"Close"), nullptr);
  EXPECT_NE(DrawnText(L"Details"), nullptr) << "a label without an action is still drawn";
  modal_.SetFocused(false);
  modal_.closable = true;
  modal_.Close();
  // A closed dialog must paint nothing in either pass, so both logs stay empty after the clear in
  // Painted.
  Painted();
  modal_.OnPaintBackground(renderer_);
  EXPECT_TRUE(chrome_.calls.empty());
  EXPECT_TRUE(recorder_.Records().empty());
}

TEST_F(ModalDialogTest, CodeAndDetailLayoutMoveTheMessageButNotTheProgress) {
  modal_.Open(L"Pair", L"Scan the code");
  modal_.SetModuleMatrix({1, 0, 0, 1}, 2);
  Arranged(800, 600);  // the card: 90, 40, 620 x 520
  Painted();
  // Side min(540, 220) over 10 modules of 22, 4 of them quiet zone.
  const auto light = Fills(Packed(1088));
  ASSERT_EQ(light.size(), 1u);
  // The square is centred in the card, 90 + (620 - 220) / 2 = 290, and starts 48 below its top.
  // Four quiet modules of 22 come before the first real one, so module 0, 0 is at 290 + 88 = 378
  // and 88 + 88 = 176.
  ExpectRect(light[0], {290, 88, 220, 220}, "code square");
  const auto dark = Fills(Packed(1072));
  ASSERT_EQ(dark.size(), 2u);
  ExpectRect(dark[0], {378, 176, 22, 22}, "module 0, 0");
  ExpectRect(dark[1], {400, 198, 22, 22}, "module 1, 1");
  const render::PrimitiveRecord* message = DrawnText(L"Scan the code");
  ASSERT_NE(message, nullptr);
  // Starts 8 below the code, at 88 + 220 + 8 = 316, where the plain layout has the message right
  // under the title.
  ExpectRect(RecordRect(*message), {110, 316, 580, 188}, "message under the code");
  // 172 is 132 below the card's top of 40, the same distance as 302 below 170 in the plain layout:
  // the progress track keeps its place when a code is shown.
  ExpectRect(Calls(ChromeElement::ProgressTrack)[0].args.Bounds, {110, 172, 580, 8}, "track under the header");

  // On a narrow card the side limit follows the card, in whole modules:
  // min(252 - 80, 220) over 13 modules of 13; row 0, column 1 is dark.
  std::vector<std::uint8_t> modules(25, 0);
  modules[1] = 1;
  modal_.SetModuleMatrix(modules, 5);
  Arranged(300, 600);  // the card: 24, 40, 252 x 520
  Painted();
  ASSERT_EQ(Fills(Packed(1088)).size(), 1u);
  // 172 shared by 13 modules is 13.2, rounded down to 13, so the square is 169 and not 172.
  // Centred in the card it starts at 24 + 83 / 2 = 65.5, and the dark module in column 1 is five
  // modules further, at 65.5 + 65 = 130.5.
  ExpectRect(Fills(Packed(1088))[0], {65.5f, 88, 169, 169}, "narrow code square");
  ASSERT_EQ(Fills(Packed(1072)).size(), 1u);
  ExpectRect(Fills(Packed(1072))[0], {130.5f, 140, 13, 13}, "module 0, 1");

  modal_.SetModuleMatrix({}, 0);
  // The code has to be removed first, so that the detail layout is looked at alone. It has no
  // track and no status line, which lets the message grow to 156 high.
  modal_.detailLayout = true;
  Arranged(800, 600);  // the card: 90, 170, 620 x 260
  Painted();
  EXPECT_TRUE(Calls(ChromeElement::ProgressTrack).empty());
  EXPECT_EQ(DrawnText(L"Working..."), nullptr);
  message = DrawnText(L"Scan the code");
  ASSERT_NE(message, nullptr);
  ExpectRect(RecordRect(*message), {110, 218, 580, 156}, "detail message");
  modal_.Close();
}

// The frame adds its margin of 4 to the inset of 20, so the text starts at 180 + 24 = 204 and is
// 440 - 48 = 392 wide. Below the margin of 4 and the caption of 32 the message starts 8 further
// down, at 214. The track keeps its distance of 84 under the message, as in the default look.
TEST_F(ModalDialogTest, RetroFrameMovesTheContentBelowItsCaption) {
  testing::RetroChromePainter retro;  // frame margin 4, caption 32
  modal_.Open(L"Scan", L"Scanning");
  Arranged(800, 600);  // the card: 180, 170, 440 x 260
  recorder_.ClearForReuse();
  modal_.OnPaint(renderer_);
  int titles = 0;
  for (const std::wstring& text : DrawnTexts())
    if (text == L"Scan") ++titles;
  EXPECT_EQ(titles, 1) << "the caption shows the title";
  const render::PrimitiveRecord* message = DrawnText(L"Scanning");
  ASSERT_NE(message, nullptr);
  ExpectRect(RecordRect(*message), {204, 214, 392, 72}, "message within the frame");
  std::vector<Rect> tracks;
  // Read from the local painter, not from the fixture's: the newer one is current while it lives,
  // so the requests of this paint went there.
  for (const auto& call : retro.calls)
    if (call.kind == ChromeElement::ProgressTrack) tracks.push_back(call.args.Bounds);
  ASSERT_EQ(tracks.size(), 1u);
  ExpectRect(tracks[0], {204, 298, 392, 8}, "track under the caption");
  modal_.Close();
}

TEST_F(ModalDialogTest, StripesTravelAcrossTheRestOfTheTrack) {
  modal_.Open(L"Scan", L"Scanning");
  Arranged(800, 600);  // the track: 200, 302, 400 x 8
  modal_.SetBusy(true);
  ASSERT_TRUE(modal_.IsRegistered());
  // Taken off the ticker by hand, so that the check after the paint can tell whether the paint
  // registers the dialog again.
  modal_.Unregister();
  modal_.SetProgress(0.25f, L"");
  Painted();
  EXPECT_TRUE(modal_.IsRegistered()) << "painting the stripes starts the ticks";
  // Length min(max(0.32 x 400, 4), 16) = 16: fades of 3.84 around a core
  // of 8.32, one every third of 432 from 16 left of the track.
  const Color stripe = ThemeColorNumber(224);
  const auto cores = Fills(Packed(Color{stripe.r, stripe.g, stripe.b, stripe.a * 0.68f}));
  const auto fades = Fills(Packed(Color{stripe.r, stripe.g, stripe.b, stripe.a * 0.18f}));
  ASSERT_EQ(cores.size(), 3u);
  ASSERT_EQ(fades.size(), 6u);
  // The travel of 432 is the track of 400 with one stripe length of 16 at either end, so a stripe
  // enters and leaves fully hidden. At phase 0 the first one covers 184 to 200 and lies just left
  // of the track; the others follow 144 apart.
  const float starts[] = {184, 184 + 144, 184 + 288};
  // Clipped to what the fill leaves of the track.
  for (const auto& r : recorder_.Records())
    if (r.color == Packed(Color{stripe.r, stripe.g, stripe.b, stripe.a * 0.68f}))
      ExpectRect(recorder_.ClipRects()[r.clip_id], {300, 302, 300, 8}, "clip");
  for (int i = 0; i < 3; ++i) {
    ExpectRect(fades[2 * i], {starts[i], 302, 3.84f, 8}, "leading fade");
    ExpectRect(cores[i], {starts[i] + 3.84f, 302, 8.32f, 8}, "core");
    ExpectRect(fades[2 * i + 1], {starts[i] + 12.16f, 302, 3.84f, 8}, "trailing fade");
  }
  // On narrow tracks the length is 0.32 of the track, at least 4.
  const struct {
    float window;
    float length;
  } narrow[] = {{128, 12.8f}, {98, 4}};  // tracks of 40 and 10
  for (const auto& n : narrow) {
    // A window of 128 gives a card of 80 and a track of 40: 0.32 of it is 12.8, each fade 3.072
    // and the core 6.656. A window of 98 gives a track of 10, where 0.32 would be 3.2, so the
    // length is 4; a fade of 0.96 is raised to 1 and the core is 2.
    Arranged(n.window, 600);
    Painted();
    const auto core = Fills(Packed(Color{stripe.r, stripe.g, stripe.b, stripe.a * 0.68f}));
    ASSERT_EQ(core.size(), 3u);
    const float fade = std::max(0.24f * n.length, 1.0f);
    EXPECT_NEAR(core[0].width, n.length - 2 * fade, 1e-3) << n.window;
  }
  Arranged(800, 600);
  // A full bar leaves no room for them.
  modal_.SetProgress(1, L"");
  Painted();
  EXPECT_TRUE(Fills(Packed(Color{stripe.r, stripe.g, stripe.b, stripe.a * 0.68f})).empty());
  modal_.SetBusy(false);
  modal_.SetProgress(0.25f, L"");
  Painted();
  EXPECT_TRUE(Fills(Packed(Color{stripe.r, stripe.g, stripe.b, stripe.a * 0.68f})).empty()) << "not busy";
  modal_.Close();
}

// Tick answers whether the dialog still wants ticks, and it needs all four conditions at once:
// busy, open, visible and motion on. The test takes them away one at a time.
TEST_F(ModalDialogTest, TicksOnlyWhileBusyOpenShownAndMoving) {
  modal_.Open(L"Scan", L"Scanning");
  EXPECT_FALSE(modal_.IsRegistered()) << "not busy";
  EXPECT_FALSE(modal_.Tick(0.1)) << "not busy";
  modal_.SetBusy(true);
  modal_.ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(modal_.Tick(1.35 * 0.75));
  EXPECT_EQ(modal_.DirtyFlags(), kDirtyPaint);
  // Two steps of 0.75 of a trip make 1.5, which wraps to 0.5. The phase must stay below 1, or the
  // stripes would run off the track for good.
  EXPECT_TRUE(modal_.Tick(1.35 * 0.75));
  EXPECT_NEAR(modal_.animationPhase, 0.5f, 1e-5) << "wrapped past 1";
  modal_.SetBusy(true);
  EXPECT_NEAR(modal_.animationPhase, 0.5f, 1e-5) << "the same state keeps the phase";
  modal_.SetBusy(false);
  modal_.SetBusy(true);
  EXPECT_EQ(modal_.animationPhase, 0) << "a new busy spell starts over";
  SetMotionMode(Motion::Off);
  // A tick with motion off refuses to go on, and UpdateMotion then brings the registration into
  // line with the new setting.
  EXPECT_FALSE(modal_.Tick(0.1));
  modal_.UpdateMotion();
  EXPECT_FALSE(modal_.IsRegistered());
  SetMotionMode(Motion::On);
  modal_.SetVisible(false);
  EXPECT_FALSE(modal_.Tick(0.1)) << "hidden";
  modal_.SetVisible(true);
  modal_.Close();
  // Shown by hand after closing, so that the refusal can come from the open flag alone.
  modal_.SetVisible(true);
  EXPECT_FALSE(modal_.Tick(0.1)) << "closed";
}

TEST_F(ModalDialogTest, PointerActsOnReleaseOverThePressedButton) {
  std::vector<std::string> log;
  modal_.onClose = [&] { log.push_back("close"); };
  modal_.SetActions(L"Retry", [&] { log.push_back("retry"); }, L"Details", [&] { log.push_back("details"); });
  EXPECT_EQ(modal_.HitTest({400, 300}), nullptr) << "closed";
  modal_.Open(L"Scan", L"Scanning");
  Arranged(800, 600);
  EXPECT_EQ(modal_.HitTest({5, 5}), &modal_);
  EXPECT_EQ(modal_.HitTest({805, 5}), nullptr) << "outside";
  modal_.SetVisible(false);
  EXPECT_EQ(modal_.HitTest({5, 5}), nullptr) << "open though hidden";
  modal_.SetVisible(true);
  // A full press and release on one spot, 4 inside the rectangle's corner. Button 1 is the primary
  // one; 2 is used to show that other buttons do nothing.
  const auto click = [&](const Rect& r, std::uint32_t button = 1) {
    modal_.OnPointerDown(testing::At(r.x + 4, r.y + 4, button));
    modal_.OnPointerUp(testing::At(r.x + 4, r.y + 4, button));
  };
  click(modal_.firstRect);
  click(modal_.secondRect);
  click(modal_.secondRect, 2);
  click(modal_.closeRect, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"retry", "details"}));
  EXPECT_TRUE(modal_.open) << "only the primary button acts";
  EXPECT_EQ(modal_.pressedButton, 0u);
  EXPECT_FALSE(modal_.closePressed);
  // A secondary release over a primary press does not finish it.
  const Point on_first{modal_.firstRect.x + 4, modal_.firstRect.y + 4};
  modal_.OnPointerDown(testing::At(on_first.x, on_first.y));
  // The wrong button neither runs the action nor clears the press, so the primary release that
  // follows still completes the click.
  modal_.OnPointerUp(testing::At(on_first.x, on_first.y, 2));
  EXPECT_EQ(log.size(), 2u);
  modal_.OnPointerUp(testing::At(on_first.x, on_first.y));
  EXPECT_EQ(log.size(), 3u);
  // Drops the entry just checked, so that the counts further down can go on comparing with the two
  // entries from the start.
  log.pop_back();
  // A release on Close without a press there closes nothing; every
  // move, press and release repaints.
  const Point on_close{modal_.closeRect.x + 4, modal_.closeRect.y + 4};
  modal_.ClearDirtyFlags(kDirtyAll);
  modal_.OnPointerUp(testing::At(on_close.x, on_close.y));
  EXPECT_TRUE(modal_.open);
  EXPECT_EQ(modal_.DirtyFlags(), kDirtyPaint);
  modal_.ClearDirtyFlags(kDirtyAll);
  modal_.OnPointerMove(testing::At(on_close.x, on_close.y));
  EXPECT_EQ(modal_.DirtyFlags(), kDirtyPaint);
  modal_.ClearDirtyFlags(kDirtyAll);
  modal_.OnPointerDown(testing::At(on_close.x, on_close.y));
  EXPECT_EQ(modal_.DirtyFlags(), kDirtyPaint);
  modal_.OnPointerUp(testing::At(5, 5));
  EXPECT_FALSE(modal_.closePressed) << "a release ends the press wherever it is";
  EXPECT_TRUE(modal_.open);
  // A press on one button released on the other runs neither.
  modal_.OnPointerDown(testing::At(modal_.firstRect.x + 4, modal_.firstRect.y + 4));
  modal_.OnPointerUp(testing::At(modal_.secondRect.x + 4, modal_.secondRect.y + 4));
  // The second release is over the right button but has no press left: the first release, over the
  // other button, already used it up.
  modal_.OnPointerUp(testing::At(modal_.secondRect.x + 4, modal_.secondRect.y + 4));
  EXPECT_EQ(log.size(), 2u) << "the press is spent by the first release";
  EXPECT_EQ(modal_.pressedButton, 0u);
  modal_.OnPointerDown(testing::At(modal_.secondRect.x + 4, modal_.secondRect.y + 4));
  modal_.OnPointerUp(testing::At(modal_.firstRect.x + 4, modal_.firstRect.y + 4));
  EXPECT_EQ(log.size(), 2u) << "the second button pressed, released on the first";
  // Labelled buttons without actions are pressed and released to no effect.
  modal_.SetActions(L"Retry", nullptr, L"Details", nullptr);
  click(modal_.firstRect);
  click(modal_.secondRect);
  EXPECT_TRUE(modal_.open);
  // Buttons without labels are neither hovered nor pressed.
  modal_.SetActions(L"", [&] { log.push_back("retry"); }, L"", [&] { log.push_back("details"); });
  click(modal_.firstRect);
  click(modal_.secondRect);
  modal_.OnPointerMove(testing::At(modal_.secondRect.x + 4, modal_.secondRect.y + 4));
  EXPECT_EQ(modal_.hoveredButton, 0u);
  EXPECT_EQ(log.size(), 2u);
  // Made not closable while Close is held: the release there closes nothing.
  modal_.OnPointerDown(testing::At(on_close.x, on_close.y));
  ASSERT_TRUE(modal_.closePressed);
  modal_.closable = false;
  // closable is checked again at the release, not only at the press, so an owner can withdraw
  // Close while the user is holding it.
  modal_.OnPointerUp(testing::At(on_close.x, on_close.y));
  EXPECT_TRUE(modal_.open);
  // Not closable: Close is neither hovered nor pressed.
  modal_.OnPointerMove(testing::At(modal_.closeRect.x + 4, modal_.closeRect.y + 4));
  EXPECT_FALSE(modal_.closeHovered);
  modal_.OnPointerDown(testing::At(modal_.closeRect.x + 4, modal_.closeRect.y + 4));
  EXPECT_FALSE(modal_.closePressed);
  click(modal_.closeRect);
  EXPECT_TRUE(modal_.open);
  modal_.closable = true;
  modal_.OnPointerDown(testing::At(modal_.closeRect.x + 4, modal_.closeRect.y + 4));
  EXPECT_TRUE(modal_.closePressed);
  // Called by the owner and not by a click, so onClose does not run. It must still drop the held
  // press, or a dialog opened again later could start with Close pressed.
  modal_.Close();
  EXPECT_FALSE(modal_.closePressed) << "closing forgets the press";
  EXPECT_EQ(log.size(), 2u) << "Close itself calls nothing";
  modal_.SetVisible(true);
  EXPECT_EQ(modal_.HitTest({5, 5}), nullptr) << "closed though shown";
  // Closed, the pointer changes nothing but is still taken.
  EXPECT_TRUE(modal_.OnPointerMove(testing::At(modal_.closeRect.x + 4, modal_.closeRect.y + 4)));
  EXPECT_FALSE(modal_.closeHovered);
}

// Open puts the focus on the first button, so Tab goes 1, 2, 0, 1 and Shift+Tab goes 0, 2, 1.
// Space and Enter then act on whichever number is set, without closing the dialog unless Close is
// the one.
TEST_F(ModalDialogTest, KeysPressTheFocusedButton) {
  std::vector<std::string> log;
  modal_.onClose = [&] { log.push_back("close"); };
  modal_.SetActions(L"Retry", [&] { log.push_back("retry"); }, L"Details", [&] { log.push_back("details"); });
  modal_.Open(L"Scan", L"Scanning");
  // Three stops: first, second, Close; Shift+Tab walks them backwards.
  const struct {
    std::uint32_t modifiers;
    std::uint32_t focused;
  } steps[] = {{0, 2}, {0, 0}, {0, 1}, {kModShift, 0}, {kModShift, 2}, {kModShift, 1}};
  for (const auto& step : steps) {
    modal_.OnKeyDown(testing::Key(kKeyTab, step.modifiers));
    EXPECT_EQ(modal_.focusedButton, step.focused);
  }
  modal_.focusedButton = 2;
  EXPECT_TRUE(modal_.OnKeyDown(testing::Key(kKeySpace)));
  modal_.focusedButton = 1;
  EXPECT_TRUE(modal_.OnKeyDown(testing::Key(kKeySpace)));
  // Keys with no meaning here are taken as well, so that typing does not reach what lies behind an
  // open dialog.
  EXPECT_TRUE(modal_.OnKeyDown(testing::Key('A')));
  EXPECT_EQ(log, (std::vector<std::string>{"details", "retry"}));
  // Not closable: Escape and Enter on Close change nothing.
  modal_.closable = false;
  modal_.focusedButton = 0;
  EXPECT_TRUE(modal_.OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_TRUE(modal_.OnKeyDown(testing::Key(kKeyEnter)));
  EXPECT_TRUE(modal_.open);
  // Tab skips Close now, and a second button without an action.
  modal_.SetActions(L"Retry", [&] { log.push_back("retry"); }, L"Details", nullptr);
  modal_.ClearDirtyFlags(kDirtyAll);
  // Starting from Close, which is no longer a stop, with the second button not available either:
  // the first button is the only one left to go to.
  EXPECT_TRUE(modal_.OnKeyDown(testing::Key(kKeyTab)));
  EXPECT_EQ(modal_.focusedButton, 1u);
  EXPECT_EQ(modal_.DirtyFlags(), kDirtyPaint);
  modal_.closable = true;
  modal_.focusedButton = 0;
  EXPECT_TRUE(modal_.OnKeyDown(testing::Key(kKeyEnter)));
  EXPECT_FALSE(modal_.open);
  EXPECT_EQ(log, (std::vector<std::string>{"details", "retry", "close"}));
}

// The modal dialog paints its own buttons, so the focus goes to the dialog itself and not to a
// child. Escape is sent through the host here, which shows that the key really arrives there.
TEST_F(ModalDialogTest, OpeningTakesTheFocusAndClosingGivesItBack) {
  Host(800, 600);
  auto modal = AddDialog<ModalDialog>();
  FocusOpener();
  modal->Open(L"Scan", L"Scanning");
  EXPECT_EQ(host_->FocusedElement(), modal.get());
  EXPECT_TRUE(Press(kKeyEscape));
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
}

// The first opening leaves progress, a status and a code behind, and Close keeps them. The second
// Open has to clear all three, choose the focused button anew and, as the busy flag was set in
// between, start the ticks.
TEST_F(ModalDialogTest, OpeningStartsAFreshRun) {
  modal_.Open(L"Scan", L"Scanning");
  modal_.SetProgress(0.5f, L"Half");
  modal_.SetModuleMatrix({1}, 1);
  modal_.Close();
  modal_.SetActions(L"Retry", nullptr, L"", nullptr);
  EXPECT_EQ(modal_.focusedButton, 0u) << "a first button without an action";
  modal_.SetActions(L"", [] {}, L"", nullptr);
  EXPECT_EQ(modal_.focusedButton, 0u) << "a first action without a label";
  modal_.SetActions(L"Retry", [] {}, L"", nullptr);
  EXPECT_EQ(modal_.focusedButton, 1u);
  // Moved off the default so that the 1 found after Open must have been chosen by Open.
  modal_.focusedButton = 0;
  modal_.SetBusy(true);
  modal_.Open(L"Import", L"Reading");
  EXPECT_TRUE(modal_.open);
  EXPECT_TRUE(modal_.IsVisible());
  EXPECT_EQ(modal_.title, L"Import");
  EXPECT_EQ(modal_.message, L"Reading");
  EXPECT_TRUE(modal_.status.empty());
  EXPECT_EQ(modal_.progress, 0);
  EXPECT_EQ(modal_.codeSize, 0);
  EXPECT_TRUE(modal_.codeModules.empty());
  EXPECT_EQ(modal_.focusedButton, 1u);
  EXPECT_TRUE(modal_.IsRegistered());
  modal_.ClearDirtyFlags(kDirtyAll);
  modal_.SetTitle(L"Import");
  EXPECT_EQ(modal_.DirtyFlags(), kDirtyPaint) << "the title is stored without comparison";
  modal_.ClearDirtyFlags(kDirtyAll);
  modal_.SetHint(L"Soon");
  EXPECT_EQ(modal_.hint, L"Soon");
  EXPECT_EQ(modal_.DirtyFlags(), kDirtyPaint);
  modal_.ClearDirtyFlags(kDirtyAll);
  modal_.SetModuleMatrix({1, 0, 0, 1}, 2);
  // A code changes the size of the card as well as its picture, so a repaint alone would leave the
  // old card rectangle in place.
  EXPECT_EQ(modal_.DirtyFlags(), kDirtyAll);
  modal_.SetModuleMatrix({1}, -1);  // (-1) x (-1) wraps round to one byte
  EXPECT_EQ(modal_.codeSize, 0);
  EXPECT_TRUE(modal_.codeModules.empty());
  modal_.Close();
}

// The rows run in order on one dialog, and each starts from the state the row before it left: that
// is how an empty status can keep Reading, and later Done. Fractions end up in 0 to 1, with -2
// giving 0 and both 7 and a value that is not a number giving 1.
TEST_F(ModalDialogTest, SettersClampFallBackAndRepaintOnlyOnChange) {
  modal_.Open(L"Scan", L"Scanning");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float fraction;
    const wchar_t* status;
    float progress;
    const wchar_t* shown;
    std::uint32_t dirty;
  } progress_cases[] = {
      {0.25f, L"Reading", 0.25f, L"Reading", kDirtyPaint},
      {0.25f, L"", 0.25f, L"Reading", 0},  // an empty status keeps the current one
      {0.25f, L"Reading", 0.25f, L"Reading", 0},
      {0.25f, L"Half", 0.25f, L"Half", kDirtyPaint},  // the same fraction with a new status
      {0.25f, L"Reading", 0.25f, L"Reading", kDirtyPaint},
      {nan, L"", 1, L"Reading", kDirtyPaint},
      {-2, L"Done", 0, L"Done", kDirtyPaint},
      {7, L"", 1, L"Done", kDirtyPaint},
  };
  for (const auto& c : progress_cases) {
    modal_.ClearDirtyFlags(kDirtyAll);
    modal_.SetProgress(c.fraction, c.status);
    EXPECT_EQ(modal_.progress, c.progress) << c.fraction;
    EXPECT_EQ(modal_.status, c.shown) << c.fraction;
    EXPECT_EQ(modal_.DirtyFlags(), c.dirty) << c.fraction;
  }
  const struct {
    const wchar_t* text;
    const wchar_t* label;
    std::uint32_t dirty;
  } close_cases[] = {{L"", L"Close", 0}, {L"Stop", L"Stop", kDirtyPaint}, {L"", L"Close", kDirtyPaint}};
  // An empty text means the default label. The first row asks for what is already there and marks
  // nothing; the last one goes from Stop back to Close and so has to repaint.
  for (const auto& c : close_cases) {
    modal_.ClearDirtyFlags(kDirtyAll);
    modal_.SetCloseText(c.text);
    EXPECT_EQ(modal_.closeLabel, c.label);
    EXPECT_EQ(modal_.DirtyFlags(), c.dirty);
  }
  // A new message may change the layout; the same one changes nothing.
  modal_.ClearDirtyFlags(kDirtyAll);
  modal_.SetMessage(L"Scanning");
  EXPECT_EQ(modal_.DirtyFlags(), 0u);
  // The height of a detail card depends on the lines of its message, so a new message asks for an
  // arrange along with the repaint.
  modal_.SetMessage(L"Scanning the library");
  EXPECT_EQ(modal_.DirtyFlags(), kDirtyArrange | kDirtyPaint);
  modal_.Close();
}

// ---- The confirmation dialog ----

class ConfirmationTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Fresh();
  }
  // A new host with a new dialog over the focused text box.
  void Fresh() {
    // Also called in the middle of a test, to get a new host and dialog with nothing left over
    // from the run before. The callbacks are set before any opening, and the opener takes the
    // focus last, so that the next Open finds it there and records it.
    log_.clear();
    Host(600, 400);
    dialog_ = AddDialog<ConfirmationDialog>();
    Wire();
    FocusOpener();
  }
  void Wire() {
    dialog_->onConfirm = [this] { log_.push_back("confirm"); };
    dialog_->onAlternative = [this] { log_.push_back("alternative"); };
    dialog_->onCancel = [this] { log_.push_back("cancel"); };
    // Writes a different entry if the open flag is still set, so each plain close in an expected
    // log also proves that the flag was cleared before onClose ran.
    dialog_->onClose = [this] { log_.push_back(dialog_->open ? "close while open" : "close"); };
  }
  void Layout() { host_->Layout(); }
  // Returns the log and empties it in one step, so the next check sees just what happened after
  // this one.
  std::vector<std::string> Take() { return std::exchange(log_, {}); }

  std::shared_ptr<ConfirmationDialog> dialog_;
  std::vector<std::string> log_;
};

// Checks each part by name along with its parent's name, since owners and other tests look the
// parts up this way. The alternative button is always in the tree and is hidden until the
// three-button form asks for it.
TEST_F(ConfirmationTest, IdTree) {
  struct Node {
    const wchar_t* name;
    const wchar_t* parent;
    bool visible;
  };
  const Node tree[] = {
      {L"ConfirmationCard", L"ConfirmationDialog", true},
      {L"ConfirmationTitle", L"ConfirmationCard", true},
      {L"ConfirmationMessage", L"ConfirmationCard", true},
      {L"ConfirmationActions", L"ConfirmationCard", true},
      {L"ConfirmationConfirm", L"ConfirmationActions", true},
      {L"ConfirmationAlternative", L"ConfirmationActions", false},
      {L"ConfirmationCancel", L"ConfirmationActions", true},
  };
  EXPECT_EQ(dialog_->Name(), L"ConfirmationDialog");
  EXPECT_FALSE(dialog_->IsVisible());
  for (const Node& node : tree) {
    const std::shared_ptr<Element> e = dialog_->FindByName(node.name);
    ASSERT_TRUE(e) << ::testing::PrintToString(std::wstring(node.name));
    ASSERT_TRUE(e->Parent());
    EXPECT_EQ(e->Parent()->Name(), node.parent);
    EXPECT_EQ(e->IsVisible(), node.visible);
  }
  EXPECT_EQ(dialog_->Actions()->AccessibleName(), L"Confirmation actions");
  EXPECT_EQ(dialog_->Actions()->ResolvedSpacing(), 4);
  EXPECT_TRUE(dialog_->MessageLabel()->Wrap);
  EXPECT_EQ(dialog_->ConfirmButton()->Label, L"Continue");
  EXPECT_EQ(dialog_->AlternativeButton()->Label, L"Alternative");
  EXPECT_EQ(dialog_->CancelButton()->Label, L"Cancel");
  EXPECT_TRUE(dialog_->ConfirmButton()->Primary);
  EXPECT_FALSE(dialog_->CancelButton()->Primary);
  // Each button is at least a small control (theme metric 1612) square.
  for (const auto& button : {dialog_->ConfirmButton(), dialog_->AlternativeButton(), dialog_->CancelButton()}) {
    // The call names the base class, so it reads the minimum stored on the element, whatever
    // Button itself would answer.
    EXPECT_EQ(button->Element::MinimumSize().width, 24);
    EXPECT_EQ(button->Element::MinimumSize().height, 24);
  }
}

TEST_F(ConfirmationTest, FourOpenForms) {
  enum class Form { Plain, Alternative, Destructive, Message };
  // What one form must look like after opening, and which log entries Enter and Escape must leave,
  // joined by a space. The message form shows no Cancel button and keeps no cancel callback, so
  // its Escape leaves close alone.
  struct FormCase {
    const char* id;
    Form form;
    bool message, alternative, enter_cancels;
    bool alternative_shown, cancel_shown, destructive_look;
    bool alternative_callback, cancel_callback;  // kept by the opening
    const wchar_t* confirm_label;
    const char* enter;
    const char* escape;
  };
  const FormCase cases[] = {
      {"Open", Form::Plain, false, false, false, false, true, false, false, true, L"Continue", "close confirm",
       "close cancel"},
      {"OpenWithAlternative", Form::Alternative, false, true, false, true, true, false, true, true, L"Continue",
       "close confirm", "close cancel"},
      {"OpenDestructive", Form::Destructive, false, false, true, false, true, true, false, true, L"Continue",
       "close cancel", "close cancel"},
      {"OpenMessage", Form::Message, true, false, false, false, false, false, false, false, L"OK", "close confirm",
       "close"},
  };
  auto open = [this](Form form) {
    switch (form) {
      case Form::Plain: dialog_->Open(L"Delete", L"Sure?", L"", L""); break;
      case Form::Alternative: dialog_->OpenWithAlternative(L"Delete", L"Sure?", L"", L"", L""); break;
      case Form::Destructive: dialog_->OpenDestructive(L"Delete", L"Sure?", L"", L""); break;
      case Form::Message: dialog_->OpenMessage(L"Delete", L"Sure?", L""); break;
    }
  };
  // Each form is also opened over each other form: nothing of the earlier
  // one (flags, buttons, look, callbacks) survives the new opening.
  for (const FormCase& c : cases) {
    for (const Form before : {Form::Plain, Form::Alternative, Form::Destructive, Form::Message})
    for (const std::uint32_t key : {kKeyEnter, kKeyEscape}) {
      // The key press below closes the dialog and uses it up, so each pairing of forms needs its
      // own: four forms over four earlier ones with two keys make 32 runs.
      Fresh();
      if (before != c.form) {
        open(before);
        Wire();  // the message form empties the cancel callback, a plain opening the alternative one
      }
      open(c.form);
      EXPECT_EQ(dialog_->AccessibleName(), L"Delete. Sure?") << c.id;
      EXPECT_EQ(dialog_->AlternativeButton()->Label, L"Alternative") << c.id;
      EXPECT_EQ(dialog_->CancelButton()->Label, L"Cancel") << c.id;
      EXPECT_EQ(dialog_->messageMode, c.message) << c.id;
      EXPECT_EQ(dialog_->alternativeMode, c.alternative) << c.id;
      EXPECT_EQ(dialog_->enterCancels, c.enter_cancels) << c.id;
      EXPECT_EQ(dialog_->AlternativeButton()->IsVisible(), c.alternative_shown) << c.id;
      EXPECT_EQ(dialog_->CancelButton()->IsVisible(), c.cancel_shown) << c.id;
      EXPECT_EQ(dialog_->ConfirmButton()->Destructive, c.destructive_look) << c.id;
      EXPECT_EQ(static_cast<bool>(dialog_->onAlternative), c.alternative_callback) << c.id;
      EXPECT_EQ(static_cast<bool>(dialog_->onCancel), c.cancel_callback) << c.id;
      EXPECT_EQ(dialog_->ConfirmButton()->Label, c.confirm_label) << c.id;
      // The destructive form puts the focus on Cancel, so an Enter pressed without thinking takes
      // the harmless way out. The other forms keep it on the dialog itself, where Enter confirms.
      EXPECT_EQ(host_->FocusedElement(),
                c.form == Form::Destructive ? static_cast<Element*>(dialog_->CancelButton().get())
                                            : static_cast<Element*>(dialog_.get()))
          << c.id;
      EXPECT_TRUE(Press(key)) << c.id;
      std::string joined;
      for (const auto& entry : Take()) joined += (joined.empty() ? "" : " ") + entry;
      EXPECT_EQ(joined, key == kKeyEnter ? c.enter : c.escape) << c.id;
      EXPECT_EQ(host_->FocusedElement(), opener_.get()) << c.id;
    }
  }
}

// Opens over a dialog that is still open, without a close in between, so the red look and the
// cancelling Enter have to be reset by Open and not by Close.
TEST_F(ConfirmationTest, APlainOpenAfterTheDestructiveFormLetsEnterConfirm) {
  // The confirm button repaints whenever its look changes.
  dialog_->Open(L"Delete", L"Sure?", L"", L"");
  dialog_->ConfirmButton()->ClearDirtyFlags(kDirtyAll);
  dialog_->OpenDestructive(L"Delete", L"Sure?", L"", L"");
  EXPECT_TRUE(dialog_->ConfirmButton()->DirtyFlags() & kDirtyPaint);
  dialog_->ConfirmButton()->ClearDirtyFlags(kDirtyAll);
  dialog_->Open(L"Delete", L"Sure?", L"", L"");
  EXPECT_TRUE(dialog_->ConfirmButton()->DirtyFlags() & kDirtyPaint);
  EXPECT_FALSE(dialog_->ConfirmButton()->Destructive);
  Press(kKeyEnter);
  EXPECT_EQ(Take(), (std::vector<std::string>{"close", "confirm"}));
  // Enter reaching the dialog itself (not the focused Cancel button) cancels.
  dialog_->OpenDestructive(L"Delete", L"Sure?", L"", L"");
  // Takes the focus off Cancel, so the key is now handled by the dialog and its enterCancels flag
  // instead of by the button.
  host_->Focus(dialog_.get());
  EXPECT_TRUE(Press(kKeyEnter));
  EXPECT_EQ(Take(), (std::vector<std::string>{"close", "cancel"}));
}

// Given texts label the buttons; each button acts as its key does.
TEST_F(ConfirmationTest, ButtonsTakeTheGivenTextsAndActWhenClicked) {
  const struct {
    const char* id;
    Button* (*button)(ConfirmationDialog&);
    std::vector<std::string> log;
  } clicks[] = {
      {"confirm", [](ConfirmationDialog& d) { return d.ConfirmButton().get(); }, {"close", "confirm"}},
      {"alternative", [](ConfirmationDialog& d) { return d.AlternativeButton().get(); }, {"close", "alternative"}},
      {"cancel", [](ConfirmationDialog& d) { return d.CancelButton().get(); }, {"close", "cancel"}},
  };
  for (const auto& c : clicks) {
    dialog_->OpenWithAlternative(L"Save", L"Save changes?", L"Save", L"Discard", L"Keep editing");
    EXPECT_EQ(dialog_->ConfirmButton()->Label, L"Save");
    EXPECT_EQ(dialog_->AlternativeButton()->Label, L"Discard");
    EXPECT_EQ(dialog_->CancelButton()->Label, L"Keep editing");
    // The bounds used for the click exist only after a layout. The check for a width above 0 stops
    // the test before it clicks on an empty rectangle.
    Layout();
    const Rect r = c.button(*dialog_)->Bounds();
    ASSERT_GT(r.width, 0) << c.id;
    host_->Click({r.x + r.width / 2, r.y + r.height / 2}, 0);
    EXPECT_EQ(Take(), c.log) << c.id;
  }
  dialog_->Open(L"Delete", L"Sure?", L"Delete", L"Keep");
  EXPECT_EQ(dialog_->ConfirmButton()->Label, L"Delete");
  EXPECT_EQ(dialog_->CancelButton()->Label, L"Keep");
  dialog_->OpenMessage(L"Done", L"All saved.", L"Close");
  EXPECT_EQ(dialog_->ConfirmButton()->Label, L"Close");
}

// Only the three-button form whose Enter cancels can be made to confirm
// again with Enter; the dialog stays open, and the owner may ask for the
// cancel callback.
TEST_F(ConfirmationTest, ClearDestructiveActsOnlyOnTheThreeButtonFormWhoseEnterCancels) {
  dialog_->OpenDestructive(L"Delete", L"Sure?", L"", L"");
  // The two-button destructive form is left alone: Enter goes on cancelling, and the cancel
  // callback is not called even though it was asked for.
  dialog_->ClearDestructive(ConfirmationDialog::NotifyCancel::Yes);
  EXPECT_TRUE(dialog_->enterCancels);
  EXPECT_TRUE(log_.empty());
  for (const auto notify : {ConfirmationDialog::NotifyCancel::No, ConfirmationDialog::NotifyCancel::Yes}) {
    dialog_->OpenWithAlternative(L"Save", L"Save?", L"", L"", L"");
    // Set by hand, as OpenWithAlternative itself opens with Enter confirming. This is the one
    // combination ClearDestructive acts on.
    dialog_->enterCancels = true;
    dialog_->ClearDirtyFlags(kDirtyAll);
    dialog_->ClearDestructive(notify);
    EXPECT_FALSE(dialog_->enterCancels);
    EXPECT_TRUE(dialog_->open);
    EXPECT_TRUE(dialog_->DirtyFlags() & kDirtyPaint);
    EXPECT_EQ(Take(), notify == ConfirmationDialog::NotifyCancel::Yes ? std::vector<std::string>{"cancel"}
                                                                      : std::vector<std::string>{});
    dialog_->ClearDirtyFlags(kDirtyAll);
    // The flag is already off, so the second call must have no effect at all: no callback and no
    // repaint.
    dialog_->ClearDestructive(notify);
    EXPECT_TRUE(Take().empty()) << "Enter confirms already: nothing to clear";
    EXPECT_EQ(dialog_->DirtyFlags() & kDirtyPaint, 0u);
    Press(kKeyEnter);
    EXPECT_EQ(Take(), (std::vector<std::string>{"close", "confirm"}));
  }
}

// Each action is called twice in a row. The second call finds the dialog closed and must do
// nothing, so the log holds a single close followed by a single action.
TEST_F(ConfirmationTest, ClosesBeforeTheCopiedActionAndOnlyOnce) {
  struct OrderCase {
    const char* id;
    void (ConfirmationDialog::*action)();
    std::vector<std::string> log;
  };
  const OrderCase cases[] = {
      {"confirm", &ConfirmationDialog::Confirm, {"close", "confirm"}},
      {"alternative", &ConfirmationDialog::ChooseAlternative, {"close", "alternative"}},
      {"cancel", &ConfirmationDialog::Cancel, {"close", "cancel"}},
  };
  for (const OrderCase& c : cases) {
    dialog_->OpenWithAlternative(L"Save", L"Save changes?", L"Save", L"Discard", L"Cancel");
    ((*dialog_).*c.action)();
    ((*dialog_).*c.action)();
    EXPECT_EQ(Take(), c.log) << c.id;
  }
}

// The owner replaces the callback and opens the dialog again from inside onClose. The running
// Confirm must still call the function it had copied before closing; reading the member afterwards
// would run the second one, for a question the user has not answered yet.
TEST_F(ConfirmationTest, ReopeningFromOnCloseKeepsTheCopiedConfirm) {
  int reopened = 0;
  dialog_->onClose = [this, &reopened] {
    log_.push_back("close");
    // Reopens on the first close alone; without the counter the later Confirm would open the
    // dialog once more.
    if (reopened++ == 0) {
      dialog_->onConfirm = [this] { log_.push_back("second confirm"); };
      dialog_->Open(L"Again", L"Once more?", L"", L"");
    }
  };
  dialog_->Open(L"First", L"Go?", L"", L"");
  dialog_->Confirm();
  EXPECT_EQ(Take(), (std::vector<std::string>{"close", "confirm"}));
  EXPECT_TRUE(dialog_->open);
  EXPECT_EQ(dialog_->title, L"Again");
  dialog_->Confirm();
  EXPECT_EQ(Take(), (std::vector<std::string>{"close", "second confirm"}));
  // The alternative is copied before the close in the same way.
  dialog_->onClose = [this] {
    log_.push_back("close");
    dialog_->onAlternative = [this] { log_.push_back("second alternative"); };
  };
  dialog_->onAlternative = [this] { log_.push_back("alternative"); };
  dialog_->OpenWithAlternative(L"Save", L"Save?", L"", L"", L"");
  dialog_->ChooseAlternative();
  EXPECT_EQ(Take(), (std::vector<std::string>{"close", "alternative"}));
}

// Removing the child and resetting the pointer destroy the dialog while its own Cancel is still
// running. The cancel entry must follow all the same, so after onClose the code may not touch the
// dialog's members and needs its copy of the callback.
TEST_F(ConfirmationTest, OwnerMayDestroyTheDialogFromOnClose) {
  dialog_->onClose = [this] {
    log_.push_back("close");
    stage_->RemoveChild(dialog_.get());
    dialog_.reset();
  };
  dialog_->Open(L"Delete", L"Sure?", L"", L"");
  Press(kKeyEscape);
  EXPECT_EQ(Take(), (std::vector<std::string>{"close", "cancel"}));
  EXPECT_FALSE(dialog_);
}

// A plain Tab is refused so that the host can move the focus, while Ctrl+Tab is taken and goes
// nowhere. The focus goes from Confirm to Cancel and round again, past the hidden alternative
// button and without leaving the dialog.
TEST_F(ConfirmationTest, TabIsLeftToFocusNavigation) {
  dialog_->Open(L"Delete", L"Sure?", L"", L"");
  Layout();
  EXPECT_FALSE(dialog_->OnKeyDown(testing::Key(kKeyTab)));
  EXPECT_TRUE(dialog_->OnKeyDown(testing::Key(kKeyTab, kModCtrl)));
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), dialog_->ConfirmButton().get());
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), dialog_->CancelButton().get());
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), dialog_->ConfirmButton().get());
  EXPECT_TRUE(Press('X'));
  EXPECT_TRUE(log_.empty());
}

TEST_F(ConfirmationTest, ClickOutsideTheCardCancels) {
  dialog_->Open(L"Delete", L"Sure?", L"", L"");
  Layout();
  const Rect card = dialog_->Card()->Bounds();
  EXPECT_EQ(card.width, 440);
  // A click just inside the card's corner hits no button but still counts as inside, so the dialog
  // stays open.
  host_->Click({card.x + 2, card.y + 2}, 0);
  EXPECT_TRUE(dialog_->open);
  EXPECT_TRUE(dialog_->OnPointerDown(testing::At(5, 5)));
  // The press before it was outside the card with the primary button; the release of another
  // button must not complete it as a cancel.
  EXPECT_TRUE(dialog_->OnPointerUp(testing::At(5, 5, 2)));
  EXPECT_TRUE(dialog_->open) << "a right release outside";
  host_->Click({5, 5}, 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{"close", "cancel"}));
  EXPECT_FALSE(host_->Click({5, 5}, 0) && dialog_->open);
}

// The card: min(max(width - 48, 240), 440 or 560 for three buttons) times
// the scale, less 24 on each side, centred; the message under the header,
// 20 in from the sides and at least 72 high, measured again at the width the
// card got; the buttons side by side in the bottom-right corner, 12 above
// the card's bottom edge.
TEST_F(ConfirmationTest, CardFollowsTheWindowTheFormAndTheScale) {
  const std::wstring long_message(
      L"The take and every marker, region and note placed on it are removed from the project and from the disk, "
      L"and the clips that used it fall silent.");
  // Lines of twenty characters that fit the inner width with the card's
  // border taken off only when they are not broken in two.
  const float twenty = MeasureText(L"aaaaaaaaa aaaaaaaaaa", 13, FontBold::No, 1e6f, 0, TextTranslation::Translate,
                                   FontItalic::No).width;
  std::wstring lines;
  for (int i = 0; i < 6; ++i) lines += L"aaaaaaaaa aaaaaaaaaa ";
  const Insets label_padding = Label(L"").ResolvedPadding();
  // The inner width is 2 short of the lines, the card's border (1 each side)
  // deciding it.
  const auto just_too_narrow =
      static_cast<std::uint32_t>(std::floor(twenty + label_padding.left + label_padding.right)) - 2 + 42 + 48;
  const struct {
    const char* id;
    std::uint32_t width, height;
    bool three;
    float scale;
    const std::wstring message;
    float card_width;
  } cases[] = {
      {"lines a border too wide", just_too_narrow, 500, false, 1, lines, just_too_narrow - 48.0f},
      {"two buttons", 600, 400, false, 1, L"Sure?", 440},
      {"three buttons", 800, 400, true, 1, L"Sure?", 560},
      {"three buttons in 600", 600, 400, true, 1, L"Sure?", 552},
      {"narrow: 240 preferred, 202 placed", 250, 500, false, 1, long_message, 202},
      {"scaled by 1.5", 1000, 600, false, 1.5f, L"Sure?", 660},
  };
  const float saved_scale = UiScale();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Set before the host and the dialog are built, so that both are created and laid out at this
    // scale throughout.
    SetUiScale(c.scale);
    Host(c.width, c.height);
    dialog_ = AddDialog<ConfirmationDialog>();
    if (c.three)
      dialog_->OpenWithAlternative(L"Delete", c.message, L"", L"", L"");
    else
      dialog_->Open(L"Delete", c.message, L"", L"");
    Layout();
    const float s = c.scale;
    const Rect card = dialog_->Card()->Bounds();
    const Rect message = dialog_->MessageLabel()->Bounds();
    const Rect actions = dialog_->Actions()->Bounds();
    EXPECT_FLOAT_EQ(card.width, c.card_width);
    EXPECT_FLOAT_EQ(card.x, (c.width - card.width) / 2);
    EXPECT_FLOAT_EQ(card.y, (c.height - card.height) / 2);
    const float gap = ThemeMetricNumber(theme_number::kSpacing4);
    const float border = ThemeMetricNumber(theme_number::kBorderWidth);
    if (s == 1) {
      EXPECT_EQ(DialogCard::BodyTop(), 35);
      EXPECT_EQ(gap, 12);
      EXPECT_EQ(border, 1);
    }
    // The children sit inside the card's border.
    const Rect inside{card.x + border, card.y + border, card.width - 2 * border, card.height - 2 * border};
    EXPECT_FLOAT_EQ(message.x, inside.x + 20 * s);
    EXPECT_FLOAT_EQ(message.width, inside.width - 40 * s);
    EXPECT_FLOAT_EQ(message.y, inside.y + DialogCard::BodyTop());
    const float inner = card.width - 40 * s - 2 * border;
    // Measured once more at the width the label really has, so the expected height follows the
    // line breaks of the placed card and not those of the preferred width.
    const float measured = dialog_->MessageLabel()->Measure({0, inner, 0, static_cast<float>(c.height)}).height;
    EXPECT_FLOAT_EQ(card.height, std::max(measured, 72 * s) + DialogCard::BodyTop() + 2 * gap + actions.height);
    // Below the message come a gap, the row of buttons and another gap, and the row stands on the
    // last one. The two checks together fix the row between them.
    EXPECT_FLOAT_EQ(inside.y + inside.height - (message.y + message.height), 2 * gap + actions.height);
    EXPECT_FLOAT_EQ(inside.y + inside.height - (actions.y + actions.height), gap);
    EXPECT_FLOAT_EQ(inside.x + inside.width - (actions.x + actions.width),
                    std::min(std::max(card.width - 2 * border - actions.width, 0.0f), 20 * s));
    const Rect confirm = dialog_->ConfirmButton()->Bounds(), cancel = dialog_->CancelButton()->Bounds();
    EXPECT_EQ(confirm.y, cancel.y);
    EXPECT_LT(confirm.x + confirm.width, cancel.x);
  }
  SetUiScale(saved_scale);
  // A card narrower than its two paddings: the buttons' right inset shrinks
  // to what is left beside them.
  Host(58, 300);
  dialog_ = AddDialog<ConfirmationDialog>();
  dialog_->Open(L"Delete", L"Sure?", L"", L"");
  Layout();
  const Rect card = dialog_->Card()->Bounds(), actions = dialog_->Actions()->Bounds();
  EXPECT_EQ(card.width, 10);
  EXPECT_LT(actions.width, 8);
  // The card is 10 wide and has 8 inside its border. An inset of 20 would push the buttons out on
  // the left, so the inset is just what the row leaves of those 8, and the row starts at the inner
  // left edge.
  EXPECT_FLOAT_EQ(card.x + card.width - 1 - (actions.x + actions.width), 10 - 2 - actions.width);
}

// 40 - 48 is negative, so the card is 0 wide and no button can be clicked. Tab must still reach
// Confirm and Enter must still run it, or the user would be locked in. The new dialog has no
// onClose set, so the log holds confirm alone.
TEST_F(ConfirmationTest, TinyAreaOpensWithAnEmptyCardAndKeysStillWork) {
  Host(40, 30);
  dialog_ = AddDialog<ConfirmationDialog>();
  dialog_->onConfirm = [this] { log_.push_back("confirm"); };
  dialog_->Open(L"Delete", L"Sure?", L"", L"");
  Layout();
  EXPECT_EQ(dialog_->Card()->Bounds().width, 0);
  Press(kKeyTab);
  EXPECT_EQ(host_->FocusedElement(), dialog_->ConfirmButton().get());
  Press(kKeyEnter);
  EXPECT_EQ(Take(), (std::vector<std::string>{"confirm"}));
}

TEST_F(ConfirmationTest, TitleIsShownOnceInEveryLook) {
  for (const bool retro : {false, true}) {
    // Empty in the first pass, which leaves the default look in place. In the second the painter
    // is made before Open, so the dialog opens and is laid out in the retro look.
    std::unique_ptr<testing::RecordingChromePainter> painter;
    if (retro)
      painter = std::make_unique<testing::RetroChromePainter>();
    dialog_->Open(L"Remove the take", L"Sure?", L"", L"");
    Layout();
    PaintRecorded(*dialog_);
    int titles = 0;
    for (const std::wstring& text : DrawnTexts())
      if (text == L"Remove the take") ++titles;
    // In the default look the title label draws it, in the retro look the frame's caption does. A
    // count of 2 would mean that the label was not hidden under the caption, and 0 that neither
    // drew it.
    EXPECT_EQ(titles, 1) << (retro ? "retro" : "default");
    ASSERT_FALSE(recorder_.Records().empty());
    // Records are in drawing order, so the scrim has to come first or it would dim the card. It
    // spans the window's full 600, not the card's width.
    EXPECT_EQ(recorder_.Records().front().color, Packed(1024)) << "the scrim first";
    EXPECT_EQ(recorder_.Records().front().geometry[2], 600);
    const render::PrimitiveRecord* message = DrawnText(L"Sure?");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->color, Packed(320));
    if (!retro) {
      // The header line: bold at the title size, 20 in from the sides
      // within the card's border of 1.
      const Rect card = dialog_->Card()->Bounds();
      const Rect header = dialog_->TitleLabel()->Bounds();
      EXPECT_EQ(header.x, card.x + 1 + 20);
      EXPECT_EQ(header.width, card.width - 2 - 40);
      const render::PrimitiveRecord* title = DrawnText(L"Remove the take");
      ASSERT_NE(title, nullptr);
      const render::TextRunRecord& run = recorder_.TextRuns()[title->aux];
      EXPECT_EQ(run.size, 15);
      EXPECT_TRUE(run.flags & kTextRunBold);
    }
    // Closes the dialog while the painter of this pass is still alive, so the next pass opens it
    // afresh under its own look.
    dialog_->Cancel();
  }
}

}  // namespace
}  // namespace vx::ui
