/*
 * Turns zero-terminated source text into tokens appended to the context's token array, closing
 * with a TV_TOK_END token. The main loop looks at one or two characters, skips blanks and comments
 * itself, and hands numbers and quoted literals to helpers that share one cursor. Everything ends
 * in tv_push_token, which alone grows the array and enforces its limit. Lexical errors are
 * reported on the context while the return value stays 0, so the result code says nothing about
 * them.
 */
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_preprocess.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An integer token's value, read the way C's strtoul reads base 0 (a leading
// 0x is hexadecimal, a leading 0 octal, else decimal) and saturated at
// 4294967295 as a 32-bit unsigned long would be.
std::uint32_t IntegerValue(const char* p, const char* end) {
  std::uint32_t base = 10;
  // At least one hexadecimal digit must follow the 0x. A bare "0x" drops to the octal branch and
  // gives 0, because the loop stops at the x.
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && end - p >= 3 && HexValue(p[2]) >= 0) {
    base = 16;
    p += 2;
  } else if (p < end && p[0] == '0') {
    base = 8;
  }
  std::uint64_t value = 0;
  for (; p < end; ++p) {
    const int d = HexValue(*p);
    // Stops at a suffix or at a digit outside the base: "12u" gives 12, "017" gives 15, and "089"
    // gives 0 because 8 is no octal digit.
    if (d < 0 || static_cast<std::uint32_t>(d) >= base) break;
    value = value * base + static_cast<std::uint32_t>(d);
    // Testing after each digit keeps value within 32 bits on entry to the next step, so the 64-bit
    // product cannot wrap.
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<std::uint32_t>(value);
}

// Halfway between the largest float and the next power of two: doubles from
// here on round to infinity when stored as f32, those below it to a float.
constexpr double kFloatOverflow = 0x1.ffffffp127;

// A float token's value, read as strtod reads it but without regard to the
// locale, then stored as f32 with rounding to nearest; out-of-range texts
// give infinity or 0.
float FloatValue(const char* p, const char* end) {
  double value = 0.0;
  // Parsing ends at the first character that does not fit, so the f of "1.5f" is ignored and "1e"
  // without exponent digits reads as 1.
  const auto r = std::from_chars(p, end, value, std::chars_format::general);
  if (r.ec == std::errc()) {
    // Must come before the cast, since C++ leaves converting a double beyond float's range
    // undefined.
    if (std::fabs(value) >= kFloatOverflow) return std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
  }
  if (r.ec != std::errc::result_out_of_range) return 0.0f;
  // Out of range for a double: decide between overflow and underflow from the
  // decimal exponent of the first significant digit.
  std::int64_t exponent = 0;
  std::int64_t lead = 0;  // position of the first nonzero digit relative to the point
  bool seen_point = false;
  bool seen_digit = false;
  std::int64_t int_digits = 0;
  const char* q = p;
  for (; q < end && (IsDigit(*q) || *q == '.'); ++q) {
    if (*q == '.') {
      seen_point = true;
      continue;
    }
    if (!seen_point) ++int_digits;
    if (*q != '0' && !seen_digit) {
      seen_digit = true;
      lead = seen_point ? -(q - p - int_digits) : int_digits;
    }
  }
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    for (; q < end && IsDigit(*q); ++q) {
      // The exponent stops growing once it has six digits, so a very long run of digits cannot
      // overflow it.
      if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
    }
    if (negative) exponent = -exponent;
  }
  return lead + exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
}

// The scan state that the helpers advance through a pointer. p, line and column have to move
// together, because the position is never recomputed from the text.
struct Lexer {
  tv_compiler* ctx;
  const char* text;
  const char* p;
  std::uint32_t line;
  std::uint32_t column;
  const char* file;
};

// Appends a token whose spelling is exactly the source slice, with number values computed from
// that same slice. It does not move the cursor; the caller does that afterwards, so lx->line and
// lx->column still name the token's start here.
void Push(Lexer* lx, std::uint32_t kind, const char* start, std::size_t n, std::uint32_t line, std::uint32_t column) {
  tv_token t{};
  t.kind = kind;
  t.text = tv_intern_len(lx->ctx, start, static_cast<std::int32_t>(n));
  t.length = static_cast<std::uint32_t>(n);
  t.line = line;
  t.column = column;
  t.file = lx->file;
  if (kind == TV_TOK_INT) t.int_value = IntegerValue(start, start + n);
  if (kind == TV_TOK_FLOAT) t.float_value = FloatValue(start, start + n);
  tv_push_token(lx->ctx, &t);
}

