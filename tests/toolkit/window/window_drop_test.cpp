// File drag and drop on the headless desktop: drags of files from another
// program onto a window's elements and handlers, reading a data object's
// file list, in-window drags, and drags of files out of a window, promoted
// from an element's drag, into another window or back onto their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/ole.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/element/element.h"
#include "toolkit/window/drop_target.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

using testing::WindowFixture;

// Takes drags of "files" when `accepts` is set and keeps what was dropped.
class FileSink : public Element {
 public:
  // The payload pointer is tested before it is read. Only the kind decides, not the list of paths,
  // so a payload of kind "files" that carries just `data` is accepted too.
  bool CanAcceptDrop(const DragEvent& e) override { return accepts && e.payload && e.payload->kind == L"files"; }
  // The modifiers are stored before the choice, so a refused drag updates them as well. 0 stands
  // for a refusal and anything else is `answer`.
  std::uint32_t OnDragOver(const DragEvent& e) override {
    modifiers = e.modifiers;
    return CanAcceptDrop(e) ? answer : 0;
  }
  // The payload is copied, so a test can look at it after the drag that owned it has ended.
  // Returning false leaves the drop untaken.
  bool OnDrop(const DragEvent& e) override {
    if (!CanAcceptDrop(e) || refuses_drop) return false;
    dropped.push_back(*e.payload);
    return true;
  }
  bool OnPointerMove(const PointerEvent&) override {
    ++moves;
    return false;
  }
  void OnDragLeave() override { ++leaves; }
  bool OnPointerCancel(const PointerEvent&) override {
    ++cancels;
    return false;
  }
  bool accepts = false;
  bool refuses_drop = false;  // welcomes the drag but not the drop
  // What OnDragOver returns while the sink accepts: 1 shows up as a copy, 2 as a move, 3 as a
  // link, and a number such as 7 as no effect.
  std::uint32_t answer = 1;
  std::uint32_t modifiers = 0;
  int moves = 0;
  int leaves = 0;
  int cancels = 0;
  std::vector<DragPayload> dropped;
};

// A data object offering a fixed file list, as another program's would.
class FileList final : public win32::IDataObject {
 public:
  explicit FileList(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}
  win32::HRESULT QueryInterface(win32::REFIID iid, void** object) override {
    return win32::QueryInterfaceFor(this, iid, win32::IID_IDataObject, object);
  }
  // The counts are fixed and Release does not return 0, so a caller's references neither delete
  // the object nor keep it alive. The test must keep it in scope for as long as a target may use
  // it.
  win32::ULONG AddRef() override { return 2; }
  win32::ULONG Release() override { return 1; }  // lives on the test's stack
  win32::HRESULT GetData(win32::FORMATETC* format, win32::STGMEDIUM* medium) override {
    // Only the clipboard format is compared; aspect and medium type are ignored. On a refusal the
    // medium is left as the caller passed it.
    if (fails || !format || format->cfFormat != win32::CF_HDROP) return win32::DV_E_FORMATETC;
    medium->tymed = win32::TYMED_HGLOBAL;
    medium->hGlobal = win32::CreateFileDropBlock(paths_);
    // A null pUnkForRelease makes the receiver the owner of the block, which it frees with
    // ReleaseStgMedium. `handed_out` keeps the bare handle so that a test can ask afterwards
    // whether that was done.
    medium->pUnkForRelease = nullptr;
    handed_out = medium->hGlobal;
    return win32::S_OK;
  }
  win32::HRESULT GetDataHere(win32::FORMATETC*, win32::STGMEDIUM*) override { return win32::E_NOTIMPL; }
  // Says yes to every format, even those GetData turns down and even while `fails` is set, so a
  // yes here does not promise any data.
  win32::HRESULT QueryGetData(win32::FORMATETC*) override { return win32::S_OK; }
  win32::HRESULT GetCanonicalFormatEtc(win32::FORMATETC*, win32::FORMATETC*) override { return win32::E_NOTIMPL; }
  win32::HRESULT SetData(win32::FORMATETC*, win32::STGMEDIUM*, win32::BOOL) override { return win32::E_NOTIMPL; }
  win32::HRESULT EnumFormatEtc(win32::DWORD, win32::IEnumFORMATETC**) override { return win32::E_NOTIMPL; }
  win32::HRESULT DAdvise(win32::FORMATETC*, win32::DWORD, win32::IAdviseSink*, win32::DWORD*) override {
    return win32::E_NOTIMPL;
  }
  win32::HRESULT DUnadvise(win32::DWORD) override { return win32::E_NOTIMPL; }
  win32::HRESULT EnumDAdvise(win32::IEnumSTATDATA**) override { return win32::E_NOTIMPL; }
  bool fails = false;
  win32::HGLOBAL handed_out = nullptr;  // the last block GetData gave away

 private:
  std::vector<std::wstring> paths_;
};

