// Rewriting the embedded pixel font into its two derived faces. All offsets
// come from the file, so every offset plus length is computed in 64 bits
// and checked against the buffer before anything is read or written.
#include "game/shell/unscii_faces.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string_view>

namespace Vesk {
namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kRecordSize = 16;
constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBAu;
constexpr std::uint32_t kUnitsPerEm = 64;
constexpr std::int32_t kExtraLine = 4;  // one font pixel in units

struct Table {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Field offsets inside the tables.
constexpr std::uint64_t kHeadChecksumAdjustment = 8;
constexpr std::uint64_t kHeadUnitsPerEm = 18;
constexpr std::uint64_t kHheaAscender = 4;
constexpr std::uint64_t kHheaDescender = 6;
constexpr std::uint64_t kHheaLineGap = 8;
constexpr std::uint64_t kHheaAdvanceWidthMax = 10;
constexpr std::uint64_t kHheaMetricCount = 34;
constexpr std::uint64_t kOs2AvgCharWidth = 2;
constexpr std::uint64_t kOs2TypoAscender = 68;
constexpr std::uint64_t kOs2TypoDescender = 70;
constexpr std::uint64_t kOs2TypoLineGap = 72;
constexpr std::uint64_t kOs2WinAscent = 74;
constexpr std::uint64_t kOs2WinDescent = 76;

// The big-endian buffer being rewritten. Callers check every position
// against the buffer first; the accessors assert it.
class FontBuffer {
 public:
  explicit FontBuffer(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::uint64_t size() const { return bytes_.size(); }
  // Whether `length` bytes from `offset` lie inside the buffer, without
  // letting a large offset wrap.
  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size() && length <= size() - offset;
  }

  std::uint32_t U16(std::uint64_t at) const {
    assert(Holds(at, 2));
    return static_cast<std::uint32_t>(bytes_[at] << 8 | bytes_[at + 1]);
  }
  std::int32_t S16(std::uint64_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(std::uint64_t at) const { return U16(at) << 16 | U16(at + 2); }
  void Put16(std::uint64_t at, std::int64_t value) {
    assert(Holds(at, 2));
    bytes_[at] = static_cast<std::uint8_t>(value >> 8);
    bytes_[at + 1] = static_cast<std::uint8_t>(value);
  }
  void Put32(std::uint64_t at, std::uint32_t value) {
    Put16(at, value >> 16);
    Put16(at + 2, value & 0xFFFF);
  }
  std::uint8_t& Byte(std::uint64_t at) {
    assert(Holds(at, 1));
    return bytes_[at];
  }
  std::uint32_t Checksum(std::uint64_t start, std::uint64_t length) const {
    return TrueTypeChecksum(bytes_.data(), bytes_.size(), start, length);
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct Tables {
  std::optional<Table> head, hhea, os2, hmtx, name;
};

// Walks the table records; false when a record or a table lies outside the
// buffer. The last record with a tag wins.
bool FindTables(const FontBuffer& font, Tables& tables) {
  const std::uint64_t count = font.U16(4);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t record = kHeaderSize + i * kRecordSize;
    if (!font.Holds(record, kRecordSize)) return false;
    const Table table{font.U32(record + 8), font.U32(record + 12)};
    if (!font.Holds(table.offset, table.length)) return false;
    const std::uint32_t tag = font.U32(record);
    const auto is = [tag](std::string_view name) {
      return tag == (static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
                     static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
                     static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
                     static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])));
    };
    if (is("head")) tables.head = table;
    if (is("hhea")) tables.hhea = table;
    if (is("OS/2")) tables.os2 = table;
    if (is("hmtx")) tables.hmtx = table;
    if (is("name")) tables.name = table;
  }
  return true;
}

std::int64_t NineEighths(std::int64_t value) { return value * 9 / 8; }

// Replaces "16" by "18" in one name string: one byte per character for
// platform 1, UTF-16 units otherwise (a character counts only with a zero
// high byte). Returns the number of replacements.
int RenameString(FontBuffer& font, std::uint32_t platform, std::uint64_t start, std::uint64_t length) {
  int replaced = 0;
  if (platform == 1) {
    for (std::uint64_t i = 0; i + 1 < length; ++i) {
      if (font.Byte(start + i) == '1' && font.Byte(start + i + 1) == '6') {
        font.Byte(start + i + 1) = '8';
        ++replaced;
        ++i;
      }
    }
    return replaced;
  }
  const std::uint64_t units = length / 2;
  for (std::uint64_t i = 0; i + 1 < units; ++i) {
    if (font.U16(start + 2 * i) == '1' && font.U16(start + 2 * i + 2) == '6') {
      font.Put16(start + 2 * i + 2, '8');
      ++replaced;
      ++i;
    }
  }
  return replaced;
}

// Changes "16" to "18" in the subfamily, unique id, full name and PostScript
// name strings that lie inside the buffer. Returns the number of changes.
int RenameFace(FontBuffer& font, const Table& name) {
  constexpr std::uint64_t kNameHeader = 6;
  constexpr std::uint64_t kNameRecord = 12;
  if (!font.Holds(name.offset, kNameHeader)) return 0;
  const std::uint64_t count = font.U16(name.offset + 2);
  const std::uint64_t storage = name.offset + font.U16(name.offset + 4);
  int replaced = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t record = name.offset + kNameHeader + i * kNameRecord;
    if (!font.Holds(record, kNameRecord)) break;
    const std::uint32_t name_id = font.U16(record + 6);
    if (name_id != 2 && name_id != 3 && name_id != 4 && name_id != 6) continue;
    const std::uint64_t length = font.U16(record + 8);
    const std::uint64_t start = storage + font.U16(record + 10);
    if (!font.Holds(start, length)) continue;
    replaced += RenameString(font, font.U16(record), start, length);
  }
  return replaced;
}

