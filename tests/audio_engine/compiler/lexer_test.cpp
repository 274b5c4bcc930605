/*
 * Runs tv_lex on short texts and compares the resulting tokens, positions and diagnostics. Lex
 * collects the context's tokens as strings made by Describe, whose prefixes keep an integer 65
 * apart from a character 65. The tokens of a context accumulate over calls, so the table tests
 * create a new one for each case. Tests that need lengths, kinds or the end token read the
 * context's token array directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_engine/compiler/tv_preprocess.h"
#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {
namespace {

// A token as a short text: identifiers and punctuators as written, "i" or
// "f" with the value for numbers, "s" with the decoded text for strings, "c"
// with the value for character literals. The end token is left out.
std::string Describe(const tv_token& t) {
  switch (t.kind) {
    case TV_TOK_INT:
      return "i" + std::to_string(t.int_value);
    case TV_TOK_FLOAT: {
      // Handled apart because the C library may print infinity as either "inf" or "infinity".
      if (std::isinf(t.float_value)) return "finf";
      char buf[32];
      // %g keeps six significant digits, which is why the largest float appears as f3.40282e+38 in
      // the table.
      std::snprintf(buf, sizeof buf, "f%g", static_cast<double>(t.float_value));
      return buf;
    }
    case TV_TOK_STRING:
      // Built from the stored length, since a decoded string may contain a NUL byte.
      return "s" + std::string(t.text, t.length);
    case TV_TOK_CHAR:
      return "c" + std::to_string(t.int_value);
    default:
      return t.text;
  }
}

std::vector<std::string> Lex(Context& ctx, const char* text) {
  tv_lex(ctx.get(), text, ctx->main_file);
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < ctx->token_count; ++i) {
    if (ctx->tokens[i].kind != TV_TOK_END) out.push_back(Describe(ctx->tokens[i]));
  }
  return out;
}

using Tokens = std::vector<std::string>;

// Punctuators take the longest match from the left, so "a-->b" splits into "--" and ">". Numbers
// follow the same idea: "1..2" is "1." and ".2". A leading 0 means octal, making 010 equal 8,
// while 08 stays one token of value 0. Integers too large for 32 bits stop at 4294967295, and an
// unknown escape such as \z yields the letter itself.
TEST(Lexer, TokenTable) {
  const struct {
    const char* text;
    Tokens tokens;
  } cases[] = {
      {"x<<=1", {"x", "<<=", "i1"}},
      {"a->b a-->b", {"a", "->", "b", "a", "--", ">", "b"}},
      {"1..2", {"f1", "f0.2"}},
      {"010 08 0x1F 0X1fu 7u 2f 1. .5 1e3 1e+2f 3L",
       {"i8", "i0", "i31", "i31", "i7", "f2", "f1", "f0.5", "f1000", "f100", "i3"}},
      {"0x 0xg", {"i0", "x", "i0", "xg"}},
      {"3uL 2fu", {"i3", "L", "f2"}},  // one size or sign letter belongs to a number
      {"99999999999 4294967295", {"i4294967295", "i4294967295"}},
      {"1e999 1e-999 0.000e400", {"finf", "f0", "f0"}},
      {"3.4028235e38 3.4028236e38", {"f3.40282e+38", "finf"}},  // the largest float, then past its rounding
      {"'A' '' '\\n' '\\''", {"c65", "c0", "c10", "c39"}},
      {"'\\t' '\\r' '\\0' '\\z'", {"c9", "c13", "c0", "c122"}},
      {"1x5", {"i1", "x5"}},  // only 0x opens a hexadecimal number
      {"\"a\\\"b\" \"\\q\\\\\"", {"sa\"b", "sq\\"}},
      {"<<>><=>=>>=!===&&&=&||||=++++=%=*=/=^=-=", {"<<", ">>", "<=", ">=", ">>=", "!=", "==", "&&", "&=", "&", "||",
                                                    "||", "=",  "++", "++", "=",   "%=", "*=", "/=", "^=", "-="}},
      {"(){}[];,.:?~#$", {"(", ")", "{", "}", "[", "]", ";", ",", ".", ":", "?", "~", "#", "$"}},
      {"_a1 b_2c\f\xC3", {"_a1", "b_2c", "\f", "\xC3"}},
      {"a // note\nb /* x\n y */ c\r\nd", {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    Context ctx;
    EXPECT_EQ(Lex(ctx, c.text), c.tokens) << c.text;
    // Odd input such as a bare 0x, an empty character literal or an out-of-range number is
    // accepted without a diagnostic.
    EXPECT_EQ(ctx->diag_count, 0) << c.text;
  }
}

