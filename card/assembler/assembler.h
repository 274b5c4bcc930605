// The LC-1 assembler: turns firmware source into a program for one card
// model. Every problem becomes a message inside the program; the call itself
// never fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "card/assembler/source_lines.h"
#include "card/isa/isa.h"
#include "card/tickets/machine.h"

namespace tb {

// What an operand position accepts.
enum class OperandRole : std::uint8_t {
  WriteRegister = 0,  // a fitted register that may be written
  Value = 1,          // a fitted register, a number literal or a constant
  MovTarget = 2,      // a writable register or a RAM cell
  MovSource = 3,      // a register, a number, a constant or a RAM cell
  Label = 4,          // a defined label
};

struct OperandShape {
  std::vector<OperandRole> roles;  // the required operands, in order
  bool optional_label = false;     // one further Label operand may follow
};

// The shape of an instruction; a table entry that lives as long as the program.
const OperandShape& OperandShapeFor(std::uint8_t opcode);

Program Assemble(std::string_view source, const Machine& machine);

// The working state of one assembly.
class Assembler {
 public:
  Assembler(std::string_view source, const Machine& machine);

  Program Run();

  void ReadLines();
  void CollectSymbols();
  void DefineConstant(const SourceLine& line);
  void AssembleLine(const SourceLine& line);
  bool AssembleOperand(const SourceToken& token, OperandRole role, std::int32_t line,
                       std::uint8_t opcode, Operand& out);
  bool EvaluateValue(const SourceToken& token, std::int32_t line, std::int32_t& value);
  bool CheckRegisterFitted(std::int32_t index, const SourceToken& token, std::int32_t line);
  void AddError(std::int32_t line, std::int32_t column, std::int32_t width, std::string text);

 private:
  // Marks a whole token: its column and its length in bytes.
  void AddError(std::int32_t line, const SourceToken& token, std::string text);

  // A name as written, compared and hashed without regard to capitals: a
  // key stands for its lower-cased form. Keys are views into the source.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // A label's instruction index, or a constant's value, with the line that
  // defined it.
  struct Symbol {
    std::int32_t value = 0;
    std::int32_t line = 0;
  };
  using SymbolTable = std::unordered_map<std::string_view, Symbol, NameHash, NameEqual>;

  std::string_view source_;
  Machine machine_;
  Program program_;
  std::vector<SourceLine> lines_;
  // Labels and constants live apart.
  SymbolTable labels_;
  SymbolTable constants_;
};

}  // namespace tb