// A drop target of a plain popup that reads what another window's file
// drag offers: the block's size and the list, and answers a copy.
class RecordingTarget final : public win32::IDropTarget {
 public:
  win32::HRESULT QueryInterface(win32::REFIID iid, void** object) override {
    return win32::QueryInterfaceFor(this, iid, win32::IID_IDropTarget, object);
  }
  win32::ULONG AddRef() override { return 2; }
  win32::ULONG Release() override { return 1; }
  win32::HRESULT DragEnter(win32::IDataObject* data, win32::DWORD, win32::POINTL, win32::DWORD* effect) override {
    // The effect goes both ways: on entry it holds what the source allows, so it has to be read
    // before the answer overwrites it below.
    offered = *effect;
    win32::FORMATETC format{win32::CF_HDROP, nullptr, win32::DVASPECT_CONTENT, -1, win32::TYMED_HGLOBAL};
    win32::STGMEDIUM medium{};
    if (data->GetData(&format, &medium) == win32::S_OK) {
      // The size must be taken before the medium is released, because the block belongs to this
      // target and goes away with the release.
      block_size = win32::GlobalSize(medium.hGlobal);
      win32::ReleaseStgMedium(&medium);
    }
    // This is a second, separate request for the list, made through the toolkit's own reader, so
    // the source has to serve more than one GetData in a drag.
    files = Window::ReadDroppedFiles(data);
    win32::FORMATETC text{win32::CF_UNICODETEXT, nullptr, win32::DVASPECT_CONTENT, -1, win32::TYMED_HGLOBAL};
    offers_text = data->QueryGetData(&text) == win32::S_OK;
    *effect = win32::DROPEFFECT_COPY;
    return win32::S_OK;
  }
  // OLE passes no data object here, which is why everything of interest is read in DragEnter. The
  // effect is an answer for this call alone and has to be given again each time.
  win32::HRESULT DragOver(win32::DWORD, win32::POINTL, win32::DWORD* effect) override {
    *effect = win32::DROPEFFECT_COPY;
    return win32::S_OK;
  }
  win32::HRESULT DragLeave() override { return win32::S_OK; }
  // The answer comes from `drop_effect`, apart from the copy promised while hovering, so a test
  // can have the drag welcomed and the drop refused.
  win32::HRESULT Drop(win32::IDataObject*, win32::DWORD, win32::POINTL, win32::DWORD* effect) override {
    ++drops;
    *effect = drop_effect;
    return win32::S_OK;
  }
  win32::DWORD drop_effect = win32::DROPEFFECT_COPY;
  win32::DWORD offered = win32::DROPEFFECT_NONE;  // the effects the source allows
  std::size_t block_size = 0;
  bool offers_text = false;
  std::vector<std::wstring> files;
  int drops = 0;
};

// A shown 400 x 300 window whose content is a file sink, with recording
// file handlers available.
class WindowDropTest : public WindowFixture {
 protected:
  // The client area is set to exactly 400 x 300, so inside points run from 0 to 399 and from 0 to
  // 299; the edge tests count on that. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_TRUE(window.CreateWithDefaults(L"drop", 400, 300));
    window.SetClientSize(400, 300);
    sink = std::make_shared<FileSink>();
    window.SetContent(sink);
  }
  // A client point of the window in screen pixels.
  win32::POINT Screen(int x, int y) {
    // Drop target calls and drag scripts take screen points while mouse messages take client
    // points, so tests convert with this for the former.
    win32::POINT p{x, y};
    win32::ClientToScreen(window.NativeHandle(), &p);
    return p;
  }
  // Each handler records what it was given. `hovers` keeps only list sizes: 2 is a question about
  // the two files, 0 the call that marks the end of a drag.
  void InstallHandlers(std::uint32_t hover_answer) {
    window.SetFileDropHandler([this](const std::vector<std::wstring>& paths, Point) { handed.push_back(paths); });
    window.SetFileDragHoverHandler([this, hover_answer](const std::vector<std::wstring>& paths, Point) {
      hovers.push_back(paths.size());
      // The empty call at a drag's end is a notice and not a question, so it is answered 0
      // whatever `hover_answer` is.
      return paths.empty() ? 0u : hover_answer;
    });
  }

  Window window;
  std::shared_ptr<FileSink> sink;
  std::vector<std::vector<std::wstring>> handed;
  std::vector<std::size_t> hovers;
  // The b file stands before the a file, so a list that got sorted on the way would not compare
  // equal, and the accented letter shows whether wide characters survive the block.
  const std::vector<std::wstring> two = {L"/home/u/b.txt", L"/home/u/a\u00E9.txt"};
};

