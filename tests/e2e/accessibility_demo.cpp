// A toolkit window for the accessibility-bus end-to-end case: a menu bar, a
// button that counts its clicks and a slider, each change shown in a label,
// and a text box,
// with the bridge to the bus running. It saves the window as a PNG before the
// bridge starts and again when it ends, prints "clicks=N value=V" and exits
// after the given seconds.
// Usage: accessibility_demo SECONDS FIRST.png LAST.png
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/utf.h"
#include "platform/uia/atspi/bridge.h"
#include "platform/win32/x11/x11.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "toolkit/window/window.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  if (argc != 4) {
    std::fputs("usage: accessibility_demo SECONDS FIRST.png LAST.png\n", stderr);
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const std::wstring first_png = vx::Utf8ToUtf16(argv[2]);
  const std::wstring last_png = vx::Utf8ToUtf16(argv[3]);
  if (!win32::x11::Install()) {
    std::fputs("accessibility_demo: no display\n", stderr);
    return 77;
  }
  vx::ui::ApplyThemePreset(vx::ui::PresetIdOrDefault("default"));
  vx::ui::InstallAutomationProvider();

  vx::ui::Window window;
  if (!window.CreateWithDefaults(L"Accessibility demo", 480, 320)) return 1;
  auto panel = std::make_shared<vx::ui::StackPanel>(vx::ui::Orientation::Vertical);
  auto button = std::make_shared<vx::ui::Button>(L"Count");
  auto clicks_label = std::make_shared<vx::ui::Label>(L"Clicks: 0");
  auto slider = std::make_shared<vx::ui::Slider>();
  auto value_label = std::make_shared<vx::ui::Label>(L"Value: 0");
  auto note = std::make_shared<vx::ui::TextBox>();
  note->SetAccessibleName(L"Note", /*literal=*/true);
  button->SetName(L"count-button");
  slider->SetName(L"level-slider");
  slider->SetAccessibleName(L"Level", /*literal=*/true);
  slider->Maximum = 100;
  int clicks = 0;
  button->ClickCallback = [&] { clicks_label->SetText(L"Clicks: " + std::to_wstring(++clicks)); };
  slider->ValueChangedCallback = [&](float value) {
    value_label->SetText(L"Value: " + std::to_wstring(static_cast<int>(value)));
  };
  panel->AddChild(button);
  panel->AddChild(clicks_label);
  panel->AddChild(slider);
  panel->AddChild(value_label);
  panel->AddChild(note);
  window.SetContent(panel);
  window.SetMenuBar({vx::ui::MenuSpec{L"&File", {vx::ui::MenuItem(1, L"Quit")}}},
                    [&window](int) { window.RequestClose(); });
  window.SetFocusedElement(button.get());
  window.ShowAndActivate();

  if (!window.SaveSnapshot(first_png)) std::fputs("accessibility_demo: the first snapshot failed\n", stderr);
  double elapsed = 0;
  bool closing = false;
  window.SetFrameCallback([&](double step) {
    elapsed += step;
    if (elapsed >= seconds && !closing) {
      closing = true;
      if (!window.SaveSnapshot(last_png)) std::fputs("accessibility_demo: the last snapshot failed\n", stderr);
      window.RequestClose();
    }
  });
  auto bridge = uia::atspi::Bridge::Start({.application_name = "Accessibility demo"});
  const int result = vx::ui::Window::RunLoop();
  bridge.reset();
  std::printf("clicks=%d value=%d\n", clicks, static_cast<int>(slider->Value));
  return result;
}
