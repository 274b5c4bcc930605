// The syntax tree: one zero-filled arena record for statements and
// expressions. The first fields are shared; the rest is read either as an
// expression or as a statement, by the kind of slot the node sits in.
#pragma once

#include <cstdint>

struct tv_type;

enum tv_stmt_kind : std::uint32_t {
  TV_STMT_BLOCK = 0,
  TV_STMT_DECL = 1,
  TV_STMT_EXPR = 2,
  TV_STMT_IF = 3,
  TV_STMT_WHILE = 4,
  TV_STMT_FOR = 5,
  TV_STMT_YIELD = 6,
  TV_STMT_WAIT = 7,
  TV_STMT_WAIT_MS = 8,
  TV_STMT_WAIT_BEATS = 9,  // also wait_note
  TV_STMT_WAIT_BAR = 10,
  TV_STMT_SUSTAIN = 11,
  TV_STMT_SUSTAIN_SEC = 12,
  TV_STMT_SUSTAIN_MS = 13,
  TV_STMT_SUSTAIN_BEATS = 14,  // also sustain_note
  TV_STMT_SUSTAIN_BAR = 15,
  TV_STMT_RETURN = 16,
  TV_STMT_BREAK = 17,
  TV_STMT_CONTINUE = 18,
};

enum tv_expr_kind : std::uint32_t {
  TV_EXPR_INT = 0,
  TV_EXPR_FLOAT = 1,
  TV_EXPR_STRING = 2,
  TV_EXPR_NAME = 3,
  TV_EXPR_THIS = 4,
  TV_EXPR_UNARY = 5,
  TV_EXPR_BINARY = 6,
  TV_EXPR_ASSIGN = 7,
  TV_EXPR_CALL = 8,
  TV_EXPR_INDEX = 9,
  TV_EXPR_WRAP_INDEX = 10,
  TV_EXPR_MEMBER = 11,
  TV_EXPR_ARROW = 12,
  TV_EXPR_CAST = 13,
  TV_EXPR_COND = 14,
  TV_EXPR_PRE_INC = 15,
  TV_EXPR_PRE_DEC = 16,
  TV_EXPR_POST_INC = 17,
  TV_EXPR_POST_DEC = 18,
  TV_EXPR_SIZEOF = 19,
  TV_EXPR_INIT_LIST = 20,
};

// How the checker bound a name or a call.
enum tv_binding_kind : std::uint32_t {
  TV_BIND_NONE = 0,
  TV_BIND_LOCAL = 1,     // local number
  TV_BIND_GLOBAL = 2,    // global index
  TV_BIND_MODULE = 3,    // module named by its name
  TV_BIND_THIS = 4,      // module index
  TV_BIND_FUNCTION = 5,  // user function index
  TV_BIND_BUILTIN = 6,   // built-in id
};

struct tv_node {
  // Shared.
  std::uint32_t kind;
  std::uint32_t line;
  std::uint32_t column;
  std::int32_t index;  // statement: the declaration's local; expression: the binding index; -1 until set

  // Expression view.
  tv_type* type;  // result type; for a cast or sizeof of a type, the named type
  std::int32_t int_value;
  float float_value;
  const char* text;  // name, string contents, member field, "this"
  std::uint32_t op;
  tv_node* a;
  tv_node* b;
  tv_node* c;
  tv_node** list;  // call arguments, initializer-list elements
  std::int32_t list_count;
  std::uint32_t origin;
  std::uint32_t field_offset;
  std::uint32_t binding_kind;  // tv_binding_kind
  std::uint32_t assignable;

  // Statement view.
  tv_type* decl_type;
  const char* name;
  tv_node* init;  // declaration initializer
  tv_node* expr;  // condition, for-initializer expression, argument, value
  tv_node* cond;  // for
  tv_node* step;  // for
  tv_node* body;
  tv_node* else_branch;  // if: else; for: the initializing declaration
  tv_node** stmts;       // block
  std::int32_t stmt_count;
  std::uint32_t is_static;
};
