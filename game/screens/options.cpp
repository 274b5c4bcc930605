// The Options overlay's layout in three height classes and both looks, the
// settings each item drives, and the texts of its value columns.
#include "game/screens/options.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/screens/screens.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/settings.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// Draws the Options box and turns the form's events into settings changes. The item ids join the
// two halves: Paint registers them with values read from the Shell, and Apply maps them back to
// fields, partly through VolumeOf and FlagOf. Apply edits a local copy of the settings and hands
// it to the Shell, so the next Paint shows the result. Full screen is the exception, as its state
// is asked of the Shell directly. A volume set on its slider marks sliderDragged_, and OnPointerUp
// then plays the change sound.
enum Item : std::uint32_t {
  kEffects = 1, kEffectsVolume = 2, kMusic = 3, kMusicVolume = 4, kNowPlaying = 5, kLine = 6, kLineVolume = 7,
  kKeyClicks = 8, kMute = 9, kMonitorFirst = 10, kMonitorLast = 13, kNormal = 14, kLarge = 15, kCrt = 16,
  kMotion = 17, kFullscreen = 18, kRunSpeed = 19, kOpenAll = 20, kCoaching = 21, kReset = 22, kClose = 23,
  kClassic = 24, kModern = 25, kViKeys = 26,
};

constexpr std::int32_t kOptionsBoxWidth = 66;
constexpr std::int32_t kBarWidth = 20;
constexpr std::int32_t kValueColumn = 20;  // where sliders' bars and radio choices start
constexpr std::int32_t kCloseWidth = 11;
constexpr std::uint32_t kEscape = 0x1B, kTab = 0x09, kSpace = 0x20;

// One radio choice of a Display row.
struct Choice {
  std::uint32_t id;
  std::string_view label;
  std::string_view help;
};

// The volume setting an item drives, or null.
float* VolumeOf(Settings& settings, std::uint32_t id) {
  // The pointer leads into the object passed in. Apply passes its local copy, so a write through
  // it reaches the Shell only when that copy is committed.
  switch (id) {
    case kEffectsVolume: return &settings.effects_volume;
    case kMusicVolume: return &settings.music_volume;
    case kLineVolume: return &settings.line_volume;
    default: return nullptr;
  }
}

// The flag a plain check box flips, or null.
bool* FlagOf(Settings& settings, std::uint32_t id) {
  // Coaching and full screen are check boxes too but are left out: the first has three states and
  // the second is not held in this struct, so Apply handles both by id.
  switch (id) {
    case kEffects: return &settings.effects_on;
    case kMusic: return &settings.music_on;
    case kLine: return &settings.line_on;
    case kKeyClicks: return &settings.key_clicks;
    case kMute: return &settings.mute_unfocused;
    case kCrt: return &settings.crt;
    case kMotion: return &settings.motion;
    case kOpenAll: return &settings.open_all;
    case kViKeys: return &settings.vi_keys;
    default: return nullptr;
  }
}

// Rounds to steps of 5% and then limits the range: 0.57 becomes 11 / 20 = 0.55, and 1.05 becomes
// 1. Snapping also keeps repeated steps from piling up float error.
float SnapVolume(double volume) { return static_cast<float>(std::clamp(std::round(volume * 20.0) / 20.0, 0.0, 1.0)); }

// The monitor as the modern look shows it: green has no modern palette of its
// own and shows as dark.
Monitor ShownMonitor(const Settings& settings) {
  // Changes what is shown, not what is stored, so Green comes back when the player returns to the
  // classic look.
  if (settings.look == Look::Modern && settings.theme == Monitor::Green) return Monitor::Vga;
  return settings.theme;
}

}  // namespace

Options::Options(Shell* shell) : Screen(shell) {}

std::unique_ptr<Screen> MakeOptions(Shell& shell) { return std::make_unique<Options>(&shell); }

// Builds an 8.3 style name: cuts at the first dot, drops characters other than ASCII letters,
// digits and '_', and keeps eight in upper case. "Night drive-2.xm" becomes "NIGHTDRI.S3M".
std::string Options::SongFileName(std::string_view name) {
  std::string out;
  // Without a dot, find returns npos and substr takes the whole name.
  for (char c : name.substr(0, name.find('.'))) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!keep) continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (out.size() < 8) out.push_back(c);
  }
  return out + ".S3M";
}

