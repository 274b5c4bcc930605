/*
 * Checks the text-level parts of the assembler: cutting source into lines and tokens, reading
 * number literals, and filling and cutting message texts. The line and literal tables run each
 * text twice, once as an ordinary string and once as an AtPageEnd copy, so reading one byte too
 * far faults instead of passing by luck. Token and its helpers turn the parser's tokens into
 * values that can be compared and printed on failure. Some tests go on through Assemble to show
 * how a literal's result or a cut text ends up in a diagnostic.
 */
#include "card/assembler/source_lines.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card/assembler/assembler.h"
#include "tests/card/assembler/card_fixture.h"

namespace tb {
namespace {

using testing::Card;

// A token with its own copy of the text, so expected and actual lists can be compared as plain
// values.
struct Token {
  std::string text;
  std::int32_t column;
};

std::vector<Token> Tokens(const std::vector<SourceToken>& tokens) {
  std::vector<Token> out;
  for (const SourceToken& t : tokens) out.push_back({std::string(t.text), t.column});
  return out;
}

// Vector comparison in EXPECT_EQ needs this operator. The column takes part, so the right text at
// the wrong place fails.
bool operator==(const Token& a, const Token& b) { return a.text == b.text && a.column == b.column; }

// GoogleTest finds this by its name and argument type and prints "start"@1 instead of raw bytes.
void PrintTo(const Token& t, std::ostream* os) { *os << "\"" << t.text << "\"@" << t.column; }

// A copy of a text that ends where readable memory ends, so that a read past
// its end faults instead of finding whatever byte happens to follow.
class AtPageEnd {
 public:
  // Lays out whole data pages followed by one guard page, with the text pushed up against the
  // guard.
  explicit AtPageEnd(std::string_view text) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // One page for the guard and always at least one for data. With pages of 4096 bytes, a text of
    // 10 bytes gets 2 pages and one of 4096 gets 3, so the text never reaches into the guard.
    size_ = (text.size() / page + 2) * page;
    void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not a null pointer.
    if (base == MAP_FAILED) throw std::runtime_error("no memory for the guarded copy");
    base_ = static_cast<char*>(base);
    char* guard = base_ + size_ - page;
    if (mprotect(guard, page, PROT_NONE) != 0) throw std::runtime_error("cannot guard the copy's end");
    std::memcpy(guard - text.size(), text.data(), text.size());
    // An empty text gives a view that starts on the guard itself, so reading even its first byte
    // faults.
    view_ = {guard - text.size(), text.size()};
  }
  // The object owns its mapping; a copy would unmap the same pages a second time.
  AtPageEnd(const AtPageEnd&) = delete;
  AtPageEnd& operator=(const AtPageEnd&) = delete;
  ~AtPageEnd() { munmap(base_, size_); }
  // Valid only while this object lives. No terminating zero follows the text, so it must not be
  // used as a C string.
  std::string_view view() const { return view_; }

