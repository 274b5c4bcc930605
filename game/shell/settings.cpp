// Reading, migrating and writing "settings.json", and the run-speed table.
#include "game/shell/settings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "card/content/content_files.h"
#include "card/content/player_files.h"
#include "card/json/json.h"

namespace Vesk {
namespace {

constexpr std::array<double, 5> kRunSpeedRates = {4.0, 10.0, 24.0, 60.0, 160.0};

std::size_t RunSpeedIndex(std::int32_t run_speed) {
  return static_cast<std::size_t>(std::clamp(run_speed, 0, static_cast<std::int32_t>(kRunSpeedNames.size()) - 1));
}

// The file's word for a text size.
std::string_view TextSizeWord(TextSize size) { return size == TextSize::Large ? "large" : "normal"; }

float ReadVolume(const tb::JsonValue& root, std::string_view key, float current) {
  return static_cast<float>(std::clamp(root.GetNumber(key, current), 0.0, 1.0));
}

// Parses `text` into `root` when it is a JSON object holding at least one
// settings member, of any kind: another program's file is no settings file,
// while a member of another kind reads as absent. No member is required: the
// oldest files hold only some of them.
bool SettingsObjectOf(const std::string& text, tb::JsonValue& root) {
  static constexpr std::string_view kKeys[] = {
      "settings_version", "effects_on", "effects_volume", "music_on", "music_volume", "line_on", "line_volume",
      "key_clicks",       "mute_unfocused", "theme", "crt", "motion", "fullscreen", "run_speed",
      "text_size",        "open_all", "coaching", "vi_keys", "look"};
  tb::JsonValue value;
  if (text.empty() || !tb::JsonValue::Parse(text, value, nullptr) || !value.IsObject()) return false;
  if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](std::string_view key) { return value.Has(key); })) {
    return false;
  }
  root = std::move(value);
  return true;
}

// Reads `path` into `root` when the file holds a settings object.
bool ReadSettingsObject(const std::string& path, tb::JsonValue& root) {
  std::string text;
  return tb::ReadTextFile(path, text) && SettingsObjectOf(text, root);
}

// Applies an object in the reading order; every member defaults to the
// field's value before the read.
void ApplySettings(const tb::JsonValue& root, Settings& s) {
  s.effects_on = root.GetBool("effects_on", s.effects_on);
  s.effects_volume = ReadVolume(root, "effects_volume", s.effects_volume);
  s.music_on = root.GetBool("music_on", s.music_on);
  s.music_volume = ReadVolume(root, "music_volume", s.music_volume);
  s.line_on = root.GetBool("line_on", s.line_on);
  s.line_volume = ReadVolume(root, "line_volume", s.line_volume);
  s.key_clicks = root.GetBool("key_clicks", s.key_clicks);
  s.mute_unfocused = root.GetBool("mute_unfocused", s.mute_unfocused);
  s.theme = ParseMonitorName(root.GetString("theme", MonitorSettingName(s.theme)));
  s.crt = root.GetBool("crt", s.crt);
  s.motion = root.GetBool("motion", s.motion);
  s.fullscreen = root.GetBool("fullscreen", s.fullscreen);
  s.run_speed = static_cast<std::int32_t>(RunSpeedIndex(root.GetInt("run_speed", s.run_speed)));

  // Version 1 files predate the text-size choice, version 2 files the look.
  const std::int32_t version = root.GetInt("settings_version", 1);
  if (version >= 2) {
    const std::string word = root.GetString("text_size", TextSizeWord(s.text_size));
    s.text_size = word == TextSizeWord(TextSize::Large) ? TextSize::Large : TextSize::Normal;
  } else {
    s.text_size = TextSize::Large;
  }
  s.open_all = root.GetBool("open_all", s.open_all);
  if (root.Has("coaching")) {
    // Only a false bool turns coaching off; any other value counts as on.
    const tb::JsonValue& coaching = root.Get("coaching");
    s.coaching = coaching.AsBool(true) ? Coaching::On : Coaching::Off;
  }
  s.vi_keys = root.GetBool("vi_keys", s.vi_keys);
  if (version >= 3) {
    s.look = IsModernLook(root.GetString("look", LookSettingName(Look::Classic))) ? Look::Modern : Look::Classic;
  } else {
    s.look = Look::Classic;
  }
}

}  // namespace

