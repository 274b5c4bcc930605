// The derived pixel-font faces on tiny TrueType files built here, and once on
// the shipped font: changed fields, checksums, and the files that give
// nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "card/content/content_files.h"
#include "game/shell/unscii_faces.h"
#include "tests/support/checkout.h"

namespace Vesk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// TrueType stores its numbers big-endian, so the high byte comes first: 0x01 0x02 reads as 0x0102.
// Neither this nor the helpers below check bounds, so `at` and the bytes after it must lie inside
// `b`.
std::uint32_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]); }
// The cast through 16 bits restores the sign: 0xFFF8 reads as -8, where U16 would give 65528.
std::int32_t S16(const Bytes& b, std::size_t at) { return static_cast<std::int16_t>(U16(b, at)); }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) << 16 | U16(b, at + 2); }
// Bits above the low 16 are dropped, so a negative value can be passed as 0x10000 - 8, which is
// stored as 0xFFF8. It overwrites in place and never grows the buffer.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v & 0xFFFF);
}

struct NameString {
  std::uint32_t platform;
  std::uint32_t name_id;
  std::string text;  // ASCII; written as UTF-16 unless the platform is 1
};

// The parts of a tiny font that the cases vary.
struct FontSpec {
  std::uint32_t units_per_em = 64;
  // 54 is the shortest "head" that the cases below see accepted; 53 gives neither face.
  std::size_t head_length = 54;
  bool with_os2 = true;
  // 32 widens by 9/8 to exactly 36, while 33 gives 37.125 and so shows which way the rewriter
  // rounds.
  std::vector<std::uint32_t> advances = {32, 33};
  // Set apart from `advances`, so that a case can claim more metrics than "hmtx" holds: 3 metrics
  // need 12 bytes, but two advances fill 8.
  std::uint32_t metric_count = 2;  // numberOfHMetrics in "hhea"
  // Both string encodings appear here, as do ids whose "16" must change (2, 4 and 6) and ids whose
  // "16" must stay (1 and 5).
  std::vector<NameString> names = {{3, 1, "unscii 16"}, {3, 2, "16"}, {3, 4, "unscii-16"}, {1, 6, "unscii-16"},
                                   {3, 5, "Version 1.16"}};
  bool with_hmtx = true;
  bool with_name = true;
};

struct Table {
  const char* tag;
  Bytes bytes;
};

