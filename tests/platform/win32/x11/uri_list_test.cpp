// File lists as text/uri-list, both ways: what another client's list gives
// and what the program's paths become.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/x11/x11_selection.h"

namespace win32::x11 {
namespace {

TEST(UriList, AnotherClientsListGivesItsLocalPaths) {
  struct Case {
    const char* name;
    std::string list;
    // Expected paths in list order; an empty vector also means that the parse must return false.
    std::vector<std::wstring> paths;
  } cases[] = {
      {"CRLF and escapes", "file:///tmp/a%20b\r\nfile:///tmp/%C3%A9\r\n", {L"/tmp/a b", L"/tmp/\u00e9"}},
      {"LF, no end", "file:///one\nfile:///two", {L"/one", L"/two"}},
      {"localhost", "file://localhost/srv/x", {L"/srv/x"}},
      {"comments, blanks, other schemes and hosts skipped",
       "# note\n\nhttp://example.org/a\nfile://elsewhere/etc/passwd\nfile:///kept\n", {L"/kept"}},
      {"a NUL or broken escape drops its line", "file:///a%00b\nfile:///c%2\nfile:///d%zz\nfile:///e\n", {L"/e"}},
      {"no slash after the host", "file://nowhere\n", {}},
      {"invalid UTF-8 becomes U+FFFD", "file:///x%FFy\n", {L"/x\ufffdy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::wstring> paths;
    EXPECT_EQ(ParseUriList(c.list, &paths), !c.paths.empty());
    EXPECT_EQ(paths, c.paths);
  }
}

TEST(UriList, ListsAreBoundedInPaths) {
  std::string list;
  // The ten entries are identical and are not merged: with a bound of 4 the parse still succeeds
  // and gives four paths.
  for (int i = 0; i < 10; ++i) list += "file:///p\n";
  std::vector<std::wstring> paths;
  EXPECT_TRUE(ParseUriList(list, &paths, 4));
  EXPECT_EQ(paths.size(), 4u);
}

TEST(UriList, PathsBecomePercentEncodedFileUris) {
  EXPECT_EQ(UriListOf({L"/tmp/a b,c", L"/t\u00e9/x-_.~"}), "file:///tmp/a%20b%2Cc\r\nfile:///t%C3%A9/x-_.~\r\n");
  EXPECT_EQ(UriListOf({}), "");
  // What goes out comes back.
  std::vector<std::wstring> back;
  // Left unescaped, the % would read as the start of an escape, and # and ? as the start of a
  // fragment and a query.
  ParseUriList(UriListOf({L"/odd %name#1?"}), &back);
  EXPECT_EQ(back, (std::vector<std::wstring>{L"/odd %name#1?"}));
}

}  // namespace
}  // namespace win32::x11
