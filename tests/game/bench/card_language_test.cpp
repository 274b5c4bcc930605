// The card language in the firmware editor: runs of the tokenizer per line,
// and the completion list.
#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf.h"
#include "card/content/content_files.h"
#include "game/bench/card_language.h"

namespace Vesk {
namespace {

struct Span {
  std::uint64_t start;
  std::uint64_t length;
  int kind;
  bool operator==(const Span&) const = default;
};

void PrintTo(const Span& run, std::ostream* out) { *out << "(" << run.start << "," << run.length << "," << run.kind << ")"; }

struct LineCase {
  const wchar_t* line;
  std::vector<Span> runs;
};

const LineCase kLines[] = {
    {L"", {}},
    {L"  \t ", {}},
    {L"; only a comment", {{0, 16, 7}}},
    // A label definition, then a jump to it.
    {L"loop: jmp loop", {{0, 5, 10}, {6, 3, 1}, {10, 4, 11}}},
    // A literal into RAM addressed by b, then a comment.
    {L"mov [b], 'x' ; keep", {{0, 3, 1}, {4, 1, 9}, {5, 1, 2}, {6, 1, 9}, {7, 1, 8}, {9, 3, 6}, {13, 6, 7}}},
    {L"def size $1F", {{0, 3, 10}, {4, 4, 11}, {9, 3, 4}}},
    {L"- 5", {{0, 1, 0}, {2, 1, 4}}},
    {L"add a, -5", {{0, 3, 1}, {4, 1, 2}, {5, 1, 8}, {7, 2, 4}}},
    // A label with blanks before its colon, then the mnemonic.
    {L"top  : nop", {{0, 6, 10}, {7, 3, 1}}},
    // After the mnemonic a colon is a separator.
    {L"jmp a:", {{0, 3, 1}, {4, 1, 2}, {5, 1, 8}}},
    {L"jmp far :", {{0, 3, 1}, {4, 3, 11}, {8, 1, 8}}},
    // A first word that is no mnemonic leaves the mnemonic position open.
    {L"foo mov b, 1", {{0, 3, 11}, {4, 3, 1}, {8, 1, 2}, {9, 1, 8}, {11, 1, 4}}},
    {L"crc crc", {{0, 3, 1}, {4, 3, 2}}},
    {L"b mov", {{0, 1, 2}, {2, 3, 1}}},
    {L"MOV A, Clk", {{0, 3, 1}, {4, 1, 2}, {5, 1, 8}, {7, 3, 2}}},
    {L"DEF x 1", {{0, 3, 10}, {4, 1, 11}, {6, 1, 4}}},
    {L"def tx 1", {{0, 3, 10}, {4, 2, 11}, {7, 1, 4}}},  // the directive takes the mnemonic's place
    {L"Def x", {{0, 3, 11}, {4, 1, 11}}},
    // A non-ASCII letter makes a word that names nothing.
    {L"mov\u00e9 a", {{0, 4, 11}, {5, 1, 2}}},
    {L"tx \u00e9", {{0, 2, 1}, {3, 1, 11}}},
    {L"tx \u0161", {{0, 2, 1}, {3, 1, 11}}},  // no register, though its low byte is "a"
    // Unclosed literals run to the end of the line and no further.
    {L"tx 'a", {{0, 2, 1}, {3, 2, 6}}},
    {L"tx '\\'", {{0, 2, 1}, {3, 3, 6}}},
    {L"tx 'a\\", {{0, 2, 1}, {3, 3, 6}}},
    {L"tx '\\n' ;", {{0, 2, 1}, {3, 4, 6}, {8, 1, 7}}},
    {L"tx '\\'' ;", {{0, 2, 1}, {3, 4, 6}, {8, 1, 7}}},
    // Numbers take letters, digits and "_"; a point ends them.
    {L"mov a, 0x1F", {{0, 3, 1}, {4, 1, 2}, {5, 1, 8}, {7, 4, 4}}},
    {L"mov a, %1010_0101", {{0, 3, 1}, {4, 1, 2}, {5, 1, 8}, {7, 10, 4}}},
    {L"1.5", {{0, 1, 4}, {1, 2, 11}}},
    {L"_x.y: ret", {{0, 5, 10}, {6, 3, 1}}},
    {L"tx #", {{0, 2, 1}, {3, 1, 0}}},
};

TEST(TokenizeCardLine, Runs) {
  for (const LineCase& c : kLines) {
    std::vector<vx::ui::TokenRun> runs;
    EXPECT_EQ(TokenizeCardLine(c.line, 77u, runs), 77u);
    std::vector<Span> got;
    for (const vx::ui::TokenRun& run : runs) got.push_back({run.start, run.length, run.kind});
    EXPECT_EQ(got, c.runs) << "line \"" << std::string(c.line, c.line + std::wcslen(c.line)) << "\"";
  }
}

TEST(TokenizeCardLine, ReadsNothingPastItsLine) {
  // The line handed over ends before the colon of the text around it.
  const std::wstring_view text = L"loop:";
  std::vector<vx::ui::TokenRun> runs;
  TokenizeCardLine(text.substr(0, 4), 0, runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].kind, 11);  // a word that names nothing, not a label
}

TEST(TokenizeCardLine, AppendsToTheRunsGiven) {
  std::vector<vx::ui::TokenRun> runs(1);
  TokenizeCardLine(L"nop", 0, runs);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].kind, 1);
}

