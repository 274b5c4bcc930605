// The Sonel parser: one pass over the context's token array that fills the
// declaration tables (structs, functions, globals, modules, the master block
// and the declaration order) and turns every body into a syntax tree of
// tv_node records in the arena. Score declarations go to the score notation
// parser at once. The parser reports and goes on; only the nesting limit ends
// the parse early.
#pragma once

#include <cstdint>

struct tv_compiler;
struct tv_function_def;
struct tv_node;
struct tv_token;
struct tv_type;
struct tv_decl;

// Statements and unary levels open at most this many nesting levels.
inline constexpr std::int32_t TV_MAX_NESTING = 129;
// Operator chains (a left-grouped run of binary operators, the right sides of
// assignments and conditionals) and nested initializer lists deepen the tree
// without opening a nesting level; together they may add at most this many
// levels, so that every walk over a tree stays within a bounded depth.
inline constexpr std::int32_t TV_MAX_CHAIN_DEPTH = 1024;
inline constexpr std::int32_t TV_MAX_BLOCK_STATEMENTS = 1024;
inline constexpr std::int32_t TV_MAX_INITIALIZERS = 1024;
inline constexpr std::int32_t TV_MAX_CALL_ARGS = 16;
inline constexpr std::int32_t TV_MAX_ARRAY_DIMS = 8;

// Storage codes of the qualifiers.
enum tv_qualifier_storage : std::uint32_t {
  TV_QUAL_NONE = 0,  // also `shared`
  TV_QUAL_PARAM = 1,
  TV_QUAL_PERSIST = 2,
};

// Unary operator codes.
enum tv_unary_op : std::uint32_t {
  TV_UN_PLUS = 1,
  TV_UN_MINUS = 2,
  TV_UN_NOT = 3,
  TV_UN_COMPL = 4,
  TV_UN_DEREF = 5,
  TV_UN_ADDR = 6,
};

// Binary operator codes; a compound assignment is 18 + the binary code.
enum tv_binary_op_code : std::uint32_t {
  TV_BIN_ADD = 1,
  TV_BIN_SUB = 2,
  TV_BIN_MUL = 3,
  TV_BIN_DIV = 4,
  TV_BIN_MOD = 5,
  TV_BIN_AND = 6,
  TV_BIN_OR = 7,
  TV_BIN_XOR = 8,
  TV_BIN_SHL = 9,
  TV_BIN_SHR = 10,
  TV_BIN_LAND = 11,
  TV_BIN_LOR = 12,
  TV_BIN_EQ = 13,
  TV_BIN_NE = 14,
  TV_BIN_LT = 15,
  TV_BIN_LE = 16,
  TV_BIN_GT = 17,
  TV_BIN_GE = 18,
};
inline constexpr std::uint32_t TV_ASSIGN_PLAIN = 0;
inline constexpr std::uint32_t TV_ASSIGN_COMPOUND_BASE = 18;

// Whole program: parses from token 0; returns the error flag.
int tv_parse(tv_compiler* ctx);
// The same from the cursor on, which stands where a declaration may start,
// with the tables as the declarations before it left them.
int tv_parse_rest(tv_compiler* ctx);

// Declarations.
void tv_parse_module(tv_compiler* ctx, int is_abstract);
void tv_parse_struct(tv_compiler* ctx);
void tv_parse_master(tv_compiler* ctx);
void tv_parse_global_or_function(tv_compiler* ctx, std::uint32_t storage, int is_static);
void tv_parse_params(tv_compiler* ctx, tv_function_def* fn);

// Types: the base type (null when the current token starts none; *found
// tells whether one was read), then pointer and array suffixes around it.
tv_type* tv_parse_base_type(tv_compiler* ctx, int* found);
tv_type* tv_parse_pointer_suffix(tv_compiler* ctx, tv_type* type);
tv_type* tv_parse_array_suffix(tv_compiler* ctx, tv_type* type);

// Statements.
tv_node* tv_parse_block(tv_compiler* ctx);
tv_node* tv_parse_stmt(tv_compiler* ctx);
tv_node* tv_parse_local_decl(tv_compiler* ctx, int is_static, tv_type* base);
tv_node* tv_parse_initializer(tv_compiler* ctx);

// Expressions.
tv_node* tv_parse_expr(tv_compiler* ctx);  // assignment level
tv_node* tv_parse_conditional(tv_compiler* ctx);
tv_node* tv_parse_binary(tv_compiler* ctx, int lowest_precedence);
tv_node* tv_parse_unary(tv_compiler* ctx);
tv_node* tv_parse_postfix(tv_compiler* ctx, tv_node* operand);
// Precedence of a binary operator text (0 for none) and its code.
int tv_binary_op(const char* text, std::uint32_t* op);
// Compound-assignment code (19 to 28) of an operator text, else 0.
std::uint32_t tv_assign_op(const char* text);

// Nesting: opens one level, or refuses it ("source nested too deeply" once,
// the cursor moves to the end token). A caller that got true closes the level
// with tv_leave_nesting.
bool tv_check_nesting(tv_compiler* ctx);
void tv_leave_nesting(tv_compiler* ctx);
// The same for one link of an operator chain or a nested initializer list.
bool tv_enter_chain(tv_compiler* ctx);
void tv_leave_chain(tv_compiler* ctx, std::int32_t links);

// Node makers: zero-filled, index -1. When memory fails they hand out the
// context's spare node (the error is reported, so nothing walks the tree).
tv_node* tv_new_stmt(tv_compiler* ctx, std::uint32_t kind, std::uint32_t line, std::uint32_t column);
tv_node* tv_new_expr(tv_compiler* ctx, std::uint32_t kind, std::uint32_t line, std::uint32_t column);

// Token cursor.
bool tv_is_word_token(const tv_token* token);  // identifiers and punctuators
bool tv_peek_is(const tv_compiler* ctx, const char* text);
bool tv_peek_next_is(const tv_compiler* ctx, const char* text);  // the token after the current one
bool tv_accept(tv_compiler* ctx, const char* text);
bool tv_expect(tv_compiler* ctx, const char* text);
bool tv_at_end(const tv_compiler* ctx);
const tv_token* tv_current_token(const tv_compiler* ctx);
const tv_token* tv_next_token(const tv_compiler* ctx);
const tv_token* tv_previous_token(const tv_compiler* ctx);
void tv_advance(tv_compiler* ctx);
bool tv_is_type_start(const tv_compiler* ctx);
bool tv_is_type_start_at(const tv_compiler* ctx, const tv_token* token);
bool tv_is_master_word(const tv_token* token);
const char* tv_join_strings(tv_compiler* ctx);
void tv_add_decl(tv_compiler* ctx, const tv_decl* decl);

// A growing list of node references in the arena (blocks, initializer lists).
struct tv_node_list {
  tv_node** items;
  std::int32_t count;
  std::int32_t capacity;
};
void tv_node_list_push(tv_compiler* ctx, tv_node_list* list, tv_node* node);
