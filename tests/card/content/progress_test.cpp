/*
 * Pins down the player's progress record: its exact text, how forgiving the reader is, what
 * happens to a damaged file, and how a solve updates a ticket. Text enters through ParseProgress,
 * which changes the caller's record only when it accepts the text, and leaves through
 * SaveProgress, which keeps the previous file as ".bak". LoadRecordFile and LoadProgress join the
 * two by trying the main file first and the backup after it. Tests that touch the disk work in a
 * TempFolder of their own, so no case sees another's files.
 */
#include "card/content/progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <limits>
#include <string>

#include "card/content/content_files.h"
#include "card/content/player_files.h"
#include "tests/card/content/temp_folder.h"

namespace tb {
namespace {

using testing::TempFolder;

// A player who opened one ticket, revealed a hint, moved it to the third
// slot and saw one binder page.
constexpr const char* kExample = R"({
  "version": 1,
  "tickets": {
    "1-01-carrier-check": {
      "solved": false,
      "ticks": 0,
      "lines": 0,
      "hints": 1,
      "slot": 2,
      "solved_at": 0
    }
  },
  "current": "1-01-carrier-check",
  "mail_read": [],
  "binder_seen": [
    "lc1"
  ],
  "achievements": [],
  "shifts_seen": [],
  "vesk_seen": false,
  "play_seconds": 360
}
)";

// Saves into a folder that lives only for this call. The returned string is built before the
// folder's destructor deletes the file, so the caller gets the bytes and nothing stays on disk. A
// failed save is reported but does not stop the test; the result then reads "<absent>".
std::string Saved(const Progress& progress) {
  TempFolder folder;
  std::string error;
  EXPECT_TRUE(SaveProgress(folder.Path("progress.json"), progress, &error)) << error;
  return folder.Read("progress.json");
}

// Compares the whole text, so the order of the keys, the indentation and the closing line feed are
// all part of the format. The empty "tickets" table has to be written out: ParseProgress refuses
// an object without one, and a new player's file would not load again.
TEST(Progress, DefaultRecordFile) {
  EXPECT_EQ(Saved(Progress()),
            "{\n"
            "  \"version\": 1,\n"
            "  \"tickets\": {},\n"
            "  \"current\": \"\",\n"
            "  \"mail_read\": [],\n"
            "  \"binder_seen\": [],\n"
            "  \"achievements\": [],\n"
            "  \"shifts_seen\": [],\n"
            "  \"vesk_seen\": false,\n"
            "  \"play_seconds\": 0\n"
            "}\n");
}

// Covers both directions at once: the field checks show that the values arrive in the right
// members, the byte comparison that nothing is dropped, reordered or laid out differently on the
// way back.
TEST(Progress, ExampleReadsAndWritesBackByteForByte) {
  Progress progress;
  ASSERT_TRUE(ParseProgress(kExample, progress));
  const TicketProgress& entry = progress.tickets.at("1-01-carrier-check");
  EXPECT_FALSE(entry.solved);
  EXPECT_EQ(entry.hints, 1);
  EXPECT_EQ(entry.slot, 2);
  EXPECT_EQ(progress.play_seconds, 360u);
  EXPECT_EQ(Saved(progress), kExample);
}

TEST(Progress, FullRecordRoundTrips) {
  Progress progress;
  // The braces fill the fields by position, so a reordered struct would silently change what is
  // stored here. The second value is ticks at 2^32 - 1, the largest it can hold; the third is
  // lines, which is signed and may be negative; the last is solved_at. "b" is added before "a" so
  // that the order in the file cannot come from the order of insertion.
  progress.tickets["b"] = TicketProgress{true, 4294967295u, -3, 2, 1, 1700000000};
  progress.tickets["a"] = TicketProgress{true, 120, 9, 0, 0, 1};
  progress.current = "b";
  progress.mail_read = {"m2", "m1"};
  progress.achievements = {"first"};
  progress.shifts_seen = {"shift-1"};
  progress.vesk_seen = true;
  progress.play_seconds = 123456789;
  const std::string text = Saved(progress);
  EXPECT_LT(text.find("\"a\": {"), text.find("\"b\": {"));  // ascending ids
  Progress back;
  ASSERT_TRUE(ParseProgress(text, back));
  // Equal text also covers the fields without a check of their own below, such as hints and slot.
  EXPECT_EQ(Saved(back), text);
  EXPECT_EQ(back.tickets.at("b").ticks, 4294967295u);
  EXPECT_EQ(back.tickets.at("b").lines, -3);
  EXPECT_EQ(back.tickets.at("b").solved_at, 1700000000u);
  EXPECT_EQ(back.current, "b");
  EXPECT_EQ(back.mail_read, progress.mail_read);
  EXPECT_EQ(back.achievements, progress.achievements);
  EXPECT_EQ(back.shifts_seen, progress.shifts_seen);
  EXPECT_TRUE(back.vesk_seen);
  EXPECT_EQ(back.play_seconds, 123456789u);
}

