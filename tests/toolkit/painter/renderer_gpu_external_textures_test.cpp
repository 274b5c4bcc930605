// Textures of the shared graphics device drawn by a painter with a GPU
// renderer (Fake runtime): opened once, through the device's registry when
// they are filed there, showing the pixels of the device's last signalled
// fence value, refused when their size or format is not the one drawn, and let
// go once many are held and they were not drawn for a long time.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d12/d3d11.h"
#include "platform/win32/sync.h"
#include "tests/toolkit/gpu/runtime/fake_runtime.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

using gpu::testing::FakeRuntime;

// Device textures are drawn through a GPU painter, and the tests check which texture index each
// draw records, what pixels that index holds and how many draws failed. ExternalTexturePainter
// joins the runtime, renderer and device: Frame draws a list of textures and returns their
// indices, and PixelsAt reads one index back. Key, the address of the Direct3D texture, ties a
// texture to its registration and its open index. The device fence belongs to the whole process,
// so the test that needs it absent skips itself if it exists, and the others signal it before
// drawing. SolidBgra supplies opaque pixels, four bytes each.
std::vector<std::uint8_t> SolidBgra(std::uint8_t blue, std::uint8_t green, std::uint8_t red, int pixels) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < pixels; ++i) out.insert(out.end(), {blue, green, red, 255});
  return out;
}

// A GPU offscreen painter on the Fake runtime beside the shared graphics
// device (the stand-in), whose textures it draws.
struct ExternalTexturePainter {
  // Members are built in the order they are declared, so the runtime exists before the renderer
  // attaches in the initialiser of ready, and it is destroyed after the renderer.
  FakeRuntime fake;
  Renderer renderer;
  // Setup runs as the struct is constructed, and the target is only created if attaching worked.
  // Tests check this flag before they use the other members.
  bool ready = renderer.AttachOffscreen(8, 8, 96) && renderer.CreateOffscreenTarget();
  std::shared_ptr<GraphicsDevice> device = GraphicsDevice::Create(true, false, 0);

  std::shared_ptr<GraphicsTexture> Texture(const std::vector<std::uint8_t>& pixels, int width, int height) const {
    return device->CreateTextureBgra8(pixels.data(), width, height);
  }
  // The address identifies the texture only while it is alive, since a later texture may get the
  // same one. Tests therefore hold their textures for as long as they use the keys.
  static std::uint64_t Key(const GraphicsTexture& texture) {
    return reinterpret_cast<std::uintptr_t>(texture.texture.get());
  }
  // Dereferences the pointer without a check, so it may only be called once the painter is known
  // to be ready.
  render::GpuUiRenderer& Gpu() const { return *renderer.GpuRenderer(); }
  // One frame drawing each texture at its size; the texture index each draw
  // records, all bits for a draw that records nothing.
  std::vector<std::uint32_t> Frame(const std::vector<const GraphicsTexture*>& textures) {
    std::vector<std::uint32_t> drawn;
    // A frame that cannot begin gives an empty list, on which the callers' at(0) throws instead of
    // reading past the end.
    if (!renderer.BeginFrame()) return drawn;
    const auto& records = renderer.CurrentRecorder()->ImageDraws();
    for (const GraphicsTexture* t : textures) {
      // A refused draw adds no record, so comparing the count before and after tells it apart from
      // a recorded one. Looking only at the last record would return the previous texture's index.
      const std::size_t before = records.size();
      renderer.DrawExternalTexture(t->texture.get(), static_cast<std::int32_t>(t->width),
                                   static_cast<std::int32_t>(t->height), {0, 0, 4, 4}, 1.0f,
                                   TextureOrientation::None);
      drawn.push_back(records.size() > before ? records.back().texture : render::kInvalidTextureIndex);
    }
    // The frame is ended even when the list is empty; tests pass an empty list just to move the
    // frame count on.
    EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
    return drawn;
  }
  std::vector<std::uint8_t> PixelsAt(std::uint32_t index) const {
    std::vector<std::uint8_t> pixels;
    EXPECT_TRUE(Gpu().Runtime()->ReadbackTexture(Gpu().TextureAt(index), pixels, 0));
    return pixels;
  }
};

TEST(RendererGpuExternalTextures, WithoutADeviceFenceNothingIsDrawn) {
  // The device fence is process-wide and outlives its device.
  if (GraphicsDevice::DeviceFenceHandle() != nullptr) GTEST_SKIP() << "an earlier test made the device fence";
  ExternalTexturePainter p;
  ASSERT_TRUE(p.ready);
  const auto texture = p.Texture(SolidBgra(0, 0, 255, 4), 2, 2);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(p.Frame({texture.get()}), std::vector<std::uint32_t>{render::kInvalidTextureIndex});
  EXPECT_EQ(p.renderer.ExternalDraws(), 1u);
  // The attempt counts both as a draw and as a failure.
  EXPECT_EQ(p.renderer.ExternalDrawFailures(), 1u);
  EXPECT_EQ(p.Gpu().TextureIndexOf(ExternalTexturePainter::Key(*texture)), render::kInvalidTextureIndex);
  // A fence that was made but never signalled vouches for no pixels either.
  ASSERT_NE(p.device->CreateSharedFence(), nullptr);
  // A value of 0 means that nothing has been signalled yet, although the fence now exists.
  ASSERT_EQ(GraphicsDevice::DeviceFenceValue(), 0u);
  EXPECT_EQ(p.Frame({texture.get()}), std::vector<std::uint32_t>{render::kInvalidTextureIndex});
  EXPECT_EQ(p.renderer.ExternalDrawFailures(), 2u);
  EXPECT_EQ(p.Gpu().TextureIndexOf(ExternalTexturePainter::Key(*texture)), render::kInvalidTextureIndex)
      << "nothing was opened";
}

