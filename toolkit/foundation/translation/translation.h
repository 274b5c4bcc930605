// UI languages and text translation: the language setting ("auto" or a code)
// with the system language it resolves to, its revision and change
// listeners; the translation entry points every visible text passes through;
// the pluggable translation hook and pseudo-localisation.
//
// The toolkit carries no translation table: without a hook every language
// shows the English text. The state belongs to the UI thread and has no
// lock; only the system-language poll in CurrentLanguage is thread-aware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::ui {

// One row of the language table: code, English name, native name.
struct LanguageInfo {
  const wchar_t* code;
  const wchar_t* englishName;
  const wchar_t* nativeName;
};

// Reports the system's UI language code (any case; empty means "en").
using SystemLanguageProvider = std::wstring (*)();
// Translates the core of a text.
using TranslateHook = std::wstring (*)(std::wstring_view core);

// Pseudo-locale modes; any value other than these two counts as padded.
enum : int { kPseudoLocaleOff = 0, kPseudoLocaleAccents = 1, kPseudoLocalePadded = 2 };

// The twelve languages, "auto" first.
const std::vector<LanguageInfo>& LanguageTable();
// Whether `code` equals one of the table's codes exactly.
bool IsSupportedLanguage(std::wstring_view code);

// The setting as stored: "auto" or a lower-case code; never empty.
const std::wstring& LanguageSetting();
// The effective language: the setting, or for "auto" the resolved system
// language (polled on the provider's thread once every 4097 calls).
const std::wstring& CurrentLanguage();
std::wstring CurrentLanguageValue();
// Lower-cases `code` ("" becomes "auto") and stores it; notifies the
// listeners when the effective language changes. Any text is accepted.
void SetLanguage(std::wstring code);

// Installs (null: clears) the provider and makes the calling thread the one
// that polls it; notifies when the resolved language changes under "auto".
void SetSystemLanguageProvider(SystemLanguageProvider provider);
// Polls the system language at once (any thread); notifies as above.
void RefreshSystemLanguage();
// Asks the provider and stores its lower-cased answer; whether it changed.
bool RefreshResolvedLanguage();

std::uint64_t LanguageRevision();
// Registers a listener; its id, or 0 for an empty function.
std::uint32_t AddLanguageListener(std::function<void()> callback);
// Removes the first listener with `id`; 0 and unknown ids do nothing.
void RemoveLanguageListener(std::uint32_t id);
// Bumps the revision and calls a snapshot of the listeners in order.
void NotifyLanguageChanged();

// Stores the hook (null removes it) and always notifies.
void SetTranslateHook(TranslateHook hook);
// Stores the mode; notifies when it changed.
void SetPseudoLocaleMode(int mode);
int PseudoLocaleMode();

// Translates a visible text. A leading "&" mnemonic marker, a count suffix
// ("  (" and a digit onward), a " ▲"/" ▼" sort arrow and a TAB-led shortcut
// part are kept out of the translated core and put back unchanged.
std::wstring Translate(std::wstring_view text);
// Translates `pattern`, then replaces each "{n}" (n below the argument count)
// with argument n, untranslated; other braces stay as they are.
std::wstring TranslateAndFormat(std::wstring_view pattern, std::initializer_list<std::wstring_view> args);
std::wstring TranslateAndFormat(std::wstring_view pattern, const std::wstring_view* args, std::size_t count);
// The singular pattern for a count of exactly 1, else the plural one, with
// the count in decimal as "{0}".
std::wstring TranslatePlural(std::uint64_t count, std::wstring_view singular, std::wstring_view plural);
// Translates `text` while keeping each whole-word occurrence of a protected
// term (the longest at a position; the first of equal ones) unchanged. A
// "{digits}" run already in the text is kept literally too.
std::wstring TranslateKeepingTerms(std::wstring_view text, std::span<const std::wstring_view> terms);
// The hook step and the pseudo step of Translate, on a core text.
std::wstring TranslateCore(std::wstring_view core);

// Whether the `length` units at `pos` stand as a whole word: a word unit
// (alphanumeric or "_") at either end of the run must not touch another one
// outside it.
bool IsWholeWordAt(std::wstring_view text, std::size_t pos, std::size_t length);

}  // namespace vx::ui

namespace vx {

// Mode 0 (or empty text): unchanged. Otherwise ASCII letters become accented
// look-alikes; unless the mode is 1, a space and one "·" per 2.5 letters
// (rounded up) are appended and the whole is put in brackets.
std::wstring PseudoLocalize(std::wstring_view text, int mode);

}  // namespace vx
