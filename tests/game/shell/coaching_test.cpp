// Reading the coaching data: the shipped file, the array form, non-string
// lines and malformed text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/content/content_files.h"
#include "game/shell/coaching.h"

namespace Vesk {
namespace {

// Feeds coaching text to the reader as a one-file content set, so the tests of odd input take the
// same path through ReadCoaching as the embedded files do. The results are looked up by ticket id,
// either with FindCoach or directly in the map.
CoachMap FromText(const std::string& text) {
  tb::ContentFiles files;
  files.emplace(kCoachPath, text);
  return ReadCoaching(files);
}

TEST(Coaching, ReadsTheShippedFile) {
  const CoachMap coaching = ReadCoaching(tb::EmbeddedContentFiles());
  const CoachEntry* loopback = FindCoach(coaching, "1-02-loopback");
  ASSERT_NE(loopback, nullptr);
  EXPECT_EQ(loopback->lines, std::vector<std::string>{"; Read a byte, send it back."});
  EXPECT_EQ(loopback->ghost, "rx a");
  EXPECT_EQ(loopback->mark, "rx");
  EXPECT_EQ(loopback->register_name, "a");
  EXPECT_TRUE(loopback->chips);
  EXPECT_FALSE(loopback->bytes);
  EXPECT_FALSE(loopback->step);
  EXPECT_EQ(loopback->limit, "");
  // A ticket without coaching gives a null pointer, which callers must check before use.
  EXPECT_EQ(FindCoach(coaching, "1-06-sign-writer"), nullptr);
}

TEST(Coaching, ArrayFormNonStringLinesAndFieldTypes) {
  const CoachMap coaching = FromText(R"({
    "a": ["; one", 2, null, "; four"],
    "b": {"lines": ["; x", true], "ghost": 5, "step": "yes", "bytes": true, "limit": "host-in"},
    "c": "just text",
    "d": {"step": true, "chips": false}
  })");
  ASSERT_EQ(coaching.size(), 4u);
  // Entries that are not strings become blank lines instead of being dropped, so "; four" keeps
  // index 3.
  EXPECT_EQ(coaching.at("a").lines, (std::vector<std::string>{"; one", "", "", "; four"}));
  const CoachEntry& b = coaching.at("b");
  EXPECT_EQ(b.lines, (std::vector<std::string>{"; x", ""}));
  // A field of the wrong type falls back to its default and leaves its neighbours intact: ghost 5
  // reads as empty, while limit is still read.
  EXPECT_EQ(b.ghost, "");
  EXPECT_FALSE(b.step);
  EXPECT_TRUE(b.bytes);
  EXPECT_EQ(b.limit, "host-in");
  EXPECT_TRUE(coaching.at("c").lines.empty());
  EXPECT_TRUE(coaching.at("d").step);
  EXPECT_FALSE(coaching.at("d").chips);
}

TEST(Coaching, MalformedOrMissingGivesNothing) {
  // In turn: cut-off JSON, an array at the top level, a bare number and an empty file.
  for (const char* text : {"{\"a\": [\"; one\"", "[[\"; one\"]]", "7", ""}) {
    EXPECT_TRUE(FromText(text).empty()) << text;
  }
  EXPECT_TRUE(ReadCoaching(tb::ContentFiles()).empty());
}

}  // namespace
}  // namespace Vesk
