// The interface graph's building blocks: usage records, the graph's
// operations (nodes, ports, wires and texts), the hand-over into the program,
// the texts of labels, the accessors, and the assembly graph built from the
// assembler's connections.
#include "audio_engine/codegen/tv_graph.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_engine/compiler/tv_compiler.h"

namespace {

// Makes room for one more entry in a table that starts at `first` entries
// and then doubles; false when memory fails or the count cannot grow.
template <typename T>
bool Reserve(T** table, std::int32_t* capacity, std::int32_t count, std::int32_t first) {
  // The count is the number of entries in use, so nothing changes while a spare slot is left.
  if (count < *capacity) return true;
  // Doubling 0x40000000 would overflow a signed 32-bit count. Below that the capacity runs 16, 32,
  // 64 and so on for a first size of 16.
  if (*capacity >= 0x40000000) return false;
  const std::int32_t grown = *capacity > 0 ? *capacity * 2 : first;
  // realloc moves entries as raw bytes, so T must be a plain type. The caller's pointer and
  // capacity change only on success; after a failure the old table is still valid and still owned
  // by the caller.
  void* p = std::realloc(static_cast<void*>(*table), static_cast<std::size_t>(grown) * sizeof(T));
  if (!p) return false;
  *table = static_cast<T*>(p);
  *capacity = grown;
  return true;
}

// Frees the array only, since the port names belong to the graph's texts. The reset makes a second
// call harmless.
void FreePortList(tv_graph_port_list* list) {
  std::free(list->ports);
  *list = tv_graph_port_list{};
}

// Also turns away the -1 that a failed tv_graph_add_node returns, so callers may pass its result
// on unchecked.
bool ValidNode(const tv_graph* graph, std::int32_t node) {
  return graph && node >= 0 && node < graph->node_count;
}

std::int32_t FindPort(const tv_graph_port_list& list, const char* name) {
  for (std::int32_t i = 0; i < list.count; ++i) {
    if (std::strcmp(list.ports[i].name, name) == 0) return i;
  }
  return -1;
}

bool SameEdge(const tv_graph_edge& a, const tv_graph_edge& b) {
  return a.source == b.source && a.source_port == b.source_port && a.target == b.target &&
         a.target_port == b.target_port;
}

// Appends at most what still fits (the buffer always stays terminated).
void Append(char* out, std::size_t size, std::size_t* length, const char* text) {
  while (*text && *length + 1 < size) out[(*length)++] = *text++;
  // The loop stops one short of the size: a buffer of 8 takes at most 7 characters and this write
  // stays inside it. That needs a size of at least 1 and a length below it, which
  // tv_graph_type_text provides.
  out[*length] = '\0';
}

// Writes the innermost type first and adds a suffix for each level on the way back, so an array of
// 4 pointers to int becomes "int*[4]". It recurses once per level; the caller limits the depth.
void AppendTypeText(const tv_compiler* ctx, const tv_type* type, char* out, std::size_t size, std::size_t* length) {
  if (!type) {
    Append(out, size, length, "?");
    return;
  }
  switch (type->kind) {
    case TV_TYPE_INT:
      Append(out, size, length, "int");
      return;
    case TV_TYPE_FLOAT:
      Append(out, size, length, "float");
      return;
    case TV_TYPE_CLIP:
      Append(out, size, length, "clip");
      return;
    case TV_TYPE_STRUCT: {
      // Without a compiler context or with an index out of range the name can't be looked up, and
      // the text falls back to "struct".
      const bool known = ctx && type->struct_index >= 0 && type->struct_index < ctx->struct_count;
      const char* name = known ? ctx->structs[type->struct_index].name : nullptr;
      Append(out, size, length, name ? name : "struct");
      return;
    }
    case TV_TYPE_POINTER:
      AppendTypeText(ctx, type->element, out, size, length);
      Append(out, size, length, "*");
      return;
    case TV_TYPE_ARRAY: {
      AppendTypeText(ctx, type->element, out, size, length);
      // The largest 32-bit count has ten digits, which with the brackets and the terminator makes
      // 13 bytes.
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "[%u]", type->count);
      Append(out, size, length, suffix);
      return;
    }
    default:
      Append(out, size, length, "void");
      return;
  }
}

}  // namespace

