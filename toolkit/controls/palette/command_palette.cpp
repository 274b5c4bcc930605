// The command palette's model: opening, the command list and its ranking,
// submitting the query, closing, running a command, list keys, saved views,
// hit testing and arrangement.
#include "toolkit/controls/palette/command_palette.h"

#include <algorithm>
#include <utility>

#include "base/keys.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/foundation/format/palette_match.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

// Holds the commands, narrows them to at most ten rows for the typed query and runs the one
// chosen. Opening installs a list or a provider, and each later change of the field's text comes
// back through the change callback to the filter, which rebuilds the visible rows as indices into
// the command list. Keys and clicks move the selection over those rows, and both Enter and a click
// end in the same run step, which offers the query to the submit handler before it looks at the
// selected row. Arrangement sizes the card from the row count and stores the rectangles that
// painting and hit testing read, so a new row count needs a new arrangement.
constexpr std::uint32_t kPageStep = 5;
// A disabled command is only pushed down, not hidden: with match 60 and priority 10 it scores 30,
// behind an enabled command at 31 but ahead of one at 29.
constexpr std::int32_t kDisabledPenalty = 40;

// Refers to a command by index, so it is good only while the command list stays unchanged, as it
// does within one filter pass.
struct Ranked {
  std::size_t index;
  std::int64_t score;
};

}  // namespace

CommandPaletteDialog::PaletteInput::PaletteInput() = default;
CommandPaletteDialog::PaletteInput::~PaletteInput() = default;

bool CommandPaletteDialog::PaletteInput::OnKeyDown(const KeyEvent& event) {
  // With no hook set, as after the palette's destructor has run, the field handles keys as a plain
  // text box.
  if (keyHook && keyHook(event)) return true;
  return TextBox::OnKeyDown(event);
}

CommandPaletteDialog::CommandPaletteDialog() {
  ApplyStockDialogSettings(*this, L"", DialogOverlay::Yes, DialogFocusable::No, DialogClipsOff::No);
  SetAccessibleName(L"Command palette", false);
  input = std::make_shared<PaletteInput>();
  input->SetPlaceholder(L"Type a command or shortcut...");
  input->Invalidate(kDirtyPaint);
  input->SetAccessibleName(L"Search commands", false);
  // The destructor unhooks these, so a field held elsewhere never reaches
  // a destroyed palette.
  input->onTextChanged = [this](const std::wstring&) { ApplyFilter(); };
  // Enter in the field runs the selected row, which offers the query first:
  // the submit handler sees each Enter once, whether it accepts or declines.
  input->onSubmit = [this] { RunSelectedCommand(); };
  // The hook runs ahead of the text box, so Up, Down, Tab, Home and End move the highlight instead
  // of acting on the text.
  input->keyHook = [this](const KeyEvent& event) { return HandleListKey(event); };
  AddChild(input);
}

CommandPaletteDialog::~CommandPaletteDialog() {
  ForgetDialogFocus(*this);
  // Whoever still holds the field must not reach the palette through it.
  input->onTextChanged = nullptr;
  input->onSubmit = nullptr;
  input->keyHook = nullptr;
}

void CommandPaletteDialog::Open(Provider live, std::wstring title_text, std::wstring hint_text,
                                std::wstring placeholder, std::wstring empty_text, bool keep_order) {
  provider = nullptr;
  provider = std::move(live);
  // The empty list is a placeholder: the filter pass inside Present finds the provider set and
  // fetches the real commands, so the provider must be installed first.
  Present({}, std::move(title_text), std::move(hint_text), std::move(placeholder), std::move(empty_text),
          keep_order);
}

void CommandPaletteDialog::Open(std::function<Commands()> live, std::wstring title_text, std::wstring hint_text,
                                std::wstring placeholder, std::wstring empty_text, bool keep_order) {
  Provider adapted;
  // An empty function must leave the provider empty too. Wrapped in the lambda it would count as
  // set and throw when called; unwrapped, the palette opens with no rows.
  if (live) adapted = [live = std::move(live)](std::wstring_view) { return live(); };
  Open(std::move(adapted), std::move(title_text), std::move(hint_text), std::move(placeholder),
       std::move(empty_text), keep_order);
}

