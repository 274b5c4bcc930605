// Shell open, reveal and new instances over the window-system layer's
// spawner. Targets are checked here so that nothing that reads as an option
// or carries control characters reaches another program.
#include "toolkit/foundation/platform_services/shell_open.h"

#include <filesystem>
#include <system_error>

#include "base/utf.h"
#include "platform/win32/shell.h"

namespace vx::platform {
namespace {

bool HasControlCharacter(std::wstring_view text) {
  for (wchar_t unit : text) {
    if (unit < 0x20 || unit == 0x7F) return true;
  }
  return false;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    wchar_t unit = text[i];
    if (unit >= L'A' && unit <= L'Z') unit = static_cast<wchar_t>(unit - L'A' + L'a');
    if (unit != prefix[i]) return false;
  }
  return true;
}

bool IsOpenableAddress(std::wstring_view target) {
  for (std::wstring_view scheme : {L"http://", L"https://", L"mailto:", L"file://"}) {
    if (StartsWithNoCase(target, scheme) && target.size() > scheme.size()) return true;
  }
  return false;
}

// The absolute form of an existing path; empty when it does not exist.
std::wstring ExistingAbsolutePath(std::wstring_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(vx::PathFromUtf16(path), error);
  if (error || !std::filesystem::exists(absolute, error) || error) return {};
  return vx::PathToUtf16(absolute);
}

bool IsAcceptableTarget(std::wstring_view target) {
  return !target.empty() && target.front() != L'-' && !HasControlCharacter(target);
}

}  // namespace

bool ShellExecuteOpen(std::wstring_view target, std::wstring_view parameters) {
  if (!parameters.empty() || !IsAcceptableTarget(target)) return false;
  std::wstring file(target);
  if (!IsOpenableAddress(target)) {
    file = ExistingAbsolutePath(target);
    if (file.empty()) return false;
  }
  const auto code = reinterpret_cast<std::intptr_t>(
      win32::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, win32::SW_SHOWNORMAL));
  return code > 32;
}

bool ShellOpen(std::wstring_view target) { return ShellExecuteOpen(target, {}); }

bool ShellOpen(const std::wstring& target) { return ShellExecuteOpen(target, {}); }

bool RevealInExplorer(const std::wstring& path) {
  if (path.empty() || HasControlCharacter(path)) return false;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(vx::PathFromUtf16(path), error);
  if (error) return false;
  return win32::SHOpenFolderAndSelectItems(vx::PathToUtf16(absolute).c_str()) == win32::S_OK;
}

std::wstring_view FileManagerName() {
  // Asked once: the desktop's default file manager, else a plain description.
  static const std::wstring name = [] {
    std::wstring found = win32::DefaultFileManagerName();
    return found.empty() ? std::wstring(L"the file manager") : found;
  }();
  return name;
}

bool StartNewInstance(const std::vector<std::wstring>& arguments) {
  // Grow the buffer until the whole path fits, so a long path is never cut.
  std::wstring buffer(260, L'\0');
  for (;;) {
    const win32::DWORD length =
        win32::GetModuleFileNameW(nullptr, buffer.data(), static_cast<win32::DWORD>(buffer.size()));
    if (length == 0) return false;
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  std::vector<std::string> argv{vx::Utf16ToUtf8(buffer)};
  for (const std::wstring& argument : arguments) {
    if (!argument.empty()) argv.push_back(vx::Utf16ToUtf8(argument));
  }
  return win32::SpawnDetached(argv);
}

}  // namespace vx::platform
