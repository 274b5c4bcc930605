// The content and settings checks that open a self-test: the embedded
// tickets, their reference firmware and binder pages, two game rules, the
// settings migration, the songs, the cell-grid metrics, the isolation of
// automation runs and the settings file's round trip.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_program.h"
#include "base/utf.h"
#include "card/content/content_files.h"
#include "card/run/verifier.h"
#include "game/bench/card_language.h"
#include "game/diagnostics/content_checks.h"
#include "game/diagnostics/diagnostics.h"
#include "game/diagnostics/self_test.h"
#include "game/screen/screen.h"
#include "game/shell/achievements.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/settings.h"
#include "game/shell/shell.h"
#include "game/textmode/cell_grid.h"
#include "game/textmode/look.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

namespace fs = std::filesystem;

// A floor, not an exact count: CheckContent complains only below it. Its error text spells out 42
// by itself, so change both together.
constexpr std::int32_t kExpectedTickets = 42;
constexpr std::size_t kExpectedBinderPages = 50;
constexpr const char* kBinderFile = "missions/binder.json";
// Matched against the last path element only. CheckMigration appends "-migration" to the user
// folder's name, so its working folder still begins with this prefix.
constexpr std::string_view kAutomationFolderPrefix = "tavrin-automation-";

// The first size is an exact fit for both text sizes: 160 cells of 8 pixels are 1280 wide and 50
// rows of 16 are 800 high, and at large text 80 cells of 16 and 25 rows of 32 fill the same
// window. A smaller size added here could not meet those minimums.
constexpr WindowSize kGridSizes[] = {{1280, 800},  {1366, 800},  {1440, 900},  {1920, 1080}, {2160, 1350},
                                     {2560, 1440}, {2560, 1600}, {2880, 1620}, {3840, 2160}, {5120, 2880}};
// Windows below 1280 by 800 can stand here because ClassicGridHolds measures against a reference
// fit and sets no fixed minimum at normal text.
constexpr WindowSize kClassicScaleSizes[] = {{600, 380},   {960, 600},   {1280, 800},  {1440, 900},
                                             {1920, 1080}, {2160, 1350}, {2560, 1600}, {3840, 2160}};
// CheckClassicScale compares the main grid's factor with this by ==, so both must be the same
// float value, not merely close.
constexpr float kClassicFactor = 0.8f;

const char* Verdict(bool ok) { return ok ? "ok" : "FAILED"; }

// Flushed line by line, so what was reported is already out if a later check brings the process
// down.
void Error(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void Result(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// Formats twice: the first pass only measures, the second writes into a string of that length. The
// size + 1 leaves room for the terminator, which lands on the string's own null. A negative
// length, snprintf's error, gives an empty string. The arguments go through C varargs, so callers
// must pass c_str() and never a std::string.
template <typename... Args>
std::string Format(const char* pattern, Args... args) {
  const int size = std::snprintf(nullptr, 0, pattern, args...);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, args...);
  return text;
}

// A fresh grid record with the main grid's "Unscii 18" flag, fitted.
CellGrid FitFresh(const Shell& shell, WindowSize size, TextSize text, float factor) {
  CellGrid grid;
  grid.nineWideFontAvailable = shell.mainGrid().nineWideFontAvailable;
  grid.sizeFactor = factor;
  grid.Fit(size.width, size.height, text, 1.0f);
  return grid;
}

// Widened to 64 bits before multiplying, so an absurd grid cannot overflow into a passing value. A
// row is two cell widths high: 50 rows of 8-pixel cells take 50 * 2 * 8 = 800 pixels. An exact fit
// passes.
bool FitsWindow(const CellGrid& grid, WindowSize size) {
  return static_cast<std::int64_t>(grid.columns) * grid.cellPixelWidth <= size.width &&
         static_cast<std::int64_t>(grid.rows) * 2 * grid.cellPixelWidth <= size.height;
}

// The cell is 8 or 9 whole font pixels wide.
bool WholeFontPixels(const CellGrid& grid) {
  // The multiple is tested first because it is the divisor; a cell without a font pixel (0) fails
  // here. With a multiple of 2, a width of 18 gives 9 dots and passes, 17 leaves a remainder and
  // 20 gives 10 dots, so both fail.
  const std::int32_t p = grid.fontPixelMultiple;
  if (p < 1 || grid.cellPixelWidth % p != 0) return false;
  const std::int32_t dots = grid.cellPixelWidth / p;
  return dots == 8 || dots == 9;
}

}  // namespace

