// Requests to the window or to the nearest headless host, and tooltip texts.
#include <gtest/gtest.h>

#include <memory>

#include "toolkit/element/element.h"
#include "toolkit/window/accessibility_hooks.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

// A host that records what it is asked.
class RecordingHost : public ElementHostLink {
 public:
  // Counts calls, so a test can tell a request that reached the host from one that merely returned
  // true.
  void RequestRepaint() override { ++repaints; }
  void SetFocusedElement(Element* e) override { focused = e; }
  Element* FocusedElement() const override { return focused; }
  void ShowPopupMenu(Point, std::vector<MenuItem> items, std::function<void(int)> callback, std::uint8_t option,
                     const Rect&) override {
    // The callback is stored and not run, so a test plays the user's choice by calling
    // menu_callback with an id.
    menu = std::move(items);
    menu_callback = std::move(callback);
    menu_option = option;
  }
  void SetMenuChecked(std::int32_t id, bool checked) override { checks.push_back({id, checked}); }
  void SetMenuEnabled(std::int32_t id, bool enabled) override { enables.push_back({id, enabled}); }
  void Announce(std::wstring text) override { announcements.push_back(std::move(text)); }
  void BeginDrag(DragPayload payload, ChipPainter) override { drags.push_back(std::move(payload)); }
  // Gives the address of the member below, so a test can compare it with what RendererOf returns.
  Renderer* HostRenderer() override { return &renderer; }

  int repaints = 0;
  Element* focused = nullptr;
  std::vector<MenuItem> menu;
  std::function<void(int)> menu_callback;
  // Starts at a value the tests do not pass, so reading 0 later proves that ShowPopupMenu wrote
  // it.
  std::uint8_t menu_option = 99;
  std::vector<std::pair<std::int32_t, bool>> checks, enables;
  std::vector<std::wstring> announcements;
  std::vector<DragPayload> drags;
  Renderer renderer;
};

// A callback whose capture tells whether it was released and whether it ran.
struct Probe {
  // Shared by the probe and the callbacks it hands out; its reference count tells release, its
  // value tells the id that ran.
  std::shared_ptr<int> token = std::make_shared<int>(0);
  std::function<void(int)> Callback() {
    // The lambda owns a copy of the token, so the count is above 1 while the callback or a copy of
    // it lives.
    return [t = token](int id) { *t = id; };
  }
  // A count of 1 means that the probe holds the last reference, so no stored callback is left.
  bool Released() const { return token.use_count() == 1; }
};

// A payload with files, which BeginDrag accepts; a payload with a kind alone is refused further
// down.
DragPayload FilePayload() {
  DragPayload p;
  p.kind = L"files";
  p.files = {L"/tmp/a.txt"};
  return p;
}

TEST(RequestsTest, WithoutWindowOrHostEveryRequestFailsAndReleasesWhatItCarried) {
  // Not added to a parent, a window or a host, so a request has nowhere to go.
  Element loose;
  Probe probe;
  EXPECT_FALSE(loose.ShowContextMenu({0, 0}, {{1, L"Cut"}}, probe.Callback()));
  // The temporary callback ends with the statement above, so a count over 1 here would mean that
  // the element had kept a copy.
  EXPECT_TRUE(probe.Released());
  // The token starts at 0, so a call with the item's id 1 would show here.
  EXPECT_EQ(*probe.token, 0);
  EXPECT_FALSE(loose.SetMenuChecked(1, true));
  EXPECT_FALSE(loose.SetMenuEnabled(1, true));
  EXPECT_FALSE(loose.Announce(L"Saved"));
  EXPECT_FALSE(loose.BeginDrag(FilePayload(), nullptr));
  EXPECT_EQ(loose.RendererOf(), nullptr);
  EXPECT_FALSE(loose.RequestRepaint());
}