// ---- Usage records ---------------------------------------------------------------

int tv_usage_add(tv_usage* usage, const tv_access* access) {
  // Returns 0 on success and 1 on failure, as does tv_usage_add_call.
  if (!usage || !access) return 1;
  for (std::int32_t i = 0; i < usage->count; ++i) {
    tv_access& a = usage->accesses[i];
    // Kind, owner and path together identify an access. A repeat adds its mode bits to the
    // existing entry, so one entry can carry several modes.
    if (a.kind == access->kind && a.owner == access->owner && std::strcmp(a.path, access->path) == 0) {
      a.mode |= access->mode;
      return 0;
    }
  }
  if (!Reserve(&usage->accesses, &usage->capacity, usage->count, 16)) return 1;
  usage->accesses[usage->count++] = *access;
  return 0;
}

int tv_usage_add_call(tv_usage* usage, std::int32_t function) {
  if (!usage) return 1;
  // Each called function is listed once, however often it is called.
  for (std::int32_t i = 0; i < usage->call_count; ++i) {
    if (usage->calls[i] == function) return 0;
  }
  if (!Reserve(&usage->calls, &usage->call_capacity, usage->call_count, 8)) return 1;
  usage->calls[usage->call_count++] = function;
  return 0;
}

void tv_usage_free(tv_usage* usage) {
  if (!usage) return;
  std::free(usage->accesses);
  std::free(usage->calls);
  *usage = tv_usage{};
}

// ---- Texts, nodes, ports and wires -------------------------------------------

const char* tv_graph_text(tv_graph* graph, const char* text) {
  // The failed flag is sticky: once set, the adding functions do nothing more, so a builder can
  // make a run of calls and leave the verdict to tv_graph_finish.
  if (!graph || !text || graph->failed) return nullptr;
  // The slot is reserved before the text is copied, so a copy that exists has a place in the table
  // and gets freed with it.
  if (!Reserve(&graph->texts, &graph->text_capacity, graph->text_count, 16)) {
    graph->failed = 1;
    return nullptr;
  }
  char* copy = tv_strdup(text);
  if (!copy) {
    graph->failed = 1;
    return nullptr;
  }
  // The graph owns the copy. Growing the table moves only the pointers, so names held by nodes and
  // ports stay valid.
  graph->texts[graph->text_count++] = copy;
  return copy;
}

std::int32_t tv_graph_add_node(tv_graph* graph, std::uint32_t kind, const char* name, const char* label,
                               const char* file, std::uint32_t line) {
  if (!graph || graph->failed) return -1;
  tv_graph_work_node n{};
  n.node.kind = kind;
  // A missing name or label becomes an empty text, while a missing file stays null.
  n.node.name = tv_graph_text(graph, name ? name : "");
  n.node.label = tv_graph_text(graph, label ? label : "");
  n.node.file = file ? tv_graph_text(graph, file) : nullptr;
  n.node.line = line;
  // One check covers the three texts above as well, because a failed copy sets the flag.
  if (graph->failed || !Reserve(&graph->nodes, &graph->node_capacity, graph->node_count, 16)) {
    graph->failed = 1;
    return -1;
  }
  graph->nodes[graph->node_count] = n;
  return graph->node_count++;
}

std::int32_t tv_graph_add_port(tv_graph* graph, std::int32_t node, int output, const char* name,
                               std::int32_t address, std::uint32_t is_int) {
  if (!ValidNode(graph, node) || graph->failed || !name) return -1;
  tv_graph_work_node& n = graph->nodes[node];
  tv_graph_port_list& list = output ? n.outputs : n.inputs;
  const std::int32_t existing = FindPort(list, name);
  // The first port of a name wins: a later call gets its index back, and the address and is_int
  // passed then are ignored. Inputs and outputs are separate lists, so one name may occur in both.
  if (existing >= 0) return existing;
  const char* text = tv_graph_text(graph, name);
  if (!text || !Reserve(&list.ports, &list.capacity, list.count, 4)) {
    graph->failed = 1;
    return -1;
  }
  list.ports[list.count] = tv_graph_port{text, address, is_int};
  return list.count++;
}

