/*
 * Makes new test cases by random edits of the tests in two decks, decides whether a case tells two
 * programs apart, and cuts such a case down before it is written as JSON. CaseMaker gathers its
 * pools of bytes, times and plan steps once, and Draw then edits a copy of one test, taking its
 * random choices from a state the caller passes in. CaseJudge holds one case at a time: Load plays
 * the reference program to get the expected run, and Passes compares another program with it, so
 * Load has to come first. ShrinkCase drives the judge through many smaller cases and leaves it
 * loaded with the result.
 */
#include "tests/content/stress/case_search.h"

#include <algorithm>
#include <set>
#include <utility>

#include "card/inspection/stress_deck.h"
#include "card/run/session.h"
#include "card/tickets/test_data.h"

namespace tb::stress {
namespace {

constexpr std::uint8_t kDamage = 0x10;  // the bit a ticket's "corrupt" flips
constexpr int kMostEdits = 4;
// The constructor pools the steps found under both keys, so an edit can put a step seen under one
// key into a list under the other.
const char* const kPlanKeys[] = {"plan", "answer_plan"};

// Gives a value from 0 to n - 1. For n of 0 it gives 0 and leaves the state as it was, so a result
// of 0 does not prove that there is an element to index.
std::size_t Below(std::uint64_t& state, std::size_t n) {
  return n == 0 ? 0 : static_cast<std::size_t>(SplitMix64(state) % n);
}

// The draw runs from 0 to 99, so 25 percent is true for 0 to 24, 0 is never true and 100 is always
// true.
bool Chance(std::uint64_t& state, int percent) { return Below(state, 100) < static_cast<std::size_t>(percent); }

template <typename T>
const T& Pick(const std::vector<T>& from, std::uint64_t& state) {
  // The vector must not be empty: Below would give 0 and the index would be out of bounds. Callers
  // check this, or rely on the pool having been filled from the same tests.
  return from[Below(state, from.size())];
}

template <typename T>
void AddOnce(std::vector<T>& to, const T& value) {
  // Keeping one copy of each value makes Pick choose evenly among distinct values, however often
  // the decks repeat one.
  if (std::find(to.begin(), to.end(), value) == to.end()) to.push_back(value);
}

// The byte strings of one part of a test.
std::vector<Bytes*> PartBytes(MissionTest& test, int part) {
  // The part numbers 0 to 3 stand for host, rx, frames and replies, and must stay in step with the
  // Part enum, which is cast to and from them. The pointers lead into the test, so they go stale
  // once an item of that part is added or erased.
  std::vector<Bytes*> out;
  switch (part) {
    case 0:
      for (HostMessage& message : test.host) out.push_back(&message.bytes);
      break;
    case 1:
      for (ScriptStep& step : test.rx) out.push_back(&step.bytes);
      break;
    case 2:
      for (Bytes& frame : test.frames) out.push_back(&frame);
      break;
    default:
      for (ScriptReply& reply : test.replies) out.push_back(&reply.send);
      break;
  }
  return out;
}

std::size_t PartSize(const MissionTest& test, int part) {
  switch (part) {
    case 0: return test.host.size();
    case 1: return test.rx.size();
    case 2: return test.frames.size();
    default: return test.replies.size();
  }
}

void ErasePart(MissionTest& test, int part, std::size_t i) {
  // A generic lambda, because the four vectors hold different types. The index must be below
  // PartSize for that part.
  const auto at = [i](auto& items) { items.erase(items.begin() + static_cast<std::ptrdiff_t>(i)); };
  switch (part) {
    case 0: at(test.host); break;
    case 1: at(test.rx); break;
    case 2: at(test.frames); break;
    default: at(test.replies); break;
  }
}

// The plan lists of a test's own peer options.
std::vector<JsonValue*> Plans(MissionTest& test) {
  // The pointers lead into test.peer and go stale when the peer is replaced or the test is
  // assigned, so callers ask again after such a change.
  std::vector<JsonValue*> plans;
  for (JsonMember& member : test.peer.members) {
    for (const char* key : kPlanKeys) {
      if (member.key == key && member.value.IsArray()) plans.push_back(&member.value);
    }
  }
  return plans;
}

}  // namespace

// Copies the deck and keeps a single slot for a test and its reference run. A case is therefore
// always test 0, played under the deck's other settings.
CaseJudge::CaseJudge(const Mission& deck) : one_(deck) {
  one_.tests.resize(1);
  one_.reference_runs.resize(1);
}

// Stores the test, then plays the reference program with no run to compare against. The test slot
// is overwritten even when the result is false, so Passes has a meaning only after a Load that
// returned true.
bool CaseJudge::Load(const MissionTest& test) {
  one_.tests[0] = test;
  Session session(one_, 0, &one_.reference_program, nullptr);
  session.RunToEnd();
  if (session.Outcome() != RunOutcome::Passed) return false;
  one_.reference_runs[0] = session.MakeReferenceRun();
  // A case in which the reference program produces neither tx nor host output is turned down,
  // though it passed.
  return !one_.reference_runs[0].tx.empty() || !one_.reference_runs[0].host.empty();
}

// Writes the verdict only on a failure; after a pass the caller's string is left as it was.
bool CaseJudge::Passes(const Program& program, std::string* verdict) const {
  Session session(one_, 0, &program, &one_.reference_runs[0]);
  session.RunToEnd();
  const bool passed = session.Outcome() == RunOutcome::Passed;
  if (!passed && verdict != nullptr) *verdict = session.Failure().message;
  return passed;
}

bool CaseJudge::Separates(const MissionTest& test, const Program& base, const Program& mutant) {
  // The order matters: Load sets up the run that both Passes calls compare with, and a case that
  // the base program fails never counts as a separation.
  return Load(test) && Passes(base) && !Passes(mutant);
}

// Keeps pointers to the tests of both decks, so both missions must outlive the maker.
CaseMaker::CaseMaker(const Mission& shipping, const Mission& stress) : ticket_(shipping) {
  hunts_ = shipping.frame.present && shipping.frame.length && !shipping.frame.sync.empty();
  std::set<std::uint8_t> seen[4];
  const auto take = [&](int part, const Bytes& bytes) {
    for (std::uint8_t byte : bytes) seen[part].insert(byte);
    // This range later limits how far EditBytes may lengthen or shorten an item of the part.
    length_[part].Take(bytes.size());
  };
  // The shipping deck is walked first, so the first shipping_tests_ entries of tests_ are its own;
  // Draw relies on that order.
  shipping_tests_ = shipping.tests.size();
  for (const Mission* deck : {&shipping, &stress}) {
    for (const MissionTest& test : deck->tests) {
      tests_.push_back(&test);
      for (const HostMessage& message : test.host) {
        // Byte strings go in with their repeats, so a message found in three tests is three times
        // as likely to be picked, while the times are kept once each.
        host_.push_back(message.bytes), take(0, message.bytes);
        AddOnce(host_at_, message.at);
      }
      for (const ScriptStep& step : test.rx) {
        rx_.push_back(step.bytes), take(1, step.bytes);
        AddOnce(rx_at_, step.at), AddOnce(rx_gap_, step.gap);
      }
      for (const Bytes& frame : test.frames) frames_.push_back(frame), take(2, frame);
      for (const ScriptReply& reply : test.replies) {
        replies_.push_back(reply), take(3, reply.send);
        AddOnce(reply_delay_, reply.delay);
      }
      if (test.peer.IsObject()) {
        peers_.push_back(test.peer);
        for (const char* key : kPlanKeys) {
          for (const JsonValue& step : test.peer.Get(key).items) {
            if (step.IsString()) AddOnce(plan_steps_, step.AsString());
          }
        }
      }
    }
  }
  // The pace of the line as the shipping deck keeps it: its gaps and the
  // least pause after a step (the stress deck may crowd the line harder).
  least_pause_ = INT64_MAX;
  // The loop above put in the gaps of both decks; only those of the shipping deck are to count as
  // allowed.
  rx_gap_.clear();
  for (const MissionTest& test : shipping.tests) {
    for (std::size_t i = 0; i < test.rx.size(); ++i) {
      const ScriptStep& step = test.rx[i];
      AddOnce(rx_gap_, step.gap);
      if (i + 1 == test.rx.size()) continue;
      // A step at 100 with gap 10 and 4 bytes ends at 140; if the next one starts at 150, the
      // pause is 10. A step that starts before the last one ends gives a negative pause. The sum
      // is done in 64 bits so that the product cannot overflow the narrower fields.
      const std::int64_t end = std::int64_t{step.at} + std::int64_t{step.gap} * static_cast<std::int64_t>(step.bytes.size());
      least_pause_ = std::min(least_pause_, std::int64_t{test.rx[i + 1].at} - end);
    }
  }
  std::set<std::uint8_t> meaning(kFrameBytes.begin(), kFrameBytes.end());
  meaning.insert(shipping.frame.sync.begin(), shipping.frame.sync.end());
  for (int part = 0; part < 4; ++part) {
    // The set leaves each byte value in the alphabet once, so rare and common values are equally
    // likely to be drawn.
    alphabet_[part].assign(seen[part].begin(), seen[part].end());
    for (std::uint8_t byte : alphabet_[part]) {
      // Only values that occur in this part of the decks become special, even if the frame format
      // gives others a meaning.
      if (meaning.count(byte) > 0) special_[part].push_back(byte);
    }
  }
}

// Half the draws favour the special bytes when the part has some; the rest come from the bytes
// seen in that part.
std::uint8_t CaseMaker::DrawByte(Part part, std::uint64_t& state) const {
  const auto index = static_cast<std::size_t>(part);
  if (hunts_ && part == Part::Rx) {
    // Outside a frame the sync would be a frame of its own.
    for (;;) {
      const std::uint8_t byte = !special_[index].empty() && Chance(state, 50) ? Pick(special_[index], state)
                                                                              : Pick(alphabet_[index], state);
      // With two or more values in the alphabet, one of them is not the sync, so the loop comes to
      // an end. With a single value that byte is returned even if it is the sync, as the loop
      // could otherwise run forever.
      if (byte != ticket_.frame.sync.front() || alphabet_[index].size() < 2) return byte;
    }
  }
  if (!special_[index].empty() && Chance(state, 50)) return Pick(special_[index], state);
  if (!alphabet_[index].empty()) return Pick(alphabet_[index], state);
  // Reached only when the decks hold no byte for this part.
  return static_cast<std::uint8_t>(Below(state, 256));
}

MissionTest CaseMaker::Draw(std::uint64_t& state, std::string& origin) const {
  // Half the cases grow from a shipping test: shorter runs, more of them.
  const MissionTest& from = *(Chance(state, 50) ? tests_[Below(state, shipping_tests_)] : Pick(tests_, state));
  origin = from.name;
  MissionTest test = from;
  const int edits = 1 + static_cast<int>(Below(state, kMostEdits));
  for (int i = 0; i < edits; ++i) {
    // Each edit is tried on a copy and checked by itself, so one that breaks the pace is dropped
    // before the next builds on it. A dropped edit still uses up its turn, and the test can come
    // back unchanged.
    MissionTest edited = test;
    Edit(edited, state);
    if (KeepsPace(edited)) test = std::move(edited);
  }
  return test;
}

// Looks at the whole line, not just the edited step. A test from the stress deck that already
// breaks the shipping pace therefore keeps only edits that also mend it.
bool CaseMaker::KeepsPace(const MissionTest& test) const {
  for (std::size_t i = 0; i < test.rx.size(); ++i) {
    const ScriptStep& step = test.rx[i];
    if (std::find(rx_gap_.begin(), rx_gap_.end(), step.gap) == rx_gap_.end()) return false;
    if (i + 1 == test.rx.size()) break;
    const std::int64_t end = std::int64_t{step.at} + std::int64_t{step.gap} * static_cast<std::int64_t>(step.bytes.size());
    if (std::int64_t{test.rx[i + 1].at} - end < least_pause_) return false;
  }
  return true;
}

void CaseMaker::Edit(MissionTest& test, std::uint64_t& state) const {
  // Peer, timing and frame edits get one chance in eight each; the other five, and a frame edit on
  // a test it does not suit, end in a byte edit.
  switch (Below(state, 8)) {
    case 0:
      EditPeer(test, state);
      return;
    case 1:
      EditTiming(test, state);
      return;
    case 2:
      if (hunts_ && !test.rx.empty()) {
        PutFrames(test, state);
        return;
      }
      break;
    default:
      break;
  }
  // Bytes of a part the test has.
  std::vector<Part> parts;
  for (int part = 0; part < 4; ++part) {
    if (PartSize(test, part) > 0) parts.push_back(static_cast<Part>(part));
  }
  if (parts.empty()) return;
  EditBytes(test, Pick(parts, state), state);
}

// The part must have at least one item. False means that the test was left alone; Edit ignores the
// result, so such a try just passes. True does not promise a difference, since a draw can give the
// old value again.
bool CaseMaker::EditBytes(MissionTest& test, Part part, std::uint64_t& state) const {
  const int index = static_cast<int>(part);
  const std::size_t count = PartSize(test, index);
  const std::size_t which = Below(state, count);
  const Range& range = length_[index];
  switch (Below(state, 7)) {
    case 0: {  // another test's message, step, frame or reply in its place
      // The pools cannot be empty here: the test grew from a deck test, and whatever fills this
      // part came from the decks. Host and line items keep their own times, while a reply is
      // replaced whole, with its trigger and delay.
      if (part == Part::Host) test.host[which].bytes = Pick(host_, state);
      if (part == Part::Rx) test.rx[which].bytes = Pick(rx_, state);
      if (part == Part::Frames) test.frames[which] = Pick(frames_, state);
      if (part == Part::Replies) test.replies[which] = Pick(replies_, state);
      return true;
    }
    case 1: {  // one more, next to it
      // Either the place of the chosen item or the one after it, so the new item can land at both
      // ends.
      const auto at = static_cast<std::ptrdiff_t>(which + Below(state, 2));
      if (part == Part::Host) test.host.insert(test.host.begin() + at, {test.host[which].at, Pick(host_, state)});
      if (part == Part::Rx) {
        ScriptStep step = test.rx[which];
        step.bytes = Pick(rx_, state);
        // Without a reply limit the new step is a plain one, and CaseJson writes it without a
        // label.
        step.label.clear();
        step.reply_within = 0;
        if (at > 0) {
          // Behind the step before it, after the least pause.
          const ScriptStep& before = test.rx[static_cast<std::size_t>(at) - 1];
          // With the step before at 100, gap 10, 4 bytes and a least pause of 5, the new step
          // starts at 145. Later steps are not moved, so KeepsPace drops the edit if the new one
          // does not fit between them.
          step.at = static_cast<std::int32_t>(before.at + before.gap * static_cast<std::int64_t>(before.bytes.size()) +
                                              std::max<std::int64_t>(least_pause_, 0));
        }
        test.rx.insert(test.rx.begin() + at, std::move(step));
      }
      if (part == Part::Frames) test.frames.insert(test.frames.begin() + at, Pick(frames_, state));
      if (part == Part::Replies) test.replies.insert(test.replies.begin() + at, Pick(replies_, state));
      return true;
    }
    case 2:  // one fewer
      // The last item stays, so this edit never empties a part.
      if (count < 2) return false;
      ErasePart(test, index, which);
      return true;
    default:
      break;
  }
  Bytes& bytes = *PartBytes(test, index)[which];
  const bool whole = hunts_ && part == Part::Rx;  // a hunted line: no byte added or cut
  const std::uint8_t sync = hunts_ ? ticket_.frame.sync.front() : 0;
  // Drawing from 2 instead of 4 keeps a hunted line to the two cases that leave its length alone.
  switch (Below(state, whole ? 2 : 4)) {
    case 0: {  // a byte set to another value
      if (bytes.empty()) return false;
      std::uint8_t& byte = bytes[Below(state, bytes.size())];
      // Sync bytes stay as they are, so the start of a frame is not lost by this edit.
      if (whole && byte == sync) return false;
      byte = DrawByte(part, state);
      return true;
    }
    case 1: {  // the ticket's damage
      if (bytes.empty()) return false;
      std::uint8_t& byte = bytes[Below(state, bytes.size())];
      // A flip must not make a new sync either: with a sync of 0xAA, the byte 0xBA is left alone,
      // as 0xBA ^ 0x10 is 0xAA.
      if (whole && (byte == sync || (byte ^ kDamage) == sync)) return false;
      byte ^= kDamage;
      return true;
    }
    case 2:  // a byte more
      if (bytes.size() >= range.high) return false;
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(Below(state, bytes.size() + 1)), DrawByte(part, state));
      return true;
    default:  // a byte fewer
      if (bytes.empty() || bytes.size() <= range.low) return false;
      bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(Below(state, bytes.size())));
      return true;
  }
}

