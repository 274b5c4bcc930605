// The open-documents strip's input through the headless host: the key
// table, presses on close buttons, drag reordering, the overflow menu, file
// drops, help texts and the automation hooks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "tests/toolkit/collections/document_strip_fixture.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using testing::Doc;
using testing::IdsOf;
using testing::NormalDoc;
using testing::NormalDocs;
using testing::PinnedDoc;

// A strip of five 100-DIP tabs filling a 600 x 29 headless window: tab i
// spans x 100 i .. 100 i + 100, its close button x 100 i + 76 .. 100 i + 100.
class DocumentStripInput : public testing::DocumentStripTest {
 protected:
  void SetUp() override {
    DocumentStripTest::SetUp();
    ASSERT_TRUE(host_.Initialize(600, 29, 96, nullptr));
    strip_ = std::make_shared<DocumentStrip>();
    strip_->SetDocuments(NormalDocs(5));
    strip_->onCloseRequested = [this](std::uint64_t id) {
      closeRequests_.push_back(id);
      return true;
    };
    host_.SetRoot(strip_);
    host_.Layout();
  }
  void Show(std::vector<Doc> docs, float width) {
    strip_->SetDocuments(std::move(docs));
    testing::DocumentStripTest::Lay(*strip_, {0, 0, width, 29});
  }

  HeadlessHost host_;
  std::shared_ptr<DocumentStrip> strip_;
  std::vector<std::uint64_t> closeRequests_;
};

TEST_F(DocumentStripInput, KeysMoveWrapAndClose) {
  SetMotionMode(Motion::Off);
  struct Row {
    std::uint64_t active;  // 0: none
    std::uint32_t key;
    std::uint32_t modifiers;
    bool consumed;
    std::uint64_t activeAfter;
    std::vector<std::uint64_t> closed;
  };
  const Row rows[] = {
      {1, 37, 0, true, 5, {}},             // Left on the first tab wraps to the last
      {5, 39, 0, true, 1, {}},             // Right on the last wraps to the first
      {0, 39, 0, true, 2, {}},             // Right with none active starts from the first
      {0, 37, 0, true, 5, {}},             // Left with none active: the last
      {3, 36, 0, true, 1, {}},             // Home
      {3, 35, 0, true, 5, {}},             // End
      {3, 37, kModShift, false, 3, {}},    // modified arrows are the parent's
      {3, 87, kModCtrl, true, 4, {3}},     // Ctrl+W closes the active tab
      {3, 46, 0, true, 4, {3}},            // so does Delete
      {0, 46, 0, true, 0, {}},             // nothing active: consumed, nothing closed
      {3, 87, kModCtrl | kModShift, false, 3, {}},
      {3, 65, kModCtrl, false, 3, {}},     // Ctrl with another key is the parent's
      {3, 27, 0, false, 3, {}},            // Esc with nothing to cancel is the parent's
      {3, 65, 0, false, 3, {}},            // other keys too
  };
  for (const Row& row : rows) {
    strip_->SetDocuments({});
    strip_->SetDocuments(NormalDocs(5));
    strip_->activeId = row.active;
    closeRequests_.clear();
    EXPECT_EQ(strip_->OnKeyDown(testing::Key(row.key, row.modifiers)), row.consumed) << row.key;
    EXPECT_EQ(strip_->activeId, row.activeAfter) << row.key << " from " << row.active;
    EXPECT_EQ(closeRequests_, row.closed) << row.key;
  }
  // Enter tells the owner the active document again, and nothing without one
  // or without a handler to tell.
  strip_->activeId = 2;
  EXPECT_TRUE(strip_->OnKeyDown(testing::Key(kKeyEnter)));
  std::vector<std::uint64_t> told;
  strip_->onDocumentActivated = [&](std::uint64_t id) { told.push_back(id); };
  strip_->activeId = 2;
  EXPECT_TRUE(strip_->OnKeyDown(testing::Key(kKeyEnter)));
  strip_->activeId = 0;
  EXPECT_TRUE(strip_->OnKeyDown(testing::Key(kKeyEnter)));
  EXPECT_EQ(told, (std::vector<std::uint64_t>{2}));
  // Keys are the parent's when there are no documents or the strip is disabled.
  strip_->SetEnabled(false);
  EXPECT_FALSE(strip_->OnKeyDown(testing::Key(kKeyRight)));
  EXPECT_FALSE(strip_->OnPointerDown(testing::At(150, 14)));
  strip_->SetEnabled(true);
  strip_->SetDocuments({});
  EXPECT_FALSE(strip_->OnKeyDown(testing::Key(kKeyRight)));
}

