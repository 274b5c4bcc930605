// The data-flow analysis of one routine: a walk over its checked syntax tree
// that records which globals, which fields of other modules and which parts
// of the host block the routine reads or writes, and which user functions it
// calls.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_engine/codegen/tv_graph.h"
#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"

// ---- The walk ----------------------------------------------------------------------

namespace {

// Host variables (sr, bpm, ...) live below this address; they carry no flow.
constexpr std::uint32_t kFirstDataAddress = TV_DATA_START;
constexpr std::uint32_t kReadWrite = TV_ACCESS_READ | TV_ACCESS_WRITE;

struct Walker {
  tv_compiler* ctx;
  std::int32_t module;  // the routine's module, -1 none
  tv_usage* usage;
  int failed;
};

enum class Root { kNone, kCurrent, kModule, kGlobal };

// Where an accessed expression leads: its root, the path below the root and
// the byte offset of the accessed value within the root, while known.
struct Target {
  Root root;
  std::int32_t index;  // module or global index
  char path[TV_ACCESS_PATH_SIZE];
  std::size_t length;
  const char* head;  // the first member's whole name, which the path may cut
  std::int64_t offset;
  bool known;
};

void AppendPath(Target* t, const char* text) {
  while (*text && t->length + 1 < sizeof t->path) t->path[t->length++] = *text++;
  t->path[t->length] = '\0';
}

void CopyPath(char* out, const char* text) {
  std::snprintf(out, TV_ACCESS_PATH_SIZE, "%s", text ? text : "");
}

void Add(Walker* w, const tv_access& access) {
  if (!w->failed && tv_usage_add(w->usage, &access) != 0) w->failed = 1;
}

// An address that fits the record, else -1.
std::int32_t Address(std::int64_t address) {
  return address >= 0 && address <= 0x7FFFFFFF ? static_cast<std::int32_t>(address) : -1;
}

void Walk(Walker* w, const tv_node* e);

bool Resolve(Walker* w, const tv_node* e, Target* t) {
  if (!e) return false;
  tv_compiler* ctx = w->ctx;
  switch (e->kind) {
    case TV_EXPR_NAME:
      if (e->binding_kind == TV_BIND_GLOBAL && e->index >= 0 && e->index < ctx->global_count) {
        t->root = Root::kGlobal;
        t->index = e->index;
        return true;
      }
      if (e->binding_kind == TV_BIND_MODULE && e->index >= 0 && e->index < ctx->module_count) {
        t->root = e->index == w->module ? Root::kCurrent : Root::kModule;
        t->index = e->index;
        return true;
      }
      return false;
    case TV_EXPR_THIS:
      if (w->module < 0) return false;
      t->root = Root::kCurrent;
      t->index = w->module;
      return true;
    case TV_EXPR_UNARY:
      if (e->op == TV_UN_DEREF) {
        const bool found = Resolve(w, e->a, t);
        t->known = false;
        return found;
      }
      Walk(w, e);
      return false;
    case TV_EXPR_INDEX:
    case TV_EXPR_WRAP_INDEX: {
      const bool found = Resolve(w, e->a, t);
      Walk(w, e->b);
      if (!found) return false;
      const tv_type* base = e->a ? e->a->type : nullptr;
      if (e->b && e->b->kind == TV_EXPR_INT && base && base->kind == TV_TYPE_ARRAY && base->count > 0) {
        const std::int64_t length = base->count;
        std::int64_t index = e->b->int_value;
        if (e->kind == TV_EXPR_WRAP_INDEX) index = ((index % length) + length) % length;
        char text[24];
        std::snprintf(text, sizeof text, "[%lld]", static_cast<long long>(index));
        AppendPath(t, text);
        if (index >= 0 && index < length) {
          t->offset += index * static_cast<std::int64_t>(tv_type_size(ctx, base->element));
        } else {
          t->known = false;  // and the offset stays where it was, so it cannot run away
        }
      } else {
        AppendPath(t, "[]");
        t->known = false;
      }
      return true;
    }
    case TV_EXPR_MEMBER:
    case TV_EXPR_ARROW:
      if (!Resolve(w, e->a, t)) return false;
      if (t->length == 0 && !t->head) t->head = e->text;
      if (t->length > 0) AppendPath(t, ".");
      AppendPath(t, e->text ? e->text : "");
      t->offset += e->field_offset;
      return true;
    default:
      Walk(w, e);
      return false;
  }
}

// The field of a struct named by the first component of a path (up to the
// first "." or "["), compared whole however long; a channel alias (channel1
// .. channel8) names the `channel` field it stands for.
const tv_field* FieldOfPath(tv_compiler* ctx, std::int32_t struct_index, const char* path) {
  const std::size_t whole = std::strcspn(path, ".[");
  const tv_struct_def& s = ctx->structs[struct_index];
  for (std::int32_t k = 0; k < s.field_count; ++k) {
    const char* field = s.fields[k].name;
    if (field && std::strncmp(field, path, whole) == 0 && field[whole] == '\0') return &s.fields[k];
  }
  char name[TV_ACCESS_PATH_SIZE];
  if (whole >= sizeof name) return nullptr;  // longer than any alias
  std::memcpy(name, path, whole);
  name[whole] = '\0';
  if (tv_struct_field(ctx, struct_index, name, nullptr) < 0) return nullptr;
  for (std::int32_t k = 0; k < s.field_count; ++k) {
    if (s.fields[k].name && std::strcmp(s.fields[k].name, "channel") == 0) return &s.fields[k];
  }
  return nullptr;
}

void AddField(Walker* w, std::int32_t module, const tv_field& field, std::uint32_t mode) {
  const tv_module_def& m = w->ctx->modules[module];
  tv_access a{};
  a.kind = TV_ACCESS_FIELD;
  a.owner = static_cast<std::uint32_t>(module);
  CopyPath(a.path, field.name);
  a.address = tv_type_is_number(field.type)
                  ? Address(static_cast<std::int64_t>(m.this_address) + static_cast<std::int64_t>(field.offset))
                  : -1;
  a.is_int = tv_type_is_int(field.type) ? 1 : 0;
  a.mode = mode;
  Add(w, a);
}

// The part of a host structure that a path names: the path up to the first
// "[]", channel[n] written as channel<n+1>, "all" for the whole structure.
void HostPath(const char* path, char* out) {
  const char* open = std::strstr(path, "[]");
  const std::size_t n = open ? static_cast<std::size_t>(open - path) : std::strlen(path);
  std::snprintf(out, TV_ACCESS_PATH_SIZE, "%.*s", static_cast<int>(n), path);
  if (std::strncmp(out, "channel[", 8) == 0 && out[8] >= '0' && out[8] <= '9') {
    long long number = 0;
    for (const char* p = out + 8; *p >= '0' && *p <= '9' && number < 1000000000000LL; ++p) {
      number = number * 10 + (*p - '0');
    }
    std::snprintf(out, TV_ACCESS_PATH_SIZE, "channel%lld", number + 1);
  }
  if (!out[0]) CopyPath(out, "all");
}

void RecordHost(Walker* w, const tv_global_def& g, const Target& t, const tv_type* type, std::uint32_t mode) {
  tv_access a{};
  HostPath(t.path, a.path);
  a.address = t.known && tv_type_is_number(type) ? Address(static_cast<std::int64_t>(g.address) + t.offset) : -1;
  a.is_int = tv_type_is_int(type) ? 1 : 0;
  const char* name = g.name ? g.name : "";
  if (std::strcmp(name, "sound") == 0) {
    if (!(mode & TV_ACCESS_WRITE)) return;
    a.kind = TV_ACCESS_SOUND;
    a.mode = TV_ACCESS_WRITE;
  } else if (std::strcmp(name, "input") == 0) {
    a.kind = TV_ACCESS_INPUT;
    a.mode = TV_ACCESS_READ;
  } else if (std::strcmp(name, "midi") == 0) {
    a.kind = TV_ACCESS_MIDI;
    a.mode = TV_ACCESS_READ;
  } else {
    return;
  }
  Add(w, a);
}

void Record(Walker* w, const Target& t, const tv_type* type, std::uint32_t mode) {
  tv_compiler* ctx = w->ctx;
  if (t.root == Root::kModule) {
    const tv_module_def& m = ctx->modules[t.index];
    const std::int32_t s = static_cast<std::int32_t>(m.output_struct);
    if (s < 0 || s >= ctx->struct_count) return;
    if (t.length == 0) {  // the whole module: every field is read
      for (std::int32_t k = 0; k < ctx->structs[s].field_count; ++k) {
        AddField(w, t.index, ctx->structs[s].fields[k], TV_ACCESS_READ);
      }
      return;
    }
    if (const tv_field* field = FieldOfPath(ctx, s, t.head ? t.head : t.path)) AddField(w, t.index, *field, mode);
    return;
  }
  if (t.root != Root::kGlobal) return;  // the routine's own module, or nothing
  const tv_global_def& g = ctx->globals[t.index];
  if (g.is_const_ref) {
    RecordHost(w, g, t, type, mode);
    return;
  }
  if (g.address < kFirstDataAddress) return;
  tv_access a{};
  a.kind = TV_ACCESS_GLOBAL;
  a.owner = static_cast<std::uint32_t>(t.index);
  a.address = -1;
  a.mode = mode;
  Add(w, a);
}

void Access(Walker* w, const tv_node* e, std::uint32_t mode) {
  Target t{};
  t.known = true;
  if (Resolve(w, e, &t)) Record(w, t, e->type, mode);
}

void WalkCall(Walker* w, const tv_node* call) {
  std::uint32_t written = 0;
  if (call->binding_kind == TV_BIND_FUNCTION && call->index >= 0 && call->index < w->ctx->function_count) {
    if (!w->failed && tv_usage_add_call(w->usage, call->index) != 0) w->failed = 1;
    written = w->ctx->functions[call->index].written_params;
  } else if (call->binding_kind == TV_BIND_BUILTIN) {
    written = ~0u;  // a built-in may write through every argument
  }
  for (std::int32_t k = 0; k < call->list_count; ++k) {
    const tv_node* arg = call->list[k];
    if (!arg) continue;
    const bool writes = k < TV_MAX_FUNCTION_PARAMS && ((written >> k) & 1u);
    if (arg->kind == TV_EXPR_UNARY && arg->op == TV_UN_ADDR) {
      Access(w, arg->a, writes ? kReadWrite : TV_ACCESS_READ);
    } else if (writes && arg->type && arg->type->kind == TV_TYPE_ARRAY) {
      Access(w, arg, kReadWrite);
    } else {
      Walk(w, arg);
    }
  }
}

void Walk(Walker* w, const tv_node* e) {
  if (!e || w->failed) return;
  switch (e->kind) {
    case TV_EXPR_NAME:
    case TV_EXPR_INDEX:
    case TV_EXPR_WRAP_INDEX:
    case TV_EXPR_MEMBER:
    case TV_EXPR_ARROW:
      Access(w, e, TV_ACCESS_READ);
      return;
    case TV_EXPR_THIS:
      return;
    case TV_EXPR_UNARY:
      if (e->op == TV_UN_DEREF) {
        Access(w, e, TV_ACCESS_READ);
      } else if (e->op == TV_UN_ADDR) {
        Access(w, e->a, TV_ACCESS_READ);
      } else {
        Walk(w, e->a);
      }
      return;
    case TV_EXPR_ASSIGN:
      Access(w, e->a, e->op == TV_ASSIGN_PLAIN ? TV_ACCESS_WRITE : kReadWrite);
      Walk(w, e->b);
      return;
    case TV_EXPR_PRE_INC:
    case TV_EXPR_PRE_DEC:
    case TV_EXPR_POST_INC:
    case TV_EXPR_POST_DEC:
      Access(w, e->a, kReadWrite);
      return;
    case TV_EXPR_CALL:
      WalkCall(w, e);
      return;
    default:
      Walk(w, e->a);
      Walk(w, e->b);
      Walk(w, e->c);
      for (std::int32_t i = 0; i < e->list_count; ++i) Walk(w, e->list[i]);
      return;
  }
}

void WalkStmt(Walker* w, const tv_node* s) {
  if (!s || w->failed) return;
  if (s->kind == TV_STMT_DECL) Walk(w, s->init);
  Walk(w, s->expr);
  Walk(w, s->cond);
  Walk(w, s->step);
  WalkStmt(w, s->body);
  WalkStmt(w, s->else_branch);
  for (std::int32_t i = 0; i < s->stmt_count; ++i) WalkStmt(w, s->stmts[i]);
}

}  // namespace

int tv_routine_usage(tv_compiler* ctx, const tv_node* body, std::int32_t module, tv_usage* out) {
  if (!ctx || !out) return 1;
  Walker w{ctx, module >= 0 && module < ctx->module_count ? module : -1, out, 0};
  WalkStmt(&w, body);
  return w.failed;
}
