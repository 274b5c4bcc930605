// The vi-keys binder page as built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/content/campaign.h"
#include "game/shell/vi_keys_page.h"

namespace Vesk {
namespace {

// Text after the last line feed is kept even when empty: "a\n" gives "a" and "", and an empty text
// gives one empty line. A stray line feed at the end of a table therefore shows up as an extra
// line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST(ViKeysPage, Layout) {
  const tb::BinderPage page = BuildViKeysAppendix();
  EXPECT_EQ(page.id, "vi-keys");
  EXPECT_EQ(page.title, "4.3 Vi keys");
  EXPECT_EQ(page.section, "Appendix");
  // A fatal check, because the lines below index the body up to 7. Entries 0, 3 and 6 are
  // headings, and 2 and 5 are tables held as one string with line feeds.
  ASSERT_EQ(page.body.size(), 8u);
  EXPECT_EQ(page.body[0], "4.3.1 Modes");
  EXPECT_EQ(page.body[3], "4.3.2 Commands");
  EXPECT_EQ(page.body[4], "Type : in Normal mode, then the command and Enter. Esc closes the line.");
  EXPECT_EQ(page.body[6], "4.3.3 Bench keys");
  EXPECT_EQ(page.body[7],
            "The F keys work in every mode. Esc in Normal mode pauses a run, or opens the menu; F10 opens the menu at "
            "any time. Ctrl+R resets the run, so redo is Ctrl+Y.");

  const std::vector<std::string> keys = SplitLines(page.body[2]);
  const std::vector<std::string> commands = SplitLines(page.body[5]);
  // Also fatal, so that front(), back() and commands[1] have lines to read.
  ASSERT_EQ(keys.size(), 11u);
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_NE(page.body[2].back(), '\n');
  EXPECT_NE(page.body[5].back(), '\n');
  EXPECT_EQ(keys.front(), "    i  a  o      Insert before the cursor, after it, or on a new line");
  EXPECT_EQ(keys.back(), "    /text  n     find text, find it again");
  EXPECT_EQ(commands.front(), "    :w           save the firmware");
  EXPECT_EQ(commands[1], "    :r  :run     run the selected test, as F5");
  EXPECT_EQ(commands.back(), "    :help        this page");
  for (const std::vector<std::string>* table : {&keys, &commands}) {
    for (const std::string& line : *table) {
      // Four blanks, a key field of 13 columns, then the description.
      EXPECT_EQ(line.substr(0, 4), "    ") << line;
      // The key field covers columns 4 to 16, so column 16 must be blank and the description
      // starts at 17. "i  a  o" takes 7 columns and is followed by 6 blanks.
      EXPECT_EQ(line[16], ' ') << line;
      EXPECT_NE(line[17], ' ') << line;
    }
  }
}

}  // namespace
}  // namespace Vesk
