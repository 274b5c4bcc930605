// The automation hooks WM_APP+1 to +11 on the headless desktop: their answers
// in and out of test mode, the DPI hook, snapshots, raw frames, the pointer,
// wheel and simulated file-drop hooks, the injection functions, frame capture
// and DPI emulation with its restore.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/d2d/fault.h"
#include "platform/win32/queue.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/foundation/files/scratch_folder.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

using testing::WindowFixture;

// Fills the window, takes focus, records keys, characters, pointer events and
// drags, and accepts drags of "files" when asked to.
class Recorder : public Element {
 public:
  bool OnKeyDown(const KeyEvent& e) override {
    keys_down.push_back(e);
    return true;
  }
  bool OnKeyUp(const KeyEvent& e) override {
    keys_up.push_back(e);
    return true;
  }
  bool OnChar(const KeyEvent& e) override {
    chars.push_back(e);
    return true;
  }
  // Presses, moves, wheel turns and double clicks share one list in the order they arrive.
  // Releases are not recorded, so a press followed by its release adds one entry.
  bool OnPointerDown(const PointerEvent& e) override {
    pointer.push_back(e);
    return true;
  }
  bool OnPointerMove(const PointerEvent& e) override {
    pointer.push_back(e);
    return true;
  }
  bool OnPointerWheel(const PointerEvent& e) override {
    pointer.push_back(e);
    return true;
  }
  bool OnPointerDoubleClick(const PointerEvent& e) override {
    pointer.push_back(e);
    return true;
  }
  bool CanAcceptDrop(const DragEvent& e) override { return accepts_files && e.payload && e.payload->kind == L"files"; }
  // Notes the modifiers before deciding, so a drag the recorder refuses is still seen passing over
  // it.
  std::uint32_t OnDragOver(const DragEvent& e) override {
    drag_modifiers.push_back(e.modifiers);
    return CanAcceptDrop(e) ? 1 : 0;
  }
  bool OnDrop(const DragEvent& e) override {
    if (!CanAcceptDrop(e)) return false;
    dropped.push_back(e.payload->files);
    return true;
  }

  bool accepts_files = false;
  std::vector<KeyEvent> keys_down, keys_up, chars;
  std::vector<PointerEvent> pointer;
  std::vector<std::vector<std::wstring>> dropped;
  std::vector<std::uint32_t> drag_modifiers;
};

// Packs a client point as mouse messages do, x in the low word and y in the high word. The masks
// keep negative values within their halves: (-3, 7) becomes 0x0007FFFD, and the receiver has to
// sign-extend each half to get -3 back.
std::intptr_t PointParam(int x, int y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
}

// Returns the first probe with that name. A missing one fails the test without stopping it, and
// the -99 matches no value the cases expect.
double Probe(const Window& w, const std::string& name) {
  for (const ProbeEntry& p : w.TestProbes())
    if (p.name == name) return p.value;
  ADD_FAILURE() << "no probe " << name;
  return -99;
}

// A shown window with a painter and a 1000 x 600 pixel client area at scale
// 1.0 whose content is a focused recorder; the output folder is a scratch
// folder.
class WindowAutomationTest : public WindowFixture {
 protected:
  // The client size is set after creation so that it is exactly 1000 x 600, whatever frame the
  // window has. The recorder is made focusable and becomes the content before it is given the
  // focus that the key hooks rely on.
  void SetUp() override {
    WindowFixture::SetUp();
    Window::SetAutomationOutputFolder(folder.path());
    ASSERT_TRUE(window.CreateWithDefaults(L"automation", 1000, 600));
    window.SetClientSize(1000, 600);
    content = std::make_shared<Recorder>();
    content->SetFocusable(true);
    window.SetContent(content);
    window.SetFocusedElement(content.get());
  }
  // The output folder and the standard handle switch do not belong to the window object, so they
  // are put back here or they would carry over into later cases.
  void TearDown() override {
    Window::SetAutomationOutputFolder({});
    win32::SetStdHandleInvalidForTesting(false);
    WindowFixture::TearDown();
  }
  // Sends the message instead of posting it, so the hook has finished and its answer is known when
  // this returns.
  std::intptr_t Hook(std::uint32_t n, std::uintptr_t wparam, std::intptr_t lparam) {
    return win32::SendMessageW(window.NativeHandle(), win32::WM_APP + n, wparam, lparam);
  }
  // A client rectangle starts at 0, 0, so right and bottom are the width and height in pixels.
  win32::RECT Client() {
    win32::RECT r{};
    win32::GetClientRect(window.NativeHandle(), &r);
    return r;
  }
  void WriteDragPaths(const std::string& bytes) { ASSERT_TRUE(test::WriteFile(folder / "drag_paths.txt", bytes)); }

