// The word wrap that the ticket texts are checked with.
#include "tests/content/text_wrap.h"

#include <gtest/gtest.h>

namespace tb::content_check {
namespace {

using Rows = std::vector<std::string>;

TEST(ContentTextWrap, FirstFitBreaksAtBlanksAndCutsLongWords) {
  EXPECT_EQ(WrapParagraph("", 10), Rows({""}));
  EXPECT_EQ(WrapParagraph("abcdefghijkl", 5), Rows({"abcde", "fghij", "kl"}));
  EXPECT_EQ(WrapParagraph("abcdefghijkl xy", 5), Rows({"abcde", "fghij", "kl xy"}));
  EXPECT_EQ(WrapParagraph("    indented words here", 12), Rows({"    indented", "words here"}));
  EXPECT_EQ(WrapParagraph("two  blanks stay", 20), Rows({"two  blanks stay"}));
  EXPECT_EQ(WrapParagraph("one\n\ntwo", 10), Rows({"one", "", "two"}));
}

TEST(ContentTextWrap, BalancedWrapEvensRowsAndAvoidsALoneLastWord) {
  const std::string message = "Test 1 of 6: PASS. Last output at tick 35.";
  EXPECT_EQ(WrapParagraph(message, 40), Rows({"Test 1 of 6: PASS. Last output at tick", "35."}));
  EXPECT_EQ(WrapBalanced(message, 40), Rows({"Test 1 of 6: PASS. Last output at", "tick 35."}));
  EXPECT_TRUE(CheckWrapLayout(message, 40, nullptr));
  // The same number of rows as the first-fit wrap, never more.
  for (int width = 12; width <= 100; ++width) {
    EXPECT_EQ(WrapBalanced(message, width).size(), WrapParagraph(message, width).size()) << width;
  }
  // The last word moves up only as far as it needs company.
  EXPECT_EQ(WrapParagraph("aa bb cc", 5), Rows({"aa bb", "cc"}));
  EXPECT_EQ(WrapBalanced("aa bb cc", 5), Rows({"aa", "bb cc"}));
  EXPECT_TRUE(CheckWrapLayout("aa bb cc", 5, nullptr));
}

}  // namespace
}  // namespace tb::content_check
