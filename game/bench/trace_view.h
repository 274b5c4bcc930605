// The trace view of the Bench's LINE pane: the eight lanes of a test's
// traffic over a tick ruler, the events and notes a paint builds, the zoom
// levels, and the view record with its scrolling, zooming, cursor and pointer
// operations. DrawTraceView redraws it whole on every paint.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/textmode/cell_grid.h"

namespace tb {
struct Mission;
class Session;
}  // namespace tb

namespace Vesk {

struct Painter;
struct BoxStyle;
struct RunHistory;

// The lanes, top to bottom in the order TraceLanesFor lists them.
enum class TraceLane : std::int32_t {
  SpecTx = 0,
  Tx = 1,
  Rx = 2,
  HostIn = 3,
  HostOut = 4,
  SpecOut = 5,
  Timer = 6,
  Card = 7,
};

// "SPEC TX", "TX", ...; empty for an index outside 0..7.
std::string_view TraceLaneName(std::int32_t lane);
// "SPEC TX: what the specification transmits.", ...; empty outside 0..7.
std::string_view TraceLaneHelp(std::int32_t lane);
// 0, 1, 2, then 3, 4, 5 with the host port, then 6 with the timer, then 7.
std::vector<std::int32_t> TraceLanesFor(const tb::Mission& ticket);
// The lanes plus the ruler row.
std::int32_t TraceRowsNeeded(const tb::Mission& ticket);
// "$41 'A'" for printable ASCII (32..126), else "$1F"; only the low 8 bits
// of value count.
std::string TraceByteText(std::int32_t value);
// Which card state wins a CARD-lane column covering several ticks: higher
// wins (a fault 6, running 5, the waits 4 to 1, a halt and unknown states 0).
std::int32_t TraceStateRank(std::uint8_t state);

// One byte-like event of a byte lane.
struct TraceEvent {
  std::int64_t tick = 0;   // sort key
  std::int32_t value = 0;  // 0..255, or -1 for the end of a host message
  CellStyle style;
  std::string text;  // the explanation sentence
  bool flagged = false;  // differs from the reference's byte at the same position
};

// The explanation of the cells first..end-1 of one grid row.
struct TraceNote {
  std::int32_t row = 0;
  std::int32_t first = 0;
  std::int32_t end = 0;
  std::string text;
};


// One zoom level: a cells per b ticks.
struct TraceZoomLevel {
  std::int32_t cellsPerStep;
  std::int32_t ticksPerStep;
};

inline constexpr std::int32_t kTraceZoomLevelCount = 13;
// From four cells per tick (0, closest) to 512 ticks per cell (12).
inline constexpr std::array<TraceZoomLevel, kTraceZoomLevelCount> kTraceZoomLevels = {{
    {4, 1}, {3, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 4}, {1, 8}, {1, 16}, {1, 32}, {1, 64}, {1, 128}, {1, 256}, {1, 512},
}};
inline constexpr std::array<std::int64_t, 17> kTraceRulerSteps = {
    1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000, 10000, 20000, 50000,
};
// The first ruler step not below max(1, 10 x b / a) ticks (about one label
// every ten cells), else 100000.
std::int64_t TraceRulerStep(std::int32_t cellsPerStep, std::int32_t ticksPerStep);

// The view's state. Notes, explanation, area, plot, bar, shownLanes,
// laneCount and last describe the last paint; requests (fitPending with
// fitWhole and pendingZoom, centreRequest, revealRequest) wait for the next
// paint, which knows the plot width.
struct TraceView {
  CellRect area;  // the rectangle of the last paint
  CellRect plot;  // lane cells: (area x + 9, area y, area width - 9, shownLanes)
  CellRect bar;   // scroll bar: the row below the area, from area x + 9
  std::int32_t zoom = 3;  // index into kTraceZoomLevels
  std::int64_t start = 0;  // first tick shown; a multiple of TicksPerStep
  std::int64_t length = 120;  // scroll extent in ticks
  std::int64_t focus = -1;  // cursor tick, -1 none
  std::int64_t last = -1;   // last tick the session ran at the last paint, -1 none
  std::int64_t centreRequest = -1;
  std::int64_t revealRequest = -1;
  bool fitPending = true;
  bool fitWhole = false;
  bool simpleView = false;  // keep the reference's closest bytes three cells apart in fits
  std::int64_t minGap = 0;  // smallest positive tick gap of the reference's transmitted bytes
  std::int32_t test = -1;
  std::int32_t specByteMark = -1;  // SPEC TX byte the coach marks, -1 none
  std::int32_t receiveMark = -1;   // RX byte the coach marks, -1 none
  bool haltMark = false;  // the failure mark blinks
  bool blinkOn = false;   // the caret phase
  bool hostInputMark = false;  // the HOST IN label blinks
  std::int32_t pendingZoom = 0;
  std::int32_t firstLane = 0;
  std::int32_t shownLanes = 0;
  std::int32_t laneCount = 0;
  bool panning = false;
  bool barDragging = false;
  std::int32_t pressColumn = 0;
  std::int64_t pressStart = 0;
  CellPoint hover{-1, -1};
  std::string explanation;
  std::vector<TraceNote> notes;