  // Declared before the window so that it is destroyed after it, and the window never outlives the
  // folder it writes to.
  test::ScratchFolder folder;
  Window window;
  std::shared_ptr<Recorder> content;
};

TEST_F(WindowAutomationTest, OutsideTestModeTheGuardedHooksDoNothing) {
  struct Case {
    std::uint32_t hook;
    std::uintptr_t wparam;
    std::intptr_t answer;
  };
  // The key and character hooks refuse with -1 and the others with 0. Hooks 3 and 4 are left out
  // because they work outside test mode too.
  const Case cases[] = {{1, 'A', -1}, {2, 'a', -1}, {5, 150, 0}, {6, 0, 0}, {6, 7, 0}, {7, 1, 0},
                        {8, 1, 0},    {9, 0, 0},    {10, 0, 0},  {11, 120, 0}};
  window.SetHostMessageHandler([](std::uint64_t, std::int64_t) { ADD_FAILURE() << "no host message outside test mode"; });
  for (const Case& c : cases) EXPECT_EQ(Hook(c.hook, c.wparam, PointParam(10, 10)), c.answer) << "hook " << c.hook;
  EXPECT_TRUE(content->keys_down.empty());
  EXPECT_TRUE(content->chars.empty());
  EXPECT_TRUE(content->pointer.empty());
  EXPECT_EQ(window.DpiScale(), 1.0f);
  EXPECT_FALSE(test::Exists(folder / "metrics_7.json"));
}

