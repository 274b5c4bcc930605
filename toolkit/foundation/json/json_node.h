// The toolkit's in-memory JSON value and its defaulting accessors.
//
// A node holds exactly one of eight kinds. Integers keep their full 64-bit
// range (signed or unsigned); objects are sorted maps visited in ascending
// byte order of their keys. The accessors take a possibly null node and a
// fallback and never fail, so lookups chain without tests in between.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx {

class JsonNode {
 public:
  // The index of the held alternative.
  enum class Kind : std::uint8_t { Null, Bool, Int64, UInt64, Double, String, Array, Object };

  using Array = std::vector<JsonNode>;
  using Object = std::map<std::string, JsonNode>;

  JsonNode() = default;
  JsonNode(std::nullptr_t) {}
  JsonNode(bool value) : value_(value) {}
  JsonNode(std::int64_t value) : value_(value) {}
  JsonNode(std::uint64_t value) : value_(value) {}
  // Plain int literals are signed integers.
  JsonNode(int value) : value_(static_cast<std::int64_t>(value)) {}
  JsonNode(double value) : value_(value) {}
  JsonNode(std::string utf8) : value_(std::move(utf8)) {}
  JsonNode(const char* utf8) : value_(std::string(utf8)) {}
  // Stored as UTF-8 (malformed units become U+FFFD).
  JsonNode(std::wstring_view utf16);
  JsonNode(const std::wstring& utf16) : JsonNode(std::wstring_view(utf16)) {}
  JsonNode(const wchar_t* utf16) : JsonNode(std::wstring_view(utf16)) {}
  JsonNode(Array items) : value_(std::move(items)) {}
  JsonNode(Object members) : value_(std::move(members)) {}

  Kind kind() const { return static_cast<Kind>(value_.index()); }

  bool IsNull() const { return kind() == Kind::Null; }
  bool IsBool() const { return kind() == Kind::Bool; }
  bool IsInt64() const { return kind() == Kind::Int64; }
  bool IsUInt64() const { return kind() == Kind::UInt64; }
  bool IsDouble() const { return kind() == Kind::Double; }
  bool IsString() const { return kind() == Kind::String; }
  bool IsArray() const { return kind() == Kind::Array; }
  bool IsObject() const { return kind() == Kind::Object; }

  // Views: the stored value, or null when the node holds another kind.
  const bool* BoolIf() const { return std::get_if<bool>(&value_); }
  const std::int64_t* Int64If() const { return std::get_if<std::int64_t>(&value_); }
  const std::uint64_t* UInt64If() const { return std::get_if<std::uint64_t>(&value_); }
  const double* DoubleIf() const { return std::get_if<double>(&value_); }
  const std::string* StringIf() const { return std::get_if<std::string>(&value_); }
  const Array* ArrayIf() const { return std::get_if<Array>(&value_); }
  const Object* ObjectIf() const { return std::get_if<Object>(&value_); }
  Array* ArrayIf() { return std::get_if<Array>(&value_); }
  Object* ObjectIf() { return std::get_if<Object>(&value_); }

  // Typed access: throws std::bad_variant_access when the node holds another
  // kind. For code that has already tested the kind.
  bool AsBool() const { return std::get<bool>(value_); }
  std::int64_t AsInt64() const { return std::get<std::int64_t>(value_); }
  std::uint64_t AsUInt64() const { return std::get<std::uint64_t>(value_); }
  double AsDouble() const { return std::get<double>(value_); }
  const std::string& AsString() const { return std::get<std::string>(value_); }
  const Array& AsArray() const { return std::get<Array>(value_); }
  const Object& AsObject() const { return std::get<Object>(value_); }

  // Turns the node into an array (discarding any other value) and appends
  // the item. Returns the node for chaining.
  JsonNode& PushBack(JsonNode item);
  // Turns the node into an object (discarding any other value) and sets the
  // member, replacing an existing value. Returns the node for chaining.
  JsonNode& Set(std::string key, JsonNode value);

  friend bool operator==(const JsonNode&, const JsonNode&) = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> value_;
};

// The shared null node, empty item vector and empty member map: created once
// (thread-safely) and never modified.
const JsonNode& JsonNullNode();

// Every accessor below treats a null pointer like an absent node.

// The member's value when `node` is an object holding `key`, else the shared
// null node.
const JsonNode& JsonFind(const JsonNode* node, std::string_view key);
bool JsonHas(const JsonNode* node, std::string_view key);
// Items of an array, members of an object, 0 otherwise.
std::size_t JsonSize(const JsonNode* node);
const JsonNode::Array& JsonArrayOrEmpty(const JsonNode* node);
const JsonNode::Object& JsonObjectOrEmpty(const JsonNode* node);

// Scalar getters. Numbers convert between kinds where the value fits;
// strings are never parsed. A double never converts to bool; to integers it
// rounds half away from zero (signed) or half up (unsigned).
bool JsonBoolOr(const JsonNode* node, bool fallback);
double JsonNumberOr(const JsonNode* node, double fallback);
std::int64_t JsonIntOr(const JsonNode* node, std::int64_t fallback);
std::uint64_t JsonUint64Or(const JsonNode* node, std::uint64_t fallback);
std::string JsonStringOr(const JsonNode* node, std::string fallback);
// The string converted to UTF-16 (malformed bytes become U+FFFD).
std::wstring JsonWStringOr(const JsonNode* node, std::wstring fallback);

}  // namespace vx
