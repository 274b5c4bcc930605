/*
 * Builds line frames from a payload, takes them apart again byte by byte, and labels the bytes of
 * a finished capture. Building and receiving share AppendCheck, so both sides agree on what a
 * check covers and on its byte order. FrameReceiver carries its parse state from one Push to the
 * next: it hunts for the sync, walks through length, flags, payload and check, and goes back to
 * hunting once a frame completes. AnnotateFrames follows the same field order over a whole capture
 * but does not verify checks. The remaining functions turn bytes into short texts and back.
 */
#include "card/run/frame_codec.h"

#include <cstdio>

namespace tb {
namespace {

// Indexed by the numeric value of CheckKind, so the order must follow the enum. CheckKindName and
// CheckKindFromName both spell out the count of 6 and have to change with this table.
const char* const kCheckNames[] = {"none", "sum8", "xor8", "crc8", "crc16", "crc16-modbus"};

std::size_t FixedLength(const FrameFormat& format) {
  // A negative length becomes 0 here; cast directly, it would turn into a huge size.
  return format.fixed_length > 0 ? static_cast<std::size_t>(format.fixed_length) : 0;
}

std::string FrameLabel(const char* format, int frame) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, frame);
  return buffer;
}

std::string FrameLabel(const char* format, int frame, std::size_t number) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, frame, number);
  return buffer;
}

std::string PositionLabel(const char* format, std::size_t position) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, position);
  return buffer;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint8_t Sum8(const std::uint8_t* data, std::size_t size) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += data[i];
  // The cast keeps the sum modulo 256: F0 and 20 add up to 0x110 and give 0x10.
  return static_cast<std::uint8_t>(sum);
}

std::uint8_t Xor8(const std::uint8_t* data, std::size_t size) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < size; ++i) x ^= data[i];
  return x;
}

// Works from the top bit down with polynomial 0x07 and a start value of 0. The single byte 01 is
// shifted seven times to 0x80, and the eighth shift pushes that bit out and leaves 0x07.
std::uint8_t Crc8(const std::uint8_t* data, std::size_t size) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = ((crc & 0x80u) ? ((crc << 1) ^ 0x07u) : (crc << 1)) & 0xFFu;
  }
  return static_cast<std::uint8_t>(crc);
}

std::uint16_t Crc16Ccitt(const std::uint8_t* data, std::size_t size) {
  // The start value makes leading zero bytes count, and an empty input gives 0xFFFF.
  unsigned crc = 0xFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<unsigned>(data[i]) << 8;
    for (int bit = 0; bit < 8; ++bit) crc = ((crc & 0x8000u) ? ((crc << 1) ^ 0x1021u) : (crc << 1)) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(crc);
}

// The mirrored form: bytes enter at the low end and bits leave to the right, so the polynomial
// 0x8005 appears bit-reversed as 0xA001.
std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t size) {
  unsigned crc = 0xFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? ((crc >> 1) ^ 0xA001u) : (crc >> 1);
  }
  return static_cast<std::uint16_t>(crc);
}

int CheckSize(CheckKind kind) {
  switch (kind) {
    case CheckKind::Sum8:
    case CheckKind::Xor8:
    case CheckKind::Crc8:
      return 1;
    case CheckKind::Crc16:
    case CheckKind::Crc16Modbus:
      return 2;
    default:
      return 0;
  }
}

const char* CheckKindName(CheckKind kind) {
  const auto index = static_cast<std::uint8_t>(kind);
  return index < 6 ? kCheckNames[index] : "none";
}