TEST_F(WindowAutomationTest, InTestModeEachHookAnswersAndActs) {
  SetTestMode(true);
  std::vector<std::pair<std::uint64_t, std::int64_t>> host;
  EXPECT_EQ(Hook(7, 5, -6), 0) << "no handler yet";
  window.SetHostMessageHandler([&](std::uint64_t w, std::int64_t l) { host.emplace_back(w, l); });

  // One lParam carries both the modifiers and the kind of key event: 1 | 16 arrives as a press
  // with Ctrl and repeat 1, and 2 | 8 as a release with Shift.
  EXPECT_EQ(Hook(1, 'K', 1 | 16), 0);
  ASSERT_EQ(content->keys_down.size(), 1u);
  EXPECT_EQ(content->keys_down[0].virtual_key, static_cast<std::uint32_t>('K'));
  EXPECT_EQ(content->keys_down[0].modifiers, kModCtrl) << "the modifiers come from lParam";
  EXPECT_EQ(content->keys_down[0].repeat, 1);
  EXPECT_EQ(Hook(1, 'K', 2 | 8), 0);
  ASSERT_EQ(content->keys_up.size(), 1u);
  EXPECT_EQ(content->keys_up[0].modifiers, kModShift);
  EXPECT_EQ(Hook(2, L'q', 1), 0);
  ASSERT_EQ(content->chars.size(), 1u);
  EXPECT_EQ(content->chars[0].character, L'q');
  EXPECT_EQ(content->chars[0].modifiers, 0u) << "a character carries no modifiers";

  // An injected modifier key routes a running drag again with the hook's modifiers.
  DragPayload item;
  item.kind = L"item";
  item.data = std::make_shared<int>(1);
  window.BeginDrag(std::move(item), {10, 10}, nullptr);
  // Drops whatever BeginDrag itself routed, so the entry checked below can come from the key hook
  // alone. The recorder refuses an "item" payload but still notes its modifiers.
  content->drag_modifiers.clear();
  EXPECT_EQ(Hook(1, win32::VK_SHIFT, kModShift), 0);
  EXPECT_EQ(content->drag_modifiers, std::vector<std::uint32_t>{kModShift});
  // Ends the drag before the pointer hooks run, so that their events reach the recorder as plain
  // pointer events and test_drag_active reads 0.
  window.CancelDrag();

  EXPECT_EQ(Hook(7, 5, -6), 1);
  ASSERT_EQ(host.size(), 1u);
  EXPECT_EQ(host[0], std::make_pair(std::uint64_t{5}, std::int64_t{-6}));

  EXPECT_EQ(Hook(8, 1, PointParam(30, 40)), 1);
  ASSERT_FALSE(content->pointer.empty());
  EXPECT_EQ(content->pointer.back().position.x, 30);
  EXPECT_EQ(content->pointer.back().button, 1);
  EXPECT_EQ(Hook(8, 2, PointParam(30, 40)), 1);
  EXPECT_EQ(Hook(8, 0, PointParam(30, 40)), 1);
  EXPECT_EQ(Probe(window, "test_pointer_target_width"), 1000) << "a move publishes the target's bounds";
  EXPECT_EQ(Probe(window, "test_pointer_target_height"), 600);
  EXPECT_EQ(Probe(window, "test_drag_active"), 0) << "and whether a drag runs";
  // Runs the queued messages, so a leave notice triggered by the injected move would have cleared
  // the hover by the next line.
  win32::testing::Pump();
  EXPECT_EQ(window.HoveredElement(), content.get()) << "an injected move arms no leave tracking for the real pointer";

  content->pointer.clear();
  // The kind and position are published even for an action that is refused. The negative x also
  // checks that the packed point is read as signed.
  EXPECT_EQ(Hook(8, 9, PointParam(-3, 7)), 0) << "an unknown action sends no event";
  EXPECT_TRUE(content->pointer.empty());
  EXPECT_EQ(Probe(window, "test_pointer_kind"), 9);
  EXPECT_EQ(Probe(window, "test_pointer_x_px"), -3);
  EXPECT_EQ(Probe(window, "test_pointer_y_px"), 7);

  // A press action, the action that releases the same button, and the button and click count the
  // press should report.
  struct Action {
    std::uintptr_t action;
    std::uintptr_t release;
    std::int32_t button;
    std::int32_t clicks;
  };
  // Actions 3 and 8 are the double clicks of buttons 1 and 3 and report two clicks. They share the
  // releases 2 and 7 with the single presses, and every press is released before the next so that
  // no button stays down.
  for (const Action a : {Action{1, 2, 1, 1}, Action{3, 2, 1, 2}, Action{4, 5, 2, 1}, Action{6, 7, 3, 1},
                         Action{8, 7, 3, 2}}) {
    content->pointer.clear();
    EXPECT_EQ(Hook(8, a.action, PointParam(30, 40)), 1);
    ASSERT_EQ(content->pointer.size(), 1u) << a.action;
    EXPECT_EQ(content->pointer[0].button, a.button) << a.action;
    EXPECT_EQ(content->pointer[0].click_count, a.clicks) << a.action;
    EXPECT_EQ(Hook(8, a.release, PointParam(30, 40)), 1);
  }
  content->pointer.clear();

  // The low word is the wheel distance and the high word the modifiers: 240 / 120 gives 2 notches,
  // and 1 arrives as Ctrl.
  EXPECT_EQ(Hook(11, (1u << 16) | 240u, PointParam(50, 60)), 1);
  ASSERT_EQ(content->pointer.size(), 1u);
  EXPECT_EQ(content->pointer[0].wheel_notches, 2);
  EXPECT_EQ(content->pointer[0].modifiers, kModCtrl);
  EXPECT_EQ(content->pointer[0].position.x, 50) << "the client point comes back from screen pixels";
  EXPECT_EQ(window.CurrentModifiers() & kModCtrl, 0u) << "the injected modifiers end with the event";
  EXPECT_EQ(Hook(8, 0, PointParam(50, 60)), 1);
  EXPECT_EQ(content->pointer.back().modifiers, 0u) << "and do not reach the next injected event";

  EXPECT_EQ(Hook(10, 0, 0), 0) << "a Direct2D painter has no GPU device to lose";
  EXPECT_EQ(Hook(6, 7, 0), 1);
  EXPECT_TRUE(test::Exists(folder / "metrics_7.json"));
  // Number 0 empties the probes, where 7 above wrote a file. It comes after the last probe read,
  // since Probe would fail from here on.
  EXPECT_EQ(Hook(6, 0, 0), 1);
  EXPECT_TRUE(window.TestProbes().empty());
  Window::SetAutomationOutputFolder({});
  EXPECT_EQ(Hook(6, 8, 0), 0) << "no output folder, no file";
  EXPECT_EQ(Hook(9, 3, 0), 0) << "an unknown drop phase";
}

