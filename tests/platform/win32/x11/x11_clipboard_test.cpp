// The X11 clipboard with other clients: large data in INCR pieces both ways,
// the targets served, formats beyond text mapped to targets, the sequence
// number following owner changes, an owner that never answers or never gets
// done, and a requestor that asks again and again without reading.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/win32/clipboard_formats.h"
#include "platform/win32/ole.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"

// The X headers come last: their macros would rename words in the ones above.
#include "tests/platform/win32/x11/x11_peer.h"

namespace win32 {
namespace {

using testing::PeerOwner;
using testing::StartXclip;
using testing::Stop;
using testing::WaitOwnerChange;
using testing::WriteAll;
using testing::XclipOut;
using testing::Xclip;

class X11Clipboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!installed_) installed_ = x11::Install();
  }
  void SetUp() override {
    if (!installed_) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    peer_ = XOpenDisplay(nullptr);
    ASSERT_NE(peer_, nullptr);
    clipboard_ = XInternAtom(peer_, "CLIPBOARD", False);
  }
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    if (peer_) XCloseDisplay(peer_);
  }

  ::Window Owner() { return XGetSelectionOwner(peer_, clipboard_); }

  // A terminated text block.
  static HGLOBAL TextBlock(const std::wstring& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    GlobalUnlock(block);
    return block;
  }

  static void PutText(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, TextBlock(text)), nullptr);
    ASSERT_TRUE(CloseClipboard());
  }

  // The bytes of a format while the clipboard is open; empty when absent.
  static std::string BytesOf(UINT format) {
    HANDLE block = GetClipboardData(format);
    if (!block) return {};
    const auto* p = static_cast<const char*>(GlobalLock(block));
    std::string out(p, GlobalSize(block));
    GlobalUnlock(block);
    return out;
  }

  static std::wstring TextOn() {
    std::string bytes = BytesOf(CF_UNICODETEXT);
    std::wstring out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      auto unit = static_cast<wchar_t>(static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8);
      if (unit == 0) break;
      out.push_back(unit);
    }
    return out;
  }

  static inline bool installed_ = false;
  Display* peer_ = nullptr;
  Atom clipboard_ = 0;
};

// 1.5 MiB of text with non-ASCII characters in it: more than one request.
std::wstring LargeText() {
  std::wstring text;
  while (text.size() < (3u << 19)) text += L"line of text \u00e9\u732b 0123456789\n";
  return text;
}

TEST_F(X11Clipboard, LargeTextReachesAnotherClientInPieces) {
  std::wstring text = LargeText();
  PutText(text);
  EXPECT_EQ(XclipOut("UTF8_STRING"), vx::Utf16ToUtf8(text));
}

TEST_F(X11Clipboard, LargeTextComesFromAnotherClientInPieces) {
  std::wstring text = LargeText();
  ::Window before = Owner();
  Xclip child = StartXclip({"-i", "-quiet", "-t", "UTF8_STRING"});
  WriteAll(child.to_child, vx::Utf16ToUtf8(text));
  close(child.to_child);
  child.to_child = -1;
  ASSERT_TRUE(WaitOwnerChange(peer_, before));
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::wstring got = TextOn();
  CloseClipboard();
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text);
  Stop(child);
}

TEST_F(X11Clipboard, TextPastItsBoundIsRefused) {
  ::Window before = Owner();
  Xclip child = StartXclip({"-i", "-quiet", "-t", "UTF8_STRING"});
  WriteAll(child.to_child, std::string((16u << 20) + 1, 'a'));
  close(child.to_child);
  child.to_child = -1;
  ASSERT_TRUE(WaitOwnerChange(peer_, before));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  Stop(child);
}

