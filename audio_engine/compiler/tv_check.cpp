// The checker's driver and its table steps: host structures and built-in
// names, struct layout, module parents, suspension and written parameters,
// locals and frames, the memory map and the initial data. The body checks
// are in tv_check_expr.cpp and tv_check_call.cpp, constants in tv_const.cpp.
#include "audio_engine/compiler/tv_check.h"

#include <cstdio>
#include <cstring>

#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/runtime/tv_instance.h"

namespace {

// Calls `visit` for every expression hanging directly off a statement and
// `nested` for every statement inside it.
template <typename VisitExpr, typename VisitStmt>
void ForStmtParts(const tv_node* s, VisitExpr&& visit, VisitStmt&& nested) {
  // Parts are handed over without a null test and without looking at the statement's kind, so both
  // callbacks must accept null.
  visit(s->init);
  visit(s->expr);
  visit(s->cond);
  visit(s->step);
  nested(s->body);
  nested(s->else_branch);
  for (std::int32_t i = 0; i < s->stmt_count; ++i) nested(s->stmts[i]);
}

template <typename Visit>
void ForExprChildren(const tv_node* e, Visit&& visit) {
  visit(e->a);
  visit(e->b);
  visit(e->c);
  for (std::int32_t i = 0; i < e->list_count; ++i) visit(e->list[i]);
}

struct FieldSpec {
  const char* name;
  tv_type* type;
};

// Adds a struct row without offsets or a size, which tv_layout_structs works out later. Returns -1
// when the struct table is full, and drops fields beyond TV_MAX_FIELDS.
std::int32_t AddBuiltinStruct(tv_compiler* ctx, const char* name, const FieldSpec* fields, int count) {
  if (ctx->struct_count >= TV_MAX_STRUCTS) return -1;
  const std::int32_t index = ctx->struct_count++;
  tv_struct_def& s = ctx->structs[index];
  s.name = tv_intern(ctx, name);
  for (int i = 0; i < count && i < TV_MAX_FIELDS; ++i) {
    tv_field& f = s.fields[s.field_count++];
    f.name = tv_intern(ctx, fields[i].name);
    f.type = fields[i].type;
  }
  s.defined = 1;
  return index;  // laid out with every other struct
}

tv_type* StructType(tv_compiler* ctx, std::int32_t index) {
  tv_type* t = tv_type_new(ctx, TV_TYPE_STRUCT);
  if (t) t->struct_index = index;
  return t;
}

// Returns null when the table is full. Address 0 means not placed yet: AssignAddresses gives such
// a global its data address.
tv_global_def* AddGlobal(tv_compiler* ctx, const char* name, tv_type* type, std::uint32_t address) {
  if (ctx->global_count >= TV_MAX_GLOBALS) return nullptr;
  tv_global_def& g = ctx->globals[ctx->global_count++];
  g.name = tv_intern(ctx, name);
  g.type = type;
  g.address = address;
  g.clip_filter = 1;
  return &g;
}

tv_global_def* AddHostStructure(tv_compiler* ctx, const char* name, std::int32_t struct_index, std::uint32_t is_const,
                                std::uint32_t address) {
  tv_type* p = tv_type_pointer(ctx, StructType(ctx, struct_index), is_const);
  tv_global_def* g = AddGlobal(ctx, name, p, address);
  // Set whatever is_const says, which goes into the pointer type instead; this flag makes
  // AssignAddresses leave the host address alone.
  if (g) g->is_const_ref = 1;
  return g;
}

bool Absent(tv_compiler* ctx, const char* name) { return tv_find_global(ctx, tv_intern(ctx, name)) < 0; }

// An int global with an integer-literal initializer; false when the table is full.
bool AddIntConstant(tv_compiler* ctx, const char* name, std::int32_t value) {
  // A global the program already has under this name wins, and that counts as success so that
  // registration carries on.
  if (!Absent(ctx, name)) return true;
  if (ctx->global_count >= TV_MAX_GLOBALS) return false;
  tv_global_def* g = AddGlobal(ctx, name, &ctx->keywords.int_type, 0);
  tv_node* init = tv_new_expr(ctx, TV_EXPR_INT, 0, 0);
  init->int_value = value;
  g->init = init;
  return true;
}

// Clamps rather than wraps: 0x100000004 cut to 32 bits would pass for 4 and hide an oversized
// frame or offset.
std::uint32_t Saturate32(std::uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value); }

