// The test backend: while a FakeDevice is installed, XAudio2Create makes an
// engine that plays nothing. It counts submissions, reads a submitted
// buffer's samples when it consumes it (as a real voice plays from the
// caller's memory, which must stay put until the buffer ends), consumes queued buffers only when the test says so (calling the
// voice's OnBufferEnd on the test's thread) and only while the engine runs,
// can be told to fail the engine, either voice, a submission or the engine's
// start after a stop, or to hold the engine's creation up (as a
// sound library whose start waits for a bus that does not answer), and logs
// creations and releases in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace xaudio2 {

class IXAudio2VoiceCallback;
class FakeSourceVoice;
class FakeMasteringVoice;
class IXAudio2;

class FakeDevice {
 public:
  FakeDevice() = default;
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  // What to refuse. Set before the engine or voice is made.
  struct Failures {
    bool engine = false;
    bool master = false;
    bool source = false;
    bool submit = false;
    // The source voice's creation throws std::bad_alloc, as an allocation
    // of a real engine does when the process has no memory left.
    bool source_out_of_memory = false;
    bool start = false;  // StartEngine fails
  };
  void SetFailures(const Failures& failures);
  // While held, an engine's creation waits (on the creating thread) until
  // the hold is let go.
  void HoldEngineCreation(bool held);

  // Ends up to `count` queued buffers, oldest first: their samples are
  // appended to the played samples and the voice's OnBufferEnd runs for
  // each. Returns how many buffers were ended (0 without a live voice or
  // while the engine is stopped).
  int Consume(int count);

  int Submissions() const;
  // Submissions refused because the test asked for failures.
  int Refused() const;
  int Queued() const;
  bool SourceStarted() const;
  // The engine runs from its creation until StopEngine, and again from a
  // StartEngine that succeeds.
  bool EngineRunning() const;
  int EngineStops() const;
  int EngineStarts() const;
  // The samples of every consumed buffer, in order.
  std::vector<std::int16_t> Played() const;
  // "engine", "master", "source", "source destroyed", "master destroyed",
  // "engine released", and "stop", "flush" for the source voice's calls.
  std::vector<std::string> Log() const;
  // Calls made on a source voice after its DestroyVoice (the fake keeps the
  // object to catch them); a correct caller keeps this 0. No OnBufferEnd
  // ever follows DestroyVoice: both take the device's lock.
  int LateCalls() const;

 private:
  friend class FakeEngine;
  friend class FakeSourceVoice;
  friend class FakeMasteringVoice;
  friend std::int32_t CreateFakeEngine(FakeDevice* device, IXAudio2** engine);
class FakeMasteringVoice;
class IXAudio2;
  struct Pending {
    const std::int16_t* samples = nullptr;  // the caller's, read when consumed
    std::size_t count = 0;
  };
  mutable std::mutex mutex_;
  std::condition_variable hold_released_;
  bool hold_engine_ = false;
  Failures failures_;
  int submissions_ = 0;
  int refused_ = 0;
  bool started_ = false;
  bool engine_running_ = false;
  int engine_stops_ = 0;
  int engine_starts_ = 0;
  bool source_live_ = false;
  IXAudio2VoiceCallback* callback_ = nullptr;
  std::vector<Pending> queue_;
  std::vector<std::int16_t> played_;
  std::vector<std::string> log_;
  int late_calls_ = 0;
  std::vector<FakeSourceVoice*> voices_;  // every voice made, freed with the device

 public:
  ~FakeDevice();
};

// Installs `device` as the backend of every engine created from now on, or
// with null returns to SDL. Not thread-safe against a concurrent create.
void UseFakeDevice(FakeDevice* device);

}  // namespace xaudio2
