// Calls: user functions against their parameters (with the rule that a
// module never hands another module's output to a parameter the function
// writes through), built-in functions against the shared built-in table,
// and len() of an array folded to its length.
#include <cstring>

#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/runtime/tv_builtin_table.h"

namespace {

// Resolves each call node in place: it leaves the node with a binding, an index and a result type,
// or with an error and a fallback type. tv_check_call runs first and checks the arguments, because
// the later steps read their types and origins. It then hands the node to CheckUserCall for a
// program function or to tv_check_builtin_call for a table row. A wrong argument count does not
// end the check, so the arguments that do pair up are still examined.
void ReportArity(tv_compiler* ctx, const tv_node* call, const char* name, int min_args, int max_args, int given) {
  if (min_args == max_args) {
    tv_error_at(ctx, call->line, call->column, "'%s' takes %d argument%s, not %d", name, min_args,
                min_args == 1 ? "" : "s", given);
  } else {
    tv_error_at(ctx, call->line, call->column, "'%s' takes %d to %d arguments, not %d", name, min_args, max_args, given);
  }
}

// Arguments are already checked when this runs, so a named constant or sizeof that was folded to 0
// counts as well as a written 0.
bool IsNullPointerLiteral(const tv_node* arg) { return arg && arg->kind == TV_EXPR_INT && arg->int_value == 0; }

// Compares the call with the signature of functions[index]. Binding and type are set before any
// error can be reported, so the enclosing expression has a type even for a bad call.
void CheckUserCall(tv_compiler* ctx, tv_node* call, std::int32_t index, std::int32_t module, int master) {
  const tv_function_def& fn = ctx->functions[index];
  const char* name = fn.name;
  call->binding_kind = TV_BIND_FUNCTION;
  call->index = index;
  call->type = fn.return_type ? fn.return_type : &ctx->keywords.void_type;
  if (!fn.has_body) {
    tv_error_at(ctx, call->line, call->column, "function '%s' is declared but has no body", name);
  }
  if (call->list_count != fn.param_count) {
    ReportArity(ctx, call, name, fn.param_count, fn.param_count, call->list_count);
  }
  // Only the pairs present on both sides are compared: with 3 arguments for 2 parameters, n is 2
  // and list[2] is never matched with a parameter.
  const std::int32_t n = call->list_count < fn.param_count ? call->list_count : fn.param_count;
  for (std::int32_t k = 0; k < n; ++k) {
    const tv_node* arg = call->list[k];
    const tv_type* param = fn.param_types[k];
    const tv_type* type = arg ? arg->type : nullptr;
    if (param && param->kind == TV_TYPE_POINTER) {
      if (!IsNullPointerLiteral(arg) && !tv_type_is_indexable(type)) {
        tv_error_at(ctx, call->line, call->column, "the %s argument of '%s' must be a pointer or an array",
                    tv_ordinal(k), name);
      }
    } else if (tv_type_is_number(param)) {
      if (!tv_type_is_number(type)) {
        tv_error_at(ctx, call->line, call->column, "the %s argument of '%s' must be a number", tv_ordinal(k), name);
      }
    } else if (param && param->kind == TV_TYPE_STRUCT) {
      tv_error_at(ctx, call->line, call->column, "'%s' takes a struct by value; pass a pointer instead", name);
    }
    // Applies only inside a module: master and plain functions (module below 0) skip it. Bit k of
    // written_params marks parameter k, so the third argument (k = 2) tests mask 4. The bound on k
    // comes before the shift.
    if (module >= 0 && !master && arg && arg->origin == TV_ORIGIN_OTHER_OUTPUT && k < TV_MAX_FUNCTION_PARAMS &&
        (fn.written_params & (1u << k))) {
      tv_error_at(ctx, call->line, call->column, "write-param received another module's output");
    }
  }
}

// Letters 'f' and 'i' both accept int and float alike; a letter without a case accepts anything.
bool ArgMatches(char letter, const tv_type* type) {
  switch (letter) {
    case 'f':
    case 'i':
      return tv_type_is_number(type);
    case 'c':
      return type && type->kind == TV_TYPE_CLIP;
    case 'p':
      return tv_type_points_to(type, TV_TYPE_FLOAT);
    case 'w':
      return tv_type_points_to(type, TV_TYPE_INT);
    default:
      return true;
  }
}

// Each text is used as a format string with the ordinal first and the function name second, so a
// new message must keep both %s in that order.
const char* ArgMessage(char letter) {
  switch (letter) {
    case 'c':
      return "the %s argument of '%s' must be a clip";
    case 'p':
      return "the %s argument of '%s' must point to a float, as in &x";
    case 'w':
      return "the %s argument of '%s' must point to an int, as in &i";
    default:
      return "the %s argument of '%s' must be a number";
  }
}

// The integer variant of abs, min or max (by id), or null.
const tv_builtin* IntegerVariant(const tv_builtin* row) {
  std::uint32_t id = 0;
  // Id 18 alone is not enough; the name must be "abs" too, so a row that has this id under another
  // name keeps its float form.
  if (row->id == 18 && std::strcmp(row->name, "abs") == 0) id = 19;
  if (row->id == 20) id = 22;
  if (row->id == 21) id = 23;
  return id ? tv_builtin_by_id(id) : nullptr;
}

}  // namespace

