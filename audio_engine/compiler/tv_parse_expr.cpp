// Expressions of the Sonel parser: assignments (right-associative), the
// conditional, binary operators by precedence climbing, unary operators,
// casts, sizeof, literals and the postfix operators.
#include <cstring>

#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/compiler/tv_preprocess.h"

namespace {

// Builds expression trees from the cursor onward by recursive descent, steered by two tables of
// OpEntry rows. Control runs down from assignment to unary and postfix forms and returns to the
// top inside parentheses, subscripts and arguments. The exported parse functions hand back a node
// even after an error, with an integer 0 in place of a missing operand, so callers need no null
// tests. They share the context's depth counters: a level or link is opened before going deeper
// and given back afterwards, which bounds the recursion.
struct OpEntry {
  const char* text;
  std::uint32_t op;
  int precedence;
};

// A higher number binds tighter. The conditional and the assignments bind looser than all of these
// and have functions of their own.
const OpEntry kBinaryOps[] = {
    {"*", TV_BIN_MUL, 13}, {"/", TV_BIN_DIV, 13},  {"%", TV_BIN_MOD, 13},  {"+", TV_BIN_ADD, 12},
    {"-", TV_BIN_SUB, 12}, {"<<", TV_BIN_SHL, 11}, {">>", TV_BIN_SHR, 11}, {"<", TV_BIN_LT, 10},
    {"<=", TV_BIN_LE, 10}, {">", TV_BIN_GT, 10},   {">=", TV_BIN_GE, 10},  {"==", TV_BIN_EQ, 9},
    {"!=", TV_BIN_NE, 9},  {"&", TV_BIN_AND, 8},   {"^", TV_BIN_XOR, 7},   {"|", TV_BIN_OR, 6},
    {"&&", TV_BIN_LAND, 5}, {"||", TV_BIN_LOR, 4},
};

const OpEntry kUnaryOps[] = {
    {"+", TV_UN_PLUS, 0},  {"-", TV_UN_MINUS, 0}, {"!", TV_UN_NOT, 0},
    {"~", TV_UN_COMPL, 0}, {"*", TV_UN_DEREF, 0}, {"&", TV_UN_ADDR, 0},
};

// Equals the precedence of "||", the loosest entry in kBinaryOps. An operator added below it would
// need this lowered, or tv_parse_conditional would stop in front of it.
constexpr int kLowestPrecedence = 4;

// Unlike the cursor's text tests this needs a non-null token, which the cursor functions always
// give.
bool IsPunct(const tv_token* t, const char* text) {
  return t->kind == TV_TOK_PUNCT && std::strcmp(t->text, text) == 0;
}

tv_node* ExprAt(tv_compiler* ctx, std::uint32_t kind, const tv_token* t) {
  return tv_new_expr(ctx, kind, t->line, t->column);
}

tv_node* IntLiteral(tv_compiler* ctx, const tv_token* t, std::int32_t value) {
  tv_node* n = ExprAt(ctx, TV_EXPR_INT, t);
  n->int_value = value;
  return n;
}

// Expects "(" to be consumed already. The call takes the position of its callee, so "foo(1)" is
// located at "foo".
tv_node* ParseCall(tv_compiler* ctx, tv_node* callee) {
  tv_node* call = tv_new_expr(ctx, TV_EXPR_CALL, callee->line, callee->column);
  call->a = callee;
  // Arguments gather on the stack and move to the arena once their number is known. Nested calls
  // each have their own array, so an inner call cannot disturb an outer one.
  tv_node* args[TV_MAX_CALL_ARGS];
  std::int32_t count = 0;
  if (!tv_peek_is(ctx, ")")) {
    for (;;) {
      if (count >= TV_MAX_CALL_ARGS) {
        tv_error_token(ctx, tv_current_token(ctx), "too many arguments");
        break;
      }
      args[count++] = tv_parse_expr(ctx);
      if (!tv_accept(ctx, ",")) break;
    }
  }
  tv_expect(ctx, ")");
  // A call without arguments keeps the null list and zero count of a fresh node.
  if (count > 0) {
    auto* list = static_cast<tv_node**>(tv_arena_alloc(ctx, sizeof(tv_node*) * static_cast<std::size_t>(count)));
    if (list) {
      std::memcpy(list, args, sizeof(tv_node*) * static_cast<std::size_t>(count));
      call->list = list;
      call->list_count = count;
    }
  }
  return call;
}

// One postfix operator applied to the operand, or null when none follows.
tv_node* ParsePostfixOp(tv_compiler* ctx, tv_node* operand) {
  const tv_token* t = tv_current_token(ctx);
  if (t->kind != TV_TOK_PUNCT) return nullptr;
  if (IsPunct(t, "(")) {
    tv_advance(ctx);
    return ParseCall(ctx, operand);
  }
  if (IsPunct(t, "[") || IsPunct(t, "{")) {
    // Both bracket forms yield the same shape, operand in a and index in b; the kind alone tells
    // them apart.
    const bool wrap = t->text[0] == '{';
    tv_node* n = ExprAt(ctx, wrap ? TV_EXPR_WRAP_INDEX : TV_EXPR_INDEX, t);
    tv_advance(ctx);
    n->a = operand;
    n->b = tv_parse_expr(ctx);
    tv_expect(ctx, wrap ? "}" : "]");
    return n;
  }
  if (IsPunct(t, ".") || IsPunct(t, "->")) {
    const std::uint32_t kind = t->text[0] == '.' ? TV_EXPR_MEMBER : TV_EXPR_ARROW;
    tv_advance(ctx);
    const tv_token* name = tv_current_token(ctx);
    tv_node* n = nullptr;
    if (name->kind == TV_TOK_IDENT) {
      n = ExprAt(ctx, kind, name);
      n->text = name->text;
      tv_advance(ctx);
    } else {
      tv_error_token(ctx, name, "expected identifier");
      // The wrong token is not consumed, and the node takes the position of the operator instead
      // of the name.
      n = ExprAt(ctx, kind, t);
      n->text = tv_intern(ctx, "");
    }
    n->a = operand;
    return n;
  }
  if (IsPunct(t, "++") || IsPunct(t, "--")) {
    tv_node* n = ExprAt(ctx, t->text[0] == '+' ? TV_EXPR_POST_INC : TV_EXPR_POST_DEC, t);
    tv_advance(ctx);
    n->a = operand;
    return n;
  }
  return nullptr;
}

// sizeof ( type ) with pointer and array suffixes, sizeof ( expression ), or
// sizeof unary.
tv_node* ParseSizeof(tv_compiler* ctx) {
  tv_node* n = ExprAt(ctx, TV_EXPR_SIZEOF, tv_current_token(ctx));
  tv_advance(ctx);
  // Looks past the parenthesis before consuming it, as "(" may open a type or an expression. Only
  // the type form accepts array suffixes, as in "sizeof(int[4])".
  if (tv_peek_is(ctx, "(") && tv_is_type_start_at(ctx, tv_next_token(ctx))) {
    tv_advance(ctx);
    int found = 0;
    tv_type* type = tv_parse_base_type(ctx, &found);
    type = tv_parse_pointer_suffix(ctx, type);
    n->type = tv_parse_array_suffix(ctx, type);
    tv_expect(ctx, ")");
  } else if (tv_accept(ctx, "(")) {
    n->a = tv_parse_expr(ctx);
    tv_expect(ctx, ")");
  } else {
    n->a = tv_parse_unary(ctx);
  }
  return n;
}

// Does the work for tv_parse_unary, which counts the nesting level. Operands are read through that
// function and not by calling this one directly, so every prefix operator in "- - - x" counts as a
// level.
tv_node* ParseUnary(tv_compiler* ctx) {
  const tv_token* t = tv_current_token(ctx);
  if (t->kind == TV_TOK_PUNCT) {
    if (IsPunct(t, "++") || IsPunct(t, "--")) {
      tv_node* n = ExprAt(ctx, t->text[0] == '+' ? TV_EXPR_PRE_INC : TV_EXPR_PRE_DEC, t);
      tv_advance(ctx);
      n->a = tv_parse_unary(ctx);
      return n;
    }
    for (const OpEntry& u : kUnaryOps) {
      if (std::strcmp(t->text, u.text) != 0) continue;
      tv_node* n = ExprAt(ctx, TV_EXPR_UNARY, t);
      n->op = u.op;
      tv_advance(ctx);
      // The operand brings its postfix operators along, so "-a[0]" negates the element and not the
      // array.
      n->a = tv_parse_unary(ctx);
      return n;
    }
    if (IsPunct(t, "(")) {
      if (tv_is_type_start_at(ctx, tv_next_token(ctx))) {
        tv_node* cast = ExprAt(ctx, TV_EXPR_CAST, t);
        tv_advance(ctx);
        int found = 0;
        tv_type* type = tv_parse_base_type(ctx, &found);
        cast->type = tv_parse_pointer_suffix(ctx, type);
        tv_expect(ctx, ")");
        // The cast covers one unary operand: "(int)a + b" converts a and then adds b.
        cast->a = tv_parse_unary(ctx);
        return tv_parse_postfix(ctx, cast);
      }
      tv_advance(ctx);
      tv_node* inner = tv_parse_expr(ctx);
      tv_expect(ctx, ")");
      // Parentheses leave no node behind; grouping shows only in the shape of the tree. Postfix
      // operators then apply to the whole group, as in "(a + b)[i]".
      return tv_parse_postfix(ctx, inner);
    }
  }
  switch (t->kind) {
    case TV_TOK_IDENT: {
      if (std::strcmp(t->text, "sizeof") == 0) return ParseSizeof(ctx);
      if (std::strcmp(t->text, "true") == 0 || std::strcmp(t->text, "false") == 0) {
        tv_advance(ctx);
        return IntLiteral(ctx, t, t->text[0] == 't' ? 1 : 0);
      }
      tv_node* n = ExprAt(ctx, std::strcmp(t->text, "this") == 0 ? TV_EXPR_THIS : TV_EXPR_NAME, t);
      n->text = t->text;
      tv_advance(ctx);
      return tv_parse_postfix(ctx, n);
    }
    case TV_TOK_INT:
    case TV_TOK_CHAR:
      tv_advance(ctx);
      // The bits are read as signed, so 4294967295 becomes -1.
      return IntLiteral(ctx, t, static_cast<std::int32_t>(t->int_value));
    case TV_TOK_FLOAT: {
      tv_node* n = ExprAt(ctx, TV_EXPR_FLOAT, t);
      n->float_value = t->float_value;
      tv_advance(ctx);
      return n;
    }
    case TV_TOK_STRING: {
      tv_node* n = ExprAt(ctx, TV_EXPR_STRING, t);
      n->text = t->text;
      tv_advance(ctx);
      return n;
    }
    default:
      break;
  }
  tv_error_token(ctx, t, "expected expression");
  // Skipping the token lets callers that loop make progress; at the end token the cursor stays
  // put.
  tv_advance(ctx);
  return IntLiteral(ctx, t, 0);
}

}  // namespace

