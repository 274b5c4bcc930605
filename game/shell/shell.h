// The game's root element: the Shell owns every screen and all game state
// (settings, progress, campaign, coaching, user folder, the text-mode theme,
// the two cell grids, the shared code editor and the soundtrack), switches
// the base screen and the overlay stack at frame boundaries, runs the frame
// upkeep, fits the grids, places the editor, paints the screens and draws its
// chrome around them (title bar, status line, toasts, CRT effect). The
// settings, progress, achievement, look and message services the screens
// call are members here too: the records are read through const accessors
// and changed only through those verbs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/content/campaign.h"
#include "card/content/file_versions.h"
#include "card/content/progress.h"
#include "game/shell/coaching.h"
#include "game/shell/gamepad.h"
#include "game/shell/settings.h"
#include "game/shell/shell_parts.h"
#include "game/shell/status_text.h"
#include "game/textmode/cell_grid.h"
#include "game/textmode/image_cache.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"

namespace vx::ui {
class CodeEditor;
class Renderer;
class Window;
struct Theme;
}  // namespace vx::ui

namespace Vesk {

class RendererImageSink;
class Screen;
class Soundtrack;
struct FolderClaim;  // game/shell/folder_claim.h
enum class InterfaceSound : std::uint8_t;  // game/shell/audio/soundtrack.h
struct StatusChoice;
struct StatusInfo;

// Which of a screen's paint slots PaintScreens calls.
enum class PaintMode : std::uint8_t { BelowEditor = 0, AboveEditor = 1, Both = 2 };

// Whether the Shell keeps files, plays sound and takes input.
enum class RunKind : std::uint8_t { Automation = 0, Interactive = 1 };

// A toast line's kind: 0 a plain notice, 1 an alert.
enum class ToastKind : std::uint8_t { Notice = 0, Alert = 1 };

// The last used input device; the editor focus asks for an on-screen
// keyboard only after a controller was used.
enum class InputMode : std::uint8_t { Mouse = 0, Keyboard = 1, Controller = 2 };

// Whether a chrome hotspot acts on a click; a disabled one still takes the
// press.
enum class HotspotUse : std::uint8_t { Disabled = 0, Enabled = 1 };

// One clickable item of the title bar or the status line: a rectangle of
// main-grid cells and the key press a click on it sends to the top screen.
struct ChromeHotspot {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t virtualKey = 0;
  std::uint32_t modifiers = 0;  // vx::ui::kMod* bits
  std::uint8_t enabled = 0;
};

// A passing verify as the progress keeps it: the ticket, the run's ticks and
// instruction lines, the firmware slot and the hints shown on the Bench.
struct SolveRecord {
  std::string_view ticketId;
  std::uint32_t ticks = 0;
  std::int32_t lines = 0;
  std::int32_t slot = 0;
  std::int32_t hints = 0;
};

// Whether a change of the settings or the progress reaches its file now, or
// stays in memory until the next save: the command line's overrides and the
// self-test's and capture scenes' set-ups (runs that keep no files).
enum class Persist : std::uint8_t { Now = 0, Later = 1 };

// How long a toast stays, in seconds of the Shell's clock.
inline constexpr double kToastSeconds = 3.2;

// What a standing notice about the player's files is about. A notice stands
// (shown as an alert toast without an end) until the player dismisses it
// with Esc, or for a failed save until the next save of the same kind
// succeeds; a shorter toast shown meanwhile gives way to it again.
enum class FileNotice : std::uint8_t {
  SavingOff,           // the user folder could not be made: nothing is saved
  SettingsUnreadable,  // "settings.json" was damaged and moved aside at start
  ProgressUnreadable,  // "progress.json" was damaged and moved aside at start
  Settings,            // a settings save failed
  Progress,            // a progress save failed
  Firmware,            // a firmware save failed
  FirmwareUnreadable,  // a firmware file that could not be read was moved aside
  ContentFolder,       // the content folder was refused: the built-in content is played
  FolderLock,          // the lock file was no regular file: kept aside, or the folder's lock used instead
  FolderLost,          // another copy took the folder: saves go to kept copies beside the files
  SettingsChanged,     // another program's "settings.json" was kept aside at a save
  ProgressChanged,     // another program's "progress.json" was kept aside at a save
  FirmwareChanged,     // another program's firmware file was kept aside, or loaded into the Bench
};

// How often (seconds of the Shell's clock) an interactive run looks at its
// folder's lock file between saves, and the Bench at its open firmware file.
inline constexpr double kFolderCheckSeconds = 2.0;

// The suffix of the copies a run that lost its folder to another copy keeps
// its saves in ("progress.json.unsaved").
inline constexpr std::string_view kUnsavedSuffix = ".unsaved";

// The status line's marker while saving is off.
inline constexpr std::string_view kSavingOffMarker = "Saving is off.";

// The user folder of an interactive run: the data root of the toolkit's
// application paths (which are made on the way when they can be), joined
// with "users/" and the platform user id when that is not 0. Nothing when no
// data folder is named (HOME is not set).
std::optional<std::filesystem::path> InteractiveUserFolder(const ShellParts& parts);

// The editor font size for one cell at cell scale 1: 15 in the modern look;
// in the classic look 16 with nine-pixel cells, else 18.
float PainterFontSize(const CellGrid& grid);

// What the look takes from a cell grid: the look, the nine-pixel face and
// whether a font pixel covers whole device pixels.
struct LookGrid {
  Look look = Look::Classic;
  bool nineWide = true;
  bool wholeFontPixels = true;
};

// The font family of the look: "JetBrains Mono" for the modern look, else
// "unscii 18" with nine-pixel cells and "unscii 16" without.
std::wstring_view LookFontFamily(const LookGrid& grid);

// The toolkit preset id of a look and monitor: "tavrin-modern-" or
// "tavrin-" followed by the monitor's setting word.
std::string LookPresetId(Look look, Monitor monitor);

// The toolkit theme derived from the game theme: `base` with its colours
// taken from the editor colours and styles of `game`, the cell font as both
// font families, the pixel-font flag from the grid's whole font pixels, and
// no scroll bars, short motions, corner radii or shadows.
vx::ui::Theme DeriveToolkitTheme(const vx::ui::Theme& base, const Theme& game, const LookGrid& grid);

// The window DPI scale the grids are fitted for: at least 0.5.
float FittingDpiScale(float window_dpi_scale);
// The toolkit UI scale that keeps the editor's drawing on whole device
// pixels at a DPI scale d: r / d, where r is d rounded (at least 1), one
// more when r / d would fall below 0.75.
float WholePixelUiScale(float dpi_scale);

// Whether the 18-pixel Unscii face was registered at start-up.
extern bool Unscii18Registered;

class Shell : public vx::ui::Element {
 public:
  // Builds everything (see the order in the source) and makes the Splash the
  // base screen. `window` may be null (no native window: DPI scale 1, the
  // window is never foreground).
  Shell(vx::ui::Window* window, RunKind kind, ShellParts parts);
  // The base screen leaves, the sound stops, then the fields go.
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // ---- Screen stack ----
  // Pushes an overlay now (entered at once). Null is ignored.
  void PushScreen(std::unique_ptr<Screen> screen);
  // Queues a new base screen; the switch completes at the next Update. A
  // screen queued before and never entered is dropped without Leave.
  void SetScreen(std::unique_ptr<Screen> screen);
  // The top overlay, else the base screen, else null.
  Screen* TopScreen() const;
  Screen* BaseScreen() const { return base_.get(); }
  const std::vector<std::unique_ptr<Screen>>& Overlays() const { return overlays_; }
  bool SwitchPending() const { return switch_pending_; }

