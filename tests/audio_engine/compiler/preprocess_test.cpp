#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio_engine/compiler/tv_preprocess.h"
#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {
namespace {

// The preprocessed text of one file, without the built-in library.
std::string Preprocess(Context& ctx, const std::string& text, const std::string& file = "main.sonel") {
  tv_strbuf out{};
  out.ctx = ctx.get();
  tv_preprocess(ctx.get(), text.c_str(), tv_intern(ctx.get(), file.c_str()), &out);
  return out.text ? out.text : "";
}

// The identifier tokens of the tests' library, as Placed() lists them.
const std::vector<std::string> kLibraryTokens = {
    "int@music.sonel:3",      "lib_marker@music.sonel:3", "struct@music.sonel:4",    "LibOut@music.sonel:4",
    "float@music.sonel:4",    "l@music.sonel:4",          "abstract@music.sonel:5",  "module@music.sonel:5",
    "LibOut@music.sonel:5",   "lib_voice@music.sonel:5",  "this@music.sonel:5",      "l@music.sonel:5",
    "lib_level@music.sonel:5"};

// The library's tokens followed by those of the program.
std::vector<std::string> WithLibrary(std::vector<std::string> program) {
  std::vector<std::string> out = kLibraryTokens;
  out.insert(out.end(), program.begin(), program.end());
  return out;
}

// Every identifier token of a full run (library included) as "name@file:line".
std::vector<std::string> Placed(Context& ctx, const std::string& text, const char* name, const std::string& root = "") {
  tv_preprocess_and_lex(ctx.get(), text.c_str(), name);
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < ctx->token_count; ++i) {
    const tv_token& t = ctx->tokens[i];
    if (t.kind != TV_TOK_IDENT) continue;
    std::int32_t line = 0;
    std::string file = tv_source_position(ctx.get(), t.line, &line);
    if (!root.empty() && file.compare(0, root.size(), root) == 0) file = file.substr(root.size());
    out.push_back(std::string(t.text) + "@" + file + ":" + std::to_string(line));
  }
  return out;
}

TEST(Preprocessor, ConditionalsAndDefines) {
  const struct {
    const char* text;
    const char* out;
  } cases[] = {
      // Nested sections: an inner #ifdef inside a dropped section needs its own #endif.
      {"#define A\n#ifdef A\na\n#ifdef B\nb\n#ifndef A\nc\n#endif\nd\n#endif\ne\n#endif\nf\n",
       "\n\na\n\n\n\n\n\n\n\ne\n\nf\n"},
      // #else is no directive of this language: both branches follow the #ifdef.
      {"#define X junk\n#ifdef X\na\n#else\nb\n#endif\n", "\n\na\n\nb\n\n"},
      {"#ifdef X\na\n#else\nb\n#endif\n", "\n\n\n\n\n"},
      // A stray #endif, unknown words, #if and #undef drop the line and nothing more.
      {"#endif\n  #if 0\n#undef A\n# Define\nx\n", "\n\n\n\nx\n"},
      // Definitions need a name; the same name may come twice.
      {"#define\n#define A\n#define A\n#ifndef A\nno\n#endif\n", "\n\n\n\n\n\n"},
      // Directive words are read in lower case; ordinary lines keep their blanks.
      {"#DEFINE Q\n  #IfDef Q\n\tkept\n#endif", "\n\n\tkept\n"},
      {"#DEFINE Q\n#IFNDEF Q\nhidden\n#ENDIF\nkept\n", "\n\n\n\nkept\n"},
      // Inside a dropped section no directive but the conditionals acts.
      {"#ifdef NOPE\n#define Z\n#endif\n#ifdef Z\nz\n#endif\n", "\n\n\n\n\n\n"},
      // A section still open at the end of the text stays open.
      {"#ifdef NOPE\nhidden", "\n"},
  };
  for (const auto& c : cases) {
    Context ctx;
    EXPECT_EQ(Preprocess(ctx, c.text), c.out) << c.text;
    EXPECT_EQ(ctx->diag_count, 0) << c.text;
  }
  // A name keeps its first 63 characters.
  Context ctx;
  const std::string name(63, 'n');
  EXPECT_EQ(Preprocess(ctx, "#define " + name + "X\n#ifdef " + name + "\nkept\n#endif\n"), "\n\nkept\n\n");
  Context other;
  const std::string shorter(62, 'm');
  EXPECT_EQ(Preprocess(other, "#define " + shorter + "X\n#ifdef " + shorter + "\nno\n#endif\n"), "\n\n\n\n");
  // The list holds 128 names (the one above is the first); later ones are ignored.
  std::string many;
  for (int k = 1; k <= 128; ++k) many += "#define D" + std::to_string(k) + "\n";
  EXPECT_EQ(Preprocess(ctx, many + "#ifdef D127\na\n#endif\n#ifdef D128\nb\n#endif\n"),
            std::string(128, '\n') + "\na\n\n\n\n\n");
}

