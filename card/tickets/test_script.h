// A ticket's tests: reading one test object and evaluating the byte
// expressions it spells its bytes with (text, number arrays, hex text, random
// data, frames, and combinations of these, optionally damaged afterwards).
// Everything is evaluated while the ticket loads; a test holds finished bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

class JsonValue;
struct Mission;
struct MissionTest;

// Content folders come from outside the program, so what one ticket may ask
// for is bounded. The game's own tickets stay far below every limit.
inline constexpr std::size_t kMaxExpressionBytes = 65536;  // one evaluated expression
inline constexpr std::int32_t kMaxExpressionDepth = 32;    // sub-expressions inside sub-expressions
// Every evaluation, at any depth, uses up its bytes plus kExpressionCost of
// this budget, so neither large outputs nor masses of tiny ones can run away.
inline constexpr std::uint64_t kMaxTicketBytes = 16777216;
inline constexpr std::uint64_t kExpressionCost = 64;

// What reading tests needs besides the JSON: the ticket being filled (for
// its frame format), the error text that receives a message on failure, and
// what is left of the ticket's byte budget.
struct LoadContext {
  LoadContext(const Mission& ticket, std::string& error_text) : mission(ticket), error(error_text) {}

  const Mission& mission;
  std::string& error;
  std::uint64_t bytes_left = kMaxTicketBytes;
};

// Reads one test object into `test` (reset first). Byte expressions are
// evaluated in the order host, rx, frames, replies, drawing random data from
// `state`. On false the context's error text holds the message.
bool ReadTest(LoadContext& context, const JsonValue& value, std::uint64_t& state, MissionTest& test);

// Evaluates one byte expression into `out` (cleared first). On false the
// context's error text holds the message and `out` is unspecified.
bool EvalBytes(LoadContext& context, const JsonValue& value, std::uint64_t& state,
               std::vector<std::uint8_t>& out);

// Stores a message by assignment, cut to the 511 characters that every
// card-core message may hold.
void SetLoadError(std::string& error, std::string_view text);

}  // namespace tb