// Nine-dot cells meet this only from 1440 by 900 on (160 * 9 and 50 * 18); below that the cells
// have to be eight dots wide.
bool NormalGridHolds(const CellGrid& g, WindowSize size) {
  return WholeFontPixels(g) && g.columns >= 160 && g.rows >= 50 && FitsWindow(g, size);
}

// `normal` must be fitted for the same window, since its font pixel is the yardstick: a normal
// multiple of 1 demands exactly 2 here, so a large grid that jumps two steps fails as well.
bool LargeGridHolds(const CellGrid& normal, const CellGrid& g, WindowSize size) {
  return g.largeText && g.largeTextPossible && g.fontPixelMultiple == normal.fontPixelMultiple + 1 &&
         WholeFontPixels(g) && g.columns >= 80 && g.rows >= 25 && FitsWindow(g, size);
}

bool SmallWindowLargeGridHolds(const CellGrid& normal, const CellGrid& large) {
  return !large.largeText && !large.largeTextPossible && large.cellPixelWidth == normal.cellPixelWidth &&
         large.columns == normal.columns && large.rows == normal.rows;
}

bool ClassicGridHolds(const CellGrid& ref, const CellGrid& g, WindowSize size) {
  // Rounds to the nearest pixel and never below 1: a reference cell of 16 pixels gives 12.8, so 13
  // is expected, and one of 20 gives 16.
  const auto expected_width = std::max<long>(1, std::lround(static_cast<double>(ref.cellPixelWidth) * kClassicFactor));
  // A multiple of 0 marks a cell with no whole font pixel, such as one 13 pixels wide, and is
  // accepted. Otherwise the width must match the dots exactly: at a multiple of 2, 18 pixels with
  // nineWide and 16 without.
  const bool dots_ok = g.fontPixelMultiple == 0 || g.cellPixelWidth == (g.nineWide ? 9 : 8) * g.fontPixelMultiple;
  // Smaller cells in the same window can only leave room for as many columns and rows or more,
  // hence the >= against the reference. The 80 by 25 minimum applies only where large text really
  // took effect, so small windows that fell back to normal text still pass.
  return g.cellPixelWidth == expected_width && dots_ok && g.largeText == ref.largeText && g.columns >= ref.columns &&
         g.rows >= ref.rows && FitsWindow(g, size) && (!g.largeText || (g.columns >= 80 && g.rows >= 25));
}