// Lays a type out again from its parts, so that arrays of structs declared
// before the struct's body (or laid out by the parser with the struct's
// parse-time size) get their final size.
std::uint64_t Relayout(tv_compiler* ctx, tv_type* type) {
  if (!type) return 0;
  if (type->kind == TV_TYPE_ARRAY) {
    const std::uint64_t element = Relayout(ctx, type->element);
    const std::uint64_t bytes = element * type->count;
    // The stored size is clamped but the return value is not, which is how DeclaredSize notices
    // the excess. With four-byte elements, an array of 3 rows of 4 gives 16 for a row and 48 for
    // the whole.
    type->size = bytes > TV_MAX_DATA_SIZE ? TV_MAX_DATA_SIZE : static_cast<std::uint32_t>(bytes);
    type->align = 4;
    return bytes;
  }
  tv_type_layout(ctx, type);
  return type->size;
}

// Relayout, reporting "type is too large" once per type at the position.
std::uint32_t DeclaredSize(tv_compiler* ctx, tv_type* type, std::uint32_t line, std::uint32_t column) {
  const std::uint64_t bytes = Relayout(ctx, type);
  // A type already flagged too_large leaves here with its clamped size and no second message; a
  // null type has size 0.
  if (bytes <= TV_MAX_DATA_SIZE || !type || type->too_large) return type ? type->size : 0;
  type->too_large = 1;
  return tv_check_size(ctx, bytes, line, column);
}

// Turns parent names into indexes and gives a module without a body its abstract parent's. It must
// run before locals are collected, since that step walks the inherited bodies.
void ResolveModules(tv_compiler* ctx) {
  std::uint32_t instance = 0;
  for (std::int32_t i = 0; i < ctx->module_count; ++i) {
    tv_module_def& m = ctx->modules[i];
    m.parent = -1;
    if (m.parent_name) {
      const std::int32_t p = tv_find_module(ctx, m.parent_name);
      // A module with its own body keeps the parent index as found, -1 included, and neither the
      // abstract nor the output check applies to it.
      if (m.body) {
        m.parent = p;
      } else if (p >= 0 && ctx->modules[p].is_abstract) {
        m.parent = p;
        // The tree is shared, not copied, so the children of one parent walk the same nodes in
        // later steps.
        m.body = ctx->modules[p].body;
        if (ctx->modules[p].output_struct != m.output_struct) {
          tv_error_at(ctx, m.line, m.column, "child output type must match the abstract parent");
        }
      } else {
        tv_error_at(ctx, m.line, m.column, "parent '%s' is not an abstract module", m.parent_name);
      }
    }
    if (m.concrete) m.instance_number = instance++;
  }
}

// One call of a function by name inside a function's body.
struct SuspensionCall {
  std::int32_t caller;
  std::int32_t callee;
};

// Lists the calls a body makes, by the parts tv_stmt_suspends reads, and
// tells whether the body yields, waits or sustains by itself.
struct CallLister {
  tv_compiler* ctx;
  // Set by AnalyseSuspension before each body is walked; the list itself goes on growing across
  // all functions.
  std::int32_t caller;
  SuspensionCall* calls = nullptr;
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;
  bool failed = false;

  void Expr(const tv_node* e) {
    if (!e || failed) return;
    // A call through anything but a plain name, or to a name that is no known function, adds
    // nothing itself, though its parts are still searched.
    if (e->kind == TV_EXPR_CALL && e->a && e->a->kind == TV_EXPR_NAME) {
      const std::int32_t callee = tv_find_function(ctx, e->a->text);
      if (callee >= 0) Add(callee);
    }
    ForExprChildren(e, [&](const tv_node* child) { Expr(child); });
  }

  // True when the statement, or one inside it, is a yield, wait or sustain.
  bool Stmt(const tv_node* s) {
    if (!s) return false;
    // Calls inside a suspending statement go unlisted. The caller is then flagged for its own
    // sake, so a listed call could add nothing.
    if (tv_is_suspending_kind(s->kind)) return true;
    bool found = false;
    ForStmtParts(
        s, [&](const tv_node* e) { Expr(e); }, [&](const tv_node* child) { found = Stmt(child) || found; });
    return found;
  }

  void Add(std::int32_t callee) {
    constexpr std::uint32_t kMaxCalls = 0x7FFFFFFF;
    if (count + 1 >= kMaxCalls) return;  // beyond any token table
    auto* grown = static_cast<SuspensionCall*>(
        tv_arena_room(ctx, calls, sizeof(SuspensionCall), count, &capacity, kMaxCalls));
    if (!grown) {
      failed = true;  // the arena has reported it
      return;
    }
    calls = grown;
    calls[count++] = {caller, callee};
  }
};

