// Characters of X key events through the input method (XIM) or the keyboard
// layout, and the input method's composition recorded for the program.
#include "platform/win32/x11/x11_input_method.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <map>
#include <string>

#include "base/utf.h"

// The X headers come last: their macros (None, Bool, Status ...) would
// otherwise rename words in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace win32::x11 {

namespace {

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The UTF-16 offset of a character index (code points), clamped to the text.
std::size_t UnitOffset(std::wstring_view text, int characters) {
  std::size_t at = 0;
  for (int i = 0; i < characters && at < text.size(); ++i)
    at += (IsHighSurrogate(text[at]) && at + 1 < text.size()) ? 2 : 1;
  return at;
}

int CharacterCount(std::wstring_view text) {
  int count = 0;
  for (std::size_t at = 0; at < text.size(); ++count)
    at += (IsHighSurrogate(text[at]) && at + 1 < text.size()) ? 2 : 1;
  return count;
}

// Whether a locale name names the UTF-8 codeset.
bool IsUtf8Locale(const char* name) {
  if (!name) return false;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

void ApplyPreeditDraw(std::wstring* preedit, int first, int length, std::wstring_view inserted) {
  std::size_t from = UnitOffset(*preedit, std::max(first, 0));
  std::size_t to = UnitOffset(*preedit, std::max(first, 0) + std::max(length, 0));
  to = std::max(from, to);
  preedit->replace(from, to - from, inserted);
  if (preedit->size() > kMaxPreeditUnits) {
    std::size_t keep = kMaxPreeditUnits;
    // Never leave half of a surrogate pair at the end.
    if (IsHighSurrogate((*preedit)[keep - 1])) --keep;
    preedit->resize(keep);
  }
}

int CaretUnits(std::wstring_view preedit, int caret_characters) {
  return static_cast<int>(UnitOffset(preedit, std::max(caret_characters, 0)));
}

std::wstring WidePreeditText(const wchar_t* text, std::size_t count) {
  std::string utf8;
  for (std::size_t i = 0; text && i < count && text[i]; ++i)
    vx::AppendUtf8(utf8, static_cast<char32_t>(static_cast<std::uint32_t>(text[i])));
  return vx::Utf8ToUtf16(utf8);
}

std::wstring KeyCharacters(unsigned long keysym, ControlHeld control, std::wstring text) {
  if (keysym == XK_Delete || keysym == XK_KP_Delete)
    text.erase(std::remove(text.begin(), text.end(), L'\x7f'), text.end());
  if (control == ControlHeld::Yes)
    text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return c >= 0x20 && c != 0x7f; }), text.end());
  return text;
}

// The input method, the input contexts of the windows, and the composition
// the preedit callbacks keep.
struct InputMethod::State {
  Display* dpy = nullptr;
  XIM im = nullptr;
  XIMStyle style = 0;
  std::map<::Window, XIC> contexts;
  std::wstring preedit;
  int caret = 0;  // characters
  bool composing = false;
  std::vector<CompositionChange> changes;

  void Record(input::CompositionStage stage) {
    changes.push_back(CompositionChange{stage, preedit, CaretUnits(preedit, caret)});
  }

