/*
 * Checks the table of built-in functions through its lookups and its raw rows. A lookup by name
 * reaches rows of the main table, a lookup by id also reaches the second table, and
 * tv_builtin_all_by_name gathers the rows of one name from both. The same function can therefore
 * come back under a different spelling or signature depending on the path taken. The remaining
 * tests derive argument kinds and registers from a row's signature and sweep the row array for
 * layout and valid letters.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_builtin_table.h"
#include "audio_engine/runtime/tv_builtins.h"

namespace {

// Two names may share an id: "abs" and "fabs" both give 18, the float version. The integer "abs"
// has id 19 and cannot be reached this way. Matching is case-sensitive, so "Sin" finds nothing.
TEST(BuiltinTable, LookupByName) {
  struct Case {
    const char* name;
    std::uint32_t id;  // 0: not found by name
    const char* signature;
    char result;
  };
  const Case cases[] = {
      {"sin", 1, "f", 'f'},          {"abs", 18, "f", 'f'},          {"fabs", 18, "f", 'f'},
      {"min", 20, "ff", 'f'},        {"one_pole", 38, "pff", 'f'},   {"svf_tick", 43, "fppffppp", 'v'},
      {"comb", 47, "fpiwf", 'f'},    {"samp", 50, "cf|ii", 'f'},     {"sampch", 52, "cfi|ii", 'f'},
      {"len", 54, "c", 'i'},         {"rand", 27, "", 'f'},          {"beat_len", 67, "", 'i'},
      {"note_len", 69, "f", 'i'},    {"timesig", 72, "ii", 'v'},     {"inst_len", 78, "ii", 'i'},
      {"blep_saw", 80, "fp", 'f'},   {"clip", 57, "f", 'f'},
      // Rows of the second table are never found by name.
      {"clip meta", 0, nullptr, 0},  {"duration", 0, nullptr, 0},    {"Sin", 0, nullptr, 0},
      {"", 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    const tv_builtin* row = tv_builtin_by_name(c.name);
    EXPECT_EQ(tv_builtin_id(c.name), c.id) << c.name;
    // Leaves before the row is dereferenced, since an unknown name has none.
    if (c.id == 0) {
      EXPECT_EQ(row, nullptr) << c.name;
      continue;
    }
    // Stops the test on a missing row, because the checks below read through the pointer.
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_STREQ(row->name, c.name);
    EXPECT_EQ(row->id, c.id);
    EXPECT_STREQ(row->signature, c.signature) << c.name;
    EXPECT_EQ(row->result, c.result) << c.name;
    EXPECT_EQ(row->main_table, 1u);
  }
  // A null name counts as unknown.
  EXPECT_EQ(tv_builtin_by_name(nullptr), nullptr);
  EXPECT_EQ(tv_builtin_id(nullptr), 0u);
}

// Where names share an id, one spelling wins: 18 gives "fabs" although "abs" carries it too, and
// 38 gives "onepole" although "one_pole" is accepted by name. Ids of the second table resolve
// here, such as 19 for the integer "abs" and 79 for "duration".
TEST(BuiltinTable, LookupById) {
  struct Case {
    std::uint32_t id;
    const char* name;  // null: unknown
    const char* signature;
    char result;
  };
  const Case cases[] = {
      {18, "fabs", "f", 'f'},       {19, "abs", "i", 'i'},  {22, "min", "ii", 'i'}, {23, "max", "ii", 'i'},
      {38, "onepole", "pff", 'f'},  {55, "clip meta", "ci", 'i'}, {79, "duration", "fi", 'i'},
      {1, "sin", "f", 'f'},         {80, "blep_saw", "fp", 'f'},
      {0, nullptr, nullptr, 0},     {53, nullptr, nullptr, 0}, {81, nullptr, nullptr, 0},
      {0xFFFFFFFFu, nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    const tv_builtin* row = tv_builtin_by_id(c.id);
    EXPECT_EQ(tv_builtin_name(c.id) == nullptr, c.name == nullptr) << c.id;
    if (!c.name) {
      EXPECT_EQ(row, nullptr) << c.id;
      continue;
    }
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_STREQ(row->name, c.name);
    EXPECT_STREQ(tv_builtin_name(c.id), c.name);
    EXPECT_STREQ(row->signature, c.signature);
    EXPECT_EQ(row->result, c.result);
  }
  // Every number 1..80 but 53 is a built-in, and its first row carries that id.
  for (std::uint32_t id = 1; id <= TV_BUILTIN_COUNT; ++id) {
    const tv_builtin* row = tv_builtin_by_id(id);
    if (id == 53) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr) << id;
      EXPECT_EQ(row->id, id);
    }
  }
}

// The main row comes first, then the one of the second table: "min" yields 20, which takes floats,
// then 22, which takes integers.
TEST(BuiltinTable, AllRowsOfAName) {
  struct Case {
    const char* name;
    std::uint32_t ids[3];
    int count;
  };
  const Case cases[] = {
      {"abs", {18, 19}, 2}, {"min", {20, 22}, 2}, {"max", {21, 23}, 2}, {"fabs", {18}, 1},
      {"clip meta", {55}, 1}, {"sine", {30}, 1}, {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    // Four slots are more than the largest expected count of 2, so the capacity does not limit
    // these cases.
    const tv_builtin* rows[4] = {};
    ASSERT_EQ(tv_builtin_all_by_name(c.name, rows, 4), c.count) << c.name;
    for (int k = 0; k < c.count; ++k) EXPECT_EQ(rows[k]->id, c.ids[k]) << c.name;
  }
  // The count is the number that exists even when the output holds fewer.
  const tv_builtin* one[1] = {};
  EXPECT_EQ(tv_builtin_all_by_name("abs", one, 1), 2);
  EXPECT_EQ(one[0]->id, 18u);
  // A null output with capacity 0 just counts the rows.
  EXPECT_EQ(tv_builtin_all_by_name("abs", nullptr, 0), 2);
  EXPECT_EQ(tv_builtin_all_by_name(nullptr, one, 1), 0);
}

// Float arguments take the f registers and the other kinds take the i registers, each file
// numbered from 0 in argument order. For "comb", signature "fpiwf", that gives f0, i0, i1, i2, f1.
// A bar in the signature separates required from optional arguments and is not an argument itself:
// "cf|ii" has a minimum of 2, a maximum of 4 and the kinds "cfii".
TEST(BuiltinTable, ArgumentKindsCountsAndRegisters) {
  struct Case {
    const char* name;
    int min_args, max_args;
    const char* kinds;      // one letter per argument
    const char* registers;  // 'i' or 'f' and the register number, per argument
  };
  const Case cases[] = {
      {"comb", 5, 5, "fpiwf", "f0 i0 i1 i2 f1"},
      {"samp", 2, 4, "cfii", "i0 f0 i1 i2"},
      {"sampch", 3, 5, "cfiii", "i0 f0 i1 i2 i3"},
      {"svf_tick", 8, 8, "fppffppp", "f0 i0 i1 f1 f2 i2 i3 i4"},
      {"env_exp", 4, 4, "pffi", "i0 f0 f1 i1"},
      {"inst", 4, 4, "iifp", "i0 i1 f0 i2"},
      {"rand", 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    const tv_builtin* row = tv_builtin_by_name(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->min_args, c.min_args) << c.name;
    EXPECT_EQ(row->max_args, c.max_args) << c.name;
    std::string kinds;
    std::string registers;
    // Runs to the maximum count, so optional arguments get their kinds and registers checked too.
    for (int k = 0; k < row->max_args; ++k) {
      const char kind = tv_builtin_arg_kind(row, k);
      kinds += kind;
      if (k > 0) registers += ' ';
      registers += kind == 'f' ? 'f' : 'i';
      registers += std::to_string(tv_builtin_arg_register(row, k));
    }
    EXPECT_EQ(kinds, c.kinds) << c.name;
    EXPECT_EQ(registers, c.registers) << c.name;
    // One past the last argument is already out of range. For "rand", which takes none, that is
    // index 0.
    EXPECT_EQ(tv_builtin_arg_kind(row, row->max_args), 0) << c.name;
    EXPECT_EQ(tv_builtin_arg_register(row, row->max_args), -1) << c.name;
    EXPECT_EQ(tv_builtin_arg_kind(row, -1), 0);
  }
  EXPECT_EQ(tv_builtin_arg_kind(nullptr, 0), 0);
  EXPECT_EQ(tv_builtin_arg_register(nullptr, 0), -1);
}

TEST(BuiltinTable, RowsAreWellFormed) {
  int main_rows = 0;
  for (int k = 0; k < TV_BUILTIN_ROWS; ++k) {
    const tv_builtin& row = tv_builtin_rows[k];
    // Adds the flag itself, so the total matches the number of main rows only if the flag is
    // exactly 1 in them.
    main_rows += row.main_table;
    // The main rows must come first in the array, followed by the second table.
    EXPECT_EQ(row.main_table != 0, k < TV_BUILTIN_MAIN_ROWS) << row.name;
    EXPECT_TRUE(row.result == 'f' || row.result == 'i' || row.result == 'v') << row.name;
    // strspn stops at the first letter outside the set, so it equals the full length only when the
    // signature holds nothing else.
    EXPECT_EQ(std::strspn(row.signature, "fipwc|"), std::strlen(row.signature)) << row.name;
    // Names of the main table are unique, so a lookup by name is unambiguous.
    if (row.main_table) {
      // Compares addresses, not contents: a second row with the same name would fail here even if
      // its fields were equal.
      EXPECT_EQ(tv_builtin_by_name(row.name), &row);
    }
  }
  EXPECT_EQ(main_rows, TV_BUILTIN_MAIN_ROWS);
}

}  // namespace