TEST(Preprocessor, CrLfDirectivesWorkLikeLf) {
  Context ctx;
  EXPECT_EQ(Preprocess(ctx, "#define A\r\n#ifdef A\r\nyes\r\n#endif\r\n#ifndef A\r\nno\r\n#endif\r\nend\r\n"),
            "\n\nyes\r\n\n\n\n\nend\r\n");
}

TEST(Preprocessor, CrLfIncludeAndPragmaOnce) {
  TempDir dir;
  dir.Write("once.sonel", "#pragma once\r\nonce_body\r\n");
  Context ctx;
  const std::string main = dir.Write("main.sonel", "");
  EXPECT_EQ(Placed(ctx, "#include \"once\"\r\n#include \"once\"\r\nafter\r\n", main.c_str(), dir.path().string() + "/"),
            WithLibrary({"once_body@once.sonel:2", "after@main.sonel:3"}));
  EXPECT_EQ(ctx->diag_count, 0);
}

TEST(Preprocessor, LineNumbersAfterIncludes) {
  TempDir dir;
  dir.Write("lib/inner.sonel", "in1\n\nin3");  // no final line feed
  dir.Write("lib/mid.sonel", "m1\n#include \"inner\"\nm3\n");
  const std::string main = dir.Write("src/main.sonel", "");
  const std::string lib = dir.Path("lib");
  Context ctx(nullptr, lib.c_str());
  EXPECT_EQ(Placed(ctx, "top\n#include \"mid\"\n\nbottom \"unterminated\n", main.c_str(), dir.path().string() + "/"),
            WithLibrary({"top@src/main.sonel:1", "m1@lib/mid.sonel:1", "in1@lib/inner.sonel:1", "in3@lib/inner.sonel:3",
                         "m3@lib/mid.sonel:3", "bottom@src/main.sonel:4"}));
  // A diagnostic names the file and line where the text was written.
  EXPECT_EQ(ctx.Messages(),
            (std::vector<std::string>{dir.Path("src/main.sonel") + ":4:8: unterminated quoted literal"}));
}

TEST(Preprocessor, PragmaOnceAndRepeatedIncludes) {
  TempDir dir;
  dir.Write("once.sonel", "#pragma once\nx\n");
  dir.Write("twice.sonel", "#pragma other\ny\n");  // only "once" marks a file
  Context ctx;
  const std::string main = dir.Write("main.sonel", "");
  const std::vector<std::string> placed =
      Placed(ctx, "#include \"once\"\n#include \"once.sonel\"\n#include \"twice\"\n#include <twice>\n", main.c_str(),
             dir.path().string() + "/");
  EXPECT_EQ(placed, WithLibrary({"x@once.sonel:2", "y@twice.sonel:2", "y@twice.sonel:2"}));
  EXPECT_EQ(ctx->diag_count, 0);
}

