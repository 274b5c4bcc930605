// The two font files the game carries ("JetBrains Mono" and "unscii") and
// their registration with the toolkit's font catalogue, with the two Unscii
// faces derived from the one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vesk {

// The embedded font files' bytes, alive for the whole process.
std::span<const std::uint8_t> EmbeddedMonoFont();
std::span<const std::uint8_t> EmbeddedUnsciiFont();

// Registers "JetBrains Mono", then "unscii 18" (setting Unscii18Registered)
// and "unscii 16" derived from the Unscii file; a face that cannot be
// derived prints its line on standard error, and without the 16 face the
// unchanged file is registered. The derived files are never freed. Call once,
// before the font catalogue is first used.
void RegisterGameFonts();

}  // namespace Vesk
