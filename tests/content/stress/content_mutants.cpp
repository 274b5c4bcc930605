// content_mutants: proves the decks of the tickets that have a stress deck.
// From each ticket's reference and each kept program that passes its
// shipping deck (tests/content/solutions/<ticket>/), it makes every mutant
// (mutants.h), runs each on the shipping deck and, where that passes, on the
// stress deck, and prints per ticket how many were made, how many pass the
// shipping deck and how many both. Then the
// mutants that need a look:
//   "missed by the shipping deck": the stress deck catches the mistake and
//     the shipping deck does not; a case is missing from the shipping deck
//     (the verdict names the stress test that catches it, and the smallest
//     case is that test shrunk as below, written as a ticket's test);
//   "passes both decks": every mutant that passes the shipping and the
//     stress deck is searched (case_search.h): random legal cases drawn from
//     the material of the ticket's two decks, run on the mutant and on the
//     program it came from. The first case that program passes and the
//     mutant fails is shrunk to its smallest form (fewest messages, steps,
//     frames and plan steps, shortest bytes) and printed as a ticket's test
//     with the verdict the mutant gets and the shipping test it belongs
//     with ("found a case"; a verdict of a full receive buffer is marked,
//     as such a case holds only where the text lets the line be that busy);
//     a mutant no case separates is listed as "no case found", for a person
//     to judge whether it is equivalent.
// Before that, each mutant is tried against the proofs of equivalence.h (the
// same code, an independent swap, an unreachable change, a branch decided
// alike, a dead write, a host byte a tick apart): a proven one is counted by
// its rule and not searched (and if a deck still tells it from its base, the
// rule is wrong and the check fails). Cases written by hand in
// tests/content/stress/hand_cases/<ticket>.json are tried before the search.
// A mutant judged equivalent is listed in tests/content/stress/equivalent/
// <ticket>.txt, a line each: "base | change | reason" (the base and change as
// this tool prints them; # starts a comment). It is neither searched nor
// listed again; a listed line that matches no mutant any more is reported.
//
// A program that passes the shipping deck and fails the stress deck is listed
// first: the shipping deck lets a wrong program through, or the stress deck
// holds a case the text does not allow.
//
// Usage: content_mutants [options] [ticket...]
//          content_mutants --try <ticket> <file>...
//   ticket   an id or the start of one ("2-0", "5-06"); all when none given
//   --source print each listed mutant's whole program
//   --seed N the search's seed (default 1); each ticket's cases are drawn
//            from it and the ticket's id, so a ticket's result does not
//            depend on which others run
//   --cases N  at most N cases drawn per ticket (default 2000)
//   --budget S at most S seconds of search per ticket (default: no bound;
//            a bound in time makes the result depend on the machine)
//   --no-search  list the mutants passing both decks without searching
//   -j N     tickets run on N threads at once (default 1)
//   --check  exit 1 when a ticket lets a wrong program through: a kept
//            program or a mutant that passes the shipping deck and fails the
//            stress deck, or a mutant that passes both that no rule proves
//            and no list names equivalent (with or without a case found)
//   --try    run programs of your own on the ticket's two decks instead
//   --checkout <folder>  read the content and the kept programs of another
//            checkout (an older one, to count what its shipping decks let
//            through; a stress deck it cannot load is left out)
// Exit code 0; 1 with --check when a ticket fails it; 2 when the content or
// a stress deck does not load.
#include <array>
#include <atomic>
#include <cstdarg>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "card/assembler/assembler.h"
#include "card/content/campaign.h"
#include "card/content/content_files.h"
#include "card/inspection/deck_run.h"
#include "card/inspection/stress_deck.h"
#include "card/json/json.h"
#include "card/run/verdicts.h"
#include "card/run/verifier.h"
#include "card/tickets/mission.h"
#include "card/tickets/test_data.h"
#include "tests/content/stress/case_search.h"
#include "tests/content/stress/equivalence.h"
#include "tests/content/stress/mutants.h"
#include "tests/support/checkout.h"

