// One keystroke in the command palette over 5,000 commands: the search
// texts are folded once when the list is installed, and each pass scores
// every command and keeps the ten best by bisection. Goal: under 2 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "toolkit/controls/palette/command_palette.h"

namespace {

constexpr const wchar_t* kVerbs[] = {L"Open", L"Close", L"Toggle", L"Show", L"Export", L"Rename", L"Focus"};
constexpr const wchar_t* kNouns[] = {L"File", L"Panel", L"Mixer Track", L"Timeline Marker", L"Project Settings",
                                     L"Output Device", L"Plug-in Window", L"Session Notes"};

void BM_FilterFiveThousandCommands(benchmark::State& state, const wchar_t* query) {
  vx::ui::CommandPaletteDialog palette;
  vx::ui::CommandPaletteDialog::Commands list;
  for (int i = 0; i < 5000; ++i) {
    vx::ui::CommandPaletteDialog::Command c;
    c.title = std::wstring(kVerbs[i % 7]) + L" " + kNouns[(i / 7) % 8] + L" " + std::to_wstring(i);
    c.keywords = L"group" + std::to_wstring(i % 50);
    c.enabled = i % 13 != 0;
    list.push_back(std::move(c));
  }
  palette.SetCommands(std::move(list));
  palette.input->SetText(query);
  for (auto _ : state) {
    palette.ApplyFilter();
    benchmark::DoNotOptimize(palette.visibleRows.data());
  }
  state.counters["rows"] = static_cast<double>(palette.visibleRows.size());
}

BENCHMARK_CAPTURE(BM_FilterFiveThousandCommands, substring, L"track")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilterFiveThousandCommands, fuzzy, L"tgmt")->Unit(benchmark::kMicrosecond);

}  // namespace
