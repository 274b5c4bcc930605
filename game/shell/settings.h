// The player's settings: the record with its defaults, the run-speed table,
// and the file "settings.json" (reading with the migration of older
// versions, the start-up load that picks the first-run look, and writing).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "card/content/player_files.h"
#include "game/textmode/cell_grid.h"
#include "game/textmode/look.h"

namespace Vesk {

// Whether the Bench coaches: Automatic is on unless "open all" is on. The
// file keeps Off and On as a bool and Automatic as the key's absence.
enum class Coaching : std::int32_t { Automatic = -1, Off = 0, On = 1 };

// The settings record. Field names are the file's keys; `theme` holds the
// monitor and `look` the look, written as their setting words.
struct Settings {
  bool effects_on = true;
  float effects_volume = 0.7f;  // 0..1
  bool music_on = true;
  float music_volume = 0.4f;  // 0..1
  bool line_on = true;        // the audible serial line
  float line_volume = 0.45f;  // 0..1
  bool key_clicks = true;
  bool mute_unfocused = true;
  Monitor theme = Monitor::Vga;
  bool crt = false;
  bool motion = true;
  bool fullscreen = true;
  std::int32_t run_speed = 2;  // 0..4, see kRunSpeedNames
  TextSize text_size = TextSize::Large;  // stored as "large" or "normal"
  Look look = Look::Classic;
  bool vi_keys = false;
  bool open_all = false;  // every ticket open; achievements not recorded
  Coaching coaching = Coaching::Automatic;
};

// The run speeds, slowest first; a speed outside 0..4 is clamped into it.
inline constexpr std::array<std::string_view, 5> kRunSpeedNames = {"Slow", "Steady", "Brisk", "Fast", "Rapid"};
// The name of a run speed ("Slow" .. "Rapid").
std::string RunSpeedName(std::int32_t run_speed);
// Simulated ticks per second of the record's run speed: 4, 10, 24, 60, 160.
double RunSpeedRate(const Settings& settings);

// The version that WriteSettings stores.
inline constexpr std::int32_t kSettingsVersion = 3;

// Applies the settings file at `path` to `settings`. The file is used when it
// holds a JSON object with at least one settings member; otherwise (missing,
// empty, not JSON, not an object, no such member) its ".bak" copy is used
// when that holds one. False, `settings` untouched, when neither gives one.
// Absent members and members of another kind keep the field; a file older
// than version 2 gives large text, older than 3 the classic look.
bool ParseSettings(Settings& settings, const std::string& path);

// The start-up load from the user folder `folder`: its "settings.json", read
// as ParseSettings reads it (tb::LoadRecordFile), so that a damaged file is
// moved aside as "settings.json.unreadable" and the ".bak" copy stays the
// last good one. When no settings file is read, `settings` keeps its fields
// but the look, which becomes that of a first run, modern, unless the folder
// held "settings.json", "progress.json" or their ".bak" copies, readable or
// not (a player from before the look was a setting), then classic.
tb::RecordLoad LoadSettingsFiles(Settings& settings, const std::string& folder);

// The text of the settings file for `settings`: one object in the fixed key
// order, two-space indentation, a final line feed.
std::string SettingsFileText(const Settings& settings);

// Writes SettingsFileText to `path` atomically (the previous file kept as
// ".bak"); false when the write failed, with the cause in `error` when it is
// not null.
bool WriteSettings(const Settings& settings, const std::string& path, std::string* error = nullptr);

}  // namespace Vesk
