/*
 * Checks how content files are found, read and chosen. ReadTextFile is tested on single paths,
 * ReadContentFolder on whole folders that it turns into a map from path to text, ReadContentJson
 * on parsing an entry of such a map, and GameContentFiles on the choice between the embedded files
 * and a folder named by an environment variable. The inputs are real files, links and pipes in
 * temporary folders. Output arguments are often filled beforehand, to show what a call replaces
 * and what it leaves alone.
 */
#include "card/content/content_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "card/json/json.h"
#include "tests/card/content/temp_folder.h"

namespace tb {
namespace {

using testing::TempFolder;

// Gives the keys in the map's own order; the tests write their expected lists sorted.
std::vector<std::string> Keys(const ContentFiles& files) {
  std::vector<std::string> keys;
  for (const auto& [key, text] : files) keys.push_back(key);
  return keys;
}

TEST(ReadTextFile, ReadsRegularFilesOnly) {
  TempFolder folder;
  folder.Write("empty.txt", "");
  // The length is spelled out because the text has a zero byte inside: built from the bare
  // literal, the string would stop after four bytes and the test would lose its point.
  folder.Write("crlf.txt", std::string("a\r\nb\0c", 6));
  std::filesystem::create_directory(folder.Path("folder"));
  ASSERT_EQ(::mkfifo(folder.Path("fifo").c_str(), 0600), 0);
  // A sparse file one byte over the limit.
  folder.Write("huge.txt", "");
  std::filesystem::resize_file(folder.Path("huge.txt"), kMaxTextFileBytes + 1);

  struct Case {
    const char* name;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"empty.txt", true, ""},
      {"crlf.txt", true, std::string("a\r\nb\0c", 6)},
      {"absent.txt", false, "untouched"},
      {"folder", false, "untouched"},
      {"fifo", false, "untouched"},  // refused without waiting for a writer
      {"huge.txt", false, "untouched"},
  };
  for (const Case& c : cases) {
    // The starting text differs from all the file contents, so a failed read that cleared or
    // partly filled its output would show.
    std::string text = "untouched";
    EXPECT_EQ(ReadTextFile(folder.Path(c.name), text), c.ok) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST(ReadContentFolder, KeysEveryJsonAndLc1FileUnderMissions) {
  TempFolder folder;
  folder.Write("missions/campaign.json", "new campaign");
  folder.Write("missions/reference/a.lc1", "halt\n");
  folder.Write("missions/sub/deep/x.json", "{}");
  folder.Write("missions/A.JSON", "letter case counts");
  folder.Write("missions/readme.txt", "other extension");
  folder.Write("other.json", "outside missions");

  // Reading adds to the map it is given: an entry with the same key is replaced, and one with no
  // file behind it stays. A caller that wants the folder's content alone must pass an empty map.
  ContentFiles files = {{"missions/campaign.json", "old"}, {"missions/kept.json", "kept"}};
  std::string error;
  ASSERT_TRUE(ReadContentFolder(folder.root(), files, error)) << error;
  EXPECT_EQ(Keys(files), (std::vector<std::string>{"missions/campaign.json", "missions/kept.json",
                                                   "missions/reference/a.lc1", "missions/sub/deep/x.json"}));
  EXPECT_EQ(files["missions/campaign.json"], "new campaign");
}

TEST(ReadContentFolder, NeverReadsOutsideTheFolder) {
  TempFolder outside;
  outside.Write("secret.json", "secret");
  outside.Write("dir/secret.lc1", "secret");
  TempFolder folder;
  folder.Write("missions/real.json", "real");
  std::filesystem::create_symlink(outside.Path("secret.json"), folder.Path("missions/file-link.json"));
  std::filesystem::create_directory_symlink(outside.Path("dir"), folder.Path("missions/dir-link"));
  // The target is resolved from missions, where the link lies: the first ".." leads to the folder
  // and the second to its parent, where the other temporary folder is expected to sit beside it.
  std::filesystem::create_symlink("../../" + std::filesystem::path(outside.root()).filename().string() + "/secret.json",
                                  folder.Path("missions/relative-link.json"));
  // A link that stays inside is read under the path it leads to.
  std::filesystem::create_symlink("real.json", folder.Path("missions/inner-link.json"));
  // A link back to the folder is not walked: followed, each of its nested
  // levels would count these files again until the walk's entry limit.
  std::filesystem::create_directory_symlink(".", folder.Path("missions/loop"));
  for (int i = 0; i < 2000; ++i) folder.Write("missions/notes/" + std::to_string(i) + ".txt", "");

  ContentFiles files;
  std::string error;
  ASSERT_TRUE(ReadContentFolder(folder.root(), files, error)) << error;
  // One key remains: the inner link adds no second name for real.json, and links that are not
  // followed are passed over without failing the read.
  EXPECT_EQ(Keys(files), std::vector<std::string>{"missions/real.json"});
}

TEST(ReadContentFolder, Failures) {
  TempFolder absent;
  TempFolder is_file;
  is_file.Write("missions", "a file");
  TempFolder huge;
  huge.Write("missions/big.json", "");
  std::filesystem::resize_file(huge.Path("missions/big.json"), kMaxTextFileBytes + 1);
  TempFolder heavy;  // files each within the limit, too large together
  // Stops at the first count whose sizes add up to more than the limit. With files of 3 bytes and
  // a limit of 10, say, i runs from 0 to 3 and the four files make 12, where three would still
  // fit.
  for (std::size_t i = 0; i * (kMaxTextFileBytes - 1) <= kMaxContentBytes; ++i) {
    const std::string path = "missions/" + std::to_string(i) + ".json";
    heavy.Write(path, "");
    std::filesystem::resize_file(heavy.Path(path), kMaxTextFileBytes - 1);
  }
  TempFolder crowded;
  // Running up to and including the limit makes one file too many. The files are empty, so their
  // number alone is at fault, not their size.
  for (std::size_t i = 0; i <= kMaxContentFiles; ++i) crowded.Write("missions/" + std::to_string(i) + ".lc1", "");

  struct Case {
    // Refers to the folders above, which outlive the cases, so that no temporary folder is copied.
    const TempFolder& folder;
    std::string error;
  };
  // Each message names the folder, and one oversized file fails the whole read rather than being
  // left out.
  const Case cases[] = {
      {absent, "no missions folder under " + absent.root()},
      {is_file, "no missions folder under " + is_file.root()},
      {huge, "cannot read " + huge.root() + "/missions/big.json"},
      {heavy, "too much content under " + heavy.root()},
      {crowded, "too many files under " + crowded.root()},
  };
  for (const Case& c : cases) {
    ContentFiles files;
    std::string error;
    EXPECT_FALSE(ReadContentFolder(c.folder.root(), files, error));
    EXPECT_EQ(error, c.error);
  }
}

// Sets the variable for the whole process, so it is unset again at the end; left behind, it would
// steer later tests to these folders.
TEST(GameContentFiles, AContentFolderReplacesTheEmbeddedFilesAsAWhole) {
  TempFolder folder;
  folder.Write("missions/campaign.json", "{}");
  TempFolder empty;
  // Tickets but no campaign: nothing of it could be played.
  TempFolder no_campaign;
  no_campaign.Write("missions/1-01-carrier-check.json", "{}");
  no_campaign.Write("missions/reference/1-01-carrier-check.lc1", "halt\n");
  const ContentFiles embedded = EmbeddedContentFiles();
  struct Case {
    const char* value;  // null: unset
    ContentFiles files;
    std::string ignored;
  };
  // The last case expects the folder's single file and nothing else, so embedded tickets are not
  // mixed into it. A folder that cannot be used is never silent: the text names it and gives the
  // reason.
  const Case cases[] = {
      {nullptr, embedded, ""},
      {"", embedded, ""},
      // No missions folder: the embedded files stay, and the folder is named.
      {empty.root().c_str(), embedded,
       "TAVRINVESK_CONTENT folder " + empty.root() + " is ignored: no missions folder under " + empty.root()},
      {no_campaign.root().c_str(), embedded,
       "TAVRINVESK_CONTENT folder " + no_campaign.root() + " is ignored: no missions/campaign.json under " +
           no_campaign.root()},
      {folder.root().c_str(), {{"missions/campaign.json", "{}"}}, ""},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      ::unsetenv(kContentFolderVariable);
    } else {
      ::setenv(kContentFolderVariable, c.value, 1);
    }
    // No case expects this text back, so the call must overwrite it even when nothing was ignored.
    std::string ignored = "left from before";
    EXPECT_EQ(GameContentFiles(&ignored), c.files) << (c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(ignored, c.ignored);
  }
  ::unsetenv(kContentFolderVariable);
}

TEST(ReadContentJson, ReportsMissingAndMalformedFiles) {
  const ContentFiles files = {{"missions/a.json", "{\n  \"id\": 1\n  \"x\": 2\n}"}, {"missions/n.json", "7"}};
  JsonValue value;
  std::string error;
  EXPECT_FALSE(ReadContentJson(files, "missions/b.json", value, error));
  EXPECT_EQ(error, "missions/b.json is missing");
  EXPECT_FALSE(ReadContentJson(files, "missions/a.json", value, error));
  EXPECT_EQ(error, "missions/a.json:3:3: expected a comma or a closing brace");
  ASSERT_TRUE(ReadContentJson(files, "missions/n.json", value, error));  // any kind of root
  EXPECT_EQ(value.AsNumber(0), 7.0);
}

}  // namespace
}  // namespace tb