TEST_F(WindowDropTest, TwoFilesDroppedOnAnAcceptingElementArriveInOrderAsACopy) {
  sink->accepts = true;
  auto played = win32::headless::PlayFileDrag(two, {Screen(10, 10), Screen(50, 60)}, win32::MK_LBUTTON,
                                              win32::headless::Ending::Drop);
  EXPECT_EQ(played.result, win32::S_OK);
  EXPECT_TRUE(played.dropped);
  // Two points and the drop make three answers, and each has to be a copy.
  EXPECT_EQ(played.effects, (std::vector<win32::DWORD>(3, win32::DROPEFFECT_COPY)));
  ASSERT_EQ(sink->dropped.size(), 1u);
  EXPECT_EQ(sink->dropped[0].files, two);
  EXPECT_EQ(sink->dropped[0].kind, L"files");
  EXPECT_FALSE(sink->dropped[0].in_window) << "a drag from another program is not internal";
  EXPECT_FALSE(window.Drag().Active);
}

TEST_F(WindowDropTest, WithoutAcceptorsAndHandlersEveryAnswerIsNone) {
  Window::DropTarget* target = window.FileDropTarget();
  ASSERT_NE(target, nullptr);
  FileList data(two);
  // 99 is none of the effects compared here, so a call that returns without writing its answer
  // fails the check. It is set again before each call for the same reason.
  win32::DWORD effect = 99;
  const win32::POINT at = Screen(20, 20);
  EXPECT_EQ(target->DragEnter(&data, win32::MK_LBUTTON, {at.x, at.y}, &effect), win32::S_OK);
  EXPECT_EQ(effect, win32::DROPEFFECT_NONE);
  // The files are read on entry even though nobody wants them; the drop further down empties the
  // list again.
  EXPECT_EQ(target->Files(), two);
  effect = 99;
  EXPECT_EQ(target->DragOver(win32::MK_LBUTTON, {at.x, at.y}, &effect), win32::S_OK);
  EXPECT_EQ(effect, win32::DROPEFFECT_NONE);
  effect = 99;
  EXPECT_EQ(target->Drop(&data, 0, {at.x, at.y}, &effect), win32::S_OK);
  EXPECT_EQ(effect, win32::DROPEFFECT_NONE);
  EXPECT_TRUE(target->Files().empty());
  EXPECT_FALSE(window.Drag().Active);
}

TEST_F(WindowDropTest, ADropTargetHeldPastItsWindowAnswersNone) {
  // Other windows, such as the fixture's, may have live targets too, so the test compares against
  // this count and not against zero.
  const int live = Window::DropTarget::LiveCountForTesting();
  Window::DropTarget* target = nullptr;
  {
    Window gone;
    ASSERT_TRUE(gone.CreateWithDefaults(L"gone", 100, 100));
    target = gone.FileDropTarget();
    ASSERT_NE(target, nullptr);
    // Without this reference the target could be freed along with its window at the end of the
    // block, and the calls below would use a dangling pointer.
    target->AddRef();  // as a drag loop that is still running would
  }
  ASSERT_EQ(target->LinkedWindow(), nullptr);
  EXPECT_EQ(Window::DropTarget::LiveCountForTesting(), live + 1) << "still held";
  void* as_target = nullptr;
  ASSERT_EQ(target->QueryInterface(win32::IID_IDropTarget, &as_target), win32::S_OK);
  EXPECT_EQ(as_target, static_cast<void*>(target));
  // A successful QueryInterface adds a reference. It is given back here so that the reference
  // taken in the block is the last one and its release can return 0.
  target->Release();
  // Starts out non-null, so finding null afterwards proves that a refused QueryInterface clears
  // the caller's pointer.
  void* as_data = &as_target;
  EXPECT_EQ(target->QueryInterface(win32::IID_IDataObject, &as_data), win32::E_NOINTERFACE);
  EXPECT_EQ(as_data, nullptr);
  FileList data(two);
  win32::DWORD effect = 99;
  // A target without a window still succeeds as a call and says no through the effect, so a drag
  // loop holding it can run on to its end.
  EXPECT_EQ(target->DragEnter(&data, win32::MK_LBUTTON, {10, 10}, &effect), win32::S_OK);
  EXPECT_EQ(effect, win32::DROPEFFECT_NONE);
  effect = 99;
  EXPECT_EQ(target->Drop(&data, 0, {10, 10}, &effect), win32::S_OK);
  EXPECT_EQ(effect, win32::DROPEFFECT_NONE);
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(Window::DropTarget::LiveCountForTesting(), live) << "the last release frees it";
}

