// The trace view's lanes and byte texts, its zoom geometry, and the
// operations that scroll, zoom, move the cursor and answer the pointer and
// the keys between paints.
#include "game/bench/trace_view.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>

#include "card/tickets/mission.h"
#include "game/screen/virtual_keys.h"

namespace Vesk {

namespace {

// Keeps a window of ticks, given by a start tick and a zoom level, and converts between ticks and
// plot columns. Scrolling, panning and zooming go through ClampStart, which holds the start inside
// the scroll extent and on a whole zoom step. Work that needs the coming paint's plot width is
// stored as a request, and ApplyPending carries it out once that width is set. A pointer press
// records where a drag began, moves work from that record and the release ends it. The free
// functions choose a ticket's lanes and supply the lane and byte texts.
struct LaneText {
  std::string_view name;
  std::string_view help;
};

// A lane number indexes this table directly, so its order has to follow the TraceLane values.
constexpr std::array<LaneText, 8> kLaneTexts = {{
    {"SPEC TX", "SPEC TX: what the specification transmits."},
    {"TX", "TX: what the card transmitted."},
    {"RX", "RX: what the card received."},
    {"HOST IN", "HOST IN: what hin read."},
    {"HOST OUT", "HOST OUT: what the card delivered."},
    {"SPEC OUT", "SPEC OUT: what the host expects."},
    {"TIMER", "TIMER: the card's timer."},
    {"CARD", "CARD: what the card was doing."},
}};

const TraceZoomLevel& Level(std::int32_t zoom) {
  assert(zoom >= 0 && zoom < kTraceZoomLevelCount);
  return kTraceZoomLevels[static_cast<std::size_t>(zoom)];
}

}  // namespace

std::string_view TraceLaneName(std::int32_t lane) {
  return lane >= 0 && lane < 8 ? kLaneTexts[static_cast<std::size_t>(lane)].name : std::string_view();
}

std::string_view TraceLaneHelp(std::int32_t lane) {
  return lane >= 0 && lane < 8 ? kLaneTexts[static_cast<std::size_t>(lane)].help : std::string_view();
}

std::vector<std::int32_t> TraceLanesFor(const tb::Mission& ticket) {
  std::vector<std::int32_t> lanes = {0, 1, 2};
  if (ticket.machine.host) lanes.insert(lanes.end(), {3, 4, 5});
  if (ticket.machine.timer) lanes.push_back(6);
  lanes.push_back(7);
  return lanes;
}

std::int32_t TraceRowsNeeded(const tb::Mission& ticket) {
  return static_cast<std::int32_t>(TraceLanesFor(ticket).size()) + 1;
}

std::string TraceByteText(std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "$%02X", static_cast<unsigned>(value & 255));
  std::string out = text;
  if (value >= 32 && value <= 126) {
    out += " '";
    out += static_cast<char>(value);
    out += "'";
  }
  return out;
}

std::int32_t TraceStateRank(std::uint8_t state) {
  static constexpr std::int32_t kRanks[] = {5, 2, 3, 4, 1, 0, 6};
  return state < 7 ? kRanks[state] : 0;
}

// At 3 cells per tick the wanted step is 10 / 3 = 3 ticks, so the table gives 5; at 8 ticks per
// cell it is 80, which gives 100.
std::int64_t TraceRulerStep(std::int32_t cellsPerStep, std::int32_t ticksPerStep) {
  assert(cellsPerStep > 0);
  const std::int64_t want = std::max<std::int64_t>(1, 10 * static_cast<std::int64_t>(ticksPerStep) / cellsPerStep);
  for (const std::int64_t step : kTraceRulerSteps) {
    if (step >= want) return step;
  }
  return 100000;
}

// ---- Geometry ----

std::int32_t TraceView::CellsPerStep() const { return Level(zoom).cellsPerStep; }
std::int32_t TraceView::TicksPerStep() const { return Level(zoom).ticksPerStep; }

// A plot without a width counts as one column, and the result is at least 1. With 80 columns, 3
// cells per tick show 26 ticks and 8 ticks per cell show 640.
std::int64_t TraceView::VisibleTicks() const {
  const std::int64_t width = std::max(1, plot.width);
  return std::max<std::int64_t>(1, width * TicksPerStep() / CellsPerStep());
}

