// The settings file: what each file text reads as (migration, clamps, word
// rules, the ".bak" fallback), the start-up load's first-run look, and the
// exact text written.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card/content/content_files.h"
#include "card/content/player_files.h"
#include "game/shell/settings.h"

namespace Vesk {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
class SettingsFolder : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so it needs a writable buffer and `pattern` holds
  // the real name afterwards. A fatal failure here makes the framework skip the test body, so no
  // test writes to a folder that was not made.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vesk-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of the teardown.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next call reads it. Opening it this way replaces earlier contents, and binary mode keeps the
  // bytes as given.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  // EXPECT is used because a fatal ASSERT cannot return from a function with a result; after a
  // failed read the caller still gets a string to compare.
  std::string Read(const std::string& name) const {
    std::string text;
    EXPECT_TRUE(tb::ReadTextFile(PathOf(name), text)) << name;
    return text;
  }

  fs::path folder_;
};

// The fields a case checks, compared as one record.
struct Expected {
  // The initial values are what a readable file without further members gives. A case names just
  // its differences, and designated initializers must follow the order of declaration here. False
  // means that neither the main file nor the backup could be used.
  bool applied = true;
  Look look = Look::Classic;
  TextSize text_size = TextSize::Large;
  Monitor theme = Monitor::Vga;
  float effects_volume = 0.7f;
  std::int32_t run_speed = 2;
  Coaching coaching = Coaching::Automatic;
  bool vi_keys = false;
};

struct FileCase {
  const char* name;
  // An empty string is not the same as null: it creates a file of zero bytes, which the reader
  // must reject.
  const char* main_text;    // null: no "settings.json"
  const char* backup_text;  // null: no "settings.json.bak"
  Expected expected;
};

// A missing or non-number version counts as 1, and version 1 always ends with large text. Version
// 2 keeps its text size, but its look is ignored: "modern" there still gives classic. Run speeds
// are cut to whole numbers and clamped to 0..4, so 2.9 gives 2 and 9 gives 4. The backup is
// consulted when the main file as a whole is unusable, not when one member is: "run_speed": "fast"
// beside a backup with 4 leaves the speed at 2.
const FileCase kFileCases[] = {
    {"version 2 keeps its text size, classic look",
     R"({"settings_version": 2, "text_size": "normal", "theme": "green", "look": "modern"})", nullptr,
     {.text_size = TextSize::Normal, .theme = Monitor::Green}},
    {"version 1 gives large text", R"({"theme": "vga", "text_size": "normal"})", nullptr, {}},
    {"not json keeps the defaults", "not json", nullptr, {.applied = false}},
    {"an array is not settings", "[1, 2]", nullptr, {.applied = false}},
    {"version 3 modern", R"({"settings_version": 3, "look": "modern", "text_size": "normal"})", nullptr,
     {.look = Look::Modern, .text_size = TextSize::Normal}},
    {"words are case-sensitive",
     R"({"settings_version": 3, "look": "Modern", "theme": "Amber", "text_size": "Normal"})", nullptr,
     {.text_size = TextSize::Normal}},
    {"volume above 1", R"({"effects_volume": 1.5})", nullptr, {.effects_volume = 1.0f}},
    {"volume below 0", R"({"effects_volume": -0.2})", nullptr, {.effects_volume = 0.0f}},
    // A member of another kind counts as absent: its field keeps its value.
    {"wrong type keeps the field", R"({"effects_volume": "loud", "run_speed": true, "vi_keys": 1, "crt": false})",
     nullptr, {}},
    {"one member of another kind among good ones",
     R"({"settings_version": 3, "look": "modern", "theme": "green", "vi_keys": 1})", nullptr,
     {.look = Look::Modern, .theme = Monitor::Green}},
    {"a version of another kind counts as version 1", R"({"settings_version": "3", "theme": "green"})", nullptr,
     {.theme = Monitor::Green}},
    {"null for a switch", R"({"music_on": null, "theme": "green"})", nullptr, {.theme = Monitor::Green}},
    {"of a member given twice the last stands", R"({"run_speed": 3, "run_speed": "fast"})", nullptr, {}},
    {"a member of another kind beside a good backup", R"({"settings_version": 3, "run_speed": "fast"})",
     R"({"settings_version": 3, "theme": "green", "run_speed": 4})", {}},
    // No settings member at all: another program's file, and the backup is read.
    {"another program's file beside a good backup", R"({"version": 1, "tickets": {}})",
     R"({"settings_version": 3, "theme": "green", "run_speed": 4})", {.theme = Monitor::Green, .run_speed = 4}},
    {"a member the reader does not know is allowed", R"({"theme": "green", "window_x": 20})", nullptr,
     {.theme = Monitor::Green}},
    {"run speed 9", R"({"run_speed": 9})", nullptr, {.run_speed = 4}},
    {"run speed -1", R"({"run_speed": -1})", nullptr, {.run_speed = 0}},
    {"run speed 2.9", R"({"run_speed": 2.9})", nullptr, {.run_speed = 2}},
    {"coaching yes counts as on", R"({"coaching": "yes"})", nullptr, {.coaching = Coaching::On}},
    {"coaching false", R"({"coaching": false})", nullptr, {.coaching = Coaching::Off}},
    {"daylight is the LCD", R"({"theme": "daylight", "vi_keys": true})", nullptr,
     {.theme = Monitor::Lcd, .vi_keys = true}},
    {"empty main file reads the backup", "", R"({"theme": "amber"})", {.theme = Monitor::Amber}},
    {"missing main file reads the backup", nullptr, R"({"theme": "amber"})", {.theme = Monitor::Amber}},
    {"broken main file beside a good backup reads the backup", "{\"theme\": \"gre",
     R"({"settings_version": 3, "theme": "green", "look": "modern", "run_speed": 4})",
     {.look = Look::Modern, .theme = Monitor::Green, .run_speed = 4}},
    {"a main array beside a good backup reads the backup", "[]", R"({"run_speed": 0})", {.run_speed = 0}},
    {"a good main file wins over its backup", R"({"run_speed": 3})", R"({"run_speed": 0})", {.run_speed = 3}},
    {"both broken", "not json", "also not json", {.applied = false}},
};

