// The bound on what the clipboard reader keeps of another client's data,
// counted in the bytes stored (Xlib hands format-32 items as longs).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/win32/x11/x11_selection.h"

namespace win32::x11 {
namespace {

TEST(SelectionLimit, PiecesAreKeptWhileTheirStoredBytesFitTheLimit) {
  const struct Case {
    const char* name;
    int format;
    std::vector<unsigned long> pieces;  // items per piece, in order
    std::size_t limit;
    std::size_t kept;  // pieces kept before the first refused one
  } cases[] = {
      {"bytes up to the limit exactly", 8, {4096, 4096, 1}, 8192, 2},
      {"shorts count two bytes", 16, {2048, 2048, 1}, 8192, 2},
      {"longs count as stored, not as sent", 32, {1024, 1}, 1024 * sizeof(long), 1},
      {"one piece of longs larger than the limit", 32, {2048}, 8192, 0},
      {"pieces of longs that pass the limit midway", 32, {600, 600, 600, 600}, 8192, 8192 / (600 * sizeof(long))},
      {"empty pieces always fit", 32, {0, 0}, 0, 2},
      {"no format is no room", 24, {1}, 8192, 0},
      {"a count that overflows", 32, {ULONG_MAX}, SIZE_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t stored = 0;
    std::size_t kept = 0;
    for (unsigned long items : c.pieces) {
      if (!PieceFits(stored, c.limit, c.format, items)) break;
      stored += StoredPropertyBytes(c.format, items);
      ++kept;
    }
    EXPECT_EQ(kept, c.kept);
    EXPECT_LE(stored, c.limit);
  }
}

TEST(SelectionLimit, StoredBytesPastTheLimitLeaveNoRoom) {
  EXPECT_FALSE(PieceFits(9000, 8192, 8, 1));
  EXPECT_FALSE(PieceFits(SIZE_MAX, 8192, 32, 1));
  EXPECT_TRUE(PieceFits(9000, 8192, 8, 0));
  EXPECT_EQ(StoredPropertyBytes(16, 3), 3 * sizeof(short));
  EXPECT_EQ(StoredPropertyBytes(32, 3), 3 * sizeof(long));
}

}  // namespace
}  // namespace win32::x11
