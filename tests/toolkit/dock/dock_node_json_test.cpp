// The JSON form of dock layout trees: exact texts written, and saved layouts
// read with their defaults, clamps and dropped parts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/toolkit/dock/dock_tree_notation.h"
#include "toolkit/dock/dock_node_json.h"
#include "toolkit/foundation/json/json_reader.h"
#include "toolkit/foundation/json/json_writer.h"

namespace vx::ui::dock {
namespace {

using testing::Describe;
using testing::Tree;

// A text that fails to parse is recorded with the reader's message, but the test goes on with
// whatever value holds by then. EXPECT is needed here because the ASSERT macros return without a
// value and so fit only void functions.
JsonNode Parsed(std::string_view text) {
  JsonNode value;
  std::string error;
  EXPECT_TRUE(ParseJson(text, &value, &error, {})) << error;
  return value;
}

// The temporary tree lives until the end of the full expression, so Describe can work on its raw
// pointer. A text that yields no tree comes back as "-".
std::string ReadBack(std::string_view text) { return Describe(DockNodeFromJson(Parsed(text)).get()); }

// With no second child the split gives way to its group, so its orientation and its out-of-range
// ratio leave no trace. The entries 5 and "" are dropped from panels, and active 1.5 ends up as
// index 1, which is b.
TEST(DockNodeJsonTest, AMalformedSplitReadsAsItsUsableGroup) {
  auto tree = DockNodeFromJson(Parsed(
      R"({"kind":"split","orientation":"Vertical","ratio":2,)"
      R"("first":{"kind":"tabs","panels":["a",5,"","b"],"active":1.5}})"));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Describe(tree.get()), "[a b*]");
  EXPECT_EQ(ToJsonText(DockNodeToJson(*tree), 0), R"({"active":1,"kind":"tabs","panels":["a","b"]})");
  // The stored type is checked on the node itself, since the text above shows the digits but not
  // which number type holds them.
  const JsonNode written = DockNodeToJson(*tree);
  EXPECT_TRUE(JsonFind(&written, "active").IsInt64());
}

TEST(DockNodeJsonTest, ASplitIsWrittenExactlyAndReadsBackEqual) {
  auto tree = Tree("h0.72([a b*] [c*])");
  // Members come out in alphabetical order, so the whole text can be compared. The ratio is a
  // float widened to double, which is why 0.72 appears as 0.72000002861022949.
  const std::string text = ToJsonText(DockNodeToJson(*tree), 0);
  EXPECT_EQ(text,
            R"({"first":{"active":1,"kind":"tabs","panels":["a","b"]},"kind":"split","orientation":"horizontal",)"
            R"("ratio":0.72000002861022949,"second":{"active":0,"kind":"tabs","panels":["c"]}})");
  auto again = DockNodeFromJson(Parsed(text));
  EXPECT_TRUE(DockNodesEqual(tree.get(), again.get()));
  // The flag is not among the written members, so a tree that has been read back starts with it
  // set.
  EXPECT_TRUE(again->first->revealActive);

  auto vertical = Tree("v0.25([x*] h0.60([y*] [z* w]))");
  EXPECT_TRUE(DockNodesEqual(vertical.get(), DockNodeFromJson(DockNodeToJson(*vertical)).get()));

  // A split that lost a child (kept only by hand) leaves that member out.
  tree->first.reset();
  // The reader would replace such a split by its remaining child, but the writer keeps it as a
  // split. Counting keys tells a missing member from one written as null.
  const JsonNode lopsided = DockNodeToJson(*tree);
  ASSERT_TRUE(lopsided.IsObject());
  EXPECT_EQ(lopsided.ObjectIf()->count("first"), 0u);
  EXPECT_EQ(lopsided.ObjectIf()->count("second"), 1u);
}

TEST(DockNodeJsonTest, SavedLayoutsTakeDefaultsAndClamps) {
  const struct {
    const char* what;
    // Number cases worth tracing: 4294967297 is 2^32 + 1, so its low 32 bits give index 1, and
    // 18446744069414584322 is 2^64 - 2^32 + 2, which gives index 2. An active of 1e300 falls back
    // to 0 instead of the last tab. The ratio 18446744073709551615 must be read as unsigned: taken
    // as -1 it would clamp to 0.05, not 0.95.
    const char* text;
    // Ids are unique across the whole tree, not just in one group. In the repeated id case the
    // first group shrinks to a and b, so its active 2 clamps to 1, and the second group loses b
    // because the first already has it.
    const char* expected;
  } cases[] = {
      {"not an object", R"(["a"])", "-"},
      {"no kind", R"({"panels":["a"]})", "-"},
      {"kind of another case", R"({"kind":"Tabs","panels":["a"]})", "-"},
      {"split kind of another case", R"({"kind":"Split","first":{"kind":"tabs","panels":["a"]}})", "-"},
      {"kind not a string", R"({"kind":1,"panels":["a"]})", "-"},
      {"no panels", R"({"kind":"tabs","active":0})", "-"},
      {"panels not an array", R"({"kind":"tabs","panels":"a"})", "-"},
      {"only unusable ids", R"({"kind":"tabs","panels":["",null,3]})", "-"},
      {"a split of nothing", R"({"kind":"split","first":{"kind":"tabs"},"second":7})", "-"},
      {"only second", R"({"kind":"split","second":{"kind":"tabs","panels":["b"]}})", "[b*]"},
      {"defaults", R"({"kind":"split","first":{"kind":"tabs","panels":["a"]},)"
                   R"("second":{"kind":"tabs","panels":["b"]}})",
       "h0.50([a*] [b*])"},
      {"vertical", R"({"kind":"split","orientation":"vertical","ratio":0.3,"first":{"kind":"tabs","panels":["a"]},)"
                   R"("second":{"kind":"tabs","panels":["b"]}})",
       "v0.30([a*] [b*])"},
      {"orientation not a string and ratio a boolean",
       R"({"kind":"split","orientation":1,"ratio":true,"first":{"kind":"tabs","panels":["a"]},)"
       R"("second":{"kind":"tabs","panels":["b"]}})",
       "h0.50([a*] [b*])"},
      {"ratio below range and huge",
       R"({"kind":"split","ratio":-1e300,"first":{"kind":"tabs","panels":["a"]},)"
       R"("second":{"kind":"split","ratio":1e300,"first":{"kind":"tabs","panels":["b"]},)"
       R"("second":{"kind":"tabs","panels":["c"]}}})",
       "h0.05([a*] h0.95([b*] [c*]))"},
      {"ratio a signed integer", R"({"kind":"split","ratio":-1,"first":{"kind":"tabs","panels":["a"]},)"
                                  R"("second":{"kind":"tabs","panels":["b"]}})",
       "h0.05([a*] [b*])"},
      {"ratio an unsigned integer", R"({"kind":"split","ratio":18446744073709551615,)"
                                    R"("first":{"kind":"tabs","panels":["a"]},"second":{"kind":"tabs","panels":["b"]}})",
       "h0.95([a*] [b*])"},
      {"active missing", R"({"kind":"tabs","panels":["a","b"]})", "[a* b]"},
      {"active negative", R"({"kind":"tabs","panels":["a","b"],"active":-5})", "[a* b]"},
      {"active a string", R"({"kind":"tabs","panels":["a","b"],"active":"1"})", "[a* b]"},
      {"active a boolean", R"({"kind":"tabs","panels":["a","b"],"active":true})", "[a* b]"},
      {"active huge double", R"({"kind":"tabs","panels":["a","b"],"active":1e300})", "[a* b]"},
      {"active keeps its low 32 bits", R"({"kind":"tabs","panels":["a","b","c"],"active":4294967297})",
       "[a b* c]"},
      {"active unsigned, low 32 bits", R"({"kind":"tabs","panels":["a","b","c"],"active":18446744069414584322})",
       "[a b c*]"},
      {"a repeated id is kept once", R"({"kind":"split","first":{"kind":"tabs","panels":["a","b","a"],"active":2},)"
                                     R"("second":{"kind":"tabs","panels":["b","c"]}})",
       "h0.50([a b*] [c*])"},
      {"a group of repeats disappears", R"({"kind":"split","first":{"kind":"tabs","panels":["a"]},)"
                                        R"("second":{"kind":"tabs","panels":["a","a"]}})",
       "[a*]"},
      {"ids in UTF-8", R"({"kind":"tabs","panels":["\u00e9t\u00e9"]})", "[\xC3\xA9t\xC3\xA9*]"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadBack(c.text), c.expected) << c.what;
}

TEST(DockNodeJsonTest, NonFiniteRatiosBuiltInMemoryAreClamped) {
  // JSON text has no spelling for NaN or infinity, so these nodes are put together by hand instead
  // of going through Parsed. Neither group sets active, so the first tab is the active one.
  JsonNode group;
  group.Set("kind", "tabs").Set("panels", JsonNode(JsonNode::Array{"a"}));
  JsonNode other;
  other.Set("kind", "tabs").Set("panels", JsonNode(JsonNode::Array{"b"}));
  const struct {
    // NaN lands on the upper bound, 0.95, just like positive infinity. MakeSplitNode treats a NaN
    // ratio the same way.
    double ratio;
    const char* expected;
  } cases[] = {{std::numeric_limits<double>::quiet_NaN(), "h0.95([a*] [b*])"},
               {std::numeric_limits<double>::infinity(), "h0.95([a*] [b*])"},
               {-std::numeric_limits<double>::infinity(), "h0.05([a*] [b*])"}};
  for (const auto& c : cases) {
    JsonNode split;
    // The two groups are passed without std::move because the next pass needs them again.
    split.Set("kind", "split").Set("ratio", c.ratio).Set("first", group).Set("second", other);
    EXPECT_EQ(Describe(DockNodeFromJson(split).get()), c.expected) << c.ratio;
  }
}

}  // namespace
}  // namespace vx::ui::dock
