// The JSON form of a dock layout tree, one object per node:
//   split = {"kind": "split", "orientation": "horizontal" | "vertical",
//            "ratio": number, "first": node, "second": node}
//   tabs  = {"kind": "tabs", "panels": [string ...], "active": integer}
// Only the layout proper travels; layout results start from the defaults in
// a tree that was read.
#pragma once

#include <memory>

#include "toolkit/dock/dock_node.h"
#include "toolkit/foundation/json/json_node.h"

namespace vx::ui::dock {

// Reads a saved layout, which is outside input: it never fails as a whole
// except by giving no tree. What cannot be used is dropped (a member of the
// wrong kind takes its default, a split with one usable child reads as that
// child, a group without usable ids disappears) and a panel id named again
// after its first place (depth first, "first" before "second") is dropped.
// Empty when the value holds no usable group; the caller then keeps its
// current layout.
std::unique_ptr<DockNode> DockNodeFromJson(const JsonNode& value);

// The node and its subtrees as a JSON object.
JsonNode DockNodeToJson(const DockNode& node);

}  // namespace vx::ui::dock
