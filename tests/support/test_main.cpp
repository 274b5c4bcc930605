// Shared test entry point: character classes follow UTF-8 before any test runs.
#include <clocale>

#include <gtest/gtest.h>

// Two system libraries keep a few bytes for the life of the process:
// fontconfig its parsed configuration (inside FcInit), and the D-Bus client
// library its connection state (SDL's audio start-up opens it). The leak
// checker of the sanitizer build is told to ignore allocations made inside
// them. The hook is read only by the sanitizer's runtime.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