TEST_F(SettingsFolder, FileTextsReadAsTheRecord) {
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder. A backup left by the previous case would otherwise answer for a
    // main file that is missing or broken. Removing a file that is not there is no error.
    for (const char* name : {"settings.json", "settings.json.bak"}) fs::remove(folder_ / name);
    if (c.main_text != nullptr) Write("settings.json", c.main_text);
    if (c.backup_text != nullptr) Write("settings.json.bak", c.backup_text);

    Settings settings;
    settings.look = Look::Modern;  // any read decides the look
    // The main path is all that is passed; the reader finds the ".bak" beside it by itself.
    const bool applied = ParseSettings(settings, PathOf("settings.json"));
    EXPECT_EQ(applied, c.expected.applied);
    // A failed read must leave the look as it was set above, so the case's own look counts only
    // when something was applied.
    EXPECT_EQ(settings.look, c.expected.applied ? c.expected.look : Look::Modern);
    EXPECT_EQ(settings.text_size, c.expected.text_size);
    EXPECT_EQ(settings.theme, c.expected.theme);
    EXPECT_EQ(settings.effects_volume, c.expected.effects_volume);
    EXPECT_EQ(settings.run_speed, c.expected.run_speed);
    EXPECT_EQ(settings.coaching, c.expected.coaching);
    EXPECT_EQ(settings.vi_keys, c.expected.vi_keys);
  }
}

TEST_F(SettingsFolder, AbsentMembersKeepTheFieldsBeforeTheRead) {
  // The file states version 3 on purpose: read as version 1, it would force large text and the
  // Normal set below would be lost.
  Write("settings.json", R"({"settings_version": 3, "music_on": false})");
  Settings settings;
  // These fields are moved off their defaults, so a read that reset absent members would be
  // noticed.
  settings.crt = true;
  settings.line_volume = 0.25f;
  settings.coaching = Coaching::Off;
  settings.theme = Monitor::Amber;
  settings.text_size = TextSize::Normal;
  ASSERT_TRUE(ParseSettings(settings, PathOf("settings.json")));
  EXPECT_FALSE(settings.music_on);
  EXPECT_EQ(settings.text_size, TextSize::Normal);
  EXPECT_TRUE(settings.crt);
  EXPECT_EQ(settings.line_volume, 0.25f);
  EXPECT_EQ(settings.coaching, Coaching::Off);
  EXPECT_EQ(settings.theme, Monitor::Amber);
}

