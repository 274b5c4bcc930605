// The canvas view: fit, zoom, grid spacing, the spatial index against a plain
// scan, snapping, the gesture sequences, wheel and pinch, keys, automation,
// painting through the index; and the selection setters both item views share.
#include "toolkit/controls/canvas_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using CanvasIndices = std::vector<std::uint32_t>;
using CanvasLog = std::vector<std::string>;

// The separator is chosen by whether anything has been written yet, so {0, 1, 2} gives "0,1,2" and
// an empty list gives an empty string, with no comma at either end.
std::string JoinIndices(const std::vector<int>& indices) {
  std::string out;
  for (int i : indices) out += (out.empty() ? "" : ",") + std::to_string(i);
  return out;
}

// %g drops trailing zeros and keeps six significant digits, so {10, 5} reads "10,5" and small
// float errors in a drag offset do not show in the expected log lines. A negative zero would print
// as "-0".
std::string FormatPoint(Point p) {
  char text[64];
  std::snprintf(text, sizeof text, "%g,%g", p.x, p.y);
  return text;
}

// Four items in view at zoom 1 with the canvas origin at the view's corner:
// 0 (20, 20), 1 (100, 20), 2 (180, 20), 3 (20, 200), each 40 x 40.
std::vector<Rect> FourItems() { return {{20, 20, 40, 40}, {100, 20, 40, 40}, {180, 20, 40, 40}, {20, 200, 40, 40}}; }

// Deterministic pseudo-random items.
std::vector<Rect> ScatteredItems(std::size_t count, float extent, float size) {
  std::vector<Rect> items;
  std::uint32_t state = 12345;
  const auto next = [&state] {
    // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
    // platform and a failing item index can be reproduced.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 fit a float exactly, so the result runs from 0 up to but not
    // including 1; the largest is 16777215 / 16777216.
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  for (std::size_t i = 0; i < count; ++i) {
    // Width and height are drawn in statements of their own, and the braces below evaluate x
    // before y, so the order of the draws is fixed. Sides run from 4 up to size + 4. Only the
    // corner is kept below extent, so an item may reach past it: with 2000 and 60, up to 2064.
    const float w = 4 + next() * size;
    const float h = 4 + next() * size;
    items.push_back({next() * extent, next() * extent, w, h});
  }
  return items;
}

// Host builds a fresh host and canvas and points the canvas's callbacks at two records: log_ takes
// selections, moves, nudges and drag-outs as text in the order they arrive, and zooms_ takes the
// reported zooms. Tests then act through host_ or on canvas_ directly and compare the records with
// what they expect. One shared log is what lets a test check that a selection is reported before
// the move that follows it. The painting tests also use the base fixture's renderer_ and
// recorder_.
class CanvasViewTest : public testing::ControlsTest {
 protected:
  void Host(std::uint32_t width, std::uint32_t height, std::vector<Rect> items) {
    log_.clear();
    zooms_.clear();
    host_ = std::make_unique<HeadlessHost>();
    host_->Initialize(width, height, 96, nullptr);
    canvas_ = std::make_shared<CanvasView>();
    // The first items are set before the layout below, which carries out the fit they ask for.
    // ZoomCallback is in place by then, so the zoom of that first fit ends up in zooms_; tests
    // that do not want it have to clear the list.
    canvas_->SetItems(std::move(items));
    canvas_->SelectionCallback = [this](int i) { log_.push_back("select " + std::to_string(i)); };
    canvas_->ZoomCallback = [this](float z) { zooms_.push_back(z); };
    canvas_->ItemsMovedCallback = [this](const std::vector<int>& indices, Point d) {
      log_.push_back("moved " + JoinIndices(indices) + " " + FormatPoint(d));
    };
    canvas_->ItemsNudgedCallback = [this](const std::vector<int>& indices, Point d) {
      log_.push_back("nudged " + JoinIndices(indices) + " " + FormatPoint(d));
    };
    canvas_->DragOutCallback = [this](int i) { log_.push_back("drag out " + std::to_string(i)); };
    host_->SetRoot(canvas_);
    host_->Layout();
  }
  // A 300 x 300 view of FourItems at zoom 1, canvas point = view point.
  void FourItemHost() {
    // Host leaves the canvas at its fitted zoom, here (300 - 44) / 220 = 1.16, so zoom and origin
    // are set by hand afterwards. Both records are cleared last, because the fit and the return to
    // zoom 1 have been reported by then.
    Host(300, 300, FourItems());
    canvas_->ZoomAt({0, 0}, 1);
    canvas_->SetOrigin({0, 0});
    log_.clear();
    zooms_.clear();
  }
  // Hands the log over and leaves it empty, so the next call returns just what happened in
  // between.
  CanvasLog Take() { return std::exchange(log_, {}); }

  std::unique_ptr<HeadlessHost> host_;
  std::shared_ptr<CanvasView> canvas_;
  CanvasLog log_;
  std::vector<float> zooms_;
};

TEST_F(CanvasViewTest, FirstItemsAreFittedWithAMargin) {
  Host(400, 400, {{50, 30, 100, 100}, {150, 80, 100, 50}});  // bounds 200 x 100
  EXPECT_FALSE(canvas_->IsFitPending());
  // The margin is 22 view units on a side. Width alone would allow (400 - 44) / 200 = 1.78 and
  // height 3.56, yet 1.25 is expected: a fit enlarges no further than that. The margin is then 22
  // / 1.25 = 17.6 canvas units, which places the origin 17.6 left of and above the bounds.
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1.25f);
  EXPECT_NEAR(canvas_->Origin().x, 50 - 17.6f, 1e-4);
  EXPECT_NEAR(canvas_->Origin().y, 30 - 17.6f, 1e-4);
  EXPECT_EQ(zooms_, std::vector<float>{1.25f});
  EXPECT_TRUE(canvas_->ClipsChildren());
  // New items drop the selection and the hover; the anchor stays.
  canvas_->SetSelectedIndices({0, 1}, 1, false);
  // The hover is given in view units, so the canvas point (60, 40) is converted first. It lies a
  // tenth of the way across item 0, which makes the hover position greater than 0 and the later
  // reset to 0 a real change.
  canvas_->UpdateHover(canvas_->CanvasToView({60, 40}));
  ASSERT_EQ(canvas_->HoverIndex(), 0);
  ASSERT_GT(canvas_->HoverPosition(), 0);
  canvas_->SetItems({{0, 0, 10, 10}});
  EXPECT_FALSE(canvas_->IsFitPending());
  EXPECT_TRUE(canvas_->SelectedIndices().empty());
  EXPECT_EQ(canvas_->CurrentIndex(), -1);
  // The anchor is kept as a bare number: the new list holds one item, so 1 is no longer an index
  // into it.
  EXPECT_EQ(canvas_->AnchorIndex(), 1);
  EXPECT_EQ(canvas_->HoverIndex(), -1);
  EXPECT_FLOAT_EQ(canvas_->HoverPosition(), 0);
  // New items are measured and laid out again; the bounds span them all.
  canvas_->ClearDirtyFlags(kDirtyAll);
  canvas_->SetItems({{0, 0, 100, 10}, {10, 20, 10, 10}});
  EXPECT_EQ(canvas_->DirtyFlags() & kDirtyAll, kDirtyAll);
  const Rect bounds = canvas_->ItemsBounds();
  EXPECT_EQ(std::vector<float>({bounds.x, bounds.y, bounds.width, bounds.height}), std::vector<float>({0, 0, 100, 30}));
  canvas_->ClearDirtyFlags(kDirtyAll);
  canvas_->SetEmptyText(L"none");
  EXPECT_NE(canvas_->DirtyFlags() & kDirtyPaint, 0u);
  // Items without area: zoom 1 at the default origin.
  Host(400, 400, {{5, 5, 0, 0}});
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1);
  EXPECT_FLOAT_EQ(canvas_->Origin().x, -16);
  EXPECT_TRUE(zooms_.empty());
  // The view is moved away first, so that FitToContent has something to put back. Both changes of
  // zoom are reported, 2 and then 1, whereas the first layout above stayed at zoom 1 and reported
  // nothing.
  canvas_->SetZoom(2);
  canvas_->SetOrigin({5, 5});
  canvas_->FitToContent();
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1);
  EXPECT_FLOAT_EQ(canvas_->Origin().x, -16);
  EXPECT_FLOAT_EQ(canvas_->Origin().y, -16);
  EXPECT_EQ(zooms_, (std::vector<float>{2, 1}));
  // Items far larger than the view: the fit stops at the smallest zoom.
  Host(400, 400, {{0, 0, 40000, 40000}});
  // A full fit would need (400 - 44) / 40000, about 0.009, far below the smallest zoom.
  EXPECT_FLOAT_EQ(canvas_->Zoom(), CanvasView::kMinimumZoom);
  // A view without size keeps the fit pending, until a zoom of its own.
  Host(1, 1, {{0, 0, 10, 10}});
  EXPECT_TRUE(canvas_->IsFitPending());
  // Choosing a zoom counts as placing the view, so the fit that was waiting is dropped and a later
  // layout does not override the choice.
  canvas_->SetZoom(2);
  EXPECT_FALSE(canvas_->IsFitPending());
  // An empty list on an empty canvas keeps the view the user left.
  Host(300, 300, {});
  canvas_->SetZoom(2);
  canvas_->SetOrigin({5, 5});
  canvas_->SetItems({});
  // The layout is what would carry out a pending fit. Running it here shows that the empty list
  // did not ask for one.
  host_->Layout();
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 2);
  EXPECT_FLOAT_EQ(canvas_->Origin().x, 5);
}

TEST_F(CanvasViewTest, HitsTakeTheTopmostItemInViewAndDraggedItemsMove) {
  Host(300, 300, {{0, 0, 50, 50}, {20, 20, 50, 50}, {280, 100, 40, 40}});
  canvas_->ZoomAt({0, 0}, 1);
  canvas_->SetOrigin({0, 0});
  // The point lies in both item 0 and item 1. The later index wins, because later items are
  // painted over earlier ones.
  EXPECT_EQ(canvas_->ItemAtPoint({30, 30}), 1);
  EXPECT_EQ(canvas_->ItemAtPoint({10, 10}), 0);
  EXPECT_EQ(canvas_->ItemAtPoint({290, 110}), 2);
  EXPECT_EQ(canvas_->ItemAtPoint({305, 110}), -1);  // on the item, outside the view
  // While items move, the selected ones are drawn at the drag offset.
  FourItemHost();
  host_->PointerDown({40, 40}, 1, 0);
  host_->PointerMove({60, 45}, 0);
  ASSERT_EQ(canvas_->Gesture(), CanvasGesture::MovingItems);
  // The drag offset is (60 - 40, 45 - 40) = (20, 5), so item 0 is drawn at (40, 25). Item 1 is not
  // selected and stays at 100.
  EXPECT_FLOAT_EQ(canvas_->ItemRectInView(0).x, 40);
  EXPECT_FLOAT_EQ(canvas_->ItemRectInView(0).y, 25);
  EXPECT_FLOAT_EQ(canvas_->ItemRectInView(1).x, 100);
  host_->PointerUp({60, 45}, 1, 0);
  // A view nobody asked to hear of moves ends one quietly, the item drawn back.
  canvas_->ItemsMovedCallback = nullptr;
  // The same press finds item 0 again: the first move reported its offset but left the stored
  // rectangles alone. Placing the items anew is up to whoever receives the callback.
  host_->PointerDown({40, 40}, 1, 0);
  host_->PointerMove({60, 45}, 0);
  EXPECT_NO_THROW(host_->PointerUp({60, 45}, 1, 0));
  EXPECT_EQ(canvas_->Gesture(), CanvasGesture::None);
  EXPECT_FLOAT_EQ(canvas_->ItemRectInView(0).x, 20);
}

TEST_F(CanvasViewTest, GridSpacingNeverDropsBelowSixteenViewUnits) {
  FourItemHost();
  // The base spacing is 32 canvas units and doubles while it covers fewer than 16 view units. At
  // 0.4 it would cover 12.8, so it becomes 64; at 0.5 it covers exactly 16 and stays; at 0.25 a
  // single doubling to 64 gives 16.
  const std::pair<float, float> cases[] = {{0.25f, 64}, {0.4f, 64}, {0.5f, 32}, {1, 32}, {4, 32}};
  for (const auto& [zoom, spacing] : cases) {
    canvas_->SetZoom(zoom);
    EXPECT_FLOAT_EQ(canvas_->GridSpacing(), spacing) << zoom;
  }
}

