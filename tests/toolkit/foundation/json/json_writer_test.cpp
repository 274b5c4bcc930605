// The JSON writer: number forms, string escapes, both layouts, and round
// trips through the reader.
#include "toolkit/foundation/json/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "toolkit/foundation/json/json_node.h"
#include "toolkit/foundation/json/json_reader.h"

namespace {

using vx::JsonNode;

// A node and the exact text the writer must append for it.
struct WriteCase {
  JsonNode node;
  std::string text;
};

TEST(WriteJson, ScalarForms) {
  // Doubles are written with up to 17 significant digits, enough to read back the same value, so
  // 0.1 shows its rounding error. JSON has no form for infinity or NaN, which become 0. Among the
  // string bytes, 0x7F, a slash and invalid UTF-8 pass through as they are; control bytes below
  // 0x20 are escaped.
  const WriteCase cases[] = {
      {JsonNode(), "null"},
      {JsonNode(true), "true"},
      {JsonNode(false), "false"},
      {JsonNode(2.0), "2"},
      {JsonNode(0.1), "0.10000000000000001"},
      {JsonNode(1e20), "1e+20"},
      {JsonNode(-0.0), "-0"},
      {JsonNode(-1.5e-7), "-1.4999999999999999e-07"},
      {JsonNode(std::numeric_limits<double>::infinity()), "0"},
      {JsonNode(-std::numeric_limits<double>::infinity()), "0"},
      {JsonNode(std::nan("")), "0"},
      {JsonNode(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {JsonNode(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {JsonNode("a/b"), "\"a/b\""},
      {JsonNode(std::string("\x01\x7F", 2)), "\"\\u0001\x7F\""},
      {JsonNode(std::string("\x1F\b\t\n\f\r\"\\\xC3\xA9\xFF", 11)), "\"\\u001f\\b\\t\\n\\f\\r\\\"\\\\\xC3\xA9\xFF\""},
      {JsonNode(std::string("\0", 1)), "\"\\u0000\""},
  };
  for (const auto& c : cases) {
    // The seed shows that the writer appends and keeps what the string held. It also adds no
    // newline after the value, even with an indent of 2.
    std::string out = "<";
    vx::WriteJson(out, c.node, 2, 0);
    EXPECT_EQ(out, "<" + c.text);
  }
}

TEST(WriteJson, NumbersReadBackInTheirWrittenKind) {
  JsonNode out;
  ASSERT_TRUE(vx::ParseJson(vx::ToJsonText(JsonNode(2.0), 0), &out, nullptr, {}));
  EXPECT_EQ(out, JsonNode(2));  // 2.0 comes back as the integer 2
  // Minus zero is written as "-0", which the reader takes for an integer, so the sign is lost on
  // the way.
  ASSERT_TRUE(vx::ParseJson(vx::ToJsonText(JsonNode(-0.0), 0), &out, nullptr, {}));
  EXPECT_EQ(out, JsonNode(0));
  ASSERT_TRUE(vx::ParseJson(vx::ToJsonText(JsonNode(0.1), 0), &out, nullptr, {}));
  EXPECT_EQ(out, JsonNode(0.1));
}

TEST(ToJsonText, Layouts) {
  JsonNode empty_array_member;
  empty_array_member.Set("k", JsonNode(JsonNode::Array{}));
  // An empty container stays on one line in the indented layout too. The newline at the end
  // belongs to the indented layouts; the compact text has none.
  EXPECT_EQ(vx::ToJsonText(empty_array_member, 2), "{\n  \"k\": []\n}\n");
  // An indent of 1 is the smallest indented layout.
  EXPECT_EQ(vx::ToJsonText(empty_array_member, 1), "{\n \"k\": []\n}\n");
  EXPECT_EQ(vx::ToJsonText(empty_array_member, 0), "{\"k\":[]}");
  EXPECT_EQ(vx::ToJsonText(empty_array_member, -1), "{\"k\":[]}");

  JsonNode doc;
  // Key b is set first, yet both layouts below start with a, since members come out in key order.
  doc.Set("b", JsonNode(JsonNode::Array{JsonNode(1), JsonNode("x y"), JsonNode(JsonNode::Object{}),
                                            JsonNode(JsonNode::Array{JsonNode(2)})}));
  doc.Set("a", JsonNode(JsonNode::Object{{"z", JsonNode(true)}}));
  EXPECT_EQ(vx::ToJsonText(doc, 0), "{\"a\":{\"z\":true},\"b\":[1,\"x y\",{},[2]]}");
  // The indent is multiplied by the depth: the 2 sits three levels down and gets nine spaces.
  EXPECT_EQ(vx::ToJsonText(doc, 3),
            "{\n"
            "   \"a\": {\n"
            "      \"z\": true\n"
            "   },\n"
            "   \"b\": [\n"
            "      1,\n"
            "      \"x y\",\n"
            "      {},\n"
            "      [\n"
            "         2\n"
            "      ]\n"
            "   ]\n"
            "}\n");
  EXPECT_EQ(vx::ToJsonText(JsonNode(5), 2), "5\n");
}

TEST(ToJsonText, RoundTripKeepsTheDocument) {
  const std::string text =
      R"({"big":18446744073709551615,"min":-9223372036854775808,"nested":[[],{"k":null}],)"
      R"("s":"\u0001\"\\\u00e9\ud83d\ude00","x":1.25})";
  JsonNode doc;
  ASSERT_TRUE(vx::ParseJson(text, &doc, nullptr, {}));
  JsonNode again;
  ASSERT_TRUE(vx::ParseJson(vx::ToJsonText(doc, 4), &again, nullptr, {}));
  EXPECT_EQ(again, doc);
  EXPECT_EQ(vx::ToJsonText(again, 0), vx::ToJsonText(doc, 0));
}

}  // namespace
