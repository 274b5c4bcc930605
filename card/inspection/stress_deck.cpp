/*
 * Turns a ticket into its stress deck, a second mission with the ticket's settings and harder
 * tests. BuildStressDeck finds the ticket's maker by id, reads the ticket's JSON, lets the maker
 * fill a StressDeck with tests, and loads the resulting JSON as a mission whose reference is then
 * checked. Tests are plain JSON objects that grow through chained Test calls, and
 * StressDeck::Document puts them in place of the ticket's own. The rest is shared stock for the
 * makers: byte builders, searches that try payloads until the encoded frame has a wanted byte in a
 * wanted place, and whole families of tests for senders and for receivers that hunt for a sync.
 * Failures come back as false with a text in `error`.
 */
#include "card/inspection/stress_deck.h"

#include <algorithm>
#include <utility>

#include "card/inspection/stress_decks.h"
#include "card/tickets/mission.h"
#include "card/tickets/mission_reader.h"
#include "card/tickets/reference_check.h"

namespace tb::stress {
namespace {

// `ticket` must equal the mission's id to the letter: StressDocument compares the two, and the id
// also names the JSON file it reads.
struct DeckMakerEntry {
  const char* ticket;
  void (*make)(StressDeck&);
};

// Every ticket with a stress deck, in campaign order.
constexpr DeckMakerEntry kMakers[] = {
    {"1-01-carrier-check", CarrierCheckDeck},
    {"1-02-loopback", LoopbackDeck},
    {"1-03-uplink", UplinkDeck},
    {"1-04-downlink", DownlinkDeck},
    {"1-05-fixed-width", FixedWidthDeck},
    {"1-06-sign-writer", SignWriterDeck},
    {"2-01-length-prefix", LengthPrefixDeck},
    {"2-02-unpack", UnpackDeck},
    {"2-03-sync-hunt", SyncHuntDeck},
    {"2-04-checksum", ChecksumDeck},
    {"2-05-checksum-gate", ChecksumGateDeck},
    {"2-06-parity", ParityDeck},
    {"3-01-crc-eight", CrcEightDeck},
    {"3-02-crc-engine", CrcEngineDeck},
    {"3-03-residue", ResidueDeck},
    {"3-04-ack-or-nak", AckOrNakDeck},
    {"3-05-party-line", PartyLineDeck},
    {"3-06-crc-by-hand", CrcByHandDeck},
    {"4-01-stop-and-wait", StopAndWaitDeck},
    {"4-02-resend", ResendDeck},
    {"4-03-retry-budget", RetryBudgetDeck},
    {"4-04-receiver", ReceiverDeck},
    {"4-05-duplicates", DuplicatesDeck},
    {"4-06-sequence", SequenceDeck},
    {"5-01-timeout", TimeoutDeck},
    {"5-02-quick-reply", QuickReplyDeck},
    {"5-03-flow-control", FlowControlDeck},
    {"5-04-heartbeat", HeartbeatDeck},
    {"5-05-line-rate", LineRateDeck},
    {"5-06-backoff", BackoffDeck},
    {"6-01-slip-encode", SlipEncodeDeck},
    {"6-02-slip-decode", SlipDecodeDeck},
    {"6-03-run-length", RunLengthDeck},
    {"6-04-handshake", HandshakeDeck},
    {"6-05-polling", PollingDeck},
    {"6-06-fragments", FragmentsDeck},
    {"7-01-nmea", NmeaDeck},
    {"7-02-nmea-check", NmeaCheckDeck},
    {"7-03-modbus", ModbusDeck},
    {"7-04-xmodem-send", XmodemSendDeck},
    {"7-05-xmodem-receive", XmodemReceiveDeck},
    {"7-06-last-call", LastCallDeck},
};

// The elements of an initializer_list are const, so each value is copied into the object even
// where the caller moved it into the list.
JsonValue Object(std::initializer_list<std::pair<const char*, JsonValue>> members) {
  JsonValue object = JsonValue::MakeObject();
  for (const auto& [key, value] : members) object.Set(key, value);
  return object;
}

JsonValue Numbers(const std::vector<int>& numbers) {
  JsonValue array = JsonValue::MakeArray();
  for (int n : numbers) array.Append(JsonValue::FromNumber(n));
  return array;
}

// A test item's name without the copy number a "count" adds to it.
bool SameTest(const JsonValue& item, std::string_view name) { return item.GetString("name", "Test") == name; }

}  // namespace

const Bytes kFrameBytes = {0x00, 0x01, 0x06, 0x07, 0x0D, 0x0F, 0x10, 0x11, 0x15, 0x17,
                           0x18, 0x70, 0x7F, 0x80, 0xC0, 0xC1, 0xD1, 0xFE, 0xFF};

// Arbitrary bytes travel as {"hex": ...}, while Text gives a bare JSON string; the steps of a Test
// take either form.
JsonValue Hex(const Bytes& bytes) { return Object({{"hex", JsonValue::FromString(HexBytes(bytes, bytes.size()))}}); }

JsonValue Text(std::string_view text) { return JsonValue::FromString(std::string(text)); }

JsonValue Concat(std::vector<JsonValue> parts) {
  JsonValue array = JsonValue::MakeArray();
  for (JsonValue& part : parts) array.Append(std::move(part));
  return Object({{"concat", std::move(array)}});
}

// `corrupt` lists places in the frame to damage; with none the member is left out altogether
// rather than written as an empty array.
JsonValue Frame(JsonValue payload, std::vector<int> corrupt) {
  JsonValue frame = Object({{"frame", std::move(payload)}});
  if (!corrupt.empty()) frame.Set("corrupt", Numbers(corrupt));
  return frame;
}

JsonValue Strings(const std::vector<std::string>& texts) {
  JsonValue array = JsonValue::MakeArray();
  for (const std::string& text : texts) array.Append(JsonValue::FromString(text));
  return array;
}

// Gives names such as "garble, drop", which SenderSteps uses as the title of the test that plays
// those two answers.
std::string Joined(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& step : steps) text += (text.empty() ? "" : ", ") + step;
  return text;
}

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Repeat(std::uint8_t byte, std::size_t count) { return Bytes(count, byte); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The values wrap past $FF: Counting(16, 0xF8) runs F8 to FF and then 00 to 07. A caller that
// passes a size less one must make sure the size is not 0, or the unsigned count becomes huge.
Bytes Counting(std::size_t n, std::uint8_t first) {
  Bytes out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(first + i));
  return out;
}