const char* tv_ordinal(int index) {
  static const char* const kWords[] = {"first",   "second", "third",  "fourth", "fifth",
                                       "sixth",   "seventh", "eighth", "ninth",  "tenth"};
  return index >= 0 && index < 10 ? kWords[index] : "next";
}

void tv_check_builtin_call(tv_compiler* ctx, tv_node* call, const char* name, const tv_builtin* row) {
  bool all_int = true;
  for (std::int32_t k = 0; k < call->list_count; ++k) {
    if (!call->list[k] || !tv_type_is_int(call->list[k]->type)) all_int = false;
  }
  // The variant has to be chosen before the index and result type are stored, since both come from
  // the row. One float argument is enough to keep the original row.
  if (all_int) {
    if (const tv_builtin* variant = IntegerVariant(row)) row = variant;
  }
  call->binding_kind = TV_BIND_BUILTIN;
  call->index = static_cast<std::int32_t>(row->id);
  tv_keyword_table& k = ctx->keywords;
  call->type = row->result == 'i' ? &k.int_type : row->result == 'v' ? &k.void_type : &k.float_type;
  const int given = call->list_count;
  if (given < row->min_args || given > row->max_args) {
    ReportArity(ctx, call, name, row->min_args, row->max_args, given);
  }
  // Capped at max_args so that no argument kind is asked for beyond the row's last parameter.
  const int n = given < row->max_args ? given : row->max_args;
  for (int i = 0; i < n; ++i) {
    const char letter = tv_builtin_arg_kind(row, i);
    const tv_node* arg = call->list[i];
    if (!ArgMatches(letter, arg ? arg->type : nullptr)) {
      tv_error_at(ctx, call->line, call->column, ArgMessage(letter), tv_ordinal(i), name);
    }
  }
}

void tv_check_call(tv_compiler* ctx, tv_node* call, tv_scope* scope, std::int32_t module, int master) {
  for (std::int32_t k = 0; k < call->list_count; ++k) tv_check_expr(ctx, call->list[k], scope, module, master);
  const tv_node* callee = call->a;
  if (!callee || callee->kind != TV_EXPR_NAME) {
    tv_error_at(ctx, call->line, call->column, "only a named function can be called");
    call->type = &ctx->keywords.float_type;
    return;
  }
  const char* name = callee->text;
  const std::int32_t fn = tv_find_function(ctx, name);
  // A local of the same name hides the user function; the name is then looked up among the
  // built-ins only.
  if (fn >= 0 && !tv_scope_find(scope, name)) {
    CheckUserCall(ctx, call, fn, module, master);
    return;
  }
  const tv_builtin* row = tv_builtin_by_name(name);
  if (!row) {
    tv_error_at(ctx, call->line, call->column, "unknown function '%s'", name);
    call->type = &ctx->keywords.float_type;
    return;
  }
  // With one array argument the call becomes a literal: for int a[12], len(a) turns into 12. A
  // clip falls through to the ordinary built-in check, as does any other argument count, which is
  // reported there.
  if (row->id == 54 && call->list_count == 1) {  // len
    const tv_type* arg = call->list[0] ? call->list[0]->type : nullptr;
    if (arg && arg->kind == TV_TYPE_ARRAY) {
      tv_fold_to_int(ctx, call, static_cast<std::int32_t>(arg->count));
      return;
    }
    if (!arg || arg->kind != TV_TYPE_CLIP) {
      tv_error_at(ctx, call->line, call->column, "len() needs an array or a clip");
      call->type = &ctx->keywords.int_type;
      return;
    }
  }
  tv_check_builtin_call(ctx, call, name, row);
}