void AnalyseSuspension(tv_compiler* ctx) {
  // What a body writes through its parameters depends on that body alone.
  for (std::int32_t i = 0; i < ctx->function_count; ++i) {
    tv_function_def& fn = ctx->functions[i];
    if (fn.body) tv_mark_written_params(ctx, fn.body, &fn);
  }
  // A function suspends when its body yields, waits or sustains, or calls a
  // function that suspends. Each body is walked once, for what it does
  // itself and for the functions it calls; the flags then pass from callees
  // to callers over the list of calls until a round sets none, which follows
  // a chain of calls of any length to its end.
  CallLister lister{ctx, -1};
  for (std::int32_t i = 0; i < ctx->function_count; ++i) {
    tv_function_def& fn = ctx->functions[i];
    if (!fn.body) continue;
    lister.caller = i;
    if (lister.Stmt(fn.body)) fn.suspends = 1;
  }
  // With an incomplete list the flags are not passed on; those set for a body's own statements
  // stay.
  if (lister.failed) return;
  // Flags go from 0 to 1 and never back here, so the rounds end even when functions call each
  // other in a circle. If A calls B, B calls C and C waits, the list A-B, B-C sets B in round one,
  // A in round two and nothing in round three.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::uint32_t k = 0; k < lister.count; ++k) {
      tv_function_def& caller = ctx->functions[lister.calls[k].caller];
      if (!caller.suspends && ctx->functions[lister.calls[k].callee].suspends) {
        caller.suspends = 1;
        changed = true;
      }
    }
  }
}

// Frame size for functions and master: the end rounded up to four, plus 16, but at least 32. An
// end of 10 gives 12 + 16 = 28 and so 32; an end of 40 gives 56.
std::uint32_t RoutineFrame(std::uint64_t end) {
  const std::uint64_t frame = tv_round4(end) + 16;
  return Saturate32(frame < 32 ? 32 : frame);
}

// Moves the locals a routine collected in the scratch table to a carve of
// their own, just large enough, and clears the scratch rows they used.
// Leaves no locals when the arena fails (it has reported the failure).
void KeepLocals(tv_compiler* ctx, tv_local* scratch, tv_local** locals, std::int32_t* count) {
  // Taken before the failure path zeroes *count, so the scratch rows are cleared on either path
  // and the next routine starts from zeroed rows.
  const std::size_t used = static_cast<std::size_t>(*count);
  *locals = static_cast<tv_local*>(tv_arena_alloc(ctx, sizeof(tv_local) * (used > 0 ? used : 1)));
  if (*locals) {
    std::memcpy(*locals, scratch, sizeof(tv_local) * used);
  } else {
    *count = 0;
  }
  std::memset(scratch, 0, sizeof(tv_local) * used);
}

void CollectLocals(tv_compiler* ctx) {
  // Each routine collects into one zeroed table of the largest size, then
  // keeps only what it used: most routines have a handful of locals.
  auto* scratch = static_cast<tv_local*>(tv_arena_alloc(ctx, sizeof(tv_local) * TV_MAX_LOCALS));
  if (!scratch) {
    for (std::int32_t i = 0; i < ctx->function_count; ++i) ctx->functions[i].local_count = 0;
    for (std::int32_t i = 0; i < ctx->module_count; ++i) ctx->modules[i].local_count = 0;
    return;
  }
  for (std::int32_t i = 0; i < ctx->function_count; ++i) {
    tv_function_def& fn = ctx->functions[i];
    fn.local_count = 0;
    for (std::int32_t k = 0; k < fn.param_count && k < TV_MAX_FUNCTION_PARAMS; ++k) {
      // Parameters take the first rows in order, so a row number below param_count is the
      // parameter's number; CheckBodies relies on this.
      tv_local& l = scratch[fn.local_count++];
      l = tv_local{};
      l.name = fn.param_names[k];
      l.type = fn.param_types[k];
      // One four-byte slot per parameter whatever its type: the third sits at offset 8.
      l.offset = 4u * static_cast<std::uint32_t>(k);
      l.is_param = 1;
      l.guard_offset = -1;
      l.static_address = -1;
      l.line = fn.param_lines[k];
      l.column = fn.param_columns[k];
      tv_check_array_limits(ctx, l.type, l.name ? l.name : "", l.line, l.column);
    }
    // Body locals start after the parameter slots, at 12 for three parameters.
    std::uint64_t offset = 4u * static_cast<std::uint64_t>(fn.local_count);
    int error = 0;
    tv_collect_locals(ctx, fn.body, scratch, &fn.local_count, &offset, 0, &error);
    KeepLocals(ctx, scratch, &fn.locals, &fn.local_count);
    fn.frame_size = RoutineFrame(offset);
    tv_check_size(ctx, tv_round4(offset) + 16, fn.line, fn.column);
  }
  for (std::int32_t i = 0; i < ctx->module_count; ++i) {
    tv_module_def& m = ctx->modules[i];
    if (!m.concrete) continue;
    m.local_count = 0;
    // Modules have no parameter slots, so the frame starts at 0; the flag 1 passed below also asks
    // for guard words after statics.
    std::uint64_t offset = 0;
    int error = 0;
    tv_collect_locals(ctx, m.body, scratch, &m.local_count, &offset, 1, &error);
    KeepLocals(ctx, scratch, &m.locals, &m.local_count);
    const std::uint64_t frame = tv_round4(offset);
    m.frame_size = Saturate32(frame < 4 ? 4 : frame);
    if (frame > TV_MAX_MODULE_FRAME) tv_error_at(ctx, m.line, m.column, "module frame is too large");
  }
  if (ctx->master_body) {
    ctx->master_local_count = 0;
    std::uint64_t offset = 0;
    int error = 0;
    tv_collect_locals(ctx, ctx->master_body, ctx->master_locals, &ctx->master_local_count, &offset, 0, &error);
    ctx->master_frame_size = RoutineFrame(offset);
    tv_check_size(ctx, tv_round4(offset) + 16, ctx->master_line, 1);
  }
}