// Only the shape of the text can make a read fail; odd values are bent to fit. Fractions are cut
// toward zero (12.7 gives 12, -2.9 gives -2), numbers beyond a field's range stop at its nearest
// end, unknown members are passed over, and a "version" of 7 is no reason to refuse the file.
TEST(Progress, LenientReading) {
  Progress progress;
  ASSERT_TRUE(ParseProgress(R"({
    "version": 7,
    "tickets": {
      "a": {"solved": false, "ticks": 12.7, "lines": 2.9, "hints": 5, "slot": 7},
      "b": {"solved": true, "ticks": 4294967301, "lines": -1e12, "slot": -4, "solved_at": 1e30},
      "c": {"ticks": -5, "lines": -2.9, "slot": 1, "solved_at": -1.5, "stars": "three"},
      "d": {}
    },
    "binder_seen": ["wrap", "lc1", "wrap", 3],
    "play_seconds": -20,
    "theme_of_a_newer_version": {"any": "thing"}
  })",
                            progress));
  // All four ids get an entry, including "d", whose object is empty.
  ASSERT_EQ(progress.tickets.size(), 4u);
  const TicketProgress& a = progress.tickets.at("a");
  EXPECT_FALSE(a.solved);
  EXPECT_EQ(a.ticks, 12u);
  EXPECT_EQ(a.lines, 2);
  EXPECT_EQ(a.hints, 5);
  EXPECT_EQ(a.slot, 2);  // clamped: a slot names a firmware file
  // Numbers out of range saturate (2^32 + 5 ticks keep no low bits).
  const TicketProgress& b = progress.tickets.at("b");
  EXPECT_EQ(b.ticks, std::numeric_limits<std::uint32_t>::max());
  // -1e12 lies below -2^31, so it stops at the lowest 32-bit value.
  EXPECT_EQ(b.lines, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(b.slot, 0);
  // C++ leaves the conversion of a double to an integer type that cannot hold it undefined, so
  // 1e30 has to be limited before it is converted, not after.
  EXPECT_EQ(b.solved_at, std::numeric_limits<std::uint64_t>::max());
  const TicketProgress& c = progress.tickets.at("c");
  // Unsigned fields stop at 0: -5 must not wrap round to 4294967291. The same holds for solved_at,
  // where -1.5 gives 0.
  EXPECT_EQ(c.ticks, 0u);
  EXPECT_EQ(c.lines, -2);
  EXPECT_EQ(c.slot, 1);
  EXPECT_EQ(c.solved_at, 0u);
  EXPECT_FALSE(progress.tickets.at("d").solved);
  // Members the file lacks take their defaults.
  EXPECT_EQ(progress.current, "");
  // The repeated "wrap" counts once, the number 3 is skipped without failing the list, and the set
  // puts "lc1" first although the file had it second.
  EXPECT_EQ(progress.binder_seen, (std::set<std::string, std::less<>>{"lc1", "wrap"}));
  EXPECT_TRUE(progress.mail_read.empty());
  EXPECT_EQ(progress.play_seconds, 0u);
  // Written back: "version" 1 and the set on two lines.
  const std::string text = Saved(progress);
  EXPECT_NE(text.find("  \"version\": 1,\n"), std::string::npos);
  EXPECT_NE(text.find("  \"binder_seen\": [\n    \"lc1\",\n    \"wrap\"\n  ],\n"), std::string::npos);
}

