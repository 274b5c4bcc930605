// The compiler tests read this small library in place of the built-in one
// (tvtest::Context hands it to every context it makes), so that their
// expectations do not move when the real library text changes.
// Its abstract module is checked only in a program that makes a child of it,
// and then reads a global lib_level that such a program has to declare: the
// checker tests use it for messages placed in the library's own lines.
#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {

extern const char kTestMusicLibrary[] =
    "#pragma once\n"
    "// library used by the compiler tests\n"
    "int lib_marker;\n"
    "struct LibOut { float l; };\n"
    "abstract module LibOut* lib_voice { this->l = lib_level; }\n";

}  // namespace tvtest
