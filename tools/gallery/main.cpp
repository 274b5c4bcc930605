// vesk_gallery: opens the gallery on the X display with the accessibility
// bridge running, and runs until its window closes (File > Exit, Alt+F4) or,
// with --seconds N, for N seconds.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/uia/atspi/bridge.h"
#include "platform/win32/x11/x11.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "tools/gallery/gallery.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  double seconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fputs("usage: vesk_gallery [--seconds N]\n", stderr);
      return 2;
    }
  }
  if (!win32::x11::Install()) {
    std::fputs("gallery: no X display\n", stderr);
    return 1;
  }
  vx::ui::ApplyThemePreset("default");
  vx::ui::InstallAutomationProvider();
  auto gallery = vesk::gallery::SetUp(1200, 760);
  if (!gallery) {
    std::fputs("gallery: the window could not be made\n", stderr);
    return 1;
  }
  vx::ui::Window& window = vesk::gallery::WindowOf(*gallery);
  if (seconds > 0) {
    double elapsed = 0;
    window.SetFrameCallback([&window, &elapsed, seconds](double step) {
      elapsed += step;
      if (elapsed >= seconds) window.RequestClose();
    });
  }
  window.ShowAndActivate();
  auto bridge = uia::atspi::Bridge::Start({.application_name = "Gallery"});
  const int result = vx::ui::Window::RunLoop();
  bridge.reset();
  return result;
}