TEST_F(DocumentStripInput, EscCancelsAPressOrADrag) {
  SetMotionMode(Motion::Off);
  ASSERT_TRUE(host_.PointerDown({188, 14}, 1, 0));  // tab 2's close button
  EXPECT_TRUE(strip_->IsPressed());
  EXPECT_TRUE(strip_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_EQ(strip_->pressedPart, DocumentStrip::PressedPart::None);
  EXPECT_EQ(strip_->pressedId, 0u);
  EXPECT_FALSE(strip_->IsPressed());
  host_.PointerUp({188, 14}, 1, 0);
  EXPECT_TRUE(closeRequests_.empty());

  ASSERT_TRUE(host_.PointerDown({150, 14}, 1, 0));  // tab 2's body: a drag
  host_.PointerMove({420, 14}, 0);
  ASSERT_TRUE(strip_->dragging);
  ASSERT_GE(strip_->dropIndex, 0);
  EXPECT_TRUE(strip_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_FALSE(strip_->dragging);
  EXPECT_EQ(strip_->dropIndex, -1);
  EXPECT_FALSE(strip_->IsPressed());
}

TEST_F(DocumentStripInput, PressesTakeOnlyTheButtonsATabStillHas) {
  SetMotionMode(Motion::Off);
  std::vector<Doc> docs = NormalDocs(2);
  docs[1].playing = true;
  Show(docs, 600);
  const Rect stop = strip_->tabSlots[1].stopBounds;
  const Rect close = strip_->tabSlots[0].closeBounds;
  ASSERT_GT(stop.width, 0);
  EXPECT_FALSE(strip_->OnPointerDown(testing::At(400, 14)));  // right of the tabs
  EXPECT_FALSE(strip_->OnPointerDown(testing::At(50, 14, 2)));  // a secondary press
  EXPECT_EQ(strip_->activeId, 1u);
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(stop.x + 2, 14)));
  EXPECT_EQ(strip_->pressedPart, DocumentStrip::PressedPart::StopButton);
  strip_->OnPointerCancel({});
  // Before the next layout the tab stops playing and loses its close button:
  // presses there land on the tabs themselves.
  docs[1].playing = false;
  docs[0].closable = false;
  strip_->SetDocuments(docs);
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(stop.x + 2, 14)));
  EXPECT_EQ(strip_->pressedPart, DocumentStrip::PressedPart::None);
  EXPECT_EQ(strip_->activeId, 2u);
  strip_->OnPointerCancel({});
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(close.x + 2, 14)));
  EXPECT_EQ(strip_->pressedPart, DocumentStrip::PressedPart::None);
  EXPECT_EQ(strip_->activeId, 1u);
  strip_->OnPointerCancel({});
  // A playing tab's body beside its stop button is the tab's.
  docs[1].playing = true;
  Show(docs, 600);
  const Rect body = strip_->TabBounds(2);
  ASSERT_GT(body.x + body.width / 2, strip_->StopButtonBounds(2).x + strip_->StopButtonBounds(2).width);
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(body.x + body.width / 2, 14)));
  EXPECT_EQ(strip_->pressedPart, DocumentStrip::PressedPart::None);
  EXPECT_EQ(strip_->activeId, 2u);
}

TEST_F(DocumentStripInput, APressOnATabFocusesTheStripAndHandsOnTheEarlierFocus) {
  std::vector<Element*> focused;
  strip_->onActivationChanging = [&](std::uint64_t, std::uint64_t, Element* element) { focused.push_back(element); };
  ASSERT_EQ(host_.FocusedElement(), nullptr);
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(250, 14)));
  EXPECT_EQ(host_.FocusedElement(), strip_.get());
  EXPECT_EQ(focused, (std::vector<Element*>{nullptr}));
}

