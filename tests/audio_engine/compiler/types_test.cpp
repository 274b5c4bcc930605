/*
 * Tests the groundwork of the compiler on fresh contexts: the arena, interned names, the keyword
 * and struct tables, and the layout and equality of types. The functions are called directly,
 * without compiling a program; the oversize test lexes one line so that its message has a token
 * position. Names are compared by address, which works because equal texts share one copy, while
 * types are compared by structure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio_engine/compiler/tv_preprocess.h"
#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {
namespace {

TEST(Arena, AlignedZeroFilledAndGrowing) {
  Context ctx;
  std::vector<unsigned char*> blocks;
  // Size 0 still has to yield a pointer. 1 and 13 are not multiples of 8, so the carve that
  // follows them shows whether alignment is restored.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{13}, std::size_t{0x10000}, std::size_t{3 << 20}}) {
    auto* p = static_cast<unsigned char*>(tv_arena_alloc(ctx.get(), size));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << size;
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size;
    // Dirties the block, so that a later carve overlapping it would fail the zero check.
    std::memset(p, 0xFF, size);
    blocks.push_back(p);
  }
  // Later carves never overlap earlier ones.
  auto* q = static_cast<unsigned char*>(tv_arena_alloc(ctx.get(), 8));
  EXPECT_EQ(q[0], 0);
  char* copy = tv_arena_strndup(ctx.get(), "abcdef", 3);
  EXPECT_STREQ(copy, "abc");
  EXPECT_EQ(ctx->error, 0u);
}

// A compilation whose arena took 24 MiB in 4 MiB blocks leaves its thread
// with at most 8 MiB of them for the next one, and with some: the cache is
// used.
TEST(Arena, AThreadKeepsAtMostEightMiBOfBlocksBetweenCompilations) {
  constexpr std::uint64_t kBound = std::uint64_t{8} << 20;
  std::uint64_t kept = 0;
  bool carved = true;
  // A thread of its own: the test's thread may keep blocks of earlier tests.
  std::thread([&] {
    {
      Context ctx;
      // Two requests of 3 MiB do not fit in one 4 MiB block, so six requests take six blocks, 24
      // MiB.
      for (int i = 0; i < 6; ++i) carved = carved && tv_arena_alloc(ctx.get(), std::size_t{3} << 20) != nullptr;
    }
    // Read on the same thread, since the cache belongs to it, and after the inner scope has
    // destroyed the context.
    kept = tv_testing_kept_arena_bytes();
  }).join();
  ASSERT_TRUE(carved);
  EXPECT_LE(kept, kBound);
  EXPECT_GT(kept, 0u);
}

TEST(Interning, EqualTextsShareOneCopy) {
  Context ctx;
  tv_compiler* c = ctx.get();
  const char* a = tv_intern(c, "voice");
  // Takes the first 5 characters of "voices", so it must return the very pointer held for "voice".
  EXPECT_EQ(tv_intern_len(c, "voices", 5), a);
  EXPECT_NE(tv_intern(c, "voices"), a);
  EXPECT_EQ(tv_intern(c, nullptr), nullptr);
  // The length decides, not the terminator: this name keeps its embedded null and stays distinct
  // from "a".
  const char* nul = tv_intern_len(c, "a\0b", 3);
  EXPECT_EQ(tv_intern_len(c, "a\0b", 3), nul);
  EXPECT_NE(tv_intern(c, "a"), nul);
  // Many names in few buckets still resolve to their own copies.
  std::vector<const char*> names;
  for (int i = 0; i < 10000; ++i) names.push_back(tv_intern(c, ("n" + std::to_string(i)).c_str()));
  for (int i = 0; i < 10000; i += 997) EXPECT_EQ(tv_intern(c, ("n" + std::to_string(i)).c_str()), names[i]);
  EXPECT_EQ(tv_fnv1a("a", 1), 0xE40C292Cu);
  EXPECT_EQ(tv_fnv1a("a", 0), 0x811C9DC5u);
  // With a length of 0 or less no byte is read, so the null pointer is not followed and the result
  // is the FNV offset basis.
  EXPECT_EQ(tv_fnv1a(nullptr, -1), 0x811C9DC5u);
}

TEST(Interning, APrefixInTheSameBucketIsANameOfItsOwn) {
  Context ctx;
  // Precondition: both hashes must land in one bucket. If the hash or the bucket count changes,
  // this stops the test instead of letting it pass without a collision.
  ASSERT_EQ(tv_fnv1a("a2176", 5) % TV_NAME_BUCKETS, tv_fnv1a("a", 1) % TV_NAME_BUCKETS);
  const char* longer = tv_intern(ctx.get(), "a2176");
  // A lookup that compared just the one character asked for would accept a2176, so the end of the
  // stored name has to be checked too.
  const char* shorter = tv_intern(ctx.get(), "a");
  EXPECT_STREQ(longer, "a2176");
  EXPECT_STREQ(shorter, "a");
}

TEST(Context, KeywordsAndTheNoteStruct) {
  Context ctx;
  tv_compiler* c = ctx.get();
  // The table holds interned pointers, so a keyword can be recognised by address.
  EXPECT_EQ(c->keywords.words[TV_KW_MODULE], tv_intern(c, "module"));
  EXPECT_EQ(c->keywords.words[TV_KW_NOTE], tv_intern(c, "Note"));
  EXPECT_EQ(c->keywords.words[TV_KW_SCORE], tv_intern(c, "score"));
  ASSERT_EQ(c->struct_count, 1);
  EXPECT_EQ(c->note_index, 0);
  EXPECT_EQ(tv_find_struct(c, tv_intern(c, "Note")), 0);
  const tv_struct_def& note = c->structs[0];
  EXPECT_EQ(note.size, 16u);
  ASSERT_EQ(note.field_count, 4);
  const char* fields[] = {"midi", "beats", "vel", "len"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(note.fields[i].name, fields[i]);
    // Four fields of 4 bytes without padding: offsets 0, 4, 8 and 12, which gives the size of 16.
    EXPECT_EQ(note.fields[i].offset, 4u * i);
    EXPECT_EQ(note.fields[i].type->kind, i == 0 ? TV_TYPE_INT : TV_TYPE_FLOAT);
  }
  tv_register_note(c);  // already there
  EXPECT_EQ(c->struct_count, 1);
  EXPECT_EQ(tv_find_function(c, tv_intern(c, "f")), -1);
  EXPECT_STREQ(c->main_file, "<input>");
}

TEST(Types, LayoutAndPredicates) {
  Context ctx;
  tv_compiler* c = ctx.get();
  tv_keyword_table& k = c->keywords;
  // Sizes are those of the compiled program, not of the host: a pointer takes 4 bytes. The nested
  // array is 2 * 3 * 4 = 24, and an array of a missing or void element has size 0.
  const struct {
    tv_type* type;
    std::uint32_t size, align;
  } cases[] = {
      {&k.int_type, 4, 4},
      {&k.float_type, 4, 4},
      {&k.clip_type, 4, 4},
      {&k.void_type, 0, 1},
      {tv_type_pointer(c, &k.void_type, 1), 4, 4},
      {tv_type_array(c, &k.float_type, 3), 12, 4},
      {tv_type_array(c, tv_type_array(c, &k.int_type, 3), 2), 24, 4},
      {tv_type_array(c, nullptr, 5), 0, 4},
      {tv_type_array(c, &k.void_type, 5), 0, 4},  // an array is aligned to at least 4
  };
  for (const auto& t : cases) {
    EXPECT_EQ(tv_type_size(c, t.type), t.size);
    EXPECT_EQ(t.type->align, t.align);
  }
  tv_type* note = tv_type_new(c, TV_TYPE_STRUCT);
  note->struct_index = 0;
  EXPECT_EQ(tv_type_size(c, note), 16u);
  note->struct_index = 7;  // outside the table: the size stays
  EXPECT_EQ(tv_type_size(c, note), 16u);
  EXPECT_EQ(tv_type_size(c, nullptr), 0u);

  EXPECT_TRUE(tv_type_is_number(&k.int_type));
  EXPECT_TRUE(tv_type_is_number(&k.float_type));
  EXPECT_FALSE(tv_type_is_number(&k.clip_type));
  EXPECT_TRUE(tv_type_is_indexable(tv_type_pointer(c, &k.int_type, 0)));
  EXPECT_TRUE(tv_type_is_void(&k.void_type));
  EXPECT_FALSE(tv_type_is_int(nullptr));
  EXPECT_FALSE(tv_type_is_void(nullptr));
}

TEST(Types, Equality) {
  Context ctx;
  tv_compiler* c = ctx.get();
  tv_keyword_table& k = c->keywords;
  tv_type* s0 = tv_type_new(c, TV_TYPE_STRUCT);
  s0->struct_index = 0;
  tv_type* s0b = tv_type_new(c, TV_TYPE_STRUCT);
  s0b->struct_index = 0;
  tv_type* s1 = tv_type_new(c, TV_TYPE_STRUCT);
  s1->struct_index = 1;
  EXPECT_TRUE(tv_type_equal(s0, s0b));
  EXPECT_FALSE(tv_type_equal(s0, s1));
  // The last argument of tv_type_pointer plays no part in equality.
  EXPECT_TRUE(tv_type_equal(tv_type_pointer(c, &k.float_type, 0), tv_type_pointer(c, &k.float_type, 1)));
  EXPECT_FALSE(tv_type_equal(tv_type_pointer(c, &k.float_type, 0), tv_type_pointer(c, &k.int_type, 0)));
  EXPECT_TRUE(tv_type_equal(tv_type_array(c, &k.int_type, 2), tv_type_array(c, &k.int_type, 2)));
  EXPECT_FALSE(tv_type_equal(tv_type_array(c, &k.int_type, 2), tv_type_array(c, &k.int_type, 3)));
  EXPECT_FALSE(tv_type_equal(tv_type_array(c, &k.int_type, 2), tv_type_pointer(c, &k.int_type, 0)));
  EXPECT_TRUE(tv_type_equal(nullptr, nullptr));
  EXPECT_FALSE(tv_type_equal(&k.int_type, nullptr));
  EXPECT_TRUE(tv_type_equal(tv_type_new(c, TV_TYPE_CLIP), &k.clip_type));
  tv_type* numbered = tv_type_new(c, TV_TYPE_INT);
  numbered->struct_index = 3;  // a basic type is its kind alone: the index means nothing
  EXPECT_TRUE(tv_type_equal(numbered, &k.int_type));
  // Long pointer chains compare without deep recursion.
  tv_type* a = &k.int_type;
  tv_type* b = &k.int_type;
  // At 200000 levels, a comparison using one stack frame per link could exhaust the stack.
  for (int i = 0; i < 200000; ++i) {
    a = tv_type_pointer(c, a, 0);
    b = tv_type_pointer(c, b, 0);
  }
  EXPECT_TRUE(tv_type_equal(a, b));
  EXPECT_FALSE(tv_type_equal(a, tv_type_pointer(c, b, 0)));
}

TEST(Types, OversizeIsReportedNeverWrapped) {
  Context ctx;
  tv_compiler* c = ctx.get();
  tv_lex(c, "float buf[65536][65536];", ctx->main_file);
  // Tokens 0 to 4 are float, buf, [, 65536 and ]. The bracket under the cursor stands at column
  // 17, where the message is expected.
  c->cursor = 5;  // the second "["
  tv_type* row = tv_type_array(c, &c->keywords.float_type, 65536);
  EXPECT_EQ(row->size, 262144u);
  tv_type* grid = tv_type_array(c, row, 65536);  // 16 GiB: would wrap to 0 in 32 bits
  EXPECT_EQ(grid->size, TV_MAX_DATA_SIZE);
  tv_type_layout(c, grid);
  tv_type* cube = tv_type_array(c, grid, 4);  // reported once, not for each enclosing type
  EXPECT_EQ(cube->size, TV_MAX_DATA_SIZE);
  EXPECT_EQ(ctx.Messages(), std::vector<std::string>{"<input>:1:17: type is too large"});

  EXPECT_EQ(tv_check_size(c, TV_MAX_DATA_SIZE, 2, 3), TV_MAX_DATA_SIZE);
  EXPECT_EQ(tv_check_size(c, std::uint64_t{1} << 40, 2, 3), TV_MAX_DATA_SIZE);
  EXPECT_EQ(ctx->diag_count, 2);
  EXPECT_EQ(ctx.Messages().back(), "<input>:2:3: type is too large");
}

}  // namespace
}  // namespace tvtest