void CaseMaker::EditPeer(MissionTest& test, std::uint64_t& state) const {
  if (peers_.empty()) return;
  std::vector<JsonValue*> plans = Plans(test);
  if (plans.empty() || plan_steps_.empty() || Chance(state, 25)) {
    // This assignment makes the pointers in plans stale, so the function has to return straight
    // after it.
    test.peer = Pick(peers_, state);
    return;
  }
  JsonValue& plan = *Pick(plans, state);
  // The place may be one past the end: a plan of 3 steps gives 0 to 3. There a replacement turns
  // into an append, and a removal does nothing.
  const std::size_t at = Below(state, plan.items.size() + 1);
  switch (Below(state, 3)) {
    case 0:
      if (at < plan.items.size()) {
        plan.items[at] = JsonValue::FromString(Pick(plan_steps_, state));
        return;
      }
      [[fallthrough]];
    case 1:
      plan.items.insert(plan.items.begin() + static_cast<std::ptrdiff_t>(at),
                        JsonValue::FromString(Pick(plan_steps_, state)));
      return;
    default:
      if (at < plan.items.size()) plan.items.erase(plan.items.begin() + static_cast<std::ptrdiff_t>(at));
      return;
  }
}

void CaseMaker::EditTiming(MissionTest& test, std::uint64_t& state) const {
  // The first part that exists wins, so host times change only in tests without line steps, and
  // reply delays only when neither of those applies.
  if (!test.rx.empty() && !rx_at_.empty()) {
    // A line step's arrival tick (the pace is checked after the edit).
    test.rx[Below(state, test.rx.size())].at = Pick(rx_at_, state);
    return;
  }
  if (!test.host.empty() && !host_at_.empty()) {
    test.host[Below(state, test.host.size())].at = Pick(host_at_, state);
    return;
  }
  if (!test.replies.empty() && !reply_delay_.empty()) {
    test.replies[Below(state, test.replies.size())].delay = Pick(reply_delay_, state);
  }
}