struct StartupCase {
  const char* name;
  std::vector<const char*> files;  // a settings file holds {"crt": false}, any other "{}"
  bool applied;
  Look look;
};

TEST_F(SettingsFolder, StartupLoadPicksTheFirstRunLook) {
  // An empty folder is a first run and gets the modern look. A progress file or its backup marks a
  // returning player, who gets classic even though no settings were loaded. The lone settings
  // backup does load, and without a version it reads as version 1, which is classic as well.
  const StartupCase cases[] = {
      {"nothing", {}, false, Look::Modern},
      {"only progress", {"progress.json"}, false, Look::Classic},
      {"only the progress backup", {"progress.json.bak"}, false, Look::Classic},
      {"only the settings backup", {"settings.json.bak"}, true, Look::Classic},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes the folder itself too, so it has to be made again. Without the fresh
    // start, a progress file from an earlier case would still mark a returning player.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // A settings file needs at least one settings member to be accepted; an object without one is
    // treated as another program's file.
    for (const char* name : c.files) Write(name, std::string(name).starts_with("settings") ? R"({"crt": false})" : "{}");
    Settings settings;
    EXPECT_EQ(LoadSettingsFiles(settings, folder_.string()).loaded, c.applied);
    EXPECT_EQ(settings.look, c.look);
    EXPECT_EQ(settings.text_size, TextSize::Large);
    EXPECT_EQ(settings.theme, Monitor::Vga);
  }
  // A settings backup that cannot be read still tells a returning player.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  Write("settings.json.bak", "not json");
  Settings settings;
  EXPECT_FALSE(LoadSettingsFiles(settings, folder_.string()).loaded);
  EXPECT_EQ(settings.look, Look::Classic);
}

