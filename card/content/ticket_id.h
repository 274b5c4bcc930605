// Ticket ids name files (the ticket's JSON and reference firmware in the
// content, the player's firmware files), so an id must be a plain file name.
// Header-only: the build's content generator shares the rule.
#pragma once

#include <string_view>

namespace tb {

// True for a non-empty id made of ASCII letters, digits, '-', '_' and '.'
// that does not start with '.': no path separators, no "." or "..", no hidden
// file names.
inline bool IsPlainTicketId(std::string_view id) {
  if (id.empty() || id.front() == '.') return false;
  for (const char c : id) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!plain) return false;
  }
  return true;
}

}  // namespace tb