  void OpenBench(std::string_view ticket_id);
  void OpenBoard(std::string_view focus_ticket_id);
  void OpenTitle();
  void OpenBinder(std::string_view page_id);
  void OpenCredits();
  void OpenOptions();
  void OpenPause();
  // Closing: EndPlay, and the window asked to close. Alt+F4 and a
  // termination signal come here.
  void Quit();
  // What every close saves (the window's close handler calls it, whatever
  // closes the window): the base screen leaves (once), the play time not yet
  // counted is added and the progress is saved.
  void EndPlay();
  bool Closing() const { return closing_; }

  // ---- Frame, layout, painting ----
  void Update(double seconds);
  void FitGrids();
  void PlaceEditor();
  void PaintScreens(vx::ui::Renderer& renderer, Screen& screen, PaintMode mode);
  void UpdateMusicCue();
  // DIPs per grid pixel for a screen: the boot scale for a boot-grid screen.
  float GridScaleFor(const Screen* screen) const;
  // A window position in the grid pixels of `screen`.
  vx::Point WindowToScreenGrid(vx::Point position, const Screen* screen) const;
  vx::Point WindowToMainGrid(vx::Point position) const;
  // A rectangle of base-screen grid pixels in DIPs.
  vx::Rect BaseGridRectToDips(const vx::Rect& rect) const;

