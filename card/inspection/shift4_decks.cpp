// Stress decks of shift 4: answers, resends and copies.
#include <string>
#include <vector>

#include "card/inspection/stress_deck.h"
#include "card/inspection/stress_decks.h"

namespace tb::stress {
namespace {

// How many frames of `plan` the far end accepts.
std::int32_t Accepted(const Plan& plan) {
  std::int32_t accepted = 0;
  for (const std::string& step : plan) accepted += step == "ack" || step == "ack_late" ? 1 : 0;
  return accepted;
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
  HuntResumeSteps(deck, 16, "garble_length_quiet:");
  deck.Reseed("Stormy night", 6);
}

// As the receiver, with a sequence byte: a copy is acknowledged again but not
// delivered.
void DuplicatesDeck(StressDeck& deck) {
  deck.SetMaxTicks(8000);
  deck.KeepAll();
  SenderSteps(deck, TextBytes("PEN 4"), 15, 5, {"lose_reply", "ok"});
  HuntResumeSteps(deck, 15, "garble_length_quiet:");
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
