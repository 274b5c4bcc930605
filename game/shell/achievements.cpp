// The achievement table and the evaluation of its rules.
#include "game/shell/achievements.h"

#include <algorithm>
#include <cstdint>

#include "card/content/campaign.h"
#include "card/content/progress.h"
#include "game/shell/unlock_rules.h"

namespace Vesk {

// Holds the achievement texts and works out which achievements a player's progress has newly
// earned. EarnedAchievements makes one pass over the campaign's tickets for its counts, then tests
// the remaining rules against those counts and the progress. Each award goes through an Unlocks
// collector, which drops ids already held. Nothing is stored here: the progress is read only, so
// an id is returned again on each call until the progress holds it. The ids in the rules are plain
// strings and must match the table's spelling.
const std::array<Achievement, kAchievementCount> kAchievements = {{
    {"FIRST_SHIP", "First Ticket", "Close your first ticket."},
    {"SHIFT_1", "Shift 1 Complete", "Close every ticket in Shift 1."},
    {"SHIFT_2", "Shift 2 Complete", "Close every ticket in Shift 2."},
    {"SHIFT_3", "Shift 3 Complete", "Close every required ticket in Shift 3."},
    {"SHIFT_4", "Shift 4 Complete", "Close every ticket in Shift 4."},
    {"SHIFT_5", "Shift 5 Complete", "Close every ticket in Shift 5."},
    {"SHIFT_6", "Shift 6 Complete", "Close every ticket in Shift 6."},
    {"SHIFT_7", "Shift 7 Complete", "Close every ticket in Shift 7."},
    {"ALL_TICKETS", "All 42 Tickets", "Close every ticket, including the optional 3-06."},
    {"TWO_LINES", "Two Lines", "Close 1-02, Loopback, in two lines."},
    {"BY_HAND", "CRC by Hand", "Close 3-06, the optional ticket in Shift 3."},
    {"PAR_LINES_5", "Five Short Programs", "Match or beat the reference line count on 5 tickets."},
    {"PAR_LINES_20", "Twenty Short Programs", "Match or beat the reference line count on 20 tickets."},
    {"PAR_TICKS_5", "Five Fast Programs", "Match or beat the reference tick count on 5 tickets."},
    {"PAR_TICKS_20", "Twenty Fast Programs", "Match or beat the reference tick count on 20 tickets."},
    {"UNDER_PAR", "Beat the Reference", "Beat the reference line count or tick count on a ticket."},
    {"BOTH_PAR", "Both Scores", "Match or beat both reference scores on one ticket with the same firmware."},
    {"BINDER_20", "Twenty Binder Pages", "Open 20 pages of the Spec Binder."},
    {"NO_HINTS", "No Hints", "Close 10 tickets without revealing a hint."},
    {"XMODEM", "XMODEM", "Close both XMODEM tickets, 7-04 and 7-05."},
}};

namespace {

// The pointer leads into the constant table, so it stays valid after the call.
const Achievement* FindAchievement(std::string_view id) {
  const auto found =
      std::find_if(kAchievements.begin(), kAchievements.end(), [&](const Achievement& row) { return row.id == id; });
  return found == kAchievements.end() ? nullptr : &*found;
}

// Collects the unlocks of one evaluation: each id once, and none that the
// progress already holds.
class Unlocks {
 public:
  // Keeps a reference, so the progress must outlive the collector.
  explicit Unlocks(const tb::Progress& progress) : progress_(progress) {}

  void Add(std::string id) {
    if (progress_.achievements.count(id) != 0) return;
    // The progress does not change during an evaluation, so repeats within it must be caught here:
    // UNDER_PAR is added for every ticket that beats a reference.
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return;
    ids_.push_back(std::move(id));
  }
  // Moves the list out, so this is the collector's last call.
  std::vector<std::string> Take() { return std::move(ids_); }