  // ---- Settings ----
  // Changes the settings record; with Persist::Now the change is then
  // applied and written (SaveSettings).
  void ChangeSettings(const std::function<void(Settings&)>& change, Persist persist = Persist::Now);
  void SaveSettings();
  void SetFullscreen(bool on);
  // Whether the window is fullscreen now (the setting where there is no
  // window): a window started windowed, or one that could not enter
  // fullscreen, differs from the setting.
  bool IsFullscreen() const;
  void ApplyLookChange();
  void SetViKeys();

  // ---- Content and progress ----
  // The content (tb::GameContentFiles), the campaign and the coaching steps.
  // A content folder that is refused is named on standard error and, in a
  // player's run, in a standing notice: the built-in content is played.
  void LoadContent();
  // Changes the progress record; with Persist::Now it is then saved
  // (SaveProgress).
  void ChangeProgress(const std::function<void(tb::Progress&)>& change, Persist persist = Persist::Now);
  void SaveProgress();
  // A ticket's firmware for a save slot in the user folder (tb::LoadFirmware,
  // tb::SaveFirmware), in runs that keep files; nothing is read or written
  // otherwise. A failed save shows the standing notice "Firmware could not be
  // saved: " with the reason; a successful one takes it down. A file that
  // cannot be read is moved aside by the load, which says so in a standing
  // notice and on standard error. True when the file was read or written.
  bool LoadFirmware(std::string_view ticket_id, std::int32_t slot, std::string& text);
  bool SaveFirmware(std::string_view ticket_id, std::int32_t slot, const std::string& text);
  // Whether a firmware file the Bench loaded was changed by another program
  // since it was last read or written.
  bool FirmwareChangedOutside(std::string_view ticket_id, std::int32_t slot);
  // For a Bench whose player has not typed since: reads the other program's
  // version (tb::LoadFirmware) into `text`, takes it as the one the Bench
  // shows and says so in a standing notice. False when it cannot be read.
  bool TakeChangedFirmware(std::string_view ticket_id, std::int32_t slot, std::string& text);
  // The claim of an interactive run on its user folder (held by the caller
  // for the whole run). Before each save and every kFolderCheckSeconds the
  // Shell looks whether its lock file is still the one it holds and takes it
  // again when it was removed or replaced (CheckFolderClaim); once another
  // copy holds it, this run writes nothing more into the folder: each save
  // goes to a copy beside its file (kUnsavedSuffix) that a standing notice
  // names.
  void GuardFolder(FolderClaim* claim);
  // Whether another copy took the folder during this run.
  bool FolderLost() const { return folderLost_; }
  // Records a passing verify of a ticket and saves the progress: the solve
  // with its figures at the current time (tb::Progress::RecordSolve), the
  // firmware slot it ran from, and the hint count raised to `hints`.
  void RecordSolve(const SolveRecord& solve);
  bool ResetProgress();
  CoachEntry* FindCoach(std::string_view ticket_id);
  const CoachEntry* FindCoachConst(std::string_view ticket_id) const;
  bool IsCoaching(std::string_view ticket_id) const;
  bool IsTicketOpen(std::string_view ticket_id) const;
  bool IsShiftOpen(std::int32_t shift) const;
  std::int32_t UnlockStage() const;
  std::string NextOpenTicket(std::string_view ticket_id) const;
  std::string ContinueTicket() const;
  void SetPresence(std::string_view text);

  // ---- Look ----
  void ApplyLook();

  // ---- Achievements ----
  void UnlockAchievement(std::string_view id);
  void EvaluateAchievements();

