// Fuzz target of the dock layout reader: any JSON text either gives no tree
// or a tree that keeps the layout invariants, whose written form reads back
// as an equal tree and writes identically.
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "toolkit/dock/dock_node_json.h"
#include "toolkit/foundation/json/json_reader.h"
#include "toolkit/foundation/json/json_writer.h"

namespace {

using vx::ui::dock::DockNode;
using vx::ui::dock::DockNodeKind;

// Splits have two children and a ratio in 0.05..0.95; groups hold distinct,
// non-empty ids and an active index in range.
void CheckInvariants(const DockNode& node, std::set<std::wstring>& ids) {
  if (node.kind == DockNodeKind::Split) {
    VFUZZ_CHECK(node.first && node.second);
    VFUZZ_CHECK(node.ratio >= 0.05f && node.ratio <= 0.95f);
    CheckInvariants(*node.first, ids);
    CheckInvariants(*node.second, ids);
    return;
  }
  VFUZZ_CHECK(node.kind == DockNodeKind::Tabs);
  VFUZZ_CHECK(!node.panels.empty());
  VFUZZ_CHECK(node.active >= 0 && static_cast<std::size_t>(node.active) < node.panels.size());
  for (const std::wstring& id : node.panels) {
    VFUZZ_CHECK(!id.empty());
    VFUZZ_CHECK(ids.insert(id).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx::JsonNode value;
  if (!vx::ParseJson(vfuzz::Text(data, size), &value, nullptr, {})) return 0;
  const auto tree = vx::ui::dock::DockNodeFromJson(value);
  if (!tree) return 0;
  std::set<std::wstring> ids;
  CheckInvariants(*tree, ids);

  const std::string written = vx::ToJsonText(vx::ui::dock::DockNodeToJson(*tree), 0);
  vx::JsonNode again;
  VFUZZ_CHECK(vx::ParseJson(written, &again, nullptr, {}));
  const auto reread = vx::ui::dock::DockNodeFromJson(again);
  VFUZZ_CHECK(vx::ui::dock::DockNodesEqual(tree.get(), reread.get()));
  VFUZZ_CHECK(vx::ToJsonText(vx::ui::dock::DockNodeToJson(*reread), 0) == written);
  return 0;
}