int tv_binary_op(const char* text, std::uint32_t* op) {
  // Every operator has one or two characters; those are compared directly,
  // as this runs for every token that follows an operand.
  if (!text || !text[0] || (text[1] && text[2])) return 0;
  for (const OpEntry& e : kBinaryOps) {
    // For a one-character operator the second comparison meets the terminator, so "<" does not
    // match "<<". On no match, op is left untouched.
    if (e.text[0] == text[0] && e.text[1] == text[1]) {
      if (op) *op = e.op;
      return e.precedence;
    }
  }
  return 0;
}

// For "+=" the head is "+", code 1, giving 19; for "<<=" it is "<<", code 9, giving 27.
std::uint32_t tv_assign_op(const char* text) {
  if (!text) return 0;
  const std::size_t n = std::strlen(text);
  // A compound operator is a binary operator (not a logical or comparison
  // one) followed by '='.
  if (n < 2 || text[n - 1] != '=' || n > 3) return 0;
  char head[3] = {0, 0, 0};
  std::memcpy(head, text, n - 1);
  std::uint32_t op = 0;
  // Codes above TV_BIN_SHR are the logical and comparison operators. "<=" has the head "<", code
  // 15, and is refused here, while "==" fails earlier because "=" is no binary operator.
  if (tv_binary_op(head, &op) == 0 || op > TV_BIN_SHR) return 0;
  return TV_ASSIGN_COMPOUND_BASE + op;
}

