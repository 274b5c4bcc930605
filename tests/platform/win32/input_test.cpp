// Input: keys through the layouts, keys carrying a display's own characters,
// an input method's composition, Alt+F4, double clicks, capture and mouse
// leave, and a file drag played into a registered drop target.
#include <gtest/gtest.h>

#include "platform/win32/backend.h"
#include "platform/win32/imm.h"
#include "platform/win32/ole.h"
#include "platform/win32/system.h"
#include "tests/platform/win32/harness.h"

namespace win32::testing {
namespace {

// Plays keyboard, mouse, gesture, composition and drag input into windows of the headless backend
// and checks the resulting messages and state. SetUp gives every test a reset backend, the United
// States layout and a 400 by 300 window at 100,100, so a client point is the screen point less 100
// on both axes. Most tests feed input, call Pump and then read Log() through Only, Chars or
// KeyMessages. Where a test depends on the moment a message is retrieved, it takes messages with
// PeekMessageW itself and leaves them undispatched.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    SetKeyboardLayout(KeyboardLayout::UnitedStates);
    hwnd_ = MakeWindow(100, 100, 400, 300);
    Pump();
    Log().clear();
  }
  // Takes the message as a parameter so that the same helper reads WM_CHAR and, for keys typed
  // with Alt, WM_SYSCHAR.
  std::vector<WPARAM> Chars(UINT msg = WM_CHAR) {
    std::vector<WPARAM> out;
    for (const Seen& s : Only(msg)) out.push_back(s.wparam);
    return out;
  }
  HWND hwnd_ = nullptr;
};

TEST_F(InputTest, AltF4ClosesAndDestroysTheWindow) {
  headless::PressChord({VK_MENU}, VK_F4);
  Pump();
  EXPECT_FALSE(IsWindow(hwnd_));
  // Keeps just the three steps of closing, so that key and activation messages in between do not
  // matter to the comparison.
  std::vector<UINT> path;
  for (const Seen& s : Log())
    if (s.msg == WM_SYSCOMMAND || s.msg == WM_CLOSE || s.msg == WM_DESTROY) path.push_back(s.msg);
  EXPECT_EQ(path, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
  EXPECT_EQ(Only(WM_SYSCOMMAND)[0].wparam, SC_CLOSE);
}

// The next button message of the queue (moves are taken and dropped).
MSG NextButtonMessage() {
  // Messages are taken without being dispatched, so the default procedure does not get to act on a
  // caption press between two calls. When the queue runs empty the result is a zeroed MSG, whose
  // message matches no button message and fails the caller's check.
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE) return msg;
  return MSG{};
}

