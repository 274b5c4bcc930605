// Atomic file publishing, the claim registry, the cross-process lock and the
// naming of temporary siblings.
#include "toolkit/foundation/files/atomic_publish.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "base/atomic_file.h"
#include "base/utf.h"
#include "toolkit/foundation/files/long_path.h"
#include "toolkit/foundation/files/private_folder.h"

namespace vx::platform {
namespace {

namespace fs = std::filesystem;

// Replaces files so that a failed write leaves the target as it was. PublishFileAtomically claims
// the target within the process, records its state, lets the writer fill a temporary sibling,
// takes a lock shared between processes, checks that the target has not changed and only then
// commits. The claim registry and the lock files both use PublishPathKey, so the two guards agree
// on what counts as the same target. Temporary names carry a token of the process, by which
// RemoveStaleTempSiblings later recognises leftovers.
constexpr std::uint64_t kFnvStart = 0x14650fb0739d0383;
constexpr std::uint64_t kFnvPrime = 0x100000001b3;
constexpr std::size_t kChunk = 8192;

// Guards Registry; the constructor and the destructor of PublishClaim both hold it while they
// touch the set.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unordered_set<std::uint64_t>& Registry() {
  static std::unordered_set<std::uint64_t> keys;
  return keys;
}

// Fills from the right to a fixed width: 0x1f with four digits gives "001f". Higher digits that do
// not fit are dropped.
std::wstring HexDigits(std::uint64_t value, int digits) {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring text(static_cast<std::size_t>(digits), L'0');
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
    value >>= 4;
  }
  return text;
}

std::int64_t HundredNanoseconds(const struct timespec& time) {
  // Ticks of 100 ns: 1.5 seconds become 15,000,000, and any finer remainder is cut off.
  return static_cast<std::int64_t>(time.tv_sec) * 10'000'000 + time.tv_nsec / 100;
}

// The type none is what status reports after an error, so a path that cannot be examined counts as
// absent here. CaptureFileState keeps the two cases apart.
bool StatusIsAbsent(fs::file_type type) { return type == fs::file_type::none || type == fs::file_type::not_found; }

fs::file_type StatusType(const fs::path& path) {
  std::error_code ec;
  return fs::status(path, ec).type();
}

// The parent folder of a path in absolute normal form ("." for a bare name),
// without a trailing separator.
fs::path NormalParent(const fs::path& path) {
  const fs::path parent = path.parent_path();
  fs::path normal = AbsoluteNormalPath(parent.empty() ? fs::path(".") : parent);
  // A path ending in a separator has no file name, and dropping that empty part makes "/a/b/"
  // equal "/a/b". The root has no relative path and is left alone.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

std::optional<fs::path> PublishLockFolder() {
  const std::optional<fs::path> runtime = UserRuntimeFolder();
  if (!runtime) return std::nullopt;
  const fs::path folder = *runtime / "Korvane.AtomicPublish";
  // Without a private folder there is no lock, and publishing then answers Busy instead of going
  // ahead unlocked.
  if (EnsurePrivateFolder(folder) != PrivateFolderStatus::Ready) return std::nullopt;
  return folder;
}

// The clocks are mixed in because process ids are reused, and a later process should not arrive at
// the same token. The result is eight lower-case hex digits, the alphabet IsTempSiblingOf accepts.
std::wstring MakeProcessToken() {
  const auto pid = static_cast<std::uint64_t>(static_cast<std::uint32_t>(::getpid()));
  const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count() / 100;
  const auto steady = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  std::uint64_t h = kFnvStart;
  for (const std::uint64_t v : {pid, static_cast<std::uint64_t>(wall), static_cast<std::uint64_t>(steady)}) {
    h = (h ^ (v + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2))) * kFnvPrime;
  }
  // Folds the upper half into the 32 bits that are kept.
  h ^= h >> 32;
  return HexDigits(h & 0xFFFFFFFFu, 8);
}

// CommitFile without a backup, as MoveIntoPlace describes it.
FileResult CommitPlain(const fs::path& temporary, const fs::path& target) {
  AtomicFileOptions options;
  options.temporary = temporary;
  return CommitFile(temporary, target, options);
}

}  // namespace

