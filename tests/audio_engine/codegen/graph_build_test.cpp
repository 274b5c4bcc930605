// The interface graph of checked Sonel programs: node order, labels, files
// and lines, ports, port addresses and edges.
#include <gtest/gtest.h>

#include <string>

#include "audio_engine/codegen/tv_graph.h"
#include "tests/audio_engine/codegen/graph_support.h"

namespace graphtest {
namespace {

// Two modules, a master, every kind of global node and all three host nodes.
const char kSong[] =
    "struct Out { float l; float r; };\n"     // 1
    "param float gain = 0.5;\n"                // 2
    "param int steps = 4;\n"                   // 3
    "param clip drums = \"kit.wav\";\n"        // 4
    "float level;\n"                           // 5
    "float solo;\n"                            // 6
    "score tune = \"c d e\";\n"                // 7
    "void poke() { amp.r = 2.0; }\n"           // 8
    "module Out* osc {\n"                      // 9
    "  level = solo * gain;\n"                 // 10
    "  this->l = tune[0].beats;\n"             // 11
    "  poke();\n"                              // 12
    "  yield(1);\n"                            // 13
    "}\n"                                      // 14
    "module Out* amp {\n"                      // 15
    "  this->l = level * osc.l;\n"             // 16
    "  sound->channel[0] = this->l;\n"         // 17
    "  yield(1);\n"                            // 18
    "}\n"                                      // 19
    "master {\n"                               // 20
    "  sound.channel[1] = amp.l + midi->bend + input->channel1;\n"
    "  int s = steps + len(drums);\n"
    "}\n";

// Checks kSong and builds its graph anew for each test, so a test may rebuild or free the graph
// without touching the others. The assertions in SetUp end a test at once if either step fails,
// since there would be no graph to look at.
class SongGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(front_.Run(kSong)) << front_.Messages();
    ASSERT_EQ(tv_build_interface(front_.ctx(), program_.get()), 0);
  }
  // output is 0 for an input port and 1 for an output port. A missing port gives -2 because -1 is
  // a real result: a port that exists but has no address.
  std::int32_t Address(const char* node, int output, const char* port) {
    const tv_graph_port* p = Port(program_.get(), node, output, port);
    return p ? p->address : -2;
  }
  // Cast to the signed type of port addresses, which need room for -1.
  std::int32_t This(const char* module) { return static_cast<std::int32_t>(front_.ModuleDef(module).this_address); }
  std::int32_t GlobalAddress(const char* global) { return static_cast<std::int32_t>(front_.GlobalDef(global).address); }

  // Holds the context the graph is built from; it stays alive so that a test can build a second
  // time.
  Front front_;
  Program program_;
};

TEST_F(SongGraph, NodesPortsAndEdges) {
  // solo is read by osc alone and has no node. A field is an output of its module, written or not,
  // as osc's r shows, unless another unit writes it: osc's call of poke turns amp's r into an
  // input. Channel ports count from 1, so channel[0] appears as channel1.
  EXPECT_EQ(Dump(program_.get()),
            "2 gain | param float = 0.5 | song.sonel:2 | in: | out: value\n"
            "2 steps | param int = 4 | song.sonel:3 | in: | out: value\n"
            "3 drums | clip param | song.sonel:4 | in: | out: clip\n"
            "4 tune | score, 3 notes | song.sonel:7 | in: | out: notes\n"
            "6 midi | MIDI input | -:0 | in: | out: bend\n"
            "7 input | audio input | -:0 | in: | out: channel1\n"
            "5 level | shared float | song.sonel:5 | in: in | out: out\n"
            "0 osc | module Out | song.sonel:9 | in: gain tune | out: l r level amp.r\n"
            "0 amp | module Out | song.sonel:15 | in: r level osc.l | out: l sound.channel1\n"
            "1 master | master | song.sonel:20 | in: amp.l midi.bend input.channel1 steps drums"
            " | out: sound.channel2\n"
            "8 sound | audio output | -:0 | in: channel1 channel2 | out:\n"
            "osc.level -> level.in\n"
            "gain.value -> osc.gain\n"
            "tune.notes -> osc.tune\n"
            "osc.amp.r -> amp.r\n"
            "level.out -> amp.level\n"
            "osc.l -> amp.osc.l\n"
            "amp.sound.channel1 -> sound.channel1\n"
            "master.sound.channel2 -> sound.channel2\n"
            "amp.l -> master.amp.l\n"
            "midi.bend -> master.midi.bend\n"
            "input.channel1 -> master.input.channel1\n"
            "steps.value -> master.steps\n"
            "drums.clip -> master.drums\n");
}

