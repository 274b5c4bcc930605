// The drag tracker's routing through the element drag slots, and the small
// drag routines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "toolkit/element/drag_tracker.h"
#include "toolkit/element/element.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// An element that logs its drag slots; it accepts drops and answers an effect as told.
class Zone : public Element {
 public:
  // The log pointer is shared by the fixture's zones, so one string shows the order of calls
  // across the whole tree.
  Zone(std::string name, bool accepts, std::uint32_t effect, std::string* log)
      : name_(std::move(name)), accepts_(accepts), effect_(effect), log_(log) {}
  // Changes the replies in the middle of a drag, so a test can see whether the tracker asks again.
  void Answer(bool accepts, std::uint32_t effect) {
    accepts_ = accepts;
    effect_ = effect;
  }
  std::uint32_t modifiers = 0;  // of the last event offered
  bool CanAcceptDrop(const DragEvent&) override { return accepts_; }
  // Returns the effect without looking at accepts_, so a zone can refuse drops and still answer a
  // non-zero effect, as the fixture's a does.
  std::uint32_t OnDragOver(const DragEvent& e) override {
    modifiers = e.modifiers;
    return effect_;
  }
  void OnDragLeave() override { *log_ += name_ + ".leave;"; }
  // Logs before deciding, so a refused drop shows in the log too. A drop is taken when the payload
  // is present and lists at least one file; a payload with just a kind is refused.
  bool OnDrop(const DragEvent& e) override {
    *log_ += name_ + ".drop;";
    modifiers = e.modifiers;
    return e.payload && !e.payload->files.empty();
  }

 private:
  std::string name_;
  bool accepts_;
  std::uint32_t effect_;
  std::string* log_;
};

// Lays out four zones in a 300 by 100 root: a covers x 0 to 100, b covers 100 to 200, plain is a
// child of b over its top left 50 by 50, and from x 200 on there is only the root. Each test
// starts with a drag of one file already begun.
class DragTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::make_shared<Zone>("root", false, 0, &log_);
    a_ = std::make_shared<Zone>("a", false, 1, &log_);   // refuses, but answers an effect
    b_ = std::make_shared<Zone>("b", true, 0, &log_);
    plain_ = std::make_shared<Zone>("plain", false, 0, &log_);
    root_->AddChild(a_);
    root_->AddChild(b_);
    b_->AddChild(plain_);
    // Parents are arranged before their children because arranging an element also lays out its
    // children; the later calls replace those default slots with the ones the tests aim at.
    root_->Arrange({0, 0, 300, 100});
    a_->Arrange({0, 0, 100, 100});
    b_->Arrange({100, 0, 100, 100});
    plain_->Arrange({100, 0, 50, 50});
    DragPayload payload;
    payload.files = {L"/tmp/x"};
    tracker_.Begin(std::move(payload), nullptr, {0, 0});
  }

  // Declared before the zones, so it is destroyed after them; they hold its address.
  std::string log_;
  std::shared_ptr<Zone> root_, a_, b_, plain_;
  DragTracker tracker_;
};

// Follows the pointer from a to b, over plain, back to a and out to the bare root. The log holds
// leave calls alone, since the zones do not log being entered or asked.
TEST_F(DragTrackerTest, TargetsChangeWithLeaveMessages) {
  EXPECT_EQ(tracker_.Over(root_.get(), {10, 10}, 0), 1u);
  EXPECT_EQ(tracker_.Target, a_.get());
  EXPECT_EQ(log_, "");
  // The point lies in b but outside plain, which ends at x 150 and y 50, so b itself is the
  // deepest element hit.
  tracker_.Over(root_.get(), {160, 60}, 0);
  EXPECT_EQ(tracker_.Target, b_.get());
  EXPECT_EQ(log_, "a.leave;");
  log_.clear();
  // Passing over an element that neither accepts nor answers tells it, each move.
  tracker_.Over(root_.get(), {110, 10}, 0);
  tracker_.Over(root_.get(), {111, 10}, 0);
  // The search starts at plain, the deepest element hit, and goes on to its parent b, which
  // accepts. b stays the target throughout and so gets no leave call.
  EXPECT_EQ(log_, "plain.leave;plain.leave;");
  EXPECT_EQ(tracker_.Target, b_.get());
  log_.clear();
  tracker_.Over(root_.get(), {10, 10}, 0);
  EXPECT_EQ(log_, "b.leave;");
  log_.clear();
  tracker_.Over(root_.get(), {250, 10}, 0);  // only the root: no target
  EXPECT_EQ(tracker_.Target, nullptr);
  EXPECT_EQ(tracker_.LastEffect, 0u);
  // The root was asked and passed over during the search, so its leave comes first; the old target
  // a is told once the search has found nobody.
  EXPECT_EQ(log_, "root.leave;a.leave;");
}

