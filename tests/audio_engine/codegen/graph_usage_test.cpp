// The data-flow analysis of one routine: which accesses a statement records,
// with their paths, addresses, integer flags and modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "audio_engine/codegen/tv_graph.h"
#include "tests/audio_engine/codegen/graph_support.h"

namespace graphtest {
namespace {

const char kPrelude[] =
    "struct Out { float l; int n; float buf[4]; };\n"
    "float g;\n"
    "int arr[8];\n"
    "void f(float* p) { *p = 1.0; }\n"
    "void fill(int* p) { p[0] = 1; }\n"
    "void h() { g = 2.0; }\n"
    "float rd(float* p) { return *p; }\n"
    "module Out* a { this->l = 1.0; yield(1); }\n";

// The accesses of a usage, "; "-separated, each as
// "<kind> <owner> [<path>] <address> <int> <mode>", where the owner is a
// module's or global's name ("-" for the host) and a field's address is
// written relative to its module's output ("this+<offset>").
std::string Describe(const Front& front, const tv_usage& usage) {
  const tv_compiler* ctx = front.ctx();
  std::string out;
  for (std::int32_t i = 0; i < usage.count; ++i) {
    const tv_access& a = usage.accesses[i];
    std::string owner = "-";
    std::string address = std::to_string(a.address);
    if (a.kind == TV_ACCESS_FIELD) {
      const tv_module_def& m = ctx->modules[a.owner];
      owner = m.name;
      if (a.address >= 0) address = "this+" + std::to_string(a.address - static_cast<std::int32_t>(m.this_address));
    } else if (a.kind == TV_ACCESS_GLOBAL) {
      owner = ctx->globals[a.owner].name;
    }
    if (!out.empty()) out += "; ";
    out += std::to_string(a.kind) + " " + owner + " [" + a.path + "] " + address + " " + std::to_string(a.is_int) +
           " " + std::to_string(a.mode);
  }
  return out;
}

struct Case {
  const char* statements;  // the master's body after `int i = 0;`
  const char* accesses;
};

class MasterUsage : public ::testing::TestWithParam<Case> {};

TEST_P(MasterUsage, RecordsTheAccesses) {
  Front front;
  const std::string text = std::string(kPrelude) + "master {\n  int i = 0;\n  " + GetParam().statements + "\n}\n";
  ASSERT_TRUE(front.Run(text)) << front.Messages();
  tv_usage usage{};
  ASSERT_EQ(tv_routine_usage(front.ctx(), front.ctx()->master_body, -1, &usage), 0);
  EXPECT_EQ(Describe(front, usage), GetParam().accesses) << GetParam().statements;
  tv_usage_free(&usage);
}

// Host block: sound at 0 (channel[8], nch), input at 36, midi at 116 (key[128],
// cc[128], bend, pressure, held, count, msg[16] of {kind, channel, key, value}).
INSTANTIATE_TEST_SUITE_P(
    Statements, MasterUsage,
    ::testing::Values(
        // The host's audio output: only writes count; channel[n] is channel<n+1>.
        Case{"sound->channel[0] = 0.5;", "5 - [channel1] 0 0 2"},
        Case{"sound.channel[i] = 0.5;", "5 - [channel] -1 0 2"},
        Case{"sound->channel{9} = 0.5;", "5 - [channel2] 4 0 2"},
        Case{"sound->channel3 += 0.5;", "5 - [channel3] 8 0 2"},
        Case{"float x = sound->channel[0];", ""},
        // MIDI and audio input: reads, with the path up to the first unknown index.
        Case{"float x = midi->key[60];", "3 - [key[60]] 356 0 1"},
        Case{"float x = midi->key{130};", "3 - [key[2]] 124 0 1"},
        Case{"float x = midi->key[200];", "3 - [key[200]] -1 0 1"},
        // Through a dereference the address is no longer known.
        Case{"float x = (*midi).key[60];", "3 - [key[60]] -1 0 1"},
        Case{"float x = midi->msg[1].value;", "3 - [msg[1].value] 1184 0 1"},
        Case{"int k = midi->msg[i].kind;", "3 - [msg] -1 1 1"},
        Case{"struct Midi* m = midi;", "3 - [all] -1 0 1"},
        Case{"float x = input->channel[1] + input->channel2;", "4 - [channel2] 40 0 1"},
        // Globals: one access per global with the modes merged; host variables carry nothing.
        Case{"g += 1.0;", "2 g [] -1 0 3"},
        Case{"g = 1.0; float y = g;", "2 g [] -1 0 3"},
        Case{"int y = sr + arr[2];", "2 arr [] -1 0 1"},
        Case{"arr[i]++;", "2 arr [] -1 0 3"},
        Case{"float y = -g;", "2 g [] -1 0 1"},
        Case{"arr[g > 0.0 ? 1 : 2] = 5;", "2 g [] -1 0 1; 2 arr [] -1 0 2"},
        // Fields of another module: the first path component names the field.
        Case{"float x = a.l;", "1 a [l] this+0 0 1"},
        Case{"a.n = 3;", "1 a [n] this+4 1 2"},
        Case{"a.buf[2] = 1.0;", "1 a [buf] -1 0 2"},
        Case{"float y = a[0].l;", ""},  // a path that starts with an index names no field
        Case{"Out* p = a;", "1 a [l] this+0 0 1; 1 a [n] this+4 1 1; 1 a [buf] -1 0 1"},
        // Arguments: through a written parameter (every built-in parameter
        // counts as written) an address or an array is read and written.
        Case{"f(&g);", "2 g [] -1 0 3"},
        Case{"f(&a.l);", "1 a [l] this+0 0 3"},
        Case{"float y = rd(&g);", "2 g [] -1 0 1"},  // a parameter only read
        Case{"float y = sine(440.0, &g);", "2 g [] -1 0 3"},
        Case{"fill(arr);", "2 arr [] -1 0 3"},
        // Both branches of an if are walked.
        Case{"if (i > 0) { } else { g = 1.0; }", "2 g [] -1 0 2"},
        Case{"h();", ""}));

TEST(RoutineUsage, CallsAreASetInFirstCallOrder) {
  Front front;
  ASSERT_TRUE(front.Run(std::string(kPrelude) + "master { h(); f(&g); h(); f(&g); }\n")) << front.Messages();
  tv_usage usage{};
  ASSERT_EQ(tv_routine_usage(front.ctx(), front.ctx()->master_body, -1, &usage), 0);
  ASSERT_EQ(usage.call_count, 2);
  EXPECT_EQ(usage.calls[0], tv_find_function(front.ctx(), tv_intern(front.ctx(), "h")));
  EXPECT_EQ(usage.calls[1], tv_find_function(front.ctx(), tv_intern(front.ctx(), "f")));
  tv_usage_free(&usage);
}

TEST(RoutineUsage, AModuleRecordsNothingOfItsOwnOutput) {
  Front front;
  ASSERT_TRUE(front.Run("struct Out { float l; };\nfloat g;\n"
                        "module Out* a { this->l = a.l + g; a.l += 1.0; yield(1); }\n"))
      << front.Messages();
  tv_usage usage{};
  ASSERT_EQ(tv_routine_usage(front.ctx(), front.ModuleDef("a").body, front.Module("a"), &usage), 0);
  EXPECT_EQ(Describe(front, usage), "2 g [] -1 0 1");
  tv_usage_free(&usage);
}

TEST(RoutineUsage, AddingTheSameAccessMergesItsMode) {
  tv_usage usage{};
  tv_access read{};
  read.kind = TV_ACCESS_MIDI;
  std::snprintf(read.path, sizeof read.path, "bend");
  read.address = 1140;
  read.mode = TV_ACCESS_READ;
  tv_access other = read;
  other.kind = TV_ACCESS_INPUT;
  tv_access write = read;
  write.address = -1;
  write.mode = TV_ACCESS_WRITE;
  // Enough distinct paths to make the array grow past its first 16 entries.
  for (int k = 0; k < 40; ++k) {
    tv_access a = read;
    std::snprintf(a.path, sizeof a.path, "p%d", k);
    ASSERT_EQ(tv_usage_add(&usage, &a), 0);
  }
  ASSERT_EQ(tv_usage_add(&usage, &read), 0);
  ASSERT_EQ(tv_usage_add(&usage, &other), 0);
  ASSERT_EQ(tv_usage_add(&usage, &write), 0);
  ASSERT_EQ(usage.count, 42);
  EXPECT_EQ(usage.accesses[40].mode, TV_ACCESS_READ | TV_ACCESS_WRITE);
  EXPECT_EQ(usage.accesses[40].address, 1140);  // the first record keeps its address
  EXPECT_EQ(usage.accesses[41].kind, TV_ACCESS_INPUT);
  EXPECT_STREQ(usage.accesses[39].path, "p39");
  tv_usage_free(&usage);
}

}  // namespace
}  // namespace graphtest
