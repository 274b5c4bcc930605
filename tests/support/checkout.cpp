// The checkout's path, compiled into this one file only: every other test file
// then compiles alike in each clone and hits the compiler cache.
#include "tests/support/checkout.h"

namespace vesk_test {

std::string CheckoutPath(std::string_view relative) {
  std::string path = VESK_SOURCE_DIR;
  path += '/';
  path += relative;
  return path;
}

}  // namespace vesk_test
