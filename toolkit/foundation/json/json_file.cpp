// JSON documents on disk: reading, loading with backup and quarantine, and
// atomic saving.
#include "toolkit/foundation/json/json_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include "toolkit/foundation/files/atomic_publish.h"
#include "toolkit/foundation/json/json_node.h"
#include "toolkit/foundation/json/json_reader.h"
#include "toolkit/foundation/json/json_writer.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Loading and saving share one aim, that a damaged or half-written file should not cost the user
// the document. A load runs each candidate, the main file and then its backup, through the same
// read, parse and validate step. A candidate that fails is copied aside, and an accepted backup is
// written back over the main file. Failures travel as text, and that text also tells a
// cancellation from a bad file. A save goes through a temporary sibling, so the target is not
// touched until the bytes are written and closed.
constexpr std::size_t kChunk = 8192;
// Saved documents are far smaller; a larger file is refused rather than read
// into memory whole.
constexpr std::uint64_t kMaxFileBytes = 256ull * 1024 * 1024;

// unique_ptr skips its deleter for a null handle, so a failed fopen needs no special case. The
// result of fclose is dropped here, which does for reading but not for saving.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A folder counts as present, while a status error or a dangling link counts as absent.
bool IsPresent(const fs::path& path) {
  std::error_code ec;
  const fs::file_type type = fs::status(path, ec).type();
  return !ec && type != fs::file_type::none && type != fs::file_type::not_found;
}

void SetError(std::string* error, const char* text) {
  if (error) *error = text;
}

bool Canceled(const std::function<bool()>& cancel) { return cancel && cancel(); }

// Reads one candidate and applies the validator; on refusal `error` becomes
// "not usable by this version".
bool ReadAccepted(const fs::path& path, JsonNode* node, std::string* error, const JsonValidator& validator,
                  const std::function<bool()>& cancel) {
  // A successful read leaves the error text alone, hence the clear at the end. Unlike
  // ReadJsonFile, this helper needs a non-null `error`.
  if (!ReadJsonFile(path, node, error, cancel)) return false;
  if (validator && !validator(*node)) {
    *error = "not usable by this version";
    return false;
  }
  error->clear();
  return true;
}

// ReadJsonFile reports a bare "canceled" but the parser adds " at byte N", so only the start is
// compared. Asking the callback again catches a cancel that arrived after some other failure,
// before any file is changed.
bool WasCanceled(const std::string& error, const std::function<bool()>& cancel) {
  return error.rfind("canceled", 0) == 0 || Canceled(cancel);
}

}  // namespace

bool ReadJsonFile(const fs::path& path, JsonNode* out, std::string* error, const std::function<bool()>& cancel) {
  if (Canceled(cancel)) {
    SetError(error, "canceled");
    return false;
  }
  if (!IsPresent(path)) {
    SetError(error, "file not found");
    return false;
  }
  File file(std::fopen(path.c_str(), "rb"));
  struct stat info {};
  // Linux opens a folder for reading; it is no file to read all the same.
  if (!file || ::fstat(::fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    SetError(error, "cannot open file");
    return false;
  }
  std::string bytes;
  // Only a regular file has a size worth trusting in advance; for a pipe or device the limit is
  // enforced in the loop.
  if (S_ISREG(info.st_mode)) {
    if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
      SetError(error, "file too large");
      return false;
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char chunk[kChunk];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, kChunk, file.get());
    bytes.append(chunk, got);
    if (Canceled(cancel)) {
      SetError(error, "canceled");
      return false;
    }
    if (bytes.size() > kMaxFileBytes) {
      SetError(error, "file too large");
      return false;
    }
    // A short read means end of file or an error, told apart below. A 20000-byte file arrives as
    // 8192, 8192 and 3616 bytes.
    if (got < kChunk) break;
  }
  // The error flag lives in the stream, so it must be read before the reset closes it.
  const bool read_failed = std::ferror(file.get()) != 0;
  file.reset();
  if (read_failed) {
    SetError(error, "cannot open file");
    return false;
  }
  if (!out) return false;
  return ParseJson(bytes, out, error, cancel);
}

JsonLoadResult LoadJsonFile(const fs::path& path, JsonNode* out, const JsonValidator& validator,
                            const std::function<bool()>& cancel) {
  JsonLoadResult result;
  if (!out) return result;
  if (Canceled(cancel)) {
    result.status = JsonLoadStatus::Canceled;
    return result;
  }
  const fs::path backup = platform::BackupPath(path);
  const bool main_present = IsPresent(path);
  const bool backup_present = IsPresent(backup);

  if (main_present) {
    // Parsing into a local node keeps a rejected document out of `out`.
    JsonNode node;
    if (ReadAccepted(path, &node, &result.mainError, validator, cancel)) {
      *out = std::move(node);
      result.status = JsonLoadStatus::Loaded;
      return result;
    }
    // This must come before any quarantine, because a canceled read says nothing about the file's
    // health.
    if (WasCanceled(result.mainError, cancel)) {
      result.status = JsonLoadStatus::Canceled;
      return result;
    }
  }
  if (!backup_present) {
    if (main_present) {
      result.status = JsonLoadStatus::Unreadable;
      QuarantineUnreadableFile(path);
    }
    return result;
  }
  JsonNode node;
  if (ReadAccepted(backup, &node, &result.backupError, validator, cancel)) {
    *out = std::move(node);
    result.status = JsonLoadStatus::RestoredFromBackup;
    // The copy must be made before the restore, which overwrites the unusable main file.
    if (main_present) QuarantineUnreadableFile(path);
    platform::RestoreFileFrom(backup, path);
    return result;
  }
  if (WasCanceled(result.backupError, cancel)) {
    result.status = JsonLoadStatus::Canceled;
    return result;
  }
  result.status = JsonLoadStatus::Unreadable;
  if (main_present) QuarantineUnreadableFile(path);
  QuarantineUnreadableFile(backup);
  return result;
}

void QuarantineUnreadableFile(const fs::path& path) {
  const fs::path quarantine = platform::AppendToFileName(path, L".unreadable");
  // Keeping the first copy means a later failure cannot replace the earliest evidence. The
  // original stays where it is.
  if (!IsPresent(quarantine)) platform::CopyFileDurably(path, quarantine);
}

bool SaveJsonFile(const fs::path& path, const JsonNode& node, int indent) {
  const std::string text = ToJsonText(node, indent);
  const fs::path temporary = platform::TempSiblingPath(path);
  const fs::path backup = platform::BackupPath(path);
  platform::RemoveIfPresent(temporary);
  File file(std::fopen(temporary.c_str(), "wb"));
  if (!file) return false;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), file.get());
  const bool flushed = std::fflush(file.get()) == 0;
  // Releasing the handle first prevents a second close by the deleter. The close is checked
  // because buffered write errors can surface only there, and it runs even after a failed write so
  // the temporary file is closed before removal.
  const bool closed = std::fclose(file.release()) == 0;
  if (written != text.size() || !flushed || !closed) {
    platform::RemoveIfPresent(temporary);
    return false;
  }
  return platform::CommitTempFile(temporary, path, backup);
}

}  // namespace vx