TEST_F(WindowDropTest, AnElementsAnswerBecomesTheEffectAndTheKeyStateItsModifiers) {
  sink->accepts = true;
  Window::DropTarget* target = window.FileDropTarget();
  FileList data(two);
  const win32::POINT at = Screen(20, 20);
  struct Answer {
    std::uint32_t answer;
    win32::DWORD effect;
  };
  // 7 matches none of the three known answers and has to come out as no effect. The leave at the
  // end of each round lets the next enter start a fresh drag.
  for (const Answer a : {Answer{1, win32::DROPEFFECT_COPY}, Answer{2, win32::DROPEFFECT_MOVE},
                         Answer{3, win32::DROPEFFECT_LINK}, Answer{7, win32::DROPEFFECT_NONE}}) {
    sink->answer = a.answer;
    win32::DWORD effect = 99;
    target->DragEnter(&data, win32::MK_LBUTTON, {at.x, at.y}, &effect);
    EXPECT_EQ(effect, a.effect) << a.answer;
    target->DragLeave();
  }
  struct Keys {
    win32::DWORD state;
    std::uint32_t modifiers;
  };
  for (const Keys k : {Keys{win32::MK_CONTROL, kModCtrl}, Keys{win32::MK_SHIFT, kModShift},
                       Keys{win32::MK_ALT, kModAlt}}) {
    win32::DWORD effect = 0;
    // The left button is part of the key state in each round, yet the sink must see exactly the
    // one modifier: the button does not count as one.
    target->DragEnter(&data, win32::MK_LBUTTON | k.state, {at.x, at.y}, &effect);
    EXPECT_EQ(sink->modifiers, k.modifiers) << k.state;
    target->DragLeave();
  }
  // A drop that comes without an enter starts the drag itself.
  sink->answer = 1;
  win32::DWORD effect = 0;
  // The loop above ended with a leave, so no drag is running when this drop arrives. One payload
  // in the sink shows that the drop both began the drag and finished it.
  EXPECT_EQ(target->Drop(&data, 0, {at.x, at.y}, &effect), win32::S_OK);
  EXPECT_EQ(effect, win32::DROPEFFECT_COPY);
  EXPECT_EQ(sink->dropped.size(), 1u);
}

TEST_F(WindowDropTest, AHoverHandlerAnsweringLinkGetsTheDropThroughTheDropHandler) {
  // 3 is the answer for a link. The sink does not accept here, so the drag falls to the hover
  // handler.
  InstallHandlers(3);
  Window::DropTarget* target = window.FileDropTarget();
  FileList data(two);
  const win32::POINT at = Screen(20, 20);
  win32::DWORD effect = 0;
  // Control is held on entry and not in the later calls; the handler's answer gives a link both
  // times, whatever the keys.
  target->DragEnter(&data, win32::MK_LBUTTON | win32::MK_CONTROL, {at.x, at.y}, &effect);
  EXPECT_EQ(effect, win32::DROPEFFECT_LINK);
  target->DragOver(win32::MK_LBUTTON, {at.x, at.y}, &effect);
  EXPECT_EQ(effect, win32::DROPEFFECT_LINK);
  // Forgets the calls made by the enter and the over, so that the list checked below holds the
  // drop's own calls and no others.
  hovers.clear();
  target->Drop(&data, 0, {at.x, at.y}, &effect);
  EXPECT_EQ(effect, win32::DROPEFFECT_LINK);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], two);
  EXPECT_EQ(hovers, (std::vector<std::size_t>{2, 0})) << "asked for the effect, then one empty call";
}

// A hover handler's answer alone takes no drop: a drop handler must take
// it, and there must be files to hand over.
TEST_F(WindowDropTest, AHoverAnswerTakesNoDropWithoutADropHandlerOrFiles) {
  // Unlike the handler from InstallHandlers, this one answers 1 to an empty list too, so below it
  // is the lack of files and not the answer that stops the drop.
  window.SetFileDragHoverHandler([](const std::vector<std::wstring>&, Point) { return 1u; });
  Window::DropTarget* target = window.FileDropTarget();
  const win32::POINT at = Screen(20, 20);
  FileList data(two);
  win32::DWORD effect = 99;
  target->DragEnter(&data, win32::MK_LBUTTON, {at.x, at.y}, &effect);
  EXPECT_EQ(target->Drop(&data, 0, {at.x, at.y}, &effect), win32::S_OK);
  EXPECT_EQ(effect, win32::DROPEFFECT_NONE);
  window.SetFileDropHandler([this](const std::vector<std::wstring>& paths, Point) { handed.push_back(paths); });
  FileList none({});
  effect = 99;
  // The drop before this one ended its drag, so this one comes without an enter and brings only an
  // empty list. Both handlers are set by now, and still nothing is handed over.
  EXPECT_EQ(target->Drop(&none, 0, {at.x, at.y}, &effect), win32::S_OK);
  EXPECT_EQ(effect, win32::DROPEFFECT_NONE);
  EXPECT_TRUE(handed.empty());
  // Nor does a pointer release during such a drag of no files.
  target->DragEnter(&none, win32::MK_LBUTTON, {at.x, at.y}, &effect);
  // A drag from another program becomes active even with no files; it is the handing over that
  // needs them.
  ASSERT_TRUE(window.Drag().Active);
  // SendMessageW returns after the window has handled the message, so the result can be checked on
  // the next line. The point is in client pixels, unlike `at`.
  win32::SendMessageW(window.NativeHandle(), win32::WM_LBUTTONUP, 0, win32::MAKELPARAM(20, 20));
  EXPECT_FALSE(window.Drag().Active);
  EXPECT_TRUE(handed.empty());
  target->DragLeave();
}

