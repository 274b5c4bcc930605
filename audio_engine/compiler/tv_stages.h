// The later stages of the compiler, as the driver calls them. Each entry is
// the stage's entry point; an entry that is still null marks a stage that is
// not part of this build, and the driver then stops at it with a diagnostic
// instead of producing a program. Fill an entry in tv_stages.cpp when its
// stage exists.
#pragma once

#include <cstdint>

struct tv_compiler;
struct tv_program;

struct tv_stage_table {
  // Parses the token array into the context's tables; returns the error flag.
  int (*parse)(tv_compiler* ctx);
  // Checks and lays out the parsed program; returns the error flag.
  int (*check)(tv_compiler* ctx);
  // Builds the program's interface graph; 0 on success. The driver skips a
  // null entry and does not act on the result.
  int (*build_interface)(tv_compiler* ctx, tv_program* program);
  // Generates code into the program; 0 on success.
  int (*codegen)(tv_compiler* ctx, tv_program* program);
  // Fills the program's per-instruction lines and routine table.
  void (*build_source_map)(tv_compiler* ctx, tv_program* program);
  // Assembles a Sonel assembly text into the program; 0 on success.
  int (*assemble)(tv_compiler* ctx, const char* text, const char* name, tv_program* program);
};

extern const tv_stage_table tv_stages;
