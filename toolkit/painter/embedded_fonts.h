// The fonts built into the program and the font collection made from them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace dwrite {
class FontCollection;
}

namespace vx::ui {

// One TrueType file built into the program.
struct EmbeddedFont {
  const char* name;  // the file's name, for diagnostics
  std::span<const std::uint8_t> bytes;
  // The family the collection lists the face under; null: the face's own.
  const wchar_t* family = nullptr;
};

// The built-in files: the "unscii" face (listed under the family "unscii") and the regular JetBrains Mono face.
std::span<const EmbeddedFont> EmbeddedFonts();

// The collection of the built-in fonts, made once per process with the shared
// text factory on the first call and then reused; null when it could not be
// made. Text formats for its families are created in it.
std::shared_ptr<dwrite::FontCollection> BuiltInFontCollection();

}  // namespace vx::ui
