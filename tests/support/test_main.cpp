// Shared test entry point: character classes follow UTF-8 before any test runs.
#include <clocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