void tv_graph_add_wire(tv_graph* graph, std::int32_t source, const char* source_port, std::int32_t target,
                       const char* target_port, std::int32_t address, std::uint32_t is_int) {
  if (!graph || graph->failed) return;
  // The ports are created, or found, before the wire itself is judged. A wire from a node to
  // itself therefore adds its ports but no edge.
  const std::int32_t out = tv_graph_add_port(graph, source, 1, source_port, address, is_int);
  const std::int32_t in = tv_graph_add_port(graph, target, 0, target_port, address, is_int);
  if (out < 0 || in < 0 || source == target || graph->failed) return;
  // The test above has ruled out negative indices, so these casts keep their values.
  const tv_graph_edge edge{static_cast<std::uint32_t>(source), static_cast<std::uint32_t>(out),
                           static_cast<std::uint32_t>(target), static_cast<std::uint32_t>(in)};
  // Wiring the same two ports again adds nothing.
  for (std::int32_t i = 0; i < graph->edge_count; ++i) {
    if (SameEdge(graph->edges[i], edge)) return;
  }
  if (!Reserve(&graph->edges, &graph->edge_capacity, graph->edge_count, 16)) {
    graph->failed = 1;
    return;
  }
  graph->edges[graph->edge_count++] = edge;
}

void tv_graph_discard(tv_graph* graph) {
  if (!graph) return;
  // The port lists hang off the nodes, so they have to go before the node table does.
  for (std::int32_t i = 0; i < graph->node_count; ++i) {
    FreePortList(&graph->nodes[i].inputs);
    FreePortList(&graph->nodes[i].outputs);
  }
  std::free(graph->nodes);
  std::free(graph->edges);
  for (std::int32_t i = 0; i < graph->text_count; ++i) std::free(graph->texts[i]);
  std::free(graph->texts);
  *graph = tv_graph{};
}

int tv_graph_finish(tv_graph* graph, tv_program* program) {
  if (!graph) return 1;
  // The program's earlier interface goes first, so a failure below leaves it with none instead of
  // an outdated one. Whatever the result, the work graph is empty when this function returns.
  tv_program_free_interface(program);
  if (graph->failed || !program) {
    tv_graph_discard(graph);
    return 1;
  }
  // All ports end up in a single array. Its size is counted beforehand because the nodes will
  // point into it, so it must not move later.
  std::size_t port_total = 0;
  for (std::int32_t i = 0; i < graph->node_count; ++i) {
    port_total += static_cast<std::size_t>(graph->nodes[i].inputs.count) +
                  static_cast<std::size_t>(graph->nodes[i].outputs.count);
  }
  const std::size_t node_total = graph->node_count > 0 ? static_cast<std::uint32_t>(graph->node_count) : 0;
  // An empty table stays null without an allocation, so a null pointer counts as a failure only
  // when its total is not 0.
  auto* nodes = static_cast<tv_graph_node*>(node_total ? std::calloc(node_total, sizeof(tv_graph_node)) : nullptr);
  auto* ports = static_cast<tv_graph_port*>(port_total ? std::calloc(port_total, sizeof(tv_graph_port)) : nullptr);
  if ((node_total && !nodes) || (port_total && !ports)) {
    std::free(nodes);
    std::free(ports);
    tv_graph_discard(graph);
    return 1;
  }
  std::size_t next = 0;
  for (std::int32_t i = 0; i < graph->node_count; ++i) {
    const tv_graph_work_node& w = graph->nodes[i];
    tv_graph_node& n = nodes[i];
    n = w.node;
    n.input_count = static_cast<std::uint32_t>(w.inputs.count);
    n.output_count = static_cast<std::uint32_t>(w.outputs.count);
    // Each node takes the next stretch of the array, inputs first. A node with 1 input and 2
    // outputs uses ports 0, 1 and 2, and the next node starts at 3.
    n.inputs = w.inputs.count ? ports + next : nullptr;
    for (std::int32_t k = 0; k < w.inputs.count; ++k) ports[next++] = w.inputs.ports[k];
    n.outputs = w.outputs.count ? ports + next : nullptr;
    for (std::int32_t k = 0; k < w.outputs.count; ++k) ports[next++] = w.outputs.ports[k];
  }
  program->nodes = nodes;
  program->node_count = graph->node_count;
  program->ports = ports;
  // The edge and text tables are handed over as they are, not copied; port and node names keep
  // pointing at the same texts.
  program->edges = graph->edge_count ? graph->edges : nullptr;
  program->edge_count = graph->edge_count;
  program->texts = graph->text_count ? graph->texts : nullptr;
  program->text_count = graph->text_count;
  // An empty table is not handed over, so its memory is released here, before the pointer to it is
  // cleared.
  if (!graph->edge_count) std::free(graph->edges);
  if (!graph->text_count) std::free(graph->texts);
  // The edges and texts now belong to the program; the rest is released.
  graph->edges = nullptr;
  graph->edge_count = 0;
  graph->texts = nullptr;
  // The count must be 0 along with the null table, since tv_graph_discard walks that many texts
  // and would otherwise read through null.
  graph->text_count = 0;
  tv_graph_discard(graph);
  return 0;
}

