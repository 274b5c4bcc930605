/*
 * Assembles small tv_program objects in memory for tests, with no compiler involved. Calls to the
 * builder gather code, data, modules, parameters, routines and probes in vectors, and Build copies
 * them into the C layout that the runtime takes. Instructions must be emitted before a probe can
 * refer to them, and Instantiate then turns the finished program into an instance.
 */
#include "tests/audio_engine/runtime/program_builder.h"

#include <cstdlib>
#include <cstring>

namespace tvtest {
namespace {

// Uses malloc because the program's strings are released with std::free, as the listing test does
// with a routine name.
char* Copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// An empty vector still yields one zeroed element, so the result does not depend on what calloc
// returns for a zero count. The bytes are copied raw, so T must be trivially copyable.
template <typename T>
T* CopyArray(const std::vector<T>& items) {
  T* out = static_cast<T*>(std::calloc(items.empty() ? 1 : items.size(), sizeof(T)));
  if (!items.empty()) std::memcpy(out, items.data(), items.size() * sizeof(T));
  return out;
}

}  // namespace

ProgramBuilder::ProgramBuilder(std::uint32_t memory_size) : memory_size_(memory_size), data_(memory_size, 0) {
  // 116 is the end of the second value (112 + 4), so smaller memories skip both writes instead of
  // running past data_.
  if (memory_size >= 116) {
    SetInt(108, 4);  // timesig_n
    SetInt(112, 4);  // timesig_d
  }
}

std::uint32_t ProgramBuilder::Emit(std::uint8_t op, std::uint8_t rd, std::uint8_t ra, std::uint8_t rb,
                                   std::int32_t imm) {
  tv_instruction ins{};
  ins.op = op;
  ins.rd = rd;
  ins.ra = ra;
  ins.rb = rb;
  ins.imm = imm;
  ins.line = Here() + 1;
  code_.push_back(ins);
  debug_.push_back(tv_debug_record{});
  lines_.push_back(Here());
  return Here() - 1;
}

std::uint32_t ProgramBuilder::Lf(std::uint8_t rd, float value) {
  std::int32_t bits;
  // Copies the bit pattern without converting the number: 0.5 becomes 0x3F000000, not 0.
  std::memcpy(&bits, &value, 4);
  return Emit(TV_OP_LF, rd, 0, 0, bits);
}

// Ends a loop body by waiting with register 15 and jumping back to loop. Register 15 is
// overwritten, so a body cannot carry a value in it from one pass to the next.
void ProgramBuilder::EndPass(std::uint32_t loop) {
  Li(15, 1);
  Emit(TV_OP_WAIT, 0, 15);
  Emit(TV_OP_JMP, 0, 0, 0, static_cast<std::int32_t>(loop));
}

void ProgramBuilder::Master(std::uint32_t entry, std::uint32_t stack_size) {
  has_master_ = true;
  master_entry_ = entry;
  master_stack_size_ = stack_size;
}

void ProgramBuilder::Module(std::uint32_t entry, std::uint32_t this_address) {
  tv_module_instance m{};
  m.entry = entry;
  m.loop = entry;
  m.this_address = this_address;
  // Slot 0 is left to the master, so the first module starts one kStackSize above kMasterStack and
  // the second two. The size must be read before the push below.
  m.stack_base = kMasterStack + kStackSize * static_cast<std::uint32_t>(modules_.size() + 1);
  m.stack_size = kStackSize;
  modules_.push_back(m);
}

void ProgramBuilder::Param(const char* name, std::uint32_t address, bool is_int, bool is_clip, std::uint32_t wrap) {
  tv_param_info p{};
  p.is_int = is_int ? 1 : 0;
  p.is_clip = is_clip ? 1 : 0;
  p.clip_wrap = wrap;
  p.address = address;
  // A clip parameter's memory word starts out holding the parameter's own index, so the third one
  // added stores 2. This has to happen before the push, while the size still equals that index.
  if (is_clip && address + 4 <= memory_size_) SetInt(address, static_cast<std::int32_t>(params_.size()));
  params_.push_back(p);
  param_names_.push_back(name);
}

void ProgramBuilder::Routine(const char* name, std::uint32_t entry) { routines_.emplace_back(name, entry); }

void ProgramBuilder::Probe(std::uint32_t index, std::uint8_t kind, std::uint8_t reg, std::uint32_t line,
                           std::uint32_t column, std::uint32_t length) {
  has_debug_ = true;
  code_[index].probe = 1;
  tv_debug_record& d = debug_[index];
  d.text_start = column;
  d.text_length = length;
  d.decl_line = line > 1 ? line - 1 : 0;
  d.decl_column = 1;
  d.probe_kind = kind;
  d.probe_reg = reg;
  lines_[index] = line;
}

void ProgramBuilder::SetInt(std::uint32_t address, std::int32_t value) {
  std::memcpy(data_.data() + address, &value, 4);
}

void ProgramBuilder::SetFloat(std::uint32_t address, float value) {
  std::memcpy(data_.data() + address, &value, 4);
}

// Every array and string is a fresh copy, so the builder stays unchanged and can build again.
// Fields not set here are zero from calloc.
ProgramPtr ProgramBuilder::Build() const {
  auto* p = static_cast<tv_program*>(std::calloc(1, sizeof(tv_program)));
  p->code = CopyArray(code_);
  // The debug table is left out unless Probe was called, so programs without probes have a null
  // pointer here.
  p->debug = has_debug_ ? CopyArray(debug_) : nullptr;
  p->instruction_count = Here();
  p->memory_size = memory_size_;
  p->data = CopyArray(data_);
  p->instances = CopyArray(modules_);
  p->instance_count = static_cast<std::int32_t>(modules_.size());
  p->has_master = has_master_ ? 1 : 0;
  p->master_entry = master_entry_;
  p->master_stack_base = kMasterStack;
  p->master_stack_size = master_stack_size_;
  for (std::size_t k = 0; k < params_.size() && k < TV_MAX_PARAMS; ++k) {
    p->params[k] = params_[k];
    p->params[k].name = Copy(param_names_[k]);
  }
  p->param_count = static_cast<std::int32_t>(params_.size());
  if (!routines_.empty()) {
    p->routines = static_cast<tv_routine*>(std::calloc(routines_.size(), sizeof(tv_routine)));
    for (std::size_t k = 0; k < routines_.size(); ++k) {
      p->routines[k].name = Copy(routines_[k].first);
      p->routines[k].entry = routines_[k].second;
    }
    p->routine_count = static_cast<std::int32_t>(routines_.size());
  }
  p->lines = CopyArray(lines_);
  // Zeroed entries assign each instruction to file index 0, the single name stored below.
  p->line_files = static_cast<std::uint16_t*>(std::calloc(code_.empty() ? 1 : code_.size(), sizeof(std::uint16_t)));
  p->files = static_cast<char**>(std::calloc(1, sizeof(char*)));
  p->files[0] = Copy("test.sonel");
  p->file_count = 1;
  return ProgramPtr(p);
}

// Only the raw pointer is passed on, so the caller keeps ownership of the program.
InstancePtr Instantiate(const ProgramPtr& program, const tv_instance_config* config) {
  return InstancePtr(tv_instance_create(program.get(), config));
}

std::string ErrorText(const tv_instance* instance) {
  char text[256];
  tv_instance_error(instance, text, sizeof text);
  return text;
}

}  // namespace tvtest
