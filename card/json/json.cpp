/*
 * Turns JSON text into a tree of JsonValue nodes and back, and answers lookups on that tree
 * without failing. JsonValue::Parse hands the text to a JsonParser, which descends recursively
 * over one cursor, pos_, and whose parse methods each leave that cursor just past what they
 * consumed. The first failure records a message and position, false travels up through the
 * callers, and only then is the offset converted to a line and column. Dump walks the tree
 * recursively into a single output string. The getters test the node's kind before they read its
 * field, so a missing key or a value of another kind ends in the caller's fallback.
 */
#include "card/json/json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "base/number_text.h"
#include "base/utf.h"

namespace tb {
namespace {

// The document itself is depth 0 and each container adds one, so a value at depth 128 still parses
// and one at 129 is refused. The limit bounds the recursion of ParseValue, ParseArray and
// ParseObject, and with it the stack that hostile or broken nesting could use.
constexpr int kMaxDepth = 128;

// Get and At return references, so a miss needs an object that outlives the call. Since a miss is
// itself a Null value, chained lookups such as Get("a").Get("b") also work when "a" is absent.
const JsonValue& SharedNull() {
  static const JsonValue null_value;
  return null_value;
}

const std::string& SharedEmpty() {
  static const std::string empty;
  return empty;
}

// A plain range test does not depend on the locale and also holds for negative char values, which
// std::isdigit does not accept.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks a number run against: -? (digits (. digits*)? | . digits) ([eE] [+-]? digits)?
// and reports the decimal magnitude of its first significant digit (for telling
// an underflow from an overflow when the conversion is out of range).
bool NumberForm(std::string_view run, long long& magnitude) {
  std::size_t i = 0;
  if (i < run.size() && run[i] == '-') ++i;
  const std::size_t int_begin = i;
  while (i < run.size() && IsDigit(run[i])) ++i;
  const std::size_t int_end = i;
  std::size_t frac_begin = i, frac_end = i;
  if (i < run.size() && run[i] == '.') {
    ++i;
    frac_begin = i;
    while (i < run.size() && IsDigit(run[i])) ++i;
    frac_end = i;
  }
  // At least one digit is needed on either side of the point: "1." and "-.5" pass, "-" and "-." do
  // not.
  if (int_end == int_begin && frac_end == frac_begin) return false;
  long long exponent = 0;
  if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
    const std::size_t exp_begin = i;
    while (i < run.size() && IsDigit(run[i])) {
      // Further digits are still consumed but no longer added, so the exponent stays below 1e9 and
      // cannot overflow however long the digit run is.
      if (exponent < 100000000) exponent = exponent * 10 + (run[i] - '0');
      ++i;
    }
    if (i == exp_begin) return false;
    if (negative) exponent = -exponent;
  }
  // Leftover characters mean that the run is not one number, as in "1-2" or "1.2.3".
  if (i != run.size()) return false;
  // The result is the power of ten of the first nonzero digit plus the exponent. "1200" gives 3;
  // "-0.05e-3" finds the 5 at fraction index 1, which gives -2, and the exponent makes it -5. If
  // all digits are zero, only the exponent remains.
  magnitude = 0;
  bool found = false;
  for (std::size_t k = int_begin; k < int_end && !found; ++k) {
    if (run[k] != '0') {
      magnitude = static_cast<long long>(int_end - k) - 1;
      found = true;
    }
  }
  for (std::size_t k = frac_begin; k < frac_end && !found; ++k) {
    if (run[k] != '0') {
      magnitude = -static_cast<long long>(k - frac_begin) - 1;
      found = true;
    }
  }
  magnitude += exponent;
  return true;
}

// Each number in its shortest text that reads back as the same double;
// whole numbers below 9e15 come out in full, without a point or an exponent.
void AppendNumber(double value, std::string& out) {
  if (!std::isfinite(value)) {
    // A non-finite number has no JSON form; null keeps the file readable.
    out += "null";
    return;
  }
  vx::AppendShortestDoubleText(out, value);
}

// Starts a new line at the given depth: indent 2 at depth 3 writes a line break and six spaces.
// With an indent of zero or less nothing is written, which is what makes the compact layout.
void Indent(std::string& out, std::int32_t indent, std::int32_t depth) {
  if (indent <= 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(depth), ' ');
}

}  // namespace