TEST(RequestsTest, RequestsReachTheNearestHeadlessHost) {
  // Declared before the elements and so destroyed after them, which keeps the raw pointer given to
  // SetHeadlessHost valid while they live.
  RecordingHost host;
  auto root = std::make_shared<Element>();
  auto child = std::make_shared<Element>();
  root->AddChild(child);
  // The root alone is given the host, and after the child was added, so the child can find it only
  // by way of its parent.
  root->SetHeadlessHost(&host);
  EXPECT_EQ(child->SubstituteHost(), &host);

  Probe probe;
  // The two items set just an id and a text; the checks below pin the values the other fields get
  // by default. The tab and the shortcut after it must arrive as part of the text.
  EXPECT_TRUE(child->ShowContextMenu({3, 4}, {{7, L"Copy"}, {8, L"Paste\tCtrl+V"}}, probe.Callback()));
  ASSERT_EQ(host.menu.size(), 2u);
  EXPECT_EQ(host.menu[1].id, 8);
  EXPECT_EQ(host.menu[1].text, L"Paste\tCtrl+V");
  EXPECT_TRUE(host.menu[1].enabled && host.menu[1].translate && !host.menu[1].checked);
  EXPECT_TRUE(host.menu[1].swatches.empty());
  EXPECT_EQ(host.menu[1].selected_swatch, -1);
  EXPECT_TRUE(host.menu[1].children.empty());
  // The recorder began at 99, so this 0 was passed by the request.
  EXPECT_EQ(host.menu_option, 0);
  // Plays the user's choice of the second item; the id travels through the stored callback into
  // the probe's token.
  host.menu_callback(8);
  EXPECT_EQ(*probe.token, 8);

  EXPECT_TRUE(child->SetMenuChecked(5, true));
  EXPECT_TRUE(child->SetMenuEnabled(6, false));
  EXPECT_EQ(host.checks, (std::vector<std::pair<std::int32_t, bool>>{{5, true}}));
  EXPECT_EQ(host.enables, (std::vector<std::pair<std::int32_t, bool>>{{6, false}}));
  // An empty text is refused before the host hears of it, as the list with the single entry "Done"
  // confirms below.
  EXPECT_FALSE(child->Announce(L""));
  EXPECT_TRUE(child->Announce(L"Done"));
  EXPECT_EQ(host.announcements, std::vector<std::wstring>{L"Done"});

  DragPayload kind_only;
  kind_only.kind = L"row";
  // A kind without files is not enough to start a drag here. The count of 1 after the next request
  // shows that this one did not reach the host.
  EXPECT_FALSE(child->BeginDrag(kind_only, nullptr));
  EXPECT_TRUE(child->BeginDrag(FilePayload(), nullptr));
  EXPECT_EQ(host.drags.size(), 1u);
  EXPECT_EQ(child->RendererOf(), &host.renderer);
  EXPECT_TRUE(child->RequestRepaint());
  EXPECT_EQ(host.repaints, 1);
  EXPECT_TRUE(child->RequestRedraw());
  EXPECT_EQ(host.repaints, 1);  // a redraw request is not passed to the host

  child->SetFocusable(true);
  EXPECT_TRUE(child->Focus());
  // The recorder's SetFocusedElement and FocusedElement share one pointer, so the focus given here
  // must be gone from it after ReleaseFocus.
  EXPECT_TRUE(child->HasFocus());
  EXPECT_TRUE(child->ReleaseFocus());
  EXPECT_EQ(host.focused, nullptr);
}

TEST(RequestsTest, WindowRequestsUseTheWindowServices) {
  Window window;
  auto root = std::make_shared<Element>();
  window.SetContent(root);
  MenuItem wrap;
  wrap.id = 42;
  // Without a native window the menus are not taken.
  window.SetMenuBar({MenuSpec{L"&View", {wrap}}}, nullptr);
  // The menu bar was dropped, so no stored item has id 42. The two calls below still return true:
  // the result says that a window took the request, not that an item was found.
  EXPECT_TRUE(window.MenuSpecs().empty());
  EXPECT_TRUE(root->SetMenuChecked(42, true));
  EXPECT_TRUE(root->SetMenuEnabled(42, false));

  Probe probe;  // no native window: the callback is released without a call
  // True again means that the window took the request, although no menu opens; without a window or
  // host the same call returns false.
  EXPECT_TRUE(root->ShowContextMenu({0, 0}, {}, probe.Callback()));
  EXPECT_TRUE(probe.Released());
  EXPECT_EQ(*probe.token, 0);

  // Set before the drag begins, because the drag takes its first point from the window's pointer:
  // y = 34 is read back from LastPoint.
  window.SetPointerPosition({12, 34});
  EXPECT_TRUE(root->BeginDrag(FilePayload(), nullptr));
  EXPECT_TRUE(window.Drag().Active);
  EXPECT_TRUE(window.Drag().Payload.in_window);
  EXPECT_FLOAT_EQ(window.Drag().LastPoint.y, 34);
  // Static, because the hook below is a lambda without captures and could not name an ordinary
  // local.
  static std::wstring announced;
  // The hooks are shared state, so the test changes a copy and puts the saved set back right after
  // the announcement; otherwise later tests would write into this string.
  const AccessibilityHooks saved = CurrentAccessibilityHooks();
  AccessibilityHooks hooks = saved;
  hooks.notification = [](Window&, const std::wstring& text) { announced = text; };
  InstallAccessibilityHooks(hooks);
  EXPECT_TRUE(root->Announce(L"Hello"));
  InstallAccessibilityHooks(saved);
  EXPECT_EQ(announced, L"Hello");
  EXPECT_EQ(root->RendererOf(), window.WindowRenderer());
}