TEST_F(DocumentStripInput, ACloseButtonClosesOnlyWhenReleasedOverIt) {
  SetMotionMode(Motion::Off);
  host_.PointerMove({188, 14}, 0);
  ASSERT_TRUE(host_.PointerDown({188, 14}, 1, 0));
  host_.PointerMove({130, 14}, 0);
  EXPECT_FALSE(strip_->pressedInside);
  host_.PointerUp({130, 14}, 1, 0);
  EXPECT_TRUE(closeRequests_.empty());
  EXPECT_FALSE(strip_->IsPressed());
  EXPECT_EQ(strip_->activeId, 1u);  // a press on a close button does not activate

  ASSERT_TRUE(host_.PointerDown({188, 14}, 1, 0));
  host_.PointerMove({130, 14}, 0);
  host_.PointerMove({190, 10}, 0);
  host_.PointerUp({190, 10}, 1, 0);
  EXPECT_EQ(closeRequests_, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(IdsOf(strip_->documents), (std::vector<std::uint64_t>{1, 3, 4, 5}));
}

TEST_F(DocumentStripInput, AMiddlePressClosesClosableTabsOnly) {
  SetMotionMode(Motion::Off);
  std::vector<Doc> docs = NormalDocs(5);
  docs[2].closable = false;
  Show(docs, 600);
  EXPECT_FALSE(host_.PointerDown({250, 14}, 3, 0));
  ASSERT_TRUE(host_.PointerDown({350, 14}, 3, 0));
  host_.PointerUp({350, 14}, 3, 0);
  EXPECT_EQ(closeRequests_, (std::vector<std::uint64_t>{4}));
}

TEST_F(DocumentStripInput, DraggingATabReportsItsNewPlace) {
  struct Row {
    float dropX;
    int dropIndex;
    std::vector<std::pair<int, int>> reported;
  };
  const Row rows[] = {
      {370, 4, {{1, 3}}},  // right half of tab 3
      {210, 2, {}},        // left half of tab 2: the same place
      {120, 1, {}},        // left half of its own tab: the same place
      {20, 0, {{1, 0}}},   // left half of tab 0
  };
  for (const Row& row : rows) {
    std::vector<std::pair<int, int>> reported;
    strip_->onReorder = [&](int from, int to) { reported.emplace_back(from, to); };
    host_.PointerMove({150, 14}, 0);
    ASSERT_TRUE(host_.PointerDown({150, 14}, 1, 0));
    EXPECT_EQ(strip_->activeId, 2u);
    EXPECT_TRUE(strip_->IsPressed());
    host_.PointerMove({152, 14}, 0);  // within the threshold
    EXPECT_FALSE(strip_->dragging);
    host_.PointerMove({156, 14}, 0);  // 6 DIPs away: beyond it
    EXPECT_TRUE(strip_->dragging);
    host_.PointerMove({row.dropX, 14}, 0);
    EXPECT_EQ(strip_->dropIndex, row.dropIndex) << row.dropX;
    host_.PointerUp({row.dropX, 14}, 1, 0);
    EXPECT_EQ(reported, row.reported) << row.dropX;
    EXPECT_FALSE(strip_->dragArmed);
  }
}

TEST_F(DocumentStripInput, PinnedTabsActivateButNeverDrag) {
  Show({PinnedDoc(9), NormalDoc(1), NormalDoc(2)}, 600);
  strip_->activeId = 1;
  EXPECT_TRUE(host_.PointerDown({30, 14}, 1, 0));
  EXPECT_EQ(strip_->activeId, 9u);
  EXPECT_FALSE(strip_->dragArmed);
  // A drag of a normal tab never lands before the pinned one.
  EXPECT_EQ(strip_->DropIndexAt(0), 1);
  host_.PointerUp({30, 14}, 1, 0);
  // A tab of another kind is not pinned, yet only normal tabs drag.
  Doc other = NormalDoc(3);
  other.kind = static_cast<DocumentStrip::DocumentKind>(2);
  Show({NormalDoc(1), other}, 600);
  EXPECT_TRUE(host_.PointerDown({150, 14}, 1, 0));
  EXPECT_EQ(strip_->activeId, 3u);
  EXPECT_FALSE(strip_->dragArmed);
  host_.PointerUp({150, 14}, 1, 0);
  // Nor after the right half of an earlier pinned tab.
  Show({PinnedDoc(9), PinnedDoc(8), NormalDoc(1)}, 600);
  EXPECT_EQ(strip_->DropIndexAt(90), 2);
}

TEST_F(DocumentStripInput, TheOverflowMenuListsHiddenTabsAndActivatesTheChoice) {
  std::vector<Doc> docs = NormalDocs(4);
  docs[2].title = L"gamma";
  docs[3].title = L"delta";
  docs[3].unsaved = true;
  Show(docs, 250);
  ASSERT_TRUE(strip_->overflowVisible);
  EXPECT_EQ(strip_->AutomationItemBounds(3).x, strip_->overflowBounds.x);  // a hidden tab reports the button
  ASSERT_TRUE(host_.PointerDown({150, 14}, 1, 0));  // a tab beside the button is the tab's
  host_.PointerUp({150, 14}, 1, 0);
  EXPECT_FALSE(host_.PopupMenu().Open);
  EXPECT_EQ(strip_->activeId, 2u);
  EXPECT_FALSE(strip_->OnPointerDown(testing::At(236, 14, 3)));  // only the primary button opens the menu
  ASSERT_TRUE(host_.PointerDown({236, 14}, 1, 0));
  host_.PointerUp({236, 14}, 1, 0);
  ASSERT_TRUE(host_.PopupMenu().Open);
  std::vector<std::wstring> texts;
  for (const MenuItem& item : host_.PopupMenu().Items) texts.push_back(item.text);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"gamma", L"delta *"}));
  EXPECT_EQ(host_.PopupMenu().Items[0].id, 2);  // the menu's ids are document indexes
  EXPECT_TRUE(testing::RectNear(strip_->AutomationItemBounds(0), strip_->tabSlots[0].bounds));
  EXPECT_EQ(strip_->DropIndexAt(10), 0);  // hidden tabs play no part in a drop's place
  ASSERT_TRUE(host_.InvokeMenuCommand(3));
  EXPECT_EQ(strip_->activeId, 4u);
  testing::DocumentStripTest::Lay(*strip_, {0, 0, 250, 29});
  EXPECT_FALSE(strip_->IsTabHidden(4));
}