TEST_F(WindowAutomationTest, TheDpiHookGrowsTheClientAndHoldsAgainstRealDpiChanges) {
  SetTestMode(true);
  ASSERT_EQ(Client().right, 1000);
  ASSERT_EQ(Client().bottom, 600);
  // 150 percent scales the pixels, 1000 to 1500 and 600 to 900, and the renderer from 96 to 144
  // DPI. The size in DIPs stays 1000, so the layout is the same, only drawn larger.
  EXPECT_EQ(Hook(5, 150, 0), 1);
  EXPECT_EQ(Client().right, 1500);
  EXPECT_EQ(Client().bottom, 900);
  EXPECT_EQ(window.DpiScale(), 1.5f);
  EXPECT_EQ(window.EmulatedDpiScale(), 1.5f);
  EXPECT_EQ(window.WindowRenderer()->Dpi(), 144.0f);
  EXPECT_EQ(window.ClientSizeDip().width, 1000);

  // Both words of wParam hold the new DPI and lParam points to the suggested frame. If the message
  // were followed, the scale would become 2.0 and the window would take the 800 x 600 frame.
  win32::RECT suggested{0, 0, 800, 600};
  win32::SendMessageW(window.NativeHandle(), win32::WM_DPICHANGED, (192u << 16) | 192u,
                      reinterpret_cast<std::intptr_t>(&suggested));
  EXPECT_EQ(window.DpiScale(), 1.5f) << "a real DPI change is ignored while emulating";
  EXPECT_EQ(Client().right, 1500);

  ASSERT_EQ(Hook(6, 3, 0), 1);
  auto text = test::ReadFile(folder / "metrics_3.json");
  ASSERT_TRUE(text);
  // Matches the three lines as one string, so their order and layout in the file are checked along
  // with the values.
  EXPECT_NE(text->find("\"client_width_px\": 1500,\n  \"client_height_px\": 900,\n  \"dpi_scale\": 1.5,"),
            std::string::npos)
      << *text;

  struct Case {
    std::uintptr_t percent;
    std::intptr_t answer;
  };
  // The range is 100 to 400 percent with both ends included. 400 comes last on purpose, because
  // the checks after the loop expect a scale of 4.0.
  for (const Case c : {Case{99, 0}, Case{401, 0}, Case{0, 0}, Case{100, 1}, Case{400, 1}})
    EXPECT_EQ(Hook(5, c.percent, 0), c.answer) << c.percent;
  EXPECT_EQ(window.DpiScale(), 4.0f);
  // Telling the window that it is minimized is enough here, and the refused hook must then leave
  // the previous scale in place.
  win32::SendMessageW(window.NativeHandle(), win32::WM_SIZE, win32::SIZE_MINIMIZED, 0);
  EXPECT_EQ(Hook(5, 200, 0), 0) << "no client area to scale";
  EXPECT_EQ(window.DpiScale(), 4.0f);

  // A scale that leaves the pixel size as it was still lays the tree out anew in DIPs.
  Window small;
  ASSERT_TRUE(small.Create(L"small", 40, 30, {.toolPopup = true}));
  auto inside = std::make_shared<Recorder>();
  small.SetContent(inside);
  // 40 x 1.01 = 40.4 rounds back to 40 pixels, so no size change would prompt a new layout. The
  // content must still shrink to 40 / 1.01, about 39.6 DIPs.
  ASSERT_EQ(win32::SendMessageW(small.NativeHandle(), win32::WM_APP + 5, 101, 0), 1);
  EXPECT_EQ(small.ClientWidth(), 40);
  EXPECT_FLOAT_EQ(inside->Bounds().width, 40 / 1.01f);
}

TEST_F(WindowAutomationTest, SnapshotsAreNumberedSignedAndFallBackToTheDataFolder) {
  // The number is read as a signed 32-bit value, so 0xFFFFFFFF names the file snap_-1.png.
  EXPECT_EQ(Hook(3, 0xFFFFFFFFu, 0), 1) << "snapshots work in any mode";
  EXPECT_TRUE(test::Exists(folder / "snap_-1.png"));
  EXPECT_EQ(Hook(3, 12, 0), 1);
  EXPECT_TRUE(test::Exists(folder / "snap_12.png"));

  Window::SetAutomationOutputFolder({});
  test::EnvGuard env;
  // Points the data folder into the scratch folder, so the fallback writes nothing to the user's
  // own. The "data" directory does not exist yet, so the hook has to create the path.
  env.Set("XDG_DATA_HOME", (folder / "data").string());
  EXPECT_EQ(Hook(3, 5, 0), 1);
  const std::filesystem::path app = PathFromUtf16(ApplicationOptions::Current().appName);
  EXPECT_TRUE(test::Exists(folder / "data" / app / "snap_5.png"));

  Window blind;
  ASSERT_TRUE(blind.Create(L"blind", 40, 30, {.noRenderer = true}));
  EXPECT_EQ(win32::SendMessageW(blind.NativeHandle(), win32::WM_APP + 3, 6, 0), 0) << "no frame, no file";
  EXPECT_FALSE(test::Exists(folder / "data" / app / "snap_6.png"));
}

