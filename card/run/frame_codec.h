// Line frames: the ticket's frame layout, the six check kinds, building a
// frame, parsing frames byte by byte, labelling captured bytes, and the small
// byte texts shared by verdicts, peers and the ticket reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

using Bytes = std::vector<std::uint8_t>;

enum class CheckKind : std::uint8_t {
  None = 0,
  Sum8 = 1,
  Xor8 = 2,
  Crc8 = 3,
  Crc16 = 4,
  Crc16Modbus = 5,
};

struct FrameFormat {
  Bytes sync;
  bool length = true;
  std::int32_t fixed_length = 0;
  bool flags = false;
  CheckKind check = CheckKind::None;
  std::uint8_t check_scope = 1;  // 0: payload only, 1: whole frame
  bool present = false;
  bool annotate = true;
};

std::uint8_t Sum8(const std::uint8_t* data, std::size_t size);
std::uint8_t Xor8(const std::uint8_t* data, std::size_t size);
std::uint8_t Crc8(const std::uint8_t* data, std::size_t size);
std::uint16_t Crc16Ccitt(const std::uint8_t* data, std::size_t size);
std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t size);
inline std::uint8_t Sum8(const Bytes& b) { return Sum8(b.data(), b.size()); }
inline std::uint8_t Xor8(const Bytes& b) { return Xor8(b.data(), b.size()); }
inline std::uint8_t Crc8(const Bytes& b) { return Crc8(b.data(), b.size()); }
inline std::uint16_t Crc16Ccitt(const Bytes& b) { return Crc16Ccitt(b.data(), b.size()); }
inline std::uint16_t Crc16Modbus(const Bytes& b) { return Crc16Modbus(b.data(), b.size()); }

// Number of check bytes a kind appends (0 for none and unknown kinds).
int CheckSize(CheckKind kind);
const char* CheckKindName(CheckKind kind);
void AppendCheck(CheckKind kind, const std::uint8_t* data, std::size_t size, Bytes& out);
inline void AppendCheck(CheckKind kind, const Bytes& bytes, Bytes& out) {
  AppendCheck(kind, bytes.data(), bytes.size(), out);
}
// Sets kind and answers true for a known name; an unknown name leaves kind as it was.
bool CheckKindFromName(std::string_view name, CheckKind& kind);

Bytes EncodeFrame(const FrameFormat& format, const Bytes& payload, std::uint8_t flags_byte);
std::vector<std::string> AnnotateFrames(const FrameFormat& format, const Bytes& bytes);

class FrameReceiver {
 public:
  enum State : std::int32_t { kHunt = 0, kLength = 1, kFlags = 2, kPayload = 3, kCheck = 4 };

  FrameReceiver() = default;
  explicit FrameReceiver(const FrameFormat& f) : format(f) {}

  void Reset();
  // 0: no complete frame yet; 1: a frame completed and its check holds (or it
  // has none); 2: a frame completed with a wrong check.
  int Push(std::uint8_t byte);

  FrameFormat format;
  std::int32_t state = kHunt;
  std::size_t matched = 0;
  std::size_t expected = 0;
  Bytes raw;
  Bytes payload;
  Bytes check;
  std::uint8_t flags_byte = 0;

 private:
  void BeginFrame();
  bool CheckMatches() const;
};

std::string ByteText(std::uint8_t byte);  // "$0D"
std::string HexBytes(const Bytes& bytes, std::size_t limit);
bool ParseHexBytes(std::string_view text, Bytes& out);
char PrintableChar(std::uint8_t byte);

}  // namespace tb