TEST_F(CanvasViewTest, ZoomAtClampsAndKeepsTheAnchorFixed) {
  FourItemHost();
  const Point anchor{120, 80};
  // Taken before any zoom. The later comparisons go back to this one point, so drift that built up
  // over several zooms would show as well.
  const Point under = canvas_->ViewToCanvas(anchor);
  canvas_->ZoomAt(anchor, 2.5f);
  EXPECT_NEAR(canvas_->ViewToCanvas(anchor).x, under.x, 1e-4);
  EXPECT_NEAR(canvas_->ViewToCanvas(anchor).y, under.y, 1e-4);
  canvas_->ZoomAt(anchor, 10);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 4);
  // The request is limited to 4 before it is compared with the present zoom, so asking for 10
  // again changes nothing and adds no entry to zooms_. The near misses and the values that are not
  // finite leave no entry either, which is why three zooms are expected below.
  canvas_->ZoomAt(anchor, 10);
  canvas_->ZoomAt(anchor, 4.00005f);
  canvas_->ZoomAt(anchor, 3.99995f);  // a change below 0.0001 is ignored
  canvas_->ZoomAt(anchor, NAN);
  canvas_->ZoomAt(anchor, INFINITY);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 4);
  EXPECT_NEAR(canvas_->ViewToCanvas(anchor).x, under.x, 1e-4);
  canvas_->ZoomAt(anchor, 0.01f);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 0.25f);
  EXPECT_EQ(zooms_, (std::vector<float>{2.5f, 4, 0.25f}));
  canvas_->ZoomBySteps(2, anchor);
  EXPECT_NEAR(canvas_->Zoom(), 0.25f * 1.15f * 1.15f, 1e-6);
  // 1.15 to the power 100,000 is far beyond the range of a float, and an infinite zoom given to
  // ZoomAt is ignored. The steps therefore have to be limited before they reach it, or the zoom
  // would stay where it was instead of ending at 4.
  canvas_->ZoomBySteps(100000, anchor);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 4);
  // Without an anchor, and through SetZoom, the view's centre stays put.
  FourItemHost();
  const Point centre{150, 150};
  const Point middle = canvas_->ViewToCanvas(centre);
  canvas_->ClearDirtyFlags(kDirtyAll);
  // With no anchor the centre of the view is used, (150, 150) for a 300 x 300 view.
  canvas_->ZoomBySteps(3, std::nullopt);
  EXPECT_NE(canvas_->DirtyFlags() & kDirtyPaint, 0u);
  EXPECT_NEAR(canvas_->ViewToCanvas(centre).x, middle.x, 1e-3);
  EXPECT_NEAR(canvas_->ViewToCanvas(centre).y, middle.y, 1e-3);
  canvas_->SetZoom(0.5f);
  EXPECT_NEAR(canvas_->ViewToCanvas(centre).x, middle.x, 1e-3);
  EXPECT_NEAR(canvas_->ViewToCanvas(centre).y, middle.y, 1e-3);
}

TEST_F(CanvasViewTest, SpatialIndexStartsAtSixtyFourItems) {
  Host(300, 300, ScatteredItems(63, 1000, 20));
  EXPECT_FALSE(canvas_->HasSpatialIndex());
  // 63 items lie on top of each other at the origin and the last one ends at (1000, 1000). That
  // item alone stretches the bounds, so the shape of the index follows from the count and the last
  // rectangle.
  std::vector<Rect> items(64, Rect{0, 0, 10, 10});
  items[63] = {990, 990, 10, 10};
  canvas_->SetItems(items);
  ASSERT_TRUE(canvas_->HasSpatialIndex());
  EXPECT_EQ(canvas_->IndexColumns(), 4);
  EXPECT_EQ(canvas_->IndexRows(), 4);
  EXPECT_FLOAT_EQ(canvas_->IndexCellSize(), 250);
  struct Shape {
    std::size_t count;
    float width, height;
    std::int32_t columns, rows;
    float cell;
  };
  // The expected shapes agree with a guess of sqrt(count / 4) columns along the longer side,
  // rounded up: 64 items give 4, and 300,000 give 273.9, so 274. The shorter side is divided by
  // the resulting cell: 300 / 250 rounds up to 2 rows of 150, and the cell keeps the larger span,
  // 250.
  const Shape shapes[] = {
      {64, 1000, 250, 4, 1, 250},                      // the cell guess follows the longer side
      {64, 1000, 300, 4, 2, 250},                      // rows round up; the cell is the larger span
      {300000, 1000, 1000, 274, 274, 1000 / 274.0f},  // more than 256 columns
  };
  for (const Shape& shape : shapes) {
    // The first item starts at the origin and the last ends at (width, height), so the bounds are
    // exactly the shape's size.
    std::vector<Rect> spread(shape.count, Rect{0, 0, 10, 10});
    spread.back() = {shape.width - 10, shape.height - 10, 10, 10};
    canvas_->SetItems(std::move(spread));
    EXPECT_EQ(canvas_->IndexColumns(), shape.columns) << shape.count << " " << shape.height;
    EXPECT_EQ(canvas_->IndexRows(), shape.rows) << shape.count << " " << shape.height;
    EXPECT_FLOAT_EQ(canvas_->IndexCellSize(), shape.cell) << shape.count << " " << shape.height;
  }
}

// Items that each cover most of the canvas: every third of the scattered
// items becomes one, 1,000 to 1,600 units on a side.
std::vector<Rect> WithLargeItems(std::vector<Rect> items) {
  // i steps by 3, which shares no factor with 7, so i % 7 runs through 0 to 6 and the sides
  // through 1000 to 1600. Corners are pulled into the first fifth of the extent, which makes these
  // items overlap heavily.
  for (std::size_t i = 0; i < items.size(); i += 3) {
    const float side = 1000 + static_cast<float>(i % 7) * 100;
    items[i] = {items[i].x * 0.2f, items[i].y * 0.2f, side, side * 0.9f};
  }
  return items;
}

TEST_F(CanvasViewTest, IndexedHitTestsAndVisibleItemsAgreeWithAPlainScan) {
  const std::vector<Rect> sets[] = {ScatteredItems(3000, 2000, 60), WithLargeItems(ScatteredItems(3000, 2000, 60))};
  // The loop has to take the set by reference: the check for large items below recognises the
  // second set by its address, which a copy would not share.
  for (const std::vector<Rect>& set : sets) {
    Host(300, 200, set);
    ASSERT_TRUE(canvas_->HasSpatialIndex());
    EXPECT_EQ(canvas_->LargeItemCount() > 0, &set == &sets[1]);
    // Each item fills at most kMaxItemCells buckets; the large ones none.
    EXPECT_LE(canvas_->IndexEntryCount(),
              (set.size() - canvas_->LargeItemCount()) * static_cast<std::size_t>(CanvasView::kMaxItemCells));
    // The second origin puts the view's corner well above and left of the items.
    for (const Point origin : {Point{400, 700}, Point{-600, -500}}) {
      // The canvas area in view changes with the zoom. From (-600, -500) a zoom of 0.3 shows x
      // from -600 to 400 and still meets items, while 1 and 2.7 end at -300 and about -489 and
      // show none. The index is thus also asked about places wholly outside its cells.
      for (float zoom : {0.3f, 1.0f, 2.7f}) {
        // SetZoom holds the centre of the view and so moves the origin. Setting the origin first
        // would leave it somewhere other than the tested point.
        canvas_->SetZoom(zoom);
        canvas_->SetOrigin(origin);
        // The uneven steps start half a unit in, so the 28 x 50 test points fall at many different
        // places within items and cells rather than on a regular pattern.
        for (float y = 0.5f; y < 200; y += 7.3f) {
          for (float x = 0.5f; x < 300; x += 6.1f) {
            std::int32_t expected = -1;
            // Scanning backwards makes the first hit the topmost item. The index is signed so that
            // the loop can end below 0, and expected stays -1 where no item is met.
            for (std::int32_t i = static_cast<std::int32_t>(canvas_->Items().size()) - 1; i >= 0; --i)
              if (canvas_->ItemRectInView(static_cast<std::uint64_t>(i)).Contains({x, y})) {
                expected = i;
                break;
              }
            ASSERT_EQ(canvas_->ItemAtPoint({x, y}), expected) << zoom << " at " << x << ", " << y;
          }
        }
        const CanvasIndices visible = canvas_->CollectVisibleItems();
        // Ascending order keeps later items painted on top, and the binary search below depends on
        // it.
        EXPECT_TRUE(std::is_sorted(visible.begin(), visible.end()));
        EXPECT_LT(visible.size(), canvas_->Items().size()) << zoom;
        const Rect view{0, 0, 300, 200};
        for (std::uint32_t i = 0; i < canvas_->Items().size(); ++i) {
          const Rect r = canvas_->ItemRectInView(i);
          const bool in_view = r.x < view.width && r.x + r.width > 0 && r.y < view.height && r.y + r.height > 0;
          // The check runs one way. An item in view has to be listed, but the list may hold
          // neighbours that merely share a cell with the view; painting leaves those out later.
          if (in_view) {
            EXPECT_TRUE(std::binary_search(visible.begin(), visible.end(), i)) << zoom << " item " << i;
          }
        }
      }
    }
  }
}

TEST_F(CanvasViewTest, PaintingVisitsOnlyTheItemsInView) {
  Host(300, 200, ScatteredItems(10000, 10000, 40));
  // The zoom comes first, because SetZoom shifts the origin to hold the view's centre. The origin
  // set afterwards is then the one that is painted from.
  canvas_->SetZoom(1);
  canvas_->SetOrigin({5000, 5000});
  std::size_t painted = 0;
  canvas_->ItemPainter = [&](Renderer&, std::size_t, const Rect&, bool, bool) { ++painted; };
  canvas_->OnPaint(renderer_);
  std::size_t in_view = 0;
  // A count over every item, independent of the index. Items that merely touch the border of the
  // view do not count.
  for (std::uint32_t i = 0; i < 10000; ++i) {
    const Rect r = canvas_->ItemRectInView(i);
    in_view += r.x < 300 && r.x + r.width > 0 && r.y < 200 && r.y + r.height > 0;
  }
  EXPECT_GT(in_view, 0u);
  // Equality, not just a lower number: candidates from the index that lie outside the view must
  // not reach the painter.
  EXPECT_EQ(painted, in_view);
  // There is about one item to each 100 x 100 canvas units, so a 300 x 200 view holds around 6.
  // The limit of 100 leaves room for whole cells along the border but not for a scan of all
  // 10,000.
  EXPECT_LT(canvas_->CollectVisibleItems().size(), 100u);
  canvas_->SetOrigin({-5000, 5000});  // beside all the items: nothing to visit
  EXPECT_TRUE(canvas_->CollectVisibleItems().empty());
}

TEST_F(CanvasViewTest, SnappingPullsEdgesWithinEightViewUnits) {
  struct Case {
    float zoom, dx;
    float snapped_dx;
  };
  // Item 0 (20..60) is dragged toward item 1 (100..140): its right edge ends
  // 40 - dx from item 1's left edge.
  const Case cases[] = {{1, 37, 40}, {1, 30, 30}, {2, 37, 40}, {2, 35, 35}, {0.5f, 25, 40}};
  for (const Case& c : cases) {
    FourItemHost();
    canvas_->SetZoom(c.zoom);
    canvas_->SetSelectedIndex(0, false);
    const Point d = canvas_->SnapDragOffset({c.dx, 0});
    EXPECT_FLOAT_EQ(d.x, c.snapped_dx) << c.zoom << " " << c.dx;
    EXPECT_FLOAT_EQ(d.y, 0) << c.zoom << " " << c.dx;
  }
  // With nothing selected there is no box to align, so the offset comes back as it went in,
  // although 37 snapped before.
  canvas_->SetSelectedIndices({}, -1, false);
  EXPECT_FLOAT_EQ(canvas_->SnapDragOffset({37, 0}).x, 37);
  // Each edge of the dragged box against each edge of the others, at zoom 1.
  struct Edges {
    const char* name;
    std::vector<Rect> items;
    std::vector<int> selected;
    Point proposed, snapped;
  };
  const Rect a{0, 0, 40, 40};
  const Rect b{100, 50, 40, 40};
  // Item a spans 0 to 40 both ways; b spans 100 to 140 across and 50 to 90 down. An offset of 57
  // puts a's right edge at 97, so it is pulled by 3 to 60. In the tie, the third item would pull
  // the left edge from 57 back to 54, also by 3, but b comes first. The infinite item has a usable
  // left edge at 100 and is still passed over as a whole.
  const Edges edges[] = {
      {"a right edge to a left edge", {a, b}, {0}, {57, 0}, {60, 0}},
      {"a left edge to a right edge", {a, b}, {0}, {143, 0}, {140, 0}},
      {"a top edge downwards", {a, b}, {0}, {0, 47}, {0, 50}},
      {"a top edge to a bottom edge", {a, b}, {0}, {0, 93}, {0, 90}},
      {"a bottom edge to a top edge", {a, b}, {0}, {0, 12}, {0, 10}},
      {"exactly eight away", {a, b}, {0}, {52, 0}, {60, 0}},
      {"a tie keeps the first item's edge", {a, b, {54, 300, 40, 40}}, {0}, {57, 0}, {60, 0}},
      {"selected items are no targets", {a, {43, 100, 40, 40}}, {0, 1}, {3, 0}, {3, 0}},
      {"an item without finite bounds is no target",
       {a, {100, 50, std::numeric_limits<float>::infinity(), 40}}, {0}, {57, 0}, {57, 0}},
  };
  for (const Edges& e : edges) {
    Host(300, 300, e.items);
    // The zoom is set because it decides the reach of the snap. The origin is left as the fit
    // placed it: snapping compares distances on the canvas, which the origin does not change.
    canvas_->ZoomAt({0, 0}, 1);
    canvas_->SetSelectedIndices(e.selected, e.selected.front(), false);
    const Point d = canvas_->SnapDragOffset(e.proposed);
    EXPECT_FLOAT_EQ(d.x, e.snapped.x) << e.name;
    EXPECT_FLOAT_EQ(d.y, e.snapped.y) << e.name;
  }
}