// Hands out data addresses from 1412 on; reports once when the program's
// data would pass the limit of one program's memory.
struct DataMap {
  tv_compiler* ctx;
  std::uint64_t next;
  bool full;

  std::uint32_t Place(std::uint64_t size, std::uint32_t line, std::uint32_t column) {
    // Rounding happens on the way in, so next itself may be unaligned: with next at 1413 a block
    // of 6 starts at 1416, leaves 1422, and the following block starts at 1424.
    const std::uint64_t start = tv_round4(next);
    if (!full && start + size + TV_DATA_RESERVE > TV_MAX_DATA_SIZE) {
      tv_error_at(ctx, line, column, "program data is too large");
      full = true;
    }
    // Once full, requests get the start address and next stays put, so checking can go on without
    // further messages or growth.
    if (full) return TV_DATA_START;
    next = start + size;
    return static_cast<std::uint32_t>(start);
  }
};

// Address 0 fails the range test, so constants such as TAU and PI, registered with 0, are placed
// among the program's data.
bool IsHostPlaced(const tv_global_def& g) { return g.is_const_ref || (g.address >= 1 && g.address < TV_DATA_START); }

// Places globals first, then statics of functions, then those of master, then one area per
// concrete module. It needs final sizes, so layout and local collection come before it.
void AssignAddresses(tv_compiler* ctx) {
  DataMap map{ctx, TV_DATA_START, false};
  for (std::int32_t i = 0; i < ctx->global_count; ++i) {
    tv_global_def& g = ctx->globals[i];
    if (IsHostPlaced(g)) continue;
    // A program's own global named like a host variable (sr, time, ...) is an
    // ordinary global: the host one was not registered in its place.
    const std::uint32_t size = DeclaredSize(ctx, g.type, g.line, g.column);
    if (!g.is_score) tv_check_array_limits(ctx, g.type, g.name, g.line, g.column);
    // A global of size 0 still takes four bytes, so the next one does not land on its address.
    g.address = map.Place(size ? size : 4, g.line, g.column);
  }
  auto place_statics = [&](tv_local* locals, std::int32_t count) {
    for (std::int32_t k = 0; k < count; ++k) {
      tv_local& l = locals[k];
      // Statics of modules never come through here: they stay in the module's frame with a guard
      // word.
      if (!l.is_static || l.is_param) continue;
      const std::uint32_t size = l.type ? l.type->size : 0;
      l.static_address = static_cast<std::int32_t>(map.Place(size < 4 ? 4 : size, l.line, l.column));
    }
  };
  for (std::int32_t i = 0; i < ctx->function_count; ++i) place_statics(ctx->functions[i].locals, ctx->functions[i].local_count);
  if (ctx->master_body) place_statics(ctx->master_locals, ctx->master_local_count);
  for (std::int32_t i = 0; i < ctx->module_count; ++i) {
    tv_module_def& m = ctx->modules[i];
    if (!m.concrete) continue;
    const std::uint32_t out = m.output_struct < static_cast<std::uint32_t>(ctx->struct_count)
                                  ? ctx->structs[m.output_struct].size
                                  : 0;
    const std::uint64_t out_size = tv_round4(out < 4 ? 4 : out);
    const std::uint64_t area = out_size + tv_round4(m.frame_size) + TV_MODULE_STACK;
    // One block holds the output struct, the frame and the stack, in that order. An output of 6
    // bytes and a frame of 20 at address 2000 put the locals at 2008 and the stack at 2028.
    m.this_address = map.Place(area, m.line, m.column);
    m.locals_base = m.this_address + static_cast<std::uint32_t>(out_size);
    m.stack_base = m.locals_base + static_cast<std::uint32_t>(tv_round4(m.frame_size));
    // A full map returned no real block, so the offsets added above would point past the shared
    // address.
    if (map.full) m.locals_base = m.stack_base = m.this_address;
  }
  ctx->data_size = static_cast<std::uint32_t>(tv_round4(map.next) + TV_DATA_RESERVE);
}

