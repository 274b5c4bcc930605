/*
 * Checks the JSON reader and writer and the value type between them. Parse turns text into a tree
 * of JsonValue or reports a message with line and column; Dump turns the tree back into text, and
 * the getters read it with a default for whatever is missing or of another kind. The reader
 * accepts more than the standard, such as line comments, trailing commas and a byte order mark,
 * while the writer uses none of these. Several tests send text through both to show that nothing
 * changes on the way.
 */
#include "card/json/json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tb {
namespace {

// Lines and columns count from 1. A tab or carriage return counts as one column and a byte order
// mark as none.
TEST(JsonRead, Errors) {
  struct Case {
    std::string text;
    int line;
    int column;
    const char* message;
  };
  const Case cases[] = {
      {"", 1, 1, "unexpected end of text"},
      {"  // only a comment\n  ", 2, 3, "unexpected end of text"},
      {"[,]", 1, 2, "expected a value"},
      {"[1 2]", 1, 4, "expected a comma or a closing bracket"},
      {"{\"a\" 1}", 1, 6, "expected a colon"},
      {"{a: 1}", 1, 2, "expected a quoted key"},
      {"{\"a\": 1 \"b\": 2}", 1, 9, "expected a comma or a closing brace"},
      {"[1,\n  tru]", 2, 3, "expected true"},
      {"fals", 1, 1, "expected false"},
      {"[nul]", 1, 2, "expected null"},
      {"[1", 1, 3, "unterminated array"},
      {"{\"a\": 1", 1, 8, "unterminated object"},
      {"\"abc", 1, 5, "unterminated string"},
      {"\"", 1, 2, "unterminated string"},
      {"\"ab\\", 1, 5, "unterminated escape"},
      {"\"\\q\"", 1, 4, "unknown escape"},
      {"\"\\u12\"", 1, 4, "short unicode escape"},
      {"\"\\u12G4\"", 1, 7, "bad unicode escape"},
      {"\"\\u0041", 1, 8, "unterminated string"},
      {"1e999", 1, 1, "malformed number"},
      {"[1, 1-2]", 1, 5, "malformed number"},
      {"--1", 1, 1, "malformed number"},
      {"1e", 1, 1, "malformed number"},
      {"1.2.3", 1, 1, "malformed number"},
      {"-", 1, 1, "malformed number"},
      {"1e-400.5", 1, 1, "malformed number"},                            // underflows, then more run
      {"0." + std::string(400, '0') + "1e", 1, 1, "malformed number"},  // underflows, bare exponent
      {"{} x", 1, 4, "unexpected text after the document"},
      {"/* no */ 1", 1, 1, "expected a value"},
      {".25", 1, 1, "expected a value"},
      {"1 / 2", 1, 3, "unexpected text after the document"},
      {"\xEF\xBB\xBF  @", 1, 3, "expected a value"},
      {"\t\r[x]", 1, 4, "expected a value"},
  };
  for (const Case& c : cases) {
    JsonValue value;
    JsonError error;
    EXPECT_FALSE(JsonValue::Parse(c.text, value, &error)) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.column, c.column) << c.text;
  }
}

// Text whose last byte is the last byte of its buffer: a read past the end
// of the text is a read past the end of the allocation.
TEST(JsonRead, TextEndingAtTheEndOfItsBuffer) {
  struct Case {
    std::string_view text;
    bool ok;
  };
  // Each text ends where a reader is tempted to look one byte further: for the digits of an
  // exponent, or for the line feed that closes a comment.
  const Case cases[] = {
      {"1e", false},
      {"[1] // tail", true},
  };
  for (const Case& c : cases) {
    // Exactly as many bytes as the text and no terminating zero, so a memory checker reports any
    // read beyond it. A string literal would hide the mistake behind its own zero byte.
    const auto buffer = std::make_unique<char[]>(c.text.size());
    std::copy(c.text.begin(), c.text.end(), buffer.get());
    JsonValue value;
    EXPECT_EQ(JsonValue::Parse(std::string_view(buffer.get(), c.text.size()), value, nullptr), c.ok) << c.text;
  }
}

