// The Shell's record, construction and destruction, the screen stack, the
// frame update, grid fitting, editor placement and painting.
#include "game/shell/shell.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "base/utf.h"
#include "card/content/content_files.h"
#include "card/content/player_files.h"
#include "game/screen/screen.h"
#include "game/shell/audio/soundtrack.h"
#include "game/textmode/renderer_image_sink.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/element/motion.h"
#include "toolkit/foundation/files/app_paths.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/font_families.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/window.h"

namespace Vesk {

// Runs the game's screens inside one window element: a base screen, a stack of overlays above it,
// and a queued replacement that Update swaps in. Update moves clock_ forward by a bounded step,
// then runs the controller, the self-test, the screens and the notices. Arranging fits two cell
// grids, whose scales serve painting, pointer conversion and the placing of the embedded code
// editor. OnPaint draws beneath that editor and OnPaintOverlay above it, in that order. Visible
// changes are counted in changes_, from which PaintRevision tells whether the last frame's cells
// may stay.
bool Unscii18Registered = false;

namespace {

// The dirty bit passed to Invalidate to ask for a repaint; PaintRevision tests the same bit in the
// editor's flags.
constexpr std::uint32_t kPaintFlag = 4;
// Upper bound of one step of clock_: after a stall of 2 s the screens, toasts and play time move
// on by 0.1 s.
constexpr double kMaxFrameSeconds = 0.1;
constexpr double kPlayTimeSaveSeconds = 60.0;

// Whether the two grid states match: nine-wide cells, zoomed, modern.
bool SameGridState(const CellGrid& grid, bool nine_wide, bool zoomed, bool modern) {
  return grid.nineWide == nine_wide && (grid.fontPixelMultiple >= 1) == zoomed &&
         (grid.look == Look::Modern) == modern;
}

// Gives a grid dimensions to work with before FitGrids has run: 160 columns of 9 by 50 rows of 18
// make 1440 by 900, the default window size in LaunchOptions.
void InitGrid(CellGrid& grid, float size_factor) {
  grid.columns = 160;
  grid.rows = 50;
  grid.cellWidth = 9.0f;
  grid.cellHeight = 18.0f;
  grid.cellPixelWidth = 9;
  grid.cellPixelHeight = 18;
  grid.sizeFactor = size_factor;
}

}  // namespace

// `window` may be null for a headless host, so its uses here test for that. Of the factories in
// `parts` the Splash one is required; the others are tested before each call. The settings have to
// be loaded before the look, the motion mode and the sound mix are applied, and the first screen
// enters last, when the rest is in place.
Shell::Shell(vx::ui::Window* window, RunKind kind, ShellParts parts)
    : window_(window), interactive_(kind == RunKind::Interactive), parts_(std::move(parts)) {
  soundtrack_ = std::make_unique<Soundtrack>();
  InitGrid(mainGrid_, 1.0f);
  InitGrid(bootGrid_, 1.0f);
  SetFocusable(true);

  fonts_.textFont = vx::ui::RegisterFontFamily(L"JetBrains Mono");
  fonts_.eightWideFont = vx::ui::RegisterFontFamily(L"unscii 16");
  fonts_.nineWideFont = vx::ui::RegisterFontFamily(L"unscii 18");
  // The flag is copied at construction, so it has to be set before the Shell is built for these
  // grids to see it.
  mainGrid_.nineWideFontAvailable = Unscii18Registered;
  bootGrid_.nineWideFontAvailable = Unscii18Registered;
  mainGrid_.sizeFactor = 0.8f;

  if (interactive_) {
    ChooseUserFolder();
    LoadPlayerFiles();
  } else {
    // An automation run gets a folder name of its own under the temporary directory, told apart by
    // the steady clock's nanoseconds, so that it does not point at the player's folder. The
    // directory itself is not created here.
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) temp.clear();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    userFolder_ = (temp / ("tavrin-automation-" + std::to_string(nanoseconds))).string();
  }

  LoadContent();

  // The editor is a single child for the Shell's whole life. It starts hidden, and PlaceEditor
  // shows it once the base screen offers a large enough rectangle.
  editor_ = std::make_shared<vx::ui::CodeEditor>();
  editor_->SetVisible(false);
  AddChild(editor_);

  ApplyLook();
  SetViKeys();
  vx::ui::SetMotionMode(settings_.motion ? vx::ui::Motion::On : vx::ui::Motion::Off);

  if (interactive_) {
    // The sound starts with the first frame (StartSound), once the window
    // shows the Splash: building the sounds and opening the output take a
    // while that the window's first picture does not wait for.
    soundPending_ = true;
    // The mix is set ahead of StartSound, so that the first track already plays at the player's
    // volumes.
    soundtrack_->SetMix(settings_.effects_on, settings_.effects_volume, settings_.music_on, settings_.music_volume,
                        settings_.line_on, settings_.line_volume);
    WriteSettingsFile();
    Repaint();
  }

