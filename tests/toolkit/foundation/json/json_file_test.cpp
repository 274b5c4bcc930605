// JSON files: reading errors, the load outcomes with backup fallback and
// quarantine, cancellation, and saving with backups.
#include "toolkit/foundation/json/json_file.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/foundation/files/scratch_folder.h"
#include "toolkit/foundation/files/atomic_publish.h"
#include "toolkit/foundation/json/json_node.h"

namespace {

namespace fs = std::filesystem;
using vx::JsonLoadStatus;
using vx::JsonNode;
using vx::test::Entries;
using vx::test::Exists;
using vx::test::ReadFile;
using vx::test::WriteFile;

// Runs reading, loading and saving of JSON documents against real files in a scratch folder,
// judging calls by their result, their error text and the files left on disk. A load tries the
// main file and then its ".bak" sibling, and copies unusable content to a ".unreadable" sibling. A
// save goes through a temporary sibling and keeps the former content as the backup. Several tests
// count calls of the cancel callback, so changing how often the code polls it shifts their
// results. This empty callback means the work is never canceled; invoking an empty std::function
// throws, so it must be tested first.
const std::function<bool()> kNoCancel;
// Left empty, so any document that parses counts as usable.
const vx::JsonValidator kAcceptAll;

// Accepts documents whose "version" is 1.
const vx::JsonValidator kVersionOne = [](const JsonNode& doc) {
  // The fallback 0 differs from 1, so a document without a version number is refused.
  return vx::JsonIntOr(&vx::JsonFind(&doc, "version"), 0) == 1;
};

// Gives each test the main path and the backup path that belongs to it. The loader and the saver
// receive just the main path, so ".bak" appended to the full name, extension included, has to
// match what they derive themselves.
class JsonFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to write
    // files with an empty folder path.
    ASSERT_FALSE(folder_.path().empty());
    path_ = folder_ / "settings.json";
    backup_ = folder_ / "settings.json.bak";
  }

  vx::test::ScratchFolder folder_;
  fs::path path_;
  fs::path backup_;
};

