/*
 * Fills two tables of a program: the variables that can be shown, and the places in the author's
 * lines that declare or name them. Globals are entered first, then each function's locals, after
 * which the function's body is walked. Two side arrays translate a global or local index into a
 * variable record number, with -1 for one that has no record, and the walk uses them to resolve
 * names. Lines pass through tv_ic_user_line, which drops those outside the author's part of the
 * main file. A failed allocation ends the build with 1 and leaves the records added so far in the
 * program.
 */
#include "audio_engine/compiler/tv_ic_tables.h"

#include <cstdlib>
#include <cstring>

#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

constexpr std::uint32_t kMaxElements = 0x10000;

// Appends one zero-filled record to a table that grows by doubling; the
// capacity follows from the count (16, then every power of two).
template <typename T>
T* Append(T** table, std::int32_t* count) {
  const std::int32_t n = *count;
  // No capacity is stored, so the count must change only through this function. At 16 records the
  // table grows to 32 slots, 17 to 31 write in place, and 32 grows it to 64; the n >= 16 test
  // keeps 1, 2, 4 and 8 from reallocating the first 16 slots.
  if (n == 0 || (n >= 16 && (n & (n - 1)) == 0)) {
    const std::size_t capacity = n == 0 ? 16 : static_cast<std::size_t>(n) * 2;
    void* grown = std::realloc(*table, capacity * sizeof(T));
    // The old table and its count are still valid here, since a failed realloc leaves the block
    // alone.
    if (!grown) return nullptr;
    *table = static_cast<T*>(grown);
  }
  T* record = *table + n;
  std::memset(static_cast<void*>(record), 0, sizeof(T));
  *count = n + 1;
  return record;
}

// Unwraps array levels: the element type, the element count and whether the
// type may be shown (every dimension at least 1, at most 0x10000 elements,
// elements of int, float or pointer).
const tv_type* Element(const tv_type* type, std::uint32_t* count) {
  std::uint64_t n = 1;
  while (type && type->kind == TV_TYPE_ARRAY) {
    if (type->count < 1) return nullptr;
    n *= type->count;
    // Tested at each level, so the product is stopped before it can build up over many dimensions.
    // A 4 by 8 array gives 32; 256 by 257 gives 65792 and is refused.
    if (n > kMaxElements) return nullptr;
    type = type->element;
  }
  if (!type || (type->kind != TV_TYPE_INT && type->kind != TV_TYPE_FLOAT && type->kind != TV_TYPE_POINTER)) {
    return nullptr;
  }
  *count = static_cast<std::uint32_t>(n);
  return type;
}

void AddReference(tv_ic_scan* scan, std::int32_t variable, std::uint32_t line, std::uint32_t column) {
  // A variable without a record arrives as -1 and is dropped quietly, which is no failure. The
  // range check also guards the name lookup below.
  if (variable < 0 || variable >= scan->program->ic_variable_count || column < 1) return;
  const std::uint32_t user_line = tv_ic_user_line(scan->ctx, line, scan->limit);
  if (user_line == 0) return;
  tv_ic_reference r{};
  r.variable = variable;
  r.user_line = user_line;
  r.column = column;
  r.name_length = static_cast<std::uint32_t>(std::strlen(scan->program->ic_variables[variable].name));
  if (tv_ic_add_reference(scan->program, &r) != 0) scan->failed = 1;
}

std::int32_t Lookup(const std::int32_t* table, std::int32_t count, std::int32_t index) {
  return table && index >= 0 && index < count ? table[index] : -1;
}

// Pre-order walk with an explicit stack, so that long operator chains cannot
// exhaust the call stack.
struct Item {
  const tv_node* node;
  bool is_stmt;
};