// A pragma that ends the text, in a buffer that ends with the text's
// terminator: the directive reads nothing past it.
TEST(Preprocessor, PragmaEndingTheText) {
  const struct {
    std::string_view text;
    bool once;
  } cases[] = {{"#pragma", false}, {"#pragma on", false}, {"#pragma once", true}};
  for (const auto& c : cases) {
    const auto text = std::make_unique<char[]>(c.text.size() + 1);
    std::copy(c.text.begin(), c.text.end(), text.get());
    Context ctx;
    const char* file = tv_intern(ctx.get(), "main.sonel");
    tv_strbuf out{};
    out.ctx = ctx.get();
    tv_preprocess(ctx.get(), text.get(), file, &out);
    EXPECT_EQ(tv_once_has(ctx.get(), file), c.once) << c.text;
    EXPECT_EQ(ctx->diag_count, 0) << c.text;
  }
}

TEST(Preprocessor, BuiltinLibraryComesFirstAndOnce) {
  Context plain;
  const std::vector<std::string> without = Placed(plain, "a\n", "t.sonel");
  for (const char* include : {"#include \"music\"\na\n", "#include <music.sonel>\na\n"}) {
    Context ctx;
    std::vector<std::string> with = Placed(ctx, include, "t.sonel");
    ASSERT_EQ(with.size(), without.size()) << include;
    EXPECT_EQ(with.back(), "a@t.sonel:2") << include;
    EXPECT_EQ(ctx->diag_count, 0) << include;
  }
  EXPECT_EQ(without, WithLibrary({"a@t.sonel:1"}));
  // No name: messages and tokens name "<input>".
  Context unnamed;
  EXPECT_EQ(Placed(unnamed, "z", nullptr).back(), "z@<input>:1");
}

TEST(Preprocessor, IncludeDirectiveErrors) {
  TempDir dir;
  const std::string main = dir.Write("main.sonel", "");
  const struct {
    std::string text;
    std::string message;  // after "main.sonel:"
  } cases[] = {
      {"\n#include music\n", "2:1: #include expects \"name\""},
      {"#include \"\"\n", "1:1: #include expects \"name\""},
      {"#include\n", "1:1: #include expects \"name\""},
      {"x\n\n#include \"absent\"\n", "3:1: cannot find include \"absent\""},
      {"#include \"open\n", "1:1: cannot find include \"open\""},
  };
  for (const auto& c : cases) {
    Context ctx;
    Placed(ctx, c.text, main.c_str());
    EXPECT_EQ(ctx.Messages(), std::vector<std::string>{main + ":" + c.message}) << c.text;
  }
}

TEST(Preprocessor, IcProgramsIncludeOnlyTheLibrary) {
  TempDir dir;
  dir.Write("x.sonel", "x\n");
  const std::string main = dir.Write("main.sonel", "");
  Context ctx(nullptr, nullptr, 8, 4);
  Placed(ctx, "#include \"music\"\n#include \"x\"\n#include \"\"\n", main.c_str());
  EXPECT_EQ(ctx.Messages(), (std::vector<std::string>{main + ":2:1: IC programs cannot include external files",
                                                      main + ":3:1: IC programs cannot include external files"}));
}

