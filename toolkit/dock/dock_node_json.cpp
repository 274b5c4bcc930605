// Reading and writing dock layout trees as JSON values.
#include "toolkit/dock/dock_node_json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/utf.h"

namespace vx::ui::dock {

namespace {

constexpr double kDefaultRatio = 0.5;

// Panel ids already placed by the part of the document read so far.
using SeenIds = std::set<std::wstring, std::less<>>;

std::unique_ptr<DockNode> ReadNode(const JsonNode& value, SeenIds& seen);

// The double narrowed to float without leaving the float range: values
// beyond it become infinities, which the split's clamp then bounds.
float NarrowRatio(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// ratio = number; anything else (booleans included) gives 0.5.
double RatioOf(const JsonNode& member) {
  switch (member.kind()) {
    case JsonNode::Kind::Double:
    case JsonNode::Kind::Int64:
    case JsonNode::Kind::UInt64: return JsonNumberOr(&member, kDefaultRatio);
    default: return kDefaultRatio;
  }
}

// active = integer | number; the low 32 bits of the (rounded) value, read as
// a signed index. Anything else gives 0.
std::int32_t ActiveOf(const JsonNode& member) {
  std::uint64_t bits = 0;
  switch (member.kind()) {
    case JsonNode::Kind::UInt64: bits = member.AsUInt64(); break;
    case JsonNode::Kind::Int64:
    case JsonNode::Kind::Double: bits = static_cast<std::uint64_t>(JsonIntOr(&member, 0)); break;
    default: return 0;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// split = {"kind": "split", "orientation", "ratio", "first", "second"}
std::unique_ptr<DockNode> ReadSplit(const JsonNode& value, SeenIds& seen) {
  std::unique_ptr<DockNode> first = ReadNode(JsonFind(&value, "first"), seen);
  std::unique_ptr<DockNode> second = ReadNode(JsonFind(&value, "second"), seen);
  const Orientation orientation = JsonStringOr(&JsonFind(&value, "orientation"), "") == "vertical"
                                      ? Orientation::Vertical
                                      : Orientation::Horizontal;
  const float ratio = NarrowRatio(RatioOf(JsonFind(&value, "ratio")));
  return MakeSplitNode(orientation, ratio, std::move(first), std::move(second));
}

// tabs = {"kind": "tabs", "panels": [string ...], "active": integer}
std::unique_ptr<DockNode> ReadTabs(const JsonNode& value, SeenIds& seen) {
  std::vector<std::wstring> ids;
  for (const JsonNode& item : JsonArrayOrEmpty(&JsonFind(&value, "panels"))) {
    const std::string* text = item.StringIf();
    if (!text || text->empty()) continue;
    std::wstring id = Utf8ToUtf16(*text);
    if (!seen.insert(id).second) continue;  // already placed earlier in the document
    ids.push_back(std::move(id));
  }
  if (ids.empty()) return nullptr;
  return MakeTabsNode(std::move(ids), ActiveOf(JsonFind(&value, "active")));
}

// node = split | tabs
std::unique_ptr<DockNode> ReadNode(const JsonNode& value, SeenIds& seen) {
  if (!value.IsObject()) return nullptr;
  const std::string kind = JsonStringOr(&JsonFind(&value, "kind"), "");
  if (kind == "split") return ReadSplit(value, seen);
  if (kind == "tabs") return ReadTabs(value, seen);
  return nullptr;
}

}  // namespace

std::unique_ptr<DockNode> DockNodeFromJson(const JsonNode& value) {
  SeenIds seen;
  return ReadNode(value, seen);
}

JsonNode DockNodeToJson(const DockNode& node) {
  JsonNode out;
  if (node.kind == DockNodeKind::Split) {
    out.Set("kind", "split");
    out.Set("orientation", std::string(OrientationName(node.orientation)));
    out.Set("ratio", static_cast<double>(node.ratio));
    if (node.first) out.Set("first", DockNodeToJson(*node.first));
    if (node.second) out.Set("second", DockNodeToJson(*node.second));
    return out;
  }
  JsonNode::Array ids;
  ids.reserve(node.panels.size());
  for (const std::wstring& id : node.panels) ids.emplace_back(std::wstring_view(id));
  out.Set("kind", "tabs");
  out.Set("panels", JsonNode(std::move(ids)));
  out.Set("active", static_cast<std::int64_t>(node.active));
  return out;
}

}  // namespace vx::ui::dock