// A pointer or key event of a sequence, at a view point.
struct CanvasEvent {
  enum Kind { Down, Move, Up, Escape, MiddleDown, RightDown } kind;
  Point point;
  std::uint32_t modifiers = 0;
};

// Sends one event of a sequence; a release goes to the captured button.
void Send(HeadlessHost& host, const CanvasEvent& e) {
  // Button 1 is the left, 2 the right and 3 the middle one.
  switch (e.kind) {
    case CanvasEvent::Down: host.PointerDown(e.point, 1, e.modifiers); break;
    case CanvasEvent::MiddleDown: host.PointerDown(e.point, 3, e.modifiers); break;
    case CanvasEvent::RightDown: host.PointerDown(e.point, 2, e.modifiers); break;
    case CanvasEvent::Move: host.PointerMove(e.point, e.modifiers); break;
    // Asking the host which button is captured lets one Up kind end a left drag and a middle drag
    // alike. Button 1 stands in when nothing is captured, as after a drag that has already left
    // the view.
    case CanvasEvent::Up: host.PointerUp(e.point, host.CaptureButton() ? host.CaptureButton() : 1, e.modifiers); break;
    // The key goes through the host, so the canvas needs the focus. A press that it handles gives
    // it that, which is why the sequences start with one.
    case CanvasEvent::Escape: host.KeyDown(kKeyEscape, 0, HeadlessHost::KeyRepeat::No); break;
  }
}

// before may be in any order, because its last entry becomes the current item. selected is
// compared with the canvas's own list, which is ascending: {0, 2, 1} before a press on item 1
// reads {0, 1, 2} afterwards.
struct CanvasSequence {
  const char* name;
  std::vector<int> before;  // selected, the last one current
  std::vector<CanvasEvent> events;
  CanvasIndices selected;
  CanvasLog log;
  Point origin{0, 0};
};

TEST_F(CanvasViewTest, PointerSequences) {
  using E = CanvasEvent;
  // A plain press on empty canvas clears the selection at once, hence "select -1" ahead of a
  // marquee's own report. Escape goes back to the state after the press: nothing for a plain
  // marquee, the earlier items for one with Ctrl. In the Alt case the offset of 33 puts the right
  // edge at 93, 7 from item 1, and it becomes 40. The release comes without Alt and still reports
  // 40, so the offset of the last move is the one that counts.
  const CanvasSequence cases[] = {
      {"a move of exactly four units is no drag",
       {},
       {{E::Down, {40, 40}}, {E::Move, {44, 40}}, {E::Up, {44, 40}}},
       {0},
       {"select 0"}},
      {"a move beyond four units moves the item",
       {},
       {{E::Down, {40, 40}}, {E::Move, {44.1f, 40}}, {E::Move, {50, 45}}, {E::Up, {50, 45}}},
       {0},
       {"select 0", "moved 0 10,5"}},
      {"a net move of 0.3 units reports nothing",
       {},
       {{E::Down, {40, 40}}, {E::Move, {50, 40}}, {E::Move, {40.3f, 40}}, {E::Up, {40.3f, 40}}},
       {0},
       {"select 0"}},
      {"a press on a member moves the whole selection",
       {0, 2, 1},
       {{E::Down, {120, 40}}, {E::Move, {150, 40}}, {E::Up, {150, 40}}},
       {0, 1, 2},
       {"select 1", "moved 0,1,2 30,0"}},
      {"Shift+click adds without a range",
       {0},
       {{E::Down, {200, 40}, kModShift}, {E::Up, {200, 40}, kModShift}},
       {0, 2},
       {"select 2"}},
      {"Alt snaps the moved edge", {}, {{E::Down, {40, 40}}, {E::Move, {73, 40}, kModAlt}, {E::Up, {73, 40}}}, {0},
       {"select 0", "moved 0 40,0"}},
      {"without Alt the delta is exact", {}, {{E::Down, {40, 40}}, {E::Move, {73, 40}}, {E::Up, {73, 40}}}, {0},
       {"select 0", "moved 0 33,0"}},
      {"Escape during a move reports nothing",
       {},
       {{E::Down, {40, 40}}, {E::Move, {70, 40}}, {E::Escape, {}}},
       {0},
       {"select 0"}},
      {"a right press during a move starts it again from there",
       {},
       {{E::Down, {40, 40}}, {E::Move, {60, 40}}, {E::RightDown, {60, 40}}, {E::Up, {60, 40}}},
       {0},
       {"select 0"}},
      {"leaving the view while moving drags out",
       {},
       {{E::Down, {40, 40}}, {E::Move, {20, 40}}, {E::Move, {-13, 40}}, {E::Up, {-13, 40}}},
       {0},
       {"select 0", "drag out 0"}},
      {"a Ctrl marquee adds to the selection",
       {0},
       {{E::Down, {250, 250}, kModCtrl}, {E::Move, {90, 10}, kModCtrl}, {E::Up, {90, 10}, kModCtrl}},
       {0, 1, 2},
       {"select 2"}},
      {"a marquee that only touches an item leaves it",
       {},
       {{E::Down, {250, 250}}, {E::Move, {140, 10}}, {E::Up, {140, 10}}},
       {2},
       {"select -1", "select 2"}},
      {"a Ctrl marquee that meets nothing keeps the current item",
       {1},
       {{E::Down, {250, 250}, kModCtrl}, {E::Move, {240, 100}, kModCtrl}, {E::Up, {240, 100}, kModCtrl}},
       {1},
       {"select 1"}},
      {"a marquee keeps its selection",
       {3},
       {{E::Down, {250, 250}}, {E::Move, {90, 10}}, {E::Up, {90, 10}}},
       {1, 2},
       {"select -1", "select 2"}},
      {"Escape during a plain marquee leaves nothing selected",
       {1},
       {{E::Down, {250, 250}}, {E::Move, {10, 10}}, {E::Escape, {}}},
       {},
       {"select -1", "select 3", "select -1"}},
      {"Escape during a Ctrl marquee restores the earlier selection",
       {1},
       {{E::Down, {250, 250}, kModCtrl}, {E::Move, {10, 10}, kModCtrl}, {E::Escape, {}}},
       {1},
       {"select 3", "select 1"}},
      {"a middle drag pans", {}, {{E::MiddleDown, {150, 150}}, {E::Move, {170, 140}}, {E::Up, {170, 140}}}, {}, {},
       {-20, 10}},
      {"Escape during a pan puts the origin back",
       {},
       {{E::MiddleDown, {150, 150}}, {E::Move, {170, 140}}, {E::Escape, {}}},
       {},
       {}},
  };
  for (const CanvasSequence& c : cases) {
    FourItemHost();
    // The setup passes false for the notification, so the log holds just what the events cause.
    canvas_->SetSelectedIndices(c.before, c.before.empty() ? -1 : c.before.back(), false);
    for (const CanvasEvent& e : c.events) {
      Send(*host_, e);
    }
    EXPECT_EQ(canvas_->SelectedIndices(), c.selected) << c.name;
    EXPECT_EQ(Take(), c.log) << c.name;
    // Each sequence has to end with no gesture and no press left over, whether it ended by a
    // release, by Escape or by dragging out. Anything left would take hold of the next pointer
    // move.
    EXPECT_EQ(canvas_->Gesture(), CanvasGesture::None) << c.name;
    EXPECT_FALSE(canvas_->IsPressed()) << c.name;
    EXPECT_FLOAT_EQ(canvas_->Origin().x, c.origin.x) << c.name;
    EXPECT_FLOAT_EQ(canvas_->Origin().y, c.origin.y) << c.name;
  }
}

TEST_F(CanvasViewTest, WheelPansAndZoomsAboutThePointer) {
  struct Case {
    // The table holds functions because the host has a separate call for notches, precise deltas
    // and pinches, and each gives its answer as a bool that the loop checks.
    const char* name;
    std::function<bool(HeadlessHost&)> send;
    float zoom;
    Point origin;  // ignored for zooms, which keep the pointer's canvas point
  };
  const Point at{120, 90};
  // Scrolling moves the origin against the delta: -1 notch gives +48, and a precise (-30, 12)
  // gives (30, -12). At zoom 1 view and canvas units are the same, so the numbers carry over
  // directly.
  const Case cases[] = {
      {"a notch scrolls 48 units", [&](HeadlessHost& h) { return h.Wheel(at, -1, 0); }, 1, {0, 48}},
      {"Shift scrolls horizontally", [&](HeadlessHost& h) { return h.Wheel(at, -1, kModShift); }, 1, {48, 0}},
      {"precise deltas move both ways", [&](HeadlessHost& h) { return h.PixelScroll(at, -30, 12, 0); }, 1,
       {30, -12}},
      {"Alt zooms by a step", [&](HeadlessHost& h) { return h.Wheel(at, 1, kModAlt); }, 1.15f, {}},
      {"Ctrl zooms by a step", [&](HeadlessHost& h) { return h.Wheel(at, -1, kModCtrl); }, 1 / 1.15f, {}},
      {"a pinch zooms by its scale", [&](HeadlessHost& h) { return h.Zoom(at, 1.5f, 0); }, 1.5f, {}},
  };
  for (const Case& c : cases) {
    FourItemHost();
    const Point under = canvas_->ViewToCanvas(at);
    EXPECT_TRUE(c.send(*host_)) << c.name;
    EXPECT_NEAR(canvas_->Zoom(), c.zoom, 1e-5) << c.name;
    // A zoom moves the origin as well, so its cases are judged by the canvas point under the
    // pointer. The cases that stay at zoom 1 are judged by the origin itself.
    if (c.zoom != 1) {
      EXPECT_NEAR(canvas_->ViewToCanvas(at).x, under.x, 1e-3) << c.name;
      EXPECT_NEAR(canvas_->ViewToCanvas(at).y, under.y, 1e-3) << c.name;
    } else {
      EXPECT_FLOAT_EQ(canvas_->Origin().x, c.origin.x) << c.name;
      EXPECT_FLOAT_EQ(canvas_->Origin().y, c.origin.y) << c.name;
    }
  }
  FourItemHost();
  // An empty delta and a scale that is not a number are answered with false, so the event counts
  // as not handled, and the zoom stays as it was.
  EXPECT_FALSE(host_->PixelScroll(at, 0, 0, 0));
  EXPECT_FALSE(host_->Zoom(at, NAN, 0));
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1);
}

