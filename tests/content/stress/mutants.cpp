#include "tests/content/stress/mutants.h"

#include <algorithm>
#include <array>
#include <map>

#include "card/assembler/source_lines.h"
#include "card/isa/isa.h"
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
    ResumeHunts();
    MoveResets();
    MoveTimers();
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
  void Add(const std::string& what, const std::vector<std::pair<std::size_t, std::string>>& rewrites,
           const std::string& tail = "") {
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
    mutant.source += tail;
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


  // The line of the first instruction at or after line `i`.
  std::size_t InstructionAt(std::size_t i) const {
    while (i < lines_.size() && !lines_[i].IsInstruction()) ++i;
    return i;
  }

  // The line a label names, or the end.
  std::size_t LabelLine(std::string_view label) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      for (const SourceToken& token : lines_[i].parsed.labels) {
        if (EqualsIgnoreCase(token.text, label)) return InstructionAt(i);
      }
    }
    return lines_.size();
  }

  // A label of line `i` (an instruction line) and its label lines just
  // above; empty when it has none.
  std::string LabelOf(std::size_t i) const {
    for (std::size_t j = i + 1; j-- > 0;) {
      if (!lines_[j].parsed.labels.empty()) return std::string(lines_[j].parsed.labels.front().text);
      if (j < i && lines_[j].IsInstruction()) break;
    }
    return "";
  }

  bool Is(std::size_t i, std::string_view mnemonic) const {
    return i < lines_.size() && EqualsIgnoreCase(lines_[i].parsed.mnemonic, mnemonic);
  }

  std::string Operand(std::size_t i, std::size_t k) const {
    const auto& operands = lines_[i].parsed.operands;
    return k < operands.size() ? std::string(operands[k].text) : "";
  }

  static bool IsJump(std::string_view mnemonic) {
    const std::string lower = ToLower(mnemonic);
    return lower == "jmp" || std::find(kConditions.begin(), kConditions.end(), lower) != kConditions.end();
  }

  // Where the hunt resumes after a frame is dropped. A hunt is a read
  // `hunt: rx r` with a test of r right below it that jumps back to it.
  // Every other jump back to the read becomes a jump to the test instead,
  // so that the byte in r (or, moved there first, the byte just read into
  // another register) is tested again as the sync.
  void ResumeHunts() {
    for (std::size_t read = 0; read < lines_.size(); ++read) {
      const std::string label = LabelOf(read);
      if (!Is(read, "rx") || label.empty()) continue;
      const std::string r = Operand(read, 0);
      const std::size_t test = NextInstruction(read);
      if (test >= lines_.size() || !IsJump(lines_[test].parsed.mnemonic) || Is(test, "jmp")) continue;
      if (!EqualsIgnoreCase(Operand(test, 0), r) && !EqualsIgnoreCase(Operand(test, 1), r)) continue;
      if (!EqualsIgnoreCase(Operand(test, 2), label)) continue;
      std::vector<std::string> held;  // the registers bytes are read into
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string q = Operand(i, 0);
        if (Is(i, "rx") && !EqualsIgnoreCase(q, r) &&
            std::none_of(held.begin(), held.end(), [&q](const std::string& h) { return EqualsIgnoreCase(h, q); })) {
          held.push_back(q);
        }
      }
      std::string retest = LabelOf(test);
      const bool labelled = !retest.empty() && LabelLine(retest) == test;
      if (!labelled) retest = "retest_" + std::to_string(test + 1);
      const std::string test_line = labelled ? std::string(lines_[test].Instruction())
                                             : retest + ": " + std::string(lines_[test].Instruction());
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i == test || !lines_[i].IsInstruction() || !IsJump(lines_[i].parsed.mnemonic)) continue;
        const std::size_t k = lines_[i].parsed.operands.size() - 1;
        if (!EqualsIgnoreCase(Operand(i, k), label)) continue;
        std::vector<std::string> operands = OperandTexts(lines_[i]);
        operands[k] = retest;
        const std::string jump = Spell(lines_[i].parsed.mnemonic, operands);
        Add("resume the hunt at its test", {{i, jump}, {test, test_line}});
        for (const std::string& q : held) {
          const std::string what = "resume the hunt at its test with the byte in " + q;
          const std::string move = "mov " + r + ", " + q;
          if (Is(i, "jmp")) {
            Add(what, {{i, move + "\n        " + jump}, {test, test_line}});
          } else {
            // A taken branch moves the byte on a path of its own at the end.
            operands[k] = "resume_" + std::to_string(i + 1);
            Add(what, {{i, Spell(lines_[i].parsed.mnemonic, operands)}, {test, test_line}},
                "\n" + operands[k] + ": " + move + "\n        jmp " + retest);
          }
        }
      }
    }
  }

  // A counter reset on the wrong event: `mov x, n` of a register or cell
  // that is counted elsewhere (add, sub, djn) moved to the start of the code
  // under each other label.
  void MoveResets() {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (!Is(i, "mov") || lines_[i].parsed.operands.size() != 2) continue;
      const std::string x = Operand(i, 0);
      std::int32_t value = 0;
      const std::string n = Operand(i, 1);
      if (ParseNumberLiteral(n, value) != NumberParse::Number && constants_.count(ToLower(n)) == 0) continue;
      bool counted = false;
      for (std::size_t j = 0; j < lines_.size(); ++j) {
        counted = counted || ((Is(j, "add") || Is(j, "sub") || Is(j, "djn")) && EqualsIgnoreCase(Operand(j, 0), x));
      }
      if (!counted) continue;
      const std::string reset(lines_[i].Instruction());
      for (const std::string& label : labels_) {
        const std::size_t at = LabelLine(label);
        if (at >= lines_.size() || at == i) continue;
        Add("reset `" + reset + "` moved to " + label,
            {{i, ""}, {at, reset + "\n        " + std::string(lines_[at].Instruction())}});
      }
    }
  }

  // A timer started from the wrong byte: `tmr n` moved right after each
  // other read of a byte (rx or hin).
  void MoveTimers() {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (!Is(i, "tmr") || Operand(i, 0) == "0") continue;
      const std::string start(lines_[i].Instruction());
      for (std::size_t at = 0; at < lines_.size(); ++at) {
        if (!(Is(at, "rx") || Is(at, "hin")) || NextInstruction(at) == i) continue;
        Add("timer `" + start + "` started after `" + std::string(lines_[at].Instruction()) + "`",
            {{i, ""}, {at, std::string(lines_[at].Instruction()) + "\n        " + start}});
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
