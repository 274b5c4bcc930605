// The table of built-in functions shared by the machine, its listing and the
// Sonel checker and code generator: each row is a name, the number that the
// svc instruction takes, the argument kinds and the result kind.
//
// Two tables:
// - the main table holds every row a program finds by name (tv_builtin_by_name);
// - the second table holds the integer variants of abs, min and max, which a
//   call with only int arguments binds to, and the two rows reached by id only
//   ("clip meta" for clip members, "duration" for wait and sustain lengths).
//
// Signature letters, one per argument: 'f' and 'i' a number (the code generator
// converts between int and float), 'p' a pointer to float, 'w' a pointer to
// int, 'c' a clip handle; a '|' separates the required arguments from the
// optional trailing ones. Float arguments ('f') travel in f0, f1, ... in their
// order; every other kind in i0, i1, ... in theirs.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t TV_BUILTIN_COUNT = 80;  // numbers 1..80 (53 is unused)

struct tv_builtin {
  const char* name;
  std::uint32_t id;         // the svc number
  const char* signature;    // argument letters, '|' before the optional ones
  char result;              // 'f' float, 'i' int, 'v' void
  std::uint8_t min_args;    // letters before '|'
  std::uint8_t max_args;    // all argument letters
  std::uint8_t main_table;  // 1: found by name; 0: an integer variant or an id-only row
};

inline constexpr int TV_BUILTIN_MAIN_ROWS = 76;
inline constexpr int TV_BUILTIN_EXTRA_ROWS = 5;
inline constexpr int TV_BUILTIN_ROWS = TV_BUILTIN_MAIN_ROWS + TV_BUILTIN_EXTRA_ROWS;

// All rows: the main table (rows 0..TV_BUILTIN_MAIN_ROWS-1) followed by the
// second table. Within each table the order is fixed; the first row of an id
// is the one the listing names ("fabs" before "abs", "onepole" before "one_pole").
extern const tv_builtin tv_builtin_rows[TV_BUILTIN_ROWS];

// First row of the main table with that name, or null.
const tv_builtin* tv_builtin_by_name(const char* name);
// First row with that id, searching the main table and then the second; null
// for an unknown id (0, 53, above 80).
const tv_builtin* tv_builtin_by_id(std::uint32_t id);
// Id of a main-table name, or 0.
std::uint32_t tv_builtin_id(const char* name);
// Every row of either table with that name, main-table rows first (so "abs"
// gives the float row 18 and then the integer variant 19). Stores at most
// `capacity` rows and returns how many exist.
int tv_builtin_all_by_name(const char* name, const tv_builtin** out, int capacity);

// The letter of argument `index` (from 0, the '|' skipped), or 0 beyond the
// last argument or for a null row.
char tv_builtin_arg_kind(const tv_builtin* row, int index);
// The register that carries argument `index`: its number within the float
// file for an 'f' argument, within the integer file for the others; -1 when
// there is no such argument.
int tv_builtin_arg_register(const tv_builtin* row, int index);