void Walk(tv_ic_scan* scan, const tv_node* root, bool root_is_stmt) {
  if (!root) return;
  Item* stack = nullptr;
  std::int32_t depth = 0;
  std::int32_t capacity = 0;
  auto push = [&](const tv_node* node, bool is_stmt) {
    // Null children are ignored here, so the cases below push optional parts unchecked.
    if (!node || scan->failed) return;
    if (depth == capacity) {
      const std::int32_t grown_capacity = capacity ? capacity * 2 : 64;
      void* grown = std::realloc(stack, static_cast<std::size_t>(grown_capacity) * sizeof(Item));
      // The old stack stays allocated and is released after the loop, which ends on the failed
      // flag.
      if (!grown) {
        scan->failed = 1;
        return;
      }
      stack = static_cast<Item*>(grown);
      capacity = grown_capacity;
    }
    stack[depth++] = Item{node, is_stmt};
  };
  push(root, root_is_stmt);
  while (depth > 0 && !scan->failed) {
    const Item item = stack[--depth];
    const tv_node* n = item.node;
    // Children are pushed last to first, so they are visited in source order.
    if (item.is_stmt) {
      switch (n->kind) {
        case TV_STMT_BLOCK:
          for (std::int32_t i = n->stmt_count - 1; i >= 0; --i) push(n->stmts ? n->stmts[i] : nullptr, true);
          break;
        case TV_STMT_DECL:
          // A declaration counts as a reference to its own variable, recorded ahead of those in
          // its initializer.
          AddReference(scan, Lookup(scan->local_variable, scan->local_count, n->index), n->line, n->column);
          push(n->init, false);
          break;
        case TV_STMT_IF:
          push(n->else_branch, true);
          push(n->body, true);
          push(n->expr, false);
          break;
        case TV_STMT_WHILE:
          push(n->body, true);
          push(n->expr, false);
          break;
        case TV_STMT_FOR:
          push(n->body, true);
          push(n->step, false);
          push(n->cond, false);
          push(n->expr, false);
          // Pushed last, so a for statement visits else_branch first, as a statement, then expr,
          // cond, step and body.
          push(n->else_branch, true);
          break;
        case TV_STMT_SUSTAIN:
        case TV_STMT_SUSTAIN_SEC:
        case TV_STMT_SUSTAIN_MS:
        case TV_STMT_SUSTAIN_BEATS:
        case TV_STMT_SUSTAIN_BAR:
          push(n->body, true);
          push(n->expr, false);
          break;
        default:
          push(n->expr, false);
          break;
      }
    } else {
      if (n->kind == TV_EXPR_NAME) {
        if (n->binding_kind == TV_BIND_LOCAL) {
          AddReference(scan, Lookup(scan->local_variable, scan->local_count, n->index), n->line, n->column);
        } else if (n->binding_kind == TV_BIND_GLOBAL) {
          AddReference(scan, Lookup(scan->global_variable, scan->global_count, n->index), n->line, n->column);
        }
      }
      // The list goes under a, b and c on the stack, so its entries are visited after those three.
      for (std::int32_t i = n->list_count - 1; i >= 0; --i) push(n->list ? n->list[i] : nullptr, false);
      push(n->c, false);
      push(n->b, false);
      push(n->a, false);
    }
  }
  std::free(stack);
}

}  // namespace

std::uint32_t tv_ic_user_line(const tv_compiler* ctx, std::uint32_t line, std::int32_t limit) {
  if (!ctx) return 0;
  std::int32_t file_line = 0;
  const char* file = tv_source_position(ctx, line, &file_line);
  if (file != ctx->main_file || file_line < 2 || file_line > limit) return 0;
  return static_cast<std::uint32_t>(file_line - 1);
}

std::int32_t tv_ic_add_variable(tv_program* program, const tv_ic_variable* variable) {
  if (!program || !variable) return -1;
  char* name = tv_strdup(variable->name ? variable->name : "");
  char* scope = tv_strdup(variable->scope ? variable->scope : "");
  // The record is appended only once both copies exist, so a failed copy leaves the count
  // unchanged.
  tv_ic_variable* record = name && scope ? Append(&program->ic_variables, &program->ic_variable_count) : nullptr;
  if (!record) {
    std::free(name);
    std::free(scope);
    return -1;
  }
  *record = *variable;
  // Replaces the caller's pointers with the heap copies, so the record doesn't depend on names
  // held in the compiler's arena.
  record->name = name;
  record->scope = scope;
  return program->ic_variable_count - 1;
}

int tv_ic_add_reference(tv_program* program, const tv_ic_reference* reference) {
  if (!program || !reference) return 1;
  tv_ic_reference* record = Append(&program->ic_references, &program->ic_reference_count);
  if (!record) return 1;
  *record = *reference;
  return 0;
}

void tv_ic_scan_stmt(tv_ic_scan* scan, const tv_node* stmt) {
  if (scan) Walk(scan, stmt, true);
}

void tv_ic_scan_expr(tv_ic_scan* scan, const tv_node* expr) {
  if (scan) Walk(scan, expr, false);
}

