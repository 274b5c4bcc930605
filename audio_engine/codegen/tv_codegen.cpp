// The generator's driver: routines in their fixed order (functions, concrete
// modules, the master block), call targets resolved to entries, then
// everything a program carries besides its source map: code and debug
// records, the data image with the initial values, the module table, the
// parameters and the module instances.
#include "audio_engine/codegen/tv_codegen.h"

#include <cstdlib>
#include <cstring>

#include "audio_engine/codegen/tv_gen.h"
#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

// The mask drops bits 30 and 31, so TV_FUNCTION_TAG disappears from a call's immediate and only
// the function index is left: 0x40000005 gives 5.
constexpr std::uint32_t kFunctionIndexMask = 0x3FFFFFFF;
// Instance memory beyond the data the checker laid out.
constexpr std::uint32_t kMemorySlack = 4096;
// The margin GrowMemory starts from. FillProgram already allocates the larger kMemorySlack, so
// growth normally comes from a module stack that ends beyond it.
constexpr std::uint32_t kMinimumSlack = 64;

// True when `bytes` bytes at `address` lie inside `size` bytes of memory.
bool Fits(std::uint64_t address, std::uint64_t bytes, std::uint64_t size) { return address + bytes <= size; }

// Copies four raw bytes, so the same helper serves ints and floats at any alignment. An address
// outside the image is dropped silently instead of writing past the buffer.
void PutWord(tv_program* p, std::uint32_t address, const void* word) {
  if (Fits(address, 4, p->memory_size)) std::memcpy(p->data + address, word, 4);
}

// A function can call one with a higher index that has no entry yet, so calls are emitted with a
// tagged index and patched by ResolveCalls only after the last routine is placed.
void GenerateRoutines(tv_compiler* ctx, tv_codegen_state* s, tv_program* program) {
  for (std::int32_t i = 0; i < ctx->function_count; ++i) {
    if (ctx->functions[i].body) tv_gen_function(s, i);
  }
  for (std::int32_t i = 0; i < ctx->module_count; ++i) {
    if (!ctx->modules[i].is_abstract) tv_gen_module(s, i);
  }
  // Taken before the master emits anything, so it names the master's first instruction.
  program->master_entry = tv_here(s);
  program->has_master = ctx->master_body ? 1 : 0;
  if (ctx->master_body) {
    tv_gen_master(s);
  } else {
    // Without a master block the entry still has to name a real instruction, so a lone ret stands
    // there.
    tv_emit(s, TV_OP_RET, 0, 0, 0, 0, 1);
  }
}

void ResolveCalls(tv_compiler* ctx) {
  for (std::uint32_t i = 0; i < ctx->instruction_count; ++i) {
    tv_instruction& ins = ctx->code[i];
    // Calls without the tag keep their immediate; only tagged ones still hold an index in place of
    // an entry.
    if (ins.op != TV_OP_CALL || !(ins.imm & TV_FUNCTION_TAG)) continue;
    const std::uint32_t f = static_cast<std::uint32_t>(ins.imm) & kFunctionIndexMask;
    if (f < static_cast<std::uint32_t>(ctx->function_count)) {
      ins.imm = static_cast<std::int32_t>(ctx->functions[f].entry);
    }
  }
}

// A heap copy of `count` elements (one zeroed element for none); the copy
// is not cleared first, since every byte of it is written.
template <typename T>
T* CopyBlock(const T* source, std::uint32_t count) {
  // An empty source still yields a non-null block, so the callers can read null as out of memory
  // and nothing else.
  if (count == 0) return static_cast<T*>(std::calloc(1, sizeof(T)));
  auto* block = static_cast<T*>(std::malloc(sizeof(T) * count));
  if (block) std::memcpy(block, source, sizeof(T) * count);
  return block;
}

bool CopyCode(tv_compiler* ctx, tv_program* program) {
  program->code = CopyBlock(ctx->code, ctx->instruction_count);
  program->debug = CopyBlock(ctx->debug, ctx->instruction_count);
  // Code and debug run in parallel, record i describing instruction i. The count stays 0 unless
  // both copies exist, so it never covers a missing array.
  program->instruction_count = program->code && program->debug ? ctx->instruction_count : 0;
  return program->code && program->debug;
}