std::string RunSpeedName(std::int32_t run_speed) { return std::string(kRunSpeedNames[RunSpeedIndex(run_speed)]); }

double RunSpeedRate(const Settings& settings) { return kRunSpeedRates[RunSpeedIndex(settings.run_speed)]; }

bool ParseSettings(Settings& settings, const std::string& path) {
  // A broken main file falls back to the copy kept by the last good write,
  // so that a damaged file never costs the player a good copy.
  tb::JsonValue root;
  if (!ReadSettingsObject(path, root) && !ReadSettingsObject(path + ".bak", root)) return false;
  ApplySettings(root, settings);
  return true;
}

tb::RecordLoad LoadSettingsFiles(Settings& settings, const std::string& folder) {
  const std::filesystem::path base(folder);
  // A first run starts in the modern look; a player who has any settings or
  // progress file already, readable or not, keeps the classic look they had.
  // Looked at before a damaged file is moved aside.
  bool returning_player = false;
  for (const char* name : {"settings.json", "settings.json.bak", "progress.json", "progress.json.bak"}) {
    std::error_code ignored;
    if (std::filesystem::exists(base / name, ignored)) returning_player = true;
  }
  const tb::RecordLoad load = tb::LoadRecordFile((base / "settings.json").string(), [&](const std::string& text) {
    tb::JsonValue root;
    if (!SettingsObjectOf(text, root)) return false;
    ApplySettings(root, settings);
    return true;
  });
  if (!load.loaded) settings.look = returning_player ? Look::Classic : Look::Modern;
  return load;
}

std::string SettingsFileText(const Settings& s) {
  using tb::JsonValue;
  JsonValue root = JsonValue::MakeObject();
  root.Set("settings_version", JsonValue::FromNumber(kSettingsVersion));
  root.Set("effects_on", JsonValue::FromBool(s.effects_on));
  root.Set("effects_volume", JsonValue::FromFloat(s.effects_volume));
  root.Set("music_on", JsonValue::FromBool(s.music_on));
  root.Set("music_volume", JsonValue::FromFloat(s.music_volume));
  root.Set("line_on", JsonValue::FromBool(s.line_on));
  root.Set("line_volume", JsonValue::FromFloat(s.line_volume));
  root.Set("key_clicks", JsonValue::FromBool(s.key_clicks));
  root.Set("mute_unfocused", JsonValue::FromBool(s.mute_unfocused));
  root.Set("theme", JsonValue::FromString(std::string(MonitorSettingName(s.theme))));
  root.Set("crt", JsonValue::FromBool(s.crt));
  root.Set("motion", JsonValue::FromBool(s.motion));
  root.Set("fullscreen", JsonValue::FromBool(s.fullscreen));
  root.Set("run_speed", JsonValue::FromNumber(s.run_speed));
  root.Set("text_size", JsonValue::FromString(std::string(TextSizeWord(s.text_size))));
  root.Set("open_all", JsonValue::FromBool(s.open_all));
  // Automatic coaching is the absence of the key.
  if (s.coaching != Coaching::Automatic) root.Set("coaching", JsonValue::FromBool(s.coaching == Coaching::On));
  root.Set("look", JsonValue::FromString(std::string(LookSettingName(s.look))));
  root.Set("vi_keys", JsonValue::FromBool(s.vi_keys));
  return root.Dump(2);
}

bool WriteSettings(const Settings& settings, const std::string& path, std::string* error) {
  return tb::WriteFileAtomically(path, SettingsFileText(settings), error);
}

}  // namespace Vesk
