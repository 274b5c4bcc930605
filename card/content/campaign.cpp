#include "card/content/campaign.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "card/content/ticket_id.h"
#include "card/json/json.h"
#include "card/run/verdicts.h"
#include "card/tickets/mission_reader.h"
#include "card/tickets/reference_check.h"

namespace tb {

namespace {

// Problem texts are messages like any other: at most kMaxMessageLength bytes,
// so an absurdly long id in the content cannot flood the log.
void AddProblem(Campaign& campaign, const std::string& text) {
  campaign.problems.push_back(CutMessage(text));
}

// Loads one listed ticket into the end of `campaign.tickets`; on failure
// records the problem and leaves the campaign's tickets as they were.
// `ticks_left` is what remains of the load's reference-check budget; a ticket
// whose check could run longer is rejected, and a checked ticket uses up its
// bound whatever the check found.
bool LoadListedTicket(const ContentFiles& files, const std::string& id, std::int32_t shift, Campaign& campaign,
                      std::uint64_t& ticks_left) {
  // The empty id (an entry that is not a string) still goes through the
  // lookup below and is reported missing; any other id must be a file name.
  if (!id.empty() && !IsPlainTicketId(id)) {
    AddProblem(campaign, id + ": the ticket id is not a plain file name");
    return false;
  }
  JsonValue document;
  std::string error;
  if (!ReadContentJson(files, "missions/" + id + ".json", document, error)) {
    AddProblem(campaign, std::move(error));
    return false;
  }
  const std::string reference_path = "missions/reference/" + id + ".lc1";
  const std::string* reference = FindContent(files, reference_path);
  if (reference == nullptr) {
    AddProblem(campaign, id + ": reference firmware is missing");
    return false;
  }
  // The bounds of LoadMission, reported with the file that breaks them.
  if (!CheckReferenceSize(*reference, error)) {
    AddProblem(campaign, reference_path + ": " + error);
    return false;
  }
  if (!CheckTicketTexts(document, error)) {
    AddProblem(campaign, "missions/" + id + ".json: " + error);
    return false;
  }
  Mission ticket;
  if (!LoadMission(document, *reference, ticket, error)) {
    AddProblem(campaign, id + ": " + error);
    return false;
  }
  if (ticket.id != id) {
    AddProblem(campaign, id + ": the file's id is " + ticket.id);
    return false;
  }
  ticket.shift = shift;
  const std::uint64_t bound = ReferenceTickBound(ticket);
  if (bound <= kMaxReferenceTicksPerTicket && bound > ticks_left) {
    AddProblem(campaign, id + ": the tests may run for " + std::to_string(bound) +
                             " ticks, over what is left of the limit of " +
                             std::to_string(kMaxReferenceTicksPerLoad) + " ticks per campaign load");
    return false;
  }
  if (bound <= kMaxReferenceTicksPerTicket) ticks_left -= bound;
  if (!CheckReference(ticket, error)) {
    AddProblem(campaign, id + ": " + error);
    return false;
  }
  campaign.tickets.push_back(std::move(ticket));
  return true;
}

// The items of an array; any other kind has none.
const std::vector<JsonValue>& Items(const JsonValue& value) {
  static const std::vector<JsonValue> kNone;
  return value.IsArray() ? value.items : kNone;
}

}  // namespace

const Mission* Campaign::FindMission(std::string_view id) const {
  const std::int32_t index = MissionIndex(id);
  return index < 0 ? nullptr : &tickets[static_cast<std::size_t>(index)];
}

std::int32_t Campaign::MissionIndex(std::string_view id) const {
  for (std::size_t i = 0; i < tickets.size(); ++i) {
    if (tickets[i].id == id) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool LoadCampaign(const ContentFiles& files, Campaign& campaign) {
  campaign = Campaign();
  JsonValue plan;
  std::string error;
  if (!ReadContentJson(files, kCampaignFile, plan, error)) {
    AddProblem(campaign, std::move(error));
    return false;
  }

  std::uint64_t ticks_left = kMaxReferenceTicksPerLoad;
  for (const JsonValue& item : Items(plan.Get("shifts"))) {
    Shift shift;
    shift.number = item.GetInt("number", static_cast<std::int32_t>(campaign.shifts.size() + 1));
    shift.title = item.GetString("title", "");
    shift.subtitle = item.GetString("subtitle", "");
    shift.intro = item.GetString("intro", "");
    shift.outro = item.GetString("outro", "");
    for (const JsonValue& entry : Items(item.Get("missions"))) {
      const std::string& id = entry.AsString();
      if (LoadListedTicket(files, id, shift.number, campaign, ticks_left)) shift.missions.push_back(id);
    }
    campaign.shifts.push_back(std::move(shift));
  }
  for (std::size_t i = 0; i < campaign.tickets.size(); ++i) {
    campaign.tickets[i].order = static_cast<std::int32_t>(i + 1);
  }

  JsonValue binder;
  if (FindContent(files, "missions/binder.json") != nullptr) {
    if (ReadContentJson(files, "missions/binder.json", binder, error)) {
      std::size_t position = 0;
      for (const JsonValue& item : Items(binder.Get("pages"))) {
        ++position;
        BinderPage page{item.GetString("id", ""), item.GetString("title", ""), item.GetString("section", ""),
                        ReadTextList(item.Get("body"))};
        std::size_t bytes = page.id.size() + page.title.size() + page.section.size();
        for (const std::string& paragraph : page.body) bytes += paragraph.size();
        if (bytes > kMaxBinderPageBytes) {
          AddProblem(campaign, "missions/binder.json: page " + std::to_string(position) + " (\"" + page.id + "\") " +
                                   OverLimitText(bytes, kMaxBinderPageBytes));
          continue;
        }
        campaign.pages.push_back(std::move(page));
      }
    } else {
      AddProblem(campaign, std::move(error));
    }
  }

  JsonValue mail;
  if (FindContent(files, "missions/mail.json") != nullptr &&
      ReadContentJson(files, "missions/mail.json", mail, error)) {
    for (const JsonValue& item : Items(mail.Get("messages"))) {
      campaign.mail.push_back(MailMessage{item.GetString("id", ""), item.GetString("from", ""),
                                          item.GetString("subject", ""), item.GetString("after", ""),
                                          ReadTextList(item.Get("body"))});
    }
  }
  return !campaign.tickets.empty();
}

}  // namespace tb