// Lays out a 6-byte header, one 12-byte record per name, then the strings. With the five default
// names the storage begins at 6 + 60 = 66. The encoding and language fields of the records stay 0.
Bytes NameTable(const std::vector<NameString>& names) {
  Bytes storage;
  Bytes table(6 + 12 * names.size());
  Put16(table, 2, static_cast<std::uint32_t>(names.size()));
  Put16(table, 4, static_cast<std::uint32_t>(table.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t record = 6 + 12 * i;
    // String offsets count from the start of the storage, not of the table. "unscii 16" in UTF-16
    // takes 18 bytes, so the string after it starts at 18.
    const std::size_t start = storage.size();
    for (const char c : names[i].text) {
      if (names[i].platform != 1) storage.push_back(0);
      storage.push_back(static_cast<std::uint8_t>(c));
    }
    Put16(table, record, names[i].platform);
    Put16(table, record + 6, names[i].name_id);
    // The length is in bytes, not characters: "16" is 4 on platform 3 but would be 2 on platform
    // 1.
    Put16(table, record + 8, static_cast<std::uint32_t>(storage.size() - start));
    Put16(table, record + 10, static_cast<std::uint32_t>(start));
  }
  table.insert(table.end(), storage.begin(), storage.end());
  return table;
}

// A font file of the five tables the rewriter reads, each padded to four
// bytes, with made-up metrics of a 64-unit pixel font.
Bytes MakeFont(const FontSpec& spec) {
  // The order of the pushes fixes the record indexes. "head" comes first, and the cases that
  // damage record 0 rely on that.
  std::vector<Table> tables;
  Bytes head(spec.head_length);
  // A rewriter that kept this value instead of working out a new one would fail the whole-file sum
  // in ExpectChecksumsHold.
  Put32(head, 8, 0x12345678);  // a stale checksum adjustment
  if (head.size() >= 20) Put16(head, 18, spec.units_per_em);
  tables.push_back({"head", head});

  Bytes hhea(36);
  Put16(hhea, 4, 56);            // ascender
  Put16(hhea, 6, 0x10000 - 8);   // descender -8
  Put16(hhea, 8, 6);             // lineGap
  Put16(hhea, 10, 33);           // advanceWidthMax
  Put16(hhea, 34, spec.metric_count);
  tables.push_back({"hhea", hhea});

  if (spec.with_os2) {
    Bytes os2(78);
    Put16(os2, 2, 32);   // xAvgCharWidth
    Put16(os2, 68, 56);  // sTypoAscender
    Put16(os2, 70, 0x10000 - 8);
    Put16(os2, 72, 6);   // sTypoLineGap
    Put16(os2, 74, 64);  // usWinAscent
    Put16(os2, 76, 8);   // usWinDescent
    tables.push_back({"OS/2", os2});
  }
  Bytes hmtx;
  for (const std::uint32_t advance : spec.advances) {
    // A metric is four bytes: the advance, then a left side bearing of 3 that the rewriter must
    // leave alone.
    hmtx.insert(hmtx.end(), {static_cast<std::uint8_t>(advance >> 8), static_cast<std::uint8_t>(advance), 0, 3});
  }
  if (spec.with_hmtx) tables.push_back({"hmtx", hmtx});
  if (spec.with_name) tables.push_back({"name", NameTable(spec.names)});

  // The header and records are reserved first, so the file's size is then the offset of the next
  // table. With five tables that is 12 + 80 = 92 for "head". The checksum fields stay 0, so
  // correct ones in a result must come from the rewriter.
  Bytes file(12 + 16 * tables.size());
  Put16(file, 4, static_cast<std::uint32_t>(tables.size()));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::size_t record = 12 + 16 * i;
    for (int k = 0; k < 4; ++k) file[record + k] = static_cast<std::uint8_t>(tables[i].tag[k]);
    Put32(file, record + 8, static_cast<std::uint32_t>(file.size()));
    // The recorded length leaves out the padding: "head" is listed as 54 bytes but takes up 56,
    // which puts "hhea" at 92 + 56 = 148.
    Put32(file, record + 12, static_cast<std::uint32_t>(tables[i].bytes.size()));
    file.insert(file.end(), tables[i].bytes.begin(), tables[i].bytes.end());
    file.resize((file.size() + 3) / 4 * 4);
  }
  return file;
}

// The table record's offset for `tag`.
std::size_t TableOffset(const Bytes& font, const char* tag) {
  for (std::size_t i = 0; i < U16(font, 4); ++i) {
    const std::size_t record = 12 + 16 * i;
    // What comes back is the table's own position in the file, read from its record at +8, not the
    // position of the record. The first match wins.
    if (std::string(font.begin() + record, font.begin() + record + 4) == tag) return U32(font, record + 8);
  }
  ADD_FAILURE() << "no table " << tag;
  // The failure does not stop the test, so a caller goes on reading at offset 0.
  return 0;
}

// The name strings of the file as ASCII, in record order.
std::vector<std::string> Names(const Bytes& font) {
  const std::size_t name = TableOffset(font, "name");
  std::vector<std::string> names;
  for (std::size_t i = 0; i < U16(font, name + 2); ++i) {
    const std::size_t record = name + 6 + 12 * i;
    const std::size_t start = name + U16(font, name + 4) + U16(font, record + 10);
    const std::size_t step = U16(font, record) == 1 ? 1 : 2;
    std::string text;
    // Starting at step - 1 picks the low byte of a UTF-16 unit (bytes 1, 3, 5 and so on) or, on
    // platform 1, each byte from 0. High bytes are ignored, so this suits ASCII names.
    for (std::size_t k = step - 1; k < U16(font, record + 8); k += step) text += static_cast<char>(font[start + k]);
    names.push_back(text);
  }
  return names;
}