std::string Options::VolumeText(float volume) {
  const double clamped = std::clamp(static_cast<double>(volume), 0.0, 1.0);
  // Rounds instead of truncating because a float such as 0.35 lies slightly below its decimal
  // value and would read 34%.
  std::string text = std::to_string(static_cast<int>(std::lround(clamped * 100.0))) + "%";
  // Pads to four characters so the percent signs line up: "  0%", " 55%", "100%".
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  return text;
}

std::string Options::NowPlayingText() const {
  if (!shell()->settings().music_on) return "Off";
  const std::int32_t track = shell()->soundtrack().CurrentTrack();
  // A negative index means no track, so it is kept away from TrackName and ends as an empty name.
  const std::string_view name = track < 0 ? std::string_view() : Soundtrack::TrackName(track);
  if (name.empty()) return "Not playing";
  return SongFileName(name);
}

bool Options::CoachingShown() const {
  const Settings& s = shell()->settings();
  // Automatic follows open_all: coaching shows until every ticket is opened up, while On shows it
  // regardless.
  return s.coaching == Coaching::On || (s.coaching == Coaching::Automatic && !s.open_all);
}

void Options::Paint(Painter& painter) {
  Shell& sh = *shell();
  const Settings& s = sh.settings();
  const BoxStyle& dialog = sh.theme().dialog;
  const bool modern = s.look == Look::Modern;
  const std::int32_t h = painter.area.height;
  // Compact layouts separate the sections with rules and no gaps; from 33 rows up they get full
  // frames. Above 24 rows there is also room for the Close button.
  const bool compact = h < 33;
  const bool roomy = h > 24;
  // Area heights map to box heights: up to 24 gives 22, 25 gives 24, 26 to 32 give 25, and 33 or
  // more give 32.
  std::int32_t boxHeight = h <= 24 ? 22 : h == 25 ? 24 : h <= 32 ? 25 : 32;
  // The modern look has no CRT row, so its box is one row shorter.
  if (modern) --boxHeight;
  const CellRect inner = painter.DrawDialogBox(painter.CenteredRect(kOptionsBoxWidth, boxHeight), "OPTIONS");
  const std::int32_t left = inner.x + 2;
  const std::int32_t width = inner.width - 4;
  const std::int32_t half = width / 2;
  // In the framed layout these two rows are the frame's bottom line and one blank row.
  const std::int32_t gap = compact ? 0 : 2;
  std::int32_t row = inner.y + (compact ? 0 : 1);
  std::int32_t lastFrameBottom = row;

  form_.Begin(painter, dialog);
  // Starts a section and returns the row of its first item. The count given must match the rows
  // the section fills, since it sets the frame's height and lastFrameBottom, from which the tall
  // layout places Close.
  const auto header = [&](std::string_view name, std::int32_t rows) {
    if (compact) {
      painter.DrawHorizontalRule(left - 1, row, width + 2, dialog.body, LineWeight::Single);
    } else {
      painter.DrawFrame({left - 1, row, width + 2, rows + 2}, dialog.body, LineWeight::Single);
    }
    // Written after the line so that the name, with a space on both sides, replaces part of it.
    painter.PutText(left + 1, row, std::string(" ").append(name).append(" "), dialog.emphasis);
    lastFrameBottom = row + rows + 1;
    return row + 1;
  };
  const auto radios = [&](std::int32_t r, std::string_view caption, std::initializer_list<Choice> choices,
                          std::uint32_t checked) {
    painter.PutText(left + 1, r, caption, dialog.body);
    std::int32_t column = left + kValueColumn;
    for (const Choice& choice : choices) {
      // Choices are packed left to right, each taking its label plus 6 columns, so a longer label
      // pushes the later ones along.
      const std::int32_t w = MarkupWidth(choice.label) + 6;
      form_.AddRadio(choice.id, column, r, w, choice.label, choice.id == checked, true);
      // SetHelp takes no id; it belongs to the item added just before it, so the two calls must
      // stay together.
      form_.SetHelp(choice.help);
      column += w;
    }
  };
  const auto slider = [&](std::uint32_t id, std::int32_t r, std::string_view label, float value,
                          const std::string& text, bool enabled) {
    form_.AddSlider(id, left, r, width, label, kValueColumn, kBarWidth, value, text, enabled);
  };

  // Sound.
  std::int32_t r = header("Sound", 8);
  form_.AddCheckBox(kEffects, left, r, width, "Sound ~e~ffects", s.effects_on, true);
  form_.SetHelp("Clicks, test tones, and alerts.");
  // The slider is disabled while its sound is off but still shows the stored volume.
  slider(kEffectsVolume, r + 1, "    Volume", s.effects_volume, VolumeText(s.effects_volume), s.effects_on);
  form_.AddCheckBox(kMusic, left, r + 2, width, "~M~usic", s.music_on, true);
  form_.SetHelp("The soundtrack, played live.");
  slider(kMusicVolume, r + 3, "    Volume", s.music_volume, VolumeText(s.music_volume), s.music_on);
  std::string nowPlaying = "    ~N~ow playing";
  // Pads the label so the song name starts in the column of the slider bars. The lower limit of 0
  // matters: a negative count cast to size_t would become huge.
  nowPlaying.append(static_cast<std::size_t>(std::max(kValueColumn - MarkupWidth(nowPlaying), 0)), ' ');
  form_.AddCommand(kNowPlaying, left, r + 4, width, nowPlaying + NowPlayingText(), "", s.music_on);
  form_.SetHelp("Enter plays the next song.");
  form_.AddCheckBox(kLine, left, r + 5, width, "~L~ine voice", s.line_on, true);
  form_.SetHelp("Two tones for every byte on the line while a test runs.");
  slider(kLineVolume, r + 6, "    Volume", s.line_volume, VolumeText(s.line_volume), s.line_on);
  form_.AddCheckBox(kKeyClicks, left, r + 7, half, "~K~ey clicks", s.key_clicks, true);
  form_.SetHelp("A click for each key typed in the editor.");
  form_.AddCheckBox(kMute, left + half, r + 7, width - half, "M~u~te when inactive", s.mute_unfocused, true);
  form_.SetHelp("No sound while another window is in front.");
  row = r + 8 + gap;

  // Display.
  const std::int32_t displayRows = modern ? 4 : 5;
  r = header("Display", displayRows);
  radios(r, "Look",
         {{kClassic, "Classic", "VGA text mode, as the tool shipped in 1996."},
          {kModern, "Modern", "Flat colors, thin lines, a modern font."}},
         modern ? kModern : kClassic);
  // Item ids are kMonitorFirst plus the Monitor value, and the literal ids 10 to 13 below depend
  // on that order. ShownMonitor is needed because the modern row has no item 12, so a stored Green
  // would leave no choice checked.
  const std::uint32_t monitorChecked = kMonitorFirst + static_cast<std::uint32_t>(ShownMonitor(s));
  if (modern) {
    constexpr std::string_view help = "Dark, amber, or blueprint colors.";
    radios(r + 1, "Theme", {{10, "~D~ark", help}, {11, "~A~mber", help}, {13, "~B~lueprints", help}},
           monitorChecked);
  } else {
    constexpr std::string_view help = "VGA color, an amber or a green tube, or a laptop LCD.";
    radios(r + 1, "Monitor", {{10, "~V~GA", help}, {11, "~A~mber", help}, {12, "~G~reen", help}, {13, "LC~D~", help}},
           monitorChecked);
  }
  radios(r + 2, "Text size",
         {{kNormal, "Normal", "The most text the window holds."},
          {kLarge, "Large",
           sh.mainGrid().largeTextPossible ? "Larger characters, fewer columns and rows."
                                         : "No larger size fits this window; Large draws as Normal."}},
         s.text_size == TextSize::Large ? kLarge : kNormal);
  std::int32_t next = r + 3;
  if (!modern) {
    // The box is disabled without a tube theme, yet keeps showing the stored setting.
    const bool crtAllowed = sh.theme().tube;
    form_.AddCheckBox(kCrt, left, next, width, "~C~RT effects", s.crt, crtAllowed);
    form_.SetHelp(crtAllowed ? "Faint scanlines and a dark edge on the tube." : "Amber and Green monitors only.");
    ++next;
  }
  form_.AddCheckBox(kMotion, left, next, half, "M~o~tion", s.motion, true);
  form_.SetHelp("Off stops the cursor blink and the typing.");
  form_.AddCheckBox(kFullscreen, left + half, next, width - half, "~F~ull screen", sh.IsFullscreen(), true);
  form_.SetHelp("Also Alt+Enter or F11.");
  row = r + displayRows + gap;

  // Play.
  r = header("Play", 4);
  // Five speeds spread over the bar in quarters, so speed 3 sits at 0.75. Apply reverses this by
  // multiplying by 4; the two must change together.
  form_.AddSlider(kRunSpeed, left, r, width, "Run ~s~peed", kValueColumn, kBarWidth,
                  static_cast<float>(std::clamp(s.run_speed, 0, 4)) * 0.25f, RunSpeedName(s.run_speed), true);
  form_.SetHelp("How fast Run plays a test.");
  form_.AddCheckBox(kOpenAll, left, r + 1, half, "Open all ~t~ickets", s.open_all, true);
  form_.SetHelp("Every ticket can be opened. No achievements while on.");
  form_.AddCheckBox(kCoaching, left + half, r + 1, width - half, "Coac~h~ing", CoachingShown(), true);
  form_.SetHelp("Marks the next key or line on 1-01 until it closes.");
  form_.AddCheckBox(kViKeys, left, r + 2, width, "V~i~ keys", s.vi_keys, true);
  form_.SetHelp("Normal and Insert modes in the editor. F10 opens the menu.");
  form_.AddCommand(kReset, left, r + 3, width, "~R~eset progress...", "", true);
  form_.SetHelp("Clears closed tickets, scores, and achievements. Firmware is kept.");

  if (roomy) {
    // Compact layouts count up from the box bottom; the tall one leaves one blank row under the
    // last frame.
    const std::int32_t closeRow = compact ? inner.y + inner.height - 2 : lastFrameBottom + 2;
    form_.AddButton(kClose, inner.x + (inner.width - kCloseWidth) / 2, closeRow, kCloseWidth, "Close", true, true);
    form_.SetHelp("Esc also closes.");
  }
  form_.End();
}