std::uint8_t* InitialBytes(tv_compiler* ctx, const tv_node* init, tv_type* type, std::uint32_t* out_size) {
  std::uint32_t size = type ? type->size : 0;
  if (size < 4) size = 4;
  auto* bytes = static_cast<std::uint8_t*>(tv_arena_alloc(ctx, size));
  if (!bytes) return nullptr;
  tv_fill_initial(ctx, init, type, bytes, size, 0);
  if (out_size) *out_size = size;
  return bytes;
}

void FillInitialData(tv_compiler* ctx) {
  for (std::int32_t i = 0; i < ctx->global_count; ++i) {
    tv_global_def& g = ctx->globals[i];
    if (!g.init || g.initial || g.is_clip) continue;
    std::uint32_t size = 0;
    g.initial = InitialBytes(ctx, g.init, g.type, &size);
    if (g.initial) g.initial_size = size;
  }
  auto fill_statics = [&](tv_local* locals, std::int32_t count) {
    for (std::int32_t k = 0; k < count; ++k) {
      tv_local& l = locals[k];
      // static_address is -1 for ordinary locals and parameters, so those are passed over; a
      // static's size is not stored, hence the null.
      if (l.static_address >= 0 && l.init) l.initial = InitialBytes(ctx, l.init, l.type, nullptr);
    }
  };
  for (std::int32_t i = 0; i < ctx->function_count; ++i) fill_statics(ctx->functions[i].locals, ctx->functions[i].local_count);
  if (ctx->master_body) fill_statics(ctx->master_locals, ctx->master_local_count);
}

void CheckBodies(tv_compiler* ctx) {
  tv_scope scope;
  for (std::int32_t i = 0; i < ctx->function_count; ++i) {
    tv_function_def& fn = ctx->functions[i];
    if (!fn.body) continue;
    scope.locals = fn.locals;
    scope.count = 0;
    // The bound on local_count matters when KeepLocals ran out of memory and left no rows.
    for (std::int32_t k = 0; k < fn.param_count && k < fn.local_count; ++k) tv_scope_push(&scope, k);
    tv_check_stmt(ctx, fn.body, &scope, -1, 0);
  }
  for (std::int32_t i = 0; i < ctx->module_count; ++i) {
    tv_module_def& m = ctx->modules[i];
    if (!m.concrete || !m.body) continue;
    scope.locals = m.locals;
    scope.count = 0;
    // An inherited body is checked once per concrete child, with that child's locals and module
    // index.
    tv_check_stmt(ctx, m.body, &scope, i, 0);
  }
  if (ctx->master_body) {
    scope.locals = ctx->master_locals;
    scope.count = 0;
    tv_check_stmt(ctx, ctx->master_body, &scope, -1, 1);
  }
}

// Collects the locals of a body; see tv_collect_locals.
struct Collector {
  tv_compiler* ctx;
  tv_local* locals;
  // count, offset and error point at the caller's running values, so the caller seeds them and
  // reads the totals afterwards.
  std::int32_t* count;
  std::uint64_t* offset;
  int module_flag;
  int* error;