TEST(TokenizeCardLine, EveryReferenceFirmwareRunStaysInItsLine) {
  std::size_t lines = 0;
  for (const auto& [path, text] : tb::EmbeddedContentFiles()) {
    if (!path.ends_with(".lc1")) continue;
    const std::wstring wide = vx::Utf8ToUtf16(text);
    std::size_t start = 0;
    while (start <= wide.size()) {
      std::size_t end = wide.find(L'\n', start);
      if (end == std::wstring::npos) end = wide.size();
      const std::wstring_view line = std::wstring_view(wide).substr(start, end - start);
      std::vector<vx::ui::TokenRun> runs;
      TokenizeCardLine(line, 0, runs);
      std::uint64_t previous_end = 0;
      for (const vx::ui::TokenRun& run : runs) {
        EXPECT_GT(run.length, 0u) << path;
        EXPECT_GE(run.start, previous_end) << path;  // in order, never overlapping
        EXPECT_LE(run.start + run.length, line.size()) << path;
        previous_end = run.start + run.length;
      }
      ++lines;
      start = end + 1;
    }
  }
  EXPECT_GT(lines, 0u);
}

struct Item {
  std::wstring label;
  std::wstring detail;
  int kind;
  bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* out) {
  *out << "(" << std::string(item.label.begin(), item.label.end()) << ", "
       << std::string(item.detail.begin(), item.detail.end()) << ", " << item.kind << ")";
}

std::vector<Item> Complete(std::wstring_view prefix, std::wstring_view text) {
  std::vector<Item> items;
  for (const vx::ui::CompletionItem& item : CompleteCardWord(prefix, text)) {
    items.push_back({item.label, item.detail, item.kind});
  }
  return items;
}

TEST(CompleteCardWord, MnemonicsRegistersThenLabels) {
  const std::wstring text =
      L"; c\n"
      L"  count: add a, 1\n"
      L"cnt : nop\n"
      L"\tcount:\n"
      L"mov a, b ; call: here\n"
      L"c:\n"
      L"copy:";
  EXPECT_EQ(Complete(L"c", L""), (std::vector<Item>{{L"call", L"call label", 1},
                                                   {L"crc", L"crc v", 1},
                                                   {L"crc", L"register", 2},
                                                   {L"clk", L"register", 2}}));
  EXPECT_EQ(Complete(L"C", text), (std::vector<Item>{{L"call", L"call label", 1},
                                                    {L"crc", L"crc v", 1},
                                                    {L"crc", L"register", 2},
                                                    {L"clk", L"register", 2},
                                                    {L"count", L"label", 11},
                                                    {L"count", L"label", 11},
                                                    {L"copy", L"label", 11}}));
  EXPECT_EQ(Complete(L"mo", L""), (std::vector<Item>{{L"mov", L"mov dst, src", 1}}));
  EXPECT_EQ(Complete(L"rx", L""), (std::vector<Item>{{L"rxn", L"register", 2}}));  // the last register
  EXPECT_TRUE(Complete(L"mov", L"").empty());
  EXPECT_TRUE(Complete(L"", text).empty());
  EXPECT_EQ(Complete(L"cou", text), (std::vector<Item>{{L"count", L"label", 11}, {L"count", L"label", 11}}));
  EXPECT_TRUE(Complete(L"cn", text).empty());  // a blank before its colon
  EXPECT_EQ(Complete(L"2", L"2nd:"), (std::vector<Item>{{L"2nd", L"label", 11}}));  // a digit may start one
}

}  // namespace
}  // namespace Vesk