namespace {

// ---- The groups; each returns its own verdict ----

bool CheckContent(const Shell& shell) {
  // Faults are collected rather than ending the check, so one run reports them all; only an empty
  // binder returns early.
  bool ok = true;
  const tb::Campaign& campaign = shell.campaign();
  for (const std::string& problem : campaign.problems) {
    Error(Format("smoke: content: %s\n", problem.c_str()));
    ok = false;
  }
  const auto tickets = static_cast<std::int32_t>(campaign.tickets.size());
  if (tickets < kExpectedTickets) {
    Error(Format("smoke: %d tickets embedded, expected 42\n", tickets));
    ok = false;
  }
  std::vector<vx::ui::TokenRun> runs;
  for (const tb::Mission& ticket : campaign.tickets) {
    // Runs each ticket's own reference program through the verifier, which proves that the ticket
    // can be solved as its tests are written.
    const tb::DeckResult result = tb::VerifyDeck(ticket, ticket.reference_program);
    if (!result.all_pass) {
      Error(Format("smoke: %s reference: %s\n", ticket.id.c_str(), result.summary.c_str()));
      ok = false;
    }
    const std::string& source = ticket.reference_source;
    // The <= lets an empty source, and the empty line after a final newline, through the tokenizer
    // too. "a\nb\n" gives "a", "b" and "" at starts 0, 2 and 4; then start becomes 5 and the loop
    // ends.
    for (std::size_t start = 0; start <= source.size();) {
      std::size_t end = source.find('\n', start);
      if (end == std::string::npos) end = source.size();
      // Converted before tokenizing because a run's start and length are compared with the length
      // of the wide line, which differs from the UTF-8 byte count once a line holds other than
      // ASCII characters.
      const std::wstring line = vx::Utf8ToUtf16(std::string_view(source).substr(start, end - start));
      // The vector is reused between lines; a run left from a longer line would be measured
      // against this one.
      runs.clear();
      TokenizeCardLine(line, 0, runs);
      for (const vx::ui::TokenRun& run : runs) {
        // A run may end exactly at the line's end; only going beyond it is an error.
        if (run.start + run.length > line.size()) {
          Error(Format("smoke: %s: a token runs past its line\n", ticket.id.c_str()));
          ok = false;
        }
      }
      start = end + 1;
    }
  }
  if (campaign.pages.empty()) {
    // Without a binder every page every ticket names is missing: one line
    // says why instead, naming the file when there is none.
    const bool present = tb::FindContent(tb::GameContentFiles(), kBinderFile) != nullptr;
    Error(present ? std::string("smoke: the binder is incomplete\n")
                  : Format("smoke: content: %s is missing\n", kBinderFile));
    return false;
  }
  if (campaign.pages.size() < kExpectedBinderPages) {
    Error("smoke: the binder is incomplete\n");
    ok = false;
  }
  // Checks one direction only: each page a ticket names must exist under exactly that id. A page
  // that no ticket names is not reported.
  for (const tb::Mission& ticket : campaign.tickets) {
    for (const std::string& page : ticket.binder) {
      bool found = false;
      for (const tb::BinderPage& each : campaign.pages) found = found || each.id == page;
      if (!found) {
        Error(Format("smoke: %s names a missing binder page %s\n", ticket.id.c_str(), page.c_str()));
        ok = false;
      }
    }
  }
  return ok;
}

// Traces the count through three states. Ten solved tickets give a = 10; a hint on t0 takes it
// out, b = 9; with t0 restored and t1 unsolved, c = 9 again. The entry "open" is never marked
// solved, so a rule that looked at hints alone would count it too and miss the last two values.
bool CheckNoHintsRule() {
  tb::Progress progress;
  for (int i = 0; i < 10; ++i) progress.tickets[std::string("t").append(std::to_string(i))].solved = true;
  progress.tickets["open"].hints = 0;
  const std::size_t a = progress.CountSolvedWithoutHints();
  progress.tickets["t0"].hints = 1;
  const std::size_t b = progress.CountSolvedWithoutHints();
  progress.tickets["t0"].hints = 0;
  progress.tickets["t1"].solved = false;
  const std::size_t c = progress.CountSolvedWithoutHints();
  if (a >= 10 && b < 10 && c == 9) {
    Result("smoke: NO_HINTS rule ok\n");
    return true;
  }
  Error("smoke: the NO_HINTS rule is wrong\n");
  return false;
}

bool CheckAchievementTable() {
  // Asks for one known and one unknown name, so a lookup that answers the same for everything
  // fails either way.
  if (IsKnownAchievement("NO_HINTS") && !IsKnownAchievement("MAIL_ALL")) return true;
  Error("smoke: the achievement table should list NO_HINTS and not MAIL_ALL\n");
  return false;
}

// The user folder of an automation run: absolute, its last element beginning
// "tavrin-automation-". Only there may the checks make and remove folders.
bool IsAutomationFolder(const std::string& folder) {
  const fs::path path(folder);
  // A purely textual test that does not touch the disk. A path ending in a separator has an empty
  // last element and is refused, which also keeps a suffix added to an accepted path beside the
  // folder instead of inside it.
  return path.is_absolute() && path.filename().string().starts_with(kAutomationFolderPrefix);
}

// Owns the working folder of the migration cases: the destructor deletes it with everything in it,
// so the path must be one that may be lost. The constructor creates nothing; call Reset before the
// first Write. The file calls take an error code, so a folder that is already gone does not throw.
class MigrationFolder {
 public:
  explicit MigrationFolder(std::string folder) : folder_(std::move(folder)) {}
  ~MigrationFolder() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // A copy's destructor would delete the folder while the other object still works in it.
  MigrationFolder(const MigrationFolder&) = delete;
  MigrationFolder& operator=(const MigrationFolder&) = delete;

