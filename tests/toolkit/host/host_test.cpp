// The headless host's set-up, frames, focus and stale targets, recorded menus,
// menu states and announcements, text checks, PNG frames and the painted cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/d2d/fault.h"
#include "tests/toolkit/element/frame_counting_window.h"
#include "tests/toolkit/foundation/files/scratch_folder.h"
#include "tests/toolkit/gpu/runtime/fake_runtime.h"
#include "tests/toolkit/host/probe.h"
#include "tests/toolkit/painter/mono_theme_fixture.h"
#include "toolkit/element/scroll_viewer.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/host/headless_host.h"
#include "toolkit/painter/graphics_device_provider.h"
#include "toolkit/painter/image_codec.h"

namespace vx::ui {
namespace {

using testing::HostFixture;
using testing::Log;
using testing::Probe;

// Initialize lifts a size of 0 to 1 pixel and a DPI under 96 to 96. SetDpi is looser and accepts
// 72.
TEST(HostSetupTest, InitializeRaisesSizeAndDpiToTheirFloors) {
  HeadlessHost h;
  ASSERT_TRUE(h.Initialize(0, 0, 72, nullptr));
  EXPECT_TRUE(h.HasTarget());
  EXPECT_EQ(h.PixelWidth(), 1u);
  EXPECT_EQ(h.PixelHeight(), 1u);
  EXPECT_EQ(h.Dpi(), 96.0f);
  // SetDpi keeps any positive value.
  ASSERT_TRUE(h.Resize(300, 150));
  h.SetDpi(72);
  EXPECT_EQ(h.Dpi(), 72.0f);
  // Logical size is pixels * 96 / DPI: 300 * 96 / 72 = 400 and 150 * 96 / 72 = 200.
  EXPECT_FLOAT_EQ(h.LogicalSize().width, 400);
  EXPECT_FLOAT_EQ(h.LogicalSize().height, 200);
  // A value that is not positive falls back to 96 instead of keeping the previous 72.
  h.SetDpi(-1);
  EXPECT_EQ(h.Dpi(), 96.0f);
}

// Comparisons with NaN are false, so a plain "less than the floor" test would let it through and
// spoil the logical size.
TEST(HostSetupTest, NanDpiCountsAs96) {
  for (float dpi : {std::nanf(""), 0.0f}) {
    HeadlessHost h;
    ASSERT_TRUE(h.Initialize(200, 100, dpi, nullptr));
    EXPECT_EQ(h.Dpi(), 96.0f);
    EXPECT_FLOAT_EQ(h.LogicalSize().width, 200);
    h.SetDpi(std::nanf(""));
    EXPECT_EQ(h.Dpi(), 96.0f);
  }
}

TEST(HostSetupTest, ResizeWithoutTargetRecordsTheSizeAndFails) {
  HeadlessHost h;
  // The size is recorded with the same floor of 1 pixel although the call reports failure.
  EXPECT_FALSE(h.Resize(0, 600));
  EXPECT_EQ(h.PixelWidth(), 1u);
  EXPECT_EQ(h.PixelHeight(), 600u);
  EXPECT_FLOAT_EQ(h.LogicalSize().height, 600);
  EXPECT_FALSE(h.Resize(600, 0));
  EXPECT_EQ(h.PixelHeight(), 1u);
  // Neither a target nor a root exists yet; the next attempt has a root and still fails for want
  // of a target.
  EXPECT_FALSE(h.RenderFrame());
  Log log;
  h.SetRoot(std::make_shared<Probe>("root", &log));
  EXPECT_FALSE(h.RenderFrame());
  EXPECT_EQ(h.FrameTimes().Layout, 0);  // nothing was even laid out
  EXPECT_FALSE(h.UseGpuTarget());

  HeadlessHost unbound;  // wider than any bitmap can be
  // One pixel over the largest bitmap, so creating the target fails and the host stays without
  // one.
  EXPECT_FALSE(unbound.Initialize(d2d::kMaximumBitmapSize + 1, 20, 96, nullptr));
  EXPECT_FALSE(unbound.HasTarget());
  // An acceptable size afterwards does not create the target that Initialize could not.
  EXPECT_FALSE(unbound.Resize(30, 30));
}

TEST(HostSetupTest, NewRootSizeAndDpiAskForAWholeLayout) {
  HeadlessHost h;
  ASSERT_TRUE(h.Initialize(100, 100, 96, nullptr));
  auto root = std::make_shared<Element>();
  // A new element may start out dirty. Clearing the flags first makes sure that those seen below
  // were set by the host, and the same is done before each later step.
  root->ClearDirtyFlags(kDirtyAll);
  h.SetRoot(root);
  EXPECT_EQ(root->DirtyFlags(), kDirtyAll);
  root->ClearDirtyFlags(kDirtyAll);
  ASSERT_TRUE(h.Resize(200, 100));
  EXPECT_EQ(root->DirtyFlags(), kDirtyAll);
  // Read through the Renderer base, which is how painting elements see the host, so both views
  // must agree on the new size.
  EXPECT_EQ(static_cast<const Renderer&>(h).PixelWidth(), 200u);
  root->ClearDirtyFlags(kDirtyAll);
  h.SetDpi(120);
  EXPECT_EQ(root->DirtyFlags(), kDirtyAll);
  EXPECT_EQ(static_cast<const Renderer&>(h).Dpi(), 120.0f);
}

// On the Fake runtime: a hardware adapter gives the host GPU frames; one the
// GPU renderer refuses leaves it drawing on its Direct2D target.
TEST(HostSetupTest, UseGpuTargetAnswersWhetherTheGpuRendererCameUp) {
  for (const bool hardware : {true, false}) {
    SCOPED_TRACE(hardware ? "hardware adapter" : "software adapter only");
    // Lives for one pass, so each pass finds just the adapter chosen for it.
    gpu::testing::FakeRuntime fake(hardware ? gpu::testing::Hardware() : gpu::testing::Software());
    HeadlessHost unbound;  // no target: wider than any bitmap can be
    EXPECT_FALSE(unbound.Initialize(d2d::kMaximumBitmapSize + 1, 20, 96, nullptr));
    // Refused for want of a target, even in the pass where a hardware adapter is available.
    EXPECT_FALSE(unbound.UseGpuTarget());
    HeadlessHost h;
    ASSERT_TRUE(h.Initialize(40, 30, 96, nullptr));
    EXPECT_EQ(h.UseGpuTarget(), hardware);
    EXPECT_EQ(h.HasGpuRenderer(), hardware);
    Log log;
    h.SetRoot(std::make_shared<Probe>("root", &log));
    // The frame succeeds in both passes: through the GPU renderer, or on the Direct2D target when
    // that renderer did not come up.
    EXPECT_TRUE(h.RenderFrame());
    EXPECT_EQ(h.GpuFramesPresented(), hardware ? 1u : 0u);
    // This is a static setting that outlives the host, so it is put back before the next pass or
    // test.
    GraphicsDevice::SetGpuRendererActive(false);
  }
}

TEST(HostSetupTest, LayoutFillsTheLogicalSizeAndFramesNeedARoot) {
  HeadlessHost h;
  // 144 DPI is a scale of 1.5, so 300 by 200 pixels give a logical size of 200 by about 133.3.
  ASSERT_TRUE(h.Initialize(300, 200, 144, nullptr));
  // A target alone is not enough: without a root the call fails before anything is timed.
  EXPECT_FALSE(h.RenderFrame());
  EXPECT_EQ(h.FrameTimes().Layout, 0);
  EXPECT_EQ(h.FrameTimes().EndFrame, 0);
  Log log;
  auto root = std::make_shared<Probe>("root", &log);
  h.SetRoot(root);
  EXPECT_EQ(root->DirtyFlags() & kDirtyAll, kDirtyAll);
  EXPECT_TRUE(h.RenderFrame());
  EXPECT_FLOAT_EQ(root->Bounds().width, 200);
  EXPECT_FLOAT_EQ(root->Bounds().height, 200.0f / 1.5f);
  EXPECT_FLOAT_EQ(root->DesiredSize().width, 200);  // measured at exactly the logical size
  EXPECT_FLOAT_EQ(root->DesiredSize().height, 200.0f / 1.5f);
  EXPECT_GE(h.FrameTimes().EndFrame, 0);
}

TEST(HostSetupTest, RootLinksFollowTheHost) {
  Log log;
  auto root = std::make_shared<Probe>("root", &log);
  // Added before any host exists, so the links checked on the child have to be found through its
  // root.
  auto child = root->Add("child", {0, 0, 10, 10});
  {
    HeadlessHost h;
    // The links are set without Initialize; they do not depend on a target.
    h.SetRoot(root);
    EXPECT_EQ(child->SubstituteHost(), &h);
    EXPECT_EQ(child->RendererOf(), &h);
    EXPECT_TRUE(child->RequestRepaint());
    EXPECT_TRUE(child->RequestRepaint());
    // Two requests count as two; they are not merged into one.
    EXPECT_EQ(h.RepaintRequests(), 2u);
    // A tree handed over from a window keeps the window link until the host
    // lets the tree go.
    testing::FrameCountingWindow window;
    root->AttachToWindow(&window);
    // Letting the tree go clears the host link and the window link together, before the local
    // window is destroyed.
    h.SetRoot(nullptr);
    EXPECT_EQ(child->SubstituteHost(), nullptr);
    EXPECT_EQ(child->WindowOf(), nullptr);
    // Handed back so that the end of the scope, and not a call to SetRoot, is what has to clear
    // the link.
    h.SetRoot(root);
  }
  // The host's destruction cleared the root's host link.
  EXPECT_EQ(child->SubstituteHost(), nullptr);
}

TEST(HostFocusTest, FocusRefusesDisabledElementsAndRepeatsNothing) {
  HostFixture f;
  auto a = f.Add("a", {0, 0, 50, 50});
  auto b = f.Add("b", {60, 0, 50, 50});
  a->SetFocusable(true);
  b->SetEnabled(false);
  f.host.Focus(a.get());
  // Focusing the element that already has focus sends no second event.
  f.host.Focus(a.get());
  EXPECT_EQ(f.Take(), (Log{"a:focus"}));
  // A disabled element is refused, but the old focus is still given up, so the result is no focus
  // at all.
  f.host.Focus(b.get());
  EXPECT_EQ(f.Take(), (Log{"a:blur"}));
  EXPECT_EQ(f.host.FocusedElement(), nullptr);
  f.host.Focus(a.get());
  f.host.Focus(nullptr);
  EXPECT_EQ(f.Take(), (Log{"a:focus", "a:blur"}));
  // An enabled element under a disabled parent is refused too.
  auto inner = b->Add("inner", {0, 0, 10, 10});
  // The inner element is enabled itself; it is the disabled parent that rules it out.
  f.host.Layout();
  f.host.Focus(inner.get());
  EXPECT_EQ(f.host.FocusedElement(), nullptr);
  // Nothing had focus, so the refusal has nobody to notify.
  EXPECT_TRUE(f.Take().empty());
}

TEST(HostFocusTest, FocusBringsTheElementIntoEveryEnclosingScrollViewer) {
  HostFixture f;
  auto viewer = std::make_shared<ScrollViewer>();
  f.root->Place(viewer, {0, 0, 200, 100});
  Log log;
  auto content = std::make_shared<Probe>("content", &log);
  content->SetExplicitSize(180, 600);
  viewer->SetContent(content);
  // The position is filled in after the first layout, because it is given relative to the
  // content's own top, which is not known before.
  auto deep = content->Add("deep", {0, 0, 0, 0});
  f.host.Layout();
  // Placed inside the content, far below the viewport.
  content->places[deep.get()] = {10, content->Bounds().y + 500, 50, 30};
  f.host.Layout();
  // The view must start unscrolled, or the offset below would not show that focusing moved it.
  ASSERT_EQ(viewer->OffsetY(), 0);
  // The element ends 530 below the content's top and the view is 100 tall, so about 430 of
  // scrolling is needed to show it whole.
  f.host.Focus(deep.get());
  // Scrolled far enough that the element's bottom (530) meets the view's (100).
  EXPECT_GT(viewer->OffsetY(), 400);
}

TEST(HostFocusTest, MoveFocusLaysOutFirstAndGoesEitherWay) {
  HostFixture f;
  auto a = f.Add("a", {0, 0, 50, 50});
  auto b = f.Add("b", {60, 0, 50, 50});
  // Added through the root and not the fixture, so its bounds are still out of date when the focus
  // moves.
  auto c = f.root->Add("c", {120, 0, 50, 50});  // not laid out yet
  for (Probe* p : {a.get(), b.get(), c.get()}) p->SetFocusable(true);
  f.host.Focus(a.get());
  // False goes forward, from a to b; true goes back.
  EXPECT_TRUE(f.host.MoveFocus(false));
  EXPECT_EQ(f.host.FocusedElement(), b.get());
  // The bounds are right although the test never asked for a layout, so MoveFocus made one.
  EXPECT_FLOAT_EQ(c->Bounds().x, 120);
  EXPECT_TRUE(f.host.MoveFocus(true));
  EXPECT_EQ(f.host.FocusedElement(), a.get());
}

// The element's own Focus and ReleaseFocus reach the host through the tree's host link, so the
// host and the element agree on who has focus.
TEST(HostFocusTest, ElementFocusRequestsGoThroughTheHost) {
  HostFixture f;
  auto a = f.Add("a", {0, 0, 50, 50});
  auto b = f.Add("b", {0, 60, 50, 50});
  EXPECT_TRUE(a->Focus());
  EXPECT_TRUE(a->HasFocus());
  // Releasing works for the holder alone; b does not have focus, so nothing changes.
  EXPECT_FALSE(b->ReleaseFocus());  // another element's focus stays
  EXPECT_EQ(f.host.FocusedElement(), a.get());
  EXPECT_TRUE(a->ReleaseFocus());
  EXPECT_EQ(f.host.FocusedElement(), nullptr);
}

// Once removed, the element is no longer the host's to call, so its pointer is dropped without a
// blur event.
TEST(HostFocusTest, RemovedFocusedElementIsForgottenWithoutBeingTold) {
  HostFixture f;
  auto a = f.Add("a", {0, 0, 50, 50});
  f.host.Focus(a.get());
  f.Take();
  f.root->RemoveChild(a.get());
  EXPECT_EQ(f.host.FocusedElement(), nullptr);
  // With no focused element the key goes to the root.
  f.host.KeyDown(65, 0, HeadlessHost::KeyRepeat::No);
  EXPECT_EQ(f.Take(), (Log{"root:key 65"}));
  auto b = f.Add("b", {0, 60, 50, 50});
  f.host.Focus(b.get());
  EXPECT_EQ(f.Take(), (Log{"b:focus"}));
  EXPECT_TRUE(a->HasFocusFlag());  // it was never told
}

// A child "a" under the pointer that holds the capture of the button.
std::shared_ptr<Probe> HoveredCaptureHolder(HostFixture& f, std::uint32_t button) {
  auto a = f.Add("a", {0, 0, 50, 50});
  // The probe must take the press, since taking it is what gives it the capture.
  a->answers.insert("down");
  // The move comes first because it sets the hover; the press then sets the capture.
  f.host.PointerMove({10, 10}, 0);
  f.host.PointerDown({10, 10}, button, 0);
  return a;
}

TEST(HostFocusTest, RemovedHoverAndCaptureHoldersAreForgottenWithoutBeingTold) {
  HostFixture f;
  auto a = HoveredCaptureHolder(f, 3);
  // Both targets must be held before the removal, or finding them empty afterwards would show
  // nothing.
  ASSERT_EQ(f.host.Hovered(), a.get());
  ASSERT_EQ(f.host.Captured(), a.get());
  f.root->RemoveChild(a.get());
  // Empties the log, so that whatever DropStaleTargets might send would stand alone.
  f.Take();
  f.host.DropStaleTargets();
  EXPECT_EQ(f.host.Hovered(), nullptr);
  EXPECT_EQ(f.host.Captured(), nullptr);
  EXPECT_TRUE(f.Take().empty());
  EXPECT_TRUE(a->IsHovered());  // it was never told
}

TEST(HostFocusTest, HiddenFocusedElementLosesFocusAtTheNextInput) {
  HostFixture f;
  auto a = f.Add("a", {0, 0, 50, 50});
  f.host.Focus(a.get());
  // Hiding does not take the focus away by itself; the host notices when it next checks its
  // targets.
  a->SetVisible(false);
  f.Take();
  // Called directly in place of the next input. Unlike a removed element, a hidden one is still in
  // the tree and so receives its blur.
  f.host.DropStaleTargets();
  EXPECT_EQ(f.Take(), (Log{"a:blur"}));
  EXPECT_EQ(f.host.FocusedElement(), nullptr);
  f.host.Focus(a.get());  // hidden, yet focus is given until the next input
  EXPECT_EQ(f.Take(), (Log{"a:focus"}));
}

// The holder is still part of the tree, so it is told, in contrast to a removed one: a cancel at
// 0,0 for the capture and a cleared hover flag.
TEST(HostFocusTest, DisabledCaptureHolderGetsACancelAndDisabledHoverIsCleared) {
  HostFixture f;
  auto a = HoveredCaptureHolder(f, 1);
  ASSERT_EQ(f.host.Captured(), a.get());
  ASSERT_TRUE(a->IsHovered());
  f.Take();
  a->SetEnabled(false);
  f.host.DropStaleTargets();
  EXPECT_EQ(f.Take(), (Log{"a:cancel 0,0"}));
  EXPECT_EQ(f.host.Captured(), nullptr);
  EXPECT_EQ(f.host.Hovered(), nullptr);
  EXPECT_FALSE(a->IsHovered());
}

TEST(HostFocusTest, SetRootDropsFocusHoverAndCaptureSilently) {
  HostFixture f;
  auto a = f.Add("a", {0, 0, 50, 50});
  a->answers.insert("down");
  f.host.Focus(a.get());
  f.host.PointerMove({10, 10}, 0);
  f.host.PointerDown({10, 10}, 1, 0);
  f.Take();
  // The new root writes to the same log, so an event sent to either tree would be seen by the
  // check for an empty log.
  f.host.SetRoot(std::make_shared<Probe>("next", &f.log));
  EXPECT_EQ(f.host.FocusedElement(), nullptr);
  EXPECT_EQ(f.host.Hovered(), nullptr);
  EXPECT_EQ(f.host.Captured(), nullptr);
  EXPECT_TRUE(f.Take().empty());
  // The old tree must not keep a link to a host that no longer shows it.
  EXPECT_EQ(f.root->SubstituteHost(), nullptr);

  f.host.SetRoot(f.root);
  f.host.Focus(a.get());
  f.Take();
  // Setting the same root again is not skipped as a repeat: the focus is reset as with a new tree.
  f.host.SetRoot(f.root);  // the same tree again starts without focus too
  EXPECT_EQ(f.host.FocusedElement(), nullptr);
  EXPECT_TRUE(f.Take().empty());
}

TEST(HostFocusTest, ReleasePointerTellsTheHolder) {
  HostFixture f;
  auto a = f.Add("a", {0, 0, 50, 50});
  a->answers = {"down", "cancel"};
  // Nobody holds the capture, so there is nothing to release.
  EXPECT_FALSE(f.host.ReleasePointer());
  f.host.PointerDown({10, 10}, 1, 0);
  f.Take();
  // The result is the holder's answer to the cancel: true here because the probe takes it.
  EXPECT_TRUE(f.host.ReleasePointer());
  EXPECT_EQ(f.Take(), (Log{"a:cancel 0,0"}));
  EXPECT_EQ(f.host.Captured(), nullptr);
  // The cancel is made by the host and not by a device, so its zoom and click count must be the
  // neutral 1.
  EXPECT_EQ(a->last_event.zoom_scale, 1.0f);
  EXPECT_EQ(a->last_event.click_count, 1u);
  a->answers.erase("cancel");  // a holder that does not take the cancel
  f.host.PointerDown({10, 10}, 1, 0);
  // The holder's refusal changes the return value only; the capture is gone either way.
  EXPECT_FALSE(f.host.ReleasePointer());
  EXPECT_EQ(f.host.Captured(), nullptr);
}

TEST(HostFocusTest, TreeQueries) {
  HostFixture f;
  auto a = f.Add("a", {5, 6, 7, 8});
  // Shares the log but was never added to the tree, so it must not be found there.
  auto loose = std::make_shared<Probe>("loose", &f.log);
  EXPECT_TRUE(f.host.ContainsElement(a.get()));
  EXPECT_FALSE(f.host.ContainsElement(loose.get()));
  EXPECT_FALSE(f.host.ContainsElement(nullptr));
  EXPECT_EQ(f.host.FindElement(L"a"), a.get());
  EXPECT_EQ(f.host.FindElement(L"zz"), nullptr);
  const Rect r = f.host.ElementBounds(L"a");
  EXPECT_EQ((std::vector<float>{r.x, r.y, r.width, r.height}), (std::vector<float>{5, 6, 7, 8}));
  // An unknown name gives an empty rectangle, so callers can tell it by its zero width.
  const Rect none = f.host.ElementBounds(L"zz");
  EXPECT_EQ(none.width, 0);
}

// ---- Menus ----

MenuItem Item(std::int32_t id, const wchar_t* text) {
  MenuItem item;
  item.id = id;
  item.text = text;
  return item;
}

std::vector<MenuItem> MenuItems() {
  MenuItem save = Item(2, L"Save");
  // Tests both ways of refusal: by its own id and text, and through the nested item that shares
  // its id.
  save.enabled = false;
  MenuItem more = Item(3, L"More");
  // "Save as" carries the id of the disabled "Save".
  more.children = {Item(4, L"Deep"), Item(2, L"Save as")};
  // A tab separates a caption from its shortcut. The last item has two tabs, to show that the
  // caption ends at the first one. Id 5 is left free for the failed lookup.
  return {Item(1, L"Open\tCtrl+O"), save, more, Item(6, L"Find\tCtrl+F\tF3")};
}

struct MenuCase {
  const char* name;
  // Chooses between looking up by text and by id; the field for the other way is ignored.
  bool by_text;
  std::int32_t id;
  const wchar_t* text;
  bool result;
  int called_with;  // -1: not called
};

class MenuTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuTest, InvokesTheCallbackOfTheOpenRequest) {
  const MenuCase& c = GetParam();
  HostFixture f;
  int called = -1;
  // Asked for by an element, as a control would do; the request arrives at the host, which records
  // it instead of opening a window.
  ASSERT_TRUE(f.root->ShowPopupMenu({3, 4}, MenuItems(), [&called](int id) { called = id; }, 2, {1, 2, 3, 4}));
  const auto& request = f.host.PopupMenu();
  EXPECT_TRUE(request.Open);
  EXPECT_EQ(request.Placement, 2);
  EXPECT_EQ(request.Position.y, 4);
  EXPECT_EQ(request.Anchor.height, 4);
  const bool result = c.by_text ? f.host.InvokeMenuItem(c.text) : f.host.InvokeMenuCommand(c.id);
  EXPECT_EQ(result, c.result);
  // Starts at -1, which no item uses as its id, so a callback that never ran can be told from one
  // that ran.
  EXPECT_EQ(called, c.called_with);
  EXPECT_TRUE(f.host.PopupMenu().Open);  // invoking does not close
}

// An id is refused if its item is disabled, but an id found nowhere is passed on, as 99 shows. A
// text must match an item, either whole or up to its first tab. "Save as" is enabled itself, yet
// its id 2 is then looked up depth first, which finds the disabled "Save" before it, so the
// callback is not called.
INSTANTIATE_TEST_SUITE_P(
    Items, MenuTest,
    ::testing::Values(MenuCase{"EnabledId", false, 1, nullptr, true, 1},
                      MenuCase{"DisabledId", false, 2, nullptr, false, -1},
                      MenuCase{"NestedId", false, 4, nullptr, true, 4},
                      MenuCase{"UnknownIdIsPassedOn", false, 99, nullptr, true, 99},
                      MenuCase{"TextBeforeTheShortcut", true, 0, L"Open", true, 1},
                      MenuCase{"WholeTextWithShortcut", true, 0, L"Open\tCtrl+O", true, 1},
                      MenuCase{"DisabledText", true, 0, L"Save", false, -1},
                      MenuCase{"NestedText", true, 0, L"Deep", true, 4},
                      MenuCase{"UnknownText", true, 0, L"Close", false, -1},
                      MenuCase{"ShortcutAloneIsNoMatch", true, 0, L"Ctrl+O", false, -1},
                      MenuCase{"PrefixIsNoMatch", true, 0, L"Mo", false, -1},
                      MenuCase{"TextBeforeTheFirstTab", true, 0, L"Find", true, 6},
                      MenuCase{"TextWhoseIdIsDisabledFirst", true, 0, L"Save as", false, -1}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST(MenuRequestTest, ClosedRequestRefusesAndReleasesTheCallback) {
  HostFixture f;
  auto token = std::make_shared<int>(0);
  f.host.ShowPopupMenu({}, MenuItems(), [token](int id) { *token = id; }, 0, {});
  // One owner is this test and the other the recorded callback; a leftover copy in the host would
  // raise the count.
  EXPECT_EQ(token.use_count(), 2);
  f.host.ClosePopupMenu();
  // Closing must free the callback at once, because it may keep other objects alive.
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_FALSE(f.host.PopupMenu().Open);
  EXPECT_TRUE(f.host.PopupMenu().Items.empty());
  EXPECT_FALSE(f.host.InvokeMenuCommand(1));
  EXPECT_FALSE(f.host.InvokeMenuItem(L"Open"));
  EXPECT_EQ(*token, 0);
}

TEST(MenuRequestTest, OpenRequestWithoutACallbackRefuses) {
  HostFixture f;
  f.host.ShowPopupMenu({}, MenuItems(), nullptr, 0, {});
  ASSERT_TRUE(f.host.PopupMenu().Open);
  // Calling an empty std::function would throw, so the host has to check for it even while the
  // request is open.
  EXPECT_FALSE(f.host.InvokeMenuCommand(1));
  EXPECT_FALSE(f.host.InvokeMenuItem(L"Open"));
}

// Opening a menu from inside a command replaces the recorded callback while that callback is still
// running. The host has to keep the running one alive until it returns.
TEST(MenuRequestTest, CommandThatOpensAnotherPopupKeepsRunning) {
  HostFixture f;
  HeadlessHost& host = f.host;
  auto state = std::make_shared<std::vector<int>>();
  host.ShowPopupMenu({}, MenuItems(),
                     [&host, state](int id) {
                       // Replaces the request, so the items and callback recorded from here on
                       // belong to the second menu.
                       host.ShowPopupMenu({}, {Item(7, L"Next")},
                                          [state](int next) { state->push_back(100 + next); }, 0, {});
                       // The first callback's own capture is still in use here.
                       state->push_back(id);
                     },
                     0, {});
  EXPECT_TRUE(host.InvokeMenuCommand(1));
  ASSERT_EQ(host.PopupMenu().Items.size(), 1u);
  EXPECT_TRUE(host.InvokeMenuItem(L"Next"));
  // The first command adds 1 and the second 100 + 7 = 107, so each callback ran once and in this
  // order.
  EXPECT_EQ(*state, (std::vector<int>{1, 107}));
}

TEST(MenuRequestTest, FindMenuItemSearchesDepthFirst) {
  const auto items = MenuItems();
  EXPECT_EQ(FindMenuItem(items, 4)->text, L"Deep");
  // A missing id gives null, so callers have to test the result before using it.
  EXPECT_EQ(FindMenuItem(items, 5), nullptr);
  EXPECT_EQ(FindMenuItemByText(items, L"More")->id, 3);
  EXPECT_EQ(FindMenuItemByText({}, L"More"), nullptr);
}

TEST(MenuStateTest, CheckedAndEnabledStatesAndAnnouncements) {
  HostFixture f;
  // Empty means the state was never set, which differs from having been set to false.
  EXPECT_FALSE(f.host.MenuChecked(7).has_value());
  EXPECT_TRUE(f.root->SetMenuChecked(7, false));
  EXPECT_EQ(f.host.MenuChecked(7), std::optional<bool>(false));
  f.root->SetMenuChecked(7, true);
  EXPECT_EQ(f.host.MenuChecked(7), std::optional<bool>(true));
  EXPECT_FALSE(f.host.MenuEnabled(7).has_value());
  f.root->SetMenuEnabled(7, false);
  EXPECT_EQ(f.host.MenuEnabled(7), std::optional<bool>(false));
  f.root->SetMenuEnabled(7, true);
  EXPECT_EQ(f.host.MenuEnabled(7), std::optional<bool>(true));
  EXPECT_TRUE(f.root->Announce(L"Saved"));
  // An empty text is refused and leaves no entry, so the list below holds just the two real ones.
  EXPECT_FALSE(f.root->Announce(L""));
  f.root->Announce(L"Done");
  EXPECT_EQ(f.host.Announcements(), (std::vector<std::wstring>{L"Saved", L"Done"}));
}

// ---- Frames ----

// Paints two texts far wider than their boxes.
class CrampedText : public Element {
 public:
  // Both boxes are 10 wide and 20 high. The second starts 30 lower, so their centres lie at y 10
  // and y 40 and a check rectangle can separate them.
  void OnPaint(Renderer& renderer) override {
    const Rect& b = Bounds();
    renderer.DrawText(L"A rather long caption", {b.x, b.y, 10, 20}, {1, 1, 1, 1}, {});
    renderer.DrawText(L"Another long caption", {b.x, b.y + 30, 10, 20}, {1, 1, 1, 1}, {});
  }
};

// Fonts from memory only, so that no system font is looked up.
using HostTextTest = MonoThemeTest;

TEST_F(HostTextTest, TextChecksCollectWarningsEveryFrame) {
  HeadlessHost h;
  ASSERT_TRUE(h.Initialize(200, 100, 96, nullptr));
  h.SetRoot(std::make_shared<CrampedText>());
  h.SetTextChecks(true);
  ASSERT_TRUE(h.RenderFrame());
  ASSERT_TRUE(h.RenderFrame());
  std::vector<std::wstring> warnings = h.TakeTextWarnings();
  // Two texts in each of two frames; warnings pile up until they are taken.
  ASSERT_EQ(warnings.size(), 4u);
  // rfind from position 0 matches only at the start, so this compares the beginning and leaves the
  // measured sizes free.
  EXPECT_EQ(warnings[0].rfind(L"A rather long caption needs ", 0), 0u);
  EXPECT_EQ(warnings[0], warnings[2]);
  EXPECT_TRUE(h.TakeTextWarnings().empty());

  // Only texts centred inside the check rectangle are examined.
  h.SetTextCheckRect({0, 25, 200, 75});
  // The rectangle covers y 25 to 100: the first text's centre at 10 is outside it and the second's
  // at 40 inside.
  ASSERT_TRUE(h.RenderFrame());
  warnings = h.TakeTextWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(L"Another", 0), 0u);

  ASSERT_TRUE(h.RenderFrame());
  // Turning the checks off drops the warning just collected and resets the check rectangle.
  h.SetTextChecks(false);
  EXPECT_TRUE(h.TakeTextWarnings().empty());
  EXPECT_TRUE(h.TextFitMessages().empty());
  EXPECT_EQ(h.TextFitRect().width, 0);
  ASSERT_TRUE(h.RenderFrame());
  EXPECT_TRUE(h.TakeTextWarnings().empty());
}

TEST(HostFrameTest, SaveFramePngCreatesMissingFoldersAndTheFileDecodes) {
  test::ScratchFolder scratch;
  HeadlessHost h;
  ASSERT_TRUE(h.Initialize(40, 30, 96, nullptr));
  // No frame can be drawn without a root, so no file is written.
  EXPECT_FALSE(h.SaveFramePng(PathToUtf16(scratch / "no_root.png")));
  Log log;
  h.SetRoot(std::make_shared<Probe>("root", &log));
  // Covers the whole frame with a known colour, so the test does not depend on the theme.
  h.SetOverlayPainter([](Renderer& r) { r.FillRect({0, 0, 40, 30}, {1, 0, 0, 1}); });
  const std::filesystem::path file = scratch.path() / "frames" / "deep" / "frame.png";
  ASSERT_TRUE(h.SaveFramePng(PathToUtf16(file)));
  const DecodedImage image = DecodeImageFile(PathToUtf16(file));
  ASSERT_EQ(image.width, 40u);
  ASSERT_EQ(image.height, 30u);
  // The centre is the overlay's red (blue, green, red, alpha).
  const std::size_t centre = (15u * 40u + 20u) * 4u;
  // The index is that of row 15, column 20, with 40 pixels in a row and 4 bytes in a pixel.
  EXPECT_EQ(image.pixels[centre + 2], 255);
  EXPECT_EQ(image.pixels[centre + 1], 0);
  // The folder part of this path is the PNG file just written, so it can be neither created nor
  // entered.
  EXPECT_FALSE(h.SaveFramePng(PathToUtf16(file / "inside_a_file.png")));  // cannot be written
}

// A shared device whose lock can be refused, as when another painter holds it.
class LockableDevice final : public GraphicsDeviceProvider {
 public:
  bool refuse = false;
  // No Direct3D device is offered; the lock is the part these tests need.
  std::shared_ptr<d3d11::Device> D3D11Device() override { return nullptr; }
  bool TryLock() override { return !refuse; }
  void Unlock() override {}
};

TEST(HostFrameTest, FrameTimesAndFailedFrames) {
  // Declared before the host so that it outlives it, as the host is given its address.
  LockableDevice device;
  HeadlessHost h;
  ASSERT_TRUE(h.Initialize(40, 30, 96, &device));
  Log log;
  h.SetRoot(std::make_shared<Probe>("root", &log));
  ASSERT_TRUE(h.RenderFrame());
  EXPECT_GT(h.FrameTimes().Layout, 0);
  EXPECT_GT(h.FrameTimes().BeginAndClear, 0);
  EXPECT_GT(h.FrameTimes().Paint, 0);
  EXPECT_GT(h.FrameTimes().EndFrame, 0);

  device.refuse = true;  // the frame cannot begin: only its layout is timed
  EXPECT_FALSE(h.RenderFrame());
  // The layout runs before the device is locked, so it has a time even though the frame failed.
  // The times of the later stages are reset and do not keep the values of the frame before.
  EXPECT_GT(h.FrameTimes().Layout, 0);
  EXPECT_EQ(h.FrameTimes().Paint, 0);
  EXPECT_EQ(h.FrameTimes().EndFrame, 0);

  device.refuse = false;
  // Lets the frame begin and paint, then fails its end, which is a different way out of
  // RenderFrame than the refused lock.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kEndDraw, d2d::E_FAIL);
  EXPECT_FALSE(h.RenderFrame());
  // The forced results are cleared so that none reaches a later frame or test. The next frame
  // shows that the host recovers.
  d2d::testing::ClearForcedResults();
  EXPECT_TRUE(h.RenderFrame());
}

// A bare name has no folder part, so there is no folder to create and the file must land in the
// working folder.
TEST(HostFrameTest, SaveFramePngOfABareNameWritesIntoTheWorkingFolder) {
  test::ScratchFolder scratch;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());
  HeadlessHost h;
  Log log;
  // Kept as a value instead of an ASSERT, which would leave the function early and let later tests
  // run in the scratch folder.
  const bool ready = h.Initialize(8, 8, 96, nullptr);
  h.SetRoot(std::make_shared<Probe>("root", &log));
  const bool saved = ready && h.SaveFramePng(L"bare.png");
  // The working folder belongs to the whole process, so it is restored before the results are
  // checked.
  std::filesystem::current_path(before);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch.path() / "bare.png"));
}

