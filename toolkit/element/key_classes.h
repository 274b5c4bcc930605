// Classification of key events for text input, type-ahead and Ctrl
// shortcuts on the current keyboard layout.
#pragma once

#include "toolkit/element/element.h"
#include "toolkit/element/text_input_client.h"

namespace vx::ui {

// Whether a key press should be left to produce a character for the element
// rather than be handled as a command key.
bool WantsCharacterForKey(Element* element, const KeyEvent& key);
// Shift and a digit or letter (no Ctrl or Alt) on an element that takes type-ahead.
bool WantsTypeAheadKey(Element* element, const KeyEvent& key);
// Whether a Ctrl press is the key that types `character` with the same Shift state.
bool KeyMatchesCharacter(const KeyEvent& key, wchar_t character);
// Whether Ctrl+Alt (AltGr) with the event's Shift state types a character.
bool IsAltGrCharacterKey(const KeyEvent& key);

}  // namespace vx::ui