Bytes AllBytes() { return Counting(256, 0); }

// The last piece is shorter when `size` does not divide 256: a size of 15 gives 17 full pieces and
// one that holds FF alone. `size` must be at least 1, since the loop moves on by it.
std::vector<Bytes> AllBytesIn(std::size_t size) {
  std::vector<Bytes> pieces;
  for (std::size_t at = 0; at < 256; at += size) {
    pieces.push_back(Counting(std::min<std::size_t>(size, 256 - at), static_cast<std::uint8_t>(at)));
  }
  return pieces;
}

Test::Test(std::string name) : json_(JsonValue::MakeObject()) { json_.Set("name", JsonValue::FromString(std::move(name))); }

// Finds the member `key` or creates it from `fresh`, so that repeated calls of Host, Rx or Sends
// add to one array instead of replacing it. When the member exists, `fresh` is dropped.
JsonValue& Test::Member(const char* key, JsonValue fresh) {
  for (JsonMember& member : json_.members) {
    if (member.key == key) return member.value;
  }
  json_.Set(key, std::move(fresh));
  // Relies on Set putting a new key at the end of `members`; the loop above has made sure the key
  // is new.
  return json_.members.back().value;
}

Test& Test::Host(JsonValue bytes) {
  Member("host", JsonValue::MakeArray()).Append(std::move(bytes));
  return *this;
}