// A pointer release during a file drag from another program: files an
// element took go no further, and a welcoming hover handler without a drop
// handler hands them to nobody.
TEST_F(WindowDropTest, AReleaseDuringAFileDragHandsTheFilesOnlyWhenNoElementTookThem) {
  InstallHandlers(1);
  sink->accepts = true;
  Window::DropTarget* target = window.FileDropTarget();
  FileList data(two);
  const win32::POINT at = Screen(20, 20);
  win32::DWORD effect = 0;
  target->DragEnter(&data, win32::MK_LBUTTON, {at.x, at.y}, &effect);
  // The release drops the files and ends the window's drag before the target hears of any end. The
  // leave further down closes the target's side, so the next enter starts anew.
  win32::SendMessageW(window.NativeHandle(), win32::WM_LBUTTONUP, 0, win32::MAKELPARAM(20, 20));
  EXPECT_EQ(sink->dropped.size(), 1u);
  EXPECT_TRUE(handed.empty()) << "an element took them";
  target->DragLeave();
  sink->accepts = false;
  // What is left is the hover handler answering 1 and an element that refuses. The release must
  // still end the drag, although there is no one to take the files.
  window.SetFileDropHandler(nullptr);
  target->DragEnter(&data, win32::MK_LBUTTON, {at.x, at.y}, &effect);
  win32::SendMessageW(window.NativeHandle(), win32::WM_LBUTTONUP, 0, win32::MAKELPARAM(20, 20));
  EXPECT_FALSE(window.Drag().Active);
  target->DragLeave();
}

TEST_F(WindowDropTest, EveryLeaveAndDropEndsWithOneEmptyHoverCall) {
  // With 0 as the answer nobody welcomes the files, which shows that the closing empty call does
  // not depend on the drag having been accepted.
  InstallHandlers(0);
  Window::DropTarget* target = window.FileDropTarget();
  FileList data(two);
  const win32::POINT at = Screen(20, 20);
  win32::DWORD effect = 0;
  target->DragEnter(&data, win32::MK_LBUTTON, {at.x, at.y}, &effect);
  hovers.clear();
  EXPECT_EQ(target->DragLeave(), win32::S_OK);
  EXPECT_EQ(hovers, std::vector<std::size_t>{0});
  EXPECT_FALSE(window.Drag().Active);
  target->DragEnter(&data, win32::MK_LBUTTON, {at.x, at.y}, &effect);
  hovers.clear();
  target->Drop(&data, 0, {at.x, at.y}, &effect);
  EXPECT_EQ(effect, win32::DROPEFFECT_NONE) << "a hover answer of 0 refuses the drop";
  // The drop asks once more with the two files, is told 0, and then makes the closing call with an
  // empty list, just as an accepted drop does.
  EXPECT_EQ(hovers, (std::vector<std::size_t>{2, 0}));
  EXPECT_TRUE(handed.empty());
}

TEST_F(WindowDropTest, ReadingADataObjectWithoutFilesGivesAnEmptyList) {
  EXPECT_TRUE(Window::ReadDroppedFiles(nullptr).empty());
  FileList failing(two);
  // The object still holds two paths but GetData now fails, so the empty result comes from the
  // failed request and not from an empty list.
  failing.fails = true;
  EXPECT_TRUE(Window::ReadDroppedFiles(&failing).empty());
  FileList none({});
  EXPECT_TRUE(Window::ReadDroppedFiles(&none).empty());
  FileList both(two);
  EXPECT_EQ(Window::ReadDroppedFiles(&both), two);
  ASSERT_NE(both.handed_out, nullptr);
  // A size of 0 is how a freed block shows itself: the handle is kept by the data object, but the
  // memory behind it is gone.
  EXPECT_EQ(win32::GlobalSize(both.handed_out), 0u) << "the reader frees the block it was given";
}

TEST_F(WindowDropTest, AnInWindowDragPaintsItsChipInTheFrame) {
  int chips = 0;
  DragPayload payload;
  payload.kind = L"files";
  payload.files = two;
  window.BeginDrag(std::move(payload), {5, 5}, [&chips](Renderer&, Point) { ++chips; });
  ASSERT_TRUE(window.Drag().Active);
  // Painting is asked for directly, so exactly one frame is drawn and the chip must be painted
  // once in it.
  window.HandleMessage(win32::WM_PAINT, 0, 0);
  EXPECT_EQ(chips, 1);
  // The painter holds a reference to the local `chips`, and the window outlives the test body, so
  // the drag is ended while the counter still exists.
  window.CancelDrag();
}