void CommandPaletteDialog::OpenWithCommands(Commands list, std::wstring title_text, std::wstring hint_text,
                                            std::wstring placeholder, std::wstring empty_text, bool keep_order) {
  // A provider left over from an earlier opening would overwrite the given list at the first
  // filter pass.
  provider = nullptr;
  Present(std::move(list), std::move(title_text), std::move(hint_text), std::move(placeholder),
          std::move(empty_text), keep_order);
}

void CommandPaletteDialog::Present(Commands list, std::wstring title_text, std::wstring hint_text,
                                   std::wstring placeholder, std::wstring empty_text, bool keep_order) {
  SetCommands(std::move(list));
  title = std::move(title_text);
  hint = std::move(hint_text);
  emptyText = std::move(empty_text);
  // Must be set before the filter pass below, which reads it to choose between list order and
  // ranking.
  keepOrderWhenQueryEmpty = keep_order;
  SetAccessibleName(Translate(title), true);
  input->SetPlaceholder(std::move(placeholder));
  input->Invalidate(kDirtyPaint);
  // Row 0 is a starting wish: the filter pass turns it into -1 when nothing is shown.
  selectedRow = 0;
  hoverRow = -1;
  // Clearing a held query filters through the change callback; otherwise
  // filter here, so the new list is filtered exactly once.
  const bool held_text = !input->CommittedText().empty();
  input->SetText(L"");
  if (!held_text) ApplyFilter();
  ShowDialog(*this, open);
  input->Focus();
}

void CommandPaletteDialog::SetCommands(Commands list) {
  commands = std::move(list);
  // A search text that arrives filled is kept as it is, so its supplier must give it already
  // folded. The visible rows still index the former list here; a filter pass has to follow before
  // any row is read.
  for (Command& c : commands)
    if (c.searchText.empty()) c.searchText = NormalizeSearchText(c.title + L" " + c.detail + L" " + c.keywords);
}

void CommandPaletteDialog::ApplyFilter() {
  // A copy, so the provider and the matching below work on the same query even if the provider
  // touches the field.
  const std::wstring query = input ? input->CommittedText() : std::wstring();
  if (provider) SetCommands(provider(query));
  visibleRows.clear();
  if (query.empty() && keepOrderWhenQueryEmpty) {
    for (std::size_t i = 0; i < std::min(commands.size(), kMaxRows); ++i) visibleRows.push_back(i);
  } else {
    const std::wstring term = NormalizeSearchText(query);
    // Best first: higher score, then the ordinally smaller title, then the
    // earlier command.
    const auto before = [this](const Ranked& a, const Ranked& b) {
      if (a.score != b.score) return a.score > b.score;
      const int order = commands[a.index].title.compare(commands[b.index].title);
      if (order != 0) return order < 0;
      return a.index < b.index;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(kMaxRows + 1);
    // Keeps a sorted list of the best ten instead of sorting every match. Each entry is inserted
    // at its place and the eleventh is dropped, so the cost per command stays small however long
    // the list is.
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const Command& c = commands[i];
      // A negative result means no match and drops the command; zero still counts as a match.
      const std::int32_t match = PaletteTermMatch(term, c.searchText);
      if (match < 0) continue;
      // Summed in 64 bits so that an extreme priority cannot overflow the score.
      const Ranked entry{i, std::int64_t{match} + c.priority - (c.enabled ? 0 : kDisabledPenalty)};
      const auto at = std::lower_bound(ranked.begin(), ranked.end(), entry, before);
      // The list is full and this entry ranks behind all ten, so it cannot get in.
      if (at == ranked.end() && ranked.size() == kMaxRows) continue;
      ranked.insert(at, entry);
      if (ranked.size() > kMaxRows) ranked.pop_back();
    }
    for (const Ranked& r : ranked) visibleRows.push_back(r.index);
  }
  const auto count = static_cast<std::int32_t>(visibleRows.size());
  // The selection keeps its row number, not its command: row 4 becomes row 2 when three rows
  // remain, and -1 becomes row 0 once rows appear again.
  selectedRow = count == 0 ? -1 : std::clamp(selectedRow, 0, count - 1);
  // The row count decides the card and list heights in OnArrange, so a repaint alone would not do.
  Invalidate(kDirtyAll);
}

