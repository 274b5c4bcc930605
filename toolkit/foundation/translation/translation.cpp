// The language state, its listeners and the translation entry points.
#include "toolkit/foundation/translation/translation.h"

#include <algorithm>
#include <charconv>
#include <cwctype>
#include <iterator>
#include <thread>
#include <utility>

namespace vx::ui {

namespace {

// Calls answered from the stored language between two polls. The countdown is per thread, so each
// thread counts its own calls.
constexpr std::uint32_t kPollInterval = 4096;

struct LanguageListener {
  std::uint32_t id;
  std::function<void()> callback;
};

// One instance serves the whole process. `resolved` holds the provider's last answer and is kept
// up to date even while an explicit language is set; `owner_thread` means something only once
// `provider_installed` is true.
struct LanguageState {
  std::wstring setting = L"auto";
  // Mirrors setting == L"auto"; SetLanguage updates the two together.
  bool follows_system = true;
  std::wstring resolved = L"en";
  std::uint64_t revision = 1;
  // Starts at 1 because 0 is the id that stands for "not registered".
  std::uint32_t next_listener_id = 1;
  std::vector<LanguageListener> listeners;
  SystemLanguageProvider provider = nullptr;
  bool provider_installed = false;
  std::thread::id owner_thread;
  TranslateHook hook = nullptr;
  int pseudo_mode = kPseudoLocaleOff;
};

// Built on the first call, so code that runs during static initialisation can use it too.
LanguageState& State() {
  static LanguageState state;
  return state;
}

// Calls left on this thread before CurrentLanguage polls the provider again.
thread_local std::uint32_t t_poll_countdown = 0;

std::wstring LowerCase(std::wstring text) {
  for (wchar_t& unit : text) unit = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(unit)));
  return text;
}

// The largest 64-bit value has 20 digits, so the buffer always suffices and the conversion cannot
// fail. No terminator is written; `end` marks the length.
void AppendDecimal(std::wstring& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  out.append(digits, end);
}

bool IsWordUnit(wchar_t unit) { return unit == L'_' || std::iswalnum(static_cast<wint_t>(unit)); }
// ASCII digits only, which lets the formatter compute a digit's value as unit - L'0'.
bool IsDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }

constexpr wchar_t kArrowUp = 0x25B2;
constexpr wchar_t kArrowDown = 0x25BC;

// Length of a "{digits}" run at `pos`, or 0 when none starts there.
std::size_t BraceRunAt(std::wstring_view text, std::size_t pos) {
  // `pos` must be below text.size().
  if (text[pos] != L'{') return 0;
  std::size_t end = pos + 1;
  while (end < text.size() && IsDigit(text[end])) ++end;
  // Needs at least one digit and a closing brace: "{}" and "{12" give 0, "{12}" gives 4.
  if (end == pos + 1 || end >= text.size() || text[end] != L'}') return 0;
  return end + 1 - pos;
}

}  // namespace