TEST(RequestsTest, TooltipsPreferDisabledReasonsThenHelpTexts) {
  auto root = std::make_shared<Element>();
  auto panel = std::make_shared<Element>();
  auto button = std::make_shared<Element>();
  auto other = std::make_shared<Element>();
  root->AddChild(panel);
  panel->AddChild(button);
  root->AddChild(other);
  // The points used below follow from these rectangles: (5,5) lies in the button inside the panel,
  // (90,5) in the root alone, and (500,500) outside the root.
  root->Arrange({0, 0, 100, 100});
  panel->Arrange({0, 0, 50, 50});
  button->Arrange({0, 0, 20, 20});
  other->Arrange({60, 60, 20, 20});
  button->SetHelpText(L"Run the program");
  button->SetHelpTextOptions(3);
  other->SetHelpText(L"Other");

  EXPECT_EQ(Element::TooltipStringAt(root.get(), nullptr, {5, 5}), L"Run the program");
  EXPECT_EQ(Element::TooltipStringAt(root.get(), other.get(), {5, 5}), L"Run the program");  // before the fallback
  // The options given with the help text are returned along with it.
  EXPECT_EQ(Element::TooltipTextAt(root.get(), nullptr, {5, 5}).options, 3u);
  button->SetEnabled(false, L"Nothing to run");
  TooltipText t = Element::TooltipTextAt(root.get(), nullptr, {5, 5});
  EXPECT_EQ(t.text, L"Nothing to run");
  // The button still stores options 3, but they belong to the help text and do not go with a
  // disabled reason.
  EXPECT_EQ(t.options, 0u);
  button->SetEnabled(true);
  // Enabled again, the button shows its help text, though the reason stays stored for later.
  EXPECT_EQ(Element::TooltipStringAt(root.get(), nullptr, {5, 5}), L"Run the program");
  // A new text of the same length replaces the old one, and asks for no repaint.
  button->ClearDirtyFlags(kDirtyAll);
  button->SetHelpText(L"Run the programs");
  button->SetHelpText(L"Run the Programs");
  EXPECT_EQ(Element::TooltipStringAt(root.get(), nullptr, {5, 5}), L"Run the Programs");
  EXPECT_EQ(button->DirtyFlags(), 0u);
  button->SetHelpText(L"Run the program");

  // An enabled child of a disabled panel: its own reason, else the panel's.
  // (The one-argument SetEnabled keeps the stored reason.)
  panel->SetEnabled(false, L"Panel locked");
  // The button is enabled itself, but the disabled panel makes it unusable, so its stored reason
  // is asked before the panel's.
  EXPECT_EQ(Element::TooltipStringAt(root.get(), nullptr, {5, 5}), L"Nothing to run");
  // The empty second argument clears the stored reason, which lets the search go on to the panel.
  button->SetEnabled(true, L"");
  EXPECT_EQ(Element::TooltipStringAt(root.get(), nullptr, {5, 5}), L"Panel locked");

  // Nothing under the point has a text: the fallback's chain is asked.
  EXPECT_EQ(Element::TooltipStringAt(root.get(), other.get(), {90, 5}), L"Other");
  // The point hits the root, which has no text, and there is no fallback, so the result is empty.
  EXPECT_EQ(Element::TooltipStringAt(root.get(), nullptr, {90, 5}), L"");
  EXPECT_EQ(Element::TooltipStringAt(root.get(), other.get(), {500, 500}), L"Other");
}

}  // namespace
}  // namespace vx::ui