// Parses text that is expected to be valid. A failure is reported with the parser's message, but
// the test goes on with whatever value came back.
JsonValue Read(const std::string& text) {
  JsonValue value;
  JsonError error;
  EXPECT_TRUE(JsonValue::Parse(text, value, &error)) << text << ": " << error.message;
  return value;
}

TEST(JsonRead, LenientForms) {
  // The trailing comma adds no item: two values, not two and a null.
  EXPECT_EQ(Read("[1,2,]").Size(), 2u);
  EXPECT_EQ(Read("[ ]").Size(), 0u);
  const JsonValue object = Read("\xEF\xBB\xBF// head\n{\"a\": 1, // note\n \"b\": [], }\n// tail");
  EXPECT_EQ(object.Size(), 2u);
  EXPECT_EQ(object.GetInt("a", 0), 1);
  EXPECT_TRUE(object.Get("b").IsArray());
}

// A repeated key overwrites the value in place, so "a" stays ahead of "b" and holds 2. Members are
// never listed twice.
TEST(JsonRead, DuplicateKeyKeepsFirstPositionAndLastValue) {
  const JsonValue v = Read("{\"a\": 1, \"b\": true, \"a\": 2}");
  ASSERT_EQ(v.members.size(), 2u);
  EXPECT_EQ(v.members[0].key, "a");
  EXPECT_EQ(v.members[0].value.number, 2);
  EXPECT_EQ(v.members[1].key, "b");
}

TEST(JsonRead, NestingLimit) {
  // 129 nested arrays are the deepest text accepted. The limit applies to every value and not just
  // to brackets: a plain 1 inside 129 arrays is one level too deep, like a 130th array.
  const std::string ok = std::string(129, '[') + std::string(129, ']');
  JsonValue value;
  EXPECT_TRUE(JsonValue::Parse(ok, value, nullptr));
  for (const std::string& text : {std::string(130, '[') + std::string(130, ']'),
                                  std::string(129, '[') + '1' + std::string(129, ']')}) {
    JsonError error;
    EXPECT_FALSE(JsonValue::Parse(text, value, &error));
    EXPECT_EQ(error.message, "nesting is too deep");
    // Both texts fail at their 130th character, the first value beyond the limit, before any
    // closing bracket is read.
    EXPECT_EQ(error.column, 130);
  }
}

TEST(JsonRead, StringsAndEscapes) {
  struct Case {
    const char* text;
    std::string value;
  };
  // In the first row 0xD83D gives 0x3D * 0x400 and 0xDE00 adds 0x200; with 0x10000 that is
  // U+1F600, four bytes in UTF-8. A surrogate without its partner is kept as three bytes instead
  // of being refused. One expected text is split before its "A" because a C++ hex escape would
  // otherwise take that letter as another digit.
  const Case cases[] = {
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
      {"\"\\u00e9\"", "\xC3\xA9"},
      {"\"\\u0041\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "A/\b\f\n\r\t\"\\"},
      {"\"\\ud83d\"", "\xED\xA0\xBD"},          // lone high surrogate
      {"\"\\ude00x\"", "\xED\xB8\x80x"},        // lone low surrogate
      {"\"\\ud83d\\u0041\"", "\xED\xA0\xBD" "A"},  // a non-low second escape stays itself
      {"\"\\ud83dxude00\"", "\xED\xA0\xBD" "xude00"},   // joins only a backslash-u escape
      {"\"\\u0041\\ude00\"", "A\xED\xB8\x80"},           // and only after a high surrogate
      {"\"\\ud83d\\nde00\"", "\xED\xA0\xBD\nde00"},
      {"\"raw\ttab\nline \xC3\xA9\"", "raw\ttab\nline \xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text).AsString(), c.value) << c.text;
  // Stands outside the table because the expected text needs its length given: built from a plain
  // literal it would end at the zero byte.
  EXPECT_EQ(Read("\"a\\u0000b\"").AsString(), std::string("a\0b", 3));
}

// Leading zeros, a bare point at the end and "-.5" are accepted although the standard forbids
// them. A number too small for a double becomes 0 and is no error, while one too large is refused.
TEST(JsonRead, Numbers) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"007", 7}, {"1.", 1}, {"-.5", -0.5}, {"1e+5", 1e5}, {"2.5E-3", 2.5e-3}, {"1e-400", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text).number, c.value) << c.text;
  const JsonValue neg_zero = Read("-0");
  // -0.0 and 0.0 compare equal, so only the sign bit can show that the minus survived, also for a
  // number that underflowed.
  EXPECT_TRUE(std::signbit(neg_zero.number));
  EXPECT_TRUE(std::signbit(Read("-1e-400").number));
  EXPECT_FALSE(std::signbit(Read("1e-400").number));
  EXPECT_EQ(Read("tru" "e").boolean, true);
}

