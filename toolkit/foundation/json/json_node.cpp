// The toolkit's JSON value: builders, shared empty values and the defaulting
// accessors.
#include "toolkit/foundation/json/json_node.h"

#include <cmath>
#include <limits>

#include "base/utf.h"

namespace vx {
namespace {

// Gives callers a way to read JSON values without testing for missing or mistyped data. Each
// getter checks for a null pointer, looks at the held kind, then converts the value or returns the
// fallback. Lookups and container getters return references instead, falling back to shared static
// empties, so one result can feed the next call. The two limits here guard the conversions from
// double; both are exact powers of two, whereas the largest 64-bit integers would round up to
// them, so they serve as exclusive upper bounds.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Callers keep the returned reference, so the empty value must outlive the call; a static does.
const JsonNode::Array& EmptyArray() {
  static const JsonNode::Array empty;
  return empty;
}

const JsonNode::Object& EmptyObject() {
  static const JsonNode::Object empty;
  return empty;
}

// Half away from zero; outside the signed range (and NaN) gives the
// smallest signed value.
std::int64_t RoundToInt64(double d) {
  // The half is added away from zero before truncation: 2.5 becomes 3, -2.5 becomes -3 and 2.4
  // becomes 2.
  const double rounded = d < 0.0 ? std::trunc(d - 0.5) : std::trunc(d + 0.5);
  // Casting an out-of-range double to an integer is undefined, so the range is tested first. The
  // negated form also catches NaN, for which both comparisons are false.
  if (!(rounded >= -kTwoTo63 && rounded < kTwoTo63)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

JsonNode::JsonNode(std::wstring_view utf16) : value_(Utf16ToUtf8(utf16)) {}

// The item is taken by value, so it is complete before the node's old value is discarded; a node
// can even be appended to itself.
JsonNode& JsonNode::PushBack(JsonNode item) {
  if (!IsArray()) value_ = Array{};
  std::get<Array>(value_).push_back(std::move(item));
  return *this;
}

JsonNode& JsonNode::Set(std::string key, JsonNode value) {
  if (!IsObject()) value_ = Object{};
  std::get<Object>(value_).insert_or_assign(std::move(key), std::move(value));
  return *this;
}

const JsonNode& JsonNullNode() {
  static const JsonNode null_node;
  return null_node;
}

// The result points into the node's own map and lives no longer than that member. A missing key
// and a member holding null look the same here; JsonHas tells them apart.
const JsonNode& JsonFind(const JsonNode* node, std::string_view key) {
  const JsonNode::Object* members = node ? node->ObjectIf() : nullptr;
  if (!members) return JsonNullNode();
  const auto it = members->find(std::string(key));
  return it == members->end() ? JsonNullNode() : it->second;
}

bool JsonHas(const JsonNode* node, std::string_view key) {
  const JsonNode::Object* members = node ? node->ObjectIf() : nullptr;
  return members && members->count(std::string(key)) != 0;
}

// A string counts as 0, not as its length.
std::size_t JsonSize(const JsonNode* node) {
  if (!node) return 0;
  if (const auto* items = node->ArrayIf()) return items->size();
  if (const auto* members = node->ObjectIf()) return members->size();
  return 0;
}

const JsonNode::Array& JsonArrayOrEmpty(const JsonNode* node) {
  const JsonNode::Array* items = node ? node->ArrayIf() : nullptr;
  return items ? *items : EmptyArray();
}

const JsonNode::Object& JsonObjectOrEmpty(const JsonNode* node) {
  const JsonNode::Object* members = node ? node->ObjectIf() : nullptr;
  return members ? *members : EmptyObject();
}

bool JsonBoolOr(const JsonNode* node, bool fallback) {
  if (!node) return fallback;
  switch (node->kind()) {
    case JsonNode::Kind::Bool: return node->AsBool();
    case JsonNode::Kind::Int64: return node->AsInt64() != 0;
    case JsonNode::Kind::UInt64: return node->AsUInt64() != 0;
    // A double lands here, so even 1.0 gives the fallback.
    default: return fallback;
  }
}

double JsonNumberOr(const JsonNode* node, double fallback) {
  if (!node) return fallback;
  switch (node->kind()) {
    case JsonNode::Kind::Bool: return node->AsBool() ? 1.0 : 0.0;
    // Magnitudes above 2^53 may lose low digits: 9007199254740993 becomes 9007199254740992.
    case JsonNode::Kind::Int64: return static_cast<double>(node->AsInt64());
    case JsonNode::Kind::UInt64: return static_cast<double>(node->AsUInt64());
    case JsonNode::Kind::Double: return node->AsDouble();
    default: return fallback;
  }
}

std::int64_t JsonIntOr(const JsonNode* node, std::int64_t fallback) {
  if (!node) return fallback;
  switch (node->kind()) {
    case JsonNode::Kind::Bool: return node->AsBool() ? 1 : 0;
    case JsonNode::Kind::Int64: return node->AsInt64();
    case JsonNode::Kind::UInt64: {
      const std::uint64_t value = node->AsUInt64();
      // A node built from an unsigned value may hold a small number such as 5, so the value
      // decides, not the kind.
      if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return fallback;
      return static_cast<std::int64_t>(value);
    }
    // An out-of-range double yields the smallest signed value, not the fallback.
    case JsonNode::Kind::Double: return RoundToInt64(node->AsDouble());
    default: return fallback;
  }
}

std::uint64_t JsonUint64Or(const JsonNode* node, std::uint64_t fallback) {
  if (!node) return fallback;
  switch (node->kind()) {
    case JsonNode::Kind::Bool: return node->AsBool() ? 1 : 0;
    case JsonNode::Kind::Int64: {
      const std::int64_t value = node->AsInt64();
      return value >= 0 ? static_cast<std::uint64_t>(value) : fallback;
    }
    case JsonNode::Kind::UInt64: return node->AsUInt64();
    case JsonNode::Kind::Double: {
      const double d = node->AsDouble();
      // The test precedes rounding, so -0.3 gives the fallback rather than 0.
      if (!(d >= 0.0 && d < kTwoTo64)) return fallback;  // NaN fails both tests
      // Half up; values from 2^63 convert without passing the signed range.
      const double rounded = std::trunc(d + 0.5);
      // For 2^63 + 2048 the subtraction leaves 2048, which fits the signed range, and 2^63 is
      // added back as an integer. Doubles this large are already whole, so adding the half cannot
      // carry one up to 2^64.
      if (rounded >= kTwoTo63) {
        return static_cast<std::uint64_t>(rounded - kTwoTo63) + (std::uint64_t{1} << 63);
      }
      return static_cast<std::uint64_t>(rounded);
    }
    default: return fallback;
  }
}

std::string JsonStringOr(const JsonNode* node, std::string fallback) {
  const std::string* text = node ? node->StringIf() : nullptr;
  // The stored text is copied and the node keeps its own; only the fallback is moved.
  return text ? *text : std::move(fallback);
}

std::wstring JsonWStringOr(const JsonNode* node, std::wstring fallback) {
  const std::string* text = node ? node->StringIf() : nullptr;
  return text ? Utf8ToUtf16(*text) : std::move(fallback);
}

}  // namespace vx
