// Statements of the Sonel parser: blocks, control flow, the suspending
// statements (yield, wait and sustain with their musical-time variants),
// local declarations and initializers.
#include <cstring>

#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/compiler/tv_preprocess.h"

namespace {

// Builds statement nodes by recursive descent over the tokens at the context's shared cursor.
// tv_parse_stmt takes a nesting level and calls ParseStatement, which picks a parser from the
// current token; bodies go back through tv_parse_stmt, so each nested statement is counted again.
// Declarations pass from ParseDeclaration to tv_parse_local_decl and on to tv_parse_initializer.
// Syntax errors are reported on the context while a node is still returned, so callers carry on
// without testing for failure.
struct StmtWord {
  const char* text;
  std::uint32_t kind;
};

// Statements written as word ( expression ) ; or word ( expression ) statement.
const StmtWord kSuspendWords[] = {
    {"yield", TV_STMT_YIELD},
    {"wait", TV_STMT_WAIT},
    {"wait_ms", TV_STMT_WAIT_MS},
    {"wait_beats", TV_STMT_WAIT_BEATS},
    {"wait_note", TV_STMT_WAIT_BEATS},
    {"wait_bar", TV_STMT_WAIT_BAR},
    {"sustain", TV_STMT_SUSTAIN},
    {"sustain_sec", TV_STMT_SUSTAIN_SEC},
    {"sustain_ms", TV_STMT_SUSTAIN_MS},
    {"sustain_beats", TV_STMT_SUSTAIN_BEATS},
    {"sustain_note", TV_STMT_SUSTAIN_BEATS},
    {"sustain_bar", TV_STMT_SUSTAIN_BAR},
};

tv_node* NewStmtAt(tv_compiler* ctx, std::uint32_t kind, const tv_token* t) {
  return tv_new_stmt(ctx, kind, t->line, t->column);
}

// word ( expression ) followed by ; (yield, wait) or a statement (sustain).
tv_node* ParseSuspending(tv_compiler* ctx, std::uint32_t kind) {
  tv_node* s = NewStmtAt(ctx, kind, tv_current_token(ctx));
  tv_advance(ctx);
  tv_expect(ctx, "(");
  s->expr = tv_parse_expr(ctx);
  tv_expect(ctx, ")");
  // Depends on the order of the kinds: the sustain kinds must be numbered from TV_STMT_SUSTAIN up
  // and the yield and wait kinds below it, or a word would get the wrong ending.
  if (kind >= TV_STMT_SUSTAIN) {
    s->body = tv_parse_stmt(ctx);
  } else {
    tv_expect(ctx, ";");
  }
  return s;
}

tv_node* ParseExpressionStatement(tv_compiler* ctx) {
  tv_node* s = NewStmtAt(ctx, TV_STMT_EXPR, tv_current_token(ctx));
  s->expr = tv_parse_expr(ctx);
  tv_expect(ctx, ";");
  return s;
}

// A declaration with its base type, or null when no base type starts here.
tv_node* ParseDeclaration(tv_compiler* ctx, int is_static) {
  int found = 0;
  tv_type* base = tv_parse_base_type(ctx, &found);
  return base ? tv_parse_local_decl(ctx, is_static, base) : nullptr;
}

tv_node* ParseFor(tv_compiler* ctx) {
  tv_node* s = NewStmtAt(ctx, TV_STMT_FOR, tv_current_token(ctx));
  tv_advance(ctx);
  tv_expect(ctx, "(");
  // An empty first clause is used up here. A declaration reads its own semicolon in
  // tv_parse_local_decl, so only the expression path below expects one.
  if (!tv_accept(ctx, ";")) {
    tv_node* decl = nullptr;
    // Looks one token past static before consuming it, so that without a type after it the
    // expression parser still sees the word.
    if (tv_peek_is(ctx, "static") && tv_is_type_start_at(ctx, tv_next_token(ctx))) {
      tv_advance(ctx);
      decl = ParseDeclaration(ctx, 1);
    } else if (tv_is_type_start(ctx)) {
      decl = ParseDeclaration(ctx, 0);
    }
    if (decl) {
      // A loop has no else, so this field carries the declaration, while an expression initializer
      // goes into expr.
      s->else_branch = decl;
    } else {
      s->expr = tv_parse_expr(ctx);
      tv_expect(ctx, ";");
    }
  }
  // Omitted clauses leave their fields unset: for (;;) sets neither cond nor step.
  if (!tv_peek_is(ctx, ";")) s->cond = tv_parse_expr(ctx);
  tv_expect(ctx, ";");
  if (!tv_peek_is(ctx, ")")) s->step = tv_parse_expr(ctx);
  tv_expect(ctx, ")");
  s->body = tv_parse_stmt(ctx);
  return s;
}

// Statement words are plain identifier tokens matched by text before types and expressions are
// tried, so a statement like wait = 1; is read as a wait and fails at the missing parenthesis.
tv_node* ParseStatement(tv_compiler* ctx) {
  const tv_token* t = tv_current_token(ctx);
  if (tv_peek_is(ctx, "{")) return tv_parse_block(ctx);
  if (t->kind != TV_TOK_IDENT) return ParseExpressionStatement(ctx);
  const char* w = t->text;
  if (std::strcmp(w, "if") == 0 || std::strcmp(w, "while") == 0) {
    const bool is_if = w[0] == 'i';
    tv_node* s = NewStmtAt(ctx, is_if ? TV_STMT_IF : TV_STMT_WHILE, t);
    tv_advance(ctx);
    tv_expect(ctx, "(");
    s->expr = tv_parse_expr(ctx);
    tv_expect(ctx, ")");
    s->body = tv_parse_stmt(ctx);
    // An else joins the nearest if, because the inner statement is parsed first: in if (a) if (b)
    // x; else y; the inner if takes it.
    if (is_if && tv_accept(ctx, "else")) s->else_branch = tv_parse_stmt(ctx);
    return s;
  }
  if (std::strcmp(w, "for") == 0) return ParseFor(ctx);
  for (const StmtWord& word : kSuspendWords) {
    if (std::strcmp(w, word.text) == 0) return ParseSuspending(ctx, word.kind);
  }
  if (std::strcmp(w, "return") == 0) {
    tv_node* s = NewStmtAt(ctx, TV_STMT_RETURN, t);
    tv_advance(ctx);
    if (!tv_peek_is(ctx, ";")) s->expr = tv_parse_expr(ctx);
    tv_expect(ctx, ";");
    return s;
  }
  if (std::strcmp(w, "break") == 0 || std::strcmp(w, "continue") == 0) {
    tv_node* s = NewStmtAt(ctx, w[0] == 'b' ? TV_STMT_BREAK : TV_STMT_CONTINUE, t);
    tv_advance(ctx);
    tv_expect(ctx, ";");
    return s;
  }
  if (std::strcmp(w, "static") == 0) {
    tv_advance(ctx);
    if (tv_is_type_start(ctx)) {
      if (tv_node* d = ParseDeclaration(ctx, 1)) return d;
    }
    // The word static is already consumed, so the error lands on the token after it and the rest
    // is read as an expression.
    tv_error_token(ctx, tv_current_token(ctx), "expected type after static");
    return ParseExpressionStatement(ctx);
  }
  if (tv_is_type_start(ctx)) {
    if (tv_node* d = ParseDeclaration(ctx, 0)) return d;
  }
  return ParseExpressionStatement(ctx);
}

}  // namespace