 private:
  char* base_ = nullptr;
  std::size_t size_ = 0;
  std::string_view view_;
};

TEST(SourceLines, ReadsLabelsMnemonicAndOperandColumns) {
  struct Case {
    const char* text;
    std::vector<Token> labels;
    std::string mnemonic;
    std::int32_t mnemonic_column;
    std::vector<Token> operands;
  };
  // Columns count from 1 and an empty operand sits where its text would be: in "add a,,1" the
  // commas are at 6 and 7, so the empty operand is at 7 and the 1 at 8. Commas inside brackets or
  // quotes do not split. A def takes its name up to a blank or comma and keeps the rest as one
  // operand, so "def A 1 2" gives "1 2". A line without a mnemonic reports column 1.
  const Case cases[] = {
      {"start: loop: nop", {{"start", 1}, {"loop", 8}}, "nop", 14, {}},
      {"start : nop", {{"start", 1}}, "nop", 9, {}},
      {"start\t:\tnop", {{"start", 1}}, "nop", 9, {}},
      {"  .L_1:", {{".L_1", 3}}, "", 1, {}},
      // Only spaces and tabs may stand between a label and its colon.
      {"start\v: nop", {}, "start", 1, {{": nop", 7}}},
      {"tx ';' ; send a semicolon", {}, "tx", 1, {{"';'", 4}}},
      {"mov [a,b], 1", {}, "mov", 1, {{"[a,b]", 5}, {"1", 12}}},
      {"tx ','", {}, "tx", 1, {{"','", 4}}},
      {"add a,,1", {}, "add", 1, {{"a", 5}, {"", 7}, {"1", 8}}},
      {"halt ,", {}, "halt", 1, {{"", 6}, {"", 7}}},
      {"nop      ; idle", {}, "nop", 1, {}},
      {"\tjmp   done  ", {}, "jmp", 2, {{"done", 8}}},
      {"x: 42 [a]  ; note", {{"x", 1}}, "42 [a]", 4, {}},
      {"   ; only a comment", {}, "", 1, {}},
      {"", {}, "", 1, {}},
      {"def SYNC $C1", {}, "def", 1, {{"SYNC", 5}, {"$C1", 10}}},
      {"def SYNC, $C1", {}, "def", 1, {{"SYNC", 5}, {"$C1", 11}}},
      {"DEF SYNC,$C1 ; sync byte", {}, "DEF", 1, {{"SYNC", 5}, {"$C1", 10}}},
      {"def A 1 2", {}, "def", 1, {{"A", 5}, {"1 2", 7}}},
      {"Def   ", {}, "Def", 1, {}},
      {"def X", {}, "def", 1, {{"X", 5}}},
      {"def ,5", {}, "def", 1, {{"", 5}, {"5", 6}}},
      {"jeq ',', '[', l ; x", {}, "jeq", 1, {{"','", 5}, {"'['", 10}, {"l", 15}}},
      {"mov [ ']' ], ';'", {}, "mov", 1, {{"[ ']' ]", 5}, {"';'", 14}}},
  };
  for (const Case& c : cases) {
    // Also from a copy at the end of readable memory: nothing reads past the line.
    const AtPageEnd guarded(c.text);
    for (const std::string_view text : {std::string_view(c.text), guarded.view()}) {
      // The line number is only passed through; 7 is arbitrary and shows that it comes from the
      // caller.
      const SourceLine line = ReadSourceLine(text, 7);
      EXPECT_EQ(line.line, 7);
      EXPECT_EQ(Tokens(line.labels), c.labels) << c.text;
      EXPECT_EQ(line.mnemonic, c.mnemonic) << c.text;
      EXPECT_EQ(line.mnemonic_column, c.mnemonic_column) << c.text;
      EXPECT_EQ(Tokens(line.operands), c.operands) << c.text;
    }
  }
}

TEST(SourceLines, ColumnsOfALineBeyondThe32BitRangeSaturate) {
  constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
  // Adds an offset to a base column but stops at the largest 32-bit value. For kLast - 2 and 5 the
  // plain sum would be 3 past the limit, and the result must be kLast instead of wrapping to a
  // negative column.
  const struct {
    std::int32_t base;
    std::size_t offset;
    std::int32_t column;
  } cases[] = {{1, 0, 1}, {5, 3, 8}, {kLast - 1, 1, kLast}, {kLast, 1, kLast}, {kLast - 2, 5, kLast}};
  for (const auto& c : cases) EXPECT_EQ(Column(c.base, c.offset), c.column) << c.base << " + " << c.offset;
}

TEST(SourceLines, LowerCasingChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(ToLower("AZaz@[09_"), "azaz@[09_");  // '@' and '[' stand just outside A..Z
}

TEST(SourceLines, CommentStartSkipsCharacterLiterals) {
  // The result is an offset from 0, and a text without a comment gives its length, so the part
  // before the comment can be cut off the same way in both cases. Here the quotes are at 3 and 5,
  // and the semicolon at 4 is passed over in favour of the one at 7.
  EXPECT_EQ(FindCommentStart("tx ';' ; x"), 7u);
  EXPECT_EQ(FindCommentStart("tx '\\'' ; x"), 8u);  // escaped apostrophe inside
  EXPECT_EQ(FindCommentStart("tx 'a ; b ; c"), 13u);  // an open literal hides them all
  EXPECT_EQ(FindCommentStart("tx '\\"), 5u);          // escape at the very end
  EXPECT_EQ(FindCommentStart("nop"), 3u);
  // A semicolon inside a later literal is passed over too.
  EXPECT_EQ(FindCommentStart("tx 'a', ';' ; c"), 12u);
  EXPECT_EQ(FindCommentStart("tx '\\\\', ';', 'x'"), 17u);
}

TEST(SourceLines, LinesAreCutAtLineFeedsDroppingOneCarriageReturn) {
  const std::vector<std::string_view> expected = {"a", "b\r", "", "c", ""};
  // Only the carriage return right before a line feed goes, so "b" keeps one of its two. A line
  // feed at the very end opens one more, empty line, and an empty text is one empty line rather
  // than none.
  EXPECT_EQ(SplitSourceLines("a\r\nb\r\r\n\nc\n"), expected);
  EXPECT_EQ(SplitSourceLines(""), std::vector<std::string_view>{""});
}

TEST(SourceLines, CountsInstructionLinesOnly) {
  EXPECT_EQ(CountInstructionLines(""), 0);
  // Definitions, lone labels, comments and blank lines take no ROM and so do not count.
  EXPECT_EQ(CountInstructionLines("def X 1\nDEF Y 2\nDef\nstart:\n; note\n\n  \r\n"), 0);
  // Unknown and faulty instruction lines count; so does a line that is only 42.
  EXPECT_EQ(CountInstructionLines("loop: nop\r\n42\nfoo a, b\nmov\ntx 'x' ; c\n"), 5);
  // So do words that only begin like def or differ from it in one letter.
  EXPECT_EQ(CountInstructionLines("define X 1\ndxf Y 2\ndeg Z 3\n"), 3);
}

TEST(NumberLiterals, Values) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Underscores are skipped as separators even after a prefix, so "0b_" reads as 0. One million is
  // the largest size accepted, with either sign. A character literal gives its byte as an unsigned
  // value, so E9 is 233 and not -23.
  const Case cases[] = {
      {"255", 255},          {"$FF", 255},          {"0xff", 255},       {"0XFF", 255},
      {"%11111111", 255},    {"0b1111_1111", 255},  {"0B101", 5},        {"$c1", 193},
      {"'A'", 65},           {"';'", 59},           {"'''", 39},         {"'\\''", 39},
      {"'\\n'", 10},         {"'\\r'", 13},         {"'\\t'", 9},        {"'\\0'", 0},
      {"'\\\\'", 92},        {"'\xE9'", 233},       {"-1", -1},          {"-$8000", -32768},
      {"+7", 7},             {"0", 0},              {"-0", 0},           {"007", 7},
      {"1_000", 1000},       {"1_", 1},             {"0b_", 0},          {"$_", 0},
      {"1000000", 1000000},  {"$F4240", 1000000},   {"-1000000", -1000000},
  };
  for (const Case& c : cases) {
    const AtPageEnd guarded(c.text);  // nothing reads past the literal
    for (const std::string_view text : {std::string_view(c.text), guarded.view()}) {
      // No case expects 12345, so a parser that reports success without storing a value is caught.
      std::int32_t value = 12345;
      EXPECT_EQ(ParseNumberLiteral(text, value), NumberParse::Number) << c.text;
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// The two refusals differ because a name may still turn out to be a constant, while a malformed
// literal starts like a number and can only be an error. A sign does not decide it: "-SYNC" counts
// as a name, but "-" alone is malformed.
TEST(NumberLiterals, NamesAreNotNumbersAndBadLiteralsAreMalformed) {
  const char* const names[] = {"", "_1", "SYNC", "-SYNC", "+x", ".5", "x1"};
  for (const char* text : names) {
    std::int32_t value = 12345;
    EXPECT_EQ(ParseNumberLiteral(text, value), NumberParse::NotNumber) << text;
    // A refused text must leave the caller's value untouched.
    EXPECT_EQ(value, 12345) << text;
  }
  const char* const malformed[] = {
      "$",   "%",    "0x",  "0b",   "-$",   "-",    "+",      "12a",    "1e5",     "0b12",
      "0xG", "%102", "1 2", "1000001", "$F4241", "'ab'", "'\\q'", "'",  "''",  "'A",
      "'\\'", "'A''", "1x5", "1b1",
  };
  for (const char* text : malformed) {
    std::int32_t value = 12345;
    EXPECT_EQ(ParseNumberLiteral(text, value), NumberParse::Malformed) << text;
    EXPECT_EQ(value, 12345) << text;
  }
}

TEST(NumberLiterals, BadLiteralsInSourceGiveTheirMessages) {
  struct Case {
    const char* literal;
    const char* text;
  };
  // The parser's three results lead to three messages: malformed text is not a valid number, a
  // name that is not defined is unknown, and a value that was read but lies outside -32768 to
  // 65535 does not fit. So 1000000 is read and then too large for 16 bits, while 1000001 is not
  // read at all.
  const Case cases[] = {
      {"$", "\"$\" is not a valid number."},
      {"0x", "\"0x\" is not a valid number."},
      {"-$", "\"-$\" is not a valid number."},
      {"12a", "\"12a\" is not a valid number."},
      {"0b12", "\"0b12\" is not a valid number."},
      {"'\\q'", "\"'\\q'\" is not a valid number."},
      {"1000001", "\"1000001\" is not a valid number."},
      {"1000000", "The number 1000000 does not fit in 16 bits."},
      {"65536", "The number 65536 does not fit in 16 bits."},
      {"-32769", "The number -32769 does not fit in 16 bits."},
      {"_1", "Unknown name \"_1\"."},
      {"-SYNC", "Unknown name \"-SYNC\"."},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("tx ") + c.literal;
    const Program program = Assemble(source, Card{}.ToMachine());
    ASSERT_EQ(program.diagnostics.size(), 1u) << source;
    EXPECT_EQ(program.diagnostics[0].text, c.text) << source;
    // "tx " takes three columns, so the literal starts at 4, and the mark covers all of it, sign
    // and prefix included.
    EXPECT_EQ(program.diagnostics[0].column, 4) << source;
    EXPECT_EQ(program.diagnostics[0].width, static_cast<int>(std::string(c.literal).size()));
  }
  // The ends of the 16-bit range are accepted, signed and unsigned.
  EXPECT_TRUE(Assemble("tx 65535\ntx -32768", Card{}.ToMachine()).Ok());
}

// True when the bytes form whole UTF-8 characters.
bool IsWholeUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the character. A continuation byte, 0x80 to 0xBF, cannot
    // lead and gives 0, which fails on the next line.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // The second test catches a character cut off by the end of the text and keeps the loop below
    // inside it.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      // Continuation bytes have the form 10xxxxxx, so their top two bits must read 0x80.
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(MessageFormat, FillsNameThenNumbers) {
  EXPECT_EQ(FormatMessage("Label \"%s\" is already defined on line %d.", "Loop", 12, 0),
            "Label \"Loop\" is already defined on line 12.");
  EXPECT_EQ(FormatMessage("%s takes %d or %d operands.", "rx", 1, 2), "rx takes 1 or 2 operands.");
  EXPECT_EQ(FormatMessage("%d, %d, %d, %d", "", 7, 8), "7, 8, 0, 0");  // past the second number: 0
  EXPECT_EQ(FormatMessage("RAM address %d is outside this card's RAM (0 to %d).", "", -1, 15),
            "RAM address -1 is outside this card's RAM (0 to 15).");
  // A percent sign that opens no placeholder stands for itself.
  EXPECT_EQ(FormatMessage("100%% of %s, 5% and %x%", "it", 0, 0), "100% of it, 5% and %x%");
}

TEST(MessageFormat, TextAfterALongQuoteIsCutWithIt) {
  const std::string name(250, 'n');
  const std::string full = "Label \"" + name + "\" is already defined on line 12.";
  // A message holds at most 255 bytes. The opening up to the quote takes 7, so 248 letters of the
  // name remain and nothing after it is written.
  EXPECT_EQ(FormatMessage("Label \"%s\" is already defined on line %d.", name, 12, 0), full.substr(0, 255));
  // A number that straddles the cut keeps only its digits before it.
  const std::string before(252, 'b');
  // 252 letters leave room for three bytes, so 123456 shrinks to 123.
  EXPECT_EQ(FormatMessage("%s%d", before, 123456, 0), before + "123");
}

TEST(MessageFormat, LongQuotesAreCutToTheLimitAtACharacterBoundary) {
  const std::string prefix = "Unknown instruction \"";
  // ASCII: the cut lands exactly on the limit.
  const std::string ascii = FormatMessage("Unknown instruction \"%s\".", std::string(400, 'x'), 0, 0);
  // The prefix is 21 bytes long, which leaves 234 of the 400 letters.
  EXPECT_EQ(ascii, prefix + std::string(255 - prefix.size(), 'x'));
  // Two-, three- and four-byte characters, shifted so that the limit falls on
  // every byte position inside a character.
  const char* const characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (const char* character : characters) {
    // Each shift moves the characters one byte along. Four shifts put the limit at every position
    // inside even a four-byte character.
    for (std::size_t shift = 0; shift < 4; ++shift) {
      std::string name(shift, 'x');
      for (int i = 0; i < 120; ++i) name += character;
      const std::string full = prefix + name + "\".";
      const std::string message = FormatMessage("Unknown instruction \"%s\".", name, 0, 0);
      EXPECT_LE(message.size(), 255u);
      // Cutting back to a boundary may lose at most one byte less than the character's length; a
      // shorter message would mean that whole characters were dropped needlessly.
      EXPECT_GT(message.size(), 255u - std::string(character).size());
      EXPECT_TRUE(IsWholeUtf8(message)) << character << " shift " << shift;
      // The cut message must still be an exact beginning of the full text, with nothing replaced
      // or added at the end.
      EXPECT_EQ(full.compare(0, message.size(), message), 0);
    }
  }
}

TEST(MessageFormat, AssemblerMessagesQuotingLongTextStayWholeCharacters) {
  // A line that does not start with a name is kept whole as the mnemonic.
  std::string line = "1";
  for (int i = 0; i < 200; ++i) line += "\xC3\xA9";
  const Program program = Assemble(line, Card{}.ToMachine());
  ASSERT_EQ(program.diagnostics.size(), 1u);
  const std::string& text = program.diagnostics[0].text;
  EXPECT_EQ(text.size(), 254u);  // byte 255 would split an e-acute
  EXPECT_TRUE(IsWholeUtf8(text));
  // Widths count bytes, 1 + 200 * 2 = 401, and come from the source text, so cutting the message
  // does not shorten the mark.
  EXPECT_EQ(program.diagnostics[0].width, 401);  // the mark still covers the whole text
}

}  // namespace
}  // namespace tb
