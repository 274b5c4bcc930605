// The parser: the shape of expression trees, what declarations record in the
// context's tables, and the nesting limit at its edge.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"
#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {
namespace {

// Spells a type by recursing through its elements, with the element written before each star or
// dimension. Const is read only from pointer types, so `const Voice* const` comes out as
// `Voice*const`. A null type gives "?", which also covers an array whose element is missing.
std::string TypeText(const tv_compiler* ctx, const tv_type* t) {
  if (!t) return "?";
  switch (t->kind) {
    case TV_TYPE_INT: return "int";
    case TV_TYPE_FLOAT: return "float";
    case TV_TYPE_VOID: return "void";
    case TV_TYPE_CLIP: return "clip";
    case TV_TYPE_STRUCT: return t->struct_index >= 0 ? ctx->structs[t->struct_index].name : "struct?";
    case TV_TYPE_POINTER: return TypeText(ctx, t->element) + (t->is_const ? "*const" : "*");
    case TV_TYPE_ARRAY: {
      // Dimensions in the order they are written: float b[2][3].
      std::string dims;
      // The outermost array holds the first written dimension, so plain recursion would print the
      // dimensions reversed. For `int s[2][3]` the loop collects [2], then [3], and the element
      // text goes in front: `int[2][3]`.
      while (t && t->kind == TV_TYPE_ARRAY) {
        dims += "[" + std::to_string(t->count) + "]";
        t = t->element;
      }
      return TypeText(ctx, t) + dims;
    }
    default: return "?";
  }
}

// Operator texts by their codes, as written in the language.
const char* const kBinary[] = {"",   "+",  "-", "*", "/",  "%",  "&",  "|", "^", "<<",
                               ">>", "&&", "||", "==", "!=", "<", "<=", ">", ">="};
// Both operator tables are indexed directly by a node's op, and codes start at 1 with slot 0 left
// empty. A change to the order of the codes needs the same change here.
const char* const kUnary[] = {"", "+", "-", "!", "~", "*", "&"};

// An expression tree as an S-expression.
std::string Tree(const tv_compiler* ctx, const tv_node* e) {
  if (!e) return "null";
  // Appends the given children, then the node's list, then the closing parenthesis, so a caller
  // only opens one. For `f(1, g(2))` the callee comes from e->a and the arguments from the list,
  // giving `(call f 1 (call g 2))`. A null child is printed as "null" rather than skipped, so a
  // missing operand shows up in a mismatch.
  auto kids = [&](std::initializer_list<const tv_node*> nodes) {
    std::string s;
    for (const tv_node* n : nodes) s += " " + Tree(ctx, n);
    for (std::int32_t i = 0; i < e->list_count; ++i) s += " " + Tree(ctx, e->list[i]);
    return s + ")";
  };
  char buf[32];
  switch (e->kind) {
    case TV_EXPR_INT: return std::to_string(e->int_value);
    // The f suffix keeps a float literal distinct from an integer one: 1.0 prints as `1f`, not
    // `1`.
    case TV_EXPR_FLOAT: std::snprintf(buf, sizeof buf, "%gf", static_cast<double>(e->float_value)); return buf;
    case TV_EXPR_STRING: return "\"" + std::string(e->text) + "\"";
    case TV_EXPR_NAME:
    case TV_EXPR_THIS: return e->text;
    case TV_EXPR_UNARY: return std::string("(") + kUnary[e->op] + kids({e->a});
    case TV_EXPR_BINARY: return std::string("(") + kBinary[e->op] + kids({e->a, e->b});
    case TV_EXPR_ASSIGN:
      // Op 0 is plain assignment. A compound code less 18 is the index of its binary operator: 19
      // becomes 1, which reads "+" and prints `+=`.
      return std::string("(") + (e->op == 0 ? "" : kBinary[e->op - 18]) + "=" + kids({e->a, e->b});
    case TV_EXPR_CALL: return "(call" + kids({e->a});
    case TV_EXPR_INDEX: return "([]" + kids({e->a, e->b});
    case TV_EXPR_WRAP_INDEX: return "({}" + kids({e->a, e->b});
    case TV_EXPR_MEMBER: return "(. " + Tree(ctx, e->a) + " " + e->text + ")";
    case TV_EXPR_ARROW: return "(-> " + Tree(ctx, e->a) + " " + e->text + ")";
    case TV_EXPR_CAST: return "(cast:" + TypeText(ctx, e->type) + kids({e->a});
    case TV_EXPR_COND: return "(?" + kids({e->a, e->b, e->c});
    case TV_EXPR_PRE_INC: return "(++pre" + kids({e->a});
    case TV_EXPR_PRE_DEC: return "(--pre" + kids({e->a});
    case TV_EXPR_POST_INC: return "(post++" + kids({e->a});
    case TV_EXPR_POST_DEC: return "(post--" + kids({e->a});
    // With an operand, kids closes the parenthesis; with a type there is no child node, so it is
    // closed here.
    case TV_EXPR_SIZEOF: return "(sizeof" + (e->a ? kids({e->a}) : " " + TypeText(ctx, e->type) + ")");
    case TV_EXPR_INIT_LIST: {
      std::string s = "{";
      // kids does not fit here, since it puts a space before the first item and ends with a
      // parenthesis.
      for (std::int32_t i = 0; i < e->list_count; ++i) s += (i ? " " : "") + Tree(ctx, e->list[i]);
      return s + "}";
    }
    default: return "?";
  }
}

// A line of the combined text as the line in its own file.
std::uint32_t FileLine(const Context& ctx, std::uint32_t line) {
  std::int32_t file_line = 0;
  tv_source_position(ctx.get(), line, &file_line);
  return static_cast<std::uint32_t>(file_line);
}

// Looks the name up by its interned form and gives null for a negative index. The result points
// into the context's own table, so it must not outlive ctx.
const tv_function_def* FindFunction(const Context& ctx, const char* name) {
  const std::int32_t i = tv_find_function(ctx.get(), tv_intern(ctx.get(), name));
  return i >= 0 ? &ctx->functions[i] : nullptr;
}

// The tree of the expression statement `text;` in a function body.
std::string ExprTree(const std::string& text) {
  Context ctx;
  // Voice is declared first so that the cast cases can name a type. The other names in the cases
  // are undeclared, which the parser accepts.
  const bool ok = RunParser(ctx, "struct Voice { float x; };\nvoid t() { " + text + "; }");
  const tv_function_def* fn = FindFunction(ctx, "t");
  // A failed parse gives a fixed text instead of a test failure, so a case can expect rejection,
  // as `x += 1, y` does. The count check makes sure that the text formed exactly one statement.
  if (!ok || !fn || !fn->body || fn->body->stmt_count != 1) return "parse failed";
  return Tree(ctx.get(), fn->body->stmts[0]->expr);
}

// Each case pins grouping through the printed tree. The long mixed chains run through the binary
// precedence levels in both directions, so a swapped pair of levels changes the output.
// `(Voice*)p` is a cast because Voice names a type, while `(v)+1` is an addition because v does
// not. true, false and 'A' arrive as the integers 1, 0 and 65.
TEST(Parser, ExpressionShapes) {
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a = b = 3", "(= a (= b 3))"},
      {"a - b - c", "(- (- a b) c)"},
      {"a ? b : c ? d : e", "(? a b (? c d e))"},
      {"x = y ? 1 : 2", "(= x (? y 1 2))"},
      {"a + b * c << 1 < d == e & f ^ g | h && i || j",
       "(|| (&& (| (^ (& (== (< (<< (+ a (* b c)) 1) d) e) f) g) h) i) j)"},
      {"a / b % c * d", "(* (% (/ a b) c) d)"},
      {"a || b && c | d ^ e & f != g < h >= i", "(|| a (&& b (| c (^ d (& e (!= f (>= (< g h) i)))))))"},
      {"a << b + c >> d - e", "(>> (<< a (+ b c)) (- d e))"},
      {"a ? b : c = d", "(= (? a b c) d)"},  // the else branch is a conditional, not an assignment
      {"x += 1, y", "parse failed"},
      {"x -= y *= 2", "(-= x (*= y 2))"},
      {"a %= b <<= c >>= d &= e |= f ^= g /= h",
       "(%= a (<<= b (>>= c (&= d (|= e (^= f (/= g h)))))))"},
      {"(float)x[1]", "(cast:float ([] x 1))"},
      {"(Voice*)p", "(cast:Voice* p)"},
      {"(const Voice* const)p", "(cast:Voice*const p)"},
      {"(v)+1", "(+ v 1)"},
      {"(int)5[x]", "([] (cast:int 5) x)"},
      {"-x++ + !~y", "(+ (- (post++ x)) (! (~ y)))"},
      {"*p->x = &a[1]{2}", "(= (* (-> p x)) (& ({} ([] a 1) 2)))"},
      {"++a.b--", "(++pre (post-- (. a b)))"},
      {"--a - b--", "(- (--pre a) (post-- b))"},
      {"f(1, g(2))(3)", "(call (call f 1 (call g 2)) 3)"},
      {"sizeof(float*[4][2]) + sizeof x + sizeof(y)",
       "(+ (+ (sizeof float*[4][2]) (sizeof x)) (sizeof y))"},
      {"true - false + 'A' + 1.5 + this", "(+ (+ (+ (- 1 0) 65) 1.5f) this)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExprTree(c.text), c.tree) << c.text;
}

// Declares a0 to a17. The sixteen kept are the first ones, so the last stored name is a15, and
// has_body shows that parsing went on past the two dropped parameters to the body.
TEST(Parser, ParametersBeyondSixteenAreParsedAndDropped) {
  std::string params;
  for (int k = 0; k < 18; ++k) params += (k ? ", int a" : "int a") + std::to_string(k);
  Context ctx;
  ASSERT_TRUE(RunParser(ctx, "void f(" + params + ") { }\n")) << ctx.Messages().front();
  const tv_function_def* f = FindFunction(ctx, "f");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->param_count, 16);
  EXPECT_STREQ(f->param_names[15], "a15");
  EXPECT_EQ(f->has_body, 1u);
}

TEST(Parser, StructsFunctionsAndGlobals) {
  Context ctx;
  ASSERT_TRUE(RunParser(ctx,
                        "struct V { int a; float b[3]; int* p; };\n"
                        "float f(float x);\n"
                        "static float f(float x) { return x; }\n"
                        "float f(float y, int z);\n"
                        "void g(float a[], int b[4][2], Note* n, const float, V v) { }\n"
                        "param float tempo = 90;\n"
                        "persist static int k;\n"
                        "shared int s[2][3];\n"
                        "clip c : repeat = \"abc\";\n"
                        "clip d : cubic;\n"
                        "static score mel = \"C D\" \" E\";\n"
                        "struct W { void v; int x; };\n"
                        "persist score pm = \"C\";\n"))
      << ctx.Messages().front();
  const tv_struct_def& v = ctx->structs[tv_find_struct(ctx.get(), tv_intern(ctx.get(), "V"))];
  ASSERT_EQ(v.field_count, 3);
  // The int takes bytes 0 to 3 and the three floats bytes 4 to 15, so the pointer starts at 16. A
  // size of 20 means that a pointer counts as four bytes in the language, whatever the host uses.
  EXPECT_EQ(v.fields[1].offset, 4u);
  EXPECT_EQ(v.fields[2].offset, 16u);
  EXPECT_EQ(v.size, 20u);
  // A field without size still takes four bytes here (the checker lays structs out again).
  const tv_struct_def& w = ctx->structs[tv_find_struct(ctx.get(), tv_intern(ctx.get(), "W"))];
  EXPECT_EQ(w.fields[1].offset, 4u);

  // The prototype, the definition and the later prototype fill one record.
  const tv_function_def* f = FindFunction(ctx, "f");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->has_body, 1u);
  EXPECT_NE(f->body, nullptr);
  EXPECT_EQ(f->is_static, 0u);  // the last declaration's qualifier
  ASSERT_EQ(f->param_count, 2);
  EXPECT_STREQ(f->param_names[0], "y");
  EXPECT_EQ(FileLine(ctx, f->line), 4u);

