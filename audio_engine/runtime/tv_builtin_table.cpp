/*
 * Describes the built-in functions in one constant table and answers queries by name, by id and by
 * argument position. Each row's argument counts are derived from its signature string at compile
 * time, and static assertions check the row order and the id coverage. Name lookup scans the main
 * rows, while id lookup goes through an index computed from the same table. The argument queries
 * walk the signature again. All data is constant, so returned row pointers need no freeing and
 * lookups need no lock.
 */
#include "audio_engine/runtime/tv_builtin_table.h"

#include <cstring>

namespace {

// Arguments after '|' are optional: "cf|ii" counts 2 when required_only is set and 4 otherwise.
constexpr std::uint8_t Letters(const char* signature, bool required_only) {
  std::uint8_t count = 0;
  for (const char* s = signature; *s; ++s) {
    if (*s == '|') {
      if (required_only) break;
      continue;
    }
    ++count;
  }
  return count;
}

constexpr tv_builtin Row(const char* name, std::uint32_t id, const char* signature, char result,
                         std::uint8_t main_table = 1) {
  return tv_builtin{name, id, signature, result, Letters(signature, true), Letters(signature, false), main_table};
}

// A main_table of 0 hides the row from tv_builtin_by_name; ids and tv_builtin_all_by_name still
// reach it.
constexpr tv_builtin Extra(const char* name, std::uint32_t id, const char* signature, char result) {
  return Row(name, id, signature, result, 0);
}

}  // namespace

// Order matters: main rows come first, and where two names share an id, as "fabs" and "abs" do
// with 18, an id lookup returns the earlier row.
constexpr tv_builtin tv_builtin_rows[TV_BUILTIN_ROWS] = {
    // Main table, grouped by signature and result.
    Row("sin", 1, "f", 'f'), Row("cos", 2, "f", 'f'), Row("tan", 3, "f", 'f'), Row("asin", 4, "f", 'f'),
    Row("acos", 5, "f", 'f'), Row("atan", 6, "f", 'f'), Row("tanh", 8, "f", 'f'), Row("exp", 9, "f", 'f'),
    Row("log", 10, "f", 'f'), Row("log10", 11, "f", 'f'), Row("sqrt", 12, "f", 'f'), Row("floor", 15, "f", 'f'),
    Row("ceil", 16, "f", 'f'), Row("round", 17, "f", 'f'), Row("fabs", 18, "f", 'f'), Row("abs", 18, "f", 'f'),
    Row("mtof", 34, "f", 'f'), Row("ftom", 35, "f", 'f'), Row("clip", 57, "f", 'f'), Row("softclip", 58, "f", 'f'),
    Row("dbamp", 59, "f", 'f'), Row("ampdb", 60, "f", 'f'), Row("wrap01", 63, "f", 'f'),
    Row("clamp01", 64, "f", 'f'), Row("dotted", 73, "f", 'f'), Row("dotted2", 74, "f", 'f'),
    Row("triplet", 75, "f", 'f'),
    Row("atan2", 7, "ff", 'f'), Row("pow", 13, "ff", 'f'), Row("fmod", 14, "ff", 'f'), Row("min", 20, "ff", 'f'),
    Row("max", 21, "ff", 'f'), Row("hypot", 26, "ff", 'f'),
    Row("clamp_f", 24, "fff", 'f'), Row("lerp", 25, "fff", 'f'),
    Row("rand", 27, "", 'f'), Row("noise", 56, "", 'f'), Row("bar_beats", 71, "", 'f'),
    Row("irand", 28, "i", 'i'), Row("kit_len", 62, "i", 'i'), Row("step_len", 68, "i", 'i'),
    Row("phasor", 29, "fp", 'f'), Row("sine", 30, "fp", 'f'), Row("saw", 31, "fp", 'f'),
    Row("blep_saw", 80, "fp", 'f'), Row("sq", 32, "fp", 'f'), Row("tri", 33, "fp", 'f'),
    Row("lpf1", 36, "fpf", 'f'), Row("hpf1", 37, "fpf", 'f'),
    Row("onepole", 38, "pff", 'f'), Row("one_pole", 38, "pff", 'f'),
    Row("dcblock", 39, "fpp", 'f'),
    Row("svf_lp", 40, "fppff", 'f'), Row("svf_bp", 41, "fppff", 'f'), Row("svf_hp", 42, "fppff", 'f'),
    Row("svf_tick", 43, "fppffppp", 'v'),
    Row("rbj_lp", 44, "ffppppp", 'v'), Row("rbj_hp", 45, "ffppppp", 'v'),
    Row("biquad", 46, "fppfffff", 'f'),
    Row("comb", 47, "fpiwf", 'f'), Row("allpass", 48, "fpiwf", 'f'),
    Row("ladder4", 49, "fpfff", 'f'),
    Row("len", 54, "c", 'i'),
    Row("kit", 61, "if", 'f'),
    Row("env_exp", 65, "pffi", 'f'),
    Row("voice", 66, "ffp", 'f'),
    Row("beat_len", 67, "", 'i'), Row("bar_len", 70, "", 'i'),
    Row("note_len", 69, "f", 'i'),
    Row("timesig", 72, "ii", 'v'),
    Row("tuplet", 76, "fii", 'f'),
    Row("inst", 77, "iifp", 'f'),
    Row("inst_len", 78, "ii", 'i'),
    Row("samp", 50, "cf|ii", 'f'), Row("samp01", 51, "cf|ii", 'f'), Row("sampch", 52, "cfi|ii", 'f'),
    // Second table: integer variants and rows reached by id only.
    Extra("abs", 19, "i", 'i'), Extra("min", 22, "ii", 'i'), Extra("max", 23, "ii", 'i'),
    Extra("clip meta", 55, "ci", 'i'), Extra("duration", 79, "fi", 'i'),
};