TEST_F(WindowAutomationTest, TheRawFrameHookWritesThePixelsToStandardOutputAndFailsWithoutOne) {
  const std::filesystem::path raw = folder / "raw.bin";
  // Empties the buffer first. Text still waiting in stdout would otherwise be written into the
  // file later and spoil its size.
  std::fflush(stdout);
  const int saved = dup(1);
  const int file = open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 1);
  close(file);
  // The answer is kept and checked after descriptor 1 is restored, because a failure message
  // printed now would land in the raw file.
  const std::intptr_t answer = Hook(4, 0, 0);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(answer, 0);
  // Four bytes for each pixel and nothing else: 1000 x 600 x 4 = 2,400,000, so the output has no
  // header.
  EXPECT_EQ(std::filesystem::file_size(raw), 1000u * 600u * 4u);

  win32::SetStdHandleInvalidForTesting(true);
  EXPECT_EQ(Hook(4, 0, 0), static_cast<std::intptr_t>(win32::E_FAIL));
}

TEST_F(WindowAutomationTest, InjectionsSendTheirHooksOnlyInTestMode) {
  // Taken as a starting value because the counter is static and may already hold refusals from
  // earlier cases.
  const std::uint64_t refused = Window::RefusedInjectionCount();
  EXPECT_FALSE(window.InjectKey('A', 0, KeyMotion::Press, KeyRepeat::First));
  EXPECT_FALSE(window.InjectCharacter(L'a', 0));
  EXPECT_FALSE(window.InjectPointer(1, {5, 5}));
  EXPECT_FALSE(window.InjectWheel({5, 5}, 1, 0));
  EXPECT_TRUE(content->keys_down.empty());
  EXPECT_EQ(Window::RefusedInjectionCount(), refused) << "nothing was sent to be refused";

  SetTestMode(true);
  EXPECT_TRUE(window.InjectKey('A', kModAlt, KeyMotion::Press, KeyRepeat::Repeat));
  ASSERT_EQ(content->keys_down.size(), 1u);
  EXPECT_EQ(content->keys_down[0].modifiers, kModAlt);
  EXPECT_EQ(content->keys_down[0].repeat, 1);
  EXPECT_TRUE(window.InjectKey('A', 0, KeyMotion::Release, KeyRepeat::First));
  EXPECT_EQ(content->keys_up.size(), 1u);
  EXPECT_TRUE(window.InjectCharacter(0x00E9, kModCtrl));
  ASSERT_EQ(content->chars.size(), 1u);
  EXPECT_EQ(content->chars[0].character, 0x00E9);

  // The hook takes 8 as a double click of button 3, but InjectPointer turns it into action 0. The
  // x of 12.4 is rounded to 12 on the way.
  EXPECT_TRUE(window.InjectPointer(8, {12.4f, 20}));
  EXPECT_EQ(Probe(window, "test_pointer_kind"), 0) << "action 8 goes as a move";
  EXPECT_EQ(Probe(window, "test_pointer_x_px"), 12);
  // Minus one and a half notches travel as -180 units and come back unchanged, so fractions
  // survive when they make whole units.
  EXPECT_TRUE(window.InjectWheel({5, 5}, -1.5f, kModShift));
  ASSERT_FALSE(content->pointer.empty());
  EXPECT_EQ(content->pointer.back().wheel_notches, -1.5f);
  EXPECT_EQ(content->pointer.back().modifiers, kModShift);

  // Points go out in client pixels, notches as whole units of 120, both rounded.
  ASSERT_EQ(Hook(5, 200, 0), 1);
  // At twice the scale 12.4 x 2 = 24.8 rounds to 25, where cutting off the fraction would give 24.
  // In the wheel call below, 0.999 x 120 = 119.88 rounds to 120, exactly one notch.
  EXPECT_TRUE(window.InjectPointer(0, {12.4f, 20}));
  EXPECT_EQ(Probe(window, "test_pointer_x_px"), 25);
  EXPECT_EQ(Probe(window, "test_pointer_y_px"), 40);
  EXPECT_TRUE(window.InjectWheel({5, 5}, 0.999f, 0));
  EXPECT_EQ(content->pointer.back().wheel_notches, 1.0f);
}