TEST_F(DocumentStripInput, AnOverflowChoiceAfterTheStripIsGoneDoesNothing) {
  Show(NormalDocs(4), 250);
  int activated = 0;
  strip_->onDocumentActivated = [&](std::uint64_t) { ++activated; };
  ASSERT_TRUE(host_.PointerDown({236, 14}, 1, 0));
  host_.PointerUp({236, 14}, 1, 0);
  ASSERT_TRUE(host_.PopupMenu().Open);
  host_.SetRoot(std::make_shared<Element>());
  strip_.reset();
  host_.InvokeMenuCommand(3);
  EXPECT_EQ(activated, 0);
}

TEST_F(DocumentStripInput, AnOverflowChoiceForAClosedDocumentDoesNothing) {
  Show(NormalDocs(4), 250);
  strip_->SelectFromOverflow(7);
  strip_->SelectFromOverflow(-1);
  EXPECT_EQ(strip_->activeId, 1u);
}

TEST_F(DocumentStripInput, DroppedFilesReachTheOwnerWhenItTakesThem) {
  DragPayload files;
  files.files = {L"/audio/a.wav", L"/audio/b.wav"};
  EXPECT_FALSE(host_.DragAndDrop(files, {50, 14}, {150, 14}, 0));  // no taker set

  std::vector<std::wstring> dropped;
  int payloads = 0;
  strip_->onPayloadDropped = [&](const DragPayload& payload) { payloads += static_cast<int>(payload.files.size()); };
  EXPECT_TRUE(host_.DragAndDrop(files, {50, 14}, {150, 14}, 0));
  EXPECT_EQ(payloads, 2);  // without a files taker the whole payload goes on

  strip_->onFilesDropped = [&](const std::vector<std::wstring>& paths) { dropped = paths; };
  EXPECT_TRUE(host_.DragAndDrop(files, {50, 14}, {150, 14}, 0));
  EXPECT_EQ(dropped, files.files);
  EXPECT_EQ(payloads, 2);
}