  assert(parts_.makeSplash && "the Shell needs a Splash factory");
  // The first screen becomes the base directly, as there is none to leave. It is stored before
  // Enter runs, so TopScreen already finds it from there.
  base_ = parts_.makeSplash(*this);
  assert(base_ != nullptr);
  base_->Enter();
}

// LeaveBase does nothing when EndPlay has already told the base to leave, so closing by Quit and
// plain destruction both give it one Leave.
Shell::~Shell() {
  LeaveBase();
  soundtrack_->Close();
  // The screens go before the state they may point into.
  overlays_.clear();
  queued_.reset();
  base_.reset();
}

// Takes the data root from the full set of application paths, or from ResolveDataRoot when those
// cannot be resolved, and gives none when both fail. A platform user other than 0 gets a
// subfolder: user 42 ends in "users/42", while user 0, or no platform at all, uses the root
// itself. The folder is named, not created.
std::optional<std::filesystem::path> InteractiveUserFolder(const ShellParts& parts) {
  std::optional<std::wstring> root;
  if (std::optional<vx::platform::AppPaths> paths = vx::platform::ResolveAppPaths()) {
    root = paths->dataRoot;
  } else {
    root = vx::platform::ResolveDataRoot();
  }
  if (!root) return std::nullopt;
  std::filesystem::path folder = vx::PathFromUtf16(*root);
  const std::int32_t user = parts.platformUserId ? parts.platformUserId() : 0;
  if (user != 0) folder /= "users/" + std::to_string(user);
  return folder;
}

void Shell::ChooseUserFolder() {
  const std::optional<std::filesystem::path> chosen = InteractiveUserFolder(parts_);
  if (!chosen) {
    savingOff_ = true;
    ShowFileNotice(FileNotice::SavingOff, "Saving is off: no data folder is named (HOME is not set).");
    return;
  }
  const std::filesystem::path& folder = *chosen;
  userFolder_ = folder.string();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // What counts is that a directory stands there now, not what create_directories returned: that
  // is false for a folder that already existed, too.
  if (std::filesystem::is_directory(folder)) return;
  // Never a save elsewhere, such as the working directory: the run goes on
  // without saving.
  savingOff_ = true;
  const std::string reason = error ? error.message() : "not a folder";
  std::fprintf(stderr, "files: cannot make %s: %s; saving is off\n", userFolder_.c_str(), reason.c_str());
  ShowFileNotice(FileNotice::SavingOff, "Saving is off: cannot make " + userFolder_ + ": " + reason);
}

namespace {

// What a damaged file at start is told as: the record's name in the notice
// and on standard error, its file, and what the run uses without it.
struct DamagedFile {
  const char* record;  // "Settings", "Progress"
  const char* tag;     // "settings", "progress"
  const char* name;    // "settings.json", "progress.json"
  // Ends the notice when the damaged file was moved aside but no backup copy could be read in its
  // place.
  const char* fallback;
};

// The standing notice of a file moved aside at start (empty when none was
// damaged); standard error gets one line as well.
std::string DamagedFileNotice(const DamagedFile& file, const tb::RecordLoad& load) {
  if (!load.damaged) return std::string();
  const std::string text = std::string(file.record) + " could not be read: ";
  // An empty kept_as means that the damaged file could not be moved, so the notice gives the cause
  // instead of a new file name.
  if (load.kept_as.empty()) {
    std::fprintf(stderr, "%s: %s could not be read nor kept aside: %s\n", file.tag, file.name, load.error.c_str());
    return text + load.error;
  }
  const std::string kept = std::filesystem::path(load.kept_as).filename().string();
  std::fprintf(stderr, "%s: %s could not be read; kept as %s\n", file.tag, file.name, kept.c_str());
  // With a good backup the whole notice reads "Settings could not be read: kept as
  // settings.json.unreadable; the backup copy was read."
  return text + "kept as " + kept + "; " + (load.loaded ? "the backup copy was read." : file.fallback);
}

}  // namespace

void Shell::LoadPlayerFiles() {
  if (!KeepsFiles()) {
    settings_.look = Look::Modern;  // a first run's look: no file can be read
    return;
  }
  // Settings come before progress: LoadSettingsFiles recognises a returning player by the files in
  // the folder, and loading progress first could move a damaged "progress.json" aside before that
  // look, so that the player might get the first-run look.
  const tb::RecordLoad settings = LoadSettingsFiles(settings_, userFolder_);
  const tb::RecordLoad progress = tb::LoadRecordFile(
      UserFile("progress.json"), [this](const std::string& text) { return tb::ParseProgress(text, progress_); });
  // What stands now is what the game read (a damaged file has gone aside).
  fileVersions_.NoteRead(UserFile("settings.json"));
  fileVersions_.NoteRead(UserFile("progress.json"));
  const std::string settings_notice = DamagedFileNotice(
      {"Settings", "settings", "settings.json", "the defaults are used."}, settings);
  if (!settings_notice.empty()) ShowFileNotice(FileNotice::SettingsUnreadable, settings_notice);
  const std::string progress_notice = DamagedFileNotice(
      {"Progress", "progress", "progress.json", "progress starts anew."}, progress);
  if (!progress_notice.empty()) ShowFileNotice(FileNotice::ProgressUnreadable, progress_notice);
}

