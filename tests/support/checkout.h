// The checkout the tests were built from, for tests that read files kept in
// it (the embedded fonts, the songs).
#pragma once

#include <string>
#include <string_view>

namespace vesk_test {

// The absolute path of <relative> (a path such as "content/fonts/x.ttf")
// inside the checkout.
std::string CheckoutPath(std::string_view relative);

}  // namespace vesk_test