TEST_F(DocumentStripInput, HelpTextsNameThePartUnderThePointer) {
  std::vector<Doc> docs = {PinnedDoc(9), NormalDoc(1), NormalDoc(2), NormalDoc(3), NormalDoc(4)};
  docs[1].playing = true;
  docs[2].path.clear();
  Show(docs, 440);
  ASSERT_TRUE(strip_->overflowVisible);
  const Rect stop = strip_->StopButtonBounds(1);
  struct Row {
    Point at;
    std::wstring text;
  };
  const Row rows[] = {
      {{420, 14}, L"More open documents"},
      {{stop.x + 4, stop.y + 4}, L"Stop playback"},
      {{30, 14}, L"Browse and audition. Ctrl+double-click or Edit opens a tab."},
      {{strip_->TabBounds(1).x + 60, 14}, L"/audio/1.wav"},
      {{strip_->TabBounds(2).x + 30, 14}, L"Unsaved audio file"},
      {{30, 40}, L""},  // below the tabs
  };
  for (const Row& row : rows) EXPECT_EQ(strip_->HelpText(row.at), row.text) << row.at.x;
  // Before the next layout the tab stops playing and the pinned one becomes
  // closable: neither keeps its special text.
  docs[1].playing = false;
  docs[0].closable = true;
  strip_->SetDocuments(docs);
  EXPECT_EQ(strip_->HelpText({stop.x + 4, stop.y + 4}), L"/audio/1.wav");
  EXPECT_EQ(strip_->HelpText({30, 14}), L"/audio/9.wav");
}

TEST_F(DocumentStripInput, HoverFollowsTabsAndCloseButtonsUntilThePointerLeaves) {
  struct Step {
    float x;
    int tab;
    int close;
  };
  const Step steps[] = {{150, 1, -1}, {188, 1, 1}, {150, 1, -1}, {250, 2, -1},
                        {288, 2, 2},  {388, 3, 3}, {550, -1, -1}, {188, 1, 1}};
  for (const Step& step : steps) {
    EXPECT_FALSE(strip_->OnPointerMove(testing::At(step.x, 14))) << step.x;
    EXPECT_EQ(strip_->hoverIndex, step.tab) << step.x;
    EXPECT_EQ(strip_->hoverCloseIndex, step.close) << step.x;
  }
  EXPECT_FALSE(strip_->OnPointerLeave(testing::At(700, 14)));
  EXPECT_EQ(strip_->hoverIndex, -1);
  EXPECT_EQ(strip_->hoverCloseIndex, -1);
  // An armed drag keeps the hover when the pointer leaves.
  strip_->OnPointerMove(testing::At(150, 14));
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(150, 14)));
  strip_->OnPointerLeave(testing::At(700, 14));
  EXPECT_EQ(strip_->hoverIndex, 1);
  strip_->OnPointerCancel({});
  // A pressed part tracks its own rectangle, not the hover.
  strip_->OnPointerMove(testing::At(288, 14));
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(288, 14)));
  EXPECT_TRUE(strip_->OnPointerMove(testing::At(150, 14)));
  EXPECT_FALSE(strip_->pressedInside);
  EXPECT_EQ(strip_->hoverIndex, 2);
  EXPECT_EQ(strip_->hoverCloseIndex, 2);
}

TEST_F(DocumentStripInput, PressedButtonsTrackTheirOwnRectangles) {
  std::vector<Doc> docs = NormalDocs(3);
  docs[1].playing = true;
  Show(docs, 600);
  std::vector<std::uint64_t> stopped;
  strip_->onStopPlayback = [&](std::uint64_t id) { stopped.push_back(id); };
  const Rect stop = strip_->tabSlots[1].stopBounds;
  const Rect tab = strip_->tabSlots[1].bounds;
  const Point onStop = {stop.x + stop.width * 0.5f, stop.y + stop.height * 0.5f};
  const Point onBody = {strip_->tabSlots[1].closeBounds.x - 2, 14};
  ASSERT_TRUE(tab.Contains(onBody));
  ASSERT_FALSE(stop.Contains(onBody));
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(onStop.x, onStop.y)));
  EXPECT_EQ(strip_->pressedPart, DocumentStrip::PressedPart::StopButton);
  strip_->OnPointerMove(testing::At(onBody.x, onBody.y));
  EXPECT_FALSE(strip_->pressedInside);  // off the stop button, still on its tab
  strip_->OnPointerMove(testing::At(onStop.x, onStop.y));
  EXPECT_TRUE(strip_->OnPointerUp(testing::At(onStop.x, onStop.y)));
  EXPECT_EQ(stopped, (std::vector<std::uint64_t>{2}));
  EXPECT_TRUE(closeRequests_.empty());  // the stop button stops, it does not close

  // A middle press closes on a release anywhere over its tab.
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(tab.x + 10, 14, 3)));
  strip_->OnPointerMove(testing::At(onBody.x, onBody.y));
  EXPECT_TRUE(strip_->pressedInside);
  strip_->OnPointerUp(testing::At(onBody.x, onBody.y, 3));
  EXPECT_EQ(closeRequests_, (std::vector<std::uint64_t>{2}));
}