// Does two things that belong together: the count makes PaintRevision give a new number, so the
// old cells are not kept, and Invalidate asks for the paint. Invalidate alone could end in a paint
// that leaves the old cells standing.
void Shell::Repaint() {
  ++changes_;
  Invalidate(kPaintFlag);
}

// Gives a base screen its Leave once, however many of EndPlay, CompleteSwitch and the destructor
// come by. The screen stays alive afterwards; CompleteSwitch resets the mark for its successor.
void Shell::LeaveBase() {
  if (base_ == nullptr || base_left_) return;
  base_left_ = true;
  base_->Leave();
}

// ---- Screen stack ----

void Shell::TakeFocusFromEditor() {
  if (editor_ == nullptr) return;
  editorFocused_ = false;
  if (window_ != nullptr) {
    // The focus moves to the Shell if the editor holds it; focus held by another element is left
    // alone.
    if (window_->FocusedElement() == editor_.get()) window_->SetFocusedElement(this);
  } else if (editor_->HasFocus()) {
    Focus();  // a headless host keeps the focus itself
  }
}

// Takes effect at once, unlike SetScreen. Enter runs before the screen is on the stack, so
// TopScreen called from there still gives the screen underneath.
void Shell::PushScreen(std::unique_ptr<Screen> screen) {
  if (screen == nullptr) return;
  TakeFocusFromEditor();
  screen->Enter();
  overlays_.push_back(std::move(screen));
  PlaceEditor();
  Repaint();
}

// Queues the new base for the next Update instead of swapping now, so a screen can ask for its own
// replacement from inside its own methods without being destroyed under them. A second call before
// that frame replaces the first, whose screen then never enters.
void Shell::SetScreen(std::unique_ptr<Screen> screen) {
  if (screen == nullptr) return;
  TakeFocusFromEditor();
  queued_ = std::move(screen);
  switch_pending_ = true;
  Repaint();
}

Screen* Shell::TopScreen() const {
  if (!overlays_.empty()) return overlays_.back().get();
  return base_.get();
}

// Carries out what SetScreen queued: overlays leave first, then the base, and the old screens are
// destroyed after their Leave. The switch mark must be cleared before PlaceEditor, which hides the
// editor while a switch is pending. Input held during the switch is replayed last, when the new
// screen can receive it.
void Shell::CompleteSwitch() {
  for (auto& overlay : overlays_) overlay->Leave();
  overlays_.clear();
  LeaveBase();
  base_ = std::move(queued_);
  base_left_ = false;
  base_->Enter();
  switch_pending_ = false;
  // The pressed hotspot is an index into what the old screens showed and means nothing on the new
  // one.
  pressedHotspot_ = -1;
  PlaceEditor();
  Repaint();
  if (!heldInput_.empty()) ReplayHeldInput();
}

// The ticket is recorded as current and saved before the switch, so the choice is kept even if the
// run ends before the Bench appears.
void Shell::OpenBench(std::string_view ticket_id) {
  progress_.current = std::string(ticket_id);
  SaveProgress();
  if (parts_.makeBench) SetScreen(parts_.makeBench(*this, ticket_id));
}

void Shell::OpenBoard(std::string_view focus_ticket_id) {
  if (parts_.makeBoard) SetScreen(parts_.makeBoard(*this, focus_ticket_id));
}

void Shell::OpenTitle() {
  if (parts_.makeTitle) SetScreen(parts_.makeTitle(*this));
}

void Shell::OpenBinder(std::string_view page_id) {
  if (parts_.makeReader) PushScreen(parts_.makeReader(*this, page_id));
}

void Shell::OpenCredits() {
  PlaySound(InterfaceSound::Open);
  if (parts_.makeCredits) PushScreen(parts_.makeCredits(*this));
}

void Shell::OpenOptions() {
  PlaySound(InterfaceSound::Open);
  if (parts_.makeOptions) PushScreen(parts_.makeOptions(*this));
}

void Shell::OpenPause() {
  PlaySound(InterfaceSound::Open);
  if (parts_.makePause) PushScreen(parts_.makePause(*this));
}

void Shell::Quit() {
  EndPlay();
  if (window_ != nullptr) window_->RequestClose();
}

