// The Shell's guard over the player's files while it runs: the folder's lock
// looked at again before each save and now and then, the kept copies of a run
// that lost its folder to another copy, and the versions other programs put
// in place of the game's, kept aside or (for the Bench's firmware) loaded.
#include <cstdio>
#include <filesystem>
#include <string>

#include "card/content/player_files.h"
#include "game/shell/folder_claim.h"
#include "game/shell/shell.h"

namespace Vesk {
namespace {

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// What the game's own version of a record is called in a notice.
const char* OwnVersionWords(FileNotice changed) {
  switch (changed) {
    case FileNotice::SettingsChanged:
      return "The game's settings are";
    case FileNotice::ProgressChanged:
      return "The game's record is";
    default:
      return "The Bench's text is";
  }
}

// The notice of a save that found another program's version of `path`. The
// status line shows the whole sentences that fit: the first names both files.
std::string ChangedFileNotice(FileNotice changed, const std::string& path, const tb::GuardedSave& save) {
  const std::string name = NameOf(path);
  std::string text = name + " was changed by another program: that version is kept as ";
  text += save.other_kept_as.empty() ? name + ".bak (" + save.keep_error + ")" : NameOf(save.other_kept_as);
  return text + ". " + OwnVersionWords(changed) + " saved in " + name + ".";
}

// The standing notice of a run whose folder another copy took; `kept` names
// the copies its saves went to so far (none yet when empty).
std::string LostFolderNotice(const std::string& kept) {
  std::string text =
      "The game is already running in another copy, which owns the folder now: this copy saves files as \"" +
      std::string(kUnsavedSuffix) + "\" copies.";
  if (!kept.empty()) text += " Kept so far: " + kept + ".";
  return text + " Its lock file " + kUserFolderLockName + " was removed or replaced while this copy ran.";
}

}  // namespace

void Shell::GuardFolder(FolderClaim* claim) {
  folderClaim_ = claim;
  folderCheckAt_ = clock_ + kFolderCheckSeconds;
}

bool Shell::OwnsFolder() {
  if (folderLost_) return false;
  if (folderClaim_ == nullptr || userFolder_.empty()) return true;
  folderCheckAt_ = clock_ + kFolderCheckSeconds;
  const std::string earlier_notice = folderClaim_->notice;
  const ClaimCheck check = CheckFolderClaim(userFolder_, *folderClaim_);
  if (check == ClaimCheck::Retaken && folderClaim_->notice != earlier_notice) {
    ShowFileNotice(FileNotice::FolderLock, folderClaim_->notice);  // an odd entry stood at the lock's name
  }
  if (check != ClaimCheck::Lost) return true;
  folderLost_ = true;
  const std::string text = LostFolderNotice(std::string());
  std::fprintf(stderr, "files: %s\n", text.c_str());
  ShowFileNotice(FileNotice::FolderLost, text);
  return false;
}

bool Shell::SaveUnsavedCopy(FileNotice about, std::string_view record, const std::string& path,
                            const std::string& text) {
  std::string error;
  auto kept = unsavedCopies_.find(path);
  bool written = false;
  if (kept != unsavedCopies_.end()) {
    written = tb::WriteFileAtomically(kept->second, text, &error, tb::BackupCopy::Leave);
  } else {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const std::string name = tb::WriteCopyAside(path, kUnsavedSuffix, text, &error);
    written = !name.empty();
    if (written) {
      unsavedCopies_.emplace(path, name);
      std::fprintf(stderr, "files: %s is not saved in the folder another copy holds; kept as %s\n", path.c_str(),
                   name.c_str());
    }
  }
  if (!written) {
    SaveFailed(about, record, error);
    return false;
  }
  ClearFileNotice(about);
  // The standing notice names every kept copy, from the user folder.
  std::string names;
  std::size_t index = 0;
  for (const auto& [file, copy] : unsavedCopies_) {
    if (index > 0) names += index + 1 == unsavedCopies_.size() ? " and " : ", ";
    names += std::filesystem::path(copy).lexically_relative(userFolder_).string();
    ++index;
  }
  ShowFileNotice(FileNotice::FolderLost, LostFolderNotice(names));
  return true;
}

bool Shell::SavePlayerFile(FileNotice about, FileNotice changed, std::string_view record, const std::string& path,
                           const std::string& text) {
  if (!OwnsFolder()) return SaveUnsavedCopy(about, record, path, text);
  const tb::GuardedSave save = fileVersions_.Save(path, text);
  if (!save.other_kept_as.empty() || !save.keep_error.empty()) {
    const std::string notice = ChangedFileNotice(changed, path, save);
    std::fprintf(stderr, "files: %s\n", notice.c_str());
    ShowFileNotice(changed, notice);
  }
  if (!save.written) {
    SaveFailed(about, record, save.error);
    return false;
  }
  ClearFileNotice(about);
  return true;
}

bool Shell::FirmwareChangedOutside(std::string_view ticket_id, std::int32_t slot) {
  if (!KeepsFiles() || folderLost_) return false;
  const std::string path = tb::FirmwarePath(userFolder_, std::string(ticket_id), slot);
  return !path.empty() && fileVersions_.ChangedOutside(path);
}

bool Shell::TakeChangedFirmware(std::string_view ticket_id, std::int32_t slot, std::string& text) {
  if (!KeepsFiles()) return false;
  const std::string path = tb::FirmwarePath(userFolder_, std::string(ticket_id), slot);
  if (path.empty() || !LoadFirmware(ticket_id, slot, text)) return false;
  const std::string notice =
      NameOf(path) + " was changed by another program: the Bench shows that version now. Undo brings back the text "
                     "it showed.";
  std::fprintf(stderr, "files: %s\n", notice.c_str());
  ShowFileNotice(FileNotice::FirmwareChanged, notice);
  return true;
}

}  // namespace Vesk