TEST_F(WindowDropTest, APayloadWithoutDataOrPathsStartsNoDrag) {
  SetTestMode(true);
  DragPayload empty;
  empty.kind = L"x";
  // A kind alone is not enough to drag. The refusal has to come before any side effect: no probe
  // is written and the mouse is not captured.
  window.BeginDrag(std::move(empty), {3, 4}, nullptr);
  EXPECT_FALSE(window.Drag().Active);
  EXPECT_TRUE(window.TestProbes().empty());
  EXPECT_EQ(win32::GetCapture(), nullptr);

  DragPayload files;
  files.kind = L"files";
  files.files = two;
  // One coordinate is zero and the other is not, which catches a check that takes either zero to
  // mean that no point was given.
  window.BeginDrag(std::move(files), {0.0f, 5.0f}, nullptr);
  EXPECT_TRUE(window.Drag().Active);
  EXPECT_TRUE(window.Drag().Payload.in_window);
  EXPECT_EQ(window.Drag().LastPoint.y, 5.0f) << "only exactly (0, 0) means the cursor";
  EXPECT_EQ(win32::GetCapture(), window.NativeHandle());
  ASSERT_EQ(window.TestProbes().size(), 2u);
  EXPECT_EQ(window.TestProbes()[0].name, "test_drag_started");

  // Nor does (5, 0).
  const win32::POINT cursor = Screen(30, 40);
  // The cursor is put at client (30, 40), far from the start point, so a drag that wrongly used
  // the cursor would read 30 and 40 in place of 5 and 0.
  win32::SetCursorPos(cursor.x, cursor.y);
  DragPayload across;
  across.kind = L"files";
  across.files = two;
  window.BeginDrag(std::move(across), {5.0f, 0.0f}, nullptr);
  EXPECT_EQ(window.Drag().LastPoint.x, 5.0f);
  EXPECT_EQ(window.Drag().LastPoint.y, 0.0f);
}

TEST_F(WindowDropTest, ANewDragEndsTheRunningOneAndOnlyAFileDragsEndTellsTheHoverHandler) {
  InstallHandlers(1);
  win32::ShowWindow(window.NativeHandle(), win32::SW_SHOW);
  auto files = [this] {
    DragPayload p;
    p.kind = L"files";
    p.files = two;
    return p;
  };
  // Has data but no paths, so it may be dragged and yet does not count as a file drag.
  DragPayload item;
  item.kind = L"item";
  item.data = std::make_shared<int>(1);

  const win32::POINT cursor = Screen(30, 40);
  win32::SetCursorPos(cursor.x, cursor.y);
  window.ShowTooltip(L"tip", {20, 20}, 0);
  ASSERT_TRUE(window.IsTooltipVisible());
  // No start point is passed, so the drag takes the cursor, which was set in screen pixels and
  // must come back as client (30, 40).
  window.BeginDrag(files(), nullptr);
  EXPECT_FALSE(window.IsTooltipVisible()) << "a drag hides the tooltip";
  EXPECT_EQ(window.Drag().LastPoint.x, 30.0f) << "a drag from (0, 0) starts at the cursor";
  EXPECT_EQ(window.Drag().LastPoint.y, 40.0f);

  window.BeginDrag(std::move(item), {5, 5}, nullptr);
  EXPECT_EQ(window.Drag().Payload.kind, L"item");
  // The single 0 belongs to the first file drag, cancelled by the start of the item drag. The
  // item's own end adds nothing, and the later file drag's end adds the second 0.
  EXPECT_EQ(hovers, std::vector<std::size_t>{0}) << "the running file drag was cancelled first";
  window.CancelDrag();
  EXPECT_EQ(hovers.size(), 1u) << "a drag without files ends without the hover handler";
  window.BeginDrag(files(), {5, 5}, nullptr);
  window.CancelDrag();
  EXPECT_EQ(hovers, (std::vector<std::size_t>{0, 0}));
}

