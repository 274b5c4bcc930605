// Key classification; keyboard-layout questions go to the window-system layer.
#include "toolkit/element/key_classes.h"

#include <array>

#include "platform/win32/input.h"

namespace vx::ui {

namespace {

// Sorts a key press into text, type-ahead or shortcut by its modifiers, virtual key and character.
// WantsCharacterForKey leaves Ctrl+Alt presses without a printable character to
// IsAltGrCharacterKey, while KeyMatchesCharacter goes the other way, from a character to the key
// that types it. Only these last two consult the keyboard layout.
bool Has(const KeyEvent& k, std::uint32_t bit) { return (k.modifiers & bit) != 0; }

}  // namespace

bool IsAltGrCharacterKey(const KeyEvent& key) {
  std::array<win32::BYTE, 256> state{};
  state[win32::VK_CONTROL] = 0x80;
  state[win32::VK_MENU] = 0x80;
  if (Has(key, kModShift)) state[win32::VK_SHIFT] = 0x80;
  std::array<wchar_t, 8> buffer{};
  win32::UINT scan = win32::MapVirtualKeyW(key.virtual_key, win32::MAPVK_VK_TO_VSC);
  // A dead key gives a negative result and counts as a character too; flag 4 asks Windows to leave
  // the keyboard state unchanged.
  return win32::ToUnicode(key.virtual_key, scan, state.data(), buffer.data(), static_cast<int>(buffer.size()), 4) != 0;
}

bool WantsCharacterForKey(Element* element, const KeyEvent& key) {
  if (!element) return false;
  if (!element->AcceptsTextInput() && !dynamic_cast<TextInputClient*>(element)) return false;
  bool ctrl = Has(key, kModCtrl);
  bool alt = Has(key, kModAlt);
  if (ctrl && !alt) return false;
  if (key.character >= 32 && key.character != 127) return true;
  if (ctrl && alt && key.virtual_key != 0) return IsAltGrCharacterKey(key);
  std::uint32_t vk = key.virtual_key;
  if (vk == 0 || vk == 32) return true;
  // Covers digits, letters and the numeric keypad; 91 to 95 and the function keys from 112 stay
  // command keys.
  if (vk >= 48 && vk <= 111 && !(vk >= 91 && vk <= 95)) return true;
  return vk >= 186 && vk <= 226;
}

bool WantsTypeAheadKey(Element* element, const KeyEvent& key) {
  if (!element || !element->AcceptsTypeAhead()) return false;
  if (Has(key, kModCtrl) || Has(key, kModAlt)) return false;
  std::uint32_t vk = key.virtual_key;
  return (vk >= 48 && vk <= 57) || (vk >= 65 && vk <= 90);
}

bool KeyMatchesCharacter(const KeyEvent& key, wchar_t character) {
  if (character < 32 || character == 127) return false;
  if (!Has(key, kModCtrl) || Has(key, kModAlt)) return false;
  win32::SHORT s = win32::VkKeyScanW(character);
  if (s == -1) return false;
  // The high byte holds the shift state, the low byte the key: 0x0141 means Shift with key 0x41.
  unsigned shift_state = (static_cast<unsigned>(s) >> 8) & 0xFF;
  unsigned vk = static_cast<unsigned>(s) & 0xFF;
  if (shift_state & (2 | 4)) return false;
  if (vk != key.virtual_key) return false;
  bool needs_shift = (shift_state & 1) != 0;
  return needs_shift == Has(key, kModShift);
}

}  // namespace vx::ui