// A refused text must leave the record untouched, which the "kept" mark shows. The text cut off
// after "tickets" matters most: its beginning looks right, so no field may be assigned until the
// whole document has been parsed.
TEST(Progress, RejectsTextThatIsNotAnObject) {
  for (const char* text : {"", "[1, 2]", "{\"tickets\": ", "\"text\""}) {
    Progress progress;
    progress.current = "kept";
    EXPECT_FALSE(ParseProgress(text, progress)) << text;
    EXPECT_EQ(progress.current, "kept");
  }
}

// An object without the ticket table is no record: read as one, the next save
// would cost the player every closed ticket.
TEST(Progress, RejectsObjectsThatAreNotTheRecord) {
  // What decides is the kind of the "tickets" member. Absent, null, a number or an array each
  // refuse the text, however right the members around it look. Given twice, the last value counts,
  // so {} followed by [] is an array and is refused.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"empty", "{}"},
      {"padding", R"({"pad": "xxxxxxxx"})"},
      {"the settings", R"({"settings_version": 3, "theme": "vga", "look": "modern"})"},
      {"bytes that are no UTF-8", "{\"\xff\xfe\": \"\xfe\xff\", \"\xc3\": \"\x80\x80\"}"},
      {"every member of another kind", R"({"tickets": [], "current": 4, "mail_read": {}, "vesk_seen": "yes"})"},
      {"the version right, the tickets an array", R"({"version": 1, "tickets": [], "current": 5})"},
      {"another program's file", R"({"version": 2, "name": "editor", "windows": []})"},
      {"no ticket table", R"({"version": 1, "current": "1-01-carrier-check", "play_seconds": 60})"},
      {"the ticket table null", R"({"version": 1, "tickets": null})"},
      {"the ticket table a number", R"({"tickets": 3, "current": "1-01-carrier-check"})"},
      {"the ticket table given twice, last as a list", R"({"tickets": {}, "tickets": []})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Progress progress;
    progress.current = "kept";
    EXPECT_FALSE(ParseProgress(c.text, progress)) << c.text;
    EXPECT_EQ(progress.current, "kept");
  }
  // The ticket table alone is a record; the other members may be missing.
  Progress progress;
  EXPECT_TRUE(ParseProgress(R"({"tickets": {"1-01-carrier-check": {"solved": true}}})", progress));
  EXPECT_TRUE(progress.IsSolved("1-01-carrier-check"));
}

// A file with its ticket table is the record: members of another kind read as
// their defaults rather than setting the file aside.
TEST(Progress, MembersOfAnotherKindReadAsTheirDefaults) {
  Progress progress;
  // The mark must be gone after this read: an accepted text replaces the whole record, and
  // "current" with a number falls to its default instead of keeping the old value.
  progress.current = "kept";
  ASSERT_TRUE(ParseProgress(R"({
    "version": "1",
    "tickets": {
      "a": {"solved": 1, "ticks": "40", "lines": 2.9, "hints": [2], "slot": null, "solved_at": true},
      "b": 3,
      "c": {"solved": true, "lines": 4, "slot": 1},
      "d": {"solved": "true", "hints": 2}
    },
    "current": 3,
    "mail_read": "m1",
    "binder_seen": ["wrap", "lc1", "wrap", 3, null, {"id": "x"}],
    "achievements": {"FIRST_SHIP": true},
    "shifts_seen": null,
    "vesk_seen": "true",
    "play_seconds": "60"
  })",
                            progress));
  ASSERT_EQ(progress.tickets.size(), 4u);
  const TicketProgress& a = progress.tickets.at("a");
  // No conversion between kinds takes place: the number 1 is not true, and the text "40" is not 40
  // ticks. Each member is judged by itself, so lines still reads 2 from 2.9 while its neighbours
  // fall to their defaults.
  EXPECT_FALSE(a.solved);
  EXPECT_EQ(a.ticks, 0u);
  EXPECT_EQ(a.lines, 2);
  EXPECT_EQ(a.hints, 0);
  EXPECT_EQ(a.slot, 0);
  EXPECT_EQ(a.solved_at, 0u);
  // A ticket whose value is no object keeps its id in the table, with default fields.
  const TicketProgress& b = progress.tickets.at("b");
  EXPECT_FALSE(b.solved);
  EXPECT_EQ(b.lines, 0);
  EXPECT_TRUE(progress.IsSolved("c"));
  EXPECT_EQ(progress.tickets.at("c").lines, 4);
  EXPECT_EQ(progress.tickets.at("c").slot, 1);
  // Only the JSON boolean marks a ticket as solved, not the text "true". The hints beside it are
  // still read.
  EXPECT_FALSE(progress.IsSolved("d"));
  EXPECT_EQ(progress.tickets.at("d").hints, 2);
  EXPECT_EQ(progress.current, "");
  EXPECT_TRUE(progress.mail_read.empty());
  EXPECT_EQ(progress.binder_seen, (std::set<std::string, std::less<>>{"lc1", "wrap"}));
  EXPECT_TRUE(progress.achievements.empty());
  EXPECT_TRUE(progress.shifts_seen.empty());
  EXPECT_FALSE(progress.vesk_seen);
  EXPECT_EQ(progress.play_seconds, 0u);
  // Only "c" counts. "a" and "b" are free of hints but unsolved, and "d" is neither solved nor
  // free of hints.
  EXPECT_EQ(progress.CountSolvedWithoutHints(), 1u);

  // Of a member given twice the last stands, here of another kind; of a
  // ticket given twice the later entry.
  ASSERT_TRUE(ParseProgress(
      R"({"tickets": {"a": {"hints": 1}, "a": {"hints": 2}}, "current": "a", "current": 1})", progress));
  // The later 1 wins over "a" first and is then found to be of the wrong kind; the reader does not
  // go back to the earlier, usable value.
  EXPECT_EQ(progress.current, "");
  // The record still held four tickets from the first text. One remains, so a second read does not
  // merge into what was there.
  ASSERT_EQ(progress.tickets.size(), 1u);
  EXPECT_EQ(progress.tickets.at("a").hints, 2);
}