TEST_F(DocumentStripInput, AReleaseEndsOnlyWhatItsOwnButtonStarted) {
  SetMotionMode(Motion::Off);
  EXPECT_FALSE(strip_->OnPointerUp(testing::At(150, 14)));     // nothing pressed or armed
  EXPECT_FALSE(strip_->OnPointerUp(testing::At(150, 14, 3)));
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(150, 14)));    // arms a drag of tab 1
  EXPECT_TRUE(strip_->OnPointerUp(testing::At(150, 14, 3)));   // another button: taken, the drag stays
  EXPECT_TRUE(strip_->dragArmed);
  EXPECT_TRUE(strip_->OnPointerUp(testing::At(150, 14)));      // before the threshold: disarms
  EXPECT_FALSE(strip_->dragArmed);
  EXPECT_FALSE(strip_->IsPressed());

  ASSERT_TRUE(strip_->OnPointerDown(testing::At(288, 14)));    // tab 2's close button
  EXPECT_TRUE(strip_->OnPointerUp(testing::At(288, 14, 3)));
  EXPECT_EQ(strip_->pressedPart, DocumentStrip::PressedPart::CloseButton);
  EXPECT_TRUE(closeRequests_.empty());
  EXPECT_TRUE(strip_->OnPointerUp(testing::At(288, 14)));
  EXPECT_EQ(strip_->pressedPart, DocumentStrip::PressedPart::None);
  EXPECT_FALSE(strip_->IsPressed());
  EXPECT_EQ(closeRequests_, (std::vector<std::uint64_t>{3}));
}

TEST_F(DocumentStripInput, CommitsAndCancelsEndWhatIsUnderWay) {
  std::vector<std::pair<int, int>> reported;
  strip_->onReorder = [&](int from, int to) { reported.emplace_back(from, to); };
  struct Row {
    bool dragging;
    int dragFrom;
    int dropIndex;
    std::vector<std::pair<int, int>> reported;
  };
  const Row rows[] = {{true, 1, 4, {{1, 3}}}, {true, 1, -1, {}}, {false, 1, 4, {}}, {true, -1, 4, {}}};
  for (const Row& row : rows) {
    reported.clear();
    strip_->dragArmed = true;
    strip_->dragging = row.dragging;
    strip_->dragFrom = row.dragFrom;
    strip_->dropIndex = row.dropIndex;
    strip_->CommitDrag();
    EXPECT_EQ(reported, row.reported) << row.dragging << " " << row.dragFrom << " " << row.dropIndex;
    EXPECT_FALSE(strip_->dragArmed);
    EXPECT_EQ(strip_->dropIndex, -1);
  }
  // Without a handler a drop only ends the drag.
  strip_->onReorder = nullptr;
  strip_->dragArmed = strip_->dragging = true;
  strip_->dragFrom = 1;
  strip_->dropIndex = 4;
  strip_->CommitDrag();
  EXPECT_FALSE(strip_->dragging);

  EXPECT_FALSE(strip_->OnPointerCancel({}));  // nothing under way
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(150, 14)));
  EXPECT_TRUE(strip_->OnPointerCancel({}));
  EXPECT_FALSE(strip_->dragArmed);
  ASSERT_TRUE(strip_->OnPointerDown(testing::At(288, 14)));
  EXPECT_TRUE(strip_->OnPointerCancel({}));
  EXPECT_EQ(strip_->pressedPart, DocumentStrip::PressedPart::None);
}