TEST_F(SongGraph, PortAddressesAndIntegerFlags) {
  // Global nodes carry the global's word (numbers only); module fields their word in the output.
  EXPECT_EQ(Address("gain", 1, "value"), GlobalAddress("gain"));
  EXPECT_EQ(Address("steps", 1, "value"), GlobalAddress("steps"));
  EXPECT_EQ(Port(program_.get(), "steps", 1, "value")->is_int, 1u);
  EXPECT_EQ(Port(program_.get(), "gain", 1, "value")->is_int, 0u);
  // -1 and not -2: the port is found, and only its address is absent.
  EXPECT_EQ(Address("drums", 1, "clip"), -1);
  EXPECT_EQ(Address("tune", 1, "notes"), -1);
  EXPECT_EQ(Address("level", 0, "in"), GlobalAddress("level"));
  EXPECT_EQ(Address("level", 1, "out"), GlobalAddress("level"));
  EXPECT_EQ(Address("osc", 1, "l"), This("osc"));
  // r is the second 4-byte float of Out, so it lies 4 bytes after l.
  EXPECT_EQ(Address("osc", 1, "r"), This("osc") + 4);
  EXPECT_EQ(Address("amp", 0, "r"), This("amp") + 4);
  // A unit's own ports take the address of its access.
  EXPECT_EQ(Address("osc", 1, "amp.r"), This("amp") + 4);
  EXPECT_EQ(Address("amp", 0, "osc.l"), This("osc"));
  // A unit's port for a shared variable has no address; the word is found on the ports of the node
  // level, checked above.
  EXPECT_EQ(Address("osc", 1, "level"), -1);
  // Host words: sound's channels from 0, input's from 36, midi's bend at 116 + 1024.
  EXPECT_EQ(Address("sound", 0, "channel1"), 0);
  EXPECT_EQ(Address("amp", 1, "sound.channel1"), 0);
  // Channels are 4-byte words, so the second is at 0 + 4.
  EXPECT_EQ(Address("sound", 0, "channel2"), 4);
  EXPECT_EQ(Address("input", 1, "channel1"), 36);
  EXPECT_EQ(Address("midi", 1, "bend"), 1140);
  EXPECT_EQ(Address("master", 0, "midi.bend"), 1140);
}

// Building again on the same program must give the same text; if new nodes were added to the old
// ones, each would be listed twice. Freeing the interface must then bring the node, edge and text
// counts back to zero.
TEST_F(SongGraph, GraphIsReplacedWhenBuiltAgainAndFreedWithTheProgram) {
  // A copy of the text, taken before the second build replaces the graph it describes.
  const std::string first = Dump(program_.get());
  ASSERT_EQ(tv_build_interface(front_.ctx(), program_.get()), 0);
  EXPECT_EQ(Dump(program_.get()), first);
  tv_program_free_interface(program_.get());
  EXPECT_EQ(tv_program_node_count(program_.get()), 0);
  EXPECT_EQ(tv_program_edge_count(program_.get()), 0);
  EXPECT_EQ(program_.get()->text_count, 0);
}

// One program and the exact graph text it must give. The name becomes part of the gtest test name,
// so it has to be unique and made of letters, digits and underscores only.
struct Case {
  const char* name;
  const char* program;
  const char* graph;
};

// Several cases fix when a global gets a node. A shared variable needs a writer and use by more
// than one unit: h, written by master and read by m, has a node; g, read by two modules but
// written by none, has not, nor has a variable that a single unit both reads and writes. A
// parameter needs a unit that reads it, so unused is left out.
class SmallGraphs : public ::testing::TestWithParam<Case> {};

// Front and Program are local, so nothing carries over between cases. An empty expected graph
// still requires the build to return 0: NoUnitsNoGraph has a variable and a function but no module
// or master.
TEST_P(SmallGraphs, Build) {
  Front front;
  ASSERT_TRUE(front.Run(GetParam().program)) << front.Messages();
  Program program;
  ASSERT_EQ(tv_build_interface(front.ctx(), program.get()), 0);
  EXPECT_EQ(Dump(program.get()), GetParam().graph);
}