// An empty error text in a row means the read must succeed. Byte positions do not count a leading
// byte order mark: in the "bom" row the three bytes "[1," remain after it, so the input ends at
// byte 3, not 6.
TEST_F(JsonFileTest, ReadErrors) {
  const struct {
    const char* name;
    std::optional<std::string> content;  // nullopt: a folder stands there
    std::string error;
  } cases[] = {
      {"missing", "", "file not found"},
      {"folder", std::nullopt, "cannot open file"},
      {"broken", "{x}", "expected a quoted key at byte 1"},
      {"bom", "\xEF\xBB\xBF[1,", "unexpected end of input at byte 3"},
      {"good", "\xEF\xBB\xBF {\"a\": 1} ", ""},
  };
  for (const auto& c : cases) {
    const fs::path path = folder_ / c.name;
    if (!c.content) {
      fs::create_directory(path);
    } else if (std::string(c.name) != "missing") {
      // The "missing" row creates nothing; its empty content just keeps it out of the folder
      // branch above.
      WriteFile(path, *c.content);
    }
    JsonNode out;
    std::string error;
    EXPECT_EQ(vx::ReadJsonFile(path, &out, &error, kNoCancel), c.error.empty()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  std::string error;
  // A null output fails even for a file that was read successfully a moment ago.
  EXPECT_FALSE(vx::ReadJsonFile(folder_ / "good", nullptr, &error, kNoCancel));

  // A socket stands there: present, but it does not open as a file.
  const fs::path socket_path = folder_ / "socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // strcpy below does not check the length, so the path and its terminating zero must fit into the
  // fixed array.
  ASSERT_LT(socket_path.native().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // Binding creates the socket's entry in the folder. The read must then report a file that cannot
  // be opened, not one that is missing.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  JsonNode out;
  EXPECT_FALSE(vx::ReadJsonFile(socket_path, &out, &error, kNoCancel));
  EXPECT_EQ(error, "cannot open file");
  ::close(fd);
}

TEST_F(JsonFileTest, ReadCancellation) {
  // A file of 20002 bytes: the callback is asked before reading, after each of
  // the three chunks (calls 2 to 4), then at the parser's first poll.
  WriteFile(path_, "\"" + std::string(20000, 'a') + "\"");
  for (int answer_on : {1, 2, 4, 5}) {
    int calls = 0;
    // Says stop exactly once. A reader that ignored that answer would hear no at the next poll and
    // finish successfully, so the test also proves that the first yes is obeyed.
    const std::function<bool()> cancel = [&] { return ++calls == answer_on; };
    JsonNode out;
    std::string error;
    EXPECT_FALSE(vx::ReadJsonFile(path_, &out, &error, cancel));
    // Stops on calls 1 to 4 fall into the file reading and give the plain text; call 5 belongs to
    // the parser, which adds its position.
    EXPECT_EQ(error, answer_on < 5 ? "canceled" : "canceled at byte 0") << answer_on;
  }
}

// One row: the two files before the load, the expected result, and the files afterwards. In the
// fields for afterwards, nullopt means that the file must not exist.
struct LoadCase {
  const char* name;
  std::optional<std::string> main;    // nullopt: absent
  std::optional<std::string> backup;  // nullopt: absent
  JsonLoadStatus status;
  std::string main_error;
  std::string backup_error;
  std::optional<std::string> main_after;
  std::optional<std::string> main_quarantine;
  std::optional<std::string> backup_quarantine;
  std::optional<int> loaded_value;  // the "v" member of the loaded document
};

// A usable main file wins and its backup is not even judged: "garbage" there causes neither an
// error nor a quarantine copy. A usable backup is also put in the main file's place, after a
// refused main file has been copied aside. NotFound needs both files absent; one unusable file
// with nothing to fall back on makes the result Unreadable.
TEST_F(JsonFileTest, LoadOutcomes) {
  const std::string good_main = R"({"version":1,"v":1})";
  const std::string good_backup = R"({"version":1,"v":2})";
  // Parses without error but fails kVersionOne, so it reaches the validator's message instead of a
  // parser error.
  const std::string refused = R"({"version":2,"v":3})";
  const LoadCase cases[] = {
      {"neither", std::nullopt, std::nullopt, JsonLoadStatus::NotFound, "", "", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
      {"main usable", good_main, "garbage", JsonLoadStatus::Loaded, "", "", good_main, std::nullopt, std::nullopt, 1},
      {"main absent, backup usable", std::nullopt, good_backup, JsonLoadStatus::RestoredFromBackup, "", "",
       good_backup, std::nullopt, std::nullopt, 2},
      {"main refused, backup usable", refused, good_backup, JsonLoadStatus::RestoredFromBackup,
       "not usable by this version", "", good_backup, refused, std::nullopt, 2},
      {"main broken, no backup", "{x}", std::nullopt, JsonLoadStatus::Unreadable, "expected a quoted key at byte 1", "",
       "{x}", "{x}", std::nullopt, std::nullopt},
      {"both broken", "[", refused, JsonLoadStatus::Unreadable, "unexpected end of input at byte 1",
       "not usable by this version", "[", "[", refused, std::nullopt},
      {"main absent, backup broken", std::nullopt, "nul", JsonLoadStatus::Unreadable, "", "expected null at byte 0",
       std::nullopt, std::nullopt, "nul", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one folder. An existing quarantine copy is not overwritten, so one left by an
    // earlier row would show up in the checks of the next.
    for (const fs::path& stale : {path_, backup_, fs::path(path_.string() + ".unreadable"),
                                  fs::path(backup_.string() + ".unreadable")}) {
      fs::remove(stale);
    }
    if (c.main) WriteFile(path_, *c.main);
    if (c.backup) WriteFile(backup_, *c.backup);
    // The marker value shows below whether a load without a usable document left the caller's
    // output alone.
    JsonNode out("untouched");
    const vx::JsonLoadResult result = vx::LoadJsonFile(path_, &out, kVersionOne, kNoCancel);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.mainError, c.main_error);
    EXPECT_EQ(result.backupError, c.backup_error);
    EXPECT_EQ(ReadFile(path_), c.main_after);
    EXPECT_EQ(ReadFile(path_.string() + ".unreadable"), c.main_quarantine);
    EXPECT_EQ(ReadFile(backup_.string() + ".unreadable"), c.backup_quarantine);
    if (c.loaded_value) {
      EXPECT_EQ(vx::JsonIntOr(&vx::JsonFind(&out, "v"), 0), *c.loaded_value);
    } else {
      EXPECT_EQ(out, JsonNode("untouched"));
    }
  }
}

// An unreadable main file stays in place, so later loads can fail on it again. The copy from the
// first failure is kept: after "{x}" and then "{y}", the quarantine still holds "{x}".
TEST_F(JsonFileTest, FirstQuarantineCopySurvives) {
  WriteFile(path_, "{x}");
  JsonNode out;
  EXPECT_EQ(vx::LoadJsonFile(path_, &out, kAcceptAll, kNoCancel).status, JsonLoadStatus::Unreadable);
  WriteFile(path_, "{y}");
  EXPECT_EQ(vx::LoadJsonFile(path_, &out, kAcceptAll, kNoCancel).status, JsonLoadStatus::Unreadable);
  EXPECT_EQ(ReadFile(path_.string() + ".unreadable"), "{x}");
}

// Something that exists but cannot be opened counts as Unreadable, not as NotFound, so a caller
// does not take it for a first start without settings.
TEST_F(JsonFileTest, MainFolderCannotBeOpened) {
  fs::create_directory(path_);
  JsonNode out;
  const vx::JsonLoadResult result = vx::LoadJsonFile(path_, &out, kAcceptAll, kNoCancel);
  EXPECT_EQ(result.status, JsonLoadStatus::Unreadable);
  EXPECT_EQ(result.mainError, "cannot open file");
}

TEST_F(JsonFileTest, CancellationIsFinal) {
  WriteFile(path_, "{x}");
  WriteFile(backup_, "{\"v\":2}");
  const std::function<bool()> at_once = [] { return true; };
  JsonNode out("untouched");
  EXPECT_EQ(vx::LoadJsonFile(path_, &out, kAcceptAll, at_once).status, JsonLoadStatus::Canceled);
  // After a failed main file, a callback that now says stop: nothing moves.
  int calls = 0;
  const std::function<bool()> after_main = [&] { return ++calls > 3; };
  EXPECT_EQ(vx::LoadJsonFile(path_, &out, kAcceptAll, after_main).status, JsonLoadStatus::Canceled);
  // A stop that the reader met while parsing counts even when the callback
  // answers no again afterwards (its fourth call is the parser's first poll).
  int parse_calls = 0;
  // Unlike after_main, which keeps saying stop, this says it on call 4 alone. A loader that relied
  // on asking again after the read would take "{x}" for a broken file and go on to the backup.
  const std::function<bool()> once_in_parse = [&] { return ++parse_calls == 4; };
  const vx::JsonLoadResult stopped = vx::LoadJsonFile(path_, &out, kAcceptAll, once_in_parse);
  EXPECT_EQ(stopped.status, JsonLoadStatus::Canceled);
  EXPECT_EQ(stopped.mainError, "canceled at byte 0");
  EXPECT_EQ(out, JsonNode("untouched"));
  // The main file is broken and the backup usable, so without the stop there would be a quarantine
  // copy and a restored main file. Neither has happened.
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"settings.json", "settings.json.bak"}));
  EXPECT_EQ(ReadFile(path_), "{x}");

  // A null output is answered with NotFound although both files exist, so that status alone does
  // not prove that the files are absent.
  const vx::JsonLoadResult no_output = vx::LoadJsonFile(path_, nullptr, kAcceptAll, kNoCancel);
  EXPECT_EQ(no_output.status, JsonLoadStatus::NotFound);
}

TEST_F(JsonFileTest, CancellationAfterARefusalOrDuringTheBackup) {
  // The validator refuses the main file and the callback, asked once more,
  // says stop: no quarantine, even though there is no backup to fall back on.
  const fs::path alone = folder_ / "alone.json";
  WriteFile(alone, R"({"version":2})");
  bool refused = false;
  // Returns the flag and clears it in one step. The polls before the refusal hear no, the first
  // one after it hears yes, and later ones hear no again.
  const std::function<bool()> once_after_refusal = [&] { return std::exchange(refused, false); };
  const vx::JsonValidator refuse = [&](const JsonNode&) {
    refused = true;
    return false;
  };
  JsonNode out("untouched");
  EXPECT_EQ(vx::LoadJsonFile(alone, &out, refuse, once_after_refusal).status, JsonLoadStatus::Canceled);
  EXPECT_FALSE(Exists(alone.string() + ".unreadable"));

  // The main file is absent; the stop comes as the backup's read begins
  // (the second call), so the backup is neither used nor quarantined.
  const fs::path only_backup = folder_ / "only.json";
  WriteFile(only_backup.string() + ".bak", "{\"v\":2}");
  int calls = 0;
  const std::function<bool()> at_backup = [&] { return ++calls == 2; };
  const vx::JsonLoadResult stopped = vx::LoadJsonFile(only_backup, &out, kAcceptAll, at_backup);
  EXPECT_EQ(stopped.status, JsonLoadStatus::Canceled);
  // The stop is reported for the file being read at that moment, and without a byte position
  // because parsing had not begun.
  EXPECT_EQ(stopped.backupError, "canceled");
  EXPECT_EQ(out, JsonNode("untouched"));
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"alone.json", "only.json.bak"}));
}