TEST_F(WindowAutomationTest, TheFileDropHookReadsTheListOnceAsUtf8Lines) {
  SetTestMode(true);
  std::vector<std::vector<std::wstring>> drops;
  std::vector<Point> drop_points;
  std::vector<std::size_t> hovers;
  ASSERT_EQ(Hook(5, 200, 0), 1) << "at twice the scale the hook's pixels are halved into DIPs";
  window.SetFileDropHandler([&](const std::vector<std::wstring>& paths, Point at) {
    drops.push_back(paths);
    drop_points.push_back(at);
  });
  // Keeps the number of paths in each hover call and answers 1, which accepts the files and shows
  // up as the drop effect.
  window.SetFileDragHoverHandler([&](const std::vector<std::wstring>& paths, Point) {
    hovers.push_back(paths.size());
    return 1u;
  });
  // Mixes both kinds of line end, blank lines and UTF-8 characters of two and three bytes. Blank
  // lines are skipped and the carriage return is removed, which leaves two paths.
  WriteDragPaths("/tmp/a.txt\r\n\r\n\n/home/caf\xC3\xA9/b\xE2\x82\xAC.txt\n");
  EXPECT_EQ(Hook(9, 0, PointParam(10, 10)), 1);
  EXPECT_EQ(Probe(window, "test_file_drop_effect"), 1);
  // Replaces the list while the drag is running. The drop below must still deliver the first two
  // paths, and the new list waits for the next drag.
  WriteDragPaths("/tmp/other\n");
  EXPECT_EQ(Hook(9, 0, PointParam(20, 20)), 1) << "the second move reads nothing";
  EXPECT_EQ(Hook(9, 1, PointParam(20, 20)), 1);
  ASSERT_EQ(drops.size(), 1u);
  const std::vector<std::wstring> expected = {L"/tmp/a.txt", L"/home/caf\u00E9/b\u20AC.txt"};
  EXPECT_EQ(drops[0], expected);
  // The drop came at pixel 20, 20, which is 10 DIPs at a scale of 2.
  EXPECT_EQ(drop_points[0].x, 10);
  EXPECT_EQ(drop_points[0].y, 10);
  EXPECT_EQ(Probe(window, "test_file_drop_handled"), 1);
  ASSERT_FALSE(hovers.empty());
  EXPECT_EQ(hovers.back(), 0u) << "the drop ends with an empty hover call";

  // An element that accepts files takes the next drag before the handlers.
  content->accepts_files = true;
  // The last drop ended that drag, so this move starts a new one and reads the list again, now
  // with /tmp/other.
  EXPECT_EQ(Hook(9, 0, PointParam(10, 10)), 1);
  EXPECT_EQ(Hook(9, 1, PointParam(10, 10)), 1);
  ASSERT_EQ(content->dropped.size(), 1u);
  EXPECT_EQ(content->dropped[0], std::vector<std::wstring>{L"/tmp/other"});
  EXPECT_EQ(drops.size(), 1u);

  // A leave cancels; a missing file drags an empty list nobody takes.
  std::filesystem::remove(folder / "drag_paths.txt");
  // With the recorder refusing and no hover handler set, nothing is left to accept the files, so
  // the effect below is 0.
  content->accepts_files = false;
  window.SetFileDragHoverHandler({});
  EXPECT_EQ(Hook(9, 0, PointParam(10, 10)), 1);
  EXPECT_EQ(Probe(window, "test_file_drop_effect"), 0);
  EXPECT_EQ(Hook(9, 2, 0), 1);
  EXPECT_FALSE(window.Drag().Active);
  // A leave ended the previous drag, so this move begins another one. The missing file does not
  // make the move fail, but its drop answers 0.
  EXPECT_EQ(Hook(9, 0, PointParam(10, 10)), 1);
  EXPECT_EQ(Hook(9, 1, PointParam(10, 10)), 0);
  EXPECT_EQ(Probe(window, "test_file_drop_handled"), 0);

  // The window's own drag, dropped where no element takes it, stays away from the file handler.
  WriteDragPaths("/tmp/listed\n");
  EXPECT_EQ(Hook(9, 0, PointParam(10, 10)), 1);
  // Replaces the simulated drag with one the window starts itself. It also carries files, so the
  // payload alone does not tell the two apart and the file handler must still not be called.
  DragPayload own;
  own.kind = L"files";
  own.files = {L"/tmp/mine"};
  window.BeginDrag(std::move(own), {10, 10}, nullptr);
  const std::size_t handed = drops.size();
  EXPECT_EQ(Hook(9, 1, PointParam(10, 10)), 0);
  EXPECT_EQ(drops.size(), handed);
}