  // ---- Messages ----
  void Toast(std::string_view text, ToastKind kind);
  // Takes the toast down at once.
  void ClearToast();
  // Shows a standing notice about the player's files, in place of an earlier
  // one about the same; one the player dismissed stays down while its text
  // is the same.
  void ShowFileNotice(FileNotice about, std::string_view text);
  // Takes down the notice about `about`, for good.
  void ClearFileNotice(FileNotice about);
  // Whether the toast shows a standing notice; DismissFileNotice takes it
  // down and shows the next one still standing (false when none showed).
  bool FileNoticeShown() const;
  bool DismissFileNotice();
  // The part of the main grid left to the screens by the title bar and the
  // status line.
  CellRect ContentArea() const;
  void Confirm(std::string_view title, std::string_view text, std::string_view ok_label,
               std::string_view cancel_label, std::function<void(bool)> callback,
               ConfirmDefault choice = ConfirmDefault::Ok);
  void Notice(std::string_view title, std::string_view text, std::function<void()> callback);
  // Opens an http or https address in the browser; any other text, or a
  // failed open, shows the alert toast "Browser failed to open.".
  void OpenUrl(std::string_view address);

  // ---- Title bar, status line and toasts ----
  // The base screen's status record; zeroed when there is no base screen.
  StatusInfo DescribeTopStatus() const;
  // The shared editor's vi state as the status line shows it; empty while
  // the editor's vi keys are off.
  EditorModeInfo DescribeEditorMode() const;
  // Starts a chrome paint: forgets the hotspots of the last one, picks the
  // record the status line shows and sets the status-from-top flag.
  StatusChoice ChooseStatusRecord();
  // Draws the chrome into the main grid: in the classic look the title bar,
  // the status line or the toast box; the modern look goes to DrawStatusBar.
  void DrawTitleBar(Painter& painter);
  // The modern look's menu bar, status line and toast box from `choice`.
  void DrawStatusBar(Painter& painter, const StatusChoice& choice);
  // Whether a toast shows now: its text is set and its end is still ahead.
  bool ToastActive() const { return !toastText_.empty() && toastEnd_ > clock_; }

  // ---- Input ----
  // Gives keyboard focus to the shared code editor when it is visible and no
  // overlay is open (asking for an on-screen keyboard when the focus is new
  // and a controller was used last), or takes it back to the Shell.
  void SetEditorFocus(bool focused);
  // A press on a screen's control (a button, a tab, the trace) hands the
  // keyboard back to the editor at its release when the editor had it as
  // the press came, so that typing after the click goes on where it went
  // before. (At the press itself the window would give the focus to the
  // Shell, which took the press.)
  void ReturnKeysAfterControlPress();
  // The key path: while closing every key is taken; Alt+F4 quits with the
  // progress saved; F11 and Alt+Enter toggle fullscreen (auto-repeats are
  // taken and ignored); while a switch is pending keys are taken and
  // dropped; otherwise the top screen's answer. Sets the keyboard input mode
  // for any key but a modifier.
  bool HandleGlobalKey(const vx::ui::KeyEvent& event);
  // Whether a press at `position` (main-grid pixels) fell on the title bar
  // or the status line; then the Shell takes it and the last enabled
  // hotspot under it becomes the pressed one.
  bool HandlePointerPress(vx::Point position);
  // Appends one hotspot of the chrome being drawn; answers whether it is the
  // pressed one, so that it can be drawn pressed.
  bool AddChromeHotspot(const CellRect& rect, std::uint32_t virtual_key, std::uint32_t modifiers, HotspotUse use);
  // Forgets the hotspots of the last paint (the chrome drawing starts with it).
  void ClearChromeHotspots() { chromeHotspots_.clear(); }

  // ---- Self-test ----
  // Holds `run` in place of any earlier one; Update runs one of its steps
  // per frame, after the controller poll and before the screens, until it
  // has ended.
  void StartSelfTest(std::unique_ptr<SelfTestHook> run);
  SelfTestHook* selfTest() const { return selfTest_.get(); }
  // Without a self-test it has ended and its verdict holds.
  bool SelfTestEnded() const { return selfTest_ == nullptr || selfTest_->Ended(); }
  bool SelfTestPassed() const { return selfTest_ == nullptr || selfTest_->Passed(); }