// Ends the run in a fixed order: closing_ makes later Updates return at once, the base leaves, and
// the save comes last, so that it includes what leaving changed in the progress. The cast drops
// the fraction: 37.9 s left over adds 37. A second call adds no time and gives no second Leave.
void Shell::EndPlay() {
  closing_ = true;
  LeaveBase();
  // The play time since the last whole minute saved goes with this save.
  if (interactive_) {
    progress_.play_seconds += static_cast<std::uint64_t>(playTimeAccumulator_);
    playTimeAccumulator_ = 0;
  }
  SaveProgress();
}

// ---- Frame ----

void Shell::CloseDoneOverlays() {
  bool removed = false;
  // Goes from the top down, so erasing an entry does not shift those still to be visited; several
  // overlays may close in one frame, one from the middle included.
  for (std::size_t i = overlays_.size(); i-- > 0;) {
    if (!overlays_[i]->done) continue;
    overlays_[i]->Leave();
    overlays_.erase(overlays_.begin() + static_cast<std::ptrdiff_t>(i));
    removed = true;
  }
  if (!removed) return;
  ++changes_;
  pressedHotspot_ = -1;
  PlaceEditor();
  // The editor gets the focus back when no overlay is left and the base has an editor area; with
  // another overlay still open the keys stay away from it.
  if (overlays_.empty() && base_ != nullptr && base_->EditorRect().width > 0) SetEditorFocus(true);
}

void Shell::StartSound() {
  soundPending_ = false;
  const auto seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFu);
  soundtrack_->PlayTrackBehind(seed);
}

// One frame, in an order that matters: a pending switch completes first, so that the new base
// already gets this frame's controller input and time; screens update before finished overlays are
// closed; repainting is decided last, when the changes are counted. A SetScreen from a screen's
// Update therefore waits for the next frame.
void Shell::Update(double seconds) {
  if (closing_) return;
  // Before any screen plays a sound this frame.
  if (soundPending_) StartSound();
  soundSettled_ = soundtrack_->PollOutput();
  // NaN is replaced first because clamp would let it through, and clock_ would then stay NaN for
  // good. A negative step becomes 0 and one of 0.5 s becomes 0.1 s.
  const double dt = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, kMaxFrameSeconds);
  clock_ += dt;
  if (parts_.wallClock) {
    const double now = parts_.wallClock();
    // Real time between frames, not limited as dt is. A negative lastWallClock_ means there is no
    // earlier reading, and a clock set back counts as 0.
    wallFrameSeconds_ = lastWallClock_ >= 0 ? std::max(now - lastWallClock_, 0.0) : 0.0;
    lastWallClock_ = now;
  }

  const bool foreground = window_ != nullptr && window_->IsForeground();
  // Silence needs three things together: a player's run, a window in the background and the mute
  // setting.
  soundtrack_->SetAudible(foreground || !settings_.mute_unfocused || !interactive_);

  if (switch_pending_) CompleteSwitch();

  UpdateController(dt);

  if (folderClaim_ != nullptr && !folderLost_ && clock_ >= folderCheckAt_) OwnsFolder();

  // The run is dereferenced without a null test, so SelfTestEnded must be true when no self-test
  // was started.
  if (!SelfTestEnded()) selfTest_->Step(*this, dt);

  if (base_ != nullptr) base_->Update(dt);
  // Counts by index and reads the size anew each time, because an Update may push another screen
  // and make the vector reallocate. A screen pushed this way is updated in the same frame.
  for (std::size_t i = 0; i < overlays_.size(); ++i) overlays_[i]->Update(dt);

  // Finished overlays are removed after the loop, so that none is destroyed while its own Update
  // is running.
  CloseDoneOverlays();

  if (base_ != nullptr && base_->done) {
    // Reset at once, as the base lives on until the switch in the next Update and would otherwise
    // ask for the title again.
    base_->done = false;
    OpenTitle();
  }

  // An end of 0 means no timed message. A standing notice ends at infinity and never expires here,
  // but it comes back when a toast that covered it runs out.
  if (toastEnd_ > 0 && clock_ > toastEnd_) {
    ++changes_;
    toastEnd_ = 0;
    toastText_.clear();
    ShowStandingNotice();
  }

  UpdateMusicCue();
  PlaceEditor();

  if (interactive_) {
    if (parts_.platformSyncAchievements) parts_.platformSyncAchievements(progress_.achievements);
    playTimeAccumulator_ += dt;
    if (playTimeAccumulator_ >= kPlayTimeSaveSeconds) {
      progress_.play_seconds += static_cast<std::uint64_t>(playTimeAccumulator_);
      playTimeAccumulator_ = 0;
      ++changes_;
      SaveProgress();
    }
  }
  AnnounceNextChange();
  // What a frame costs depends on what changed (PaintRevision). In a
  // player's run a frame that would keep the cells of an unchanged frame
  // is not painted at all (an element that changes asks for its own
  // repaint); runs without a player repaint every frame.
  const bool unchanged = window_ != nullptr && window_->DamageTracking() &&
                         window_->LastFrameChange() == vx::ui::FrameChange::None;
  if (!interactive_ || !cellKeeper_.WouldKeep(unchanged, PaintRevision())) Invalidate(kPaintFlag);
}

