// Clipboard text and file lists over the window-system layer's clipboard and
// global memory.
#include "toolkit/foundation/platform_services/clipboard_text.h"

#include <cstring>

#include "base/utf.h"
#include "platform/win32/ole.h"
#include "platform/win32/window.h"

namespace vx::platform {
namespace {

// Copies the bytes into a new movable block and hands it to the clipboard
// under format; the block is freed when that fails. The clipboard is open.
bool PlaceBlock(win32::UINT format, const void* bytes, std::size_t size) {
  win32::HGLOBAL block = win32::GlobalAlloc(win32::GMEM_MOVEABLE | win32::GMEM_ZEROINIT, size);
  if (!block) return false;
  void* target = win32::GlobalLock(block);
  if (!target) {
    win32::GlobalFree(block);
    return false;
  }
  std::memcpy(target, bytes, size);
  // Unlocked before SetClipboardData, because a successful call passes the block to the system,
  // after which it must be neither locked nor freed here.
  win32::GlobalUnlock(block);
  if (!win32::SetClipboardData(format, block)) {
    win32::GlobalFree(block);
    return false;
  }
  return true;
}

// Copies each wchar_t into a 16-bit unit and adds the closing 0 that CF_UNICODETEXT needs: "ab"
// becomes 3 units, 6 bytes, and empty text still gives a 2-byte block.
bool PlaceText(std::wstring_view text) {
  std::vector<std::uint16_t> units(text.begin(), text.end());
  units.push_back(0);
  return PlaceBlock(win32::CF_UNICODETEXT, units.data(), units.size() * 2);
}

// Low byte first, as the file-drop block stores its UTF-16: 0x20AC is appended as AC, then 20.
void AppendUnit(std::vector<std::uint8_t>& out, std::uint16_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace

std::optional<std::wstring> GetClipboardText() { return GetClipboardText(nullptr); }

std::optional<std::wstring> GetClipboardText(bool* timedOut) {
  if (timedOut) *timedOut = false;
  if (!win32::OpenClipboard(nullptr)) {
    if (timedOut) *timedOut = win32::GetLastError() == win32::ERROR_TIMEOUT;
    return std::nullopt;
  }
  std::optional<std::wstring> result;
  // The handle stays the clipboard's property, so it is locked and unlocked but not freed.
  if (win32::HANDLE block = win32::GetClipboardData(win32::CF_UNICODETEXT)) {
    // GlobalSize counts bytes and may exceed what was asked for, so it only bounds the scan; a 0
    // before that ends the text.
    const std::size_t units = win32::GlobalSize(block) / 2;
    if (const auto* text = static_cast<const std::uint16_t*>(win32::GlobalLock(block))) {
      std::wstring value;
      for (std::size_t i = 0; i < units && text[i] != 0; ++i) value.push_back(static_cast<wchar_t>(text[i]));
      // Empty text gives an engaged optional holding an empty string, unlike the nullopt of a
      // failed read.
      result = std::move(value);
      win32::GlobalUnlock(block);
    }
  }
  win32::CloseClipboard();
  return result;
}

bool SetClipboardText(std::wstring_view text) {
  if (!win32::OpenClipboard(nullptr)) return false;
  win32::EmptyClipboard();
  const bool placed = PlaceText(text);
  win32::CloseClipboard();
  return placed;
}

std::vector<std::uint8_t> FileDropBytes(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::uint8_t> bytes(20, 0);
  bytes[0] = 20;
  bytes[16] = 1;
  for (const std::filesystem::path& path : paths) {
    const std::wstring units = vx::PathToUtf16(path);
    // A path without units would add a lone 0, which ends the list and hides the paths after it.
    if (units.empty()) continue;
    for (wchar_t unit : units) AppendUnit(bytes, static_cast<std::uint16_t>(unit));
    AppendUnit(bytes, 0);
  }
  AppendUnit(bytes, 0);
  return bytes;
}

bool SetClipboardFiles(const std::vector<std::filesystem::path>& paths, std::wstring_view text) {
  const std::vector<std::uint8_t> block = FileDropBytes(paths);
  if (block.size() <= 22) return false;  // header and the final 0 only: no path
  if (!win32::OpenClipboard(nullptr)) return false;
  win32::EmptyClipboard();
  const bool placed = PlaceBlock(win32::CF_HDROP, block.data(), block.size());
  // Placed in the same open session, since SetClipboardText would empty the clipboard and drop the
  // file list.
  PlaceText(text);
  win32::CloseClipboard();
  return placed;
}

}  // namespace vx::platform
