// The Sonel assembler: a line-oriented text that writes a patch directly in
// float-register bytecode (modules with private slots, one float output per
// module, oscillators with their phase in a slot, writes to the host's output
// channels, labels and jumps, a master block) becomes a complete tv_program.
#pragma once

struct tv_compiler;
struct tv_program;

// Assembles `text` (null read as empty) under the file name `name` (null for
// the context's main file) into the zero-filled `program`. Errors go to the
// context; the first one ends the assembly. Returns 0 on success, 1 when any
// error was reported (the caller then frees the half-filled program).
int tv_assemble(tv_compiler* ctx, const char* text, const char* name, tv_program* program);
