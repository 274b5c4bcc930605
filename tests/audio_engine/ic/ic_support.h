// Helpers of the IC and kernel tests: a compiled IC model with a kernel and
// its own state buffer, and a compiled kernel program.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "audio_engine/ic/tv_ic.h"

namespace tvtest {

inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
inline const float kInf = std::numeric_limits<float>::infinity();

// The messages of a failed compilation, each as "line:column: message".
using Messages = std::vector<std::string>;

// One IC model: compiled with tv_compile_ic, stepped on its own kernel with
// its own zeroed state buffer.
class IcModel {
 public:
  IcModel(const std::string& source, std::uint32_t pins);
  ~IcModel();
  IcModel(const IcModel&) = delete;
  IcModel& operator=(const IcModel&) = delete;

  bool ok() const { return kernel_ != nullptr; }
  const Messages& messages() const { return messages_; }
  const tv_program* program() const { return program_; }
  tv_instance* kernel() const { return kernel_; }
  std::vector<std::uint8_t>& state() { return state_; }
  tv_ic_state* state_ptr() { return reinterpret_cast<tv_ic_state*>(state_.data()); }

  // One step with the pins (updated in place); returns the step's result.
  int Step(std::vector<float>& pins, std::uint32_t* changed = nullptr);
  // Steps until a step ends the master (at most `limit` steps); the number of
  // steps taken, or -1 when a step fails or the limit is reached.
  int Pass(std::vector<float>& pins, int limit = 1000);
  tv_ic_summary Summary();
  std::string Error() const { return tv_kernel_error(kernel_); }

 private:
  tv_program* program_ = nullptr;
  tv_instance* kernel_ = nullptr;
  std::vector<std::uint8_t> state_;
  Messages messages_;
};

// A program compiled with tv_compile under "kernel.sonel".
class Compiled {
 public:
  explicit Compiled(const std::string& text);
  ~Compiled();
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;

  const tv_program* program() const { return program_; }
  const Messages& messages() const { return messages_; }

 private:
  tv_program* program_ = nullptr;
  Messages messages_;
};

// Data address of a global of an IC model, from its IC variable table (0 when missing).
std::uint32_t IcGlobalAddress(const tv_program* program, const char* name);

// Compiles with tv_compile_ic; the stored messages, "line:column: message".
Messages IcMessages(const std::string& source, std::uint32_t pins);

}  // namespace tvtest
