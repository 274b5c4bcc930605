#include "card/content/player_files.h"

#include <algorithm>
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

std::string FirmwarePath(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot) {
  if (!IsPlainTicketId(ticket_id)) return std::string();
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
  if (path.empty()) {
    if (error != nullptr) *error = "not a plain ticket id: " + ticket_id;
    return false;
  }
  return WriteFileAtomically(path, text, error);
}

}  // namespace tb
