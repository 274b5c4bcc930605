// Instruction sequences of small routines, read back through the listing of
// the routine table's entries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/codegen/codegen_support.h"

namespace tvtest {
namespace {

using Lines = std::vector<std::string>;

// "@n" for the instruction `offset` places after a routine's entry.
std::string At(const Compiled& c, const std::string& routine, std::uint32_t offset) {
  // Jump targets are listed as absolute instruction numbers, so an expected target is the
  // routine's entry plus a place counted from 0 at its enter. With an entry of 10, offset 8 gives
  // "@18". Code placed ahead of the routine then moves its targets without breaking the
  // expectation.
  return "@" + std::to_string(c.Entry(routine) + offset);
}

// Pairs a routine with its complete expected listing, from enter to the last ret or jump.
struct Case {
  const char* routine;
  // The text is compared exactly, padding included: mnemonics fill a column of eight characters
  // before the operands.
  Lines lines;
};

// The ASSERT returns from this helper only, not from the test that called it, so a caller with
// more checks after it would carry on with a program that did not compile.
void ExpectListings(const Compiled& c, const std::vector<Case>& cases) {
  ASSERT_TRUE(c.ok()) << (c.messages().empty() ? "" : c.messages()[0]);
  // EXPECT rather than ASSERT, so one wrong listing does not hide the others; the routine's name
  // tells which one differs.
  for (const Case& k : cases) EXPECT_EQ(c.Listing(k.routine), k.lines) << k.routine;
}

// When both operands contain a call, they run left to right and the first result has to be saved
// across the second call. When only the right one does, it runs first, and x needs no saving
// because it is still in its frame slot.
TEST(CodegenListing, EvaluationOrderAndSavedRegisters) {
  const Compiled c(
      "int cg_f(int a) { return a; }\n"
      "int cg_g(int b) { return b; }\n"
      "int left_first(int x, int y) { return cg_f(x) + cg_g(y); }\n"
      "int call_first(int x, int y) { return x + cg_f(y); }\n");
  // Each function starts by reserving its frame, taking the frame's address into i14 and storing
  // its parameters there, x at offset 0 and y at 4. The doubled ret is the return statement's own
  // followed by the one that closes every function body.
  ExpectListings(c, {
                        {"left_first",
                         {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0",
                          "lea     i12, [i14+4]", "store   [i12], i1",
                          // cg_f(x) leaves its result in i0, which the second call saves.
                          "load    i0, [i14]", "call    cg_f", "load    i1, [i14+4]", "push    i0", "mov     i0, i1",
                          "call    cg_g", "mov     i1, i0", "pop     i0", "add     i0, i0, i1", "ret", "ret"}},
                        {"call_first",
                         {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0",
                          "lea     i12, [i14+4]", "store   [i12], i1",
                          // The call on the right runs before x is loaded.
                          "load    i0, [i14+4]", "call    cg_f", "load    i1, [i14]", "add     i1, i1, i0",
                          "mov     i0, i1", "ret", "ret"}},
                    });
}

// Arguments are evaluated into whatever registers are free and moved to the argument registers
// just before the call. Live registers are pushed before those moves, and the result is moved out
// of i0 or f0 before the pops, which would otherwise overwrite it.
TEST(CodegenListing, ArgumentMoves) {
  // Each routine forces one case: busy has a live value and sources out of place, cycle swaps two
  // registers, floats mixes both kinds, and nested holds two results across its third call. Its
  // sum is bracketed to the right for that; bracketed to the left, only one result would be live.
  const Compiled c(
      "int cg_f(int a, int b) { return a; }\n"
      "int cg_f3(int a, int b, int c) { return a; }\n"
      "int cg_h() { return 1; }\n"
      "int busy(int k) { int arr[4]; return cg_f3(cg_h(), arr[k], cg_f(1, 2)); }\n"
      "int cycle(int n) { return cg_f(n ? 1 : 2, 5); }\n"
      "float floats(float x, int k) { return cg_f(k, 0) + x; }\n"
      "int twice() { return cg_h() + cg_h(); }\n"
      "float cg_fl2(float a, float b) { return a; }\n"
      "float nested() { return cg_fl2(1.0, 2.0) + (cg_fl2(3.0, 4.0) + cg_fl2(5.0, 6.0)); }\n"
      "float optional(clip c) { return samp(c, 0.5); }\n"
      "void nothing() { timesig(3, 4); }\n");
  // The frame of busy holds k and arr, 4 + 16 = 20 bytes, and is entered with 36; the smaller
  // frames here use 32. In floats, x and k arrive in f0 and i0, since the two kinds are numbered
  // separately. The routine nothing has a single ret because its body has no return statement.
  ExpectListings(
      c, {
             {"busy",
              {"enter   36", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "call    cg_h",
               "lea     i1, [i14+4]", "load    i2, [i14]", "aload   i3, i1[i2]  count 4, stride 4",
               // i0 and i3 are busy: only i0 is an argument register of cg_f.
               "li      i1, 1", "li      i2, 2", "push    i0", "mov     i0, i1", "mov     i1, i2", "call    cg_f",
               "mov     i1, i0", "pop     i0",
               // Sources i0, i3, i1: i2 takes i1 before i1 is overwritten.
               "mov     i2, i1", "mov     i1, i3", "call    cg_f3", "ret", "ret"}},
             {"cycle",
              {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "load    i0, [i14]",
               "jz      i0, " + At(c, "cycle", 8), "li      i1, 1", "jmp     " + At(c, "cycle", 10), "li      i2, 2",
               "mov     i1, i2", "li      i0, 5",
               // i0 from i1 and i1 from i0: broken through i15.
               "mov     i15, i0", "mov     i0, i1", "mov     i1, i15", "call    cg_f", "ret", "ret"}},
             {"floats",
              {"enter   32", "fpget   i14", "lea     i12, [i14]", "storef  [i12], f0", "lea     i12, [i14+4]",
               "store   [i12], i0", "load    i0, [i14+4]", "li      i1, 0", "call    cg_f", "loadf   f0, [i14]",
               "i2f     f1, i0", "addf    f1, f1, f0", "fmov    f0, f1", "ret", "ret"}},
             // A busy i0 is saved even for a call without arguments: it takes the result.
             {"twice",
              {"enter   32", "fpget   i14", "call    cg_h", "push    i0", "call    cg_h", "mov     i1, i0", "pop     i0",
               "add     i0, i0, i1", "ret", "ret"}},
             // Saved registers come back in descending order.
             {"nested",
              {"enter   32", "fpget   i14", "lf      f0, 1", "lf      f1, 2", "call    cg_fl2", "lf      f1, 3",
               "lf      f2, 4", "pushf   f0", "fmov    f0, f1", "fmov    f1, f2", "call    cg_fl2", "fmov    f1, f0",
               "popf    f0", "lf      f2, 5", "lf      f3, 6", "pushf   f0", "pushf   f1", "fmov    f0, f2",
               "fmov    f1, f3", "call    cg_fl2", "fmov    f2, f0", "popf    f1", "popf    f0",
               "addf    f1, f1, f2", "addf    f0, f0, f1", "ret", "ret"}},
             // Omitted optional arguments arrive as -1.
             {"optional",
              {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "load    i0, [i14]",
               "lf      f0, 0.5", "li      i1, -1", "li      i2, -1", "svc     samp", "ret", "ret"}},
             // A void result is a zeroed register.
             {"nothing",
              {"enter   32", "fpget   i14", "li      i0, 3", "li      i1, 4", "svc     timesig", "li      i0, 0", "ret"}},
         });
}

// Variables are reloaded from the frame for each statement, so no register carries a value from
// one statement to the next. In compound, the int n is converted before it is added to f, while
// the shift of n stays in integers.
TEST(CodegenListing, AssignmentsAndIncrements) {
  // The locals of assigns take their slots in order of declaration: x at 0, y at 4, i at 8 and j
  // at 12.
  const Compiled c(
      "void assigns() { int x; int y; int i; int j; x = y = 3; j = i++; i++; }\n"
      "float compound(float f, int n) { f += n; n <<= 2; f %= 2.0; return f; }\n");
  ExpectListings(c, {
                        {"assigns",
                         {"enter   32", "fpget   i14",
                          // The inner value is a copy; the outer result is a placeholder.
                          "li      i0, 3", "mov     i1, i0", "store   [i14+4], i0", "store   [i14], i1",
                          // j = i++ keeps the old value; i++ alone makes no copy. An int
                          // steps with add, so -1 + 1 gives 0.
                          "load    i0, [i14+8]", "mov     i1, i0", "li      i2, 1", "add     i0, i0, i2",
                          "store   [i14+8], i0", "store   [i14+12], i1", "load    i0, [i14+8]", "li      i1, 1",
                          "add     i0, i0, i1", "store   [i14+8], i0", "ret"}},
                        {"compound",
                         {"enter   32", "fpget   i14", "lea     i12, [i14]", "storef  [i12], f0",
                          "lea     i12, [i14+4]", "store   [i12], i0", "loadf   f0, [i14]", "load    i0, [i14+4]",
                          "i2f     f1, i0", "addf    f0, f0, f1", "storef  [i14], f0", "load    i0, [i14+4]",
                          "li      i1, 2", "shl     i0, i0, i1", "store   [i14+4], i0", "loadf   f0, [i14]",
                          "lf      f1, 2", "fmod    f0, f0, f1", "storef  [i14], f0", "loadf   f0, [i14]", "ret",
                          "ret"}},
                    });
}

// A constant step is scaled at compile time and folded into one lea, so p + 2 on floats adds 2 * 4
// = 8 bytes. A variable step is multiplied by the element size at run time, and adding the
// constant 0 emits nothing.
TEST(CodegenListing, PointerArithmeticAndArrays) {
  const Compiled c(
      "int plus0(int x) { return x + 0; }\n"
      "float* step2(float* p) { return p + 2; }\n"
      "float* stepn(float* p, int n) { return p + n; }\n"
      "float* bump(float* p) { p++; return p; }\n"
      "float elements(float* p, int i) { float a[3]; a{i} = p[i]; return a[i] + p{i}; }\n");
  // In elements, a follows the two parameters at offset 8, and its count 3 and stride 4 come from
  // float a[3]. The target's address and index are loaded before p[i] is read. The mnemonic
  // astorewf fills all eight characters of its column, so its operand follows without a space.
  ExpectListings(
      c, {
             {"plus0", {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "load    i0, [i14]",
                        "ret", "ret"}},
             {"step2", {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "load    i0, [i14]",
                        "lea     i0, [i0+8]", "ret", "ret"}},
             {"stepn", {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "lea     i12, [i14+4]",
                        "store   [i12], i1", "load    i0, [i14]", "load    i1, [i14+4]", "li      i2, 4",
                        "mul     i1, i1, i2", "add     i0, i0, i1", "ret", "ret"}},
             // A pointer steps over one element, as p + 1 does.
             {"bump", {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "load    i0, [i14]",
                       "lea     i0, [i0+4]", "store   [i14], i0", "load    i0, [i14]", "ret", "ret"}},
             // Braces wrap, brackets check; a pointer carries no count.
             {"elements",
              {"enter   36", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "lea     i12, [i14+4]",
               "store   [i12], i1", "lea     i0, [i14+8]", "load    i1, [i14+4]", "load    i2, [i14]",
               "load    i3, [i14+4]", "aloadf  f0, i2[i3]  count 0, stride 4", "astorewfi0[i1], f0  count 3, stride 4",
               "lea     i0, [i14+8]", "load    i1, [i14+4]", "aloadf  f0, i0[i1]  count 3, stride 4",
               "load    i0, [i14]", "load    i1, [i14+4]", "aloadwf f1, i0[i1]  count 0, stride 4",
               "addf    f0, f0, f1", "ret", "ret"}},
         });
}

// Forward jumps such as break are emitted before their target is known, so the listing checks that
// each one ends up at the right place.
TEST(CodegenListing, LoopsJumpToTheirTargets) {
  // Both continue statements stand last in their bodies, so they show up as jumps beside the
  // loop's own: 9 and 10 both go to the condition at 4, and 13 goes to the step right after it at
  // 14.
  const Compiled c(
      "void loops(int n) {\n"
      "  while (n) { if (n) break; continue; }\n"
      "  for (; n; n--) continue;\n"
      "}\n");
  ASSERT_TRUE(c.ok());
  // Offsets for this routine: the while condition is at 4, the for condition at 11, its step at 14
  // and the closing ret at 20. An instruction added or removed shifts every later one.
  auto at = [&](std::uint32_t k) { return At(c, "loops", k); };
  EXPECT_EQ(c.Listing("loops"),
            (Lines{"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0",
                   // while: break leaves, continue goes back to the condition
                   "load    i0, [i14]", "jz      i0, " + at(11), "load    i0, [i14]", "jz      i0, " + at(9),
                   "jmp     " + at(11), "jmp     " + at(4), "jmp     " + at(4),
                   // for: continue goes to the step
                   "load    i0, [i14]", "jz      i0, " + at(20), "jmp     " + at(14), "load    i0, [i14]",
                   "mov     i1, i0", "li      i2, -1", "add     i0, i0, i2", "store   [i14], i0", "jmp     " + at(11),
                   "ret"}));
}

// A module has no caller to return to. Its pass ends with a wait of one frame and a jump back to
// its entry; without that wait, a body that never waits would loop inside a single frame.
TEST(CodegenListing, ModulePassesAndReturns) {
  const Compiled c(
      "struct TOut { float l; };\n"
      "module TOut* rm { if (sr > 0) return; yield(1); }\n");
  ASSERT_TRUE(c.ok());
  // The jz skips the early return, places 5 to 7, and lands on the yield at 8. A full pass takes
  // two frames, one for yield(1) and one for the end of the pass. A jump to the entry is listed by
  // the routine's name instead of "@n".
  EXPECT_EQ(c.Listing("rm"),
            (Lines{"enter   0", "load    i0, [0x48]", "li      i1, 0", "cmpgt   i2, i0, i1", "jz      i2, " + At(c, "rm", 8),
                   // A return ends the pass as the end of the body does.
                   "li      i15, 1", "wait    i15", "jmp     rm", "li      i0, 1", "wait    i0", "li      i15, 1",
                   "wait    i15", "jmp     rm"}));
}

// A member read passes the clip in i0 and a member number in i1: 1 for nch, 2 for sr and 3 for
// dur.
TEST(CodegenListing, ClipMembersComeFromTheClipMetaBuiltin) {
  const Compiled c(
      "float dur_of(clip c) { return c.dur; }\n"
      "int scaled_rate(clip c, int k) { return k * c.sr; }\n"
      "int channels_of(clip c) { return c.nch; }\n");
  // In scaled_rate, k is loaded before the member is read, unlike x in call_first, so it is live
  // in i0 and gets the same push, moves and pop as around a call.
  ExpectListings(c, {
                        {"dur_of",
                         {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "load    i0, [i14]",
                          "li      i1, 3", "svc     clip meta", "ret", "ret"}},
                        {"scaled_rate",
                         {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0",
                          "lea     i12, [i14+4]", "store   [i12], i1", "load    i0, [i14+4]", "load    i1, [i14]",
                          "li      i2, 2", "push    i0", "mov     i0, i1", "mov     i1, i2", "svc     clip meta",
                          "mov     i1, i0", "pop     i0", "mul     i0, i0, i1", "ret", "ret"}},
                        {"channels_of",
                         {"enter   32", "fpget   i14", "lea     i12, [i14]", "store   [i12], i0", "load    i0, [i14]",
                          "li      i1, 1", "svc     clip meta", "ret", "ret"}},
                    });
}

// A wait in beats is first converted to frames by the duration service, which takes the amount as
// a float in f0 and leaves the count in i0. The sustain's count is in frames already and needs no
// conversion.
TEST(CodegenListing, DurationsAndSustain) {
  const Compiled c(
      "struct TOut { float l; };\n"
      "module TOut* sm { wait_beats(2); sustain (3) { } }\n");
  ASSERT_TRUE(c.ok());
  auto at = [&](std::uint32_t k) { return At(c, "sm", k); };
  // The sustain keeps its counter in i12 and its limit in i13, pushed first so that an enclosing
  // sustain gets its own back. A limit of 0 or less skips to the pops at 22. The empty body is
  // just the jump at 21, back to the wait at 15; the counter then steps, and with a limit of 3 the
  // loop leaves after the third wait. The wait of 0 still gives up the frame.
  EXPECT_EQ(c.Listing("sm"),
            (Lines{"enter   0", "li      i0, 2", "i2f     f0, i0", "li      i0, 3", "svc     duration", "wait    i0",
                   "push    i12", "push    i13", "li      i0, 3", "mov     i13, i0", "li      i12, 0", "li      i15, 0",
                   "cmple   i15, i13, i15", "jnz     i15, " + at(22), "jmp     " + at(21), "li      i15, 0",
                   "wait    i15", "li      i15, 1", "add     i12, i12, i15", "cmpge   i15, i12, i13",
                   "jnz     i15, " + at(22), "jmp     " + at(15), "pop     i13", "pop     i12", "li      i15, 1",
                   "wait    i15", "jmp     sm"}));
}

// A master routine is present even when the source has no master block, so there is always an
// entry to run; the flag tells the two cases apart.
TEST(CodegenListing, ProgramWithoutMasterEndsInOneRet) {
  const Compiled c("");
  ASSERT_TRUE(c.ok());
  const tv_program* p = c.program();
  EXPECT_EQ(tv_program_has_master(p), 0u);
  // The lone ret is the program's last instruction: with n instructions, master_entry is n - 1.
  EXPECT_EQ(p->master_entry + 1, tv_program_instruction_count(p));
  EXPECT_EQ(c.Listing("master"), Lines{"ret"});
  const tv_routine* master = tv_program_routine(p, c.Routine("master"));
  EXPECT_EQ(master->kind, 2u);
  // This routine comes from no source text, so it has neither a file nor a line; code that reads
  // them has to allow for the null.
  EXPECT_EQ(master->file, nullptr);
  EXPECT_EQ(master->line, 0u);
}

}  // namespace
}  // namespace tvtest
