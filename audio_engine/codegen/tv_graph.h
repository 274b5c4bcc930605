// The program interface graph: a description of a program's signal flow for
// inspection tools. Nodes are the program's modules and master, its
// parameters, clip parameters and scores, the globals that modules share, and
// the host's MIDI input, audio input and audio output; edges say which node's
// output feeds which node's input. For Sonel programs the graph comes from a
// data-flow analysis of the checked syntax tree (which routine reads or
// writes which global, which field of which module, which part of the host
// block); for Sonel assembly it comes from the connections the assembler
// records. The finished graph is owned by the program and released with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio_engine/runtime/tv_program.h"

struct tv_compiler;
struct tv_node;
struct tv_type;

// ---- Accesses and usage ------------------------------------------------------

enum tv_access_kind : std::uint32_t {
  TV_ACCESS_FIELD = 1,   // a field of another module; owner = module index
  TV_ACCESS_GLOBAL = 2,  // a global of the program; owner = global index
  TV_ACCESS_MIDI = 3,    // the host's MIDI input (`midi`)
  TV_ACCESS_INPUT = 4,   // the host's audio input (`input`)
  TV_ACCESS_SOUND = 5,   // the host's audio output (`sound`)
};

inline constexpr std::uint32_t TV_ACCESS_READ = 1;
inline constexpr std::uint32_t TV_ACCESS_WRITE = 2;
// Room for a path: at most 63 characters and the NUL.
inline constexpr std::size_t TV_ACCESS_PATH_SIZE = 64;

// One observed access. Two accesses are the same when kind, owner and path
// are equal.
struct tv_access {
  std::uint32_t kind;   // tv_access_kind
  std::uint32_t owner;  // module index (field), global index (global), else 0
  char path[TV_ACCESS_PATH_SIZE];  // field name, "" for a global, host path
  std::int32_t address;  // data address of the int or float word, or -1
  std::uint32_t is_int;  // the accessed value has type int
  std::uint32_t mode;    // TV_ACCESS_READ | TV_ACCESS_WRITE
};

// What one routine (or one unit: a module or the master with every function
// it reaches) touches: its accesses and the user functions it calls.
struct tv_usage {
  tv_access* accesses;  // grows from 16 by doubling
  std::int32_t count;
  std::int32_t capacity;
  std::int32_t* calls;  // function indexes, no duplicates; grows from 8 by doubling
  std::int32_t call_count;
  std::int32_t call_capacity;
};

// Adds an access, or ORs its mode into the same one already there; 0 on
// success, 1 when memory fails.
int tv_usage_add(tv_usage* usage, const tv_access* access);
// Adds a called function once; 0 on success, 1 when memory fails.
int tv_usage_add_call(tv_usage* usage, std::int32_t function);
void tv_usage_free(tv_usage* usage);
// The usage of one routine body. `module` is the routine's module, -1 for a
// function or the master. 0 on success, 1 when memory fails.
int tv_routine_usage(tv_compiler* ctx, const tv_node* body, std::int32_t module, tv_usage* out);

// ---- Graph under construction ----------------------------------------------

enum tv_graph_node_kind : std::uint32_t {
  TV_GRAPH_MODULE = 0,
  TV_GRAPH_MASTER = 1,
  TV_GRAPH_PARAM = 2,
  TV_GRAPH_CLIP_PARAM = 3,
  TV_GRAPH_SCORE = 4,
  TV_GRAPH_SHARED = 5,
  TV_GRAPH_MIDI_INPUT = 6,
  TV_GRAPH_AUDIO_INPUT = 7,
  TV_GRAPH_AUDIO_OUTPUT = 8,
};

// Type texts (labels) hold at most this many characters.
inline constexpr std::size_t TV_GRAPH_TYPE_TEXT_SIZE = 96;

struct tv_graph_port_list {
  tv_graph_port* ports;
  std::int32_t count;
  std::int32_t capacity;
};

struct tv_graph_work_node {
  tv_graph_node node;  // kind, texts and line; ports are filled when finished
  tv_graph_port_list inputs;
  tv_graph_port_list outputs;
};