// A frame with a special value at one of its bytes after the sync (data
// chosen so that a sound check byte is that value), maybe damaged at another
// byte, and a sound frame right behind it, put into a line step.
void CaseMaker::PutFrames(MissionTest& test, std::uint64_t& state) const {
  // Needs a hunted format and at least one line step; Edit checks both before the call.
  const FrameFormat& format = ticket_.frame;
  // Lengths at each limit as often as any other.
  const auto draw_size = [&] {
    const std::size_t limits[] = {0, 1, longest_frame_};
    // A limit is forced in 40 percent of draws; the rest spread evenly from 0 to the longest,
    // limits included.
    return Chance(state, 40) ? limits[Below(state, 3)] : Below(state, longest_frame_ + 1);
  };
  const std::size_t size = draw_size();
  Bytes payload;
  for (std::size_t i = 0; i < size; ++i) payload.push_back(DrawByte(Part::Rx, state));
  const std::uint8_t value = Chance(state, 60) ? format.sync.front() : DrawByte(Part::Rx, state);
  Bytes frame = EncodeFrame(format, payload, 0);
  const std::size_t head = format.sync.size();
  // Any byte after the sync, up to the last check byte.
  const std::size_t at = head + Below(state, frame.size() - head);
  const std::size_t checks = static_cast<std::size_t>(CheckSize(format.check));
  // With a sync of two bytes and a flags byte, the length is at 2, the flags at 3 and the data
  // starts at 4.
  const std::size_t data = head + 1 + (format.flags ? 1 : 0);  // the first data byte
  // True for the last bytes only: in a frame of 8 with 2 check bytes, places 6 and 7.
  if (at + checks >= frame.size()) {
    // A check byte: try the last two data bytes until it is the value.
    for (int a = 0; a < 65536 && size >= 2 && frame[at] != value; ++a) {
      payload[size - 1] = static_cast<std::uint8_t>(a);
      payload[size - 2] = static_cast<std::uint8_t>(a >> 8);
      frame = EncodeFrame(format, payload, 0);
    }
  } else if (at < data) {
    frame[at] = value;  // the length (or flags): the frame is dropped
  } else {
    payload[at - data] = value;  // a data byte: the check stays sound
    frame = EncodeFrame(format, payload, 0);
  }
  if (Chance(state, 50)) {
    std::size_t other = head + Below(state, frame.size() - head);
    // Drawing the same place again leaves the frame undamaged, so the planted value is never
    // flipped.
    if (other != at) frame[other] ^= kDamage;
  }
  // Noise (never the sync) after the dropped frame, now and then.
  if (Chance(state, 30)) {
    for (std::size_t i = 0, n = 1 + Below(state, 3); i < n; ++i) frame.push_back(DrawByte(Part::Rx, state));
  }
  Bytes next;
  for (std::size_t i = 0, n = draw_size(); i < n; ++i) next.push_back(DrawByte(Part::Rx, state));
  const Bytes behind = EncodeFrame(format, next, 0);
  // The frame is a step of its own; the sound frame follows right behind it
  // where the shipping deck sends steps back to back, else as the next step.
  const std::size_t step = Below(state, test.rx.size());
  if (least_pause_ <= 0 || step + 1 == test.rx.size()) {
    frame.insert(frame.end(), behind.begin(), behind.end());
  } else {
    // The next step keeps its time but loses its former bytes.
    test.rx[step + 1].bytes = behind;
  }
  // The step's time and gap stay, though its length may have changed; Draw then lets KeepsPace
  // decide whether the result still fits.
  test.rx[step].bytes = std::move(frame);
}

