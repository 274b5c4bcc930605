// The text of the vi-keys binder page.
#include "game/shell/vi_keys_page.h"

#include <algorithm>
#include <string>

#include "card/content/campaign.h"

namespace Vesk {
namespace {

// Builds the binder's vi-keys page from two constant tables of key and meaning pairs. A template
// lays each table out as one aligned paragraph, and the page builder sets those paragraphs between
// headings and prose. The body list is in reading order, so a table has to stay right after the
// text that introduces it.
struct KeyRow {
  std::string_view keys;
  std::string_view meaning;
};

constexpr KeyRow kModeKeys[] = {
    {"i  a  o", "Insert before the cursor, after it, or on a new line"},
    {"Esc", "back to Normal"},
    {"v  V", "Visual: select characters, or whole lines"},
    {"h j k l", "left, down, up, right"},
    {"w  b  e", "next word, previous word, end of word"},
    {"0  $", "start and end of the line"},
    {"gg  G", "first and last line"},
    {"x  dd", "delete a character, delete a line"},
    {"yy  p", "copy a line, put it below"},
    {"u  Ctrl+Y", "undo, redo"},
    {"/text  n", "find text, find it again"},
};

constexpr KeyRow kCommands[] = {
    {":w", "save the firmware"},
    {":r  :run", "run the selected test, as F5"},
    {":verify", "verify the whole deck, as F8"},
    {":q", "leave the bench"},
    {":wq", "save and leave"},
    {":help", "this page"},
};

// One preformatted paragraph: each row indented by four blanks, the keys in
// a 13-column field; rows separated by line feeds, no final one.
template <std::size_t N>
std::string KeyTable(const KeyRow (&rows)[N]) {
  constexpr std::size_t kKeyColumn = 13;
  std::string text;
  for (const KeyRow& row : rows) {
    if (!text.empty()) text += '\n';
    text += "    ";
    text += row.keys;
    // The cap at 13 keeps the unsigned subtraction from wrapping. "h j k l" has 7 characters and
    // gets 6 blanks; keys of 13 or more get none and would touch their meaning.
    text.append(kKeyColumn - std::min(kKeyColumn, row.keys.size()), ' ');
    text += row.meaning;
  }
  return text;
}

}  // namespace

tb::BinderPage BuildViKeysAppendix() {
  tb::BinderPage page;
  page.id = kViKeysPageId;
  page.title = "4.3 Vi keys";
  page.section = "Appendix";
  // The 4.3 of the title is repeated by hand in these headings, so renumbering the page means
  // changing both.
  page.body = {
      "4.3.1 Modes",
      "With vi keys on, the firmware editor opens in Normal mode, where letters move the cursor and edit. The "
      "status line shows the mode.",
      KeyTable(kModeKeys),
      "4.3.2 Commands",
      "Type : in Normal mode, then the command and Enter. Esc closes the line.",
      KeyTable(kCommands),
      "4.3.3 Bench keys",
      "The F keys work in every mode. Esc in Normal mode pauses a run, or opens the menu; F10 opens the menu at any "
      "time. Ctrl+R resets the run, so redo is Ctrl+Y.",
  };
  return page;
}

}  // namespace Vesk