TEST(RendererGpuExternalTextures, ATextureOpensOnceAndShowsThePixelsOfTheLastSignalledValue) {
  ExternalTexturePainter p;
  ASSERT_TRUE(p.ready);
  ASSERT_NE(p.device->SignalSharedFence(), 0u);
  const auto red = SolidBgra(0, 0, 255, 4);
  const auto green = SolidBgra(0, 255, 0, 4);
  const auto texture = p.Texture(red, 2, 2);
  const auto other = p.Texture(green, 2, 2);
  ASSERT_TRUE(texture && other);

  // The texture is drawn twice in one frame, so the second draw must find what the first one
  // opened.
  const std::vector<std::uint32_t> drawn = p.Frame({texture.get(), texture.get()});
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NE(drawn[0], render::kInvalidTextureIndex);
  EXPECT_EQ(drawn[1], drawn[0]) << "opened once";
  EXPECT_EQ(p.Gpu().TextureIndexOf(ExternalTexturePainter::Key(*texture)), drawn[0]);
  // The green texture was never drawn, so it has not been opened and does not count.
  EXPECT_EQ(p.Gpu().LiveTextureCount(), 1u);
  EXPECT_EQ(p.PixelsAt(drawn[0]), red);

  // New pixels show once the device signals after writing them.
  p.device->ImmediateContext()->CopyResource(texture->texture.get(), other->texture.get());
  EXPECT_EQ(p.Frame({texture.get()}), std::vector<std::uint32_t>{drawn[0]});
  EXPECT_EQ(p.PixelsAt(drawn[0]), red) << "not signalled yet";
  ASSERT_NE(p.device->SignalSharedFence(), 0u);
  EXPECT_EQ(p.Frame({texture.get()}), std::vector<std::uint32_t>{drawn[0]});
  EXPECT_EQ(p.PixelsAt(drawn[0]), green);
  EXPECT_EQ(p.Gpu().LiveTextureCount(), 1u);
  // Two draws in the first frame and one in each of the next two make four.
  EXPECT_EQ(p.renderer.ExternalDraws(), 4u);
  EXPECT_EQ(p.renderer.ExternalDrawFailures(), 0u);
}

TEST(RendererGpuExternalTextures, ARegisteredTextureIsOpenedAgainForEachRegistration) {
  ExternalTexturePainter p;
  ASSERT_TRUE(p.ready);
  ASSERT_NE(p.device->SignalSharedFence(), 0u);
  const auto texture = p.Texture(SolidBgra(255, 0, 0, 4), 2, 2);
  ASSERT_NE(texture, nullptr);
  const std::uint64_t key = ExternalTexturePainter::Key(*texture);
  // Each call creates a new handle to the same texture, so the two registrations differ in their
  // handle while the key stays the same.
  auto share = [&texture] {
    win32::HANDLE handle = nullptr;
    EXPECT_EQ(texture->texture->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &handle), d2d::S_OK);
    return handle;
  };

  GraphicsDevice::RegisterSharedTexture(key, share(), 2, 2, true);
  const std::uint32_t first = p.Frame({texture.get()}).at(0);
  ASSERT_NE(first, render::kInvalidTextureIndex);
  EXPECT_EQ(p.Frame({texture.get()}).at(0), first) << "the same registration";

  GraphicsDevice::RegisterSharedTexture(key, share(), 2, 2, true);
  // The key and the texture are unchanged, so only the new registration can cause the second
  // opening. The lookup by key must then give the new index.
  const std::uint32_t second = p.Frame({texture.get()}).at(0);
  EXPECT_NE(second, render::kInvalidTextureIndex);
  EXPECT_NE(second, first);
  EXPECT_EQ(p.Gpu().TextureIndexOf(key), second);
  // Four frames that draw nothing give the replaced opening time to be retired before the count is
  // read.
  for (int frame = 0; frame < 4; ++frame) p.Frame({});
  EXPECT_EQ(p.Gpu().TexturesRetired(), 1u) << "the first opening was let go";
  EXPECT_EQ(p.renderer.ExternalDrawFailures(), 0u);
  // The registry is static and would keep the entry after this painter is gone, under an address
  // that another texture may get later.
  GraphicsDevice::UnregisterSharedTexture(key);
}