TEST_F(DragTrackerTest, TheTargetIsOnlyAskedForItsEffectWhileThePointerStaysOnIt) {
  tracker_.Over(root_.get(), {160, 60}, 0);
  ASSERT_EQ(tracker_.Target, b_.get());
  b_->Answer(false, 0);  // it no longer wants the drop, but it is the target
  // A fresh search would have passed b over and logged leave calls. The empty log below shows that
  // b was asked for its effect and nothing more.
  EXPECT_EQ(tracker_.Over(root_.get(), {161, 60}, 0), 0u);
  EXPECT_EQ(tracker_.Target, b_.get());
  EXPECT_EQ(log_, "");
}

TEST_F(DragTrackerTest, ANewDragStartsAfreshWithoutTellingTheOldTarget) {
  tracker_.Over(root_.get(), {10, 10}, 0);
  ASSERT_EQ(tracker_.Target, a_.get());
  ASSERT_EQ(tracker_.LastEffect, 1u);
  tracker_.Chip = [](Renderer&, Point) {};
  DragPayload next;
  next.kind = L"item";
  // Begins a second drag while the first is still active and a is its target. Target, effect and
  // chip are reset, and the empty log shows that a gets no leave call.
  tracker_.Begin(std::move(next), nullptr, {5, 6});
  EXPECT_TRUE(tracker_.Active);
  EXPECT_EQ(tracker_.Target, nullptr);
  EXPECT_EQ(tracker_.LastEffect, 0u);
  EXPECT_FALSE(tracker_.Chip) << "the new drag's chip painter replaces the old one";
  EXPECT_EQ(tracker_.Payload.kind, L"item");
  EXPECT_FLOAT_EQ(tracker_.LastPoint.y, 6);
  EXPECT_EQ(log_, "");
}

TEST_F(DragTrackerTest, DropDeliversToTheTargetAndEndsTheDrag) {
  // There was no Over call before this, so Drop has to find the target at its own point. The leave
  // after the drop comes from ending the drag.
  EXPECT_TRUE(tracker_.Drop(root_.get(), {160, 60}, 0));
  EXPECT_EQ(log_, "b.drop;b.leave;");
  EXPECT_FALSE(tracker_.Active);
  EXPECT_EQ(tracker_.Target, nullptr);
  EXPECT_TRUE(tracker_.Payload.IsEmpty());
  // The last point outlives the drag, unlike the payload and the target.
  EXPECT_FLOAT_EQ(tracker_.LastPoint.x, 160);
  log_.clear();
  EXPECT_EQ(tracker_.Over(root_.get(), {10, 10}, 0), 0u) << "an idle tracker routes nothing";
  EXPECT_EQ(tracker_.Target, nullptr);
  EXPECT_FALSE(tracker_.Drop(root_.get(), {160, 60}, 0));
  EXPECT_EQ(log_, "");
}

TEST_F(DragTrackerTest, TheSlotsGetTheModifiersAndARefusedDropIsNotTaken) {
  tracker_.Over(root_.get(), {160, 60}, kModShift);
  EXPECT_EQ(b_->modifiers, kModShift);
  DragPayload nothing;
  nothing.kind = L"item";
  // Replaces the fixture's file payload by one without files, which makes b's OnDrop return false
  // although b accepts the drag.
  tracker_.Begin(std::move(nothing), nullptr, {0, 0});
  EXPECT_FALSE(tracker_.Drop(root_.get(), {160, 60}, kModCtrl)) << "b takes only files";
  EXPECT_EQ(b_->modifiers, kModCtrl);
  EXPECT_EQ(log_, "b.drop;b.leave;");
  EXPECT_FALSE(tracker_.Active);
}

TEST_F(DragTrackerTest, DropWithNobodyAcceptingFails) {
  // Only the root lies at x 250 and it refuses, so no drop is delivered, yet the drag ends all the
  // same.
  EXPECT_FALSE(tracker_.Drop(root_.get(), {250, 10}, 0));
  EXPECT_FALSE(tracker_.Active);
  EXPECT_EQ(tracker_.Target, nullptr);
}

TEST_F(DragTrackerTest, CancelForgetAndChip) {
  int chips = 0;
  // Adds 1 when painted at the pointer's x of 10 and 100 anywhere else, so a wrong position shows
  // in the sum.
  tracker_.Chip = [&chips](Renderer&, Point p) { chips += p.x == 10 ? 1 : 100; };
  tracker_.Over(root_.get(), {10, 10}, 0);
  Renderer renderer;
  tracker_.PaintChip(renderer);
  EXPECT_EQ(chips, 1);
  // The argument is the root of the tree to search: a target not found below it is dropped,
  // without a leave call.
  tracker_.ForgetElement(b_.get());  // a is not under b
  EXPECT_EQ(tracker_.Target, nullptr);
  EXPECT_EQ(log_, "");
  tracker_.Over(root_.get(), {10, 10}, 0);
  tracker_.ForgetElement(root_.get());
  EXPECT_EQ(tracker_.Target, a_.get());
  tracker_.Cancel();
  EXPECT_EQ(log_, "a.leave;");
  EXPECT_FALSE(tracker_.Active);
  EXPECT_EQ(tracker_.Target, nullptr);
  EXPECT_EQ(tracker_.LastEffect, 0u) << "a's effect was 1";
  EXPECT_FALSE(tracker_.Chip);
  tracker_.PaintChip(renderer);
  // A chip set after the cancel is still not painted, because the tracker is idle; painting it
  // would bring the sum to 101.
  tracker_.Chip = [&chips](Renderer&, Point) { chips += 100; };
  tracker_.PaintChip(renderer);
  EXPECT_EQ(chips, 1) << "an idle tracker paints no chip";
}