namespace {

using tb::stress::DeckOutcome;
using tb::stress::Proof;

constexpr std::uint64_t kDefaultSeed = 1;
constexpr std::size_t kDefaultCases = 2000;

struct Options {
  std::string checkout;
  bool sources = false;
  bool search = true;
  bool check = false;
  std::uint64_t seed = kDefaultSeed;
  std::size_t cases = kDefaultCases;
  double budget = 0;  // seconds; 0: no bound
  int jobs = 1;
};

struct Base {
  std::string name;  // "reference" or the kept program's file name
  std::string source;
  tb::Program program;
};

struct Listed {
  std::size_t base = 0;
  std::string change;
  std::string source;
  tb::Program program;
  std::string verdict;  // the verdict that tells it from its base
  std::string fold;     // the shipping test the case belongs with
  std::string smallest;  // the smallest case that tells it apart, as a ticket's test
};

bool Selected(const std::string& id, const std::vector<std::string>& filters) {
  if (filters.empty()) return true;
  for (const std::string& filter : filters) {
    if (id.rfind(filter, 0) == 0) return true;
  }
  return false;
}

// The reference and every kept program that passes the shipping deck.
// The outcome of a deck that need not run: its base's.
DeckOutcome Outcome(bool passed) {
  DeckOutcome outcome;
  outcome.passed = passed;
  return outcome;
}

std::vector<Base> Bases(const std::string& checkout, const tb::Mission& ticket) {
  std::vector<Base> bases;
  bases.push_back({"reference", ticket.reference_source, tb::Assemble(ticket.reference_source, ticket.machine)});
  const std::filesystem::path folder = checkout + "/tests/content/solutions/" + ticket.id;
  std::set<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.insert(entry.path());
  for (const std::filesystem::path& file : files) {
    std::string source;
    if (!tb::ReadTextFile(file.string(), source)) continue;
    tb::Program program = tb::Assemble(source, ticket.machine);
    if (tb::VerifyDeck(ticket, program).all_pass) bases.push_back({file.filename().string(), source, program});
  }
  return bases;
}

// The equivalents listed for a ticket: "base | change" to its reason.
std::map<std::string, std::string> ReadEquivalents(const std::string& checkout, const std::string& id) {
  std::map<std::string, std::string> listed;
  std::string text;
  if (!tb::ReadTextFile(checkout + "/tests/content/stress/equivalent/" + id + ".txt", text)) return listed;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t first = line.find(" | ");
    const std::size_t second = first == std::string::npos ? first : line.find(" | ", first + 3);
    if (second == std::string::npos) continue;
    listed[line.substr(0, second)] = line.substr(second + 3);
  }
  return listed;
}

// A test's name without the copy number a "count" gives it.
std::string Unnumbered(const std::string& name) {
  const std::size_t space = name.find_last_of(' ');
  if (space == std::string::npos || space + 1 == name.size()) return name;
  for (std::size_t i = space + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return name;
  }
  return name.substr(0, space);
}

// The shipping test a case grown from the deck test `origin` belongs with:
// the one of that name, else the first of the same form (the same parts,
// the far end's options or none).
std::string FoldInto(const tb::Mission& ticket, const std::string& origin, const tb::MissionTest& found) {
  const auto shape = [](const tb::MissionTest& test) {
    return std::to_string(!test.host.empty()) + std::to_string(!test.rx.empty()) +
           std::to_string(!test.frames.empty()) + std::to_string(!test.replies.empty()) +
           std::to_string(test.peer.IsObject());
  };
  for (const tb::MissionTest& test : ticket.tests) {
    if (Unnumbered(test.name) == Unnumbered(origin)) return Unnumbered(test.name);
  }
  for (const tb::MissionTest& test : ticket.tests) {
    if (shape(test) == shape(found)) return Unnumbered(test.name) + " (grown from the stress test \"" + origin + "\")";
  }
  return "a new test (grown from the stress test \"" + origin + "\")";
}

