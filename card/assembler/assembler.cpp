/*
 * Assembles source text in two passes over the same list of split lines. The first pass stores
 * each accepted label with the index of the instruction that follows it, and each accepted
 * constant with its value. The second turns every instruction line into one record, checking its
 * operands against those tables and against what the card has fitted, so a jump may name a label
 * further down. Errors are collected in the program and do not stop the work. A faulty line still
 * yields a record, because the label indices rely on one record per instruction line.
 */
#include "card/assembler/assembler.h"

#include <limits>
#include <utility>

namespace tb {
namespace {

// The range joins the signed and the unsigned 16-bit readings: -32768 and 65535 both pass, -32769
// and 65536 do not.
constexpr std::int32_t kValueMin = -32768;
constexpr std::int32_t kValueMax = 65535;

// First pass.
constexpr const char* kReservedLabel = "\"%s\" is a reserved word and cannot name a label.";
constexpr const char* kLabelTwice = "Label \"%s\" is already defined on line %d.";
constexpr const char* kDefShape = "def needs a name and a value, as in: def SYNC $C1";
constexpr const char* kConstantStart = "A constant name starts with a letter.";
constexpr const char* kConstantChars =
    "A constant name holds only letters, digits, and underscores.";
constexpr const char* kReservedConstant = "\"%s\" is a reserved word and cannot name a constant.";
constexpr const char* kConstantTwice = "Constant \"%s\" is already defined on line %d.";
constexpr const char* kNotANumber = "\"%s\" is not a number.";
constexpr const char* kTooWide = "The number %d does not fit in 16 bits.";

// Second pass.
constexpr const char* kUnknownInstruction = "Unknown instruction \"%s\".";
constexpr const char* kTakesNone = "%s takes no operands.";
constexpr const char* kTakesOne = "%s takes 1 operand.";
constexpr const char* kTakesMany = "%s takes %d operands.";
constexpr const char* kTakesEither = "%s takes %d or %d operands.";
constexpr const char* kOperandMissing = "An operand is missing here.";
constexpr const char* kLabelUndefined = "Label \"%s\" is not defined.";
constexpr const char* kNoClosingBracket = "This RAM cell is missing its closing bracket.";
constexpr const char* kRamOnlyMov = "Only mov can read or write a RAM cell.";
constexpr const char* kNoRam = "This card has no RAM.";
constexpr const char* kRamRange = "RAM address %d is outside this card's RAM (0 to %d).";
constexpr const char* kNotFitted = "Register %s is not fitted on this card.";
constexpr const char* kNoCrc = "This card has no CRC engine.";
constexpr const char* kNoClock = "This card has no clock.";
constexpr const char* kReadOnly = "Register %s is read-only.";
constexpr const char* kNeedsRegister = "%s needs a register here.";
constexpr const char* kMovTarget = "mov needs a register or a RAM cell to write.";
constexpr const char* kBadNumber = "\"%s\" is not a valid number.";
constexpr const char* kLabelAsValue = "\"%s\" is a label; a value is expected here.";
constexpr const char* kUnknownName = "Unknown name \"%s\".";
constexpr const char* kRamToRam = "mov cannot copy from RAM to RAM in one step.";
constexpr const char* kNoTimer = "This card has no timer.";
constexpr const char* kTimeoutNeedsTimer = "A timeout target needs a timer, and this card has none.";
constexpr const char* kNoHost = "This card has no host port.";
constexpr const char* kRomFull = "The program needs %d instructions; this card's ROM holds %d.";

// The name fills %s, and the numbers fill each %d from left to right, so arguments must follow the
// order in the format: kRomFull takes the instruction count first, then the ROM size.
std::string Message(const char* format, std::string_view name = {}, std::int32_t first = 0,
                    std::int32_t second = 0) {
  return FormatMessage(format, name, first, second);
}

std::string Message(const char* format, std::int32_t first, std::int32_t second = 0) {
  return FormatMessage(format, {}, first, second);
}

// Clamps instead of casting blindly, since a size above the 32-bit limit could turn into a
// negative width or count.
std::int32_t Width(std::size_t size) {
  return size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(size);
}

bool Fits16(std::int32_t value) { return value >= kValueMin && value <= kValueMax; }


bool IsRam(const Operand& operand) {
  return operand.kind == OperandKind::RamByRegister || operand.kind == OperandKind::RamFixed;
}

}  // namespace

namespace {

// The position in the list is the operand's position on the line, and the role decides what
// AssembleOperand accepts there.
OperandShape BuildOperandShape(std::uint8_t opcode) {
  using R = OperandRole;
  switch (opcode) {
    case kOpMov:
      return {{R::MovTarget, R::MovSource}, false};
    case kOpAdd:
    case kOpSub:
    case kOpAnd:
    case kOpOr:
    case kOpXor:
    case kOpShl:
    case kOpShr:
      return {{R::WriteRegister, R::Value}, false};
    case kOpJmp:
    case kOpCall:
      return {{R::Label}, false};
    case kOpJeq:
    case kOpJne:
    case kOpJlt:
    case kOpJgt:
      return {{R::Value, R::Value, R::Label}, false};
    // The counter is written back, so it must be a writable register and not a plain value.
    case kOpDjn:
      return {{R::WriteRegister, R::Label}, false};
    case kOpTx:
    case kOpHout:
    case kOpWait:
    case kOpTmr:
    case kOpCrc:
      return {{R::Value}, false};
    // One register is required; a second operand, if given, is the label to go to on a timeout.
    case kOpRx:
    case kOpHin:
      return {{R::WriteRegister}, true};
    default:  // nop, ret, halt
      return {{}, false};
  }
}

}  // namespace

const OperandShape& OperandShapeFor(std::uint8_t opcode) {
  // Every opcode value has an entry (the unknown ones take no operands), so a
  // lookup never builds or copies a shape.
  static const std::vector<OperandShape> shapes = [] {
    std::vector<OperandShape> table;
    table.reserve(256);
    // The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
    for (int op = 0; op < 256; ++op) table.push_back(BuildOperandShape(static_cast<std::uint8_t>(op)));
    return table;
  }();
  return shapes[opcode];
}

// Must agree with NameEqual: names that differ only in capitals have to hash alike, or a lookup of
// "LOOP" would miss "loop". The cast to unsigned char keeps bytes above 127 from being
// sign-extended into the upper bits.
std::size_t Assembler::NameHash::operator()(std::string_view name) const {
  // FNV-1a over the lower-cased bytes.
  std::size_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(ToLower(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

bool Assembler::NameEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualsIgnoreCase(a, b);
}

Program Assemble(std::string_view source, const Machine& machine) {
  return Assembler(source, machine).Run();
}

// The source is held as a view, and the symbol keys point into it too, so the text must outlive
// the assembler. The machine is copied.
Assembler::Assembler(std::string_view source, const Machine& machine)
    : source_(source), machine_(machine) {}

// Good for one run only: the program is moved out at the end and the symbol tables are not
// cleared. Assemble makes a fresh object for each call.
Program Assembler::Run() {
  ReadLines();
  CollectSymbols();
  for (const SourceLine& line : lines_) {
    // The same test decides in CollectSymbols which lines count as instructions. The two must stay
    // alike, or labels would point at the wrong records.
    if (!line.mnemonic.empty() && !IsDefKeyword(line.mnemonic)) AssembleLine(line);
  }
  const std::size_t count = program_.instructions.size();
  // Both sides are widened to a signed type, so a negative ROM size compares as small and not as a
  // huge unsigned number.
  if (static_cast<long long>(count) > static_cast<long long>(machine_.rom)) {
    // The first instruction that does not fit; a negative ROM size (never
    // produced by the ticket reader) points at the first instruction.
    const std::size_t first_out = machine_.rom > 0 ? static_cast<std::size_t>(machine_.rom) : 0;
    const std::int32_t line = first_out < count ? program_.instructions[first_out].line : 1;
    AddError(line, 1, 0, Message(kRomFull, Width(count), machine_.rom));
  }
  return std::move(program_);
}

void Assembler::ReadLines() {
  lines_.clear();
  lines_.reserve(SourceLineCount(source_));
  std::int32_t number = 0;
  // Blank and comment lines are stored too, and numbering starts at 1.
  ForEachSourceLine(source_, [&](std::string_view text) { lines_.push_back(ReadSourceLine(text, ++number)); });
}

void Assembler::CollectSymbols() {
  // Every label and instruction line gets one record; room for them all is
  // taken at once.
  std::size_t labels = 0;
  std::size_t instructions = 0;
  for (const SourceLine& line : lines_) {
    labels += line.labels.size();
    if (!line.mnemonic.empty() && !IsDefKeyword(line.mnemonic)) ++instructions;
  }
  // These are upper bounds: labels refused below were counted as well.
  program_.labels.reserve(labels);
  program_.instructions.reserve(instructions);
  labels_.reserve(labels);

  // The index the next instruction will get. A label takes the count as it stands, so one on a
  // line of its own points at the instruction after it, and one at the end of the source points
  // just past the last record. Lines with def do not advance it.
  std::int32_t count = 0;
  for (const SourceLine& line : lines_) {
    for (const SourceToken& label : line.labels) {
      if (IsReservedWord(label.text)) {
        AddError(line.line, label, Message(kReservedLabel, label.text));
        continue;
      }
      // A duplicate leaves the first definition in place, and the message quotes that one's line.
      const auto [defined, added] = labels_.try_emplace(label.text, Symbol{count, line.line});
      if (!added) {
        AddError(line.line, label, Message(kLabelTwice, label.text, defined->second.line));
        continue;
      }
      program_.labels.push_back({std::string(label.text), line.line, count});
    }
    if (line.mnemonic.empty()) continue;
    if (IsDefKeyword(line.mnemonic)) {
      DefineConstant(line);
    } else {
      ++count;
    }
  }
}

// The first failed check ends the work, and the constant is stored only after all have passed. A
// refused def therefore leaves its name undefined, or with its earlier value if it was a
// duplicate.
void Assembler::DefineConstant(const SourceLine& line) {
  if (line.operands.size() != 2) {
    // The width 3 is the length of the word def.
    AddError(line.line, line.mnemonic_column, 3, kDefShape);
    return;
  }
  const SourceToken& name = line.operands[0];
  const SourceToken& value_token = line.operands[1];
  // The name can be empty when the operands begin with a comma, as in "def ,5", so this is tested
  // before its first character is read.
  if (name.text.empty() || !IsIdentifierStart(name.text[0])) {
    AddError(line.line, name, kConstantStart);
    return;
  }
  for (char c : name.text) {
    if (!IsIdentifierChar(c)) {
      AddError(line.line, name, kConstantChars);
      return;
    }
  }
  if (IsReservedWord(name.text)) {
    AddError(line.line, name, Message(kReservedConstant, name.text));
    return;
  }
  // Only constants are searched, so a constant may share its name with a label.
  const auto defined = constants_.find(name.text);
  if (defined != constants_.end()) {
    AddError(line.line, name, Message(kConstantTwice, name.text, defined->second.line));
    return;
  }
  std::int32_t value = 0;
  // Malformed literals take this path as well. They begin with a digit, a sign, a quote, $ or %,
  // which no constant name can, so they end as "not a number".
  if (ParseNumberLiteral(value_token.text, value) != NumberParse::Number) {
    // Not a literal: an earlier constant may name the value.
    const auto constant = constants_.find(value_token.text);
    if (constant == constants_.end()) {
      AddError(line.line, value_token, Message(kNotANumber, value_token.text));
      return;
    }
    value = constant->second.value;
  }
  // A literal can parse and still be too wide, as 70000 does.
  if (!Fits16(value)) {
    AddError(line.line, value_token, Message(kTooWide, value));
    return;
  }
  // Stored last, so a def that names itself as its value finds nothing.
  constants_.emplace(name.text, Symbol{value, line.line});
}

// Every path through here appends exactly one record, even after errors, which keeps the label
// indices from the first pass true. Operands that failed keep their default value in the record.
void Assembler::AssembleLine(const SourceLine& line) {
  Instruction record;
  record.line = line.line;
  record.column = line.mnemonic_column;
  const SourceToken mnemonic{line.mnemonic, line.mnemonic_column};
  if (!FindInstruction(line.mnemonic, record.opcode)) {
    // An unknown instruction holds its place as a nop.
    record.opcode = kOpNop;
    AddError(line.line, mnemonic, Message(kUnknownInstruction, line.mnemonic));
    program_.instructions.push_back(record);
    return;
  }
  const std::uint8_t opcode = record.opcode;
  const OperandShape& shape = OperandShapeFor(opcode);
  const std::size_t required = shape.roles.size();
  // For rx this gives 1 required and 2 allowed; for add, 2 and 2.
  const std::size_t allowed = required + (shape.optional_label ? 1 : 0);
  const std::size_t given = line.operands.size();

  if (given < required || given > allowed) {
    const std::string name = InstructionName(opcode);
    const std::int32_t n = static_cast<std::int32_t>(required);
    std::string text;
    // The optional label is tested before the single-operand case, because rx also has one
    // required operand and must be reported as taking 1 or 2.
    if (n == 0) {
      text = Message(kTakesNone, name);
    } else if (shape.optional_label) {
      text = Message(kTakesEither, name, n, n + 1);
    } else if (n == 1) {
      text = Message(kTakesOne, name);
    } else {
      text = Message(kTakesMany, name, n);
    }
    AddError(line.line, mnemonic, std::move(text));
  } else {
    // Reading goes on after a bad operand, so each one on the line gets its own message in the
    // same run.
    bool all_read = true;
    for (std::size_t i = 0; i < given; ++i) {
      const OperandRole role = i < required ? shape.roles[i] : OperandRole::Label;
      Operand operand;
      if (AssembleOperand(line.operands[i], role, line.line, opcode, operand)) {
        record.operands[i] = operand;
      } else {
        all_read = false;
      }
    }
    // Roles judge one operand at a time and let either side of mov be RAM, so the pair is checked
    // here, once both are known to be valid: "mov [0], [1]" is refused.
    if (all_read && opcode == kOpMov && IsRam(record.operands[0]) && IsRam(record.operands[1])) {
      AddError(line.line, line.mnemonic_column, 3, kRamToRam);
    }
  }

  // Card checks, whatever the operands gave.
  if (opcode == kOpCrc && !machine_.crc) {
    AddError(line.line, line.mnemonic_column, 3, kNoCrc);
  }
  if (opcode == kOpTmr && !machine_.timer) {
    AddError(line.line, line.mnemonic_column, 3, kNoTimer);
  }
  // The count is tested before the second operand is touched, since rx and hin may come with only
  // one.
  if ((opcode == kOpRx || opcode == kOpHin) && given == 2 && !machine_.timer) {
    AddError(line.line, line.operands[1], kTimeoutNeedsTimer);
  }
  if ((opcode == kOpHin || opcode == kOpHout) && !machine_.host) {
    AddError(line.line, mnemonic, kNoHost);
  }
  program_.instructions.push_back(record);
}

// Returns false after adding exactly one message, and writes the result only on success. The order
// of the tests matters: labels first, then RAM cells, registers, and finally values.
bool Assembler::AssembleOperand(const SourceToken& token, OperandRole role, std::int32_t line,
                                std::uint8_t opcode, Operand& out) {
  const std::string_view text = token.text;
  if (text.empty()) {
    // An empty piece comes from a stray comma, as in "add a,". It has no length of its own, so one
    // column is marked.
    AddError(line, token.column, 1, kOperandMissing);
    return false;
  }
  // Only the label table is searched here, so a constant or a number cannot be a jump target.
  if (role == OperandRole::Label) {
    const auto found = labels_.find(text);
    if (found == labels_.end()) {
      AddError(line, token, Message(kLabelUndefined, text));
      return false;
    }
    out = {OperandKind::Label, found->second.value};
    return true;
  }
  if (text[0] == '[') {
    if (text.size() < 2 || text.back() != ']') {  // a lone "[" ends in itself
      AddError(line, token, kNoClosingBracket);
      return false;
    }
    if (role != OperandRole::MovTarget && role != OperandRole::MovSource) {
      AddError(line, token, kRamOnlyMov);
      return false;
    }
    // Tested before the address is read, so a card without RAM gets this message and not a range
    // ending at -1.
    if (machine_.ram <= 0) {
      AddError(line, token, kNoRam);
      return false;
    }
    // The column moves one to the right for the bracket, so errors mark the address itself: "[ 12
    // ]" at column 9 gives "12" at column 11.
    const SourceToken address = TrimToken(text.substr(1, text.size() - 2), Column(token.column, 1));
    std::int32_t index = 0;
    // The register is only read to find the address, so the read-only ones are allowed here.
    if (FindRegister(address.text, index)) {
      if (!CheckRegisterFitted(index, address, line)) return false;
      out = {OperandKind::RamByRegister, index};
      return true;
    }
    std::int32_t cell = 0;
    if (!EvaluateValue(address, line, cell)) return false;
    // EvaluateValue accepts any 16-bit number, negatives included, so the card's own limit is
    // applied here: 64 cells allow 0 to 63.
    if (cell < 0 || cell >= machine_.ram) {
      AddError(line, address, Message(kRamRange, cell, machine_.ram - 1));
      return false;
    }
    out = {OperandKind::RamFixed, cell};
    return true;
  }
  std::int32_t index = 0;
  // Registers are tried before numbers and constants. The read-only check depends on the role, so
  // the same register is still valid as a source.
  if (FindRegister(text, index)) {
    if (!CheckRegisterFitted(index, token, line)) return false;
    const bool written = role == OperandRole::WriteRegister || role == OperandRole::MovTarget;
    if (written && (index == kRegClk || index == kRegRxn)) {
      AddError(line, token, Message(kReadOnly, RegisterName(index)));
      return false;
    }
    out = {OperandKind::Register, index};
    return true;
  }
  // What is left is neither a label operand, a RAM cell nor a register. Positions that are written
  // cannot take it; Value and MovSource go on to the default case.
  switch (role) {
    case OperandRole::WriteRegister:
      AddError(line, token, Message(kNeedsRegister, InstructionName(opcode)));
      return false;
    case OperandRole::MovTarget:
      AddError(line, token, kMovTarget);
      return false;
    default: {
      std::int32_t value = 0;
      if (!EvaluateValue(token, line, value)) return false;
      out = {OperandKind::Number, value};
      return true;
    }
  }
}

// On failure the value may already hold a number that was too wide, so callers must use it only
// when this returns true.
bool Assembler::EvaluateValue(const SourceToken& token, std::int32_t line, std::int32_t& value) {
  switch (ParseNumberLiteral(token.text, value)) {
    case NumberParse::Malformed:
      AddError(line, token, Message(kBadNumber, token.text));
      return false;
    case NumberParse::NotNumber: {
      const auto constant = constants_.find(token.text);
      if (constant == constants_.end()) {
        // The labels are looked up only to choose the clearer message; a label never yields a
        // value.
        const bool is_label = labels_.find(token.text) != labels_.end();
        AddError(line, token, Message(is_label ? kLabelAsValue : kUnknownName, token.text));
        return false;
      }
      value = constant->second.value;
      break;
    }
    case NumberParse::Number:
      break;
  }
  // Constants were checked when defined, so this matters for literals.
  if (!Fits16(value)) {
    AddError(line, token, Message(kTooWide, value));
    return false;
  }
  return true;
}

bool Assembler::CheckRegisterFitted(std::int32_t index, const SourceToken& token,
                                    std::int32_t line) {
  switch (index) {
    case kRegA:
    case kRegB:
    case kRegC:
    case kRegD:
      // The register's index is its bit in the mask: a mask of 5 has indexes 0 and 2 fitted and
      // not 1 or 3.
      if ((machine_.registers & (1u << index)) != 0) return true;
      AddError(line, token, Message(kNotFitted, RegisterName(index)));
      return false;
    case kRegCrc:
      if (machine_.crc) return true;
      AddError(line, token, kNoCrc);
      return false;
    case kRegClk:
      if (machine_.clock) return true;
      AddError(line, token, kNoClock);
      return false;
    default:  // rxn is on every card
      return true;
  }
}

// Messages stay in the order they were found: those of the first pass, then those of the second,
// then the ROM check. They are not sorted by line.
void Assembler::AddError(std::int32_t line, std::int32_t column, std::int32_t width,
                         std::string text) {
  program_.diagnostics.push_back({line, column, width, false, std::move(text)});
}

void Assembler::AddError(std::int32_t line, const SourceToken& token, std::string text) {
  AddError(line, token.column, Width(token.text.size()), std::move(text));
}

}  // namespace tb
