// Key messages as X key events: the key symbol and its name, the key code
// (the evdev code the X server numbers keys by, plus 8) and the modifiers.
#include "platform/uia/atspi/keys.h"

#include <xkbcommon/xkbcommon.h>

#include <utility>

#include "base/utf.h"
#include "platform/win32/input.h"

namespace uia::atspi {

namespace {

struct NamedKey {
  int vk;
  unsigned keysym;
  const char* name;
  unsigned evdev;  // 0: the scan code is the evdev code
};

// Keys that type no character (or whose character readers name).
constexpr NamedKey kNamedKeys[] = {
    {win32::VK_BACK, 0xff08, "BackSpace", 0},    {win32::VK_TAB, 0xff09, "Tab", 0},
    {win32::VK_RETURN, 0xff0d, "Return", 0},     {win32::VK_ESCAPE, 0xff1b, "Escape", 0},
    {win32::VK_SPACE, 0x20, "space", 0},         {win32::VK_PRIOR, 0xff55, "Page_Up", 104},
    {win32::VK_NEXT, 0xff56, "Page_Down", 109},  {win32::VK_END, 0xff57, "End", 107},
    {win32::VK_HOME, 0xff50, "Home", 102},       {win32::VK_LEFT, 0xff51, "Left", 105},
    {win32::VK_UP, 0xff52, "Up", 103},           {win32::VK_RIGHT, 0xff53, "Right", 106},
    {win32::VK_DOWN, 0xff54, "Down", 108},       {win32::VK_INSERT, 0xff63, "Insert", 110},
    {win32::VK_DELETE, 0xffff, "Delete", 111},   {win32::VK_SHIFT, 0xffe1, "Shift_L", 0},
    {win32::VK_CONTROL, 0xffe3, "Control_L", 0}, {win32::VK_MENU, 0xffe9, "Alt_L", 0},
    {win32::VK_CAPITAL, 0xffe5, "Caps_Lock", 0}, {win32::VK_LWIN, 0xffeb, "Super_L", 125},
    {win32::VK_APPS, 0xff67, "Menu", 127},
};

constexpr int kFirstFunctionKey = win32::VK_F1;

// What the bus carries as a key's string: the character it types when that
// is a visible one, else the key symbol's name ("KP_Enter", "Insert",
// "space").
std::string KeySymbolText(unsigned keysym) {
  const std::uint32_t c = xkb_keysym_to_utf32(keysym);
  if (c > 0x20 && c != 0x7f && !(c >= 0x80 && c <= 0xa0)) {
    std::string utf8;
    vx::AppendUtf8(utf8, static_cast<char32_t>(c));
    return utf8;
  }
  char name[64] = {};
  if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) return {};
  return name;
}

}  // namespace

bool KeyFactsOf(const win32::MSG& msg, const win32::DisplayKey* display, KeyFacts* out) {
  const bool press = msg.message == win32::WM_KEYDOWN || msg.message == win32::WM_SYSKEYDOWN;
  if (!press && msg.message != win32::WM_KEYUP && msg.message != win32::WM_SYSKEYUP) return false;
  const int vk = static_cast<int>(msg.wParam);
  KeyFacts key;
  key.press = press;
  key.time = msg.time;
  // A key the display described is told as it came: its own symbol, key
  // code and modifiers.
  if (display && display->keysym) {
    key.keysym = display->keysym;
    key.keycode = display->keycode;
    key.modifiers = display->modifiers;
    key.text = KeySymbolText(display->keysym);
    *out = key;
    return true;
  }
  if (win32::GetKeyState(win32::VK_SHIFT) & 0x8000) key.modifiers |= 1;
  if (win32::GetKeyState(win32::VK_CAPITAL) & 1) key.modifiers |= 2;
  if (win32::GetKeyState(win32::VK_CONTROL) & 0x8000) key.modifiers |= 4;
  if (win32::GetKeyState(win32::VK_MENU) & 0x8000) key.modifiers |= 8;
  const unsigned scan = win32::MapVirtualKeyW(static_cast<win32::UINT>(vk), win32::MAPVK_VK_TO_VSC);
  key.keycode = scan ? scan + 8 : 0;
  for (const NamedKey& named : kNamedKeys) {
    if (named.vk != vk) continue;
    key.keysym = named.keysym;
    key.text = named.name;
    if (named.evdev) key.keycode = named.evdev + 8;
    // Shift+Tab is its own symbol.
    if (vk == win32::VK_TAB && (key.modifiers & 1)) {
      key.keysym = 0xfe20;
      key.text = "ISO_Left_Tab";
    }
    *out = key;
    return true;
  }
  if (vk >= kFirstFunctionKey && vk < kFirstFunctionKey + 12) {
    key.keysym = 0xffbe + static_cast<unsigned>(vk - kFirstFunctionKey);
    std::string name(1, 'F');
    name += std::to_string(vk - kFirstFunctionKey + 1);
    key.text = std::move(name);
    *out = key;
    return true;
  }
  // A key that types: its character without Ctrl and Alt (those make
  // control characters, which readers name by the plain letter).
  win32::BYTE state[256] = {};
  win32::GetKeyboardState(state);
  state[win32::VK_CONTROL] = state[win32::VK_LCONTROL] = state[win32::VK_RCONTROL] = 0;
  state[win32::VK_MENU] = state[win32::VK_LMENU] = state[win32::VK_RMENU] = 0;
  wchar_t typed[4] = {};
  const int count = win32::ToUnicode(static_cast<win32::UINT>(vk), scan, state, typed, 4, 0);
  if (count != 1 || typed[0] < 0x20) return false;
  const auto c = static_cast<unsigned>(typed[0]);
  key.keysym = c < 0x100 ? c : 0x01000000u + c;
  key.text = vx::Utf16ToUtf8(std::wstring(1, typed[0]));
  *out = key;
  return true;
}

}  // namespace uia::atspi
