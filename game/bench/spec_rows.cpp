// The rows of the Bench's SPEC pane: the client, the ticket's text,
// the card's facts, the reference and best figures, the tips with their
// binder links and the hints revealed so far with the button for the next.
#include <algorithm>
#include <string>
#include <vector>

#include "card/content/campaign.h"
#include "card/content/progress.h"
#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/bench/bench_items.h"
#include "game/shell/shell.h"
#include "game/textmode/text.h"
#include "game/textmode/wrap.h"

namespace Vesk {
namespace {

// Turns a ticket into a flat list of pane rows, each holding a text, a kind and an item number.
// BuildSpecRowsFor does the work from its arguments alone. Bench::BuildSpecRows feeds it the
// bench's current mission and progress, and CachedSpecRows keeps the last list until something in
// its key changes. The rows of the two headings come back through tipsRow and hintsRow as indexes
// into the list, or -1 when that section is absent.
constexpr std::size_t kMaxBinderLinks = 50;
constexpr std::size_t kMaxHints = 10;

class RowBuilder {
 public:
  // Keeps a reference to the caller's vector, so the builder must not outlive it.
  RowBuilder(std::vector<SpecRow>& rows, std::int32_t width) : rows_(rows), width_(width) {}

  // The text as one balanced paragraph of the pane width.
  void Wrapped(std::string_view text, SpecRowKind kind) {
    for (std::string& row : WrapLines(text, width_)) rows_.push_back({std::move(row), Kind(kind), 0});
  }
  void Blank() { rows_.push_back({}); }
  void Row(std::string text, SpecRowKind kind, std::uint32_t item) { rows_.push_back({std::move(text), Kind(kind), item}); }
  // Read just before a row is appended, the count is that row's index; the heading indexes are
  // taken this way.
  std::int32_t Count() const { return static_cast<std::int32_t>(rows_.size()); }

