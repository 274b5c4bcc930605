// The messages of the parser and the checker: for each source, the first
// message with its file, line and column, and how many messages there are.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {
namespace {

// One source text and the exact outcome expected of it. The position in first is compared as text,
// so changing the spacing or line breaks of a source means working out its line and column again.
struct Case {
  std::string text;
  std::string first;  // "file:line:column: message"
  // The total left in diag_count, follow-on messages included: "int a, b;" first fails at the
  // comma in column 6, and the parser's recovery brings the total to 4.
  int count;
};

// Runs every source through the whole front end, so a parser case also shows that the program was
// stopped there. The source is attached to each check, since all cases of a table fail at the same
// code lines.
void ExpectFirstMessages(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new context for each case keeps errors and declarations of one source out of the next. No
    // file name is given here or to RunFrontEnd, and the expected messages then carry "<input>".
    // The capacity of 64 is well above the largest count in the tables, 7.
    Context ctx(nullptr, nullptr, 64);
    EXPECT_FALSE(RunFrontEnd(ctx, c.text)) << c.text;
    const std::vector<std::string> messages = ctx.Messages();
    // front() and back() below need at least one message. ASSERT returns from this function, so a
    // source without messages also ends the run of the cases after it, while a failed EXPECT lets
    // them go on.
    ASSERT_FALSE(messages.empty()) << c.text;
    EXPECT_EQ(messages.front(), c.first) << c.text;
    // The last message is printed because a wrong count usually comes from the follow-on messages,
    // which the comparison with first does not show.
    EXPECT_EQ(ctx->diag_count, c.count) << c.text << "\nlast: " << messages.back();
  }
}

// Declares a struct O { float l; } and a module b producing it.
const std::string kTwoModules =
    "struct O { float l; };\n"
    "module O* b { this->l = 1.0; }\n";

// These sources fail before the checker is reached, so the counts hold messages of the earlier
// stages only. They also pin down how the parser recovers: a change in where it resumes can alter
// a count and leave the first message as it was.
TEST(Diagnostics, Parser) {
  // Columns count from 1 and point at the offending token. When the text ends too early, they
  // point one past its last character: "static" has 6 characters and reports column 7. In the
  // nine-dimension array the brackets open at columns 6, 9, 12 and so on, so column 30 is the
  // ninth and eight dimensions are accepted. The score case has two positions: column 8 is the
  // score keyword, and character 3 counts inside the string "C X".
  ExpectFirstMessages({
      {"int a, b;", "<input>:1:6: expected ';'", 4},
      {"}", "<input>:1:1: expected declaration", 1},
      {"static", "<input>:1:7: expected declaration", 1},
      {"void f() { int 5; }", "<input>:1:16: expected identifier", 1},
      {"int 5;", "<input>:1:5: expected identifier", 3},
      {"void f() { x = ) ; }", "<input>:1:16: expected expression", 1},
      {"void f() { static x = 1; }", "<input>:1:19: expected type after static", 1},
      {"module;", "<input>:1:7: expected module output type", 2},
      {"struct O { float l; }; module O* ;", "<input>:1:34: expected module name", 2},
      {"struct O { float l; }; module O* m : ;", "<input>:1:38: expected parent module name", 1},
      {"abstract struct", "<input>:1:10: expected 'module'", 2},
      {"module Nope* m { }", "<input>:1:1: unknown struct 'Nope' for module", 1},
      {"void master(float pins[]) { }", "<input>:1:13: expected master body", 6},
      {"score = \"C\";", "<input>:1:7: expected score name", 4},
      {"score s = 5;", "<input>:1:1: score expects a string literal", 3},
      {"static score s = \"C X\";", "<input>:1:8: score: unknown token 'X' (at character 3)", 1},
      {"struct Note { int x; };", "<input>:1:8: Note is a builtin struct", 1},
      {"struct 5;", "<input>:1:8: expected struct name", 3},
      {"void f(struct 5 x);", "<input>:1:15: expected struct name", 7},
      {"struct S { 5; int x; };", "<input>:1:12: expected field type", 2},
      {"struct S { int ; };", "<input>:1:16: expected field name", 4},
      {"void f(5) { }", "<input>:1:8: expected parameter type", 7},
      {"clip c : bogus;", "<input>:1:10: unknown wrap or filter mode", 1},
      {"float buf[N];", "<input>:1:11: array size must be a positive integer constant", 6},
      {"float buf[0];", "<input>:1:11: array size must be a positive integer constant", 1},
      {"float buf['a'];", "<input>:1:11: array size must be a positive integer constant", 6},  // a character is no size
      {"int a[1][1][1][1][1][1][1][1][1];", "<input>:1:30: too many array dimensions", 1},
      {"void f() { if x) 0; }", "<input>:1:15: expected '('", 1},
      {"void f() { ; }", "<input>:1:12: expected expression", 2},  // no empty statement
      {"void f() { 5[x]; }", "<input>:1:13: expected ';'", 5},
      {"void f() { while (1) { }", "<input>:1:25: expected '}'", 1},
  });
}