  void Declare(tv_node* s) {
    if (*count >= TV_MAX_LOCALS) {
      if (!*error) tv_error_at(ctx, s->line, s->column, "too many locals");
      *error = 1;
      return;
    }
    // A body shared by the children of an abstract module is collected once
    // per child; its array limits are checked the first time only.
    if (s->index < 0) tv_check_array_limits(ctx, s->decl_type, s->name, s->line, s->column);
    const std::int32_t number = (*count)++;
    tv_local& l = locals[number];
    l = tv_local{};
    l.name = s->name;
    l.type = s->decl_type;
    const std::uint64_t start = tv_round4(*offset);
    const std::uint32_t size = DeclaredSize(ctx, s->decl_type, s->line, s->column);
    const std::uint64_t bytes = size < 4 ? 4 : size;
    l.offset = Saturate32(start);
    l.is_static = s->is_static;
    l.guard_offset = -1;
    l.static_address = -1;
    l.init = s->init;
    l.line = s->line;
    l.column = s->column;
    *offset = start + bytes;
    // A module's static takes a guard word straight after its storage: 8 bytes at offset 12 end at
    // 20, the guard sits at 20 and the next local starts at 24.
    if (module_flag && s->is_static) {
      l.guard_offset = static_cast<std::int32_t>(Saturate32(*offset) & 0x7FFFFFFF);
      *offset += 4;
    }
    // Ties the declaration to its row. Children sharing a body count from 0 and walk in the same
    // order, so each arrives at the same number.
    s->index = number;
  }

  void Walk(tv_node* s) {
    if (!s) return;
    switch (s->kind) {
      case TV_STMT_BLOCK:
        // Offsets grow and are not given back at the end of a block, so locals of sibling blocks
        // do not overlap.
        for (std::int32_t i = 0; i < s->stmt_count; ++i) Walk(s->stmts[i]);
        return;
      case TV_STMT_DECL:
        Declare(s);
        return;
      case TV_STMT_IF:
        Walk(s->body);
        Walk(s->else_branch);
        return;
      case TV_STMT_WHILE:
        Walk(s->body);
        return;
      case TV_STMT_FOR:
        Walk(s->else_branch);
        Walk(s->body);
        return;
      default:
        // Relies on the sustain kinds being consecutive in the enum; the remaining kinds have no
        // declarations collected from them.
        if (s->kind >= TV_STMT_SUSTAIN && s->kind <= TV_STMT_SUSTAIN_BAR) Walk(s->body);
        return;
    }
  }
};

// The root name of an assignment target: through index, wrap index, member
// and member-through-pointer expressions and dereferences.
const tv_node* TargetRoot(const tv_node* e) {
  // For p[i].x the walk goes from the member to the index to the name p. It stops at the first
  // other kind, so the caller must test for a name.
  while (e && (e->kind == TV_EXPR_INDEX || e->kind == TV_EXPR_WRAP_INDEX || e->kind == TV_EXPR_MEMBER ||
               e->kind == TV_EXPR_ARROW || (e->kind == TV_EXPR_UNARY && e->op == TV_UN_DEREF))) {
    e = e->a;
  }
  return e;
}

}  // namespace

// ---- Host registration and layout -------------------------------------------

