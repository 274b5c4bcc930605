/*
 * Checks how LoadCampaign turns a folder of JSON files and reference programs into shifts,
 * tickets, binder pages and mail, and which problem texts it reports on the way. Each test lists
 * paths with their texts; LoadFolder writes them to disk, reads them back through
 * ReadContentFolder and loads the result into a Campaign for the test to inspect. The tests expect
 * true when at least one ticket came through, even with problems reported, and false when none
 * did. Ticket, LongTicket and kEcho supply small valid inputs, so that a failing case differs from
 * a good one in a single fault.
 */
#include "card/content/campaign.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "card/run/verdicts.h"
#include "card/tickets/mission_reader.h"
#include "tests/card/content/temp_folder.h"

namespace tb {
namespace {

using testing::TempFolder;

// A ticket whose card sends every host byte down the line.
std::string Ticket(const std::string& id, const std::string& extra = "") {
  // `extra` lands between "max_ticks" and "tests", so it must be whole members that each end in a
  // comma, or the JSON no longer parses.
  return "{\n  \"id\": \"" + id + "\",\n  \"max_ticks\": 400,\n" + extra +
         "  \"tests\": [{\"name\": \"one\", \"host\": [{\"at\": 0, \"bytes\": \"HI\"}]}]\n}\n";
}

// A ticket at the highest tick limit whose one test item is copied `count`
// times, so that its reference check may run for count * 200000 ticks.
std::string LongTicket(const std::string& id, int count) {
  // The worst case is count times max_ticks: a count of 10 gives 2,000,000 ticks, exactly the
  // limit for one ticket, and 11 gives 2,200,000, which is refused.
  return "{\"id\": \"" + id + "\", \"max_ticks\": 200000, \"tests\": [{\"name\": \"one\", \"count\": " +
         std::to_string(count) + ", \"host\": [{\"at\": 0, \"bytes\": \"HI\"}]}]}\n";
}

// Sends each host byte on until hin yields -1, then halts. It has to both transmit and halt: a
// reference that only loops fails its test as still running, and one that only halts is refused
// for producing no output.
constexpr const char* kEcho =
    "loop: hin a\n"
    "      jeq a, -1, done\n"
    "      tx a\n"
    "      jmp loop\n"
    "done: halt\n";

using Files = std::vector<std::pair<std::string, std::string>>;

// Writes `files` into a fresh content folder, reads it back and loads it.
bool LoadFolder(const Files& files, Campaign& campaign) {
  // Going through a real folder means the loader sees just what ReadContentFolder keeps: a file
  // outside missions never reaches it, whatever the test wrote.
  TempFolder folder;
  for (const auto& [path, text] : files) folder.Write(path, text);
  ContentFiles content;
  std::string error;
  // A failed read marks the test as failed but does not stop it, so LoadCampaign still runs on
  // whatever was read.
  EXPECT_TRUE(ReadContentFolder(folder.root(), content, error)) << error;
  return LoadCampaign(content, campaign);
}

TEST(LoadCampaign, BuildsShiftsTicketsBinderAndMail) {
  // The listing mixes good and bad entries on purpose: an absent ticket between two good ones, a
  // ticket listed in two shifts, a number where an id belongs, and shifts that lack some fields.
  // The file of t-a also claims shift 5 and order 7, which the listing must override.
  const Files files = {
      {"missions/campaign.json", R"({"title": "not read", "shifts": [
         {"number": 4, "title": "First", "subtitle": "Sub", "intro": "In", "outro": "Out",
          "missions": ["t-a", "t-absent", "t-b"]},
         {"number": 9, "missions": ["t-a"]},
         {"title": "Third", "missions": [5]}
       ]})"},
      {"missions/t-a.json", Ticket("t-a", "  \"peer\": {\"type\": \"none\"},\n  \"shift\": 5,\n  \"order\": 7,\n")},
      {"missions/t-b.json", Ticket("t-b")},
      {"missions/reference/t-a.lc1", kEcho},
      {"missions/reference/t-b.lc1", kEcho},
      {"missions/binder.json", R"({"pages": [
         {"id": "wrap", "title": "1.5 Execution wrap", "section": "The LC-1", "body": "  one paragraph\n  kept"},
         {"id": "mixed", "body": ["a", 3, "c"]},
         "not an object"
       ]})"},
      {"missions/mail.json", R"({"messages": [{"id": "m1", "from": "Desk", "subject": "Hi", "after": "t-a",
                                                "body": ["x", "y"]}]})"},
  };
  Campaign campaign;
  // A stale entry shows that a load starts its problem list afresh instead of appending to it.
  campaign.problems.push_back("from an earlier load");
  ASSERT_TRUE(LoadFolder(files, campaign));

  // Problems come in listing order. The number 5 in the third shift is not passed over: it is
  // looked up as missions/.json and reported like any other missing ticket.
  EXPECT_EQ(campaign.problems,
            (std::vector<std::string>{"missions/t-absent.json is missing", "missions/.json is missing"}));
  ASSERT_EQ(campaign.shifts.size(), 3u);
  const Shift& first = campaign.shifts[0];
  EXPECT_EQ(first.number, 4);
  EXPECT_EQ(first.title, "First");
  EXPECT_EQ(first.subtitle, "Sub");
  EXPECT_EQ(first.intro, "In");
  EXPECT_EQ(first.outro, "Out");
  // A dropped ticket also leaves its shift's mission list, so the ids that remain all have a
  // loaded ticket.
  EXPECT_EQ(first.missions, (std::vector<std::string>{"t-a", "t-b"}));
  EXPECT_EQ(campaign.shifts[1].number, 9);
  EXPECT_EQ(campaign.shifts[1].missions, std::vector<std::string>{"t-a"});
  EXPECT_EQ(campaign.shifts[2].number, 3);  // its position, whatever the others are numbered
  EXPECT_EQ(campaign.shifts[2].title, "Third");
  EXPECT_TRUE(campaign.shifts[2].missions.empty());

  // A ticket listed twice loads twice; shift and order come from the listing.
  ASSERT_EQ(campaign.tickets.size(), 3u);
  // Order counts loaded tickets across the whole campaign, from 1 and without gaps: t-absent takes
  // no number, so t-b gets 2, and the second t-a gets 3 although it is the first of its shift.
  const std::pair<const char*, int> expected[] = {{"t-a", 4}, {"t-b", 4}, {"t-a", 9}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(campaign.tickets[i].id, expected[i].first);
    EXPECT_EQ(campaign.tickets[i].shift, expected[i].second);
    EXPECT_EQ(campaign.tickets[i].order, static_cast<int>(i + 1));
    EXPECT_EQ(campaign.tickets[i].reference_runs.size(), 1u);  // the reference check ran
  }
  // With t-a loaded twice, the lookup gives the first one, as a pointer into campaign.tickets. The
  // id must match in full, so the shared start "t-" finds nothing.
  EXPECT_EQ(campaign.FindMission("t-a"), &campaign.tickets[0]);
  EXPECT_EQ(campaign.FindMission("t-"), nullptr);
  EXPECT_EQ(campaign.MissionIndex("t-b"), 1);
  EXPECT_EQ(campaign.MissionIndex("t-"), -1);

  // Page entries keep their places even when malformed: the plain string in third place still
  // yields a page. A body given as one string becomes a single paragraph with its spaces and line
  // break intact, and the number inside the second body holds its place as a blank paragraph.
  ASSERT_EQ(campaign.pages.size(), 3u);
  EXPECT_EQ(campaign.pages[0].id, "wrap");
  EXPECT_EQ(campaign.pages[0].title, "1.5 Execution wrap");
  EXPECT_EQ(campaign.pages[0].section, "The LC-1");
  EXPECT_EQ(campaign.pages[0].body, std::vector<std::string>{"  one paragraph\n  kept"});
  EXPECT_EQ(campaign.pages[1].body, (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(campaign.pages[2].id, "");
  ASSERT_EQ(campaign.mail.size(), 1u);
  const MailMessage& mail = campaign.mail[0];
  // Joining the four fields with a separator compares them at once and still shows which one
  // differs.
  EXPECT_EQ(mail.id + "|" + mail.from + "|" + mail.subject + "|" + mail.after, "m1|Desk|Hi|t-a");
  EXPECT_EQ(mail.body, (std::vector<std::string>{"x", "y"}));
}

// Runs one fault per case through a campaign that lists a single ticket. The other inputs a case
// needs are valid, so exactly one problem is expected; a second one would mean that loading went
// on after the ticket had been refused.
TEST(LoadCampaign, EachTicketProblemDropsTheTicket) {
  const std::string one = R"({"shifts": [{"missions": ["t"]}]})";
  struct Case {
    std::string campaign;
    Files files;
    std::string problem;  // the whole text, or its start when `prefix`
    bool prefix = false;
  };
  const Case cases[] = {
      {one, {{"missions/reference/t.lc1", kEcho}}, "missions/t.json is missing"},
      {one, {{"missions/t.json", Ticket("t")}}, "t: reference firmware is missing"},
      {one,
       {{"missions/t.json", "{\n  \"id\": \"t\",,\n}"}, {"missions/reference/t.lc1", kEcho}},
       "missions/t.json:2:13: expected a quoted key"},
      {one, {{"missions/t.json", Ticket("u")}, {"missions/reference/t.lc1", kEcho}}, "t: the file's id is u"},
      {one,
       {{"missions/t.json", Ticket("t", "  \"frame\": {\"check\": \"crc99\"},\n")},
        {"missions/reference/t.lc1", kEcho}},
       "t: unknown check \"crc99\""},
      {one,
       {{"missions/t.json", Ticket("t", "  \"peer\": {\"type\": \"modem\"},\n")}, {"missions/reference/t.lc1", kEcho}},
       "t: unknown peer type \"modem\""},
      {one,
       {{"missions/t.json", Ticket("t")}, {"missions/reference/t.lc1", "loop: jmp loop\n"}},
       "t: reference fails test 1: The reference was still running at tick ",
       true},
      {one, {{"missions/t.json", Ticket("t")}, {"missions/reference/t.lc1", "halt\n"}}, "t: test 1 produces no output"},
      // A ticket whose reference check may run too long is refused before it runs.
      {one,
       {{"missions/t.json", LongTicket("t", 11)}, {"missions/reference/t.lc1", kEcho}},
       "t: the tests may run for 2200000 ticks, over the limit of 2000000 ticks per ticket"},
      // Texts over their bounds are refused with the file and field.
      {one,
       {{"missions/t.json", Ticket("t", "  \"client\": \"" + std::string(kMaxTicketTextBytes + 1, 'c') + "\",\n")},
        {"missions/reference/t.lc1", kEcho}},
       "missions/t.json: \"client\" holds 16385 bytes, over the limit of 16384"},
      {one,
       {{"missions/t.json", Ticket("t")},
        {"missions/reference/t.lc1", std::string(kEcho) + std::string(kMaxReferenceBytes, ';')}},
       "missions/reference/t.lc1: the reference firmware holds 32839 bytes, over the limit of 32768"},
      // An id that is not a plain file name never names a file.
      {R"({"shifts": [{"missions": ["../t"]}]})",
       {{"t.json", Ticket("../t")}, {"missions/reference/t.lc1", kEcho}},
       "../t: the ticket id is not a plain file name"},
      {R"({"shifts": [{"missions": ["sub/t"]}]})",
       {{"missions/sub/t.json", Ticket("sub/t")}, {"missions/reference/sub/t.lc1", kEcho}},
       "sub/t: the ticket id is not a plain file name"},
      // A problem text is a message: cut to its length, however long the id.
      {R"({"shifts": [{"missions": [")" + std::string(600, 'x') + R"("]}]})",
       {},
       ("missions/" + std::string(600, 'x') + ".json is missing").substr(0, kMaxMessageLength)},
  };
  for (const Case& c : cases) {
    Files files = c.files;
    files.emplace_back("missions/campaign.json", c.campaign);
    Campaign campaign;
    EXPECT_FALSE(LoadFolder(files, campaign)) << c.problem;
    ASSERT_EQ(campaign.problems.size(), 1u) << c.problem;
    if (c.prefix) {
      // rfind from position 0 can match only at the start, so this is a prefix test; the tick
      // number that ends the message is left open.
      EXPECT_EQ(campaign.problems[0].rfind(c.problem, 0), 0u) << campaign.problems[0];
    } else {
      EXPECT_EQ(campaign.problems[0], c.problem);
    }
    EXPECT_TRUE(campaign.tickets.empty());
    ASSERT_EQ(campaign.shifts.size(), 1u);  // the shift stands without tickets
    EXPECT_TRUE(campaign.shifts[0].missions.empty());
  }
}

// The budget is charged with the ticks a ticket may run, not with those its runs use: kEcho halts
// well before its limit, yet ten listings leave too little even for the 400 ticks of "s".
TEST(LoadCampaign, TheReferenceChecksOfOneLoadShareATickBudget) {
  // Each listing of "t" may run 2,000,000 ticks, the most one ticket may ask
  // for; ten of them use up the load's 20,000,000 and later tickets, even
  // small ones, are refused with the limit named.
  std::string list;
  // Eleven listings are one more than the budget holds, so the last "t" is refused for the load's
  // limit although it is within the limit for one ticket.
  for (int i = 0; i < 11; ++i) list += "\"t\", ";
  const Files files = {
      {"missions/campaign.json", R"({"shifts": [{"missions": [)" + list + R"("s"]}]})"},
      {"missions/t.json", LongTicket("t", 10)},
      {"missions/s.json", Ticket("s")},
      {"missions/reference/t.lc1", kEcho},
      {"missions/reference/s.lc1", kEcho},
  };
  Campaign campaign;
  ASSERT_TRUE(LoadFolder(files, campaign));
  EXPECT_EQ(campaign.tickets.size(), 10u);
  // Both refusals are reported, so running out of budget does not end the load: each later ticket
  // is still weighed against what is left.
  EXPECT_EQ(campaign.problems,
            (std::vector<std::string>{
                "t: the tests may run for 2000000 ticks, over what is left of the limit of 20000000 ticks per "
                "campaign load",
                "s: the tests may run for 400 ticks, over what is left of the limit of 20000000 ticks per campaign "
                "load"}));
}

TEST(LoadCampaign, ABinderPageOverItsBoundIsLeftOut) {
  // Page "a" holds exactly the bound: its id, title, section and body.
  const std::string body(kMaxBinderPageBytes - 3, 'b');
  // Page "b" has the same long paragraph plus "cde" and a one-letter id: 65533 + 3 + 1 = 65537,
  // one byte too many. Paragraphs are summed without anything counted for the break between them.
  const Files files = {
      {"missions/campaign.json", R"({"shifts": []})"},
      {"missions/binder.json", R"({"pages": [{"id": "a", "title": "T", "section": "S", "body": ")" + body +
                                   R"("}, {"id": "b", "body": [")" + body + R"(", "cde"]}, {"id": "c"}]})"},
  };
  Campaign campaign;
  EXPECT_FALSE(LoadFolder(files, campaign));
  // The message counts pages from 1 by their place in the file and adds the id, so an author can
  // find the page either way.
  EXPECT_EQ(campaign.problems,
            std::vector<std::string>{"missions/binder.json: page 2 (\"b\") holds 65537 bytes, over the limit of 65536"});
  // Only the oversized page is dropped; "c" after it still loads and moves up to index 1.
  ASSERT_EQ(campaign.pages.size(), 2u);
  EXPECT_EQ(campaign.pages[0].id, "a");
  EXPECT_EQ(campaign.pages[0].body, std::vector<std::string>{body});
  EXPECT_EQ(campaign.pages[1].id, "c");
}

