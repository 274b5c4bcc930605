// Stress decks: beside each ticket's shipping deck, a generated deck that
// puts every case the ticket's text allows where wrong programs slip (every
// byte with a meaning at every position, every answer of the far end at every
// try, lengths at and around their limits, several seeds of every random
// test). A stress deck is written in the ticket's own test form, so a case it
// finds can be copied into the ticket as it stands; it is loaded with the
// ticket's card, peer and frame, and the reference check runs it, which is
// the proof that the text's rules can be kept on every case. It may run
// longer than the shipping deck's tick limit. Verify runs it as the final
// inspection of a program that passes the shipping deck, so that no program
// it catches closes the ticket; its random data is drawn from seeds fixed by
// the ticket, so every run meets the same cases.
//
// A ticket's deck is made by a maker function (see stress_decks.h) that adds
// tests to a StressDeck with the helpers below.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "card/content/content_files.h"
#include "card/json/json.h"
#include "card/run/frame_codec.h"

namespace tb {
struct Mission;
}

namespace tb::stress {

// Byte expressions, as a ticket's tests spell them.
JsonValue Hex(const Bytes& bytes);               // {"hex": "C1 00 FF"}
JsonValue Text(std::string_view text);           // the text's bytes
JsonValue Concat(std::vector<JsonValue> parts);  // {"concat": [...]}
// A frame in the ticket's frame format around `payload`, with the bytes at
// `corrupt` (positions in the whole frame) damaged the way the ticket's
// "corrupt" damages them.
JsonValue Frame(JsonValue payload, std::vector<int> corrupt = {});
JsonValue Strings(const std::vector<std::string>& texts);  // a JSON array of strings

// Peer plan steps as a test's name lists them: "nak, drop, ack".
std::string Joined(const std::vector<std::string>& steps);

// Byte lists to build payloads from.
Bytes TextBytes(std::string_view text);
Bytes Repeat(std::uint8_t byte, std::size_t count);
Bytes Join(std::initializer_list<Bytes> parts);
// n bytes counted up from `first`, wrapping at 256: a recognisable filler.
Bytes Counting(std::size_t n, std::uint8_t first = 'A');
// Every byte value from 0 to 255, in order.
Bytes AllBytes();
// The 256 byte values in order, cut into pieces of `size` (the last one may
// be shorter).
std::vector<Bytes> AllBytesIn(std::size_t size);
// `piece` of every byte value from 0 to 255, one after another.
template <typename Piece>
Bytes ForEveryByte(Piece piece) {
  Bytes out;
  for (int value = 0; value < 256; ++value) {
    const Bytes part = piece(static_cast<std::uint8_t>(value));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// Bytes with a meaning on a line of house frames: the sync and the byte that
// damage makes of it, the answers, the station addresses, the line end,
// lengths at and past their limits, the top bit.
extern const Bytes kFrameBytes;

// One test, in the ticket's JSON form.
class Test {
 public:
  explicit Test(std::string name);
  // A test item as a ticket holds it.
  explicit Test(JsonValue item) : json_(std::move(item)) {}

  // A host message; `at` is the tick it is ready (by default the tick of the
  // message before, as in a ticket).
  Test& Host(JsonValue bytes);
  Test& HostAt(std::int32_t at, JsonValue bytes);
  // A step of the script peer.
  Test& Rx(std::int32_t at, JsonValue bytes, std::int32_t gap = 1);
  // A step whose reply the card must start within `reply_within` ticks.
  Test& RxTimed(std::int32_t at, JsonValue bytes, std::string label, std::int32_t reply_within,
                std::int32_t gap = 1);
  // A reply of the responder: `send`, `delay` ticks after the card sent
  // `after`.
  Test& Reply(JsonValue after, JsonValue send, std::int32_t delay);
  // A frame of the frame-sending peer.
  Test& Sends(JsonValue payload);
  // The test's own peer option.
  Test& Peer(std::string key, JsonValue value);
  Test& Plan(const std::vector<std::string>& steps);

  const JsonValue& Json() const { return json_; }

 private:
  // The member `key`, added as `fresh` when the test has none yet.
  JsonValue& Member(const char* key, JsonValue fresh);
  JsonValue json_;
};

class StressDeck {
 public:
  // `document` is the ticket's JSON, whose tests the deck replaces.
  StressDeck(const Mission& ticket, const JsonValue& document);

  const Mission& Ticket() const { return ticket_; }

  Test& Add(std::string name);
  // `copies` more copies of the shipping test named `name` (a test item of
  // the ticket's JSON, without its copy number), each with random data drawn
  // afresh: a test with a "count" gets its copies again with new seeds.
  void Reseed(std::string_view name, std::int32_t copies);
  // The shipping test named `name` as it is.
  void Keep(std::string_view name);
  // Every shipping test as it is (a random one with data drawn afresh), so
  // that the stress deck catches whatever the shipping deck catches.
  void KeepAll();
  // Room for long tests: the tick limit of every stress test.
  void SetMaxTicks(std::int32_t ticks) { max_ticks_ = ticks; }

  // The ticket's JSON with its tests replaced by the deck's, under an id of
  // its own, so that its random data is not the shipping deck's.
  JsonValue Document() const;
  std::size_t Items() const { return tests_.size(); }

 private:
  const JsonValue& ShippingItem(std::string_view name) const;

  const Mission& ticket_;
  const JsonValue& document_;
  std::deque<Test> tests_;  // a deque: Add hands out references that stay valid
  std::int32_t max_ticks_ = 0;
};

// The ticket's frame around `payload`, as bytes.
Bytes FrameBytes(const StressDeck& deck, const Bytes& payload);
// A payload of `size` bytes (at least 1) starting with `first`, whose frame's
// check byte number `check` (0 high, 1 low) is `value`.
Bytes PayloadWithCheckByte(const StressDeck& deck, std::uint8_t first, std::size_t size, int check,
                           std::uint8_t value);

// Where a receiver's hunt resumes after a frame, dropped or handed over:
// frames that put the sync value at a byte the hunt must pass over.
struct SyncInside {
  std::size_t at;  // where the sync value is in the frame
  Bytes sound;     // the frame as it was sent
  Bytes arrived;   // the frame as it arrives
};
// Frames of a payload of `size` bytes starting with `first` (kept as it is),
// one with the sync value at each later byte, check bytes included, and at
// no other byte after the sync: as sent, and as they arrive with the byte at
// `damaged` (a position in the frame, 0 for none) damaged the way the
// ticket's "corrupt" damages it. Where the damaged byte is the one that holds
// the sync value, the damage makes it; where the search can, the byte after
// the sync value is a short length, so that a receiver that takes the value
// for a sync reads on into the bytes behind the frame.
std::vector<SyncInside> SyncAtEachByte(const StressDeck& deck, std::uint8_t first, std::size_t size,
                                       std::size_t damaged);
// The damage to try on a frame of `size` payload bytes: none (0), then the
// positions damage can strike without touching the length or the first
// payload byte (the one alone, when it has no other): one data byte and each
// check byte.
std::vector<std::size_t> DamageToTry(const StressDeck& deck, std::size_t size);
// A frame whose length byte is damaged to `length`, one the text makes
// impossible, and whose message is the frame of `payload` without its sync:
// a receiver that takes that length for a sync, or the byte after it for a
// length, reads a sound frame of `payload` behind it. No byte after the sync
// is the sync value (the last byte of `payload` is changed where it would
// make one; none when that cannot be done). `sent` is the frame before the
// damage.
Bytes FrameBehindLength(const StressDeck& deck, std::uint8_t length, const Bytes& payload,
                        Bytes* sent = nullptr);
// What a SyncInside frame holds, for a label: "$C1 as check byte 2".
std::string SyncPlace(const StressDeck& deck, const SyncInside& frame);

using Plan = std::vector<std::string>;

// Messages at and around the limit of 16, with the bytes that mean something
// on the line in them: the sync, the answers, the line end, the top bit.
extern const std::vector<Bytes> kMessages;

// A message of the set above, taken in turn.
struct Messages {
  std::size_t next = 0;
  JsonValue Take() { return Hex(kMessages[next++ % kMessages.size()]); }
};

// Every plan of `length` answers drawn from `answers`.
std::vector<Plan> EveryPlan(const Plan& answers, std::size_t length);

// For a frame-sending far end: every pair of its steps, each right before
// the other; each byte after the length damaged in frames of the messages up
// to `longest` bytes, whose frames are `overhead` bytes longer; every byte
// value in frames and every length, the length damaged first by the step
// `impossible` where that makes it impossible (a damaged length that looks
// right is never sent), each frame then sent with the steps `each`.
void SenderSteps(StressDeck& deck, const Bytes& frame_bytes, std::size_t longest, std::size_t overhead,
                 const Plan& each, const std::string& impossible = "garble_quiet:1");

// For a receiver of a frame-sending far end, frames dropped with the sync's
// value at each byte a hunt that resumes in the wrong place reads as a sync,
// each followed by the next frame as soon as the far end sends one: a length
// made impossible (by the step `impossible`, "garble_length_quiet:" or
// "garble_length:", with the value after it) that reads as the sync, ahead
// of bytes that form a sound frame for a hunt that resumes at that length;
// the sync right after an impossible length, opening a frame that ends with
// the frame it is in;
// each check byte the sync's value, the frame damaged in its data, in the
// other check byte and in that byte, or sound; every data byte the sync's
// value, the frame damaged at each place. `longest` is the longest payload.
void HuntResumeSteps(StressDeck& deck, std::size_t longest, const std::string& impossible);

// Makes the stress deck of `ticket`: its maker's tests, loaded as a ticket
// of the same card, peer and frame, and run by the reference check. False
// with `error` set when the ticket has no maker, the deck does not load, or
// the reference fails a test of it.
bool BuildStressDeck(const ContentFiles& files, const Mission& ticket, Mission& deck, std::string& error);
// The two halves of that: the ticket's JSON with the maker's tests, and a
// ticket document loaded with the ticket's reference and checked.
bool StressDocument(const ContentFiles& files, const Mission& ticket, JsonValue& stress, std::string& error);
bool LoadDeck(const JsonValue& document, const Mission& ticket, Mission& deck, std::string& error);

// The ids of the tickets that have a stress deck, in campaign order of the
// makers' table.
std::vector<std::string> TicketsWithStressDecks();

}  // namespace tb::stress