class Report {
 public:
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (size > 0) {
      std::string line(static_cast<std::size_t>(size) + 1, '\0');
      std::vsnprintf(line.data(), line.size(), format, again);
      line.pop_back();
      text_ += line;
    }
    va_end(again);
    text_ += '\n';
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

void PrintSource(Report& out, const std::string& source) {
  out.Line("      ----");
  std::size_t start = 0;
  while (start <= source.size()) {
    const std::size_t end = source.find('\n', start);
    out.Line("      %s", source.substr(start, end - start).c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  out.Line("      ----");
}

void PrintListed(Report& out, const char* heading, const std::vector<Listed>& listed, const std::vector<Base>& bases,
                 bool sources) {
  if (listed.empty()) return;
  out.Line("  %s:", heading);
  for (const Listed& mutant : listed) {
    out.Line("    %s, %s", bases[mutant.base].name.c_str(), mutant.change.c_str());
    if (!mutant.verdict.empty()) out.Line("      verdict: %s", mutant.verdict.c_str());
    if (!mutant.fold.empty()) out.Line("      add to: %s", mutant.fold.c_str());
    if (!mutant.smallest.empty()) out.Line("      smallest case: %s", mutant.smallest.c_str());
    if (sources) PrintSource(out, mutant.source);
  }
}

struct TicketResult {
  std::string text;
  bool loaded = true;
  bool fails_check = false;
  std::string why;  // what fails the check, in a few words
};

// Searches cases for the mutants of `both` until each is told from its base,
// the case count or the time is used up. Found ones move to `found`.
void Search(const Options& options, const tb::Mission& ticket, const tb::Mission& stress,
            const std::vector<Base>& bases, std::vector<Listed>& both, std::vector<Listed>& found,
            std::size_t& drawn, std::size_t& legal) {
  tb::stress::CaseMaker maker(ticket, stress);
  tb::stress::CaseJudge judge(stress);
  std::uint64_t state = options.seed ^ tb::TestSeed(ticket.id);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::pair<tb::MissionTest, std::string>> cases(both.size());
  std::vector<bool> told(both.size(), false);
  std::size_t left = both.size();
  for (drawn = 0; drawn < options.cases && left > 0; ++drawn) {
    if (options.budget > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > options.budget) {
      break;
    }
    std::string origin;
    const tb::MissionTest test = maker.Draw(state, origin);
    if (!judge.Load(test)) continue;
    ++legal;
    for (std::size_t b = 0; b < bases.size(); ++b) {
      bool passed = false;
      bool judged = false;
      for (std::size_t m = 0; m < both.size(); ++m) {
        if (told[m] || both[m].base != b) continue;
        if (!judged) passed = judge.Passes(bases[b].program), judged = true;
        if (!passed) break;
        if (judge.Passes(both[m].program)) continue;
        told[m] = true;
        --left;
        cases[m] = {test, origin};
      }
    }
  }
  std::vector<Listed> untold;
  for (std::size_t m = 0; m < both.size(); ++m) {
    if (!told[m]) {
      untold.push_back(std::move(both[m]));
      continue;
    }
    Listed& mutant = both[m];
    tb::MissionTest smallest =
        tb::stress::ShrinkCase(judge, cases[m].first, bases[mutant.base].program, mutant.program, maker.Hunts(),
                               maker.Sync());
    judge.Passes(mutant.program, &mutant.verdict);
    if (mutant.verdict.find("receive buffer was full") != std::string::npos) {
      mutant.verdict += " [the mutant falls behind the line: keep the case only if the text lets the line be this busy]";
    }
    mutant.fold = FoldInto(ticket, cases[m].second, smallest);
    smallest.name = cases[m].second;
    mutant.smallest = tb::stress::CaseJson(smallest).Dump(0);
    found.push_back(std::move(mutant));
  }
  both = std::move(untold);
}

// Cases written by hand, tests/content/stress/hand_cases/<ticket>.json (a
// JSON array of tests in the ticket's form), loaded as the ticket loads its
// tests and tried before the search: each mutant of `both` that one of them
// tells from its base moves to `found` with that case.
void TryHandCases(const std::string& path, const tb::Mission& ticket, tb::JsonValue document, const tb::Mission& stress,
                  const std::vector<Base>& bases, std::vector<Listed>& both, std::vector<Listed>& found, Report& out) {
  std::string text;
  tb::JsonValue cases;
  if (!std::filesystem::exists(path)) return;
  if (!tb::ReadTextFile(path, text) || !tb::JsonValue::Parse(text, cases, nullptr)) {
    out.Line("  cannot read the cases in %s", path.c_str());
    return;
  }
  if (!cases.IsArray()) {
    tb::JsonValue one = tb::JsonValue::MakeArray();
    one.items.push_back(cases);
    cases = one;
  }
  document.Set("tests", cases);
  tb::Mission deck;
  std::string error;
  if (!tb::stress::LoadDeck(document, ticket, deck, error)) {
    out.Line("  the cases in %s do not load: %s", path.c_str(), error.c_str());
    return;
  }
  tb::stress::CaseJudge judge(stress);
  for (const tb::MissionTest& test : deck.tests) {
    if (!judge.Load(test)) out.Line("  the case \"%s\" is not legal: the reference fails it", test.name.c_str());
  }
  std::vector<Listed> untold;
  for (Listed& mutant : both) {
    bool told = false;
    for (std::size_t i = 0; i < deck.tests.size() && !told; ++i) {
      if (!judge.Separates(deck.tests[i], bases[mutant.base].program, mutant.program)) continue;
      judge.Passes(mutant.program, &mutant.verdict);
      mutant.fold = FoldInto(ticket, deck.tests[i].name, deck.tests[i]) + " (a case written by hand)";
      mutant.smallest = tb::stress::CaseJson(deck.tests[i]).Dump(0);
      told = true;
    }
    (told ? found : untold).push_back(std::move(mutant));
  }
  both = std::move(untold);
}

// Runs every mutant of the ticket's programs.
TicketResult ProveTicket(const Options& options, const tb::ContentFiles& files, const tb::Mission& ticket) {
  TicketResult result;
  Report out;
  const auto began = std::chrono::steady_clock::now();
  tb::JsonValue document;
  tb::Mission stress;
  std::string error;
  const bool stressing = tb::stress::StressDocument(files, ticket, document, error) &&
                         tb::stress::LoadDeck(document, ticket, stress, error);
  if (!stressing) {
    out.Line("%s: %s", ticket.id.c_str(), error.c_str());
    result.loaded = false;
    result.text = out.Text();
    return result;
  }
  const std::vector<Base> bases = Bases(options.checkout, ticket);
  std::map<std::string, std::string> equivalents = ReadEquivalents(options.checkout, ticket.id);
  std::set<std::string> seen;
  std::vector<std::string> failing_bases;
  std::vector<std::string> base_texts;
  std::vector<bool> base_stressed;
  for (const Base& base : bases) {
    base_texts.push_back(tb::stress::ProgramText(base.program));
    seen.insert(base_texts.back());
    const DeckOutcome outcome = tb::stress::RunDeck(stress, base.program);
    base_stressed.push_back(outcome.passed);
    if (!outcome.passed) failing_bases.push_back(base.name + ": " + outcome.verdict);
  }

  std::size_t made = 0;
  std::size_t shipping_passes = 0;
  std::size_t listed_equivalent = 0;
  std::size_t passing_both = 0;
  std::vector<Listed> missed;
  std::vector<Listed> both;
  std::set<std::string> matched;
  tb::stress::CaseJudge judge(stress);
  const tb::stress::CaseMaker shape(ticket, stress);
  const bool hunts = shape.Hunts();
  // Nothing in the ticket judges a tick: no line input, far end, timer or clock.
  bool untimed = !ticket.machine.timer && !ticket.machine.clock;
  for (const tb::Mission* deck : {&ticket, static_cast<const tb::Mission*>(&stress)}) {
    for (const tb::MissionTest& test : deck->tests) {
      untimed = untimed && test.rx.empty() && test.frames.empty() && test.replies.empty() && test.peer.IsNull();
    }
  }
  std::array<std::size_t, tb::stress::kProofCount> proven{};
  std::vector<std::string> contradicted;  // proven alike, yet a deck tells them apart: a wrong rule
  for (std::size_t b = 0; b < bases.size(); ++b) {
    for (tb::stress::Mutant& mutant : tb::stress::MakeMutants(bases[b].source)) {
      tb::Program program = tb::Assemble(mutant.source, ticket.machine);
      if (!program.Ok()) continue;
      const std::string text = tb::stress::ProgramText(program);
      const bool same_code = text == base_texts[b];
      if (!same_code && !seen.insert(text).second) continue;
      ++made;
      const Proof proof =
          same_code ? Proof::SameCode : tb::stress::ProveEquivalent(bases[b].program, program, untimed);
      // The same code runs as its base does: no deck needs to run it. The
      // stress deck runs only where the shipping deck passes.
      const DeckOutcome shipping = same_code ? Outcome(true) : tb::stress::RunDeck(ticket, program);
      const DeckOutcome stressed = same_code          ? Outcome(base_stressed[b])
                                   : shipping.passed ? tb::stress::RunDeck(stress, program)
                                                     : DeckOutcome{};
      shipping_passes += shipping.passed ? 1 : 0;
      if (proof != Proof::None && (!shipping.passed || stressed.passed != base_stressed[b])) {
        contradicted.push_back(bases[b].name + ", " + mutant.change + " (" + std::string(tb::stress::ProofName(proof)) +
                               "): " + (shipping.passed ? stressed.verdict : shipping.verdict));
      }
      if (!shipping.passed) continue;
      passing_both += stressed.passed ? 1 : 0;
      if (proof != Proof::None) {
        ++proven[static_cast<std::size_t>(proof)];
        continue;
      }
      const std::string key = bases[b].name + " | " + mutant.change;
      if (equivalents.count(key) > 0) {
        matched.insert(key);
        ++listed_equivalent;
        continue;
      }
      Listed listed{b, std::move(mutant.change), std::move(mutant.source), std::move(program), "", "", ""};
      if (!stressed.passed) {
        const tb::MissionTest& failing = stress.tests[static_cast<std::size_t>(stressed.failing_test)];
        listed.verdict = "stress " + stressed.verdict;
        listed.fold = FoldInto(ticket, failing.name, failing);
        tb::MissionTest smallest = tb::stress::ShrinkCase(judge, failing, bases[b].program, listed.program, hunts, shape.Sync());
        smallest.name = failing.name;
        listed.smallest = tb::stress::CaseJson(smallest).Dump(0);
      }
      (stressed.passed ? both : missed).push_back(std::move(listed));
    }
  }
  std::vector<Listed> found;
  TryHandCases(options.checkout + "/tests/content/stress/hand_cases/" + ticket.id + ".json", ticket, document, stress,
               bases, both, found, out);
  std::size_t drawn = 0;
  std::size_t legal = 0;
  if (options.search) Search(options, ticket, stress, bases, both, found, drawn, legal);

  std::uint64_t stress_ticks = 0;
  for (const tb::ReferenceRun& run : stress.reference_runs) stress_ticks += run.ticks;
  out.Line("%-20s stress deck %3zu tests %7llu ticks; programs %zu; mutants %4zu, passing the shipping deck %3zu",
           ticket.id.c_str(), stress.tests.size(), static_cast<unsigned long long>(stress_ticks), bases.size(), made,
           shipping_passes);
  std::string proofs;
  std::size_t proven_all = 0;
  for (int rule = 1; rule < tb::stress::kProofCount; ++rule) {
    const std::size_t count = proven[static_cast<std::size_t>(rule)];
    proven_all += count;
    proofs += tb::Format("%s%s %zu", rule == 1 ? "" : ", ", std::string(tb::stress::ProofName(static_cast<Proof>(rule))).c_str(), count);
  }
  out.Line("  passing both decks %zu: proven equivalent %zu (%s); %zu listed equivalent; %s (%.0f s)", passing_both,
           proven_all, proofs.c_str(), listed_equivalent,
           options.search ? tb::Format("searched with %zu cases (%zu legal): found a case for %zu, no case found for %zu",
                                       drawn, legal, found.size(), both.size())
                                .c_str()
                          : "not searched",
           std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  for (const std::string& failing : failing_bases) out.Line("  fails the stress deck: %s", failing.c_str());
  for (const std::string& line : contradicted) out.Line("  proven equivalent, yet a deck tells it apart: %s", line.c_str());
  PrintListed(out, "missed by the shipping deck", missed, bases, options.sources);
  PrintListed(out, "passes both decks, found a case", found, bases, options.sources);
  PrintListed(out, options.search ? "passes both decks, no case found" : "passes both decks", both, bases,
              options.sources);
  for (const auto& [key, reason] : equivalents) {
    if (matched.count(key) == 0) out.Line("  listed equivalent, but no such mutant passes the shipping deck: %s", key.c_str());
  }
  std::vector<std::string> why;
  if (!failing_bases.empty()) why.push_back(std::to_string(failing_bases.size()) + " kept programs fail the stress deck");
  if (!missed.empty()) why.push_back(std::to_string(missed.size()) + " missed by the shipping deck");
  if (!found.empty()) why.push_back(std::to_string(found.size()) + " pass both decks with a case found");
  if (!both.empty()) why.push_back(std::to_string(both.size()) + " pass both decks, neither told apart nor judged");
  if (!contradicted.empty()) why.push_back(std::to_string(contradicted.size()) + " proven equivalent yet told apart");
  result.fails_check = !why.empty();
  for (const std::string& part : why) result.why += (result.why.empty() ? "" : ", ") + part;
  result.text = out.Text();
  return result;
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
  Options options;
  bool trying = false;
  options.checkout = vesk_test::CheckoutPath(".");
  std::vector<std::string> filters;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = i + 1 < argc;
    if (arg == "--checkout" && valued) {
      options.checkout = argv[++i];
    } else if (arg == "--seed" && valued) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--cases" && valued) {
      options.cases = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--budget" && valued) {
      options.budget = std::strtod(argv[++i], nullptr);
    } else if (arg == "-j" && valued) {
      options.jobs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--no-search") {
      options.search = false;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--source") {
      options.sources = true;
    } else if (arg == "--try") {
      trying = true;
    } else {
      filters.push_back(arg);
    }
  }
  tb::ContentFiles files;
  std::string error;
  if (!tb::ReadContentFolder(options.checkout + "/content", files, error)) {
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
  std::vector<const tb::Mission*> tickets;
  for (const std::string& id : tb::stress::TicketsWithStressDecks()) {
    if (!Selected(id, filters)) continue;
    const tb::Mission* ticket = campaign.FindMission(id);
    if (ticket == nullptr) {
      std::fprintf(stderr, "content_mutants: %s did not load\n", id.c_str());
      ok = false;
      continue;
    }
    tickets.push_back(ticket);
  }
  // Tickets run on the threads in turn; their reports print in campaign order.
  std::vector<TicketResult> results(tickets.size());
  std::vector<std::atomic<bool>> done(tickets.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next++) < tickets.size();) {
      results[i] = ProveTicket(options, files, *tickets[i]);
      done[i] = true;
      done[i].notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < options.jobs; ++t) threads.emplace_back(work);
  std::thread printer([&] {
    for (std::size_t i = 0; i < tickets.size(); ++i) {
      done[i].wait(false);
      std::fputs(results[i].text.c_str(), stdout);
      std::fflush(stdout);
    }
  });
  work();
  for (std::thread& thread : threads) thread.join();
  printer.join();
  std::vector<std::string> failing;
  for (std::size_t i = 0; i < tickets.size(); ++i) {
    ok = ok && results[i].loaded;
    if (results[i].fails_check) failing.push_back(tickets[i]->id + ": " + results[i].why);
  }
  if (options.check && !failing.empty()) {
    std::printf("\n%zu tickets let a wrong program through:\n", failing.size());
    for (const std::string& line : failing) std::printf("  %s\n", line.c_str());
  }
  if (!ok) return 2;
  return options.check && !failing.empty() ? 1 : 0;
}