// ---- reading ------------------------------------------------------------

bool JsonValue::Parse(std::string_view text, JsonValue& out, JsonError* error) {
  // The parser sees the text after the byte-order mark, so error columns do not count the mark.
  text = vx::SkipUtf8Bom(text);
  JsonParser parser(text.data(), text.size());
  return parser.ParseDocument(out, error);
}

// Resets the result first, since the parse methods append to strings and lists and rely on a fresh
// value. After a failure, out may hold the part that was read before the error.
bool JsonParser::ParseDocument(JsonValue& out, JsonError* error) {
  out = JsonValue();
  SkipSpace();
  bool ok = ParseValue(out, 0);
  if (ok) {
    SkipSpace();
    // Exactly one value is allowed; trailing space and comments have been skipped by now, so
    // anything left is an error.
    if (pos_ < size_) ok = Fail("unexpected text after the document");
  }
  if (!ok && error) FillError(*error);
  return ok;
}

// A comment ends before its line feed, which the next pass then takes as ordinary space. A single
// slash is left in place, so the caller rejects it.
void JsonParser::SkipSpace() {
  while (pos_ < size_) {
    const char c = data_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++pos_;
    } else if (c == '/' && pos_ + 1 < size_ && data_[pos_ + 1] == '/') {
      while (pos_ < size_ && data_[pos_] != '\n') ++pos_;
    } else {
      break;
    }
  }
}

// Keeps only the first message with the cursor at that moment, and returns false so that callers
// can fail and return in one statement.
bool JsonParser::Fail(const char* message) {
  if (message_.empty()) {
    message_ = message;
    error_pos_ = pos_;
  }
  return false;
}

void JsonParser::FillError(JsonError& error) const {
  std::int32_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < error_pos_ && i < size_; ++i) {
    if (data_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  error.line = line;
  error.column = static_cast<std::int32_t>(error_pos_ - line_start) + 1;
  error.message = message_;
}

// Picks the reader from the first byte alone; callers must have skipped leading space. A number
// has to begin with a minus or a digit, so ".5" is refused here although NumberForm would take it.
bool JsonParser::ParseValue(JsonValue& out, int depth) {
  if (depth > kMaxDepth) return Fail("nesting is too deep");
  if (pos_ >= size_) return Fail("unexpected end of text");
  const char c = data_[pos_];
  switch (c) {
    case '{':
      return ParseObject(out, depth);
    case '[':
      return ParseArray(out, depth);
    case '"':
      out.kind = JsonValue::Kind::String;
      return ParseString(out.text);
    case 't':
      out.kind = JsonValue::Kind::Bool;
      out.boolean = true;
      return ParseLiteral("true", "expected true");
    case 'f':
      out.kind = JsonValue::Kind::Bool;
      out.boolean = false;
      return ParseLiteral("false", "expected false");
    case 'n':
      out.kind = JsonValue::Kind::Null;
      return ParseLiteral("null", "expected null");
    default:
      if (c == '-' || IsDigit(c)) return ParseNumber(out);
      return Fail("expected a value");
  }
}

bool JsonParser::ParseLiteral(std::string_view literal, const char* message) {
  // substr stops at the end of the text, so a cut-off "tru" compares unequal without reading past
  // the buffer. What follows the literal is left to the caller: "truex" fails there.
  if (std::string_view(data_ + pos_, size_ - pos_).substr(0, literal.size()) != literal) return Fail(message);
  pos_ += literal.size();
  return true;
}

// Reads exactly four hexadecimal digits. The cursor never passes size_, so the subtraction cannot
// wrap around.
bool JsonParser::ReadHex4(unsigned& value) {
  if (size_ - pos_ < 4) return Fail("short unicode escape");
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = vx::HexDigitValue(data_[pos_++]);
    if (digit < 0) return Fail("bad unicode escape");
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

// Expects the cursor on the opening quote and appends to out without clearing it. Each pass of the
// loop starts with at least one byte left, which the checks before the loop and at its end ensure.
// Raw control characters, line feeds included, are accepted as they are.
bool JsonParser::ParseString(std::string& out) {
  ++pos_;
  if (pos_ >= size_) return Fail("unterminated string");
  for (;;) {
    const char c = data_[pos_++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
    } else {
      if (pos_ >= size_) return Fail("unterminated escape");
      const char e = data_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '/': out += '/'; break;
        case '\\': out += '\\'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned first = 0;
          if (!ReadHex4(first)) return false;
          unsigned cp = first;
          // A high surrogate joins a following low surrogate escape. A second
          // escape that is not a low surrogate stays a character of its own.
          if (vx::IsHighSurrogate(first) && size_ - pos_ >= 6 && data_[pos_] == '\\' &&
              data_[pos_ + 1] == 'u') {
            const std::size_t rewind = pos_;
            pos_ += 2;
            unsigned second = 0;
            if (!ReadHex4(second)) return false;
            if (vx::IsLowSurrogate(second)) {
              cp = vx::JoinSurrogates(first, second);
            } else {
              pos_ = rewind;
            }
          }
          // A lone surrogate is kept as its three-byte form.
          vx::AppendUtf8(out, cp, vx::Utf8Form::Lax);
          break;
        }
        default:
          return Fail("unknown escape");
      }
    }
    if (pos_ >= size_) return Fail("unterminated string");
  }
}

