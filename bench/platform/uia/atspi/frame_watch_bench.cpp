// What the accessibility bridge costs a frame on the Bench while the player
// types: the frame watch reads the thread's windows, the window with the
// keyboard, the code editor that has it (its whole text and caret) and the
// elements above it with their children on the window's thread. Goal: at
// most 0.1 ms a frame when nothing changed.
// The firmware is the longest reference firmware of the content; the typed
// frame inserts one character and reads the change. The same for the
// gallery's Name entry, a text box among every stock control: its window
// has the wider and deeper tree above the focus.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/utf.h"
#include "platform/uia/atspi/watch.h"
#include "platform/win32/headless.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "toolkit/window/window.h"
#include "tools/gallery/gallery.h"

#ifndef VESK_BENCH_FIRMWARE
#error "VESK_BENCH_FIRMWARE names the firmware the editor holds"
#endif

namespace {

std::wstring Firmware() {
  std::ifstream file(VESK_BENCH_FIRMWARE, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return vx::Utf8ToUtf16(text.str());
}

// A shown, active window whose focused code editor holds the firmware,
// beside a few other elements, as on the Bench.
struct BenchWindow {
  vx::ui::Window window;
  std::shared_ptr<vx::ui::CodeEditor> editor = std::make_shared<vx::ui::CodeEditor>();
  bool made = false;

  BenchWindow() {
    win32::headless::Reset();
    vx::ui::InstallAutomationProvider();
    if (!window.CreateWithDefaults(L"Bench", 1440, 900)) return;
    auto panel = std::make_shared<vx::ui::StackPanel>(vx::ui::Orientation::Vertical);
    for (int i = 0; i < 20; ++i) panel->AddChild(std::make_shared<vx::ui::Element>());
    panel->AddChild(editor);
    editor->SetText(Firmware(), vx::ui::TextNotify::kSilent);
    editor->SetName(L"Code editor");
    window.SetContent(panel);
    window.ShowAndActivate();
    window.SetFocusedElement(editor.get());
    made = true;
  }
};

void BM_FrameWatchNothingChanged(benchmark::State& state) {
  BenchWindow bench;
  if (!bench.made) return state.SkipWithError("no window");
  uia::atspi::FrameWatch watch;
  watch.Step();
  for (auto _ : state) {
    uia::atspi::FrameWatch::Changes changes = watch.Step();
    if (changes.Any()) return state.SkipWithError("a change where there was none");
  }
}
BENCHMARK(BM_FrameWatchNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_FrameWatchTypedCharacter(benchmark::State& state) {
  BenchWindow bench;
  if (!bench.made) return state.SkipWithError("no window");
  uia::atspi::FrameWatch watch;
  watch.Step();
  for (auto _ : state) {
    bench.editor->InsertText(L"x", vx::ui::UndoCoalesce::kJoinTyping);
    if (!watch.Step().focus_changed) return state.SkipWithError("the typed character was not seen");
  }
}
BENCHMARK(BM_FrameWatchTypedCharacter)->Unit(benchmark::kMicrosecond);

void BM_FrameWatchGalleryTypedCharacter(benchmark::State& state) {
  win32::headless::Reset();
  vx::ui::InstallAutomationProvider();
  vesk::gallery::GalleryPtr gallery = vesk::gallery::SetUp(1200, 760);
  if (!gallery) return state.SkipWithError("no window");
  vx::ui::Window& window = vesk::gallery::WindowOf(*gallery);
  window.ShowAndActivate();
  window.Relayout();
  auto name = std::dynamic_pointer_cast<vx::ui::TextBox>(window.Root()->FindByName(L"GalleryName"));
  if (!name) return state.SkipWithError("no Name entry");
  window.SetFocusedElement(name.get());
  uia::atspi::FrameWatch watch;
  watch.Step();
  for (auto _ : state) {
    if (name->Text().size() > 1000) name->SetText(L"");
    name->InsertCommittedText(L"x");
    if (!watch.Step().focus_changed) return state.SkipWithError("the typed character was not seen");
  }
}
BENCHMARK(BM_FrameWatchGalleryTypedCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