// These sources parse, so their messages come from the checks on declarations: module parents,
// initial values, frame size, and what master may call.
TEST(Diagnostics, Checker) {
  // A and B have equal fields, yet the child is refused, so output types are matched by struct and
  // not by layout. Each Big takes 2 * 40000 * 4 = 320000 bytes, and two of them exceed the module
  // frame. The ban on waiting follows calls: master calls v, v calls w, and w waits, which is
  // reported at master itself in 3:1. A direct yield is reported at the call, in 2:3. The last
  // case shows main held to the same rule.
  ExpectFirstMessages({
      {"struct A { float l; };\nstruct B { float l; };\nabstract module A* base { this->l = 1.0; }\n"
       "module B* child : base;",
       "<input>:4:1: child output type must match the abstract parent", 1},
      {"struct A { float l; };\nmodule A* child : nothing;", "<input>:2:1: parent 'nothing' is not an abstract module",
       1},
      {"struct A { float l; };\nmodule A* real { }\nmodule A* child : real;",
       "<input>:3:1: parent 'real' is not an abstract module", 1},
      {"struct Big { float a[40000]; float b[40000]; };\nstruct A { float l; };\nmodule A* m { Big x; Big y; }",
       "<input>:3:1: module frame is too large", 1},
      {"int a[3] = 5;", "<input>:1:12: an array is initialized with { ... }", 1},
      {"int a[2] = {1, 2, 3};", "<input>:1:12: too many initializers: the array holds 2", 1},
      {"Note n = 5;", "<input>:1:10: a struct is initialized with { ... }", 1},
      {"Note n = {1, 2, 3, 4, 5};", "<input>:1:10: too many initializers: 'Note' has 4 fields", 1},
      {"float f = {1};", "<input>:1:11: a number is initialized without { }", 1},
      {"int g = nope;", "<input>:1:9: an initial value here must be a constant expression", 1},
      {"void f() { static float s = f2; }", "<input>:1:29: an initial value here must be a constant expression", 2},
      {"float* p = 0;", "<input>:1:12: this type cannot have an initial value", 1},
      {"void w() { wait(1); }\nvoid v() { w(); }\nmaster {\n  v();\n}",
       "<input>:3:1: master cannot yield, wait, or sustain", 1},
      {"master {\n  yield(1);\n}", "<input>:2:3: master cannot yield, wait, or sustain", 2},
      {"main { sustain_ms(5) { } }", "<input>:1:8: master cannot yield, wait, or sustain", 2},
  });
}