TEST_F(X11Clipboard, TargetsInPiecesPastTheirBoundAreRefused) {
  // The reader keeps at most 8 KiB of an owner's targets. Each piece of 600
  // atoms takes 4,800 bytes once read (a long per atom): the second passes
  // the bound, and the reader stops taking pieces instead of reading all 64.
  // The owner hands over one piece after each deletion of the last: after
  // the first two, the refused second's deletion and the clearing of the
  // property before the text is asked for may each let one more go.
  testing::IncrTargetsOwner owner(600, 64, "after the targets");
  ASSERT_TRUE(owner.ok());
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::wstring text = TextOn();
  CloseClipboard();
  EXPECT_LE(owner.pieces(), 4);
  EXPECT_EQ(text, L"after the targets");  // text is still asked for, as from an owner that names no targets
}

TEST_F(X11Clipboard, OurClipboardServesEachTarget) {
  struct Case {
    const char* target;
    std::string wire;
  } cases[] = {
      {"UTF8_STRING", "Gr\xc3\xbc\xc3\x9f" "e \xe7\x8c\xab"},
      {"text/plain;charset=utf-8", "Gr\xc3\xbc\xc3\x9f" "e \xe7\x8c\xab"},
      {"STRING", "Gr\xfc\xdf" "e ?"},  // Latin-1, '?' for what it lacks
      {"text/uri-list", "file:///tmp/a%20b\r\nfile:///tmp/c\r\n"},
      {"x-special/gnome-copied-files", "copy\nfile:///tmp/a%20b\nfile:///tmp/c"},
  };
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_NE(SetClipboardData(CF_HDROP, CreateFileDropBlock({L"/tmp/a b", L"/tmp/c"})), nullptr);
  ASSERT_TRUE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, TextBlock(L"Gr\u00fc\u00dfe \u732b")), nullptr);
  ASSERT_TRUE(CloseClipboard());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(XclipOut(c.target), c.wire);
  }
}

TEST_F(X11Clipboard, ForeignFormatsAreTheTargetsOfTheirNames) {
  // A bitmap travels as a BMP file: the 14-byte file header, then the DIB.
  std::string dib(40, '\0');
  dib[0] = 40;
  dib += "pixels";
  std::string bmp = "BM" + std::string(12, '\x01') + dib;
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  PeerOwner owner(PeerOwner::Offers{{"image/png", png}, {"image/bmp", bmp}, {"UTF8_STRING", "hi"}, {"FileGroupDescriptorW", "x"}});
  ASSERT_TRUE(owner.ok());
  UINT png_format = RegisterClipboardFormatW(L"image/png");
  EXPECT_TRUE(IsClipboardFormatAvailable(png_format));
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatW(L"PNG")));
  // Virtual files belong to an OLE clipboard; a target of that name is not one.
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatW(L"FileGroupDescriptorW")));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(BytesOf(png_format), png);
  EXPECT_EQ(BytesOf(CF_DIBV5), dib);
  EXPECT_EQ(BytesOf(CF_DIB), dib);
  EXPECT_EQ(TextOn(), L"hi");
  EXPECT_EQ(BytesOf(RegisterClipboardFormatW(L"image/gif")), "");
  CloseClipboard();
}

TEST_F(X11Clipboard, ABitmapThatIsNoBmpFileIsRefused) {
  PeerOwner owner(PeerOwner::Offers{{"image/bmp", "not a bitmap at all"}});
  ASSERT_TRUE(owner.ok());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  CloseClipboard();
}

TEST_F(X11Clipboard, SequenceNumberMovesWhenAnyoneTakesTheClipboard) {
  DWORD start = GetClipboardSequenceNumber();
  EXPECT_EQ(GetClipboardSequenceNumber(), start);
  PutText(L"ours");
  DWORD after_ours = GetClipboardSequenceNumber();
  EXPECT_NE(after_ours, start);
  {
    PeerOwner owner(PeerOwner::Offers{{"UTF8_STRING", "theirs"}});
    ASSERT_TRUE(owner.ok());
    DWORD after_theirs = GetClipboardSequenceNumber();
    EXPECT_NE(after_theirs, after_ours);
    // Reading it changes nothing.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(TextOn(), L"theirs");
    CloseClipboard();
    EXPECT_EQ(GetClipboardSequenceNumber(), after_theirs);
  }
  // The owner went away: the clipboard is empty, and that is a change too.
  DWORD after_gone = GetClipboardSequenceNumber();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  CloseClipboard();
  EXPECT_NE(GetClipboardSequenceNumber(), after_ours);
  EXPECT_EQ(GetClipboardSequenceNumber(), after_gone);
}

