// The media views and surfaces on a real window: an XTest click in a
// waveform view seeks to the time under the pointer, a click on the empty
// state's action runs it, and a file dragged onto the window by another X
// client shows the drop adorner over the target and reaches the owner.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/x11/x11.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/empty_state.h"
#include "toolkit/controls/file_drop_adorner.h"
#include "toolkit/controls/waveform_view.h"

// Last: they bring in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"
#include "tests/platform/win32/x11/x11_peer.h"
#include "tests/toolkit/controls/x11/xdnd_file_peer.h"

namespace vx::ui {
namespace {

using MediaSurfacesX11 = testing::ControlsX11Test;

const char kDroppedWire[] = "file:///tmp/take-one.wav\r\n";

TEST_F(MediaSurfacesX11, AClickInTheWaveformSeeksToThePointer) {
  auto view = std::make_shared<WaveformView>();
  view->SetSamples(std::vector<float>(400, 0.25f));
  view->Duration = 8;
  float seeked = -1;
  view->PositionCallback = [&](float p) { seeked = p; };
  Place(view, {20, 20, 200, 60});
  Show();
  ClickAt(170, 50);
  ASSERT_TRUE(PumpUntil([&] { return seeked >= 0; }));
  EXPECT_FLOAT_EQ(seeked, 0.75f);
  EXPECT_FLOAT_EQ(view->Position, 0.75f);
  EXPECT_FALSE(view->Pressed);
}

TEST_F(MediaSurfacesX11, AClickOnTheEmptyStatesActionRunsIt) {
  auto state = std::make_shared<EmptyState>(L"No recordings", L"Recordings you make appear here.");
  int runs = 0;
  state->SetAction(L"Record", [&] { ++runs; });
  Place(state, {0, 0, 400, 300});
  Show();
  const Rect b = state->ActionButton()->Bounds();
  ASSERT_GT(b.width, 0);
  ClickAt(static_cast<int>(b.x + b.width / 2), static_cast<int>(b.y + b.height / 2));
  ASSERT_TRUE(PumpUntil([&] { return runs > 0; }));
  EXPECT_EQ(runs, 1);
}

TEST_F(MediaSurfacesX11, AFileDraggedOnTheWindowShowsTheAdornerAndReachesTheOwner) {
  auto adorner = std::make_shared<FileDropAdorner>();
  Place(adorner, {0, 0, 400, 300});
  Show();
  const Rect target{40, 40, 240, 140};
  window().SetFileDragHoverHandler([&](const std::vector<std::wstring>& paths, Point) -> std::uint32_t {
    if (paths.empty()) {
      adorner->Update({}, 0, L"");
      return 0;
    }
    adorner->Update(target, 1, L"Open recording");
    return 1;
  });
  std::vector<std::wstring> dropped;
  window().SetFileDropHandler([&](const std::vector<std::wstring>& paths, Point) { dropped = paths; });

  win32::x11::NativeWindow native;
  ASSERT_TRUE(win32::x11::NativeHandles(window().NativeHandle(), &native));
  win32::POINT root{100, 100};
  win32::ClientToScreen(window().NativeHandle(), &root);
  testing::XdndFilePeer peer(kDroppedWire);
  ASSERT_TRUE(peer.ok());
  peer.Run(native.window, root.x, root.y);

  ASSERT_TRUE(PumpUntil([&] { return peer.status_seen_.load() && adorner->IsVisible(); }));
  EXPECT_TRUE(peer.accepted_);
  EXPECT_EQ(adorner->Target.x, target.x);
  EXPECT_EQ(adorner->Target.width, target.width);
  EXPECT_EQ(adorner->TargetLabel, L"Open recording");
  peer.ReleaseDrop();
  ASSERT_TRUE(PumpUntil([&] { return peer.done_.load() && !dropped.empty(); }));
  EXPECT_TRUE(peer.finished_);
  EXPECT_EQ(dropped, (std::vector<std::wstring>{L"/tmp/take-one.wav"}));
  PumpUntil([&] { return !adorner->IsVisible(); });
  EXPECT_FALSE(adorner->IsVisible()) << "the drag ended, so the owner hid the adorner";
  // The handlers hold this test's locals.
  window().SetFileDragHoverHandler(nullptr);
  window().SetFileDropHandler(nullptr);
}

}  // namespace
}  // namespace vx::ui