  // ---- Element slots ----
  void OnArrange(const vx::Rect& content) override;
  void OnPaint(vx::ui::Renderer& renderer) override;
  void OnPaintOverlay(vx::ui::Renderer& renderer) override;
  bool OnKeyDown(const vx::ui::KeyEvent& event) override;
  bool OnKeyUp(const vx::ui::KeyEvent& event) override;
  bool OnChar(const vx::ui::KeyEvent& event) override;
  vx::ui::Element* HitTest(vx::Point point) override;
  bool OnPointerDown(const vx::ui::PointerEvent& event) override;
  bool OnPointerDoubleClick(const vx::ui::PointerEvent& event) override;
  bool OnPointerMove(const vx::ui::PointerEvent& event) override;
  bool OnPointerLeave(const vx::ui::PointerEvent& event) override;
  bool OnPointerUp(const vx::ui::PointerEvent& event) override;
  bool OnPointerWheel(const vx::ui::PointerEvent& event) override;

  // ---- State the screens, the diagnostics and the tests read ----
  vx::ui::Window* window() const { return window_; }
  bool Interactive() const { return interactive_; }
  // Whether the Shell writes the player's files: an interactive run whose
  // user folder exists. One whose folder could not be made runs on without
  // saving (and says so), rather than write anywhere else.
  bool KeepsFiles() const { return interactive_ && !savingOff_; }
  Soundtrack& soundtrack() { return *soundtrack_; }
  // Queues an interface sound on the soundtrack, which drops it when no
  // output is open; a test's sound probe hears it as well.
  void PlaySound(InterfaceSound sound, float gain = 1.0f, float pan = 0.0f);
  const std::shared_ptr<vx::ui::CodeEditor>& editor() const { return editor_; }

  const Settings& settings() const { return settings_; }
  const tb::Progress& progress() const { return progress_; }
  const tb::Campaign& campaign() const { return campaign_; }
  const CoachMap& coaching() const { return coaching_; }
  // The content files the campaign was loaded from (null before the content
  // is loaded); shared, so that work on another thread may keep them.
  const std::shared_ptr<const tb::ContentFiles>& contentFiles() const { return contentFiles_; }
  // UTF-8 path; where the files live.
  const std::string& userFolder() const { return userFolder_; }
  const Theme& theme() const { return theme_; }
  const CellFonts& fonts() const { return fonts_; }
  const CellGrid& mainGrid() const { return mainGrid_; }
  const CellGrid& bootGrid() const { return bootGrid_; }
  // The Shell's size in boot-grid pixels.
  float bootGridWidth() const { return bootGridWidth_; }
  float bootGridHeight() const { return bootGridHeight_; }
  // DIPs per pixel of the main grid and of the boot grid.
  float mainScale() const { return mainScale_; }
  float bootScale() const { return bootScale_; }
  // The game clock: the sum of the clamped frame times.
  double clock() const { return clock_; }
  // The real length of the current frame, from the parts' wall clock: the
  // time since the previous update, however long; 0 without a wall clock
  // and on the first update.
  double wallFrameSeconds() const { return wallFrameSeconds_; }
  InputMode inputMode() const { return inputMode_; }
  // The hotspots of the last chrome paint in drawing order, and the one
  // pressed and not yet released (-1 none).
  const std::vector<ChromeHotspot>& chromeHotspots() const { return chromeHotspots_; }
  std::int32_t pressedHotspot() const { return pressedHotspot_; }
  // Whether the status record of the last chrome paint came from the top
  // screen; hints of any other record are drawn disabled.
  std::uint8_t statusFromTop() const { return statusFromTop_; }
  // The last pointer position over the Shell (main-grid pixels) and whether
  // the pointer is over it.
  vx::Point pointerPosition() const { return pointerPosition_; }
  bool pointerInside() const { return pointerInside_; }
  const std::string& toastText() const { return toastText_; }
  ToastKind toastKind() const { return toastKind_; }
  double toastEnd() const { return toastEnd_; }
  // Whether the Shell gave the shared editor keyboard focus.
  bool editorFocused() const { return editorFocused_; }
  const std::string& presence() const { return presence_; }
  // The grid state the last ApplyLook was built for.
  bool appliedNineWide() const { return appliedNineWide_; }
  bool appliedZoomed() const { return appliedZoomed_; }
  bool appliedModern() const { return appliedModern_; }

 private:
  // The tests stage situations through it (tests/game/shell/shell_stage.h).
  friend struct ShellTestAccess;