void tv_register_host(tv_compiler* ctx) {
  // This test has to come before the structs are added, since the indexes returned below are used
  // without a check for -1.
  if (!ctx || ctx->struct_count >= TV_HOST_STRUCT_LIMIT) return;
  tv_keyword_table& k = ctx->keywords;
  tv_type* f32 = &k.float_type;
  tv_type* i32 = &k.int_type;
  const FieldSpec sound[] = {{"channel", tv_type_array(ctx, f32, 8)}, {"nch", i32}};
  const std::int32_t sound_index = AddBuiltinStruct(ctx, "Sound", sound, 2);
  const std::int32_t input_index = AddBuiltinStruct(ctx, "Input", sound, 2);
  AddHostStructure(ctx, "sound", sound_index, 0, TV_HOST_SOUND);
  AddHostStructure(ctx, "input", input_index, 1, TV_HOST_INPUT);

  const FieldSpec msg[] = {{"kind", i32}, {"channel", i32}, {"key", i32}, {"value", f32}};
  // MidiMsg must come first: Midi's msg field needs its index, and tv_layout_structs goes through
  // the table in this order.
  const std::int32_t msg_index = AddBuiltinStruct(ctx, "MidiMsg", msg, 4);
  const FieldSpec midi[] = {{"key", tv_type_array(ctx, f32, 128)},
                            {"cc", tv_type_array(ctx, f32, 128)},
                            {"bend", f32},
                            {"pressure", f32},
                            {"held", i32},
                            {"count", i32},
                            {"msg", tv_type_array(ctx, StructType(ctx, msg_index), 16)}};
  const std::int32_t midi_index = AddBuiltinStruct(ctx, "Midi", midi, 7);
  if (Absent(ctx, "midi")) AddHostStructure(ctx, "midi", midi_index, 1, TV_HOST_MIDI);

  const struct {
    const char* name;
    tv_type* type;
    std::uint32_t address;
  } names[] = {
      {"sr", i32, TV_HOST_SR},
      {"ksmps", i32, TV_HOST_KSMPS},
      {"sample", i32, TV_HOST_SAMPLE},
      {"time", f32, TV_HOST_TIME},
      {"bpm", f32, TV_HOST_BPM},
      {"beat", f32, TV_HOST_BEAT},
      {"playing", i32, TV_HOST_PLAYING},
      {"bar", f32, TV_HOST_BAR},
      {"bar_beat", f32, TV_HOST_BAR_BEAT},
      {"timesig_n", i32, TV_HOST_TIMESIG_N},
      {"timesig_d", i32, TV_HOST_TIMESIG_D},
      // The named float constants get ordinary data addresses later.
      {"TAU", f32, 0},
      {"PI", f32, 0},
      {"WHOLE", f32, 0},
      {"HALF", f32, 0},
      {"QUARTER", f32, 0},
      {"EIGHTH", f32, 0},
      {"SIXTEENTH", f32, 0},
      {"THIRTY_SECOND", f32, 0},
      {"SIXTY_FOURTH", f32, 0},
  };
  for (const auto& n : names) {
    if (!Absent(ctx, n.name)) continue;
    if (!AddGlobal(ctx, n.name, n.type, n.address)) break;
  }

  if (!AddIntConstant(ctx, "REST", 0)) return;
  if (!AddIntConstant(ctx, "INST_PIANO", 0)) return;
  static const char* const kNotes[] = {"C", "CS", "D", "DS", "E", "F", "FS", "G", "GS", "A", "AS", "B"};
  for (int octave = 1; octave <= 7; ++octave) {
    for (int semitone = 0; semitone < 12; ++semitone) {
      char name[16];  // room for any int, so the compiler sees no truncation
      std::snprintf(name, sizeof name, "%s%d", kNotes[semitone], octave);
      // C4 is 12 * 5 + 0 = 60 and A4 is 12 * 5 + 9 = 69; the whole range runs from 24 for C1 to
      // 107 for B7. The break leaves one octave, and on a full table the next one ends at its
      // first absent note.
      if (!AddIntConstant(ctx, name, 12 * (octave + 1) + semitone)) break;
    }
  }
}

void tv_layout_structs(tv_compiler* ctx) {
  for (std::int32_t i = 0; i < ctx->struct_count; ++i) {
    tv_struct_def& s = ctx->structs[i];
    std::uint64_t size = 0;
    for (std::int32_t k = 0; k < s.field_count; ++k) {
      tv_field& f = s.fields[k];
      // Fields start on four-byte boundaries. With four-byte numbers, Sound has channel at 0, nch
      // at 32 and a size of 36.
      const std::uint64_t start = tv_round4(size);
      f.offset = Saturate32(start);
      size = start + DeclaredSize(ctx, f.type, s.line, s.column);
      tv_check_array_limits(ctx, f.type, f.name, s.line, s.column);
    }
    size = tv_round4(size);
    s.size = size > TV_MAX_DATA_SIZE ? tv_check_size(ctx, size, s.line, s.column) : static_cast<std::uint32_t>(size);
  }
}

int tv_check_array_limits(tv_compiler* ctx, const tv_type* type, const char* name, std::uint32_t line,
                          std::uint32_t column) {
  // Follows arrays of arrays and pointers to arrays inwards and stops at the first breach, so a
  // declaration yields at most one message per call.
  for (const tv_type* t = type; t && (t->kind == TV_TYPE_ARRAY || t->kind == TV_TYPE_POINTER); t = t->element) {
    if (t->kind != TV_TYPE_ARRAY) continue;
    if (t->count > TV_MAX_ARRAY_COUNT) {
      tv_error_at(ctx, line, column, "array '%s' has %u elements; the limit is %u", name ? name : "", t->count,
                  TV_MAX_ARRAY_COUNT);
      return 1;
    }
    const std::uint32_t stride = t->element ? t->element->size : 0;
    if (stride > TV_MAX_ARRAY_STRIDE) {
      tv_error_at(ctx, line, column, "array '%s' has elements of %u bytes; the limit is %u", name ? name : "", stride,
                  TV_MAX_ARRAY_STRIDE);
      return 1;
    }
  }
  return 0;
}

// ---- Locals, suspension and written parameters ------------------------------

