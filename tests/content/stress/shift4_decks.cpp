// Stress decks of shift 4: answers, resends and copies.
#include <string>
#include <vector>

#include "tests/content/stress/stress_deck.h"
#include "tests/content/stress/stress_decks.h"

namespace tb::stress {
namespace {

using Plan = std::vector<std::string>;

// Messages at and around the limits, with the bytes that mean something on
// the line in them: the sync, the answers, the line end, the top bit.
const std::vector<Bytes> kMessages = {
    {}, {0xC1}, {0x06, 0x15, 0x18, 0x0D}, Counting(15, 0xB8), Counting(16, 0xF8), {0xFF, 0x00, 0x80, 0x7F, 0x11}};

// A message of the set above, taken in turn.
struct Messages {
  std::size_t next = 0;
  JsonValue Take() { return Hex(kMessages[next++ % kMessages.size()]); }
};

// How many frames of `plan` the far end accepts.
std::int32_t Accepted(const Plan& plan) {
  std::int32_t accepted = 0;
  for (const std::string& step : plan) accepted += step == "ack" || step == "ack_late" ? 1 : 0;
  return accepted;
}

std::string Joined(const Plan& plan) {
  std::string text;
  for (const std::string& step : plan) text += (text.empty() ? "" : ", ") + step;
  return text;
}

// Every plan of `length` answers drawn from `answers`.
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

// A test for each pair of answers, each right before the other, on a message
// sent again until the far end accepts it, after one accepted message and
// after two (a number that takes turns is then back where it started), and
// followed by one more.
void EveryPairOfAnswers(StressDeck& deck, const Plan& answers) {
  Messages messages;
  for (const Plan& pair : EveryPlan(answers, 2)) {
    for (const std::size_t before : {1, 2}) {
      Plan plan(before, "ack");
      plan.insert(plan.end(), pair.begin(), pair.end());
      plan.insert(plan.end(), {"ack", "ack"});
      // One message for each ACK of the plan.
      Test& test = deck.Add(Joined(plan));
      for (std::int32_t accepted = Accepted(plan); accepted > 0; --accepted) test.Host(messages.Take());
      test.Plan(plan);
    }
  }
}

// Every pair of the sender's steps, each right before the other; each byte
// after the length damaged in frames of the messages up to `longest` bytes,
// whose frames are `overhead` bytes longer; every byte value in frames and
// every length, the length damaged first where that makes it impossible
// ("garble_quiet:1"; a damaged length that looks right is never sent), each
// frame then sent with the steps `each`.
void SenderSteps(StressDeck& deck, const Bytes& frame_bytes, std::size_t longest, std::size_t overhead,
                 const Plan& each) {
  const Plan steps = {"ok", "lose_reply", "garble", "drop", "garble_quiet:1"};
  for (const Plan& pair : EveryPlan(steps, 2)) {
    Plan plan = pair;
    plan.insert(plan.end(), {"ok", "ok", "ok"});
    deck.Add(Joined(pair)).Sends(Hex(frame_bytes)).Sends(Hex({0xC1})).Sends(Text("")).Plan(plan);
  }
  for (const Bytes& message : kMessages) {
    if (message.size() > longest) continue;
    Test& test = deck.Add("Damage at every position of a frame of " + std::to_string(message.size()) + " bytes");
    Plan plan;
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
    if ((n ^ 0x10) > longest) plan.push_back("garble_quiet:1");
    plan.insert(plan.end(), each.begin(), each.end());
  }
  lengths.Plan(plan);
}

}  // namespace

// Each answer goes to the host; after a NAK the sale and a CR too; a sale is
// never sent twice.
void StopAndWaitDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  deck.KeepAll();
  const Plan answers = {"ack", "ack_late", "nak", "garble"};
  Messages messages;
  for (Plan plan : EveryPlan(answers, 3)) {
    plan.push_back("ack");  // the run ends at the last ACK
    Test& test = deck.Add(Joined(plan));
    for (std::size_t i = 0; i < plan.size(); ++i) test.Host(messages.Take());
    test.Plan(plan).Peer("frames", JsonValue::FromNumber(Accepted(plan)));
  }
  Test& bytes = deck.Add("Every byte value, refused and handed back");
  Plan plan;
  for (const Bytes& piece : AllBytesIn(16)) {
    bytes.Host(Hex(piece));
    plan.push_back(plan.size() % 2 == 0 ? "nak" : "ack");
  }
  bytes.Plan(plan).Peer("frames", JsonValue::FromNumber(Accepted(plan)));
  deck.Reseed("Evening sale", 6);
}