TEST_F(X11Clipboard, AnOwnerThatNeverAnswersGivesNothing) {
  PeerOwner owner(PeerOwner::Offers{{"UTF8_STRING", "never sent"}}, PeerOwner::Answer::Never);
  ASSERT_TRUE(owner.ok());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(owner.requests(), 1);  // asked once (its targets), then given up on
}

// An owner that hands over a byte every 0.4 s (well within the 2 s each
// piece may take) would hold the reader for 16 s; the read gives up after
// 3 s in all, and the clipboard stays closed.
TEST_F(X11Clipboard, AnOwnerThatTricklesItsTextIsGivenUpOnAsAWhole) {
  testing::TricklingOwner owner(400, 40);
  ASSERT_TRUE(owner.ok());
  const auto start = std::chrono::steady_clock::now();
  SetLastError(ERROR_SUCCESS);
  const BOOL opened = OpenClipboard(nullptr);
  const DWORD error = GetLastError();
  const auto took = std::chrono::steady_clock::now() - start;
  if (opened) CloseClipboard();
  EXPECT_FALSE(opened);
  EXPECT_EQ(error, ERROR_TIMEOUT);
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_GE(owner.pieces(), 3) << "the owner was still handing over when the read gave up";
}

// Waits (bounded) for the answer to a conversion on window w; true when the
// owner served it, false when it refused or never answered.
bool Served(Display* dpy, ::Window w) {
  for (int i = 0; i < 500; ++i) {
    XEvent ev;
    if (XCheckTypedWindowEvent(dpy, w, SelectionNotify, &ev)) return ev.xselection.property != None;
    usleep(10000);
  }
  return false;
}

// Reads the INCR transfer on window w's property p to its end: the bytes
// (empty when a piece did not come within 5 s).
std::string ReadIncr(Display* dpy, ::Window w, Atom p) {
  std::string out;
  XEvent ev;
  XSync(dpy, False);
  while (XCheckTypedWindowEvent(dpy, w, PropertyNotify, &ev)) {
    // Changes before the reading starts (the size was set) are no pieces.
  }
  XDeleteProperty(dpy, w, p);  // the size read: the first piece comes
  XFlush(dpy);
  for (int i = 0; i < 500;) {
    if (!XCheckTypedWindowEvent(dpy, w, PropertyNotify, &ev)) {
      usleep(10000);
      ++i;
      continue;
    }
    if (ev.xproperty.atom != p || ev.xproperty.state != PropertyNewValue) continue;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, w, p, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items, &after, &data);
    std::string piece(reinterpret_cast<const char*>(data), data ? items : 0);
    if (data) XFree(data);
    XFlush(dpy);
    if (piece.empty()) return out;
    out += piece;
  }
  return {};
}