// Accesses made in a function are charged to the calling unit: in CallChainCountsOnceForTheCaller
// the master reaches the same write four times (two calls of f, each with two of g2) and still has
// one port and one edge. A recursive function is followed once, or the walk over r would not end.
// A channel index held in a variable gives the plain port channel. Reading a module without a body
// keeps the port ghost.l but adds no edge, as there is no node to start from.
INSTANTIATE_TEST_SUITE_P(
    Programs, SmallGraphs,
    ::testing::Values(
        Case{"VariableChannelIndex",
             "struct Out { float l; };\n"
             "module Out* m { int i = 1; sound.channel[i] = this->l; yield(1); }\n",
             "0 m | module Out | song.sonel:2 | in: | out: l sound.channel\n"
             "8 sound | audio output | -:0 | in: channel | out:\n"
             "m.sound.channel -> sound.channel\n"},
        Case{"ReadOnlyGlobalHasNoNodeWrittenSharedOneHas",
             "struct Out { float l; };\n"
             "float g;\n"
             "float h;\n"
             "module Out* m { this->l = g + h; yield(1); }\n"
             "master { h = 1.0; }\n",
             // g: read by m alone; h: written by master and read by m.
             "5 h | shared float | song.sonel:3 | in: in | out: out\n"
             "0 m | module Out | song.sonel:4 | in: h | out: l\n"
             "1 master | master | song.sonel:5 | in: | out: h\n"
             "h.out -> m.h\n"
             "master.h -> h.in\n"},
        Case{"GlobalOfOneUnitOnlyHasNoNode",
             "struct Out { float l; };\n"
             "float g;\n"
             "module Out* m { g = g + 1.0; this->l = g; yield(1); }\n",
             "0 m | module Out | song.sonel:3 | in: | out: l\n"},
        Case{"SharedGlobalNeedsAWriter",
             "struct Out { float l; };\n"
             "float g;\n"
             "module Out* a { this->l = g; yield(1); }\n"
             "module Out* b { this->l = g; yield(1); }\n",
             "0 a | module Out | song.sonel:3 | in: | out: l\n"
             "0 b | module Out | song.sonel:4 | in: | out: l\n"},
        Case{"FieldWrittenByAnotherUnitIsAnInput",
             "struct Out { float l; float r; };\n"
             "module Out* a { this->l = this->r; yield(1); }\n"
             "master { a.r = 0.5; float x = a.r + a.l; }\n",
             "0 a | module Out | song.sonel:2 | in: r | out: l\n"
             "1 master | master | song.sonel:3 | in: a.l | out: a.r\n"
             "master.a.r -> a.r\n"
             "a.l -> master.a.l\n"},
        // A field name longer than an access path is found whole and shown
        // cut to the path's 63 characters.
        Case{"FieldNameLongerThanAPath",
             "struct Out { float l; float aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_long_name; };\n"
             "module Out* a { this->l = 1.0; yield(1); }\n"
             "master { a.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_long_name = 0.5; }\n",
             "0 a | module Out | song.sonel:2 | in: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_lo | out: l\n"
             "1 master | master | song.sonel:3 | in: | out: a.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_lo\n"
             "master.a.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_lo -> a.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_lo\n"},
        Case{"FieldNameThatBeginsAnother",
             "struct Out { float level; float l; };\n"
             "module Out* a { this->level = 1.0; yield(1); }\n"
             "master { a.l = 0.5; }\n",
             "0 a | module Out | song.sonel:2 | in: l | out: level\n"
             "1 master | master | song.sonel:3 | in: | out: a.l\n"
             "master.a.l -> a.l\n"},
        Case{"WholeMidiIsAll",
             "int use(int* m) { return 0; }\n"
             "master { sound->channel1 = use(midi); }\n",
             "6 midi | MIDI input | -:0 | in: | out: all\n"
             "1 master | master | song.sonel:2 | in: midi.all | out: sound.channel1\n"
             "8 sound | audio output | -:0 | in: channel1 | out:\n"
             "master.sound.channel1 -> sound.channel1\n"
             "midi.all -> master.midi.all\n"},
        Case{"CallChainCountsOnceForTheCaller",
             "void g2() { sound->channel[1] = 1.0; }\n"
             "void f() { g2(); g2(); }\n"
             "master { f(); f(); }\n",
             "1 master | master | song.sonel:3 | in: | out: sound.channel2\n"
             "8 sound | audio output | -:0 | in: channel2 | out:\n"
             "master.sound.channel2 -> sound.channel2\n"},
        Case{"RecursiveCallIsFollowedOnce",
             "void r(int n) { sound->channel[0] = 1.0; if (n > 0) r(n - 1); }\n"
             "master { r(2); }\n",
             "1 master | master | song.sonel:2 | in: | out: sound.channel1\n"
             "8 sound | audio output | -:0 | in: channel1 | out:\n"
             "master.sound.channel1 -> sound.channel1\n"},
        Case{"FunctionWritingItsCallersOwnFieldIsLeftOut",
             "struct Out { float l; };\n"
             "void set() { m.l = 1.0; }\n"
             "module Out* m { set(); yield(1); }\n",
             "0 m | module Out | song.sonel:3 | in: | out: l\n"},
        Case{"ChildOfAnAbstractModuleIsAUnit",
             "struct Out { float l; };\n"
             "param float lvl = 1;\n"
             "abstract module Out* base { this->l = lvl; yield(1); }\n"
             "module Out* kid : base;\n",
             "2 lvl | param float = 1 | song.sonel:2 | in: | out: value\n"
             "0 kid | module Out | song.sonel:4 | in: lvl | out: l\n"
             "lvl.value -> kid.lvl\n"},
        Case{"LabelsWithoutValueAndOneNote",
             "score one = \"c\";\n"
             "param float p;\n"
             "param int q[2];\n"
             "master { float x = one[0].beats + p + q[1]; }\n",
             "4 one | score, 1 note | song.sonel:1 | in: | out: notes\n"
             "2 p | param float | song.sonel:2 | in: | out: value\n"
             "2 q | param int[2] | song.sonel:3 | in: | out: value\n"
             "1 master | master | song.sonel:4 | in: one p q | out:\n"
             "one.notes -> master.one\n"
             "p.value -> master.p\n"
             "q.value -> master.q\n"},
        Case{"ParameterNoUnitReadsHasNoNode",
             "struct Out { float l; };\n"
             "param float unused = 2;\n"
             "param float lvl = 1;\n"
             "module Out* m { this->l = lvl; yield(1); }\n",
             "2 lvl | param float = 1 | song.sonel:3 | in: | out: value\n"
             "0 m | module Out | song.sonel:4 | in: lvl | out: l\n"
             "lvl.value -> m.lvl\n"},
        Case{"ModuleWithoutBodyHasNoNode",
             "struct Out { float l; };\n"
             "module Out* ghost;\n"
             "master { sound->channel1 = ghost.l; }\n",
             "1 master | master | song.sonel:3 | in: ghost.l | out: sound.channel1\n"
             "8 sound | audio output | -:0 | in: channel1 | out:\n"
             "master.sound.channel1 -> sound.channel1\n"},
        Case{"NoUnitsNoGraph", "float g;\nvoid f() { g = 1.0; }\n", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(BuildInterface, NodesTakeTheFileOfTheirDeclaration) {
  Front front;
  // The music library is read in first; lines of the program still map to its own file.
  ASSERT_TRUE(front.Run("\n\nparam float gain = 0.25;\nmaster { sound->channel1 = gain; }\n", "dir/tune.sonel"))
      << front.Messages();
  Program program;
  ASSERT_EQ(tv_build_interface(front.ctx(), program.get()), 0);
  // Node 0 is the parameter, as parameters come before units and sound.
  const tv_graph_node* gain = tv_program_node(program.get(), 0);
  ASSERT_NE(gain, nullptr);
  EXPECT_STREQ(gain->file, "dir/tune.sonel");
  EXPECT_EQ(gain->line, 3u);
  EXPECT_STREQ(gain->label, "param float = 0.25");
}

// A null context or a null program gives 1, where the successful builds above give 0.
TEST(BuildInterface, NullArgumentsFail) {
  Program program;
  EXPECT_EQ(tv_build_interface(nullptr, program.get()), 1);
  Front front;
  EXPECT_EQ(tv_build_interface(front.ctx(), nullptr), 1);
}

// Uses tv_compile, not Front and tv_build_interface, so the graph has to be built as part of an
// ordinary compilation and be complete when the call returns.
TEST(CompiledProgram, CarriesItsGraphPastTheCompilation) {
  const char* text =
      "struct Out { float l; };\n"
      "param float gain = 0.5;\n"
      "module Out* osc { this->l = gain; yield(1); }\n"
      "master { sound->channel[0] = osc.l; }\n";
  tv_program* program = nullptr;
  tv_diagnostic diags[4];
  int count = 0;
  ASSERT_EQ(tv_compile(text, "track.sonel", nullptr, &program, diags, 4, &count), 0)
      << (count > 0 ? diags[0].message : "");
  // The compiler's context is gone: every text lives in the program.
  EXPECT_EQ(Dump(program),
            "2 gain | param float = 0.5 | track.sonel:2 | in: | out: value\n"
            "0 osc | module Out | track.sonel:3 | in: gain | out: l\n"
            "1 master | master | track.sonel:4 | in: osc.l | out: sound.channel1\n"
            "8 sound | audio output | -:0 | in: channel1 | out:\n"
            "gain.value -> osc.gain\n"
            "master.sound.channel1 -> sound.channel1\n"
            "osc.l -> master.osc.l\n");
  ASSERT_EQ(tv_program_module_count(program), 1);
  // l is the first field, so its port address is the module's this_address with nothing added. The
  // graph and the module table must name the same word, or a reader of the port would see other
  // data.
  EXPECT_EQ(Port(program, "osc", 1, "l")->address,
            static_cast<std::int32_t>(tv_program_module(program, 0)->this_address));
  ASSERT_EQ(tv_program_param_count(program), 1);
  // The same agreement for the parameter: the port and the parameter table must lead to one word.
  EXPECT_EQ(Port(program, "gain", 1, "value")->address,
            static_cast<std::int32_t>(tv_program_param(program, 0)->address));
  // Freed last, as the checks above read nodes, texts and tables that belong to the program.
  tv_program_free(program);
}

}  // namespace
}  // namespace graphtest