  const tv_function_def* g = FindFunction(ctx, "g");
  ASSERT_NE(g, nullptr);
  std::vector<std::string> params;
  for (std::int32_t i = 0; i < g->param_count; ++i) {
    params.push_back(TypeText(ctx.get(), g->param_types[i]) + " " + (g->param_names[i] ? g->param_names[i] : "-"));
  }
  // An array parameter loses its outermost dimension and becomes a pointer: `float a[]` is
  // `float*`, and `int b[4][2]` is a pointer to int[2], printed element first. A parameter without
  // a name prints as "-".
  EXPECT_EQ(params, (std::vector<std::string>{"float* a", "int[2]* b", "Note* n", "float -", "V v"}));

  std::vector<std::string> rows;
  for (std::int32_t i = 0; i < ctx->global_count; ++i) {
    const tv_global_def& gl = ctx->globals[i];
    char buf[160];
    // The position after @ is that of the name, and the one after decl is where the declaration
    // starts. `param float tempo` has its name at column 13 and its start at column 1. For a
    // score, decl points at the score keyword, after any qualifier: column 8 for mel, column 9 for
    // pm.
    std::snprintf(buf, sizeof buf, "%s %s st%u s%u w%u f%u clip%u %s @%u:%u decl %u:%u init%d data%u score%u", gl.name,
                  TypeText(ctx.get(), gl.type).c_str(), gl.storage, gl.is_static, gl.clip_wrap, gl.clip_filter,
                  gl.is_clip, gl.clip_text ? gl.clip_text : "-", FileLine(ctx, gl.line), gl.column,
                  FileLine(ctx, gl.decl_line), gl.decl_column,
                  gl.init ? 1 : 0, gl.initial_size, gl.is_score);
    rows.push_back(buf);
  }
  // A score becomes a Note array with its bytes already stored, so data is set and init stays 0.
  // Adjacent strings are joined: "C D" and " E" give three notes of 16 bytes, hence 48, and the
  // single note of pm gives 16.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "lib_marker int st0 s0 w0 f1 clip0 - @3:5 decl 3:1 init0 data0 score0",
                      "tempo float st1 s0 w0 f1 clip0 - @6:13 decl 6:1 init1 data0 score0",
                      "k int st2 s1 w0 f1 clip0 - @7:20 decl 7:1 init0 data0 score0",
                      "s int[2][3] st0 s0 w0 f1 clip0 - @8:12 decl 8:1 init0 data0 score0",
                      "c clip st0 s0 w1 f1 clip1 abc @9:6 decl 9:1 init0 data0 score0",
                      "d clip st0 s0 w0 f2 clip1 - @10:6 decl 10:1 init0 data0 score0",
                      "mel Note[3] st3 s1 w0 f1 clip0 - @11:14 decl 11:8 init0 data48 score1",
                      "pm Note[1] st2 s0 w0 f1 clip0 - @13:15 decl 13:9 init0 data16 score1",
                  }));
}

