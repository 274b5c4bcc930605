// The built-in font files, placed in the read-only data of the program by the
// assembler, and the collection made from them.
#include "toolkit/painter/embedded_fonts.h"

#include <mutex>

#include "platform/dwrite/dwrite.h"

// VX_UNSCII_FONT_PATH and VX_MONO_FONT_PATH come from the build.
#define VX_EMBED_FONT(symbol, path)                \
  __asm__(".section .rodata\n"                     \
          ".balign 16\n"                           \
          ".global " #symbol "_start\n" #symbol    \
          "_start:\n"                              \
          ".incbin \"" path "\"\n"                 \
          ".global " #symbol "_end\n" #symbol      \
          "_end:\n"                                \
          ".previous\n")

// Places two font files in the program's read-only data and builds one font collection from them.
// The assembler labels each file's first byte and the byte after its last; EmbeddedFonts turns
// each pair of labels into a span, BuildCollection feeds the spans to a font set builder, and
// BuiltInFontCollection runs that build once and shares the result.
VX_EMBED_FONT(vx_font_unscii, VX_UNSCII_FONT_PATH);
VX_EMBED_FONT(vx_font_mono, VX_MONO_FONT_PATH);

// Declared as arrays, not pointers: the label itself is the address of the data, while a pointer
// would take the font's first bytes for an address.
extern "C" const std::uint8_t vx_font_unscii_start[];
extern "C" const std::uint8_t vx_font_unscii_end[];
extern "C" const std::uint8_t vx_font_mono_start[];
extern "C" const std::uint8_t vx_font_mono_end[];

namespace vx::ui {
namespace {

// Any failing step gives up the whole collection, so a caller gets both fonts or null.
std::shared_ptr<dwrite::FontCollection> BuildCollection() {
  std::shared_ptr<dwrite::Factory> factory;
  if (dwrite::CreateFactory(dwrite::FactoryType::Shared, &factory) < 0 || !factory) return nullptr;
  std::shared_ptr<dwrite::FontSetBuilder> builder;
  if (factory->CreateFontSetBuilder(&builder) < 0 || !builder) return nullptr;
  for (const EmbeddedFont& font : EmbeddedFonts()) {
    std::shared_ptr<dwrite::FontFile> file;
    if (factory->CreateInMemoryFontFileReference(font.bytes.data(), font.bytes.size(), &file) < 0 || !file) {
      return nullptr;
    }
    // Without a family override the file goes in as it is and keeps its own names; with one, face
    // 0 of the file is listed under the given family.
    if (!font.family) {
      if (builder->AddFontFile(file) < 0) return nullptr;
      continue;
    }
    std::shared_ptr<dwrite::FontFaceReference> face;
    const dwrite::FontProperty family[] = {
        {.propertyId = dwrite::FontPropertyId::WeightStretchStyleFamilyName, .propertyValue = font.family}};
    if (factory->CreateFontFaceReference(file, 0, dwrite::FontSimulations::None, &face) < 0 || !face ||
        builder->AddFontFaceReference(face, family) < 0) {
      return nullptr;
    }
  }
  std::shared_ptr<dwrite::FontSet> set;
  std::shared_ptr<dwrite::FontCollection> collection;
  if (builder->CreateFontSet(&set) < 0 || !set || factory->CreateFontCollectionFromFontSet(set, &collection) < 0) {
    return nullptr;
  }
  return collection;
}

}  // namespace

std::span<const EmbeddedFont> EmbeddedFonts() {
  static const EmbeddedFont kFonts[] = {
      {"unscii-16.ttf", {vx_font_unscii_start, static_cast<std::size_t>(vx_font_unscii_end - vx_font_unscii_start)},
       L"unscii"},
      {"JetBrainsMono-Regular.ttf",
       {vx_font_mono_start, static_cast<std::size_t>(vx_font_mono_end - vx_font_mono_start)}},
  };
  return kFonts;
}

std::shared_ptr<dwrite::FontCollection> BuiltInFontCollection() {
  static std::once_flag once;
  static std::shared_ptr<dwrite::FontCollection> collection;
  // A failed build is kept as well: later calls return the same null without trying again.
  std::call_once(once, [] { collection = BuildCollection(); });
  return collection;
}

}  // namespace vx::ui
