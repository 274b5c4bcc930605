// The rules every screen asks about: which tickets and shifts are open, how
// far the player has come, which ticket comes next and which one "Continue"
// opens, and whether a ticket is coached. Plain functions of the campaign,
// the progress, the settings and the coaching map; they read the live
// records every time and keep nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/shell/coaching.h"

namespace tb {
struct Campaign;
struct Progress;
struct Shift;
}  // namespace tb

namespace Vesk {

struct Settings;

// The ticket rule: an unknown ticket is closed to the player; with "open
// all" every known ticket is open; a closed ticket stays open; a required
// ticket is open while at most one earlier required ticket is unclosed; an
// optional ticket is open when no required ticket comes before it, or when
// the last required ticket before it is closed and at most one earlier
// required ticket is unclosed.
bool IsTicketOpen(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
                  std::string_view ticket_id);

// True when a ticket listed by a shift record numbered `shift` is known to
// the campaign and open.
bool IsShiftOpen(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
                 std::int32_t shift);

// Closed required tickets of shift `shift`.
std::int32_t CountClosedInShift(const tb::Campaign& campaign, const tb::Progress& progress, std::int32_t shift);

// Required tickets of shift `shift`.
std::int32_t CountShiftTickets(const tb::Campaign& campaign, std::int32_t shift);

// The first shift record, in campaign order, that lists `ticket_id`; null
// when none does.
const tb::Shift* FindShiftOfTicket(const tb::Campaign& campaign, std::string_view ticket_id);

// How far the player has come, 0 to 3: closed required tickets, counting
// stops at 3; always 3 with "open all".
std::int32_t UnlockStage(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings);

// The first open, unclosed ticket after `ticket_id` in campaign order, else
// the first one from the start; empty when there is none. An unknown id
// scans from the start.
std::string NextOpenTicket(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
                           std::string_view ticket_id);

// The ticket "Continue" opens: the progress's current ticket when it is known
// and open (closed or not), else NextOpenTicket from the start, else the
// campaign's first ticket; empty for a campaign without tickets.
std::string ContinueTicket(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings);

// True when coaching is in effect (on, or automatic without "open all"), the
// coaching map has an entry for the ticket, the campaign holds it and it is
// not closed.
bool IsCoaching(const tb::Campaign& campaign, const tb::Progress& progress, const Settings& settings,
                const CoachMap& coaching, std::string_view ticket_id);

}  // namespace Vesk
