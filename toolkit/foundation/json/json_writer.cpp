// The JSON text writer.
#include "toolkit/foundation/json/json_writer.h"

#include <cmath>

#include "base/number_text.h"
#include "toolkit/foundation/json/json_node.h"

namespace vx {
namespace {

// Between items: a line feed and `indent` spaces per level in the indented
// layout, nothing in the compact one.
void NewLine(std::string& out, int indent, int level) {
  if (indent <= 0) return;
  out.push_back('\n');
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

// A finite double as "%.17g" would write it in the "C" locale.
void AppendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.push_back('0');
    return;
  }
  AppendDoubleText(out, value);
}

// A non-empty container: the opening bracket, each entry on its own line in
// the indented layout (written by `write_entry` at depth + 1), and the
// closing bracket on a line at the container's depth.
template <typename Container, typename WriteEntry>
void WriteContainer(std::string& out, const Container& entries, const char* brackets, int indent, int depth,
                    WriteEntry write_entry) {
  if (entries.empty()) {
    out.append(brackets, 2);
    return;
  }
  out.push_back(brackets[0]);
  bool first = true;
  for (const auto& entry : entries) {
    if (!first) out.push_back(',');
    first = false;
    NewLine(out, indent, depth + 1);
    write_entry(entry);
  }
  NewLine(out, indent, depth);
  out.push_back(brackets[1]);
}

}  // namespace

std::string ToJsonText(const JsonNode& node, int indent) {
  std::string out;
  out.reserve(256);
  WriteJson(out, node, indent, 0);
  if (indent >= 1) out.push_back('\n');
  return out;
}

void WriteJson(std::string& out, const JsonNode& node, int indent, int depth) {
  switch (node.kind()) {
    case JsonNode::Kind::Null: out += "null"; break;
    case JsonNode::Kind::Bool: out += node.AsBool() ? "true" : "false"; break;
    case JsonNode::Kind::Int64: AppendInteger(out, node.AsInt64()); break;
    case JsonNode::Kind::UInt64: AppendInteger(out, node.AsUInt64()); break;
    case JsonNode::Kind::Double: AppendDouble(out, node.AsDouble()); break;
    case JsonNode::Kind::String: WriteJsonString(out, node.AsString()); break;
    case JsonNode::Kind::Array:
      WriteContainer(out, node.AsArray(), "[]", indent, depth,
                     [&](const JsonNode& item) { WriteJson(out, item, indent, depth + 1); });
      break;
    case JsonNode::Kind::Object:
      // Members as key, ":", a space in the indented layout, and the value.
      WriteContainer(out, node.AsObject(), "{}", indent, depth, [&](const auto& member) {
        WriteJsonString(out, member.first);
        out.push_back(':');
        if (indent > 0) out.push_back(' ');
        WriteJson(out, member.second, indent, depth + 1);
      });
      break;
  }
}

void WriteJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      case 0x22: out += "\\\""; break;
      case 0x5C: out += "\\\\"; break;
      default:
        if (byte < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
          out.append(escape, sizeof escape);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace vx