// Shares the "host" array with Host, so timed and untimed messages stay in the order of the calls.
// A timed one is wrapped in an object with its tick, an untimed one is the bare bytes.
Test& Test::HostAt(std::int32_t at, JsonValue bytes) {
  Member("host", JsonValue::MakeArray()).Append(Object({{"at", JsonValue::FromNumber(at)}, {"bytes", std::move(bytes)}}));
  return *this;
}

Test& Test::Rx(std::int32_t at, JsonValue bytes, std::int32_t gap) {
  Member("rx", JsonValue::MakeArray()).Append(
      Object({{"at", JsonValue::FromNumber(at)}, {"gap", JsonValue::FromNumber(gap)}, {"bytes", std::move(bytes)}}));
  return *this;
}

Test& Test::RxTimed(std::int32_t at, JsonValue bytes, std::string label, std::int32_t reply_within,
                    std::int32_t gap) {
  Member("rx", JsonValue::MakeArray()).Append(Object({{"at", JsonValue::FromNumber(at)},
                             {"gap", JsonValue::FromNumber(gap)},
                             {"bytes", std::move(bytes)},
                             {"label", JsonValue::FromString(std::move(label))},
                             {"reply_within", JsonValue::FromNumber(reply_within)}}));
  return *this;
}

Test& Test::Reply(JsonValue after, JsonValue send, std::int32_t delay) {
  Member("replies", JsonValue::MakeArray())
      .Append(Object({{"after", std::move(after)}, {"send", std::move(send)}, {"delay", JsonValue::FromNumber(delay)}}));
  return *this;
}

// The payloads land in the test's own "frames" array, which is separate from a "frames" member
// that Peer may put inside "peer".
Test& Test::Sends(JsonValue payload) {
  Member("frames", JsonValue::MakeArray()).Append(std::move(payload));
  return *this;
}

Test& Test::Peer(std::string key, JsonValue value) {
  Member("peer", JsonValue::MakeObject()).Set(std::move(key), std::move(value));
  return *this;
}

// The plan is kept as "plan" inside the "peer" object, next to whatever else Peer sets there.
Test& Test::Plan(const std::vector<std::string>& steps) { return Peer("plan", Strings(steps)); }

StressDeck::StressDeck(const Mission& ticket, const JsonValue& document) : ticket_(ticket), document_(document) {}

// The reference is for adding steps to the new test. Finish one test before adding the next:
// whether the reference outlives another Add depends on the container behind tests_.
Test& StressDeck::Add(std::string name) { return tests_.emplace_back(std::move(name)); }

// Gives the first item of the ticket's own tests with that name; an item without a name counts as
// "Test". When none matches, the result is a default-constructed value that is static, so the
// reference stays valid either way.
const JsonValue& StressDeck::ShippingItem(std::string_view name) const {
  const JsonValue& tests = document_.Get("tests");
  for (std::size_t i = 0; i < tests.Size(); ++i) {
    if (SameTest(tests.At(i), name)) return tests.At(i);
  }
  static const JsonValue kMissing;
  return kMissing;
}

// Works on a copy of the item, so the ticket's document keeps its own count, and a later Keep or
// KeepAll still sees the item as it was.
void StressDeck::Reseed(std::string_view name, std::int32_t copies) {
  JsonValue item = ShippingItem(name);
  item.Set("count", JsonValue::FromNumber(copies));
  tests_.emplace_back(std::move(item));
}

void StressDeck::Keep(std::string_view name) { tests_.emplace_back(ShippingItem(name)); }

// Appends the ticket's tests behind those added so far. An item that is also passed to Reseed is
// then in the deck twice, once as it stands and once with the new count.
void StressDeck::KeepAll() {
  for (const JsonValue& item : document_.Get("tests").items) tests_.emplace_back(item);
}