// An empty result is how the rewriter says that it cannot make the face.
Bytes Rewrite(const Bytes& font, UnsciiFace face) { return RewriteUnsciiFont(font.data(), font.size(), face); }

void ExpectChecksumsHold(const Bytes& font) {
  // A table's checksum is taken with the head's adjustment field at 0.
  Bytes unadjusted = font;
  // Just the copy is changed. Without this the sum for "head" would take in the adjustment and
  // differ from its record.
  Put32(unadjusted, TableOffset(font, "head") + 8, 0);
  for (std::size_t i = 0; i < U16(font, 4); ++i) {
    const std::size_t record = 12 + 16 * i;
    EXPECT_EQ(U32(font, record + 4), TrueTypeChecksum(unadjusted.data(), unadjusted.size(), U32(font, record + 8),
                                                      U32(font, record + 12)))
        << "table " << i;
  }
  // The TrueType format sets the adjustment so that the whole file sums to this constant. The
  // record checksums are part of that sum, so they have to be final before the adjustment is
  // worked out.
  EXPECT_EQ(TrueTypeChecksum(font.data(), font.size(), 0, font.size()), 0xB1B0AFBAu);
}

TEST(TrueTypeChecksum, SumsBigEndianWords) {
  // Thirteen bytes leave a partial last word. Words are counted from `start`, not from the
  // buffer's alignment: start 1 with length 3 reads 02 03 04 and pads it to 0x02030400. In the
  // last row start + length would wrap to 0x10 in 64 bits, yet nothing may be summed.
  const Bytes bytes = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02, 0x05};
  const struct {
    std::uint64_t start, length;
    std::uint32_t sum;
  } cases[] = {
      {0, 0, 0},
      {0, 4, 0x01020304},
      {4, 8, 1},                       // wraps modulo 2^32
      {8, 5, 0x00000002 + 0x05000000},  // a last partial word padded with zeros
      {1, 3, 0x02030400},
      {12, 100, 0x05000000},           // bytes past the buffer count as 0
      {13, 4, 0},
      {0xFFFFFFFFFFFFFFF0u, 0x20, 0},  // no wrap back into the buffer
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrueTypeChecksum(bytes.data(), bytes.size(), c.start, c.length), c.sum) << c.start << "+" << c.length;
  }
}

TEST(UnsciiFaces, EighteenWidensTheGlyphsAndRenamesTheFace) {
  const Bytes original = MakeFont({});
  const Bytes font = Rewrite(original, UnsciiFace::Eighteen);
  ASSERT_EQ(font.size(), original.size());
  ExpectChecksumsHold(font);

  const std::size_t hhea = TableOffset(font, "hhea");
  // The line grows from 56 + 8 = 64 units to 60 + 12 = 72, which is 9/8 of it, with 4 units added
  // above and 4 below. The "OS/2" heights below move by the same 4.
  EXPECT_EQ(S16(font, hhea + 4), 60);
  EXPECT_EQ(S16(font, hhea + 6), -12);
  EXPECT_EQ(S16(font, hhea + 8), 0);
  EXPECT_EQ(U16(font, hhea + 10), 37u);
  const std::size_t os2 = TableOffset(font, "OS/2");
  EXPECT_EQ(S16(font, os2 + 2), 36);
  EXPECT_EQ(S16(font, os2 + 68), 60);
  EXPECT_EQ(S16(font, os2 + 70), -12);
  EXPECT_EQ(S16(font, os2 + 72), 0);
  EXPECT_EQ(U16(font, os2 + 74), 68u);
  EXPECT_EQ(U16(font, os2 + 76), 12u);
  const std::size_t hmtx = TableOffset(font, "hmtx");
  EXPECT_EQ(U16(font, hmtx), 36u);
  EXPECT_EQ(U16(font, hmtx + 2), 3u);  // side bearings stay
  EXPECT_EQ(U16(font, hmtx + 4), 37u);  // 33 * 9 / 8, rounded down
  // The family and the version string keep their "16".
  EXPECT_EQ(Names(font), (std::vector<std::string>{"unscii 16", "18", "unscii-18", "unscii-18", "Version 1.16"}));
}