tv_node* tv_parse_stmt(tv_compiler* ctx) {
  const tv_token* t = tv_current_token(ctx);
  // On refusal no level is given back and no token is consumed here; tv_leave_nesting pairs only
  // with a successful check.
  if (!tv_check_nesting(ctx)) return tv_new_stmt(ctx, TV_STMT_EXPR, t->line, t->column);
  tv_node* s = ParseStatement(ctx);
  tv_leave_nesting(ctx);
  return s;
}

tv_node* tv_parse_block(tv_compiler* ctx) {
  tv_node* block = NewStmtAt(ctx, TV_STMT_BLOCK, tv_current_token(ctx));
  tv_expect(ctx, "{");
  tv_node_list list{};
  bool reported = false;
  // The end test stops the loop when the closing brace is missing; the tv_expect after it then
  // meets the end token.
  while (!tv_peek_is(ctx, "}") && !tv_at_end(ctx)) {
    const tv_token* start = tv_current_token(ctx);
    tv_node* s = tv_parse_stmt(ctx);
    if (list.count < TV_MAX_BLOCK_STATEMENTS) {
      tv_node_list_push(ctx, &list, s);
    } else if (!reported) {
      // The statements beyond the limit are still parsed, so the parse stays
      // in step with the text, but they are not kept.
      tv_error_token(ctx, start, "block too large");
      reported = true;
    }
  }
  tv_expect(ctx, "}");
  block->stmts = list.items;
  block->stmt_count = list.count;
  return block;
}

// The caller has already read the base type. Each declaration holds one name: int a, b; fails at
// the comma, where a semicolon is expected.
tv_node* tv_parse_local_decl(tv_compiler* ctx, int is_static, tv_type* base) {
  tv_type* type = tv_parse_pointer_suffix(ctx, base);
  const tv_token* name = tv_current_token(ctx);
  if (name->kind != TV_TOK_IDENT) {
    tv_error_token(ctx, name, "expected identifier");
    return NewStmtAt(ctx, TV_STMT_EXPR, name);
  }
  tv_advance(ctx);
  type = tv_parse_array_suffix(ctx, type);
  tv_node* d = NewStmtAt(ctx, TV_STMT_DECL, name);
  d->decl_type = type;
  d->name = name->text;
  d->is_static = is_static ? 1 : 0;
  if (tv_accept(ctx, "=")) d->init = tv_parse_initializer(ctx);
  tv_expect(ctx, ";");
  return d;
}

// Calls itself for each element, so braces nest: {1, {2, 3},} gives an outer list of two, the
// second itself a list of two. The trailing comma is accepted because the loop then sees the
// closing brace.
tv_node* tv_parse_initializer(tv_compiler* ctx) {
  if (!tv_peek_is(ctx, "{")) return tv_parse_expr(ctx);
  tv_node* list_node = tv_new_expr(ctx, TV_EXPR_INIT_LIST, tv_current_token(ctx)->line, tv_current_token(ctx)->column);
  tv_advance(ctx);
  if (!tv_enter_chain(ctx)) return list_node;
  tv_node_list items{};
  bool reported = false;
  while (!tv_peek_is(ctx, "}") && !tv_at_end(ctx)) {
    const tv_token* start = tv_current_token(ctx);
    tv_node* element = tv_parse_initializer(ctx);
    if (items.count < TV_MAX_INITIALIZERS) {
      tv_node_list_push(ctx, &items, element);
    } else if (!reported) {
      tv_error_token(ctx, start, "initializer too large");
      reported = true;
    }
    // Without a comma the list ends, so {1 2} is reported at the 2 by the tv_expect below.
    if (!tv_accept(ctx, ",")) break;
  }
  // Gives back the one level taken by tv_enter_chain; both ways out of the loop pass here.
  tv_leave_chain(ctx, 1);
  tv_expect(ctx, "}");
  list_node->list = items.items;
  list_node->list_count = items.count;
  return list_node;
}
