// content_mutants: proves the decks of the tickets that have a stress deck.
// From each ticket's reference and each kept program that passes its
// shipping deck (tests/content/solutions/<ticket>/), it makes every mutant
// (mutants.h), runs each on the shipping deck and on the stress deck, and
// prints per ticket how many were made and how many pass each deck. Then the
// mutants that need a look:
//   "missed by the shipping deck": the stress deck catches the mistake and
//     the shipping deck does not; a case is missing from the shipping deck
//     (the verdict names the stress test that catches it, and the smallest
//     case is that test cut down to the messages or steps it needs, written
//     as a ticket's test);
//   "passes both": the mutant behaves like its program on every case, or
//     both decks miss a case.
//
// A program that passes the shipping deck and fails the stress deck is listed
// first: the shipping deck lets a wrong program through, or the stress deck
// holds a case the text does not allow.
//
// Usage: content_mutants [--source] [ticket...]
//          content_mutants --try <ticket> <file>...
//   ticket   an id or the start of one ("2-0", "5-06"); all when none given
//   --source print each listed mutant's whole program
//   --try    run programs of your own on the ticket's two decks instead
//   --checkout <folder>  read the content and the kept programs of another
//            checkout (an older one, to count what its shipping decks let
//            through; a stress deck it cannot load is left out)
// Exit code 0, or 2 when the content or a stress deck does not load.
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "card/assembler/assembler.h"
#include "card/content/campaign.h"
#include "card/content/content_files.h"
#include "card/run/verifier.h"
#include "card/json/json.h"
#include "card/tickets/mission.h"
#include "tests/content/stress/mutants.h"
#include "tests/content/stress/stress_deck.h"
#include "tests/support/checkout.h"