void FillGlobals(tv_compiler* ctx, tv_program* program) {
  for (std::int32_t i = 0; i < ctx->global_count; ++i) {
    const tv_global_def& g = ctx->globals[i];
    // Globals below TV_DATA_START are left out, so whatever the image already holds there
    // survives.
    if (g.address < TV_DATA_START || !Fits(g.address, 4, program->memory_size)) continue;
    float constant = 0.0f;
    // A global with neither an initializer nor initial bytes may still get a value through its
    // name; otherwise it keeps the zeros from calloc.
    if (!g.init && !g.initial && tv_named_float(g.name, &constant)) PutWord(program, g.address, &constant);
    // The check above covered only four bytes, so the full size is tested again. Initial data of
    // 64 bytes with 32 left in the image is skipped whole, not cut.
    if (g.initial && g.initial_size > 0 && Fits(g.address, g.initial_size, program->memory_size)) {
      std::memcpy(program->data + g.address, g.initial, g.initial_size);
    }
  }
}

void FillStatics(tv_program* program, const tv_local* locals, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) {
    const tv_local& l = locals[k];
    // A negative static_address marks a local that has no fixed place in the data image, the same
    // test tv_local_address uses.
    if (l.static_address < 0 || !l.initial) continue;
    // At least four bytes are copied, also for a missing or smaller type, so `initial` must point
    // to four readable bytes or more.
    const std::uint32_t size = l.type && l.type->size > 4 ? l.type->size : 4;
    const auto address = static_cast<std::uint32_t>(l.static_address);
    if (Fits(address, size, program->memory_size)) std::memcpy(program->data + address, l.initial, size);
  }
}

// An index outside the struct table means the module has no output struct; the callers then record
// a type size of 0.
const tv_struct_def* OutputStruct(const tv_compiler* ctx, const tv_module_def& m) {
  return m.output_struct < static_cast<std::uint32_t>(ctx->struct_count) ? &ctx->structs[m.output_struct] : nullptr;
}

// The names stay arena strings here; the driver replaces them by heap copies.
void FillModuleTable(tv_compiler* ctx, tv_program* program) {
  program->module_count = 0;
  for (std::int32_t i = 0; i < ctx->module_count && program->module_count < TV_MAX_MODULES; ++i) {
    const tv_module_def& m = ctx->modules[i];
    // Abstract modules take no entry here and no instance in FillInstances, and both loops run in
    // the same order. Entry k therefore matches instance k: if module 0 is abstract, module 1 is
    // number 0 in both.
    if (m.is_abstract) continue;
    const tv_struct_def* type = OutputStruct(ctx, m);
    tv_module_entry& e = program->modules[program->module_count++];
    e.name = const_cast<char*>(m.name);
    e.type_name = const_cast<char*>(type ? type->name : nullptr);
    e.this_address = m.this_address;
    e.type_size = type ? type->size : 0;
  }
}

// Must run after FillGlobals, because a clip parameter's handle replaces whatever was written into
// its slot there.
void FillParams(tv_compiler* ctx, tv_program* program) {
  program->param_count = 0;
  for (std::int32_t i = 0; i < ctx->global_count; ++i) {
    const tv_global_def& g = ctx->globals[i];
    if (g.storage != TV_STORAGE_PARAM) continue;
    // The error ends only this loop. FillProgram carries on, and tv_codegen returns 1 at the end
    // because of the context's error flag.
    if (program->param_count >= TV_MAX_PARAMS) {
      tv_error_at(ctx, g.decl_line, g.decl_column, "too many params (the limit is %d)", TV_MAX_PARAMS);
      return;
    }
    const std::int32_t index = program->param_count++;
    tv_param_info& p = program->params[index];
    p.name = const_cast<char*>(g.name);
    p.is_clip = g.type && g.type->kind == TV_TYPE_CLIP ? 1 : 0;
    p.is_int = tv_type_is_int(g.type) ? 1 : 0;
    p.clip_wrap = g.clip_wrap;
    p.clip_text = const_cast<char*>(g.clip_text);
    p.address = g.address;
    if (p.is_clip) {
      PutWord(program, g.address, &index);  // the handle of the clip slot with the parameter's index
    } else if (g.initial && g.initial_size >= 4) {
      // Both number fields are filled whatever the type: an int 3 also gives value_f 3.0, and a
      // float goes through tv_float_to_int for value_i.
      if (p.is_int) {
        std::memcpy(&p.value_i, g.initial, 4);
        p.value_f = static_cast<float>(p.value_i);
      } else {
        std::memcpy(&p.value_f, g.initial, 4);
        p.value_i = tv_float_to_int(p.value_f);
      }
    }
  }
}