TEST_F(CanvasViewTest, KeysNavigateNudgeAndEdit) {
  struct Case {
    const char* name;
    std::vector<int> before;
    std::uint32_t key, modifiers;
    bool handled;
    CanvasIndices selected;
    std::int32_t current;
    CanvasLog log;
  };
  // An arrow that finds no neighbour is still handled, so it does not go on to something else, but
  // it reports nothing. Ctrl+A keeps item 2 as the current one and reports that, not the last item
  // added. A nudge leaves the selection alone and passes on the offset, 8 units or 32 with Shift.
  const Case cases[] = {
      {"Right without a current item picks the first", {}, kKeyRight, 0, true, {0}, 0, {"select 0"}},
      {"Left without a current item picks the last", {}, kKeyLeft, 0, true, {3}, 3, {"select 3"}},
      {"Right goes to the overlapping neighbour", {0}, kKeyRight, 0, true, {1}, 1, {"select 1"}},
      {"Down from item 0", {0}, kKeyDown, 0, true, {3}, 3, {"select 3"}},
      {"no neighbour: consumed, unchanged", {0}, kKeyLeft, 0, true, {0}, 0, {}},
      {"Shift+Right adds the neighbour", {0}, kKeyRight, kModShift, true, {0, 1}, 1, {"select 1"}},
      {"Alt+Right nudges by 8", {0, 2}, kKeyRight, kModAlt, true, {0, 2}, 2, {"nudged 0,2 8,0"}},
      {"Shift+Alt+Up nudges by 32", {1}, kKeyUp, kModAlt | kModShift, true, {1}, 1, {"nudged 1 0,-32"}},
      {"a nudge needs a selection", {}, kKeyRight, kModAlt, false, {}, -1, {}},
      {"End picks the lowest item", {1}, kKeyEnd, 0, true, {3}, 3, {"select 3"}},
      {"Home picks the top-left item", {3}, kKeyHome, 0, true, {0}, 0, {"select 0"}},
      {"Ctrl+A selects everything", {2}, 65, kModCtrl, true, {0, 1, 2, 3}, 2, {"select 2"}},
      {"A alone is not handled", {2}, 65, 0, false, {2}, 2, {}},
      {"Delete without a callback is consumed", {2}, 46, 0, true, {2}, 2, {}},
      {"F2 without a current item is not handled", {}, 113, 0, false, {}, -1, {}},
      {"Escape without a gesture is not handled", {1}, kKeyEscape, 0, false, {1}, 1, {}},
  };
  for (const Case& c : cases) {
    FourItemHost();
    // FourItemHost has just built another canvas, so the focus has to be given again in each round
    // before a key can reach it.
    host_->Focus(canvas_.get());
    canvas_->SetSelectedIndices(c.before, c.before.empty() ? -1 : c.before.back(), false);
    EXPECT_EQ(host_->KeyDown(c.key, c.modifiers, HeadlessHost::KeyRepeat::No), c.handled) << c.name;
    EXPECT_EQ(canvas_->SelectedIndices(), c.selected) << c.name;
    EXPECT_EQ(canvas_->CurrentIndex(), c.current) << c.name;
    EXPECT_EQ(Take(), c.log) << c.name;
  }
  // Neither neighbour overlaps: the cross distance counts twice, so the
  // farther item nearly in line (70 + 2 x 12) beats the nearer one off to the
  // side (20 + 2 x 40).
  Host(300, 300, {{0, 0, 10, 10}, {20, 40, 10, 10}, {70, 12, 10, 10}});
  canvas_->ZoomAt({0, 0}, 1);
  canvas_->SetOrigin({0, 0});
  host_->Focus(canvas_.get());
  canvas_->SetSelectedIndices({0}, 0, false);
  EXPECT_TRUE(host_->KeyDown(kKeyRight, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(canvas_->CurrentIndex(), 2);
  FourItemHost();
  host_->Focus(canvas_.get());
  // Key 187 goes in by one step and 109 back out by one, which returns the zoom to 1. Key 48 fits
  // the items, and their height of 220 is the tighter side.
  EXPECT_TRUE(host_->KeyDown(187, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1.15f);
  EXPECT_TRUE(host_->KeyDown(109, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1);
  EXPECT_TRUE(host_->KeyDown(48, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_FLOAT_EQ(canvas_->Zoom(), (300 - 44) / 220.0f);  // the items span 200 x 220
}

TEST_F(CanvasViewTest, AutomationItemsAndRevealing) {
  FourItemHost();
  std::vector<int> menus;
  // The callbacks are called by the canvas itself here, with no pointer event behind them, so the
  // test sees exactly the index each point resolves to.
  canvas_->ContextMenuCallback = [&](int i, Point) { menus.push_back(i); };
  EXPECT_TRUE(canvas_->OnContextMenu({40, 40}));
  EXPECT_TRUE(canvas_->OnContextMenu({250, 250}));
  EXPECT_EQ(menus, (std::vector<int>{0, -1}));  // the item under the point, or none
  EXPECT_EQ(canvas_->AccessibleItemCount(), 4u);
  // Without ItemText the default name counts from 1. An index past the end gets an empty name and
  // does not fail.
  EXPECT_EQ(canvas_->AccessibleItemName(3), L"Canvas item 4");
  EXPECT_EQ(canvas_->AccessibleItemName(4), L"");
  canvas_->ItemText = [](std::size_t i) { return i == 1 ? std::wstring(L"one") : std::wstring(); };
  EXPECT_EQ(canvas_->AccessibleItemName(1), L"one");
  EXPECT_TRUE(canvas_->SelectAccessibleItem(1));
  EXPECT_FALSE(canvas_->SelectAccessibleItem(4));
  // The second argument keeps the other selected items and the third takes the item out. Removing
  // the only selected item leaves no current item, which is reported as -1.
  canvas_->SetItemSelection(1, false, true);
  EXPECT_EQ(canvas_->CurrentIndex(), -1);
  EXPECT_EQ(Take(), (CanvasLog{"select 1", "select -1"}));
  // Adding keeps the others only with multi-select; invoking selects alone.
  canvas_->SetItemSelection(0, false, false);
  canvas_->SetItemSelection(2, true, false);
  EXPECT_EQ(canvas_->SelectedIndices(), (std::vector<std::uint32_t>{0, 2}));
  canvas_->InvokeAccessibleItem(3);
  EXPECT_EQ(canvas_->SelectedIndices(), (std::vector<std::uint32_t>{3}));
  canvas_->MultiSelect = false;
  canvas_->SetItemSelection(1, true, false);
  EXPECT_EQ(canvas_->SelectedIndices(), (std::vector<std::uint32_t>{1}));
  canvas_->MultiSelect = true;
  // Drops the reports of the selection steps above, so they cannot mix with anything later.
  Take();
  // At zoom 2 an item starting 5 units left of the content moves the origin
  // by (12 + 5) / 2 to the left.
  canvas_->SetZoom(2);
  // Item 0 starts at canvas 20, so its view position is (20 - 22.5) x 2 = -5.
  canvas_->SetOrigin({22.5f, 0});
  ASSERT_FLOAT_EQ(canvas_->ItemRectInView(0).x, -5);
  canvas_->ScrollItemIntoView(0);
  EXPECT_FLOAT_EQ(canvas_->Origin().x, 22.5f - 8.5f);
  // The other edges at zoom 2 (the view is 300 square, the margin 12).
  struct Reveal {
    std::uint64_t item;
    Point origin, after;
  };
  // An item past the far edge is brought to 300 - 12 = 288 in view units, and the distance is
  // halved for the canvas: (440 - 288) / 2 = 76. At the near edge an item at 0 needs 12 view
  // units, so the origin goes back by 6, from 20 to 14. The axis that already fits keeps its
  // origin.
  const Reveal reveals[] = {
      {2, {0, 0}, {(440 - 288) / 2.0f, 0}},  // item 2 spans 360..440 in view
      {0, {0, 20}, {0, 20 - 6}},             // item 0 starts at the top edge
      {3, {0, 0}, {0, (480 - 288) / 2.0f}},  // item 3 spans 400..480 in view
  };
  for (const Reveal& r : reveals) {
    canvas_->SetOrigin(r.origin);
    // Cleared after SetOrigin, so that a paint flag seen below comes from revealing the item and
    // not from placing the view.
    canvas_->ClearDirtyFlags(kDirtyAll);
    canvas_->ScrollItemIntoView(r.item);
    EXPECT_FLOAT_EQ(canvas_->Origin().x, r.after.x) << r.item;
    EXPECT_FLOAT_EQ(canvas_->Origin().y, r.after.y) << r.item;
    EXPECT_NE(canvas_->DirtyFlags() & kDirtyPaint, 0u) << r.item;
  }
  // Selecting or invoking from automation reveals the item as well.
  canvas_->SetOrigin({0, 0});
  EXPECT_TRUE(canvas_->SelectAccessibleItem(2));
  EXPECT_FLOAT_EQ(canvas_->Origin().x, (440 - 288) / 2.0f);
  canvas_->SetOrigin({0, 0});
  canvas_->InvokeAccessibleItem(3);
  EXPECT_FLOAT_EQ(canvas_->Origin().y, (480 - 288) / 2.0f);
  // Revealing leaves a pending fit pending.
  canvas_->SetItems({});
  canvas_->SetItems(FourItems());
  ASSERT_TRUE(canvas_->IsFitPending());
  canvas_->ScrollItemIntoView(0);
  EXPECT_TRUE(canvas_->IsFitPending());
}

TEST_F(CanvasViewTest, HoverFollowsThePointerAcrossAnItemAndShowsItsTooltip) {
  FourItemHost();
  canvas_->TooltipText = [](std::size_t i) { return L"item " + std::to_wstring(i); };
  canvas_->UpdateHover({30, 40});  // item 0 spans 20..60
  EXPECT_EQ(canvas_->HoverIndex(), 0);
  // The position is the share of the item's width that lies left of the pointer: (30 - 20) / 40 =
  // 0.25, and 0.75 for a pointer at 50.
  EXPECT_FLOAT_EQ(canvas_->HoverPosition(), 0.25f);
  EXPECT_EQ(canvas_->HelpText({30, 40}), L"item 0");
  canvas_->UpdateHover({50, 40});
  EXPECT_FLOAT_EQ(canvas_->HoverPosition(), 0.75f);
  canvas_->ClearDirtyFlags(kDirtyAll);
  canvas_->UpdateHover({50, 40});  // unchanged: no repaint
  EXPECT_EQ(canvas_->DirtyFlags() & kDirtyPaint, 0u);
  canvas_->UpdateHover({80, 40});  // between the items
  EXPECT_EQ(canvas_->HoverIndex(), -1);
  EXPECT_FLOAT_EQ(canvas_->HoverPosition(), 0);
  EXPECT_EQ(canvas_->HelpText({80, 40}), L"");
  // The same place on the next item is another hover.
  canvas_->UpdateHover({30, 40});
  // Both points lie a quarter of the way across their item, so the position alone does not change.
  // The hover has to compare the item as well, or the move from item 0 to item 1 would be missed.
  canvas_->UpdateHover({110, 40});  // item 1 spans 100..140
  EXPECT_EQ(canvas_->HoverIndex(), 1);
  EXPECT_FLOAT_EQ(canvas_->HoverPosition(), 0.25f);
  EXPECT_EQ(canvas_->HelpText({110, 40}), L"item 1");
}

TEST_F(CanvasViewTest, AutoScrollStepFollowsAMarqueeNearTheEdge) {
  FourItemHost();
  // With no gesture there is nothing to scroll for, so the answer is false. A true answer means
  // that the view is still scrolling.
  EXPECT_FALSE(canvas_->AutoScrollStep(0.05));
  host_->PointerDown({250, 250}, 1, 0);
  // The pointer stops 5 units above the bottom edge. A plain marquee from empty canvas takes no
  // item at the start, and the scroll depends on where the pointer is, not on what is selected.
  host_->PointerMove({150, 295}, 0);
  ASSERT_EQ(canvas_->Gesture(), CanvasGesture::Marquee);
  EXPECT_TRUE(canvas_->AutoScrollStep(0.05));
  EXPECT_GT(canvas_->Origin().y, 0);
  host_->PointerMove({150, 150}, 0);
  EXPECT_FALSE(canvas_->AutoScrollStep(0.05));
  // Called directly, without a pointer event, so UpdateMarquee itself has to keep the point that
  // AutoScrollStep reads.
  canvas_->UpdateMarquee({150, 2});  // the band now reaches the top edge
  EXPECT_TRUE(canvas_->AutoScrollStep(0.05));
}

TEST_F(CanvasViewTest, SelectItemTogglesAddsOrSelectsAlone) {
  struct Case {
    const char* name;
    bool multi;
    std::vector<int> before;  // the last one current and anchor
    std::int32_t index;
    std::uint32_t flags;
    CanvasIndices after;
    std::int32_t current, anchor;
  };
  // The current item need not be selected: taking item 2 out leaves {0}, with 2 still current and
  // the anchor. An index of -1 clears the selection just when no flag asks to keep it; with Ctrl
  // or Shift a miss leaves selection, current item and anchor untouched.
  const Case cases[] = {
      {"Ctrl takes a member out", true, {0, 2}, 2, CanvasView::kSelectToggle, {0}, 2, 2},
      {"Ctrl adds an item", true, {0}, 2, CanvasView::kSelectToggle, {0, 2}, 2, 2},
      {"without multi-select Ctrl selects alone", false, {0}, 2, CanvasView::kSelectToggle, {2}, 2, 2},
      {"no item, no flags: cleared", true, {0, 2}, -1, CanvasView::kSelectAlone, {}, -1, -1},
      {"no item with Ctrl: unchanged", true, {0, 2}, -1, CanvasView::kSelectToggle, {0, 2}, 2, 2},
      {"no item with Shift: unchanged", true, {0, 2}, -1, CanvasView::kSelectAdd, {0, 2}, 2, 2},
  };
  for (const Case& c : cases) {
    FourItemHost();
    canvas_->MultiSelect = c.multi;
    // back() needs a filled list, so each case here starts with at least one selected item.
    canvas_->SetSelectedIndices(c.before, c.before.back(), false);
    canvas_->SelectItem(c.index, c.flags);
    EXPECT_EQ(canvas_->SelectedIndices(), c.after) << c.name;
    EXPECT_EQ(canvas_->CurrentIndex(), c.current) << c.name;
    EXPECT_EQ(canvas_->AnchorIndex(), c.anchor) << c.name;
  }
}

TEST_F(CanvasViewTest, AutoScrollCarriesMovedItemsAndGrowsTheMarquee) {
  // A pan near the edge does not scroll by itself.
  FourItemHost();
  host_->PointerDown({150, 150}, 3, 0);
  host_->PointerMove({150, 295}, 0);
  ASSERT_EQ(canvas_->Gesture(), CanvasGesture::Panning);
  EXPECT_FALSE(canvas_->AutoScrollStep(0.05));
  host_->PointerUp({150, 295}, 3, 0);
  // Moved items stay under the pointer as the view scrolls, which moves by
  // the same view distance at any zoom.
  Point scrolled[2] = {};
  for (int k = 0; k < 2; ++k) {
    const float zoom = k == 0 ? 1.0f : 2.0f;
    FourItemHost();
    canvas_->ZoomAt({0, 0}, zoom);
    canvas_->SetOrigin({0, 0});
    // The distance from the item's top to the pointer, in view units: 50 - 20 = 30 at zoom 1 and
    // 50 - 40 = 10 at zoom 2. It is measured before the press, while the item is still drawn at
    // its own place.
    const float grab = 50 - canvas_->ItemRectInView(0).y;  // the same across: the item is square
    host_->PointerDown({50, 50}, 1, 0);
    host_->PointerMove({295, 295}, 0);  // the bottom-right corner: both axes scroll
    ASSERT_EQ(canvas_->Gesture(), CanvasGesture::MovingItems);
    EXPECT_TRUE(canvas_->AutoScrollStep(0.05)) << zoom;
    scrolled[k] = canvas_->Origin();
    EXPECT_GT(scrolled[k].x, 0) << zoom;
    EXPECT_GT(scrolled[k].y, 0) << zoom;
    // The origin has moved, so the drag offset has to grow by the same amount. If it did not, the
    // item would slide away from the pointer by the distance scrolled.
    EXPECT_NEAR(canvas_->ItemRectInView(0).x, 295 - grab, 1e-3) << zoom;
    EXPECT_NEAR(canvas_->ItemRectInView(0).y, 295 - grab, 1e-3) << zoom;
    host_->KeyDown(kKeyEscape, 0, HeadlessHost::KeyRepeat::No);
  }
  // The origin is in canvas units, where the same view distance counts half as much at zoom 2.
  EXPECT_NEAR(scrolled[0].x, 2 * scrolled[1].x, 1e-3);
  EXPECT_NEAR(scrolled[0].y, 2 * scrolled[1].y, 1e-3);
  // A right press during the move takes the pointer point where it pressed:
  // away from the edge nothing scrolls.
  FourItemHost();
  host_->PointerDown({50, 50}, 1, 0);
  host_->PointerMove({295, 295}, 0);
  ASSERT_EQ(canvas_->Gesture(), CanvasGesture::MovingItems);
  host_->PointerDown({150, 150}, 2, 0);
  EXPECT_FALSE(canvas_->AutoScrollStep(0.05));
  host_->KeyDown(kKeyEscape, 0, HeadlessHost::KeyRepeat::No);
  // A marquee takes what the scroll brings under it, and a pending fit is
  // given up.
  FourItemHost();
  std::vector<Rect> items = FourItems();
  // The added item starts at y 300, just below the 300-unit view. The band ends at 295, 5 units
  // short of it, so it can be reached only by scrolling.
  items.push_back({180, 300, 40, 40});
  canvas_->SetItems({});
  canvas_->SetItems(items);
  ASSERT_TRUE(canvas_->IsFitPending());
  host_->PointerDown({250, 100}, 1, 0);
  host_->PointerMove({150, 295}, 0);
  ASSERT_EQ(canvas_->Gesture(), CanvasGesture::Marquee);
  ASSERT_TRUE(canvas_->SelectedIndices().empty());
  // The count limit ends the loop if the item is never reached, and the test then fails on the
  // selection rather than running for ever.
  for (int i = 0; i < 100 && canvas_->SelectedIndices().empty(); ++i) canvas_->AutoScrollStep(0.05);
  EXPECT_EQ(canvas_->SelectedIndices(), (CanvasIndices{4}));
  EXPECT_FALSE(canvas_->IsFitPending());
  host_->KeyDown(kKeyEscape, 0, HeadlessHost::KeyRepeat::No);
}

// The setters both item views share: invalid indices are dropped and the
// primary index is always an item or -1.
TEST_F(CanvasViewTest, SelectionSettersReportOnlyValidPrimaries) {
  struct Case {
    std::vector<int> indices;
    std::int32_t primary;
    CanvasIndices selected;
    std::int32_t reported;
  };
  // Without a valid primary the first index that is left takes its place: {15, 4} gives 4, and {2,
  // 7} with primary 12 gives 2. A valid primary stands even with nothing selected, as in the case
  // with an empty list and 3, so the reported item is not always a selected one.
  const Case cases[] = {
      {{15}, -1, {}, -1}, {{15, 4}, -1, {4}, 4}, {{2, 7}, 7, {2, 7}, 7}, {{2, 7}, 12, {2, 7}, 2}, {{}, 3, {}, 3},
      {{-4, 9}, -1, {9}, 9},
  };
  for (const Case& c : cases) {
    Host(300, 300, std::vector<Rect>(10, Rect{0, 0, 10, 10}));
    auto grid = std::make_shared<GridView>();
    grid->SetItemCount(10);
    std::vector<int> reports;
    // Both views write to one list, the grid first, so each case expects its value twice.
    grid->SelectionCallback = [&](int i) { reports.push_back(i); };
    canvas_->SelectionCallback = [&](int i) { reports.push_back(i); };
    grid->SetSelectedIndices(c.indices, c.primary, true);
    canvas_->SetSelectedIndices(c.indices, c.primary, true);
    EXPECT_EQ(grid->SelectedIndices(), c.selected);
    EXPECT_EQ(canvas_->SelectedIndices(), c.selected);
    EXPECT_EQ(reports, (std::vector<int>{c.reported, c.reported}));
    EXPECT_EQ(canvas_->AnchorIndex(), c.reported);
  }
  // One item, or none when the index is not an item; reported only when asked.
  struct One {
    std::int32_t index;
    bool notify;
    CanvasIndices selected;
    std::int32_t current;
    std::vector<int> reported;
  };
  // An index past the end clears the selection and is reported as -1, not as the number that was
  // given. With notify off the selection changes in the same way and the list stays empty.
  const One ones[] = {{3, true, {3}, 3, {3, 3}}, {12, true, {}, -1, {-1, -1}}, {3, false, {3}, 3, {}}};
  for (const One& c : ones) {
    Host(300, 300, std::vector<Rect>(10, Rect{0, 0, 10, 10}));
    auto grid = std::make_shared<GridView>();
    grid->SetItemCount(10);
    grid->SetSelectedIndices({1, 2}, 2, false);
    canvas_->SetSelectedIndices({1, 2}, 2, false);
    std::vector<int> reports;
    grid->SelectionCallback = [&](int i) { reports.push_back(i); };
    canvas_->SelectionCallback = [&](int i) { reports.push_back(i); };
    // The setup selection has already asked for a repaint, so the flags are cleared to see what
    // SetSelectedIndex alone asks for.
    canvas_->ClearDirtyFlags(kDirtyAll);
    grid->SetSelectedIndex(c.index, c.notify);
    canvas_->SetSelectedIndex(c.index, c.notify);
    EXPECT_EQ(grid->SelectedIndices(), c.selected) << c.index;
    EXPECT_EQ(canvas_->SelectedIndices(), c.selected) << c.index;
    EXPECT_EQ(grid->CurrentIndex(), c.current) << c.index;
    EXPECT_EQ(canvas_->CurrentIndex(), c.current) << c.index;
    EXPECT_EQ(reports, c.reported) << c.index;
    EXPECT_NE(canvas_->DirtyFlags() & kDirtyPaint, 0u) << c.index;
  }
  Host(300, 300, std::vector<Rect>(3, Rect{0, 0, 10, 10}));
  canvas_->SelectAll();
  EXPECT_EQ(canvas_->SelectedIndices(), (CanvasIndices{0, 1, 2}));
  EXPECT_EQ(canvas_->AnchorIndex(), 0) << "the canvas anchors at the new primary";
  Host(300, 300, {});
  // Host has built a new canvas with the fixture's own callback, so reports go to log_ again.
  // Selecting everything in an empty list reports nothing.
  canvas_->SelectAll();
  EXPECT_TRUE(Take().empty());
  Host(300, 300, std::vector<Rect>(3, Rect{0, 0, 10, 10}));
  canvas_->MultiSelect = false;
  // Without multi-select the call does nothing at all; it does not fall back to selecting one
  // item.
  canvas_->SelectAll();
  EXPECT_TRUE(canvas_->SelectedIndices().empty());
  EXPECT_TRUE(Take().empty());
}

// The view positions of the vertical and horizontal grid lines, each checked
// to run across the whole content in the line colour.
struct GridLines {
  std::vector<float> xs, ys;
};

TEST_F(CanvasViewTest, BackgroundAndGridLinesFollowTheOriginAndZoom) {
  struct Case {
    const char* name;
    float zoom;
    Point origin;
    std::vector<float> lines;  // the same along both axes
  };
  // The content is inset by 10 on every side: 280 x 280 from (10, 10).
  const Case cases[] = {
      {"zoom 1: the last line lies on the far edge", 1, {8, 8}, {2, 34, 66, 98, 130, 162, 194, 226, 258, 290}},
      {"zoom 2", 2, {8, 8}, {-6, 58, 122, 186, 250}},
      {"zoom 0.25: every 64 canvas units", 0.25f, {0, 0},
       {10, 26, 42, 58, 74, 90, 106, 122, 138, 154, 170, 186, 202, 218, 234, 250, 266, 282}},
  };
  Color line = ThemeColorNumber(theme_number::kSeparator);
  line.a = 0.42f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FourItemHost();
    // The padding changes the content area, so the layout has to run again before the zoom and
    // origin are set and the canvas is painted.
    canvas_->SetPadding({10, 10, 10, 10});
    host_->Layout();
    canvas_->ZoomAt({0, 0}, c.zoom);
    canvas_->SetOrigin(c.origin);
    recorder_.ClearForReuse();
    canvas_->OnPaint(renderer_);
    ASSERT_FALSE(recorder_.Records().empty());
    // The background has to be the first record, as anything painted before it would be covered.
    const render::PrimitiveRecord& background = recorder_.Records().front();
    EXPECT_EQ(background.kind, render::PrimitiveKind::Rect);
    EXPECT_EQ(background.geometry, (std::array<float, 4>{10, 10, 280, 280}));
    EXPECT_EQ(background.color, Packed(theme_number::kSurfaceSunken));
    GridLines seen;
    for (const auto& r : recorder_.Records()) {
      if (r.kind != render::PrimitiveKind::Line) continue;
      EXPECT_EQ(r.color, Packed(line));
      EXPECT_EQ(r.param, 1);
      testing::ExpectRect(recorder_.ClipRects()[r.clip_id], {10, 10, 280, 280});
      // Equal x at both ends marks a vertical line. Its other two coordinates then have to reach
      // from edge to edge of the content, 10 to 290.
      if (r.geometry[0] == r.geometry[2]) {
        seen.xs.push_back(r.geometry[0]);
        EXPECT_EQ(r.geometry[1], 10);
        EXPECT_EQ(r.geometry[3], 290);
      } else {
        seen.ys.push_back(r.geometry[1]);
        EXPECT_EQ(r.geometry[0], 10);
        EXPECT_EQ(r.geometry[2], 290);
      }
    }
    EXPECT_EQ(seen.xs, c.lines);
    EXPECT_EQ(seen.ys, c.lines);
  }
  // However large the view, at most 4096 lines run each way.
  FourItemHost();
  // Arranged directly, since the host's own view is 300 square. At a spacing of 32 this size would
  // take about 140000 / 32 = 4375 lines each way, so the limit of 4096 is really reached.
  canvas_->Arrange({0, 0, 140000, 140000});
  canvas_->ZoomAt({0, 0}, 1);
  canvas_->SetOrigin({0, 0});
  recorder_.ClearForReuse();
  canvas_->OnPaint(renderer_);
  int vertical = 0;
  int horizontal = 0;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Line) ++(r.geometry[0] == r.geometry[2] ? vertical : horizontal);
  EXPECT_EQ(vertical, 4096);
  EXPECT_EQ(horizontal, 4096);
}

TEST_F(CanvasViewTest, PaintsHoverSelectionAndFocusAroundTheItemsInView) {
  SeparateFocusFromAccent();
  struct Cell {
    std::size_t index;
    Rect rect;
    bool selected, hovered;
  };
  struct Case {
    const char* name;
    Point pointer;
    std::int32_t hovered;
    bool focused;
  };
  // 300 x 150: item 3 (at y 200) lies below the view. Item 1 is selected.
  const Case cases[] = {{"item 0 hovered", {40, 40}, 0, true},
                        {"the selected item hovered", {120, 40}, 1, true},
                        {"without keyboard focus", {40, 40}, 0, false}};
  const float radius = ThemeMetricNumber(theme_number::kRadiusSmall);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new painter for each case, so the calls counted below belong to this round alone.
    testing::RecordingChromePainter painter;
    Host(300, 150, FourItems());
    canvas_->ZoomAt({0, 0}, 1);
    canvas_->SetOrigin({0, 0});
    canvas_->SetSelectedIndices({1}, 1, false);
    // The hover comes from a real pointer move through the host. It has to follow the zoom and
    // origin settings, which decide what lies under the pointer.
    host_->PointerMove(c.pointer, 0);
    if (c.focused) host_->Focus(canvas_.get());
    std::vector<Cell> cells;
    canvas_->ItemPainter = [&](Renderer&, std::size_t i, const Rect& r, bool selected, bool hovered) {
      cells.push_back({i, r, selected, hovered});
    };
    // Whatever was recorded in an earlier round is dropped, so the records come from the one
    // OnPaint below.
    recorder_.ClearForReuse();
    canvas_->OnPaint(renderer_);

    ASSERT_EQ(cells.size(), 3u) << "the item below the view is not painted";
    for (const Cell& cell : cells) {
      testing::ExpectRect(cell.rect, canvas_->ItemRectInView(cell.index));
      EXPECT_EQ(cell.selected, cell.index == 1) << cell.index;
      EXPECT_EQ(cell.hovered, cell.index == static_cast<std::size_t>(c.hovered)) << cell.index;
    }
    std::vector<render::PrimitiveRecord> fills, strokes;
    // Filled and stroked rounded rectangles are sorted by their flag. Other kinds, such as the
    // grid lines and the background, are left out.
    for (const auto& r : recorder_.Records()) {
      if (r.kind != render::PrimitiveKind::RoundedRect) continue;
      (r.flags & render::kRecordStroke ? strokes : fills).push_back(r);
    }
    // The hover fill only under an unselected item; the outline only round the selected one.
    ASSERT_EQ(fills.size(), c.hovered == 0 ? 1u : 0u);
    if (c.hovered == 0) {
      // The item's 20 to 60 is widened by 3 on each side: it starts at 17 and is 40 + 6 = 46 long.
      // The outline and the selection fill of item 1 use the same margin, from 97.
      EXPECT_EQ(fills[0].geometry, (std::array<float, 4>{17, 17, 46, 46}));
      EXPECT_EQ(fills[0].param, radius);
      EXPECT_EQ(fills[0].color, Packed(theme_number::kHoverBackground));
    }
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].geometry, (std::array<float, 4>{97, 17, 46, 46}));
    EXPECT_EQ(strokes[0].param, radius);
    EXPECT_EQ(strokes[0].color, Packed(theme_number::kAccent));
    // The stroke width is kept in aux as a fixed-point number, so the expected 1.5 goes through
    // the recorder's own conversion.
    EXPECT_EQ(strokes[0].aux, render::PrimitiveRecorder::ToFixed8(1.5f));

    ASSERT_EQ(painter.calls.size(), c.focused ? 2u : 1u);
    EXPECT_EQ(painter.calls[0].kind, ChromeElement::EditArea);
    const ChromeElementArgs& selected = painter.calls[0].args;
    testing::ExpectRect(selected.Bounds, {97, 17, 46, 46});
    EXPECT_EQ(selected.State, kChromeSelected);
    EXPECT_EQ(Packed(selected.Fill), Packed(theme_number::kSelectionBackground));
    // The chrome call carries just the fill. The outline is the separate stroked record checked
    // above, so a stroke here would draw it twice.
    EXPECT_EQ(selected.Stroke.a, 0);
    EXPECT_EQ(selected.StrokeWidth, 0);
    EXPECT_EQ(selected.Radius, radius);
    EXPECT_EQ(selected.Elevation, 0);
    if (!c.focused) continue;
    EXPECT_EQ(painter.calls[1].kind, ChromeElement::FocusRing);
    const ChromeElementArgs& ring = painter.calls[1].args;
    // The ring lies half a unit inside the 300 x 150 view on each side, which leaves 299 x 149. It
    // goes round the whole view, not round the current item.
    testing::ExpectRect(ring.Bounds, {0.5f, 0.5f, 299, 149});
    EXPECT_EQ(ring.State, kChromeFocused);
    EXPECT_EQ(ring.Fill.a, 0);
    Color half = ThemeColorNumber(theme_number::kFocusBorder);
    half.a = 0.5f;
    EXPECT_EQ(Packed(ring.Stroke), Packed(half));
    EXPECT_EQ(ring.StrokeWidth, ThemeMetricNumber(theme_number::kFocusRingWidth));
    EXPECT_EQ(ring.Radius, 0);
  }
}

TEST_F(CanvasViewTest, TheMarqueeBandIsPaintedOnlyOnceItMovesOverItems) {
  SeparateFocusFromAccent();
  struct Case {
    const char* name;
    bool items;
    Point to;
    bool band;
  };
  // The second pointer position is (2, 2) from the press, about 2.8 units, which is within the
  // four that a press may drift before it becomes a drag.
  const Case cases[] = {
      {"a band from the press to the pointer", true, {200, 180}, true},
      {"a press that has not moved", true, {248, 248}, false},
      {"an empty canvas has no band", false, {200, 180}, false},
  };
  Color tint = ThemeColorNumber(theme_number::kAccent);
  tint.a = 0.12f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingChromePainter painter;
    Host(300, 300, c.items ? FourItems() : std::vector<Rect>{});
    canvas_->ZoomAt({0, 0}, 1);
    canvas_->SetOrigin({0, 0});
    host_->PointerDown({250, 250}, 1, 0);
    host_->PointerMove(c.to, 0);
    recorder_.ClearForReuse();
    canvas_->OnPaint(renderer_);
    std::vector<render::PrimitiveRecord> band;
    // The drag goes up and to the left, so the band's left edge is the pointer's x. Looking for
    // that x among the plain rectangles leaves out the background, which starts at 0.
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Rect && r.geometry[0] == c.to.x) band.push_back(r);
    ASSERT_EQ(band.size(), c.band ? 2u : 0u);
    if (!c.band) continue;
    // From the press at (250, 250) to (200, 180): the corner is the smaller coordinate each way
    // and the size is 50 x 70. The tinted fill has to come before the outline, or it would lie
    // over it.
    for (const auto& r : band) EXPECT_EQ(r.geometry, (std::array<float, 4>{200, 180, 50, 70}));
    EXPECT_EQ(band[0].flags & render::kRecordStroke, 0);
    EXPECT_EQ(band[0].color, Packed(tint));
    EXPECT_NE(band[1].flags & render::kRecordStroke, 0);
    EXPECT_EQ(band[1].color, Packed(theme_number::kOverlayStrong));
    EXPECT_EQ(band[1].param, 1);
  }
}

