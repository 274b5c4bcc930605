// vesk_dock_demo: opens the dock demo on the X display and runs until its
// window closes.
#include <clocale>
#include <cstdio>

#include "platform/win32/x11/x11.h"
#include "toolkit/foundation/theme/presets.h"
#include "tools/dock_demo/dock_demo.h"

int main() {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!win32::x11::Install()) {
    std::fputs("dock demo: no X display\n", stderr);
    return 1;
  }
  vx::ui::ApplyThemePreset("default");
  vesk::dock_demo::DockDemo demo;
  if (!vesk::dock_demo::SetUp(demo, 960, 600)) {
    std::fputs("dock demo: the window could not be made\n", stderr);
    return 1;
  }
  demo.window->ShowAndActivate();
  return vx::ui::Window::RunLoop();
}
