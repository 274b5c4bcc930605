// The Sonel code generator's entry points: a checked program (the syntax
// trees and the checker's tables in the compiler context) becomes the code,
// debug records, data image, module table, parameters, module instances and
// source map of a tv_program. The assembler shares the source-map helpers.
#pragma once

#include <cstdint>

struct tv_compiler;
struct tv_program;

// Generates every routine and fills the program. Returns 0 on success, 1 when
// the context's error flag is set afterwards (the caller then frees the
// half-filled program). Run only on a program the checker accepted.
int tv_codegen(tv_compiler* ctx, tv_program* program);

// Fills the per-instruction file lines and file indexes, maps the debug
// records' declaration lines into their files, and builds the sorted routine
// table (functions with a body, concrete modules, then "master").
void tv_build_source_map(tv_compiler* ctx, tv_program* program);
// Only the per-instruction lines and the debug records' declaration lines.
void tv_build_line_map(tv_compiler* ctx, tv_program* program);
// Sorts the routine table by entry instruction, keeping the order of equal entries.
void tv_sort_routines(tv_program* program);
// Index of a file name in the program's file-name table, appending an owned
// copy when it is new (a null name counts as ""). Returns 0 without appending
// once 65535 names exist or when memory runs out.
std::uint16_t tv_file_index(tv_program* program, const char* name);
