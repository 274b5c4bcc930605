// Characters of X key events: through the display's input method (XIM) when
// it has one, with its composition (preedit) handed to the program, else
// through the keyboard layout alone (XLookupString and the keysym's
// character).
//
// Used by the X11 backend under its lock; the preedit callbacks only record
// what changed, and the backend hands the changes to the core afterwards.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/backend.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace win32::x11 {

// Replaces `length` characters (code points, not UTF-16 units) of a preedit,
// starting at character `first`, with `inserted`, as an input method's draw
// callback asks. The bounds come from another program: they are clamped to
// the text, and the text stays within kMaxPreeditUnits.
constexpr std::size_t kMaxPreeditUnits = 4096;
void ApplyPreeditDraw(std::wstring* preedit, int first, int length, std::wstring_view inserted);

// A caret given in characters as UTF-16 units of the preedit (clamped to it).
int CaretUnits(std::wstring_view preedit, int caret_characters);

// The characters of a wide preedit text (wchar_t holding UTF-32 code points
// here), as UTF-16 units.
std::wstring WidePreeditText(const wchar_t* text, std::size_t count);

// The text a key gave, fitted to what the window layer expects: Delete gives
// no character (X gives DEL, 0x7F), and with Ctrl held only control
// characters come (X gives Ctrl+1 as "1").
enum class ControlHeld { No, Yes };
std::wstring KeyCharacters(unsigned long keysym, ControlHeld control, std::wstring text);

// One change of the composition, for input::Composition.
struct CompositionChange {
  input::CompositionStage stage;
  std::wstring text;
  int caret = 0;  // UTF-16 units
};

class InputMethod {
 public:
  // Opens the display's input method; without one, keys are looked up
  // through the keyboard layout.
  enum class Open { FromDisplay, Never };
  InputMethod(Display* dpy, Open open);
  ~InputMethod();
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;

  bool Available() const;
  // Gives a window an input context; answers the events the input method
  // needs to see on it (0: none beyond the usual).
  long Attach(unsigned long window);
  void Detach(unsigned long window);
  // Lets the input method see an event first: focus changes move its focus,
  // keyboard-mapping changes refresh the layout. True when the method took
  // the event (the program must not handle it).
  bool Filter(XEvent* ev);
  // The characters of a key press, fitted by KeyCharacters.
  std::wstring Lookup(XEvent* key_press);
  // The composition changes recorded since the last call, in order.
  std::vector<CompositionChange> TakeChanges();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace win32::x11