TEST(Preprocessor, SearchOrder) {
  const struct {
    std::vector<std::string> files;  // "s/" the including file's folder, "i/" the include folder
    std::string name;
    std::string found;  // empty: nothing found
  } cases[] = {
      {{"s/a", "i/a", "s/a.sonel"}, "a", "s/a"},
      {{"i/a", "s/a.sonel"}, "a", "i/a"},
      {{"s/a.sonel", "i/a.sonel", "s/a.sonas"}, "a", "s/a.sonel"},
      {{"i/a.sonel", "s/a.sonas"}, "a", "i/a.sonel"},
      {{"s/a.sonas", "i/a.sonas"}, "a", "s/a.sonas"},
      {{"i/a.sonas"}, "a", "i/a.sonas"},
      {{"s/a.txt.sonel", "i/a.txt.sonas"}, "a.txt", ""},  // a name with an extension gets none added
      {{"s/sub.d/b.sonel"}, "sub.d/b", "s/sub.d/b.sonel"},
      {{"s/lib/", "s/lib.sonel"}, "lib", "s/lib.sonel"},  // a folder is no include file
      {{"s/c/"}, "c", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const std::string& f : c.files) {
      if (f.back() == '/') {
        std::filesystem::create_directories(dir.Path(f));
      } else {
        dir.Write(f, "text\n");
      }
    }
    std::filesystem::create_directories(dir.Path("i"));
    const std::string include_dir = dir.Path("i");
    Context ctx(nullptr, include_dir.c_str());
    char path[1024];
    const int found = tv_find_include(ctx.get(), dir.Path("s/main.sonel").c_str(), c.name.c_str(), path, sizeof path);
    EXPECT_EQ(found ? std::string(path) : std::string(), c.found.empty() ? "" : dir.Path(c.found)) << c.name;
  }
  // An including file whose folder is too long to name still finds the include folder's file.
  TempDir dir;
  dir.Write("i/a.sonel", "text\n");
  const std::string include_dir = dir.Path("i");
  Context ctx(nullptr, include_dir.c_str());
  char path[1024];
  const std::string including = std::string(4096, 'd') + "/main.sonel";
  ASSERT_EQ(tv_find_include(ctx.get(), including.c_str(), "a", path, sizeof path), TV_INCLUDE_FOUND);
  EXPECT_EQ(std::string(path), dir.Path("i/a.sonel"));
}