// A greedy search: a smaller test is kept only if it still separates the two programs, and rounds
// repeat until one finds nothing to cut or the trials run out. The test passed in should already
// separate them, as this is not checked here.
MissionTest ShrinkCase(CaseJudge& judge, MissionTest test, const Program& base, const Program& mutant,
                       bool hunts, std::uint8_t sync, std::size_t trials) {
  std::size_t used = 0;
  const auto keeps = [&](const MissionTest& fewer) {
    ++used;
    return judge.Separates(fewer, base, mutant);
  };
  bool shorter = true;
  while (shorter && used < trials) {
    shorter = false;
    // Whole messages, steps, frames and replies.
    for (int part = 0; part < 4; ++part) {
      // Going from the back means that an accepted cut does not move the items still to be tried.
      for (std::size_t i = PartSize(test, part); i-- > 0 && used < trials;) {
        MissionTest fewer = test;
        ErasePart(fewer, part, i);
        if (keeps(fewer)) test = std::move(fewer), shorter = true;
      }
    }
    // Plan steps.
    for (std::size_t p = 0; p < Plans(test).size(); ++p) {
      // The lists are looked up anew each time because an accepted cut replaces test. Removing
      // steps never removes a list, so p names the same one in the copy.
      for (std::size_t i = Plans(test)[p]->items.size(); i-- > 0 && used < trials;) {
        MissionTest fewer = test;
        JsonValue& plan = *Plans(fewer)[p];
        plan.items.erase(plan.items.begin() + static_cast<std::ptrdiff_t>(i));
        if (keeps(fewer)) test = std::move(fewer), shorter = true;
      }
    }
    // On a hunted line, the pieces of a step that start at a sync byte
    // (a frame, with whatever noise follows it) and the noise before the
    // first: each frame stays whole.
    for (std::size_t i = 0; hunts && i < test.rx.size() && used < trials; ++i) {
      // For noise, sync, a, sync, b the marks are 0, 1, 3 and 5, which gives the pieces 0-1, 1-3
      // and 3-5.
      std::vector<std::size_t> starts = {0};
      // Refers into test, so it is good only until a cut is accepted; the break below leaves
      // before it is read again.
      const Bytes& bytes = test.rx[i].bytes;
      for (std::size_t at = 1; at < bytes.size(); ++at) {
        if (bytes[at] == sync) starts.push_back(at);
      }
      starts.push_back(bytes.size());
      for (std::size_t k = starts.size() - 1; k-- > 0 && used < trials;) {
        if (starts[k] == 0 && starts[k + 1] == bytes.size()) continue;  // the whole step: left out above
        MissionTest fewer = test;
        Bytes& cut = fewer.rx[i].bytes;
        cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(starts[k]), cut.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]));
        if (keeps(fewer)) {
          test = std::move(fewer), shorter = true;
          break;  // the places moved: cut again on the next round
        }
      }
    }
    // Bytes, in pieces halved down to one.
    for (int part = 0; part < 4; ++part) {
      // Cutting single bytes would break up frames, so a hunted line is shortened only by the
      // steps and pieces above.
      if (hunts && part == 1) continue;
      for (std::size_t i = 0; i < PartSize(test, part); ++i) {
        // An item of 10 bytes is tried in pieces of 5, then 2, then 1.
        for (std::size_t piece = std::max<std::size_t>(PartBytes(test, part)[i]->size() / 2, 1);
             piece >= 1 && used < trials; piece /= 2) {
          for (std::size_t from = PartBytes(test, part)[i]->size(); from > 0 && used < trials;) {
            // The piece at the front may be shorter: 5 bytes in pieces of 2 are cut as 3-5, 1-3
            // and 0-1.
            const std::size_t start = from > piece ? from - piece : 0;
            MissionTest fewer = test;
            Bytes& bytes = *PartBytes(fewer, part)[i];
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                        bytes.begin() + static_cast<std::ptrdiff_t>(from));
            if (keeps(fewer)) test = std::move(fewer), shorter = true;
            // Moves on whether or not the cut was kept; the bytes before start are the same in
            // both cases.
            from = start;
          }
          if (piece == 1) break;
        }
      }
    }
  }
  // The last trial may have been a rejected one, so the judge is loaded again with the test that
  // is returned.
  judge.Load(test);
  return test;
}