TEST(UnsciiFaces, TheUniqueIdIsRenamedToo) {
  // Name id 3 has text after its "16", so the replacement must work inside a string and not just
  // at its end.
  const Bytes font = Rewrite(MakeFont({.names = {{3, 1, "unscii 16"}, {3, 3, "unscii-16 2.0"}}}), UnsciiFace::Eighteen);
  ASSERT_FALSE(font.empty());
  EXPECT_EQ(Names(font), (std::vector<std::string>{"unscii 16", "unscii-18 2.0"}));
}

TEST(UnsciiFaces, SixteenOnlyDropsTheLineGaps) {
  const Bytes original = MakeFont({});
  const Bytes font = Rewrite(original, UnsciiFace::Sixteen);
  ASSERT_EQ(font.size(), original.size());
  ExpectChecksumsHold(font);
  // Apart from the line gaps, the record checksums and the adjustment, every
  // byte is the original's.
  Bytes expected = original;
  // Both gaps are 6 in the built font, so a rewriter that left them alone would fail the
  // comparison.
  Put16(expected, TableOffset(original, "hhea") + 8, 0);
  Put16(expected, TableOffset(original, "OS/2") + 72, 0);
  Bytes compared = font;
  for (std::size_t i = 0; i < U16(font, 4); ++i) {
    // The checksums differ by design and were already checked above, so they are blanked on both
    // sides before the comparison.
    Put32(compared, 12 + 16 * i + 4, 0);
    Put32(expected, 12 + 16 * i + 4, 0);
  }
  Put32(compared, TableOffset(font, "head") + 8, 0);
  Put32(expected, TableOffset(font, "head") + 8, 0);
  EXPECT_EQ(compared, expected);
}

// `sixteen` and `eighteen` say whether a rewrite to that face should give a file at all; the
// contents are checked in the other tests.
struct FaceCase {
  const char* name;
  Bytes font;
  bool sixteen;
  bool eighteen;
};

Bytes Truncated(Bytes font, std::size_t size) {
  font.resize(size);
  return font;
}

// `table` is the index of the record in the order MakeFont adds them, and `field` is 8 for the
// offset or 12 for the length.
Bytes WithRecord(Bytes font, std::size_t table, std::size_t field, std::uint32_t value) {
  Put32(font, 12 + 16 * table + field, value);
  return font;
}

Bytes WithTableCount(Bytes font, std::uint32_t count) {
  // The count alone changes. 0x7FFF records would need 12 + 16 * 32767 = 524284 bytes, far more
  // than the font has.
  Put16(font, 4, count);
  return font;
}

Bytes WithNameRecordField(FontSpec spec, std::size_t record, std::size_t field, std::uint32_t value) {
  Bytes font = MakeFont(spec);
  // `field` is an offset inside the 12-byte name record: 8 is the string's length and 10 its start
  // in the storage.
  Put16(font, TableOffset(font, "name") + 6 + 12 * record + field, value);
  return font;
}

// The font with one byte of its name storage changed.
Bytes WithNameStorageByte(const FontSpec& spec, std::size_t index, std::uint8_t value) {
  Bytes font = MakeFont(spec);
  const std::size_t name = TableOffset(font, "name");
  // `index` counts bytes of storage. In "unscii-16" as UTF-16 the "1" is character 7, so byte 14
  // is its high half and byte 15 its low half.
  font[name + U16(font, name + 4) + index] = value;
  return font;
}