double Shell::ScreensNextChangeIn() const {
  if (!SelfTestEnded()) return 0;
  double next = std::numeric_limits<double>::infinity();
  if (base_ != nullptr) next = std::min(next, base_->NextChangeIn());
  for (const auto& overlay : overlays_) next = std::min(next, overlay->NextChangeIn());
  return std::max(next, 0.0);
}

void Shell::AnnounceNextChange() {
  // Runs without a player keep the steady pace their timelines were made for.
  if (window_ == nullptr || !interactive_) return;
  // changeDueAt_ was fixed at the last full paint. It holds on to a change that has come due but
  // is not yet painted, even if the screens already announce a later one.
  double next = std::min(ScreensNextChangeIn(), changeDueAt_ - clock_);
  if (settings_.motion) next = std::min(next, NextCaretEdgeIn(clock_));
  if (toastEnd_ > 0) next = std::min(next, toastEnd_ - clock_);
  if (switch_pending_) next = 0;
  // A hair past the edge, so that the frame which shows it is not early.
  constexpr double kPastEdge = 1e-4;
  // 0.25 s is announced as 0.2501 s; zero or an overdue time asks for the next frame without
  // delay.
  window_->SetNextChangeIn(next > 0 ? next + kPastEdge : 0);
}

// Gives the same number as long as nothing visible has changed since the last call, and a higher
// one otherwise. The comparison covers window messages, counted changes, the caret's phase and the
// clock text, so a new source of visible change must show up in one of these or go through
// changes_.
std::uint64_t Shell::PaintRevision() {
  PaintInputs now{
      .messages = window_ != nullptr ? window_->MessageSerial() : 0,
      .changes = changes_,
      .caretOn = CaretVisibleAt(clock_, settings_.motion),
      .clockText = ClockNow(),
  };
  const bool editorChanged = editor_ != nullptr && editor_->IsVisible() && (editor_->DirtyFlags() & kPaintFlag) != 0;
  // Once changeDueAt_ has passed, each call raises the number until OnPaintOverlay sets a new due
  // time, so a change that is due cannot be missed by keeping the old cells.
  if (editorChanged || clock_ >= changeDueAt_ || !(now == paintInputs_)) {
    ++paintRevision_;
    paintInputs_ = std::move(now);
  }
  return paintRevision_;
}

void Shell::UpdateMusicCue() {
  const Screen* top = TopScreen();
  const Cue cue = top != nullptr ? top->MusicCue() : Cue::Default;
  soundtrack_->SetCue(static_cast<std::uint8_t>(cue));
  soundtrack_->SetCueFlag(cue == Cue::Default || cue == Cue::Reader);
}

// ---- Layout ----

const CellGrid& Shell::BaseGrid() const {
  return base_ != nullptr && base_->UsesBootGrid() ? bootGrid_ : mainGrid_;
}

float Shell::GridScaleFor(const Screen* screen) const {
  return screen != nullptr && screen->UsesBootGrid() ? bootScale_ : mainScale_;
}

// The inverse of BaseGridRectToDips for a point: with the Shell at x = 10 and a scale of 1.5, the
// window's x = 160 is 100 in the grid. The screen matters because boot-grid screens have a scale
// of their own.
vx::Point Shell::WindowToScreenGrid(vx::Point position, const Screen* screen) const {
  const float s = GridScaleFor(screen);
  return {(position.x - Bounds().x) / s, (position.y - Bounds().y) / s};
}

vx::Point Shell::WindowToMainGrid(vx::Point position) const {
  return {(position.x - Bounds().x) / mainScale_, (position.y - Bounds().y) / mainScale_};
}

vx::Rect Shell::BaseGridRectToDips(const vx::Rect& rect) const {
  const float s = GridScaleFor(base_.get());
  return {rect.x * s + Bounds().x, rect.y * s + Bounds().y, rect.width * s, rect.height * s};
}

namespace {

// The window's DPI scale, at least 0.5; 1 without a window.
float DpiOf(const vx::ui::Window* window) {
  return window != nullptr ? FittingDpiScale(window->DpiScale()) : 1.0f;
}

}  // namespace

float FittingDpiScale(float window_dpi_scale) { return std::max(0.5f, window_dpi_scale); }

// Finds the scale at which one interface unit covers a whole number of physical pixels, without
// shrinking below three quarters. At 1.25 it rounds to 1 pixel and gives 0.8; at 1.4 one pixel
// would be 0.71, so it takes 2 and gives about 1.43. The argument must be above 0, which
// FittingDpiScale ensures.
float WholePixelUiScale(float dpi_scale) {
  float r = std::max(1.0f, std::round(dpi_scale));
  if (r / dpi_scale < 0.75f) r += 1.0f;
  return r / dpi_scale;
}

