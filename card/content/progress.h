// The player's record across runs and its file, "progress.json": closed
// tickets with their best scores, hints and save slots, what the player has
// read and unlocked, and the play time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tb {

struct TicketProgress {
  bool solved = false;
  std::uint32_t ticks = 0;      // fewest ticks of a passing verify
  std::int32_t lines = 0;       // fewest instruction lines of a passing verify
  std::int32_t hints = 0;       // hints revealed, the highest count reached
  std::int32_t slot = 0;        // firmware save slot last used, 0 to 2
  std::uint64_t solved_at = 0;  // first passing verify, whole seconds since 1970 UTC
};

struct Progress {
  std::map<std::string, TicketProgress, std::less<>> tickets;
  std::string current;  // the ticket last opened on the Bench
  std::set<std::string, std::less<>> mail_read;
  std::set<std::string, std::less<>> binder_seen;
  std::set<std::string, std::less<>> achievements;
  std::set<std::string, std::less<>> shifts_seen;  // "shift-" + number
  bool vesk_seen = false;
  std::uint64_t play_seconds = 0;

  // Merges a passing verify: the first one closes the ticket with its scores
  // and `time`; later ones lower `ticks` and `lines` independently. True when
  // the entry is new or a score improved.
  bool RecordSolve(std::string_view id, std::uint32_t ticks, std::int32_t lines, std::uint64_t time);
  bool IsSolved(std::string_view id) const;
  std::size_t CountSolvedWithoutHints() const;
};

// Replaces `progress` with the record in `text` when it is a JSON object
// holding the ticket table as an object; false, `progress` untouched,
// otherwise. The rest is read leniently: members it lacks or holds of another
// kind take their defaults ("solved" that is not true or false reads as
// false), a ticket entry that is no object gets every default, items of
// another kind in the lists are skipped, members it does not know are ignored;
// numbers truncate toward zero, out of range they saturate, and a slot is
// clamped to 0..2.
bool ParseProgress(const std::string& text, Progress& progress);

// Reads `path`, or failing that path + ".bak"; false, with the default record
// in `progress`, when neither gives a record.
bool LoadProgress(const std::string& path, Progress& progress);

// The record as the file's text: every member in its fixed order.
std::string ProgressText(const Progress& progress);

// Writes ProgressText through WriteFileAtomically (whose result and error
// text it returns).
bool SaveProgress(const std::string& path, const Progress& progress, std::string* error = nullptr);

// The clock for solve times: whole seconds since 1970-01-01 00:00 UTC.
std::uint64_t UnixSecondsNow();

}  // namespace tb
