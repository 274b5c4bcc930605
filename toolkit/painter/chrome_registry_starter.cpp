// The chrome-registry starter hook.
#include "toolkit/painter/chrome_registry_starter.h"

namespace vx::ui {

namespace {
constinit ChromeRegistryStarter g_starter = nullptr;
}  // namespace

void SetChromeRegistryStarter(ChromeRegistryStarter starter) { g_starter = starter; }

void StartChromeRegistry() {
  if (g_starter) g_starter();
}

}  // namespace vx::ui
