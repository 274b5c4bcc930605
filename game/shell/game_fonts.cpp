// Registration of the game's two font files at start-up. The files are the
// ones the painter already carries in the program's read-only data
// ("unscii-16.ttf" and "JetBrainsMono-Regular.ttf"); they are registered with
// the font catalogue from there rather than embedded a second time.
#include "game/shell/game_fonts.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "game/shell/shell.h"
#include "game/shell/unscii_faces.h"
#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/painter/embedded_fonts.h"

namespace Vesk {
namespace {

std::span<const std::uint8_t> EmbeddedFile(std::string_view name) {
  for (const vx::ui::EmbeddedFont& font : vx::ui::EmbeddedFonts()) {
    if (name == font.name) return font.bytes;
  }
  return {};
}

// The derived files; the catalogue keeps pointers into them, so they live
// until the process ends.
std::vector<std::vector<std::uint8_t>>& DerivedFaces() {
  static auto* faces = [] {
    auto* list = new std::vector<std::vector<std::uint8_t>>();
    list->reserve(2);
    return list;
  }();
  return *faces;
}

}  // namespace

std::span<const std::uint8_t> EmbeddedMonoFont() { return EmbeddedFile("JetBrainsMono-Regular.ttf"); }

std::span<const std::uint8_t> EmbeddedUnsciiFont() { return EmbeddedFile("unscii-16.ttf"); }

void RegisterGameFonts() {
  const auto mono = EmbeddedMonoFont();
  vx::ui::RegisterEmbeddedFont(mono.data(), mono.size());

  const auto unscii = EmbeddedUnsciiFont();
  auto& faces = DerivedFaces();
  std::vector<std::uint8_t> eighteen = RewriteUnsciiFont(unscii.data(), unscii.size(), UnsciiFace::Eighteen);
  if (!eighteen.empty()) {
    faces.push_back(std::move(eighteen));
    vx::ui::RegisterEmbeddedFont(faces.back().data(), faces.back().size());
    Unscii18Registered = true;
  } else {
    std::fputs("fonts: no Unscii 18; cells are eight font pixels wide\n", stderr);
  }
  std::vector<std::uint8_t> sixteen = RewriteUnsciiFont(unscii.data(), unscii.size(), UnsciiFace::Sixteen);
  if (!sixteen.empty()) {
    faces.push_back(std::move(sixteen));
    vx::ui::RegisterEmbeddedFont(faces.back().data(), faces.back().size());
  } else {
    std::fputs("fonts: Unscii keeps its line gap\n", stderr);
    vx::ui::RegisterEmbeddedFont(unscii.data(), unscii.size());
  }
}

}  // namespace Vesk