// A damaged settings file is moved aside, never copied over the last good
// backup; a settings file that was there, readable or not, tells a returning
// player, who keeps the classic look.
TEST_F(SettingsFolder, StartupLoadKeepsADamagedFileAsideAndTheBackupWhole) {
  // Theme and run speed differ from the defaults, so a case that expects Amber can get it only
  // from this backup. The cases keep pointers into this string, so it has to outlive them.
  const std::string good = R"({"settings_version": 3, "theme": "amber", "look": "classic", "run_speed": 4})";
  // Each main text in this table is unusable in its own way: cut short, not JSON, empty, or an
  // object without settings members. The checks below rely on that. Where no good backup helps,
  // the expected theme is the default Vga, and the look is modern only for the folder with no
  // files.
  const struct {
    const char* name;
    const char* main_text;    // null: no "settings.json"
    const char* backup_text;  // null: no "settings.json.bak"
    bool loaded;
    Look look;
    Monitor theme;
  } cases[] = {
      {"missing", nullptr, nullptr, false, Look::Modern, Monitor::Vga},
      {"corrupt with a good backup", "{\"theme\": \"gre", good.c_str(), true, Look::Classic, Monitor::Amber},
      {"both corrupt", "not json", "[1, 2]", false, Look::Classic, Monitor::Vga},
      {"empty", "", nullptr, false, Look::Classic, Monitor::Vga},
      {"empty with a good backup", "", good.c_str(), true, Look::Classic, Monitor::Amber},
      {"another program's object", R"({"version": 1, "tickets": {}})", nullptr, false, Look::Classic, Monitor::Vga},
      {"another program's object with a good backup", R"({"version": 1, "tickets": {}})", good.c_str(), true,
       Look::Classic, Monitor::Amber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (c.main_text != nullptr) Write("settings.json", c.main_text);
    if (c.backup_text != nullptr) Write("settings.json.bak", c.backup_text);

    Settings settings;
    const tb::RecordLoad load = LoadSettingsFiles(settings, folder_.string());
    EXPECT_EQ(load.loaded, c.loaded);
    EXPECT_EQ(settings.look, c.look);
    EXPECT_EQ(settings.theme, c.theme);
    EXPECT_EQ(settings.text_size, TextSize::Large);
    // This equates "a main file exists" with "it is damaged", which holds because the table has no
    // readable main file. A case with a good one would need a column of its own.
    EXPECT_EQ(load.damaged, c.main_text != nullptr);
    if (c.main_text != nullptr) {
      EXPECT_EQ(load.kept_as, PathOf("settings.json.unreadable"));
      // The file moved aside keeps its exact contents, the empty one included, so nothing the
      // player had is lost.
      EXPECT_EQ(Read("settings.json.unreadable"), c.main_text);
    }
    // The start then writes the record: the backup stays the last good copy.
    ASSERT_TRUE(WriteSettings(settings, PathOf("settings.json")));
    // WriteSettings turns the existing "settings.json" into the backup. The load has already moved
    // the damaged file away, so there is nothing to put over the old backup, and it must still
    // hold its text, even the unusable "[1, 2]".
    if (c.backup_text != nullptr) {
      EXPECT_EQ(Read("settings.json.bak"), c.backup_text);
    }
    EXPECT_EQ(Read("settings.json"), SettingsFileText(settings));
  }
}

// Pins the member order, the two-space indent, the final newline and each default. The volumes are
// written in their short form: the float nearest to 0.7 is about 0.699999988, yet the file says
// 0.7. There is no "coaching" line, because the default Automatic means that the player has not
// chosen.
const char kDefaultsText[] =
    "{\n"
    "  \"settings_version\": 3,\n"
    "  \"effects_on\": true,\n"
    "  \"effects_volume\": 0.7,\n"
    "  \"music_on\": true,\n"
    "  \"music_volume\": 0.4,\n"
    "  \"line_on\": true,\n"
    "  \"line_volume\": 0.45,\n"
    "  \"key_clicks\": true,\n"
    "  \"mute_unfocused\": true,\n"
    "  \"theme\": \"vga\",\n"
    "  \"crt\": false,\n"
    "  \"motion\": true,\n"
    "  \"fullscreen\": true,\n"
    "  \"run_speed\": 2,\n"
    "  \"text_size\": \"large\",\n"
    "  \"open_all\": false,\n"
    "  \"look\": \"classic\",\n"
    "  \"vi_keys\": false\n"
    "}\n";

TEST_F(SettingsFolder, WritesTheDefaultsExactly) {
  ASSERT_TRUE(WriteSettings(Settings(), PathOf("settings.json")));
  EXPECT_EQ(Read("settings.json"), kDefaultsText);
}

TEST_F(SettingsFolder, WritesDaylightAsLcdAndCoachingOnlyWhenChosen) {
  // "daylight" is accepted when read, but the same monitor is written as "lcd". The file has no
  // version, so reading it gives the classic look and large text; the two assignments after the
  // read replace those.
  Write("settings.json", R"({"theme": "daylight", "coaching": true})");
  Settings settings;
  ASSERT_TRUE(ParseSettings(settings, PathOf("settings.json")));
  settings.look = Look::Modern;
  settings.text_size = TextSize::Normal;
  ASSERT_TRUE(WriteSettings(settings, PathOf("settings.json")));
  const std::string text = Read("settings.json");
  EXPECT_NE(text.find("  \"theme\": \"lcd\",\n"), std::string::npos) << text;
  // Searching for three lines at once also checks the place of the optional member: between
  // "open_all" and "look", with its commas intact.
  EXPECT_NE(text.find("  \"open_all\": false,\n  \"coaching\": true,\n  \"look\": \"modern\",\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("  \"text_size\": \"normal\",\n"), std::string::npos) << text;
  // The previous file is kept as the backup.
  EXPECT_EQ(Read("settings.json.bak"), R"({"theme": "daylight", "coaching": true})");
}

TEST_F(SettingsFolder, AWrittenFileReadsBackAsTheSameRecord) {
  // Every field away from its default, so that each one must be written and
  // read to come back.
  Settings written;
  written.effects_on = false;
  written.effects_volume = 0.3f;
  written.music_on = false;
  written.music_volume = 0.1f;
  written.line_on = false;
  written.line_volume = 0.2f;
  written.key_clicks = false;
  written.mute_unfocused = false;
  written.theme = Monitor::Green;
  written.motion = false;
  written.fullscreen = false;
  written.crt = true;
  written.run_speed = 4;
  written.text_size = TextSize::Normal;
  written.look = Look::Modern;
  written.vi_keys = true;
  written.open_all = true;
  // Off is a choice like On, so it is written as false; Automatic would leave the line out and the
  // member would go untested.
  written.coaching = Coaching::Off;
  ASSERT_TRUE(WriteSettings(written, PathOf("settings.json")));
  // The expected text is spelled out instead of taken from SettingsFileText, so a member missing
  // from both the writer and the reader cannot go unnoticed.
  const char kWritten[] =
      "{\n"
      "  \"settings_version\": 3,\n"
      "  \"effects_on\": false,\n"
      "  \"effects_volume\": 0.3,\n"
      "  \"music_on\": false,\n"
      "  \"music_volume\": 0.1,\n"
      "  \"line_on\": false,\n"
      "  \"line_volume\": 0.2,\n"
      "  \"key_clicks\": false,\n"
      "  \"mute_unfocused\": false,\n"
      "  \"theme\": \"green\",\n"
      "  \"crt\": true,\n"
      "  \"motion\": false,\n"
      "  \"fullscreen\": false,\n"
      "  \"run_speed\": 4,\n"
      "  \"text_size\": \"normal\",\n"
      "  \"open_all\": true,\n"
      "  \"coaching\": false,\n"
      "  \"look\": \"modern\",\n"
      "  \"vi_keys\": true\n"
      "}\n";
  EXPECT_EQ(Read("settings.json"), kWritten);
  Settings read;
  ASSERT_TRUE(ParseSettings(read, PathOf("settings.json")));
  // Writing the read record again compares all its written fields at once, so any field the reader
  // drops shows up as its default.
  EXPECT_EQ(SettingsFileText(read), kWritten);
  // Equal text could hide a small drift if the writer rounds, so the float itself must come back
  // exactly.
  EXPECT_EQ(read.music_volume, 0.1f);
}

TEST_F(SettingsFolder, HandWrittenVolumesAreWrittenBackAsTheyStood) {
  // Most of these have no exact float: 0.35 is stored as about 0.34999999. The writer has to find
  // the short decimal again, keep three places for 0.123, and write 1 and 0 without a decimal
  // point.
  const char* volumes[] = {"0.35", "0.05", "0.123", "1", "0"};
  for (const char* volume : volumes) {
    const std::string member = std::string("\"music_volume\": ") + volume;
    Write("settings.json", "{" + member + "}");
    Settings settings;
    ASSERT_TRUE(ParseSettings(settings, PathOf("settings.json")));
    ASSERT_TRUE(WriteSettings(settings, PathOf("settings.json")));
    const std::string text = Read("settings.json");
    // The comma and newline are part of the search, so "0.35" cannot match a longer number such as
    // 0.350000, nor "1" match 1.0.
    EXPECT_NE(text.find("  " + member + ",\n"), std::string::npos) << text;
  }
}

TEST(RunSpeed, NamesAndRatesClampTheIndex) {
  // Indices outside 0..4 take the nearest end: -3 answers as 0, "Slow" at 4, and 99 as 4, "Rapid"
  // at 160.
  const struct {
    std::int32_t speed;
    const char* name;
    double rate;
  } cases[] = {{-3, "Slow", 4}, {0, "Slow", 4}, {1, "Steady", 10}, {2, "Brisk", 24},
               {3, "Fast", 60}, {4, "Rapid", 160}, {99, "Rapid", 160}};
  for (const auto& c : cases) {
    Settings settings;
    // The field is set directly, past the clamp that reading a file applies, so RunSpeedRate has
    // to bound the index itself, as RunSpeedName does for its argument.
    settings.run_speed = c.speed;
    EXPECT_EQ(RunSpeedName(c.speed), c.name) << c.speed;
    EXPECT_EQ(RunSpeedRate(settings), c.rate) << c.speed;
  }
}

}  // namespace
}  // namespace Vesk