// The four spellings of the master block must all fill master_body. Each gets a fresh context, so
// a body left by one spelling cannot make the next one pass.
TEST(Parser, ModulesMasterAndDeclarationOrder) {
  const char* const masters[] = {"master { }", "main { }", "void master() { }", "void main(void) { }"};
  for (const char* m : masters) {
    Context ctx;
    EXPECT_TRUE(RunParser(ctx, std::string("int x;\n") + m)) << m;
    EXPECT_NE(ctx->master_body, nullptr) << m;
    EXPECT_EQ(FileLine(ctx, ctx->master_line), 2u) << m;
  }

  Context ctx;
  ASSERT_TRUE(RunParser(ctx,
                        "struct O { float l; };\n"
                        "abstract module O* base { }\n"
                        "module O* child : base;\n"
                        "module O* own() : base { }\n"
                        "float f() { return 1.0; }\n"
                        "score notes = \"C\";\n"
                        "master { }\n"
                        "int after;\n"));
  const tv_module_def& base = ctx->modules[tv_find_module(ctx.get(), tv_intern(ctx.get(), "base"))];
  const tv_module_def& child = ctx->modules[tv_find_module(ctx.get(), tv_intern(ctx.get(), "child"))];
  const tv_module_def& own = ctx->modules[tv_find_module(ctx.get(), tv_intern(ctx.get(), "own"))];
  EXPECT_EQ(base.is_abstract, 1u);
  EXPECT_EQ(base.concrete, 0u);
  EXPECT_EQ(base.column, 10u);  // the module keyword
  EXPECT_EQ(child.has_body, 1u);  // takes its parent's body
  EXPECT_EQ(child.body, nullptr);
  EXPECT_STREQ(child.parent_name, "base");
  EXPECT_NE(own.body, nullptr);
  // The library's global and module come first; a score has no entry.
  std::string order;
  for (std::int32_t i = 0; i < ctx->decl_count; ++i) {
    order += std::to_string(ctx->decls[i].kind);
    order += "@" + std::to_string(FileLine(ctx, ctx->decls[i].line)) + " ";
  }
  EXPECT_EQ(order, "1@3 3@5 3@2 3@3 3@4 2@5 4@7 1@8 ");
}

