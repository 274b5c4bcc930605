// IEEE 754 binary16 ("half float") conversions shared by the drawing layer
// and its callers.
#pragma once

#include <cstdint>

namespace d2d {

// Exact: every half value has a float.
float HalfToFloat(std::uint16_t h);
// Rounds to nearest, ties to even, in the normal and the subnormal range.
// The sign is kept; NaN stays NaN (top ten mantissa bits kept, quiet bit
// set); magnitudes of 65520 and above become infinity, those of 2^-25 and
// below signed zero.
std::uint16_t FloatToHalf(float f);

}  // namespace d2d