bool CommandPaletteDialog::SubmitQueryText() {
  if (!onSubmitQuery || !input) return false;
  std::wstring_view query = input->CommittedText();
  const std::size_t first = query.find_first_not_of(L' ');
  query = first == std::wstring_view::npos ? std::wstring_view() : query.substr(first);
  // For a blank query find_last_not_of gives npos, and adding 1 wraps to 0, which leaves it empty.
  // The query "  go " loses two characters in front, then is cut to length 2. Only spaces are
  // trimmed, and a blank query still goes to the handler.
  query = query.substr(0, query.find_last_not_of(L' ') + 1);
  // The handler may replace itself or the query: both are copied.
  const std::function<bool(std::wstring_view)> handler = onSubmitQuery;
  const std::wstring text(query);
  if (!handler(text)) return false;
  Close();
  return true;
}

void CommandPaletteDialog::Close() {
  // The early return makes a second Close harmless: onClose runs once for each time the dialog is
  // really hidden.
  if (!HideDialog(*this, open)) return;
  RunDialogCallback(onClose);
}

void CommandPaletteDialog::RunSelectedCommand() {
  if (SubmitQueryText()) return;
  // Checked after the query was offered, because the handler may have closed the palette or
  // changed the rows before declining.
  if (!open || !HasRow(selectedRow)) return;
  // Copied because onClose or the action itself may replace the command list, for instance by
  // opening the palette again, and a pointer into it would then dangle.
  const Command chosen = *RowCommand(static_cast<std::size_t>(selectedRow));
  if (!chosen.enabled || !chosen.action) return;
  // Closing comes first so that an action which opens the palette again is not undone by a later
  // Close.
  Close();
  chosen.action();
}

bool CommandPaletteDialog::HandleListKey(const KeyEvent& event) {
  if (!open) return false;
  const std::uint32_t key = event.virtual_key;
  if (key == kKeyEscape) {
    Close();
    return true;
  }
  const bool shift = (event.modifiers & kModShift) != 0;
  const bool up = key == kKeyUp || (key == kKeyTab && shift);
  const bool down = key == kKeyDown || (key == kKeyTab && !shift);
  // Every other key is left alone, so typing still reaches the text box.
  if (!up && !down && key != kKeyPageUp && key != kKeyPageDown && key != kKeyEnd && key != kKeyHome) return false;
  const auto n = static_cast<std::int32_t>(visibleRows.size());
  // The key is taken even with no rows, so Tab does not carry the focus out of the field.
  if (n == 0) return true;
  // A selection of -1 counts as row 0. Up and Down wrap: with three rows, Up from 0 gives (0 + 3 -
  // 1) % 3 = 2. Page keys stop at the ends instead. The page step is unsigned, so Page Up from row
  // 2 wraps below zero, and the explicit signed type of std::max turns that back into -3 before it
  // is raised to 0.
  const std::int32_t s = std::clamp(selectedRow, 0, n - 1);
  std::int32_t next = s;
  if (up)
    next = (s + n - 1) % n;
  else if (down)
    next = (s + 1) % n;
  else if (key == kKeyHome)
    next = 0;
  else if (key == kKeyEnd)
    next = n - 1;
  else if (key == kKeyPageUp)
    next = std::max<std::int32_t>(s - kPageStep, 0);
  else
    next = std::min<std::int32_t>(s + kPageStep, n - 1);
  selectedRow = next;
  // Drops the hover highlight so that only the keyboard's row stands out; the next pointer move
  // brings it back.
  hoverRow = -1;
  Invalidate(kDirtyPaint);
  return true;
}