// The number of messages and the first one for a body statement of a function.
std::vector<std::string> BodyMessages(const std::string& statement) {
  Context ctx(nullptr, nullptr, 8);
  // The returned flag is not needed, as the callers judge by the messages. The prefix `void f() {
  // ` takes 11 columns, so a statement starts at column 12; the expected columns below count from
  // there.
  RunParser(ctx, "void f() { " + statement + " }");
  return ctx.Messages();
}

TEST(Parser, NestingLimitAtItsEdge) {
  // The statement, each parenthesis and the name take one level each: 129 levels parse.
  EXPECT_TRUE(BodyMessages(std::string(127, '(') + "x" + std::string(127, ')') + ";").empty());
  // One more parenthesis puts the name at level 130. It stands after 128 characters that start at
  // column 12, hence column 140.
  const std::vector<std::string> deep = BodyMessages(std::string(128, '(') + "x" + std::string(128, ')') + ";");
  EXPECT_EQ(deep, (std::vector<std::string>{"<input>:1:140: source nested too deeply"}));

  // Unary operators and nested statements count the same way.
  EXPECT_TRUE(BodyMessages(std::string(127, '!') + "x;").empty());
  EXPECT_EQ(BodyMessages(std::string(128, '!') + "x;"),
            (std::vector<std::string>{"<input>:1:140: source nested too deeply"}));
  // A block takes one level and holds no name, so 129 braces fit. The 130th brace stands at column
  // 12 + 129 = 141.
  EXPECT_TRUE(BodyMessages(std::string(129, '{') + std::string(129, '}')).empty());
  EXPECT_EQ(BodyMessages(std::string(130, '{') + std::string(130, '}')),
            (std::vector<std::string>{"<input>:1:141: source nested too deeply"}));
  // A statement at the last level is refused both its condition and its body: reported once.
  EXPECT_EQ(BodyMessages(std::string(128, '{') + "if (x) y;" + std::string(128, '}')),
            (std::vector<std::string>{"<input>:1:144: source nested too deeply"}));
}

