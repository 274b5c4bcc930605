// Reading the coaching file into per-ticket entries.
#include "game/shell/coaching.h"

#include "card/json/json.h"

namespace Vesk {
namespace {

// Turns the coaching text into a map with one entry per ticket. ReadCoaching walks the members of
// the root object and has AppendLines add the comment lines for either form a member may take;
// FindCoach then searches the finished map.
void AppendLines(const tb::JsonValue& array, std::vector<std::string>& lines) {
  for (const tb::JsonValue& item : array.items) lines.push_back(item.AsStringOr(""));
}

}  // namespace

CoachMap ReadCoaching(const tb::ContentFiles& files) {
  CoachMap coaching;
  const std::string* text = tb::FindContent(files, kCoachPath);
  tb::JsonValue root;
  if (text == nullptr || !tb::JsonValue::Parse(*text, root, nullptr) || !root.IsObject()) return coaching;

  for (const tb::JsonMember& member : root.members) {
    // A ticket named twice adds to the same entry.
    CoachEntry& entry = coaching[member.key];
    const tb::JsonValue& value = member.value;
    // A member that is neither an array nor an object still leaves an empty entry, which FindCoach
    // finds.
    if (value.IsArray()) {
      AppendLines(value, entry.lines);
    } else if (value.IsObject()) {
      AppendLines(value.Get("lines"), entry.lines);
      // Unlike the lines, these fields are overwritten: a second object for the same ticket
      // without "ghost" clears the first one's.
      entry.ghost = value.GetString("ghost", "");
      entry.mark = value.GetString("mark", "");
      entry.register_name = value.GetString("register", "");
      entry.bytes = value.GetBool("bytes", false);
      entry.chips = value.GetBool("chips", false);
      entry.step = value.GetBool("step", false);
      entry.limit = value.GetString("limit", "");
    }
  }
  return coaching;
}

const CoachEntry* FindCoach(const CoachMap& coaching, std::string_view ticket_id) {
  const auto found = coaching.find(ticket_id);
  // The pointer leads into the map, so it lasts only as long as that entry does.
  return found == coaching.end() ? nullptr : &found->second;
}

}  // namespace Vesk
