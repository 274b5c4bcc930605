// The IC source tables: for the IC author's own lines, where each variable
// lives and where its name occurs. Filled for IC programs only, after code
// generation.
#pragma once

#include <cstdint>

struct tv_compiler;
struct tv_program;
struct tv_node;
struct tv_ic_variable;
struct tv_ic_reference;

// Fills the program's tables; 0 on success, 1 when memory fails.
int tv_ic_tables(tv_compiler* ctx, tv_program* program, std::int32_t user_line_limit);
// The IC author's line of a combined line: L - 1 when it maps into the main
// file at a line L with 2 <= L <= limit, else 0.
std::uint32_t tv_ic_user_line(const tv_compiler* ctx, std::uint32_t line, std::int32_t limit);
// Appends a record (its name and scope are copied); the new index, or -1.
std::int32_t tv_ic_add_variable(tv_program* program, const tv_ic_variable* variable);
// Appends a record; 0 on success, 1 when memory fails.
int tv_ic_add_reference(tv_program* program, const tv_ic_reference* reference);

// The walks that add references to the variables of one function.
struct tv_ic_scan {
  tv_compiler* ctx;
  tv_program* program;
  std::int32_t limit;
  const std::int32_t* local_variable;  // per local number: variable index or -1
  std::int32_t local_count;
  const std::int32_t* global_variable;  // per global index: variable index or -1
  std::int32_t global_count;
  int failed;  // memory failed
};
void tv_ic_scan_stmt(tv_ic_scan* scan, const tv_node* stmt);
void tv_ic_scan_expr(tv_ic_scan* scan, const tv_node* expr);