std::int32_t TraceView::ColumnOfTick(std::int64_t tick) const {
  // Far ticks saturate instead of wrapping, so they stay off the plot.
  const std::int64_t column = plot.x + (tick - start) * CellsPerStep() / TicksPerStep();
  // Stopping at half the 32-bit range leaves callers room to add small offsets to the column
  // without overflow.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(column, std::numeric_limits<std::int32_t>::min() / 2,
                                                            std::numeric_limits<std::int32_t>::max() / 2));
}

std::int64_t TraceView::TickOfColumn(std::int32_t column) const {
  return start + static_cast<std::int64_t>(column - plot.x) * TicksPerStep() / CellsPerStep();
}

// Lets the view scroll past the end until only its first quarter still holds ticks of the extent:
// length 400 with 80 visible gives 380.
std::int64_t TraceView::StartLimit() const { return std::max<std::int64_t>(0, length - VisibleTicks() / 4); }

std::int64_t TraceView::ClampStart(std::int64_t tick) const {
  const std::int64_t clamped = std::clamp<std::int64_t>(tick, 0, StartLimit());
  // Whole steps keep the same ticks grouped in a cell while scrolling; at 8 ticks per cell, 45
  // becomes 40. The clamp comes first, so the remainder is taken of a value that is not negative.
  return clamped - clamped % TicksPerStep();
}

// ---- Operations ----

void TraceView::ClearCursorAndDrags() {
  // A pending fit is left alone here: SetTest asks for a new one, and Restart lets one that is
  // still waiting go ahead.
  focus = -1;
  centreRequest = -1;
  revealRequest = -1;
  panning = false;
  barDragging = false;
}

void TraceView::SetTest(const tb::Mission& ticket, std::int32_t testIndex) {
  ClearCursorAndDrags();
  // The index is stored before the range check, so a test without a reference run still becomes
  // the current one, with the old length and start.
  test = testIndex;
  if (testIndex < 0 || static_cast<std::size_t>(testIndex) >= ticket.reference_runs.size()) return;
  const tb::ReferenceRun& reference = ticket.reference_runs[static_cast<std::size_t>(testIndex)];
  length = std::max<std::int64_t>(static_cast<std::int64_t>(reference.ticks) + 12, 60);
  minGap = 0;
  for (std::size_t i = 1; i < reference.tx.size(); ++i) {
    const std::int64_t gap =
        static_cast<std::int64_t>(reference.tx[i].tick) - static_cast<std::int64_t>(reference.tx[i - 1].tick);
    // Bytes sharing a tick are skipped: ticks 10, 18, 18, 23 give 5. Zero remains when there is no
    // positive gap, and FitZoom then ignores the spacing.
    if (gap > 0 && (minGap == 0 || gap < minGap)) minGap = gap;
  }
  start = 0;
  fitPending = true;
  pendingZoom = 0;
}

void TraceView::Restart(const tb::Mission& ticket, std::int32_t testIndex) {
  const bool valid = testIndex >= 0 && static_cast<std::size_t>(testIndex) < ticket.reference_runs.size();
  if (!valid || testIndex != test) {
    SetTest(ticket, testIndex);
    return;
  }
  ClearCursorAndDrags();
  start = 0;
  // Follow and ShowTick may have stretched the length during the last run, so it returns to the
  // reference's ticks plus 12, at least 60.
  length = std::max<std::int64_t>(
      static_cast<std::int64_t>(ticket.reference_runs[static_cast<std::size_t>(testIndex)].ticks) + 12, 60);
}

void TraceView::Follow(std::int64_t tick) {
  focus = -1;
  length = std::max(length, tick + 12);
  // Zoom and width are not settled while a fit waits, so only the length grows, which the fit then
  // uses.
  if (fitPending) return;
  const std::int64_t visible = VisibleTicks();
  // Jumping back to 70 % keeps the picture still between scrolls: with 100 ticks from 0, tick 89
  // moves start to 19, and the next jump waits for tick 108.
  if (tick > start + visible * 88 / 100) start = ClampStart(tick - visible * 70 / 100);
  if (tick < start) start = ClampStart(tick - visible / 4);
}