  // Hands the painters' image cache a sink over the renderer this paint draws
  // with, made anew (and the cache emptied) when the renderer changes.
  void RefreshPainterImages(vx::ui::Renderer& renderer);
  void TakeFocusFromEditor();
  // Where a key comes from: a keyboard key sets the keyboard input mode, a
  // controller key leaves the mode at controller.
  enum class KeySource : std::uint8_t { Keyboard, Controller };
  bool RouteKey(const vx::ui::KeyEvent& event, KeySource source);
  // Keys and characters that come while the Splash hands over to the Title
  // are kept (up to kHeldInputLimit) and replayed in order once the Title
  // is up, instead of being dropped; true when the input was kept.
  bool HoldStartupInput(const vx::ui::KeyEvent& event, KeySource source, bool character);
  void ReplayHeldInput();
  struct HeldInput {
    vx::ui::KeyEvent event;
    KeySource source;
    bool character;
  };
  static constexpr std::size_t kHeldInputLimit = 32;
  std::vector<HeldInput> heldInput_;
  // Set while held input is replayed across further switches.
  bool holdingStartupInput_ = false;
  // The controller step of the frame update.
  void UpdateController(double dt);
  // The title-bar row of the main grid: 0 in the classic look; in the modern
  // look the last row, or the one above it while the status line is shown.
  std::int32_t TitleBarRow(bool status_line_shown) const;
  void CompleteSwitch();
  void CloseDoneOverlays();
  // The grid the base screen uses (the boot grid for a boot-grid screen).
  const CellGrid& BaseGrid() const;
  // Leave for the base screen, at most once per base screen.
  void LeaveBase();
  // Asks for a paint after a change of what the cells show.
  void Repaint();
  // The revision of everything the main grid's cells show, for the frame
  // being painted: a new one when the paint inputs differ from the last
  // frame's, the shown editor has changed, or a screen's announced change
  // is due (see Screen::NextChangeIn).
  std::uint64_t PaintRevision();
  // The earliest of the screens' NextChangeIn; 0 while a self-test steps.
  double ScreensNextChangeIn() const;
  // Tells the window (interactive runs only) when the picture may next
  // change with no input: a screen's announced change, the caret's next
  // edge, the toast's end.
  void AnnounceNextChange();
  // The clock text of the title bar: local time in runs that keep files,
  // the fixed "03:47" otherwise.
  std::string ClockNow() const;
  // What the message area shows: the active toast, else the editor's
  // message, else the grid's status hint of this paint; while saving is off
  // the last two follow kSavingOffMarker.
  std::string StatusMessage(const EditorModeInfo& mode) const;
  // The centred toast box of a paint without a status line.
  void DrawToastBox(Painter& painter);
  // The CRT scanlines and the vignette over the Shell's bounds.
  void DrawCrtEffect(vx::ui::Renderer& renderer);
  // Writes "settings.json" in runs that keep files; a failed write shows the
  // standing notice "Settings could not be saved: " with the reason, and the
  // record keeps its values for the next save.
  void WriteSettingsFile();
  // Picks the user folder of an interactive run and makes it; when there is
  // none or it cannot be made, saving is off and a standing notice says why.
  void ChooseUserFolder();
  // Loads the settings and the progress of the user folder; a file that was
  // damaged has been moved aside, and a standing notice tells the player.
  void LoadPlayerFiles();
  // Shows the newest standing notice that was not dismissed, if any.
  void ShowStandingNotice();
  // A failed save of `record` ("Settings", "Progress", "Firmware"): the
  // standing notice "<record> could not be saved: <reason>.", also written to
  // standard error whenever it is new or its reason changed.
  void SaveFailed(FileNotice about, std::string_view record, std::string_view reason);
  // The path of a file of the user folder ("settings.json", "progress.json").
  std::string UserFile(std::string_view name) const;
  // Looks at the folder's claim (GuardFolder); false once the folder is lost.
  bool OwnsFolder();
  // Writes one of the player's files: through the versions the run read and
  // wrote (tb::PlayerFileVersions), with a standing notice (`changed`) when
  // another program's version had to be kept aside; or, once the folder is
  // lost, to its kept copy. A failure is told as SaveFailed tells it.
  bool SavePlayerFile(FileNotice about, FileNotice changed, std::string_view record, const std::string& path,
                      const std::string& text);
  // Once the folder is lost: writes `text` to the kept copy of `path` and
  // names every kept copy in the standing notice.
  bool SaveUnsavedCopy(FileNotice about, std::string_view record, const std::string& path, const std::string& text);

