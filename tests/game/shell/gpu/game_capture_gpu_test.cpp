// The game's capture scenes drawn through the GPU window path on lavapipe
// (the renderer switched on, the software adapter named as the preferred
// one) in this process, each against the same scene captured by the game
// program on the 2-D path: the whole frame within 40 dB PSNR, and every
// cell that shows a character within a bound on its mean and its worst
// difference. The GPU run must really draw on the GPU: it keeps its GPU
// renderer, presents frames and never falls back. One case runs scenes
// under the debug layer (the Vulkan validation layer) and expects no
// message from it. The back end is decided once per process, so every case
// runs in a process of its own. With VESK_CAPTURE_DIR set, each case leaves
// its two PNGs there to look at.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/utf.h"
#include "game/textmode/raster_cells.h"
#include "game/diagnostics/program_parts.h"
#include "game/shell/application.h"
#include "game/shell/shell.h"
#include "platform/d3d12/d3d12.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A cell that shows a character, in device pixels of the frame.
struct GlyphBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::uint32_t codePoint = 0;
};

// What the GPU run left behind.
struct GpuRun {
  int exitCode = -1;
  bool gpuRenderer = false;
  std::uint64_t framesPresented = 0;
  std::uint64_t recoveries = 0;
  std::string report;
  std::vector<GlyphBox> glyphs;
};

// The cells of a grid that show a character (not blank, foreground apart
// from background), as device-pixel boxes through the transform its last
// pass drew with.
void CollectGlyphs(const Vesk::CellGrid& grid, std::vector<GlyphBox>& out) {
  if (grid.painted.empty() || grid.cells.empty()) return;
  const float* m = grid.painted.front().transform;
  for (std::int32_t row = 0; row < grid.rows; ++row) {
    for (std::int32_t column = 0; column < grid.columns; ++column) {
      const Vesk::Cell* cell = grid.CellAt(column, row);
      // Characters drawn as text; shapes, tiles and marks are not glyphs.
      if (Vesk::IsBlank(cell->codePoint) || Vesk::IsDrawnGlyph(cell->codePoint, grid.look) ||
          cell->foreground == cell->background) {
        continue;
      }
      const vx::Rect r = grid.CellRectToPixels({column, row, 1, 1});
      const float x0 = r.x * m[0] + r.y * m[2] + m[4], y0 = r.x * m[1] + r.y * m[3] + m[5];
      const float x1 = (r.x + r.width) * m[0] + (r.y + r.height) * m[2] + m[4];
      const float y1 = (r.x + r.width) * m[1] + (r.y + r.height) * m[3] + m[5];
      out.push_back({static_cast<int>(std::lround(std::min(x0, x1))), static_cast<int>(std::lround(std::min(y0, y1))),
                     static_cast<int>(std::lround(std::max(x0, x1))),
                     static_cast<int>(std::lround(std::max(y0, y1))), cell->codePoint});
    }
  }
}

std::vector<std::string> CaptureWords(const std::string& scene, const std::string& look, const fs::path& png) {
  return {"tavrin-vesk", "--capture", png.string(), "--scene", scene, "--look", look};
}

// The scene on the GPU window path, in this process.
GpuRun CaptureOnGpu(const std::string& scene, const std::string& look, const fs::path& png) {
  GpuRun run;
  Vesk::ProgramParts parts = Vesk::GameProgramParts();
  Vesk::Shell* shell = nullptr;
  vx::ui::Window* window = nullptr;
  auto setup = parts.setupCaptureScene;
  parts.setupCaptureScene = [&](Vesk::Shell& s, const std::string& name, std::int32_t closed) {
    shell = &s;
    window = s.window();
    return setup(s, name, closed);
  };
  // Read at the start of every frame: the cells as the last frame drew them.
  auto clock = parts.shell.wallClock;
  EXPECT_TRUE(clock);
  parts.shell.wallClock = [&run, &shell, clock] {
    if (shell) {
      run.glyphs.clear();
      CollectGlyphs(shell->mainGrid(), run.glyphs);
      CollectGlyphs(shell->bootGrid(), run.glyphs);
    }
    return clock ? clock() : 0.0;
  };
  // After the run loop, while the window still stands.
  parts.platformShutdown = [&run, &window] {
    if (!window) return;
    vx::ui::Renderer& renderer = *window->WindowRenderer();
    run.gpuRenderer = renderer.HasGpuRenderer();
    run.framesPresented = renderer.GpuFramesPresented();
    run.recoveries = renderer.GpuRecoveries();
    run.report = vx::Utf16ToUtf8(renderer.GpuDiagnosticsReport());
  };
  const std::vector<std::string> words = CaptureWords(scene, look, png);
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  run.exitCode = Vesk::RunApplication(static_cast<int>(argv.size()), argv.data(), parts);
  return run;
}

