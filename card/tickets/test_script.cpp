/*
 * Turns the JSON of one test into finished bytes and timings. ReadTest walks the test's lists and
 * hands each expression to EvalBytes, which enters the recursive Eval at depth 0; Eval picks a
 * form, builds the output, charges it to the budget and then applies the modifiers. The budget in
 * the context and the random state are shared by every expression, so the order of evaluation
 * decides both which bytes are drawn and which expression runs out. The first failure stores its
 * message and travels up as false.
 */
#include "card/tickets/test_script.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "card/json/json.h"
#include "card/run/frame_codec.h"
#include "card/run/verdicts.h"
#include "card/tickets/mission.h"
#include "card/tickets/test_data.h"

namespace tb {

namespace {

// Bounds the redraws, so an avoid list that covers every byte the draw can give still lets the
// loop end.
constexpr int kByteAttempts = 64;

// The object forms, in the order in which their keys are looked for.
enum class Form : std::uint8_t { Text, Hex, Random, Frame, Concat, Repeat, Bytes, None };
constexpr std::array<const char*, 7> kFormKeys = {"text", "hex", "random", "frame", "concat", "repeat", "bytes"};

// The index of the first key found is cast to the enumerator, so kFormKeys and Form must keep the
// same order. An object holding both "hex" and "repeat" is read as Hex.
Form FormOf(const JsonValue& value) {
  for (std::size_t i = 0; i < kFormKeys.size(); ++i) {
    if (value.Has(kFormKeys[i])) return static_cast<Form>(i);
  }
  return Form::None;
}

// The items of an array; any other kind has none.
const std::vector<JsonValue>& Items(const JsonValue& value) {
  // Static, because the caller gets a reference that must outlive this call. A list of the wrong
  // kind is therefore read as empty and is no error.
  static const std::vector<JsonValue> kNone;
  return value.IsArray() ? value.items : kNone;
}

bool Fail(LoadContext& context, std::string_view text) {
  SetLoadError(context.error, text);
  return false;
}

bool Quoted(LoadContext& context, const char* prefix, const std::string& text) {
  return Fail(context, std::string(prefix) + "\"" + text + "\"");
}

// Takes 64 bits so that callers can test a sum or product before allocating anything for it.
bool FitsOneExpression(LoadContext& context, std::uint64_t size) {
  if (size <= kMaxExpressionBytes) return true;
  return Fail(context, "a byte expression may give at most " + std::to_string(kMaxExpressionBytes) + " bytes");
}

// Every evaluation, empty ones included, is charged to the ticket's budget.
bool Charge(LoadContext& context, std::size_t size) {
  if (!FitsOneExpression(context, size)) return false;
  // Nested results are charged at each level: a concat of two 10-byte texts costs 74 + 74 + 84 =
  // 232. An empty result still costs 64.
  const std::uint64_t cost = size + kExpressionCost;
  // Compared before subtracting, since the unsigned remainder would wrap around to a huge budget.
  if (cost > context.bytes_left) {
    return Fail(context,
                "a ticket's byte expressions may give at most " + std::to_string(kMaxTicketBytes) + " bytes in all");
  }
  context.bytes_left -= cost;
  return true;
}

// "corrupt" flips bit 4 of each listed position inside the output; "truncate"
// cuts the output to a shorter length. Nothing outside the output is touched.
void ApplyModifiers(const JsonValue& object, Bytes& out) {
  for (const JsonValue& item : Items(object.Get("corrupt"))) {
    if (!item.IsNumber()) continue;
    const std::int32_t p = item.AsInt(0);
    // The sign is tested before the cast, which would turn a negative position into a huge one. A
    // position listed twice is flipped back to its old value.
    if (p >= 0 && static_cast<std::size_t>(p) < out.size()) out[static_cast<std::size_t>(p)] ^= 0x10;
  }
  // Runs after the flips, so "corrupt" positions count in the full output. A length at or above
  // the current size changes nothing; this never pads.
  if (object.Has("truncate")) {
    const std::int32_t n = object.GetInt("truncate", static_cast<std::int32_t>(out.size()));
    if (n >= 0 && static_cast<std::size_t>(n) < out.size()) out.resize(static_cast<std::size_t>(n));
  }
}

// Draws the length first and then the bytes, all from the shared state. Rejected bytes advance the
// state too, so a changed avoid list can shift the random data of every later expression.
bool EvalRandom(LoadContext& context, const JsonValue& r, std::uint64_t& state, Bytes& out) {
  std::int32_t lo = 1;
  std::int32_t hi = 1;
  const JsonValue& len = r.Get("len");
  if (len.IsArray()) {
    lo = len.At(0).AsInt(1);
    hi = len.At(1).AsInt(lo);
  } else if (len.IsNumber()) {
    lo = hi = len.AsInt(1);
  }
  const std::int32_t min = r.GetInt("min", 32);
  const std::int32_t max = r.GetInt("max", 126);
  std::array<bool, 256> avoid{};
  if (r.Has("avoid")) {
    Bytes listed;
    if (!ParseHexBytes(r.Get("avoid").AsString(), listed)) return Fail(context, "malformed avoid list");
    for (const std::uint8_t b : listed) avoid[b] = true;
  }
  const std::string& from = r.Get("from").AsString();

  // A fixed length has lo equal to hi and draws nothing. A reversed range such as [8, 3] gives 8.
  const std::int32_t count = RandomInRange(state, lo, hi);
  if (count <= 0) return true;
  // Only the drawn count is tested, before memory is reserved for it.
  if (!FitsOneExpression(context, static_cast<std::uint64_t>(count))) return false;
  out.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t byte = 0;
    // After the last attempt its byte is taken even when avoided.
    for (int attempt = 0; attempt < kByteAttempts; ++attempt) {
      if (!from.empty()) {
        // A single-character source needs no draw and leaves the state as it was.
        const std::size_t at = from.size() > 1 ? static_cast<std::size_t>(SplitMix64(state) % from.size()) : 0;
        byte = static_cast<std::uint8_t>(from[at]);
      } else {
        byte = static_cast<std::uint8_t>(RandomInRange(state, min, max));
      }
      if (!avoid[byte]) break;
    }
    out.push_back(byte);
  }
  return true;
}

// Strings and number arrays are charged and returned at once, so modifiers apply only to object
// forms. The loop repeats just for "bytes" wrappers; real sub-expressions recurse with depth + 1
// and their own output buffer.
bool Eval(LoadContext& context, const JsonValue& value, std::uint64_t& state, Bytes& out, std::int32_t depth) {
  const JsonValue* v = &value;
  Form form = Form::None;
  for (;;) {
    out.clear();
    // Sits inside the loop so that wrappers count as well as recursion. The outermost expression
    // has depth 0, so depth 32 passes and 33 fails.
    if (depth > kMaxExpressionDepth) {
      return Fail(context, "byte expressions may nest at most " + std::to_string(kMaxExpressionDepth) + " deep");
    }
    if (v->IsString()) {
      out.assign(v->text.begin(), v->text.end());
      return Charge(context, out.size());
    }
    if (v->IsArray()) {
      for (const JsonValue& item : Items(*v)) {
        if (!item.IsNumber()) return Fail(context, "a byte array may hold only numbers");
        // Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
        out.push_back(static_cast<std::uint8_t>(item.AsInt(0)));
      }
      return Charge(context, out.size());
    }
    if (!v->IsObject()) return Fail(context, "expected bytes as text, a number array, or an object");
    form = FormOf(*v);
    if (form != Form::Bytes) break;
    // A wrapper only: evaluation starts again on its value, and none of the
    // wrapper's other keys (modifiers included) is read.
    v = &v->Get("bytes");
    ++depth;
  }

  const JsonValue& object = *v;
  switch (form) {
    case Form::Text: {
      const std::string& text = object.Get("text").AsString();
      out.assign(text.begin(), text.end());
      break;
    }
    case Form::Hex: {
      const std::string& text = object.Get("hex").AsString();
      if (!ParseHexBytes(text, out)) return Quoted(context, "malformed hex ", text);
      break;
    }
    case Form::Random:
      if (!EvalRandom(context, object.Get("random"), state, out)) return false;
      break;
    case Form::Frame: {
      Bytes payload;
      if (!Eval(context, object.Get("frame"), state, payload, depth + 1)) return false;
      // The frame format must already be in the mission when tests are read. The payload is
      // evaluated first, so its errors are the ones reported.
      if (!context.mission.frame.present) {
        return Fail(context, "a test encodes a frame, but the ticket has no frame format");
      }
      out = EncodeFrame(context.mission.frame, payload, static_cast<std::uint8_t>(object.GetInt("flags", 0)));
      break;
    }
    case Form::Concat: {
      // One buffer serves all items, because Eval clears it on entry.
      Bytes part;
      for (const JsonValue& item : Items(object.Get("concat"))) {
        if (!Eval(context, item, state, part, depth + 1)) return false;
        // Tested before each append, so the joined output never grows past the limit.
        if (!FitsOneExpression(context, static_cast<std::uint64_t>(out.size()) + part.size())) return false;
        out.insert(out.end(), part.begin(), part.end());
      }
      break;
    }
    case Form::Repeat: {
      Bytes once;
      if (!Eval(context, object.Get("repeat"), state, once, depth + 1)) return false;
      const std::int32_t times = object.GetInt("times", 1);
      // Leaves the output empty. Without the empty test, zero bytes times a huge count would pass
      // the size limit and still loop that many times.
      if (times < 1 || once.empty()) break;
      // The inner result was already held to 65536 bytes, so its product with a 32-bit count
      // cannot overflow 64 bits.
      if (!FitsOneExpression(context, static_cast<std::uint64_t>(once.size()) * static_cast<std::uint64_t>(times))) {
        return false;
      }
      out.reserve(once.size() * static_cast<std::size_t>(times));
      for (std::int32_t i = 0; i < times; ++i) out.insert(out.end(), once.begin(), once.end());
      break;
    }
    // The loop above never leaves with Bytes, so only None gets here.
    case Form::Bytes:
    case Form::None:
      return Fail(context, "bytes need text, hex, random, frame, concat, or repeat");
  }
  // Charged before the modifiers, so a truncated output still pays for its full length.
  if (!Charge(context, out.size())) return false;
  ApplyModifiers(object, out);
  return true;
}

}  // namespace

