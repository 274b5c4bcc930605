// The lookup of the music tracks compiled into the program.
#include <cstdint>

#include "card/content/content_files.h"
#include "game/shell/audio/soundtrack.h"

namespace tb::embedded_music {
// Finds the text of a music track by its number: the number gives a name, the name gives a path,
// and the path is compared with each entry of a table built into the program.
extern const EmbeddedContent kEmbeddedContent[];
extern const std::uint64_t kEmbeddedContentCount;
}  // namespace tb::embedded_music

namespace Vesk {

namespace music = tb::embedded_music;

std::string_view EmbeddedTrackSource(std::int32_t index) {
  const std::string_view name = Soundtrack::TrackName(index);
  if (name.empty()) return {};
  constexpr std::string_view kFolder = "music/";
  constexpr std::string_view kExtension = ".sonel";
  for (std::uint64_t i = 0; i < music::kEmbeddedContentCount; ++i) {
    const tb::EmbeddedContent& entry = music::kEmbeddedContent[i];
    const std::string_view path = entry.path;
    // The lengths must match first, so the three parts cover the whole path: for "abc" that is 6 +
    // 3 + 6 = 15 characters, and "music/abc/x.sonel" with 17 is turned down.
    if (path.size() == kFolder.size() + name.size() + kExtension.size() && path.starts_with(kFolder) &&
        path.substr(kFolder.size(), name.size()) == name && path.ends_with(kExtension))
      return std::string_view(entry.text, entry.length);
  }
  return std::string_view("", 0);
}

}  // namespace Vesk