  void Reset() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_, ignored);
  }
  // Replaces any earlier file of that name. The stream closes on return, so the text is on file
  // before the next Load reads it.
  void Write(const char* name, std::string_view text) {
    std::ofstream out(fs::path(folder_) / name, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Uses the real writer instead of literal text, so these cases also prove that the loader reads
  // back what WriteSettings produces. Normal text is set because the default is Large: finding
  // Normal after Load shows it came from the file.
  void WriteVersionThree(Look look, bool vi_keys) {
    Settings settings;
    settings.text_size = TextSize::Normal;
    settings.look = look;
    settings.vi_keys = vi_keys;
    WriteSettings(settings, (fs::path(folder_) / "settings.json").string());
  }
  // Starts from default settings each time, so nothing carries over from the case before. It
  // passes the folder, not a file, because progress.json lying there affects the result too.
  MigrationOutcome Load(const char* name) const {
    Settings settings;
    LoadSettingsFiles(settings, folder_);
    return {name, settings.look, settings.text_size == TextSize::Large, settings.vi_keys};
  }

 private:
  std::string folder_;
};

bool CheckMigration(const Shell& shell) {
  // Must come before LoadMigrationCases, which deletes the folder it is given. Working in a
  // sibling folder also leaves the user folder itself uncreated, as CheckIsolation later demands.
  if (shell.Interactive() || !IsAutomationFolder(shell.userFolder())) {
    Error(Format("smoke: migration: not run beside the user folder %s\n", shell.userFolder().c_str()));
    return false;
  }
  bool ok = true;
  const std::vector<MigrationOutcome> loaded = LoadMigrationCases(shell.userFolder() + "-migration");
  const std::vector<MigrationOutcome>& expected = ExpectedMigrationOutcomes();
  // Cases are paired by position and the name takes part in the comparison, so a case added to one
  // list needs its counterpart at the same place in the other.
  for (std::size_t i = 0; i < loaded.size() && i < expected.size(); ++i) {
    const MigrationOutcome& got = loaded[i];
    if (got == expected[i]) continue;
    Error(Format("smoke: migration: %s gives %s, %s text, vi keys %s\n", got.name.c_str(),
                 std::string(LookDisplayName(got.look)).c_str(), got.large ? "Large" : "Normal",
                 got.viKeys ? "on" : "off"));
    ok = false;
  }
  return ok;
}

bool CheckSongs(Shell& shell) {
  bool ok = true;
  const auto& sources = shell.soundtrack().sources;
  std::int32_t embedded = 0;
  for (const std::string_view source : sources) embedded += source.empty() ? 0 : 1;
  if (embedded < Soundtrack::kTrackCount) {
    Error(Format("smoke: %d songs embedded, expected 8\n", embedded));
    ok = false;
  }
  for (std::int32_t i = 0; i < Soundtrack::kTrackCount; ++i) {
    const std::string_view source = sources[static_cast<std::size_t>(i)];
    // Already reported through the count above, so a missing song does not produce a second error.
    if (source.empty()) continue;
    const std::string name(Soundtrack::TrackName(i));
    // The compiler takes a C string, while a string_view need not end in a null; the copy supplies
    // one.
    const std::string text(source);
    tv_program* program = nullptr;
    tv_diagnostic diagnostic{};
    int count = 0;
    // Zero means success. There is room for one diagnostic, and its text is used only when the
    // compiler counted at least one and the message is not empty.
    if (tv_compile(text.c_str(), name.c_str(), nullptr, &program, &diagnostic, 1, &count) != 0) {
      const char* message = count > 0 && diagnostic.message[0] != '\0' ? diagnostic.message : "unknown error";
      Error(Format("smoke: song %s does not compile: %s\n", name.c_str(), message));
      ok = false;
      program = nullptr;
    }
    tv_program_free(program);
  }
  Result(Format("smoke: %d songs compile\n", embedded));
  return ok;
}

bool CheckNormalGrid(const Shell& shell, bool font_ok) {
  // Starts from the font's presence, so the result line says FAILED without the font even if every
  // grid holds; RunContentSmoke prints the reason.
  bool ok = font_ok;
  for (const WindowSize size : kGridSizes) {
    const CellGrid g = FitFresh(shell, size, TextSize::Normal, 1.0f);
    if (!NormalGridHolds(g, size)) {
      Error(Format("smoke: grid at %dx%d: %d by %d cells of %d pixels, font pixel %d\n", size.width, size.height,
                   g.columns, g.rows, g.cellPixelWidth, g.fontPixelMultiple));
      ok = false;
    }
  }
  Result(Format("smoke: grid %s: whole font pixels from 1280 by 800\n", Verdict(ok)));
  return ok;
}

bool CheckLargeGrid(const Shell& shell) {
  bool ok = true;
  for (const WindowSize size : kGridSizes) {
    const CellGrid normal = FitFresh(shell, size, TextSize::Normal, 1.0f);
    const CellGrid g = FitFresh(shell, size, TextSize::Large, 1.0f);
    if (!LargeGridHolds(normal, g, size)) {
      Error(Format("smoke: large grid at %dx%d: %d by %d cells of %d pixels, font pixel %d\n", size.width,
                   size.height, g.columns, g.rows, g.cellPixelWidth, g.fontPixelMultiple));
      ok = false;
    }
  }
  // Even at one pixel per dot, 80 columns of 8 pixels need 640, more than the 600 here, so large
  // text must fall back to the normal grid.
  const WindowSize small{600, 380};
  const CellGrid normal = FitFresh(shell, small, TextSize::Normal, 1.0f);
  const CellGrid large = FitFresh(shell, small, TextSize::Large, 1.0f);
  if (!SmallWindowLargeGridHolds(normal, large)) {
    Error("smoke: large grid at 600x380 is not the normal grid\n");
    ok = false;
  }
  Result(Format("smoke: large grid %s: one font pixel larger, at least 80 by 25\n", Verdict(ok)));
  return ok;
}

bool CheckClassicScale(const Shell& shell) {
  // The live main grid has to be running at the classic factor when this check is called; the
  // fresh grids below are given theirs explicitly.
  bool ok = shell.mainGrid().sizeFactor == kClassicFactor;
  for (const WindowSize size : kClassicScaleSizes) {
    for (const TextSize text : {TextSize::Normal, TextSize::Large}) {
      // Same window and text size as the grid under test, so the factor is the only difference
      // between the two.
      const CellGrid ref = FitFresh(shell, size, text, 1.0f);
      const CellGrid g = FitFresh(shell, size, text, kClassicFactor);
      if (!ClassicGridHolds(ref, g, size)) {
        Error(Format("smoke: classic 0.8 grid at %dx%d%s: %d by %d cells of %d pixels\n", size.width, size.height,
                     text == TextSize::Large ? " large" : "", g.columns, g.rows, g.cellPixelWidth));
        ok = false;
      }
    }
  }
  Result(Format("smoke: classic scale %s: cells at 0.8, Large at least 80 by 25\n", Verdict(ok)));
  return ok;
}

bool CheckIsolation(Shell& shell) {
  bool ok = !shell.Interactive();
  std::error_code error;
  // symlink_status does not follow links, so even a dangling link in the folder's place counts as
  // existing. Nothing run earlier may have created the user folder.
  const bool folder_exists = fs::exists(fs::symlink_status(shell.userFolder(), error));
  if (!fs::path(shell.userFolder()).filename().string().starts_with(kAutomationFolderPrefix) || folder_exists) {
    Error(Format("smoke: automation data folder is %s\n", shell.userFolder().c_str()));
    ok = false;
  }

  // Taken before any input is sent. The keys, the character and the click below must leave the top
  // screen, the number of overlays and the pending switch exactly as they were.
  const Screen* top = shell.TopScreen();
  const std::size_t overlays = shell.Overlays().size();
  const bool pending = shell.SwitchPending();
  for (const std::uint32_t key : {79u, 82u, 13u, 27u}) {
    vx::ui::KeyEvent press;
    press.virtual_key = key;
    shell.OnKeyDown(press);
  }
  vx::ui::KeyEvent character;
  character.character = L'o';
  shell.OnChar(character);
  const vx::Rect& bounds = shell.Bounds();
  vx::ui::PointerEvent press;
  // The same point in two coordinate systems: with bounds at x = 100 and 800 wide, the local x is
  // 400 and the absolute x is 500.
  press.local_position = {bounds.width / 2, bounds.height / 2};
  press.position = {bounds.x + bounds.width / 2, bounds.y + bounds.height / 2};
  press.button = 1;
  shell.OnPointerDown(press);
  shell.OnPointerUp(press);
  if (shell.TopScreen() != top || shell.Overlays().size() != overlays || shell.SwitchPending() != pending) {
    Error("smoke: OS input reached the screen in automation\n");
    ok = false;
  }
  // Really calls the reset and relies on it refusing; a true result means that it ran.
  if (shell.ResetProgress()) {
    Error("smoke: Reset progress ran in automation\n");
    ok = false;
  }
  Result(Format("smoke: automation %s: temp profile, OS input ignored, no reset\n", Verdict(ok)));
  return ok;
}

// -1 when the file cannot be read as settings, else 1 for Large, 0 for Normal.
int ParseSettingsText(const fs::path& file, std::string_view text) {
  {
    // The inner scope closes the stream, so the text is written out before ParseSettings opens the
    // file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  Settings settings;
  // Set against the Large default, so an answer of 1 means that parsing switched the size, not
  // that a default was left standing.
  settings.text_size = TextSize::Normal;
  if (!ParseSettings(settings, file.string())) return -1;
  return settings.text_size == TextSize::Large ? 1 : 0;
}

bool CheckSettingsFile() {
  std::error_code error;
  const fs::path temp = fs::temp_directory_path(error);
  // Both stay -1 and `saved` false when there is no usable temporary folder, which fails the
  // check.
  int old_file = -1;
  int version_two = -1;
  bool saved = false;
  if (!error && temp.is_absolute()) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // The clock value keeps runs that share the temporary folder from using the same file name.
    const fs::path file = temp / ("tavrin-smoke-settings-" + std::to_string(nanoseconds) + ".json");
    // Both texts ask for normal size. Without a version the file counts as old and is switched to
    // Large (1); with version 2 the choice is respected (0).
    old_file = ParseSettingsText(file, R"({"text_size": "normal"})");
    version_two = ParseSettingsText(file, R"({"settings_version": 2, "text_size": "normal"})");
    Settings readback;
    readback.text_size = TextSize::Normal;
    // The default settings are written and read into a record that starts at Normal, so Large in
    // it cannot be its starting value.
    saved = WriteSettings(Settings{}, file.string()) && ParseSettings(readback, file.string()) &&
            readback.text_size == TextSize::Large;
    std::error_code ignored;
    fs::remove(file, ignored);
    // A backup copy beside the file is cleared as well; if there is none, the error is ignored.
    fs::remove(fs::path(file.string() + ".bak"), ignored);
  }
  const bool ok = Settings{}.text_size == TextSize::Large && old_file == 1 && version_two == 0 && saved;
  if (!ok) {
    Error(Format("smoke: settings: old file %d, version 2 file %d, saved %d\n", old_file, version_two,
                 saved ? 1 : 0));
  }
  Result(Format("smoke: settings %s: Large by default, an old file switches once\n", Verdict(ok)));
  return ok;
}

}  // namespace

