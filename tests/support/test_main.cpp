// Shared test entry point: character classes follow UTF-8 before any test runs.
#include <clocale>

#include <gtest/gtest.h>

// fontconfig parses its configuration once (inside FcInit) and keeps a few
// bytes of it for the life of the process; the leak checker of the sanitizer
// build is told to ignore allocations made inside that library. The hook is
// read only by the sanitizer's runtime.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
