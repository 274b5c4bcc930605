// Keyboard translation with the built-in layouts: the characters a virtual
// key gives under a key state, control characters, dead keys and their
// compositions, and scan codes.
#include <algorithm>
#include <cstring>

#include "platform/win32/input.h"
#include "platform/win32/internal.h"

namespace win32 {
using namespace detail;

namespace {

// Turns virtual keys into characters and scan codes from fixed tables, and characters back into
// keys. TranslateKey is the core: it reads the modifiers from a 256-byte key state, picks the
// AltGr, control, dead-key or base character, and carries a pending accent between calls in a slot
// its caller owns. ToUnicode wraps it with a slot per thread, while MapVirtualKeyW and VkKeyScanW
// query the same tables without touching any pending accent. The layout set here is process-wide;
// ToUnicode, VkKeyScanW and the layout accessors take the system lock around it.
KeyboardLayout g_layout = KeyboardLayout::UnitedStates;

// Shift alone picks between the two characters; Caps Lock has no effect on these keys.
struct KeyChars {
  int vk;
  wchar_t normal;
  wchar_t shifted;
};

constexpr KeyChars kPunctuation[] = {
    {VK_SPACE, L' ', L' '},      {VK_OEM_1, L';', L':'},      {VK_OEM_PLUS, L'=', L'+'},
    {VK_OEM_COMMA, L',', L'<'},  {VK_OEM_MINUS, L'-', L'_'},  {VK_OEM_PERIOD, L'.', L'>'},
    {VK_OEM_2, L'/', L'?'},      {VK_OEM_3, L'`', L'~'},      {VK_OEM_4, L'[', L'{'},
    {VK_OEM_5, L'\\', L'|'},     {VK_OEM_6, L']', L'}'},      {VK_OEM_7, L'\'', L'"'},
    {VK_OEM_102, L'\\', L'|'},   {VK_RETURN, L'\r', L'\r'},   {VK_BACK, 0x08, 0x08},
    {VK_TAB, L'\t', L'\t'},      {VK_ESCAPE, 0x1B, 0x1B},     {VK_MULTIPLY, L'*', L'*'},
    {VK_ADD, L'+', L'+'},        {VK_SUBTRACT, L'-', L'-'},   {VK_DECIMAL, L'.', L'.'},
    {VK_DIVIDE, L'/', L'/'},
};

// Indexed by the digit's value, so the string starts with the character of Shift+0: Shift+2 reads
// index 2, '@'.
constexpr wchar_t kShiftedDigits[] = L")!@#$%^&*(";

// The character of a key without Ctrl or Alt, or 0.
wchar_t BaseChar(int vk, bool shift, bool caps) {
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<wchar_t>(vk);
  if (vk >= 'A' && vk <= 'Z') {
    // Shift and Caps Lock cancel each other: with both on, the A key gives 'a'.
    bool upper = shift != caps;
    return static_cast<wchar_t>(upper ? vk : vk - 'A' + 'a');
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<wchar_t>(L'0' + (vk - VK_NUMPAD0));
  for (const KeyChars& k : kPunctuation)
    if (k.vk == vk) return shift ? k.shifted : k.normal;
  return 0;
}

// The dead key a key is on the international layout (its accent), or 0.
wchar_t DeadAccent(int vk, bool shift) {
  if (g_layout != KeyboardLayout::UnitedStatesInternational) return 0;
  if (vk == VK_OEM_7) return shift ? L'"' : L'\'';
  if (vk == VK_OEM_3) return shift ? L'~' : L'`';
  if (vk == '6' && shift) return L'^';
  return 0;
}

// The international layout's AltGr (Ctrl+Alt) characters: key, plain,
// shifted (0: none).
struct AltGrChars {
  int vk;
  wchar_t normal;
  wchar_t shifted;
};
constexpr AltGrChars kAltGr[] = {
    {'1', 0x00A1, 0x00B9}, {'2', 0x00B2, 0},      {'3', 0x00B3, 0},      {'4', 0x00A4, 0x00A3},
    {'5', 0x20AC, 0},      {'6', 0x00BC, 0},      {'7', 0x00BD, 0},      {'8', 0x00BE, 0},
    {'9', 0x2018, 0},      {'0', 0x2019, 0},      {'Q', 0x00E4, 0x00C4}, {'W', 0x00E5, 0x00C5},
    {'E', 0x00E9, 0x00C9}, {'R', 0x00AE, 0},      {'T', 0x00FE, 0x00DE}, {'Y', 0x00FC, 0x00DC},
    {'U', 0x00FA, 0x00DA}, {'I', 0x00ED, 0x00CD}, {'O', 0x00F3, 0x00D3}, {'P', 0x00F6, 0x00D6},
    {'A', 0x00E1, 0x00C1}, {'S', 0x00DF, 0x00A7}, {'D', 0x00F0, 0x00D0}, {'L', 0x00F8, 0x00D8},
    {'Z', 0x00E6, 0x00C6}, {'C', 0x00A9, 0x00A2}, {'N', 0x00F1, 0x00D1}, {'M', 0x00B5, 0},
    {VK_OEM_PLUS, 0x00D7, 0x00F7}, {VK_OEM_MINUS, 0x00A5, 0}, {VK_OEM_1, 0x00B6, 0x00B0},
    {VK_OEM_7, 0x00B4, 0x00A8},    {VK_OEM_COMMA, 0x00E7, 0x00C7}, {VK_OEM_2, 0x00BF, 0},
    {VK_OEM_4, 0x00AB, 0},         {VK_OEM_6, 0x00BB, 0},          {VK_OEM_5, 0x00AC, 0x00A6},
};

// The AltGr character of a key on the current layout, or 0 (the US layout
// has none).
wchar_t AltGrChar(int vk, bool shift) {
  if (g_layout != KeyboardLayout::UnitedStatesInternational) return 0;
  for (const AltGrChars& k : kAltGr)
    if (k.vk == vk) return shift ? k.shifted : k.normal;
  return 0;
}

// The two strings run in parallel: the result at an index belongs to the base at the same index,
// so an entry must be added to both at the same position.
struct Composition {
  wchar_t accent;
  const wchar_t* bases;
  const wchar_t* results;
};

// Each base letter and the letter it composes to with the accent.
const Composition kCompositions[] = {
    {L'\'', L"aeiouyAEIOUYcC", L"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD\u00E7\u00C7"},
    {L'`', L"aeiouAEIOU", L"\u00E0\u00E8\u00EC\u00F2\u00F9\u00C0\u00C8\u00CC\u00D2\u00D9"},
    {L'~', L"aonAON", L"\u00E3\u00F5\u00F1\u00C3\u00D5\u00D1"},
    {L'^', L"aeiouAEIOU", L"\u00E2\u00EA\u00EE\u00F4\u00FB\u00C2\u00CA\u00CE\u00D4\u00DB"},
    {L'"', L"aeiouyAEIOU", L"\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u00C4\u00CB\u00CF\u00D6\u00DC"},
};

// Looks the base up in the accent's list and answers the result at the same index, or 0 when the
// pair does not combine. For '~' and 'n' the index is 2, which gives U+00F1.
wchar_t Compose(wchar_t accent, wchar_t base) {
  for (const Composition& c : kCompositions) {
    if (c.accent != accent) continue;
    const wchar_t* at = std::wcschr(c.bases, base);
    // wcschr also finds the terminator when asked for 0, so a null base must be ruled out here or
    // it would index past the bases.
    if (at && base) return c.results[at - c.bases];
  }
  return 0;
}

// The character of a key held with Ctrl, or 0. Letters count from 1 whatever Shift says, so Ctrl+C
// gives 3; the '6' and minus keys give theirs only with Shift.
wchar_t ControlChar(int vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<wchar_t>(vk - 'A' + 1);
  switch (vk) {
    case VK_OEM_4:
      return 0x1B;
    case VK_OEM_5:
      return 0x1C;
    case VK_OEM_6:
      return 0x1D;
    case '6':
      return shift ? 0x1E : 0;
    case VK_OEM_MINUS:
      return shift ? 0x1F : 0;
    case VK_RETURN:
      return 0x0A;
    case VK_BACK:
      return 0x7F;
    case VK_SPACE:
      return L' ';
    case VK_ESCAPE:
      return 0x1B;
    case VK_CANCEL:
      return 0x03;
    default:
      return 0;
  }
}

struct ScanEntry {
  int vk;
  int scan;
};
// Order matters where keys share a scan code, because MapVirtualKeyW takes the first match: 0x1D
// answers VK_LCONTROL, 0x38 VK_LMENU, and 0x35 VK_OEM_2 because VK_DIVIDE stands last.
constexpr ScanEntry kScanCodes[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},
    {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14},
    {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {VK_OEM_4, 0x1A}, {VK_OEM_6, 0x1B},
    {VK_RETURN, 0x1C}, {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20},
    {'F', 0x21}, {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {VK_OEM_1, 0x27},
    {VK_OEM_7, 0x28}, {VK_OEM_3, 0x29}, {VK_LSHIFT, 0x2A}, {VK_OEM_5, 0x2B}, {'Z', 0x2C}, {'X', 0x2D},
    {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32}, {VK_OEM_COMMA, 0x33},
    {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35}, {VK_RSHIFT, 0x36}, {VK_MULTIPLY, 0x37}, {VK_LMENU, 0x38},
    {VK_RMENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B}, {VK_F2, 0x3C}, {VK_F3, 0x3D},
    {VK_F4, 0x3E}, {VK_F5, 0x3F}, {VK_F6, 0x40}, {VK_F7, 0x41}, {VK_F8, 0x42}, {VK_F9, 0x43},
    {VK_F10, 0x44}, {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46}, {VK_HOME, 0x47}, {VK_UP, 0x48}, {VK_PRIOR, 0x49},
    {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B}, {VK_RIGHT, 0x4D}, {VK_ADD, 0x4E}, {VK_END, 0x4F}, {VK_DOWN, 0x50},
    {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53}, {VK_OEM_102, 0x56}, {VK_F11, 0x57},
    {VK_F12, 0x58}, {VK_LWIN, 0x5B}, {VK_RWIN, 0x5C}, {VK_APPS, 0x5D}, {VK_DIVIDE, 0x35},
};

// ToUnicode's pending accent, one per thread and separate from the dead_key in ThreadQueue, so the
// two translations do not consume each other's accents.
thread_local wchar_t t_to_unicode_dead = 0;

}  // namespace

namespace detail {

// Answers the number of units written, -1 for a newly pending dead key, or 0 for none. On the
// international layout VK_OEM_7 writes an apostrophe and answers -1; the E key then writes U+00E9
// and answers 1. Keys that give no character, and Ctrl combinations, return before the pending
// accent is touched, so it survives them.
int TranslateKey(int vk, const std::array<BYTE, 256>& keys, wchar_t* out, int capacity, wchar_t* dead_key,
                 bool apply_dead) {
  if (capacity < 1) return 0;
  // Only the unsided modifier entries are read, so a caller that tracks left and right keys must
  // fill these in too. The high bit means down; Caps Lock uses the low, toggled bit.
  bool shift = keys[VK_SHIFT] & 0x80;
  bool ctrl = keys[VK_CONTROL] & 0x80;
  bool alt = keys[VK_MENU] & 0x80;
  bool caps = keys[VK_CAPITAL] & 0x01;
  // Ctrl+Alt must be tested before Ctrl alone, or AltGr combinations would come out as control
  // characters. On the US layout AltGrChar finds nothing, so the pair types nothing.
  if (ctrl && alt) {
    wchar_t c = AltGrChar(vk, shift);
    if (!c) return 0;
    out[0] = c;
    return 1;
  }
  if (ctrl) {
    wchar_t c = ControlChar(vk, shift);
    if (!c) return 0;
    out[0] = c;
    return 1;
  }
  wchar_t accent = DeadAccent(vk, shift);
  // With apply_dead false the key falls through to BaseChar and types its accent as an ordinary
  // character.
  if (accent && apply_dead) {
    if (*dead_key) {
      // A second dead key: both accents come out as they are.
      int n = 0;
      out[n++] = *dead_key;
      // With room for one unit only the earlier accent is written, and the count says so.
      if (capacity > 1) out[n++] = accent;
      *dead_key = 0;
      return n;
    }
    *dead_key = accent;
    out[0] = accent;
    return -1;
  }
  wchar_t c = BaseChar(vk, shift, caps);
  if (!c) return 0;
  if (*dead_key) {
    wchar_t pending = *dead_key;
    *dead_key = 0;
    // Space after a dead key types the bare accent, with no space following it.
    if (c == L' ') {
      out[0] = pending;
      return 1;
    }
    if (wchar_t composed = Compose(pending, c)) {
      out[0] = composed;
      return 1;
    }
    // The pair does not combine, so both come out in typing order: apostrophe then 'x' gives two
    // units. A buffer of one unit receives the accent only.
    out[0] = pending;
    if (capacity < 2) return 1;
    out[1] = c;
    return 2;
  }
  out[0] = c;
  return 1;
}

int ScanCodeFor(int vk) {
  for (const ScanEntry& e : kScanCodes)
    if (e.vk == vk) return e.scan;
  // The table lists only the sided modifiers; the unsided ones answer with the left key's code.
  if (vk == VK_SHIFT) return 0x2A;
  if (vk == VK_CONTROL) return 0x1D;
  if (vk == VK_MENU) return 0x38;
  return 0;
}

// Tells apart keys whose scan codes coincide, such as VK_RCONTROL and VK_LCONTROL at 0x1D, or
// VK_DIVIDE and VK_OEM_2 at 0x35. VK_RETURN is absent because both Enter keys share that virtual
// key.
bool IsExtendedKey(int vk) {
  switch (vk) {
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

}  // namespace detail

// The scan code and flags are ignored. key_state must point to 256 readable bytes, all of which
// are copied. Dead keys are always applied, so a call can change what the thread's next call
// returns.
int ToUnicode(UINT virtual_key, UINT, const BYTE* key_state, LPWSTR buffer, int capacity, UINT) {
  if (!key_state || !buffer || capacity < 1) return 0;
  std::array<BYTE, 256> keys;
  std::copy_n(key_state, 256, keys.begin());
  Lock lock(Sys().mu);  // the layout may change on another thread
  return TranslateKey(static_cast<int>(virtual_key), keys, buffer, capacity, &t_to_unicode_dead, true);
}

UINT MapVirtualKeyW(UINT code, UINT map_type) {
  switch (map_type) {
    case MAPVK_VK_TO_VSC:
      return static_cast<UINT>(ScanCodeFor(static_cast<int>(code)));
    case MAPVK_VSC_TO_VK:
      for (const ScanEntry& e : kScanCodes)
        if (static_cast<UINT>(e.scan) == code) return static_cast<UINT>(e.vk);
      return 0;
    case MAPVK_VK_TO_CHAR: {
      int vk = static_cast<int>(code);
      // The top bit marks a dead key, with the accent in the low bits: VK_OEM_7 on the
      // international layout answers 0x80000027.
      if (wchar_t accent = DeadAccent(vk, false)) return 0x80000000u | accent;
      wchar_t c = BaseChar(vk, false, false);
      // BaseChar without Shift gives lower case, while this mapping reports letters as capitals.
      if (c >= L'a' && c <= L'z') c = c - L'a' + L'A';
      return c;
    }
    default:
      return 0;
  }
}

SHORT VkKeyScanW(WCHAR character) {
  // BaseChar answers 0 for keys without a character, so a search for 0 would wrongly match the
  // first such key.
  if (character == 0) return -1;
  // Held for the whole search so that every key is compared under the same layout.
  Lock lock(Sys().mu);
  // Two passes: the main block first, then the numeric keypad.
  for (int pass = 0; pass < 2; ++pass) {
    for (int vk = 1; vk < 256; ++vk) {
      // The range covers the keypad digits and operators. '*' is therefore found in the first pass
      // as Shift+8, giving 0x138, rather than as VK_MULTIPLY.
      bool keypad = vk >= VK_NUMPAD0 && vk <= VK_DIVIDE;
      if (keypad != (pass == 1)) continue;
      for (int shift = 0; shift < 2; ++shift) {
        if (DeadAccent(vk, shift != 0)) continue;  // a dead key types nothing by itself
        // Caps Lock is taken as off, so 'A' needs Shift and answers 0x141. The unshifted state is
        // tried first, so space answers plain 0x20.
        if (BaseChar(vk, shift != 0, false) == character)
          return static_cast<SHORT>(vk | (shift ? 0x100 : 0));
      }
    }
  }
  return -1;
}

void SetKeyboardLayout(KeyboardLayout layout) {
  Lock lock(Sys().mu);
  g_layout = layout;
}

KeyboardLayout CurrentKeyboardLayout() {
  Lock lock(Sys().mu);
  return g_layout;
}

}  // namespace win32
