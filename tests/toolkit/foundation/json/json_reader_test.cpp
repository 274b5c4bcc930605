// ParseJson: the failure table with byte offsets, exact integer kinds,
// strings and escapes, nesting, duplicate keys and cancellation.
#include "toolkit/foundation/json/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/foundation/json/json_node.h"

namespace {

using vx::JsonNode;

// A std::function without a target, meaning no cancellation. The parser has to test for this
// before polling, since calling an empty std::function throws.
const std::function<bool()> kReadNoCancel;

// Nested(2, "1") gives [[1]]. The brackets take one byte each, so the value inside starts at byte
// `depth`.
std::string Nested(int depth, const std::string& inner) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// `depth` objects, each the value of the key "a" of the one around it.
std::string NestedObjects(int depth, const std::string& inner) {
  // Each level adds five bytes, so the text inside 101 objects starts at byte 505, the offset the
  // failure table expects.
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  return text + inner + std::string(static_cast<std::size_t>(depth), '}');
}

// The error is compared as a whole, so both the wording and the byte offset are fixed by each row.
struct FailureCase {
  std::string text;
  std::string error;
};

TEST(ParseJson, FailureMessagesAndOffsets) {
  // Offsets follow the kind of failure. They count from behind a byte order mark, so that row
  // fails at byte 1 and not 4. A misspelt literal reports its first byte, a malformed number the
  // byte where it stopped fitting, and an out-of-range number its end. An unterminated string
  // reports the start of its last plain run: byte 1 for "abc", but byte 5 once an escape has ended
  // at byte 5. The depth rows show that a scalar counts as a level too: 101 empty arrays are
  // accepted elsewhere, yet a 1 inside them is refused.
  const FailureCase cases[] = {
      {"", "unexpected end of input at byte 0"},
      {"   ", "unexpected end of input at byte 3"},
      {"\xEF\xBB\xBF[", "unexpected end of input at byte 1"},
      {"1 2", "trailing content at byte 2"},
      {"[1,]", "invalid number at byte 3"},
      {"{\"a\":1,}", "expected a quoted key at byte 7"},
      {"{1:2}", "expected a quoted key at byte 1"},
      {"{\"a\"", "expected : after key at byte 4"},
      {"{\"a\" 1}", "expected : after key at byte 5"},
      {"tru", "expected true at byte 0"},
      {"[fals]", "expected false at byte 1"},
      {"nul", "expected null at byte 0"},
      {"True", "invalid number at byte 0"},
      {"truex", "trailing content at byte 4"},
      {"01", "invalid number at byte 1"},
      {"-", "invalid number at byte 1"},
      {"-x", "invalid number at byte 1"},
      {"1.", "invalid number at byte 2"},
      {"1.e5", "invalid number at byte 2"},
      {"1e+", "invalid number at byte 3"},
      {"+1", "invalid number at byte 0"},
      {"\v1", "invalid number at byte 0"},  // a vertical tab is no JSON whitespace
      {"1e400", "number out of range at byte 5"},
      {"[1", "unterminated array at byte 2"},
      {"[1 2]", "expected , or ] in array at byte 3"},
      {"{\"a\":1", "unterminated object at byte 6"},
      {"{\"a\":1 ]", "expected , or } in object at byte 7"},
      {"\"abc", "unterminated string at byte 1"},
      {"\"ab\\n", "unterminated string at byte 5"},
      {"\"ab\\", "unterminated escape at byte 4"},
      {"\"\\x\"", "unknown escape at byte 3"},
      {"\"\\u12G4\"", "bad \\u escape at byte 3"},
      {"\"\\u12", "bad \\u escape at byte 3"},
      {"\"\\uD83D\\u00\"", "bad \\u escape at byte 9"},
      {Nested(102, ""), "nesting too deep at byte 101"},
      {Nested(101, "1"), "nesting too deep at byte 101"},
      {NestedObjects(101, "1"), "nesting too deep at byte 505"},
  };
  for (const auto& c : cases) {
    JsonNode out;
    // Seeded so that a failure which forgets to set the message is noticed.
    std::string error = "untouched";
    EXPECT_FALSE(vx::ParseJson(c.text, &out, &error, kReadNoCancel)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // A text that stops three digits into an escape, whatever follows it in memory.
  const std::string_view whole = "\"\\u0041\"";
  // Six bytes end the view after the digits 004, while the literal goes on with the 1 and the
  // closing quote. A reader that ignored the view's length would find a complete escape and
  // succeed.
  JsonNode out;
  std::string error;
  EXPECT_FALSE(vx::ParseJson(whole.substr(0, 6), &out, &error, kReadNoCancel));
  EXPECT_EQ(error, "bad \\u escape at byte 3");
  // Texts that stop where a key should begin, while a quote follows in memory.
  const std::string_view object = "{\"a\":1,\"b\":2}";
  EXPECT_FALSE(vx::ParseJson(object.substr(0, 1), &out, &error, kReadNoCancel));
  EXPECT_EQ(error, "expected a quoted key at byte 1");
  EXPECT_FALSE(vx::ParseJson(object.substr(0, 7), &out, &error, kReadNoCancel));
  EXPECT_EQ(error, "expected a quoted key at byte 7");
  // A number that ends the text, while an exponent follows in memory.
  const std::string_view exponent = "12e5";
  // Reading past the end would see 12e5 and give the double 1200000 instead of the integer 12.
  ASSERT_TRUE(vx::ParseJson(exponent.substr(0, 2), &out, &error, kReadNoCancel));
  EXPECT_EQ(out, JsonNode(12));
}

TEST(ParseJson, NullOutputAndNullErrorText) {
  std::string error = "untouched";
  // A null destination fails before any message is written, so callers can't rely on the error
  // text in that case.
  EXPECT_FALSE(vx::ParseJson("1", nullptr, &error, kReadNoCancel));
  EXPECT_EQ(error, "untouched");
  JsonNode out;
  // The error pointer may be null even when parsing fails.
  EXPECT_FALSE(vx::ParseJson("[", &out, nullptr, kReadNoCancel));
  EXPECT_TRUE(vx::ParseJson("1", &out, &error, kReadNoCancel));
  EXPECT_EQ(error, "untouched");  // success leaves the text alone
}

TEST(ParseJson, ExactNumberKindsAndLiterals) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // A whole number takes the first kind that holds it: signed, then unsigned, then double. So
  // 9223372036854775808, one past the signed maximum, is unsigned, and 18446744073709551616 is a
  // double. A fraction or exponent forces a double even for a whole value, as 1e2 shows, and "-0"
  // is the plain integer 0.
  const std::pair<std::string, JsonNode> cases[] = {
      {"9223372036854775807", JsonNode(std::numeric_limits<std::int64_t>::max())},
      {"9223372036854775808", JsonNode(std::uint64_t{9223372036854775808u})},
      {"18446744073709551615", JsonNode(std::numeric_limits<std::uint64_t>::max())},
      {"18446744073709551616", JsonNode(18446744073709551616.0)},
      {"-9223372036854775808", JsonNode(kMin)},
      {"-9223372036854775809", JsonNode(-9223372036854775809.0)},
      {"-0", JsonNode(0)},
      {"0", JsonNode(0)},
      {"1e2", JsonNode(100.0)},
      {"-12.5E-1", JsonNode(-1.25)},
      {" 0.1 ", JsonNode(0.1)},
      {"\r\n\t 7\r\n", JsonNode(7)},
      {"false", JsonNode(false)},
      {"[null]", JsonNode(JsonNode::Array{JsonNode()})},
  };
  for (const auto& [text, expected] : cases) {
    JsonNode out;
    std::string error;
    ASSERT_TRUE(vx::ParseJson(text, &out, &error, kReadNoCancel)) << text << ": " << error;
    // The kind is checked apart from the value, so a number of the right size stored in the wrong
    // kind fails whatever node equality makes of mixed kinds.
    EXPECT_EQ(out.kind(), expected.kind()) << text;
    EXPECT_EQ(out, expected) << text;
  }
  // Zero and minus zero compare equal, so the sign bit has to be read directly. The fraction is
  // what keeps the sign: it makes the number a double.
  JsonNode negative_zero;
  ASSERT_TRUE(vx::ParseJson("-0.0", &negative_zero, nullptr, kReadNoCancel));
  ASSERT_TRUE(negative_zero.IsDouble());
  EXPECT_TRUE(std::signbit(negative_zero.AsDouble()));
}

// Takes unsigned values so that bytes above 0x7F can be listed without narrowing errors where char
// is signed.
std::string Bytes(std::vector<unsigned> bytes) {
  std::string out;
  for (unsigned b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

TEST(ParseJson, StringEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("\uD83D\uDE00")", Bytes({0xF0, 0x9F, 0x98, 0x80})},
      {R"("\uD83Dx")", Bytes({0xEF, 0xBF, 0xBD, 'x'})},
      {R"("\uD83D\u0041")", Bytes({0xEF, 0xBF, 0xBD})},
      {R"("\uDE00")", Bytes({0xEF, 0xBF, 0xBD})},
      {R"("\u00e9")", Bytes({0xC3, 0xA9})},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {"\"a\tb\nc\"", "a\tb\nc"},                   // raw control bytes stay
      {"\"\xFF\xC3\"", Bytes({0xFF, 0xC3})},         // invalid UTF-8 is not checked
      {std::string("\"a\0b\"", 5), std::string("a\0b", 3)},
  };
  for (const auto& [text, expected] : cases) {
    JsonNode out;
    std::string error;
    ASSERT_TRUE(vx::ParseJson(text, &out, &error, kReadNoCancel)) << text << ": " << error;
    // The fallback text shows up in the failure if the result is not a string at all.
    EXPECT_EQ(vx::JsonStringOr(&out, "<not a string>"), expected) << text;
  }
}

TEST(ParseJson, NestingLimit) {
  JsonNode out;
  std::string error;
  ASSERT_TRUE(vx::ParseJson(Nested(101, ""), &out, &error, kReadNoCancel)) << error;
  const JsonNode* node = &out;
  // The outermost array is level 0, so a hundred steps reach the innermost of the 101. at() throws
  // if an array on the way is empty, where plain indexing would be undefined.
  for (int level = 0; level < 100; ++level) node = &vx::JsonArrayOrEmpty(node).at(0);
  EXPECT_TRUE(node->IsArray());
  EXPECT_EQ(vx::JsonSize(node), 0u);
}

TEST(ParseJson, ObjectsKeepTheLastDuplicateAndSortKeys) {
  JsonNode out;
  ASSERT_TRUE(vx::ParseJson(R"({"a":1,"a":2})", &out, nullptr, kReadNoCancel));
  EXPECT_EQ(vx::JsonSize(&out), 1u);
  EXPECT_EQ(vx::JsonIntOr(&vx::JsonFind(&out, "a"), 0), 2);

  // The repeated key is now separated from its first use by other members, so the replacement must
  // work by key and not by looking at the previous member.
  ASSERT_TRUE(vx::ParseJson(R"({"b":1,"a":2,"c":3,"a":4})", &out, nullptr, kReadNoCancel));
  std::vector<std::string> keys;
  for (const auto& member : out.AsObject()) keys.push_back(member.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(vx::JsonIntOr(&vx::JsonFind(&out, "a"), 0), 4);
}

TEST(ParseJson, FailedNestedValueLeavesTheDestinationAlone) {
  JsonNode out("before");
  // The failure comes at x, after 1 and 2 have been read. The destination still holds its old
  // value, so partial results must not be written to it.
  EXPECT_FALSE(vx::ParseJson("[1, {\"a\": [2, x]}]", &out, nullptr, kReadNoCancel));
  EXPECT_EQ(out, JsonNode("before"));
}

TEST(ParseJson, CancelAtOnce) {
  const std::function<bool()> cancel = [] { return true; };
  // The empty text reports cancellation and not the end of input, which shows that the first poll
  // comes before any byte is looked at.
  for (const char* text : {"", "[1,2,3]", "\"text\""}) {
    JsonNode out;
    std::string error;
    EXPECT_FALSE(vx::ParseJson(text, &out, &error, cancel));
    EXPECT_EQ(error, "canceled at byte 0") << text;
  }
}

TEST(ParseJson, CancelIsPolledAtMostOncePer4096Bytes) {
  // The bracket and 4999 pairs make 9999 bytes, and the closing "1]" brings the text to 10001.
  // That is past 8192 and short of 12288, hence three polls.
  std::string text = "[";
  while (text.size() < 9998) text += "1,";
  text += "1]";
  ASSERT_EQ(text.size(), 10001u);

  int calls = 0;
  const std::function<bool()> count_only = [&calls] {
    ++calls;
    return false;
  };
  JsonNode out;
  ASSERT_TRUE(vx::ParseJson(text, &out, nullptr, count_only));
  EXPECT_EQ(calls, 3);  // at bytes 0, 4096 and 8192

  calls = 0;
  const std::function<bool()> second_call = [&calls] { return ++calls == 2; };
  std::string error;
  EXPECT_FALSE(vx::ParseJson(text, &out, &error, second_call));
  // rfind with position 0 is a prefix test. It must hold before the number is cut out at 17, the
  // length of that prefix.
  ASSERT_EQ(error.rfind("canceled at byte ", 0), 0u) << error;
  const auto offset = std::stoul(error.substr(17));
  // The poll falls between pieces of the text and not at an exact byte, so the offset may lie a
  // few bytes past 4096.
  EXPECT_GE(offset, 4096u);
  EXPECT_LT(offset, 4096u + 8u);
  // Parsing stops at the first true, without asking again.
  EXPECT_EQ(calls, 2);

  // Inside one long string the poll comes before each run of plain bytes.
  const std::string long_string = "\"" + std::string(9000, 'a') + "\\n" + std::string(9000, 'b') + "\"";
  calls = 0;
  // The first run starts at byte 1, too close to the poll at 0 for another. Its 9000 bytes then
  // pass without a poll, so 4096 is a least distance between polls and not a promise of how soon a
  // cancel is seen.
  ASSERT_TRUE(vx::ParseJson(long_string, &out, nullptr, count_only));
  EXPECT_EQ(calls, 3);  // the start, the second run at byte 9003, the end at 18004
}

}  // namespace
