// The open-documents strip on a real window, end to end through XTest and
// XDND: a click activates a tab, a drag reorders, a click on a close button
// asks the owner, and files dragged in by another X client reach the owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/x11/x11.h"
#include "toolkit/collections/document_strip.h"

// Last: they bring in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"
#include "tests/toolkit/controls/x11/xdnd_file_peer.h"

namespace vx::ui {
namespace {

const char kStripDroppedWire[] = "file:///tmp/take-two.wav\r\nfile:///tmp/take-three.wav\r\n";

// Four short, closable documents along the top of the window.
class DocumentStripX11 : public testing::ControlsX11Test {
 protected:
  void SetUp() override {
    ControlsX11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    strip_ = std::make_shared<DocumentStrip>();
    std::vector<DocumentStrip::Document> docs;
    for (std::uint64_t id = 1; id <= 4; ++id) {
      DocumentStrip::Document d;
      d.id = id;
      d.title = L"take " + std::to_wstring(id);
      d.closable = true;
      docs.push_back(std::move(d));
    }
    strip_->SetDocuments(std::move(docs));
    strip_->onReorder = [this](int from, int to) { reorders_.emplace_back(from, to); };
    strip_->onCloseRequested = [this](std::uint64_t id) {
      closeRequests_.push_back(id);
      return false;  // the owner keeps it
    };
    Place(strip_, {0, 0, 400, 29});
    Show();
    ASSERT_FALSE(strip_->IsTabHidden(4));
  }

  // The centre of a rectangle in whole client pixels.
  static int CentreX(const Rect& r) { return static_cast<int>(r.x + r.width / 2); }
  static int CentreY(const Rect& r) { return static_cast<int>(r.y + r.height / 2); }

  std::shared_ptr<DocumentStrip> strip_;
  std::vector<std::pair<int, int>> reorders_;
  std::vector<std::uint64_t> closeRequests_;
};

TEST_F(DocumentStripX11, AClickActivatesTheTab) {
  const Rect tab = strip_->TabBounds(3);
  ClickAt(static_cast<int>(tab.x + 10), CentreY(tab));
  ASSERT_TRUE(PumpUntil([&] { return strip_->activeId == 3; }));
}

TEST_F(DocumentStripX11, DraggingTabOneOntoTheRightHalfOfTabThreeReordersOnce) {
  const Rect from = strip_->TabBounds(2);
  const Rect onto = strip_->TabBounds(4);
  DragFromTo(static_cast<int>(from.x + 10), CentreY(from), static_cast<int>(onto.x + onto.width * 0.75f),
             CentreY(onto));
  ASSERT_TRUE(PumpUntil([&] { return !reorders_.empty(); }));
  PumpUntil([] { return true; });
  EXPECT_EQ(reorders_, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(DocumentStripX11, AClickOnACloseButtonAsksTheOwner) {
  const Rect close = strip_->CloseButtonBounds(2);
  ClickAt(CentreX(close), CentreY(close));
  ASSERT_TRUE(PumpUntil([&] { return !closeRequests_.empty(); }));
  EXPECT_EQ(closeRequests_, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(strip_->documents.size(), 4u);
}

TEST_F(DocumentStripX11, FilesDraggedInByAnotherClientReachTheOwner) {
  std::vector<std::wstring> dropped;
  strip_->onFilesDropped = [&](const std::vector<std::wstring>& paths) { dropped = paths; };
  win32::x11::NativeWindow native;
  ASSERT_TRUE(win32::x11::NativeHandles(window().NativeHandle(), &native));
  win32::POINT root{120, 14};
  win32::ClientToScreen(window().NativeHandle(), &root);
  testing::XdndFilePeer peer(kStripDroppedWire);
  ASSERT_TRUE(peer.ok());
  peer.Run(native.window, root.x, root.y);
  ASSERT_TRUE(PumpUntil([&] { return peer.status_seen_.load(); }));
  EXPECT_TRUE(peer.accepted_);
  peer.ReleaseDrop();
  ASSERT_TRUE(PumpUntil([&] { return peer.done_.load() && !dropped.empty(); }));
  EXPECT_TRUE(peer.finished_);
  EXPECT_EQ(dropped, (std::vector<std::wstring>{L"/tmp/take-two.wav", L"/tmp/take-three.wav"}));
}

}  // namespace
}  // namespace vx::ui