void Shell::FitGrids() {
  const float d = DpiOf(window_);
  // At least 1 by 1, so that fitting and the divisions below work before the element has been
  // given a size.
  const float w = std::max(1.0f, Bounds().width);
  const float h = std::max(1.0f, Bounds().height);
  const auto pixel_width = static_cast<std::int32_t>(std::lround(w * d));
  const auto pixel_height = static_cast<std::int32_t>(std::lround(h * d));

  mainGrid_.look = settings_.look;
  const TextSize text = settings_.text_size;
  // Fit works in physical pixels while Bounds is in DIPs, hence the division by d. The main grid
  // follows the player's text size and the window's DPI scale; the boot grid below is fitted with
  // neither.
  mainScale_ = mainGrid_.Fit(pixel_width, pixel_height, text, d) / d;
  bootScale_ = bootGrid_.Fit(pixel_width, pixel_height, TextSize::Normal, 1.0f) / d;
  bootGridWidth_ = w / bootScale_;
  bootGridHeight_ = h / bootScale_;

  if (!SameGridState(BaseGrid(), appliedNineWide_, appliedZoomed_, appliedModern_)) ApplyLook();

  const float wanted = WholePixelUiScale(d);
  if (std::fabs(wanted - vx::ui::UiScale()) > 0.00001f) vx::ui::SetUiScale(wanted);

  PlaceEditor();
}

// Lays the editor over the base screen's editor area, or hides it when that area is 4 units or
// less either way or a switch is pending. It runs every frame and after each change to the stack,
// so it touches the editor just where something differs.
void Shell::PlaceEditor() {
  if (editor_ == nullptr) return;
  vx::Rect rect{};
  if (base_ != nullptr && !switch_pending_) rect = base_->EditorRect();
  if (rect.width > 4 && rect.height > 4) {
    if (!editor_->IsVisible()) editor_->SetVisible(true);
    const float s = GridScaleFor(base_.get());
    const float d = DpiOf(window_);
    const float ox = Bounds().x;
    const float oy = Bounds().y;
    // Each edge is rounded to a physical pixel by itself and the size is taken from the rounded
    // edges, so right and bottom land on whole pixels too. At a DPI scale of 1.25 an edge at 10.3
    // is pixel 12.875, rounded to 13, which is 10.4.
    const float left = std::round(d * (rect.x * s + ox)) / d;
    const float top = std::round(d * (rect.y * s + oy)) / d;
    const float right = std::round(d * (rect.x * s + ox + rect.width * s)) / d;
    const float bottom = std::round(d * (rect.y * s + oy + rect.height * s)) / d;
    const vx::Rect bounds{left, top, right - left, bottom - top};
    const vx::Rect& now = editor_->Bounds();
    if (bounds.x != now.x || bounds.y != now.y || bounds.width != now.width || bounds.height != now.height) {
      editor_->Arrange(bounds);
    }
    const CellGrid& grid = BaseGrid();
    if (SameGridState(grid, appliedNineWide_, appliedZoomed_, appliedModern_)) {
      const float size = PainterFontSize(grid) * s;
      if (std::fabs(size - editor_->fontSize) > 0.001f) editor_->SetFontSize(size);
    } else {
      ApplyLook();
    }
    return;
  }
  if (editor_->IsVisible()) editor_->SetVisible(false);
  // A hidden editor must not go on holding the focus, or the keys would not reach the Shell.
  if (editorFocused_) {
    editorFocused_ = false;
    if (window_ != nullptr && window_->FocusedElement() == editor_.get()) window_->SetFocusedElement(this);
  }
}

void Shell::OnArrange(const vx::Rect& content) {
  Element::OnArrange(content);
  ++changes_;
  FitGrids();
}

// ---- Painting ----

void Shell::PaintScreens(vx::ui::Renderer& renderer, Screen& screen, PaintMode mode) {
  const float s = GridScaleFor(&screen);
  const vx::Rect& bounds = Bounds();
  renderer.PushTransform({.m11 = s, .m22 = s, .dx = bounds.x, .dy = bounds.y});
  const bool crt = settings_.crt && theme_.scanlineAlpha > 0;
  const CellRect area = ContentArea();
  Painter painter(&renderer, &fonts_, &theme_, &painterImages_, &mainGrid_, area, s, clock_, settings_.motion, crt);
  if (drawKeptCells_) {
    // Each call renders once, in the probe as here, in the same order.
    painter.RenderKept();
    renderer.PopTransform();
    return;
  }
  if (mode != PaintMode::AboveEditor) screen.Paint(painter);
  if (mode != PaintMode::BelowEditor) screen.PaintAboveEditor(painter);
  // A screen drawn at the main scale is done after one render. Otherwise a second painter over the
  // same mainGrid_ renders the cells that the first one's screen wrote.
  if (s == mainScale_) {
    painter.Render();
    renderer.PopTransform();
    return;
  }
  // A boot-grid screen's direct drawing was scaled by its own scale; its
  // cells are rasterised at the main scale.
  renderer.PopTransform();
  renderer.PushTransform({.m11 = mainScale_, .m22 = mainScale_, .dx = bounds.x, .dy = bounds.y});
  Painter cells(&renderer, &fonts_, &theme_, &painterImages_, &mainGrid_, area, mainScale_, clock_, settings_.motion,
                crt);
  cells.Render();
  renderer.PopTransform();
}