// The same scene by the game program on the 2-D path; its exit code.
int CaptureOn2D(const std::string& scene, const std::string& look, const fs::path& png) {
  std::vector<std::string> words = CaptureWords(scene, look, png);
  words[0] = VESK_GAME_PROGRAM;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).starts_with("VX_GPU_RENDERER=")) continue;
    variables.emplace_back(*e);
  }
  variables.emplace_back("VX_GPU_RENDERER=0");
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, VESK_GAME_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Inside each character's cell: the mean difference per channel, and the
// largest difference of one channel.
constexpr double kGlyphMeanBound = 1.0;
constexpr int kGlyphWorstBound = 16;

struct Comparison {
  double psnr = 0;  // dB over the red, green and blue bytes; infinity when equal
  double differingShare = 0;  // pixels whose colour differs at all
  double worstGlyphMean = 0;  // the largest mean difference inside one glyph's box
  int worstGlyphPixel = 0;  // the largest difference of one channel inside any glyph's box
  GlyphBox worstGlyph;  // where that is
};

Comparison Compare(const vx::ui::DecodedImage& a, const vx::ui::DecodedImage& b, const std::vector<GlyphBox>& glyphs) {
  Comparison c;
  const std::size_t pixels = static_cast<std::size_t>(a.width) * a.height;
  double squares = 0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    bool differs = false;
    for (int k = 0; k < 3; ++k) {
      const double d = static_cast<double>(a.pixels[i * 4 + k]) - b.pixels[i * 4 + k];
      squares += d * d;
      differs = differs || d != 0;
    }
    differing += differs;
  }
  c.differingShare = static_cast<double>(differing) / static_cast<double>(pixels);
  const double mse = squares / static_cast<double>(pixels * 3);
  c.psnr = mse == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
  for (const GlyphBox& g : glyphs) {
    double sum = 0;
    int count = 0;
    for (int y = std::max(g.top, 0); y < std::min<int>(g.bottom, a.height); ++y) {
      for (int x = std::max(g.left, 0); x < std::min<int>(g.right, a.width); ++x) {
        for (int k = 0; k < 3; ++k) {
          const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4 + k;
          const int d = std::abs(static_cast<int>(a.pixels[at]) - static_cast<int>(b.pixels[at]));
          sum += d;
          ++count;
          if (d > c.worstGlyphPixel) {
            c.worstGlyphPixel = d;
            c.worstGlyph = g;
          }
        }
      }
    }
    if (count > 0) c.worstGlyphMean = std::max(c.worstGlyphMean, sum / count);
  }
  return c;
}

