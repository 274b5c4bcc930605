// The platform-service hooks. This system offers no such service, so every
// hook does nothing and answers 0, false or an empty text; the callers then
// keep the plain data folder, show no on-screen keyboard and hand presence
// and achievements to no one. A build for a platform with such a service
// fills these in without touching the callers.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "game/screens/platform_hooks.h"
#include "game/screens/screens.h"

namespace Vesk {

// The same answer every time: the Shell asks twice while it picks the folder.
std::int32_t PlatformUserId() { return 0; }

void PlatformStart() {}

void PlatformShutdown() {}

bool PlatformCanShowKeyboard() { return false; }

bool PlatformShowKeyboard(std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*width*/, std::int32_t /*height*/) {
  return false;
}

void PlatformSetPresence(std::string_view /*text*/) {}

// Receives the live set; nothing keeps the reference past the call.
void PlatformSyncAchievements(const std::set<std::string, std::less<>>& /*achievements*/) {}

bool PlatformOverlayActive() { return false; }

std::string PlatformLanguage() { return {}; }

}  // namespace Vesk
