// The two platform-service queries the game never calls; they sit with the
// hooks declared in screens.h and answer as if no service were present.
#pragma once

#include <string>

namespace Vesk {

// Whether a platform overlay covers the game: always false here.
bool PlatformOverlayActive();
// The platform's language tag for the player: always empty here.
std::string PlatformLanguage();

}  // namespace Vesk