// An injected move leaves the real pointer's leave tracking alone: with the
// real pointer away from the window, the element it hovers stays hovered.
TEST_F(WindowAutomationTest, AnInjectedMoveKeepsItsHoverWhileTheRealPointerIsElsewhere) {
  SetTestMode(true);
  win32::RECT frame{};
  ASSERT_TRUE(win32::GetWindowRect(window.NativeHandle(), &frame));
  // Puts the real pointer 100 pixels beyond the frame and lets those messages run first, so none
  // of them can disturb the hover set by the injected move.
  win32::headless::MoveMouse(frame.right + 100, frame.bottom + 100);
  win32::testing::Pump();
  EXPECT_TRUE(window.InjectPointer(0, {10, 10}));
  EXPECT_EQ(window.HoveredElement(), content.get());
  win32::testing::Pump();
  EXPECT_EQ(window.HoveredElement(), content.get());
}

// A simulated drop that no element takes reaches the file handler only with
// files in the list, a hover answer that accepts them and a handler to call.
TEST_F(WindowAutomationTest, ASimulatedDropReachesTheFileHandlerOnlyWithFilesTheHoverAccepts) {
  SetTestMode(true);
  // The last field serves as the hook's answer, the probe's value and the number of handler calls,
  // since a drop is handed over at most once.
  struct Case {
    const char* name;
    const char* list;
    std::uint32_t hover_answer;
    bool with_handler;
    std::intptr_t handled;
  };
  const Case cases[] = {
      {"files the hover accepts", "/tmp/a.txt\n", 1, true, 1},
      {"files the hover refuses", "/tmp/a.txt\n", 0, true, 0},
      {"an empty list the hover accepts", "", 1, true, 0},
      {"files the hover accepts, no file handler", "/tmp/a.txt\n", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t handed = 0;
    // Removes the previous round's handler, so the case without one really has none and no call
    // reaches a counter that has gone out of scope.
    window.SetFileDropHandler({});
    if (c.with_handler) window.SetFileDropHandler([&](const std::vector<std::wstring>&, Point) { ++handed; });
    // Accepts an empty list whatever the case says, so in the third case the missing files are the
    // one reason left to refuse the drop.
    window.SetFileDragHoverHandler(
        [&](const std::vector<std::wstring>& paths, Point) { return paths.empty() ? 1u : c.hover_answer; });
    WriteDragPaths(c.list);
    EXPECT_EQ(Hook(9, 0, PointParam(10, 10)), 1);
    EXPECT_EQ(Hook(9, 1, PointParam(10, 10)), c.handled);
    EXPECT_EQ(handed, static_cast<std::size_t>(c.handled));
    EXPECT_EQ(Probe(window, "test_file_drop_handled"), c.handled);
  }
}

TEST_F(WindowAutomationTest, FramesAreCapturedOnlyInTestModeForTheTestForm) {
  FrameCapture capture;
  // The test form refuses here while CaptureFrame works in any mode, with four bytes for each
  // pixel.
  EXPECT_FALSE(window.CaptureTestFrame(capture));
  EXPECT_TRUE(window.CaptureFrame(capture));
  EXPECT_TRUE(capture.valid);
  EXPECT_EQ(capture.width, 1000u);
  EXPECT_EQ(capture.height, 600u);
  EXPECT_EQ(capture.pixels.size(), 1000u * 600u * 4u);
  SetTestMode(true);
  FrameCapture second;
  EXPECT_TRUE(window.CaptureTestFrame(second));
  EXPECT_EQ(second.width, 1000u);
  // Makes the next end of a frame fail once, so the capture succeeds only if the frame is drawn a
  // second time.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kEndDraw, d2d::E_FAIL);
  FrameCapture retried;
  EXPECT_TRUE(window.CaptureFrame(retried)) << "a frame that failed to end is taken again";
  EXPECT_TRUE(retried.valid);
  // Clears a forced result that was not used up, which would otherwise fail a frame in a later
  // case.
  d2d::testing::ClearForcedResults();
}

TEST_F(WindowAutomationTest, DpiEmulationRefusesScalesOutOfRangeAndClearRestoresSizeAndPlacement) {
  EXPECT_FALSE(window.SetDpiEmulation(1500, 900, 1.5f)) << "only in test mode";
  SetTestMode(true);
  win32::RECT before{};
  ASSERT_TRUE(win32::GetWindowRect(window.NativeHandle(), &before));
  // Just outside the accepted range of 0.5 to 4.0, whose two ends are taken further down. This is
  // wider than the DPI hook, which refuses less than 100 percent.
  for (float refused : {0.49f, 4.01f})
    EXPECT_FALSE(window.SetDpiEmulation(1000, 600, refused)) << refused;
  EXPECT_FALSE(window.SetDpiEmulation(0, 600, 2.0f));
  EXPECT_FALSE(window.SetDpiEmulation(1000, 0, 2.0f));
  EXPECT_EQ(window.DpiScale(), 1.0f);
  EXPECT_FALSE(window.DpiEmulation().active);

  ASSERT_TRUE(window.SetDpiEmulation(1500, 900, 1.5f));
  EXPECT_EQ(Client().right, 1500);
  EXPECT_EQ(Client().bottom, 900);
  EXPECT_EQ(window.WindowRenderer()->Dpi(), 144.0f);
  EXPECT_TRUE(window.DpiEmulation().active);
  EXPECT_EQ(window.DpiEmulation().client_width_dip, 1000);
  ASSERT_TRUE(window.SetDpiEmulation(1200, 800, 2.0f)) << "a second call keeps the first saved state";
  // The structure holds the scale from before the first call. If the second call saved again, this
  // would be 1.5, and clearing would return to the first emulation instead of the real state.
  EXPECT_EQ(window.DpiEmulation().dpi_scale, 1.0f);
  EXPECT_EQ(Client().right, 1200);

  ASSERT_TRUE(window.SetDpiEmulation(600, 400, 0.5f)) << "half scale is the lowest taken";
  EXPECT_EQ(window.DpiScale(), 0.5f);
  EXPECT_EQ(window.WindowRenderer()->Dpi(), 96.0f) << "the renderer draws at no less than 96 DPI";
  EXPECT_EQ(Client().right, 600);
  ASSERT_TRUE(window.SetDpiEmulation(1000, 600, 4.0f)) << "four times is the highest taken";
  // Moves the window while it is emulated, so the comparison below shows that clearing restores
  // the position as well as the size. The zero width and height are ignored because of SWP_NOSIZE.
  win32::SetWindowPos(window.NativeHandle(), nullptr, before.left + 70, before.top + 40, 0, 0,
                      win32::SWP_NOSIZE | win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);

  window.ClearDpiEmulation();
  EXPECT_FALSE(window.DpiEmulation().active);
  EXPECT_EQ(window.DpiScale(), 1.0f);
  // Zero means that no scale is emulated, while DpiScale() goes back to the real 1.0.
  EXPECT_EQ(window.EmulatedDpiScale(), 0.0f);
  EXPECT_EQ(window.WindowRenderer()->Dpi(), 96.0f);
  EXPECT_EQ(Client().right, 1000);
  EXPECT_EQ(Client().bottom, 600);
  win32::RECT after{};
  ASSERT_TRUE(win32::GetWindowRect(window.NativeHandle(), &after));
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);

  // A maximized window comes back maximized, over the client size it had before.
  win32::ShowWindow(window.NativeHandle(), win32::SW_MAXIMIZE);
  // The client size while maximized is the state the emulation saves. After clearing, it also
  // becomes the size below the maximized one, so SW_RESTORE gives this size and not the earlier
  // 1000 x 600.
  const win32::RECT maximized = Client();
  ASSERT_TRUE(window.SetDpiEmulation(1500, 900, 1.5f));
  window.ClearDpiEmulation();
  EXPECT_TRUE(win32::IsZoomed(window.NativeHandle()));
  win32::ShowWindow(window.NativeHandle(), win32::SW_RESTORE);
  EXPECT_EQ(Client().right, maximized.right);
  EXPECT_EQ(Client().bottom, maximized.bottom);
}