TEST(JsonWrite, Numbers) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole numbers are written without a point or an exponent up to the sixteen digits of
  // 8999999999999999, while 1e16 already takes the exponent form. JSON has no notation for
  // infinity or NaN, so these become null and do not read back as numbers.
  const Case cases[] = {
      {-0.0, "-0"},
      {3, "3"},
      {0.1, "0.1"},
      {0.35, "0.35"},
      {1e16, "1e+16"},
      {1e20, "1e+20"},
      {-42, "-42"},
      {8999999999999999.0, "8999999999999999"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonValue::FromNumber(c.value).Dump(0), c.text) << c.text;
}

// The shortest form has to be found for the float itself. Widened to a double first, 0.35f is
// about 0.34999999404 and would be written with all those digits.
TEST(JsonWrite, FloatsInTheirShortestForm) {
  const std::pair<float, const char*> cases[] = {{0.35f, "0.35"}, {0.7f, "0.7"}, {1.0f, "1"}, {0.0f, "0"}};
  for (const auto& [value, text] : cases) {
    const std::string written = JsonValue::FromFloat(value).Dump(0);
    EXPECT_EQ(written, text);
    // The text is read as a double, and narrowing that gives back exactly the float that was
    // written.
    EXPECT_EQ(static_cast<float>(Read(written).number), value) << text;
  }
}

TEST(JsonWrite, LayoutAndEscapes) {
  // A default value is null and becomes an object with the first Set, just as `items` below
  // becomes an array with its first Append.
  JsonValue root;
  // Every byte below 0x20 is escaped (0x1f the last of them), the space is not.
  root.Set("name", JsonValue::FromString("a\"b\\c\n\r\t\x08\x0c\x01\x1f /\x7f\xC3\xA9"));
  // An empty list has to be made explicitly: with nothing appended, a default value would be
  // written as null.
  root.Set("list", JsonValue::MakeArray());
  JsonValue items;
  items.Append(JsonValue::FromBool(true));
  items.Append(JsonValue());
  items.Append(JsonValue::MakeObject());
  root.Set("items", std::move(items));
  EXPECT_EQ(root.Dump(2),
            "{\n"
            "  \"name\": \"a\\\"b\\\\c\\n\\r\\t\\u0008\\u000c\\u0001\\u001f /\x7f\xC3\xA9\",\n"
            "  \"list\": [],\n"
            "  \"items\": [\n"
            "    true,\n"
            "    null,\n"
            "    {}\n"
            "  ]\n"
            "}\n");
  // Without an indent there are no spaces, no line breaks and no line feed at the end.
  EXPECT_EQ(root.Dump(0),
            "{\"name\":\"a\\\"b\\\\c\\n\\r\\t\\u0008\\u000c\\u0001\\u001f /\x7f\xC3\xA9\",\"list\":[],"
            "\"items\":[true,null,{}]}");
  // Any indent of 1 or more ends the text with one line feed.
  EXPECT_EQ(JsonValue::MakeArray().Dump(1), "[]\n");
  EXPECT_EQ(JsonValue::MakeArray().Dump(-1), "[]");
  // Keys are escaped like values.
  JsonValue keyed;
  keyed.Set("a\"b", JsonValue::FromBool(false));
  EXPECT_EQ(keyed.Dump(0), "{\"a\\\"b\":false}");
  // Writing then reading gives the same text again.
  EXPECT_EQ(Read(root.Dump(2)).Dump(2), root.Dump(2));
}