// ---- Texts of labels and ports --------------------------------------------------

char* tv_graph_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The text is formatted twice, once to measure and once to write, and the first pass uses up its
  // argument list, so the second needs a copy.
  va_copy(again, args);
  // With no buffer vsnprintf only returns the length without the terminator, hence the + 1 below.
  // A negative result means a format error and yields null.
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  char* text = length >= 0 ? static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1)) : nullptr;
  if (text) std::vsnprintf(text, static_cast<std::size_t>(length) + 1, format, again);
  va_end(again);
  // The caller frees the text.
  return text;
}

void tv_graph_type_text(const tv_compiler* ctx, const tv_type* type, char* out, std::size_t size) {
  if (!out || size == 0) return;
  // The cap holds even for a larger buffer, because the depth limit below is derived from this
  // size.
  if (size > TV_GRAPH_TYPE_TEXT_SIZE) size = TV_GRAPH_TYPE_TEXT_SIZE;
  out[0] = '\0';
  // Every pointer or array level adds at least one character after the
  // innermost type's text, so only the innermost levels can show; the
  // outer ones are skipped, which bounds the recursion.
  const std::size_t shown = TV_GRAPH_TYPE_TEXT_SIZE;
  std::size_t depth = 0;
  for (const tv_type* t = type; t && (t->kind == TV_TYPE_POINTER || t->kind == TV_TYPE_ARRAY); t = t->element) ++depth;
  // Steps from the outside inwards until at most that many levels are left: 5 levels over the
  // limit drop the 5 outermost.
  for (; depth > shown; --depth) type = type->element;
  std::size_t length = 0;
  AppendTypeText(ctx, type, out, size, &length);
}

// ---- Accessors -------------------------------------------------------------------

std::int32_t tv_program_node_count(const tv_program* program) {
  // Reports 0 when the table is missing, whatever the stored count says, so tv_program_node's
  // range check also covers a program without a graph.
  return program && program->nodes && program->node_count > 0 ? program->node_count : 0;
}

const tv_graph_node* tv_program_node(const tv_program* program, std::int32_t index) {
  return index >= 0 && index < tv_program_node_count(program) ? &program->nodes[index] : nullptr;
}

std::int32_t tv_program_edge_count(const tv_program* program) {
  return program && program->edges && program->edge_count > 0 ? program->edge_count : 0;
}

// Gives null for an index out of range, including any index of a null program.
const tv_graph_edge* tv_program_edge(const tv_program* program, std::int32_t index) {
  return index >= 0 && index < tv_program_edge_count(program) ? &program->edges[index] : nullptr;
}

// ---- Assembly graph --------------------------------------------------------------

