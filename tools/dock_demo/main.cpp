// vesk_dock_demo: opens the dock demo on the X display with the
// accessibility bridge running, and runs until its window closes.
#include <clocale>
#include <cstdio>

#include "platform/uia/atspi/bridge.h"
#include "platform/win32/x11/x11.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "tools/dock_demo/dock_demo.h"

int main() {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!win32::x11::Install()) {
    std::fputs("dock demo: no X display\n", stderr);
    return 1;
  }
  vx::ui::ApplyThemePreset("default");
  vx::ui::InstallAutomationProvider();
  vesk::dock_demo::DockDemo demo;
  if (!vesk::dock_demo::SetUp(demo, 960, 600)) {
    std::fputs("dock demo: the window could not be made\n", stderr);
    return 1;
  }
  demo.window->ShowAndActivate();
  auto bridge = uia::atspi::Bridge::Start({.application_name = "Dock demo"});
  const int result = vx::ui::Window::RunLoop();
  bridge.reset();
  return result;
}