const std::vector<MigrationOutcome>& ExpectedMigrationOutcomes() {
  // Each row is the case name, the look, large text and vi keys. An empty folder gives Modern,
  // while any trace of earlier use without a stated look gives Classic. Normal text survives only
  // from version 2 on.
  static const std::vector<MigrationOutcome> expected = {
      {"no settings file", Look::Modern, true, false},
      {"progress without settings", Look::Classic, true, false},
      {"a version 2 file", Look::Classic, false, false},
      {"a version 1 file", Look::Classic, true, false},
      {"an unreadable file", Look::Classic, true, false},
      {"a version 3 file", Look::Modern, false, true},
      {"a version 3 Classic file", Look::Classic, false, false},
  };
  return expected;
}

std::vector<MigrationOutcome> LoadMigrationCases(const std::string& folder) {
  MigrationFolder cases(folder);
  std::vector<MigrationOutcome> loaded;
  // The second case builds on this emptied folder by adding progress.json alone, so that file is
  // the only cause of the change from Modern to Classic.
  cases.Reset();
  loaded.push_back(cases.Load("no settings file"));
  cases.Write("progress.json", "{}");
  loaded.push_back(cases.Load("progress without settings"));
  // Removes progress.json so that it cannot influence the remaining cases. From here on each case
  // overwrites settings.json, and their order must match ExpectedMigrationOutcomes.
  cases.Reset();
  cases.Write("settings.json", R"({"settings_version": 2, "text_size": "normal", "theme": "green"})");
  loaded.push_back(cases.Load("a version 2 file"));
  cases.Write("settings.json", R"({"theme": "vga", "text_size": "normal"})");
  loaded.push_back(cases.Load("a version 1 file"));
  cases.Write("settings.json", "not json");
  loaded.push_back(cases.Load("an unreadable file"));
  cases.WriteVersionThree(Look::Modern, true);
  loaded.push_back(cases.Load("a version 3 file"));
  cases.WriteVersionThree(Look::Classic, false);
  loaded.push_back(cases.Load("a version 3 Classic file"));
  // The folder is deleted when `cases` goes out of scope; the outcomes are plain values and do not
  // depend on it.
  return loaded;
}

