// The body check: scopes of visible locals, statements, and the typing and
// binding of every expression, with the rules about module outputs (a module
// reads another module's output but never writes it). Calls are checked in
// tv_check_call.cpp.
#include <cstring>

#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/runtime/tv_builtin_table.h"

namespace {

// Walks a routine's statements and expressions recursively and writes type, binding, assignability
// and origin into each node. tv_check_stmt moves through the statements and keeps one tv_scope
// whose visible count grows with declarations and is cut back when a construct ends. tv_check_expr
// types the operands first and then passes the node to a helper that reads their results, so a
// helper must not run before its operands are checked. Origin travels up through address,
// dereference, index and member nodes, which lets an assignment at the top see whose output lies
// at the bottom. After an error a node still gets a fallback type, and checking goes on.
tv_type* IntType(tv_compiler* ctx) { return &ctx->keywords.int_type; }
tv_type* FloatType(tv_compiler* ctx) { return &ctx->keywords.float_type; }

void ErrorAt(tv_compiler* ctx, const tv_node* n, const char* message) { tv_error_at(ctx, n->line, n->column, "%s", message); }

// A pointer to the output struct of a module.
tv_type* ModulePointer(tv_compiler* ctx, std::int32_t module, std::uint32_t is_const) {
  tv_type* s = tv_type_new(ctx, TV_TYPE_STRUCT);
  if (!s) return IntType(ctx);
  s->struct_index = static_cast<std::int32_t>(ctx->modules[module].output_struct);
  tv_type_layout(ctx, s);
  tv_type* p = tv_type_pointer(ctx, s, is_const);
  return p ? p : IntType(ctx);
}

// The lookup order decides which meaning wins: local, concrete module, global, named constant. A
// local therefore hides a module or global of the same name.
void CheckName(tv_compiler* ctx, tv_node* e, tv_scope* scope, std::int32_t module, int master) {
  if (tv_local* local = tv_scope_find(scope, e->text)) {
    e->binding_kind = TV_BIND_LOCAL;
    // The index is the position in the routine's whole locals table, not in the visible list, so
    // it stays valid after the scope shrinks.
    e->index = static_cast<std::int32_t>(local - scope->locals);
    e->type = local->type;
    e->assignable = 1;
    return;
  }
  const std::int32_t m = tv_find_module(ctx, e->text);
  if (m >= 0 && ctx->modules[m].concrete) {
    // Seen from inside another module, a module's output is read-only.
    const bool foreign = module >= 0 && module != m && !master;
    e->binding_kind = TV_BIND_MODULE;
    e->index = m;
    e->type = ModulePointer(ctx, m, foreign ? 1 : 0);
    e->assignable = 1;
    e->origin = foreign ? TV_ORIGIN_OTHER_OUTPUT : TV_ORIGIN_OWN_OUTPUT;
    return;
  }
  const std::int32_t g = tv_find_global(ctx, e->text);
  if (g >= 0) {
    e->binding_kind = TV_BIND_GLOBAL;
    e->index = g;
    e->type = ctx->globals[g].type;
    e->assignable = 1;
    e->origin = TV_ORIGIN_NONE;
    return;
  }
  // Named constants are never negative here, because -1 is the answer for "no such constant".
  const std::int32_t constant = tv_named_int(e->text);
  if (constant >= 0) {
    tv_fold_to_int(ctx, e, constant);
    return;
  }
  e->type = IntType(ctx);
  if (tv_find_function(ctx, e->text) >= 0 || tv_builtin_by_name(e->text)) {
    tv_error_at(ctx, e->line, e->column, "'%s' is a function; call it with ( )", e->text);
  } else {
    tv_error_at(ctx, e->line, e->column, "unknown identifier '%s'", e->text);
  }
}

void CheckUnary(tv_compiler* ctx, tv_node* e) {
  const tv_type* operand = e->a ? e->a->type : nullptr;
  const std::uint32_t origin = e->a ? e->a->origin : 0;
  switch (e->op) {
    case TV_UN_ADDR: {
      tv_type* p = tv_type_pointer(ctx, e->a ? e->a->type : nullptr, 0);
      e->type = p ? p : IntType(ctx);
      // Keeping the origin lets a call notice that &x points into another module's output.
      e->origin = origin;
      return;
    }
    case TV_UN_DEREF:
      e->assignable = 1;
      e->origin = origin;
      if (tv_type_is_indexable(operand) && operand->element) {
        e->type = operand->element;
      } else {
        ErrorAt(ctx, e, "dereference of a non-pointer");
        e->type = IntType(ctx);
      }
      return;
    case TV_UN_NOT:
    case TV_UN_COMPL:
      e->type = IntType(ctx);
      return;
    // The remaining operators keep the operand's type, so a negated float stays a float.
    default:
      e->type = e->a && e->a->type ? e->a->type : IntType(ctx);
      return;
  }
}

void CheckBinary(tv_compiler* ctx, tv_node* e) {
  const tv_type* left = e->a ? e->a->type : nullptr;
  const tv_type* right = e->b ? e->b->type : nullptr;
  // Relies on the enum order: every operator from TV_BIN_LAND upward yields an int, and the
  // arithmetic ones must stay below it.
  if (e->op >= TV_BIN_LAND) {
    e->type = IntType(ctx);  // logical operators and comparisons
  } else if (tv_type_is_float(left) || tv_type_is_float(right)) {
    // An array on the left decays to a pointer to its element: for float a[4], a + 1 has type
    // pointer to float. The pointer must be the left operand and the right one an int.
    e->type = FloatType(ctx);
  } else if ((e->op == TV_BIN_ADD || e->op == TV_BIN_SUB) && tv_type_is_indexable(left) && left->element &&
             tv_type_is_int(right)) {
    tv_type* p = tv_type_pointer(ctx, left->element, 0);
    e->type = p ? p : IntType(ctx);
  } else {
    e->type = IntType(ctx);
  }
}

// The tests form one chain, so an assignment gets at most one of these errors, and the
// foreign-output message takes precedence. The result has the target's type, which lets
// assignments be chained.
void CheckAssign(tv_compiler* ctx, tv_node* e) {
  const tv_node* target = e->a;
  const tv_type* type = target ? target->type : nullptr;
  if (target && target->origin == TV_ORIGIN_OTHER_OUTPUT) {
    ErrorAt(ctx, e, "cannot write another module's output from this module");
  } else if (type && (type->kind == TV_TYPE_STRUCT || type->kind == TV_TYPE_ARRAY)) {
    ErrorAt(ctx, e, "a struct or array cannot be assigned whole; assign its fields");
  } else if (!target || !target->assignable) {
    ErrorAt(ctx, e, "the left side of '=' cannot be assigned");
  }
  e->type = target && target->type ? target->type : IntType(ctx);
}

void CheckIndex(tv_compiler* ctx, tv_node* e) {
  const tv_type* base = e->a ? e->a->type : nullptr;
  e->assignable = 1;
  if (tv_type_is_indexable(base) && base->element) {
    e->type = base->element;
    e->origin = e->a->origin;
    // Arrays are checked where they are declared; a pointer's step is the
    // size of what it points to, which the array forms carry in 16 bits.
    const std::uint32_t stride = tv_type_size(ctx, base->element);
    // A pointer to an element of 65535 bytes still passes; 65536 is refused.
    if (base->kind == TV_TYPE_POINTER && stride > TV_MAX_ARRAY_STRIDE) {
      tv_error_at(ctx, e->line, e->column, "elements of %u bytes cannot be indexed; the limit is %u", stride,
                  TV_MAX_ARRAY_STRIDE);
    }
  } else {
    ErrorAt(ctx, e, "index of a non-array");
    e->type = IntType(ctx);
  }
}

bool IsClipInt(const char* name) {
  return std::strcmp(name, "len") == 0 || std::strcmp(name, "length") == 0 || std::strcmp(name, "nch") == 0 ||
         std::strcmp(name, "sr") == 0;
}

void CheckMember(tv_compiler* ctx, tv_node* e) {
  const tv_type* object = e->a ? e->a->type : nullptr;
  const char* name = e->text ? e->text : "";
  // Only the dot form folds, so the length of an array needs no code at run time: for float a[8],
  // a.length becomes 8.
  if (e->kind == TV_EXPR_MEMBER && object && object->kind == TV_TYPE_ARRAY &&
      (std::strcmp(name, "length") == 0 || std::strcmp(name, "len") == 0)) {
    tv_fold_to_int(ctx, e, static_cast<std::int32_t>(object->count));
    return;
  }
  if (e->kind == TV_EXPR_MEMBER && object && object->kind == TV_TYPE_CLIP) {
    e->type = IsClipInt(name) ? IntType(ctx) : FloatType(ctx);
    // Clears the flag so that CheckAssign refuses a write to a clip's member.
    e->assignable = 0;
    return;
  }
  // Both a struct and a pointer to one are accepted, whichever of '.' and '->' was written. The
  // index stays -1 for anything else, which ends in the same "no field" error as an unknown name.
  std::int32_t struct_index = -1;
  if (object && object->kind == TV_TYPE_STRUCT) {
    struct_index = object->struct_index;
  } else if (tv_type_points_to(object, TV_TYPE_STRUCT)) {
    struct_index = object->element->struct_index;
  }
  tv_type* field_type = nullptr;
  const std::int32_t offset = struct_index >= 0 ? tv_struct_field(ctx, struct_index, name, &field_type) : -1;
  if (offset < 0) {
    tv_error_at(ctx, e->line, e->column, "no field '%s'", name);
    e->type = FloatType(ctx);
    return;
  }
  e->field_offset = static_cast<std::uint32_t>(offset);
  e->type = field_type;
  e->assignable = 1;
  // e->a cannot be null here, since a valid struct index was taken from its type.
  e->origin = e->a->origin;
}

void CheckSizeof(tv_compiler* ctx, tv_node* e, tv_scope* scope, std::int32_t module, int master) {
  tv_type* type = e->type;  // the named type, when one was written
  // An operand is checked only to learn its type; folding then detaches it, so it is never
  // evaluated.
  if (e->a) {
    tv_check_expr(ctx, e->a, scope, module, master);
    type = e->a->type;
  }
  std::uint32_t size = tv_type_size(ctx, type);
  // The cap comes before the conversion to a signed int that the literal needs.
  if (size > TV_MAX_DATA_SIZE) size = TV_MAX_DATA_SIZE;
  tv_fold_to_int(ctx, e, static_cast<std::int32_t>(size));
}

// Only ever shrinks the visible list; entries in the locals table stay where they are.
void CutBack(tv_scope* scope, std::int32_t count) {
  if (count < scope->count) scope->count = count;
}

}  // namespace

