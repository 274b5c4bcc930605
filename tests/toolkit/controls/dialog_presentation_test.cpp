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
  PlainDialog() {
    ApplyStockDialogSettings(*this, L"Plain", DialogOverlay::Yes, DialogFocusable::Yes, DialogClipsOff::No);
    field = std::make_shared<testing::DialogStage>();
    field->SetFocusable(true);
    AddChild(field);
  }
  ~PlainDialog() override { ForgetDialogFocus(*this); }
  void Open() {
    ShowDialog(*this, open);
    field->Focus();
  }
  void Close() {
    if (HideDialog(*this, open)) ++closes;
  }
  bool open = false;
  int closes = 0;
  std::shared_ptr<Element> field;
};

class DialogPresentationTest : public DialogTest {};

struct PlacementCase {
  const char* id;
  Rect area;
  Size maximum;
  float margin;
  Size expected;
};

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
    Size out{-1, -1};
    const Size got = MakeDialogPlacement(card, out, c.area, c.maximum, c.margin);
    EXPECT_EQ(got.width, c.expected.width) << c.id;
    EXPECT_EQ(got.height, c.expected.height) << c.id;
    EXPECT_EQ(out.width, got.width) << c.id;
    const ElementPlacement& p = card.Placement();
    EXPECT_EQ(p.width, c.expected.width) << c.id;
    EXPECT_EQ(p.height, c.expected.height) << c.id;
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
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.name)));
    EXPECT_EQ(c.dialog->Name(), c.name);
    EXPECT_EQ(c.dialog->IsOverlay(), c.overlay);
    EXPECT_EQ(c.dialog->IsFocusable(), c.focusable);
    EXPECT_TRUE(c.dialog->IsFocusScope());
    EXPECT_FALSE(c.dialog->IsVisible());
    EXPECT_EQ(c.dialog->ResolvedBackground().a, 0.0f);
    EXPECT_FALSE(c.dialog->OnKeyDown(testing::Key(kKeyEscape)));
    // It asks for the whole space offered, 800 x 600 when unbounded.
    const Size bounded = c.dialog->OnMeasure({0, 300, 0, 200});
    EXPECT_EQ(bounded.width, 300);
    EXPECT_EQ(bounded.height, 200);
    const Size unbounded = c.dialog->OnMeasure({0, 1e9f, 0, 1e9f});
    EXPECT_EQ(unbounded.width, 800);
    EXPECT_EQ(unbounded.height, 600);
  }
}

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
  EXPECT_TRUE(card.IsLayoutBoundary());
  const Color background = card.ResolvedBackground(), surface = ThemeColorNumber(16);
  EXPECT_EQ(background.r, surface.r);
  EXPECT_EQ(background.g, surface.g);
  EXPECT_EQ(background.b, surface.b);
}

TEST_F(DialogPresentationTest, AnOpenDialogTakesEveryPointInItsBounds) {
  auto dialog = std::make_shared<PlainDialog>();
  dialog->SetVisible(true);
  dialog->Arrange({0, 0, 400, 300});
  dialog->field->Arrange({100, 100, 50, 20});
  const Point on_field{110, 110}, inside{300, 250}, outside{450, 100};
  EXPECT_EQ(HitTestDialogChildren(*dialog, false, inside), nullptr) << "closed";
  EXPECT_EQ(HitTestDialogChildren(*dialog, true, on_field), dialog->field.get());
  EXPECT_EQ(HitTestDialogChildren(*dialog, true, inside), dialog.get());
  EXPECT_EQ(HitTestDialogChildren(*dialog, true, outside), nullptr);
  dialog->SetVisible(false);
  EXPECT_EQ(HitTestDialogChildren(*dialog, true, inside), nullptr) << "hidden";
}

TEST_F(DialogPresentationTest, FocusGoesBackToTheOpener) {
  Host(400, 300);
  auto dialog = AddDialog<PlainDialog>();
  FocusOpener();
  dialog->Open();
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_EQ(host_->FocusedElement(), dialog->field.get());
  dialog->Open();  // reopening records nothing new
  dialog->Close();
  EXPECT_FALSE(dialog->IsVisible());
  EXPECT_EQ(host_->FocusedElement(), opener_.get());
  dialog->Close();
  EXPECT_EQ(dialog->closes, 1);
  EXPECT_EQ(DialogFocusMap().count(dialog.get()), 0u);
}