TEST(Lexer, LiteralsKeepNulBytesAndLengths) {
  Context ctx;
  Lex(ctx, "\"x\\0y\" 'ab'");
  ASSERT_EQ(ctx->token_count, 3);
  EXPECT_EQ(ctx->tokens[0].kind, TV_TOK_STRING);
  EXPECT_EQ(ctx->tokens[0].length, 3u);
  // The explicit length is needed on both sides, as a plain C string would end after the x.
  EXPECT_EQ(std::string(ctx->tokens[0].text, 3), std::string("x\0y", 3));
  EXPECT_EQ(ctx->tokens[1].kind, TV_TOK_CHAR);
  // A character literal leaves the length at 0 even though its text is "ab"; its value comes from
  // the first character.
  EXPECT_EQ(ctx->tokens[1].length, 0u);
  EXPECT_STREQ(ctx->tokens[1].text, "ab");
  EXPECT_EQ(ctx->tokens[1].int_value, static_cast<std::uint32_t>('a'));
  // Equal texts share one interned copy.
  Lex(ctx, "ab");
  // Compares addresses, not contents. The first call left three tokens, including its end token,
  // so the second call's identifier is at index 3.
  EXPECT_EQ(ctx->tokens[3].text, ctx->tokens[1].text);
}

TEST(Lexer, PositionsCountBytesAndLines) {
  Context ctx;
  Lex(ctx, "a\n\tbb /* 1\n2 */ c\n");
  ASSERT_EQ(ctx->token_count, 4);
  const std::uint32_t want[][2] = {{1, 1}, {2, 2}, {3, 6}, {4, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ctx->tokens[i].line, want[i][0]) << i;
    EXPECT_EQ(ctx->tokens[i].column, want[i][1]) << i;
  }
  EXPECT_EQ(ctx->tokens[3].kind, TV_TOK_END);
  EXPECT_STREQ(ctx->tokens[3].text, "");
}

// An unterminated literal ends at the newline or end of text and still yields a token, after which
// lexing goes on; an open block comment swallows the rest. Messages give the position of the
// opening quote or comment, such as column 8 for the last case.
TEST(Lexer, Errors) {
  const struct {
    const char* text;
    Tokens tokens;
    std::vector<std::string> messages;
  } cases[] = {
      {"x \"abc\ndef", {"x", "sabc", "def"}, {"<input>:1:3: unterminated quoted literal"}},
      {"'a", {"c97"}, {"<input>:1:1: unterminated quoted literal"}},
      {"\"a\\", {"sa\\"}, {"<input>:1:1: unterminated quoted literal"}},
      {"a\n  /* open\nb", {"a"}, {"<input>:2:3: unterminated block comment"}},
      {"\"\" 'x' \"y", {"s", "c120", "sy"}, {"<input>:1:8: unterminated quoted literal"}},
  };
  for (const auto& c : cases) {
    Context ctx;
    EXPECT_EQ(Lex(ctx, c.text), c.tokens) << c.text;
    EXPECT_EQ(ctx.Messages(), c.messages) << c.text;
  }
}

TEST(Lexer, UnterminatedCommentStillEndsWithAnEndToken) {
  Context ctx;
  Lex(ctx, "a /* x\nyz");
  ASSERT_EQ(ctx->token_count, 2);
  EXPECT_EQ(ctx->tokens[1].kind, TV_TOK_END);
  EXPECT_EQ(ctx->tokens[1].line, 2u);
  // The end token sits just past the two bytes of "yz".
  EXPECT_EQ(ctx->tokens[1].column, 3u);
}

TEST(Lexer, TokenLimitDropsAndReportsEachToken) {
  std::string text;
  // With the end token this makes TV_MAX_TOKENS + 3 tokens, three more than fit.
  for (int i = 0; i < TV_MAX_TOKENS + 2; ++i) text += "x\n";
  Context ctx(nullptr, nullptr, 8);
  Lex(ctx, text.c_str());
  EXPECT_EQ(ctx->token_count, TV_MAX_TOKENS);
  // The last slot holds an identifier because the end token was dropped too, so a full array has
  // no terminator.
  EXPECT_EQ(ctx->tokens[TV_MAX_TOKENS - 1].kind, TV_TOK_IDENT);
  // The end token's line: each x takes one line, and the last newline opens another.
  const std::string last = std::to_string(TV_MAX_TOKENS + 3);
  EXPECT_EQ(ctx.Messages(),
            (std::vector<std::string>{"<input>:" + std::to_string(TV_MAX_TOKENS + 1) + ":1: too many tokens",
                                      "<input>:" + std::to_string(TV_MAX_TOKENS + 2) + ":1: too many tokens",
                                      "<input>:" + last + ":1: too many tokens"}));
}

}  // namespace
}  // namespace tvtest