const std::vector<LanguageInfo>& LanguageTable() {
  static const std::vector<LanguageInfo> table = {
      {L"auto", L"System Default", L"System Default"},
      {L"en", L"English", L"English"},
      {L"zh", L"Chinese", L"\u4E2D\u6587"},
      {L"fr", L"French", L"Fran\u00E7ais"},
      {L"ru", L"Russian", L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
      {L"de", L"German", L"Deutsch"},
      {L"ja", L"Japanese", L"\u65E5\u672C\u8A9E"},
      {L"ko", L"Korean", L"\uD55C\uAD6D\uC5B4"},
      {L"it", L"Italian", L"Italiano"},
      {L"pl", L"Polish", L"Polski"},
      {L"nl", L"Dutch", L"Nederlands"},
      {L"sv", L"Swedish", L"Svenska"},
  };
  return table;
}

// An exact comparison with the lower-case codes of the table: "fr" and "auto" match, "FR" does
// not.
bool IsSupportedLanguage(std::wstring_view code) {
  const auto& table = LanguageTable();
  return std::any_of(table.begin(), table.end(), [&](const LanguageInfo& row) { return code == row.code; });
}

const std::wstring& LanguageSetting() { return State().setting; }

// Returns a reference into the shared state, whose text a later language change can replace;
// CurrentLanguageValue gives a copy to keep.
const std::wstring& CurrentLanguage() {
  LanguageState& state = State();
  if (!state.follows_system) return state.setting;
  if (t_poll_countdown > 0) {
    --t_poll_countdown;
    return state.resolved;
  }
  // Reset before the poll, so that a provider or listener calling back into this function gets the
  // stored answer instead of polling again.
  t_poll_countdown = kPollInterval;
  // Only the thread that installed the provider polls it. A change found here runs the listeners
  // inside this call, and so possibly inside Translate.
  if (state.provider_installed && std::this_thread::get_id() == state.owner_thread) {
    if (RefreshResolvedLanguage()) NotifyLanguageChanged();
  }
  return state.resolved;
}

std::wstring CurrentLanguageValue() { return CurrentLanguage(); }

// Stores the provider's answer and reports whether it changed, leaving notification to the caller.
// No provider or an empty answer counts as "en".
bool RefreshResolvedLanguage() {
  LanguageState& state = State();
  std::wstring answer = state.provider != nullptr ? state.provider() : std::wstring();
  answer = answer.empty() ? std::wstring(L"en") : LowerCase(std::move(answer));
  if (answer == state.resolved) return false;
  state.resolved = std::move(answer);
  return true;
}

void SetLanguage(std::wstring code) {
  code = code.empty() ? std::wstring(L"auto") : LowerCase(std::move(code));
  LanguageState& state = State();
  if (code == state.setting) return;
  // A copy, since the reference would show the new value after the assignments below.
  const std::wstring before = CurrentLanguage();
  state.setting = std::move(code);
  state.follows_system = state.setting == L"auto";
  // Asks the provider at once, so the comparison below uses its present answer rather than an old
  // one.
  if (state.follows_system) {
    t_poll_countdown = kPollInterval;
    RefreshResolvedLanguage();
  }
  // Compares effective languages, not settings: going from "auto" resolved to "fr" to an explicit
  // "fr" notifies nobody.
  if (CurrentLanguage() != before) NotifyLanguageChanged();
}

void SetSystemLanguageProvider(SystemLanguageProvider provider) {
  LanguageState& state = State();
  state.provider = provider;
  state.owner_thread = std::this_thread::get_id();
  state.provider_installed = true;
  t_poll_countdown = kPollInterval;
  // The refresh stands first so that the answer is stored even under an explicit language, when
  // listeners need not hear of it.
  if (RefreshResolvedLanguage() && state.follows_system) NotifyLanguageChanged();
}

void RefreshSystemLanguage() {
  t_poll_countdown = kPollInterval;
  if (RefreshResolvedLanguage() && State().follows_system) NotifyLanguageChanged();
}

std::uint64_t LanguageRevision() { return State().revision; }

std::uint32_t AddLanguageListener(std::function<void()> callback) {
  if (!callback) return 0;
  LanguageState& state = State();
  const std::uint32_t id = state.next_listener_id++;
  state.listeners.push_back(LanguageListener{id, std::move(callback)});
  return id;
}

void RemoveLanguageListener(std::uint32_t id) {
  if (id == 0) return;
  auto& listeners = State().listeners;
  const auto it =
      std::find_if(listeners.begin(), listeners.end(), [id](const LanguageListener& l) { return l.id == id; });
  if (it != listeners.end()) listeners.erase(it);
}

void NotifyLanguageChanged() {
  LanguageState& state = State();
  // Raised before the callbacks, so a listener that reads LanguageRevision sees the new number.
  ++state.revision;
  // A snapshot: listeners may add or remove listeners while they run.
  const std::vector<LanguageListener> snapshot = state.listeners;
  // A listener removed by an earlier callback still runs in this round; one added now waits for
  // the next.
  for (const LanguageListener& listener : snapshot) {
    if (listener.callback) listener.callback();
  }
}

// Notifies even when the hook is unchanged. A null hook leaves the text untranslated.
void SetTranslateHook(TranslateHook hook) {
  State().hook = hook;
  NotifyLanguageChanged();
}

void SetPseudoLocaleMode(int mode) {
  LanguageState& state = State();
  if (state.pseudo_mode == mode) return;
  state.pseudo_mode = mode;
  NotifyLanguageChanged();
}

int PseudoLocaleMode() { return State().pseudo_mode; }

std::wstring TranslateCore(std::wstring_view core) {
  const LanguageState& state = State();
  if (state.hook != nullptr) return PseudoLocalize(state.hook(core), state.pseudo_mode);
  return PseudoLocalize(core, state.pseudo_mode);
}

// Sends only the core of a label to translation and puts the rest back unchanged. "&Open
// (3)\tCtrl+O" splits into "&", "Open", "  (3)" and "\tCtrl+O".
std::wstring Translate(std::wstring_view text) {
  if (text.empty()) return {};
  // English without pseudo-localisation returns here, so the hook is not asked.
  if (PseudoLocaleMode() == kPseudoLocaleOff && CurrentLanguage() == L"en") return std::wstring(text);

  // The shortcut part runs from the first TAB to the end.
  const std::size_t tab = text.find(L'\t');
  std::wstring_view label = text.substr(0, tab);
  const std::wstring_view shortcut = tab == std::wstring_view::npos ? std::wstring_view() : text.substr(tab);

  const bool mnemonic = !label.empty() && text.front() == L'&';
  if (mnemonic) label.remove_prefix(1);

  std::wstring_view core = label;
  std::wstring_view suffix;
  const std::size_t count_at = label.size() >= 3 ? label.find(L"  (") : std::wstring_view::npos;
  // A digit must follow the bracket: "Files  (3)" loses its count, "Files  (new)" is translated
  // whole.
  if (count_at != std::wstring_view::npos && count_at + 3 < label.size() && IsDigit(label[count_at + 3])) {
    core = label.substr(0, count_at);
    suffix = label.substr(count_at);
  } else if (label.size() >= 2 && label[label.size() - 2] == L' ' &&
             (label.back() == kArrowUp || label.back() == kArrowDown)) {
    core = label.substr(0, label.size() - 2);
    suffix = label.substr(label.size() - 2);
  }

  std::wstring out;
  if (mnemonic) out.push_back(L'&');
  out += TranslateCore(core);
  out += suffix;
  out += shortcut;
  return out;
}

std::wstring TranslateAndFormat(std::wstring_view pattern, std::initializer_list<std::wstring_view> args) {
  return TranslateAndFormat(pattern, args.begin(), args.size());
}

std::wstring TranslateAndFormat(std::wstring_view pattern, const std::wstring_view* args, std::size_t count) {
  // Translated before the arguments go in, so the hook sees the placeholders and a translation may
  // reorder them.
  const std::wstring text = Translate(pattern);
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != L'{') {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t j = i + 1;
    std::size_t number = 0;
    while (j < text.size() && IsDigit(text[j])) {
      // Stops growing once it reaches the count, so long runs cannot overflow.
      if (number < count) number = number * 10 + static_cast<std::size_t>(text[j] - L'0');
      ++j;
    }
    // With two arguments "{1}" is replaced, while "{5}" and "{}" stay as written. Inserted
    // arguments are not scanned for placeholders.
    if (j > i + 1 && j < text.size() && text[j] == L'}' && number < count) {
      out.append(args[number]);
      i = j + 1;
    } else {
      out.push_back(L'{');
      ++i;
    }
  }
  return out;
}