TEST_F(DialogPresentationTest, OpeningFromItsOwnFieldRecordsNothing) {
  Host(400, 300);
  auto dialog = AddDialog<PlainDialog>();
  dialog->Open();
  dialog->Close();
  dialog->SetVisible(true);
  host_->Focus(dialog->field.get());
  dialog->Open();
  EXPECT_EQ(DialogFocusMap().count(dialog.get()), 0u);
  dialog->Close();
}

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

TEST_F(DialogPresentationTest, AGoneOpenerIsNotFocused) {
  Host(400, 300);
  auto dialog = AddDialog<PlainDialog>();
  FocusOpener();
  dialog->Open();
  stage_->RemoveChild(opener_.get());
  opener_.reset();
  Element* before = host_->FocusedElement();
  dialog->Close();
  EXPECT_EQ(dialog->closes, 1);
  EXPECT_EQ(host_->FocusedElement(), before);
  EXPECT_EQ(DialogFocusMap().count(dialog.get()), 0u);
}

TEST_F(DialogPresentationTest, ADialogDestroyedWhileOpenLeavesNoRecord) {
  Host(400, 300);
  const Element* address = nullptr;
  {
    auto dialog = AddDialog<PlainDialog>();
    address = dialog.get();
    FocusOpener();
    dialog->Open();
    EXPECT_EQ(DialogFocusMap().count(address), 1u);
    stage_->RemoveChild(dialog.get());
  }
  EXPECT_EQ(DialogFocusMap().count(address), 0u);
  // A new dialog opened from inside the tree hands nothing stale back.
  auto next = AddDialog<PlainDialog>();
  next->Close();
  EXPECT_EQ(DialogFocusMap().count(next.get()), 0u);
}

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
    testing::RetroChromePainter retro;
    card.RefreshStyle();
    EXPECT_FALSE(header->IsVisible());
    EXPECT_EQ(DialogCard::BodyTop(), ChromeDialogMargin() + ChromeDialogCaptionHeight() + 4);
    EXPECT_GT(DialogCard::BodyTop(), 35);
  }
  card.RefreshStyle();
  EXPECT_TRUE(header->IsVisible());
  card.SetTitle(L"Rename");
  EXPECT_EQ(card.AccessibleName(), L"Rename");
}

// ---- The modal dialog ----

class ModalDialogTest : public DialogTest {
 protected:
  void Arranged(float width, float height) {
    modal_.Arrange({0, 0, width, height});
  }
  std::vector<float> FillWidths() const {
    std::vector<float> widths;
    for (const auto& call : chrome_.calls)
      if (call.kind == ChromeElement::ProgressFill) widths.push_back(call.args.Bounds.width);
    return widths;
  }
  testing::RecordingChromePainter chrome_;
  ModalDialog modal_;
};

struct ModalCardCase {
  const char* id;
  bool detail;
  int code;
  Size window;
  Size card;
};

TEST_F(ModalDialogTest, CardArithmetic) {
  const ModalCardCase cases[] = {
      {"detail, one line, 300 high", true, 0, {800, 300}, {620, 252}},
      {"plain", false, 0, {800, 600}, {440, 260}},
      {"a 21-module code", false, 21, {668, 900}, {620, 520}},
      {"an area too small", false, 0, {40, 30}, {0, 260}},
  };
  modal_.Open(L"Scan", L"Scanning");
  for (const ModalCardCase& c : cases) {
    modal_.detailLayout = c.detail;
    modal_.SetModuleMatrix(std::vector<std::uint8_t>(static_cast<std::size_t>(c.code * c.code), 1), c.code);
    Arranged(c.window.width, c.window.height);
    EXPECT_EQ(modal_.cardRect.width, c.card.width) << c.id;
    EXPECT_EQ(modal_.cardRect.height, c.card.height) << c.id;
    EXPECT_EQ(modal_.cardRect.x, (c.window.width - c.card.width) / 2) << c.id;
  }
}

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
  SetMotionMode(Motion::Off);
  modal_.SetBusy(true);
  EXPECT_FALSE(modal_.IsRegistered());
  recorder_.ClearForReuse();
  modal_.OnPaint(renderer_);
  EXPECT_FALSE(modal_.IsRegistered());
  const Color stripe = ThemeColorNumber(224);
  int cores = 0;
  for (const auto& r : recorder_.Records())
    if (r.color == Packed(Color{stripe.r, stripe.g, stripe.b, stripe.a * 0.68f})) ++cores;
  EXPECT_EQ(cores, 3);
  SetMotionMode(Motion::On);
  modal_.UpdateMotion();
  EXPECT_TRUE(modal_.IsRegistered());
  EXPECT_TRUE(modal_.Tick(1.35 / 2));
  EXPECT_NEAR(modal_.animationPhase, 0.5f, 1e-5);
  modal_.Close();
  EXPECT_FALSE(modal_.IsRegistered());
}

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
    dialog_->onClose = [this] { log_.push_back(dialog_->open ? "close while open" : "close"); };
  }
  void Layout() { host_->Layout(); }
  std::vector<std::string> Take() { return std::exchange(log_, {}); }

  std::shared_ptr<ConfirmationDialog> dialog_;
  std::vector<std::string> log_;
};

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
    EXPECT_EQ(button->Element::MinimumSize().width, 24);
    EXPECT_EQ(button->Element::MinimumSize().height, 24);
  }
}

