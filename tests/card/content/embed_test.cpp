// The content generator, run by the build on the fixture folder beside this
// file (see CMakeLists.txt), and its order rules on folders made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/content/content_files.h"
#include "tests/card/content/temp_folder.h"
#include "tests/support/checkout.h"
#include "tools/content_embed/embed_plan.h"

namespace tb::embed_fixture {
extern const EmbeddedContent kEmbeddedContent[];
extern const std::uint64_t kEmbeddedContentCount;
}  // namespace tb::embed_fixture

namespace tb {
namespace {

using testing::TempFolder;

std::string FixtureFile(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadTextFile(vesk_test::CheckoutPath("tests/card/content/embed_fixture/").append(path), text)) << path;
  return text;
}

// Tickets in campaign order (each id once, plain ids only, missing files left
// out), then binder, campaign and coach, then the references in ticket order.
// mail.json, unlisted files, other extensions and "../outside" stay out.
const std::vector<std::string> kFixtureOrder = {
    "missions/zeta.json",     "missions/alpha.json", "missions/beta.json",          "missions/binder.json",
    "missions/campaign.json", "missions/coach.json", "missions/reference/zeta.lc1", "missions/reference/alpha.lc1",
};

TEST(EmbeddedTable, HoldsTheFixtureInOrderByteForByte) {
  ASSERT_EQ(embed_fixture::kEmbeddedContentCount, kFixtureOrder.size());
  for (std::size_t i = 0; i < kFixtureOrder.size(); ++i) {
    const EmbeddedContent& entry = embed_fixture::kEmbeddedContent[i];
    EXPECT_EQ(entry.path, kFixtureOrder[i]);
    const std::string expected = FixtureFile(kFixtureOrder[i]);
    EXPECT_EQ(std::string(entry.text, entry.length), expected) << kFixtureOrder[i];
    EXPECT_EQ(entry.text[entry.length], '\0') << kFixtureOrder[i];
  }
  EXPECT_EQ(embed_fixture::kEmbeddedContent[kFixtureOrder.size()].path, nullptr);
}

TEST(EmbeddedTable, MapKeepsEachTextToItsLength) {
  const ContentFiles files =
      ContentFilesFromTable(embed_fixture::kEmbeddedContent, embed_fixture::kEmbeddedContentCount);
  ASSERT_EQ(files.size(), kFixtureOrder.size());
  // The reference holds a NUL byte: the text runs past it.
  const std::string* alpha = FindContent(files, "missions/reference/alpha.lc1");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(*alpha, FixtureFile("missions/reference/alpha.lc1"));
  EXPECT_NE(alpha->find('\0'), std::string::npos);
  EXPECT_EQ(FindContent(files, "missions/mail.json"), nullptr);
}

TEST(EmbedPlan, FollowsTheFixtureFolder) {
  const EmbedPlan plan = PlanEmbeddedContent(vesk_test::CheckoutPath("tests/card/content/embed_fixture"));
  EXPECT_EQ(plan.paths, kFixtureOrder);
  EXPECT_TRUE(plan.warnings.empty());
}

TEST(EmbedPlan, WithoutAUsableCampaignEmbedsNoTickets) {
  struct Case {
    const char* campaign;  // null: no campaign.json
    std::vector<std::string> paths;
    std::string warning_end;
  };
  const Case cases[] = {
      {nullptr, {"missions/binder.json", "missions/coach.json"}, "campaign.json is missing: no tickets are embedded"},
      {"{\"shifts\": [\n  {\"missions\": [\"a\"]]\n}",
       {"missions/binder.json", "missions/campaign.json", "missions/coach.json"},
       "campaign.json:2:21: expected a comma or a closing brace: no tickets are embedded"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("missions/a.json", "{}");
    folder.Write("missions/reference/a.lc1", "halt\n");
    folder.Write("missions/binder.json", "{}");
    folder.Write("missions/coach.json", "{}");
    if (c.campaign != nullptr) folder.Write("missions/campaign.json", c.campaign);
    const EmbedPlan plan = PlanEmbeddedContent(folder.root());
    EXPECT_EQ(plan.paths, c.paths);
    ASSERT_EQ(plan.warnings.size(), 1u);
    const std::string& warning = plan.warnings[0];
    EXPECT_TRUE(warning.size() >= c.warning_end.size() &&
                warning.compare(warning.size() - c.warning_end.size(), std::string::npos, c.warning_end) == 0)
        << warning;
  }
}

TEST(EmbedPlan, SourceFailsForAFileThatCannotBeRead) {
  TempFolder folder;
  std::string source;
  std::string error;
  EXPECT_FALSE(MakeEmbeddedSource(folder.root(), {"missions/absent.json"}, "tb", source, error));
  EXPECT_NE(error.find("missions/absent.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace tb
