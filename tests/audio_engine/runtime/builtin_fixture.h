// Test fixture for the built-in functions: an instance of an empty program
// with scratch memory, and a context whose registers carry the arguments of
// one built-in call made through tv_call_builtin.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "audio_engine/runtime/tv_builtins.h"
#include "audio_engine/runtime/tv_instance.h"
#include "tests/audio_engine/runtime/program_builder.h"

namespace tvtest {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

// Scratch words for pointer arguments lie here, above the host block.
inline constexpr std::int32_t kScratch = 2048;

class BuiltinMachine {
 public:
  // An instance of `builder`'s program (an empty one by default) with the
  // given configuration.
  explicit BuiltinMachine(const tv_instance_config* config = nullptr, ProgramBuilder builder = ProgramBuilder(8192))
      : program_(builder.Build()), instance_(Instantiate(program_, config)) {}

  tv_instance* inst() { return instance_.get(); }

  // Runs built-in `number` with i0.. and f0.. loaded from the lists (the other
  // registers hold 0) and returns the context afterwards.
  const tv_context& Call(std::uint32_t number, std::initializer_list<std::int32_t> ints,
                         std::initializer_list<float> floats) {
    context_ = tv_context{};
    int k = 0;
    for (std::int32_t v : ints) context_.i[k++] = v;
    k = 0;
    for (float v : floats) context_.f[k++] = v;
    tv_call_builtin(instance_.get(), &context_, number);
    return context_;
  }
  float F(std::uint32_t number, std::initializer_list<std::int32_t> ints, std::initializer_list<float> floats) {
    return Call(number, ints, floats).f[0];
  }
  std::int32_t I(std::uint32_t number, std::initializer_list<std::int32_t> ints,
                 std::initializer_list<float> floats) {
    return Call(number, ints, floats).i[0];
  }

  float GetF(std::int32_t address) { return tv_instance_peek_float(inst(), static_cast<std::uint32_t>(address)); }
  std::int32_t GetI(std::int32_t address) { return tv_instance_peek_int(inst(), static_cast<std::uint32_t>(address)); }
  void SetF(std::int32_t address, float value) { tv_instance_poke_float(inst(), static_cast<std::uint32_t>(address), value); }
  void SetI(std::int32_t address, std::int32_t value) {
    tv_instance_poke_int(inst(), static_cast<std::uint32_t>(address), value);
  }
  bool Failed() { return tv_instance_failed(inst()) != 0; }
  std::string Error() { return ErrorText(inst()); }

 private:
  ProgramPtr program_;
  InstancePtr instance_;
  tv_context context_{};
};

}  // namespace tvtest
