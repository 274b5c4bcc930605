// The unlock rules over the campaign order.
#include "game/shell/unlock_rules.h"

#include <algorithm>

#include "card/content/campaign.h"
#include "card/content/progress.h"
#include "game/shell/settings.h"

namespace Vesk {
namespace {

// Decides from solved missions which tickets and shifts are open, and derives progress counts, the
// next ticket and coaching from that. A ticket counts as closed once the progress has it solved,
// which is different from not being open. The rule itself sits in one helper that works on
// positions in the campaign order; the public functions turn ids into positions or scan the list
// and then ask it. Nothing is cached, so a change in progress or settings shows at the next call.
bool IsClosed(const tb::Progress& progress, const tb::Mission& ticket) { return progress.IsSolved(ticket.id); }

// The rule for the ticket at `index` of the campaign order.
bool IsOpenAt(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
              std::size_t index) {
  // The index must be a valid position in the ticket list; callers check it or take it from a
  // bounded loop.
  const tb::Mission& ticket = campaign.tickets[index];
  if (settings.open_all) return true;
  // Tested before the counting, so a solved ticket stays open even when several earlier ones are
  // unsolved.
  if (IsClosed(progress, ticket)) return true;

  std::int32_t unclosed_before = 0;
  const tb::Mission* last_required = nullptr;
  for (std::size_t i = 0; i < index; ++i) {
    const tb::Mission& earlier = campaign.tickets[i];
    if (earlier.optional) continue;
    last_required = &earlier;
    if (!IsClosed(progress, earlier)) ++unclosed_before;
  }
  // The next required ticket and the one after it are open together.
  if (!ticket.optional) return unclosed_before <= 1;
  if (last_required == nullptr) return true;
  // The last required ticket before an optional one must itself be closed. With required A and B,
  // then optional X: A unclosed and B closed opens X, while A closed and B unclosed does not,
  // although a required ticket after X would be open.
  return IsClosed(progress, *last_required) && unclosed_before <= 1;
}

bool IsOpenAndUnclosed(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
                       std::size_t index) {
  return !IsClosed(progress, campaign.tickets[index]) && IsOpenAt(campaign, progress, settings, index);
}

}  // namespace

bool IsTicketOpen(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
                  std::string_view ticket_id) {
  const std::int32_t index = campaign.MissionIndex(ticket_id);
  // The sign is tested before the cast, since a negative index would become a huge position.
  return index >= 0 && IsOpenAt(campaign, progress, settings, static_cast<std::size_t>(index));
}

bool IsShiftOpen(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
                 std::int32_t shift) {
  for (const tb::Shift& record : campaign.shifts) {
    // The scan goes on after a match, so several records with the same number together decide
    // whether the shift is open.
    if (record.number != shift) continue;
    for (const std::string& id : record.missions) {
      if (IsTicketOpen(campaign, progress, settings, id)) return true;
    }
  }
  return false;
}

// Goes by the shift number stored in each ticket, not by the mission lists of the shift records.
// It filters like CountShiftTickets, so the result cannot exceed that total.
std::int32_t CountClosedInShift(const tb::Campaign& campaign, const tb::Progress& progress, std::int32_t shift) {
  return static_cast<std::int32_t>(std::count_if(campaign.tickets.begin(), campaign.tickets.end(),
                                                 [&](const tb::Mission& ticket) {
                                                   return !ticket.optional && ticket.shift == shift &&
                                                          IsClosed(progress, ticket);
                                                 }));
}

std::int32_t CountShiftTickets(const tb::Campaign& campaign, std::int32_t shift) {
  return static_cast<std::int32_t>(
      std::count_if(campaign.tickets.begin(), campaign.tickets.end(),
                    [&](const tb::Mission& ticket) { return !ticket.optional && ticket.shift == shift; }));
}

// The pointer refers into the campaign's own shift list, so it must not outlive the campaign or a
// change to that list.
const tb::Shift* FindShiftOfTicket(const tb::Campaign& campaign, std::string_view ticket_id) {
  for (const tb::Shift& record : campaign.shifts) {
    if (std::find(record.missions.begin(), record.missions.end(), ticket_id) != record.missions.end()) return &record;
  }
  return nullptr;
}

std::int32_t UnlockStage(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings) {
  constexpr std::int32_t kLastStage = 3;
  if (settings.open_all) return kLastStage;
  std::int32_t closed = 0;
  for (const tb::Mission& ticket : campaign.tickets) {
    if (ticket.optional || !IsClosed(progress, ticket)) continue;
    if (++closed == kLastStage) break;
  }
  return closed;
}

std::string NextOpenTicket(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
                           std::string_view ticket_id) {
  const std::size_t count = campaign.tickets.size();
  const std::int32_t index = campaign.MissionIndex(ticket_id);
  for (std::size_t i = static_cast<std::size_t>(index + 1); i < count; ++i) {
    if (IsOpenAndUnclosed(campaign, progress, settings, i)) return campaign.tickets[i].id;
  }
  // Reached only when nothing after the start position fits, so this pass can return an earlier
  // ticket or the given one itself, if that is still open and unclosed.
  for (std::size_t i = 0; i < count; ++i) {
    if (IsOpenAndUnclosed(campaign, progress, settings, i)) return campaign.tickets[i].id;
  }
  return std::string();
}

std::string ContinueTicket(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings) {
  if (!progress.current.empty() && IsTicketOpen(campaign, progress, settings, progress.current)) {
    return progress.current;
  }
  std::string next = NextOpenTicket(campaign, progress, settings, std::string_view());
  if (!next.empty()) return next;
  // Reached only when every ticket is closed or there are none: the first unclosed required ticket
  // has no unclosed one before it and so is open, and once all required ones are closed, each
  // optional one is open too.
  return campaign.tickets.empty() ? std::string() : campaign.tickets.front().id;
}

bool IsCoaching(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
                const CoachMap& coaching, std::string_view ticket_id) {
  // An explicit On holds even with open_all set; only the automatic choice gives way to it.
  const bool coaching_on =
      settings.coaching == Coaching::On || (settings.coaching == Coaching::Automatic && !settings.open_all);
  return coaching_on && FindCoach(coaching, ticket_id) != nullptr && campaign.FindMission(ticket_id) != nullptr &&
         !progress.IsSolved(ticket_id);
}

}  // namespace Vesk