void tv_collect_locals(tv_compiler* ctx, tv_node* stmt, tv_local* locals, std::int32_t* count, std::uint64_t* offset,
                       int module_flag, int* error) {
  // A function enters with its parameters already in count and offset; modules and master start
  // from 0.
  Collector c{ctx, locals, count, offset, module_flag, error};
  c.Walk(stmt);
}

int tv_expr_calls_suspending(const tv_compiler* ctx, const tv_node* e) {
  if (!e) return 0;
  if (e->kind == TV_EXPR_CALL && e->a && e->a->kind == TV_EXPR_NAME) {
    const std::int32_t f = tv_find_function(ctx, e->a->text);
    // Reads flags set by AnalyseSuspension, so the answer is final only after that step.
    if (f >= 0 && ctx->functions[f].suspends) return 1;
  }
  int found = 0;
  ForExprChildren(e, [&](const tv_node* child) { found = found || tv_expr_calls_suspending(ctx, child); });
  return found;
}

int tv_stmt_suspends(const tv_compiler* ctx, const tv_node* s) {
  if (!s) return 0;
  if (tv_is_suspending_kind(s->kind)) return 1;
  int found = 0;
  ForStmtParts(
      s, [&](const tv_node* e) { found = found || tv_expr_calls_suspending(ctx, e); },
      [&](const tv_node* child) { found = found || tv_stmt_suspends(ctx, child); });
  return found;
}

int tv_mark_written_params_expr(const tv_compiler* ctx, const tv_node* e, tv_function_def* fn) {
  if (!e) return 0;
  int added = 0;
  if (e->kind == TV_EXPR_ASSIGN) {
    const tv_node* root = TargetRoot(e->a);
    if (root && root->kind == TV_EXPR_NAME) {
      for (std::int32_t k = 0; k < fn->param_count && k < TV_MAX_FUNCTION_PARAMS; ++k) {
        const std::uint32_t bit = 1u << k;
        // Compares name pointers, not text, so it needs both to be the same interned string.
        if (fn->param_names[k] && fn->param_names[k] == root->text && !(fn->written_params & bit)) {
          fn->written_params |= bit;
          added = 1;
        }
      }
    }
  }
  // The walk goes on below an assignment, so a = b = 1 marks both names.
  ForExprChildren(e, [&](const tv_node* child) { added |= tv_mark_written_params_expr(ctx, child, fn); });
  return added;
}

int tv_mark_written_params(const tv_compiler* ctx, const tv_node* s, tv_function_def* fn) {
  if (!s) return 0;
  int added = 0;
  ForStmtParts(
      s, [&](const tv_node* e) { added |= tv_mark_written_params_expr(ctx, e, fn); },
      [&](const tv_node* child) { added |= tv_mark_written_params(ctx, child, fn); });
  return added;
}

// ---- The whole check -----------------------------------------------------------

int tv_check(tv_compiler* ctx) {
  if (!ctx) return 1;
  // Host names go in first so that the layout step covers their structs too.
  tv_register_host(ctx);
  tv_layout_structs(ctx);
  ResolveModules(ctx);
  AnalyseSuspension(ctx);
  CollectLocals(ctx);
  // Needs the locals' sizes and frames from the step before, and fills in the addresses by which
  // the next step picks statics.
  AssignAddresses(ctx);
  FillInitialData(ctx);
  CheckBodies(ctx);
  // Catches a suspending statement in master itself and a call from it to a function flagged as
  // suspending.
  if (ctx->master_body && tv_stmt_suspends(ctx, ctx->master_body)) {
    tv_error_at(ctx, ctx->master_line, 1, "master cannot yield, wait, or sustain");
  }
  ctx->data_size = static_cast<std::uint32_t>(tv_round4(ctx->data_size));
  // No step ends the run on an error, so one pass can report several; the result is read here at
  // the end.
  return ctx->error ? 1 : 0;
}

// ---- Small utilities -------------------------------------------------------------

bool tv_type_points_to(const tv_type* type, std::uint32_t kind) {
  return tv_type_is_indexable(type) && type->element && type->element->kind == kind;
}

// Rounds up to a multiple of four: 5 gives 8 and 8 stays 8. The mask is 64 bits wide so that the
// upper half survives.
std::uint64_t tv_round4(std::uint64_t value) { return (value + 3) & ~std::uint64_t{3}; }

bool tv_is_suspending_kind(std::uint32_t stmt_kind) {
  // Depends on the enum keeping yield, wait and the sustain kinds in one unbroken range.
  return stmt_kind >= TV_STMT_YIELD && stmt_kind <= TV_STMT_SUSTAIN_BAR;
}