void AppendCheck(CheckKind kind, const std::uint8_t* data, std::size_t size, Bytes& out) {
  switch (kind) {
    case CheckKind::Sum8:
      out.push_back(Sum8(data, size));
      break;
    case CheckKind::Xor8:
      out.push_back(Xor8(data, size));
      break;
    case CheckKind::Crc8:
      out.push_back(Crc8(data, size));
      break;
    case CheckKind::Crc16: {
      // Computed in full before the first push, because data may point into out, as it does in
      // EncodeFrame, and a push can move that storage.
      const std::uint16_t crc = Crc16Ccitt(data, size);
      // High byte first: 0x1234 goes out as 12 34. The Modbus kind below sends the low byte first,
      // as 34 12.
      out.push_back(static_cast<std::uint8_t>(crc >> 8));
      out.push_back(static_cast<std::uint8_t>(crc));
      break;
    }
    case CheckKind::Crc16Modbus: {
      const std::uint16_t crc = Crc16Modbus(data, size);
      out.push_back(static_cast<std::uint8_t>(crc));
      out.push_back(static_cast<std::uint8_t>(crc >> 8));
      break;
    }
    default:
      break;
  }
}

bool CheckKindFromName(std::string_view name, CheckKind& kind) {
  for (std::uint8_t i = 0; i < 6; ++i) {
    if (name == kCheckNames[i]) {
      kind = static_cast<CheckKind>(i);
      return true;
    }
  }
  return false;
}

Bytes EncodeFrame(const FrameFormat& format, const Bytes& payload, std::uint8_t flags_byte) {
  Bytes out(format.sync);
  // Counts the payload alone; sync, flags and check bytes are not included.
  if (format.length) out.push_back(static_cast<std::uint8_t>(payload.size()));
  if (format.flags) out.push_back(flags_byte);
  out.insert(out.end(), payload.begin(), payload.end());
  // Scope 1 covers what has been appended so far, sync and length included. Any other value covers
  // just the payload.
  if (format.check_scope == 1) {
    AppendCheck(format.check, out.data(), out.size(), out);
  } else {
    AppendCheck(format.check, payload, out);
  }
  return out;
}

std::vector<std::string> AnnotateFrames(const FrameFormat& format, const Bytes& bytes) {
  const std::size_t n = bytes.size();
  std::vector<std::string> labels(n);
  std::size_t p = 0;
  if (format.present && format.annotate) {
    const Bytes& sync = format.sync;
    const int check_size = CheckSize(format.check);
    // Without flags, such a frame would consume no bytes and the loop below would never move on,
    // so it is left after one pass.
    const bool stalls = !format.length && format.fixed_length <= 0 && sync.empty() && check_size == 0;
    int frame = 0;
    while (p < n) {
      if (!sync.empty()) {
        bool match = true;
        // A sync cut short by the end of the capture still counts as a match.
        for (std::size_t j = 0; j < sync.size() && p + j < n; ++j) {
          if (bytes[p + j] != sync[j]) {
            match = false;
            break;
          }
        }
        if (!match) {
          labels[p] = PositionLabel("byte %zu, outside a frame", p + 1);
          // Moves on by a single byte, so a sync that starts inside the rejected stretch is still
          // found.
          ++p;
          continue;
        }
      }
      ++frame;
      for (std::size_t j = 1; j <= sync.size() && p < n; ++j)
        labels[p++] = FrameLabel("frame %d, sync byte %zu", frame, j);
      std::size_t length = FixedLength(format);
      if (format.length) {
        length = 0;
        if (p < n) {
          length = bytes[p];
          labels[p++] = FrameLabel("frame %d, length", frame);
        }
      }
      if (format.flags && p < n) labels[p++] = FrameLabel("frame %d, flags", frame);
      for (std::size_t k = 1; k <= length && p < n; ++k)
        labels[p++] = FrameLabel("frame %d, payload byte %zu", frame, k);
      for (int c = 1; c <= check_size && p < n; ++c) {
        labels[p++] = check_size == 1 ? FrameLabel("frame %d, check byte", frame)
                                      : FrameLabel("frame %d, check byte %zu", frame, static_cast<std::size_t>(c));
      }
      if (stalls) break;
    }
  }
  // Fills in what the walk left unlabelled, which is the entire capture when annotation is off or
  // no format is present.
  for (std::size_t i = 0; i < n; ++i) {
    if (labels[i].empty()) labels[i] = PositionLabel("byte %zu", i + 1);
  }
  return labels;
}