// ---- Scope ------------------------------------------------------------------

tv_local* tv_scope_find(const tv_scope* scope, const char* name) {
  if (!scope || !scope->locals || !name) return nullptr;
  // Searches from the innermost local outward, so a redeclared name finds the nearest declaration.
  for (std::int32_t i = scope->count - 1; i >= 0; --i) {
    tv_local* local = &scope->locals[scope->visible[i]];
    // Compares addresses, not text: the name must be the very pointer stored in the local.
    if (local->name == name) return local;
  }
  return nullptr;
}

void tv_scope_push(tv_scope* scope, std::int32_t local) {
  // At 256 visible locals the push is ignored, which keeps writes inside the visible array.
  if (!scope || local < 0 || scope->count >= TV_MAX_SCOPE) return;
  scope->visible[scope->count++] = local;
}

std::int32_t tv_struct_field(tv_compiler* ctx, std::int32_t struct_index, const char* name, tv_type** out_type) {
  if (!ctx || !name || struct_index < 0 || struct_index >= ctx->struct_count) return -1;
  const tv_struct_def& s = ctx->structs[struct_index];
  const tv_field* channel = nullptr;
  // All fields are tried before the alias below, so a field really named channel1 wins over
  // channel[0].
  for (std::int32_t k = 0; k < s.field_count; ++k) {
    const tv_field& f = s.fields[k];
    if (std::strcmp(f.name, name) == 0) {
      if (out_type) *out_type = f.type;
      return static_cast<std::int32_t>(f.offset);
    }
    if (!channel && std::strcmp(f.name, "channel") == 0) channel = &f;
  }
  // channel1 .. channel8 stand for channel[0] .. channel[7].
  if (channel && std::strncmp(name, "channel", 7) == 0 && name[7] >= '1' && name[7] <= '8' && name[8] == '\0') {
    const bool is_array = channel->type && channel->type->kind == TV_TYPE_ARRAY && channel->type->element;
    if (out_type) *out_type = is_array ? channel->type->element : &ctx->keywords.float_type;
    // Channels lie 4 bytes apart: channel3 gives the offset of channel plus 4 * 2 = 8.
    return static_cast<std::int32_t>(channel->offset + 4u * static_cast<std::uint32_t>(name[7] - '1'));
  }
  return -1;
}

