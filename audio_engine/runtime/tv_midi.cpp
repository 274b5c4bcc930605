// The MIDI input queue and the MIDI state in the host block.
#include <cstring>

#include "audio_engine/instruments/tv_math.h"
#include "audio_engine/runtime/tv_instance.h"

namespace {

// Appends one message to the ring and returns 0, or returns 1 and leaves the queue alone. The
// first byte must be a status byte, so running status is not accepted. A negative due means as
// soon as possible.
int Queue(tv_instance* inst, std::int64_t due, const std::uint8_t* bytes, std::int32_t length) {
  if (!inst || !bytes || length < 1 || length > 3 || bytes[0] < 0x80) return 1;
  const std::uint32_t write = inst->midi_write % TV_MIDI_QUEUE;
  const std::uint32_t next = (write + 1) % TV_MIDI_QUEUE;
  // One slot always stays empty, because equal indices mean an empty queue.
  if (next == inst->midi_read % TV_MIDI_QUEUE) return 1;  // 511 pending: full
  tv_midi_event& event = inst->midi[write];
  event.due = due;
  std::memset(event.bytes, 0, sizeof event.bytes);
  std::memcpy(event.bytes, bytes, static_cast<std::size_t>(length));
  event.length = static_cast<std::uint8_t>(length);
  // The index moves only after the event is filled in.
  inst->midi_write = next;
  return 0;
}

float Word(const tv_instance* inst, std::uint32_t address) { return tv_load_f32(inst->memory + address); }

}  // namespace

// Updates the MIDI state in instance memory and returns 1, or 0 for a message it does not handle.
// The listed argument is the slot in the message list; outside the list's range the state still
// changes but nothing is listed.
int tv_midi_apply(tv_instance* instance, const tv_midi_event* event, std::int32_t listed) {
  if (!instance || !event || !instance->memory) return 0;
  std::uint8_t* mem = instance->memory;
  const std::uint32_t status = event->bytes[0];
  // Missing data bytes count as 0. The 7-bit mask also keeps the key and controller offsets within
  // 128 words.
  const std::uint32_t d1 = event->length >= 2 ? event->bytes[1] & 127u : 0u;
  const std::uint32_t d2 = event->length >= 3 ? event->bytes[2] & 127u : 0u;
  const float v = static_cast<float>(d2) / 127.0f;
  const std::uint32_t key_at = TV_MIDI_KEY + 4 * d1;
  // The count of held keys is changed in unsigned arithmetic: a program may have written anything there.
  const std::uint32_t held = static_cast<std::uint32_t>(tv_load_i32(mem + TV_MIDI_HELD));
  std::int32_t kind = 0;
  std::uint32_t key = d1;
  float value = v;
  switch (status & 0xF0u) {
    case 0x90:
      if (d2 > 0) {
        // A key that is already down is not counted twice when it is struck again.
        if (Word(instance, key_at) <= 0.0f) tv_store_i32(mem + TV_MIDI_HELD, static_cast<std::int32_t>(held + 1));
        tv_store_f32(mem + key_at, v);
        kind = 1;
        break;
      }
      value = 0.0f;  // a note on with velocity 0 is a note off
      [[fallthrough]];
    case 0x80:
      // Only a key that is down lowers the count, so a stray note off changes nothing there. A
      // real note off is listed with its release velocity.
      if (Word(instance, key_at) > 0.0f) {
        const std::int32_t h = static_cast<std::int32_t>(held - 1);
        tv_store_i32(mem + TV_MIDI_HELD, h < 0 ? 0 : h);
      }
      tv_store_f32(mem + key_at, 0.0f);
      kind = 2;
      break;
    case 0xB0:
      tv_store_f32(mem + TV_MIDI_CC + 4 * d1, v);
      if (d1 == 120 || d1 == 123) {  // all sound off, all notes off
        std::memset(mem + TV_MIDI_KEY, 0, 128 * 4);
        tv_store_i32(mem + TV_MIDI_HELD, 0);
      }
      kind = 3;
      break;
    case 0xE0:
      // The two data bytes form a 14-bit number, low bits first, centred on 8192: d2 = 64 with d1
      // = 0 gives 0, both at 127 give 8191/8192, and both at 0 give -1.
      value = static_cast<float>(static_cast<std::int32_t>((d2 << 7) | d1) - 8192) * (1.0f / 8192.0f);
      tv_store_f32(mem + TV_MIDI_BEND, value);
      kind = 4;
      key = 0;
      break;
    case 0xD0:
      value = static_cast<float>(d1) / 127.0f;
      tv_store_f32(mem + TV_MIDI_PRESSURE, value);
      kind = 5;
      key = 0;
      break;
    // Polyphonic pressure, program change and system messages end here.
    default:
      return 0;
  }
  if (listed >= 0 && listed < TV_MIDI_MSG_MAX) {
    std::uint8_t* msg = mem + TV_MIDI_MSG + TV_MIDI_MSG_BYTES * static_cast<std::uint32_t>(listed);
    tv_store_i32(msg, kind);
    tv_store_i32(msg + 4, static_cast<std::int32_t>(status & 15u));
    tv_store_i32(msg + 8, static_cast<std::int32_t>(key));
    tv_store_f32(msg + 12, value);
  }
  return 1;
}

int tv_instance_midi_now(tv_instance* instance, const std::uint8_t* bytes, std::int32_t length) {
  return Queue(instance, -1, bytes, length);
}

int tv_instance_midi_at(tv_instance* instance, std::int32_t frame, const std::uint8_t* bytes, std::int32_t length) {
  // A negative frame becomes 0, since a negative due would skip the wait.
  return Queue(instance, frame < 0 ? 0 : frame, bytes, length);
}

int tv_instance_midi_at_frame(tv_instance* instance, std::uint32_t frame, const std::uint8_t* bytes,
                              std::int32_t length) {
  // Widening to 64 bits keeps frames from 2^31 up positive.
  return Queue(instance, static_cast<std::int64_t>(frame), bytes, length);
}

// Applies the queued events that are due and publishes how many the message list holds.
void tv_instance_poll_midi(tv_instance* instance) {
  if (!instance || !instance->memory) return;
  std::int32_t events = 0;
  std::uint32_t read = instance->midi_read % TV_MIDI_QUEUE;
  const std::uint32_t write = instance->midi_write % TV_MIDI_QUEUE;
  while (read != write) {
    const tv_midi_event& event = instance->midi[read];
    // Events apply strictly in queue order: one not yet due holds back the rest.
    if (event.due >= 0 && event.due > instance->frames) break;
    // Only handled messages advance the slot, so the list has no gaps. Events beyond its end still
    // change the state.
    if (tv_midi_apply(instance, &event, events)) ++events;
    read = (read + 1) % TV_MIDI_QUEUE;
  }
  instance->midi_read = read;
  const std::int32_t listed = events < TV_MIDI_MSG_MAX ? events : TV_MIDI_MSG_MAX;
  if (listed > 0) {
    tv_store_i32(instance->memory + TV_MIDI_COUNT, listed);
  } else if (instance->midi_previous > 0) {
    tv_store_i32(instance->memory + TV_MIDI_COUNT, 0);
  }
  instance->midi_previous = static_cast<std::uint32_t>(listed);
}