// Takes every character that could belong to a number first and checks the form afterwards, so
// "1-2" is reported as one malformed number instead of as 1 with stray text behind it.
bool JsonParser::ParseNumber(JsonValue& out) {
  const std::size_t start = pos_;
  if (data_[pos_] == '-') ++pos_;
  while (pos_ < size_) {
    const char c = data_[pos_];
    if (IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E') {
      ++pos_;
    } else {
      break;
    }
  }
  const std::string_view run(data_ + start, pos_ - start);
  long long magnitude = 0;
  double value = 0.0;
  bool ok = NumberForm(run, magnitude);
  if (ok) {
    const auto result = std::from_chars(run.data(), run.data() + run.size(), value);
    // std::from_chars reports both directions with the same error and leaves value unchanged, so
    // the magnitude has to decide: 1e-400 gives -400 and becomes zero, 1e400 gives 400 and is
    // refused.
    if (result.ec == std::errc::result_out_of_range) {
      // Too small to hold becomes a signed zero; too large is rejected.
      ok = magnitude < 0;
      value = run[0] == '-' ? -0.0 : 0.0;
    } else {
      ok = result.ec == std::errc() && result.ptr == run.data() + run.size() && std::isfinite(value);
    }
  }
  if (!ok) {
    // Moves the error position back to the start of the number.
    pos_ = start;
    return Fail("malformed number");
  }
  out.kind = JsonValue::Kind::Number;
  out.number = value;
  return true;
}

bool JsonParser::ParseArray(JsonValue& out, int depth) {
  ++pos_;
  out = JsonValue::MakeArray();
  SkipSpace();
  if (pos_ < size_ && data_[pos_] == ']') {
    ++pos_;
    return true;
  }
  for (;;) {
    SkipSpace();
    // The element is built in place. The reference stays valid during the nested parse because
    // that parse only changes the element, not this list.
    out.items.emplace_back();
    if (!ParseValue(out.items.back(), depth + 1)) return false;
    SkipSpace();
    if (pos_ >= size_) return Fail("unterminated array");
    const char c = data_[pos_];
    if (c == ']') {
      ++pos_;
      return true;
    }
    if (c != ',') return Fail("expected a comma or a closing bracket");
    ++pos_;
    // A closing bracket right after a comma ends the array, so "[1,]" has one item. "[,]" still
    // fails, because a value must come before the first comma.
    SkipSpace();
    if (pos_ < size_ && data_[pos_] == ']') {
      ++pos_;
      return true;
    }
  }
}

