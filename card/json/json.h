// The card core's JSON value: a lenient reader (byte-order mark, // comments
// and trailing commas accepted) with line/column errors, a writer with a fixed
// layout, and getters that fall back to defaults so lookups never fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

struct JsonMember;

struct JsonError {
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::string message;
};

class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;

  // Reading and writing.
  static bool Parse(std::string_view text, JsonValue& out, JsonError* error);
  std::string Dump(std::int32_t indent) const;
  void DumpTo(std::string& out, std::int32_t indent, std::int32_t depth) const;

  // Lookups: never fail; a miss returns the shared null value or the default.
  const JsonValue& Get(std::string_view key) const;
  const JsonValue& At(std::size_t index) const;
  bool Has(std::string_view key) const;
  std::size_t Size() const;
  const std::string& AsString() const;
  bool AsBool(bool fallback) const;
  double AsNumber(double fallback) const;
  std::string AsStringOr(std::string_view fallback) const;
  // Truncates toward zero; saturates outside the 32-bit range; NaN gives the fallback.
  std::int32_t AsInt(std::int32_t fallback) const;
  bool GetBool(std::string_view key, bool fallback) const;
  double GetNumber(std::string_view key, double fallback) const;
  std::int32_t GetInt(std::string_view key, std::int32_t fallback) const;
  std::string GetString(std::string_view key, std::string_view fallback) const;
  bool IsNull() const { return kind == Kind::Null; }
  bool IsBool() const { return kind == Kind::Bool; }
  bool IsNumber() const { return kind == Kind::Number; }
  bool IsString() const { return kind == Kind::String; }
  bool IsArray() const { return kind == Kind::Array; }
  bool IsObject() const { return kind == Kind::Object; }

  // Building.
  static JsonValue FromBool(bool value);
  static JsonValue FromNumber(double value);
  // A float as it is written: 0.35f is stored, and written, as 0.35.
  static JsonValue FromFloat(float value);
  static JsonValue FromString(std::string value);
  static JsonValue MakeObject();
  static JsonValue MakeArray();
  void Set(std::string key, JsonValue value);
  void Append(JsonValue value);
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// The reader's working state.
class JsonParser {
 public:
  JsonParser(const char* data, std::size_t size) : data_(data), size_(size) {}

  bool ParseDocument(JsonValue& out, JsonError* error);

 private:
  void SkipSpace();
  bool ParseValue(JsonValue& out, int depth);
  bool ParseLiteral(std::string_view literal, const char* message);
  bool ParseString(std::string& out);
  bool ReadHex4(unsigned& value);
  bool ParseNumber(JsonValue& out);
  bool ParseArray(JsonValue& out, int depth);
  bool ParseObject(JsonValue& out, int depth);
  bool Fail(const char* message);
  void FillError(JsonError& error) const;

  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::string message_;
  std::size_t error_pos_ = 0;
};

// Escapes a text for a JSON string body.
void JsonEscape(std::string_view text, std::string& out);

}  // namespace tb
