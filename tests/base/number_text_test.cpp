// Number texts: hexadecimal digit values, integers and the 17-digit double
// form, whose text reads back as the same double.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "base/number_text.h"

namespace {

TEST(NumberText, HexDigitValue) {
  const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10},
                                        {'F', 15}, {'g', -1}, {'G', -1}, {'/', -1}, {' ', -1}};
  for (const auto& [c, value] : cases) EXPECT_EQ(vx::HexDigitValue(c), value) << c;
}

TEST(NumberText, Integers) {
  std::string out = "x";
  vx::AppendInteger(out, std::numeric_limits<std::int64_t>::min());
  vx::AppendInteger(out, std::uint64_t{0});
  vx::AppendInteger(out, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(out, "x-9223372036854775808018446744073709551615");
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
  for (const auto& [value, text] : cases) {
    std::string out;
    vx::AppendDoubleText(out, value);
    EXPECT_EQ(out, text);
    double back = 1;
    std::from_chars(out.data(), out.data() + out.size(), back);
    EXPECT_EQ(back, value) << out;
  }
}

}  // namespace
