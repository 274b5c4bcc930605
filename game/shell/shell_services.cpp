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

constexpr std::uint32_t kPaintFlag = 4;

std::string FileIn(const std::string& folder, std::string_view name) {
  return (std::filesystem::path(folder) / std::filesystem::path(name)).string();
}

// Enters or leaves fullscreen where the window offers it; a window without
// fullscreen support stays as it is.
template <typename W>
void SwitchFullscreen(W& window, bool on) {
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

// ---- Settings ----

void Shell::SaveSettings() {
  soundtrack().SetMix(settings.effects_on, settings.effects_volume, settings.music_on, settings.music_volume,
                      settings.line_on, settings.line_volume);
  vx::ui::SetMotionMode(settings.motion ? 1 : 2);
  WriteSettingsFile();
  const bool wanted_large = settings.text_size && mainGrid.largeTextPossible;
  if (Bounds().width > 0 && mainGrid.largeText != wanted_large) FitGrids();
  if (editor_ != nullptr) PlaceEditor();
  SetViKeys();
  Invalidate(kPaintFlag);
}

void Shell::SetFullscreen(bool on) {
  settings.fullscreen = on;
  if (window_ != nullptr) {
    SwitchFullscreen(*window_, on);
    if (!on) window_->ShowMaximized();
  }
  WriteSettingsFile();
}

void Shell::WriteSettingsFile() {
  if (!interactive_) return;
  std::string error;
  if (!WriteSettings(settings, FileIn(userFolder, "settings.json"), &error)) {
    Toast("Settings could not be saved: " + error, ToastKind::Alert);
  }
}

void Shell::ApplyLookChange() {
  if (mainGrid.look == settings.look) return;
  if (Bounds().width > 0) {
    FitGrids();
  } else {
    mainGrid.look = settings.look;
  }
  ApplyLook();
  if (editor_ != nullptr) PlaceEditor();
  Invalidate(kPaintFlag);
}

void Shell::SetViKeys() {
  if (editor_ != nullptr) editor_->SetViMode(settings.vi_keys);
  auto& pages = campaign.pages;
  auto page = std::find_if(pages.begin(), pages.end(), [](const tb::BinderPage& p) { return p.id == kViKeysPageId; });
  if (!settings.vi_keys && page != pages.end()) {
    pages.erase(page);
  } else if (settings.vi_keys && page == pages.end()) {
    pages.push_back(BuildViKeysAppendix());
  }
}

// ---- Content and progress ----

void Shell::LoadContent() {
  // Loading runs every ticket's reference firmware on every test; the result
  // depends on the files alone, so the process keeps the last load with its
  // files and a Shell made again over the same files copies it.
  struct Loaded {
    tb::ContentFiles files;
    tb::Campaign campaign;
    CoachMap coaching;
  };
  static std::mutex mutex;
  static std::unique_ptr<const Loaded> last;
  tb::ContentFiles files = tb::GameContentFiles();
  {
    std::lock_guard lock(mutex);
    if (!last || last->files != files) {
      auto loaded = std::make_unique<Loaded>();
      tb::LoadCampaign(files, loaded->campaign);
      loaded->coaching = ReadCoaching(files);
      loaded->files = std::move(files);
      last = std::move(loaded);
    }
    campaign = last->campaign;
    coaching = last->coaching;
  }
  for (const std::string& problem : campaign.problems) std::fprintf(stderr, "content: %s\n", problem.c_str());
}

void Shell::SaveProgress() {
  if (!interactive_) return;
  std::string error;
  if (!tb::SaveProgress(FileIn(userFolder, "progress.json"), progress, &error)) {
    Toast("Progress could not be saved: " + error, ToastKind::Alert);
  }
}

void Shell::RecordSolve(const SolveRecord& solve) {
  progress.RecordSolve(solve.ticketId, solve.ticks, solve.lines, tb::UnixSecondsNow());
  tb::TicketProgress& entry = progress.tickets.find(solve.ticketId)->second;
  entry.slot = solve.slot;
  entry.hints = std::max(entry.hints, solve.hints);
  SaveProgress();
}

bool Shell::ResetProgress() {
  if (!interactive_) return false;
  progress = tb::Progress{};
  SaveProgress();
  return true;
}

CoachEntry* Shell::FindCoach(std::string_view ticket_id) {
  auto entry = coaching.find(ticket_id);
  return entry != coaching.end() ? &entry->second : nullptr;
}

const CoachEntry* Shell::FindCoachConst(std::string_view ticket_id) const {
  return Vesk::FindCoach(coaching, ticket_id);
}

bool Shell::IsCoaching(std::string_view ticket_id) const {
  return Vesk::IsCoaching(campaign, progress, settings, coaching, ticket_id);
}

bool Shell::IsTicketOpen(std::string_view ticket_id) const {
  return Vesk::IsTicketOpen(campaign, progress, settings, ticket_id);
}

bool Shell::IsShiftOpen(std::int32_t shift) const { return Vesk::IsShiftOpen(campaign, progress, settings, shift); }

std::int32_t Shell::UnlockStage() const { return Vesk::UnlockStage(campaign, progress, settings); }

std::string Shell::NextOpenTicket(std::string_view ticket_id) const {
  return Vesk::NextOpenTicket(campaign, progress, settings, ticket_id);
}

std::string Shell::ContinueTicket() const { return Vesk::ContinueTicket(campaign, progress, settings); }

void Shell::SetPresence(std::string_view text) {
  if (text == presence) return;
  presence = std::string(text);
  if (parts_.platformSetPresence) parts_.platformSetPresence(presence);
}

// ---- Achievements ----

void Shell::UnlockAchievement(std::string_view id) {
  if (!interactive_ || settings.open_all) return;
  if (progress.achievements.contains(id)) return;
  progress.achievements.insert(std::string(id));
  SaveProgress();
  Toast("Achievement: " + FindAchievementTitle(id), ToastKind::Notice);
  soundtrack().PlaySound(13, 0.8f, 0.0f);
}

void Shell::EvaluateAchievements() {
  if (!interactive_ || settings.open_all) return;
  for (const std::string& id : EarnedAchievements(campaign, progress)) UnlockAchievement(id);
}

// ---- Links ----

void Shell::OpenUrl(std::string_view address) {
  if (!IsWebAddress(address) || !vx::platform::ShellOpen(vx::Utf8ToUtf16(address))) {
    Toast("Browser failed to open.", ToastKind::Alert);
  }
}

}  // namespace Vesk