namespace {

using tb::stress::DeckOutcome;

struct Base {
  std::string name;  // "reference" or the kept program's file name
  std::string source;
};

struct Listed {
  std::string base;
  std::string change;
  std::string source;
  std::string verdict;   // the stress deck's verdict, for a mutant it catches
  std::string smallest;  // the part of the catching stress test that catches it
};

bool Selected(const std::string& id, const std::vector<std::string>& filters) {
  if (filters.empty()) return true;
  for (const std::string& filter : filters) {
    if (id.rfind(filter, 0) == 0) return true;
  }
  return false;
}

// The reference and every kept program that passes the shipping deck.
std::vector<Base> Bases(const std::string& checkout, const tb::Mission& ticket) {
  std::vector<Base> bases = {{"reference", ticket.reference_source}};
  const std::filesystem::path folder = checkout + "/tests/content/solutions/" + ticket.id;
  std::set<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.insert(entry.path());
  for (const std::filesystem::path& file : files) {
    std::string source;
    if (!tb::ReadTextFile(file.string(), source)) continue;
    if (tb::VerifySource(ticket, source).all_pass) bases.push_back({file.filename().string(), source});
  }
  return bases;
}

void PrintListed(const char* heading, const std::vector<Listed>& listed, bool sources) {
  if (listed.empty()) return;
  std::printf("  %s:\n", heading);
  for (const Listed& mutant : listed) {
    std::printf("    %s, %s\n", mutant.base.c_str(), mutant.change.c_str());
    if (!mutant.verdict.empty()) std::printf("      stress: %s\n", mutant.verdict.c_str());
    if (!mutant.smallest.empty()) std::printf("      smallest case: %s\n", mutant.smallest.c_str());
    if (sources) {
      std::printf("      ----\n");
      std::size_t start = 0;
      while (start <= mutant.source.size()) {
        const std::size_t end = mutant.source.find('\n', start);
        std::printf("      %s\n", mutant.source.substr(start, end - start).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
      }
      std::printf("      ----\n");
    }
  }
}

// Bytes as a test spells them: text when every byte is printable, else hex.
tb::JsonValue BytesJson(const tb::Bytes& bytes) {
  bool printable = true;
  for (std::uint8_t byte : bytes) printable = printable && byte >= 0x20 && byte < 0x7F;
  return printable ? tb::stress::Text(std::string(bytes.begin(), bytes.end())) : tb::stress::Hex(bytes);
}

// A loaded test written back in the ticket's form, its bytes as they were
// drawn: a case that can be put into a ticket as it stands.
tb::JsonValue TestJson(const tb::MissionTest& test) {
  tb::stress::Test out(test.name);
  for (const tb::HostMessage& message : test.host) out.HostAt(message.at, BytesJson(message.bytes));
  for (const tb::Bytes& frame : test.frames) out.Sends(BytesJson(frame));
  for (const tb::ScriptStep& step : test.rx) {
    if (step.reply_within > 0) {
      out.RxTimed(step.at, BytesJson(step.bytes), step.label, step.reply_within, step.gap);
    } else {
      out.Rx(step.at, BytesJson(step.bytes), step.gap);
    }
  }
  tb::JsonValue json = out.Json();
  if (!test.peer.IsNull()) json.Set("peer", test.peer);
  return json;
}

// Whether `program` fails the one test `test` that the reference passes.
bool Catches(const tb::JsonValue& stress, const tb::Mission& ticket, const tb::JsonValue& test,
             const tb::Program& program) {
  tb::JsonValue document = stress;
  tb::JsonValue tests = tb::JsonValue::MakeArray();
  tests.Append(test);
  document.Set("tests", std::move(tests));
  tb::Mission deck;
  std::string error;
  return tb::stress::LoadDeck(document, ticket, deck, error) && !tb::stress::RunDeck(deck, program).passed;
}

// The stress test that catches `program`, cut down to the host messages or
// script steps it needs: each is left out in turn, for good when the
// program still fails without it.
std::string SmallestCase(const tb::JsonValue& stress, const tb::Mission& ticket, const tb::MissionTest& failing,
                         const tb::Program& program) {
  tb::JsonValue test = TestJson(failing);
  for (const char* key : {"host", "rx"}) {
    if (!test.Has(key)) continue;
    for (std::size_t i = test.Get(key).Size(); i-- > 0;) {
      tb::JsonValue fewer = test;
      for (tb::JsonMember& member : fewer.members) {
        if (member.key == key) member.value.items.erase(member.value.items.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (fewer.Get(key).Size() > 0 && Catches(stress, ticket, fewer, program)) test = std::move(fewer);
    }
  }
  return test.Dump(0);
}

// Runs every mutant of the ticket's programs; false when its stress deck
// does not load.
bool ProveTicket(const std::string& checkout, const tb::ContentFiles& files, const tb::Mission& ticket,
                 bool sources) {
  tb::JsonValue document;
  tb::Mission stress;
  std::string error;
  const bool stressing = tb::stress::StressDocument(files, ticket, document, error) &&
                         tb::stress::LoadDeck(document, ticket, stress, error);
  if (!stressing) std::fprintf(stderr, "content_mutants: %s\n", error.c_str());
  const std::vector<Base> bases = Bases(checkout, ticket);
  std::set<std::string> seen;
  std::vector<std::string> failing_bases;
  for (const Base& base : bases) {
    const tb::Program program = tb::Assemble(base.source, ticket.machine);
    seen.insert(tb::stress::ProgramText(program));
    if (!stressing) continue;
    const DeckOutcome outcome = tb::stress::RunDeck(stress, program);
    if (!outcome.passed) failing_bases.push_back(base.name + ": " + outcome.verdict);
  }

  std::size_t made = 0;
  std::size_t shipping_passes = 0;
  std::size_t stress_passes = 0;
  std::vector<Listed> missed;
  std::vector<Listed> both;
  for (const Base& base : bases) {
    for (tb::stress::Mutant& mutant : tb::stress::MakeMutants(base.source)) {
      const tb::Program program = tb::Assemble(mutant.source, ticket.machine);
      if (!program.Ok() || !seen.insert(tb::stress::ProgramText(program)).second) continue;
      ++made;
      const DeckOutcome shipping = tb::stress::RunDeck(ticket, program);
      const DeckOutcome stressed = stressing ? tb::stress::RunDeck(stress, program) : DeckOutcome{};
      shipping_passes += shipping.passed ? 1 : 0;
      stress_passes += stressed.passed ? 1 : 0;
      if (!shipping.passed || !stressing) continue;
      Listed listed{base.name, std::move(mutant.change), std::move(mutant.source), stressed.verdict, ""};
      if (!stressed.passed) {
        listed.smallest = SmallestCase(document, ticket, stress.tests[static_cast<std::size_t>(stressed.failing_test)],
                                       program);
      }
      (stressed.passed ? both : missed).push_back(std::move(listed));
    }
  }
  std::uint64_t stress_ticks = 0;
  for (const tb::ReferenceRun& run : stress.reference_runs) stress_ticks += run.ticks;
  std::printf("%-20s stress deck %3zu tests %7llu ticks; programs %zu; mutants %4zu, passing the shipping deck %3zu, "
              "the stress deck %3zu\n",
              ticket.id.c_str(), stress.tests.size(), static_cast<unsigned long long>(stress_ticks), bases.size(),
              made, shipping_passes, stress_passes);
  for (const std::string& failing : failing_bases) std::printf("  fails the stress deck: %s\n", failing.c_str());
  PrintListed("missed by the shipping deck", missed, sources);
  PrintListed("passes both", both, sources);
  return stressing;
}

}  // namespace

// The verdicts of the shipping and the stress deck on each file.
bool TryPrograms(const tb::ContentFiles& files, const tb::Mission& ticket, const std::vector<std::string>& paths) {
  tb::Mission stress;
  std::string error;
  const bool stressing = tb::stress::BuildStressDeck(files, ticket, stress, error);
  if (!stressing) std::fprintf(stderr, "content_mutants: %s\n", error.c_str());
  for (const std::string& path : paths) {
    std::string source;
    if (!tb::ReadTextFile(path, source)) {
      std::fprintf(stderr, "content_mutants: cannot read %s\n", path.c_str());
      return false;
    }
    const tb::Program program = tb::Assemble(source, ticket.machine);
    const DeckOutcome stressed = stressing ? tb::stress::RunDeck(stress, program) : DeckOutcome{};
    std::printf("%s\n  shipping: %s\n  stress: %s\n", path.c_str(), tb::VerifyDeck(ticket, program).summary.c_str(),
                !stressing ? "(no stress deck)" : stressed.passed ? "passes" : stressed.verdict.c_str());
  }
  return stressing;
}

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  bool sources = false;
  bool trying = false;
  std::string checkout = vesk_test::CheckoutPath(".");
  std::vector<std::string> filters;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--checkout" && i + 1 < argc) {
      checkout = argv[++i];
    } else if (arg == "--source") {
      sources = true;
    } else if (arg == "--try") {
      trying = true;
    } else {
      filters.push_back(arg);
    }
  }
  tb::ContentFiles files;
  std::string error;
  if (!tb::ReadContentFolder(checkout + "/content", files, error)) {
    std::fprintf(stderr, "content_mutants: %s\n", error.c_str());
    return 2;
  }
  tb::Campaign campaign;
  tb::LoadCampaign(files, campaign);
  for (const std::string& problem : campaign.problems) std::fprintf(stderr, "content_mutants: %s\n", problem.c_str());
  bool ok = campaign.problems.empty();
  if (trying) {
    const tb::Mission* ticket = nullptr;
    for (const std::string& id : tb::stress::TicketsWithStressDecks()) {
      if (!filters.empty() && Selected(id, {filters.front()})) ticket = campaign.FindMission(id);
    }
    if (ticket == nullptr) {
      std::fprintf(stderr, "content_mutants: --try needs a ticket id and files\n");
      return 2;
    }
    return TryPrograms(files, *ticket, {filters.begin() + 1, filters.end()}) ? 0 : 2;
  }
  for (const std::string& id : tb::stress::TicketsWithStressDecks()) {
    if (!Selected(id, filters)) continue;
    const tb::Mission* ticket = campaign.FindMission(id);
    if (ticket == nullptr) {
      std::fprintf(stderr, "content_mutants: %s did not load\n", id.c_str());
      ok = false;
      continue;
    }
    ok = ProveTicket(checkout, files, *ticket, sources) && ok;
    std::fflush(stdout);
  }
  return ok ? 0 : 2;
}
