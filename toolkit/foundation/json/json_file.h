// Keeping a JSON document on disk: loading with a validator, a fallback to
// the ".bak" copy and quarantine of unusable files; saving through a
// temporary sibling and an atomic replace that keeps the previous content as
// the ".bak" copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vx {

class JsonNode;

enum class JsonLoadStatus : std::int32_t {
  NotFound = 0,            // neither the file nor its backup exists (or no output node)
  Loaded = 1,              // the main file was read and accepted
  RestoredFromBackup = 2,  // the backup was used and the main file rewritten from it
  Canceled = 3,            // the cancellation callback stopped the load
  Unreadable = 4,          // every existing candidate was unusable
};

struct JsonLoadResult {
  JsonLoadStatus status = JsonLoadStatus::NotFound;
  std::string mainError;    // why the main file was not used; empty when used or absent
  std::string backupError;  // why the backup was not used; empty when used or not tried
};

// Answers whether this version of the caller can use a parsed document; an
// empty validator accepts everything.
using JsonValidator = std::function<bool(const JsonNode&)>;

// Reads and parses a whole file. Errors: "canceled", "file not found",
// "cannot open file" (also for a folder), "file too large", or the reader's
// message with " at byte N". A null `out` reads the file and returns false.
bool ReadJsonFile(const std::filesystem::path& path, JsonNode* out, std::string* error,
                  const std::function<bool()>& cancel);

// Loads `path`, falling back to path + ".bak"; unusable files are copied to
// their own name + ".unreadable" (the first copy is kept). `out` is written
// only for Loaded and RestoredFromBackup. A canceled load changes no file.
JsonLoadResult LoadJsonFile(const std::filesystem::path& path, JsonNode* out, const JsonValidator& validator,
                            const std::function<bool()>& cancel);

// Writes the document (indent as ToJsonText) atomically; the previous content
// becomes path + ".bak". The same bytes again touch nothing. True when the
// target holds the document afterwards.
bool SaveJsonFile(const std::filesystem::path& path, const JsonNode& node, int indent);

// Copies the file to path + ".unreadable" unless that copy already exists.
void QuarantineUnreadableFile(const std::filesystem::path& path);

}  // namespace vx
