/*
 * Turns assembly text into things a test can compare: messages, instruction listings, a text form
 * of the interface graph, and rendered samples. An Assembled compiles its text on construction and
 * owns the program until it is destroyed; the listings and GraphText read that program, so a test
 * checks ok() first. A Player runs an instance of a program it does not own, and is best declared
 * after the Assembled so that it goes first.
 */
#include "tests/audio_engine/assembler/assembler_support.h"

#include "audio_engine/codegen/tv_graph.h"
#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_bytecode.h"

namespace asmtest {

Assembled::Assembled(const std::string& text) {
  tv_diagnostic diags[8];
  int count = 0;
  result_ = tv_compile(text.c_str(), "test.sonas", nullptr, &program_, diags, 8, &count);
  // A failed assembly then shows as a null program(), and the destructor passes on that null.
  if (result_ != 0) program_ = nullptr;
  for (int i = 0; i < count; ++i) {
    messages_.push_back(std::to_string(diags[i].line) + ":" + std::to_string(diags[i].column) + ": " +
                        diags[i].message);
  }
}

Assembled::~Assembled() { tv_program_free(program_); }

namespace {

std::vector<std::string> Range(const tv_program* program, std::uint32_t begin, std::uint32_t end) {
  std::vector<std::string> out;
  for (std::uint32_t pc = begin; pc < end; ++pc) {
    char text[128];
    tv_format_instruction(program, pc, text, sizeof text);
    out.emplace_back(text);
  }
  return out;
}

// The space goes before each port, so an empty list leaves just "in:" or "out:".
std::string Ports(const tv_graph_port* ports, std::uint32_t count) {
  std::string out;
  for (std::uint32_t i = 0; i < count; ++i) out += std::string(" ") + ports[i].name + "@" + std::to_string(ports[i].address);
  return out;
}

}  // namespace

std::vector<std::string> Assembled::Listing() const {
  return Range(program_, 0, tv_program_instruction_count(program_));
}

std::vector<std::string> Assembled::Listing(const std::string& routine) const {
  for (std::int32_t i = 0; i < tv_program_routine_count(program_); ++i) {
    const tv_routine* r = tv_program_routine(program_, i);
    if (routine != r->name) continue;
    std::uint32_t end = tv_program_instruction_count(program_);
    // A routine ends at the nearest entry above its own, whatever the table's order, or else at
    // the end of the code. With entries 0, 8 and 15, the second covers 8 to 14.
    for (std::int32_t k = 0; k < tv_program_routine_count(program_); ++k) {
      const std::uint32_t e = tv_program_routine(program_, k)->entry;
      if (e > r->entry && e < end) end = e;
    }
    return Range(program_, r->entry, end);
  }
  return {};
}

std::string GraphText(const tv_program* program) {
  std::string out;
  for (std::int32_t i = 0; i < tv_program_node_count(program); ++i) {
    const tv_graph_node* n = tv_program_node(program, i);
    out += std::to_string(n->kind) + " " + n->name + " | " + n->label + " | " + (n->file ? n->file : "-") + ":" +
           std::to_string(n->line) + " | in:" + Ports(n->inputs, n->input_count) +
           " | out:" + Ports(n->outputs, n->output_count) + "\n";
  }
  for (std::int32_t i = 0; i < tv_program_edge_count(program); ++i) {
    const tv_graph_edge* e = tv_program_edge(program, i);
    // Edges hold indexes: source and target into the node table, the ports into that source's
    // outputs and that target's inputs.
    const tv_graph_node* s = tv_program_node(program, static_cast<std::int32_t>(e->source));
    const tv_graph_node* t = tv_program_node(program, static_cast<std::int32_t>(e->target));
    out += std::string(s->name) + "." + s->outputs[e->source_port].name + " -> " + t->name + "." +
           t->inputs[e->target_port].name + "\n";
  }
  return out;
}

Player::Player(const tv_program* program) {
  // The render tests count on the 48000: a 4800 Hz phasor moves 0.1 a frame.
  tv_instance_config config{48000, 64, 2, 120.0f};
  instance_ = tv_instance_create(program, &config);
}

Player::~Player() { tv_instance_free(instance_); }

void Player::Render(int frames, std::vector<float>* left, std::vector<float>* right) {
  // The filler lies outside what the tests expect, so a frame left unwritten is not mistaken for
  // silence.
  left->assign(static_cast<std::size_t>(frames), -99.0f);
  right->assign(static_cast<std::size_t>(frames), -99.0f);
  float* outputs[2] = {left->data(), right->data()};
  tv_instance_render(instance_, nullptr, outputs, frames);
}

std::string Player::Error() const {
  char text[256];
  tv_instance_error(instance_, text, sizeof text);
  return text;
}

}  // namespace asmtest