TEST(Parser, LongChainsEndTheParseInsteadOfTheStack) {
  // A left-grouped run of operators, a right-nested run of assignments,
  // postfix operators and nested initializer lists all deepen the tree
  // without opening nesting levels; past a bounded depth the parse ends with
  // the nesting message, so no later walk over the tree can run out of stack.
  std::string sum = "x = 1";
  // Every addition puts the earlier sum one node deeper on the left. 1100 of them must fail and
  // the 1000 at the end of this test must parse, so the depth bound has to stay between the two.
  for (int i = 0; i < 1100; ++i) sum += " + 1";
  std::string assigns;
  for (int i = 0; i < 50000; ++i) assigns += "x = ";
  std::string postfix = "x";
  for (int i = 0; i < 50000; ++i) postfix += "[0]";
  for (const std::string& body : {sum + ";", assigns + "1;", postfix + ";",
                                  "int a[1] = " + std::string(50000, '{') + std::string(50000, '}') + ";"}) {
    const std::vector<std::string> messages = BodyMessages(body);
    // Exactly one message proves that the parse stops at the first refusal instead of reporting
    // again for each open level. The trace is cut to 40 characters because these bodies can reach
    // 200000.
    ASSERT_EQ(messages.size(), 1u) << body.substr(0, 40);
    EXPECT_NE(messages[0].find("source nested too deeply"), std::string::npos) << messages[0];
  }
  // A chain within the limit parses.
  std::string fine = "x = 1";
  for (int i = 0; i < 1000; ++i) fine += " + 1";
  EXPECT_TRUE(BodyMessages(fine + ";").empty());
}

}  // namespace
}  // namespace tvtest
