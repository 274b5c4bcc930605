/*
 * Checks the variable and reference tables that tv_ic_tables writes into a tv_program, without
 * running the parser or checker. The fixture's constructor fills a compiler context with globals,
 * routines and a small statement tree, and its helpers hand out slots in the order they are
 * called. The tests then compare the resulting rows, the mapping of combined lines to user lines,
 * and the growth of both tables. Positions matter throughout, since name nodes refer to globals
 * and locals by index and references refer to variables by row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio_engine/compiler/tv_ic_tables.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_preprocess.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {
namespace {

// Builds by hand what the parser and checker leave for an IC model whose
// author owns lines 2 to 4 of the main file (line n of the combined text is
// line n of the main file):
//   2: int g;  clip c;         3: float arr[2][3];  int big[256][256];  static local s of f2
//   4: void __tv_ic_entry(float* pins) { int k = g; pins = w; }
//   6: int w;  9: a helper function outside the author's lines
class IcTables : public ::testing::Test {
 protected:
  // The order of the AddGlobal calls fixes the binding indices used below: g is 0, c 1, arr 2, w
  // 3, huge 4 and big 5. Inserting a global earlier would make the name nodes point at the wrong
  // entries.
  IcTables() : ctx_("ic.sonel", nullptr, 8, 2) {
    tv_compiler* c = ctx_.get();
    tv_strbuf out{};
    out.ctx = c;
    tv_line_map_add(c, &out, ctx_->main_file, 1);
    tv_keyword_table& k = c->keywords;
    AddGlobal("g", &k.int_type, 2, 5, 1412);
    AddGlobal("c", &k.clip_type, 2, 12, 1424);
    AddGlobal("arr", tv_type_array(c, tv_type_array(c, &k.float_type, 3), 2), 3, 7, 1428);
    AddGlobal("w", &k.int_type, 6, 5, 1452);
    // One element more than big, whose 256 * 256 = 65536 elements are still listed. Together the
    // two pin the limit from both sides.
    AddGlobal("huge", tv_type_array(c, &k.int_type, 0x10001), 3, 20, 1456);
    AddGlobal("big", tv_type_array(c, tv_type_array(c, &k.int_type, 256), 256), 3, 33, 300000);

    tv_function_def& entry = c->functions[c->function_count++];
    entry.name = tv_intern(c, "__tv_ic_entry");
    entry.line = 4;
    entry.param_count = 1;
    // The first local added, so pins is local 0 and k, added next, is local 1; the nodes below
    // rely on this.
    AddLocal(&entry, "pins", tv_type_pointer(c, &k.float_type, 0), 4, 26, 0)->is_param = 1;
    tv_local* kl = AddLocal(&entry, "k", &k.int_type, 4, 40, 4);
    kl->scope_start = 5;
    kl->scope_end = 9;
    tv_node* decl = Node(TV_STMT_DECL, 4, 40, 1);
    decl->init = Name(4, 44, TV_BIND_GLOBAL, 0);
    // The local and its declaration share one initializer node. The expected references still hold
    // the use of g at column 44 just once.
    kl->init = decl->init;
    tv_node* assign = Node(TV_EXPR_ASSIGN, 4, 52, -1);
    assign->a = Name(4, 47, TV_BIND_LOCAL, 0);
    assign->b = Name(4, 54, TV_BIND_GLOBAL, 3);
    tv_node* stmt = Node(TV_STMT_EXPR, 4, 47, -1);
    stmt->expr = assign;
    entry.body = Node(TV_STMT_BLOCK, 4, 34, -1);
    entry.body->stmts = static_cast<tv_node**>(tv_arena_alloc(c, 2 * sizeof(tv_node*)));
    entry.body->stmts[0] = decl;
    entry.body->stmts[1] = stmt;
    entry.body->stmt_count = 2;
    entry.has_body = 1;

    tv_function_def& f2 = c->functions[c->function_count++];
    f2.name = tv_intern(c, "f2");
    f2.line = 3;
    tv_local* s = AddLocal(&f2, "s", &k.float_type, 3, 30, 0);
    s->is_static = 1;
    // Replaces the -1 from AddLocal, and is the address expected in the row, with the same
    // location value 0 as the globals.
    s->static_address = 2000;

    tv_function_def& helper = c->functions[c->function_count++];
    helper.name = tv_intern(c, "helper");
    helper.line = 9;
    AddLocal(&helper, "h", &k.int_type, 9, 1, 0);

    // The expected row for pins takes its address, 100, and its element count, 2, from these two
    // fields and not from the pointer type of the parameter.
    program_.pin_block = 100;
    program_.pin_count = 2;
  }
  // Releases the name and scope strings of the rows before the arrays that hold their pointers. A
  // test that adds no rows leaves the count at zero and the arrays null, which free accepts.
  ~IcTables() override {
    for (std::int32_t i = 0; i < program_.ic_variable_count; ++i) {
      std::free(program_.ic_variables[i].name);
      std::free(program_.ic_variables[i].scope);
    }
    std::free(program_.ic_variables);
    std::free(program_.ic_references);
  }

  void AddGlobal(const char* name, tv_type* type, std::uint32_t line, std::uint32_t column, std::uint32_t address) {
    tv_global_def& g = ctx_->globals[ctx_->global_count++];
    g.name = tv_intern(ctx_.get(), name);
    g.type = type;
    g.line = line;
    g.column = column;
    g.address = address;
  }
  // Takes the next free slot of the routine. The table is allocated once for TV_MAX_LOCALS
  // entries, so pointers returned earlier stay valid as more locals are added.
  tv_local* AddLocal(tv_function_def* f, const char* name, tv_type* type, std::uint32_t line, std::uint32_t column,
                     std::uint32_t offset) {
    // The checker gives each routine its table of locals; here the first
    // local added makes one.
    if (!f->locals) f->locals = static_cast<tv_local*>(tv_arena_alloc(ctx_.get(), sizeof(tv_local) * TV_MAX_LOCALS));
    tv_local* l = &f->locals[f->local_count++];
    l->name = tv_intern(ctx_.get(), name);
    l->type = type;
    l->line = line;
    l->column = column;
    l->offset = offset;
    l->guard_offset = -1;
    // Zero could not mark a missing address here, because it is a usable value: pins itself sits
    // at offset 0.
    l->static_address = -1;
    return l;
  }
  tv_node* Node(std::uint32_t kind, std::uint32_t line, std::uint32_t column, std::int32_t index) {
    auto* n = static_cast<tv_node*>(tv_arena_alloc(ctx_.get(), sizeof(tv_node)));
    n->kind = kind;
    n->line = line;
    n->column = column;
    n->index = index;
    return n;
  }
  tv_node* Name(std::uint32_t line, std::uint32_t column, std::uint32_t binding, std::int32_t index) {
    tv_node* n = Node(TV_EXPR_NAME, line, column, index);
    n->binding_kind = binding;
    return n;
  }

  Context ctx_;
  tv_program program_{};
};

TEST_F(IcTables, VariablesAndReferencesOfTheAuthorsLines) {
  // The last argument is the last combined line that belongs to the author.
  ASSERT_EQ(tv_ic_tables(ctx_.get(), &program_, 4), 0);
  struct Want {
    const char* name;
    const char* scope;
    std::uint32_t line, column, kind, count, size, location, initialized, address, start, end;
  };
  // Rows come out as globals first, then the locals of each routine in table order. Missing are c,
  // a clip, huge, over the element limit, and w and h, declared outside the author's lines. Nested
  // arrays are flattened, so arr[2][3] counts 2 * 3 = 6 elements, and the entry routine's scope
  // reads "master".
  const Want want[] = {
      {"g", "", 1, 5, 1, 1, 4, 0, 1, 1412, 0, 0},          {"arr", "", 2, 7, 2, 6, 4, 0, 1, 1428, 0, 0},
      {"big", "", 2, 33, 1, 0x10000, 4, 0, 1, 300000, 0, 0},  // the most elements shown
      {"pins", "master", 3, 26, 2, 2, 4, 2, 1, 100, 0, 0}, {"k", "master", 3, 40, 1, 1, 4, 1, 1, 4, 5, 9},
      {"s", "f2", 2, 30, 2, 1, 4, 0, 1, 2000, 0, 0},
  };
  // Stops the test on a wrong count, as the loop would otherwise read past the rows.
  ASSERT_EQ(program_.ic_variable_count, 6);
  for (int i = 0; i < 6; ++i) {
    const tv_ic_variable& v = program_.ic_variables[i];
    const Want& w = want[i];
    EXPECT_STREQ(v.name, w.name);
    EXPECT_STREQ(v.scope, w.scope) << w.name;
    EXPECT_EQ(v.user_line, w.line) << w.name;
    EXPECT_EQ(v.column, w.column) << w.name;
    EXPECT_EQ(v.element_kind, w.kind) << w.name;
    EXPECT_EQ(v.element_count, w.count) << w.name;
    EXPECT_EQ(v.element_size, w.size) << w.name;
    EXPECT_EQ(v.location, w.location) << w.name;
    EXPECT_EQ(v.initialized, w.initialized) << w.name;
    EXPECT_EQ(v.address, w.address) << w.name;
    EXPECT_EQ(v.scope_start, w.start) << w.name;
    EXPECT_EQ(v.scope_end, w.end) << w.name;
  }
  // Declaration of k, its use of g and the use of pins; w has no variable.
  const std::uint32_t refs[][4] = {{0, 1, 5, 1},  {1, 2, 7, 3},  {2, 2, 33, 3},
                                   {4, 3, 40, 1}, {0, 3, 44, 1}, {3, 3, 47, 4}};
  ASSERT_EQ(program_.ic_reference_count, 6);
  for (int i = 0; i < 6; ++i) {
    const tv_ic_reference& r = program_.ic_references[i];
    EXPECT_EQ(static_cast<std::uint32_t>(r.variable), refs[i][0]) << i;
    EXPECT_EQ(r.user_line, refs[i][1]) << i;
    EXPECT_EQ(r.column, refs[i][2]) << i;
    EXPECT_EQ(r.name_length, refs[i][3]) << i;
  }
}

TEST_F(IcTables, UserLines) {
  const std::uint32_t want[] = {0, 0, 1, 2, 3, 0};
  for (std::uint32_t line = 0; line < 6; ++line) EXPECT_EQ(tv_ic_user_line(ctx_.get(), line, 4), want[line]) << line;
}

TEST_F(IcTables, TablesGrowPastTheirFirstBlock) {
  for (int i = 0; i < 40; ++i) {
    tv_ic_variable v{};
    v.name = const_cast<char*>("v");
    // Adding a variable returns its row index, whereas adding a reference returns 0 on success.
    // The name is a literal and the fixture's destructor frees stored names, so the row has to own
    // a heap copy.
    ASSERT_EQ(tv_ic_add_variable(&program_, &v), i);
    tv_ic_reference r{};
    r.variable = i;
    ASSERT_EQ(tv_ic_add_reference(&program_, &r), 0);
  }
  EXPECT_STREQ(program_.ic_variables[39].name, "v");
  // The scope was left null in the added variable and must read back as an empty string.
  EXPECT_STREQ(program_.ic_variables[39].scope, "");
  EXPECT_EQ(program_.ic_references[39].variable, 39);
}

}  // namespace
}  // namespace tvtest
