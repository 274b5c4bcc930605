// Helpers of the interface-graph tests: the compiler's front end run on a
// text (preprocessing, lexing, parsing and checking, as the driver runs
// them), a program record to build the graph into, and a readable dump of a
// program's graph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/runtime/tv_program.h"

namespace graphtest {

// One compiler context with its own diagnostic array, freed with the test.
class Front {
 public:
  Front();
  ~Front();
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;

  // Runs the front end on the text under the file name; true when it came
  // through without a diagnostic.
  bool Run(const std::string& text, const char* name = "song.sonel");
  tv_compiler* ctx() const { return ctx_; }
  // The stored messages, each as "line:column: message".
  std::string Messages() const;

  std::int32_t Global(const char* name) const;
  std::int32_t Module(const char* name) const;
  const tv_module_def& ModuleDef(const char* name) const;
  const tv_global_def& GlobalDef(const char* name) const;

 private:
  std::vector<tv_diagnostic> diags_;
  tv_compiler* ctx_;
};

// A zero-filled program record, freed with the test.
class Program {
 public:
  Program();
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  tv_program* get() const { return program_; }

 private:
  tv_program* program_;
};

// The graph as text: one line per node,
//   "<kind> <name> | <label> | <file>:<line> | in: a b | out: c d"
// with "-" for no file, then one line per edge, "<node>.<port> -> <node>.<port>".
std::string Dump(const tv_program* program);

// Index of the node of that name, or -1.
std::int32_t NodeIndex(const tv_program* program, const char* name);
// The node's input (output flag 0) or output port of that name, or null.
const tv_graph_port* Port(const tv_program* program, const char* node, int output, const char* port);

}  // namespace graphtest
