// The table of peer kinds: each type name with its factory and vocabulary,
// the factory that picks by type, and the check of a ticket's peer settings
// against the vocabulary.
#include <algorithm>
#include <string>

#include "card/json/json.h"
#include "card/peers/peer.h"
#include "card/peers/peer_kinds.h"
#include "card/peers/peer_options.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

using Factory = std::unique_ptr<Peer> (*)(const tb::Mission&, const MissionTest&);

struct PeerKind {
  const char* type;
  Factory make;
  const PeerVocabulary* vocabulary;
};

// The none peer reads no options.
const PeerVocabulary kNoVocabulary{};

// Every known type name, in the order MakePeer compares them.
const PeerKind kKinds[] = {
    {"none", peer_kinds::MakeNonePeer, &kNoVocabulary},
    {"script", peer_kinds::MakeScriptPeer, &peer_kinds::kScriptVocabulary},
    {"acker", peer_kinds::MakeAckerPeer, &peer_kinds::kAckerVocabulary},
    {"sender", peer_kinds::MakeSenderPeer, &peer_kinds::kSenderVocabulary},
    {"flow", peer_kinds::MakeFlowPeer, &peer_kinds::kFlowVocabulary},
    {"responder", peer_kinds::MakeResponderPeer, &peer_kinds::kResponderVocabulary},
    {"xmodem-rx", peer_kinds::MakeXmodemRxPeer, &peer_kinds::kXmodemRxVocabulary},
    {"xmodem-tx", peer_kinds::MakeXmodemTxPeer, &peer_kinds::kXmodemTxVocabulary},
};

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// True when a vocabulary entry names `word`; an entry with a final '#' names
// its text followed by a decimal number.
bool EntryNames(std::string_view entry, std::string_view word) {
  if (!entry.empty() && entry.back() == '#') {
    entry.remove_suffix(1);
    return word.substr(0, entry.size()) == entry && IsDigits(word.substr(std::min(entry.size(), word.size())));
  }
  return word == entry;
}

bool Names(std::span<const char* const> entries, std::string_view word) {
  for (const char* entry : entries) {
    if (EntryNames(entry, word)) return true;
  }
  return false;
}

// Whether a peer object may hold "type": the ticket's does, a test's
// overrides do not (the type is the ticket's).
enum class TypeKey { Allowed, Unknown };

// Adds a text for each member of a peer object the vocabulary does not know,
// and for each step of its plan; `where` opens each text.
void CheckPeerObject(const JsonValue& peer, const std::string& type, const PeerVocabulary& vocabulary,
                     const std::string& where, TypeKey type_key, std::vector<std::string>& out) {
  if (!peer.IsObject()) return;
  for (const JsonMember& member : peer.members) {
    if (type_key == TypeKey::Allowed && member.key == "type") continue;
    if (!Names(vocabulary.options, member.key)) {
      out.push_back(where + "\"" + member.key + "\" is not an option of the " + type + " peer");
      continue;
    }
    if (!member.value.IsArray()) continue;
    std::span<const char* const> steps;
    if (member.key == peer_option::kPlan) {
      steps = vocabulary.steps;
    } else {
      const auto plan = std::find_if(vocabulary.other_plans.begin(), vocabulary.other_plans.end(),
                                     [&](const PeerPlanSteps& other) { return member.key == other.key; });
      if (plan == vocabulary.other_plans.end()) continue;
      steps = plan->steps;
    }
    for (const JsonValue& step : member.value.items) {
      // An empty entry takes the kind's default step.
      if (step.IsString() && (step.text.empty() || Names(steps, step.text))) continue;
      const std::string shown = step.IsString() ? "\"" + step.text + "\"" : "a value that is not a string";
      out.push_back(where + member.key + " step " + shown + " is not one the " + type + " peer knows");
    }
  }
}

// The far end that does nothing and is always done.
class NonePeer final : public Peer {
 public:
  bool IsDone() const override { return true; }
};

}  // namespace

void Peer::Start(PeerLink&) {}
void Peer::OnTick(std::uint32_t, PeerLink&) {}
void Peer::OnByte(std::uint32_t, std::uint8_t, PeerLink&) {}

std::unique_ptr<Peer> peer_kinds::MakeNonePeer(const tb::Mission&, const MissionTest&) {
  return std::make_unique<NonePeer>();
}

const PeerVocabulary* FindPeerVocabulary(std::string_view type) {
  for (const PeerKind& kind : kKinds) {
    if (type == kind.type) return kind.vocabulary;
  }
  return nullptr;
}

std::vector<std::string> UnknownPeerSettings(const tb::Mission& ticket) {
  std::vector<std::string> out;
  const PeerVocabulary* vocabulary = FindPeerVocabulary(ticket.peer_type);
  if (vocabulary == nullptr) {
    out.push_back("unknown peer type \"" + ticket.peer_type + "\"");
    return out;
  }
  CheckPeerObject(ticket.peer, ticket.peer_type, *vocabulary, "", TypeKey::Allowed, out);
  for (std::size_t i = 0; i < ticket.tests.size(); ++i) {
    CheckPeerObject(ticket.tests[i].peer, ticket.peer_type, *vocabulary, "test " + std::to_string(i + 1) + ": ",
                    TypeKey::Unknown, out);
  }
  return out;
}

bool IsKnownPeerType(const std::string& type) {
  for (const PeerKind& kind : kKinds) {
    if (type == kind.type) return true;
  }
  return false;
}

std::unique_ptr<Peer> MakePeer(const tb::Mission& ticket, const MissionTest& test, std::string* error) {
  for (const PeerKind& kind : kKinds) {
    if (ticket.peer_type != kind.type) continue;
    return kind.make(ticket, test);
  }
  if (error != nullptr) *error = "unknown peer type \"" + ticket.peer_type + "\"";
  return std::make_unique<NonePeer>();
}

}  // namespace tb