tv_node* tv_parse_expr(tv_compiler* ctx) {
  tv_node* target = tv_parse_conditional(ctx);
  const tv_token* t = tv_current_token(ctx);
  if (t->kind != TV_TOK_PUNCT) return target;
  std::uint32_t op = TV_ASSIGN_PLAIN;
  // Plain "=" has to be tested apart, because its code 0 is also what tv_assign_op returns for no
  // assignment.
  if (std::strcmp(t->text, "=") != 0) {
    op = tv_assign_op(t->text);
    if (op == 0) return target;
  }
  tv_node* n = ExprAt(ctx, TV_EXPR_ASSIGN, t);
  tv_advance(ctx);
  n->op = op;
  n->a = target;
  if (!tv_enter_chain(ctx)) {
    // The cursor is at the end by now, so a literal completes the node. The refused link was not
    // counted and must not be given back.
    n->b = IntLiteral(ctx, t, 0);
    return n;
  }
  n->b = tv_parse_expr(ctx);
  tv_leave_chain(ctx, 1);
  return n;
}

tv_node* tv_parse_conditional(tv_compiler* ctx) {
  tv_node* cond = tv_parse_binary(ctx, kLowestPrecedence);
  if (!tv_accept(ctx, "?")) return cond;
  tv_node* n = tv_new_expr(ctx, TV_EXPR_COND, cond->line, cond->column);
  n->a = cond;
  if (!tv_enter_chain(ctx)) {
    n->b = n->c = IntLiteral(ctx, tv_current_token(ctx), 0);
    return n;
  }
  n->b = tv_parse_expr(ctx);
  tv_expect(ctx, ":");
  // The last branch is read at conditional level: "a ? b : c ? d : e" groups to the right, while
  // in "a ? b : c = d" the whole conditional becomes the target of the assignment.
  n->c = tv_parse_conditional(ctx);
  tv_leave_chain(ctx, 1);
  return n;
}

