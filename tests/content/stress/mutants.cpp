#include "tests/content/stress/mutants.h"

#include <algorithm>
#include <array>
#include <map>

#include "card/assembler/source_lines.h"
#include "card/isa/isa.h"
#include "card/run/session.h"
#include "card/run/verifier.h"
#include "card/run/verdicts.h"
#include "card/tickets/mission.h"

namespace tb::stress {
namespace {

constexpr std::array<std::string_view, 4> kConditions = {"jeq", "jne", "jlt", "jgt"};

// One line of the program as the assembler reads it, with the byte span of
// its instruction (mnemonic and operands, no labels, no comment).
struct Line {
  std::string_view text;
  SourceLine parsed;
  std::size_t begin = 0;  // first byte of the instruction
  std::size_t end = 0;    // one past its last operand

  bool IsInstruction() const { return !parsed.mnemonic.empty() && !IsDefKeyword(parsed.mnemonic); }
  bool IsDef() const { return IsDefKeyword(parsed.mnemonic); }
  std::string_view Instruction() const { return text.substr(begin, end - begin); }
};

std::vector<Line> ReadLines(std::string_view source) {
  std::vector<Line> lines;
  std::int32_t number = 0;
  for (std::string_view text : SplitSourceLines(source)) {
    Line line{text, ReadSourceLine(text, ++number)};
    if (!line.parsed.mnemonic.empty()) {
      line.begin = static_cast<std::size_t>(line.parsed.mnemonic_column - 1);
      line.end = line.begin + line.parsed.mnemonic.size();
      for (const SourceToken& operand : line.parsed.operands) {
        line.end = std::max(line.end, static_cast<std::size_t>(operand.column - 1) + operand.text.size());
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// An instruction written from its mnemonic and operands.
std::string Spell(std::string_view mnemonic, const std::vector<std::string>& operands) {
  std::string out(mnemonic);
  for (std::size_t i = 0; i < operands.size(); ++i) {
    out += i == 0 ? " " : ", ";
    out += operands[i];
  }
  return out;
}

std::vector<std::string> OperandTexts(const Line& line) {
  std::vector<std::string> texts;
  for (const SourceToken& operand : line.parsed.operands) texts.emplace_back(operand.text);
  return texts;
}

// Builds mutants of one program: every change is a set of line rewrites.
class Maker {
 public:
  explicit Maker(std::string_view source) : lines_(ReadLines(source)) {
    for (const Line& line : lines_) {
      for (const SourceToken& label : line.parsed.labels) labels_.emplace_back(label.text);
      if (line.IsDef() && line.parsed.operands.size() == 2) {
        std::int32_t value = 0;
        if (ParseNumberLiteral(line.parsed.operands[1].text, value) == NumberParse::Number) {
          constants_[ToLower(line.parsed.operands[0].text)] = value;
        }
      }
    }
  }

  std::vector<Mutant> Make() {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (line.IsDef()) ChangeNumbers(i, 1);
      if (!line.IsInstruction()) continue;
      Add("drop `" + std::string(line.Instruction()) + "`", {{i, ""}});
      const std::size_t next = NextInstruction(i);
      if (next < lines_.size()) {
        Add("move `" + std::string(line.Instruction()) + "` below `" + std::string(lines_[next].Instruction()) + "`",
            {{i, std::string(lines_[next].Instruction())}, {next, std::string(line.Instruction())}});
      }
      ChangeCondition(i);
      ChangeNumbers(i, 0);
      ChangeLabels(i);
    }
    return std::move(mutants_);
  }

 private:
  std::size_t NextInstruction(std::size_t i) const {
    for (std::size_t j = i + 1; j < lines_.size(); ++j) {
      if (lines_[j].IsInstruction()) return j;
    }
    return lines_.size();
  }

  // A mutant whose lines `rewrites` (line index, new instruction text) are
  // rewritten, labels and comments kept.
  void Add(const std::string& what, const std::vector<std::pair<std::size_t, std::string>>& rewrites) {
    Mutant mutant;
    mutant.change = "line " + std::to_string(rewrites.front().first + 1) + ": " + what;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      const auto rewrite = std::find_if(rewrites.begin(), rewrites.end(),
                                        [i](const auto& r) { return r.first == i; });
      if (rewrite == rewrites.end()) {
        mutant.source += line.text;
      } else {
        mutant.source += line.text.substr(0, line.begin);
        mutant.source += rewrite->second;
        mutant.source += line.text.substr(line.end);
      }
      if (i + 1 < lines_.size()) mutant.source += '\n';
    }
    mutants_.push_back(std::move(mutant));
  }

  void Rewrite(std::size_t i, const std::string& what, const std::vector<std::string>& operands) {
    Add(what, {{i, Spell(lines_[i].parsed.mnemonic, operands)}});
  }

  void ChangeCondition(std::size_t i) {
    const Line& line = lines_[i];
    const std::string mnemonic = ToLower(line.parsed.mnemonic);
    if (std::find(kConditions.begin(), kConditions.end(), mnemonic) == kConditions.end()) return;
    for (std::string_view other : kConditions) {
      if (other == mnemonic) continue;
      Add(mnemonic + " becomes " + std::string(other), {{i, Spell(other, OperandTexts(line))}});
    }
  }

  // Every number an instruction (or, with `first` 1, a def) names, one
  // higher and one lower: literals, fixed RAM cells and named constants.
  void ChangeNumbers(std::size_t i, std::size_t first) {
    const Line& line = lines_[i];
    for (std::size_t k = first; k < line.parsed.operands.size(); ++k) {
      std::string_view text = line.parsed.operands[k].text;
      const bool cell = text.size() >= 2 && text.front() == '[' && text.back() == ']';
      if (cell) text = text.substr(1, text.size() - 2);
      std::int32_t value = 0;
      if (ParseNumberLiteral(text, value) != NumberParse::Number) {
        const auto constant = constants_.find(ToLower(text));
        if (constant == constants_.end()) continue;
        value = constant->second;
      }
      for (const std::int32_t step : {1, -1}) {
        std::vector<std::string> operands = OperandTexts(line);
        const std::string number = std::to_string(value + step);
        operands[k] = cell ? "[" + number + "]" : number;
        const std::string what = std::string(line.parsed.operands[k].text) + (step > 0 ? " plus 1" : " minus 1");
        if (line.IsDef()) {
          // def NAME VALUE: its operands stand apart without a comma.
          Add(what, {{i, std::string(line.parsed.mnemonic) + " " + operands[0] + " " + operands[1]}});
        } else {
          Rewrite(i, what, operands);
        }
      }
    }
  }

  bool IsLabel(std::string_view text) const {
    return std::any_of(labels_.begin(), labels_.end(),
                       [text](const std::string& label) { return EqualsIgnoreCase(label, text); });
  }

  void ChangeLabels(std::size_t i) {
    const Line& line = lines_[i];
    const std::string mnemonic = ToLower(line.parsed.mnemonic);
    for (std::size_t k = 0; k < line.parsed.operands.size(); ++k) {
      const std::string_view text = line.parsed.operands[k].text;
      if (!IsLabel(text)) continue;
      for (const std::string& other : labels_) {
        if (EqualsIgnoreCase(other, text)) continue;
        std::vector<std::string> operands = OperandTexts(line);
        operands[k] = other;
        Rewrite(i, std::string(text) + " becomes " + other, operands);
      }
      // A timeout target left out: the read waits for ever.
      if ((mnemonic == "rx" || mnemonic == "hin") && k == 1) {
        std::vector<std::string> operands = OperandTexts(line);
        operands.pop_back();
        Rewrite(i, "no timeout to " + std::string(text), operands);
      }
    }
  }

  std::vector<Line> lines_;
  std::vector<std::string> labels_;
  std::map<std::string, std::int32_t> constants_;
  std::vector<Mutant> mutants_;
};

}  // namespace

std::vector<Mutant> MakeMutants(std::string_view source) { return Maker(source).Make(); }

DeckOutcome RunDeck(const Mission& deck, const Program& program) {
  DeckOutcome outcome;
  // A program the card cannot hold (too long, an unknown register) fails
  // every deck with the assembler's verdict, as the Bench's verify says.
  if (!program.Ok()) {
    outcome.verdict = VerifyDeck(deck, program).summary;
    return outcome;
  }
  const std::size_t count = deck.tests.size();
  for (std::size_t i = 0; i < count; ++i) {
    Session session(deck, static_cast<std::int32_t>(i), &program, &deck.reference_runs[i]);
    session.RunToEnd();
    if (session.Outcome() != RunOutcome::Passed) {
      outcome.failing_test = static_cast<std::int32_t>(i);
      outcome.verdict = Format("Test %zu of %zu: %s", i + 1, count, session.Failure().message.c_str());
      return outcome;
    }
  }
  outcome.passed = true;
  return outcome;
}

std::string ProgramText(const Program& program) {
  std::string text;
  for (const Instruction& instruction : program.instructions) {
    text += std::to_string(instruction.opcode);
    for (const Operand& operand : instruction.operands) {
      text += ' ';
      text += std::to_string(static_cast<int>(operand.kind));
      text += ':';
      // A number is a 16-bit value however it was written: -1 is $FFFF.
      text += std::to_string(operand.kind == OperandKind::Number ? operand.value & 0xFFFF : operand.value);
    }
    text += '\n';
  }
  return text;
}

}  // namespace tb::stress