// Members keep the order of their first appearance; a repeated key replaces the value in place, so
// {"a":1,"b":2,"a":3} yields a=3, then b=2. Trailing commas are handled as in ParseArray.
bool JsonParser::ParseObject(JsonValue& out, int depth) {
  constexpr std::size_t kIndexFrom = 32;
  std::unordered_map<std::string, std::size_t> index;
  ++pos_;
  out = JsonValue::MakeObject();
  SkipSpace();
  if (pos_ < size_ && data_[pos_] == '}') {
    ++pos_;
    return true;
  }
  for (;;) {
    SkipSpace();
    if (pos_ >= size_ || data_[pos_] != '"') return Fail("expected a quoted key");
    std::string key;
    if (!ParseString(key)) return false;
    SkipSpace();
    if (pos_ >= size_ || data_[pos_] != ':') return Fail("expected a colon");
    ++pos_;
    SkipSpace();
    JsonValue value;
    if (!ParseValue(value, depth + 1)) return false;
    // Large objects keep a key index so duplicate detection stays linear.
    if (out.members.size() < kIndexFrom) {
      out.Set(std::move(key), std::move(value));
    } else {
      // Built once, when a member arrives with 32 already stored. Those keys are distinct because
      // Set merged any repeats, and members are never removed here, so the stored positions stay
      // right.
      if (index.empty()) {
        for (std::size_t i = 0; i < out.members.size(); ++i) index.emplace(out.members[i].key, i);
      }
      const auto found = index.find(key);
      if (found != index.end()) {
        out.members[found->second].value = std::move(value);
      } else {
        // The key is copied into the index before the next line moves it away, and the size before
        // the push is the new member's position.
        index.emplace(key, out.members.size());
        out.members.push_back(JsonMember{std::move(key), std::move(value)});
      }
    }
    SkipSpace();
    if (pos_ >= size_) return Fail("unterminated object");
    const char c = data_[pos_];
    if (c == '}') {
      ++pos_;
      return true;
    }
    if (c != ',') return Fail("expected a comma or a closing brace");
    ++pos_;
    SkipSpace();
    if (pos_ < size_ && data_[pos_] == '}') {
      ++pos_;
      return true;
    }
  }
}

// ---- writing ------------------------------------------------------------

void JsonEscape(std::string_view text, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    // The unsigned copy keeps bytes from 0x80 up from counting as negative, and so as below 32,
    // where char is signed.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 32) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
    }
  }
}

// Indented output ends with a line feed; compact output does not.
std::string JsonValue::Dump(std::int32_t indent) const {
  std::string out;
  DumpTo(out, indent, 0);
  if (indent >= 1) out += '\n';
  return out;
}

void JsonValue::DumpTo(std::string& out, std::int32_t indent, std::int32_t depth) const {
  switch (kind) {
    case Kind::Null:
      out += "null";
      return;
    case Kind::Bool:
      out += boolean ? "true" : "false";
      return;
    case Kind::Number:
      AppendNumber(number, out);
      return;
    case Kind::String:
      out += '"';
      JsonEscape(text, out);
      out += '"';
      return;
    case Kind::Array:
      // Empty containers stay on one line even when indenting, instead of opening a line for
      // nothing.
      if (items.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ',';
        Indent(out, indent, depth + 1);
        items[i].DumpTo(out, indent, depth + 1);
      }
      // The closing bracket goes back to the container's own depth, one level out from its items.
      Indent(out, indent, depth);
      out += ']';
      return;
    case Kind::Object:
      if (members.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ',';
        Indent(out, indent, depth + 1);
        out += '"';
        JsonEscape(members[i].key, out);
        out += indent > 0 ? "\": " : "\":";
        members[i].value.DumpTo(out, indent, depth + 1);
      }
      Indent(out, indent, depth);
      out += '}';
      return;
  }
}

// ---- lookups ------------------------------------------------------------

const JsonValue& JsonValue::Get(std::string_view key) const {
  if (kind == Kind::Object) {
    for (const JsonMember& member : members) {
      if (member.key == key) return member.value;
    }
  }
  return SharedNull();
}

