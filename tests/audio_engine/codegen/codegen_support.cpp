/*
 * Compiles a Sonel text, finds routines, parameters and instruction listings of the resulting
 * program by name, and renders that program through an instance. Lookups walk the program's tables
 * and report a miss with -1, 0 or an empty list, so a test can assert on it. A Player is built
 * from a Compiled's program, so a test declares the Compiled first; reverse destruction then frees
 * the instance before the program.
 */
#include "tests/audio_engine/codegen/codegen_support.h"

#include <cstring>

#include "audio_engine/runtime/tv_bytecode.h"

namespace tvtest {

Compiled::Compiled(const std::string& text) {
  tv_diagnostic diags[16];
  int count = 0;
  result_ = tv_compile(text.c_str(), "test.sonel", nullptr, &program_, diags, 16, &count);
  if (result_ != 0) program_ = nullptr;
  for (int i = 0; i < count; ++i) {
    messages_.push_back(std::to_string(diags[i].line) + ":" + std::to_string(diags[i].column) + ": " +
                        diags[i].message);
  }
}

Compiled::~Compiled() { tv_program_free(program_); }

int Compiled::Routine(const std::string& name) const {
  for (std::int32_t i = 0; i < tv_program_routine_count(program_); ++i) {
    const tv_routine* r = tv_program_routine(program_, i);
    // The null check comes first because comparing a std::string with a null pointer is undefined.
    if (r->name && name == r->name) return i;
  }
  return -1;
}

std::uint32_t Compiled::Entry(const std::string& routine) const {
  const int i = Routine(routine);
  return i < 0 ? 0 : tv_program_routine(program_, i)->entry;
}

std::vector<std::string> Compiled::Listing(const std::string& routine) const {
  std::vector<std::string> out;
  const int i = Routine(routine);
  if (i < 0) return out;
  const std::uint32_t begin = tv_program_routine(program_, i)->entry;
  std::uint32_t end = tv_program_instruction_count(program_);
  // Takes the smallest entry above begin, whatever the table order. Entries equal to begin are
  // passed over, or a routine that shares its entry would list nothing: with entries 0, 9, 9 and
  // 20, begin 9 ends at 20.
  for (std::int32_t k = 0; k < tv_program_routine_count(program_); ++k) {
    const std::uint32_t e = tv_program_routine(program_, k)->entry;
    if (e > begin && e < end) end = e;
  }
  for (std::uint32_t pc = begin; pc < end; ++pc) {
    char text[128];
    tv_format_instruction(program_, pc, text, sizeof text);
    out.emplace_back(text);
  }
  return out;
}

std::uint32_t Compiled::ParamAddress(const std::string& name) const {
  for (std::int32_t i = 0; i < tv_program_param_count(program_); ++i) {
    const tv_param_info* p = tv_program_param(program_, i);
    if (name == p->name) return p->address;
  }
  return 0;
}

Player::Player(const tv_program* program, float tempo) {
  tv_instance_config config{48000, 64, 2, tempo};
  instance_ = tv_instance_create(program, &config);
}

Player::~Player() { tv_instance_free(instance_); }

std::vector<float> Player::Render(int frames) {
  std::vector<float> left(static_cast<std::size_t>(frames));
  // The instance has two channels, so it gets a second buffer, which is dropped.
  std::vector<float> right(static_cast<std::size_t>(frames));
  float* outputs[2] = {left.data(), right.data()};
  tv_instance_render(instance_, nullptr, outputs, frames);
  return left;
}

std::string Player::Error() const {
  char text[256];
  tv_instance_error(instance_, text, sizeof text);
  return text;
}

}  // namespace tvtest
