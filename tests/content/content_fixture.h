// What the content check holds the game's content to: the campaign plan (the
// seven shifts and their tickets), the fixed facts of every ticket, the binder's
// page ids, and the content itself, read from the content folder and loaded as
// the game loads it, once per process. Also the few text helpers that follow
// the Bench's coaching rules (the first blank line, a line put in its place).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "card/content/campaign.h"
#include "card/content/content_files.h"
#include "card/tickets/mission.h"

namespace tb::content_check {

struct ShiftPlan {
  std::int32_t number;
  const char* title;
  const char* subtitle;
  std::array<const char*, 6> tickets;
};

// One ticket's facts as the campaign plan fixes them; what the ticket's JSON
// must read back to.
struct TicketFacts {
  const char* id;
  const char* title;
  const char* peer;
  std::int32_t rom;
  std::int32_t ram;
  const char* registers;  // the fitted general registers, "a" to "abcd"
  bool crc;
  bool timer;
  bool host;
  const char* check;  // the frame's check kind; null for a ticket without a frame
  std::size_t tests;  // after "count" expansion
  std::int32_t difficulty;
  bool optional;
};

const std::vector<ShiftPlan>& Shifts();
const std::vector<TicketFacts>& Tickets();  // all 42, in campaign order
const TicketFacts* FindFacts(std::string_view id);
// One binder page as the plan fixes it: its id, its title (the section number
// first) and the section it stands under.
struct BinderPagePlan {
  const char* id;
  const char* title;
  const char* section;
};

const std::vector<BinderPagePlan>& BinderPlan();   // the 57 pages, in order
const std::vector<std::string>& BinderPageIds();  // their ids, in the same order

std::string ContentRoot();
std::string SolutionsRoot();

// The content folder's files and the campaign loaded from them.
const ContentFiles& Files();
const Campaign& LoadedCampaign();
// A shift is complete once all six of its tickets have their files.
bool ShiftComplete(const ShiftPlan& shift);
bool HasTicketFiles(std::string_view id);

// Line n (from 1) of a text cut at line feeds; empty past the last line.
std::string LineOf(std::string_view text, std::size_t n);
// The number of the first line that holds only blanks and tabs, 0 when none:
// where the player starts typing, and where coaching puts its lines.
std::size_t GhostLine(std::string_view text);
// `text` with line `line` replaced by `insertion`; every other line keeps its
// line feed and one final line feed is dropped.
std::string ComposeWithGhostLine(std::string_view text, std::size_t line, std::string_view insertion);
// The first line of a text, or the first that is not blank, from its first
// character that is not a blank or a tab.
std::string FirstLine(std::string_view text);
std::string FirstNonBlankLine(std::string_view text);
std::string AsciiLower(std::string text);

// The stress deck of a ticket that has one (card/inspection/), built
// once per process; a test failure and an empty deck when it does not build.
const Mission& LoadedStressDeck(std::string_view id);

// Helpers for checking what a reference sends against a second working.
// A loaded ticket by id; a test failure and an empty ticket when it is missing.
const Mission& LoadedTicket(std::string_view id);
// The byte values of a run's log, in order.
std::vector<std::uint8_t> LoggedBytes(const std::vector<LineByte>& log);
// CRC-16/CCITT-FALSE (polynomial $1021, start $FFFF, most significant bit
// first) of `count` bytes from `from`, worked bit by bit.
std::uint16_t HouseCrc(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count);

}  // namespace tb::content_check