// A file of `size` bytes whose table records claim `count` records and hold
// `tables` (tag and length), every table starting at offset 0: the tables
// overlap the header, which the rewriter allows.
Bytes RecordsOnly(const std::vector<std::pair<std::string, std::uint32_t>>& tables, std::size_t size,
                  std::uint32_t count) {
  // Records beyond `tables` stay zero if they fit. In 100 bytes five records end at 92, while a
  // sixth would end at 108, past the end.
  Bytes font(size);
  Put16(font, 4, count);
  for (std::size_t i = 0; i < tables.size(); ++i) {
    for (int k = 0; k < 4; ++k) font[12 + 16 * i + k] = static_cast<std::uint8_t>(tables[i].first[k]);
    Put32(font, 12 + 16 * i + 12, tables[i].second);
  }
  return font;
}

TEST(UnsciiFaces, FilesThatGiveOnlyOneFaceOrNone) {
  const Bytes good = MakeFont({});
  // Sixteen needs sound records and "head", "hhea" and "OS/2" of full length; Eighteen also needs
  // "hmtx", "name" and a "16" to rename outside the family name. The two huge values catch 32-bit
  // sums: "head" at 92 plus 0xFFFFFFF0 would wrap to 76, which looks as if it fits.
  const FaceCase cases[] = {
      {"eleven bytes", Truncated(good, 11), false, false},
      {"five bytes", Truncated(good, 5), false, false},
      {"the three tables alone", RecordsOnly({{"head", 54}, {"hhea", 36}, {"OS/2", 78}}, 100, 3), true, false},
      {"a record cut off after the tables",
       RecordsOnly({{"head", 54}, {"hhea", 36}, {"OS/2", 78}, {"hmtx", 0}, {"name", 0}}, 100, 6), false, false},
      {"a 35-byte hhea", RecordsOnly({{"head", 54}, {"hhea", 35}, {"OS/2", 78}}, 100, 3), false, false},
      {"a 77-byte OS/2", RecordsOnly({{"head", 54}, {"hhea", 36}, {"OS/2", 77}}, 100, 3), false, false},
      {"a second, short head record",
       RecordsOnly({{"head", 54}, {"hhea", 36}, {"OS/2", 78}, {"head", 53}}, 100, 4), false, false},
      {"a header without records", Truncated(good, 12), false, false},
      {"a cut-off table", Truncated(good, good.size() - 8), false, false},
      {"a table length that wraps in 32 bits", WithRecord(good, 0, 12, 0xFFFFFFF0u), false, false},
      {"a table offset far past the end", WithRecord(good, 0, 8, 0xFFFFFFF8u), false, false},
      {"more records than the file holds", WithTableCount(good, 0x7FFF), false, false},
      {"no OS/2", MakeFont({.with_os2 = false}), false, false},
      {"a 53-byte head", MakeFont({.head_length = 53}), false, false},
      {"1000 units per em", MakeFont({.units_per_em = 1000}), true, false},
      {"names without 16", MakeFont({.names = {{3, 1, "unscii"}, {3, 4, "unscii"}, {3, 1, "unscii 16"}}}), true,
       false},
      {"too few metrics in hmtx", MakeFont({.metric_count = 3}), true, false},
      {"no hmtx", MakeFont({.with_hmtx = false}), true, false},
      {"no name", MakeFont({.with_name = false}), true, false},
      {"the only 16 in a string past the end",
       WithNameRecordField({.names = {{3, 4, "unscii-16"}}}, 0, 10, 0xFFF0), true, false},
      {"a string past the end before one that is renamed",
       WithNameRecordField({.names = {{3, 4, "unscii-16"}, {3, 6, "unscii-16"}}}, 0, 10, 0xFFF0), true, true},
      // U+0131 and "6": the "1" has a high byte, so it is no "16".
      {"the only 1 of a 16 with a high byte", WithNameStorageByte({.names = {{3, 4, "unscii-16"}}}, 14, 0x01), true,
       false},
      {"the only 16 in a string longer than the file",
       WithNameRecordField({.names = {{3, 4, "unscii-16"}}}, 0, 8, 0xFFFF), true, false},
  };
  for (const FaceCase& c : cases) {
    EXPECT_EQ(!Rewrite(c.font, UnsciiFace::Sixteen).empty(), c.sixteen) << c.name;
    EXPECT_EQ(!Rewrite(c.font, UnsciiFace::Eighteen).empty(), c.eighteen) << c.name;
  }
  EXPECT_TRUE(RewriteUnsciiFont(nullptr, 0, UnsciiFace::Sixteen).empty());
}