// A client area with no width or no height (as a minimized window reports)
// has nothing to scale: neither the DPI hook nor the emulation takes it.
TEST_F(WindowAutomationTest, AClientAreaEmptyOnEitherSideRefusesBothScalings) {
  SetTestMode(true);
  struct Case {
    const char* name;
    int width, height;
  };
  // One side is zero at a time, so a check that looked at the width alone, or that needed both to
  // be zero, would fail one of the cases.
  for (const Case c : {Case{"no width", 0, 600}, Case{"no height", 1000, 0}}) {
    SCOPED_TRACE(c.name);
    // Reports the size without resizing the real window: the window goes by what WM_SIZE says, and
    // a frame could not be relied on to shrink to a client side of zero.
    win32::SendMessageW(window.NativeHandle(), win32::WM_SIZE, win32::SIZE_RESTORED,
                        win32::MAKELPARAM(c.width, c.height));
    // Neither refusal may leave a trace: the emulation stays inactive, the scale stays 1.0 and no
    // emulated scale is stored.
    EXPECT_EQ(Hook(5, 200, 0), 0);
    EXPECT_FALSE(window.SetDpiEmulation(1500, 900, 1.5f));
    EXPECT_FALSE(window.DpiEmulation().active);
    EXPECT_EQ(window.DpiScale(), 1.0f);
    EXPECT_EQ(window.EmulatedDpiScale(), 0.0f);
  }
}

}  // namespace
}  // namespace vx::ui