// Overwrites the node in place so that parents keep their pointer to it. Operands, list and
// binding are dropped, and the cleared flags make the result neither assignable nor part of an
// output.
void tv_fold_to_int(tv_compiler* ctx, tv_node* e, std::int32_t value) {
  e->kind = TV_EXPR_INT;
  e->int_value = value;
  e->type = IntType(ctx);
  e->a = e->b = e->c = nullptr;
  e->list = nullptr;
  e->list_count = 0;
  e->binding_kind = TV_BIND_NONE;
  e->index = -1;
  e->assignable = 0;
  e->origin = TV_ORIGIN_NONE;
}

// ---- Statements -----------------------------------------------------------------

void tv_check_stmt(tv_compiler* ctx, tv_node* s, tv_scope* scope, std::int32_t module, int master) {
  if (!s) return;
  if (master && tv_is_suspending_kind(s->kind)) ErrorAt(ctx, s, "master cannot yield, wait, or sustain");
  // A plain function has module below 0 and master 0, so only there may a return carry a value.
  if (s->kind == TV_STMT_RETURN && s->expr && (module >= 0 || master)) {
    tv_error_at(ctx, s->line, s->column, "%s does not return a value; write 'return;'", master ? "master" : "a module");
  }
  // Remembers how many locals were visible on entry; cutting back to it ends the life of whatever
  // the construct declared.
  const std::int32_t mark = scope->count;
  switch (s->kind) {
    case TV_STMT_BLOCK:
      for (std::int32_t i = 0; i < s->stmt_count; ++i) tv_check_stmt(ctx, s->stmts[i], scope, module, master);
      CutBack(scope, mark);
      return;
    case TV_STMT_DECL: {
      if (tv_node* init = s->init) {
        // The initializer is checked before the local is pushed, so in int x = x the right-hand x
        // means an outer one.
        tv_check_expr(ctx, init, scope, module, master);
        const tv_type* t = s->decl_type;
        if (init->kind == TV_EXPR_INIT_LIST) {
          // Must follow the check above, which gives every initializer list the int type.
          init->type = s->decl_type;
        } else if (t && (t->kind == TV_TYPE_STRUCT || t->kind == TV_TYPE_ARRAY)) {
          ErrorAt(ctx, init, "a struct or array is initialized with { ... }, not an expression");
        }
      }
      // No cut back here: the local stays visible until the enclosing construct restores its own
      // mark.
      tv_scope_push(scope, s->index);
      return;
    }
    case TV_STMT_FOR:
      // A for statement keeps its opening statement in else_branch. It goes first so that a
      // variable declared there is visible in the condition, step and body; the step is checked
      // before the body and so cannot see the body's locals.
      tv_check_stmt(ctx, s->else_branch, scope, module, master);
      tv_check_expr(ctx, s->expr, scope, module, master);
      tv_check_expr(ctx, s->cond, scope, module, master);
      tv_check_expr(ctx, s->step, scope, module, master);
      tv_check_stmt(ctx, s->body, scope, module, master);
      CutBack(scope, mark);
      return;
    default:
      tv_check_expr(ctx, s->expr, scope, module, master);
      tv_check_expr(ctx, s->cond, scope, module, master);
      tv_check_expr(ctx, s->step, scope, module, master);
      tv_check_stmt(ctx, s->body, scope, module, master);
      // Cut before the else branch as well, so a declaration made in the first branch is not
      // visible in the second.
      CutBack(scope, mark);
      tv_check_stmt(ctx, s->else_branch, scope, module, master);
      CutBack(scope, mark);
      return;
  }
}