// A graph being built: start from a zero-filled record, end with
// tv_graph_finish or tv_graph_discard. Every text it uses is registered in
// its text list. Once memory fails, `failed` stays set and the building
// operations do nothing more.
struct tv_graph {
  tv_graph_work_node* nodes;
  std::int32_t node_count;
  std::int32_t node_capacity;
  tv_graph_edge* edges;
  std::int32_t edge_count;
  std::int32_t edge_capacity;
  char** texts;
  std::int32_t text_count;
  std::int32_t text_capacity;
  int failed;
};

// An owned copy of a text, registered in the graph's text list (null for null
// or when memory fails).
const char* tv_graph_text(tv_graph* graph, const char* text);
// Appends a node without ports; its index, or -1.
std::int32_t tv_graph_add_node(tv_graph* graph, std::uint32_t kind, const char* name, const char* label,
                               const char* file, std::uint32_t line);
// Index of the node's input (output flag 0) or output port of that name; a
// new port with the address and integer flag when there is none; -1 for a
// missing node or when memory fails.
std::int32_t tv_graph_add_port(tv_graph* graph, std::int32_t node, int output, const char* name,
                               std::int32_t address, std::uint32_t is_int);
// Finds or adds the source's output port and the target's input port (a new
// port takes the address and integer flag), then adds the edge unless a node
// or port is missing, the two nodes are the same, or the same edge exists.
void tv_graph_add_wire(tv_graph* graph, std::int32_t source, const char* source_port, std::int32_t target,
                       const char* target_port, std::int32_t address, std::uint32_t is_int);
// Moves nodes, ports, edges and texts into the program (replacing any graph
// it had) and empties the graph; 0 on success. A failed graph, or memory
// failing here, releases everything and leaves the program's graph empty: 1.
int tv_graph_finish(tv_graph* graph, tv_program* program);
// Releases everything the graph holds.
void tv_graph_discard(tv_graph* graph);

// A printf-style text in a heap block of its own size, which the caller
// frees; null when memory fails.
char* tv_graph_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text of a type for labels: "int", "float", "clip", the struct's name,
// the element's text and "*" or "[n]", "void" otherwise, "?" for no type; cut
// to fit `size` (at most TV_GRAPH_TYPE_TEXT_SIZE - 1 characters).
void tv_graph_type_text(const tv_compiler* ctx, const tv_type* type, char* out, std::size_t size);

// ---- Building ---------------------------------------------------------------

// The Sonel analysis and graph, from the checked tables of the context: 0 on
// success, 1 when memory fails (the program's graph is then empty).
int tv_build_interface(tv_compiler* ctx, tv_program* program);

// One connection that the assembler records.
inline constexpr std::int32_t TV_ASM_FROM_MASTER = -2;
struct tv_asm_connection {
  std::int32_t source;  // module index, or TV_ASM_FROM_MASTER
  std::int32_t module;  // module read, -1 none
  const char* port;     // "v" when a module is read, else null
  std::int32_t channel;  // audio output channel 0..7, -1 none
};

// Assembly programs have at most this many modules in their graph.
inline constexpr std::int32_t TV_ASM_GRAPH_MODULES = 256;

// The assembly graph from the assembler's module list (names, type names or
// null, lines) and its connections. Module ports take the this address of the
// program's module table. 0 on success, 1 when memory fails.
int tv_build_asm_interface(tv_compiler* ctx, tv_program* program, const char* const* module_names,
                           const char* const* module_types, const std::uint32_t* module_lines,
                           std::int32_t module_count, const tv_asm_connection* connections,
                           std::int32_t connection_count);

// ---- Reading a program's graph -----------------------------------------------

// Null or 0 for a null program or an index out of range.
const tv_graph_node* tv_program_node(const tv_program* program, std::int32_t index);
std::int32_t tv_program_node_count(const tv_program* program);
const tv_graph_edge* tv_program_edge(const tv_program* program, std::int32_t index);
std::int32_t tv_program_edge_count(const tv_program* program);