bool FillInstances(tv_compiler* ctx, tv_program* program) {
  std::int32_t count = 0;
  // This pass sizes the array and the second one fills it. Both must use the same is_abstract
  // test, or k would run past the allocation.
  for (std::int32_t i = 0; i < ctx->module_count; ++i) count += ctx->modules[i].is_abstract ? 0 : 1;
  program->instance_count = 0;
  program->instance_zero[0] = program->instance_zero[1] = program->instance_zero[2] = 0;
  // No concrete modules is a success without an allocation, unlike the failed calloc below.
  if (count == 0) return true;
  auto* instances = static_cast<tv_module_instance*>(std::calloc(static_cast<std::size_t>(count), sizeof(tv_module_instance)));
  if (!instances) return false;
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < ctx->module_count; ++i) {
    const tv_module_def& m = ctx->modules[i];
    if (m.is_abstract) continue;
    const tv_struct_def* type = OutputStruct(ctx, m);
    tv_module_instance& e = instances[k++];
    e.entry = m.entry;
    e.loop = m.loop;
    e.this_address = m.this_address;
    e.locals_base = m.locals_base;
    e.stack_base = m.stack_base;
    e.frame_size = m.frame_size;
    e.stack_size = TV_MODULE_STACK;
    e.type_size = type ? type->size : 0;
  }
  program->instances = instances;
  program->instance_count = count;
  return true;
}

// Raises the memory size so that the master's margin and every module stack fit.
void GrowMemory(tv_compiler* ctx, tv_program* program) {
  // Summed in 64 bits so that neither this nor a stack end can wrap. With data_size 10000 the
  // image has 14096 bytes and the start value is 10064; a module stack ending at 20000 raises the
  // image to 20000.
  std::uint64_t wanted = static_cast<std::uint64_t>(ctx->data_size) + kMinimumSlack;
  for (std::int32_t k = 0; k < program->instance_count; ++k) {
    const tv_module_instance& e = program->instances[k];
    const std::uint64_t end = static_cast<std::uint64_t>(e.stack_base) + e.stack_size;
    if (end > wanted) wanted = end;
  }
  // The image never shrinks, and a size that does not fit the 32-bit memory_size is not applied.
  if (wanted <= program->memory_size || wanted > 0xFFFFFFFFu) return;
  auto* grown = static_cast<std::uint8_t*>(std::realloc(program->data, wanted));
  if (!grown) return;  // keeps the old image and size
  // realloc leaves the added bytes undefined; clearing them keeps the whole image zero wherever
  // nothing was written.
  std::memset(grown + program->memory_size, 0, wanted - program->memory_size);
  program->data = grown;
  program->memory_size = static_cast<std::uint32_t>(wanted);
}

bool FillProgram(tv_compiler* ctx, tv_program* program) {
  if (!CopyCode(ctx, program)) return false;
  // The size and buffer come first because the fill steps below check their addresses against
  // memory_size.
  program->memory_size = ctx->data_size + kMemorySlack;
  program->data = static_cast<std::uint8_t*>(std::calloc(program->memory_size, 1));
  if (!program->data) {
    program->memory_size = 0;
    return false;
  }
  const std::int32_t four = 4;
  PutWord(program, TV_HOST_TIMESIG_N, &four);
  PutWord(program, TV_HOST_TIMESIG_D, &four);
  FillGlobals(ctx, program);
  for (std::int32_t i = 0; i < ctx->function_count; ++i) {
    FillStatics(program, ctx->functions[i].locals, ctx->functions[i].local_count);
  }
  if (ctx->master_body) FillStatics(program, ctx->master_locals, ctx->master_local_count);
  FillModuleTable(ctx, program);
  FillParams(ctx, program);
  if (!FillInstances(ctx, program)) return false;
  // The master's stack starts TV_DATA_RESERVE bytes below the end of the data; the test keeps the
  // unsigned subtraction from wrapping when the data is smaller.
  program->master_stack_base = ctx->data_size >= TV_DATA_RESERVE ? ctx->data_size - TV_DATA_RESERVE : 0;
  program->master_stack_size = TV_DEFAULT_STACK;
  // Comes last because it reads the stack ends from the instances, and realloc may move the data
  // image.
  GrowMemory(ctx, program);
  return true;
}

}  // namespace

int tv_codegen(tv_compiler* ctx, tv_program* program) {
  if (!ctx || !program) return 1;
  tv_codegen_state state{};
  state.ctx = ctx;
  GenerateRoutines(ctx, &state, program);
  ResolveCalls(ctx);
  // Errors from the routines stop here, before anything is allocated for the program.
  if (ctx->error) return 1;
  // FillProgram returns false only when an allocation fails, so this message fits each such case;
  // it has no source position.
  if (!FillProgram(ctx, program)) tv_error_at(ctx, 0, 0, "out of memory");
  return ctx->error ? 1 : 0;
}
