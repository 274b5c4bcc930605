/*
 * Compiles source text held in memory and turns the graph stored in a program into text and ports
 * that tests can compare. Front lends its diagnostic array to a compiler context, and Run must
 * have filled that context before definitions are looked up by name. Program owns the record that
 * a graph is finished into. Dump, NodeIndex and Port read it through the tv_program accessors,
 * whose null for a bad index they build on.
 */
#include "tests/audio_engine/codegen/graph_support.h"

#include <cstdlib>
#include <cstring>

#include "audio_engine/codegen/tv_graph.h"
#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/compiler/tv_preprocess.h"

namespace graphtest {

namespace {
constexpr int kCapacity = 32;
}  // namespace

// The compiler gets a pointer into diags_, so the vector has to be built before ctx_ and must not
// be resized while the context lives.
Front::Front() : diags_(kCapacity), ctx_(tv_compiler_new(0, diags_.data(), kCapacity, "song.sonel", nullptr)) {}

Front::~Front() { tv_compiler_free(ctx_); }

// A stage runs only when the one before it succeeded. Preprocessing and lexing report through the
// context's error flag, parsing and checking through a result other than 0.
bool Front::Run(const std::string& text, const char* name) {
  if (!ctx_) return false;
  tv_preprocess_and_lex(ctx_, text.c_str(), name);
  if (ctx_->error || tv_parse(ctx_) != 0) return false;
  return tv_check(ctx_) == 0;
}

std::string Front::Messages() const {
  std::string out;
  for (std::int32_t i = 0; ctx_ && i < ctx_->diag_count; ++i) {
    const tv_diagnostic& d = diags_[static_cast<std::size_t>(i)];
    out += std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message + "\n";
  }
  return out;
}

std::int32_t Front::Global(const char* name) const { return tv_find_global(ctx_, tv_intern(ctx_, name)); }

std::int32_t Front::Module(const char* name) const { return tv_find_module(ctx_, tv_intern(ctx_, name)); }

// The index is used unchecked, so the module must exist in the source that was run.
const tv_module_def& Front::ModuleDef(const char* name) const { return ctx_->modules[Module(name)]; }

const tv_global_def& Front::GlobalDef(const char* name) const { return ctx_->globals[Global(name)]; }

Program::Program() : program_(static_cast<tv_program*>(std::calloc(1, sizeof(tv_program)))) {}

Program::~Program() { tv_program_free(program_); }

namespace {

// The space goes before a name, not after it, so an empty list adds nothing behind "in:" or
// "out:".
std::string Ports(const tv_graph_port* ports, std::uint32_t count) {
  std::string out;
  for (std::uint32_t i = 0; i < count; ++i) out += std::string(" ") + ports[i].name;
  return out;
}

}  // namespace

std::string Dump(const tv_program* program) {
  std::string out;
  for (std::int32_t i = 0; i < tv_program_node_count(program); ++i) {
    const tv_graph_node* n = tv_program_node(program, i);
    out += std::to_string(n->kind) + " " + n->name + " | " + n->label + " | " + (n->file ? n->file : "-") + ":" +
           std::to_string(n->line) + " | in:" + Ports(n->inputs, n->input_count) +
           " | out:" + Ports(n->outputs, n->output_count) + "\n";
  }
  for (std::int32_t i = 0; i < tv_program_edge_count(program); ++i) {
    const tv_graph_edge* e = tv_program_edge(program, i);
    const tv_graph_node* s = tv_program_node(program, static_cast<std::int32_t>(e->source));
    const tv_graph_node* t = tv_program_node(program, static_cast<std::int32_t>(e->target));
    // An edge's port numbers count within the source's outputs and the target's inputs: 0, 0, 1, 0
    // prints as "a.l -> b.a.l".
    out += std::string(s->name) + "." + s->outputs[e->source_port].name + " -> " + t->name + "." +
           t->inputs[e->target_port].name + "\n";
  }
  return out;
}

std::int32_t NodeIndex(const tv_program* program, const char* name) {
  for (std::int32_t i = 0; i < tv_program_node_count(program); ++i) {
    if (std::strcmp(tv_program_node(program, i)->name, name) == 0) return i;
  }
  return -1;
}

const tv_graph_port* Port(const tv_program* program, const char* node, int output, const char* port) {
  // An unknown name gives -1, for which tv_program_node returns null, so one check covers it.
  const tv_graph_node* n = tv_program_node(program, NodeIndex(program, node));
  if (!n) return nullptr;
  const tv_graph_port* ports = output ? n->outputs : n->inputs;
  const std::uint32_t count = output ? n->output_count : n->input_count;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (std::strcmp(ports[i].name, port) == 0) return &ports[i];
  }
  return nullptr;
}

}  // namespace graphtest