void Shell::RefreshPainterImages(vx::ui::Renderer& renderer) {
  if (imageSink_ == nullptr || imageSinkRenderer_ != &renderer) {
    // The images of an earlier renderer went with it: forget their ids.
    painterImages_ = CellImageCache{};
    imageSink_ = std::make_unique<RendererImageSink>(renderer);
    imageSinkRenderer_ = &renderer;
  }
  painterImages_.Refresh(*imageSink_);
}

void Shell::OnPaint(vx::ui::Renderer& renderer) {
  // Shade tiles and the tube vignette are renderer images.
  RefreshPainterImages(renderer);
  const vx::Color background = base_ != nullptr ? base_->BackgroundColor(theme_) : theme_.screen.background;
  renderer.FillRect(Bounds(), background);
  // A frame whose cells would come out as the last frame's leaves them be.
  const bool lastFrameUnchanged =
      window_ != nullptr && window_->LastFrameChange() == vx::ui::FrameChange::None;
  cellsKept_ = cellKeeper_.Keep(renderer, lastFrameUnchanged, PaintRevision());
  drawKeptCells_ = false;
  // cellsKept_ also steers OnPaintOverlay, which must follow in the same frame: neither clears the
  // grid nor runs a screen's painting when the cells stay.
  if (cellsKept_) return;
  if (renderer.Probing()) {
    // Remembers which frame and renderer the grid was written for. The drawing pass reuses the
    // cells if both still match; a probe of an earlier frame does not count.
    probeWroteFrame_ = renderer.FramesBegun();
    probeWroteRenderer_ = &renderer;
  } else {
    // The frame's drawing after its probe wrote the cells: the same screens
    // in the same state would write the same cells again.
    drawKeptCells_ = probeWroteRenderer_ == &renderer && probeWroteFrame_ == renderer.FramesBegun() &&
                     !DrawsOutsideCells();
  }
  if (!drawKeptCells_) mainGrid_.Clear();
  if (base_ != nullptr) PaintScreens(renderer, *base_, PaintMode::BelowEditor);
}

bool Shell::DrawsOutsideCells() const {
  // Boot-grid screens also draw directly at their own scale. That drawing is not in the cells, so
  // their painting has to run again after a probe.
  if (base_ != nullptr && base_->UsesBootGrid()) return true;
  return std::any_of(overlays_.begin(), overlays_.end(),
                     [](const std::unique_ptr<Screen>& overlay) { return overlay->UsesBootGrid(); });
}

void Shell::OnPaintOverlay(vx::ui::Renderer& renderer) {
  if (cellsKept_) {
    if (settings_.crt && theme_.scanlineAlpha > 0) DrawCrtEffect(renderer);
    return;
  }
  if (base_ != nullptr) PaintScreens(renderer, *base_, PaintMode::AboveEditor);
  for (auto& overlay : overlays_) {
    // Drops the hint written by the screens beneath before this overlay paints, so that it can set
    // its own.
    if (overlay->ClearsStatusHint()) mainGrid_.statusHint.clear();
    PaintScreens(renderer, *overlay, PaintMode::Both);
  }
  // The chrome goes over every screen, in the main grid at the main scale.
  const vx::Rect& bounds = Bounds();
  renderer.PushTransform({.m11 = mainScale_, .m22 = mainScale_, .dx = bounds.x, .dy = bounds.y});
  const bool crt = settings_.crt && theme_.scanlineAlpha > 0;
  Painter painter(&renderer, &fonts_, &theme_, &painterImages_, &mainGrid_, ContentArea(), mainScale_, clock_,
                  settings_.motion, crt);
  if (drawKeptCells_) {
    painter.RenderKept();
  } else {
    DrawTitleBar(painter);
    painter.Render();
  }
  renderer.PopTransform();
  if (crt) DrawCrtEffect(renderer);
  // Painting may start what the screens announce (a highlight, a settling step).
  changeDueAt_ = clock_ + ScreensNextChangeIn();
  AnnounceNextChange();
}

// ---- Messages ----

void Shell::ClearToast() {
  toastText_.clear();
  Repaint();
}

void Shell::StartSelfTest(std::unique_ptr<SelfTestHook> run) { selfTest_ = std::move(run); }