namespace {

JsonValue BytesJson(const Bytes& bytes) {
  // One byte outside 0x20 to 0x7E turns the whole string into hex; an empty string counts as text.
  bool printable = true;
  for (std::uint8_t byte : bytes) printable = printable && byte >= 0x20 && byte < 0x7F;
  return printable ? Text(std::string(bytes.begin(), bytes.end())) : Hex(bytes);
}

}  // namespace

JsonValue CaseJson(const MissionTest& test) {
  Test out(test.name);
  for (const HostMessage& message : test.host) out.HostAt(message.at, BytesJson(message.bytes));
  for (const Bytes& frame : test.frames) out.Sends(BytesJson(frame));
  for (const ScriptStep& step : test.rx) {
    // Only a step with a reply limit is written in the timed form, which carries its label.
    if (step.reply_within > 0) {
      out.RxTimed(step.at, BytesJson(step.bytes), step.label, step.reply_within, step.gap);
    } else {
      out.Rx(step.at, BytesJson(step.bytes), step.gap);
    }
  }
  for (const ScriptReply& reply : test.replies) out.Reply(BytesJson(reply.after), BytesJson(reply.send), reply.delay);
  JsonValue json = out.Json();
  // A test without peer options gets no "peer" entry at all, rather than a null one.
  if (!test.peer.IsNull()) json.Set("peer", test.peer);
  return json;
}

}  // namespace tb::stress
