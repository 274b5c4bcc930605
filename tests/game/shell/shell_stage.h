// Writable access to a Shell's records for staging a test: the campaign, the
// progress, the settings, the grids and the input state set as a situation
// needs them, without the saves and repaints the Shell's own verbs do.
#pragma once

#include <functional>

#include "game/shell/shell.h"

namespace Vesk {

struct ShellTestAccess {
  Shell& shell;

  Settings& settings() { return shell.settings_; }
  tb::Progress& progress() { return shell.progress_; }
  tb::Campaign& campaign() { return shell.campaign_; }
  CoachMap& coaching() { return shell.coaching_; }
  std::string& userFolder() { return shell.userFolder_; }
  Theme& theme() { return shell.theme_; }
  CellFonts& fonts() { return shell.fonts_; }
  CellImageCache& painterImages() { return shell.painterImages_; }
  CellGrid& mainGrid() { return shell.mainGrid_; }
  CellGrid& bootGrid() { return shell.bootGrid_; }
  float& mainScale() { return shell.mainScale_; }
  float& bootScale() { return shell.bootScale_; }
  double& clock() { return shell.clock_; }
  InputMode& inputMode() { return shell.inputMode_; }
  std::int32_t& pressedHotspot() { return shell.pressedHotspot_; }
  bool& editorFocused() { return shell.editorFocused_; }
  double& toastEnd() { return shell.toastEnd_; }
  // What the status line's message area shows with the editor in `mode`.
  std::string statusMessage(const EditorModeInfo& mode = {}) { return shell.StatusMessage(mode); }
  // Hears every interface sound the Shell plays.
  std::function<void(InterfaceSound)>& soundProbe() { return shell.soundProbe_; }
};

namespace testing {

inline ShellTestAccess Stage(Shell& shell) { return ShellTestAccess{shell}; }

}  // namespace testing
}  // namespace Vesk
