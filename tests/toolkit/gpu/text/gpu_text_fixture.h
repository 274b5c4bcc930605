// The fixture of the GPU text tests: fonts from memory only, the built-in
// faces registered with the font catalogue (so the atlas finds "JetBrains
// Mono", 600 of 1000 units a character, in the embedded collection), and
// the monospace face as both theme families.
#pragma once

#include <gtest/gtest.h>

#include "platform/dwrite/dwrite.h"
#include "tests/toolkit/painter/mono_theme_fixture.h"
#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/painter/embedded_fonts.h"

namespace vx::ui::render {

// Registers the built-in faces before any test runs: the first atlas of the
// process builds the embedded collection, after which nothing can be added.
inline const bool kGpuTextFontsRegistered = [] {
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  for (const EmbeddedFont& font : EmbeddedFonts()) RegisterEmbeddedFont(font.bytes.data(), font.bytes.size());
  return true;
}();

using GpuTextTest = MonoThemeTest;

}  // namespace vx::ui::render
