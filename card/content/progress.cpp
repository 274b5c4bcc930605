#include "card/content/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "card/content/content_files.h"
#include "card/content/player_files.h"
#include "card/json/json.h"

namespace tb {

namespace {

// A number truncated toward zero into 0..max, saturating at both ends; NaN
// and values of another kind give 0. Converting an out-of-range double
// directly would be undefined.
std::uint64_t UnsignedOf(const JsonValue& value, std::uint64_t max) {
  if (!value.IsNumber() || std::isnan(value.number) || value.number <= 0.0) return 0;
  // 2^64 as a double; every double below it converts exactly after truncation.
  constexpr double kTwoTo64 = 18446744073709551616.0;
  if (value.number >= kTwoTo64) return max;
  return std::min(static_cast<std::uint64_t>(value.number), max);
}

void ReadStringSet(const JsonValue& value, std::set<std::string, std::less<>>& out) {
  if (!value.IsArray()) return;
  for (const JsonValue& item : value.items) {
    if (item.IsString()) out.insert(item.text);
  }
}

JsonValue StringArray(const std::set<std::string, std::less<>>& strings) {
  JsonValue array = JsonValue::MakeArray();
  for (const std::string& text : strings) array.Append(JsonValue::FromString(text));
  return array;
}

// An entry of the ticket table; a value that is no object reads as an entry
// with every field at its default, a member of another kind as its default.
TicketProgress ReadTicket(const JsonValue& value) {
  TicketProgress entry;
  entry.solved = value.GetBool("solved", false);
  entry.ticks = static_cast<std::uint32_t>(UnsignedOf(value.Get("ticks"), std::numeric_limits<std::uint32_t>::max()));
  entry.lines = value.GetInt("lines", 0);
  entry.hints = value.GetInt("hints", 0);
  // The slot names a firmware file: keep it to the three slots there are.
  entry.slot = std::clamp(value.GetInt("slot", 0), 0, kFirmwareSlots - 1);
  entry.solved_at = UnsignedOf(value.Get("solved_at"), std::numeric_limits<std::uint64_t>::max());
  return entry;
}

JsonValue TicketObject(const TicketProgress& entry) {
  JsonValue object = JsonValue::MakeObject();
  object.Set("solved", JsonValue::FromBool(entry.solved));
  object.Set("ticks", JsonValue::FromNumber(static_cast<double>(entry.ticks)));
  object.Set("lines", JsonValue::FromNumber(entry.lines));
  object.Set("hints", JsonValue::FromNumber(entry.hints));
  object.Set("slot", JsonValue::FromNumber(entry.slot));
  object.Set("solved_at", JsonValue::FromNumber(static_cast<double>(entry.solved_at)));
  return object;
}

}  // namespace

bool Progress::RecordSolve(std::string_view id, std::uint32_t ticks, std::int32_t lines, std::uint64_t time) {
  auto found = tickets.find(id);
  if (found == tickets.end()) found = tickets.emplace(std::string(id), TicketProgress()).first;
  TicketProgress& entry = found->second;
  if (!entry.solved) {
    entry.solved = true;
    entry.ticks = ticks;
    entry.lines = lines;
    entry.solved_at = time;
    return true;
  }
  bool improved = false;
  if (ticks < entry.ticks) {
    entry.ticks = ticks;
    improved = true;
  }
  if (lines < entry.lines) {
    entry.lines = lines;
    improved = true;
  }
  return improved;
}

bool Progress::IsSolved(std::string_view id) const {
  const auto found = tickets.find(id);
  return found != tickets.end() && found->second.solved;
}

std::size_t Progress::CountSolvedWithoutHints() const {
  return static_cast<std::size_t>(std::count_if(
      tickets.begin(), tickets.end(), [](const auto& item) { return item.second.solved && item.second.hints == 0; }));
}

bool ParseProgress(const std::string& text, Progress& progress) {
  using Kind = JsonValue::Kind;
  JsonValue root;
  if (!JsonValue::Parse(text, root, nullptr) || !root.IsObject()) return false;
  // Every file the game has written holds the ticket table as an object: a file
  // without it is another file, and read as the record its next save would
  // lose every closed ticket. Everything else is read leniently.
  if (!HoldsTheRecord(root, {{"tickets", Kind::Object, false, true}})) return false;
  const JsonValue& tickets = root.Get("tickets");
  Progress record;
  for (const JsonMember& member : tickets.members) record.tickets[member.key] = ReadTicket(member.value);
  record.current = root.GetString("current", "");
  ReadStringSet(root.Get("mail_read"), record.mail_read);
  ReadStringSet(root.Get("binder_seen"), record.binder_seen);
  ReadStringSet(root.Get("achievements"), record.achievements);
  ReadStringSet(root.Get("shifts_seen"), record.shifts_seen);
  record.vesk_seen = root.GetBool("vesk_seen", false);
  record.play_seconds = UnsignedOf(root.Get("play_seconds"), std::numeric_limits<std::uint64_t>::max());
  progress = std::move(record);
  return true;
}

bool LoadProgress(const std::string& path, Progress& progress) {
  for (const std::string& candidate : {path, path + ".bak"}) {
    std::string text;
    if (ReadTextFile(candidate, text) && ParseProgress(text, progress)) return true;
  }
  progress = Progress();
  return false;
}

std::string ProgressText(const Progress& progress) {
  // Ticket ids are unique map keys, so members are appended directly rather
  // than through Set, whose duplicate search would make a large record slow.
  JsonValue tickets = JsonValue::MakeObject();
  for (const auto& [id, entry] : progress.tickets) tickets.members.push_back(JsonMember{id, TicketObject(entry)});

  JsonValue root = JsonValue::MakeObject();
  root.Set("version", JsonValue::FromNumber(1));
  root.Set("tickets", std::move(tickets));
  root.Set("current", JsonValue::FromString(progress.current));
  root.Set("mail_read", StringArray(progress.mail_read));
  root.Set("binder_seen", StringArray(progress.binder_seen));
  root.Set("achievements", StringArray(progress.achievements));
  root.Set("shifts_seen", StringArray(progress.shifts_seen));
  root.Set("vesk_seen", JsonValue::FromBool(progress.vesk_seen));
  root.Set("play_seconds", JsonValue::FromNumber(static_cast<double>(progress.play_seconds)));
  return root.Dump(2);
}

bool SaveProgress(const std::string& path, const Progress& progress, std::string* error) {
  return WriteFileAtomically(path, ProgressText(progress), error);
}

std::uint64_t UnixSecondsNow() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace tb
