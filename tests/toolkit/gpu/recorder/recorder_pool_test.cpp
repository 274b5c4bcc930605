// The recorder pool: slot count, refusals, oldest-first hand-over and the
// transitions it ignores.
#include "toolkit/gpu/recorder/recorder_pool.h"

#include <gtest/gtest.h>

#include "toolkit/gpu/recorder/primitive_recorder.h"

namespace {

using vx::ui::render::PrimitiveRecorder;
using vx::ui::render::PrimitiveRecorderPool;
using vx::ui::render::RecorderState;

// Drives a pool of recorders through one cycle per slot: Acquire takes a free slot and gives out
// an empty recorder, Submit builds its batches, TakeOldest hands over the submitted recorder that
// was acquired first, and Release frees it again. Discard is the short way back, from recording
// straight to free. A call that doesn't fit the slot's state, or names a recorder the pool doesn't
// own, changes nothing. A requested slot count outside 2..8 is clamped.
TEST(RecorderPool, SlotCountIsClampedToTwoToEight) {
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 2}, {1, 2}, {3, 3}, {8, 8}, {20, 8}};
  for (const auto& [asked, slots] : cases) {
    PrimitiveRecorderPool pool(asked);
    EXPECT_EQ(pool.SlotCount(), slots) << asked;
    EXPECT_TRUE(pool.IsIdle());
  }
}

TEST(RecorderPool, FourthAcquisitionOfThreeIsRefused) {
  PrimitiveRecorderPool pool(3);
  PrimitiveRecorder* a = pool.Acquire();
  PrimitiveRecorder* b = pool.Acquire();
  PrimitiveRecorder* c = pool.Acquire();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(pool.FindSlot(a), 0u);
  EXPECT_EQ(pool.FindSlot(c), 2u);
  EXPECT_EQ(pool.Acquire(), nullptr);
  // A refusal is counted apart: the four calls give 3 acquired and 1 refused.
  EXPECT_EQ(pool.RefusedCount(), 1u);
  EXPECT_EQ(pool.AcquiredCount(), 3u);
}

TEST(RecorderPool, TakeOldestFollowsAcquisitionOrder) {
  PrimitiveRecorderPool pool(3);
  EXPECT_EQ(pool.TakeOldest(), nullptr);
  EXPECT_EQ(pool.TakenCount(), 0u);
  PrimitiveRecorder* a = pool.Acquire();
  PrimitiveRecorder* b = pool.Acquire();
  EXPECT_EQ(pool.TakeOldest(), nullptr) << "recording is not submitted";
  b->FillRect({0, 0, 1, 1}, 0xFF000000u);
  // Submission order is b, a, but a was acquired first and is still taken first.
  pool.Submit(b);
  pool.Submit(a);
  EXPECT_EQ(pool.InFlightCount(), 0u) << "submitted, not taken";
  EXPECT_FALSE(pool.IsIdle()) << "one slot is free, two are not";
  EXPECT_TRUE(b->BatchesBuilt());
  EXPECT_EQ(b->BatchRuns().size(), 1u);
  EXPECT_EQ(pool.TakeOldest(), a);
  EXPECT_EQ(pool.TakeOldest(), b);
  EXPECT_EQ(pool.TakenCount(), 2u);
  EXPECT_EQ(pool.InFlightCount(), 2u);
  pool.Release(a);
  pool.Release(b);
  EXPECT_TRUE(pool.IsIdle());

  // A recorder reused from the pool comes back empty.
  PrimitiveRecorder* again = pool.Acquire();
  EXPECT_EQ(again, a);
  EXPECT_TRUE(again->Records().empty());

  // Order follows acquisition, not slot order: the second slot, acquired
  // before the first is used again, is taken first.
  pool.Submit(again);
  ASSERT_EQ(pool.TakeOldest(), again);
  PrimitiveRecorder* second = pool.Acquire();
  EXPECT_EQ(second, b);
  EXPECT_TRUE(second->Records().empty()) << "its last frame's rectangle is gone";
  pool.Release(again);
  PrimitiveRecorder* third = pool.Acquire();
  EXPECT_EQ(third, a);
  // second is the fourth acquisition and third the fifth, so second goes first although third sits
  // in the lower slot and is submitted earlier.
  pool.Submit(third);
  pool.Submit(second);
  EXPECT_EQ(pool.TakeOldest(), second);
  EXPECT_EQ(pool.TakeOldest(), third);
}

TEST(RecorderPool, OutOfOrderAndForeignRecordersAreIgnored) {
  PrimitiveRecorderPool pool(2);
  PrimitiveRecorder foreign;
  PrimitiveRecorder* a = pool.Acquire();
  pool.Release(a);  // recording, not in flight
  EXPECT_EQ(pool.StateOf(a), RecorderState::Recording);
  pool.Submit(a);
  pool.Release(a);  // submitted, not in flight
  EXPECT_EQ(pool.StateOf(a), RecorderState::Submitted);
  ASSERT_EQ(pool.TakeOldest(), a);
  pool.Submit(a);  // in flight, not recording
  pool.Discard(a);
  EXPECT_EQ(pool.StateOf(a), RecorderState::InFlight);
  PrimitiveRecorder* b = pool.Acquire();
  pool.Submit(b);
  pool.Discard(b);  // submitted, not recording
  EXPECT_EQ(pool.StateOf(b), RecorderState::Submitted);
  ASSERT_EQ(pool.TakeOldest(), b);
  // Discard works only on a recorder still being recorded, so b goes through Release and Acquire
  // before it can be discarded.
  pool.Release(b);
  b = pool.Acquire();
  pool.Discard(b);  // a frame not drawn after all
  EXPECT_EQ(pool.StateOf(b), RecorderState::Free);

  pool.Submit(&foreign);
  pool.Release(&foreign);
  pool.Discard(&foreign);
  pool.Submit(nullptr);
  pool.Release(nullptr);
  pool.Discard(nullptr);
  EXPECT_FALSE(pool.FindSlot(&foreign).has_value());
  EXPECT_FALSE(pool.FindSlot(nullptr).has_value());
  // Submit must not build the batches of a recorder that the pool doesn't own.
  EXPECT_FALSE(foreign.BatchesBuilt());
  // a is the one left in flight, since the Submit and Discard it received in that state were
  // ignored.
  EXPECT_EQ(pool.InFlightCount(), 1u);
}

// With every slot in flight, a foreign or null recorder frees none of them.
TEST(RecorderPool, AForeignReleaseLeavesEverySlotInFlight) {
  PrimitiveRecorderPool pool(8);
  for (int i = 0; i < 8; ++i) {
    // Taking each recorder before acquiring the next leaves it the only submitted one, so
    // TakeOldest returns exactly that recorder.
    PrimitiveRecorder* recorder = pool.Acquire();
    pool.Submit(recorder);
    ASSERT_EQ(pool.TakeOldest(), recorder);
  }
  PrimitiveRecorder foreign;
  pool.Release(&foreign);
  pool.Release(nullptr);
  EXPECT_EQ(pool.InFlightCount(), 8u);
  // Had either call freed a slot, this would return a recorder instead of null.
  EXPECT_EQ(pool.Acquire(), nullptr);
}

}  // namespace