void Options::Apply(const FormEvent& event) {
  Shell& sh = *shell();
  // The event edits a copy, handed to the Shell before anything applies it.
  Settings s = sh.settings();
  // Replaces the Shell's whole settings with s, which is why s is copied afresh at the start of
  // every Apply and must hold the edit before this is called.
  const auto commit = [&sh, &s](Persist persist) {
    sh.ChangeSettings([&s](Settings& settings) { settings = s; }, persist);
  };
  const auto saved = [&commit, &sh] {
    commit(Persist::Now);
    sh.PlaySound(InterfaceSound::Change);
  };
  switch (event.kind) {
    case FormEventKind::Activated:
      if (event.id == kNowPlaying) {
        sh.soundtrack().SkipTrack();
        sh.PlaySound(InterfaceSound::Accept);
      } else if (event.id == kReset) {
        ConfirmReset();
      } else if (event.id == kClose) {
        sh.PlaySound(InterfaceSound::Back);
        done = true;
      }
      break;
    case FormEventKind::Toggled:
      if (bool* flag = FlagOf(s, event.id)) {
        *flag = !*flag;
        saved();
      } else if (event.id == kCoaching) {
        // Flips what the box shows, not the stored value, so a toggle turns Automatic into a plain
        // On or Off and never leads back to Automatic.
        s.coaching = CoachingShown() ? Coaching::Off : Coaching::On;
        saved();
      } else if (event.id == kFullscreen) {
        // Goes straight to the Shell; s is untouched, so there is nothing to commit.
        sh.SetFullscreen(!sh.IsFullscreen());
        sh.PlaySound(InterfaceSound::Change);
      }
      break;
    case FormEventKind::OptionChosen:
      if (event.id >= kMonitorFirst && event.id <= kMonitorLast) {
        const auto chosen = static_cast<Monitor>(event.id - kMonitorFirst);
        // With Green stored, the modern look already shows Dark as checked. Choosing it again
        // stops here and keeps Green for the classic look.
        if (s.look == Look::Modern && chosen == ShownMonitor(s)) break;
        s.theme = chosen;
        // The Shell must hold the new theme before ApplyLook runs. The second commit, in saved,
        // then asks for the write and plays the sound.
        commit(Persist::Later);
        sh.ApplyLook();
        saved();
      } else if (event.id == kNormal || event.id == kLarge) {
        s.text_size = event.id == kLarge ? TextSize::Large : TextSize::Normal;
        saved();
      } else if (event.id == kClassic || event.id == kModern) {
        const Look look = event.id == kModern ? Look::Modern : Look::Classic;
        // Choosing the current look again skips the look change and the sound.
        if (look == s.look) break;
        s.look = look;
        commit(Persist::Later);
        sh.ApplyLookChange();
        saved();
      }
      break;
    case FormEventKind::Stepped:
      // One step is 5%: 0.55 with a delta of -1 becomes 0.50, and steps past either end stay at 0
      // or 1.
      if (float* volume = VolumeOf(s, event.id)) {
        *volume = SnapVolume(*volume + event.delta * 0.05);
        saved();
      } else if (event.id == kRunSpeed) {
        s.run_speed = std::clamp(s.run_speed + event.delta, 0, 4);
        saved();
      }
      break;
    case FormEventKind::SliderSet:
      if (float* volume = VolumeOf(s, event.id)) {
        *volume = SnapVolume(event.value);
        // No sound here, as a drag can send many of these events; OnPointerUp plays it once.
        sliderDragged_ = true;
        commit(Persist::Now);
      } else if (event.id == kRunSpeed) {
        // Picks the nearest of the five stops: 0.6 * 4 = 2.4 gives speed 2.
        const std::int32_t speed = std::clamp(static_cast<std::int32_t>(std::lround(event.value * 4.0f)), 0, 4);
        // Movement within the same stop changes nothing, so it neither saves nor clicks.
        if (speed != s.run_speed) {
          s.run_speed = speed;
          saved();
        }
      }
      break;
    case FormEventKind::Cancel:
      sh.PlaySound(InterfaceSound::Back);
      done = true;
      break;
    default:
      break;
  }
}

