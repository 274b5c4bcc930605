// The language table, the setting, the system-language provider and the
// language listeners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

// Drives the process-wide language state through its free functions: the table of codes, the
// stored setting, the effective language it resolves to, the revision and the listeners. What
// "auto" means is steered by a fake provider that returns a global string and counts how often it
// is asked. The fixture puts the setting, provider, hook and pseudo mode back around its cases,
// but not the listeners or the revision. So cases remove the listeners they add, whose captures
// are locals, and compare revisions with a value read earlier.
std::wstring g_system_language;
int g_provider_calls = 0;

std::wstring FakeSystemLanguage() {
  ++g_provider_calls;
  return g_system_language;
}

class Language : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // The count is cleared last, so provider calls made by the steps above cannot leak into a case.
  static void Reset() {
    g_system_language.clear();
    SetSystemLanguageProvider(nullptr);
    SetLanguage(L"auto");
    SetTranslateHook(nullptr);
    SetPseudoLocaleMode(kPseudoLocaleOff);
    g_provider_calls = 0;
  }
};

TEST_F(Language, EveryRowOfTheTableIsAUsableSetting) {
  const auto& table = LanguageTable();
  ASSERT_EQ(table.size(), 12u);
  EXPECT_STREQ(table[0].code, L"auto");
  std::set<std::wstring> codes;
  std::set<std::wstring> english;
  std::set<std::wstring> native;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const LanguageInfo& row = table[i];
    SCOPED_TRACE(::testing::Message() << "row " << i);
    // Stops the case on a null pointer, because the lines below build strings from all three and
    // dereference the names.
    ASSERT_TRUE(row.code && row.englishName && row.nativeName);
    EXPECT_TRUE(codes.insert(row.code).second) << "the code appears twice";
    EXPECT_TRUE(english.insert(row.englishName).second) << "the English name appears twice";
    EXPECT_TRUE(native.insert(row.nativeName).second) << "the native name appears twice";
    EXPECT_NE(*row.englishName, L'\0');
    EXPECT_NE(*row.nativeName, L'\0');
    // Names are UTF-16 units of the Basic Multilingual Plane.
    for (const wchar_t* u = row.nativeName; *u; ++u)
      EXPECT_TRUE(*u <= 0xFFFF && (*u < 0xD800 || *u > 0xDFFF)) << "unit " << static_cast<unsigned>(*u);
    // Choosing the row stores its code unchanged and makes it effective
    // ("auto" without a system language means English).
    EXPECT_TRUE(IsSupportedLanguage(row.code));
    SetLanguage(row.code);
    EXPECT_EQ(LanguageSetting(), row.code);
    const bool automatic = std::wstring_view(row.code) == L"auto";
    EXPECT_EQ(CurrentLanguage(), automatic ? std::wstring(L"en") : std::wstring(row.code));
  }
}

TEST_F(Language, TableRowsInOrder) {
  const struct {
    const wchar_t* code;
    const wchar_t* english;
    const wchar_t* native;
  } rows[] = {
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
  const auto& table = LanguageTable();
  // The loop indexes rows by the table's size, so a longer table has to stop here before it reads
  // past the array.
  ASSERT_EQ(table.size(), std::size(rows));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_STREQ(table[i].code, rows[i].code) << i;
    EXPECT_STREQ(table[i].englishName, rows[i].english) << i;
    EXPECT_STREQ(table[i].nativeName, rows[i].native) << i;
  }
}

