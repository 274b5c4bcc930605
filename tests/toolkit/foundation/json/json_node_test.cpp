// JsonNode: lookups on absent and mismatched nodes, the scalar conversion
// table, and the builders' kind changes and key order.
#include "toolkit/foundation/json/json_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using vx::JsonNode;

// Expected from the signed getter for NaN and for the doubles 2^63, 2^64 and 1e300. An unsigned
// integer above the signed range gives the fallback instead, so the two kinds of overflow must not
// be merged.
constexpr std::int64_t kMinInt = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kMaxUint = std::numeric_limits<std::uint64_t>::max();

TEST(JsonNode, FindFallsBackToTheSharedNullNode) {
  JsonNode object;
  object.Set("a", JsonNode(1));
  JsonNode array;
  array.PushBack(JsonNode(1));

  // Addresses are compared, not values: a lookup that built a fresh null node would hold the same
  // value but fail here.
  const JsonNode* null_node = &vx::JsonNullNode();
  EXPECT_EQ(&vx::JsonFind(&array, "a"), null_node);
  EXPECT_EQ(&vx::JsonFind(nullptr, "a"), null_node);
  EXPECT_EQ(&vx::JsonFind(&object, "b"), null_node);
  // A failed lookup is itself a valid argument, so lookups chain without a check in between: "b"
  // is absent, and "c" is then searched for in the shared null node.
  EXPECT_EQ(&vx::JsonFind(&vx::JsonFind(&object, "b"), "c"), null_node);
  EXPECT_EQ(vx::JsonIntOr(&vx::JsonFind(&object, "a"), 0), 1);
  EXPECT_TRUE(vx::JsonHas(&object, "a"));
  EXPECT_FALSE(vx::JsonHas(&object, "A"));  // byte comparison, no case folding
  EXPECT_FALSE(vx::JsonHas(&array, "a"));
}

TEST(JsonNode, SizesAndContainerViews) {
  JsonNode object;
  // Members whose value is null still count towards the size.
  object.Set("x", JsonNode()).Set("y", JsonNode()).Set("z", JsonNode());
  EXPECT_EQ(vx::JsonSize(&object), 3u);
  JsonNode array;
  array.PushBack(JsonNode(1)).PushBack(JsonNode(2));
  EXPECT_EQ(vx::JsonSize(&array), 2u);
  // The view is the node's own array and not a copy, so its address equals the one ArrayIf gives.
  EXPECT_EQ(&vx::JsonArrayOrEmpty(&array), array.ArrayIf());
  const JsonNode text("abc");
  // Size counts container entries, so the string "abc" gives 0 and not 3.
  EXPECT_EQ(vx::JsonSize(&text), 0u);
  EXPECT_EQ(vx::JsonSize(nullptr), 0u);
  EXPECT_TRUE(vx::JsonArrayOrEmpty(&object).empty());
  EXPECT_EQ(vx::JsonObjectOrEmpty(&object).size(), 3u);
  EXPECT_TRUE(vx::JsonObjectOrEmpty(nullptr).empty());
}

// One node with the result each of the four getters must give. The fallbacks -7.5 and 42 are
// values no node in the table holds, so seeing one of them means the getter refused to convert.
struct ScalarCase {
  const char* name;
  JsonNode node;
  bool as_bool;          // with fallback false
  double as_number;      // with fallback -7.5
  std::int64_t as_int;   // with fallback 42
  std::uint64_t as_uint; // with fallback 42
};

TEST(JsonNode, ScalarConversionTable) {
  // Doubles round to the nearest integer with halves going away from zero: 2.5 gives 3, -2.5 gives
  // -3. The unsigned getter judges the rounded value: -0.5 becomes -1 and falls back to 42, while
  // 0.49 becomes 0 and is accepted. The row for 2^63-1 expects 2^63 as a double, because a double
  // has too few bits for the odd value.
  const ScalarCase cases[] = {
      {"null", JsonNode(), false, -7.5, 42, 42},
      {"string 3", JsonNode("3"), false, -7.5, 42, 42},
      {"true", JsonNode(true), true, 1.0, 1, 1},
      {"int 5", JsonNode(5), true, 5.0, 5, 5},
      {"int -1", JsonNode(-1), true, -1.0, -1, 42},
      {"int 0", JsonNode(0), false, 0.0, 0, 0},
      {"uint 0", JsonNode(std::uint64_t{0}), false, 0.0, 0, 0},
      {"uint 2^63-1", JsonNode(std::uint64_t{9223372036854775807u}), true, 9223372036854775808.0,
       9223372036854775807, 9223372036854775807u},
      {"uint 2^63", JsonNode(std::uint64_t{9223372036854775808u}), true, 9223372036854775808.0, 42,
       9223372036854775808u},
      {"uint max", JsonNode(kMaxUint), true, 18446744073709551616.0, 42, kMaxUint},
      {"double 1.0", JsonNode(1.0), false, 1.0, 1, 1},
      {"double 1.5", JsonNode(1.5), false, 1.5, 2, 2},
      {"double 2.5", JsonNode(2.5), false, 2.5, 3, 3},
      {"double -2.5", JsonNode(-2.5), false, -2.5, -3, 42},
      {"double 2.4999", JsonNode(2.4999), false, 2.4999, 2, 2},
      {"double -0.5", JsonNode(-0.5), false, -0.5, -1, 42},
      {"double 0.49", JsonNode(0.49), false, 0.49, 0, 0},
      {"double -0.0", JsonNode(-0.0), false, -0.0, 0, 0},
      {"double 2^64", JsonNode(18446744073709551616.0), false, 18446744073709551616.0, kMinInt, 42},
      {"double 2^63", JsonNode(9223372036854775808.0), false, 9223372036854775808.0, kMinInt,
       9223372036854775808u},
      {"double 1e300", JsonNode(1e300), false, 1e300, kMinInt, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vx::JsonBoolOr(&c.node, false), c.as_bool);
    // Equality is exact but treats -0.0 and 0.0 as equal, so the sign of zero is not checked here.
    EXPECT_EQ(vx::JsonNumberOr(&c.node, -7.5), c.as_number);
    EXPECT_EQ(vx::JsonIntOr(&c.node, 42), c.as_int);
    EXPECT_EQ(vx::JsonUint64Or(&c.node, 42), c.as_uint);
  }
  // A double never converts to bool, whichever the fallback.
  const JsonNode one(1.0);
  EXPECT_TRUE(vx::JsonBoolOr(&one, true));
  // NaN is kept out of the table because it compares unequal to itself, which would fail the
  // number column. The integer getters differ on it: the signed one gives the minimum, the
  // unsigned one its fallback.
  const JsonNode nan(std::nan(""));
  EXPECT_EQ(vx::JsonIntOr(&nan, 42), kMinInt);
  EXPECT_EQ(vx::JsonUint64Or(&nan, 42), 42u);
}