void Options::ConfirmReset() {
  Shell* sh = shell();
  // The callback may run after this overlay is gone, so it holds only the Shell.
  sh->Confirm("Reset progress",
              "Clears closed tickets, scores, and achievements on this computer. Firmware files are kept.", "Reset",
              "Cancel",
              [sh](bool confirmed) {
                // The toast appears only if ResetProgress reports success; a refused question does
                // nothing.
                if (confirmed && sh->ResetProgress()) sh->Toast("Progress reset.", ToastKind::Notice);
              },
              ConfirmDefault::Cancel);
}

bool Options::OnKey(const vx::ui::KeyEvent& event) {
  const std::uint32_t before = form_.focusedId;
  const FormEvent result = form_.OnKey(event);
  // The sound follows an actual change of focus, so a key that leaves the focus in place makes
  // none here.
  if (form_.focusedId != before) shell()->PlaySound(InterfaceSound::Move);
  Apply(result);
  return true;
}

bool Options::OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) {
  Apply(form_.OnPointerDown(position, button, clickCount));
  return true;
}

bool Options::OnPointerMove(vx::Point position) {
  // Unlike FormScreen, which drops the form's answer to a move, this passes it on, so a setting
  // can change while the pointer is still moving.
  Apply(form_.OnPointerMove(position));
  return true;
}

bool Options::OnPointerUp(vx::Point position, PointerButton button) {
  // Ends a slider change with one save and one sound. The flag is cleared first and the release
  // still goes to the form, which may answer with an event of its own.
  if (sliderDragged_) {
    sliderDragged_ = false;
    shell()->SaveSettings();
    shell()->PlaySound(InterfaceSound::Change);
  }
  Apply(form_.OnPointerUp(position, button));
  return true;
}

void Options::DescribeStatus(StatusInfo& status) {
  status.filled = true;
  status.title = "OPTIONS";
  status.hints = {
      {.keyText = "Esc", .label = "Close", .virtualKey = kEscape, .enabled = true},
      {.keyText = "Tab", .label = "Next", .virtualKey = kTab, .enabled = true},
      {.keyText = "Space", .label = "Change", .virtualKey = kSpace, .enabled = true},
  };
}

}  // namespace Vesk