 private:
  static std::uint32_t Kind(SpecRowKind kind) { return static_cast<std::uint32_t>(kind); }
  std::vector<SpecRow>& rows_;
  std::int32_t width_;
};

std::string CardFacts(const tb::Machine& card) {
  std::string registers;
  // Bits 0 to 3 stand for registers a to d, so a mask of 5 (binary 101) gives "a, c". Higher bits
  // are ignored.
  for (std::uint32_t bit = 0; bit < 4; ++bit) {
    if ((card.registers & (1u << bit)) == 0) continue;
    if (!registers.empty()) registers += ", ";
    registers += static_cast<char>('a' + bit);
  }
  const std::string ram = card.ram == 0 ? "none" : std::to_string(card.ram) + " cells";
  // A negative buffer size is raised to 0 before the unsigned cast, which would otherwise turn -1
  // into a huge count.
  std::string text = "Card: ROM " + std::to_string(card.rom) + " lines. RAM " + ram + ". Registers " + registers +
                     ". Receive buffer " + Plural(static_cast<std::uint64_t>(std::max(card.rx_buffer, 0)), "byte") +
                     ".";
  if (card.tx_gap > 1) text += " Transmitter " + std::to_string(card.tx_gap) + " ticks per byte.";
  if (card.crc) text += " CRC engine.";
  if (card.timer) text += " Timer.";
  text += card.host ? " Host port." : " No host port.";
  return text;
}

// The first `limit` code points of the text (none for a limit below 1).
std::string CutToWidth(std::string_view text, std::int32_t limit) {
  // Cutting is done on decoded code points, so a multi-byte UTF-8 character is never split in the
  // middle.
  std::u32string points = Utf8ToUtf32(text);
  points.resize(std::min(points.size(), static_cast<std::size_t>(std::max(limit, 0))));
  return Utf32ToUtf8(points);
}

}  // namespace

// A null entry means no stored progress, and then no best figures are shown. Both index parameters
// are always written.
std::vector<SpecRow> BuildSpecRowsFor(const tb::Mission& ticket, const tb::Campaign& campaign,
                                      const tb::TicketProgress* entry, std::uint32_t hintsShown,
                                      std::uint32_t width, std::int32_t& tipsRow, std::int32_t& hintsRow) {
  std::vector<SpecRow> rows;
  // The width is capped at 65536 before it becomes signed, so the conversion cannot go negative.
  const auto w = static_cast<std::int32_t>(std::min<std::uint32_t>(width, 1u << 16));
  RowBuilder out(rows, w);
  tipsRow = -1;
  hintsRow = -1;

  out.Wrapped(ticket.client, SpecRowKind::Client);
  out.Blank();
  for (const std::string& line : ticket.ticket) {
    out.Wrapped(line, SpecRowKind::Text);
    out.Blank();
  }
  out.Wrapped(CardFacts(ticket.machine), SpecRowKind::Fact);
  out.Blank();
  out.Wrapped("Reference " + FormatThousands(ticket.reference_ticks) + " ticks, " +
                  Plural(ticket.reference_lines, "line") + ".",
              SpecRowKind::Fact);
  // An entry can exist for an unsolved ticket, so its figures are used only when solved is set.
  if (entry != nullptr && entry->solved) {
    out.Wrapped("Best " + FormatThousands(entry->ticks) + " ticks, " +
                    Plural(static_cast<std::uint64_t>(std::max(entry->lines, 0)), "line") + ".",
                SpecRowKind::Fact);
  }

  if (!ticket.note.empty() || !ticket.binder.empty()) {
    out.Blank();
    // Taken after the blank row and before the heading: with 9 rows already in the list, the
    // heading lands at index 9.
    tipsRow = out.Count();
    out.Row("Tips", SpecRowKind::Heading, 0);
    if (!ticket.note.empty()) out.Wrapped(ticket.note, SpecRowKind::Text);
    const std::size_t links = std::min(ticket.binder.size(), kMaxBinderLinks);
    for (std::size_t i = 0; i < links; ++i) {
      const std::string& id = ticket.binder[i];
      // A binder id without a matching page in the campaign is still listed, with the id itself as
      // its title.
      const auto page = std::find_if(campaign.pages.begin(), campaign.pages.end(),
                                     [&id](const tb::BinderPage& p) { return p.id == id; });
      const std::string& title = page != campaign.pages.end() ? page->title : id;
      // Titles are cut, not wrapped, so each link is one row and its item number minus
      // kFirstBinderItem is its index in ticket.binder. For a width below 2 the limit turns
      // negative and the title comes out empty.
      out.Row(CutToWidth(title, w - 2), SpecRowKind::BinderLink, kFirstBinderItem + static_cast<std::uint32_t>(i));
    }
  }

  if (!ticket.hints.empty()) {
    out.Blank();
    hintsRow = out.Count();
    out.Row("Hints", SpecRowKind::Heading, 0);
    for (std::size_t i = 0; i < std::min(ticket.hints.size(), kMaxHints); ++i) {
      if (i < hintsShown) {
        out.Wrapped(std::to_string(i + 1) + ". " + ticket.hints[i], SpecRowKind::Text);
      } else {
        // With 4 hints and hintsShown at 2, the rows are hints 1 and 2, then "Show hint 3". Once
        // hintsShown reaches the number of listed hints, no button is added.
        out.Row("Show hint " + std::to_string(i + 1), SpecRowKind::HintButton,
                kFirstHintItem + static_cast<std::uint32_t>(i));
        break;
      }
    }
  }
  return rows;
}

std::vector<SpecRow> Bench::BuildSpecRows(std::uint32_t width, std::int32_t& tipsRow, std::int32_t& hintsRow) const {
  // Set before the early return, so a bench without a mission reports both sections as absent.
  tipsRow = -1;
  hintsRow = -1;
  if (mission_ == nullptr) return {};
  const Shell& host = *shell();
  const auto entry = host.progress().tickets.find(ticketId_);
  return BuildSpecRowsFor(*mission_, host.campaign(), entry != host.progress().tickets.end() ? &entry->second : nullptr,
                          hintsShown_, width, tipsRow, hintsRow);
}

// The returned reference points into the cache, and a later call with a different key replaces its
// contents.
const std::vector<SpecRow>& Bench::CachedSpecRows(std::uint32_t width, std::int32_t& tipsRow,
                                                  std::int32_t& hintsRow) {
  SpecRowsKey key{.mission = mission_, .width = width, .hintsShown = hintsShown_};
  if (mission_ != nullptr) {
    const Shell& host = *shell();
    const auto entry = host.progress().tickets.find(ticketId_);
    // An unsolved entry leaves the key as if there were no entry, matching the rows, which are the
    // same in both cases.
    if (entry != host.progress().tickets.end() && entry->second.solved) {
      key.solved = true;
      key.bestTicks = entry->second.ticks;
      key.bestLines = entry->second.lines;
    }
    key.binderPages = host.campaign().pages.size();
  }
  // The built flag forces the first build even if the fresh key equals the default one.
  if (!specRows_.built || specRows_.key != key) {
    // The heading indexes are stored beside the rows, so a cache hit can hand them out without a
    // rebuild.
    specRows_.rows = BuildSpecRows(width, specRows_.tipsRow, specRows_.hintsRow);
    specRows_.key = key;
    specRows_.built = true;
  }
  tipsRow = specRows_.tipsRow;
  hintsRow = specRows_.hintsRow;
  return specRows_.rows;
}

}  // namespace Vesk