// The start-up read of a damaged progress file: the file is moved aside by a
// rename, the ".bak" copy is read, and the next save leaves that copy alone.
TEST(Progress, AStartMovesADamagedFileAsideAndKeepsTheGoodBackup) {
  Progress good;
  good.current = "good";
  good.play_seconds = 3600;
  // Serves both as the backup and as the text expected from the save at the end, since a record
  // read from it must write the same bytes.
  const std::string good_text = ProgressText(good);
  // Three of the files can be read but are refused by ParseProgress; the third is one byte longer
  // than the read limit. For that one `main` is unused and the length comes from sparse_size.
  const struct {
    const char* name;
    std::string main;
    std::size_t sparse_size;  // not 0: the file is this long instead (a sparse file)
  } cases[] = {
      {"a 15 MB object of padding", R"({"pad": ")" + std::string(15u << 20, 'x') + "\"}", 0},
      {"a settings file in the wrong place", R"({"settings_version": 3, "look": "modern"})", 0},
      {"over the read cap", "", kMaxTextFileBytes + 1},
      {"not JSON", "{\"tickets\": [broken", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Path("progress.json");
    if (c.sparse_size > 0) {
      folder.Write("progress.json", "{");
      // Growing the file by truncate gives it the full length, with zero bytes after the brace,
      // without writing them all out.
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.sparse_size)), 0);
    } else {
      folder.Write("progress.json", c.main);
    }
    folder.Write("progress.json.bak", good_text);

    Progress progress;
    // The callback captures `progress` by reference, so the record lands there whichever file it
    // came from.
    const RecordLoad load =
        LoadRecordFile(path, [&](const std::string& text) { return ParseProgress(text, progress); });
    // The two flags answer different questions and are both true here: loaded says that a record
    // was obtained, damaged that the main file was not usable.
    EXPECT_TRUE(load.loaded);
    EXPECT_TRUE(load.damaged);
    EXPECT_EQ(load.kept_as, path + ".unreadable");
    EXPECT_EQ(load.error, "");
    EXPECT_EQ(progress.current, "good");
    // The empty place is what protects the backup. A save turns an existing main file into the
    // ".bak" copy, so a damaged file left here would overwrite the good copy on the next save.
    EXPECT_FALSE(folder.Exists("progress.json"));
    const std::size_t size = c.sparse_size > 0 ? c.sparse_size : c.main.size();
    // The full length shows that the whole file was kept, even the one too long to be read.
    EXPECT_EQ(std::filesystem::file_size(path + ".unreadable"), size);

    // This has to follow the load: with the main file moved away there is nothing to turn into a
    // backup, so the good copy stays and the new main file equals it.
    ASSERT_TRUE(SaveProgress(path, progress));
    EXPECT_EQ(folder.Read("progress.json.bak"), good_text);
    EXPECT_EQ(folder.Read("progress.json"), good_text);
  }
}