std::wstring TranslatePlural(std::uint64_t count, std::wstring_view singular, std::wstring_view plural) {
  std::wstring number;
  AppendDecimal(number, count);
  const std::wstring_view arg = number;
  // Only a count of 1 takes the singular; 0 takes the plural. Either pattern can show the number
  // as {0}.
  return TranslateAndFormat(count == 1 ? singular : plural, &arg, 1);
}

bool IsWholeWordAt(std::wstring_view text, std::size_t pos, std::size_t length) {
  // Subtracting instead of adding pos + length avoids overflow, and the test ensures text[pos]
  // exists.
  if (length == 0 || pos > text.size() || length > text.size() - pos) return false;
  // An edge matters only if the run's own outer unit is a word unit: "cat" fails in "cats", but
  // "C++" passes in "C++x".
  if (IsWordUnit(text[pos]) && pos > 0 && IsWordUnit(text[pos - 1])) return false;
  const std::size_t end = pos + length;
  if (IsWordUnit(text[end - 1]) && end < text.size() && IsWordUnit(text[end])) return false;
  return true;
}

// Swaps the terms for numbered placeholders, translates the pattern and puts them back: "Open Foo
// in Foo" with the term "Foo" becomes "Open {0} in {0}".
std::wstring TranslateKeepingTerms(std::wstring_view text, std::span<const std::wstring_view> terms) {
  if (text.empty()) return {};
  std::vector<std::wstring_view> kept;
  std::wstring pattern;
  auto keep = [&](std::wstring_view run) {
    auto it = std::find(kept.begin(), kept.end(), run);
    // Takes the iterator insert returns, as growing the vector invalidates the old one. A repeated
    // run reuses its number.
    if (it == kept.end()) it = kept.insert(kept.end(), run);
    pattern.push_back(L'{');
    AppendDecimal(pattern, static_cast<std::uint64_t>(it - kept.begin()));
    pattern.push_back(L'}');
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::wstring_view best;
    for (std::wstring_view term : terms) {
      // The longest match wins, and the earlier term on a tie. Empty terms drop out here as well.
      if (term.size() <= best.size() || term.size() > text.size() - pos) continue;
      if (text.compare(pos, term.size(), term) != 0 || !IsWholeWordAt(text, pos, term.size())) continue;
      best = term;
    }
    if (best.empty()) {
      // A "{0}" the user wrote is text, not a placeholder: keep it as an
      // argument so the formatter never replaces it.
      best = text.substr(pos, BraceRunAt(text, pos));
    }
    if (!best.empty()) {
      keep(best);
      pos += best.size();
    } else {
      pattern.push_back(text[pos++]);
    }
  }
  if (kept.empty()) return Translate(text);
  return TranslateAndFormat(pattern, kept.data(), kept.size());
}

}  // namespace vx::ui
