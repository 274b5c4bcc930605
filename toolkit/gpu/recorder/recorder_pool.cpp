// The recorder pool's slot scans and state changes, each under the pool's mutex.
#include "toolkit/gpu/recorder/recorder_pool.h"

#include <algorithm>

#include "toolkit/gpu/recorder/primitive_recorder.h"

namespace vx::ui::render {

// Lends out a fixed set of recorders by raw pointer while the slots keep ownership. A frame passes
// through Acquire, Submit, TakeOldest and Release in that order, and Discard is the short way back
// from recording. Each step takes the mutex and checks the slot's state, so a repeated or
// out-of-order call changes no state. The lock covers only the call itself, not the holder's later
// use of the recorder.
PrimitiveRecorderPool::PrimitiveRecorderPool(std::size_t count) {
  slots_.resize(std::clamp<std::size_t>(count, 2, 8));
  // The recorder's constructor seeds its base clip, transform and opacity.
  for (RecorderSlot& slot : slots_) slot.recorder = std::make_unique<PrimitiveRecorder>();
}

// Defined here because the header only forward-declares PrimitiveRecorder, and unique_ptr needs
// the complete type to delete it.
PrimitiveRecorderPool::~PrimitiveRecorderPool() = default;

std::optional<std::size_t> PrimitiveRecorderPool::FindSlot(
    const PrimitiveRecorder* recorder) const {
  if (recorder == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].recorder.get() == recorder) return i;
  }
  return std::nullopt;
}

PrimitiveRecorder* PrimitiveRecorderPool::Acquire() {
  std::lock_guard guard(lock_);
  for (RecorderSlot& slot : slots_) {
    if (slot.state != RecorderState::Free) continue;
    slot.state = RecorderState::Recording;
    // Drawn under the lock, so sequences are unique and rise in acquisition order whichever slot
    // is reused.
    slot.sequence = next_sequence_++;
    slot.recorder->ClearForReuse();
    ++acquired_;
    return slot.recorder.get();
  }
  ++refused_;
  return nullptr;
}

void PrimitiveRecorderPool::Submit(PrimitiveRecorder* recorder) {
  std::lock_guard guard(lock_);
  const auto index = FindSlot(recorder);
  if (!index || slots_[*index].state != RecorderState::Recording) return;
  // Must come before the state change: BuildFrameBatches returns no batches for a recorder whose
  // runs were not built. The mutex stays held meanwhile, so other locking calls wait.
  slots_[*index].recorder->BuildBatches();
  slots_[*index].state = RecorderState::Submitted;
}

PrimitiveRecorder* PrimitiveRecorderPool::TakeOldest() {
  std::lock_guard guard(lock_);
  RecorderSlot* oldest = nullptr;
  for (RecorderSlot& slot : slots_) {
    if (slot.state != RecorderState::Submitted) continue;
    // Slot order says nothing about age: if slot 0 was reused with sequence 3 and slot 1 holds 2,
    // slot 1 wins. A smaller sequence that is still recording does not hold back later submitted
    // ones.
    if (oldest == nullptr || slot.sequence < oldest->sequence) oldest = &slot;
  }
  if (oldest == nullptr) return nullptr;
  oldest->state = RecorderState::InFlight;
  ++taken_;
  return oldest->recorder.get();
}

void PrimitiveRecorderPool::Release(PrimitiveRecorder* recorder) {
  std::lock_guard guard(lock_);
  const auto index = FindSlot(recorder);
  if (index && slots_[*index].state == RecorderState::InFlight) {
    slots_[*index].state = RecorderState::Free;
  }
}

void PrimitiveRecorderPool::Discard(PrimitiveRecorder* recorder) {
  std::lock_guard guard(lock_);
  const auto index = FindSlot(recorder);
  if (index && slots_[*index].state == RecorderState::Recording) {
    // The sequence is not given back; the gap is harmless because TakeOldest only compares. The
    // old contents stay until Acquire clears them.
    slots_[*index].state = RecorderState::Free;
  }
}

std::uint64_t PrimitiveRecorderPool::RefusedCount() const {
  std::lock_guard guard(lock_);
  return refused_;
}

std::uint64_t PrimitiveRecorderPool::AcquiredCount() const {
  std::lock_guard guard(lock_);
  return acquired_;
}

std::uint64_t PrimitiveRecorderPool::TakenCount() const {
  std::lock_guard guard(lock_);
  return taken_;
}

std::size_t PrimitiveRecorderPool::InFlightCount() const {
  std::lock_guard guard(lock_);
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(),
                    [](const RecorderSlot& s) { return s.state == RecorderState::InFlight; }));
}

// A recorder still recording or waiting as submitted also makes this false, unlike a zero
// InFlightCount.
bool PrimitiveRecorderPool::IsIdle() const {
  std::lock_guard guard(lock_);
  return std::all_of(slots_.begin(), slots_.end(),
                     [](const RecorderSlot& s) { return s.state == RecorderState::Free; });
}

std::optional<RecorderState> PrimitiveRecorderPool::StateOf(
    const PrimitiveRecorder* recorder) const {
  std::lock_guard guard(lock_);
  const auto index = FindSlot(recorder);
  if (!index) return std::nullopt;
  return slots_[*index].state;
}

}  // namespace vx::ui::render