// A client asking again and again for large data without reading it gets
// four transfers at once per window and sixteen in all; the rest are
// refused. A transfer read to its end makes room again, and so does a
// requestor window that goes away.
TEST_F(X11Clipboard, OpenTransfersAreBoundedPerRequestorAndInAll) {
  const std::string text(300000, 'a');  // over 256 KiB: sent in pieces
  PutText(std::wstring(text.begin(), text.end()));
  const Atom utf8 = XInternAtom(peer_, "UTF8_STRING", False);
  std::vector<::Window> windows;
  for (int i = 0; i < 5; ++i) {
    windows.push_back(XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0));
    XSelectInput(peer_, windows.back(), PropertyChangeMask);
  }
  auto property = [&](int k) { return XInternAtom(peer_, ("VESK_ASK_" + std::to_string(k)).c_str(), False); };
  std::vector<int> served;
  for (::Window w : windows) {
    int n = 0;
    for (int k = 0; k < 10; ++k) {
      XConvertSelection(peer_, clipboard_, utf8, property(k), w, CurrentTime);
      XFlush(peer_);
      n += Served(peer_, w) ? 1 : 0;
    }
    served.push_back(n);
  }
  EXPECT_EQ(served, (std::vector<int>{4, 4, 4, 4, 0}));
  // The first window reads its first transfer: the last window may start one.
  EXPECT_EQ(ReadIncr(peer_, windows[0], property(0)), text);
  XConvertSelection(peer_, clipboard_, utf8, property(0), windows[4], CurrentTime);
  XFlush(peer_);
  EXPECT_TRUE(Served(peer_, windows[4]));
  EXPECT_EQ(ReadIncr(peer_, windows[4], property(0)), text);
  // A window that goes away frees its four: the last window may start four.
  XDestroyWindow(peer_, windows[1]);
  XSync(peer_, False);
  int after_gone = 0;
  for (int k = 1; k < 5; ++k) {
    XConvertSelection(peer_, clipboard_, utf8, property(k), windows[4], CurrentTime);
    XFlush(peer_);
    after_gone += Served(peer_, windows[4]) ? 1 : 0;
  }
  EXPECT_EQ(after_gone, 4);
  for (::Window w : windows)
    if (w != windows[1]) XDestroyWindow(peer_, w);
  XSync(peer_, False);
}

// A client that asks for the clipboard thousands of times from several
// windows (3 MB of text, and its targets) and never reads an answer does not
// keep another client's ordinary paste from being served: the refusals and
// the targets cost no copy of the text, and the other client gets a transfer
// of its own although the flood holds every one it may.
TEST_F(X11Clipboard, AFloodOfUnreadRequestsLeavesAnotherClientsPasteServed) {
  std::wstring text = LargeText();
  text += text;
  PutText(text);
  Display* flood = XOpenDisplay(nullptr);
  ASSERT_NE(flood, nullptr);
  const Atom clipboard = XInternAtom(flood, "CLIPBOARD", False);
  const Atom asks[] = {XInternAtom(flood, "UTF8_STRING", False), XInternAtom(flood, "TARGETS", False),
                       XInternAtom(flood, "STRING", False)};
  std::vector<Atom> properties;
  for (int k = 0; k < 50; ++k)
    properties.push_back(XInternAtom(flood, ("VESK_FLOOD_" + std::to_string(k)).c_str(), False));
  std::vector<::Window> windows;
  for (int i = 0; i < 8; ++i)
    windows.push_back(XCreateSimpleWindow(flood, DefaultRootWindow(flood), 0, 0, 1, 1, 0, 0, 0));
  for (int i = 0; i < 3000; ++i)
    XConvertSelection(flood, clipboard, asks[i % 3], properties[static_cast<std::size_t>(i / 8 % 50)],
                      windows[static_cast<std::size_t>(i % 8)], CurrentTime);
  XSync(flood, False);
  // The paste, with a bound that only keeps a hang from stalling the suite.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::optional<std::string> pasted = testing::XclipOutWhilePumping("UTF8_STRING", [&](auto done) {
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      usleep(10000);
    }
    return true;
  });
  ASSERT_TRUE(pasted.has_value()) << "the paste was not served";
  EXPECT_EQ(pasted->size(), vx::Utf16ToUtf8(text).size());
  EXPECT_TRUE(*pasted == vx::Utf16ToUtf8(text));
  // The flood's windows go, and their transfers with them.
  for (::Window w : windows) XDestroyWindow(flood, w);
  XSync(flood, False);
  XCloseDisplay(flood);
}

}  // namespace
}  // namespace win32