// ---- Expressions -------------------------------------------------------------------

void tv_check_expr(tv_compiler* ctx, tv_node* e, tv_scope* scope, std::int32_t module, int master) {
  if (!e) return;
  switch (e->kind) {
    case TV_EXPR_INT:
      e->type = IntType(ctx);
      return;
    case TV_EXPR_FLOAT:
      e->type = FloatType(ctx);
      return;
    case TV_EXPR_STRING:
      ErrorAt(ctx, e, "string literals are not values; use score or a clip hint");
      e->type = IntType(ctx);
      return;
    case TV_EXPR_NAME:
      CheckName(ctx, e, scope, module, master);
      return;
    case TV_EXPR_THIS:
      if (module >= 0 && module < ctx->module_count) {
        e->binding_kind = TV_BIND_THIS;
        e->index = module;
        e->type = ModulePointer(ctx, module, 0);
        e->assignable = 1;
        e->origin = TV_ORIGIN_OWN_OUTPUT;
      } else {
        ErrorAt(ctx, e, "'this' is only valid in a module");
        e->type = IntType(ctx);
      }
      return;
    case TV_EXPR_CALL:
      tv_check_call(ctx, e, scope, module, master);
      return;
    case TV_EXPR_SIZEOF:
      CheckSizeof(ctx, e, scope, module, master);
      return;
    case TV_EXPR_INIT_LIST:
      for (std::int32_t i = 0; i < e->list_count; ++i) tv_check_expr(ctx, e->list[i], scope, module, master);
      e->type = IntType(ctx);
      return;
    default:
      break;
  }
  tv_check_expr(ctx, e->a, scope, module, master);
  tv_check_expr(ctx, e->b, scope, module, master);
  tv_check_expr(ctx, e->c, scope, module, master);
  switch (e->kind) {
    case TV_EXPR_UNARY:
      CheckUnary(ctx, e);
      return;
    case TV_EXPR_BINARY:
      CheckBinary(ctx, e);
      return;
    case TV_EXPR_ASSIGN:
      CheckAssign(ctx, e);
      return;
    case TV_EXPR_INDEX:
    case TV_EXPR_WRAP_INDEX:
      CheckIndex(ctx, e);
      return;
    case TV_EXPR_MEMBER:
    case TV_EXPR_ARROW:
      CheckMember(ctx, e);
      return;
    case TV_EXPR_CAST:
      // The type written in the cast is kept; int fills in only when there is none.
      if (!e->type) e->type = IntType(ctx);
      return;
    case TV_EXPR_COND: {
      const tv_type* b = e->b ? e->b->type : nullptr;
      const tv_type* c = e->c ? e->c->type : nullptr;
      // One float branch makes the whole expression float; otherwise it takes the type of the
      // first branch, which may be a pointer.
      if (tv_type_is_float(b) || tv_type_is_float(c)) {
        e->type = FloatType(ctx);
      } else {
        e->type = e->b && e->b->type ? e->b->type : IntType(ctx);
      }
      return;
    }
    case TV_EXPR_PRE_INC:
    case TV_EXPR_PRE_DEC:
    case TV_EXPR_POST_INC:
    case TV_EXPR_POST_DEC:
      // These operators write their operand without passing through CheckAssign, so the rule on
      // foreign outputs is repeated here.
      if (e->a && e->a->origin == TV_ORIGIN_OTHER_OUTPUT) ErrorAt(ctx, e, "cannot write another module's output");
      e->type = e->a && e->a->type ? e->a->type : IntType(ctx);
      return;
    default:
      e->type = IntType(ctx);
      return;
  }
}
