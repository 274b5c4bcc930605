#include "card/content/player_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/card/content/file_size_limit.h"
#include "tests/card/content/temp_folder.h"

namespace tb {
namespace {

using testing::FileSizeLimit;
using testing::TempFolder;

TEST(WriteFileAtomically, KeepsThePreviousVersionAsBak) {
  TempFolder folder;
  const std::string target = folder.Path("deep/er/save.txt");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(target, "first\r\n", &error)) << error;  // creates the folders
  EXPECT_EQ(folder.Read("deep/er/save.txt"), "first\r\n");
  EXPECT_FALSE(folder.Exists("deep/er/save.txt.bak"));  // nothing stood there before
  EXPECT_FALSE(folder.Exists("deep/er/save.txt.tmp"));

  ASSERT_TRUE(WriteFileAtomically(target, "second", &error)) << error;
  ASSERT_TRUE(WriteFileAtomically(target, "third", &error)) << error;
  EXPECT_EQ(folder.Read("deep/er/save.txt"), "third");
  EXPECT_EQ(folder.Read("deep/er/save.txt.bak"), "second");
  EXPECT_FALSE(folder.Exists("deep/er/save.txt.tmp"));

  // An empty text makes an empty file; a read then falls back to the copy.
  ASSERT_TRUE(WriteFileAtomically(target, ""));
  EXPECT_EQ(folder.Read("deep/er/save.txt"), "");
  std::string text;
  EXPECT_TRUE(ReadFileWithBackup(target, text));
  EXPECT_EQ(text, "third");
}

TEST(WriteFileAtomically, FailuresKeepTheLastGoodVersion) {
  TempFolder folder;
  // The ".tmp" name is taken by a folder.
  folder.Write("save.txt", "old");
  std::filesystem::create_directory(folder.Path("save.txt.tmp"));
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(folder.Path("save.txt"), "new", &error));
  EXPECT_EQ(error, "cannot write " + folder.Path("save.txt.tmp"));
  EXPECT_EQ(folder.Read("save.txt"), "old");
  EXPECT_FALSE(folder.Exists("save.txt.bak"));

  // The parent folder cannot be made: a file stands in its place.
  folder.Write("blocker", "a file");
  EXPECT_FALSE(WriteFileAtomically(folder.Path("blocker/save.txt"), "new", &error));
  EXPECT_EQ(error, "cannot write " + folder.Path("blocker/save.txt.tmp"));

  // The target is a folder with contents: it cannot be replaced, and with no
  // ".bak" copy of it it must not be deleted either.
  folder.Write("taken/inside.txt", "kept");
  EXPECT_FALSE(WriteFileAtomically(folder.Path("taken"), "new", &error));
  EXPECT_EQ(error, "cannot replace " + folder.Path("taken"));
  EXPECT_EQ(folder.Read("taken.tmp"), "new");
  EXPECT_EQ(folder.Read("taken/inside.txt"), "kept");
}

TEST(WriteFileAtomically, AFailedWriteLeavesTheTargetAlone) {
  TempFolder folder;
  folder.Write("save.txt", "old");
  std::string error;
  bool written = true;
  {
    const FileSizeLimit limit(100);
    written = WriteFileAtomically(folder.Path("save.txt"), std::string(4096, 'x'), &error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "cannot finish writing " + folder.Path("save.txt.tmp"));
  EXPECT_EQ(folder.Read("save.txt"), "old");
  EXPECT_FALSE(folder.Exists("save.txt.tmp"));  // the unfinished copy gives its room back
  EXPECT_FALSE(folder.Exists("save.txt.bak"));
}

TEST(ReadFileWithBackup, FallsBackWhenTheFileIsMissingOrEmpty) {
  struct Case {
    const char* main;  // null: absent
    const char* bak;   // null: absent
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"main", "bak", true, "main"}, {nullptr, "bak", true, "bak"},          {"", "bak", true, "bak"},
      {"", nullptr, false, ""},      {nullptr, nullptr, false, "untouched"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    if (c.main != nullptr) folder.Write("f.lc1", c.main);
    if (c.bak != nullptr) folder.Write("f.lc1.bak", c.bak);
    std::string text = "untouched";
    EXPECT_EQ(ReadFileWithBackup(folder.Path("f.lc1"), text), c.ok);
    EXPECT_EQ(text, c.text);
  }
}

TEST(Firmware, PathsPerSlot) {
  const struct {
    std::int32_t slot;
    const char* name;
  } cases[] = {
      {0, "1-01-carrier-check.lc1"},   {1, "1-01-carrier-check.2.lc1"}, {2, "1-01-carrier-check.3.lc1"},
      {3, "1-01-carrier-check.3.lc1"}, {-1, "1-01-carrier-check.lc1"},  // clamped into 0..2
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirmwarePath("/home/p/data", "1-01-carrier-check", c.slot),
              std::string("/home/p/data/firmware/") + c.name);
  }
}

TEST(Firmware, IdsThatAreNotPlainFileNamesAreRefused) {
  TempFolder folder;
  for (const char* id :
       {"", ".", "..", ".hidden", "../escape", "a/b", "/abs", "a\\b", "a b", "line\n", "caf\xc3\xa9"}) {
    EXPECT_EQ(FirmwarePath(folder.root(), id, 0), "") << id;
    EXPECT_FALSE(SaveFirmware(folder.root(), id, 0, "halt\n")) << id;
    std::string text = "untouched";
    EXPECT_FALSE(LoadFirmware(folder.root(), id, 0, text)) << id;
    EXPECT_EQ(text, "untouched");
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.root()));
  EXPECT_NE(FirmwarePath(folder.root(), "a.b_C-9", 0), "");
}

TEST(Firmware, SaveAndLoadKeepSlotsApart) {
  TempFolder folder;
  ASSERT_TRUE(SaveFirmware(folder.root(), "t-1", 0, "nop\r\nhalt\n"));
  ASSERT_TRUE(SaveFirmware(folder.root(), "t-1", 1, "slot two"));
  ASSERT_TRUE(SaveFirmware(folder.root(), "t-1", 0, "halt\n"));
  EXPECT_EQ(folder.Read("firmware/t-1.lc1.bak"), "nop\r\nhalt\n");
  EXPECT_FALSE(folder.Exists("firmware/t-1.2.lc1.bak"));
  std::string text;
  ASSERT_TRUE(LoadFirmware(folder.root(), "t-1", 0, text));
  EXPECT_EQ(text, "halt\n");
  ASSERT_TRUE(LoadFirmware(folder.root(), "t-1", 1, text));
  EXPECT_EQ(text, "slot two");
  EXPECT_FALSE(LoadFirmware(folder.root(), "t-1", 2, text));
}

TEST(Firmware, AFailedSaveGivesItsReason) {
  TempFolder folder;
  std::string error;
  EXPECT_FALSE(SaveFirmware(folder.root(), "../escape", 0, "halt\n", &error));
  EXPECT_EQ(error, "not a plain ticket id: ../escape");
  // A file where the firmware folder should be: the write cannot start.
  ASSERT_TRUE(WriteFileAtomically(folder.root() + "/firmware", "in the way"));
  error.clear();
  EXPECT_FALSE(SaveFirmware(folder.root(), "t-1", 0, "halt\n", &error));
  EXPECT_EQ(error.rfind("cannot ", 0), 0u) << error;
  EXPECT_NE(error.find("t-1.lc1"), std::string::npos) << error;
}

}  // namespace
}  // namespace tb
