// The Pause overlay: a small dialog box with the in-game menu.
#include "game/screens/pause.h"

#include <memory>
#include <string>

#include "game/screen/virtual_keys.h"
#include "game/screens/menu_screen.h"
#include "game/screens/screens.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// Draws the in-game menu as a form in a dialog box and carries out the chosen item. Key events
// enter through OnKey, where F1 and Alt+X go straight to Choose, while the rest pass through the
// form and reach Apply as form events. Unlocked gates the Board and the binder alike in the drawn
// rows and in Choose, and the binder in the status hints too. Setting done is how a choice closes
// the menu.
constexpr std::int32_t kPauseBoxWidth = 36;

struct PauseItem {
  std::uint32_t id;
  const char* label;
  const char* keyText;
  bool needsStage1;
};

// Paint adds the rows in this order. Its counts of 6 and 4 must match the table's length with and
// without the two needsStage1 rows.
constexpr PauseItem kPauseItems[] = {
    {Pause::kResume, "~R~esume", "Esc", false},
    {Pause::kBoard, "Ticket ~b~oard", "", true},
    {Pause::kBinder, "~S~pec binder", "F1", true},
    {Pause::kOptions, "~O~ptions", "", false},
    {Pause::kTitle, "~T~itle screen", "", false},
    {Pause::kExit, "E~x~it to DOS", "Alt+X", false},
};

}  // namespace

bool Pause::Unlocked() const { return shell()->UnlockStage() >= 1; }

// The unlock test is repeated here because OnKey sends F1 straight in, whether or not the row is
// drawn. Exit leaves done alone, so asking the question does not itself close the menu.
void Pause::Choose(std::uint32_t id) {
  Shell& shell = *this->shell();
  switch (id) {
    case kResume:
      shell.PlaySound(InterfaceSound::Back);
      done = true;
      break;
    case kBoard:
      if (!Unlocked()) return;
      done = true;
      shell.PlaySound(InterfaceSound::Accept);
      shell.OpenBoard(shell.progress().current);
      break;
    case kBinder:
      if (!Unlocked()) return;
      done = true;
      shell.PlaySound(InterfaceSound::Open);
      shell.OpenBinder("");
      break;
    case kOptions:
      done = true;
      shell.OpenOptions();
      break;
    case kTitle:
      done = true;
      shell.PlaySound(InterfaceSound::Back);
      shell.OpenTitle();
      break;
    case kExit:
      AskExit(shell, "Exit to DOS? Firmware is saved first.");
      break;
    default:
      break;
  }
}

void Pause::Enter() { form_.focusedId = kResume; }

void Pause::Paint(Painter& painter) {
  const bool unlocked = Unlocked();
  // The box height follows the row count: 6 rows give a box 10 high, 4 rows one 8 high.
  const std::int32_t n = unlocked ? 6 : 4;
  const CellRect inner = painter.DrawDialogBox(painter.CenteredRect(kPauseBoxWidth, n + 4), "MENU");
  form_.Begin(painter, painter.theme->dialog);
  std::int32_t row = inner.y + 1;
  for (const PauseItem& item : kPauseItems) {
    if (item.needsStage1 && !unlocked) continue;
    form_.AddCommand(item.id, inner.x + 1, row++, inner.width - 2, item.label, item.keyText, /*enabled=*/true);
  }
  form_.End();
}

void Pause::Apply(const FormEvent& event) {
  if (event.kind == FormEventKind::Cancel) {
    shell()->PlaySound(InterfaceSound::Back);
    done = true;
  } else if (event.kind == FormEventKind::Activated) {
    Choose(event.id);
  }
}

bool Pause::OnKey(const vx::ui::KeyEvent& event) {
  // Both shortcuts are tested before the form sees the key. 'X' - 'A' is 23, and letter key codes
  // run in sequence, so the second test matches X.
  if (event.virtual_key == Vk::F1) {
    Choose(kBinder);
  } else if (event.virtual_key == Vk::A + ('X' - 'A') && (event.modifiers & KeyMod::Alt) != 0) {
    Choose(kExit);
  } else {
    Apply(KeyWithFocusSound(*shell(), form_, event));
  }
  return true;
}

void Pause::DescribeStatus(StatusInfo& status) {
  status.filled = true;
  status.title = "PAUSED";
  status.hints.push_back({.keyText = "Esc", .label = "Resume", .virtualKey = Vk::Escape, .enabled = true});
  // While locked, F1 is not offered, since Choose would ignore it.
  if (Unlocked()) {
    status.hints.push_back({.keyText = "F1", .label = "Spec binder", .virtualKey = Vk::F1, .enabled = true});
  }
  status.hints.push_back({.keyText = "Alt+X",
                          .label = "Exit",
                          .virtualKey = Vk::A + ('X' - 'A'),
                          .modifiers = KeyMod::Alt,
                          .enabled = true});
}

const char* Pause::Name() const { return "pause"; }

std::unique_ptr<Screen> MakePause(Shell& shell) { return std::make_unique<Pause>(&shell); }

}  // namespace Vesk
