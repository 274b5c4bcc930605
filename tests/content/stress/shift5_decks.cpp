// Stress decks of shift 5: timeouts and deadlines.
#include <string>
#include <vector>

#include "tests/content/stress/stress_deck.h"
#include "tests/content/stress/stress_decks.h"

namespace tb::stress {
namespace {

// Every answer the office can give a frame but the ACK that ends it.
const std::vector<std::string> kBackoffAnswers = {"nak",        "busy",  "busy_ready", "busy_noise",
                                                  "noise_busy", "busy_noise_ready", "noise", "drop",
                                                  "lost_ack",   "garble"};

}  // namespace

// After a BUSY the retry waits 8, 16, 32 and 32 again from the BUSY's
// arrival; READY cuts a wait short, noise leaves it; NAK and silence end the
// run of BUSYs; noise just ahead of an answer gives 4 ticks more.
void BackoffDeck(StressDeck& deck) {
  std::int32_t call = 0;
  const auto message = [&call] { return Text("CALL " + std::to_string(9000 + ++call) + " 1M"); };
  for (const std::string& first : kBackoffAnswers) {
    for (const std::string& second : kBackoffAnswers) {
      deck.Add(first + ", then " + second).Host(message()).Plan({first, second, "ack"});
    }
    deck.Add("ACK, then " + first).Host(message()).Host(message()).Plan({"ack", first, "ack"});
  }
  for (std::size_t run = 1; run <= 6; ++run) {
    for (const std::string& answer : kBackoffAnswers) {
      std::vector<std::string> plan(run, "busy");
      plan.insert(plan.end(), {answer, "busy", "ack"});
      deck.Add(std::to_string(run) + " BUSY, then " + answer + " and BUSY").Host(message()).Plan(plan);
    }
  }
  Test& sizes = deck.Add("Messages from empty to full, top bits and $C1");
  for (const Bytes& bytes : {Bytes{}, Bytes{0xC1}, Bytes{0xFF}, Repeat(0xC1, 15), Counting(16, 0xF8)}) {
    sizes.Host(Hex(bytes));
  }
  sizes.Plan({"busy", "ack", "noise_busy", "ack", "busy_ready", "ack", "busy", "busy", "ack", "nak", "ack"});
  deck.Reseed("Month end", 6);
}

}  // namespace tb::stress