// A missing file is not damage. On a first start loaded and damaged are both false, which lets a
// caller tell a new player from one whose record was lost.
TEST(Progress, AStartWithAReadableFileOrNoneMovesNothing) {
  for (const bool with_file : {false, true}) {
    TempFolder folder;
    if (with_file) folder.Write("progress.json", R"({"tickets": {}, "current": "main"})");
    Progress progress;
    const RecordLoad load = LoadRecordFile(folder.Path("progress.json"),
                                           [&](const std::string& text) { return ParseProgress(text, progress); });
    EXPECT_EQ(load.loaded, with_file);
    EXPECT_FALSE(load.damaged);
    EXPECT_EQ(load.kept_as, "");
    EXPECT_EQ(folder.Exists("progress.json"), with_file);
    EXPECT_FALSE(folder.Exists("progress.json.unreadable"));
  }
}

// A second damaged file does not replace the copy of the first.
TEST(Progress, EachDamagedFileKeepsACopyOfItsOwn) {
  // One folder serves all three rounds, so the copies pile up. Each load moves progress.json away
  // and the next round writes a new one in its place.
  TempFolder folder;
  const std::string path = folder.Path("progress.json");
  const std::string damaged[] = {"first damage", "second damage", "third damage"};
  const std::string kept_as[] = {path + ".unreadable", path + ".unreadable.2", path + ".unreadable.3"};
  for (int i = 0; i < 3; ++i) {
    folder.Write("progress.json", damaged[i]);
    Progress progress;
    const RecordLoad load =
        LoadRecordFile(path, [&](const std::string& text) { return ParseProgress(text, progress); });
    // The first copy has no number and the second gets ".2", so the suffix counts the copies from
    // one.
    EXPECT_EQ(load.kept_as, kept_as[i]);
  }
  // Read only after the last round, so a later rename that replaced an earlier copy would show up
  // here.
  EXPECT_EQ(folder.Read("progress.json.unreadable"), "first damage");
  EXPECT_EQ(folder.Read("progress.json.unreadable.2"), "second damage");
  EXPECT_EQ(folder.Read("progress.json.unreadable.3"), "third damage");
}

// The main file wins whenever it is readable, even beside a good backup. An absent, an empty and a
// wrongly shaped main file all lead to the backup. When neither can be used the result is false
// and the record is reset to its defaults, unlike ParseProgress, which leaves a record alone when
// it refuses a text.
TEST(Progress, LoadFallsBackToTheBakCopy) {
  struct Case {
    const char* main;  // null: absent
    const char* bak;   // null: absent
    bool ok;
    std::string current;
  };
  const Case cases[] = {
      {R"({"tickets": {}, "current": "main"})", R"({"tickets": {}, "current": "bak"})", true, "main"},
      {"", R"({"tickets": {}, "current": "bak"})", true, "bak"},
      {"[]", R"({"tickets": {}, "current": "bak"})", true, "bak"},
      {nullptr, R"({"tickets": {}, "current": "bak"})", true, "bak"},
      {"{broken", "[]", false, ""},
      {nullptr, nullptr, false, ""},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    if (c.main != nullptr) folder.Write("progress.json", c.main);
    if (c.bak != nullptr) folder.Write("progress.json.bak", c.bak);
    Progress progress;
    // Old values are put in first because a fresh record could not show whether the load clears
    // it. None of the files names play_seconds, so the 5 has to become 0 in every case.
    progress.current = "stale";
    progress.play_seconds = 5;
    EXPECT_EQ(LoadProgress(folder.Path("progress.json"), progress), c.ok);
    EXPECT_EQ(progress.current, c.current);
    EXPECT_EQ(progress.play_seconds, 0u);  // never a mix with the old record
  }
}

