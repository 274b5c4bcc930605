// The painter's hook to the chrome-painter registry. The registry lives with
// the window chrome, a layer above the painter; the chrome installs its
// starter when it is linked in, and every Renderer construction runs it, so
// the registry and its theme listener exist before the first window paints.
#pragma once

namespace vx::ui {

using ChromeRegistryStarter = void (*)();

// Installs the starter (null removes it).
void SetChromeRegistryStarter(ChromeRegistryStarter starter);
// Runs the installed starter; nothing when none is installed (a program that
// paints no chrome).
void StartChromeRegistry();

}  // namespace vx::ui