// Starts from a copy of the ticket's document, so every setting not replaced here carries over to
// the deck. max_ticks is replaced just when max_ticks_ is above 0; otherwise the ticket's own
// value, if it has one, stands.
JsonValue StressDeck::Document() const {
  JsonValue document = document_;
  JsonValue tests = JsonValue::MakeArray();
  for (const Test& test : tests_) tests.Append(test.Json());
  document.Set("id", JsonValue::FromString(ticket_.id + "-stress"));
  document.Set("tests", std::move(tests));
  if (max_ticks_ > 0) document.Set("max_ticks", JsonValue::FromNumber(max_ticks_));
  return document;
}

Bytes FrameBytes(const StressDeck& deck, const Bytes& payload) { return EncodeFrame(deck.Ticket().frame, payload, 0); }

// Searches for a payload whose frame has `value` as its first (`check` 0) or second (`check` 1) of
// two check bytes. `first` is kept; the last byte takes the low half of the counter and, from
// three bytes up, the one before it the high half. `size` must be at least 1. A size of 2 has just
// 256 different payloads to offer, and a size of 1 a single one. When nothing fits, the last
// payload tried comes back without any sign of it, so a caller that depends on the value has to
// check the frame.
Bytes PayloadWithCheckByte(const StressDeck& deck, std::uint8_t first, std::size_t size, int check,
                           std::uint8_t value) {
  Bytes payload = Join({{first}, Counting(size - 1, 'a')});
  for (int a = 0; a < 65536; ++a) {
    if (size >= 2) payload[size - 1] = static_cast<std::uint8_t>(a);
    if (size >= 3) payload[size - 2] = static_cast<std::uint8_t>(a >> 8);
    const Bytes frame = FrameBytes(deck, payload);
    if (frame[frame.size() - 2 + static_cast<std::size_t>(check)] == value) return payload;
    if (size < 2) break;
  }
  return payload;
}

namespace {

constexpr std::uint8_t kDamage = 0x10;  // the bit a ticket's "corrupt" flips
constexpr std::uint8_t kPlausibleLength = 2;  // a short frame's length, at most

// The sync value and the number of check bytes of the ticket's frame.
std::uint8_t SyncValue(const StressDeck& deck) { return FrameBytes(deck, {})[0]; }
// Counts from an empty frame as sync, length, check bytes, so it holds for formats with a one-byte
// sync and no flags byte. HuntResumeSteps, which also serves other formats, works out its header
// from the format instead.
std::size_t CheckBytes(const StressDeck& deck) { return FrameBytes(deck, {}).size() - 2; }

// True when `frame` holds the sync value after its first byte only at `at`
// (and at the first payload byte, which the caller chose).
bool SyncOnlyAt(const Bytes& frame, std::uint8_t sync, std::size_t at) {
  for (std::size_t i = 1; i < frame.size(); ++i) {
    if (frame[i] == sync && i != at && i != 2) return false;
  }
  return frame[at] == sync;
}

}  // namespace