TEST_F(CanvasViewTest, MeasureAndTheEmptyText) {
  CanvasView canvas;
  // The constraints are the least and greatest width, then the least and greatest height. With
  // ample room the canvas takes its natural 360 x 240; the second call holds it to 100 x 50.
  const Size natural = canvas.Measure({0, 1e9f, 0, 1e9f});
  EXPECT_EQ(natural.width, 360);
  EXPECT_EQ(natural.height, 240);
  const Size held = canvas.Measure({0, 100, 0, 50});
  EXPECT_EQ(held.width, 100);
  EXPECT_EQ(held.height, 50);

  Host(300, 200, {});
  canvas_->SetEmptyText(L"Drop items here");
  recorder_.ClearForReuse();
  canvas_->OnPaint(renderer_);
  ASSERT_EQ(DrawnTexts(), std::vector<std::wstring>{L"Drop items here"});
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>{Packed(theme_number::kTextMuted)});
  for (const auto& r : recorder_.Records()) {
    if (r.kind != render::PrimitiveKind::Text) continue;
    // For a text record, aux is the index of its run, which holds the size and flags.
    const render::TextRunRecord& run = recorder_.TextRuns()[r.aux];
    EXPECT_EQ(run.size, ThemeMetricNumber(theme_number::kFontSize));
    EXPECT_EQ(run.flags & kTextRunBold, 0);
    EXPECT_NE(run.flags & kTextRunEllipsis, 0);
    // The two alignments are packed into the flags, two bits each, starting at bit 3 and at bit 5.
    // Both have to be centred, within a text box that is the whole view.
    EXPECT_EQ((run.flags >> 3) & 3, kTextAlignCentre);
    EXPECT_EQ((run.flags >> 5) & 3, kTextAlignCentre);
    EXPECT_EQ(r.geometry, (std::array<float, 4>{0, 0, 300, 200}));
  }
}