// Length of the punctuator at p (1 to 3).
std::size_t PunctuatorLength(const char* p) {
  const char c = p[0];
  // p[0] is not the terminator, so p[1] can be read; p[2] is read only once p[1] has matched a
  // nonzero character.
  const char d = p[1];
  switch (c) {
    case '<':
    case '>':
      // Longest match first: "<<=" is 3, "<<" and "<=" are 2, "<" is 1.
      if (d == c) return p[2] == '=' ? 3 : 2;
      return d == '=' ? 2 : 1;
    case '-':
      return d == '-' || d == '=' || d == '>' ? 2 : 1;
    case '=':
    case '!':
      return d == '=' ? 2 : 1;
    case '&':
    case '|':
      return d == c || d == '=' ? 2 : 1;
    case '+':
      return d == '+' || d == '=' ? 2 : 1;
    case '%':
    case '*':
    case '/':
    case '^':
      return d == '=' ? 2 : 1;
    default:
      // Any character not listed becomes a one-character punctuator without an error here.
      return 1;
  }
}

// A string or character literal starting at the quote.
void Literal(Lexer* lx) {
  // Works in two passes: the first measures the raw contents to choose a buffer, the second
  // decodes them and moves the cursor. Both must agree on where the literal ends.
  const char quote = *lx->p;
  const std::uint32_t line = lx->line;
  const std::uint32_t column = lx->column;
  const char* start = ++lx->p;
  ++lx->column;
  // The decoded contents are never longer than the raw ones.
  const char* raw_end = start;
  // A backslash takes its next character along, so an escaped quote does not end the literal.
  // Neither pass crosses a newline.
  while (*raw_end && *raw_end != '\n' && *raw_end != quote)
    raw_end += (*raw_end == '\\' && raw_end[1] && raw_end[1] != '\n') ? 2 : 1;
  const auto raw = static_cast<std::size_t>(raw_end - start);
  char small[256];
  // Up to 255 raw characters use the stack buffer; 256 or more take arena memory.
  char* buf = raw < sizeof small ? small : static_cast<char*>(tv_arena_alloc(lx->ctx, raw + 1));
  std::size_t n = 0;
  bool closed = false;
  while (*lx->p && *lx->p != '\n') {
    char c = *lx->p;
    if (c == quote) {
      closed = true;
      ++lx->p;
      ++lx->column;
      break;
    }
    if (c == '\\' && lx->p[1] && lx->p[1] != '\n') {
      const char e = lx->p[1];
      c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
      lx->p += 2;
      lx->column += 2;
    } else {
      ++lx->p;
      ++lx->column;
    }
    // Without a buffer the loop still runs, so the cursor ends up past the literal and scanning
    // does not resume inside it.
    if (buf) buf[n++] = c;
  }
  // Reported at the opening quote. The contents read so far still become a token.
  if (!closed) tv_error_at(lx->ctx, line, column, "unterminated quoted literal");
  if (!buf) return;  // the arena failed and said so
  tv_token t{};
  t.kind = quote == '"' ? TV_TOK_STRING : TV_TOK_CHAR;
  // The length is passed explicitly because \0 can put a zero byte inside the contents.
  t.text = tv_intern_len(lx->ctx, buf, static_cast<std::int32_t>(n));
  t.length = quote == '"' ? static_cast<std::uint32_t>(n) : 0;
  // A character token takes its first byte as unsigned, so bytes above 127 stay positive: 'ab'
  // gives 97 and '' gives 0.
  t.int_value = quote == '"' || n == 0 ? 0 : static_cast<unsigned char>(buf[0]);
  t.line = line;
  t.column = column;
  t.file = lx->file;
  tv_push_token(lx->ctx, &t);
}

// A number starting at a digit, or at '.' followed by a digit.
void Number(Lexer* lx) {
  const char* start = lx->p;
  const char* q = start;
  bool is_float = false;
  // The hexadecimal loop takes e and f as digits, so 0x1f is an integer and not a float with a
  // suffix. "0x" without a digit yields the integer 0, and the x starts an identifier.
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && HexValue(q[2]) >= 0) {
    q += 2;
    while (HexValue(*q) >= 0) ++q;
  } else {
    while (IsDigit(*q)) ++q;
    // Digits are optional on either side of the point: "1." and ".5" are both floats.
    if (*q == '.') {
      is_float = true;
      ++q;
      while (IsDigit(*q)) ++q;
    }
    if (*q == 'e' || *q == 'E') {
      is_float = true;
      ++q;
      if (*q == '+' || *q == '-') ++q;
      while (IsDigit(*q)) ++q;
    }
  }
  if (*q == 'f' || *q == 'F') {
    is_float = true;
    ++q;
  }
  // Takes at most one such letter, which becomes part of the token's text but does not change its
  // kind.
  if (*q == 'l' || *q == 'L' || *q == 'u' || *q == 'U') ++q;
  const auto n = static_cast<std::size_t>(q - start);
  Push(lx, is_float ? TV_TOK_FLOAT : TV_TOK_INT, start, n, lx->line, lx->column);
  lx->p = q;
  lx->column += static_cast<std::uint32_t>(n);
}

}  // namespace