namespace {

// tv_builtin_by_name stops after TV_BUILTIN_MAIN_ROWS, so a main row placed later would not be
// found by it. The loop checks the position of every row, the sum that the flags add up.
constexpr bool CountsMatch() {
  int main_rows = 0;
  for (const tv_builtin& row : tv_builtin_rows) main_rows += row.main_table;
  for (int k = 0; k < TV_BUILTIN_ROWS; ++k) {
    if ((k < TV_BUILTIN_MAIN_ROWS) != (tv_builtin_rows[k].main_table != 0)) return false;
  }
  return main_rows == TV_BUILTIN_MAIN_ROWS;
}
static_assert(CountsMatch(), "the main table comes first and has TV_BUILTIN_MAIN_ROWS rows");

// Row index of the first row of each id (main table first), -1 for unknown ids.
struct IdIndex {
  // Indexed directly by id, so entry 0 is unused and stays -1. The 8-bit type limits row indexes
  // to 127.
  std::int8_t row[TV_BUILTIN_COUNT + 1];
};

constexpr IdIndex BuildIdIndex() {
  IdIndex index{};
  for (std::int8_t& r : index.row) r = -1;
  // Walks backwards so that the first row of an id is written last and wins: for id 18, row 15
  // ("abs") is replaced by row 14 ("fabs").
  for (int k = TV_BUILTIN_ROWS - 1; k >= 0; --k) {
    const std::uint32_t id = tv_builtin_rows[k].id;
    if (id >= 1 && id <= TV_BUILTIN_COUNT) index.row[id] = static_cast<std::int8_t>(k);
  }
  return index;
}

constexpr IdIndex kIdIndex = BuildIdIndex();

// Fails the build both when an id loses its last row and when a row claims 53.
constexpr bool EveryNumberButOneHasARow() {
  for (std::uint32_t id = 1; id <= TV_BUILTIN_COUNT; ++id) {
    if ((kIdIndex.row[id] < 0) != (id == 53)) return false;
  }
  return true;
}
static_assert(EveryNumberButOneHasARow(), "numbers 1..80 except 53 are built-ins");

}  // namespace

// "abs" yields the float row 18, not the integer row 19; a name found only in the second table,
// such as "duration", yields null.
const tv_builtin* tv_builtin_by_name(const char* name) {
  if (!name) return nullptr;
  for (int k = 0; k < TV_BUILTIN_MAIN_ROWS; ++k) {
    if (std::strcmp(tv_builtin_rows[k].name, name) == 0) return &tv_builtin_rows[k];
  }
  return nullptr;
}

const tv_builtin* tv_builtin_by_id(std::uint32_t id) {
  // The range tests must come first, since they guard the index read.
  if (id == 0 || id > TV_BUILTIN_COUNT || kIdIndex.row[id] < 0) return nullptr;
  return &tv_builtin_rows[kIdIndex.row[id]];
}

std::uint32_t tv_builtin_id(const char* name) {
  const tv_builtin* row = tv_builtin_by_name(name);
  // No row uses id 0, so 0 can stand for an unknown name.
  return row ? row->id : 0;
}

// Returns the number of matches even when out is null or too small. For "min" with capacity 1 it
// stores the row of id 20 and returns 2. Matches come in table order, main rows first.
int tv_builtin_all_by_name(const char* name, const tv_builtin** out, int capacity) {
  if (!name) return 0;
  int found = 0;
  for (const tv_builtin& row : tv_builtin_rows) {
    if (std::strcmp(row.name, name) != 0) continue;
    if (out && found < capacity) out[found] = &row;
    ++found;
  }
  return found;
}

char tv_builtin_arg_kind(const tv_builtin* row, int index) {
  if (!row || index < 0) return 0;
  for (const char* s = row->signature; *s; ++s) {
    if (*s == '|') continue;
    // Only letters use up the index: in "cf|ii", index 2 passes 'c' and 'f', skips the bar and
    // returns the first 'i'.
    if (index-- == 0) return *s;
  }
  return 0;
}

// Floats and all other kinds are numbered separately, each from 0, by counting earlier arguments
// of the same class. In "fpiwf" the 'w' follows 'p' and 'i' and gets 2, while the last 'f' follows
// one float and gets 1. A position outside the signature gives -1.
int tv_builtin_arg_register(const tv_builtin* row, int index) {
  const char kind = tv_builtin_arg_kind(row, index);
  if (kind == 0) return -1;
  const bool is_float = kind == 'f';
  int reg = 0;
  for (int k = 0; k < index; ++k) {
    if ((tv_builtin_arg_kind(row, k) == 'f') == is_float) ++reg;
  }
  return reg;
}