void TraceView::ShowTick(std::int64_t tick) {
  // The length grows first because ApplyPending clamps the centred start against it.
  length = std::max(length, tick + 12);
  centreRequest = tick;
}

void TraceView::SetFocus(std::int64_t tick) {
  // Negative values mean no cursor and no request, so an earlier tick is raised to 0.
  focus = std::max<std::int64_t>(tick, 0);
  revealRequest = focus;
}

void TraceView::FitAll() {
  pendingZoom = 0;
  if (fitPending) {
    fitWhole = true;
    return;
  }
  FitZoom(length);
  start = 0;
}

void TraceView::Zoom(std::int32_t steps) {
  if (fitPending) {
    // Steps add up while a fit waits and are applied on top of the level it chooses.
    pendingZoom += steps;
    return;
  }
  ZoomAt(steps, focus >= 0 ? focus : start + VisibleTicks() / 2);
}

void TraceView::ZoomAt(std::int32_t steps, std::int64_t anchor) {
  const std::int32_t level = std::clamp(zoom + steps, 0, kTraceZoomLevelCount - 1);
  if (level == zoom) return;
  // The offset in cells must be taken at the old level, before zoom changes. With start 100 and
  // anchor 140 at 1 cell per tick it is 40; at 2 cells per tick the start becomes 140 - 20 = 120,
  // and the anchor is again 40 cells in. Clamping can still shift it.
  const std::int64_t offset = (anchor - start) * CellsPerStep() / TicksPerStep();
  zoom = level;
  SetStart(anchor - offset * TicksPerStep() / CellsPerStep());
}

void TraceView::FitZoom(std::int64_t ticks) {
  std::int32_t level = kTraceZoomLevelCount - 1;
  for (std::int32_t i = 0; i < kTraceZoomLevelCount; ++i) {
    // VisibleTicks reads zoom, so each level is tried by setting it. Levels run from closest to
    // farthest, so the first that suffices is the closest; when none does, the farthest stays.
    zoom = i;
    if (VisibleTicks() >= ticks) {
      level = i;
      break;
    }
  }
  if (simpleView && minGap >= 1) {
    // Moves closer until the smallest gap spans three cells, even if the requested ticks no longer
    // all fit. A gap of 8 at 4 ticks per cell is two cells, so the level drops to 2 ticks per
    // cell, where it is four.
    while (level > 0 && Level(level).cellsPerStep * minGap < 3 * static_cast<std::int64_t>(Level(level).ticksPerStep)) {
      --level;
    }
  }
  zoom = level;
}

void TraceView::SetStart(std::int64_t tick) { start = ClampStart(tick); }

void TraceView::ScrollToBar(std::int32_t column) {
  const std::int64_t visible = VisibleTicks();
  if (bar.width < 4 || length <= visible) return;
  // The two end cells are arrows, so the track runs from bar.x + 1 (0.0) to bar.x + bar.width - 2
  // (1.0). The clamp serves drags that run past either end.
  const double f = std::clamp(static_cast<double>(column - bar.x - 1) / (bar.width - 3), 0.0, 1.0);
  SetStart(std::llround(f * static_cast<double>(length - visible)));
}

void TraceView::StepFocus(std::int32_t direction) {
  const std::int64_t step = CellsPerStep() < 2 ? TicksPerStep() : 1;
  // Without a cursor, stepping begins at the last tick run, or at the window's start when nothing
  // has run.
  const std::int64_t base = focus >= 0 ? focus : last >= 0 ? last : start;
  focus = std::clamp<std::int64_t>(base + direction * step, 0, length);
  const std::int64_t visible = VisibleTicks();
  // The extra step makes up for ClampStart rounding down, which could otherwise leave the cursor
  // just right of the window.
  if (focus >= start + visible) start = ClampStart(focus - visible + TicksPerStep());
  if (focus < start) start = ClampStart(focus);
}