// For each place from the second payload byte to the last check byte, looks for a frame that
// arrives with the sync's value there and nowhere else after its start, the first payload byte
// aside. `damaged` is the place hit on the way, with 0 for none. Payload places are set directly;
// check bytes can only be reached by search. A place for which no payload works gets no entry, so
// the result may be shorter than the number of places. `size` must be at least 1.
std::vector<SyncInside> SyncAtEachByte(const StressDeck& deck, std::uint8_t first, std::size_t size,
                                       std::size_t damaged) {
  const std::uint8_t sync = SyncValue(deck);
  const std::size_t frame_size = 2 + size + CheckBytes(deck);
  std::vector<SyncInside> frames;
  for (std::size_t at = 3; at < frame_size; ++at) {
    Bytes payload = Join({{first}, Counting(size - 1, 'a')});
    // Frame place `at` is payload index `at` - 2. If the damage falls on this very byte, it is
    // sent with the damaged bit already flipped, so that it arrives as the sync.
    if (at < 2 + size) payload[at - 2] = at == damaged ? sync ^ kDamage : sync;
    // The byte after a false sync reads as a length that starts a frame,
    // where the search can make it one.
    if (at + 1 < 2 + size) payload[at - 1] = kPlausibleLength;
    // The bytes to search over: the last two of the payload that are free.
    std::vector<std::size_t> free;
    // Walks from the last payload byte down to index 1, leaving out the false sync and the byte
    // right after it; index 0 belongs to the caller. With `size` 4 and `at` 3, indexes 1 and 2 are
    // taken and index 3 alone is free, which makes 256 values to try.
    for (std::size_t i = size; i-- > 1 && free.size() < 2;) {
      if (i + 2 != at && i + 1 != at) free.push_back(i);
    }
    const int values = free.empty() ? 1 : free.size() == 1 ? 256 : 65536;
    bool found = false;
    // The first round insists on a plausible length after the false sync; the second, reached when
    // the first finds nothing, takes any byte there. `found` ends both.
    for (const bool plausible : {true, false}) {
      for (int value = 0; value < values && !found; ++value) {
        for (std::size_t f = 0; f < free.size(); ++f) payload[free[f]] = static_cast<std::uint8_t>(value >> (8 * f));
        const Bytes sound = FrameBytes(deck, payload);
        Bytes arrived = sound;
        if (damaged > 0) arrived[damaged] ^= kDamage;
        // A false sync in the frame's last byte has nothing behind it in the frame, so there is no
        // length to judge.
        const bool length_after = at + 1 == arrived.size() || arrived[at + 1] <= kPlausibleLength;
        if (SyncOnlyAt(arrived, sync, at) && (length_after || !plausible)) {
          frames.push_back({at, sound, arrived});
          found = true;
        }
      }
    }
  }
  return frames;
}

// Gives values for the `damaged` argument of SyncAtEachByte: 0 for an undamaged frame, one payload
// byte, and each check byte. For 4 payload bytes and two check bytes that is 0, 3, 6 and 7.
std::vector<std::size_t> DamageToTry(const StressDeck& deck, std::size_t size) {
  std::vector<std::size_t> positions = {0, size > 1 ? std::size_t{3} : std::size_t{2}};
  for (std::size_t check = 0; check < CheckBytes(deck); ++check) positions.push_back(2 + size + check);
  return positions;
}

// Wraps a whole frame, less its sync, as the payload of another and then overwrites the outer
// length with `length`. A reader that takes that length for a sync finds a sound frame right
// behind it. The last byte of `payload` is varied until the sync appears nowhere after the outer
// length; an empty payload gets one try, and the result is empty when no try succeeds.
Bytes FrameBehindLength(const StressDeck& deck, std::uint8_t length, const Bytes& payload, Bytes* sent) {
  const std::uint8_t sync = SyncValue(deck);
  Bytes inner = payload;
  for (int value = 0; value < 256; ++value) {
    if (!inner.empty()) inner.back() = static_cast<std::uint8_t>(payload.back() + value);
    const Bytes behind = FrameBytes(deck, inner);
    Bytes frame = FrameBytes(deck, Bytes(behind.begin() + 1, behind.end()));
    // Stored before the length is overwritten, so *sent is the sound frame and the return value
    // the one that arrives. It is written on every try, so after an empty result it holds the last
    // failed one.
    if (sent != nullptr) *sent = frame;
    frame[1] = length;
    if (std::count(frame.begin() + 2, frame.end(), sync) == 0) return frame;
    if (inner.empty()) break;
  }
  return {};
}

// Payload and check bytes are counted from 1 in the text. With 4 payload bytes and two check
// bytes, place 3 is payload byte 2 and place 7 is check byte 2.
std::string SyncPlace(const StressDeck& deck, const SyncInside& frame) {
  const std::string sync = ByteText(SyncValue(deck));
  const std::size_t data_end = frame.sound.size() - CheckBytes(deck);
  if (frame.at < data_end) return sync + " as payload byte " + std::to_string(frame.at - 1);
  if (CheckBytes(deck) == 1) return sync + " as its check byte";
  return sync + " as check byte " + std::to_string(frame.at - data_end + 1);
}