CommandPaletteDialog::ViewState CommandPaletteDialog::CaptureView() const {
  ViewState state;
  if (input) state.query = input->CommittedText();
  state.selectedRow = selectedRow;
  if (const Command* c = HasRow(selectedRow) ? RowCommand(static_cast<std::size_t>(selectedRow)) : nullptr) {
    state.id = c->id;
    state.title = c->title;
  }
  return state;
}

void CommandPaletteDialog::RestoreView(const ViewState& state) {
  // The query goes first: changing it filters again through the change callback, and the search
  // below must see the resulting rows.
  if (input) input->SetText(state.query);
  std::int32_t match = -1;
  for (std::size_t row = 0; row < visibleRows.size() && match < 0; ++row) {
    const Command& c = *RowCommand(row);
    // The title counts only when no id was saved. A saved id that is gone falls through to the row
    // number: saved row 7 with four rows selects row 3.
    const bool same = !state.id.empty() ? c.id == state.id : !state.title.empty() && c.title == state.title;
    if (same) match = static_cast<std::int32_t>(row);
  }
  const auto count = static_cast<std::int32_t>(visibleRows.size());
  if (match >= 0)
    selectedRow = match;
  else
    selectedRow = count == 0 ? -1 : std::clamp(state.selectedRow, 0, count - 1);
  hoverRow = -1;
  Invalidate(kDirtyAll);
}

std::int32_t CommandPaletteDialog::RowAtPoint(Point p) const {
  // The right and bottom edges are outside. The test for no rows is needed because the list area
  // stays one row high for the empty text.
  if (visibleRows.empty() || p.x < listRect.x || p.y < listRect.y || p.x >= listRect.x + listRect.width ||
      p.y >= listRect.y + listRect.height)
    return -1;
  // Rows are 38 units times the scale: at scale 1.5 that is 57, so a point 120 below the list top
  // lies in row 2.
  const auto row = static_cast<std::int64_t>((p.y - listRect.y) / (kRowHeight * UiScale()));
  // The list area may still be that of a longer list until the next arrangement, so the row is
  // checked against the current count.
  return row >= 0 && row < static_cast<std::int64_t>(visibleRows.size()) ? static_cast<std::int32_t>(row) : -1;
}

Element* CommandPaletteDialog::HitTest(Point point) {
  if (!open) return nullptr;
  const Rect& b = Bounds();
  if (point.x < b.x || point.y < b.y || point.x >= b.x + b.width || point.y >= b.y + b.height) return nullptr;
  if (input) {
    const Rect& r = input->Bounds();
    if (point.x >= r.x && point.y >= r.y && point.x < r.x + r.width && point.y < r.y + r.height) return input.get();
  }
  // Everything but the field, scrim included, belongs to the palette, so elements beneath get no
  // clicks while it is open.
  return this;
}

void CommandPaletteDialog::OnArrange(const Rect& content) {
  const float s = UiScale();
  // At least one row of height is kept, which is where the empty text is drawn.
  const auto n = static_cast<float>(std::max<std::size_t>(visibleRows.size(), 1));
  // At scale 1 a content width of 800 gives 768, capped to 720; a width of 500 gives 468; below
  // 352 the minimum of 320 applies.
  const float card_width = std::min(std::max(content.width - 32 * s, 320 * s), 720 * s);
  const float list_height = n * kRowHeight * s;
  // The 140 covers 94 above the list and 46 below it for the hint. Ten rows need 380 + 140 = 520,
  // which is under the cap.
  const float card_height = std::min(list_height + 140 * s, 548 * s);
  const float card_x = content.x + (content.width - card_width) / 2;
  // A quarter of the free height goes above the card, at most 96: content 700 high with three rows
  // leaves 446, a quarter is 111.5, so 96 is used.
  const float card_y = content.y + std::min((content.height - card_height) / 4, 96 * s);
  cardRect = {card_x, card_y, card_width, card_height};
  if (input) input->Arrange({card_x + 18 * s, card_y + 48 * s, card_width - 36 * s, 36 * s});
  listRect = {card_x + 10 * s, card_y + 94 * s, card_width - 20 * s, list_height};
}

