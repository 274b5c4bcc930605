// Writing a JsonNode as UTF-8 JSON text, compact or indented.
//
// The output is deterministic: members in key order, numbers in their own
// kind, and only the bytes JSON requires escaped (bytes from 0x80 up are
// copied unchecked, so invalid UTF-8 round-trips byte for byte).
#pragma once

#include <string>
#include <string_view>

namespace vx {

class JsonNode;

// The node as text. An indent of 1 or more selects the indented layout
// (that many spaces per level) and appends a final line feed; 0 or less
// selects the compact layout with no whitespace outside strings.
std::string ToJsonText(const JsonNode& node, int indent);

// Appends the node's text at nesting `depth` (0 for the top). Non-finite
// doubles are written as "0", since JSON has no form for them.
void WriteJson(std::string& out, const JsonNode& node, int indent, int depth);

// Appends `text` as a quoted JSON string.
void WriteJsonString(std::string& out, std::string_view text);

}  // namespace vx