int tv_build_asm_interface(tv_compiler* ctx, tv_program* program, const char* const* module_names,
                           const char* const* module_types, const std::uint32_t* module_lines,
                           std::int32_t module_count, const tv_asm_connection* connections,
                           std::int32_t connection_count) {
  if (!program) return 1;
  // Without names there is nothing to show for the modules, so they count as none. The cap that
  // follows keeps the index inside module_node, which has a fixed size.
  if (module_count < 0 || !module_names) module_count = 0;
  if (module_count > TV_ASM_GRAPH_MODULES) module_count = TV_ASM_GRAPH_MODULES;
  if (connection_count < 0 || !connections) connection_count = 0;
  const char* main_file = ctx ? ctx->main_file : nullptr;
  tv_graph graph{};
  std::int32_t module_node[TV_ASM_GRAPH_MODULES];

  // Modules, each with its one output.
  for (std::int32_t m = 0; m < module_count; ++m) {
    const char* name = module_names[m] ? module_names[m] : "";
    const char* type = module_types && module_types[m] ? module_types[m] : "Mono";
    char* label = tv_graph_format("module %s", type);
    // Marking the graph as failed turns the calls that follow into no-ops, so the loop can run on
    // without further checks.
    if (!label) graph.failed = 1;
    module_node[m] = tv_graph_add_node(&graph, TV_GRAPH_MODULE, name, label, main_file,
                                       module_lines ? module_lines[m] : 0);
    // The node holds its own copy of the label.
    std::free(label);
    // The output takes its name from the first connection that reads this module and names a port;
    // without one it is called "v".
    const char* port = "v";
    for (std::int32_t c = 0; c < connection_count; ++c) {
      if (connections[c].module == m && connections[c].port) {
        port = connections[c].port;
        break;
      }
    }
    // A module the program does not have gets the address -1.
    const std::int32_t address =
        m < tv_program_module_count(program) ? static_cast<std::int32_t>(program->modules[m].this_address) : -1;
    tv_graph_add_port(&graph, module_node[m], 1, port, address, 0);
  }

  // The master and the audio output appear only if some connection uses them. That takes a pass
  // over the connections first, because each is a single node that must exist before the wires are
  // drawn.
  bool from_master = false;
  bool to_output = false;
  for (std::int32_t c = 0; c < connection_count; ++c) {
    from_master = from_master || connections[c].source == TV_ASM_FROM_MASTER;
    to_output = to_output || (connections[c].channel >= 0 && connections[c].channel <= 7);
  }
  const std::int32_t master = from_master ? tv_graph_add_node(&graph, TV_GRAPH_MASTER, "master", "master", main_file, 0)
                                          : -1;
  const std::int32_t output =
      to_output ? tv_graph_add_node(&graph, TV_GRAPH_AUDIO_OUTPUT, "sound", "audio output", nullptr, 0) : -1;

  for (std::int32_t c = 0; c < connection_count && !graph.failed; ++c) {
    const tv_asm_connection& conn = connections[c];
    // The node on whose behalf the connection is made. For a channel it is the wire's start, but
    // for a module that is read it is the wire's end.
    std::int32_t source = -1;
    if (conn.source == TV_ASM_FROM_MASTER) {
      source = master;
    } else if (conn.source >= 0 && conn.source < module_count) {
      source = module_node[conn.source];
    }
    // A source that is neither the master nor a known module has no node to attach a wire to.
    if (source < 0) continue;
    if (conn.module >= 0 && conn.module < module_count && conn.module != conn.source) {
      const std::int32_t read = module_node[conn.module];
      if (ValidNode(&graph, read) && graph.nodes[read].outputs.count > 0) {
        // A copy, so its values do not depend on the port lists, which tv_graph_add_wire may
        // enlarge.
        const tv_graph_port port = graph.nodes[read].outputs.ports[0];
        const char* name = module_names[conn.module] ? module_names[conn.module] : "";
        // The reader's input is named after what it reads: port "v" of a module "lfo" shows up as
        // input "lfo.v".
        char* target = tv_graph_format("%s.%s", name, port.name);
        if (!target) graph.failed = 1;
        tv_graph_add_wire(&graph, read, port.name, source, target, port.address, port.is_int);
        std::free(target);
      }
    }
    // Channels 0 to 7 are shown as 1 to 8, and their addresses step by 4. Channel 2 becomes a wire
    // from the source's output "sound.channel3" to the input "channel3" at address 8.
    if (conn.channel >= 0 && conn.channel <= 7) {
      char channel[16];
      char sound[24];
      std::snprintf(channel, sizeof channel, "channel%d", conn.channel + 1);
      std::snprintf(sound, sizeof sound, "sound.%s", channel);
      tv_graph_add_wire(&graph, source, sound, output, channel, conn.channel * 4, 0);
    }
  }
  // Reports any failure flagged on the way and releases the work graph in either case.
  return tv_graph_finish(&graph, program);
}
