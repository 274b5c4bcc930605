// Test-only builder that hand-assembles instruction arrays into programs, with
// owners that release programs and instances at the end of a test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace tvtest {

struct ProgramDeleter {
  void operator()(tv_program* p) const { tv_program_free(p); }
};
struct InstanceDeleter {
  void operator()(tv_instance* i) const { tv_instance_free(i); }
};
using ProgramPtr = std::unique_ptr<tv_program, ProgramDeleter>;
using InstancePtr = std::unique_ptr<tv_instance, InstanceDeleter>;

// Memory plan of built programs: globals from 1412, the master's stack at
// kMasterStack, module stacks above it.
inline constexpr std::uint32_t kGlobals = 1412;
inline constexpr std::uint32_t kMasterStack = 8192;
inline constexpr std::uint32_t kStackSize = 8192;
// The base register of an absolute scalar memory access.
inline constexpr std::uint8_t kAbs = TV_NO_BASE;

class ProgramBuilder {
 public:
  explicit ProgramBuilder(std::uint32_t memory_size = 32768);

  // Appends one instruction and returns its index.
  std::uint32_t Emit(std::uint8_t op, std::uint8_t rd = 0, std::uint8_t ra = 0, std::uint8_t rb = 0,
                     std::int32_t imm = 0);
  std::uint32_t Li(std::uint8_t rd, std::int32_t value) { return Emit(TV_OP_LI, rd, 0, 0, value); }
  std::uint32_t Lf(std::uint8_t rd, float value);
  // A module pass ends by sleeping one frame and starting again at `loop`.
  void EndPass(std::uint32_t loop);
  std::uint32_t Here() const { return static_cast<std::uint32_t>(code_.size()); }
  void Patch(std::uint32_t index, std::int32_t imm) { code_[index].imm = imm; }

  // The master block starts at `entry`; its stack lies at kMasterStack.
  void Master(std::uint32_t entry, std::uint32_t stack_size = 0);
  // A module instance whose stack follows the previous ones above the master's.
  void Module(std::uint32_t entry, std::uint32_t this_address = 0);
  void Param(const char* name, std::uint32_t address, bool is_int, bool is_clip = false, std::uint32_t wrap = 0);
  void Routine(const char* name, std::uint32_t entry);
  // Marks an instruction as a probe point with a source position.
  void Probe(std::uint32_t index, std::uint8_t kind, std::uint8_t reg, std::uint32_t line = 3,
             std::uint32_t column = 5, std::uint32_t length = 4);
  void SetInt(std::uint32_t address, std::int32_t value);
  void SetFloat(std::uint32_t address, float value);

  ProgramPtr Build() const;

 private:
  std::uint32_t memory_size_;
  std::vector<tv_instruction> code_;
  std::vector<tv_debug_record> debug_;
  std::vector<std::uint32_t> lines_;
  std::vector<std::uint8_t> data_;
  std::vector<tv_module_instance> modules_;
  std::vector<tv_param_info> params_;
  std::vector<std::string> param_names_;
  std::vector<std::pair<std::string, std::uint32_t>> routines_;
  bool has_master_ = false;
  std::uint32_t master_entry_ = 0;
  std::uint32_t master_stack_size_ = 0;
  bool has_debug_ = false;
};

// Creates an instance with the given configuration, or the defaults.
InstancePtr Instantiate(const ProgramPtr& program, const tv_instance_config* config = nullptr);

// The instance's error text.
std::string ErrorText(const tv_instance* instance);

}  // namespace tvtest
