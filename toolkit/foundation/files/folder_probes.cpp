// Folder probes, unique sibling names and the per-process scratch folder.
#include "toolkit/foundation/files/folder_probes.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "base/utf.h"
#include "toolkit/foundation/files/atomic_publish.h"
#include "toolkit/foundation/files/private_folder.h"

namespace vx::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxNameUnits = 160;

std::atomic<std::uint64_t> g_probe_counter{0};
std::atomic<std::uint64_t> g_name_counter{0};

std::wstring Decimal(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::wstring(digits.begin(), digits.end());
}

// Replaces every unit below 32 and every unit of `reserved` with `with`.
std::wstring ReplaceUnits(std::wstring_view text, std::wstring_view reserved, wchar_t with) {
  std::wstring out(text);
  for (wchar_t& unit : out) {
    if (static_cast<std::uint32_t>(unit) < 32 || reserved.find(unit) != std::wstring_view::npos) unit = with;
  }
  return out;
}

}  // namespace

bool ProbeFolderWritable(const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  if (fs::status(folder, ec).type() != fs::file_type::directory || ec) return false;
  const std::uint64_t n = g_probe_counter.fetch_add(1);
  const std::int64_t t = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch()).count();
  const fs::path probe = folder / (".vx-write-probe-" + std::to_string(t) + "-" + std::to_string(n));
  // Exclusive creation: an existing file or link of that name is never
  // opened, let alone truncated.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  RemoveIfPresent(probe);
  return true;
}

bool CanWriteFile(const fs::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const fs::file_type type = fs::status(path, ec).type();
  if (ec) return true;  // a missing file counts as writable
  if (type == fs::file_type::directory) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

fs::path UniqueSiblingPath(const fs::path& anchor, std::wstring_view name, std::wstring_view extension) {
  std::wstring clean = ReplaceUnits(name, L"\"*/:<>?\\|", L'_');
  while (!clean.empty() && (clean.back() == L' ' || clean.back() == L'.')) clean.pop_back();
  if (clean.empty()) clean = L"media";
  if (clean.size() > kMaxNameUnits) {
    clean.resize(kMaxNameUnits);
    // Never leave half of a surrogate pair at the cut.
    if (clean.back() >= 0xD800 && clean.back() <= 0xDBFF) clean.pop_back();
  }
  // The extension is cleaned too, so that it cannot lead out of the folder.
  std::wstring ext = ReplaceUnits(extension, L"\"*/:<>?\\|", L'_');
  if (!ext.empty() && ext.front() != L'.') ext.insert(ext.begin(), L'.');
  const std::uint64_t k = g_name_counter.fetch_add(1) + 1;
  return anchor.parent_path() / PathFromUtf16(clean + L"-" + ProcessToken() + L"-" + Decimal(k) + ext);
}

fs::path ProcessTempFolder(std::wstring_view prefix) {
  fs::path base = UserTempFolder().value_or(fs::path("."));
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(base, ec);
  if (!ec && !canonical.empty()) base = std::move(canonical);
  std::wstring clean = ReplaceUnits(prefix, L"/:\\", L'-');
  if (clean.empty()) clean = L"vx";
  return base / PathFromUtf16(clean + L"-" + ProcessToken());
}

}  // namespace vx::platform
