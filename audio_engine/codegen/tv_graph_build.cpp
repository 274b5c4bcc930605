// The interface graph of a Sonel program: the usage of every unit (each
// concrete module with a body, then the master) with the functions it
// reaches, then the nodes in their fixed order (parameters, clip parameters
// and scores; MIDI and audio input; shared globals; modules; master; audio
// output) and the wires that the units' accesses imply.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_engine/codegen/tv_graph.h"
#include "audio_engine/compiler/tv_compiler.h"

namespace {

// One module or the master, with what it and every function it reaches touch.
struct Unit {
  std::int32_t module;  // -1 for the master
  const tv_node* body;
  tv_usage usage;
  // Index of the unit's node in the graph, -1 until AddUnitNodes sets it. AddWires uses it as the
  // unit's end of each wire.
  std::int32_t node;
};

// Working state for one build, allocated zero-filled. Zero is a valid node index, so the fields
// that hold a node or unit index need -1 set explicitly before they can mean "none".
struct Builder {
  tv_compiler* ctx;
  tv_usage functions[TV_MAX_FUNCTIONS];  // usage of each function with a body
  // Marks for the unit being merged only. AnalyseUnits clears them before each unit, so two units
  // that call the same function both receive its accesses.
  std::uint8_t visited[TV_MAX_FUNCTIONS];
  Unit units[TV_MAX_MODULE_DEFS + 1];
  std::int32_t unit_count;
  std::int32_t module_unit[TV_MAX_MODULE_DEFS];  // unit of each module, or -1
  std::int32_t global_units[TV_MAX_GLOBALS];     // units that access the global
  std::uint8_t global_written[TV_MAX_GLOBALS];   // some unit writes it
  std::int32_t global_node[TV_MAX_GLOBALS];      // its node, or -1
  std::uint64_t field_written[TV_MAX_MODULE_DEFS];  // bit k: some other unit writes field k
  std::int32_t midi_node;
  std::int32_t input_node;
  std::int32_t output_node;
  tv_graph graph;
  int failed;
};

// Merges a usage into a unit's, leaving out the unit's own fields.
void Merge(Builder* b, Unit* unit, const tv_usage& from) {
  for (std::int32_t i = 0; i < from.count && !b->failed; ++i) {
    const tv_access& a = from.accesses[i];
    // The walk already skips a module's own fields in its own body, but function bodies are
    // analysed without a module. A function that names this module's field therefore records it,
    // and it is dropped here. For the master, module is -1 and nothing is dropped.
    if (a.kind == TV_ACCESS_FIELD && unit->module >= 0 && a.owner == static_cast<std::uint32_t>(unit->module)) continue;
    if (tv_usage_add(&unit->usage, &a) != 0) b->failed = 1;
  }
}

// Depth first through the call sets: each function once per unit.
void MergeCalls(Builder* b, Unit* unit, const tv_usage& from) {
  for (std::int32_t i = 0; i < from.call_count && !b->failed; ++i) {
    const std::int32_t f = from.calls[i];
    if (f < 0 || f >= b->ctx->function_count || b->visited[f]) continue;
    // Marked before descending, so functions that call themselves or each other end the recursion
    // instead of looping.
    b->visited[f] = 1;
    Merge(b, unit, b->functions[f]);
    MergeCalls(b, unit, b->functions[f]);
  }
}

// Works in two passes. Each function body is analysed once, then each unit merges its own body
// with the functions it reaches. The functions must come first because MergeCalls reads their
// finished usages. The master, if present, is the last unit.
void AnalyseUnits(Builder* b) {
  tv_compiler* ctx = b->ctx;
  for (std::int32_t f = 0; f < ctx->function_count && !b->failed; ++f) {
    // Module -1 because a function may be called from several units. Functions without a body keep
    // their zero-filled usage, which merges as empty.
    if (ctx->functions[f].body && tv_routine_usage(ctx, ctx->functions[f].body, -1, &b->functions[f]) != 0) {
      b->failed = 1;
    }
  }
  for (std::int32_t m = 0; m < ctx->module_count; ++m) {
    b->module_unit[m] = -1;
    // Modules that are not concrete or have no body form no unit. Their -1 in module_unit later
    // makes AddWires find no owner node for their fields.
    if (!ctx->modules[m].concrete || !ctx->modules[m].body) continue;
    b->module_unit[m] = b->unit_count;
    b->units[b->unit_count++] = Unit{m, ctx->modules[m].body, {}, -1};
  }
  if (ctx->master_body) b->units[b->unit_count++] = Unit{-1, ctx->master_body, {}, -1};

  for (std::int32_t u = 0; u < b->unit_count && !b->failed; ++u) {
    Unit* unit = &b->units[u];
    tv_usage own{};
    if (tv_routine_usage(ctx, unit->body, unit->module, &own) != 0) b->failed = 1;
    std::memset(b->visited, 0, sizeof b->visited);
    Merge(b, unit, own);
    MergeCalls(b, unit, own);
    // Merge copies the accesses into the unit's own list, so this temporary usage is released for
    // each unit, also after a failure.
    tv_usage_free(&own);
  }
}

// A field's name as an access path holds it: cut after 63 characters.
void CutFieldName(const char* name, char* out) { std::snprintf(out, TV_ACCESS_PATH_SIZE, "%s", name ? name : ""); }

// Index of a module's field by its name as an access path holds it, or -1.
std::int32_t FieldIndex(const tv_compiler* ctx, std::int32_t module, const char* name) {
  const std::uint32_t s = ctx->modules[module].output_struct;
  // The index is unsigned, so a -1 stored as "no struct" becomes a huge value and is caught by
  // this one comparison.
  if (s >= static_cast<std::uint32_t>(ctx->struct_count)) return -1;
  const tv_struct_def& def = ctx->structs[s];
  char cut[TV_ACCESS_PATH_SIZE];
  // Stops at 64 fields because the result is used as a bit position in the 64-bit field_written
  // mask.
  for (std::int32_t k = 0; k < def.field_count && k < 64; ++k) {
    if (!def.fields[k].name) continue;
    CutFieldName(def.fields[k].name, cut);
    if (std::strcmp(cut, name) == 0) return k;
  }
  return -1;
}

bool FieldWritten(const Builder* b, std::int32_t module, const char* name) {
  const std::int32_t k = FieldIndex(b->ctx, module, name);
  return k >= 0 && ((b->field_written[module] >> k) & 1u);
}

// Fills the tables that decide which globals get nodes and which way field ports face. It needs
// the merged usages of all units, so it runs between AnalyseUnits and the node building.
void CountUses(Builder* b) {
  const tv_compiler* ctx = b->ctx;
  for (std::int32_t u = 0; u < b->unit_count; ++u) {
    const tv_usage& usage = b->units[u].usage;
    for (std::int32_t i = 0; i < usage.count; ++i) {
      const tv_access& a = usage.accesses[i];
      const bool writes = (a.mode & TV_ACCESS_WRITE) != 0;
      if (a.kind == TV_ACCESS_GLOBAL && a.owner < static_cast<std::uint32_t>(ctx->global_count)) {
        // This counts units, not accesses: a global's path is empty, so tv_usage_add folds
        // repeated uses within a unit into one record with a combined mode.
        ++b->global_units[a.owner];
        if (writes) b->global_written[a.owner] = 1;
      } else if (a.kind == TV_ACCESS_FIELD && writes && a.owner < static_cast<std::uint32_t>(ctx->module_count)) {
        const std::int32_t k = FieldIndex(ctx, static_cast<std::int32_t>(a.owner), a.path);
        // Merge has removed each unit's own fields, so a write seen here comes from a different
        // unit than the owner. A write to field 2 sets bit 2, which adds 4 to the mask.
        if (k >= 0) b->field_written[a.owner] |= std::uint64_t{1} << k;
      }
    }
  }
}

// A node at a declaration's line of the combined text (no file for line 0).
std::int32_t AddNode(Builder* b, std::uint32_t kind, const char* name, const char* label, std::uint32_t line) {
  const char* file = nullptr;
  std::int32_t file_line = 0;
  if (line > 0) file = tv_source_position(b->ctx, line, &file_line);
  const std::uint32_t shown_line = file_line > 0 ? static_cast<std::uint32_t>(file_line) : 0;
  return tv_graph_add_node(&b->graph, kind, name, label, file, shown_line);
}

// A node whose label is formatted; the label text is released here.
std::int32_t AddNodeOwnedLabel(Builder* b, std::uint32_t kind, const char* name, char* label, std::uint32_t line) {
  // Setting failed turns the following node call into a no-op, and freeing a null label does
  // nothing, so callers can pass a format result unchecked.
  if (!label) b->graph.failed = 1;
  const std::int32_t node = AddNode(b, kind, name, label, line);
  std::free(label);
  return node;
}

std::int32_t GlobalAddress(const tv_global_def& g) {
  // Only int and float globals have a single word to show. Other types, and addresses that do not
  // fit a signed 32-bit value, give -1.
  return tv_type_is_number(g.type) && g.address <= 0x7FFFFFFFu ? static_cast<std::int32_t>(g.address) : -1;
}

// Builds the label with the default value when at least four initial bytes exist: an int of 3
// gives "param int = 3", a float of 0.5 gives "param float = 0.5". Without them the type's text is
// used. The caller owns the result.
char* ParamLabel(const tv_compiler* ctx, const tv_global_def& g) {
  const bool has_value = g.initial && g.initial_size >= 4;
  if (has_value && tv_type_is_int(g.type)) {
    std::int32_t value = 0;
    std::memcpy(&value, g.initial, sizeof value);
    return tv_graph_format("param int = %d", value);
  }
  if (has_value && tv_type_is_float(g.type)) {
    float value = 0;
    std::memcpy(&value, g.initial, sizeof value);
    return tv_graph_format("param float = %g", static_cast<double>(value));
  }
  char type[TV_GRAPH_TYPE_TEXT_SIZE];
  tv_graph_type_text(ctx, g.type, type, sizeof type);
  return tv_graph_format("param %s", type);
}

void AddParameterNodes(Builder* b) {
  const tv_compiler* ctx = b->ctx;
  for (std::int32_t i = 0; i < ctx->global_count; ++i) {
    const tv_global_def& g = ctx->globals[i];
    // A parameter or score that no unit touches gets no node. Const references are the host
    // structures, which have their own input and output nodes.
    if (b->global_units[i] == 0 || g.is_const_ref) continue;
    const std::uint32_t is_int = tv_type_is_int(g.type) ? 1 : 0;
    if (g.storage == TV_STORAGE_PARAM && !g.is_clip) {
      b->global_node[i] = AddNodeOwnedLabel(b, TV_GRAPH_PARAM, g.name, ParamLabel(ctx, g), g.decl_line);
      tv_graph_add_port(&b->graph, b->global_node[i], 1, "value", GlobalAddress(g), is_int);
    } else if (g.storage == TV_STORAGE_PARAM) {
      b->global_node[i] = AddNode(b, TV_GRAPH_CLIP_PARAM, g.name, "clip param", g.decl_line);
      tv_graph_add_port(&b->graph, b->global_node[i], 1, "clip", -1, 0);
    } else if (g.is_score) {
      const std::uint32_t notes = g.type && g.type->kind == TV_TYPE_ARRAY ? g.type->count : 0;
      char* label = tv_graph_format("score, %u note%s", notes, notes == 1 ? "" : "s");
      b->global_node[i] = AddNodeOwnedLabel(b, TV_GRAPH_SCORE, g.name, label, g.decl_line);
      tv_graph_add_port(&b->graph, b->global_node[i], 1, "notes", -1, 0);
    }
  }
}

void AddInputNodes(Builder* b) {
  for (std::int32_t u = 0; u < b->unit_count; ++u) {
    const tv_usage& usage = b->units[u].usage;
    for (std::int32_t i = 0; i < usage.count; ++i) {
      // The node index doubles as a "not yet added" flag, so many accesses from many units still
      // give one node. The two inputs appear in the order in which their first accesses are met.
      if (usage.accesses[i].kind == TV_ACCESS_MIDI && b->midi_node < 0) {
        b->midi_node = AddNode(b, TV_GRAPH_MIDI_INPUT, "midi", "MIDI input", 0);
      } else if (usage.accesses[i].kind == TV_ACCESS_INPUT && b->input_node < 0) {
        b->input_node = AddNode(b, TV_GRAPH_AUDIO_INPUT, "input", "audio input", 0);
      }
    }
  }
}

void AddSharedNodes(Builder* b) {
  const tv_compiler* ctx = b->ctx;
  for (std::int32_t i = 0; i < ctx->global_count; ++i) {
    const tv_global_def& g = ctx->globals[i];
    if (g.is_const_ref || g.storage == TV_STORAGE_PARAM || g.is_score) continue;
    // A global carries flow between units only if one writes it and at least two use it. One
    // writer and one reader qualify; two readers of an unwritten global do not, nor does state
    // private to one unit.
    if (!b->global_written[i] || b->global_units[i] < 2) continue;
    char type[TV_GRAPH_TYPE_TEXT_SIZE];
    tv_graph_type_text(ctx, g.type, type, sizeof type);
    b->global_node[i] = AddNodeOwnedLabel(b, TV_GRAPH_SHARED, g.name, tv_graph_format("shared %s", type), g.decl_line);
    const std::uint32_t is_int = tv_type_is_int(g.type) ? 1 : 0;
    tv_graph_add_port(&b->graph, b->global_node[i], 0, "in", GlobalAddress(g), is_int);
    tv_graph_add_port(&b->graph, b->global_node[i], 1, "out", GlobalAddress(g), is_int);
  }
}

void AddUnitNodes(Builder* b) {
  tv_compiler* ctx = b->ctx;
  for (std::int32_t u = 0; u < b->unit_count; ++u) {
    Unit& unit = b->units[u];
    if (unit.module < 0) {
      unit.node = AddNode(b, TV_GRAPH_MASTER, "master", "master", ctx->master_line);
      continue;
    }
    const tv_module_def& m = ctx->modules[unit.module];
    // Without a valid struct the module still gets a node, labelled with an empty type name and
    // having no ports.
    const bool has_struct = m.output_struct < static_cast<std::uint32_t>(ctx->struct_count);
    const tv_struct_def* s = has_struct ? &ctx->structs[m.output_struct] : nullptr;
    const char* type = s && s->name ? s->name : "";
    unit.node = AddNodeOwnedLabel(b, TV_GRAPH_MODULE, m.name, tv_graph_format("module %s", type), m.line);
    for (std::int32_t k = 0; s && k < s->field_count; ++k) {
      const tv_field& f = s->fields[k];
      // Each field gets one port: an input if another unit writes it, otherwise an output. The
      // test k < 64 comes first because shifting a 64-bit value by 64 or more is undefined.
      const bool written = k < 64 && ((b->field_written[unit.module] >> k) & 1u);
      // Added in 64 bits so that the range check sees the true sum. A module at 4096 with a field
      // at offset 8 gives 4104.
      const std::int64_t address = static_cast<std::int64_t>(m.this_address) + f.offset;
      const bool known = tv_type_is_number(f.type) && address <= 0x7FFFFFFF;
      char name[TV_ACCESS_PATH_SIZE];
      // Cut the same way as access paths, so that AddWires finds this port by name instead of
      // adding a second one.
      CutFieldName(f.name, name);
      tv_graph_add_port(&b->graph, unit.node, written ? 0 : 1, name, known ? static_cast<std::int32_t>(address) : -1,
                        tv_type_is_int(f.type) ? 1 : 0);
    }
  }
}

// A wire whose unit-side port name is formatted; the name is released here.
void WireOwnedName(Builder* b, std::int32_t source, const char* source_port, std::int32_t target,
                   const char* target_port, char* owned, const tv_access& a) {
  // The end whose port name is null takes the owned name. A failed format is turned into a graph
  // failure here, before the wire is attempted.
  if (!owned) b->graph.failed = 1;
  tv_graph_add_wire(&b->graph, source, source_port ? source_port : owned, target, target_port ? target_port : owned,
                    a.address, a.is_int);
  std::free(owned);
}

// Turns each access of one unit into at most one wire, directed from the data's source to its
// user. The nodes must all exist already, since their indexes are looked up here.
void AddWires(Builder* b, const Unit& unit) {
  const tv_compiler* ctx = b->ctx;
  const tv_usage& usage = unit.usage;
  const std::int32_t self = unit.node;
  for (std::int32_t i = 0; i < usage.count && !b->graph.failed; ++i) {
    const tv_access& a = usage.accesses[i];
    const bool reads = (a.mode & TV_ACCESS_READ) != 0;
    const bool writes = (a.mode & TV_ACCESS_WRITE) != 0;
    switch (a.kind) {
      case TV_ACCESS_FIELD: {
        if (a.owner >= static_cast<std::uint32_t>(ctx->module_count)) break;
        const std::int32_t module = static_cast<std::int32_t>(a.owner);
        const std::int32_t owner_unit = b->module_unit[module];
        const std::int32_t owner = owner_unit >= 0 ? b->units[owner_unit].node : -1;
        // The port direction chosen in AddUnitNodes decides the wire. If others only read
        // osc.freq, it runs from osc's "freq" to the reader's "osc.freq". If another unit writes
        // it, it runs from the writer's "osc.freq" to osc's "freq", and units that only read it
        // get no wire.
        const bool written = FieldWritten(b, module, a.path);
        char* name = tv_graph_format("%s.%s", ctx->modules[module].name, a.path);
        if (!written && reads) {
          WireOwnedName(b, owner, a.path, self, nullptr, name, a);
        } else if (written && writes) {
          WireOwnedName(b, self, nullptr, owner, a.path, name, a);
        } else {
          std::free(name);
        }
        break;
      }
      case TV_ACCESS_GLOBAL: {
        if (a.owner >= static_cast<std::uint32_t>(ctx->global_count)) break;
        const std::int32_t node = b->global_node[a.owner];
        // Globals without a node, such as those used by a single unit or never written, produce no
        // wire.
        if (node < 0) break;
        const char* name = ctx->globals[a.owner].name;
        if (b->graph.nodes[node].node.kind == TV_GRAPH_SHARED) {
          // Writing is tested first, so a unit that both reads and writes the global gets only the
          // wire into the shared node.
          if (writes) {
            tv_graph_add_wire(&b->graph, self, name, node, "in", a.address, a.is_int);
          } else if (reads) {
            tv_graph_add_wire(&b->graph, node, "out", self, name, a.address, a.is_int);
          }
        } else if (reads && b->graph.nodes[node].outputs.count > 0) {
          const char* first = b->graph.nodes[node].outputs.ports[0].name;
          tv_graph_add_wire(&b->graph, node, first, self, name, a.address, a.is_int);
        }
        break;
      }
      case TV_ACCESS_MIDI:
        // For the path "channel1" of the audio input the unit's port would be "input.channel1";
        // MIDI ports are named the same way with "midi." in front.
        WireOwnedName(b, b->midi_node, a.path, self, nullptr, tv_graph_format("midi.%s", a.path), a);
        break;
      case TV_ACCESS_INPUT:
        WireOwnedName(b, b->input_node, a.path, self, nullptr, tv_graph_format("input.%s", a.path), a);
        break;
      case TV_ACCESS_SOUND:
        WireOwnedName(b, self, nullptr, b->output_node, a.path, tv_graph_format("sound.%s", a.path), a);
        break;
      default:
        break;
    }
  }
}

// The order of these calls fixes the node order. CountUses must have run before, and wires come
// last because they may join any two nodes.
void BuildGraph(Builder* b) {
  AddParameterNodes(b);
  AddInputNodes(b);
  AddSharedNodes(b);
  AddUnitNodes(b);
  bool sound = false;
  for (std::int32_t u = 0; u < b->unit_count && !sound; ++u) {
    for (std::int32_t i = 0; i < b->units[u].usage.count; ++i) {
      if (b->units[u].usage.accesses[i].kind == TV_ACCESS_SOUND) sound = true;
    }
  }
  // Added only when some unit writes to the host output, so a silent program shows no output node.
  if (sound) b->output_node = AddNode(b, TV_GRAPH_AUDIO_OUTPUT, "sound", "audio output", 0);
  for (std::int32_t u = 0; u < b->unit_count; ++u) AddWires(b, b->units[u]);
}

void FreeBuilder(Builder* b) {
  for (auto& usage : b->functions) tv_usage_free(&usage);
  for (std::int32_t u = 0; u < b->unit_count; ++u) tv_usage_free(&b->units[u].usage);
  // After tv_graph_finish the graph is already empty, so this has nothing left to release.
  tv_graph_discard(&b->graph);
  std::free(b);
}

}  // namespace

int tv_build_interface(tv_compiler* ctx, tv_program* program) {
  if (!ctx || !program) return 1;
  // Done before anything can fail, so a failed allocation below leaves the program without a graph
  // rather than with an outdated one.
  tv_program_free_interface(program);
  auto* b = static_cast<Builder*>(std::calloc(1, sizeof(Builder)));
  if (!b) return 1;
  b->ctx = ctx;
  b->midi_node = b->input_node = b->output_node = -1;
  for (auto& node : b->global_node) node = -1;
  AnalyseUnits(b);
  if (!b->failed) {
    CountUses(b);
    BuildGraph(b);
  }
  // Carries an analysis failure over to the graph, so that tv_graph_finish leaves the program's
  // graph empty and returns 1. Otherwise it would hand over an empty graph as a success.
  if (b->failed) b->graph.failed = 1;
  const int result = tv_graph_finish(&b->graph, program);
  FreeBuilder(b);
  return result;
}