  vx::ui::Window* window_;
  bool interactive_;
  ShellParts parts_;
  std::unique_ptr<Soundtrack> soundtrack_;
  // An interactive run's sound waits for the first frame, and its output
  // opens behind the window (Soundtrack::PlayTrackBehind).
  bool soundPending_ = false;
  // The output's open has ended: SDL, which serves the controller too, may
  // be entered on this thread.
  bool soundSettled_ = false;
  void StartSound();
  // Hears every interface sound; set only by tests.
  std::function<void(InterfaceSound)> soundProbe_;
  std::shared_ptr<vx::ui::CodeEditor> editor_;
  std::unique_ptr<Screen> base_;
  std::unique_ptr<Screen> queued_;
  std::vector<std::unique_ptr<Screen>> overlays_;
  bool switch_pending_ = false;
  bool savingOff_ = false;
  FolderClaim* folderClaim_ = nullptr;
  bool folderLost_ = false;
  double folderCheckAt_ = 0;
  tb::PlayerFileVersions fileVersions_;
  // Once the folder is lost: each file's kept copy, by the file's path.
  std::map<std::string, std::string> unsavedCopies_;
  struct StandingNotice {
    FileNotice about;
    std::string text;
    bool dismissed = false;
  };
  // Oldest first.
  std::vector<StandingNotice> fileNotices_;
  bool base_left_ = false;
  bool closing_ = false;
  ControllerStep controller_;
  std::unique_ptr<SelfTestHook> selfTest_;
  Settings settings_;
  tb::Progress progress_;
  tb::Campaign campaign_;
  CoachMap coaching_;
  std::shared_ptr<const tb::ContentFiles> contentFiles_;
  std::string userFolder_;
  Theme theme_;
  CellFonts fonts_;
  CellImageCache painterImages_;
  CellGrid mainGrid_;
  CellGrid bootGrid_;
  float bootGridWidth_ = 1440;
  float bootGridHeight_ = 900;
  float mainScale_ = 1.0f;
  float bootScale_ = 1.0f;
  double clock_ = 0;
  double wallFrameSeconds_ = 0;
  double lastWallClock_ = -1;  // -1 before the first update
  double playTimeAccumulator_ = 0;
  InputMode inputMode_ = InputMode::Mouse;
  std::int32_t pressedHotspot_ = -1;
  std::vector<ChromeHotspot> chromeHotspots_;
  std::uint8_t statusFromTop_ = 0;
  vx::Point pointerPosition_{};
  bool pointerInside_ = false;
  std::string toastText_;
  ToastKind toastKind_ = ToastKind::Notice;
  double toastEnd_ = 0;
  bool editorFocused_ = false;
  bool editorFocusedAtPress_ = false;  // the editor had the keyboard as the latest press came
  bool returnKeysOnRelease_ = false;   // the latest press fell on a control: see ReturnKeysAfterControlPress
  std::string presence_;
  bool appliedNineWide_ = true;
  bool appliedZoomed_ = true;
  bool appliedModern_ = false;
  std::unique_ptr<RendererImageSink> imageSink_;
  const vx::ui::Renderer* imageSinkRenderer_ = nullptr;
  // What a frame's cells show besides the screens' own state.
  struct PaintInputs {
    std::uint64_t messages = 0;  // the window's message serial
    std::uint64_t changes = 0;   // changes_
    bool caretOn = false;
    std::string clockText;
    bool operator==(const PaintInputs&) const = default;
  };
  std::uint64_t changes_ = 0;  // counts Repaint calls and changes the frame update makes
  PaintInputs paintInputs_;
  std::uint64_t paintRevision_ = 0;
  double changeDueAt_ = 0;  // the clock when the screens' announced change is due
  CellKeeper cellKeeper_;
  bool cellsKept_ = false;  // this paint leaves the cells of the last frame
  // The renderer frame whose damage probe wrote the cells; the frame's
  // drawing then draws what the probe kept instead of writing them again.
  std::uint64_t probeWroteFrame_ = 0;
  const vx::ui::Renderer* probeWroteRenderer_ = nullptr;
  bool drawKeptCells_ = false;
  // A screen on the boot grid (the Splash's mark) draws straight through
  // the renderer: its paint cannot be left out.
  bool DrawsOutsideCells() const;
};

}  // namespace Vesk