void SetLoadError(std::string& error, std::string_view text) {
  error = CutMessage(text);
}

bool EvalBytes(LoadContext& context, const JsonValue& value, std::uint64_t& state, Bytes& out) {
  return Eval(context, value, state, out, 0);
}

// On failure the test keeps whatever was read before the bad expression, so the caller must not
// use it.
bool ReadTest(LoadContext& context, const JsonValue& value, std::uint64_t& state, MissionTest& test) {
  test = MissionTest();
  test.name = value.GetString("name", "Test");
  test.peer = value.Get("peer");

  // A host message without its own "at" keeps the tick of the one before.
  std::int32_t at = 0;
  for (const JsonValue& item : Items(value.Get("host"))) {
    HostMessage message;
    if (!EvalBytes(context, item, state, message.bytes)) return false;
    // Ticks of 5, none and 9 become 5, 5 and 9; messages before the first "at" get 0.
    if (item.Has("at")) at = item.GetInt("at", 0);
    message.at = at;
    test.host.push_back(std::move(message));
  }
  for (const JsonValue& item : Items(value.Get("rx"))) {
    ScriptStep step;
    if (!EvalBytes(context, item, state, step.bytes)) return false;
    // Unlike a host message, a step without "at" gets 0 and not the tick of the one before.
    step.at = item.GetInt("at", 0);
    step.gap = std::max(item.GetInt("gap", 1), 1);
    step.label = item.GetString("label", "");
    step.reply_within = item.GetInt("reply_within", 0);
    test.rx.push_back(std::move(step));
  }
  for (const JsonValue& item : Items(value.Get("frames"))) {
    Bytes payload;
    if (!EvalBytes(context, item, state, payload)) return false;
    test.frames.push_back(std::move(payload));
  }
  for (const JsonValue& item : Items(value.Get("replies"))) {
    ScriptReply reply;
    // The trigger is evaluated before the answer; swapping the two would change the random bytes
    // in both.
    if (!EvalBytes(context, item.Get("after"), state, reply.after)) return false;
    if (!EvalBytes(context, item.Get("send"), state, reply.send)) return false;
    reply.delay = std::max(item.GetInt("delay", 2), 1);
    reply.label = item.GetString("label", "");
    test.replies.push_back(std::move(reply));
  }
  return true;
}

}  // namespace tb