TEST(Preprocessor, IncludesStayInsideTheirFolder) {
  // The program sits in lib/; x.sonel and the folder out/ lie beside lib/,
  // and links inside lib/ lead out to them.
  TempDir dir;
  dir.Write("lib/a.sonel", "a\n");
  dir.Write("lib/sub/a.sonel", "a\n");
  dir.Write("x.sonel", "x\n");
  dir.Write("out/x.sonel", "x\n");
  std::filesystem::create_directory_symlink(dir.Path("out"), dir.Path("lib/away"));
  std::filesystem::create_symlink(dir.Path("x.sonel"), dir.Path("lib/link.sonel"));
  std::filesystem::create_symlink("sub/a.sonel", dir.Path("lib/near.sonel"));
  const std::string main = dir.Write("lib/main.sonel", "");
  const struct {
    std::string name;
    bool refused;
  } cases[] = {
      {"a.sonel", false},         {"sub/a.sonel", false},     {"sub/../a.sonel", false},
      {"./sub/./a", false},       {"near.sonel", false},      {"../x.sonel", true},
      {"sub/../../x.sonel", true}, {"sub\\..\\..\\x.sonel", true}, {"/etc/passwd", true},
      {"away/x.sonel", true},     {"link.sonel", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Context ctx;
    Placed(ctx, "#include \"" + c.name + "\"\n", main.c_str());
    const std::vector<std::string> refusal{main + ":1:1: include \"" + c.name + "\" leaves its folder"};
    EXPECT_EQ(ctx.Messages(), c.refused ? refusal : std::vector<std::string>{});
  }
  // The include folder is held to the same rule.
  const std::string include_dir = dir.Path("lib");
  const std::string elsewhere = dir.Path("elsewhere/main.sonel");
  Context ctx(nullptr, include_dir.c_str());
  char path[1024];
  EXPECT_EQ(tv_find_include(ctx.get(), elsewhere.c_str(), "../x", path, sizeof path), TV_INCLUDE_OUTSIDE);
  EXPECT_EQ(tv_find_include(ctx.get(), elsewhere.c_str(), "away/x", path, sizeof path), TV_INCLUDE_OUTSIDE);
  EXPECT_EQ(tv_find_include(ctx.get(), elsewhere.c_str(), "sub/a", path, sizeof path), TV_INCLUDE_FOUND);
  EXPECT_EQ(std::string(path), dir.Path("lib/sub/a.sonel"));
}

TEST(Preprocessor, IncludeNestingIsLimited) {
  TempDir dir;
  dir.Write("loop.sonel", "step\n#include \"loop\"\n");
  const std::string main = dir.Write("main.sonel", "");
  Context ctx;
  const std::vector<std::string> placed =
      Placed(ctx, "#include \"loop\"\nafter\n", main.c_str(), dir.path().string() + "/");
  EXPECT_EQ(ctx.Messages(), std::vector<std::string>{dir.Path("loop.sonel") + ":2:1: includes nested too deeply"});
  // Each level up to the limit was read, and the main file goes on afterwards.
  EXPECT_EQ(std::count(placed.begin(), placed.end(), "step@loop.sonel:1"), TV_MAX_INCLUDE_DEPTH);
  EXPECT_EQ(placed.back(), "after@main.sonel:2");
}

TEST(Preprocessor, OnlyRegularFilesOfBoundedSizeAreRead) {
  TempDir dir;
  const std::string main = dir.Write("main.sonel", "");
  ASSERT_EQ(mkfifo(dir.Path("pipe.sonel").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.Path("folder.sonel"));
  {
    // One byte above the cap, as a sparse file.
    std::ofstream(dir.Path("big.sonel"), std::ios::binary);
    std::filesystem::resize_file(dir.Path("big.sonel"), TV_MAX_INCLUDE_SIZE + 1);
  }
  // A name cut at its 255-byte limit names no file, even when the cut name exists.
  const std::string long_name(255, 'n');
  dir.Write(long_name, "x\n");
  Context ctx;
  Placed(ctx, "#include \"pipe.sonel\"\n#include \"folder\"\n#include \"big\"\n#include \"" + long_name + "m\"\n",
         main.c_str());
  EXPECT_EQ(ctx.Messages(),
            (std::vector<std::string>{main + ":1:1: cannot find include \"pipe.sonel\"",
                                      main + ":2:1: cannot find include \"folder\"",
                                      main + ":3:1: could not read include \"" + dir.Path("big.sonel") + "\"",
                                      main + ":4:1: cannot find include \"" + long_name + "\""}));
  EXPECT_EQ(tv_open_file(dir.Path("pipe.sonel").c_str(), "rb"), nullptr);
  EXPECT_FALSE(tv_file_exists("/dev/null"));
  EXPECT_TRUE(tv_file_exists(main.c_str()));
  EXPECT_FALSE(tv_file_exists("bad\xC3(utf8"));
  std::size_t size = 0;
  EXPECT_STREQ(tv_read_file(ctx.get(), dir.Write("three.sonel", "abc").c_str(), &size), "abc");
  EXPECT_EQ(size, 3u);
}

TEST(Preprocessor, BytesReadForAllIncludesAreBounded) {
  // A file of zero bytes reads as an empty text, so only the bound on the
  // bytes read stops repeated includes of it from filling memory.
  TempDir dir;
  const std::string main = dir.Write("main.sonel", "");
  {
    std::ofstream(dir.Path("zeros.sonel"), std::ios::binary);
    std::filesystem::resize_file(dir.Path("zeros.sonel"), TV_MAX_INCLUDE_SIZE);
  }
  std::string text;
  const int fit = static_cast<int>(TV_MAX_INCLUDE_TOTAL / TV_MAX_INCLUDE_SIZE);
  for (int i = 0; i <= fit + 1; ++i) text += "#include \"zeros\"\n";
  Context ctx;
  Placed(ctx, text, main.c_str());
  const std::string refused = "could not read include \"" + dir.Path("zeros.sonel") + "\"";
  EXPECT_EQ(ctx.Messages(), (std::vector<std::string>{main + ":" + std::to_string(fit + 1) + ":1: " + refused,
                                                      main + ":" + std::to_string(fit + 2) + ":1: " + refused}));
}

// While set, the thread's arenas get no new block; unset again at scope end.
class ArenaRefusesBlocks {
 public:
  ArenaRefusesBlocks() { tv_testing_refuse_arena_blocks(true); }
  ~ArenaRefusesBlocks() { tv_testing_refuse_arena_blocks(false); }
  ArenaRefusesBlocks(const ArenaRefusesBlocks&) = delete;
  ArenaRefusesBlocks& operator=(const ArenaRefusesBlocks&) = delete;
};

TEST(Preprocessor, AnIncludeWhoseNameCannotBeKeptIsLeftOut) {
  // Memory runs out just before the included file's name is kept: the file
  // (or the library) is left out, and only the lack of memory is reported.
  TempDir dir;
  const std::string main = dir.Write("main.sonel", "");
  dir.Write("part.sonel", "part_text\n");
  for (const char* include : {"#include \"part\"\n", "#include \"music\"\n"}) {
    Context ctx;
    tv_strbuf out{};
    out.ctx = ctx.get();
    const char* file = tv_intern(ctx.get(), main.c_str());
    tv_strbuf_append(&out, "start\n", -1);  // the text's buffer is taken while memory lasts
    {
      ArenaRefusesBlocks refuse;
      while (tv_arena_alloc(ctx.get(), 8) != nullptr) {
      }
      tv_preprocess(ctx.get(), include, file, &out);
    }
    EXPECT_STREQ(out.text, "start\n\n") << include;
    EXPECT_EQ(ctx.Messages(), std::vector<std::string>{"<input>:0:0: out of memory"}) << include;
  }
}

TEST(Preprocessor, ADefineWhoseNameCannotBeKeptIsLeftOut) {
  Context ctx;
  tv_strbuf out{};
  out.ctx = ctx.get();
  const char* file = tv_intern(ctx.get(), "main.sonel");
  tv_strbuf_append(&out, "start\n", -1);
  {
    ArenaRefusesBlocks refuse;
    while (tv_arena_alloc(ctx.get(), 8) != nullptr) {
    }
    tv_preprocess(ctx.get(), "#define LOUD\n", file, &out);
  }
  EXPECT_EQ(ctx.Messages(), std::vector<std::string>{"<input>:0:0: out of memory"});
}

TEST(Preprocessor, PathHelpers) {
  char out[8];
  const struct {
    const char* path;
    const char* dir;
    bool fits;
  } dirs[] = {{"a/b/c.sonel", "a/b", true}, {"c.sonel", ".", true},  {"", ".", true},
              {"x\\y.sonel", "x", true},    {"/r.sonel", "/", true}, {"longer/than/eight", "longer/", false}};
  for (const auto& d : dirs) {
    EXPECT_EQ(tv_dirname(d.path, out, sizeof out), d.fits) << d.path;
    EXPECT_STREQ(out, d.dir) << d.path;
  }
  char joined[16];
  EXPECT_TRUE(tv_path_join(joined, sizeof joined, "", "n"));
  EXPECT_STREQ(joined, "n");
  EXPECT_TRUE(tv_path_join(joined, sizeof joined, "d/", "n"));
  EXPECT_STREQ(joined, "d/n");
  EXPECT_TRUE(tv_path_join(joined, sizeof joined, "d", "n"));
  EXPECT_STREQ(joined, "d/n");
  EXPECT_TRUE(tv_path_join(joined, sizeof joined, "d\\", "n"));
  EXPECT_STREQ(joined, "d\\n");
  EXPECT_TRUE(tv_ends_with("a.sonas", ".sonas"));
  EXPECT_FALSE(tv_ends_with("sonas", ".sonas"));
  // A suffix longer than the text never matches, whatever stands before the text.
  const char both[] = "my.sonas";
  EXPECT_FALSE(tv_ends_with(both + 2, both));
  EXPECT_FALSE(tv_path_join(joined, sizeof joined, "directory", "name.sonel"));
}

}  // namespace
}  // namespace tvtest