// NAK: the same frame within 10 ticks; BUSY: the same frame 30 to 60 ticks
// after it; ACK: the next sale.
void ResendDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  deck.KeepAll();
  EveryPairOfAnswers(deck, {"ack_late", "nak", "garble", "busy"});
  Test& runs = deck.Add("Runs of every answer");
  Messages messages;
  Plan plan;
  for (const char* answer : {"nak", "garble", "busy"}) {
    runs.Host(messages.Take());
    plan.insert(plan.end(), {answer, answer, answer, answer, "ack"});
  }
  runs.Plan(plan);
  deck.Reseed("Evening sale", 6);
}

// At most four tries, BUSY costing none, each resend within 3 ticks of the
// answer; accepted: $06 and the try's number; refused four times: $15.
void RetryBudgetDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  deck.KeepAll();
  const Plan answers = {"nak", "garble", "busy"};
  Messages messages;
  for (std::size_t length = 1; length <= 3; ++length) {
    for (const Plan& refusals : EveryPlan(answers, length)) {
      Plan plan = refusals;
      plan.insert(plan.end(), {"ack", "nak", "nak", "ack"});
      deck.Add(Joined(refusals) + ", then accepted").Host(messages.Take()).Host(messages.Take()).Plan(plan);
    }
  }
  // Four refusals with a BUSY at every place, and the next order's full
  // budget: nothing is resent after giving up, so no resend is timed.
  JsonValue never = JsonValue::MakeArray();
  never.Append(JsonValue::FromNumber(0));
  never.Append(JsonValue::FromNumber(0));
  for (std::size_t busy = 0; busy <= 4; ++busy) {
    for (const char* refusal : {"nak", "garble"}) {
      Plan plan(4, std::string(refusal));
      plan.insert(plan.begin() + static_cast<std::ptrdiff_t>(busy), "busy");
      plan.insert(plan.end(), {"nak", "busy", "nak", "nak", "ack", "nak", "nak", "nak", "nak", "ack"});
      deck.Add("Giving up with a BUSY at " + std::to_string(busy) + ", " + std::string(refusal))
          .Host(messages.Take())
          .Host(messages.Take())
          .Host(messages.Take())
          .Host(messages.Take())
          .Plan(plan)
          .Peer("nak_retry_within", JsonValue::FromNumber(0))
          .Peer("retry_after", never)
          .Peer("frames", JsonValue::FromNumber(Accepted(plan)));
    }
  }
  deck.Reseed("Wet night", 6);
}

// ACK within 10 ticks of a sound frame, NAK for a damaged one, nothing for an
// impossible length; every sound frame to the host, copies included.
void ReceiverDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  deck.KeepAll();
  SenderSteps(deck, TextBytes("HORN ON"), 16, 4, {"ok"});
  deck.Reseed("Stormy night", 6);
}

// As the receiver, with a sequence byte: a copy is acknowledged again but not
// delivered.
void DuplicatesDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  deck.KeepAll();
  SenderSteps(deck, TextBytes("PEN 4"), 15, 5, {"lose_reply", "ok"});
  deck.Reseed("Market day", 6);
}

// Numbered frames: the number flips after an ACK with it; NAK and an ACK with
// the other number resend at once, BUSY after 30 to 60 ticks.
void SequenceDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  deck.KeepAll();
  EveryPairOfAnswers(deck, {"nak", "garble", "busy", "ack_previous"});
  deck.Reseed("Closing prices", 6);
}

}  // namespace tb::stress
