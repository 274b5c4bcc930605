/*
 * Saves and loads files that must survive a crash, a full disk or a damaged copy, by pairing each
 * target with a ".bak" beside it. Writes go through the vx layer, and its result is turned into a
 * sentence here. Loads try the main file, then the ".bak", and move a main file that cannot be
 * used out of the way so that the next save does not copy it over the backup. Moves to a kept name
 * all go through one numbering routine that refuses names already taken. The tidy pass belongs
 * before the first write of a run, because it judges leftover temporaries by comparing their times
 * with their targets.
 */
#include "card/content/player_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Shared by the whole process and read without a lock, so set it while no write is running.
AtomicWriteHook g_hook = nullptr;

// Passed as the observer of each write whether or not a hook is set; the null test happens at each
// step.
void Reached(AtomicWriteStep step) {
  if (g_hook != nullptr) g_hook(step);
}

// Returns false so that a caller can set the reason and leave in one statement; callers that
// return a path ignore the result.
bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteHook hook) { g_hook = hook; }

bool WriteFileAtomically(const std::string& target, const std::string& text, std::string* error,
                         BackupCopy backup) {
  // A bare name such as "progress.json" has an empty parent, which means the working directory, so
  // there is nothing to create.
  const fs::path folder = fs::path(target).parent_path();
  if (!folder.empty()) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);  // a failure shows when the ".tmp" cannot be opened
  }

  // Computed here rather than left to the vx layer because a failure message may have to name the
  // temporary instead of the target.
  const std::string temporary = vx::WriterTemporary(target).string();
  const vx::FileResult result = vx::WriteFileAtomically(target, text,
                                                        {.temporary = temporary,
                                                         .backup = target + ".bak",
                                                         .backup_rule = backup == BackupCopy::Refresh
                                                                            ? vx::BackupRule::IfPossible
                                                                            : vx::BackupRule::None,
                                                         .failed_temporary = vx::FailedTemporary::Keep,
                                                         .observer = &Reached});
  if (result.ok()) return true;
  // Opening, writing and syncing concern the ".tmp", and so does a rename
  // that finds no file to move; the rest the target.
  const bool temporary_failed =
      result.failure == vx::FileFailure::CannotOpen || result.failure == vx::FileFailure::CannotFinish ||
      (result.failure == vx::FileFailure::CannotReplace && result.error == ENOENT);
  return Fail(error, WriteFailureInWords(result, temporary_failed ? temporary : target));
}