  // Preedit callbacks get the input context first; they ignore it.
  static int Start(XIC, XPointer client, XPointer) {
    auto* s = reinterpret_cast<State*>(client);
    s->preedit.clear();
    s->caret = 0;
    s->composing = true;
    s->Record(input::CompositionStage::Start);
    return -1;  // no limit on the preedit's length
  }
  static void Done(XIM, XPointer client, XPointer) {
    auto* s = reinterpret_cast<State*>(client);
    if (!s->composing) return;
    s->preedit.clear();
    s->caret = 0;
    s->composing = false;
    s->Record(input::CompositionStage::End);
  }
  static void Draw(XIM, XPointer client, XPointer call) {
    auto* s = reinterpret_cast<State*>(client);
    const auto* draw = reinterpret_cast<const XIMPreeditDrawCallbackStruct*>(call);
    if (!draw) return;
    if (!s->composing) Start(nullptr, client, nullptr);
    std::wstring inserted;
    if (draw->text) {
      if (draw->text->encoding_is_wchar)
        inserted = WidePreeditText(draw->text->string.wide_char, draw->text->length);
      else if (draw->text->string.multi_byte)
        // The method was opened under a UTF-8 locale: its multi-byte text is UTF-8.
        inserted = vx::Utf8ToUtf16(std::string_view(draw->text->string.multi_byte,
                                                    strnlen(draw->text->string.multi_byte, kMaxPreeditUnits * 4)));
    }
    ApplyPreeditDraw(&s->preedit, draw->chg_first, draw->chg_length, inserted);
    s->caret = std::clamp(draw->caret, 0, CharacterCount(s->preedit));
    s->Record(input::CompositionStage::Update);
  }
  static void Caret(XIM, XPointer client, XPointer call) {
    auto* s = reinterpret_cast<State*>(client);
    auto* move = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call);
    if (!move) return;
    int count = CharacterCount(s->preedit);
    switch (move->direction) {
      case XIMAbsolutePosition: s->caret = move->position; break;
      case XIMForwardChar: ++s->caret; break;
      case XIMBackwardChar: --s->caret; break;
      case XIMLineStart: s->caret = 0; break;
      case XIMLineEnd: s->caret = count; break;
      default: break;
    }
    s->caret = std::clamp(s->caret, 0, count);
    move->position = s->caret;
    if (s->composing) s->Record(input::CompositionStage::Update);
  }
  // The input method's server went away: its contexts are gone with it.
  static void Destroyed(XIM, XPointer client, XPointer) {
    auto* s = reinterpret_cast<State*>(client);
    s->im = nullptr;
    s->contexts.clear();
    if (s->composing) Done(nullptr, client, nullptr);
  }
};

InputMethod::InputMethod(Display* dpy, Open open) : state_(std::make_unique<State>()) {
  state_->dpy = dpy;
  if (open == Open::Never) return;
  // Xlib picks the method and its compose table by the C library's character
  // locale. A program left in the "C" locale gets the user's locale, or
  // C.UTF-8, for opening the method (so dead keys compose and text is UTF-8),
  // and its own locale back afterwards.
  std::string saved = std::setlocale(LC_CTYPE, nullptr) ? std::setlocale(LC_CTYPE, nullptr) : "C";
  if (!IsUtf8Locale(saved.c_str())) {
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (!IsUtf8Locale(chosen)) std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  if (XSupportsLocale() && XSetLocaleModifiers("")) state_->im = XOpenIM(dpy, nullptr, nullptr, nullptr);
  std::setlocale(LC_CTYPE, saved.c_str());
  if (!state_->im) return;
  XIMCallback destroyed{reinterpret_cast<XPointer>(state_.get()), State::Destroyed};
  XSetIMValues(state_->im, XNDestroyCallback, &destroyed, nullptr);
  // The preedit goes to the program when the method can hand it over; else
  // the method shows it itself, or there is none.
  XIMStyles* styles = nullptr;
  if (XGetIMValues(state_->im, XNQueryInputStyle, &styles, nullptr) == nullptr && styles) {
    constexpr XIMStyle kWanted[] = {XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNone,
                                    XIMPreeditNothing | XIMStatusNothing, XIMPreeditNothing | XIMStatusNone,
                                    XIMPreeditNone | XIMStatusNothing,    XIMPreeditNone | XIMStatusNone};
    for (XIMStyle wanted : kWanted) {
      for (unsigned short i = 0; i < styles->count_styles && !state_->style; ++i)
        if (styles->supported_styles[i] == wanted) state_->style = wanted;
      if (state_->style) break;
    }
    XFree(styles);
  }
  if (!state_->style) {
    XCloseIM(state_->im);
    state_->im = nullptr;
  }
}

InputMethod::~InputMethod() {
  for (auto& [window, ic] : state_->contexts) XDestroyIC(ic);
  if (state_->im) XCloseIM(state_->im);
}

bool InputMethod::Available() const { return state_->im != nullptr; }

long InputMethod::Attach(unsigned long window) {
  if (!state_->im) return 0;
  XIC ic = nullptr;
  if (state_->style & XIMPreeditCallbacks) {
    auto client = reinterpret_cast<XPointer>(state_.get());
    // The start callback answers the preedit's length limit: Xlib calls it
    // through the generic callback type (cast by way of void (*)()).
    XIMCallback start{client, reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(&State::Start))};
    XIMCallback done{client, State::Done};
    XIMCallback draw{client, State::Draw};
    XIMCallback caret{client, State::Caret};
    XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done,
                                                XNPreeditDrawCallback, &draw, XNPreeditCaretCallback, &caret, nullptr);
    ic = XCreateIC(state_->im, XNInputStyle, state_->style, XNClientWindow, window, XNFocusWindow, window,
                   XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
  } else {
    ic = XCreateIC(state_->im, XNInputStyle, state_->style, XNClientWindow, window, XNFocusWindow, window, nullptr);
  }
  if (!ic) return 0;
  state_->contexts[window] = ic;
  long mask = 0;
  XGetICValues(ic, XNFilterEvents, &mask, nullptr);
  return mask;
}

