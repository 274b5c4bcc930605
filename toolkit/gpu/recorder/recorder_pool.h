// A small mutex-guarded pool of primitive recorders that carries each one
// through free, recording, submitted and in-flight, so that recorded frames
// reach the GPU renderer in the order they were acquired.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vx::ui::render {

class PrimitiveRecorder;

enum class RecorderState : std::uint8_t { Free = 0, Recording = 1, Submitted = 2, InFlight = 3 };

struct RecorderSlot {
  std::unique_ptr<PrimitiveRecorder> recorder;
  RecorderState state = RecorderState::Free;
  std::uint64_t sequence = 0;  // given when the recorder was acquired
};

class PrimitiveRecorderPool {
 public:
  // The count is clamped to 2..8; each slot gets a new, reset recorder.
  explicit PrimitiveRecorderPool(std::size_t count);
  ~PrimitiveRecorderPool();
  PrimitiveRecorderPool(const PrimitiveRecorderPool&) = delete;
  PrimitiveRecorderPool& operator=(const PrimitiveRecorderPool&) = delete;

  // The first free recorder in slot order, emptied for a new frame and now
  // recording; null (and one more refusal) when none is free.
  PrimitiveRecorder* Acquire();
  // Recording -> submitted, after building its batches; anything else
  // (including null or a foreign recorder) is ignored.
  void Submit(PrimitiveRecorder* recorder);
  // The submitted recorder with the smallest sequence, now in flight; null
  // when none is submitted.
  PrimitiveRecorder* TakeOldest();
  // In flight -> free; anything else is ignored.
  void Release(PrimitiveRecorder* recorder);
  // Recording -> free, for a frame that is not drawn after all; anything
  // else is ignored.
  void Discard(PrimitiveRecorder* recorder);

  std::uint64_t RefusedCount() const;
  std::uint64_t AcquiredCount() const;
  std::uint64_t TakenCount() const;
  std::size_t InFlightCount() const;
  bool IsIdle() const;
  std::size_t SlotCount() const { return slots_.size(); }
  // The state of the slot holding the recorder; none for null or a foreign one.
  std::optional<RecorderState> StateOf(const PrimitiveRecorder* recorder) const;

  // The index of the slot holding the recorder; none for null or a recorder
  // the pool does not own. Takes no lock (the slots never change after
  // construction).
  std::optional<std::size_t> FindSlot(const PrimitiveRecorder* recorder) const;

 private:
  mutable std::mutex lock_;
  std::vector<RecorderSlot> slots_;
  std::uint64_t next_sequence_ = 1;
  std::uint64_t acquired_ = 0;
  std::uint64_t taken_ = 0;
  std::uint64_t refused_ = 0;
};

}  // namespace vx::ui::render
