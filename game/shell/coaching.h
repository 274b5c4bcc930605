// The coaching data of the tickets, read from the content's
// "missions/coach.json": per ticket id, the comment lines the Bench opens
// with and the parts of the Bench that coaching points at.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "card/content/content_files.h"

namespace Vesk {

// The coaching of one ticket. The Bench gives the fields their meaning.
struct CoachEntry {
  std::vector<std::string> lines;  // comment lines, such as "; F5 runs the program on test 1."
  std::string ghost;               // text offered for typing, such as "rx a"
  std::string mark;                // the Bench part pointed at, such as "spec-tx"
  std::string register_name;       // "a" to "d": the register pointed at (the file's "register")
  bool bytes = false;
  bool chips = false;
  bool step = false;
  std::string limit;  // a Bench part that limits what coaching shows
};

// Ticket id to its coaching, ordered by id.
using CoachMap = std::map<std::string, CoachEntry, std::less<>>;

inline constexpr std::string_view kCoachPath = "missions/coach.json";

// The coaching of `files`: an empty map when "missions/coach.json" is
// absent, does not parse or is not an object. Each member names a ticket; an
// object member gives "lines" and the other fields, an array member gives the
// lines alone; a line that is not a string is read as an empty line.
CoachMap ReadCoaching(const tb::ContentFiles& files);

// The entry for `ticket_id`, or null.
const CoachEntry* FindCoach(const CoachMap& coaching, std::string_view ticket_id);

}  // namespace Vesk