// Covers names, fields, assignments, calls and returns inside bodies. Nothing calls the function f
// in these sources, so the cases also show that a body is checked whether or not it is used.
TEST(Diagnostics, Bodies) {
  // Assignment errors point at the operator: in "5 = 3" the 5 is at column 12 and the message at
  // 14. Wrong arguments are reported at the called name, so the message has to say which one it
  // means. It uses ordinal words up to the tenth and then "the next argument", which is why the
  // two twelve-parameter sources put q eleventh and tenth. The last case depends on Context having
  // swapped in the test library, whose own file name and line are expected.
  ExpectFirstMessages({
      {"void f() { int x = \"a\"; }", "<input>:1:20: string literals are not values; use score or a clip hint", 1},
      // An unknown name is not assignable: the assignment reports too.
      {"void f() { y = 1; }", "<input>:1:12: unknown identifier 'y'", 2},
      {"void f() { float x = sin; }", "<input>:1:22: 'sin' is a function; call it with ( )", 1},
      {"void g() { }\nvoid f() { int x = g; }", "<input>:2:20: 'g' is a function; call it with ( )", 1},
      {"void f() { this; }", "<input>:1:12: 'this' is only valid in a module", 1},
      {"void f() { int x; *x = 1; }", "<input>:1:19: dereference of a non-pointer", 1},
      {"void f() { int x; x[0] = 1; }", "<input>:1:20: index of a non-array", 1},
      {"void f() { int x; x{0} = 1; }", "<input>:1:20: index of a non-array", 1},
      {"void f() { int x; x.y = 1; }", "<input>:1:21: no field 'y'", 2},
      {"void f() { Note n; float p = n.pitch; }", "<input>:1:32: no field 'pitch'", 1},
      {"void f() { while (1) { } else { } }", "<input>:1:33: expected expression", 3},  // else belongs to if only
      {"void f() { float x = sound->channel9; }", "<input>:1:29: no field 'channel9'", 1},
      {"void f() { float x = sound->channel0; }", "<input>:1:29: no field 'channel0'", 1},
      // channel0 names no element, even where the element before channel1 is a field
      {"struct S { float a; float channel[8]; };\nvoid f() { S s; float x = s.channel0; }",
       "<input>:2:29: no field 'channel0'", 1},
      {"void f() { float x = sound->channel10; }", "<input>:1:29: no field 'channel10'", 1},
      {"void f() { float x = sound->xhannel1; }", "<input>:1:29: no field 'xhannel1'", 1},
      {"void f() { Note n; float p = n.channel1; }", "<input>:1:32: no field 'channel1'", 1},
      {"void f() { int a[3]; int n = a->length; }", "<input>:1:33: no field 'length'", 1},
      {"void f() { int x; int n = x.length; }", "<input>:1:29: no field 'length'", 1},
      {"void f() { Note a; Note b; a = b; }",
       "<input>:1:30: a struct or array cannot be assigned whole; assign its fields", 1},
      {"void f() { 5 = 3; }", "<input>:1:14: the left side of '=' cannot be assigned", 1},
      {"void f() { clip c; c.nch = 2; }", "<input>:1:26: the left side of '=' cannot be assigned", 1},
      {"void f() { KIT_KICK += 3; }", "<input>:1:21: the left side of '=' cannot be assigned", 1},
      {"void f() { int a[2]; a[0](1); }", "<input>:1:23: only a named function can be called", 1},
      {"void f() { nope(1); }", "<input>:1:12: unknown function 'nope'", 1},
      {"float p(float x);\nvoid f() { p(1.0); }", "<input>:2:12: function 'p' is declared but has no body", 1},
      {"void f() { rand(1); }", "<input>:1:12: 'rand' takes 0 arguments, not 1", 1},
      {"void f() { sin(); }", "<input>:1:12: 'sin' takes 1 argument, not 0", 1},
      {"float g(float x) { return x; }\nvoid f() { g(); }", "<input>:2:12: 'g' takes 1 argument, not 0", 1},
      {"void f() { clip c; samp(c); }", "<input>:1:20: 'samp' takes 2 to 4 arguments, not 1", 1},
      {"void f() { float b[2]; sin(b); }", "<input>:1:24: the first argument of 'sin' must be a number", 1},
      {"void f() { samp(1, 2.0); }", "<input>:1:12: the first argument of 'samp' must be a clip", 1},
      {"void f() { float x; sine(440.0, x); }",
       "<input>:1:21: the second argument of 'sine' must point to a float, as in &x", 1},
      {"void f() { int i; sine(440.0, &i); }",
       "<input>:1:19: the second argument of 'sine' must point to a float, as in &x", 1},
      {"void f() { float b[4]; float d[4]; comb(1.0, b, 4, d, 0.5); }",
       "<input>:1:36: the fourth argument of 'comb' must point to an int, as in &i", 1},
      {"void g(float* p) { }\nvoid f() { g(1.0); }",
       "<input>:2:12: the first argument of 'g' must be a pointer or an array", 1},
      {"void g(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l) { }\n"
       "void f() { float q[1]; g(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, q, 12); }",
       "<input>:2:24: the next argument of 'g' must be a number", 1},
      {"void g(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l) { }\n"
       "void f() { float q[1]; g(1, 2, 3, 4, 5, 6, 7, 8, 9, q, 11, 12); }",
       "<input>:2:24: the tenth argument of 'g' must be a number", 1},
      {"void g(Note n) { }\nvoid f() { Note x; g(x); }",
       "<input>:2:20: 'g' takes a struct by value; pass a pointer instead", 1},
      {"void f() { len(5); }", "<input>:1:12: len() needs an array or a clip", 1},
      {"struct O { float l; };\nmodule O* m { return 1; }",
       "<input>:2:15: a module does not return a value; write 'return;'", 1},
      {"master { return 0; }", "<input>:1:10: master does not return a value; write 'return;'", 1},
      {"void f() { Note a; Note b = a; }",
       "<input>:1:29: a struct or array is initialized with { ... }, not an expression", 1},
      // The library's abstract module is checked for its child: its own line
      // and file are reported.
      {"module LibOut* child : lib_voice;", "music.sonel:5:47: unknown identifier 'lib_level'", 1},
  });
}

