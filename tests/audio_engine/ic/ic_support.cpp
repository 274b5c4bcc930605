/*
 * Builds what the IC and kernel tests step or run, and renders compiler diagnostics as strings
 * they can compare. An IcModel compiles its source, makes a kernel and sizes a zeroed buffer from
 * it. Step hands that buffer and the caller's pins to the kernel, and Pass repeats Step until the
 * summary reports a halt. After a failed compile there is no kernel, so tests check ok() first.
 */
#include "tests/audio_engine/ic/ic_support.h"

#include <cstring>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace tvtest {
namespace {

Messages Collect(const tv_diagnostic* diags, int count) {
  Messages out;
  for (int k = 0; k < count; ++k) {
    out.push_back(std::to_string(diags[k].line) + ":" + std::to_string(diags[k].column) + ": " +
                  diags[k].message);
  }
  return out;
}

}  // namespace

IcModel::IcModel(const std::string& source, std::uint32_t pins) {
  tv_diagnostic diags[8];
  std::int32_t count = 0;
  if (tv_compile_ic(source.c_str(), pins, &program_, diags, 8, &count) != 0) {
    messages_ = Collect(diags, count);
    return;
  }
  kernel_ = tv_kernel_create(program_);
  // The size is asked of the kernel, so this follows its creation. All zeros marks a model that
  // has not started: its first step loads the data image.
  state_.assign(tv_ic_state_size(kernel_), 0);
}

IcModel::~IcModel() {
  // The kernel was made from the program, so it goes first.
  tv_kernel_free(kernel_);
  tv_program_free(program_);
}

int IcModel::Step(std::vector<float>& pins, std::uint32_t* changed) {
  std::uint32_t mask = 0;
  const int result = tv_ic_step(kernel_, pins.data(), static_cast<std::int32_t>(pins.size()), state_ptr(),
                                state_.size(), &mask);
  if (changed) *changed = mask;
  return result;
}

int IcModel::Pass(std::vector<float>& pins, int limit) {
  for (int steps = 1; steps <= limit; ++steps) {
    if (Step(pins) != 0) return -1;
    // The halting step counts too, so a success is at least 1.
    if (Summary().halted) return steps;
  }
  return -1;
}

tv_ic_summary IcModel::Summary() {
  tv_ic_summary summary{};
  tv_ic_state_info(kernel_, state_ptr(), state_.size(), &summary);
  return summary;
}

Compiled::Compiled(const std::string& text) {
  tv_diagnostic diags[8];
  int count = 0;
  if (tv_compile(text.c_str(), "kernel.sonel", nullptr, &program_, diags, 8, &count) != 0) {
    // Keeps program() null after a failure, whatever the call left there.
    program_ = nullptr;
    messages_ = Collect(diags, count);
  }
}

Compiled::~Compiled() { tv_program_free(program_); }

std::uint32_t IcGlobalAddress(const tv_program* program, const char* name) {
  for (std::int32_t k = 0; k < tv_program_ic_variable_count(program); ++k) {
    const tv_ic_variable* v = tv_program_ic_variable(program, k);
    // An empty scope marks a global; a scoped variable of the same name is passed over.
    if (std::strcmp(v->name, name) == 0 && v->scope[0] == '\0') return v->address;
  }
  return 0;
}

Messages IcMessages(const std::string& source, std::uint32_t pins) {
  tv_diagnostic diags[8];
  std::int32_t count = 0;
  tv_program* program = nullptr;
  if (tv_compile_ic(source.c_str(), pins, &program, diags, 8, &count) == 0) {
    tv_program_free(program);
    return {};
  }
  return Collect(diags, count);
}

}  // namespace tvtest