// Indent 2 writes separate lines and a final newline, while indent 0 writes compact text without
// one. The first save has no former content to keep, so no backup appears. The third save changes
// the bytes, and the backup then holds the indented text from the first.
TEST_F(JsonFileTest, SaveWritesAtomicallyAndKeepsTheBackup) {
  JsonNode doc;
  doc.Set("k", JsonNode(JsonNode::Array{}));
  ASSERT_TRUE(vx::SaveJsonFile(path_, doc, 2));
  EXPECT_EQ(ReadFile(path_), "{\n  \"k\": []\n}\n");
  EXPECT_FALSE(Exists(backup_));

  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  ASSERT_TRUE(vx::SaveJsonFile(path_, doc, 2));  // the same bytes: nothing changes
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  // Publishing a new file under this name would normally change the inode, so an equal number
  // shows that the file was not replaced. Skipping equal content also keeps a repeated save from
  // turning the backup into a copy of the current file.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_FALSE(Exists(backup_));

  ASSERT_TRUE(vx::SaveJsonFile(path_, doc, 0));
  EXPECT_EQ(ReadFile(path_), "{\"k\":[]}");
  EXPECT_EQ(ReadFile(backup_), "{\n  \"k\": []\n}\n");
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"settings.json", "settings.json.bak"}));

  // And the loader reads what was saved.
  JsonNode loaded;
  EXPECT_EQ(vx::LoadJsonFile(path_, &loaded, kAcceptAll, kNoCancel).status, JsonLoadStatus::Loaded);
  EXPECT_EQ(loaded, doc);
}

