// The campaign file and the content folder as a whole: the seven shifts as
// planned, a load without problems for every ticket that is there, and no
// file that the game would not read or could not show.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "card/json/json.h"
#include "tests/content/content_fixture.h"

namespace tb::content_check {
namespace {

std::size_t CountSentences(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] == '.' || text[i] == '?' || text[i] == '!') && (i + 1 == text.size() || text[i + 1] == ' ')) ++count;
  }
  return count;
}

TEST(ContentCampaign, FileHoldsTheSevenShiftsInOrder) {
  JsonValue root;
  std::string error;
  ASSERT_TRUE(ReadContentJson(Files(), "missions/campaign.json", root, error)) << error;
  EXPECT_EQ(root.GetString("title", ""), "Tavrin Vesk");
  const JsonValue& shifts = root.Get("shifts");
  ASSERT_EQ(shifts.Size(), Shifts().size());
  for (std::size_t s = 0; s < Shifts().size(); ++s) {
    const ShiftPlan& plan = Shifts()[s];
    const JsonValue& shift = shifts.At(s);
    SCOPED_TRACE(plan.title);
    EXPECT_EQ(shift.GetInt("number", -1), plan.number);
    EXPECT_EQ(shift.GetString("title", ""), plan.title);
    EXPECT_EQ(shift.GetString("subtitle", ""), plan.subtitle);
    // An intro sets the scene in two to four sentences (the first shift's in
    // two); the shipped outros are empty.
    const std::string intro = shift.GetString("intro", "");
    const std::size_t intro_sentences = CountSentences(intro);
    EXPECT_GE(intro_sentences, 2u) << intro;
    EXPECT_LE(intro_sentences, plan.number == 1 ? 2u : 4u) << intro;
    EXPECT_EQ(shift.GetString("outro", "?"), "");
    const JsonValue& missions = shift.Get("missions");
    ASSERT_EQ(missions.Size(), plan.tickets.size());
    for (std::size_t t = 0; t < plan.tickets.size(); ++t) EXPECT_EQ(missions.At(t).AsString(), plan.tickets[t]);
  }
  const std::string first_intro = shifts.At(0).GetString("intro", "");
  EXPECT_EQ(first_intro.rfind("Cards in this shift have one or two registers and no RAM. ", 0), 0u) << first_intro;
}

TEST(ContentCampaign, LoadsEveryTicketThatIsThere) {
  const Campaign& campaign = LoadedCampaign();
  // The only problems allowed are tickets of later shifts not written yet.
  std::set<std::string> missing;
  for (const ShiftPlan& shift : Shifts()) {
    for (const char* id : shift.tickets) {
      if (!HasTicketFiles(id)) missing.insert("missions/" + std::string(id) + ".json is missing");
    }
  }
  for (const std::string& problem : campaign.problems) EXPECT_EQ(missing.count(problem), 1u) << problem;

  ASSERT_EQ(campaign.shifts.size(), Shifts().size());
  std::size_t order = 0;
  for (std::size_t s = 0; s < Shifts().size(); ++s) {
    const ShiftPlan& plan = Shifts()[s];
    const Shift& shift = campaign.shifts[s];
    SCOPED_TRACE(plan.title);
    EXPECT_EQ(shift.number, plan.number);
    std::vector<std::string> present;
    for (const char* id : plan.tickets) {
      if (HasTicketFiles(id)) present.emplace_back(id);
    }
    EXPECT_EQ(shift.missions, present);
    // Which shifts must be complete is kept in whole_campaign_test.cpp.
    for (const std::string& id : shift.missions) {
      const Mission* ticket = campaign.FindMission(id);
      ASSERT_NE(ticket, nullptr) << id;
      EXPECT_EQ(ticket->shift, plan.number) << id;
      EXPECT_EQ(ticket->order, static_cast<std::int32_t>(++order)) << id;
    }
  }
}

// Every file is ASCII text the game reads: the campaign, the coaching, the
// binder, and a JSON file and a reference for each planned ticket.
TEST(ContentFolder, HoldsOnlyAsciiFilesOfPlannedTickets) {
  std::set<std::string> allowed = {"missions/campaign.json", "missions/coach.json", "missions/binder.json",
                                   "missions/mail.json"};
  for (const TicketFacts& facts : Tickets()) {
    allowed.insert("missions/" + std::string(facts.id) + ".json");
    allowed.insert("missions/reference/" + std::string(facts.id) + ".lc1");
  }
  const std::filesystem::path root = std::filesystem::path(ContentRoot()) / "missions";
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string key = "missions/" + std::filesystem::relative(entry.path(), root).generic_string();
    EXPECT_EQ(allowed.count(key), 1u) << key << " is not a file of the game's content";
    const std::string* text = FindContent(Files(), key);
    ASSERT_NE(text, nullptr) << key;
    for (std::size_t i = 0; i < text->size(); ++i) {
      const unsigned char c = static_cast<unsigned char>((*text)[i]);
      const bool ascii = (c >= 32 && c <= 126) || c == '\n' || c == '\r' || c == '\t';
      if (!ascii) {
        ADD_FAILURE() << key << ": byte " << static_cast<int>(c) << " at offset " << i << " is not ASCII text";
        break;
      }
    }
    EXPECT_TRUE(!text->empty() && text->back() == '\n') << key << " does not end with a line feed";
  }
  EXPECT_EQ(files, Files().size());
  for (const TicketFacts& facts : Tickets()) {
    const bool json = FindContent(Files(), "missions/" + std::string(facts.id) + ".json") != nullptr;
    const bool reference = FindContent(Files(), "missions/reference/" + std::string(facts.id) + ".lc1") != nullptr;
    EXPECT_EQ(json, reference) << facts.id << ": a ticket and its reference come together";
  }
}

// The build compiles the folder into the program; the game must see the
// same bytes.
TEST(ContentFolder, IsWhatTheProgramEmbeds) {
  const ContentFiles embedded = EmbeddedContentFiles();
  EXPECT_EQ(embedded.size(), Files().size());
  for (const auto& [path, text] : Files()) {
    const std::string* copy = FindContent(embedded, path);
    ASSERT_NE(copy, nullptr) << path;
    EXPECT_TRUE(*copy == text) << path;
  }
}

}  // namespace
}  // namespace tb::content_check