TEST_F(CanvasViewTest, PressesByButtonAndModifier) {
  struct Case {
    const char* name;
    std::vector<int> before;
    Point at;
    std::uint32_t button, modifiers;
    bool handled;
    CanvasIndices selected;
    CanvasGesture gesture;
    bool pressed;
  };
  const Case cases[] = {
      {"no button", {1}, {40, 40}, 0, 0, false, {1}, CanvasGesture::None, false},
      {"a fourth button", {1}, {40, 40}, 4, 0, false, {1}, CanvasGesture::None, false},
      {"a right press on an unselected item selects it", {1, 2}, {40, 40}, 2, 0, true, {0}, CanvasGesture::None, false},
      {"a right press on a member keeps the selection", {1, 2}, {120, 40}, 2, 0, true, {1, 2}, CanvasGesture::None,
       false},
      {"a right press on empty canvas keeps the selection", {1}, {250, 250}, 2, 0, true, {1}, CanvasGesture::None,
       false},
      {"a middle press pans", {1}, {40, 40}, 3, 0, true, {1}, CanvasGesture::Panning, true},
      {"a Shift press on empty canvas keeps the selection", {1}, {250, 250}, 1, kModShift, true, {1},
       CanvasGesture::PressOnCanvas, true},
      {"a press on an item", {}, {40, 40}, 1, 0, true, {0}, CanvasGesture::PressOnItem, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FourItemHost();
    canvas_->SetSelectedIndices(c.before, c.before.empty() ? -1 : c.before.back(), false);
    PointerEvent e = testing::At(c.at.x, c.at.y, c.button);
    e.modifiers = c.modifiers;
    // The canvas is called directly, without the host, so its own answer can be checked. The focus
    // goes with that answer: a button it does not handle must leave the focus alone.
    EXPECT_EQ(canvas_->OnPointerDown(e), c.handled);
    EXPECT_EQ(canvas_->SelectedIndices(), c.selected);
    EXPECT_EQ(canvas_->Gesture(), c.gesture);
    EXPECT_EQ(canvas_->IsPressed(), c.pressed);
    EXPECT_EQ(canvas_->HasFocus(), c.handled);
  }
  // A right press on a member leaves even the current item alone.
  FourItemHost();
  canvas_->SetSelectedIndices({1, 2}, 2, false);
  host_->PointerDown({120, 40}, 2, 0);
  host_->PointerUp({120, 40}, 2, 0);
  EXPECT_EQ(canvas_->CurrentIndex(), 2);
  EXPECT_TRUE(Take().empty());
  // A right press is no gesture: moving after it moves nothing.
  FourItemHost();
  host_->PointerDown({40, 40}, 2, 0);
  host_->PointerMove({120, 120}, 0);
  host_->PointerUp({120, 120}, 2, 0);
  // The one entry is the selection made by the right press. A move or a drag-out after it would
  // have added another.
  EXPECT_EQ(Take(), (CanvasLog{"select 0"}));
}

TEST_F(CanvasViewTest, GesturesMoveByTheRightAmountAndLeaveAtEveryEdge) {
  struct Case {
    const char* name;
    float zoom;
    std::vector<CanvasEvent> events;
    CanvasLog log;
    Point origin;  // after the events, relative to the starting origin
  };
  using E = CanvasEvent;
  // A pointer up to 12 units outside still moves the items: 311 in a 300-unit view reports 311 -
  // 40 = 271, while 313 drags out. The drag-out cases have no release, because the gesture ends by
  // itself. A pan of (20, -10) at zoom 2 moves the origin by (-10, 5).
  const Case cases[] = {
      {"a vertical move of 10 moves", 1, {{E::Down, {40, 40}}, {E::Move, {40, 50}}, {E::Up, {40, 50}}},
       {"select 0", "moved 0 0,10"}, {}},
      {"a second move counts from its own press", 1,
       {{E::Down, {40, 40}}, {E::Move, {60, 40}}, {E::Up, {60, 40}}, {E::Down, {120, 40}}, {E::Move, {120, 60}},
        {E::Up, {120, 60}}},
       {"select 0", "moved 0 20,0", "select 1", "moved 1 0,20"}, {}},
      {"leaving at the top drags out", 1, {{E::Down, {40, 40}}, {E::Move, {40, 20}}, {E::Move, {40, -13}}},
       {"select 0", "drag out 0"}, {}},
      {"leaving at the right drags out", 1, {{E::Down, {40, 40}}, {E::Move, {60, 40}}, {E::Move, {313, 40}}},
       {"select 0", "drag out 0"}, {}},
      {"11 units right of the view is still inside", 1,
       {{E::Down, {40, 40}}, {E::Move, {60, 40}}, {E::Move, {311, 40}}, {E::Up, {311, 40}}},
       {"select 0", "moved 0 271,0"}, {}},
      {"leaving at the bottom drags out", 1, {{E::Down, {40, 40}}, {E::Move, {40, 60}}, {E::Move, {40, 313}}},
       {"select 0", "drag out 0"}, {}},
      {"11 units outside is still inside", 1,
       {{E::Down, {40, 40}}, {E::Move, {40, 60}}, {E::Move, {40, 311}}, {E::Up, {40, 311}}},
       {"select 0", "moved 0 0,271"}, {}},
      {"Shift does not snap", 1, {{E::Down, {40, 40}}, {E::Move, {73, 40}, kModShift}, {E::Up, {73, 40}}},
       {"select 0", "moved 0 33,0"}, {}},
      {"a pan at zoom 2 moves half as far on the canvas", 2,
       {{E::MiddleDown, {150, 150}}, {E::Move, {170, 140}}, {E::Up, {170, 140}}}, {}, {-10, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FourItemHost();
    canvas_->ZoomAt({0, 0}, c.zoom);
    canvas_->SetOrigin({0, 0});
    for (const CanvasEvent& e : c.events) {
      Send(*host_, e);
    }
    EXPECT_EQ(Take(), c.log);
    EXPECT_FLOAT_EQ(canvas_->Origin().x, c.origin.x);
    EXPECT_FLOAT_EQ(canvas_->Origin().y, c.origin.y);
  }
  // A pan and a move repaint; the answers of the pointer slots.
  FourItemHost();
  // A plain move is taken because it updates the hover. A release, a cancel or a double click has
  // nothing to end or activate here and is turned down.
  EXPECT_TRUE(canvas_->OnPointerMove(testing::At(250, 250))) << "a move with no gesture";
  EXPECT_FALSE(canvas_->OnPointerUp(testing::At(250, 250)));
  EXPECT_FALSE(canvas_->OnPointerCancel(testing::At(250, 250)));
  EXPECT_FALSE(canvas_->OnPointerDoubleClick(testing::At(250, 250)));
  canvas_->OnPointerDown(testing::At(150, 150, 3));
  // Cleared after the press, so the paint flag can come only from the pan step that follows.
  canvas_->ClearDirtyFlags(kDirtyAll);
  canvas_->OnPointerMove(testing::At(170, 150));
  EXPECT_EQ(canvas_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  EXPECT_TRUE(canvas_->OnPointerCancel(testing::At(170, 150)));
  canvas_->OnPointerDown(testing::At(40, 40));
  canvas_->OnPointerMove(testing::At(60, 40));
  canvas_->OnPointerMove(testing::At(250, 250));
  canvas_->ClearDirtyFlags(kDirtyAll);
  canvas_->OnPointerMove(testing::At(260, 260));  // off every item: only the move repaints
  EXPECT_EQ(canvas_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  EXPECT_TRUE(canvas_->OnPointerUp(testing::At(260, 260)));
  EXPECT_TRUE(canvas_->OnPointerMove(testing::At(70, 40)));
  std::vector<std::pair<int, std::uint32_t>> activated;
  // The modifiers of the double click are passed on as they came, so the receiver can treat a
  // Shift+double click differently.
  canvas_->ActivationWithModifiersCallback = [&](int i, std::uint32_t m) { activated.emplace_back(i, m); };
  PointerEvent twice = testing::At(120, 40);
  twice.modifiers = kModShift;
  EXPECT_TRUE(canvas_->OnPointerDoubleClick(twice));
  EXPECT_EQ(activated, (std::vector<std::pair<int, std::uint32_t>>{{1, kModShift}}));
  // Leaving: false during a gesture or with nothing hovered; else the hover goes.
  host_->PointerMove({120, 40}, 0);
  canvas_->OnPointerDown(testing::At(120, 40));
  EXPECT_FALSE(canvas_->OnPointerLeave(testing::At(-5, -5)));
  EXPECT_EQ(canvas_->HoverIndex(), 1);
  canvas_->OnPointerUp(testing::At(120, 40));
  canvas_->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(canvas_->OnPointerLeave(testing::At(-5, -5)));
  EXPECT_EQ(canvas_->HoverIndex(), -1);
  EXPECT_EQ(canvas_->HoverPosition(), 0);
  EXPECT_EQ(canvas_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  // The hover has already gone, so leaving a second time changes nothing and is not handled.
  EXPECT_FALSE(canvas_->OnPointerLeave(testing::At(-5, -5)));
}

TEST_F(CanvasViewTest, WheelEdges) {
  struct Case {
    const char* name;
    float zoom;
    std::function<bool(HeadlessHost&)> send;
    bool handled;
    Point origin;
    float zoom_after;
  };
  const Point at{120, 90};
  // Distances in view units are divided by the zoom: two notches at zoom 2 are 2 x 48 / 2 = 48.
  // The pinch goes from 2 to 2 x 1.5 = 3 and keeps the point under the pointer, 120 / 2 = 60, so
  // the origin becomes 60 - 120 / 3 = 20 across and 45 - 30 = 15 down.
  const Case cases[] = {
      {"two notches at zoom 2", 2, [&](HeadlessHost& h) { return h.Wheel(at, -2, 0); }, true, {0, 48}, 2},
      {"precise deltas at zoom 2", 2, [&](HeadlessHost& h) { return h.PixelScroll(at, -30, 12, 0); }, true,
       {15, -6}, 2},
      {"only a vertical precise delta", 1, [&](HeadlessHost& h) { return h.PixelScroll(at, 0, -30, 0); }, true,
       {0, 30}, 1},
      {"only a horizontal precise delta", 1, [&](HeadlessHost& h) { return h.PixelScroll(at, -30, 0, 0); }, true,
       {30, 0}, 1},
      {"Shift with both precise deltas keeps the vertical one vertical", 1,
       [&](HeadlessHost& h) { return h.PixelScroll(at, -30, 12, kModShift); }, true, {30, -12}, 1},
      {"a sideways notch is left to others", 1, [&](HeadlessHost& h) { return h.HorizontalWheel(at, -1, 0); },
       false, {0, 0}, 1},
      {"a pinch of scale 0 is refused", 1, [&](HeadlessHost& h) { return h.Zoom(at, 0, 0); }, false, {0, 0}, 1},
      {"a pinch of infinite scale is refused", 1,
       [&](HeadlessHost& h) { return h.Zoom(at, std::numeric_limits<float>::infinity(), 0); }, false, {0, 0}, 1},
      {"a wheel of no number of notches is refused", 1,
       [&](HeadlessHost& h) { return h.Wheel(at, std::numeric_limits<float>::quiet_NaN(), 0); }, false, {0, 0}, 1},
      {"half a notch with Alt is taken without zooming", 1,
       [&](HeadlessHost& h) { return h.PixelScroll(at, 0, 60, kModAlt); }, true, {0, 0}, 1},
      {"a pinch multiplies the zoom it meets", 2, [&](HeadlessHost& h) { return h.Zoom(at, 1.5f, 0); }, true,
       {120 / 2.0f - 120 / 3.0f, 90 / 2.0f - 90 / 3.0f}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FourItemHost();
    canvas_->ZoomAt({0, 0}, c.zoom);
    canvas_->SetOrigin({0, 0});
    EXPECT_EQ(c.send(*host_), c.handled);
    EXPECT_FLOAT_EQ(canvas_->Origin().x, c.origin.x);
    EXPECT_FLOAT_EQ(canvas_->Origin().y, c.origin.y);
    EXPECT_FLOAT_EQ(canvas_->Zoom(), c.zoom_after);
  }
  // Half a notch with Alt, then anything else, then half a notch: the
  // halves never add up to a step.
  const std::function<void(HeadlessHost&)> between[] = {
      [&](HeadlessHost& h) { h.Wheel(at, -1, 0); },
      [&](HeadlessHost& h) { h.PointerDown(at, 1, 0); h.PointerUp(at, 1, 0); },
      [&](HeadlessHost& h) { h.Zoom(at, 1.0f, 0); },
  };
  for (const auto& step : between) {
    FourItemHost();
    // 60 is half a notch and too little for a zoom step, so it is kept as a remainder. If the
    // event in between did not drop it, the second 60 would complete the notch and the zoom would
    // become 1.15.
    host_->PixelScroll(at, 0, 60, kModAlt);
    step(*host_);
    host_->PixelScroll(at, 0, 60, kModAlt);
    EXPECT_FLOAT_EQ(canvas_->Zoom(), 1);
  }
  // A pinch with a centre of its own zooms about that centre.
  FourItemHost();
  const Point centre{200, 100};
  const Point under = canvas_->ViewToCanvas(centre);
  PointerEvent pinch;
  // The pointer and the pinch's centre lie apart on purpose, so zooming about the wrong one of
  // them would move the point that is checked.
  pinch.position = at;
  pinch.zoom = 1;
  pinch.zoom_scale = 2;
  pinch.zoom_centre = centre;
  EXPECT_TRUE(canvas_->OnPointerWheel(pinch));
  EXPECT_NEAR(canvas_->ViewToCanvas(centre).x, under.x, 1e-3);
  EXPECT_NEAR(canvas_->ViewToCanvas(centre).y, under.y, 1e-3);
}

TEST_F(CanvasViewTest, MoreKeys) {
  struct Case {
    const char* name;
    std::vector<Rect> items;
    std::vector<int> before;
    std::uint32_t key, modifiers;
    bool handled;
    std::int32_t current;
    CanvasLog log;
  };
  // Two pairs of items with equal rectangles. Home and End have to take the first of their pair, 0
  // and 2, so an equal rectangle must not replace the one already found.
  const std::vector<Rect> twins{{20, 20, 40, 40}, {20, 20, 40, 40}, {100, 200, 40, 40}, {100, 200, 40, 40}};
  const Case cases[] = {
      {"Home takes the first of equal items", twins, {}, kKeyHome, 0, true, 0, {"select 0"}},
      {"End takes the first of equal items", twins, {}, kKeyEnd, 0, true, 2, {"select 2"}},
      {"End breaks a tie by the larger left", {{20, 20, 40, 40}, {100, 200, 40, 40}, {20, 200, 40, 40}}, {},
       kKeyEnd, 0, true, 1, {"select 1"}},
      {"End does not take a higher item further right", {{20, 200, 40, 40}, {100, 20, 40, 40}}, {}, kKeyEnd, 0,
       true, 0, {"select 0"}},
      {"Home does not take a lower item further left", {{100, 20, 40, 40}, {20, 200, 40, 40}}, {}, kKeyHome, 0,
       true, 0, {"select 0"}},
      {"Up without a current item picks the End item", FourItems(), {}, kKeyUp, 0, true, 3, {"select 3"}},
      {"Home on an empty canvas is left to others", {}, {}, kKeyHome, 0, false, -1, {}},
      {"End on an empty canvas is left to others", {}, {}, kKeyEnd, 0, false, -1, {}},
      {"an arrow on an empty canvas is left to others", {}, {}, kKeyRight, 0, false, -1, {}},
      {"Tab is left to others", FourItems(), {1}, kKeyTab, 0, false, 1, {}},
      {"Enter with nothing current", FourItems(), {}, kKeyEnter, 0, true, -1, {}},
      {"the keypad's plus", FourItems(), {}, 107, 0, true, -1, {}},
      {"the main minus", FourItems(), {}, 189, 0, true, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host(300, 300, c.items);
    canvas_->ZoomAt({0, 0}, 1);
    canvas_->SetOrigin({0, 0});
    host_->Focus(canvas_.get());
    canvas_->SetSelectedIndices(c.before, c.before.empty() ? -1 : c.before.back(), false);
    Take();
    // Read after the setup, so the steps are measured from the zoom the key meets. For keys other
    // than 107 and 189 the expected zoom is unchanged, which catches a navigation key that fits or
    // zooms.
    const float zoom = canvas_->Zoom();
    EXPECT_EQ(host_->KeyDown(c.key, c.modifiers, HeadlessHost::KeyRepeat::No), c.handled);
    EXPECT_EQ(canvas_->CurrentIndex(), c.current);
    EXPECT_EQ(Take(), c.log);
    const float zoomed = c.key == 107 ? zoom * 1.15f : (c.key == 189 ? zoom / 1.15f : zoom);
    EXPECT_FLOAT_EQ(canvas_->Zoom(), zoomed);
  }
  // Enter, F2 and Delete call their callbacks; Escape during a move is consumed.
  FourItemHost();
  host_->Focus(canvas_.get());
  canvas_->SetSelectedIndices({2}, 2, false);
  std::vector<std::string> calls;
  canvas_->ActivationWithModifiersCallback = [&](int i, std::uint32_t m) {
    calls.push_back("activate " + std::to_string(i) + " " + std::to_string(m));
  };
  canvas_->RenameCallback = [&](int i) { calls.push_back("rename " + std::to_string(i)); };
  canvas_->DeleteCallback = [&] { calls.push_back("delete"); };
  EXPECT_TRUE(host_->KeyDown(kKeyEnter, kModShift, HeadlessHost::KeyRepeat::No));
  EXPECT_TRUE(host_->KeyDown(113, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_TRUE(host_->KeyDown(46, 0, HeadlessHost::KeyRepeat::No));
  // The second number in "activate 2 2" is the modifier, kModShift; the first is the item.
  EXPECT_EQ(calls, (std::vector<std::string>{"activate 2 2", "rename 2", "delete"}));
  canvas_->SetSelectedIndices({}, -1, false);
  EXPECT_TRUE(host_->KeyDown(kKeyEnter, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(calls.size(), 3u) << "Enter with nothing current activates nothing";
  canvas_->SetSelectedIndices({2}, 2, false);
  canvas_->OnPointerDown(testing::At(200, 40));
  canvas_->OnPointerMove(testing::At(230, 40));
  EXPECT_TRUE(canvas_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_EQ(canvas_->Gesture(), CanvasGesture::None);
  // A nudge without a callback is still handled; Shift with multi-select off
  // moves alone.
  canvas_->ItemsNudgedCallback = nullptr;
  EXPECT_TRUE(host_->KeyDown(kKeyRight, kModAlt, HeadlessHost::KeyRepeat::No));
  canvas_->MultiSelect = false;
  canvas_->SetSelectedIndices({0}, 0, false);
  EXPECT_TRUE(host_->KeyDown(kKeyRight, kModShift, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(canvas_->SelectedIndices(), CanvasIndices{1});
  // Shift+arrow to an item outside the view brings it in.
  canvas_->MultiSelect = true;
  // Item 3 is now at y 50 in view and item 0 at -130, so moving up to item 0 has to scroll. With
  // an origin below 20 its top edge is in view again.
  canvas_->SetOrigin({0, 150});
  canvas_->SetSelectedIndices({3}, 3, false);
  EXPECT_TRUE(host_->KeyDown(kKeyUp, kModShift, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(canvas_->SelectedIndices(), (CanvasIndices{0, 3}));
  EXPECT_LT(canvas_->Origin().y, 20);
}

TEST_F(CanvasViewTest, TheNeighbourSearch) {
  struct Case {
    const char* name;
    std::vector<Rect> items;  // item 0 is current
    std::uint32_t key;
    std::int32_t next;
  };
  // The score is the distance ahead between centres plus twice the distance to the side. In the
  // tall case that is 30 + 2 x 15 = 60 for item 1 and 30 + 2 x 7 = 44 for item 2. Items that
  // overlap the row or column go before the others whatever the score: 100 straight ahead beats 30
  // + 2 x 20 = 70 below the row. Downwards, 20 + 2 x 8 = 36 loses to 30; counted once, the offset
  // would give 28 and win.
  const Case cases[] = {
      {"centres, not corners: the item nearer the middle of a tall one",
       {{0, 0, 10, 40}, {30, 0, 10, 10}, {30, 22, 10, 10}}, kKeyRight, 2},
      {"the distance ahead counts", {{0, 0, 10, 10}, {60, 0, 10, 10}, {30, 0, 10, 10}}, kKeyRight, 2},
      {"equal scores keep the earlier item", {{0, 0, 10, 10}, {30, -5, 10, 10}, {30, 5, 10, 10}}, kKeyRight, 1},
      {"less than a unit ahead is not ahead", {{0, 0, 10, 10}, {0.3f, 20, 10, 10}}, kKeyRight, 0},
      {"an item in the row beats a nearer one below it", {{0, 0, 10, 10}, {100, 0, 10, 10}, {30, 20, 10, 10}},
       kKeyRight, 1},
      {"an item in the row beats a nearer one below it listed first",
       {{0, 0, 10, 10}, {30, 20, 10, 10}, {100, 0, 10, 10}}, kKeyRight, 2},
      {"an item in the column beats a nearer one beside it (right)",
       {{0, 0, 10, 10}, {0, 100, 10, 10}, {20, 30, 10, 10}}, kKeyDown, 1},
      {"an item in the column beats a nearer one beside it (left)",
       {{20, 0, 10, 10}, {20, 100, 10, 10}, {0, 30, 10, 10}}, kKeyDown, 1},
      {"an item only touching the row is not in it", {{0, 0, 10, 10}, {100, 0, 10, 10}, {30, 10, 10, 10}},
       kKeyRight, 1},
      {"an item above the row is not in it", {{0, 0, 10, 10}, {100, 0, 10, 10}, {30, -20, 10, 10}}, kKeyRight, 1},
      {"going down, the sideways offset counts twice", {{0, 0, 10, 10}, {0, 30, 10, 10}, {8, 20, 10, 10}},
       kKeyDown, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host(300, 300, c.items);
    host_->Focus(canvas_.get());
    canvas_->SetSelectedIndices({0}, 0, false);
    EXPECT_TRUE(host_->KeyDown(c.key, 0, HeadlessHost::KeyRepeat::No));
    EXPECT_EQ(canvas_->CurrentIndex(), c.next);
  }
}

TEST_F(CanvasViewTest, PansMovesAndPinchesThatFollowOthers) {
  // A second pan starts from where the first left the view.
  FourItemHost();
  // Each pan moves the origin by (-20, 10). If the second one started from the first one's saved
  // origin, the result would be (-20, 10) again and not (-40, 20).
  for (int pan = 0; pan < 2; ++pan) {
    host_->PointerDown({150, 150}, 3, 0);
    host_->PointerMove({170, 140}, 0);
    host_->PointerUp({170, 140}, 3, 0);
  }
  EXPECT_FLOAT_EQ(canvas_->Origin().x, -40);
  EXPECT_FLOAT_EQ(canvas_->Origin().y, 20);
  // Five units move an item; just inside the margin on the left and at the
  // top is still inside; without a drag-out callback the items follow.
  struct Case {
    const char* name;
    Point to;
    CanvasLog log;
  };
  // The move to (44, 41) covers 4 on one axis and 1 on the other, about 4.1 together, so neither
  // axis alone is what decides that a drag begins.
  const Case cases[] = {
      {"five units", {45, 40}, {"select 0", "moved 0 5,0"}},
      {"just over four units", {44, 41}, {"select 0", "moved 0 4,1"}},
      {"11 left of the view", {-11, 40}, {"select 0", "moved 0 -51,0"}},
      {"11 above the view", {40, -11}, {"select 0", "moved 0 0,-51"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FourItemHost();
    host_->PointerDown({40, 40}, 1, 0);
    host_->PointerMove(c.to, 0);
    host_->PointerUp(c.to, 1, 0);
    EXPECT_EQ(Take(), c.log);
  }
  FourItemHost();
  canvas_->DragOutCallback = nullptr;
  host_->PointerDown({40, 40}, 1, 0);
  host_->PointerMove({40, 100}, 0);
  host_->PointerMove({-50, 100}, 0);
  host_->PointerUp({-50, 100}, 1, 0);
  // The offset counts from the press at (40, 40) to (-50, 100), although the pointer is 50 units
  // outside the view.
  EXPECT_EQ(Take(), (CanvasLog{"select 0", "moved 0 -90,60"}));
  // Escape to the canvas itself ends a move without reporting it.
  host_->PointerDown({40, 40}, 1, 0);
  host_->PointerMove({70, 40}, 0);
  // The log is emptied while the move is under way, so a report made by Escape would stand alone
  // in it.
  Take();
  EXPECT_TRUE(canvas_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_TRUE(Take().empty());
  host_->PointerUp({70, 40}, 1, 0);
  // A pinch about a centre on the left edge, and one with no centre (0, 0),
  // which zooms about the pointer.
  struct Pinch {
    const char* name;
    Point centre, about;
  };
  // Just the pair (0, 0) stands for no centre. One coordinate of 0 is a real place on an edge, so
  // the test for a missing centre has to look at both.
  const Pinch pinches[] = {{"a centre on the left edge", {0, 100}, {0, 100}},
                           {"a centre on the top edge", {100, 0}, {100, 0}},
                           {"no centre", {0, 0}, {120, 90}}};
  for (const Pinch& p : pinches) {
    SCOPED_TRACE(p.name);
    FourItemHost();
    const Point under = canvas_->ViewToCanvas(p.about);
    PointerEvent pinch;
    pinch.position = {120, 90};
    pinch.zoom = 1;
    pinch.zoom_scale = 2;
    pinch.zoom_centre = p.centre;
    EXPECT_TRUE(canvas_->OnPointerWheel(pinch));
    EXPECT_NEAR(canvas_->ViewToCanvas(p.about).x, under.x, 1e-3);
    EXPECT_NEAR(canvas_->ViewToCanvas(p.about).y, under.y, 1e-3);
  }
  // Each step of a move repaints the dragged items, even where the hover
  // stays (the pointer keeps its place on the item).
  FourItemHost();
  host_->PointerDown({40, 40}, 1, 0);
  host_->PointerMove({50, 40}, 0);
  ASSERT_EQ(canvas_->Gesture(), CanvasGesture::MovingItems);
  canvas_->ClearDirtyFlags(kDirtyAll);
  host_->PointerMove({60, 40}, 0);
  EXPECT_NE(canvas_->DirtyFlags() & kDirtyPaint, 0u);
  host_->PointerUp({60, 40}, 1, 0);
  // A pan or a scroll before the view is laid out gives up the pending fit.
  const std::function<void(HeadlessHost&)> scrolls[] = {
      [](HeadlessHost& h) {
        h.PointerDown({150, 150}, 3, 0);
        h.PointerMove({170, 140}, 0);
        h.PointerUp({170, 140}, 3, 0);
      },
      [](HeadlessHost& h) { h.Wheel({120, 90}, -1, 0); },
      [](HeadlessHost& h) { h.PixelScroll({120, 90}, 0, -30, 0); },
  };
  for (const auto& scroll : scrolls) {
    FourItemHost();
    // Going from empty to filled asks for a fit again, and without a layout it stays pending until
    // the user's scroll drops it. A fit carried out later would undo that scroll.
    canvas_->SetItems({});
    canvas_->SetItems(FourItems());
    ASSERT_TRUE(canvas_->IsFitPending());
    scroll(*host_);
    EXPECT_FALSE(canvas_->IsFitPending());
  }
  // Half a notch with Alt, the pointer leaving, half a notch: no step.
  FourItemHost();
  host_->PixelScroll({120, 90}, 0, 60, kModAlt);
  // Leaving the view has to drop the kept half notch too, just as another event does; otherwise
  // the two halves would add up to one step of zoom.
  canvas_->OnPointerLeave(testing::At(-5, -5));
  host_->PixelScroll({120, 90}, 0, 60, kModAlt);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1);
}

}  // namespace
}  // namespace vx::ui