TEST_F(JsonFileTest, SaveNeverWritesThroughAStaleTemporary) {
  // A link left at the temporary's name is removed, not written through.
  const fs::path elsewhere = folder_ / "elsewhere";
  WriteFile(elsewhere, "keep");
  // The link has to stand at exactly the name the saver will use, so the path comes from the same
  // helper. Opening it for writing without removing it first would overwrite "elsewhere".
  fs::create_symlink(elsewhere, vx::platform::TempSiblingPath(path_));
  ASSERT_TRUE(vx::SaveJsonFile(path_, JsonNode(1), 0));
  EXPECT_EQ(ReadFile(path_), "1");
  EXPECT_EQ(ReadFile(elsewhere), "keep");
  EXPECT_EQ(Entries(folder_.path()), (std::vector<std::string>{"elsewhere", "settings.json"}));
}

// The new document takes 19 bytes with its quotes, well past the limit of 4. The failed save must
// leave the old content in place, with neither a temporary nor a backup beside it.
TEST_F(JsonFileTest, SaveThatCannotWriteEverythingFails) {
  WriteFile(path_, "1");
  // Past a file-size limit of 4 bytes a write fails (EFBIG, the signal
  // ignored), so the temporary holds only part of the document.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Lowers just the soft limit. An unprivileged process may raise that again up to the hard limit,
  // but could not undo a lowered hard limit.
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is stored and checked after the limit and the handler are restored, so that the
  // limit cannot cut off test output that goes to a file.
  const bool saved = vx::SaveJsonFile(path_, JsonNode("a longer document"), 0);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(path_), "1");
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"settings.json"});
}

// Saving does not create parent folders; the caller has to make sure that the folder exists.
TEST_F(JsonFileTest, SaveIntoAMissingFolderFails) {
  EXPECT_FALSE(vx::SaveJsonFile(folder_ / "missing" / "a.json", JsonNode(1), 0));
  EXPECT_FALSE(Exists(folder_ / "missing"));
}

// A file cannot be renamed over a folder, so the save fails at its last step and still has to
// remove its temporary.
TEST_F(JsonFileTest, SaveOverAFolderFailsAndCleansUp) {
  fs::create_directory(path_);
  EXPECT_FALSE(vx::SaveJsonFile(path_, JsonNode(1), 0));
  EXPECT_EQ(Entries(folder_.path()), std::vector<std::string>{"settings.json"});
}

}  // namespace