TEST(RendererGpuExternalTextures, DrawsThatDoNotFitTheTextureFailAndLeaveNothingOpen) {
  ExternalTexturePainter p;
  ASSERT_TRUE(p.ready);
  ASSERT_NE(p.device->SignalSharedFence(), 0u);
  const auto opened = p.Texture(SolidBgra(9, 9, 9, 4), 2, 2);
  const auto registered = p.Texture(SolidBgra(9, 9, 9, 4), 2, 2);
  const std::vector<std::uint16_t> halves(4 * 4, 0x3C00);
  const auto wide = p.device->CreateTextureRgba16Float(halves.data(), 2, 2);
  ASSERT_TRUE(opened && registered && wide);
  // Opens this texture at its right size, so that the first case meets one that is already open.
  ASSERT_NE(p.Frame({opened.get()}).at(0), render::kInvalidTextureIndex);

  // One refused draw: the size passed to the draw and, where registered_width is not 0, a
  // registration with that width and a height of 2. The usable flag has no effect in rows that are
  // not registered.
  struct Case {
    const char* what;
    const GraphicsTexture* texture;
    std::int32_t width, height;
    std::uint32_t registered_width;  // 0: not registered
    bool usable;
  };
  const Case cases[] = {
      {"an opened texture drawn at another size", opened.get(), 3, 2, 0, false},
      {"an unregistered texture of another size", registered.get(), 2, 3, 0, false},
      {"a texture of another format", wide.get(), 2, 2, 0, false},
      {"a registration of another size", registered.get(), 2, 2, 3, true},
      {"a registration that is not usable", registered.get(), 2, 2, 2, false},
  };
  // Read once before the loop and raised by one in each case, so a draw that failed twice or not
  // at all would show.
  std::uint64_t failures = p.renderer.ExternalDrawFailures();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t key = ExternalTexturePainter::Key(*c.texture);
    if (c.registered_width != 0) {
      win32::HANDLE handle = nullptr;
      ASSERT_EQ(c.texture->texture->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &handle), d2d::S_OK);
      GraphicsDevice::RegisterSharedTexture(key, handle, c.registered_width, 2, c.usable);
    }
    // Frame cannot be used here because it draws each texture at its own size, and some cases need
    // a wrong one.
    ASSERT_TRUE(p.renderer.BeginFrame());
    p.renderer.DrawExternalTexture(c.texture->texture.get(), c.width, c.height, {0, 0, 4, 4}, 1.0f,
                                   TextureOrientation::None);
    EXPECT_TRUE(p.renderer.CurrentRecorder()->ImageDraws().empty());
    EXPECT_TRUE(p.renderer.EndFrame(nullptr, nullptr));
    EXPECT_EQ(p.renderer.ExternalDrawFailures(), ++failures);
    // For the first case this also means that the refused draw closed the texture opened before
    // the loop.
    EXPECT_EQ(p.Gpu().TextureIndexOf(key), render::kInvalidTextureIndex);
    // Runs after each case, registered or not. Three rows use the same texture, so an entry left
    // behind would change the result of the next one.
    GraphicsDevice::UnregisterSharedTexture(key);
  }
}

TEST(RendererGpuExternalTextures, IdleTexturesAreLetGoOnceMoreThanTwelveAreOpen) {
  ExternalTexturePainter p;
  ASSERT_TRUE(p.ready);
  ASSERT_NE(p.device->SignalSharedFence(), 0u);
  std::vector<std::shared_ptr<GraphicsTexture>> textures;
  std::vector<const GraphicsTexture*> all;
  // Thirteen is one more than the twelve that may stay open without idle ones being let go. The
  // vector owns the textures, which keeps the raw pointers valid and the keys distinct.
  for (int i = 0; i < 13; ++i) {
    textures.push_back(p.Texture(SolidBgra(static_cast<std::uint8_t>(i), 0, 0, 1), 1, 1));
    ASSERT_NE(textures.back(), nullptr);
    all.push_back(textures.back().get());
  }
  p.Frame(all);  // drawn before the first present
  // Counts the textures whose key still has an index; each comparison adds 0 or 1.
  auto open_count = [&] {
    int open = 0;
    for (const auto& t : textures) open += p.Gpu().TextureIndexOf(ExternalTexturePainter::Key(*t)) != render::kInvalidTextureIndex;
    return open;
  };
  ASSERT_EQ(open_count(), 13);
  while (p.renderer.GpuFramesPresented() < 239) p.Frame({});
  // All thirteen were last drawn at 0 presents, so their age is 239, one short of the age at which
  // they go.
  p.renderer.PruneGpuTextures();
  EXPECT_EQ(open_count(), 13) << "239 presents old";
  // This leaves texture 0 with an age of 1 while the other twelve reach 240.
  p.Frame({all[0]});  // drawn at 239 presents, then the 240th
  EXPECT_EQ(open_count(), 13);
  p.renderer.PruneGpuTextures();
  // Going over twelve allows the pruning, but does not limit it to the excess: each idle texture
  // goes, not just one.
  EXPECT_EQ(open_count(), 1) << "the twelve idle ones went";
  EXPECT_NE(p.Gpu().TextureIndexOf(ExternalTexturePainter::Key(*textures[0])), render::kInvalidTextureIndex);
  EXPECT_EQ(p.renderer.ExternalDrawFailures(), 0u);
}

}  // namespace
}  // namespace vx::ui
