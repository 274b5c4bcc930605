// Number texts: hexadecimal digit values, integers, and the 17-digit and
// shortest double forms, whose texts read back as the same double.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "base/number_text.h"

namespace {

TEST(NumberText, HexDigitValue) {
  // '/' stands just below '0', and 'g' and 'G' just above the last hex letters, so a range test
  // that is off by one at these edges fails.
  const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10},
                                        {'F', 15}, {'g', -1}, {'G', -1}, {'/', -1}, {' ', -1}};
  for (const auto& [c, value] : cases) EXPECT_EQ(vx::HexDigitValue(c), value) << c;
}

TEST(NumberText, Integers) {
  // The leading "x" shows that the calls append rather than overwrite. No separator is added, so
  // the expected text is the lowest int64, 0 and the highest uint64 run together.
  std::string out = "x";
  vx::AppendInteger(out, std::numeric_limits<std::int64_t>::min());
  vx::AppendInteger(out, std::uint64_t{0});
  vx::AppendInteger(out, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(out, "x-9223372036854775808018446744073709551615");
}

// Each value appended alone gives its text, which reads back as the value.
template <std::size_t N>
void ExpectTexts(void (*append)(std::string&, double), const std::pair<double, const char*> (&cases)[N]) {
  for (const auto& [value, text] : cases) {
    std::string out;
    append(out, value);
    EXPECT_EQ(out, text);
    // Neither table holds 1, so a text that from_chars cannot read leaves 1 here and fails the
    // comparison.
    double back = 1;
    std::from_chars(out.data(), out.data() + out.size(), back);
    // -0.0 compares equal to 0.0, so only the text comparison above checks the sign of a zero.
    EXPECT_EQ(back, value) << out;
  }
}

TEST(NumberText, DoublesInTheSeventeenDigitForm) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {123.0, "123"},
      {8999999999999998.0, "8999999999999998"},
      {0.1, "0.10000000000000001"},
      {-2.5, "-2.5"},
      {1e17, "1e+17"},
      {1.5e-7, "1.4999999999999999e-07"},
      {5e-324, "4.9406564584124654e-324"},
  };
  ExpectTexts(vx::AppendDoubleText, cases);
}

TEST(NumberText, DoublesInTheirShortestForm) {
  // 8999999999999998 keeps all its digits while 9e15 already takes an exponent, which pins the
  // switch between the two notations.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {100000.0, "100000"},
      {8999999999999998.0, "8999999999999998"},
      {9e15, "9e+15"},
      {0.1, "0.1"},
      {0.35, "0.35"},
      {-2.5, "-2.5"},
      {1e20, "1e+20"},
      {1.5e-7, "1.5e-07"},
      {0.30000000000000004, "0.30000000000000004"},
      {5e-324, "5e-324"},
  };
  ExpectTexts(vx::AppendShortestDoubleText, cases);
}

TEST(NumberText, FloatsWidenAsTheyAreWritten) {
  // A plain cast of 0.35f gives about 0.34999999404; the expected value is the double nearest to
  // the decimal 0.35 instead.
  const std::pair<float, double> cases[] = {
      {0.35f, 0.35}, {0.7f, 0.7}, {0.1f, 0.1}, {1.0f, 1.0}, {0.0f, 0.0}, {0.12345679f, 0.12345679}, {1e-8f, 1e-8},
  };
  for (const auto& [value, widened] : cases) {
    EXPECT_EQ(vx::WidenAsWritten(value), widened) << value;
    EXPECT_EQ(static_cast<float>(vx::WidenAsWritten(value)), value) << value;
  }
}

}  // namespace