// SenderSteps skips the messages longer than its `longest`, so the list can serve tickets with
// different limits.
const std::vector<Bytes> kMessages = {
    {}, {0xC1}, {0x06, 0x15, 0x18, 0x0D}, Counting(15, 0xB8), Counting(16, 0xF8), {0xFF, 0x00, 0x80, 0x7F, 0x11}};

// Each round extends every plan by every answer, so the last answer changes fastest and the number
// of plans is multiplied each time: 5 answers at length 2 give 25. A length of 0 gives one empty
// plan, not none.
std::vector<Plan> EveryPlan(const Plan& answers, std::size_t length) {
  std::vector<Plan> plans = {{}};
  for (std::size_t i = 0; i < length; ++i) {
    std::vector<Plan> longer;
    for (const Plan& plan : plans) {
      for (const std::string& answer : answers) {
        Plan one = plan;
        one.push_back(answer);
        longer.push_back(std::move(one));
      }
    }
    plans = std::move(longer);
  }
  return plans;
}

// `overhead` is the number of bytes a frame has beyond its payload, `each` the answers planned for
// one message in the tests with many frames, and `impossible` a complete step name.
// HuntResumeSteps takes a parameter of the same name but appends a number to it.
void SenderSteps(StressDeck& deck, const Bytes& frame_bytes, std::size_t longest, std::size_t overhead,
                 const Plan& each, const std::string& impossible) {
  const Plan steps = {"ok", "lose_reply", "garble", "drop", impossible};
  for (const Plan& pair : EveryPlan(steps, 2)) {
    Plan plan = pair;
    // Three messages need three good answers. With "garble, drop" in front, both bad answers can
    // fall on the first message, and the three that follow still let all of them through.
    plan.insert(plan.end(), {"ok", "ok", "ok"});
    deck.Add(Joined(pair)).Sends(Hex(frame_bytes)).Sends(Hex({0xC1})).Sends(Text("")).Plan(plan);
  }
  for (const Bytes& message : kMessages) {
    if (message.size() > longest) continue;
    Test& test = deck.Add("Damage at every position of a frame of " + std::to_string(message.size()) + " bytes");
    Plan plan;
    // Starts behind the sync and the length, and ends at the last check byte. A message of 4 bytes
    // with an overhead of 4 is sent six times, damaged at places 2 to 7, and each damage is
    // followed by an "ok" for the repeat.
    for (std::size_t at = 2; at < message.size() + overhead; ++at) {
      test.Sends(Hex(message));
      plan.insert(plan.end(), {"garble:" + std::to_string(at), "ok"});
    }
    test.Plan(plan);
  }
  Test& bytes = deck.Add("Every byte value in frames");
  Plan plan;
  for (const Bytes& piece : AllBytesIn(longest)) {
    bytes.Sends(Hex(piece));
    plan.insert(plan.end(), each.begin(), each.end());
  }
  bytes.Plan(plan);
  Test& lengths = deck.Add("Every length, made impossible first where damage can");
  plan.clear();
  for (std::size_t n = 0; n <= longest; ++n) {
    lengths.Sends(Hex(Counting(n, 0xC1)));
    // Flipping bit $10 must push the length past the limit, or the step could not do what its name
    // says. With `longest` 16, lengths 1 to 15 become 17 to 31 and get the extra step; 0 becomes
    // 16 and 16 becomes 0, so those two go without.
    if ((n ^ 0x10) > longest) plan.push_back(impossible);
    plan.insert(plan.end(), each.begin(), each.end());
  }
  lengths.Plan(plan);
}