TEST_F(ConfirmationTest, FourOpenForms) {
  enum class Form { Plain, Alternative, Destructive, Message };
  struct FormCase {
    const char* id;
    Form form;
    bool message, alternative, enter_cancels;
    bool alternative_shown, cancel_shown, destructive_look;
    const wchar_t* confirm_label;
    const char* enter;
    const char* escape;
  };
  const FormCase cases[] = {
      {"Open", Form::Plain, false, false, false, false, true, false, L"Continue", "close confirm", "close cancel"},
      {"OpenWithAlternative", Form::Alternative, false, true, false, true, true, false, L"Continue",
       "close confirm", "close cancel"},
      {"OpenDestructive", Form::Destructive, false, false, true, false, true, true, L"Continue", "close cancel",
       "close cancel"},
      {"OpenMessage", Form::Message, true, false, false, false, false, false, L"OK", "close confirm", "close"},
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
      EXPECT_EQ(dialog_->ConfirmButton()->Label, c.confirm_label) << c.id;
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
  dialog_->ClearDestructive(ConfirmationDialog::NotifyCancel::Yes);
  EXPECT_TRUE(dialog_->enterCancels);
  EXPECT_TRUE(log_.empty());
  for (const auto notify : {ConfirmationDialog::NotifyCancel::No, ConfirmationDialog::NotifyCancel::Yes}) {
    dialog_->OpenWithAlternative(L"Save", L"Save?", L"", L"", L"");
    dialog_->enterCancels = true;
    dialog_->ClearDirtyFlags(kDirtyAll);
    dialog_->ClearDestructive(notify);
    EXPECT_FALSE(dialog_->enterCancels);
    EXPECT_TRUE(dialog_->open);
    EXPECT_TRUE(dialog_->DirtyFlags() & kDirtyPaint);
    EXPECT_EQ(Take(), notify == ConfirmationDialog::NotifyCancel::Yes ? std::vector<std::string>{"cancel"}
                                                                      : std::vector<std::string>{});
    Press(kKeyEnter);
    EXPECT_EQ(Take(), (std::vector<std::string>{"close", "confirm"}));
  }
}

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

TEST_F(ConfirmationTest, ReopeningFromOnCloseKeepsTheCopiedConfirm) {
  int reopened = 0;
  dialog_->onClose = [this, &reopened] {
    log_.push_back("close");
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
  host_->Click({card.x + 2, card.y + 2}, 0);
  EXPECT_TRUE(dialog_->open);
  EXPECT_TRUE(dialog_->OnPointerDown(testing::At(5, 5)));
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
    const float measured = dialog_->MessageLabel()->Measure({0, inner, 0, static_cast<float>(c.height)}).height;
    EXPECT_FLOAT_EQ(card.height, std::max(measured, 72 * s) + DialogCard::BodyTop() + 2 * gap + actions.height);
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
  EXPECT_FLOAT_EQ(card.x + card.width - 1 - (actions.x + actions.width), 10 - 2 - actions.width);
}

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
    std::unique_ptr<testing::RecordingChromePainter> painter;
    if (retro)
      painter = std::make_unique<testing::RetroChromePainter>();
    dialog_->Open(L"Remove the take", L"Sure?", L"", L"");
    Layout();
    PaintRecorded(*dialog_);
    int titles = 0;
    for (const std::wstring& text : DrawnTexts())
      if (text == L"Remove the take") ++titles;
    EXPECT_EQ(titles, 1) << (retro ? "retro" : "default");
    ASSERT_FALSE(recorder_.Records().empty());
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
    dialog_->Cancel();
  }
}

}  // namespace
}  // namespace vx::ui