bool RunContentSmoke(Shell& shell) {
  bool ok = CheckContent(shell);
  // The call stands to the left of && so that it runs even when `ok` is already false; swapping
  // the operands would skip every later group after the first failure.
  ok = CheckNoHintsRule() && ok;
  ok = CheckAchievementTable() && ok;
  ok = CheckMigration(shell) && ok;
  if (ok) Result("smoke: settings migration ok\n");
  ok = CheckSongs(shell) && ok;
  const bool font_ok = shell.mainGrid().nineWideFontAvailable;
  if (!font_ok) Error("smoke: Unscii 18 is not registered\n");
  ok = CheckNormalGrid(shell, font_ok) && ok;
  ok = CheckLargeGrid(shell) && ok;
  ok = CheckClassicScale(shell) && ok;
  ok = CheckIsolation(shell) && ok;
  ok = CheckSettingsFile() && ok;
  Result(Format("smoke: content %s: %d tickets, %d binder pages\n", Verdict(ok),
                static_cast<int>(shell.campaign().tickets.size()), static_cast<int>(shell.campaign().pages.size())));

  // Started only after all groups have run, since CheckIsolation needs the shell untouched. The
  // runner takes over the content verdict and begins at step 0, or at -1 when a group failed.
  SelfTestRunner& run = StartSelfTest(shell);
  run.verdict = ok;
  run.step = ok ? 0 : -1;
  SetClosedTickets(shell, 0);  // a fresh progress with every shift introduction seen
  shell.ChangeSettings([](Settings& settings) { settings.open_all = true; }, Persist::Later);
  return ok;
}

}  // namespace Vesk