TEST_F(WindowDropTest, APointerDragWithoutPathsStaysInTheWindowAndDropsOnRelease) {
  sink->accepts = true;
  // Packs client coordinates as mouse messages carry them, x in the low 16 bits and y in the high
  // 16. The masks keep a negative x out of y's half: (-5, 60) becomes 0x003CFFFB.
  auto send = [&](std::uint32_t msg, int x, int y) {
    win32::SendMessageW(window.NativeHandle(), msg, 0,
                        static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF)));
  };
  // The press gives the sink the pointer capture, so the test can show that the drag takes over
  // the moves and that the drop releases the capture without a cancel.
  send(win32::WM_LBUTTONDOWN, 10, 10);
  ASSERT_EQ(window.CapturedElement(), sink.get());
  DragPayload item;
  item.kind = L"files";
  // The kind is "files", which the sink accepts, but there are no paths, so there is nothing
  // another program could be offered.
  item.data = std::make_shared<int>(7);
  window.BeginDrag(std::move(item), {10, 10}, nullptr);
  sink->moves = 0;
  send(win32::WM_MOUSEMOVE, 50, 60);
  EXPECT_EQ(window.Drag().LastPoint.x, 50) << "the drag follows the pointer";
  EXPECT_EQ(sink->moves, 0) << "a drag's moves are not pointer moves";
  send(win32::WM_MOUSEMOVE, -5, 60);
  EXPECT_TRUE(window.Drag().Active) << "without paths a drag outside the window stays in it";
  send(win32::WM_LBUTTONUP, 50, 60);
  EXPECT_FALSE(window.Drag().Active);
  ASSERT_EQ(sink->dropped.size(), 1u);
  EXPECT_EQ(window.CapturedElement(), nullptr);
  EXPECT_EQ(sink->cancels, 0) << "the drop lets the capture go, so its loss cancels nothing";

  // A drop target that leaves the tree during the drag is forgotten, not told.
  auto inner = std::make_shared<FileSink>();
  inner->accepts = true;
  sink->accepts = false;
  sink->AddChild(inner);
  window.Relayout();
  // Placed by hand after the relayout, so that this is the last placement and the inner sink
  // covers the whole window, with (50, 60) on it.
  inner->Arrange({0, 0, 400, 300});
  DragPayload again;
  again.kind = L"files";
  again.data = std::make_shared<int>(8);
  window.BeginDrag(std::move(again), {10, 10}, nullptr);
  send(win32::WM_MOUSEMOVE, 50, 60);
  // The move before made the inner sink the drag's current target. Removing it now leaves the
  // window to forget it; the test's own pointer keeps it alive, so its count can still be read.
  sink->RemoveChild(inner.get());
  const int leaves = inner->leaves;
  send(win32::WM_MOUSEMOVE, 60, 60);
  EXPECT_EQ(inner->leaves, leaves);
  window.CancelDrag();
}

TEST_F(WindowDropTest, AFileDragOutOffersTheBlockAndAnswersTrueForACopy) {
  Window other;
  ASSERT_TRUE(other.Create(L"other", 200, 200,
                           WindowOptions{.ownedPopup = true, .owner = &window, .position = {1200, 100}}));
  win32::ShowWindow(other.NativeHandle(), win32::SW_SHOWNOACTIVATE);
  RecordingTarget target;
  ASSERT_EQ(win32::RegisterDragDrop(other.NativeHandle(), &target), win32::S_OK);
  // The script must be set before the call, because BeginFileDrag runs the whole drag loop and
  // returns only when the drag is over. The point lies 50 pixels in from the other window's corner
  // at (1200, 100).
  win32::headless::SetDragScript({{.point = {1250, 150}}});
  EXPECT_TRUE(window.BeginFileDrag({L"abcd", L"efghi"}));
  // The 20 bytes are the block's header. The names take 5 and 6 characters with their terminators,
  // one more terminator ends the list, and each character is two bytes: 20 + 24 = 44.
  EXPECT_EQ(target.block_size, 44u) << "20 + 2 x (5 + 6 + 1)";
  EXPECT_FALSE(target.offers_text) << "only the file list is offered";
  EXPECT_EQ(target.offered, win32::DROPEFFECT_COPY) << "a copy, never a move";
  EXPECT_EQ(target.files, (std::vector<std::wstring>{L"abcd", L"efghi"}));
  EXPECT_EQ(target.drops, 1);

  win32::headless::SetDragScript({{.point = {1250, 150}}, {.point = {1250, 150}, .escape = true}});
  EXPECT_FALSE(window.BeginFileDrag({L"abcd"})) << "Escape cancels";
  win32::headless::SetDragScript({{.point = {1250, 150}}});
  target.drop_effect = win32::DROPEFFECT_NONE;
  EXPECT_FALSE(window.BeginFileDrag({L"abcd"})) << "a drop the target refuses is no copy";
  win32::headless::SetDragScript({{.point = {1250, 150}}});
  target.drop_effect = win32::DROPEFFECT_COPY;
  // The script and the target are both ready for a drop, so if a loop did run for the empty list,
  // this count would go up.
  const int drops = target.drops;
  EXPECT_FALSE(window.BeginFileDrag({})) << "nothing to drag";
  EXPECT_EQ(target.drops, drops) << "no drag loop runs for an empty list";
  // The target is a local that is destroyed before `other`, so it is unregistered first; otherwise
  // the window would be left with a pointer to a dead object.
  win32::RevokeDragDrop(other.NativeHandle());
}