TEST_F(InputTest, ACaptureTakenAfterAPressReceivesTheReleaseQueuedWithIt) {
  // The framed window supplies a caption to press on. It starts at 600,100, clear of the fixture's
  // window, which ends at x 500.
  HWND framed = CreateWindowExW(0, L"Recorder", L"framed", WS_OVERLAPPEDWINDOW, 600, 100, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
  ShowWindow(framed, SW_SHOW);
  Pump();
  RECT window{};
  // For a window from x 600 to 1000 with its top at 100, this is the point 800,110, ten pixels
  // down in the caption.
  GetWindowRect(framed, &window);
  // On the caption: the press and its release are queued together.
  headless::Click((window.left + window.right) / 2, window.top + 10);
  const MSG press = NextButtonMessage();
  ASSERT_EQ(press.message, WM_NCLBUTTONDOWN);
  // The capture has to be taken between the two reads. The release is already queued by then, so
  // the checks below show that its target is settled when it is retrieved, not when it was queued.
  SetCapture(framed);
  const MSG release = NextButtonMessage();
  // Captured mouse input comes as client messages, so the release is not WM_NCLBUTTONUP although
  // the pointer is still over the caption.
  EXPECT_EQ(release.message, WM_LBUTTONUP);
  EXPECT_EQ(release.hwnd, framed);
  ReleaseCapture();
}

TEST_F(InputTest, CtrlSGivesTheControlCharacter) {
  headless::PressChord({VK_CONTROL}, 'S');
  Pump();
  // S is the nineteenth letter, and Ctrl with a letter gives its place in the alphabet: 19 is
  // 0x13.
  EXPECT_EQ(Chars(), std::vector<WPARAM>{0x13});
  // Ctrl itself is the first key down, which puts S at index 1.
  ASSERT_EQ(Only(WM_KEYDOWN).size(), 2u);
  EXPECT_EQ(Only(WM_KEYDOWN)[1].wparam, static_cast<WPARAM>('S'));
}

TEST_F(InputTest, KeysGiveCharactersByTheUnitedStatesLayout) {
  struct Case {
    std::vector<int> modifiers;
    int key;
    std::vector<WPARAM> chars;
  };
  // Beside plain and shifted keys, the table holds those whose result is not a printed letter:
  // Ctrl+Backspace gives 0x7F, while Ctrl+Alt+Q and the left arrow give no character at all.
  const Case cases[] = {
      {{}, 'A', {L'a'}},           {{VK_SHIFT}, 'A', {L'A'}},       {{VK_SHIFT}, '2', {L'@'}},
      {{}, VK_OEM_7, {L'\''}},     {{VK_SHIFT}, VK_OEM_1, {L':'}},  {{}, VK_RETURN, {L'\r'}},
      {{VK_CONTROL}, VK_BACK, {0x7F}}, {{VK_CONTROL, VK_MENU}, 'Q', {}}, {{}, VK_LEFT, {}},
  };
  for (const Case& c : cases) {
    Log().clear();
    headless::PressChord(c.modifiers, c.key);
    Pump();
    EXPECT_EQ(Chars(), c.chars) << "key " << c.key;
  }
}

TEST_F(InputTest, VkKeyScanFindsTheKeyAndShiftStateOfACharacter) {
  struct Case {
    wchar_t character;
    SHORT expected;
  };
  const Case cases[] = {
      {L'a', 'A'},          {L'A', 0x100 | 'A'}, {L'5', '5'},  {L'%', 0x100 | '5'},
      {L'/', VK_OEM_2},     {L'*', 0x100 | '8'}, {L' ', VK_SPACE}, {L'~', 0x100 | VK_OEM_3},
      {static_cast<wchar_t>(0x00E9), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(VkKeyScanW(c.character), c.expected) << static_cast<int>(c.character);
  // A dead key types nothing by itself, so its character is not found there.
  SetKeyboardLayout(KeyboardLayout::UnitedStatesInternational);
  // The same character was found as Shift+VK_OEM_3 on the plain layout above, so the answer
  // follows the layout set at the time of the call.
  EXPECT_EQ(VkKeyScanW(L'~'), -1);
}

TEST_F(InputTest, KeyStateChangesAsMessagesAreRetrieved) {
  headless::KeyDown(VK_RSHIFT);
  // A key that is down has the top bit of the SHORT set, which makes the value negative; hence the
  // comparisons with zero.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // the thread has not seen the key yet
  Pump();
  // Retrieving the message is what brings the thread's key state up to date. The right Shift then
  // counts both as itself and as the side-neutral VK_SHIFT, but not as the left one.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
  EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
  auto downs = Only(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 1u);
  // The message names the neutral VK_SHIFT even though VK_RSHIFT was pressed.
  EXPECT_EQ(downs[0].wparam, static_cast<WPARAM>(VK_SHIFT));
  headless::KeyDown(VK_RSHIFT);  // auto-repeat
  headless::KeyUp(VK_RSHIFT);
  Pump();
  downs = Only(WM_KEYDOWN);
  // The log was not cleared, so this counts the first press and the repeat.
  ASSERT_EQ(downs.size(), 2u);
  // The bit tells that the key was already down before this message, which separates a repeat from
  // a new press.
  EXPECT_NE(downs[1].lparam & KF_REPEAT_BIT, 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  headless::PressKey(VK_CAPITAL);
  Pump();
  // The low bit is the toggle state: one press and release of Caps Lock leaves it on although the
  // key is up.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
}

TEST_F(InputTest, AltLetterGivesASystemCharacter) {
  headless::PressChord({VK_MENU}, 'F');
  Pump();
  EXPECT_EQ(Chars(WM_SYSCHAR), std::vector<WPARAM>{L'f'});
  // Alt's own press is a system key too, so with F there are two.
  EXPECT_EQ(Only(WM_SYSKEYDOWN).size(), 2u);
  ASSERT_EQ(Only(WM_SYSKEYUP).size(), 2u);  // F while Alt is held, then Alt itself
  EXPECT_EQ(Only(WM_SYSKEYUP)[1].wparam, static_cast<WPARAM>(VK_MENU));
  EXPECT_TRUE(Chars().empty());
}

TEST_F(InputTest, AltGrTypesCharactersOnTheInternationalLayoutOnly) {
  struct Case {
    KeyboardLayout layout;
    std::vector<int> modifiers;
    int key;
    std::vector<WPARAM> chars;
  };
  // Ctrl and Alt held together act as AltGr. The international layout gives 0x20AC for 5 and, with
  // Shift, 0x00C4 for Q, but has nothing for F. The last case presses the same 5 on the plain
  // layout and expects no character, which shows that the result depends on the layout.
  const Case cases[] = {
      {KeyboardLayout::UnitedStatesInternational, {VK_CONTROL, VK_MENU}, '5', {0x20AC}},
      {KeyboardLayout::UnitedStatesInternational, {VK_CONTROL, VK_MENU, VK_SHIFT}, 'Q', {0x00C4}},
      {KeyboardLayout::UnitedStatesInternational, {VK_CONTROL, VK_MENU}, 'F', {}},
      {KeyboardLayout::UnitedStates, {VK_CONTROL, VK_MENU}, '5', {}},
  };
  for (const Case& c : cases) {
    // Set per case, since the table switches layouts between rows.
    SetKeyboardLayout(c.layout);
    Log().clear();
    headless::PressChord(c.modifiers, c.key);
    Pump();
    EXPECT_EQ(Chars(), c.chars) << "key " << c.key;
  }
}

TEST_F(InputTest, DeadKeysComposeOnTheInternationalLayout) {
  SetKeyboardLayout(KeyboardLayout::UnitedStatesInternational);
  struct Case {
    std::vector<int> dead_modifiers;
    int dead;
    std::vector<int> modifiers;
    int key;
    std::vector<WPARAM> chars;
  };
  // An accent joins the letter after it when a combined character is listed: VK_OEM_7 then E gives
  // 0x00E9. With a space the accent comes out alone, and with X, where nothing combines, the
  // accent and the letter come as two characters. In the Shift+U row a Shift press falls between
  // accent and letter without losing the accent.
  const Case cases[] = {
      {{}, VK_OEM_7, {}, 'E', {0x00E9}},
      {{}, VK_OEM_3, {}, 'A', {0x00E0}},
      {{VK_SHIFT}, VK_OEM_7, {VK_SHIFT}, 'U', {0x00DC}},
      {{VK_SHIFT}, '6', {}, 'O', {0x00F4}},
      {{}, VK_OEM_7, {}, VK_SPACE, {L'\''}},
      {{}, VK_OEM_7, {}, 'X', {L'\'', L'x'}},
  };
  for (const Case& c : cases) {
    Log().clear();
    headless::PressChord(c.dead_modifiers, c.dead);
    headless::PressChord(c.modifiers, c.key);
    Pump();
    // The accent is announced by WM_DEADCHAR, which Chars() leaves out, so the dead key's own
    // press adds nothing to the characters compared below.
    EXPECT_EQ(Only(WM_DEADCHAR).size(), 1u) << "dead key " << c.dead;
    EXPECT_EQ(Chars(), c.chars) << "key " << c.key;
  }
}

TEST_F(InputTest, DoubleClicksNeedTheTimeAndTheRectangle) {
  struct Case {
    int dx;
    DWORD wait_ms;
    UINT second;
  };
  // The message times also follow the real clock, which runs on between the
  // two clicks: a pair inside the double-click time keeps a margin for it,
  // while a pair just past it stays past it however slow the machine.
  const Case cases[] = {
      {0, 0, WM_LBUTTONDBLCLK}, {2, 450, WM_LBUTTONDBLCLK}, {3, 0, WM_LBUTTONDOWN}, {0, 501, WM_LBUTTONDOWN}};
  int x = 150;
  for (const Case& c : cases) {
    x += 20;  // each case starts apart from the last one
    // A full second lies beyond the double-click time, so the first click of a case cannot pair
    // with the last click of the case before.
    headless::AdvanceClock(1000);
    Log().clear();
    headless::Click(x, 150);
    Pump();
    headless::AdvanceClock(c.wait_ms);
    // Two pixels aside still makes a double click and three do not; likewise 450 ms still does and
    // 501 ms does not.
    headless::Click(x + c.dx, 150);
    Pump();
    std::vector<UINT> presses;
    for (const Seen& s : Log())
      if (s.msg == WM_LBUTTONDOWN || s.msg == WM_LBUTTONDBLCLK) presses.push_back(s.msg);
    EXPECT_EQ(presses, (std::vector<UINT>{WM_LBUTTONDOWN, c.second})) << "dx " << c.dx << " wait " << c.wait_ms;
  }
}

TEST_F(InputTest, MouseMessagesCarryClientPointsAndTheKeyState) {
  headless::MoveMouse(130, 140);
  headless::ButtonDown();
  Pump();
  auto downs = Only(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  // The pointer is at 130,140 on the screen and the window's origin at 100,100, which leaves
  // 30,40.
  EXPECT_EQ(GET_X_LPARAM(downs[0].lparam), 30);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].lparam), 40);
  EXPECT_EQ(downs[0].wparam & MK_LBUTTON, MK_LBUTTON);
  // The button's state can be asked for like a key's, and it too follows the messages the thread
  // has taken.
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  headless::ButtonUp();
  Pump();
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(InputTest, CaptureChangesAreAnnouncedAndCapturedInputFollowsTheWindow) {
  HWND other = MakeWindow(600, 100, 100, 100);
  Pump();
  Log().clear();
  EXPECT_EQ(SetCapture(hwnd_), nullptr);
  // SetCapture returns the window that held the capture before: nothing the first time, hwnd_ now.
  EXPECT_EQ(SetCapture(other), hwnd_);
  // One message for two calls: taking a free capture announces nothing, and the window that loses
  // it is told who took it. No Pump is needed for the message to arrive.
  ASSERT_EQ(Only(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(Only(WM_CAPTURECHANGED)[0].hwnd, hwnd_);
  EXPECT_EQ(Only(WM_CAPTURECHANGED)[0].lparam, reinterpret_cast<LPARAM>(other));
  // A press far outside the captured window still reaches it, in its client coordinates.
  headless::Click(50, 50);
  Pump();
  auto downs = Only(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, other);
  // The point 50 lies left of the window's origin at 600, so the client x is 50 - 600 = -550. It
  // has to be read as a signed value.
  EXPECT_EQ(GET_X_LPARAM(downs[0].lparam), -550);
  EXPECT_TRUE(ReleaseCapture());
  // A release without a successor is announced with a null window.
  EXPECT_EQ(Only(WM_CAPTURECHANGED).back().lparam, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, MouseLeaveArrivesOnceWhenThePointerLeaves) {
  headless::MoveMouse(200, 200);
  Pump();
  // The request is good for one leave. The move to 210,210 stays inside and does not use it up; of
  // the two moves outside, just the first produces a message.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd_, 0};
  ASSERT_TRUE(TrackMouseEvent(&track));
  headless::MoveMouse(210, 210);
  Pump();
  EXPECT_TRUE(Only(WM_MOUSELEAVE).empty());
  headless::MoveMouse(900, 900);
  headless::MoveMouse(950, 950);
  Pump();
  EXPECT_EQ(Only(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(InputTest, DisabledWindowGetsNoInput) {
  EnableWindow(hwnd_, FALSE);
  headless::Click(150, 150);
  headless::PressKey('A');
  Pump();
  EXPECT_TRUE(Only(WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Only(WM_KEYDOWN).empty());
}

TEST_F(InputTest, WheelCarriesItsSourceAndScreenPoint) {
  headless::MoveMouse(150, 160);
  headless::Wheel(60, input::WheelAxis::Vertical, IMDT_TOUCHPAD);
  // The loop stops with the wheel message in m and does not dispatch it, so the source asked for
  // below still belongs to the message taken last.
  MSG m{};
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_MOUSEWHEEL) {
  }
  ASSERT_EQ(m.message, WM_MOUSEWHEEL);
  // The delta of 60 is half a standard wheel step and arrives unrounded, as a touchpad may send
  // it.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.wParam), 60);
  // Wheel messages carry screen points, so this is 150 and not the client x of 50.
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 150);
  INPUT_MESSAGE_SOURCE source;
  ASSERT_TRUE(GetCurrentInputMessageSource(&source));
  EXPECT_EQ(source.deviceType, IMDT_TOUCHPAD);
}

TEST_F(InputTest, PinchArrivesAsZoomGestures) {
  headless::Pinch(200, 200, {100, 110, 220});
  Pump();
  std::vector<std::pair<DWORD, ULONGLONG>> zooms;
  // The default procedure closed the handles; read them before that.
  Log().clear();
  headless::Pinch(200, 200, {100, 110});
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message != WM_GESTURE) continue;
    GESTUREINFO info{};
    // The size has to be filled in before the call, as it tells the function which structure it
    // was given.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGestureInfo(reinterpret_cast<HGESTUREINFO>(m.lParam), &info));
    // Other gesture messages around the zoom are passed over. The last step of the pinch carries
    // GF_END, so two distances give a begin at 100 and an end at 110.
    if (info.dwID == GID_ZOOM) zooms.emplace_back(info.dwFlags, info.ullArguments);
    // The message is not dispatched, so the handle must be closed here instead of by the default
    // procedure.
    CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(m.lParam));
  }
  EXPECT_EQ(zooms, (std::vector<std::pair<DWORD, ULONGLONG>>{{GF_BEGIN, 100}, {GF_END, 110}}));
  EXPECT_EQ(Only(WM_GESTURENOTIFY).size(), 1u);
}

TEST_F(InputTest, FileDragFromOutsideReachesTheRegisteredTarget) {
  FileTarget target;
  // Registration depends on OLE being initialised on the thread, so the first attempt comes
  // deliberately before OleInitialize.
  EXPECT_EQ(RegisterDragDrop(hwnd_, &target), CO_E_NOTINITIALIZED);
  OleInitialize(nullptr);
  ASSERT_EQ(RegisterDragDrop(hwnd_, &target), S_OK);
  EXPECT_EQ(RegisterDragDrop(hwnd_, &target), DRAGDROP_E_ALREADYREGISTERED);
  // The first point lies outside the window, the second enters it and the third moves within it,
  // which gives one enter, one over and then the drop.
  auto played = headless::PlayFileDrag({L"/tmp/a.txt", L"/tmp/\u00E9t\u00E9.png"}, {{20, 20}, {150, 150}, {160, 170}},
                                       MK_LBUTTON, headless::Ending::Drop);
  EXPECT_EQ(played.result, S_OK);
  EXPECT_TRUE(played.dropped);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "drop"}));
  EXPECT_EQ(target.files, (std::vector<std::wstring>{L"/tmp/a.txt", L"/tmp/\u00E9t\u00E9.png"}));
  // Four units leave room for three characters and the terminator, which is not counted.
  EXPECT_EQ(target.short_copy, 3u);  // bounded by the caller's four units
  // The target is given screen coordinates; the client x would have been 60.
  EXPECT_EQ(target.last_point.x, 160);
  EXPECT_EQ(played.effects.back(), DROPEFFECT_COPY);
  EXPECT_EQ(RevokeDragDrop(hwnd_), S_OK);
  // Revoking gives back the reference that registration held, leaving the one the local object
  // started with.
  EXPECT_EQ(target.refs, 1u);
  OleUninitialize();
}

TEST_F(InputTest, ScriptedDragLoopDropsOnTheTargetUnderThePointer) {
  FileTarget target;
  OleInitialize(nullptr);
  RegisterDragDrop(hwnd_, &target);
  class Source final : public IDropSource {
   public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the stack, so the counts are fixed and nothing is deleted on release.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
      // Escape is looked at first and cancels even while the button is held. Otherwise the drag
      // goes on as long as the left button is down and drops once it is up.
      if (escape) return DRAGDROP_S_CANCEL;
      return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
  } source;
  HGLOBAL block = CreateFileDropBlock({L"/tmp/x"});
  class Data final : public StackDataObject {
   public:
    explicit Data(HGLOBAL b) : block(b) {}
    // Refuses all formats, so the drag carries no readable files; the test is about the loop and
    // the calls it makes on the target.
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
    HGLOBAL block;
  } data(block);
  // The first step is outside the window and the second inside, so the target sees an enter and no
  // separate over. Both steps hold the button, so the drop comes from a query after the script
  // with the button up.
  headless::SetDragScript({{{900, 900}, MK_LBUTTON, false}, {{200, 200}, MK_LBUTTON, false}});
  DWORD effect = 0;
  EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "drop"}));
  // Here the second step presses Escape inside the window, which ends the drag with a leave. The
  // earlier calls are still in the list, hence the look at the last one.
  headless::SetDragScript({{{200, 200}, MK_LBUTTON, false}, {{210, 200}, MK_LBUTTON, true}});
  EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(target.calls.back(), "leave");
  // The data object merely kept the handle and gave it to nobody, so the test frees it.
  GlobalFree(block);
  RevokeDragDrop(hwnd_);
  OleUninitialize();
}