// Covers a standing notice without removing it; Update brings the notice back afterwards. The time
// runs on clock_, so a stall lengthens the toast.
void Shell::Toast(std::string_view text, ToastKind kind) {
  toastText_ = std::string(text);
  toastKind_ = kind;
  toastEnd_ = clock_ + kToastSeconds;
  Repaint();
}

namespace {

// The end time of a toast that stays until it is taken down.
constexpr double kStanding = std::numeric_limits<double>::infinity();

}  // namespace

// Keeps one notice per subject. The same text stays hidden once dismissed, while a new text shows
// again. A replaced notice moves to the back of the list, which is the end that is shown first.
void Shell::ShowFileNotice(FileNotice about, std::string_view text) {
  auto found = std::find_if(fileNotices_.begin(), fileNotices_.end(),
                            [about](const StandingNotice& notice) { return notice.about == about; });
  if (found != fileNotices_.end()) {
    if (found->dismissed && found->text == text) return;
    fileNotices_.erase(found);
  }
  fileNotices_.push_back({.about = about, .text = std::string(text)});
  ShowStandingNotice();
}

// Shows the newest notice not yet dismissed, over any toast. When there is none it leaves the
// message as it is, so callers clear the old text and end time first.
void Shell::ShowStandingNotice() {
  for (auto notice = fileNotices_.rbegin(); notice != fileNotices_.rend(); ++notice) {
    if (notice->dismissed) continue;
    toastText_ = notice->text;
    toastKind_ = ToastKind::Alert;
    toastEnd_ = kStanding;
    Repaint();
    return;
  }
}

bool Shell::FileNoticeShown() const { return ToastActive() && toastEnd_ == kStanding; }

void Shell::ClearFileNotice(FileNotice about) {
  const auto found = std::find_if(fileNotices_.begin(), fileNotices_.end(),
                                  [about](const StandingNotice& notice) { return notice.about == about; });
  if (found == fileNotices_.end()) return;
  // Has to be settled before the erase, since it reads the notice's text. A notice hidden under a
  // toast is removed without disturbing that toast.
  const bool shown = FileNoticeShown() && toastText_ == found->text;
  fileNotices_.erase(found);
  if (!shown) return;
  toastText_.clear();
  toastEnd_ = 0;
  ShowStandingNotice();
  Repaint();
}

// Marks the notice rather than erasing it, so that ShowFileNotice can recognise the same text and
// keep it hidden. False, with nothing changed, when no standing notice is showing.
bool Shell::DismissFileNotice() {
  if (!FileNoticeShown()) return false;
  for (StandingNotice& notice : fileNotices_) {
    if (notice.text == toastText_) notice.dismissed = true;
  }
  toastText_.clear();
  toastEnd_ = 0;
  ShowStandingNotice();
  Repaint();
  return true;
}

// The rows left for screens after one for the base's title bar menu and one for a filled status
// line, which the base or an overlay may supply. With 50 rows and both, 48 remain, from row 1 in
// the classic look; the modern look has the same height but counts from row 0.
CellRect Shell::ContentArea() const {
  std::int32_t t = 0;
  std::int32_t s = 0;
  if (base_ != nullptr) {
    StatusInfo status;
    base_->DescribeStatus(status);
    t = status.titleBarMenu ? 1 : 0;
    s = status.filled ? 1 : 0;
  }
  for (std::size_t i = 0; s == 0 && i < overlays_.size(); ++i) {
    StatusInfo status;
    overlays_[i]->DescribeStatus(status);
    s = status.filled ? 1 : 0;
  }
  const std::int32_t height = std::max(0, mainGrid_.rows - t - s);
  if (mainGrid_.look == Look::Modern) return {0, 0, mainGrid_.columns, height};
  return {0, t, mainGrid_.columns, height};
}

// The callback goes to the dialog with the answer; without a dialog factory it is dropped
// uncalled, so callers must not rely on being answered.
void Shell::Confirm(std::string_view title, std::string_view text, std::string_view ok_label,
                    std::string_view cancel_label, std::function<void(bool)> callback, ConfirmDefault choice) {
  PlaySound(InterfaceSound::Open);
  if (parts_.makeConfirm) {
    PushScreen(parts_.makeConfirm(*this, title, text, ok_label, cancel_label, choice, std::move(callback)));
  }
}

void Shell::Notice(std::string_view title, std::string_view text, std::function<void()> callback) {
  if (!parts_.makeConfirm) return;
  // The dialog has a single button, so its answer carries nothing and is ignored. An empty
  // callback is allowed.
  auto answer = [callback = std::move(callback)](bool) {
    if (callback) callback();
  };
  PushScreen(parts_.makeConfirm(*this, title, text, "OK", "", ConfirmDefault::Ok, std::move(answer)));
}

}  // namespace Vesk