Size CommandPaletteDialog::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  // Takes all the room offered, since the scrim covers it; the fixed size serves only when the
  // length is unbounded.
  const float width = c.max_width >= kUnboundedLength ? 900 * s : c.max_width;
  const float height = c.max_height >= kUnboundedLength ? 700 * s : c.max_height;
  if (input) input->Measure({0, std::max(0.0f, width), 0, std::max(0.0f, height)});
  return {std::max(width, c.min_width), std::max(height, c.min_height)};
}

Rect CommandPaletteDialog::RowTitleRect(std::size_t row) const {
  const float s = UiScale();
  return {listRect.x + 12 * s, listRect.y + static_cast<float>(row) * kRowHeight * s, listRect.width - 190 * s,
          kRowHeight * s};
}

// Starts 6 units after the title area ends (190 against 172 from the right edge), so long titles
// are cut before they reach the detail.
Rect CommandPaletteDialog::RowDetailRect(std::size_t row) const {
  const float s = UiScale();
  return {listRect.x + listRect.width - 172 * s, listRect.y + static_cast<float>(row) * kRowHeight * s, 156 * s,
          kRowHeight * s};
}

Rect CommandPaletteDialog::HintRect() const {
  const float s = UiScale();
  return {cardRect.x + 18 * s, cardRect.y + cardRect.height - 28 * s, cardRect.width - 36 * s, 18 * s};
}

bool CommandPaletteDialog::OnPointerMove(const PointerEvent& event) {
  if (!open) return false;
  const std::int32_t row = RowAtPoint(event.position);
  if (row != hoverRow) {
    hoverRow = row;
    Invalidate(kDirtyPaint);
  }
  return true;
}

// Presses are swallowed; the release decides what a click does.
bool CommandPaletteDialog::OnPointerDown(const PointerEvent&) { return true; }

bool CommandPaletteDialog::OnPointerUp(const PointerEvent& event) {
  if (!open || event.button != 1) return true;
  const Point p = event.position;
  const bool in_card = p.x >= cardRect.x && p.y >= cardRect.y && p.x < cardRect.x + cardRect.width &&
                       p.y < cardRect.y + cardRect.height;
  if (!in_card) {
    Close();
    return true;
  }
  const std::int32_t row = RowAtPoint(p);
  if (row < 0) return true;
  selectedRow = row;
  Invalidate(kDirtyPaint);
  // Same path as Enter, so a submit handler that accepts the typed query wins over the clicked
  // row.
  RunSelectedCommand();
  return true;
}

bool CommandPaletteDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  if (HandleListKey(event)) return true;
  if (event.virtual_key == kKeyEnter) RunSelectedCommand();
  // While open, unhandled keys are swallowed too, so they do not act on what lies behind the
  // palette.
  return true;
}

std::uint32_t CommandPaletteDialog::AccessibleItemCount() {
  return open ? static_cast<std::uint32_t>(visibleRows.size()) : 0;
}

std::wstring CommandPaletteDialog::AccessibleItemName(std::uint32_t index) {
  // The count is 0 while closed, so this one test also covers the closed palette and keeps
  // RowCommand within range.
  if (index >= AccessibleItemCount()) return {};
  const Command& c = *RowCommand(index);
  return c.titleLiteral ? c.title : Translate(c.title);
}

// The names are already translated where needed, so they must not be translated again.
bool CommandPaletteDialog::IsAccessibleItemNameLiteral(std::uint32_t) { return true; }

bool CommandPaletteDialog::IsAccessibleItemSelected(std::uint32_t index) {
  return index < AccessibleItemCount() && static_cast<std::int32_t>(index) == selectedRow;
}

const CommandPaletteDialog::Command* CommandPaletteDialog::RowCommand(std::size_t row) const {
  // Every filter pass keeps the visible rows inside the command list.
  return &commands[visibleRows[row]];
}

bool CommandPaletteDialog::HasRow(std::int32_t row) const {
  return row >= 0 && static_cast<std::size_t>(row) < visibleRows.size();
}

}  // namespace vx::ui