tv_node* tv_parse_binary(tv_compiler* ctx, int lowest_precedence) {
  tv_node* left = tv_parse_unary(ctx);
  std::int32_t links = 0;
  for (;;) {
    const tv_token* t = tv_current_token(ctx);
    std::uint32_t op = 0;
    const int precedence = t->kind == TV_TOK_PUNCT ? tv_binary_op(t->text, &op) : 0;
    if (precedence == 0 || precedence < lowest_precedence) break;
    // Each operator of a left-grouped run deepens the tree by one level.
    if (!tv_enter_chain(ctx)) break;
    ++links;
    tv_advance(ctx);
    tv_node* n = ExprAt(ctx, TV_EXPR_BINARY, t);
    n->op = op;
    n->a = left;
    // Asking for one level more keeps equal operators grouped to the left. In "a - b * c - d" the
    // right side takes "b * c" and stops at the second "-", which this loop then applies to the
    // result.
    n->b = tv_parse_binary(ctx, precedence + 1);
    left = n;
  }
  // "a + b + c" holds two links until here, since the left operand keeps getting deeper while the
  // run lasts.
  tv_leave_chain(ctx, links);
  return left;
}

tv_node* tv_parse_unary(tv_compiler* ctx) {
  const tv_token* t = tv_current_token(ctx);
  // The token is fetched before this test because a refusal moves the cursor to the end; the
  // literal still gets the operand's own position.
  if (!tv_check_nesting(ctx)) return IntLiteral(ctx, t, 0);
  tv_node* n = ParseUnary(ctx);
  tv_leave_nesting(ctx);
  return n;
}

tv_node* tv_parse_postfix(tv_compiler* ctx, tv_node* operand) {
  std::int32_t links = 0;
  for (;;) {
    const tv_token* t = tv_current_token(ctx);
    if (t->kind != TV_TOK_PUNCT) break;
    // Must list the same operators as ParsePostfixOp. Testing before a link is opened keeps an
    // operand with nothing after it from being refused at the chain limit.
    if (!IsPunct(t, "(") && !IsPunct(t, "[") && !IsPunct(t, "{") && !IsPunct(t, ".") && !IsPunct(t, "->") &&
        !IsPunct(t, "++") && !IsPunct(t, "--")) {
      break;
    }
    // Each postfix operator deepens the tree by one level, like a chain link.
    if (!tv_enter_chain(ctx)) break;
    ++links;
    tv_node* n = ParsePostfixOp(ctx, operand);
    if (!n) break;
    // The result becomes the next operand, so "a.b[2]" is an index node around a member node.
    operand = n;
  }
  tv_leave_chain(ctx, links);
  return operand;
}