namespace {

std::string NameOf(const fs::path& path) { return path.filename().string(); }

// A system message as part of a sentence: "Permission denied" as "permission denied".
std::string LowerFirst(std::string words) {
  if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
  return words;
}

// The nearest folder above `path` that stands; when a file stands there
// instead, the words for it.
std::string FileInPlaceOfAFolder(const fs::path& path) {
  // Climbs from the nearest parent upwards. With "/a/b/c/x.json" where "/a/b" is a file, stat of
  // "/a/b/c" fails and is skipped, then "/a/b" is found and gives "b is a file, not a folder". The
  // walk ends at the root, or at the empty path for a relative name.
  for (fs::path above = path.parent_path(); !above.empty() && above != above.root_path();
       above = above.parent_path()) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder here.
    if (::stat(above.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) return std::string();
    return NameOf(above) + " is a file, not a folder";
  }
  return std::string();
}

// Why an errno stopped a write of `path`, in words.
std::string ErrnoInWords(int error, const fs::path& path) {
  switch (error) {
    case 0:
      return "unknown cause";
    case ENOSPC:
      return "no space left on the device";
    case EDQUOT:
      return "the disk quota is used up";
    case EROFS:
      return "the folder is read-only";
    case EACCES:
    case EPERM:
      // Both errnos can come from the folder or from the file itself; asking whether the folder is
      // writable decides which one the message blames.
      if (::access(path.parent_path().c_str(), W_OK) != 0) return "the folder is read-only";
      return "no permission to write " + NameOf(path);
    case EFBIG:
      return "the file is larger than the system allows";
    case EIO:
      return "the disk reported an error";
    case ENAMETOOLONG:
      return "the path is too long";
    case ENOTDIR: {
      const std::string words = FileInPlaceOfAFolder(path);
      return words.empty() ? "a file stands where a folder should be" : words;
    }
    case ENOENT: {
      // With the folder in place the file itself went: something else
      // removed it while the write ran.
      struct stat folder {};
      // stat of an empty path fails, so without "." a bare file name would be reported as a
      // missing folder.
      const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
      if (::stat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return "the folder is missing";
      return NameOf(path) + " was removed during the save";
    }
    case EISDIR:
      return NameOf(path) + " is a folder, not a file";
    case ELOOP:
      return NameOf(path) + " is a symbolic link, not a file";
    case EMFILE:
    case ENFILE:
      return "too many files are open";
    case ENOMEM:
      return "out of memory";
    case EBUSY:
    case ETXTBSY:
      return NameOf(path) + " is in use";
    default:
      break;
  }
  return LowerFirst(std::strerror(error));
}

}  // namespace

std::string WriteFailureInWords(const vx::FileResult& result, const std::string& path) {
  // Checked before the errno, since the kind of thing blocking the path says more than the error
  // code it led to. Missing and Regular block nothing, so those fall through to the errno.
  if (result.in_the_way != vx::FileKind::Missing && result.in_the_way != vx::FileKind::Regular) {
    return NameOf(path) + " is " + vx::FileKindName(result.in_the_way) + ", not a file";
  }
  return ErrnoInWords(result.error, path);
}

bool ReadFileWithBackup(const std::string& path, std::string& text) {
  if (ReadTextFile(path, text) && !text.empty()) return true;
  // The backup's result is returned as it is, so true can still come with an empty text when the
  // ".bak" itself is empty.
  return ReadTextFile(path + ".bak", text);
}

bool MembersOfTheirKinds(const JsonValue& object, std::initializer_list<KnownMember> known) {
  for (const KnownMember& member : known) {
    bool held = false;
    // Every occurrence counts: a key given twice must be of its kind both times.
    for (const JsonMember& given : object.members) {
      if (given.key != member.key) continue;
      // A JSON null is a kind of its own: a known member given as null is refused unless it is
      // listed with that kind or with any_kind.
      if (!member.any_kind && given.value.kind != member.kind) return false;
      held = true;
    }
    if (member.required && !held) return false;
  }
  return true;
}

bool HoldsTheRecord(const JsonValue& root, std::initializer_list<KnownMember> known) {
  // Without this test an object such as {} would pass whenever no listed member is required,
  // because absent optional members are accepted.
  const bool any =
      std::any_of(known.begin(), known.end(), [&](const KnownMember& member) { return root.Has(member.key); });
  return any && MembersOfTheirKinds(root, known);
}

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a link to a regular file is not regular here.
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  // An error other than ENOENT counts as taken: when it is unclear whether a name is free,
  // MoveAside goes on to the next one. A link to nothing also counts, since lstat sees the link
  // itself.
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

namespace {

// Moves what stands at `path` to `first`, or when that is taken to first +
// ".2", ".3" and so on, never over an earlier copy: the new path, or empty
// with the reason in `error`.
std::string MoveAside(const std::string& path, const std::string& first, std::string* error) {
  // Copy 1 has the plain name and numbers start at 2, so with a limit of 100 the last name tried
  // ends in ".100".
  for (int copy = 1; copy <= kMaxUnreadableCopies; ++copy) {
    const std::string name = copy == 1 ? first : first + "." + std::to_string(copy);
    // An earlier copy is never replaced: it may be the only one of its kind.
    if (Exists(name)) continue;
    // rename silently replaces an existing file, which is why the name is tested first. A failed
    // rename ends the search instead of trying further numbers.
    if (std::rename(path.c_str(), name.c_str()) == 0) return name;
    Fail(error, "cannot move " + path + " to " + name + ": " + std::strerror(errno));
    return std::string();
  }
  Fail(error, "cannot keep " + path + ": " + std::to_string(kMaxUnreadableCopies) + " copies are kept already");
  return std::string();
}

}  // namespace

std::string KeepUnreadableAside(const std::string& path, std::string* error) {
  return MoveAside(path, path + std::string(kUnreadableSuffix), error);
}

std::string KeepAside(const std::string& path, std::string_view suffix, std::string* error) {
  return MoveAside(path, path + std::string(suffix), error);
}

std::string WriteCopyAside(const std::string& path, std::string_view suffix, const std::string& text,
                           std::string* error) {
  const std::string temporary = vx::WriterTemporary(path + std::string(suffix)).string();
  // The text is synced under the temporary name before any final name exists, so a kept copy never
  // appears half written.
  const vx::FileResult written = vx::WriteFileSynced(temporary, text);
  if (!written.ok()) {
    Fail(error, WriteFailureInWords(written, temporary));
    return std::string();
  }
  const std::string kept = MoveAside(temporary, path + std::string(suffix), error);
  // With no final name to take, the temporary is removed so that a failed call leaves no stray
  // file behind.
  if (kept.empty()) {
    ::unlink(temporary.c_str());
    return kept;
  }
  // The rename is an entry in the folder, so the folder has to be synced for the new name to last
  // through a power loss.
  vx::SyncParentFolder(kept);
  return kept;
}

namespace {

// The target of a writer's temporary name ("progress.json" for
// "progress.json.5f3a09c2.tmp"); empty for any other name.
std::string TemporaryTarget(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  constexpr std::size_t kTokenDigits = 8;
  // The dot, the token and the tail make 1 + 8 + 4 = 13 characters. "progress.json.5f3a09c2.tmp"
  // has 26, so its token starts at 14, the dot before it is at 13, and the first 13 characters are
  // the target. A name of 13 or fewer is refused, as no target name would be left.
  const std::size_t fixed = 1 + kTokenDigits + kTail.size();
  if (name.size() <= fixed || name.substr(name.size() - kTail.size()) != kTail) return std::string();
  const std::string_view token = name.substr(name.size() - kTail.size() - kTokenDigits, kTokenDigits);
  if (name[name.size() - fixed] != '.') return std::string();
  const bool hexadecimal = std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
  return hexadecimal ? std::string(name.substr(0, name.size() - fixed)) : std::string();
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool Newer(const struct stat& a, const struct stat& b) {
  // Strictly newer: equal times give false, so a temporary as old as its target is treated as
  // superseded. Nanoseconds decide only within the same second.
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

}  // namespace

std::vector<KeptTemporary> TidyWriterTemporaries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened or read further ends the walk without an exception; the names
  // gathered so far are still handled.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  // Names are collected and sorted before anything is touched, because the loop below renames and
  // removes entries of this same folder. Sorting also makes the numbering repeatable: of two kept
  // temporaries for one target, the one with the lower token is moved first.
  std::sort(names.begin(), names.end());
  std::vector<KeptTemporary> kept;
  for (const std::string& name : names) {
    const std::string target_name = TemporaryTarget(name);
    if (target_name.empty()) continue;
    const std::string path = (fs::path(folder) / name).string();
    const std::string target = (fs::path(folder) / target_name).string();
    struct stat temporary_info {};
    if (::lstat(path.c_str(), &temporary_info) != 0 || !S_ISREG(temporary_info.st_mode)) continue;
    if (path == vx::WriterTemporary(target).string()) continue;  // this writer's own
    struct stat target_info {};
    // Any lstat failure counts as no target, which leans towards keeping the temporary.
    const bool target_stands = ::lstat(target.c_str(), &target_info) == 0;
    // "progress.json.bak.5f3a09c2.tmp" has the target name "progress.json.bak" and is removed
    // whatever its age. Other temporaries are kept when their target is missing or older.
    const bool only_copy = !EndsWith(target_name, ".bak") && (!target_stands || Newer(temporary_info, target_info));
    if (!only_copy) {
      ::unlink(path.c_str());
      continue;
    }
    KeptTemporary entry;
    entry.temporary = path;
    entry.kept_as = MoveAside(path, target + std::string(kRecoveredSuffix), &entry.error);
    // Added even when the move failed: kept_as is then empty, the error is filled and the
    // temporary is still at its old path.
    kept.push_back(std::move(entry));
  }
  return kept;
}

RecordLoad LoadRecordFile(const std::string& path, const std::function<bool(const std::string& text)>& parse) {
  RecordLoad load;
  std::string text;
  if (ReadTextFile(path, text) && parse(text)) {
    load.loaded = true;
    return load;
  }
  // A missing file, a folder or a link is not damaged, so it is left where it is.
  load.damaged = IsRegularFile(path);
  // The backup is tried whether the main file was missing or damaged, so loaded and damaged can
  // both be true.
  load.loaded = ReadTextFile(path + ".bak", text) && parse(text);
  // Moved even when the backup failed too. Once it is gone no target stands, so the next save has
  // nothing to copy over the ".bak".
  if (load.damaged) load.kept_as = KeepUnreadableAside(path, &load.error);
  return load;
}

std::string FirmwarePath(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot) {
  if (user_folder.empty() || !IsPlainTicketId(ticket_id)) return std::string();
  // For the id "t7", slot 0 gives "t7.lc1", slot 2 gives "t7.3.lc1", and slot 9 is clamped to 2
  // and gives the same "t7.3.lc1".
  slot = std::clamp(slot, 0, kFirmwareSlots - 1);
  std::string name = ticket_id;
  if (slot > 0) {
    name += '.';
    name += std::to_string(slot + 1);
  }
  name += ".lc1";
  return (fs::path(user_folder) / "firmware" / name).string();
}

namespace {

// Why the file at `path`, which ReadTextFile refused, cannot be read, after
// its name; empty when nothing stands there, or for a cause that passes
// (too many open files, no memory), which is no reason to move it.
std::string WhyUnreadable(const std::string& path) {
  struct stat info {};
  // lstat looks at the entry itself, so a link is reported as a link and not as whatever it points
  // to.
  if (::lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? std::string() : "cannot be read: " + LowerFirst(std::strerror(errno));
  }
  if (S_ISLNK(info.st_mode)) return "is a symbolic link to no file that can be read";
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (S_ISFIFO(info.st_mode)) return "is a FIFO";
  if (!S_ISREG(info.st_mode)) return S_ISSOCK(info.st_mode) ? "is a socket" : "is a device";
  if (static_cast<std::uint64_t>(info.st_size) > kMaxTextFileBytes) {
    // Shifting by 20 divides by 1,048,576, which turns the byte limit into whole MB.
    return "is over " + std::to_string(kMaxTextFileBytes >> 20) + " MB";
  }
  // Without O_NONBLOCK the open could hang if a FIFO took the file's place after the lstat above.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    char byte = 0;
    // An open can succeed where reading fails, for instance on a disk error, so one byte is read
    // to bring that out.
    if (::read(fd, &byte, 1) < 0) error = errno;
    ::close(fd);
  }
  switch (error) {
    case 0:  // read now: it changed since
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EINTR:
    case EAGAIN:
      return std::string();
    default:
      return "cannot be read: " + LowerFirst(std::strerror(error));
  }
}

}  // namespace

bool LoadFirmware(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot, std::string& text,
                  UnreadableFirmware* unreadable) {
  const std::string path = FirmwarePath(user_folder, ticket_id, slot);
  if (path.empty()) return false;
  // Read into a local so that the caller's text is replaced only once there is something to put in
  // it.
  std::string read;
  if (ReadTextFile(path, read)) {
    if (!read.empty()) {
      text = std::move(read);
      return true;
    }
    text.clear();  // an empty file: its ".bak" copy, or nothing
  } else if (std::string why = WhyUnreadable(path); !why.empty()) {
    // A save would copy it over the ".bak" copy and a second one replace it.
    UnreadableFirmware kept;
    kept.why = std::move(why);
    // The move happens whether or not the caller asked for the details, and the load then goes on
    // to the backup. A true result can therefore come with `unreadable` filled in.
    kept.kept_as = KeepUnreadableAside(path, &kept.error);
    if (unreadable != nullptr) *unreadable = std::move(kept);
  }
  // Also reached when the main file is simply missing or the cause was a passing one; in those
  // cases nothing has been moved.
  return ReadTextFile(path + ".bak", text);
}

bool SaveFirmware(const std::string& user_folder, const std::string& ticket_id, std::int32_t slot,
                  const std::string& text, std::string* error) {
  const std::string path = FirmwarePath(user_folder, ticket_id, slot);
  // The empty path has two causes, so the folder is tested again to tell them apart; when both
  // apply, the missing folder is the one reported.
  if (path.empty()) return Fail(error, user_folder.empty() ? "no user folder" : "not a plain ticket id: " + ticket_id);
  return WriteFileAtomically(path, text, error);
}

}  // namespace tb