// The changes of the 18 face; false when the font does not allow them.
bool WidenFace(FontBuffer& font, const Tables& tables) {
  if (font.U16(tables.head->offset + kHeadUnitsPerEm) != kUnitsPerEm || !tables.hmtx || !tables.name) return false;
  // Checked above; value() throws rather than read a table that is not there.
  const Table& hmtx = tables.hmtx.value();
  const Table& name = tables.name.value();
  const std::uint64_t hhea = tables.hhea->offset;
  const std::uint64_t os2 = tables.os2->offset;
  font.Put16(hhea + kHheaAscender, font.S16(hhea + kHheaAscender) + kExtraLine);
  font.Put16(hhea + kHheaDescender, font.S16(hhea + kHheaDescender) - kExtraLine);
  font.Put16(hhea + kHheaAdvanceWidthMax, NineEighths(font.U16(hhea + kHheaAdvanceWidthMax)));

  font.Put16(os2 + kOs2AvgCharWidth, NineEighths(font.S16(os2 + kOs2AvgCharWidth)));
  font.Put16(os2 + kOs2TypoAscender, font.S16(os2 + kOs2TypoAscender) + kExtraLine);
  font.Put16(os2 + kOs2TypoDescender, font.S16(os2 + kOs2TypoDescender) - kExtraLine);
  font.Put16(os2 + kOs2WinAscent, font.U16(os2 + kOs2WinAscent) + kExtraLine);
  font.Put16(os2 + kOs2WinDescent, font.U16(os2 + kOs2WinDescent) + kExtraLine);

  const std::uint64_t metrics = font.U16(hhea + kHheaMetricCount);
  if (hmtx.length < metrics * 4) return false;
  for (std::uint64_t i = 0; i < metrics; ++i) {
    const std::uint64_t advance = hmtx.offset + i * 4;
    font.Put16(advance, NineEighths(font.U16(advance)));
  }
  return RenameFace(font, name) > 0;
}

}  // namespace

std::uint32_t TrueTypeChecksum(const std::uint8_t* data, std::size_t size, std::uint64_t start,
                               std::uint64_t length) {
  if (start >= size) return 0;
  // Bytes past the buffer count as 0, so the sum stops at its end.
  const std::uint64_t available = std::min<std::uint64_t>(length, size - start);
  std::uint32_t sum = 0;
  for (std::uint64_t i = 0; i < available; i += 4) {
    std::uint32_t word = 0;
    for (std::uint64_t k = 0; k < 4; ++k) {
      const std::uint32_t byte = i + k < available ? data[start + i + k] : 0;
      word |= byte << (8 * (3 - k));
    }
    sum += word;
  }
  return sum;
}

std::vector<std::uint8_t> RewriteUnsciiFont(const std::uint8_t* data, std::size_t size, UnsciiFace face) {
  if (data == nullptr || size < kHeaderSize) return {};
  FontBuffer font(std::vector<std::uint8_t>(data, data + size));

  Tables tables;
  if (!FindTables(font, tables)) return {};
  if (!tables.head || tables.head->length < 54 || !tables.hhea || tables.hhea->length < 36 || !tables.os2 ||
      tables.os2->length < 78) {
    return {};
  }

  font.Put16(tables.hhea->offset + kHheaLineGap, 0);
  font.Put16(tables.os2->offset + kOs2TypoLineGap, 0);
  if (face == UnsciiFace::Eighteen && !WidenFace(font, tables)) return {};

  const std::uint64_t adjustment = tables.head->offset + kHeadChecksumAdjustment;
  font.Put32(adjustment, 0);
  const std::uint64_t count = font.U16(4);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t record = kHeaderSize + i * kRecordSize;
    font.Put32(record + 4, font.Checksum(font.U32(record + 8), font.U32(record + 12)));
  }
  font.Put32(adjustment, kChecksumMagic - font.Checksum(0, font.size()));
  return font.Take();
}

}  // namespace Vesk