TEST(Diagnostics, ModuleOutputs) {
  ExpectFirstMessages({
      {kTwoModules + "module O* a { b.l = 1.0; }",
       "<input>:3:19: cannot write another module's output from this module", 1},
      {kTwoModules + "module O* a { b->l *= 2.0; }",
       "<input>:3:20: cannot write another module's output from this module", 1},
      {kTwoModules + "module O* a { b.l++; }", "<input>:3:18: cannot write another module's output", 1},
      {kTwoModules + "module O* a { (&b.l)[0] = 1.0; }",
       "<input>:3:25: cannot write another module's output from this module", 1},
      {kTwoModules + "module O* a { --b.l; }", "<input>:3:15: cannot write another module's output", 1},
      {kTwoModules + "void set(float* p) { *p = 0.0; }\nmodule O* a { set(&b.l); }",
       "<input>:4:15: write-param received another module's output", 1},
  });
}

// Limits of the bytecode's array descriptor and of program memory.
TEST(Diagnostics, SizeLimits) {
  // Element count and element size are limited separately. rows has only 2 elements, but each is
  // 20000 floats of 4 bytes, or 80000 bytes. For the parameter m and the pointer p the declaration
  // itself passes, and the error comes at the index bracket, where the element size is needed.
  ExpectFirstMessages({
      {"float big[70000];", "<input>:1:7: array 'big' has 70000 elements; the limit is 65535", 1},
      {"float rows[2][20000];", "<input>:1:7: array 'rows' has elements of 80000 bytes; the limit is 65535", 1},
      {"void f() { int wide[70000]; }", "<input>:1:16: array 'wide' has 70000 elements; the limit is 65535", 1},
      {"struct S { float f[65536]; };", "<input>:1:8: array 'f' has 65536 elements; the limit is 65535", 1},
      {"void f(float m[2][20000]) { m[1][0] = 1.0; }",
       "<input>:1:30: elements of 80000 bytes cannot be indexed; the limit is 65535", 1},
      {"struct Big { float a[20000]; };\nvoid f(Big* p) { p[1].a[0] = 1.0; }",
       "<input>:2:19: elements of 80000 bytes cannot be indexed; the limit is 65535", 1},
  });
}

