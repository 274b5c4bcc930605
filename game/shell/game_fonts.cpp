// The embedded font files, placed in the program's read-only data by the
// assembler, and their registration at start-up.
#include "game/shell/game_fonts.h"

#include <cstdio>
#include <vector>

#include "game/shell/shell.h"
#include "game/shell/unscii_faces.h"
#include "toolkit/foundation/fonts/font_catalogue.h"

// VESK_MONO_FONT_PATH and VESK_UNSCII_FONT_PATH come from the build.
#define VESK_EMBED_FILE(symbol, path)           \
  __asm__(".section .rodata\n"                  \
          ".balign 16\n"                        \
          ".global " #symbol "_start\n" #symbol \
          "_start:\n"                           \
          ".incbin \"" path "\"\n"              \
          ".global " #symbol "_end\n" #symbol   \
          "_end:\n"                             \
          ".previous\n")

// Builds two font files into the program and hands them to the font catalogue. The assembler puts
// a label before and after each file's bytes, and the Embedded functions turn each pair of labels
// into a span. RegisterGameFonts passes the mono file on unchanged, but has two faces rewritten
// from the other file and stores them in DerivedFaces before registering them.
VESK_EMBED_FILE(vesk_game_font_mono, VESK_MONO_FONT_PATH);
VESK_EMBED_FILE(vesk_game_font_unscii, VESK_UNSCII_FONT_PATH);

// C linkage keeps the names equal to the assembler's labels. They must be arrays: a pointer
// declaration would read the font's first bytes as an address.
extern "C" const std::uint8_t vesk_game_font_mono_start[];
extern "C" const std::uint8_t vesk_game_font_mono_end[];
extern "C" const std::uint8_t vesk_game_font_unscii_start[];
extern "C" const std::uint8_t vesk_game_font_unscii_end[];

namespace Vesk {
namespace {

// The derived files; the catalogue keeps pointers into them, so they live
// until the process ends.
std::vector<std::vector<std::uint8_t>>& DerivedFaces() {
  static auto* faces = [] {
    // Allocated and never deleted, so no destructor frees the bytes at exit while the catalogue
    // still points to them.
    auto* list = new std::vector<std::vector<std::uint8_t>>();
    list->reserve(2);
    return list;
  }();
  return *faces;
}

}  // namespace

std::span<const std::uint8_t> EmbeddedMonoFont() {
  // The end label stands just past the last byte, so the difference is the file's size.
  return {vesk_game_font_mono_start, static_cast<std::size_t>(vesk_game_font_mono_end - vesk_game_font_mono_start)};
}

std::span<const std::uint8_t> EmbeddedUnsciiFont() {
  return {vesk_game_font_unscii_start,
          static_cast<std::size_t>(vesk_game_font_unscii_end - vesk_game_font_unscii_start)};
}

void RegisterGameFonts() {
  const auto mono = EmbeddedMonoFont();
  vx::ui::RegisterEmbeddedFont(mono.data(), mono.size());

  const auto unscii = EmbeddedUnsciiFont();
  auto& faces = DerivedFaces();
  std::vector<std::uint8_t> eighteen = RewriteUnsciiFont(unscii.data(), unscii.size(), UnsciiFace::Eighteen);
  if (!eighteen.empty()) {
    faces.push_back(std::move(eighteen));
    // The address comes from the stored copy, since the local vector has given up its bytes in the
    // move.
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
    // The embedded bytes can be registered directly, as they are part of the program itself.
    vx::ui::RegisterEmbeddedFont(unscii.data(), unscii.size());
  }
}

}  // namespace Vesk
