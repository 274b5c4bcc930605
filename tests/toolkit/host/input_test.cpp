// Simulated input routing through a hosted tree: focus on click, capture per
// button, context menus, clicks with counts, stepped drags, the wheel family,
// Escape, Space, context-menu keys, Tab navigation, key releases, cursors,
// and handlers that remove their own element while the host walks up.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/host/probe.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using testing::HostFixture;
using testing::Log;
using testing::Probe;

// root (0, 0, 400, 300) > panel (10, 10, 200, 100), focusable > btn (20, 20, 50, 30);
// other (250, 10, 100, 100), focusable.
struct Tree : HostFixture {
  // All rectangles are in the host's coordinates, also that of the nested btn: a pointer at x 30
  // gives btn a local x of 10, because btn starts at 20 and not at 10 + 20. Expected positions and
  // bounds in the tests depend on this layout.
  Tree() {
    panel = Add("panel", {10, 10, 200, 100});
    panel->SetFocusable(true);
    btn = panel->Add("btn", {20, 20, 50, 30});
    other = Add("other", {250, 10, 100, 100});
    other->SetFocusable(true);
    host.Layout();
  }
  // Shared owners beside the tree's own. The removal tests reset them so that the test no longer
  // keeps the element alive; after a reset, get() gives null here.
  std::shared_ptr<Probe> panel, btn, other;
};

// One row of the table: setup prepares the tree and may be null, run performs the input under test
// and returns the host's answer. The name also becomes the gtest name, so it has to be unique
// within its suite and made of letters, digits or underscores.
struct RoutingCase {
  const char* name;
  std::function<void(Tree&)> setup;
  std::function<bool(HeadlessHost&)> run;
  // Exact calls in exact order, made by run alone. An entry reads tag:slot and then its data:
  // "btn:dbl 30,30 b1 c2" is a double click at (30, 30) with button 1 and click count 2. With
  // button 0 the b part is absent.
  Log log;
  bool result;
  const char* focused;   // tag of the focused element, "" for none
  const char* captured;  // tag of the capture holder, "" for none
};

// Compares addresses and never reads through e. The null test comes first, since a reset member of
// the tree is null too and would otherwise match "no element". The "?" equals no expected tag, so
// an unknown element makes a case fail.
const char* TagOf(const Tree& t, const Element* e) {
  if (!e) return "";
  if (e == t.panel.get()) return "panel";
  if (e == t.btn.get()) return "btn";
  if (e == t.other.get()) return "other";
  if (e == t.root.get()) return "root";
  return "?";
}

class RoutingTest : public ::testing::TestWithParam<RoutingCase> {};

// Take empties the log between setup and run, so presses and focus changes made while preparing do
// not show up in the expected calls. Focus and capture are checked at the end, so they do include
// what setup left behind.
TEST_P(RoutingTest, CallsResultFocusAndCapture) {
  const RoutingCase& c = GetParam();
  Tree t;
  if (c.setup) c.setup(t);
  t.Take();
  const bool result = c.run(t.host);
  EXPECT_EQ(t.log, c.log);
  EXPECT_EQ(result, c.result);
  EXPECT_STREQ(TagOf(t, t.host.FocusedElement()), c.focused);
  EXPECT_STREQ(TagOf(t, t.host.Captured()), c.captured);
}

// Adds to what the probe says yes to; earlier answers stay. Most slots name a call that then
// returns true, while "text" makes the probe act as a text box and "drop" makes it accept drags.
void Answer(Probe& p, std::initializer_list<const char*> slots) {
  for (const char* s : slots) p.answers.insert(s);
}

// Lies in btn, and so in panel and root as well, which gives a bubbling event three stops: btn,
// panel, root.
const Point kInBtn{30, 30};
// Below other, which ends at y 110, and right of panel, which ends at x 210, so root is the
// element hit here.
const Point kEmpty{300, 200};

