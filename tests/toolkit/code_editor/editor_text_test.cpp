// The editor's pure text helpers: lines around an index and index shifts on removal.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/code_editor/editor_text.h"

namespace vx::ui {
namespace {

TEST(EditorText, LinesAroundAnIndex) {
  const std::wstring_view text = L"ab\ncd\n";
  struct Case {
    std::uint64_t index;
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t next;
  };
  const std::vector<Case> cases = {{0, 0, 2, 3}, {2, 0, 2, 3}, {3, 3, 5, 6}, {5, 3, 5, 6}, {6, 6, 6, 6}, {40, 6, 6, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(LineStartBefore(text, c.index), c.start) << c.index;
    EXPECT_EQ(LineEndAt(text, c.index), c.end) << c.index;
    EXPECT_EQ(NextLineStart(text, c.index), c.next) << c.index;
  }
}

TEST(EditorText, AdjustForRemoval) {
  struct Case {
    std::uint64_t index;
    std::uint64_t expected;
  };
  // Three units removed at 4.
  for (const Case& c : std::vector<Case>{{2, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 5}}) {
    EXPECT_EQ(AdjustForRemoval(c.index, 4, 3), c.expected) << c.index;
  }
}

}  // namespace
}  // namespace vx::ui
