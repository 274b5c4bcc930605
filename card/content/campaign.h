// The loaded campaign: shifts in order, every ticket that loaded and passed
// its reference check, the binder pages, the optional mail, and one text per
// content problem met on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "card/content/content_files.h"
#include "card/tickets/mission.h"

namespace tb {

struct Shift {
  std::int32_t number = 0;
  std::string title;
  std::string subtitle;
  std::string intro;
  std::string outro;
  std::vector<std::string> missions;  // ids of this shift's tickets that loaded, in file order
};

// The text one binder page may hold (its id, title, section and body
// together), far above the game's longest page (under 3 KB); a longer page
// is left out with a problem.
inline constexpr std::size_t kMaxBinderPageBytes = 65536;

struct BinderPage {
  std::string id;
  std::string title;
  std::string section;
  std::vector<std::string> body;  // one entry per paragraph
};

struct MailMessage {
  std::string id;
  std::string from;
  std::string subject;
  std::string after;
  std::vector<std::string> body;  // one entry per paragraph
};

struct Campaign {
  std::vector<Shift> shifts;
  std::vector<Mission> tickets;  // campaign order; `order` is the 1-based position here
  std::vector<BinderPage> pages;
  std::vector<MailMessage> mail;
  std::vector<std::string> problems;

  // The first ticket whose id equals `id` byte for byte, or null.
  const Mission* FindMission(std::string_view id) const;
  // The 0-based index of that ticket in `tickets`, or -1.
  std::int32_t MissionIndex(std::string_view id) const;
};

// Replaces `campaign` with what the content files give: "missions/campaign.json",
// each listed ticket with its reference firmware, "missions/binder.json" and,
// when present, "missions/mail.json". True when at least one ticket loaded.
bool LoadCampaign(const ContentFiles& files, Campaign& campaign);

}  // namespace tb