namespace {

// A payload of at most `longest` bytes whose frame, with its length made to
// read as the sync, carries right after that length the bytes of a sound
// frame (sync left out) for a hunt that takes the length for a sync; none of
// the bytes after the length is the sync, so a hunt that resumes at the next
// byte finds nothing in them.
Bytes HiddenFrame(const StressDeck& deck, std::size_t longest) {
  const FrameFormat& format = deck.Ticket().frame;
  const std::uint8_t sync = format.sync.back();
  for (std::uint8_t first = 'A'; first <= 'Z'; ++first) {
    // With a flags byte, the false frame's length is the real frame's flags
    // (0 for the first frame of a test): a false frame of no payload.
    const Bytes inner = EncodeFrame(format, format.flags ? Bytes{} : Bytes{first, 'K'}, 0);
    // Cuts off the inner frame's sync and, with a flags byte, its length too, because the outer
    // frame's flags byte then stands where that length would be.
    Bytes payload(inner.begin() + static_cast<std::ptrdiff_t>(format.sync.size() + (format.flags ? 1 : 0)),
                  inner.end());
    // The inner min keeps the subtraction from wrapping when the payload is already longer than
    // `longest`; the filler is then empty. The filler starts at `first`, so with a flags byte,
    // where the inner frame is the same on every round, it is what changes between tries.
    const std::size_t filler = std::min<std::size_t>(3, longest - std::min(longest, payload.size()));
    payload = Join({payload, Counting(filler, first)});
    const Bytes frame = EncodeFrame(format, payload, 0);
    if (std::count(frame.begin() + static_cast<std::ptrdiff_t>(format.sync.size() + 1), frame.end(), sync) == 0) {
      return payload;
    }
  }
  return {};
}

}  // namespace

// `impossible` is the front part of a step name, and the length is appended in decimal: with
// `longest` 16 the second step ends in 17, while the test's title shows the same length in hex.
// The damaged length comes twice in the plan, so the hunt has to recover twice before the frame
// gets through.
void HuntResumeSteps(StressDeck& deck, std::size_t longest, const std::string& impossible) {
  const FrameFormat& format = deck.Ticket().frame;
  const std::uint8_t sync = format.sync.back();
  const std::size_t header = format.sync.size() + 1 + (format.flags ? 1 : 0);
  const auto at = [](std::size_t place) { return "garble:" + std::to_string(place); };
  const Bytes hidden = HiddenFrame(deck, longest);
  for (const std::size_t length : {std::size_t{sync}, longest + 1, std::size_t{0xFF}}) {
    const std::string step = impossible + std::to_string(length);
    deck.Add("A length of " + HexBytes({static_cast<std::uint8_t>(length)}, 1) + " ahead of a frame's bytes")
        .Sends(Hex(hidden))
        .Sends(Text("NEXT"))
        .Plan({step, step, "ok", "ok"});
  }
  // The sync right after an impossible length, opening a frame that ends
  // with the frame it is in, its check bytes wrong: a hunt that resumes at
  // the next byte answers it, one that passes over that byte does not. With
  // a flags byte the byte after the length is the flags, never the sync.
  if (!format.flags && longest >= 2) {
    // Read from its first byte, this payload is a frame of its own. With `longest` 16 it is the
    // sync, a length of 14 and 14 letters, and the outer frame's check bytes fall where the inner
    // frame's would be.
    Bytes payload = Join({{sync, static_cast<std::uint8_t>(longest - 2)}, Counting(longest - 2, 'a')});
    const Bytes frame = FrameBytes(deck, payload);
    const Bytes inner = FrameBytes(deck, Bytes(payload.begin() + 2, payload.end()));
    // If the outer check bytes happened to suit the inner frame as well, it would pass as sound
    // and the test would lose its point, so a bit of the last letter is changed.
    if (std::equal(inner.end() - 2, inner.end(), frame.end() - 2)) payload.back() ^= 0x01;
    for (const std::size_t length : {std::size_t{sync}, longest + 1}) {
      const std::string step = impossible + std::to_string(length);
      deck.Add("The sync right after a length of " + HexBytes({static_cast<std::uint8_t>(length)}, 1))
          .Sends(Hex(payload))
          .Sends(Text("NEXT"))
          .Plan({step, step, "ok", "ok"});
    }
  }
  for (const int check : {0, 1}) {
    for (const std::size_t size : {std::size_t{2}, longest}) {
      const Bytes payload = PayloadWithCheckByte(deck, 'P', size, check, sync);
      // `own` is the place of the check byte that should hold the sync's value and `other` its
      // neighbour. With a one-byte sync, no flags and 2 payload bytes, check byte 1 gives 4 and 5,
      // and the damage in the payload falls on place 3.
      const std::size_t own = header + size + static_cast<std::size_t>(check);
      const std::size_t other = header + size + 1 - static_cast<std::size_t>(check);
      const std::string name = "Check byte " + std::to_string(check + 1) + " the sync's value, " +
                               std::to_string(size) + " bytes, ";
      for (const std::string& damage : {at(header + size / 2), at(other), at(own)}) {
        deck.Add(name + damage).Sends(Hex(payload)).Sends(Text("NEXT")).Plan({damage, "ok", "ok"});
      }
      deck.Add(name + "sound").Sends(Hex(payload)).Sends(Text("NEXT")).Sends(Hex(payload)).Plan({"ok", "ok", "ok"});
    }
  }
  for (const std::size_t size : {std::size_t{1}, longest}) {
    Test& test = deck.Add("Every byte the sync's value in " + std::to_string(size) + " bytes, damaged at each place");
    Plan plan;
    // Covers everything after the length, including the flags byte if there is one, up to the
    // second check byte. A one-byte payload with a one-byte sync and no flags is sent three times,
    // damaged at places 2, 3 and 4.
    for (std::size_t place = format.sync.size() + 1; place < header + size + 2; ++place) {
      test.Sends(Hex(Repeat(sync, size)));
      plan.insert(plan.end(), {at(place), "ok"});
    }
    test.Plan(plan);
  }
}

