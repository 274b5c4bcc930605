// Shared by the diagnostics suites: a non-interactive Shell over the
// embedded content whose screens are probes. A probe is named after what
// opened it ("bench:" and the ticket id, "board:" and the focus, "title",
// "pause" and so on), records the automation texts it is sent and knows
// every one of them but "frob".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/bench/screen/screen.h"
#include "game/shell/shell.h"
#include "game/shell/shell_parts.h"

namespace Vesk::testing {

class ProbeScreen : public Screen {
 public:
  ProbeScreen(Shell* shell, std::string name) : Screen(shell), name_(std::move(name)) {}
  void Paint(Painter&) override {}
  bool Automate(std::string_view text) override {
    received.emplace_back(text);
    return text != "frob";
  }
  const char* Name() const override { return name_.c_str(); }

  std::vector<std::string> received;

 private:
  std::string name_;
};

inline ShellParts ProbeParts() {
  ShellParts parts;
  auto plain = [](const char* name) {
    return [name](Shell& shell) -> std::unique_ptr<Screen> { return std::make_unique<ProbeScreen>(&shell, name); };
  };
  auto named = [](const char* what) {
    return [what](Shell& shell, std::string_view id) -> std::unique_ptr<Screen> {
      return std::make_unique<ProbeScreen>(&shell, std::string(what) + ":" + std::string(id));
    };
  };
  parts.makeSplash = plain("start");
  parts.makeTitle = plain("title");
  parts.makeCredits = plain("credits");
  parts.makeOptions = plain("options");
  parts.makePause = plain("pause");
  parts.makeBoard = named("board");
  parts.makeReader = named("reader");
  parts.makeBench = named("bench");
  return parts;
}

class DiagnosticsShellTest : public ::testing::Test {
 protected:
  DiagnosticsShellTest() : shell(std::make_shared<Shell>(nullptr, RunKind::Automation, ProbeParts())) {}

  // Completes a queued base-screen switch and names the base screen.
  std::string BaseName() {
    shell->Update(0.0);
    return shell->BaseScreen() != nullptr ? shell->BaseScreen()->Name() : "";
  }
  std::vector<std::string> OverlayNames() const {
    std::vector<std::string> names;
    for (const auto& overlay : shell->Overlays()) names.emplace_back(overlay->Name());
    return names;
  }

  std::shared_ptr<Shell> shell;
};

}  // namespace Vesk::testing
