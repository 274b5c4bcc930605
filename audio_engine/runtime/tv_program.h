// A compiled program: inert data that instances run. The record is one
// zero-filled heap block; every table it points to is a malloc'd block owned
// by it and released by tv_program_free. Programs are read-only once built and
// may be shared by instances on several threads.
#pragma once

#include <cstdint>

struct tv_instruction;
struct tv_debug_record;

inline constexpr int TV_MAX_MODULES = 256;
inline constexpr int TV_MAX_PARAMS = 64;

// One named parameter of a program.
struct tv_param_info {
  char* name;                 // owned
  std::uint32_t is_clip;      // nonzero: a clip parameter; its word holds its own index (the clip slot)
  std::uint32_t is_int;       // nonzero: an int parameter
  float value_f;              // initial value as f32
  std::int32_t value_i;       // initial value as i32
  std::uint32_t clip_wrap;    // 0 clamp, 1 repeat, 2 mirror, 3 zero
  char* clip_text;            // owned; null when none
  std::uint32_t address;      // byte address of the parameter's word in instance memory
};

// One entry of the module table.
struct tv_module_entry {
  char* name;        // owned
  char* type_name;   // owned
  std::uint32_t this_address;
  std::uint32_t type_size;
};

// One scheduled module instance.
struct tv_module_instance {
  std::uint32_t entry;
  std::uint32_t loop;
  std::uint32_t this_address;
  std::uint32_t locals_base;
  std::uint32_t stack_base;
  std::uint32_t frame_size;
  std::uint32_t stack_size;  // 8192
  std::uint32_t type_size;
};

// Interface graph (filled by the compiler; only released here).
struct tv_graph_port {
  const char* name;  // points into the program's text list
  std::int32_t address;  // -1 when unknown
  std::uint32_t is_int;
};

struct tv_graph_node {
  std::uint32_t kind;
  const char* name;   // the texts point into the program's text list
  const char* label;
  const char* file;   // or null
  std::uint32_t line;
  std::uint32_t input_count;
  std::uint32_t output_count;
  tv_graph_port* inputs;   // point into the program's port block
  tv_graph_port* outputs;
};

struct tv_graph_edge {
  std::uint32_t source;
  std::uint32_t source_port;
  std::uint32_t target;
  std::uint32_t target_port;
};

// IC source tables (IC models only).
struct tv_ic_variable {
  char* name;   // owned
  char* scope;  // owned: "" for a global, "master", or a function's name
  std::uint32_t user_line;
  std::uint32_t column;
  std::uint32_t element_kind;  // 1 int, 2 float, 5 pointer
  std::uint32_t element_count;
  std::uint32_t element_size;
  std::uint32_t location;      // 0 absolute data address, 1 frame offset, 2 pin block
  std::uint32_t initialized;
  std::uint32_t address;
  std::uint32_t scope_start;
  std::uint32_t scope_end;
};

struct tv_ic_reference {
  std::int32_t variable;
  std::uint32_t user_line;
  std::uint32_t column;
  std::uint32_t name_length;
};

// One routine of the source map.
struct tv_routine {
  std::uint32_t entry;
  std::uint32_t kind;  // 0 function, 1 module, 2 master
  char* name;          // owned
  char* file;          // owned; or null
  std::uint32_t line;
};

struct tv_program {
  std::uint32_t pin_block;  // address of the IC pin array; 0 unless an IC model
  std::uint32_t pin_count;  // 1..32 for IC models, else 0
  tv_instruction* code;
  tv_debug_record* debug;   // one per instruction, or null
  std::uint32_t instruction_count;
  std::uint32_t memory_size;
  std::uint8_t* data;       // memory_size bytes: the initial instance memory
  tv_module_entry modules[TV_MAX_MODULES];
  std::int32_t module_count;
  tv_param_info params[TV_MAX_PARAMS];
  std::int32_t param_count;
  std::uint32_t master_entry;
  std::uint32_t has_master;
  std::uint32_t master_stack_base;
  std::uint32_t master_stack_size;  // 0 means 8192
  tv_module_instance* instances;
  std::int32_t instance_count;
  std::uint32_t instance_zero[3];
  // Interface graph.
  tv_graph_node* nodes;
  std::int32_t node_count;
  tv_graph_port* ports;
  tv_graph_edge* edges;
  std::int32_t edge_count;
  char** texts;
  std::int32_t text_count;
  // IC source tables.
  tv_ic_variable* ic_variables;
  std::int32_t ic_variable_count;
  tv_ic_reference* ic_references;
  std::int32_t ic_reference_count;
  // Source map.
  tv_routine* routines;
  std::int32_t routine_count;
  std::uint32_t* lines;        // file line per instruction
  std::uint16_t* line_files;   // file index per instruction
  char** files;                // owned names
  std::int32_t file_count;
};

// Where a probe point lies in the source.
struct tv_probe_info {
  const char* file;          // or null
  std::int32_t line;
  std::uint32_t text_start;
  std::uint32_t text_length;
  const char* decl_file;     // or null
  std::uint32_t decl_line;
  std::uint32_t decl_column;
};

void tv_program_free(tv_program* program);
// Releases the interface graph and clears its fields.
void tv_program_free_interface(tv_program* program);
// Releases the routine table, the file-name table and the per-instruction lines, and clears them.
void tv_program_free_source_map(tv_program* program);

std::int32_t tv_program_param_count(const tv_program* program);
const tv_param_info* tv_program_param(const tv_program* program, std::int32_t index);
std::uint32_t tv_program_instruction_count(const tv_program* program);
std::uint32_t tv_program_has_master(const tv_program* program);
std::int32_t tv_program_module_count(const tv_program* program);
const tv_module_entry* tv_program_module(const tv_program* program, std::int32_t index);
std::int32_t tv_program_ic_variable_count(const tv_program* program);
const tv_ic_variable* tv_program_ic_variable(const tv_program* program, std::int32_t index);
std::int32_t tv_program_ic_reference_count(const tv_program* program);
const tv_ic_reference* tv_program_ic_reference(const tv_program* program, std::int32_t index);
std::int32_t tv_program_routine_count(const tv_program* program);
const tv_routine* tv_program_routine(const tv_program* program, std::int32_t index);

// File line of an instruction (0 when unknown); the file name goes to *file when known.
std::uint32_t tv_program_line(const tv_program* program, std::uint32_t index, const char** file);

// 1 when the instruction is a probe point with a source position, else 0.
std::uint32_t tv_program_probe(const tv_program* program, std::uint32_t index, tv_probe_info* out);