const JsonValue& JsonValue::At(std::size_t index) const {
  if (kind == Kind::Array && index < items.size()) return items[index];
  return SharedNull();
}

// A member whose value is null counts as present, which Get alone cannot tell from a missing key.
bool JsonValue::Has(std::string_view key) const {
  if (kind != Kind::Object) return false;
  for (const JsonMember& member : members) {
    if (member.key == key) return true;
  }
  return false;
}

// Counts items or members; scalars give 0, and so does a string, whatever its length.
std::size_t JsonValue::Size() const {
  if (kind == Kind::Array) return items.size();
  if (kind == Kind::Object) return members.size();
  return 0;
}

// A value of another kind looks the same as an empty string here; IsString tells them apart.
const std::string& JsonValue::AsString() const { return kind == Kind::String ? text : SharedEmpty(); }

bool JsonValue::AsBool(bool fallback) const { return kind == Kind::Bool ? boolean : fallback; }

double JsonValue::AsNumber(double fallback) const { return kind == Kind::Number ? number : fallback; }

std::string JsonValue::AsStringOr(std::string_view fallback) const {
  return kind == Kind::String ? text : std::string(fallback);
}

std::int32_t JsonValue::AsInt(std::int32_t fallback) const {
  // NaN would fail both range comparisons below and reach the cast, whose result would be
  // undefined.
  if (kind != Kind::Number || std::isnan(number)) return fallback;
  constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  // The limits are tested as doubles before the cast, since converting an out-of-range double is
  // undefined. 3e9 gives 2147483647, and infinities saturate too.
  if (number <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (number >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(number);
}

// This getter and the next three need no check for a missing key: Get then returns the shared
// null, whose kind matches none of the types, so the fallback comes back.
bool JsonValue::GetBool(std::string_view key, bool fallback) const { return Get(key).AsBool(fallback); }

double JsonValue::GetNumber(std::string_view key, double fallback) const { return Get(key).AsNumber(fallback); }

std::int32_t JsonValue::GetInt(std::string_view key, std::int32_t fallback) const {
  return Get(key).AsInt(fallback);
}

std::string JsonValue::GetString(std::string_view key, std::string_view fallback) const {
  return Get(key).AsStringOr(fallback);
}

// ---- building -----------------------------------------------------------

JsonValue JsonValue::FromBool(bool value) {
  JsonValue v;
  v.kind = Kind::Bool;
  v.boolean = value;
  return v;
}

JsonValue JsonValue::FromNumber(double value) {
  JsonValue v;
  v.kind = Kind::Number;
  v.number = value;
  return v;
}

// Plain widening would turn 0.35f into about 0.349999994, and Dump would write those digits.
JsonValue JsonValue::FromFloat(float value) { return FromNumber(vx::WidenAsWritten(value)); }

JsonValue JsonValue::FromString(std::string value) {
  JsonValue v;
  v.kind = Kind::String;
  v.text = std::move(value);
  return v;
}

JsonValue JsonValue::MakeObject() {
  JsonValue v;
  v.kind = Kind::Object;
  return v;
}

JsonValue JsonValue::MakeArray() {
  JsonValue v;
  v.kind = Kind::Array;
  return v;
}

// A default-constructed value becomes an object on its first Set. An existing key keeps its
// position and only its value changes. Each call searches all members, which is why ParseObject
// switches to an index for large objects.
void JsonValue::Set(std::string key, JsonValue value) {
  if (kind == Kind::Null) kind = Kind::Object;
  for (JsonMember& member : members) {
    if (member.key == key) {
      member.value = std::move(value);
      return;
    }
  }
  members.push_back(JsonMember{std::move(key), std::move(value)});
}

// A Null value becomes an array on the first append. A list that may stay empty should start from
// MakeArray, or it is written as null instead of [].
void JsonValue::Append(JsonValue value) {
  if (kind == Kind::Null) kind = Kind::Array;
  items.push_back(std::move(value));
}

}  // namespace tb