// The compound operations begin with a move, hence enter and move in their logs, while a bare
// PointerDown sends neither. A drag divides its path evenly: from (20, 20) to (100, 60) in 4 steps
// is 20 right and 10 down per step, giving 40,30, 60,40, 80,50 and 100,60. A second click arrives
// as dbl in place of a down, and dbl goes to the hit element without bubbling.
INSTANTIATE_TEST_SUITE_P(
    Pointer, RoutingTest,
    ::testing::Values(
        RoutingCase{"ClickHandledByUnfocusableFocusesTheFocusablePanel",
                    [](Tree& t) { Answer(*t.btn, {"down"}); },
                    [](HeadlessHost& h) { return h.Click(kInBtn, 0); },
                    {"btn:enter 30,30", "btn:move 30,30", "btn:down 30,30 b1", "panel:focus", "btn:up 30,30 b1"},
                    true, "panel", ""},
        RoutingCase{"UnhandledPressBubblesToTheRootAndChangesNoFocus", nullptr,
                    [](HeadlessHost& h) { return h.PointerDown(kInBtn, 1, 0); },
                    {"btn:down 30,30 b1", "panel:down 30,30 b1", "root:down 30,30 b1"}, false, "", ""},
        RoutingCase{"HandlerThatMovesFocusKeepsIt",
                    [](Tree& t) {
                      // Taking the press gives btn the capture, which is kept even though its
                      // handler sends the focus elsewhere.
                      Answer(*t.btn, {"down"});
                      Probe* other = t.other.get();
                      t.btn->on_call = [other](const std::string& slot) {
                        // Runs inside the down call, before the host would focus the nearest
                        // focusable ancestor. The log holds no panel:focus, so the host leaves a
                        // focus that the handler has already moved.
                        if (slot == "down") other->Focus();
                      };
                    },
                    [](HeadlessHost& h) { return h.PointerDown(kInBtn, 1, 0); },
                    {"btn:down 30,30 b1", "other:focus"}, true, "other", "btn"},
        RoutingCase{"SecondaryPressTakesNoFocusAndItsReleaseAsksForMenusUpTheChain",
                    [](Tree& t) {
                      Answer(*t.btn, {"down"});
                      // btn is asked for a menu first and declines, panel accepts, so root is not
                      // asked.
                      Answer(*t.panel, {"menu"});
                    },
                    [](HeadlessHost& h) {
                      // The press with button 2 is taken and captured but causes no focus call,
                      // unlike the same press with button 1.
                      h.PointerDown(kInBtn, 2, 0);
                      // The release goes to the holder and ends the capture, then the menu
                      // requests follow. btn does not answer the release, so the true result comes
                      // from panel's menu.
                      return h.PointerUp(kInBtn, 2, 0);
                    },
                    {"btn:down 30,30 b2", "btn:up 30,30 b2", "btn:menu 30,30", "panel:menu 30,30"}, true, "", ""},
        RoutingCase{"CaptureOfButtonOneIgnoresAReleaseOfButtonTwo",
                    [](Tree& t) { Answer(*t.btn, {"down"}); },
                    [](HeadlessHost& h) {
                      h.PointerDown(kInBtn, 1, 0);
                      // The capture belongs to button 1, so this release is routed by position to
                      // root, and btn still holds the capture afterwards. The menu request follows
                      // the same position.
                      return h.PointerUp(kEmpty, 2, 0);
                    },
                    {"btn:down 30,30 b1", "panel:focus", "root:up 300,200 b2", "root:menu 300,200"}, false,
                    "panel", "btn"},
        RoutingCase{"ReleaseOfTheCapturingButtonGoesToTheHolderAnywhere",
                    [](Tree& t) { Answer(*t.btn, {"down", "up"}); },
                    [](HeadlessHost& h) {
                      h.PointerDown(kInBtn, 1, 0);
                      // The point is far outside btn, yet the holder gets the release because the
                      // button is the one that took the capture. That ends the capture.
                      return h.PointerUp(kEmpty, 1, 0);
                    },
                    {"btn:down 30,30 b1", "panel:focus", "btn:up 300,200 b1"}, true, "panel", ""},
        RoutingCase{"CaptureTakenWithNoButtonEndsOnAnyRelease",
                    [](Tree& t) { Answer(*t.btn, {"down"}); },
                    [](HeadlessHost& h) {
                      // A press with button 0 is captured without moving the focus. No particular
                      // button owns such a capture, so the release of button 2 below goes to btn
                      // and ends it.
                      h.PointerDown(kInBtn, 0, 0);
                      // With the capture gone after the release, the menu request is routed by
                      // position and reaches root instead of btn.
                      return h.PointerUp(kEmpty, 2, 0);
                    },
                    {"btn:down 30,30", "btn:up 300,200 b2", "root:menu 300,200"}, false, "", ""},
        RoutingCase{"CapturedElementGetsMovesOutsideAndBecomesHovered",
                    [](Tree& t) { Answer(*t.btn, {"down"}); },
                    [](HeadlessHost& h) {
                      // Button 3 captures without focusing panel, which keeps focus calls out of
                      // the log. The press does not set the hover either, so btn:enter comes with
                      // the first move, although that move is outside btn.
                      h.PointerDown(kInBtn, 3, 0);
                      return h.PointerMove(kEmpty, 0);
                    },
                    {"btn:down 30,30 b3", "btn:enter 300,200", "btn:move 300,200"}, false, "", "btn"},
        RoutingCase{"DisabledCaptureHolderIsCancelledBeforeTheNextMove",
                    [](Tree& t) {
                      Answer(*t.btn, {"down"});
                      t.host.PointerDown(kInBtn, 3, 0);
                      // Disabling comes after the press, because btn must hold the capture first.
                      // The cancel is in the log of run, so it is sent when the next input
                      // arrives. It carries 0,0 and not the pointer's position, and the move is
                      // then routed by hit to root.
                      t.btn->SetEnabled(false);
                    },
                    [](HeadlessHost& h) { return h.PointerMove(kEmpty, 0); },
                    {"btn:cancel 0,0", "root:enter 300,200", "root:move 300,200"}, false, "", ""},
        RoutingCase{"PressedElementTakesTheCaptureBeforeItSeesThePress",
                    [](Tree& t) { t.btn->SetPressed(true); },
                    [](HeadlessHost& h) { return h.PointerDown(kInBtn, 1, 0); },
                    {"btn:down 30,30 b1", "panel:down 30,30 b1", "root:down 30,30 b1"}, false, "", "btn"},
        RoutingCase{"DoubleClickNotHandledSendsNoExtraRelease", nullptr,
                    [](HeadlessHost& h) { return h.DoubleClick(kInBtn, 0); },
                    {"btn:enter 30,30", "btn:move 30,30", "btn:down 30,30 b1", "panel:down 30,30 b1",
                     "root:down 30,30 b1", "btn:up 30,30 b1", "btn:dbl 30,30 b1 c2"},
                    false, "", ""},
        RoutingCase{"TripleClickStopsWhenTheDoubleClickIsNotTaken", nullptr,
                    [](HeadlessHost& h) { return h.TripleClick(kInBtn, 0); },
                    {"btn:enter 30,30", "btn:move 30,30", "btn:down 30,30 b1", "panel:down 30,30 b1",
                     "root:down 30,30 b1", "btn:up 30,30 b1", "btn:dbl 30,30 b1 c2"},
                    false, "", ""},
        RoutingCase{"HandledDoubleClickCapturesAndItsReleaseEndsTheCapture",
                    [](Tree& t) { Answer(*t.btn, {"dbl"}); },
                    [](HeadlessHost& h) { return h.DoubleClick(kInBtn, 2, 0); },
                    {"btn:enter 30,30", "btn:move 30,30", "btn:down 30,30 b2", "panel:down 30,30 b2",
                     "root:down 30,30 b2", "btn:up 30,30 b2", "btn:menu 30,30", "panel:menu 30,30",
                     "root:menu 30,30", "btn:dbl 30,30 b2 c2", "btn:up 30,30 b2", "btn:menu 30,30",
                     "panel:menu 30,30", "root:menu 30,30"},
                    true, "", ""},
        RoutingCase{"SendDoubleClickLeavesTheCaptureWithTheTaker",
                    [](Tree& t) { Answer(*t.btn, {"dbl"}); },
                    [](HeadlessHost& h) { return h.SendDoubleClick(kInBtn, 3, 0); },
                    {"btn:enter 30,30", "btn:move 30,30", "btn:down 30,30 b3", "panel:down 30,30 b3",
                     "root:down 30,30 b3", "btn:up 30,30 b3", "btn:dbl 30,30 b3 c2"},
                    true, "", "btn"},
        RoutingCase{"TripleClickSendsClickCountThreeWithoutTakingTheCapture",
                    [](Tree& t) { Answer(*t.btn, {"dbl", "down"}); },
                    [](HeadlessHost& h) { return h.TripleClick(kInBtn, 0); },
                    {"btn:enter 30,30", "btn:move 30,30", "btn:down 30,30 b1", "panel:focus", "btn:up 30,30 b1",
                     "btn:dbl 30,30 b1 c2", "btn:up 30,30 b1", "btn:move 30,30", "btn:down 30,30 b1",
                     "btn:up 30,30 b1", "btn:dbl 30,30 b1 c3"},
                    true, "panel", ""},
        RoutingCase{"DragWithStepsZeroMovesOnceToTheEnd",
                    [](Tree& t) { Answer(*t.btn, {"down"}); },
                    [](HeadlessHost& h) { return h.Drag({20, 20}, {100, 60}, 0, 0); },
                    {"btn:enter 20,20", "btn:move 20,20", "btn:down 20,20 b1", "panel:focus", "btn:move 100,60",
                     "btn:up 100,60 b1"},
                    true, "panel", ""},
        RoutingCase{"DragWithFourStepsMovesByQuarters",
                    [](Tree& t) { Answer(*t.btn, {"down"}); },
                    [](HeadlessHost& h) { return h.Drag({20, 20}, {100, 60}, 4, 0); },
                    {"btn:enter 20,20", "btn:move 20,20", "btn:down 20,20 b1", "panel:focus", "btn:move 40,30",
                     "btn:move 60,40", "btn:move 80,50", "btn:move 100,60", "btn:up 100,60 b1"},
                    true, "panel", ""},
        RoutingCase{"DragWhosePressIsNotTakenOnlyReleases", nullptr,
                    [](HeadlessHost& h) { return h.Drag({300, 200}, {350, 250}, 4, 0); },
                    {"root:enter 300,200", "root:move 300,200", "root:down 300,200 b1", "root:up 300,200 b1"},
                    false, "", ""},
        RoutingCase{"WheelBubblesUntilOneTakesIt",
                    [](Tree& t) { Answer(*t.panel, {"wheel"}); },
                    [](HeadlessHost& h) { return h.Wheel(kInBtn, 1, 0); },
                    {"btn:wheel 30,30", "panel:wheel 30,30"}, true, "", ""},
        RoutingCase{"WheelIgnoresTheCapture",
                    [](Tree& t) { Answer(*t.btn, {"down"}); },
                    [](HeadlessHost& h) {
                      // btn keeps the capture throughout, but the wheel below looks at what lies
                      // under the pointer and goes to root.
                      h.PointerDown(kInBtn, 3, 0);
                      return h.Wheel(kEmpty, -1, 0);
                    },
                    {"btn:down 30,30 b3", "root:wheel 300,200"}, false, "", "btn"},
        RoutingCase{"CursorQueryOverEmptySpaceGivesTheArrow", nullptr,
                    [](HeadlessHost& h) { return h.CursorAt(kEmpty, 0) == 1; }, {}, true, "", ""}),
    [](const ::testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

// A key goes first to the focused element and then up its ancestors to root; with no focus it
// starts at root. Built-in actions such as opening a menu or Tab navigation run after all of these
// declined, so the key entries come before the menu, blur and focus entries. Plain Space, text
// boxes and Escape depart from this order in the cases below.
INSTANTIATE_TEST_SUITE_P(
    Keys, RoutingTest,
    ::testing::Values(
        RoutingCase{"EscapeWithACaptureCancelsItFirst",
                    [](Tree& t) {
                      // Because btn answers the cancel, Escape is used up there and panel sees no
                      // key.
                      Answer(*t.btn, {"down", "cancel"});
                      // Button 1 also focuses panel, which is why the case ends with panel focused
                      // even though nothing calls Focus.
                      t.host.PointerDown(kInBtn, 1, 0);
                    },
                    [](HeadlessHost& h) { return h.KeyDown(27, 0, HeadlessHost::KeyRepeat::No); },
                    {"btn:cancel 0,0"}, true, "panel", ""},
        RoutingCase{"EscapeWithAnUntakenCancelReachesTheFocusedElement",
                    [](Tree& t) {
                      // btn leaves "cancel" unanswered. The capture is lost all the same, but
                      // Escape then carries on as an ordinary key to panel.
                      Answer(*t.btn, {"down"});
                      Answer(*t.panel, {"key"});
                      t.host.PointerDown(kInBtn, 1, 0);
                    },
                    [](HeadlessHost& h) { return h.KeyDown(27, 0, HeadlessHost::KeyRepeat::No); },
                    {"btn:cancel 0,0", "panel:key 27"}, true, "panel", ""},
        RoutingCase{"SpaceReachesARootHandlerBeforeTheFocusedElement",
                    [](Tree& t) {
                      // Both root and btn would take the key, so the log shows who is asked first:
                      // root, and btn is not called at all.
                      Answer(*t.root, {"key"});
                      Answer(*t.btn, {"key"});
                      // btn is not focusable in the plain tree, so it is made so before it is
                      // given the focus.
                      t.btn->SetFocusable(true);
                      t.host.Focus(t.btn.get());
                    },
                    [](HeadlessHost& h) { return h.KeyDown(32, 0, HeadlessHost::KeyRepeat::No); },
                    {"root:key 32"}, true, "btn", ""},
        RoutingCase{"ShiftSpaceGoesToTheFocusedElementFirst",
                    [](Tree& t) {
                      // The same setup as for plain Space; the Shift bit alone turns the order
                      // round, and btn takes the key before root is asked.
                      Answer(*t.root, {"key"});
                      Answer(*t.btn, {"key"});
                      t.btn->SetFocusable(true);
                      t.host.Focus(t.btn.get());
                    },
                    [](HeadlessHost& h) { return h.KeyDown(32, kModShift, HeadlessHost::KeyRepeat::No); },
                    {"btn:key 32"}, true, "btn", ""},
        RoutingCase{"SpaceInATextBoxGoesToTheTextBoxOnly",
                    [](Tree& t) {
                      // root would take the key but is never asked. The text box stops the routing
                      // without answering, so the result is false rather than true.
                      Answer(*t.root, {"key"});
                      Answer(*t.btn, {"text"});
                      t.btn->SetFocusable(true);
                      t.host.Focus(t.btn.get());
                    },
                    [](HeadlessHost& h) { return h.KeyDown(32, 0, HeadlessHost::KeyRepeat::No); },
                    {"btn:key 32"}, false, "btn", ""},
        RoutingCase{"UnhandledKeyClimbsFromTheFocusedElementToTheRoot",
                    [](Tree& t) {
                      // Nobody answers, so all three are asked from the inside out and the result
                      // is false.
                      t.btn->SetFocusable(true);
                      t.host.Focus(t.btn.get());
                    },
                    [](HeadlessHost& h) { return h.KeyDown(65, 0, HeadlessHost::KeyRepeat::Yes); },
                    {"btn:key 65", "panel:key 65", "root:key 65"}, false, "btn", ""},
        RoutingCase{"ShiftF10OpensTheFocusedElementsMenuAtItsClickablePoint",
                    [](Tree& t) {
                      // The menu point is the centre of the focused panel: 10 + 200 / 2 = 110 and
                      // 10 + 100 / 2 = 60. It stays the same as the request climbs to root.
                      Answer(*t.root, {"menu"});
                      t.host.Focus(t.panel.get());
                    },
                    [](HeadlessHost& h) { return h.KeyDown(121, kModShift, HeadlessHost::KeyRepeat::No); },
                    {"panel:key 121", "root:key 121", "panel:menu 110,60", "root:menu 110,60"}, true, "panel", ""},
        RoutingCase{"ApplicationsKeyOpensTheMenuToo",
                    [](Tree& t) {
                      // panel accepts the menu, so root, which saw the key, gets no menu request.
                      Answer(*t.panel, {"menu"});
                      t.host.Focus(t.panel.get());
                    },
                    [](HeadlessHost& h) { return h.KeyDown(93, 0, HeadlessHost::KeyRepeat::No); },
                    {"panel:key 93", "root:key 93", "panel:menu 110,60"}, true, "panel", ""},
        RoutingCase{"ApplicationsKeyOpensATextBoxsMenu",
                    [](Tree& t) {
                      // Unlike Space, this key does not stop at the text box: panel and root see
                      // it before the menu is requested. The point is btn's centre, 20 + 50 / 2 =
                      // 45 and 20 + 30 / 2 = 35.
                      Answer(*t.btn, {"text", "menu"});
                      t.btn->SetFocusable(true);
                      t.host.Focus(t.btn.get());
                    },
                    [](HeadlessHost& h) { return h.KeyDown(93, 0, HeadlessHost::KeyRepeat::No); },
                    {"btn:key 93", "panel:key 93", "root:key 93", "btn:menu 45,35"}, true, "btn", ""},
        RoutingCase{"ApplicationsKeyWithAModifierOpensNoMenu",
                    [](Tree& t) {
                      // panel would accept a menu, so the missing request is due to the modifier
                      // and not to a lack of takers.
                      Answer(*t.panel, {"menu"});
                      t.host.Focus(t.panel.get());
                    },
                    [](HeadlessHost& h) { return h.KeyDown(93, kModShift, HeadlessHost::KeyRepeat::No); },
                    {"panel:key 93", "root:key 93"}, false, "panel", ""},
        RoutingCase{"CtrlShiftF10OpensNoMenu",
                    [](Tree& t) {
                      Answer(*t.panel, {"menu"});
                      t.host.Focus(t.panel.get());
                    },
                    [](HeadlessHost& h) {
                      // The same key with Shift alone opens a menu; the added Ctrl bit is what
                      // prevents it.
                      return h.KeyDown(121, kModCtrl | kModShift, HeadlessHost::KeyRepeat::No);
                    },
                    {"panel:key 121", "root:key 121"}, false, "panel", ""},
        RoutingCase{"TabMovesFocusForward",
                    [](Tree& t) { t.host.Focus(t.panel.get()); },
                    [](HeadlessHost& h) { return h.KeyDown(9, 0, HeadlessHost::KeyRepeat::No); },
                    {"panel:key 9", "root:key 9", "panel:blur", "other:focus"}, true, "other", ""},
        RoutingCase{"ShiftTabMovesFocusBackwardAndWraps",
                    [](Tree& t) { t.host.Focus(t.panel.get()); },
                    [](HeadlessHost& h) { return h.KeyDown(9, kModShift, HeadlessHost::KeyRepeat::No); },
                    {"panel:key 9", "root:key 9", "panel:blur", "other:focus"}, true, "other", ""},
        RoutingCase{"ShiftTabMovesToThePreviousOfThree",
                    [](Tree& t) {
                      // With btn the order is panel, btn, other. Three stops are needed to tell
                      // the directions apart: with two, going back from panel wraps to other,
                      // which is also where going forward leads.
                      t.btn->SetFocusable(true);
                      t.host.Focus(t.btn.get());
                    },
                    [](HeadlessHost& h) { return h.KeyDown(9, kModShift, HeadlessHost::KeyRepeat::No); },
                    {"btn:key 9", "panel:key 9", "root:key 9", "btn:blur", "panel:focus"}, true, "panel", ""},
        RoutingCase{"CtrlTabDoesNoFocusNavigation",
                    [](Tree& t) { t.host.Focus(t.panel.get()); },
                    [](HeadlessHost& h) { return h.KeyDown(9, kModCtrl, HeadlessHost::KeyRepeat::No); },
                    {"panel:key 9", "root:key 9"}, false, "panel", ""},
        RoutingCase{"TabWithNothingFocusableReturnsFalse",
                    [](Tree& t) {
                      // Leaves no place for the focus to go. Root still sees the key, since
                      // nothing is focused, and Tab reports false.
                      t.panel->SetFocusable(false);
                      t.other->SetFocusable(false);
                    },
                    [](HeadlessHost& h) { return h.KeyDown(9, 0, HeadlessHost::KeyRepeat::No); },
                    {"root:key 9"}, false, "", ""},
        RoutingCase{"KeyUpSkipsTheAncestors",
                    [](Tree& t) {
                      // A release goes to the focused element and then straight to root. panel
                      // lies between them and is skipped, whereas a key press would have called
                      // it.
                      t.btn->SetFocusable(true);
                      t.host.Focus(t.btn.get());
                    },
                    [](HeadlessHost& h) { return h.KeyUp(65, 0); },
                    {"btn:keyup 65", "root:keyup 65"}, false, "btn", ""},
        RoutingCase{"KeyUpOfACharacterKeyInATextBoxStopsThere",
                    [](Tree& t) {
                      // root would accept the release but is not asked, as the text box ends the
                      // routing even though it does not answer.
                      Answer(*t.root, {"keyup"});
                      Answer(*t.btn, {"text"});
                      t.btn->SetFocusable(true);
                      t.host.Focus(t.btn.get());
                    },
                    [](HeadlessHost& h) { return h.KeyUp(65, 0); },
                    {"btn:keyup 65"}, false, "btn", ""},
        RoutingCase{"DisabledFocusedElementIsBlurredBeforeAKey",
                    [](Tree& t) {
                      t.host.Focus(t.panel.get());
                      // The focus is not dropped at once: panel:blur is logged during run, when
                      // the key arrives. The key then starts at root, as for a tree without focus.
                      t.panel->SetEnabled(false);
                    },
                    [](HeadlessHost& h) { return h.KeyDown(65, 0, HeadlessHost::KeyRepeat::No); },
                    {"panel:blur", "root:key 65"}, false, "", ""},
        RoutingCase{"DisabledFocusedElementIsBlurredBeforeAKeyRelease",
                    [](Tree& t) {
                      t.host.Focus(t.panel.get());
                      // A release does the same check before routing, so the disabled panel gets a
                      // blur but no keyup.
                      t.panel->SetEnabled(false);
                    },
                    [](HeadlessHost& h) { return h.KeyUp(65, 0); },
                    {"panel:blur", "root:keyup 65"}, false, "", ""},
        RoutingCase{"DisabledFocusedElementIsBlurredBeforeACharacter",
                    [](Tree& t) {
                      t.host.Focus(t.panel.get());
                      // Characters have their own entry point into the host, which also blurs the
                      // disabled element before it looks for a receiver.
                      t.panel->SetEnabled(false);
                    },
                    [](HeadlessHost& h) { return h.Char(L'x', 0); },
                    {"panel:blur", "root:char x"}, false, "", ""},
        RoutingCase{"CharacterWantedByATextBoxStopsThere",
                    [](Tree& t) {
                      // As a text box, btn ends the routing of the character without answering it,
                      // which is why root stays silent and the result is false.
                      Answer(*t.btn, {"text"});
                      t.btn->SetFocusable(true);
                      t.host.Focus(t.btn.get());
                    },
                    [](HeadlessHost& h) { return h.Char(L'x', 0); },
                    {"btn:char x"}, false, "btn", ""},
        RoutingCase{"CharacterNotWantedGoesOnToTheRoot",
                    [](Tree& t) {
                      // panel is no text box and does not answer, so the character moves on and
                      // root's answer becomes the result.
                      Answer(*t.root, {"char"});
                      t.host.Focus(t.panel.get());
                    },
                    [](HeadlessHost& h) { return h.Char(L'x', 0); },
                    {"panel:char x", "root:char x"}, true, "panel", ""},
        RoutingCase{"ModifierKeyTicksTheCaptureHolder",
                    [](Tree& t) {
                      // The press uses button 3, so btn has the capture while nothing has the
                      // focus. The tick therefore goes to btn, and the key itself starts at root.
                      Answer(*t.btn, {"down"});
                      t.host.PointerDown(kInBtn, 3, 0);
                    },
                    [](HeadlessHost& h) { return h.KeyDown(17, kModCtrl, HeadlessHost::KeyRepeat::No); },
                    {"btn:tick m1", "root:key 17"}, false, "", "btn"}),
    [](const ::testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

// The drag starts as an element asks for it, at the last pointer position.
DragPayload Files() {
  // Sets just the kind and the list of files. The flag in_window is left alone here and checked
  // later on the host's own drag state.
  DragPayload p;
  p.kind = L"files";
  p.files = {L"/tmp/a.txt"};
  return p;
}

// A drag that btn began from a press it took (so it holds the capture),
// now over other, which accepts the drop.
struct DragOverOther : Tree {
  // The order matters: btn must answer "down" before the press, or it would not get the capture,
  // and other must accept drops before the move, or it would not become the target. The press also
  // focuses panel. The log still holds all of this, so a test calls Take before it compares.
  DragOverOther() {
    other->answers.insert("drop");
    btn->answers.insert("down");
    host.PointerDown(kInBtn, 1, 0);
    btn->BeginDrag(Files(), nullptr);
    host.PointerMove({300, 50}, 0);
  }
};

// Shift, Ctrl, Alt, their left and right keys and the Windows keys tick a
// capture holder with the new modifiers; other keys do not.
TEST(ModifierKeyTest, OnlyModifierKeysTickTheCaptureHolder) {
  // The false rows sit right beside the true runs 16 to 18, 91 to 92 and 160 to 163, so a range
  // test that reaches one too far at those places fails.
  const struct {
    std::uint32_t key;
    bool ticks;
  } cases[] = {{16, true},  {17, true},  {18, true},  {160, true}, {161, true}, {162, true},
               {163, true}, {91, true},  {92, true},  {15, false}, {19, false}, {164, false},
               {90, false}, {93, false}};
  for (const auto& c : cases) {
    // Puts the key number into a failure message; otherwise all rows would fail on the same line
    // with nothing to tell them apart.
    SCOPED_TRACE(c.key);
    // A fresh tree for each key keeps the capture and pressed state of one row out of the next.
    Tree t;
    t.btn->answers.insert("down");
    t.host.PointerDown(kInBtn, 3, 0);
    t.Take();
    // Shift is passed whatever the key is. The tick reports the modifiers given with the call, m2
    // here and m0 on the release, and the key number decides just whether there is a tick.
    t.host.KeyDown(c.key, kModShift, HeadlessHost::KeyRepeat::No);
    t.host.KeyUp(c.key, 0);
    const Log ticks{"btn:tick m2", "btn:tick m0"};
    Log seen;
    // The log also has key and keyup entries at root for all rows, so the ticks are picked out
    // before the comparison.
    for (const std::string& line : t.log)
      if (line.starts_with("btn:tick")) seen.push_back(line);
    EXPECT_EQ(seen, c.ticks ? ticks : Log{});
  }
}

// A drop may mean something else under another modifier, so the target is asked again without a
// pointer move. The offer uses the last position and comes before the holder's tick; the key event
// then takes its normal way from the focused panel. Press and release differ only in the modifiers
// and the key slot.
TEST(ModifierKeyTest, AModifierKeyDuringADragOffersTheDropAgain) {
  DragOverOther t;
  t.Take();
  t.host.KeyDown(17, kModCtrl, HeadlessHost::KeyRepeat::No);
  EXPECT_EQ(t.Take(), (Log{"other:dragover 300,50", "btn:tick m1", "panel:key 17", "root:key 17"}));
  t.host.KeyUp(17, 0);
  EXPECT_EQ(t.Take(), (Log{"other:dragover 300,50", "btn:tick m0", "panel:keyup 17", "root:keyup 17"}));
}

// No release lies between the two presses of the same key, and the second is still not a repeat:
// the flag is taken from the call and not worked out from keys held down.
TEST(KeyEventTest, APressCarriesItsRepeatFlag) {
  Tree t;
  t.btn->SetFocusable(true);
  t.host.Focus(t.btn.get());
  t.host.KeyDown(65, 0, HeadlessHost::KeyRepeat::Yes);
  EXPECT_EQ(t.btn->last_key.repeat, 1);
  t.host.KeyDown(65, 0, HeadlessHost::KeyRepeat::No);
  EXPECT_EQ(t.btn->last_key.repeat, 0);
}

// Leave is sent before enter and carries the new position, 300,200, not the last one inside btn.
// The move returns false because no probe answers it.
TEST(HoverTest, MovingOnTellsTheOldElementAndClearsItsHover) {
  Tree t;
  t.host.PointerMove(kInBtn, 0);
  ASSERT_TRUE(t.btn->IsHovered());
  EXPECT_FLOAT_EQ(t.btn->last_event.local_position.x, kInBtn.x - t.btn->Bounds().x);  // in its own place
  t.Take();
  EXPECT_FALSE(t.host.PointerMove(kEmpty, 0));
  EXPECT_EQ(t.log, (Log{"btn:leave 300,200", "root:enter 300,200", "root:move 300,200"}));
  EXPECT_FALSE(t.btn->IsHovered());
  EXPECT_EQ(t.host.Hovered(), t.root.get());
}

// The position is worked out anew at each stop while the press bubbles. For the same point, btn
// gets x 30 - 20 = 10 and panel 30 - 10 = 20.
TEST(LocalPositionTest, EachElementOfAPressGetsThePointInItsOwnPlace) {
  Tree t;
  EXPECT_FALSE(t.host.PointerDown(kInBtn, 1, 0));  // bubbles from btn to the root
  EXPECT_FLOAT_EQ(t.btn->last_event.local_position.x, kInBtn.x - t.btn->Bounds().x);
  EXPECT_FLOAT_EQ(t.panel->last_event.local_position.x, kInBtn.x - t.panel->Bounds().x);
  EXPECT_FLOAT_EQ(t.panel->last_event.local_position.y, kInBtn.y - t.panel->Bounds().y);
}

// One probe takes all events in turn and keeps the latest. A zero check thus shows that a field is
// not filled by that operation and also that nothing is carried over from the event before.
TEST(WheelFamilyTest, EachMemberFillsItsOwnFields) {
  Tree t;
  Probe& btn = *t.btn;
  btn.answers.insert("wheel");
  HeadlessHost& h = t.host;

  // The pixels are also turned into notches: 106 pixels make 2, so 53 to a notch.
  ASSERT_TRUE(h.HorizontalPixelScroll(kInBtn, 106, kModShift));
  EXPECT_FLOAT_EQ(btn.last_event.horizontal_wheel_notches, 2.0f);
  EXPECT_FLOAT_EQ(btn.last_event.horizontal_precise_delta, 106);
  EXPECT_EQ(btn.last_event.precise, 1);
  EXPECT_EQ(btn.last_event.modifiers, kModShift);
  EXPECT_FLOAT_EQ(btn.last_event.local_position.x, 10);  // btn starts at (20, 20)

  // A plain wheel step counts as not precise, which also has to undo the 1 seen in the event
  // before.
  ASSERT_TRUE(h.Wheel(kInBtn, -1.5f, 0));
  EXPECT_FLOAT_EQ(btn.last_event.wheel_notches, -1.5f);
  EXPECT_EQ(btn.last_event.precise, 0);

  // The zero for wheel_notches matters here because the previous event set it to -1.5.
  ASSERT_TRUE(h.HorizontalWheel(kInBtn, 3, 0));
  EXPECT_FLOAT_EQ(btn.last_event.horizontal_wheel_notches, 3);
  EXPECT_FLOAT_EQ(btn.last_event.wheel_notches, 0);

  // Both axes arrive as precise pixels. Unlike HorizontalPixelScroll, this one derives no
  // horizontal notches from them.
  ASSERT_TRUE(h.PixelScroll(kInBtn, 7, -9, 0));
  EXPECT_FLOAT_EQ(btn.last_event.horizontal_precise_delta, 7);
  EXPECT_FLOAT_EQ(btn.last_event.precise_delta, -9);
  EXPECT_FLOAT_EQ(btn.last_event.horizontal_wheel_notches, 0);

  // The vertical form does not convert to notches either; 12 pixels leave wheel_notches at 0.
  ASSERT_TRUE(h.VerticalPixelScroll(kInBtn, 12, 0));
  EXPECT_FLOAT_EQ(btn.last_event.precise_delta, 12);
  EXPECT_FLOAT_EQ(btn.last_event.wheel_notches, 0);

  // The centre is in host coordinates, so it is 30 here, while the local x of the same point would
  // be 10.
  ASSERT_TRUE(h.Zoom(kInBtn, 1.25f, kModCtrl));
  EXPECT_EQ(btn.last_event.zoom, 1);
  EXPECT_FLOAT_EQ(btn.last_event.zoom_scale, 1.25f);
  EXPECT_FLOAT_EQ(btn.last_event.zoom_centre.x, 30);
  EXPECT_EQ(btn.last_event.click_count, 1u);
}

// The drag starts without a press, so there is no capture and no hover traffic in the log. The
// first dragover comes from the move; the release offers the drop once more at its own point
// before it drops, which gives the second.
TEST(DragRoutingTest, MovesDuringADragRouteOnlyTheDragAndTheReleaseDrops) {
  Tree t;
  t.other->answers.insert("drop");
  // Gives the host a last pointer position, which is where BeginDrag places the start of the drag.
  t.host.PointerMove(kInBtn, 0);
  // A position no step of this test produces, so it shows if the paint callback was not run. The
  // callback holds a reference to it, so it must outlive the drag, which ends with the release
  // below.
  Point chip{-1, -1};
  ASSERT_TRUE(t.btn->BeginDrag(Files(), [&chip](Renderer&, Point at) { chip = at; }));
  EXPECT_TRUE(t.host.DragState().Payload.in_window);
  EXPECT_EQ(t.host.DragState().LastPoint.x, kInBtn.x);  // it starts where the pointer is
  t.Take();
  EXPECT_TRUE(t.host.PointerMove({300, 50}, 0));
  ASSERT_TRUE(t.host.RenderFrame());  // the frame paints the drag's chip where the pointer is
  EXPECT_EQ(chip.x, 300);
  EXPECT_EQ(chip.y, 50);
  EXPECT_TRUE(t.host.PointerUp({300, 50}, 1, 0));
  EXPECT_EQ(t.log, (Log{"other:dragover 300,50", "other:dragover 300,50", "other:drop 300,50", "other:dragleave"}));
  EXPECT_FALSE(t.host.DragState().Active);
}

// The release of button 2 leaves the drag running, and the release of button 1 ends it together
// with the capture that btn had from its press.
TEST(DragRoutingTest, OnlyAPrimaryReleaseDropsAndTheDropEndsTheCapture) {
  DragOverOther t;
  t.host.PointerUp({300, 50}, 2, 0);
  EXPECT_TRUE(t.host.DragState().Active);
  EXPECT_TRUE(t.host.PointerUp({300, 50}, 1, 0));
  EXPECT_FALSE(t.host.DragState().Active);
  EXPECT_EQ(t.host.Captured(), nullptr);
  // Over nothing that accepts it, the drop is not taken.
  t.btn->BeginDrag(Files(), nullptr);
  t.host.PointerMove(kEmpty, 0);
  // Root is under the point and accepts no drop, so the answer is false, but the drag is over all
  // the same.
  EXPECT_FALSE(t.host.PointerUp(kEmpty, 1, 0));
  EXPECT_FALSE(t.host.DragState().Active);
}

TEST(DragRoutingTest, ANewDragOrACancelEndsTheRunningOne) {
  DragOverOther t;
  t.Take();
  t.btn->BeginDrag(Files(), nullptr);  // the running drag leaves its target first
  EXPECT_EQ(t.Take(), (Log{"other:dragleave"}));
  EXPECT_TRUE(t.host.DragState().Active);
  // Starting the second drag did not cost btn its capture. This has to hold first, or the null
  // check after CancelDrag would prove nothing.
  ASSERT_EQ(t.host.Captured(), t.btn.get());
  t.host.CancelDrag();
  EXPECT_FALSE(t.host.DragState().Active);
  EXPECT_EQ(t.host.Captured(), nullptr);
}

// panel has the focus so that a key event sent by mistake would appear as panel:key. The drag
// began without a press, so no capture is there to cancel, and leaving the target is the one call
// made.
TEST(DragRoutingTest, EscapeCancelsTheDragWithoutAnyKeyEvent) {
  Tree t;
  t.other->answers.insert("drop");
  t.host.Focus(t.panel.get());
  t.host.PointerMove(kInBtn, 0);
  t.btn->BeginDrag(Files(), nullptr);
  t.host.PointerMove({300, 50}, 0);
  t.Take();
  EXPECT_TRUE(t.host.KeyDown(27, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(t.log, (Log{"other:dragleave"}));
  EXPECT_FALSE(t.host.DragState().Active);
}

TEST(DragRoutingTest, RemovedDropTargetIsNotToldWhenTheDragIsCancelled) {
  Tree t;
  t.other->answers.insert("drop");
  t.host.PointerMove(kInBtn, 0);
  t.btn->BeginDrag(Files(), nullptr);
  t.host.PointerMove({300, 50}, 0);
  // Makes sure the host really points at other before it is removed; otherwise the rest of the
  // test would pass for the wrong reason.
  ASSERT_EQ(t.host.DragState().Target, t.other.get());
  t.root->RemoveChild(t.other.get());
  // Comes after RemoveChild, which needs the pointer. With the tree's and the test's references
  // both gone, the host must not call the old target: Escape still ends the drag, but nobody is
  // told to leave.
  t.other.reset();
  t.Take();
  EXPECT_TRUE(t.host.KeyDown(27, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_TRUE(t.log.empty());
  EXPECT_FALSE(t.host.DragState().Active);
}

TEST(DragRoutingTest, DragAndDropDeliversToTheAcceptingTarget) {
  Tree t;
  t.other->answers.insert("drop");
  EXPECT_TRUE(t.host.DragAndDrop(Files(), {30, 30}, {300, 50}, 0));
  EXPECT_FALSE(t.host.DragState().Active);
  // Compares the end of the log only, as the moves leading up to the drop are not the point here.
  // The range needs at least three entries.
  const Log tail(t.log.end() - 3, t.log.end());
  EXPECT_EQ(tail, (Log{"other:dragover 300,50", "other:drop 300,50", "other:dragleave"}));
  // Both points lie in btn, and neither it nor its ancestors accept a drop.
  EXPECT_FALSE(t.host.DragAndDrop(Files(), {30, 30}, {30, 40}, 0));
  t.Take();
  // Start and end are both in other, so it gets three offers: at the start point, on the move to
  // (310, 60), and again at the release there.
  EXPECT_TRUE(t.host.DragAndDrop(Files(), {300, 50}, {310, 60}, 0));  // over the start point first
  EXPECT_EQ(t.Take(),
            (Log{"other:dragover 300,50", "other:dragover 310,60", "other:dragover 310,60", "other:drop 310,60",
                 "other:dragleave"}));
}

// A handler that removes its own element, or an ancestor, while the host
// still walks up from it: the element stays alive until the host is done.
TEST(RemovalDuringRoutingTest, ReleaseHandlerRemovingItsOwnElement) {
  Tree t;
  t.btn->answers.insert("down");
  Probe* panel = t.panel.get();
  Probe* btn = t.btn.get();
  // Holds plain pointers on purpose: a shared pointer to btn stored in btn's own handler would
  // keep it alive for good.
  btn->on_call = [panel, btn](const std::string& slot) {
    // The handler runs for other slots too, so it must wait for "up"; removing btn during the
    // press would end the test's setup early.
    if (slot == "up") panel->RemoveChild(btn);
  };
  // Gives up the test's reference before the input starts, so that RemoveChild inside the handler
  // really puts btn's lifetime in the host's hands.
  t.btn.reset();
  // Button 2 is used because its release is followed by menu requests, which shows where routing
  // continues after the removal.
  EXPECT_TRUE(t.host.PointerDown(kInBtn, 2, 0));
  t.Take();
  EXPECT_FALSE(t.host.PointerUp(kInBtn, 2, 0));
  // The release went to the holder, which left; the menu requests start at
  // what is under the point afterwards.
  EXPECT_EQ(t.log, (Log{"btn:up 30,30 b2", "panel:menu 30,30", "root:menu 30,30"}));
  EXPECT_EQ(t.host.Captured(), nullptr);
}

TEST(RemovalDuringRoutingTest, WheelHandlerRemovingAnAncestor) {
  Tree t;
  Probe* root = t.root.get();
  Probe* panel = t.panel.get();
  // Root is captured as a plain pointer and stays valid because t.root is not reset. Removing
  // panel takes btn, whose handler is running, along with it.
  t.btn->on_call = [root, panel](const std::string& slot) {
    if (slot == "wheel") root->RemoveChild(panel);
  };
  t.panel.reset();
  t.btn.reset();
  // False, as nobody answered. Root gets no wheel call: panel is cut off from it by the time the
  // walk moves on.
  EXPECT_FALSE(t.host.Wheel(kInBtn, 1, 0));
  // The removed subtree is let go once the walk is done; the walk ends
  // where the removed chain ends.
  EXPECT_EQ(t.log, (Log{"btn:wheel 30,30"}));
}

TEST(RemovalDuringRoutingTest, KeyHandlerRemovingTheFocusedElement) {
  Tree t;
  t.btn->SetFocusable(true);
  t.host.Focus(t.btn.get());
  Probe* panel = t.panel.get();
  Probe* btn = t.btn.get();
  // The plain pointers are taken before t.btn is reset below. The handler is stored in the element
  // it removes, so it depends on the host keeping btn alive through the call.
  btn->on_call = [panel, btn](const std::string& slot) {
    if (slot == "key") panel->RemoveChild(btn);
  };
  t.btn.reset();
  t.Take();
  EXPECT_FALSE(t.host.KeyDown(65, 0, HeadlessHost::KeyRepeat::No));
  // Once btn has left, the walk no longer finds panel above it, but root still gets the key,
  // unlike the wheel in the test before. The focus is cleared without a blur call to btn.
  EXPECT_EQ(t.log, (Log{"btn:key 65", "root:key 65"}));
  EXPECT_EQ(t.host.FocusedElement(), nullptr);
}

// A cursor of 0 means no opinion and passes the question to the parent: with btn at 0, panel's 5
// is used, and once btn says 4, that wins. If nothing answers, or there is no root at all, the
// result is 1, the arrow.
TEST(CursorTest, FirstNonZeroKindUpTheChainFromTheCaptureOrTheHit) {
  Tree t;
  t.panel->cursor = 5;
  EXPECT_EQ(t.host.CursorAt(kInBtn, 0), 5u);
  t.btn->cursor = 4;
  EXPECT_EQ(t.host.CursorAt(kInBtn, 0), 4u);
  t.btn->answers.insert("down");
  t.host.PointerDown(kInBtn, 1, kModCtrl);
  EXPECT_EQ(t.host.Modifiers(), kModCtrl);  // kept for the painted cursor
  EXPECT_EQ(t.host.CursorAt(kEmpty, 0), 4u);  // the capture holder answers
  HeadlessHost empty;
  EXPECT_EQ(empty.CursorAt(kEmpty, 0), 1u);
}

// Text and options are set on panel alone and found from btn by going up. While btn holds the
// capture, the search starts at btn even for a point over empty space.
TEST(TooltipTest, HelpTextOfTheElementOrItsAncestor) {
  Tree t;
  t.panel->SetHelpText(L"Panel help");
  t.panel->SetHelpTextOptions(3);
  EXPECT_EQ(t.host.TooltipTextAt(kInBtn), L"Panel help");
  EXPECT_EQ(t.host.TooltipOptionsAt(kInBtn), 3);
  EXPECT_EQ(t.host.TooltipTextAt(kEmpty), L"");
  t.btn->answers.insert("down");
  t.host.PointerDown(kInBtn, 1, 0);
  EXPECT_EQ(t.host.TooltipTextAt(kEmpty), L"Panel help");  // the capture holder's chain answers
  EXPECT_EQ(t.host.TooltipOptionsAt(kEmpty), 3);
  HeadlessHost empty;
  EXPECT_EQ(empty.TooltipTextAt(kEmpty), L"");
  EXPECT_EQ(empty.TooltipOptionsAt(kEmpty), 0);
}

// Covers a host without a tree: each of these inputs must come back false instead of reaching for
// an element. Tab and Space are included because they have routes of their own.
TEST(NoRootTest, BoolOperationsReturnFalse) {
  HeadlessHost h;
  EXPECT_FALSE(h.PointerMove(kInBtn, 0));
  EXPECT_FALSE(h.Click(kInBtn, 0));
  EXPECT_FALSE(h.Wheel(kInBtn, 1, 0));
  EXPECT_FALSE(h.KeyDown(9, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_FALSE(h.KeyDown(32, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_FALSE(h.KeyUp(32, 0));
  EXPECT_FALSE(h.Char(L'a', 0));
  EXPECT_FALSE(h.ContextMenuAt(kInBtn));
  // The pointer counts as known after the calls above, although there was no element to receive
  // them.
  EXPECT_TRUE(h.PointerKnown());
}

}  // namespace
}  // namespace vx::ui
