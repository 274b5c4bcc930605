// The Shell's services for the screens: settings and their file, content,
// progress and the unlock rules, achievements, notices' links and the
// vi-keys binder page.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/utf.h"
#include "card/content/content_files.h"
#include "card/content/player_files.h"
#include "game/shell/achievements.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/shell/unlock_rules.h"
#include "game/shell/vi_keys_page.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/element/motion.h"
#include "toolkit/foundation/platform_services/shell_open.h"
#include "toolkit/window/window.h"

namespace Vesk {
namespace {

// Enters or leaves fullscreen where the window offers it; a window without
// fullscreen support stays as it is.
template <typename W>
void SwitchFullscreen(W& window, bool on) {
  // The test depends on the template parameter, so for a window type without SetFullscreen the
  // call is dropped at compile time instead of failing to build. Outside a template the same test
  // would be a compile error.
  if constexpr (requires { window.SetFullscreen(on); }) window.SetFullscreen(on);
}

// Whether the address is a web address: "http://" or "https://" in any case.
bool IsWebAddress(std::string_view address) {
  auto starts = [&](std::string_view scheme) {
    if (address.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      char c = address[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

}  // namespace

// The name must be relative: joining an absolute path would drop the user folder. Nothing here
// tests for a missing folder, so the savers below ask KeepsFiles() first.
std::string Shell::UserFile(std::string_view name) const {
  return (std::filesystem::path(userFolder_) / std::filesystem::path(name)).string();
}

// ---- Settings ----

void Shell::ChangeSettings(const std::function<void(Settings&)>& change, Persist persist) {
  // Without Persist::Now the new values sit in settings_ only: the sound mix, motion mode, text
  // size and vi keys follow at the next SaveSettings().
  change(settings_);
  if (persist == Persist::Now) SaveSettings();
}

void Shell::PlaySound(InterfaceSound sound, float gain, float pan) {
  soundtrack_->PlaySound(sound, gain, pan);
  if (soundProbe_) soundProbe_(sound);
}

// Applies the settings as well as writing them. A changed look is not applied here; that takes
// ApplyLookChange().
void Shell::SaveSettings() {
  soundtrack().SetMix(settings_.effects_on, settings_.effects_volume, settings_.music_on, settings_.music_volume,
                      settings_.line_on, settings_.line_volume);
  vx::ui::SetMotionMode(settings_.motion ? vx::ui::Motion::On : vx::ui::Motion::Off);
  WriteSettingsFile();
  // The wish is cut down to what the grid can show before it is compared. With Large set but not
  // possible, both sides are false and the grids are not refitted on every save. A width of 0
  // means there is no area to fit yet.
  const bool wanted_large = settings_.text_size == TextSize::Large && mainGrid_.largeTextPossible;
  if (Bounds().width > 0 && mainGrid_.largeText != wanted_large) FitGrids();
  if (editor_ != nullptr) PlaceEditor();
  SetViKeys();
  Repaint();
}

// A real window's own state wins over the setting, which answers only when there is no window.
bool Shell::IsFullscreen() const { return window_ != nullptr ? window_->IsFullscreen() : settings_.fullscreen; }

void Shell::SetFullscreen(bool on) {
  settings_.fullscreen = on;
  if (window_ != nullptr) {
    SwitchFullscreen(*window_, on);
    if (!on) window_->ShowMaximized();
  }
  // Only the file is written: going through SaveSettings() would also set the mix again and place
  // the editor.
  WriteSettingsFile();
}

void Shell::SaveFailed(FileNotice about, std::string_view record, std::string_view reason) {
  const std::string text = std::string(record) + " could not be saved: " + std::string(reason) + ".";
  // Looked up before ShowFileNotice() below gets the same text. A save that keeps failing for one
  // reason is printed once while its notice stands; another reason makes another text and is
  // printed too.
  const bool told = std::any_of(fileNotices_.begin(), fileNotices_.end(), [&](const StandingNotice& notice) {
    return notice.about == about && notice.text == text;
  });
  if (!told) std::fprintf(stderr, "%s\n", text.c_str());
  ShowFileNotice(about, text);
}

void Shell::WriteSettingsFile() {
  if (!KeepsFiles()) return;
  // The first notice is for a save that fails, the second for a file another program changed. Once
  // the folder is lost, the text goes to an unsaved copy instead.
  SavePlayerFile(FileNotice::Settings, FileNotice::SettingsChanged, "Settings", UserFile("settings.json"),
                 SettingsFileText(settings_));
}

// Compares the look in effect with the one wanted, so a call without a change costs nothing. The
// grid must be brought up to date before ApplyLook(), which takes the cell width and font scaling
// from it.
void Shell::ApplyLookChange() {
  if (mainGrid_.look == settings_.look) return;
  if (Bounds().width > 0) {
    FitGrids();
  } else {
    mainGrid_.look = settings_.look;
  }
  ApplyLook();
  if (editor_ != nullptr) PlaceEditor();
  Repaint();
}

// Safe to repeat: the page is added only when absent and removed only when present. LoadContent()
// replaces campaign_ whole, so a page added here is gone until this runs again.
void Shell::SetViKeys() {
  if (editor_ != nullptr) editor_->SetViMode(settings_.vi_keys);
  auto& pages = campaign_.pages;
  auto page = std::find_if(pages.begin(), pages.end(), [](const tb::BinderPage& p) { return p.id == kViKeysPageId; });
  if (!settings_.vi_keys && page != pages.end()) {
    pages.erase(page);
  } else if (settings_.vi_keys && page == pages.end()) {
    pages.push_back(BuildViKeysAppendix());
  }
}

// ---- Content and progress ----

void Shell::LoadContent() {
  // Loading runs every ticket's reference firmware on every test; the result
  // depends on the files alone, so the process keeps the last load with its
  // files and a Shell made again over the same files copies it.
  struct Loaded {
    // The files are shared read-only with each Shell, while the campaign and coaching are copied,
    // because a Shell edits its own: SetViKeys() changes the pages and FindCoach() hands out a
    // writable entry.
    std::shared_ptr<const tb::ContentFiles> files;
    tb::Campaign campaign;
    CoachMap coaching;
  };
  static std::mutex mutex;
  static std::unique_ptr<const Loaded> last;
  std::string ignored;
  tb::ContentFiles files = tb::GameContentFiles(&ignored);
  if (!ignored.empty()) {
    std::fprintf(stderr, "content: %s\n", ignored.c_str());
    if (interactive_) ShowFileNotice(FileNotice::ContentFolder, ignored + ". The built-in content is played.");
  }
  {
    // Held through the load and the copies: a second Shell waits for the result instead of loading
    // again, and `last` cannot be replaced while it is being copied.
    std::lock_guard lock(mutex);
    if (!last || *last->files != files) {
      auto loaded = std::make_unique<Loaded>();
      // Both readers need the files, so they run before the move below empties them.
      tb::LoadCampaign(files, loaded->campaign);
      loaded->coaching = ReadCoaching(files);
      loaded->files = std::make_shared<const tb::ContentFiles>(std::move(files));
      last = std::move(loaded);
    }
    campaign_ = last->campaign;
    coaching_ = last->coaching;
    contentFiles_ = last->files;
  }
  for (const std::string& problem : campaign_.problems) std::fprintf(stderr, "content: %s\n", problem.c_str());
}

void Shell::ChangeProgress(const std::function<void(tb::Progress&)>& change, Persist persist) {
  change(progress_);
  if (persist == Persist::Now) SaveProgress();
}

void Shell::SaveProgress() {
  if (!KeepsFiles()) return;
  SavePlayerFile(FileNotice::Progress, FileNotice::ProgressChanged, "Progress", UserFile("progress.json"),
                 tb::ProgressText(progress_));
}

bool Shell::LoadFirmware(std::string_view ticket_id, std::int32_t slot, std::string& text) {
  if (!KeepsFiles()) return false;
  tb::UnreadableFirmware unreadable;
  const bool loaded = tb::LoadFirmware(userFolder_, std::string(ticket_id), slot, text, &unreadable);
  const std::string path = tb::FirmwarePath(userFolder_, std::string(ticket_id), slot);
  // Noted after the load, even when nothing was loaded, so that later checks for outside changes
  // and guarded saves compare with the file as it stands now.
  if (!path.empty()) fileVersions_.NoteRead(path);
  if (unreadable.why.empty()) return loaded;
  const std::string name = std::filesystem::path(path).filename().string();
  std::string notice = name + " " + unreadable.why;
  if (unreadable.kept_as.empty()) {
    notice += " and could not be kept aside: " + unreadable.error + ".";
  } else {
    notice += ": kept as " + std::filesystem::path(unreadable.kept_as).filename().string() + ".";
    // A true result despite an unreadable file means the text came from the backup; otherwise the
    // caller's own first text stands.
    notice += loaded ? " Its backup copy is loaded." : " The ticket's first text is loaded.";
  }
  std::fprintf(stderr, "firmware: %s\n", notice.c_str());
  ShowFileNotice(FileNotice::FirmwareUnreadable, notice);
  return loaded;
}

bool Shell::SaveFirmware(std::string_view ticket_id, std::int32_t slot, const std::string& text) {
  if (!KeepsFiles()) return false;
  const std::string path = tb::FirmwarePath(userFolder_, std::string(ticket_id), slot);
  if (path.empty()) {
    std::string error;
    tb::SaveFirmware(userFolder_, std::string(ticket_id), slot, text, &error);  // fails, and says why
    SaveFailed(FileNotice::Firmware, "Firmware", error);
    return false;
  }
  return SavePlayerFile(FileNotice::Firmware, FileNotice::FirmwareChanged, "Firmware", path, text);
}

void Shell::RecordSolve(const SolveRecord& solve) {
  progress_.RecordSolve(solve.ticketId, solve.ticks, solve.lines, tb::UnixSecondsNow());
  // The result of find() is used unchecked, so the entry must already exist:
  // progress_.RecordSolve() has to come first.
  tb::TicketProgress& entry = progress_.tickets.find(solve.ticketId)->second;
  entry.slot = solve.slot;
  // The slot follows the latest solve, but hints never go down: 3 stored and 1 used now stays 3.
  entry.hints = std::max(entry.hints, solve.hints);
  SaveProgress();
}

// True means the record in memory was cleared, not that the file was written; a failed save shows
// only as a notice. Achievements are part of the record and go with it.
bool Shell::ResetProgress() {
  if (!interactive_) return false;
  progress_ = tb::Progress{};
  SaveProgress();
  return true;
}

// The pointer leads into this Shell's own coaching_, so it must not be kept across LoadContent(),
// which assigns that map anew.
CoachEntry* Shell::FindCoach(std::string_view ticket_id) {
  auto entry = coaching_.find(ticket_id);
  return entry != coaching_.end() ? &entry->second : nullptr;
}

const CoachEntry* Shell::FindCoachConst(std::string_view ticket_id) const {
  return Vesk::FindCoach(coaching_, ticket_id);
}

bool Shell::IsCoaching(std::string_view ticket_id) const {
  // The Vesk:: prefix is needed here and in the calls below: inside the class the bare name would
  // find the member itself, not the free rule function.
  return Vesk::IsCoaching(campaign_, progress_, settings_, coaching_, ticket_id);
}

bool Shell::IsTicketOpen(std::string_view ticket_id) const {
  return Vesk::IsTicketOpen(campaign_, progress_, settings_, ticket_id);
}

bool Shell::IsShiftOpen(std::int32_t shift) const { return Vesk::IsShiftOpen(campaign_, progress_, settings_, shift); }

std::int32_t Shell::UnlockStage() const { return Vesk::UnlockStage(campaign_, progress_, settings_); }

std::string Shell::NextOpenTicket(std::string_view ticket_id) const {
  return Vesk::NextOpenTicket(campaign_, progress_, settings_, ticket_id);
}

std::string Shell::ContinueTicket() const { return Vesk::ContinueTicket(campaign_, progress_, settings_); }

void Shell::SetPresence(std::string_view text) {
  if (text == presence_) return;
  presence_ = std::string(text);
  if (parts_.platformSetPresence) parts_.platformSetPresence(presence_);
}

// ---- Achievements ----

void Shell::UnlockAchievement(std::string_view id) {
  if (!interactive_ || settings_.open_all) return;
  // Lets EvaluateAchievements() pass every earned id each time: one already held brings no second
  // save, toast or sound.
  if (progress_.achievements.contains(id)) return;
  progress_.achievements.insert(std::string(id));
  SaveProgress();
  Toast("Achievement: " + FindAchievementTitle(id), ToastKind::Notice);
  PlaySound(InterfaceSound::Achievement, 0.8f);
}

void Shell::EvaluateAchievements() {
  if (!interactive_ || settings_.open_all) return;
  for (const std::string& id : EarnedAchievements(campaign_, progress_)) UnlockAchievement(id);
}

// ---- Links ----

void Shell::OpenUrl(std::string_view address) {
  // The scheme is tested first, so any other kind of address never reaches ShellOpen(); the player
  // sees the same alert as for a browser that did not start.
  if (!IsWebAddress(address) || !vx::platform::ShellOpen(vx::Utf8ToUtf16(address))) {
    Toast("Browser failed to open.", ToastKind::Alert);
  }
}

}  // namespace Vesk