TEST(UnsciiFaces, TheShippedFont) {
  Bytes original;
  {
    std::string text;
    ASSERT_TRUE(tb::ReadTextFile(vesk_test::CheckoutPath("content/fonts/unscii-16.ttf"), text));
    // The reader fills a std::string, so the bytes are copied over into the type that the helpers
    // take.
    original.assign(text.begin(), text.end());
  }
  const Bytes font = Rewrite(original, UnsciiFace::Eighteen);
  ASSERT_FALSE(font.empty());
  ExpectChecksumsHold(font);
  const std::size_t hhea = TableOffset(font, "hhea");
  const std::size_t os2 = TableOffset(font, "OS/2");
  const std::size_t hmtx = TableOffset(font, "hmtx");
  EXPECT_EQ(S16(font, hhea + 4), 68);
  EXPECT_EQ(S16(font, hhea + 6), -4);
  EXPECT_EQ(S16(font, hhea + 8), 0);
  EXPECT_EQ(U16(font, os2 + 74), 68u);
  EXPECT_EQ(U16(font, os2 + 76), 4u);
  EXPECT_EQ(S16(font, os2 + 72), 0);
  // Glyphs 32 units wide become 36; a zero-width glyph stays so.
  for (std::size_t i = 0; i < U16(font, hhea + 34); ++i) {
    // The offset found in the rewritten font also serves for the original, because the rewrite
    // changes fields in place and moves no table.
    const std::uint32_t before = U16(original, hmtx + 4 * i);
    // Any other width would make the expected 36 below meaningless, so the test stops here.
    ASSERT_TRUE(before == 0 || before == 32) << "metric " << i;
    EXPECT_EQ(U16(font, hmtx + 4 * i), before == 0 ? 0u : 36u) << "metric " << i;
  }
  // Family, subfamily, full name and PostScript name of every platform.
  const std::map<std::uint32_t, std::string> expected_names = {
      {1, "unscii"}, {2, "18"}, {4, "unscii-18"}, {6, "unscii-18"}};
  const std::size_t name = TableOffset(font, "name");
  const std::vector<std::string> names = Names(font);
  std::size_t checked = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto expected = expected_names.find(U16(font, name + 6 + 12 * i + 6));
    // Other name ids, such as a version string, are not judged here.
    if (expected == expected_names.end()) continue;
    EXPECT_EQ(names[i], expected->second) << "name id " << expected->first;
    ++checked;
  }
  // Without this count, a font with none of the four ids would pass the loop unchecked.
  EXPECT_GE(checked, expected_names.size());

  const Bytes sixteen = Rewrite(original, UnsciiFace::Sixteen);
  ASSERT_FALSE(sixteen.empty());
  ExpectChecksumsHold(sixteen);
  // The offsets found in the Eighteen font are used again, as both faces keep the original's
  // layout.
  EXPECT_EQ(S16(sixteen, hhea + 8), 0);
  EXPECT_EQ(U16(sixteen, hmtx), U16(original, hmtx));
  EXPECT_EQ(S16(sixteen, hhea + 4), S16(original, hhea + 4));
}

}  // namespace
}  // namespace Vesk
