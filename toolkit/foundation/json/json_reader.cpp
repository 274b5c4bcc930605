// A recursive-descent reader for UTF-8 JSON text.
#include "toolkit/foundation/json/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/number_text.h"
#include "base/utf.h"
#include "toolkit/foundation/json/json_node.h"

namespace vx {
namespace {

constexpr int kMaxDepth = 100;
constexpr std::size_t kPollInterval = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The state of one document: the text, the position, the cancellation poll
// and the first failure's message.
class JsonReader {
 public:
  JsonReader(std::string_view text, const std::function<bool()>& cancel) : text_(text), cancel_(cancel) {}

  // document = ws value ws
  bool ParseDocument(JsonNode* out, std::string* error) {
    const bool ok = ParseDocumentBody(out);
    if (!ok && error) FormatError(error);
    return ok;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  bool Fail(const char* message) {
    message_ = message;
    return false;
  }

  bool ParseDocumentBody(JsonNode* out) {
    if (PollCancel()) return false;
    SkipWhitespace();
    if (!ParseValue(out, 0)) return false;
    SkipWhitespace();
    if (PollCancel()) return false;
    if (!AtEnd()) return Fail("trailing content");
    return true;
  }

  // Calls the callback at most once per kPollInterval bytes of progress; once
  // it has answered true, every poll answers true.
  bool PollCancel() {
    if (canceled_) return true;
    if (!cancel_ || pos_ < next_poll_) return false;
    next_poll_ = pos_ + kPollInterval;
    if (!cancel_()) return false;
    message_ = "canceled";
    canceled_ = true;
    return true;
  }

  // ws = *( %x20 / %x09 / %x0A / %x0D )
  void SkipWhitespace() {
    while (!AtEnd() && !canceled_) {
      if (PollCancel()) return;
      const char c = Peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  // value = string / array / object / "true" / "false" / "null" / number
  bool ParseValue(JsonNode* out, int depth) {
    if (PollCancel()) return false;
    if (depth > kMaxDepth) return Fail("nesting too deep");
    if (AtEnd()) return Fail("unexpected end of input");
    switch (Peek()) {
      case '"': {
        std::string text;
        if (!ParseString(text)) return false;
        *out = JsonNode(std::move(text));
        return true;
      }
      case '[': return ParseArray(out, depth);
      case '{': return ParseObject(out, depth);
      case 't':
        if (!MatchLiteral("true")) return Fail("expected true");
        *out = JsonNode(true);
        return true;
      case 'f':
        if (!MatchLiteral("false")) return Fail("expected false");
        *out = JsonNode(false);
        return true;
      case 'n':
        if (!MatchLiteral("null")) return Fail("expected null");
        *out = JsonNode();
        return true;
      default: return ParseNumber(out);
    }
  }

  // Only the word itself is matched; the byte after it is the caller's.
  bool MatchLiteral(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  enum class ListStep { Next, Closed, Failed };

  // Past "[" or "{": whitespace, then either the closing bracket at once (an
  // empty list) or a poll before the first item.
  ListStep AfterOpen(char close) {
    ++pos_;
    SkipWhitespace();
    if (!AtEnd() && Peek() == close) {
      ++pos_;
      return ListStep::Closed;
    }
    return PollCancel() ? ListStep::Failed : ListStep::Next;
  }

  // After an item of an array or object: whitespace, then "," (another item
  // follows) or the closing bracket.
  ListStep AfterItem(char close, const char* unterminated, const char* expected) {
    SkipWhitespace();
    if (AtEnd()) {
      Fail(unterminated);
      return ListStep::Failed;
    }
    const char c = Peek();
    if (c == ',') {
      ++pos_;
      return PollCancel() ? ListStep::Failed : ListStep::Next;
    }
    if (c != close) {
      Fail(expected);
      return ListStep::Failed;
    }
    ++pos_;
    return ListStep::Closed;
  }

  // array = "[" ws [ value ws *( "," ws value ws ) ] "]"
  bool ParseArray(JsonNode* out, int depth) {
    JsonNode::Array items;
    for (ListStep step = AfterOpen(']'); step != ListStep::Closed;
         step = AfterItem(']', "unterminated array", "expected , or ] in array")) {
      if (step == ListStep::Failed) return false;
      SkipWhitespace();
      JsonNode item;
      if (!ParseValue(&item, depth + 1)) return false;
      items.push_back(std::move(item));
    }
    *out = JsonNode(std::move(items));
    return true;
  }

  // object = "{" ws [ member ws *( "," ws member ws ) ] "}"
  // member = string ws ":" ws value
  bool ParseObject(JsonNode* out, int depth) {
    JsonNode::Object members;
    for (ListStep step = AfterOpen('}'); step != ListStep::Closed;
         step = AfterItem('}', "unterminated object", "expected , or } in object")) {
      if (step == ListStep::Failed) return false;
      SkipWhitespace();
      if (AtEnd() || Peek() != '"') return Fail("expected a quoted key");
      std::string key;
      if (!ParseString(key)) return false;
      SkipWhitespace();
      if (AtEnd() || Peek() != ':') return Fail("expected : after key");
      ++pos_;
      SkipWhitespace();
      JsonNode value;
      if (!ParseValue(&value, depth + 1)) return false;
      // Keys usually arrive sorted: append at the end then; otherwise insert
      // or replace, so a repeated key keeps its last value.
      if (!members.empty() && !(members.rbegin()->first < key)) {
        members.insert_or_assign(std::move(key), std::move(value));
      } else {
        members.emplace_hint(members.end(), std::move(key), std::move(value));
      }
    }
    *out = JsonNode(std::move(members));
    return true;
  }

  // string = quotation-mark *char quotation-mark
  // Plain bytes (control bytes, zero bytes and invalid UTF-8 included) are
  // copied in runs as they are; escapes are translated.
  bool ParseString(std::string& out) {
    ++pos_;
    out.clear();
    for (;;) {
      if (canceled_ || PollCancel()) return false;
      if (AtEnd()) return Fail("unterminated string");
      const std::size_t stop = text_.find_first_of("\"\\", pos_);
      if (stop == std::string_view::npos) return Fail("unterminated string");
      out.append(text_.data() + pos_, stop - pos_);
      pos_ = stop + 1;
      if (text_[stop] == '"') return true;
      if (AtEnd()) return Fail("unterminated escape");
      const char escape = Peek();
      ++pos_;
      switch (escape) {
        case '"': out.push_back('"'); break;
        case '/': out.push_back('/'); break;
        case '\\': out.push_back('\\'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u':
          if (!ParseUnicodeEscape(out)) return false;
          break;
        default: return Fail("unknown escape");
      }
    }
  }

  // The four digits after "\u", and for a high surrogate a following
  // "\uXXXX"; unpaired surrogates give U+FFFD.
  bool ParseUnicodeEscape(std::string& out) {
    std::uint16_t unit = 0;
    if (!ReadHex4(unit)) return Fail("bad \\u escape");
    char32_t code_point = unit;
    if (IsHighSurrogate(unit)) {
      code_point = 0xFFFD;
      if (text_.substr(pos_, 2) == "\\u") {
        pos_ += 2;
        std::uint16_t low = 0;
        if (!ReadHex4(low)) return Fail("bad \\u escape");
        if (IsLowSurrogate(low)) code_point = JoinSurrogates(unit, low);
      }
    } else if (IsLowSurrogate(unit)) {
      code_point = 0xFFFD;
    }
    AppendUtf8(out, code_point);
    return true;
  }

  // Four hexadecimal digits; on failure the position does not move.
  bool ReadHex4(std::uint16_t& unit) {
    if (text_.size() - pos_ < 4) return false;
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int digit = HexDigitValue(text_[pos_ + i]);
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    pos_ += 4;
    unit = static_cast<std::uint16_t>(value);
    return true;
  }

  // number = [ "-" ] int [ frac ] [ exp ]
  // int = "0" / digit1-9 *digit; frac = "." 1*digit; exp = ("e"/"E") ["-"/"+"] 1*digit
  bool ParseNumber(JsonNode* out) {
    const std::size_t start = pos_;
    const bool negative = !AtEnd() && Peek() == '-';
    if (negative) ++pos_;
    if (AtEnd()) return Fail("invalid number");
    if (Peek() == '0') {
      ++pos_;
      if (!AtEnd() && IsDigit(Peek())) return Fail("invalid number");
    } else if (IsDigit(Peek())) {
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
    } else {
      return Fail("invalid number");
    }
    const std::size_t integral_end = pos_;
    bool is_double = false;
    if (!AtEnd() && Peek() == '.') {
      ++pos_;
      if (AtEnd() || !IsDigit(Peek())) return Fail("invalid number");
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
      is_double = true;
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      ++pos_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++pos_;
      if (AtEnd() || !IsDigit(Peek())) return Fail("invalid number");
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
      is_double = true;
    }
    if (is_double) return ConvertDoubleToken(start, out);

    // Exact integers: the magnitude is accumulated with an overflow test.
    const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : std::numeric_limits<std::uint64_t>::max();
    std::uint64_t magnitude = 0;
    for (std::size_t i = start + (negative ? 1 : 0); i < integral_end; ++i) {
      const auto digit = static_cast<std::uint64_t>(text_[i] - '0');
      if (magnitude > (limit - digit) / 10) return ConvertDoubleToken(start, out);
      magnitude = magnitude * 10 + digit;
    }
    if (negative) {
      // -2^63 has no positive counterpart: negate in unsigned arithmetic.
      *out = JsonNode(static_cast<std::int64_t>(0 - magnitude));
    } else if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      *out = JsonNode(static_cast<std::int64_t>(magnitude));
    } else {
      *out = JsonNode(magnitude);
    }
    return true;
  }

  // The token from `start` to the position as the nearest double, converted
  // locale-free; out of range or not finite fails.
  bool ConvertDoubleToken(std::size_t start, JsonNode* out) {
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return Fail("number out of range");
    *out = JsonNode(value);
    return true;
  }

  void FormatError(std::string* error) const {
    *error = message_ + " at byte ";
    AppendInteger(*error, static_cast<std::uint64_t>(pos_));
  }

  std::string_view text_;
  const std::function<bool()>& cancel_;
  std::size_t pos_ = 0;
  std::size_t next_poll_ = 0;
  bool canceled_ = false;
  std::string message_ = "invalid JSON";
};

}  // namespace

bool ParseJson(std::string_view text, JsonNode* out, std::string* error, const std::function<bool()>& cancel) {
  if (!out) return false;
  JsonReader reader(SkipUtf8Bom(text), cancel);
  return reader.ParseDocument(out, error);
}

}  // namespace vx