int tv_ic_tables(tv_compiler* ctx, tv_program* program, std::int32_t user_line_limit) {
  if (!ctx || !program) return 1;
  std::int32_t global_variable[TV_MAX_GLOBALS];
  const std::int32_t global_count = ctx->global_count < TV_MAX_GLOBALS ? ctx->global_count : TV_MAX_GLOBALS;

  // Globals in table order.
  for (std::int32_t g = 0; g < global_count; ++g) {
    // Set before any skip, so uses of a global that gets no record resolve to -1.
    global_variable[g] = -1;
    tv_global_def& def = ctx->globals[g];
    const std::uint32_t user_line = tv_ic_user_line(ctx, def.line, user_line_limit);
    // An address with its top bit set turns negative in the cast and is left out.
    if (user_line == 0 || !def.name || !def.type || static_cast<std::int32_t>(def.address) < 0) continue;
    std::uint32_t count = 0;
    const tv_type* element = Element(def.type, &count);
    if (!element) continue;
    tv_ic_variable v{};
    v.name = const_cast<char*>(def.name);
    v.scope = const_cast<char*>("");
    v.user_line = user_line;
    v.column = def.column;
    v.element_kind = element->kind;
    v.element_count = count;
    v.element_size = tv_type_size(ctx, const_cast<tv_type*>(element));
    v.location = 0;
    v.initialized = 1;
    v.address = def.address;
    global_variable[g] = tv_ic_add_variable(program, &v);
    if (global_variable[g] < 0) return 1;
    tv_ic_scan scan{ctx, program, user_line_limit, nullptr, 0, global_variable, g + 1, 0};
    AddReference(&scan, global_variable[g], def.line, def.column);
    if (scan.failed) return 1;
  }

  // Functions of the author's lines: their locals, then the uses in their bodies.
  const char* entry_name = tv_intern(ctx, "__tv_ic_entry");
  const std::int32_t function_count = ctx->function_count < TV_MAX_FUNCTIONS ? ctx->function_count : TV_MAX_FUNCTIONS;
  for (std::int32_t f = 0; f < function_count; ++f) {
    tv_function_def& fn = ctx->functions[f];
    if (tv_ic_user_line(ctx, fn.line, user_line_limit) == 0) continue;
    // Comparing pointers is enough for interned names, as equal text yields the same pointer
    // within a context.
    const bool is_entry = fn.name == entry_name;
    std::int32_t local_variable[TV_MAX_LOCALS];
    const std::int32_t local_count = fn.local_count < TV_MAX_LOCALS ? fn.local_count : TV_MAX_LOCALS;
    for (std::int32_t l = 0; l < local_count; ++l) {
      local_variable[l] = -1;
      const tv_local& local = fn.locals[l];
      const std::uint32_t user_line = tv_ic_user_line(ctx, local.line, user_line_limit);
      if (user_line == 0 || !local.name) continue;
      std::uint32_t count = 0;
      const tv_type* element = Element(local.type, &count);
      if (!element) continue;
      tv_ic_variable v{};
      v.name = const_cast<char*>(local.name);
      v.scope = const_cast<char*>(is_entry ? "master" : fn.name ? fn.name : "");
      v.user_line = user_line;
      v.column = local.column;
      v.element_kind = element->kind;
      v.element_count = count;
      v.element_size = tv_type_size(ctx, const_cast<tv_type*>(element));
      // The location tells how to read the address: 0 for globals and static locals, 1 for a
      // local's offset, 2 for the pin block.
      if (local.is_static) {
        v.location = 0;
        v.address = static_cast<std::uint32_t>(local.static_address);
      } else {
        v.location = 1;
        v.address = local.offset;
      }
      // Parameters and static locals count as initialized even without an initializer.
      v.initialized = local.is_param || local.init || local.is_static ? 1 : 0;
      v.scope_start = local.scope_start;
      v.scope_end = local.scope_end;
      local_variable[l] = tv_ic_add_variable(program, &v);
      if (local_variable[l] < 0) return 1;
    }
    // The pin array: the entry's one parameter lives in the program's pin block.
    if (is_entry && fn.param_count == 1 && local_count > 0 && local_variable[0] >= 0) {
      // Looked up by index after the last local is added, because growing the table can move its
      // records. The kind, count, size and place taken from the declared parameter type are
      // overwritten.
      tv_ic_variable& pins = program->ic_variables[local_variable[0]];
      pins.element_kind = TV_TYPE_FLOAT;
      pins.element_count = static_cast<std::uint32_t>(ctx->ic_pin_count);
      pins.element_size = 4;
      pins.location = 2;
      pins.address = program->pin_block;
    }
    // Local indexes start again in each function, so the scan gets this function's own array,
    // while the global one is complete by now.
    tv_ic_scan scan{ctx, program, user_line_limit, local_variable, local_count, global_variable, global_count, 0};
    tv_ic_scan_stmt(&scan, fn.body);
    if (scan.failed) return 1;
  }
  return 0;
}