TEST(JsonNode, StringGetters) {
  const JsonNode text("caf\xC3\xA9\xFF");
  const JsonNode number(3);
  EXPECT_EQ(vx::JsonStringOr(&text, "x"), "caf\xC3\xA9\xFF");
  EXPECT_EQ(vx::JsonStringOr(&number, "x"), "x");
  // The narrow getter returns the stored bytes untouched, while the wide one decodes them: C3 A9
  // becomes U+00E9 and the stray FF becomes U+FFFD.
  EXPECT_EQ(vx::JsonWStringOr(&text, L"x"), std::wstring(L"caf\u00E9\uFFFD"));
  EXPECT_EQ(vx::JsonWStringOr(nullptr, L"x"), L"x");
  // A wide string is stored as UTF-8.
  const JsonNode wide(std::wstring_view(L"\u00E9"));
  EXPECT_EQ(wide.AsString(), "\xC3\xA9");
  // The two units are the surrogates of U+1F600. They must be joined before encoding, which gives
  // four UTF-8 bytes; encoding them one by one would give six bytes of invalid UTF-8.
  const std::wstring pair{wchar_t{0xD83D}, wchar_t{0xDE00}};
  EXPECT_EQ(JsonNode(pair).AsString(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(JsonNode(pair.substr(0, 1)).AsString(), "\xEF\xBF\xBD");  // a lone surrogate
  EXPECT_EQ(JsonNode(L"a").AsString(), "a");
}

TEST(JsonNode, BuildersChangeTheKind) {
  JsonNode node;
  node.Set("x", JsonNode(1)).Set("y", JsonNode(2));
  // PushBack on an object drops its members and starts an array, so x and y are gone and the new
  // item stands alone.
  node.PushBack(JsonNode("item"));
  ASSERT_TRUE(node.IsArray());
  EXPECT_EQ(node.AsArray(), std::vector<JsonNode>{JsonNode("item")});
  node.PushBack(JsonNode("last"));
  EXPECT_EQ(node.AsArray(), (std::vector<JsonNode>{JsonNode("item"), JsonNode("last")}));

  // The same holds the other way round: Set on an array discards both elements before adding the
  // member.
  node.Set("k", JsonNode(true));
  ASSERT_TRUE(node.IsObject());
  EXPECT_EQ(vx::JsonSize(&node), 1u);
  EXPECT_TRUE(vx::JsonBoolOr(&vx::JsonFind(&node, "k"), false));

  node.Set("k", JsonNode(false));  // replaces the value
  EXPECT_EQ(vx::JsonSize(&node), 1u);
  EXPECT_FALSE(vx::JsonBoolOr(&vx::JsonFind(&node, "k"), true));
}

TEST(JsonNode, MembersAreVisitedInByteOrder) {
  JsonNode node;
  // "B" is 0x42 and sorts before "a" at 0x61; "ab" follows "a" because a prefix comes first.
  // Insertion order plays no part.
  node.Set("b", JsonNode(1)).Set("a", JsonNode(2)).Set("B", JsonNode(3)).Set("ab", JsonNode(4));
  std::vector<std::string> keys;
  for (const auto& member : node.AsObject()) keys.push_back(member.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "b"}));
}

TEST(JsonNode, TypedAccessToAnotherKindThrows) {
  const JsonNode node(1);
  // The two accessors treat a wrong kind differently: StringIf returns null, AsString throws.
  EXPECT_EQ(node.StringIf(), nullptr);
  EXPECT_THROW(node.AsString(), std::bad_variant_access);
}

}  // namespace
