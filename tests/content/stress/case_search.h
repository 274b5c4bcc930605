// The case search of the mutant tool: random tests drawn from what a ticket's
// decks show its text allows, to tell a mutant that passes both decks from
// the program it came from, and the shrinking of a case that does so.
//
// A drawn case starts from a test of the shipping or the stress deck and
// makes one or more changes to it, each taken from the decks' own material:
// a host message, line step, sent frame or reply of another test put in,
// swapped in or left out; a byte set to a value the decks send in that place
// (the line's special bytes first); a byte added or left out within the
// lengths the decks use; the ticket's damage (bit 4 flipped) at one byte;
// for a card that hunts for frames, a frame whose length, check byte or data
// byte is a chosen special value (the data chosen so that a sound check byte
// is it), damaged or not, with a sound frame right behind it; the far end's
// options or one step of its plan taken from another test; a step's arrival
// tick or a reply's delay taken from another test. Line steps keep the gaps
// and the least pause between steps that the shipping deck keeps; on a line where the
// card hunts for frames the sync value is put only inside frames (the text
// keeps it out of noise) and no byte is added to or cut from a step (that
// would cut a frame short). A case the reference fails (a far end's window it
// cannot keep, or no output at all) is not legal and is discarded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "card/json/json.h"
#include "card/tickets/mission.h"

namespace tb::stress {

// Runs single cases on a ticket's card, peer and frame; judges programs
// against the reference run of the last legal case.
class CaseJudge {
 public:
  // `deck` gives the card, peer, frame and tick limit (the stress deck's
  // limit is the roomier one); its tests are not used.
  explicit CaseJudge(const Mission& deck);

  // Runs the reference on `test`; false (not legal) when it fails or sends
  // nothing. The case stays loaded for Passes and Verdict.
  bool Load(const MissionTest& test);
  // Whether `program` passes the loaded case; its verdict when it does not.
  bool Passes(const Program& program, std::string* verdict = nullptr) const;
  // Load, then: the base passes and the mutant fails.
  bool Separates(const MissionTest& test, const Program& base, const Program& mutant);

 private:
  Mission one_;
};

// Draws cases from the material of a ticket's two decks.
class CaseMaker {
 public:
  CaseMaker(const Mission& shipping, const Mission& stress);

  // A case, and the name of the deck test it grew from.
  bool Hunts() const { return hunts_; }
  std::uint8_t Sync() const { return hunts_ ? ticket_.frame.sync.front() : 0; }
  MissionTest Draw(std::uint64_t& state, std::string& origin) const;

 private:
  struct Range {
    std::size_t low = SIZE_MAX;
    std::size_t high = 0;
    void Take(std::size_t n) { low = std::min(low, n), high = std::max(high, n); }
  };
  enum class Part : std::uint8_t { Host, Rx, Frames, Replies };

  void Edit(MissionTest& test, std::uint64_t& state) const;
  bool EditBytes(MissionTest& test, Part part, std::uint64_t& state) const;
  void EditPeer(MissionTest& test, std::uint64_t& state) const;
  void EditTiming(MissionTest& test, std::uint64_t& state) const;
  void PutFrames(MissionTest& test, std::uint64_t& state) const;
  std::uint8_t DrawByte(Part part, std::uint64_t& state) const;

  const Mission& ticket_;
  std::vector<const MissionTest*> tests_;  // the shipping deck's first
  std::size_t shipping_tests_ = 0;
  std::vector<Bytes> host_, rx_, frames_;
  std::vector<ScriptReply> replies_;
  std::vector<std::uint8_t> alphabet_[4];  // per part, the byte values the decks use
  std::vector<std::uint8_t> special_[4];   // those of them that mean something on the line
  Range length_[4];
  std::vector<std::int32_t> host_at_, rx_at_, rx_gap_, reply_delay_;
  std::vector<JsonValue> peers_;           // the tests' own peer options
  std::vector<std::string> plan_steps_;    // every step the tests' plans name
  // Whether the line steps of `test` keep the pause the shipping deck keeps
  // between steps (the least quiet time after a step, in ticks) and its gaps.
  bool KeepsPace(const MissionTest& test) const;

  std::size_t longest_frame_ = 16;
  std::int64_t least_pause_ = 0;
  bool hunts_ = false;  // the card hunts for frames on the line: the sync only inside frames
};

// The smallest form of `test` that still separates: messages, steps, frames,
// replies and plan steps left out one by one, then the bytes of each cut
// down in pieces, as long as the reference passes, the base passes and the
// mutant fails. At most `trials` runs of the three.
// On a line where the card hunts for frames (`hunts`, its sync byte `sync`),
// a line step is cut only by whole pieces that start at a sync byte (a frame
// and the noise behind it) or by the noise before its first frame: cutting a
// frame short is not damage a text allows.
MissionTest ShrinkCase(CaseJudge& judge, MissionTest test, const Program& base, const Program& mutant,
                       bool hunts, std::uint8_t sync = 0, std::size_t trials = 4000);

// A test written in the ticket's JSON form, its bytes as loaded (text where
// every byte is printable, else hex): a case that can be put into a ticket
// as it stands.
JsonValue CaseJson(const MissionTest& test);

}  // namespace tb::stress