std::string Numbered(const char* format, int count) {
  std::string text;
  char buf[96];
  for (int i = 0; i < count; ++i) {
    // The format may hold at most one %d; one without it, such as "0;\n", simply ignores the
    // number. snprintf cuts a copy at 95 characters, so longer formats need a larger buf.
    std::snprintf(buf, sizeof buf, format, i);
    text += buf;
  }
  return text;
}

// A struct S<level> of 48 fields of the struct one level down (floats at level 0).
std::string NestedStruct(int level) {
  // A level above 0 names the struct below it, so the caller must put the lower levels first in
  // the source.
  std::string text = "struct S" + std::to_string(level) + " {";
  for (int i = 0; i < 48; ++i) {
    // 60000 elements stay under the array limit of 65535. S0 takes 48 * 60000 * 4 = 11520000 bytes
    // and S1 takes 48 times that, 552960000. Separate fields are used because an array of S0 would
    // break the limit on element size instead.
    text += level == 0 ? " float f" + std::to_string(i) + "[60000];"
                       : " S" + std::to_string(level - 1) + " f" + std::to_string(i) + ";";
  }
  return text + " };\n";
}

// Most sources here exceed a table by one entry, and the library's entries count too: 78 structs
// fit beside Note and LibOut, which makes 80, and the 79th is refused. For globals, 511 fit beside
// lib_marker.
TEST(Diagnostics, TableLimits) {
  // The tests' library brings the struct LibOut, the global lib_marker and the
  // module lib_voice; with Note, two structs exist before the program's own.
  std::string args;
  // Gives 17 arguments, 0 to 16. After the 13 characters of "void f() { g(" the first is at column
  // 14, 10 is at 44 and 16 is at 68, the expected column, so 16 arguments fit.
  for (int i = 0; i < 17; ++i) args += (i ? ", " : "") + std::to_string(i);
  std::string list;
  // The std::string is needed because two plain character pointers cannot be added. The nth zero
  // is at column 16 + 3 * (n - 1), so column 3088 is the 1025th. The array holds 2000, which keeps
  // the "too many initializers" error out of the way.
  for (int i = 0; i < 1025; ++i) list += (i ? ", " : "") + std::string("0");
  ExpectFirstMessages({
      {Numbered("struct S%d { int x; };\n", 79), "<input>:79:8: too many structs", 1},
      {Numbered("void f%d() { }\n", 385), "<input>:385:1: too many functions", 1},
      {Numbered("int g%d;\n", 512), "<input>:512:1: too many globals", 1},
      // A full global table leaves unknown names and parents unknown.
      {Numbered("int g%d;\n", 511) + "void f() { y = 1; }", "<input>:512:12: unknown identifier 'y'", 2},
      {Numbered("int g%d;\n", 511) + "struct A { float l; };\nmodule A* child : nothing;",
       "<input>:513:1: parent 'nothing' is not an abstract module", 1},
      {"struct O { float l; };\n" + Numbered("module O* m%d;\n", 256), "<input>:257:1: too many modules", 1},
      {"void f() {\n" + Numbered("int v%d;\n", 257) + "}", "<input>:258:5: too many locals", 1},
      {"void f(int a) {\n" + Numbered("int v%d;\n", 256) + "}", "<input>:257:5: too many locals", 1},
      {"void f() {\n" + Numbered("0;\n", 1026) + "}", "<input>:1026:1: block too large", 1},
      {"int a[2000] = {" + list + "};", "<input>:1:3088: initializer too large", 1},
      {"void f() { g(" + args + "); }", "<input>:1:68: too many arguments", 5},
      {NestedStruct(0) + NestedStruct(1) + "S1 one;\nS1 two;\n", "<input>:4:4: program data is too large", 1},
      {NestedStruct(0) + NestedStruct(1) + "struct S2 { S1 a; S1 b; };\n", "<input>:3:8: type is too large", 1},
  });
}

}  // namespace
}  // namespace tvtest
