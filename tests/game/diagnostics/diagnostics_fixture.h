// Shared by the diagnostics suites: a non-interactive Shell over the
// embedded content whose screens are probes. A probe is named after what
// opened it ("bench:" and the ticket id, "board:" and the focus, "title",
// "pause" and so on), records the automation texts it is sent and knows
// every one of them but "frob".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/screen/screen.h"
#include "game/shell/shell.h"
#include "game/shell/shell_parts.h"
#include "tests/game/shell/shell_stage.h"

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

// Whether a screen opened for an id is named "what:id" or just "what".
enum class IdInName : std::uint8_t { No = 0, Yes = 1 };
using MakeNamedScreen = std::function<std::unique_ptr<Screen>(Shell&, std::string)>;

// Shell parts whose every factory makes `make` of the screen's name: "start"
// for the Splash, "title", "credits", "options", "pause", and "board",
// "reader" and "bench" (with ":" and the id when `id_in_name` says so).
inline ShellParts NamedParts(const MakeNamedScreen& make, IdInName id_in_name) {
  ShellParts parts;
  auto plain = [make](const char* name) {
    return [make, name](Shell& shell) -> std::unique_ptr<Screen> { return make(shell, name); };
  };
  auto named = [make, id_in_name](const char* what) {
    return [make, id_in_name, what](Shell& shell, std::string_view id) -> std::unique_ptr<Screen> {
      return make(shell, id_in_name == IdInName::Yes ? std::string(what) + ":" + std::string(id) : what);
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

inline ShellParts ProbeParts() {
  return NamedParts(
      [](Shell& shell, std::string name) -> std::unique_ptr<Screen> {
        return std::make_unique<ProbeScreen>(&shell, std::move(name));
      },
      IdInName::Yes);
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