// Writes `stress` just on success; an id without a maker or a mission file that cannot be read
// leaves it as it was. The deck's JSON is taken while the local `document` it was built on is
// still alive.
bool StressDocument(const ContentFiles& files, const Mission& ticket, JsonValue& stress, std::string& error) {
  const auto maker = std::find_if(std::begin(kMakers), std::end(kMakers),
                                  [&ticket](const DeckMakerEntry& entry) { return ticket.id == entry.ticket; });
  if (maker == std::end(kMakers)) {
    error = ticket.id + " has no stress deck";
    return false;
  }
  JsonValue document;
  if (!ReadContentJson(files, "missions/" + ticket.id + ".json", document, error)) return false;
  StressDeck deck(ticket, document);
  maker->make(deck);
  stress = deck.Document();
  return true;
}

// The deck runs against the ticket's own reference source, and CheckReference runs once
// LoadMission has succeeded. By then `deck` has been handed over for loading, so after a false
// result its contents must not be used.
bool LoadDeck(const JsonValue& document, const Mission& ticket, Mission& deck, std::string& error) {
  std::string problem;
  if (!LoadMission(document, ticket.reference_source, deck, problem) || !CheckReference(deck, problem)) {
    error = ticket.id + " stress deck: " + problem;
    return false;
  }
  return true;
}

bool BuildStressDeck(const ContentFiles& files, const Mission& ticket, Mission& deck, std::string& error) {
  JsonValue document;
  return StressDocument(files, ticket, document, error) && LoadDeck(document, ticket, deck, error);
}

// The ids come in the order of kMakers, so a new entry there appears here without further change.
std::vector<std::string> TicketsWithStressDecks() {
  std::vector<std::string> ids;
  for (const DeckMakerEntry& entry : kMakers) ids.emplace_back(entry.ticket);
  return ids;
}

}  // namespace tb::stress
