// Shared by the Shell suites: a screen that records its life in a journal
// and whose editor rectangle, grid, done flag and music cue a case sets, and
// the parts that make such screens for the Shell.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/screen/screen.h"
#include "game/shell/shell.h"
#include "game/shell/shell_parts.h"
#include "game/textmode/painter.h"
#include "tests/game/shell/shell_stage.h"

namespace Vesk::testing {

// What a recording screen does, set by the case before or after it is made.
struct ScreenScript {
  vx::Rect editorRect{};
  bool closeOnUpdate = false;  // raises done in its first update
  bool journalUpdates = false;  // notes each update as name + " update"
  std::string statusHint{};      // set by each paint when not empty
  bool takesKeys = false;        // takes every key, noting it as name + " key"
  Cue musicCue = Cue::Default;
  double nextChangeIn = std::numeric_limits<double>::infinity();
  bool usesBootGrid = false;
};

class RecordingScreen : public Screen {
 public:
  RecordingScreen(Shell* shell, std::vector<std::string>* journal, std::string name, ScreenScript script = {})
      : Screen(shell), script(script), journal_(journal), name_(std::move(name)) {}
  ~RecordingScreen() override { journal_->push_back(name_ + " destroyed"); }

  void Enter() override { journal_->push_back(name_ + " enter"); }
  void Leave() override { journal_->push_back(name_ + " leave"); }
  void Update(double) override {
    if (script.journalUpdates) journal_->push_back(name_ + " update");
    if (script.closeOnUpdate) done = true;
  }
  void Paint(Painter& painter) override {
    journal_->push_back(name_ + " paint");
    if (!script.statusHint.empty()) painter.SetStatusHint(script.statusHint);
  }
  void PaintAboveEditor(Painter&) override { journal_->push_back(name_ + " paint above"); }
  bool OnKey(const vx::ui::KeyEvent&) override {
    if (script.takesKeys) journal_->push_back(name_ + " key");
    return script.takesKeys;
  }
  vx::Rect EditorRect() const override { return script.editorRect; }
  Cue MusicCue() const override { return script.musicCue; }
  double NextChangeIn() const override { return script.nextChangeIn; }
  bool UsesBootGrid() const override { return script.usesBootGrid; }
  const char* Name() const override { return name_.c_str(); }

  ScreenScript script;

 private:
  std::vector<std::string>* journal_;
  std::string name_;
};

// Parts whose Splash and Title are recording screens named "splash" and
// "title", writing into `journal`.
inline ShellParts RecordingParts(std::vector<std::string>* journal) {
  ShellParts parts;
  parts.makeSplash = [journal](Shell& shell) {
    return std::make_unique<RecordingScreen>(&shell, journal, "splash");
  };
  parts.makeTitle = [journal](Shell& shell) {
    return std::make_unique<RecordingScreen>(&shell, journal, "title");
  };
  return parts;
}

}  // namespace Vesk::testing