void TraceView::ApplyPending() {
  if (plot.width <= 0) return;
  // The fit goes first, since centring and revealing both depend on the zoom it sets.
  if (fitPending) {
    fitPending = false;
    // Tests of up to 420 ticks open whole; longer ones open on about 260 unless FitAll asked for
    // everything.
    FitZoom(fitWhole ? length : (length <= 420 ? length : 260));
    start = 0;
    fitWhole = false;
    if (pendingZoom != 0) {
      const std::int32_t steps = pendingZoom;
      pendingZoom = 0;
      ZoomAt(steps, focus >= 0 ? focus : revealRequest >= 0 ? revealRequest : VisibleTicks() / 2);
    }
  }
  if (centreRequest >= 0) {
    if (VisibleTicks() > 160) FitZoom(160);
    start = ClampStart(centreRequest - VisibleTicks() / 2);
    centreRequest = -1;
  }
  if (revealRequest >= 0) {
    // A tick already in the window causes no scroll, so the picture stays put.
    const bool visible = revealRequest >= start && revealRequest < start + VisibleTicks();
    if (!visible) start = ClampStart(revealRequest - VisibleTicks() / 2);
    revealRequest = -1;
  }
}

bool TraceView::OnKey(std::uint32_t virtualKey) {
  switch (virtualKey) {
    case Vk::Left:
      StepFocus(-1);
      return true;
    case Vk::Right:
      StepFocus(+1);
      return true;
    case Vk::Up:
      Zoom(-1);
      return true;
    case Vk::Down:
      Zoom(+1);
      return true;
    default:
      return false;
  }
}

bool TraceView::OnPointerDown(CellPoint cell) {
  if (CellInRect(bar, cell)) {
    const std::int64_t step = std::max<std::int64_t>(VisibleTicks() / 4, 1);
    // The bar's end cells scroll by a quarter of the window; a press between them jumps there and
    // starts a drag.
    if (cell.column == bar.x) {
      start = ClampStart(start - step);
    } else if (cell.column == bar.x + bar.width - 1) {
      SetStart(start + step);
    } else {
      barDragging = true;
      ScrollToBar(cell.column);
    }
    return true;
  }
  if (!CellInRect(area, cell)) return false;
  // A press on the lane names is used up but moves no cursor and starts no pan.
  if (cell.column >= plot.x) {
    focus = std::clamp<std::int64_t>(TickOfColumn(cell.column), 0, length);
    panning = true;
    pressColumn = cell.column;
    pressStart = start;
  }
  return true;
}

bool TraceView::OnPointerMove(CellPoint cell) {
  hover = cell;
  if (barDragging) {
    ScrollToBar(cell.column);
    return true;
  }
  if (!panning) return Contains(cell);
  const std::int64_t cells = pressColumn - cell.column;
  // The whole distance since the press is applied to the start saved then, so rounding does not
  // build up over many moves. Ten cells left at 8 ticks per cell adds 80 ticks.
  if (cells != 0) SetStart(pressStart + cells * TicksPerStep() / CellsPerStep());
  return true;
}

bool TraceView::OnPointerUp() {
  const bool ended = panning || barDragging;
  panning = false;
  barDragging = false;
  return ended;
}

bool TraceView::OnWheel(CellPoint cell, float delta) {
  if (!Contains(cell)) return false;
  const std::int32_t direction = delta > 0 ? -1 : +1;
  // Over the lane names the wheel scrolls lanes, but only when some are hidden; otherwise it zooms
  // around the pointed tick.
  if (cell.column < plot.x && laneCount > shownLanes) {
    firstLane = std::clamp(firstLane + direction, 0, laneCount - shownLanes);
  } else {
    // The pointer may be left of the plot here, so the nearest plot column serves as anchor. A
    // width of at least 1 keeps the clamp's bounds in order.
    const std::int32_t column = std::clamp(cell.column, plot.x, plot.x + std::max(plot.width, 1) - 1);
    ZoomAt(direction, TickOfColumn(column));
  }
  return true;
}

bool TraceView::Contains(CellPoint cell) const { return CellInRect(area, cell) || CellInRect(bar, cell); }

std::string TraceView::NoteAt(std::int32_t row, std::int32_t column) const {
  // Searching from the back lets a narrow note added after a wide one win in its own cells, while
  // the wide one answers elsewhere.
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    if (it->row == row && it->first <= column && column < it->end) return it->text;
  }
  return {};
}

}  // namespace Vesk