TEST(JsonValue, GettersAndDefaults) {
  const JsonValue v = Read("{\"f\": 2.9, \"g\": -2.9, \"s\": \"x\", \"b\": false, \"big\": 1e12, "
                           "\"small\": -1e12, \"digits\": \"12\", \"arr\": [1]}");
  // Fractions are cut toward zero, 2.9 to 2 and -2.9 to -2, and numbers beyond 32 bits stop at the
  // nearest limit.
  EXPECT_EQ(v.GetInt("f", 0), 2);
  EXPECT_EQ(v.GetInt("g", 0), -2);
  EXPECT_EQ(v.GetInt("s", 7), 7);
  EXPECT_EQ(v.GetInt("digits", 7), 7);  // a string is not read as a number
  EXPECT_EQ(v.GetInt("F", 7), 7);  // keys match case-sensitively
  EXPECT_EQ(v.GetInt("big", 0), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(v.GetInt("small", 0), std::numeric_limits<std::int32_t>::min());
  // NaN has no nearest integer, so the default is used instead of a limit.
  EXPECT_EQ(JsonValue::FromNumber(std::nan("")).AsInt(5), 5);
  EXPECT_EQ(v.GetBool("b", true), false);
  EXPECT_EQ(v.GetBool("f", true), true);
  EXPECT_EQ(v.GetNumber("s", 1.5), 1.5);
  EXPECT_EQ(v.GetNumber("b", 1.5), 1.5);
  // A number is never taken as a boolean: 0 gives the default true, not false.
  EXPECT_TRUE(JsonValue::FromNumber(0).AsBool(true));
  EXPECT_EQ(v.GetString("s", "d"), "x");
  EXPECT_EQ(v.GetString("f", "d"), "d");
  EXPECT_EQ(v.Get("f").AsString(), "");
  // Size counts items or members, so a string has size 0 whatever its length.
  EXPECT_EQ(v.Get("s").Size(), 0u);
  EXPECT_TRUE(v.Has("arr"));
  EXPECT_FALSE(v.Has("nope"));
  EXPECT_TRUE(v.Get("nope").IsNull());
  // An array's items are reached by At alone; "0" is not a key.
  EXPECT_FALSE(v.Get("arr").Has("0"));
  EXPECT_EQ(v.Get("arr").At(0).number, 1);
  EXPECT_TRUE(v.Get("arr").At(1).IsNull());
  // Chained lookups through misses stay on the shared null.
  const JsonValue& miss = v.Get("nope").Get("deeper").At(3);
  EXPECT_TRUE(miss.IsNull());
  EXPECT_EQ(miss.Size(), 0u);
  // Compares addresses: two unrelated misses return the very same object. Lookups hand out
  // references, and one to a value made for a single call would dangle before the chain was
  // finished.
  EXPECT_EQ(&miss, &v.Get("s").Get("x"));
  EXPECT_EQ(Read("2.5").AsNumber(7), 2.5);
  EXPECT_EQ(Read("true").AsNumber(7), 7);
  // Only an array has items to look up, whatever was appended to an object.
  JsonValue object = JsonValue::MakeObject();
  object.Append(JsonValue::FromNumber(5));
  EXPECT_TRUE(object.At(0).IsNull());
}

// Setting a known key changes its value but not its place, the same rule the reader follows for
// repeated keys.
TEST(JsonValue, SetReplacesInPlace) {
  JsonValue v = JsonValue::MakeObject();
  v.Set("a", JsonValue::FromNumber(1));
  v.Set("b", JsonValue::FromNumber(2));
  v.Set("a", JsonValue::FromNumber(3));
  EXPECT_EQ(v.Dump(0), "{\"a\":3,\"b\":2}");
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

// Applies the rule for repeated keys to an object with many members. 202 pairs leave 200 members,
// and each keeps the position of its first appearance, so k5 is still at index 5 with the value
// 500.
TEST(JsonRead, LargeObjectKeepsOrderAndLastValue) {
  std::string text = "{";
  for (int i = 0; i < 200; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  text += "\"k5\": 500, \"k150\": 1500}";
  JsonValue value;
  ASSERT_TRUE(JsonValue::Parse(text, value, nullptr));
  ASSERT_EQ(value.Size(), 200u);
  EXPECT_EQ(value.members[5].key, "k5");
  EXPECT_EQ(value.GetInt("k5", 0), 500);
  EXPECT_EQ(value.members[150].value.number, 1500);
  EXPECT_EQ(value.members[199].key, "k199");
}

}  // namespace
}  // namespace tb