  // Points the view at a test: cursor, requests and drags cleared; for a test
  // with a reference run the length, minGap and start are reset and a fit is
  // asked for.
  void SetTest(const tb::Mission& ticket, std::int32_t testIndex);
  // Rewinds for a new run of the same test, keeping the zoom; else SetTest.
  void Restart(const tb::Mission& ticket, std::int32_t testIndex);
  // Keeps a running test's tick in view: jumps forward once it passes 88 %
  // of the window, leaving it at 70 %. Clears the cursor.
  void Follow(std::int64_t tick);
  // Centres the tick at the next paint (with at most 160 ticks in view).
  void ShowTick(std::int64_t tick);
  // Sets the cursor and brings it into view at the next paint.
  void SetFocus(std::int64_t tick);
  // Fits the whole length (now, or at the next paint when a fit is pending).
  void FitAll();
  // One level closer (-1) or farther (+1) around the cursor or the centre.
  void Zoom(std::int32_t steps);
  // Changes the level keeping the anchor tick in its column.
  void ZoomAt(std::int32_t steps, std::int64_t anchor);
  // The closest level that shows at least ticks ticks (see simpleView).
  void FitZoom(std::int64_t ticks);
  void SetStart(std::int64_t tick);
  // Scrolls to the position of a column of the bar's track.
  void ScrollToBar(std::int32_t column);
  // Moves the cursor one cell (or one tick when a tick spans cells).
  void StepFocus(std::int32_t direction);
  // Carries out the stored requests; nothing until a paint set the plot.
  void ApplyPending();
  // Left and Right move the cursor, Up and Down zoom; true when used.
  bool OnKey(std::uint32_t virtualKey);
  bool OnPointerDown(CellPoint cell);
  bool OnPointerMove(CellPoint cell);
  bool OnPointerUp();
  bool OnWheel(CellPoint cell, float delta);
  // Inside the area or on the bar.
  bool Contains(CellPoint cell) const;
  // The text of the last note added that covers the cell, or empty.
  std::string NoteAt(std::int32_t row, std::int32_t column) const;

  std::int64_t VisibleTicks() const;
  std::int32_t ColumnOfTick(std::int64_t tick) const;
  std::int64_t TickOfColumn(std::int32_t column) const;
  std::int32_t CellsPerStep() const;
  std::int32_t TicksPerStep() const;

 private:
  // max(0, length - VisibleTicks() / 4).
  std::int64_t StartLimit() const;
  // tick clamped to 0..StartLimit() and floored to a multiple of TicksPerStep.
  std::int64_t ClampStart(std::int64_t tick) const;
  void ClearCursorAndDrags();
};

// Draws the view of one test of the ticket into rect: lanes, marks, ruler,
// cursor, scroll bar, and rebuilds its notes and explanation. session is null
// when no test has been run.
void DrawTraceView(TraceView& view, Painter& painter, const CellRect& rect, const BoxStyle& palette,
                   const tb::Mission& ticket, std::int32_t test, const tb::Session* session,
                   const RunHistory& history);

}  // namespace Vesk