// Plain ASCII ranges, independent of the locale; bytes above 127 are never identifier characters.
bool tv_is_ident_start(int c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool tv_is_ident_char(int c) { return tv_is_ident_start(c) || (c >= '0' && c <= '9'); }

// Copies the record into the array, so callers may pass a local one. At the limit or when memory
// fails, the token is dropped and the count stays as it was.
void tv_push_token(tv_compiler* ctx, const tv_token* token) {
  if (!ctx || !token) return;
  if (ctx->token_count >= TV_MAX_TOKENS) {
    tv_error_at(ctx, token->line, token->column, "too many tokens");
    return;
  }
  auto* tokens = static_cast<tv_token*>(tv_arena_room(ctx, ctx->tokens, sizeof(tv_token),
                                                      static_cast<std::uint32_t>(ctx->token_count),
                                                      &ctx->token_capacity, TV_MAX_TOKENS));
  if (!tokens) return;
  // Growing may give a different array, so the pointer is stored before the write; do not keep
  // pointers to earlier tokens across a push.
  ctx->tokens = tokens;
  ctx->tokens[ctx->token_count++] = *token;
}

int tv_lex(tv_compiler* ctx, const char* text, const char* file) { return tv_lex_from(ctx, text, 1, file); }

int tv_lex_from(tv_compiler* ctx, const char* text, std::uint32_t first_line, const char* file) {
  if (!ctx) return 0;
  // A null text is read as empty and yields just the end token.
  Lexer lx{ctx, text ? text : "", text ? text : "", first_line, 1, file};
  while (*lx.p) {
    const char c = *lx.p;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++lx.p;
      ++lx.column;
    } else if (c == '\n') {
      ++lx.p;
      ++lx.line;
      lx.column = 1;
    } else if (c == '/' && lx.p[1] == '/') {
      // Leaves the newline in place so that the main loop counts the line.
      while (*lx.p && *lx.p != '\n') {
        ++lx.p;
        ++lx.column;
      }
    } else if (c == '/' && lx.p[1] == '*') {
      const std::uint32_t line = lx.line;
      const std::uint32_t column = lx.column;
      lx.p += 2;
      lx.column += 2;
      bool closed = false;
      while (*lx.p) {
        if (lx.p[0] == '*' && lx.p[1] == '/') {
          lx.p += 2;
          lx.column += 2;
          closed = true;
          break;
        }
        if (*lx.p == '\n') {
          ++lx.line;
          lx.column = 1;
        } else {
          ++lx.column;
        }
        ++lx.p;
      }
      if (!closed) {
        tv_error_at(ctx, line, column, "unterminated block comment");
        // The text is used up at this point; leaving the main loop still lets the end token be
        // pushed.
        break;
      }
    } else if (tv_is_ident_start(static_cast<unsigned char>(c))) {
      const char* start = lx.p;
      while (tv_is_ident_char(static_cast<unsigned char>(*lx.p))) ++lx.p;
      const auto n = static_cast<std::size_t>(lx.p - start);
      // Keywords are not told apart here; they come out as identifiers too. The column advances
      // only after the push, so the token keeps its starting column.
      Push(&lx, TV_TOK_IDENT, start, n, lx.line, lx.column);
      lx.column += static_cast<std::uint32_t>(n);
    } else if (IsDigit(c) || (c == '.' && IsDigit(lx.p[1]))) {
      // A '.' with no digit after it does not come here and becomes a punctuator.
      Number(&lx);
    } else if (c == '"' || c == '\'') {
      Literal(&lx);
    } else {
      const std::size_t n = PunctuatorLength(lx.p);
      Push(&lx, TV_TOK_PUNCT, lx.p, n, lx.line, lx.column);
      lx.p += n;
      lx.column += static_cast<std::uint32_t>(n);
    }
  }
  tv_token end{};
  end.kind = TV_TOK_END;
  end.text = tv_intern_len(ctx, "", 0);
  end.line = lx.line;
  end.column = lx.column;
  end.file = file;
  tv_push_token(ctx, &end);
  return 0;
}