 private:
  const tb::Progress& progress_;
  std::vector<std::string> ids_;
};

// The progress entry of a closed ticket, or null.
const tb::TicketProgress* ClosedEntry(const tb::Progress& progress, std::string_view id) {
  const auto found = progress.tickets.find(id);
  // An entry can exist for a ticket that is not solved yet; it counts as not closed, just like a
  // missing one. The pointer is into the progress and lasts only as long as that entry.
  return found != progress.tickets.end() && found->second.solved ? &found->second : nullptr;
}

}  // namespace

std::string FindAchievementTitle(std::string_view id) {
  const Achievement* row = FindAchievement(id);
  return std::string(row != nullptr ? row->title : id);
}

bool IsKnownAchievement(std::string_view id) { return FindAchievement(id) != nullptr; }

std::vector<std::string> EarnedAchievements(const tb::Campaign& campaign, const tb::Progress& progress) {
  Unlocks unlocks(progress);

  std::size_t closed = 0;
  std::size_t par_lines = 0;
  std::size_t par_ticks = 0;
  // Walks the campaign, not the progress, so entries for tickets outside this campaign do not
  // count towards the totals.
  for (const tb::Mission& ticket : campaign.tickets) {
    const tb::TicketProgress* entry = ClosedEntry(progress, ticket.id);
    if (entry == nullptr) continue;
    ++closed;
    // Line counts compare as signed numbers, tick counts as unsigned ones.
    const auto reference_lines = static_cast<std::int32_t>(ticket.reference_lines);
    // Equal is enough for the par counts, while UNDER_PAR needs strictly less in lines or ticks.
    // With a reference of 10 lines, a 10-line program raises par_lines only; one of 9 lines also
    // earns UNDER_PAR.
    if (entry->lines <= reference_lines) ++par_lines;
    if (entry->ticks <= ticket.reference_ticks) ++par_ticks;
    if (entry->lines < reference_lines || entry->ticks < ticket.reference_ticks) unlocks.Add("UNDER_PAR");
  }
  if (closed > 0) unlocks.Add("FIRST_SHIP");

  for (const tb::Shift& shift : campaign.shifts) {
    const std::int32_t required = CountShiftTickets(campaign, shift.number);
    // Without the test for zero, a shift that requires no tickets would count as complete, as 0
    // equals 0.
    if (required > 0 && CountClosedInShift(campaign, progress, shift.number) == required) {
      // The id is built from the shift's number, and the table has rows for 1 to 7. A shift 8
      // would yield "SHIFT_8", for which FindAchievementTitle returns the id itself.
      unlocks.Add("SHIFT_" + std::to_string(shift.number));
    }
  }
  // An empty campaign is ruled out for the same reason. Optional tickets count here.
  if (!campaign.tickets.empty() && closed == campaign.tickets.size()) unlocks.Add("ALL_TICKETS");

  // The thresholds are tested separately, so a progress that already has 20 such tickets earns
  // both ids at once, the smaller first.
  if (par_lines >= 5) unlocks.Add("PAR_LINES_5");
  if (par_lines >= 20) unlocks.Add("PAR_LINES_20");
  if (par_ticks >= 5) unlocks.Add("PAR_TICKS_5");
  if (par_ticks >= 20) unlocks.Add("PAR_TICKS_20");

  // These rules look up fixed ticket ids in the progress without asking the campaign; renaming a
  // ticket in the content would stop its rule from matching.
  if (ClosedEntry(progress, "3-06-crc-by-hand") != nullptr) unlocks.Add("BY_HAND");
  if (ClosedEntry(progress, "7-04-xmodem-send") != nullptr && ClosedEntry(progress, "7-05-xmodem-receive") != nullptr) {
    unlocks.Add("XMODEM");
  }
  const tb::TicketProgress* loopback = ClosedEntry(progress, "1-02-loopback");
  if (loopback != nullptr && loopback->lines <= 2) unlocks.Add("TWO_LINES");
  if (progress.binder_seen.size() >= 20) unlocks.Add("BINDER_20");
  if (progress.CountSolvedWithoutHints() >= 10) unlocks.Add("NO_HINTS");
  return unlocks.Take();
}

}  // namespace Vesk