TEST(LoadCampaign, WithoutACampaignNothingElseLoads) {
  // The binder is valid in both cases, so the empty page list below comes from the campaign file
  // alone.
  const Files binder = {{"missions/binder.json", R"({"pages": [{"id": "p"}]})"}};
  struct Case {
    const char* campaign;  // null: no campaign.json
    std::string problem;
  };
  // In the malformed text the closing brace is the 13th character, where a value or a closing
  // bracket should stand.
  const Case cases[] = {
      {nullptr, "missions/campaign.json is missing"},
      {"{\"shifts\": [}", "missions/campaign.json:1:13: expected a value"},
  };
  for (const Case& c : cases) {
    Files files = binder;
    if (c.campaign != nullptr) files.emplace_back("missions/campaign.json", c.campaign);
    Campaign campaign;
    EXPECT_FALSE(LoadFolder(files, campaign));
    EXPECT_EQ(campaign.problems, std::vector<std::string>{c.problem});
    EXPECT_TRUE(campaign.shifts.empty());
    EXPECT_TRUE(campaign.pages.empty());
  }
}

TEST(LoadCampaign, BinderAndMailLoadWithoutTickets) {
  struct Case {
    std::string binder;
    std::string mail;
    std::vector<std::string> problems;
    std::size_t pages;
    std::size_t mail_count;
  };
  // The same broken text is given to both files in the second case, so the single problem expected
  // shows that only the binder's is reported. Its position is 1:2, just past the lone brace.
  const Case cases[] = {
      {R"({"pages": [{"id": "p"}]})", R"({"messages": [{"id": "m"}]})", {}, 1, 1},
      // A broken binder is a problem; broken mail is silently left out.
      {"{", "{", {"missions/binder.json:1:2: expected a quoted key"}, 0, 0},
  };
  for (const Case& c : cases) {
    Campaign campaign;
    // False even in the first case, which has no problems: pages and mail do not make a load
    // succeed without a ticket.
    EXPECT_FALSE(LoadFolder({{"missions/campaign.json", R"({"shifts": []})"},
                             {"missions/binder.json", c.binder},
                             {"missions/mail.json", c.mail}},
                            campaign));
    EXPECT_EQ(campaign.problems, c.problems);
    EXPECT_EQ(campaign.pages.size(), c.pages);
    EXPECT_EQ(campaign.mail.size(), c.mail_count);
  }
}

}  // namespace
}  // namespace tb
