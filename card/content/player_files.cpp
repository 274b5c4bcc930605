#include "card/content/player_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/atomic_file.h"
#include "card/content/content_files.h"
#include "card/content/ticket_id.h"

namespace tb {

namespace fs = std::filesystem;

namespace {

AtomicWriteHook g_hook = nullptr;

void Reached(AtomicWriteStep step) {
  if (g_hook != nullptr) g_hook(step);
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteHook hook) { g_hook = hook; }

bool WriteFileAtomically(const std::string& target, const std::string& text, std::string* error) {
  const fs::path folder = fs::path(target).parent_path();
  if (!folder.empty()) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);  // a failure shows when the ".tmp" cannot be opened
  }

  const std::string temporary = target + ".tmp";
  const vx::FileResult result = vx::WriteFileAtomically(target, text,
                                                        {.temporary = temporary,
                                                         .backup = target + ".bak",
                                                         .backup_rule = vx::BackupRule::IfPossible,
                                                         .retry = vx::ReplaceRetry::RemoveBackedUpTarget,
                                                         .failed_temporary = vx::FailedTemporary::Keep,
                                                         .observer = &Reached});
  switch (result.failure) {
    case vx::FileFailure::None:
      return true;
    case vx::FileFailure::CannotOpen:
      return Fail(error, "cannot write " + temporary);
    case vx::FileFailure::CannotFinish:
      return Fail(error, "cannot finish writing " + temporary);
    case vx::FileFailure::SourceUnreadable:
    case vx::FileFailure::CannotBackUp:
    case vx::FileFailure::CannotReplace:
      break;
  }
  return Fail(error, "cannot replace " + target);
}

bool ReadFileWithBackup(const std::string& path, std::string& text) {
  if (ReadTextFile(path, text) && !text.empty()) return true;
  return ReadTextFile(path + ".bak", text);
}

bool MembersOfTheirKinds(const JsonValue& object, std::initializer_list<KnownMember> known) {
  for (const KnownMember& member : known) {
    bool held = false;
    // Every occurrence counts: a key given twice must be of its kind both times.
    for (const JsonMember& given : object.members) {
      if (given.key != member.key) continue;
      if (!member.any_kind && given.value.kind != member.kind) return false;
      held = true;
    }
    if (member.required && !held) return false;
  }
  return true;
}

bool HoldsTheRecord(const JsonValue& root, std::initializer_list<KnownMember> known) {
  const bool any =
      std::any_of(known.begin(), known.end(), [&](const KnownMember& member) { return root.Has(member.key); });
  return any && MembersOfTheirKinds(root, known);
}

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

std::string KeepUnreadableAside(const std::string& path, std::string* error) {
  const std::string first = path + std::string(kUnreadableSuffix);
  for (int copy = 1; copy <= kMaxUnreadableCopies; ++copy) {
    const std::string name = copy == 1 ? first : first + "." + std::to_string(copy);
    // An earlier copy is never replaced: it may be the only one of its kind.
    if (Exists(name)) continue;
    if (std::rename(path.c_str(), name.c_str()) == 0) return name;
    Fail(error, "cannot move " + path + " to " + name + ": " + std::strerror(errno));
    return std::string();
  }
  Fail(error, "cannot keep " + path + ": " + std::to_string(kMaxUnreadableCopies) + " copies are kept already");
  return std::string();
}

RecordLoad LoadRecordFile(const std::string& path, const std::function<bool(const std::string& text)>& parse) {
  RecordLoad load;
  std::string text;
  if (ReadTextFile(path, text) && parse(text)) {
    load.loaded = true;
    return load;
  }
  load.damaged = IsRegularFile(path);
  load.loaded = ReadTextFile(path + ".bak", text) && parse(text);
  if (load.damaged) load.kept_as = KeepUnreadableAside(path, &load.error);
  return load;
}

std::string FirmwarePath(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot) {
  if (user_folder.empty() || !IsPlainTicketId(ticket_id)) return std::string();
  slot = std::clamp(slot, 0, kFirmwareSlots - 1);
  std::string name = ticket_id;
  if (slot > 0) name += "." + std::to_string(slot + 1);
  name += ".lc1";
  return (fs::path(user_folder) / "firmware" / name).string();
}

bool LoadFirmware(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot, std::string& text) {
  const std::string path = FirmwarePath(user_folder, ticket_id, slot);
  return !path.empty() && ReadFileWithBackup(path, text);
}

bool SaveFirmware(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot,
                  const std::string& text, std::string* error) {
  const std::string path = FirmwarePath(user_folder, ticket_id, slot);
  if (path.empty()) return Fail(error, user_folder.empty() ? "no user folder" : "not a plain ticket id: " + ticket_id);
  return WriteFileAtomically(path, text, error);
}

}  // namespace tb