// Counts pixels of a square around the point that differ from the
// background colour of the top-left pixel.
int ChangedPixelsNear(HeadlessHost& h, Point p) {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  // -1 keeps a failed readback apart from a picture in which nothing changed.
  if (!h.ReadbackPixels(&pixels, &width, &height)) return -1;
  int changed = 0;
  // The square runs 24 pixels right and down from the point, with no check against the picture's
  // edge, so callers must leave that much room.
  for (std::uint32_t y = static_cast<std::uint32_t>(p.y); y < static_cast<std::uint32_t>(p.y) + 24; ++y)
    for (std::uint32_t x = static_cast<std::uint32_t>(p.x); x < static_cast<std::uint32_t>(p.x) + 24; ++x)
      for (int c = 0; c < 3; ++c)
        if (pixels[(y * width + x) * 4 + c] != pixels[c]) {
          // A pixel counts once, however many of its three colour channels differ; alpha is not
          // compared.
          ++changed;
          break;
        }
  return changed;
}

TEST(HostFrameTest, DrawCursorPaintsThePointerOnceItIsKnown) {
  HeadlessHost h;
  ASSERT_TRUE(h.Initialize(120, 120, 96, nullptr));
  Log log;
  h.SetRoot(std::make_shared<Probe>("root", &log));
  h.SetDrawCursor(true);
  ASSERT_TRUE(h.RenderFrame());
  // The switch alone paints nothing; the host needs a pointer position from an input first.
  EXPECT_EQ(ChangedPixelsNear(h, {40, 40}), 0);  // no pointer yet
  h.PointerMove({40, 40}, 0);
  ASSERT_TRUE(h.RenderFrame());
  // The exact shape is left open; more than 20 changed pixels is enough to show that a cursor was
  // drawn.
  EXPECT_GT(ChangedPixelsNear(h, {40, 40}), 20);
  h.SetDrawCursor(false);
  ASSERT_TRUE(h.RenderFrame());
  EXPECT_EQ(ChangedPixelsNear(h, {40, 40}), 0);
}

TEST(HostFrameTest, OverlayAndViewTransformApplyToTheFrame) {
  HeadlessHost h;
  ASSERT_TRUE(h.Initialize(60, 60, 96, nullptr));
  Log log;
  h.SetRoot(std::make_shared<Probe>("root", &log));
  h.SetViewTransform({.dx = 30, .dy = 30});
  // Painted at the origin, 10 by 10; the view transform should carry it to 30 to 40 on both axes.
  h.SetOverlayPainter([](Renderer& r) { r.FillRect({0, 0, 10, 10}, {0, 0, 1, 1}); });
  ASSERT_TRUE(h.RenderFrame());
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(h.ReadbackPixels(&pixels, &width, &height));
  // Blue is the first of a pixel's four bytes, so no further offset is needed.
  auto blue_at = [&](std::uint32_t x, std::uint32_t y) { return pixels[(y * width + x) * 4]; };
  EXPECT_EQ(blue_at(35, 35), 255);  // the overlay moved by the view transform
  // This point would be blue if the overlay ignored the transform.
  EXPECT_NE(blue_at(5, 5), 255);
}

}  // namespace
}  // namespace vx::ui