PublishClaim::PublishClaim(const fs::path& target) : key(PublishPathKey(target)) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // The insertion fails when the key is already present, so a second claim on the same target is
  // refused at once, without waiting.
  claimed = Registry().insert(key).second;
}

PublishClaim::~PublishClaim() {
  // A refused claim must not erase the key, which belongs to the claim that holds it.
  if (!claimed) return;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(key);
}

PublishLock::~PublishLock() {
  if (acquired) ::flock(fd, LOCK_UN);
  if (fd >= 0) ::close(fd);
}

// The source is left with no descriptor and no lock, so its destructor releases nothing.
PublishLock::PublishLock(PublishLock&& other) noexcept
    : acquired(std::exchange(other.acquired, false)), fd(std::exchange(other.fd, -1)) {}

PublishLock& PublishLock::operator=(PublishLock&& other) noexcept {
  if (this != &other) {
    // Moves the current lock into a local whose destructor releases it at the end of the block.
    // Without the self check, assigning a lock to itself would release it.
    PublishLock old(std::move(*this));
    acquired = std::exchange(other.acquired, false);
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

// Made once and then constant, so a process uses the same temporary name for a target every time.
// The claim is what keeps two threads from writing that one file together.
const std::wstring& ProcessToken() {
  static const std::wstring token = MakeProcessToken();
  return token;
}

std::uint64_t PublishPathKey(const fs::path& target) {
  std::error_code ec;
  // Resolves links and dot segments and accepts a target that does not exist yet, so different
  // spellings of one file share a key.
  fs::path canonical = fs::weakly_canonical(target, ec);
  if (ec || canonical.empty()) canonical = AbsoluteNormalPath(target);
  // Linux names are case-sensitive, so the units are hashed as they are.
  std::uint64_t h = kFnvStart;
  for (const wchar_t unit : PathToUtf16(canonical.generic_string())) {
    h = (h ^ static_cast<std::uint64_t>(unit)) * kFnvPrime;
  }
  return h;
}

// Returns an unacquired lock on any failure, including one held elsewhere. The lock file stays on
// disk after release: deleting it would let one process lock the old file while another locks a
// new one of the same name.
PublishLock AcquirePublishLock(const fs::path& target) {
  const std::optional<fs::path> folder = PublishLockFolder();
  if (!folder) return {};
  const fs::path file = *folder / Utf16ToUtf8(HexDigits(PublishPathKey(target), 16));
  // O_CLOEXEC keeps the descriptor from programs started later, which could otherwise hold the
  // lock on; O_NOFOLLOW refuses a symbolic link under the lock's name.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  // LOCK_NB makes a held lock fail immediately instead of blocking the caller.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return {};
  }
  return PublishLock(fd, true);
}

FileIdentity FileIdentityDigest(const fs::path& path) {
  FileIdentity identity;
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return identity;
  identity.volumeSerial = static_cast<std::uint64_t>(info.st_dev);
  identity.size = static_cast<std::uint64_t>(info.st_size);
  auto inode = static_cast<std::uint64_t>(info.st_ino);
  std::wstring id;
  // Writes the bytes lowest first as 32 digits: inode 0x1234 gives "3412" and then zeros. The
  // inode has eight bytes, so the last sixteen digits are always zero.
  for (int i = 0; i < 16; ++i) {
    id += HexDigits(inode & 0xFF, 2);
    inode >>= 8;
  }
  identity.fileId = std::move(id);
  identity.lastWriteTime = HundredNanoseconds(info.st_mtim);
  // The change time also moves when a program rewrites a file and sets its modification time back.
  identity.changeTime = HundredNanoseconds(info.st_ctim);
  identity.ok = info.st_size >= 0;
  return identity;
}

FileState CaptureFileState(const fs::path& path) {
  FileState state;
  std::error_code ec;
  const fs::file_type type = fs::status(path, ec).type();
  if (type == fs::file_type::not_found) {
    // Absence is a valid state, so a target that does not exist yet can be published. An
    // unreadable status is not, and leaves ok false.
    state.ok = true;
    return state;
  }
  if (type == fs::file_type::none) {
    state.ok = !ec;
    return state;
  }
  state.exists = true;
  FileIdentity identity = FileIdentityDigest(path);
  state.volumeSerial = identity.volumeSerial;
  state.size = identity.size;
  state.fileId = std::move(identity.fileId);
  state.lastWriteTime = identity.lastWriteTime;
  state.changeTime = identity.changeTime;
  state.identityOk = identity.ok;
  state.ok = identity.ok;
  return state;
}

bool SameFileState(const FileState& a, const FileState& b) {
  // A state that could not be read matches nothing, not even another unreadable one.
  if (!a.ok || !b.ok || a.exists != b.exists) return false;
  if (!a.exists) return true;
  return a.volumeSerial == b.volumeSerial && a.size == b.size && a.fileId == b.fileId &&
         a.lastWriteTime == b.lastWriteTime && a.changeTime == b.changeTime;
}

fs::path AppendToFileName(const fs::path& path, std::wstring_view suffix) {
  return fs::path(path.native() + Utf16ToUtf8(suffix));
}

fs::path InsertBeforeExtension(const fs::path& path, std::wstring_view infix) {
  // "report.json" becomes "report.tmp-1a2b3c4d.json", keeping its extension. A name such as
  // ".profile" has no extension and gets the text at its end.
  if (!path.has_extension()) return AppendToFileName(path, infix);
  return path.parent_path() / (path.stem().native() + Utf16ToUtf8(infix) + path.extension().native());
}

fs::path TempSiblingPath(const fs::path& target) {
  if (target.empty()) return {};
  return InsertBeforeExtension(target, L".tmp-" + ProcessToken());
}

fs::path BackupPath(const fs::path& target) { return AppendToFileName(target, L".bak"); }

bool FlushFileToDisk(const fs::path& path) { return SyncFile(path).ok(); }

bool MoveIntoPlace(const fs::path& temporary, const fs::path& target) { return CommitPlain(temporary, target).ok(); }

// True means that nothing is left at the path, whether it was removed now or was not there.
bool RemoveIfPresent(const fs::path& path) {
  std::error_code ec;
  if (fs::remove(path, ec)) return true;
  if (ec) return false;
  return StatusIsAbsent(StatusType(path));
}

bool SameFileContents(const fs::path& a, const fs::path& b) {
  if (StatusIsAbsent(StatusType(a)) || StatusIsAbsent(StatusType(b))) return false;
  std::error_code ec_a;
  std::error_code ec_b;
  const auto size_a = fs::file_size(a, ec_a);
  const auto size_b = fs::file_size(b, ec_b);
  if (ec_a || ec_b || size_a != size_b) return false;
  std::ifstream in_a(a, std::ios::binary);
  std::ifstream in_b(b, std::ios::binary);
  if (!in_a || !in_b) return false;
  char chunk_a[kChunk];
  char chunk_b[kChunk];
  for (;;) {
    in_a.read(chunk_a, kChunk);
    in_b.read(chunk_b, kChunk);
    const std::streamsize got_a = in_a.gcount();
    const std::streamsize got_b = in_b.gcount();
    // The counts are compared first because memcmp reads got_a bytes from both buffers.
    if (got_a != got_b || std::memcmp(chunk_a, chunk_b, static_cast<std::size_t>(got_a)) != 0) return false;
    // The loop ends at the first short read. A file of exactly 8192 bytes takes a second round,
    // which reads nothing and reaches the end.
    if (!in_a || !in_b) return true;
  }
}

bool CopyFileDurably(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  return CopyFileSynced(source, target).ok();
}

bool CommitTempFile(const fs::path& temporary, const fs::path& target, const fs::path& backup) {
  if (!FlushFileToDisk(temporary)) {
    RemoveIfPresent(temporary);
    return false;
  }
  // Equal contents count as success without a commit, so the target keeps its times and the backup
  // is not replaced by a copy of the same data.
  if (SameFileContents(temporary, target)) {
    RemoveIfPresent(temporary);
    return true;
  }
  AtomicFileOptions options;
  options.temporary = temporary;
  options.backup = backup;
  options.backup_rule = BackupRule::Required;
  const bool committed = CommitFile(temporary, target, options).ok();
  if (!committed) RemoveIfPresent(temporary);  // a temporary that is no file is removed here
  return committed;
}

PublishStatus PublishFileAtomically(const fs::path& target, const PublishWriter& writer, FileResult* file_failure) {
  FileResult ignored;
  FileResult& failure = file_failure != nullptr ? *file_failure : ignored;
  failure = {};
  if (target.empty() || !writer) return PublishStatus::InvalidArguments;
  // Held until the function returns, so it covers the writer as well as the commit.
  const PublishClaim claim(target);
  if (!claim.claimed) return PublishStatus::Busy;
  failure = CheckReplaceable(target);
  if (!failure.ok()) return PublishStatus::TargetUnreadable;
  // Taken before the writer runs, so that the comparison under the lock covers the whole time the
  // new contents were being made.
  const FileState before = CaptureFileState(target);
  if (!before.ok) {
    failure = {.failure = FileFailure::CannotReplace};  // the cause is not kept
    return PublishStatus::TargetUnreadable;
  }
  const fs::path temporary = TempSiblingPath(target);
  if (temporary.empty() || temporary == target) return PublishStatus::InvalidArguments;
  RemoveIfPresent(temporary);

  bool written = false;
  try {
    written = writer(temporary);
  } catch (...) {
    written = false;  // the writer's failure is reported as a status
  }
  if (!written) {
    RemoveIfPresent(temporary);
    return PublishStatus::WriterFailed;
  }
  // Locked only after the writer is done, so a slow writer does not hold up other processes.
  const PublishLock lock = AcquirePublishLock(target);
  if (!lock.acquired) {
    RemoveIfPresent(temporary);
    return PublishStatus::Busy;
  }
  // If two processes start from the same state and the other commits first, this one finds a
  // different state and gives up its version.
  if (!SameFileState(before, CaptureFileState(target))) {
    RemoveIfPresent(temporary);
    return PublishStatus::TargetChanged;
  }
  failure = CommitPlain(temporary, target);
  if (!failure.ok()) {
    RemoveIfPresent(temporary);
    return PublishStatus::ReplaceFailed;
  }
  return PublishStatus::Published;
}

bool PublishFile(const fs::path& target, const PublishWriter& writer) {
  return PublishFileAtomically(target, writer) == PublishStatus::Published;
}

bool CopyFileAtomically(const fs::path& source, const fs::path& target) {
  const PublishWriter copy = [&source](const fs::path& temporary) { return CopyFileDurably(source, temporary); };
  return PublishFileAtomically(target, copy) == PublishStatus::Published;
}

bool IsTempSiblingOf(const fs::path& candidate, const fs::path& target) {
  if (candidate.empty() || target.empty()) return false;
  if (NormalParent(candidate) != NormalParent(target)) return false;
  const std::string name = candidate.filename().native();
  const std::string prefix = target.stem().native() + ".tmp-";
  const std::string ext = target.extension().native();
  // Requires at least one token character: for "a.json", "a.tmp-.json" has 11 characters, exactly
  // prefix plus extension, and is refused. It also keeps the two comparisons below from
  // overlapping.
  if (name.size() <= prefix.size() + ext.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size() - ext.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Matches the tokens of all processes, this one included, so call it only while no publish of the
// target is under way. A bare file name has no parent to search and gives 0.
std::uint64_t RemoveStaleTempSiblings(const fs::path& target) {
  if (target.empty() || !target.has_parent_path()) return 0;
  std::uint64_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(target.parent_path(), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& entry = it->path();
    std::error_code status_ec;
    if (fs::status(entry, status_ec).type() != fs::file_type::regular || status_ec) continue;
    if (!IsTempSiblingOf(entry, target)) continue;
    std::error_code remove_ec;
    // An entry that disappeared before the removal is counted as removed too.
    if (fs::remove(entry, remove_ec) || (!remove_ec && StatusIsAbsent(StatusType(entry)))) ++removed;
  }
  return removed;
}

bool RestoreFileFrom(const fs::path& source, const fs::path& target) {
  // The copy is completed under its own name first, so a failed copy leaves the target untouched.
  // This name does not fit IsTempSiblingOf, so the stale-file sweep passes over it.
  const fs::path recovery = AppendToFileName(target, L".recovery-" + ProcessToken() + L".tmp");
  RemoveIfPresent(recovery);
  if (CopyFileDurably(source, recovery) && MoveIntoPlace(recovery, target)) return true;
  RemoveIfPresent(recovery);
  return false;
}

}  // namespace vx::platform