void InputMethod::Detach(unsigned long window) {
  auto it = state_->contexts.find(window);
  if (it == state_->contexts.end()) return;
  if (state_->im) XDestroyIC(it->second);
  state_->contexts.erase(it);
}

bool InputMethod::Filter(XEvent* ev) {
  if (ev->type == MappingNotify) {
    // The keyboard layout changed: key lookups follow it.
    XRefreshKeyboardMapping(&ev->xmapping);
    return false;
  }
  if (ev->type == FocusIn || ev->type == FocusOut) {
    auto it = state_->contexts.find(ev->xfocus.window);
    if (it != state_->contexts.end() && state_->im) {
      if (ev->type == FocusIn) XSetICFocus(it->second);
      else XUnsetICFocus(it->second);
    }
  }
  return state_->im && XFilterEvent(ev, None) == True;
}

std::wstring InputMethod::Lookup(XEvent* key_press) {
  KeySym sym = NoSymbol;
  std::wstring text;
  auto it = state_->im ? state_->contexts.find(key_press->xkey.window) : state_->contexts.end();
  if (it != state_->contexts.end()) {
    char small[64];
    std::string bytes;
    Status status = 0;
    int n = Xutf8LookupString(it->second, &key_press->xkey, small, sizeof small, &sym, &status);
    if (status == XBufferOverflow && n > 0 && n <= 1 << 16) {
      bytes.resize(static_cast<std::size_t>(n));
      n = Xutf8LookupString(it->second, &key_press->xkey, bytes.data(), n, &sym, &status);
      bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (n > 0 && static_cast<std::size_t>(n) <= sizeof small) {
      bytes.assign(small, static_cast<std::size_t>(n));
    }
    if (status != XLookupChars && status != XLookupBoth) bytes.clear();
    if (status != XLookupKeySym && status != XLookupBoth) sym = NoSymbol;
    text = vx::Utf8ToUtf16(bytes);
  } else {
    // No input method: the keyboard layout alone. XLookupString gives the
    // control characters (Ctrl+letter); the keysym gives every other
    // character, beyond Latin-1 too.
    char bytes[16];
    int n = XLookupString(&key_press->xkey, bytes, sizeof bytes, &sym, nullptr);
    if (n == 1 && (static_cast<unsigned char>(bytes[0]) < 0x20 || bytes[0] == 0x7f)) {
      text.push_back(static_cast<wchar_t>(bytes[0]));
    } else {
      std::string utf8;
      if (std::uint32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym)); c >= 0x20 && c != 0x7f)
        vx::AppendUtf8(utf8, static_cast<char32_t>(c));
      text = vx::Utf8ToUtf16(utf8);
    }
  }
  return KeyCharacters(sym, (key_press->xkey.state & ControlMask) ? ControlHeld::Yes : ControlHeld::No,
                       std::move(text));
}

std::vector<CompositionChange> InputMethod::TakeChanges() {
  std::vector<CompositionChange> out;
  out.swap(state_->changes);
  return out;
}

}  // namespace win32::x11