void FrameReceiver::Reset() {
  state = kHunt;
  matched = 0;
  expected = 0;
  raw.clear();
  payload.clear();
  check.clear();
  flags_byte = 0;
}

// Leaves raw alone, since it already holds the sync bytes that a whole-frame check needs.
void FrameReceiver::BeginFrame() {
  payload.clear();
  check.clear();
  flags_byte = 0;
  if (format.length) {
    expected = 0;
    state = kLength;
  } else {
    expected = FixedLength(format);
    state = format.flags ? kFlags : (expected == 0 ? kCheck : kPayload);
  }
}

bool FrameReceiver::CheckMatches() const {
  Bytes computed;
  if (format.check_scope == 1) {
    // raw also contains the received check bytes, so they are taken off before the check is
    // computed again.
    const std::size_t covered = raw.size() >= check.size() ? raw.size() - check.size() : 0;
    AppendCheck(format.check, raw.data(), covered, computed);
  } else {
    AppendCheck(format.check, payload, computed);
  }
  return computed == check;
}

int FrameReceiver::Push(std::uint8_t b) {
  const Bytes& sync = format.sync;
  if (state == kHunt) {
    if (!sync.empty()) {
      if (b != sync[matched]) {
        matched = 0;
        raw.clear();
        // The byte that broke the match may itself open a sync: with sync 7E 81, the input 7E 7E
        // 81 still starts a frame.
        if (b != sync[0]) return 0;
        raw.push_back(b);
        matched = 1;
      } else {
        if (matched == 0) raw.clear();
        raw.push_back(b);
        ++matched;
      }
      if (matched < sync.size()) return 0;
      matched = 0;
      BeginFrame();
      return 0;
    }
    // With no sync, the byte itself opens the frame and goes on below as its first field.
    raw.clear();
    BeginFrame();
  }

  raw.push_back(b);
  switch (state) {
    case kLength:
      expected = b;
      // An empty payload must skip kPayload, which stores a byte before it compares sizes.
      state = format.flags ? kFlags : (b != 0 ? kPayload : kCheck);
      break;
    case kFlags:
      flags_byte = b;
      state = expected == 0 ? kCheck : kPayload;
      break;
    case kPayload:
      payload.push_back(b);
      if (payload.size() >= expected) state = kCheck;
      break;
    case kCheck:
      check.push_back(b);
      break;
    default:
      break;
  }
  // Tested after the state change, so a frame without a check completes on its last payload byte
  // instead of waiting for one more.
  if (state != kCheck) return 0;
  const int size = CheckSize(format.check);
  if (size == 0) {
    state = kHunt;
    matched = 0;
    return 1;
  }
  if (check.size() < static_cast<std::size_t>(size)) return 0;
  state = kHunt;
  matched = 0;
  return CheckMatches() ? 1 : 2;
}

std::string ByteText(std::uint8_t byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "$%02X", byte);
  return buffer;
}

std::string HexBytes(const Bytes& bytes, std::size_t limit) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  const std::size_t count = bytes.size() < limit ? bytes.size() : limit;
  // Three characters per byte, plus room for the trailing " ...".
  text.reserve(count * 3 + 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  if (bytes.size() > limit) text += " ...";
  return text;
}

bool ParseHexBytes(std::string_view text, Bytes& out) {
  out.clear();
  // The first digit of a pair, or -1. It survives separators, so "4 1" reads as 0x41, while an odd
  // number of digits fails at the end. On failure, out keeps the bytes read so far.
  int held = -1;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit >= 0) {
      if (held < 0) {
        held = digit;
      } else {
        out.push_back(static_cast<std::uint8_t>(held * 16 + digit));
        held = -1;
      }
      continue;
    }
    if (c == '\t' || c == ' ' || c == '$' || c == ',' || c == '-' || c == ':') continue;
    return false;
  }
  return held < 0;
}

char PrintableChar(std::uint8_t byte) { return (byte >= 32 && byte <= 126) ? static_cast<char>(byte) : '.'; }

}  // namespace tb