TEST_F(DragTrackerTest, ForgettingKeepsATargetDeepInTheTreeAndIgnoresANullRoot) {
  // plain now accepts, so the search stops at it and does not reach b.
  plain_->Answer(true, 0);
  tracker_.Over(root_.get(), {110, 10}, 0);
  ASSERT_EQ(tracker_.Target, plain_.get());
  tracker_.ForgetElement(root_.get());
  EXPECT_EQ(tracker_.Target, plain_.get()) << "a grandchild of the root";
  tracker_.ForgetElement(nullptr);
  EXPECT_EQ(tracker_.Target, plain_.get());
}

TEST_F(DragTrackerTest, DestroyedTargetIsForgottenWithoutBeingRead) {
  tracker_.Over(root_.get(), {110, 10}, 0);
  ASSERT_EQ(tracker_.Target, b_.get());
  Zone* gone = b_.get();
  // The tree's reference goes here and the fixture's in the next line, which destroys b while the
  // tracker still holds its address. ForgetElement may therefore compare that address but not
  // follow it.
  root_->RemoveChild(gone);
  b_.reset();
  plain_.reset();
  tracker_.ForgetElement(root_.get());
  EXPECT_EQ(tracker_.Target, nullptr);
  tracker_.Cancel();
  // The one entry dates from the first move, when plain was passed over; neither forgetting nor
  // cancelling called b.
  EXPECT_EQ(log_, "plain.leave;");
}

TEST(DragRoutinesTest, ThresholdRectangleAndAutoScroll) {
  // The distance is exactly 5, which is not yet beyond the threshold; with 4.01 it is about 5.008.
  EXPECT_FALSE(IsBeyondDragThreshold({0, 0}, {3, 4}, 5));
  EXPECT_TRUE(IsBeyondDragThreshold({0, 0}, {3, 4.01f}, 5));
  // The corners may come in any order: x is the smaller of 10 and 2, and the width is their
  // distance, 8.
  Rect r = RectFromPoints({10, 5}, {2, 9});
  EXPECT_FLOAT_EQ(r.x, 2);
  EXPECT_FLOAT_EQ(r.y, 5);
  EXPECT_FLOAT_EQ(r.width, 8);
  EXPECT_FLOAT_EQ(r.height, 4);
  r = RectFromPoints({2, 9}, {10, 5});
  EXPECT_FLOAT_EQ(r.y, 5);
  EXPECT_FLOAT_EQ(r.height, 4) << "dragged upward";

  struct Case {
    // The expected value is the scroll distance for the given time, not a speed. Axes 1 scrolls
    // horizontally, 2 vertically and 3 both ways; other values scroll nothing.
    Point pointer;
    double seconds;
    std::uint32_t axes;
    Point expected;
  };
  const Rect viewport{0, 0, 200, 100};
  // The speed grows with the square of the depth into a band of 24 DIPs. At y 12 the depth is one
  // half, so 1200 * 0.25 = 300 DIPs per second, and 0.016 s gives 4.8, negative towards the top.
  const Case cases[] = {
      {{100, 12}, 0.016, 2, {0, -4.8f}},
      {{100, 12}, 0.1, 2, {0, -15}},      // time clamped to 0.05 s
      {{100, 100}, 0.05, 2, {0, 60}},     // at the very edge: 1200 DIPs per second
      {{0, 12}, 0.05, 3, {-60, -15}},
      {{0, 12}, 0.05, 1, {-60, 0}},
      {{-24, 50}, 0.05, 1, {-60, 0}},  // past the edge: no faster
      {{188, 50}, 0.05, 1, {15, 0}},    // half into the band: a quarter of the speed
      {{224, 50}, 0.05, 1, {60, 0}},
      {{100, 50}, 0.05, 3, {0, 0}},
      {{0, 0}, 0.05, 0, {0, 0}},
      {{0, 0}, 0.05, 4, {0, 0}},
      {{0, 12}, 0.05, 5, {0, 0}},  // not an axes value, though its low bit is set
      {{0, 0}, 0, 3, {0, 0}},
  };
  for (const Case& c : cases) {
    Point v = DragAutoScrollVelocity(viewport, c.pointer, c.seconds, c.axes);
    EXPECT_NEAR(v.x, c.expected.x, 1e-4) << c.pointer.x << "," << c.pointer.y << " " << c.axes;
    EXPECT_NEAR(v.y, c.expected.y, 1e-4) << c.pointer.x << "," << c.pointer.y << " " << c.axes;
  }
  // A viewport without width yields no horizontal scroll, even with the pointer on its edge.
  EXPECT_EQ(DragAutoScrollVelocity({0, 0, 0, 100}, {0, 0}, 0.05, 3).x, 0.0f);
}

}  // namespace
}  // namespace vx::ui