TEST(Progress, SaveKeepsTheOldFileAndReportsFailures) {
  TempFolder folder;
  Progress progress;
  progress.play_seconds = 60;
  ASSERT_TRUE(SaveProgress(folder.Path("progress.json"), progress));
  progress.play_seconds = 120;
  ASSERT_TRUE(SaveProgress(folder.Path("progress.json"), progress));
  Progress bak;
  ASSERT_TRUE(ParseProgress(folder.Read("progress.json.bak"), bak));
  // The backup is one save behind: the first save wrote 60, and the second kept that file as
  // ".bak" before 120 took its place.
  EXPECT_EQ(bak.play_seconds, 60u);

  // A plain file where a folder is needed makes the save fail for any user, whereas a folder
  // without write permission would not stop root.
  folder.Write("blocker", "a file");
  std::string error;
  EXPECT_FALSE(SaveProgress(folder.Path("blocker/progress.json"), progress, &error));
  EXPECT_EQ(error, "blocker is a file, not a folder");
}

// The best ticks and the best lines are kept apart, so they may come from different solves. The
// steps build on each other: after the second the entry holds 120 ticks and 7 lines, a pair no
// single solve reached. The result is true for the first solve and whenever at least one of the
// two improves.
TEST(Progress, RecordSolve) {
  struct Step {
    std::uint32_t ticks;
    std::int32_t lines;
    std::uint64_t time;
    bool result;
    std::uint32_t best_ticks;
    std::int32_t best_lines;
  };
  const Step steps[] = {
      {120, 9, 1000, true, 120, 9},   // first solve
      {150, 7, 2000, true, 120, 7},   // fewer lines only
      {120, 9, 3000, false, 120, 7},  // nothing better
      {90, 8, 4000, true, 90, 7},     // fewer ticks only
  };
  Progress progress;
  // The hint leaves an unsolved entry with 0 ticks and 0 lines. The first solve must still be
  // taken as the best although 120 and 9 are larger, so the solved flag has to decide, not the
  // stored numbers.
  progress.tickets["t"].hints = 2;  // an entry made by a revealed hint
  progress.tickets["t"].slot = 1;
  EXPECT_FALSE(progress.IsSolved("t"));
  for (const Step& step : steps) {
    EXPECT_EQ(progress.RecordSolve("t", step.ticks, step.lines, step.time), step.result) << step.time;
    const TicketProgress& entry = progress.tickets.at("t");
    EXPECT_TRUE(entry.solved);
    EXPECT_EQ(entry.ticks, step.best_ticks);
    EXPECT_EQ(entry.lines, step.best_lines);
    EXPECT_EQ(entry.solved_at, 1000u);  // the first solve's time stays
    EXPECT_EQ(entry.hints, 2);
    EXPECT_EQ(entry.slot, 1);
  }
  EXPECT_TRUE(progress.IsSolved("t"));
  EXPECT_FALSE(progress.IsSolved("u"));
  EXPECT_TRUE(progress.RecordSolve("u", 5, 1, 7));  // a new entry
  // Signed and unsigned comparisons: -1 lines is fewer, 0 ticks fewer than any.
  EXPECT_TRUE(progress.RecordSolve("u", 0, -1, 8));
  EXPECT_EQ(progress.tickets.at("u").ticks, 0u);
  EXPECT_EQ(progress.tickets.at("u").lines, -1);
  EXPECT_EQ(progress.CountSolvedWithoutHints(), 1u);  // "t" cost hints
}

// The bounds are read from the precise realtime clock: time() reads a coarse
// clock that can still show the previous second for a few milliseconds after
// the precise one has moved on.
std::uint64_t RealtimeSeconds() {
  // Only whole seconds are returned and the fraction is dropped, so a clock under test that
  // rounded up could end above the upper bound.
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  return static_cast<std::uint64_t>(now.tv_sec);
}

// The order of the three calls is the test: the clock is read between two bounds and must lie
// within them. Equality is allowed because all three readings usually fall in the same second.
TEST(Progress, ClockCountsWholeSecondsSince1970) {
  const std::uint64_t before = RealtimeSeconds();
  const std::uint64_t now = UnixSecondsNow();
  const std::uint64_t after = RealtimeSeconds();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace tb