// A fresh process: the revision and the listener ids start at 1.
TEST(LanguageDeathTest, FreshStateStartsAtOne) {
  // The "threadsafe" style runs the test program anew for the child, where a plain fork would
  // inherit a revision and ids already moved by earlier cases. The case also stays out of the
  // fixture, whose reset calls SetTranslateHook and so notifies before anything could be read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool fresh = LanguageRevision() == 1 && AddLanguageListener([] {}) == 1u;
        std::exit(fresh ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Codes must match the table exactly: "SV" and the prefix "e" are refused, although SetLanguage
// itself folds case.
TEST_F(Language, IsSupported) {
  const struct {
    const wchar_t* code;
    bool supported;
  } cases[] = {{L"auto", true}, {L"sv", true}, {L"SV", false}, {L"", false}, {L"en-us", false}, {L"e", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSupportedLanguage(c.code), c.supported);
}

// The setting is stored in lower case and an empty one becomes "auto". A code outside the table,
// such as "xx", is still stored and becomes effective, so callers who want only table codes must
// ask IsSupportedLanguage first.
TEST_F(Language, SetLanguage) {
  const struct {
    const wchar_t* in;
    const wchar_t* setting;
    const wchar_t* effective;
  } cases[] = {{L"FR", L"fr", L"fr"}, {L"", L"auto", L"en"}, {L"xx", L"xx", L"xx"}, {L"Auto", L"auto", L"en"}};
  for (const auto& c : cases) {
    SetLanguage(c.in);
    EXPECT_EQ(LanguageSetting(), c.setting);
    EXPECT_EQ(CurrentLanguage(), c.effective);
    EXPECT_EQ(CurrentLanguageValue(), c.effective);
  }
}

TEST_F(Language, NotifiesOnlyWhenTheEffectiveLanguageChanges) {
  int calls = 0;
  const auto id = AddLanguageListener([&] { ++calls; });
  const auto revision = LanguageRevision();
  SetLanguage(L"en");  // "auto" already means "en"
  EXPECT_EQ(LanguageSetting(), L"en");
  EXPECT_EQ(calls, 0);
  SetLanguage(L"de");
  EXPECT_EQ(calls, 1);
  SetLanguage(L"DE");  // the same setting: nothing
  EXPECT_EQ(calls, 1);
  SetLanguage(L"auto");
  EXPECT_EQ(calls, 2);
  // Two steps count, "en" to "de" and back to "en" through "auto"; setting "en" and "DE" left the
  // effective language as it was.
  EXPECT_EQ(LanguageRevision(), revision + 2);
  RemoveLanguageListener(id);
}

TEST_F(Language, ListenerIdsAndSnapshot) {
  EXPECT_EQ(AddLanguageListener(nullptr), 0u);
  std::vector<int> calls;
  std::uint32_t first = 0;
  std::uint32_t added = 0;
  // The callback reads first only when it runs, after the assignment. It goes on using its
  // captures after removing itself, so a notifier must keep a callback alive until it returns.
  first = AddLanguageListener([&] {
    calls.push_back(1);
    RemoveLanguageListener(first);
    added = AddLanguageListener([&] { calls.push_back(3); });
  });
  const std::uint32_t second = AddLanguageListener([&] { calls.push_back(2); });
  EXPECT_GT(first, 0u);
  EXPECT_EQ(second, first + 1);

  const auto revision = LanguageRevision();
  NotifyLanguageChanged();
  // A round calls the listeners present when it began: 3, added during the round, has to wait.
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  NotifyLanguageChanged();
  // The second round appends 2 and 3, as listener 1 removed itself in the first.
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(LanguageRevision(), revision + 2);
  RemoveLanguageListener(second);
  RemoveLanguageListener(added);
  RemoveLanguageListener(0);
  RemoveLanguageListener(added);  // gone already: nothing happens
}

TEST_F(Language, HookAndPseudoModeNotify) {
  int calls = 0;
  const auto id = AddLanguageListener([&] { ++calls; });
  SetTranslateHook(nullptr);  // always notifies
  EXPECT_EQ(calls, 1);
  SetPseudoLocaleMode(2);
  SetPseudoLocaleMode(2);
  // Only the first of the two equal calls changes the mode, so the count goes from 1 to 2.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(PseudoLocaleMode(), 2);
  RemoveLanguageListener(id);
}

TEST_F(Language, ProviderResolvesAuto) {
  const struct {
    const wchar_t* system;
    const wchar_t* resolved;
  } cases[] = {{L"DE-de", L"de-de"}, {L"", L"en"}, {L"ja", L"ja"}};
  for (const auto& c : cases) {
    g_system_language = c.system;
    // Installing the provider asks it at once, so the string must be set first. The answer is
    // lower-cased but keeps its region, "DE-de" giving "de-de", and an empty answer falls back to
    // "en".
    SetSystemLanguageProvider(FakeSystemLanguage);
    EXPECT_EQ(CurrentLanguage(), c.resolved);
  }
}

TEST_F(Language, ProviderPolledEvery4097Calls) {
  g_system_language = L"fr";
  int calls = 0;
  const auto id = AddLanguageListener([&] { ++calls; });
  SetSystemLanguageProvider(FakeSystemLanguage);
  EXPECT_EQ(calls, 1);  // "auto" now means "fr"
  // Choosing "auto" again changes nothing and asks nobody.
  g_provider_calls = 0;
  SetLanguage(L"Auto");
  EXPECT_EQ(g_provider_calls, 0);
  g_system_language = L"it";
  g_provider_calls = 0;
  // The old "fr" must hold although the system already says "it". One more CurrentLanguage call
  // just before this loop would bring the poll forward into it.
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(CurrentLanguage(), L"fr") << i;
  EXPECT_EQ(g_provider_calls, 0);
  EXPECT_EQ(CurrentLanguage(), L"it");  // the 4097th call polls
  EXPECT_EQ(g_provider_calls, 1);
  EXPECT_EQ(calls, 2);

  // Another thread counts its own calls and never polls.
  g_system_language = L"pl";
  std::wstring seen;
  // Joined at once because seen and the provider's globals are plain variables without a lock.
  std::thread([&] { seen = CurrentLanguage(); }).join();
  EXPECT_EQ(seen, L"it");
  EXPECT_EQ(g_provider_calls, 1);

  // An explicit refresh polls at once, from any thread.
  std::thread([] { RefreshSystemLanguage(); }).join();
  EXPECT_EQ(CurrentLanguage(), L"pl");
  EXPECT_EQ(calls, 3);
  // A refresh that finds the same language is quiet.
  RefreshSystemLanguage();
  EXPECT_EQ(calls, 3);
  RemoveLanguageListener(id);
}

TEST_F(Language, ProviderChangeUnderAFixedSettingIsQuiet) {
  SetLanguage(L"sv");
  int calls = 0;
  const auto id = AddLanguageListener([&] { ++calls; });
  g_system_language = L"ko";
  SetSystemLanguageProvider(FakeSystemLanguage);
  RefreshSystemLanguage();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(CurrentLanguage(), L"sv");
  SetLanguage(L"auto");
  EXPECT_EQ(CurrentLanguage(), L"ko");
  // Neither the installation nor the refresh notified under "sv"; the single call is the step from
  // "sv" to "ko".
  EXPECT_EQ(calls, 1);
  // A fixed "en" is not the system's language either.
  SetLanguage(L"en");
  EXPECT_EQ(CurrentLanguage(), L"en");
  // Choosing "auto" asks the system at once.
  g_system_language = L"it";
  SetLanguage(L"auto");
  // No refresh ran since the string became "it", so an answer kept from the previous "auto" would
  // show as "ko".
  EXPECT_EQ(CurrentLanguage(), L"it");
  RemoveLanguageListener(id);
}

}  // namespace
}  // namespace vx::ui