// The key and character messages in the order the window saw them.
std::vector<std::pair<UINT, WPARAM>> KeyMessages() {
  std::vector<std::pair<UINT, WPARAM>> out;
  // The range covers system and dead characters as well as plain ones, so an unexpected one makes
  // a comparison fail.
  for (const Seen& s : Log())
    if (s.msg >= WM_KEYFIRST && s.msg <= WM_KEYLAST) out.emplace_back(s.msg, s.wparam);
  return out;
}

// The composition string a window's input context holds.
std::wstring CompositionString(HIMC context) {
  LONG bytes = ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0);
  // Two bytes per unit: the 6 bytes of a three-unit string become 3 elements.
  std::vector<std::uint16_t> units(static_cast<std::size_t>(bytes) / 2);
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, units.data(), static_cast<DWORD>(bytes)), bytes);
  return std::wstring(units.begin(), units.end());
}

TEST_F(InputTest, KeysCarryingTextGiveThatTextInsteadOfTheLayouts) {
  struct Case {
    const char* name;
    int key;
    std::wstring text;
    std::vector<std::pair<UINT, WPARAM>> seen;
  } cases[] = {
      {"a layout's letter", 'E', L"\u00e9", {{WM_KEYDOWN, 'E'}, {WM_CHAR, 0xE9}, {WM_KEYUP, 'E'}}},
      {"two units", 'Q', L"\u0627\u0644", {{WM_KEYDOWN, 'Q'}, {WM_CHAR, 0x627}, {WM_CHAR, 0x644}, {WM_KEYUP, 'Q'}}},
      {"a dead key: nothing yet", VK_OEM_7, L"", {{WM_KEYDOWN, VK_OEM_7}, {WM_KEYUP, VK_OEM_7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the messages of the previous case and its characters are dropped, so a case compares
    // its own sequence alone.
    Log().clear();
    input::KeyWithText(c.key, input::Press::Down, c.text);
    input::Key(c.key, input::Press::Up);
    Pump();
    EXPECT_EQ(KeyMessages(), c.seen);
  }
  // A key without text of its own goes through the built-in layout again.
  Log().clear();
  headless::PressKey('E');
  Pump();
  EXPECT_EQ(KeyMessages(), (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'E'}, {WM_CHAR, L'e'}, {WM_KEYUP, 'E'}}));
}

TEST_F(InputTest, TheDisplaysDescriptionOfAKeyIsAnsweredForItsMessageOnly) {
  // The keypad's Enter, as an X server describes it, arrives as VK_RETURN.
  const DisplayKey keypad_enter{0xff8d, 104, 0x10};
  // The description goes in with the press alone; the release on the next line has none.
  input::KeyWithText(VK_RETURN, input::Press::Down, L"\r", &keypad_enter);
  input::Key(VK_RETURN, input::Press::Up);
  MSG msg{};
  DisplayKey seen;
  // The messages are taken untranslated, so no WM_CHAR comes between the press and the release
  // read further down.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  ASSERT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  ASSERT_TRUE(GetDisplayKey(&msg, &seen));
  EXPECT_EQ(seen.keysym, keypad_enter.keysym);
  EXPECT_EQ(seen.keycode, keypad_enter.keycode);
  EXPECT_EQ(seen.modifiers, keypad_enter.modifiers);
  // A copy that differs in nothing but its message shows that the description is matched to the
  // message asked about, not handed out for whatever was taken last.
  MSG other = msg;
  other.message = WM_KEYUP;
  EXPECT_FALSE(GetDisplayKey(&other, &seen));
  // The release came without a description: none is answered for it.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  ASSERT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
  EXPECT_FALSE(GetDisplayKey(&msg, &seen));
}

TEST_F(InputTest, TextWithAltHeldBecomesASystemCharacter) {
  input::Key(VK_LMENU, input::Press::Down);
  input::KeyWithText('F', input::Press::Down, L"f");
  input::Key('F', input::Press::Up);
  input::Key(VK_LMENU, input::Press::Up);
  // Alt is down when F's text arrives, so the text becomes WM_SYSCHAR and no WM_CHAR is left for
  // the window.
  Pump();
  ASSERT_EQ(Only(WM_SYSCHAR).size(), 1u);
  EXPECT_EQ(Only(WM_SYSCHAR)[0].wparam, static_cast<WPARAM>(L'f'));
  EXPECT_TRUE(Only(WM_CHAR).empty());
}

TEST_F(InputTest, CommittedTextFollowsTheKeyThatCommittedIt) {
  input::KeyWithText(VK_PROCESSKEY, input::Press::Down, L"");
  input::Characters(L"\u65e5\u672c");
  input::Key(VK_PROCESSKEY, input::Press::Up);
  Pump();
  EXPECT_EQ(KeyMessages(), (std::vector<std::pair<UINT, WPARAM>>{
                        {WM_KEYDOWN, VK_PROCESSKEY}, {WM_CHAR, 0x65E5}, {WM_CHAR, 0x672C}, {WM_KEYUP, VK_PROCESSKEY}}));
  // The committed characters belong to no key of their own and still have to reach the window with
  // the focus.
  for (const Seen& s : Only(WM_CHAR)) EXPECT_EQ(s.hwnd, hwnd_);
}

TEST_F(InputTest, CompositionMessagesCarryTheStringAndCaret) {
  HIMC context = ImmGetContext(hwnd_);
  ASSERT_NE(context, nullptr);
  input::Composition(input::CompositionStage::Start, L"", 0);
  // The caret counts units of the string: 2 stands after "ni" and before the third unit.
  input::Composition(input::CompositionStage::Update, L"ni\u597d", 2);
  Pump();
  std::vector<UINT> order;
  for (const Seen& s : Log())
    if (s.msg >= WM_IME_STARTCOMPOSITION && s.msg <= WM_IME_COMPOSITION) order.push_back(s.msg);
  EXPECT_EQ(order, (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
  auto updates = Only(WM_IME_COMPOSITION);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].hwnd, hwnd_);
  EXPECT_EQ(updates[0].lparam, static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS));
  EXPECT_EQ(CompositionString(context), L"ni\u597d");
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0), 2);
  // A buffer too small takes what fits, in whole units.
  std::uint16_t two[2] = {};
  // An odd size is rounded down to whole units, from 3 bytes to 2, so no half unit is written.
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, two, 3), 2);
  EXPECT_EQ(two[0], L'n');
  EXPECT_EQ(two[1], 0);
  // A caret beyond the text stays at its end.
  input::Composition(input::CompositionStage::Update, L"ab", 9);
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0), 2);
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0), 0);
  EXPECT_EQ(ImmGetCompositionStringW(context, 0x1234, nullptr, 0), IMM_ERROR_GENERAL);
  EXPECT_EQ(ImmGetCompositionStringW(nullptr, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
  Log().clear();
  input::Composition(input::CompositionStage::End, L"", 0);
  Pump();
  EXPECT_EQ(Only(WM_IME_ENDCOMPOSITION).size(), 1u);
  // Ending the composition empties the string while the context itself remains usable until it is
  // released.
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
  EXPECT_TRUE(ImmReleaseContext(hwnd_, context));
}

TEST_F(InputTest, AnotherWindowsContextSeesNoComposition) {
  HWND other = MakeWindow(600, 100, 100, 100, L"Other");
  Pump();
  // Brings hwnd_ back to the front after the second window was made, so that the composition
  // belongs to it.
  SetForegroundWindow(hwnd_);
  Pump();
  input::Composition(input::CompositionStage::Start, L"", 0);
  input::Composition(input::CompositionStage::Update, L"x", 1);
  EXPECT_EQ(ImmGetCompositionStringW(ImmGetContext(other), GCS_COMPSTR, nullptr, 0), 0);
  EXPECT_EQ(ImmGetCompositionStringW(ImmGetContext(hwnd_), GCS_COMPSTR, nullptr, 0), 2);
  EXPECT_EQ(ImmGetContext(nullptr), nullptr);
  // Closes the composition before the test ends, so it does not stay open while the second window
  // is destroyed.
  input::Composition(input::CompositionStage::End, L"", 0);
  DestroyWindow(other);
}

}  // namespace
}  // namespace win32::testing
