// The graph's building operations, its hand-over into the program, the
// accessors, the type texts of labels, and the assembly graph.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audio_engine/codegen/tv_graph.h"
#include "tests/audio_engine/codegen/graph_support.h"

namespace graphtest {
namespace {

// The returned value is the port's position in its node's list for that direction, not a number
// across the graph: outputs x and y give 0 and 1, asking for x again gives 0, and the first input
// gives 0 too.
TEST(GraphOps, PortsAreFoundByNameAndDirection) {
  tv_graph graph{};
  // The checks below index graph.nodes with this result, so anything but 0 has to end the test
  // here.
  const std::int32_t n = tv_graph_add_node(&graph, TV_GRAPH_MASTER, "master", "master", nullptr, 0);
  ASSERT_EQ(n, 0);
  EXPECT_EQ(tv_graph_add_port(&graph, n, 1, "x", 100, 1), 0);
  EXPECT_EQ(tv_graph_add_port(&graph, n, 1, "y", 104, 0), 1);
  EXPECT_EQ(tv_graph_add_port(&graph, n, 1, "x", 200, 0), 0);  // found, keeps its own address
  EXPECT_EQ(tv_graph_add_port(&graph, n, 0, "x", 300, 0), 0);  // inputs are a list of their own
  EXPECT_EQ(graph.nodes[n].outputs.ports[0].address, 100);
  EXPECT_EQ(graph.nodes[n].outputs.ports[0].is_int, 1u);
  // With one node the valid index is 0; 1 is the first past the end and the next line tries one
  // below the start.
  EXPECT_EQ(tv_graph_add_port(&graph, 1, 1, "x", 0, 0), -1);  // no such node
  EXPECT_EQ(tv_graph_add_port(&graph, -1, 1, "x", 0, 0), -1);
  // This graph is not handed to tv_graph_finish, which would empty it, so it has to be discarded
  // here.
  tv_graph_discard(&graph);
}

// A wire creates the ports it names where they are missing and then records an edge as four
// indexes. The five calls below leave one edge, while the extra ports they create stay visible in
// the dump.
TEST(GraphOps, WiresAddOneEdgeBetweenTwoExistingNodes) {
  tv_graph graph{};
  const std::int32_t a = tv_graph_add_node(&graph, TV_GRAPH_MODULE, "a", "module Out", "f.sonel", 3);
  const std::int32_t b = tv_graph_add_node(&graph, TV_GRAPH_MODULE, "b", "module Out", "f.sonel", 7);
  // Creates output l on a and input a.l on b. Both are the first of their lists, which is why the
  // edge's two port indexes are 0.
  tv_graph_add_wire(&graph, a, "l", b, "a.l", 1500, 0);
  tv_graph_add_wire(&graph, a, "l", b, "a.l", 1600, 1);  // the same edge again
  tv_graph_add_wire(&graph, a, "l", a, "a.l", 1500, 0);  // a node to itself: ports, no edge
  tv_graph_add_wire(&graph, 5, "l", b, "ghost.l", -1, 0);  // no source: the target's port only
  tv_graph_add_wire(&graph, a, "l", 5, "ghost.l", -1, 0);  // no target: no edge
  ASSERT_EQ(graph.edge_count, 1);
  EXPECT_EQ(graph.edges[0].source, 0u);
  EXPECT_EQ(graph.edges[0].source_port, 0u);
  EXPECT_EQ(graph.edges[0].target, 1u);
  EXPECT_EQ(graph.edges[0].target_port, 0u);

  Program program;
  ASSERT_EQ(tv_graph_finish(&graph, program.get()), 0);
  EXPECT_EQ(graph.node_count, 0);  // emptied
  // Node a lists the input a.l although no edge reaches it: the wire from a to itself left it
  // there. In the same way ghost.l stays on b without a source.
  EXPECT_EQ(Dump(program.get()),
            "0 a | module Out | f.sonel:3 | in: a.l | out: l\n"
            "0 b | module Out | f.sonel:7 | in: a.l ghost.l | out:\n"
            "a.l -> b.a.l\n");
  // One block holds every port: per node its inputs, then its outputs.
  const tv_program* p = program.get();
  // Node a has one input and one output, so b's inputs start at 1 + 1 = 2. An empty list has a
  // null pointer instead of a position in the block.
  ASSERT_EQ(p->nodes[0].inputs, p->ports);
  EXPECT_EQ(p->nodes[0].outputs, p->ports + 1);
  EXPECT_EQ(p->nodes[1].inputs, p->ports + 2);
  EXPECT_EQ(p->nodes[1].outputs, nullptr);
  EXPECT_EQ(p->ports[2].address, 1500);  // the first wire's address
}

// The first graph has two nodes and the second has one, so the dump would show leftovers if
// finishing appended to the program instead of replacing what it held.
TEST(GraphOps, FinishingReplacesTheProgramsGraph) {
  Program program;
  tv_graph first{};
  tv_graph_add_node(&first, TV_GRAPH_MIDI_INPUT, "midi", "MIDI input", nullptr, 0);
  tv_graph_add_node(&first, TV_GRAPH_AUDIO_INPUT, "input", "audio input", nullptr, 0);
  ASSERT_EQ(tv_graph_finish(&first, program.get()), 0);
  tv_graph second{};
  tv_graph_add_node(&second, TV_GRAPH_AUDIO_OUTPUT, "sound", "audio output", nullptr, 0);
  ASSERT_EQ(tv_graph_finish(&second, program.get()), 0);
  EXPECT_EQ(Dump(program.get()), "8 sound | audio output | -:0 | in: | out:\n");
  // The first graph brought four texts, a name and a label for two nodes; a count of 2 shows that
  // they are gone.
  EXPECT_EQ(program.get()->text_count, 2);  // name and label
  EXPECT_EQ(program.get()->ports, nullptr);
}

// The program gets a good graph first, so that finding it empty at the end proves that the failed
// hand-over cleared it and not that it was never filled.
TEST(GraphOps, AFailedGraphLeavesTheProgramEmpty) {
  Program program;
  tv_graph before{};
  tv_graph_add_node(&before, TV_GRAPH_MASTER, "master", "master", nullptr, 0);
  ASSERT_EQ(tv_graph_finish(&before, program.get()), 0);

  tv_graph graph{};
  const std::int32_t n = tv_graph_add_node(&graph, TV_GRAPH_MASTER, "master", "master", nullptr, 0);
  tv_graph_add_port(&graph, n, 1, "x", 0, 0);
  // The flag is set by hand after a node and a port were added, so the failed finish has real
  // contents to release. From here on, adding a node gives -1 and storing a text gives null.
  graph.failed = 1;  // as after memory ran out
  EXPECT_EQ(tv_graph_add_node(&graph, TV_GRAPH_MASTER, "m2", "master", nullptr, 0), -1);
  EXPECT_EQ(tv_graph_text(&graph, "t"), nullptr);
  // The failure is reported as 1, and the graph's own texts are released as well, so no discard
  // follows.
  EXPECT_EQ(tv_graph_finish(&graph, program.get()), 1);
  EXPECT_EQ(tv_program_node_count(program.get()), 0);
  EXPECT_EQ(program.get()->nodes, nullptr);
  EXPECT_EQ(program.get()->texts, nullptr);
  EXPECT_EQ(graph.texts, nullptr);
}

// Valid indexes run from 0 to count - 1. With two nodes and one edge, node 2 and edge 1 are the
// first that must give null, and a null program counts as empty.
TEST(GraphOps, AccessorsRefuseNullAndOutOfRange) {
  EXPECT_EQ(tv_program_node_count(nullptr), 0);
  EXPECT_EQ(tv_program_edge_count(nullptr), 0);
  EXPECT_EQ(tv_program_node(nullptr, 0), nullptr);
  EXPECT_EQ(tv_program_edge(nullptr, 0), nullptr);
  Program program;
  tv_graph graph{};
  const std::int32_t a = tv_graph_add_node(&graph, TV_GRAPH_MASTER, "master", "master", nullptr, 0);
  const std::int32_t b = tv_graph_add_node(&graph, TV_GRAPH_AUDIO_OUTPUT, "sound", "audio output", nullptr, 0);
  tv_graph_add_wire(&graph, a, "sound.channel1", b, "channel1", 0, 0);
  ASSERT_EQ(tv_graph_finish(&graph, program.get()), 0);
  EXPECT_EQ(tv_program_node_count(program.get()), 2);
  EXPECT_EQ(tv_program_edge_count(program.get()), 1);
  EXPECT_NE(tv_program_node(program.get(), 1), nullptr);
  EXPECT_EQ(tv_program_node(program.get(), 2), nullptr);
  EXPECT_EQ(tv_program_node(program.get(), -1), nullptr);
  EXPECT_NE(tv_program_edge(program.get(), 0), nullptr);
  EXPECT_EQ(tv_program_edge(program.get(), 1), nullptr);
}

// The text of a type is that of its inner type followed by a suffix, and what does not fit the
// buffer is cut off, still terminated.
TEST(GraphTypeText, Kinds) {
  Front front;
  // The source is compiled just to put Voice into the context's struct table, where the struct
  // type below gets its name from.
  ASSERT_TRUE(front.Run("struct Voice { float f; };\n")) << front.Messages();
  tv_compiler* c = front.ctx();
  tv_keyword_table& k = c->keywords;
  tv_type* voice = tv_type_new(c, TV_TYPE_STRUCT);
  voice->struct_index = tv_find_struct(c, tv_intern(c, "Voice"));
  tv_type* unknown = tv_type_new(c, TV_TYPE_STRUCT);
  // An index outside the struct table must give the plain word "struct" instead of reading past
  // the table.
  unknown->struct_index = 999;
  tv_type* deep = &k.int_type;
  // Uncut, this type would need 3 + 300 = 303 characters. The 95 that are kept are "int" and 92
  // stars.
  for (int i = 0; i < 300; ++i) deep = tv_type_pointer(c, deep, 0);
  // The suffix of the outer type comes last: an array of 2 made of arrays of 3 floats reads
  // float[3][2], the reverse of the order in a C declaration.
  const struct {
    const tv_type* type;
    std::string text;
  } cases[] = {
      {&k.int_type, "int"},
      {&k.float_type, "float"},
      {&k.clip_type, "clip"},
      {&k.void_type, "void"},
      {nullptr, "?"},
      {voice, "Voice"},
      {unknown, "struct"},
      {tv_type_pointer(c, voice, 1), "Voice*"},
      {tv_type_array(c, &k.float_type, 8), "float[8]"},
      {tv_type_array(c, tv_type_array(c, &k.float_type, 3), 2), "float[3][2]"},
      {tv_type_pointer(c, nullptr, 0), "?*"},
      {deep, "int" + std::string(92, '*')},  // cut at 95 characters
  };
  for (const auto& test : cases) {
    char text[TV_GRAPH_TYPE_TEXT_SIZE];
    tv_graph_type_text(c, test.type, text, sizeof text);
    EXPECT_EQ(text, test.text);
  }
  // Six bytes hold five characters and the terminator, so "float[8]" loses its whole suffix.
  char small[6];
  tv_graph_type_text(c, tv_type_array(c, &k.float_type, 8), small, sizeof small);
  EXPECT_STREQ(small, "float");
}

// ---- Assembly graph -----------------------------------------------------------

class AsmGraph : public ::testing::Test {
 protected:
  // Gives the zero-filled program two modules with different output addresses, so that a port
  // which took the wrong module's address shows up in the checks.
  AsmGraph() {
    tv_program* p = program_.get();
    p->module_count = 2;
    p->modules[0].this_address = 1412;
    p->modules[1].this_address = 9624;
  }
  Program program_;
};

TEST_F(AsmGraph, MasterWritingOneChannel) {
  Front front;  // main file "song.sonel"
  // A connection holds the node it belongs to, the module it reads or -1 for a write to the host's
  // sound, the port read, and the channel counted from 0. Channel 0 therefore becomes channel1.
  const tv_asm_connection connections[] = {{TV_ASM_FROM_MASTER, -1, nullptr, 0}};
  // A local program without modules stands in for the fixture's, since the master alone is wired
  // here.
  Program program;
  ASSERT_EQ(tv_build_asm_interface(front.ctx(), program.get(), nullptr, nullptr, nullptr, 0, connections, 1), 0);
  EXPECT_EQ(Dump(program.get()),
            "1 master | master | song.sonel:0 | in: | out: sound.channel1\n"
            "8 sound | audio output | -:0 | in: channel1 | out:\n"
            "master.sound.channel1 -> sound.channel1\n");
  EXPECT_EQ(Port(program.get(), "sound", 0, "channel1")->address, 0);
}

// Of the nine connections three become edges, in the order given. The repeated read adds nothing,
// and the self-read and those with an index out of range are dropped without making the build
// fail.
TEST_F(AsmGraph, ModulesReadsAndChannels) {
  Front front;
  const char* names[] = {"osc", "filt"};
  const char* types[] = {nullptr, "Filter"};
  const std::uint32_t lines[] = {2, 9};
  const tv_asm_connection connections[] = {
      {1, 0, "v", -1},                   // filt reads osc.v
      {1, -1, nullptr, 3},               // filt writes channel 4
      {TV_ASM_FROM_MASTER, 1, "v", -1},  // master reads filt.v
      {1, 0, "v", -1},                   // the same read again
      {0, 0, "v", -1},                   // a module reading itself
      {7, 0, "v", 0},                    // no such source
      {0, -1, nullptr, 8},               // no such channel
      {1, 7, "v", -1},                   // a read of no such module
      {1, INT32_MAX, "v", -1},           // nor of one far past the table
  };
  // A null type name gives the label "module Mono". The nodes come out as modules first, then the
  // master, then the sound output.
  ASSERT_EQ(tv_build_asm_interface(front.ctx(), program_.get(), names, types, lines, 2, connections, 9), 0);
  EXPECT_EQ(Dump(program_.get()),
            "0 osc | module Mono | song.sonel:2 | in: | out: v\n"
            "0 filt | module Filter | song.sonel:9 | in: osc.v | out: v sound.channel4\n"
            "1 master | master | song.sonel:0 | in: filt.v | out:\n"
            "8 sound | audio output | -:0 | in: channel4 | out:\n"
            "osc.v -> filt.osc.v\n"
            "filt.sound.channel4 -> sound.channel4\n"
            "filt.v -> master.filt.v\n");
  EXPECT_EQ(Port(program_.get(), "osc", 1, "v")->address, 1412);
  // Both ends of a read carry the address of the module that is read, here that of osc, and not
  // that of the reader filt.
  EXPECT_EQ(Port(program_.get(), "filt", 0, "osc.v")->address, 1412);
  EXPECT_EQ(Port(program_.get(), "master", 0, "filt.v")->address, 9624);
  // Channels are 4 bytes apart from address 0, so index 3, named channel4, lies at 3 * 4 = 12.
  EXPECT_EQ(Port(program_.get(), "filt", 1, "sound.channel4")->address, 12);
  EXPECT_EQ(Port(program_.get(), "sound", 0, "channel4")->address, 12);
}

// Modules keep their output v even when nothing reads it, while the master and the sound output do
// not appear without a connection.
TEST_F(AsmGraph, NoConnections) {
  Front front;
  const char* names[] = {"a", "b"};
  ASSERT_EQ(tv_build_asm_interface(front.ctx(), program_.get(), names, nullptr, nullptr, 2, nullptr, 0), 0);
  EXPECT_EQ(Dump(program_.get()),
            "0 a | module Mono | song.sonel:0 | in: | out: v\n"
            "0 b | module Mono | song.sonel:0 | in: | out: v\n");
  // A module past the program's table has no known address.
  program_.get()->module_count = 1;
  // The table's second entry still holds 9624, but with a module count of 1 it must not be used,
  // so b gets -1 while a keeps 1412.
  ASSERT_EQ(tv_build_asm_interface(front.ctx(), program_.get(), names, nullptr, nullptr, 2, nullptr, 0), 0);
  EXPECT_EQ(Port(program_.get(), "a", 1, "v")->address, 1412);
  EXPECT_EQ(Port(program_.get(), "b", 1, "v")->address, -1);
  EXPECT_EQ(tv_build_asm_interface(front.ctx(), nullptr, names, nullptr, nullptr, 2, nullptr, 0), 1);
}

}  // namespace
}  // namespace graphtest