// A scratch folder for one case, removed at its end; with VESK_CAPTURE_DIR
// set the two PNGs are kept there.
class GameCaptureGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("VX_GPU_RENDERER", "1", 1);
    folder_ = fs::temp_directory_path() / ("vesk-gpu-capture-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const vx::gpu::AdapterInfo& adapter : vx::gpu::EnumerateAdapters()) {
      if (adapter.kind == vx::gpu::AdapterKind::Software) {
        vx::ui::render::GpuUiRenderer::SetPreferredAdapter(adapter.luid);
        found_ = true;
      }
    }
  }
  void TearDown() override {
    vx::ui::render::GpuUiRenderer::SetPreferredAdapter(0);
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Both captures of one scene and look, compared; the GPU run's facts.
  void CompareScene(const std::string& scene, const std::string& look, GpuRun* gpuRun = nullptr) {
    ASSERT_TRUE(found_) << "no software adapter is listed (is lavapipe installed?)";
    std::string name = scene + "-" + look;
    std::replace(name.begin(), name.end(), ':', '-');
    const fs::path gpuPng = folder_ / (name + "-gpu.png");
    const fs::path png2d = folder_ / (name + "-2d.png");
    const GpuRun run = CaptureOnGpu(scene, look, gpuPng);
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(CaptureOn2D(scene, look, png2d), 0);
    // Drawn on the GPU to the end.
    EXPECT_TRUE(run.gpuRenderer);
    EXPECT_GT(run.framesPresented, 0u);
    EXPECT_EQ(run.recoveries, 0u);
    const vx::ui::DecodedImage gpu = vx::ui::DecodeImageFile(gpuPng.wstring());
    const vx::ui::DecodedImage direct = vx::ui::DecodeImageFile(png2d.wstring());
    ASSERT_EQ(gpu.width, 1440u);
    ASSERT_EQ(gpu.height, 900u);
    ASSERT_EQ(direct.width, gpu.width);
    ASSERT_EQ(direct.height, gpu.height);
    const Comparison c = Compare(gpu, direct, run.glyphs);
    std::printf("%s: PSNR %.1f dB, %.2f %% of pixels differ, %zu glyph cells: worst mean %.2f, worst channel %d "
                "(U+%04X at %d,%d)\n",
                name.c_str(), c.psnr, 100.0 * c.differingShare, run.glyphs.size(), c.worstGlyphMean,
                c.worstGlyphPixel, c.worstGlyph.codePoint, c.worstGlyph.left, c.worstGlyph.top);
    EXPECT_GE(c.psnr, 40.0);
    EXPECT_EQ(run.glyphs.empty(), scene == "splash");  // the splash shows its logo, no characters
    EXPECT_LE(c.worstGlyphMean, kGlyphMeanBound);
    EXPECT_LE(c.worstGlyphPixel, kGlyphWorstBound);
    if (const char* keep = std::getenv("VESK_CAPTURE_DIR")) {
      fs::copy_file(gpuPng, fs::path(keep) / gpuPng.filename(), fs::copy_options::overwrite_existing);
      fs::copy_file(png2d, fs::path(keep) / png2d.filename(), fs::copy_options::overwrite_existing);
    }
    if (gpuRun) *gpuRun = run;
  }

  fs::path folder_;
  bool found_ = false;
};

struct SceneCase {
  const char* scene;
  const char* look;
};

class GameCaptureGpuScene : public GameCaptureGpu, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(GameCaptureGpuScene, MatchesThe2DPath) { CompareScene(GetParam().scene, GetParam().look); }

constexpr SceneCase kScenes[] = {
    {"splash", "classic"},   {"splash", "modern"},   {"title", "classic"},    {"title", "modern"},
    {"board", "classic"},    {"board", "modern"},    {"bench", "classic"},    {"bench", "modern"},
    {"bench:1-01:verify", "classic"}, {"bench:1-01:verify", "modern"},
    {"binder", "classic"},   {"binder", "modern"},   {"textmode", "classic"}, {"textmode", "modern"},
    {"options", "classic"},  {"options", "modern"},  {"credits", "classic"},  {"credits", "modern"},
    {"pause", "classic"},    {"pause", "modern"},
};

INSTANTIATE_TEST_SUITE_P(Scenes, GameCaptureGpuScene, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                           std::string name = std::string(info.param.scene) + "_" + info.param.look;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The busiest scene under the debug layer, the validation layer on every
// device of the process: it has nothing to say.
TEST_F(GameCaptureGpu, TheValidationLayerHasNothingToSay) {
  std::shared_ptr<d3d12::Debug> debug;
  ASSERT_EQ(d3d12::D3D12GetDebugInterface(&debug), d3d12::S_OK) << "is vulkan-validationlayers installed?";
  debug->EnableDebugLayer();
  GpuRun run;
  CompareScene("bench:1-01:verify", "modern", &run);
  EXPECT_NE(run.report.find("\n  debug layer: 0 messages"), std::string::npos) << run.report;
}

}  // namespace
