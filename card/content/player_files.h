// The player's files: one write protocol that never leaves a half-written
// file in place of a good one and keeps the previous version as a ".bak"
// copy, one read rule that falls back to that copy, and the firmware files of
// each ticket and save slot.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "card/json/json.h"

namespace tb {

// Writes `text` to `target` through a temporary of this process's own,
// vx::WriterTemporary(target) ("progress.json.5f3a09c2.tmp"; written,
// flushed and synced to disk), keeps the previous target as target + ".bak"
// (copied through the ".bak"'s own temporary, so a copy that cannot be
// finished leaves the older ".bak" whole), renames the temporary over the
// target and syncs the folder. Missing parent folders are created. A crash at
// any point leaves the previous or the new text readable through
// ReadFileWithBackup. True when the target holds the text; on false, when
// `error` is not null, it receives why in words (WriteFailureInWords). A
// temporary that cannot be finished is removed, so a full disk gets its space
// back; one that cannot replace the target stays with the new text, and the
// target stays as it stood (a failed rename never deletes it). Only a regular
// file is written or replaced: a folder, link, FIFO or device at either name
// stays, and the write fails. Another process writing the same target at the
// same time never touches this write's temporary; the later rename wins.
//
// With BackupCopy::Leave the ".bak" stays as it is: for a target that already
// holds the very text this run wrote and writes again, so that the second
// write does not push the version before it out of the ".bak".
enum class BackupCopy : std::uint8_t { Refresh, Leave };
bool WriteFileAtomically(const std::string& target, const std::string& text, std::string* error = nullptr,
                         BackupCopy backup = BackupCopy::Refresh);

// Why a write of the file at `path` failed, in words a player can act on,
// naming the file by its name alone: "no space left on the device", "the
// folder is read-only", "progress.json is a folder, not a file", "the folder
// is missing" (ENOENT without the folder), "progress.json.5f3a09c2.tmp was
// removed during the save" (ENOENT with the folder standing), and so on (the
// text of the errno for the rarer causes).
std::string WriteFailureInWords(const vx::FileResult& result, const std::string& path);

// The steps of WriteFileAtomically, in the order it takes them (the temporary
// opened, written, synced, closed; the ".bak" copy written through its own
// temporary and renamed; the temporary renamed over the target; the folder
// synced); the ones about the ".bak" copy are skipped when no target stands
// yet.
using AtomicWriteStep = vx::AtomicFileStep;

// For tests of the write path: `hook` is called after each step of every
// WriteFileAtomically in the process (null removes it). Not thread-safe.
using AtomicWriteHook = void (*)(AtomicWriteStep step);
void SetAtomicWriteHook(AtomicWriteHook hook);

// Reads `path`; when that fails or gives an empty text, reads path + ".bak"
// into `text` instead and returns whether that read succeeded.
bool ReadFileWithBackup(const std::string& path, std::string& text);

// A member that a record's reader knows: its key and the kind of JSON value
// it reads (any kind when `any_kind` is set); `required` when every file the
// game has written holds it.
struct KnownMember {
  std::string_view key;
  JsonValue::Kind kind = JsonValue::Kind::Null;
  bool any_kind = false;
  bool required = false;
};

// Whether every member of `object` that `known` lists is of its kind, and
// every required one is there.
bool MembersOfTheirKinds(const JsonValue& object, std::initializer_list<KnownMember> known);

// Whether the object `root` can be read as the record whose members `known`
// lists: it holds at least one known member, every required one, and no
// known member of another kind. Members it does not know (a newer version's)
// are allowed. Anything else (another program's file, a file put in the wrong
// place) is no record: read as one, its next save would lose what the player
// had. A reader lists here only the members that tell its record apart.
bool HoldsTheRecord(const JsonValue& root, std::initializer_list<KnownMember> known);

// The name a record file that could not be read is kept under.
inline constexpr std::string_view kUnreadableSuffix = ".unreadable";
// How many kept copies of one file there may be.
inline constexpr int kMaxUnreadableCopies = 100;

// Moves what stands at `path` (a file, or a folder, link or FIFO in a file's
// place) aside by a rename, never over an earlier copy: to path +
// ".unreadable", or when that is taken path + ".unreadable.2",
// ".unreadable.3" and so on. The new path; empty, with the reason in `error`
// when it is not null, when it could not be moved.
std::string KeepUnreadableAside(const std::string& path, std::string* error = nullptr);

// The same with another suffix: path + suffix, path + suffix + ".2" and so on.
std::string KeepAside(const std::string& path, std::string_view suffix, std::string* error = nullptr);

// Writes `text` as a new file beside `path`: path + suffix, or the first of
// path + suffix + ".2", ".3" ... that is free, never over an earlier copy
// (written whole through this process's temporary, then renamed). The new
// path; empty, with the reason in `error` when it is not null, on failure.
std::string WriteCopyAside(const std::string& path, std::string_view suffix, const std::string& text,
                           std::string* error = nullptr);

// The name a writer's temporary that may hold the only copy of a save is
// kept under: the target's name + ".recovered".
inline constexpr std::string_view kRecoveredSuffix = ".recovered";

// A writer's temporary that a tidy kept aside.
struct KeptTemporary {
  std::string temporary;  // its path
  std::string kept_as;    // where it went; empty when it could not be moved
  std::string error;      // why it could not be moved
};

// Tidies the writers' temporaries (name + "." + eight lowercase hexadecimal
// digits + ".tmp", vx::WriterTemporary) that crashed or killed writers left
// in `folder` (not in its sub-folders). For the copy of the game that holds
// the folder's lock, before it writes anything: no other writer is alive,
// and its own temporaries are passed over. Only regular files are touched. A
// temporary that may hold the only copy of the player's work (its target is
// missing, or older than it) is kept aside under the target's name
// (target + kRecoveredSuffix, "progress.json.recovered", numbered as
// KeepUnreadableAside numbers, never over an earlier copy); the others
// are removed: those no newer than their target (the save renamed over it
// later, or never finished), and those of ".bak" copies, whose text their
// main file held when they were written and which it or its ".bak" still
// holds. What was kept aside, in the folder's order.
std::vector<KeptTemporary> TidyWriterTemporaries(const std::string& folder);

// How the start-up read of a record file went.
struct RecordLoad {
  bool loaded = false;   // `parse` accepted the file or its ".bak" copy
  bool damaged = false;  // a regular file stood at the path and could not be read as a record
  std::string kept_as;   // where the damaged file went (KeepUnreadableAside); empty when it stayed
  std::string error;     // why a damaged file could not be moved aside
};

// Reads a record for the start of a run: `parse` gets the file's text, and
// when the file cannot be read or `parse` refuses it, the text of its ".bak"
// copy (`parse` must leave its record untouched when it refuses). A damaged
// file (unreadable, over the size cap, empty, or refused) is moved aside, so
// that the next save neither loses it nor copies it over the good ".bak".
RecordLoad LoadRecordFile(const std::string& path, const std::function<bool(const std::string& text)>& parse);

// Save slots are 0 to 2; the player sees slot + 1.
inline constexpr std::int32_t kFirmwareSlots = 3;

// user_folder/firmware/<id>.lc1 for slot 0, <id>.<slot + 1>.lc1 for slots 1
// and 2 (a slot outside 0..2 is clamped into it). The empty string when the
// id is not a plain file name, so that no id can name a file elsewhere, and
// when the user folder is empty, so that no firmware lands in the working
// directory.
std::string FirmwarePath(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot);

// Read and write a ticket's firmware for a save slot; false for an id that is
// not a plain file name or an empty user folder (`text` then untouched). On a
// failed save, when `error` is not null, it receives the reason: "not a plain
// ticket id: " followed by the id, "no user folder", or WriteFileAtomically's
// error text.
//
// A firmware file that stands but cannot be read (over the 16 MB read cap,
// not readable, a folder, a FIFO or a link to nothing in its place) is
// never left for a save to replace: LoadFirmware moves it aside
// (KeepUnreadableAside) and reads the ".bak" copy; `unreadable`, when not
// null, then says what happened. An empty file is read as its ".bak" and
// stays.
struct UnreadableFirmware {
  std::string why;      // after the file's name: "is over 16 MB", "is a folder", "cannot be read: ..."
  std::string kept_as;  // where it went; empty when it could not be moved
  std::string error;    // why it could not be moved
};
bool LoadFirmware(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot, std::string& text,
                  UnreadableFirmware* unreadable = nullptr);
bool SaveFirmware(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot,
                  const std::string& text, std::string* error = nullptr);

}  // namespace tb