TEST_F(WindowDropTest, ADragOfFilesBecomesAFileDragPastAnyEdgeOrOverAnotherWindow) {
  SetTestMode(true);
  win32::ShowWindow(window.NativeHandle(), win32::SW_SHOWNOACTIVATE);
  Window cover;
  struct Case {
    const char* where;
    int x, y;
    bool promoted;
  };
  // -1, 400 and 300 are the first points past each edge of the 400 x 300 client area. The last
  // case repeats the inside point, so only the covering window can make the difference.
  const Case cases[] = {
      {"inside", 200, 150, false}, {"left", -1, 150, true},   {"top", 200, -1, true},
      {"right", 400, 150, true},   {"bottom", 200, 300, true}, {"under another window", 200, 150, true},
  };
  for (const Case& c : cases) {
    if (std::string(c.where) == "under another window") {
      // The 40 x 40 cover starts at client (190, 140) and so lies over (200, 150). It is created
      // only for this last case, or it would also cover the point of the "inside" case.
      const win32::POINT at = Screen(190, 140);
      ASSERT_TRUE(cover.Create(L"cover", 40, 40,
                               WindowOptions{.ownedPopup = true, .owner = &window,
                                            .position = {static_cast<float>(at.x), static_cast<float>(at.y)}}));
      win32::ShowWindow(cover.NativeHandle(), win32::SW_SHOWNOACTIVATE);
    }
    // Probes keep their values from one round to the next, so both are set to 0 and a 1 can only
    // come from this round.
    window.SetTestProbe("test_drag_promoted", 0);
    window.SetTestProbe("test_drag_capture_lost", 0);
    DragPayload files;
    files.kind = L"files";
    files.files = two;
    window.BeginDrag(std::move(files), {10, 10}, nullptr);
    // Cancelled away from this window, whose drop target would end the drag itself.
    win32::headless::SetDragScript({{.point = Screen(700, 600), .escape = true}});
    win32::SendMessageW(window.NativeHandle(), win32::WM_MOUSEMOVE, 0,
                        static_cast<std::intptr_t>((static_cast<std::uint32_t>(c.y & 0xFFFF) << 16) | (c.x & 0xFFFF)));
    double promoted = 0;
    double capture_lost = 0;
    for (const ProbeEntry& p : window.TestProbes()) {
      if (p.name == "test_drag_promoted") promoted = p.value;
      if (p.name == "test_drag_capture_lost") capture_lost = p.value;
    }
    EXPECT_EQ(promoted, c.promoted ? 1 : 0) << c.where;
    EXPECT_EQ(capture_lost, 0) << c.where << ": the drag ended before the mouse was let go";
    // A promoted drag runs its loop inside the sent message and is cancelled there by the script,
    // so it is over by now. The inside case is still active and needs the CancelDrag below.
    EXPECT_EQ(window.Drag().Active, !c.promoted) << c.where;
    window.CancelDrag();
  }
}

TEST_F(WindowDropTest, APromotedDragDroppedBackOnItsOwnWindowIsInternal) {
  SetTestMode(true);
  // The hover handler would answer 1 to any files it was asked about, so an empty `handed` shows
  // that the drag was kept from the handlers and not that they refused it.
  InstallHandlers(1);
  // Out through the left edge, then the drag loop brings it back and drops.
  const win32::POINT back = Screen(100, 100);
  auto drag_out_and_back = [&] {
    DragPayload files;
    files.kind = L"files";
    files.files = two;
    window.BeginDrag(std::move(files), {10, 10}, nullptr);
    win32::headless::SetDragScript({{.point = back}});
    // 0xFFFB in the low half is -5 and the high half is 10, so the pointer is at (-5, 10), left of
    // the window. The payload has paths, so this move starts the scripted loop, which drops at
    // `back` before the message returns.
    win32::SendMessageW(window.NativeHandle(), win32::WM_MOUSEMOVE, 0, (10 << 16) | 0xFFFB);
  };
  sink->accepts = true;
  drag_out_and_back();
  ASSERT_EQ(sink->dropped.size(), 1u);
  EXPECT_TRUE(sink->dropped[0].in_window) << "the files came from this window";
  EXPECT_EQ(sink->dropped[0].files, two);
  EXPECT_TRUE(handed.empty()) << "an internal drag is never given to the file handlers";
  EXPECT_FALSE(window.IsOwnDragRunning());
  double promoted = 0;
  for (const ProbeEntry& p : window.TestProbes())
    if (p.name == "test_drag_promoted") promoted = p.value;
  // Shows that the files really went out through the drag loop and came back, and were not just
  // dropped by the in-window drag.
  EXPECT_EQ(promoted, 1);

  // Not taken by an element: the handlers still stay out of it.
  sink->accepts = false;
  drag_out_and_back();
  EXPECT_TRUE(handed.empty());
  EXPECT_FALSE(window.Drag().Active);
  // Calls of size 0, the notice that a drag ended, are allowed here; a 2 would mean that the
  // handler was asked about the window's own files.
  for (std::size_t n : hovers) EXPECT_EQ(n, 0u) << "nor are they asked about its files";

  // Welcomed over the element but refused at the drop: still not the handlers'.
  sink->accepts = true;
  sink->refuses_drop = true;
  drag_out_and_back();
  EXPECT_TRUE(handed.empty());
}

}  // namespace
}  // namespace vx::ui