TEST_F(DocumentStripInput, AnOverflowChoiceScrollsOnlyATabLeftOfTheView) {
  std::vector<Doc> docs = NormalDocs(4);
  docs[3].playing = true;  // kept in view before the active first tab
  Show(docs, 250);
  ASSERT_EQ(strip_->activeId, 1u);
  ASSERT_TRUE(strip_->IsTabHidden(1));
  ASSERT_GT(strip_->scrollOffset, 0u);
  strip_->ClearDirtyFlags(kDirtyAll);
  strip_->SelectFromOverflow(0);
  EXPECT_EQ(strip_->scrollOffset, 0u);
  EXPECT_EQ(strip_->DirtyFlags() & kDirtyAll, kDirtyAll);

  Show(NormalDocs(4), 250);
  ASSERT_EQ(strip_->scrollOffset, 0u);
  ASSERT_TRUE(strip_->IsTabHidden(4));
  strip_->SelectFromOverflow(3);  // on the right: the next layout brings it in
  EXPECT_EQ(strip_->scrollOffset, 0u);
  EXPECT_EQ(strip_->activeId, 4u);
}

TEST_F(DocumentStripInput, DropsAreTakenOnlyByAHandlerForWhatTheyCarry) {
  DragPayload files;
  files.files = {L"/audio/a.wav"};
  DragPayload other;
  other.kind = L"clip";
  other.data = std::make_shared<int>(1);
  struct Row {
    const DragPayload* payload;
    bool fileTaker;
    bool payloadTaker;
    bool accepted;
    int filesTaken;
    int payloadsTaken;
  };
  const Row rows[] = {
      {nullptr, true, true, false, 0, 0}, {&files, false, false, false, 0, 0}, {&files, true, false, true, 1, 0},
      {&files, false, true, true, 0, 1},  {&other, true, false, false, 0, 0},  {&other, true, true, true, 0, 1},
  };
  for (const Row& row : rows) {
    int filesTaken = 0;
    int payloadsTaken = 0;
    strip_->onFilesDropped = nullptr;
    strip_->onPayloadDropped = nullptr;
    if (row.fileTaker) strip_->onFilesDropped = [&](const std::vector<std::wstring>&) { ++filesTaken; };
    if (row.payloadTaker) strip_->onPayloadDropped = [&](const DragPayload&) { ++payloadsTaken; };
    const DragEvent event{{150, 14}, row.payload, 0};
    const int at = static_cast<int>(&row - rows);
    EXPECT_EQ(strip_->CanAcceptDrop(event), row.accepted) << at;
    EXPECT_EQ(strip_->OnDragOver(event), row.accepted ? 1u : 0u) << at;
    EXPECT_EQ(strip_->OnDrop(event), row.accepted) << at;
    EXPECT_EQ(filesTaken, row.filesTaken) << at;
    EXPECT_EQ(payloadsTaken, row.payloadsTaken) << at;
  }
}

TEST_F(DocumentStripInput, AutomationNamesCarryTheTabState) {
  struct Row {
    std::wstring title;
    bool unsaved;
    bool playing;
    std::wstring name;
  };
  const Row rows[] = {
      {L"T", true, true, L"T, unsaved, playing, Stop playback available"},
      {L"", true, false, L"unsaved"},
      {L"T", false, false, L"T"},
  };
  for (const Row& row : rows) {
    Doc d = NormalDoc(1);
    d.title = row.title;
    d.unsaved = row.unsaved;
    d.playing = row.playing;
    Show({d, NormalDoc(2)}, 600);
    EXPECT_EQ(strip_->AutomationItemName(0), row.name);
  }
  EXPECT_EQ(strip_->AutomationItemName(2), L"");
  EXPECT_EQ(strip_->Name(), L"DocumentStrip");
  EXPECT_EQ(strip_->AccessibleName(), L"Open documents");
  strip_->AutomationSelect(1);
  EXPECT_TRUE(strip_->AutomationIsItemSelected(1));
  EXPECT_FALSE(strip_->AutomationIsItemSelected(0));
  EXPECT_EQ(strip_->ActiveDocumentIndex(), 1);
}

}  // namespace
}  // namespace vx::ui
