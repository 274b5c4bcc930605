#include "card/content/player_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "card/content/content_files.h"
#include "card/content/file_io.h"
#include "card/content/ticket_id.h"

namespace tb {

namespace fs = std::filesystem;

namespace {

enum class WriteStatus { Ok, CannotOpen, CannotFinish };

AtomicWriteHook g_hook = nullptr;

void Reached(AtomicWriteStep step) {
  if (g_hook != nullptr) g_hook(step);
}

// Whether WriteSynced reports its steps to the hook: the ".tmp" of the
// target does, the ".bak" copy does not.
enum class StepReport { Temporary, Quiet };

// Creates or truncates `path` and writes `text` into it, synced to disk
// before the file is closed. A link at `path` is not followed. A file that
// was created but not finished is removed again, so that a full disk gets
// its space back.
WriteStatus WriteSynced(const std::string& path, const std::string& text, StepReport report) {
  const auto reached = [report](AtomicWriteStep step) {
    if (report == StepReport::Temporary) Reached(step);
  };
  FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!file.ok()) return WriteStatus::CannotOpen;
  reached(AtomicWriteStep::TemporaryOpened);
  bool finished = WriteAll(file.get(), text.data(), text.size());
  if (finished) reached(AtomicWriteStep::TemporaryWritten);
  finished = finished && ::fsync(file.get()) == 0;
  if (finished) reached(AtomicWriteStep::TemporarySynced);
  finished = file.Close() && finished;
  if (!finished) {
    ::unlink(path.c_str());
    return WriteStatus::CannotFinish;
  }
  reached(AtomicWriteStep::TemporaryClosed);
  return WriteStatus::Ok;
}

// Makes a completed rename in `folder` durable; a failure here leaves the
// new file in place and is not reported.
void SyncFolder(const fs::path& folder) {
  const std::string name = folder.empty() ? std::string(".") : folder.string();
  const FileHandle handle(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.ok()) ::fsync(handle.get());
}

// Copies the version that stands at `target` to target + ".bak" through a
// synced target + ".bak.tmp", so that the ".bak" is always a whole version:
// the new copy, or the older one when the copy cannot be finished. False
// when no copy was made (no target, or the copy failed).
bool KeepBackup(const std::string& target) {
  std::string previous;
  if (!ReadTextFile(target, previous)) return false;
  const std::string backup = target + ".bak";
  const std::string temporary = backup + ".tmp";
  if (WriteSynced(temporary, previous, StepReport::Quiet) != WriteStatus::Ok) return false;
  Reached(AtomicWriteStep::BackupWritten);
  if (std::rename(temporary.c_str(), backup.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  Reached(AtomicWriteStep::BackupReplaced);
  return true;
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
  switch (WriteSynced(temporary, text, StepReport::Temporary)) {
    case WriteStatus::CannotOpen:
      return Fail(error, "cannot write " + temporary);
    case WriteStatus::CannotFinish:
      return Fail(error, "cannot finish writing " + temporary);
    case WriteStatus::Ok:
      break;
  }

  // Keep the version that stands at the target. It is copied, not moved, so
  // the target stays in place until the rename replaces it in one step.
  const bool backed_up = KeepBackup(target);

  bool replaced = std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!replaced && backed_up) {
    // Only a target that has a good ".bak" copy may be deleted to make room.
    ::unlink(target.c_str());
    replaced = std::rename(temporary.c_str(), target.c_str()) == 0;
  }
  if (!replaced) return Fail(error, "cannot replace " + target);
  Reached(AtomicWriteStep::Replaced);
  SyncFolder(folder);
  Reached(AtomicWriteStep::FolderSynced);
  return true;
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
