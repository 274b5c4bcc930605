// Reading UTF-8 JSON text into a JsonNode.
//
// RFC 8259 grammar with exact 64-bit integers, a nesting limit of 100, error
// texts that name the byte offset where reading stopped, later duplicate keys
// winning, and cooperative cancellation polled at most once per 4096 bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vx {

class JsonNode;

// Parses `text` (a leading UTF-8 byte-order mark is skipped; offsets count
// from the byte after it) into `*out`. Returns false for a null `out` without
// touching `error`. On failure, when `error` is not null, it receives the
// reason followed by " at byte N". `cancel` may be empty; when it answers true
// at a poll the document fails with "canceled". After a false result the
// content of `*out` is unspecified (a complete top-level value may be there).
bool ParseJson(std::string_view text, JsonNode* out, std::string* error, const std::function<bool()>& cancel);

}  // namespace vx
