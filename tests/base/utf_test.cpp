// UTF-8 / UTF-16 conversion tables, malformed input included.
#include "base/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes unsigned values so that a table can also hold numbers above 0xFFFF, which reach the
// converter only where wchar_t is wider than 16 bits.
std::wstring Units(std::vector<unsigned> units) {
  std::wstring out;
  for (unsigned u : units) out.push_back(static_cast<wchar_t>(u));
  return out;
}

// The cast keeps the bit pattern, so bytes above 0x7F survive even where char is signed.
std::string Bytes(std::vector<unsigned> bytes) {
  std::string out;
  for (unsigned b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

struct Utf16Case {
  std::vector<unsigned> units;
  std::vector<unsigned> bytes;
};

TEST(Utf16ToUtf8, Table) {
  // EF BF BD is U+FFFD, the replacement character, and each unpaired surrogate gives one of them.
  // In D83D D83D DE00 the first unit is replaced and the second still pairs up: 0x10000 + 0x3D *
  // 0x400 + 0x200 = U+1F600, the bytes F0 9F 98 80.
  const Utf16Case cases[] = {
      {{}, {}},
      {{0x41}, {0x41}},
      {{0xE9}, {0xC3, 0xA9}},
      {{0x20AC}, {0xE2, 0x82, 0xAC}},
      {{0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
      {{0xD83D, 0x41}, {0xEF, 0xBF, 0xBD, 0x41}},   // high surrogate then a letter
      {{0xDE00}, {0xEF, 0xBF, 0xBD}},               // lone low surrogate
      {{0x41, 0xD83D}, {0x41, 0xEF, 0xBF, 0xBD}},   // high surrogate at the end
      {{0xD83D, 0xD83D, 0xDE00}, {0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80}},
      {{0x110000}, {0xEF, 0xBF, 0xBD}},             // not a UTF-16 unit
      {{0x1F600}, {0xEF, 0xBF, 0xBD}},              // a code point, but no UTF-16 unit
      {{0xFFFF}, {0xEF, 0xBF, 0xBF}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vx::Utf16ToUtf8(Units(c.units)), Bytes(c.bytes)) << "first unit " << (c.units.empty() ? 0 : c.units[0]);
  }
}

struct Utf8Case {
  std::vector<unsigned> bytes;
  std::vector<unsigned> units;
};

TEST(Utf8ToUtf16, Table) {
  // A malformed sequence costs one U+FFFD per rejected byte, not one for the whole sequence: E2 82
  // gives two. Reading resumes at the very next byte, so in E2 41 42 only E2 is replaced and both
  // letters survive.
  const Utf8Case cases[] = {
      {{}, {}},
      {{0xC3, 0xA9}, {0xE9}},
      {{0xC0, 0x80}, {0xFFFD, 0xFFFD}},                   // overlong zero
      {{0xE2, 0x82}, {0xFFFD, 0xFFFD}},                   // cut short
      {{0xED, 0xA0, 0x80}, {0xFFFD, 0xFFFD, 0xFFFD}},     // encoded surrogate
      {{0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},
      {{0xE2, 0x41, 0x42}, {0xFFFD, 0x41, 0x42}},
      {{0xF4, 0x90, 0x80, 0x80}, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // past U+10FFFF
      {{0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}},       // U+10FFFF
      {{0xF8, 0x41}, {0xFFFD, 0x41}},
      {{0xFC, 0x80, 0x80, 0x80}, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // 0xFC leads nothing
      {{0x80}, {0xFFFD}},
      {{0xE0, 0x9F, 0xBF}, {0xFFFD, 0xFFFD, 0xFFFD}},     // overlong 3-byte form
      {{0xF0, 0x8F, 0xBF, 0xBF}, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // overlong 4-byte form of U+FFFF
      {{0xEF, 0xBF, 0xBD}, {0xFFFD}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vx::Utf8ToUtf16(Bytes(c.bytes)), Units(c.units)) << "first byte " << (c.bytes.empty() ? 0 : c.bytes[0]);
  }
}

TEST(AppendUtf8, Table) {
  // The bytes of the strict form (the default) and of the lax form.
  const struct {
    char32_t cp;
    std::vector<unsigned> strict;
    std::vector<unsigned> lax;
  } cases[] = {
      {0x41, {0x41}, {0x41}},
      {0x7F, {0x7F}, {0x7F}},
      {0x7FF, {0xDF, 0xBF}, {0xDF, 0xBF}},
      {0x20AC, {0xE2, 0x82, 0xAC}, {0xE2, 0x82, 0xAC}},
      {0xD800, {0xEF, 0xBF, 0xBD}, {0xED, 0xA0, 0x80}},
      {0xDFFF, {0xEF, 0xBF, 0xBD}, {0xED, 0xBF, 0xBF}},
      {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}, {0xF4, 0x8F, 0xBF, 0xBF}},
      {0x110000, {0xEF, 0xBF, 0xBD}, {0xF4, 0x90, 0x80, 0x80}},
      {0x1FFFFF, {0xEF, 0xBF, 0xBD}, {0xF7, 0xBF, 0xBF, 0xBF}},
      {0x200000, {0xEF, 0xBF, 0xBD}, {0xEF, 0xBF, 0xBD}},
  };
  for (const auto& c : cases) {
    // Starting from "x" shows that the bytes are added after the text already there.
    std::string out = "x";
    vx::AppendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + Bytes(c.strict)) << "code point " << static_cast<unsigned>(c.cp);
    std::string lax = "x";
    vx::AppendUtf8(lax, c.cp, vx::Utf8Form::Lax);
    EXPECT_EQ(lax, "x" + Bytes(c.lax)) << "lax, code point " << static_cast<unsigned>(c.cp);
  }
}

TEST(Utf, RoundTripOfEveryPlane) {
  std::wstring units;
  for (char32_t cp : {U'\u0001', U'\u00FF', U'\u0800', U'\uFFFC', U'\U00010000', U'\U0010FFFF'}) {
    std::string utf8;
    vx::AppendUtf8(utf8, cp);
    units += vx::Utf8ToUtf16(utf8);
  }
  // The first four code points take one unit each and the last two a surrogate pair each: 4 + 2 *
  // 2 = 8.
  EXPECT_EQ(units.size(), 8u);
  EXPECT_EQ(vx::Utf8ToUtf16(vx::Utf16ToUtf8(units)), units);
}

TEST(Utf, PathsKeepTheirUtf8Bytes) {
  const std::wstring name = Units({'d', 0xE9, '/', 0xD83D, 0xDE00});
  const std::filesystem::path path = vx::PathFromUtf16(name);
  // The native path is compared as raw bytes, so the name must be stored as UTF-8 whatever the
  // locale; the slash passes through as an ordinary character.
  EXPECT_EQ(path.native(), Bytes({'d', 0xC3, 0xA9, '/', 0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_EQ(vx::PathToUtf16(path), name);
}

}  // namespace
