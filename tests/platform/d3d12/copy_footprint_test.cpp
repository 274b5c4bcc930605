// The copy footprint of a texture, which the upload ring, the read-backs and
// the stand-in's textures size their buffers by: rows are padded to 256
// bytes, except the last, so a buffer of the total size holds the copy and
// no more.
#include <gtest/gtest.h>

#include "platform/d3d12/d3d12.h"
#include "platform/d3d12/d3d12_fake.h"

namespace d3d12 {
namespace {

TEST(CopyFootprint, RowsArePaddedToTheAlignmentButNotTheLast) {
  const std::shared_ptr<fake::System> system = fake::Install();
  system->adapters.emplace_back();
  std::shared_ptr<Factory> factory;
  std::shared_ptr<Adapter> adapter;
  std::shared_ptr<Device> device;
  ASSERT_EQ(CreateDXGIFactory2(0, &factory), S_OK);
  ASSERT_EQ(factory->EnumAdapterByGpuPreference(0, &adapter), S_OK);
  ASSERT_EQ(D3D12CreateDevice(adapter.get(), D3D_FEATURE_LEVEL_11_0, &device), S_OK);

  struct Case {
    Format format;
    std::uint64_t width;
    std::uint32_t height;
    std::uint32_t pitch;
    std::uint64_t rowSize, total;
  };
  const Case cases[] = {
      {Format::B8G8R8A8_UNORM, 3, 2, 256, 12, 256 + 12},
      {Format::B8G8R8A8_UNORM, 64, 1, 256, 256, 256},  // one row: nothing to pad
      {Format::B8G8R8A8_UNORM, 65, 3, 512, 260, 2 * 512 + 260},
      {Format::R16G16B16A16_FLOAT, 33, 3, 512, 264, 2 * 512 + 264},
      {Format::R8_UNORM, 2048, 2048, 2048, 2048, 2048ull * 2048},  // the glyph atlas: rows already aligned
      {Format::R8_UNORM, 1, 4, 256, 1, 3 * 256 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    PlacedFootprint footprint;
    std::uint32_t rows = 0;
    std::uint64_t rowSize = 0, total = 0;
    device->GetCopyableFootprints({.dimension = ResourceDimension::TEXTURE2D, .width = c.width, .height = c.height,
                                   .format = c.format},
                                  &footprint, &rows, &rowSize, &total);
    EXPECT_EQ(footprint.offset, 0u);
    EXPECT_EQ(footprint.width, c.width);
    EXPECT_EQ(footprint.height, c.height);
    EXPECT_EQ(footprint.row_pitch, c.pitch);
    EXPECT_EQ(footprint.row_pitch % TEXTURE_DATA_PITCH_ALIGNMENT, 0u);
    EXPECT_EQ(rows, c.height);
    EXPECT_EQ(rowSize, c.rowSize);
    EXPECT_EQ(total, c.total);
  }
  // A buffer has no texture footprint.
  PlacedFootprint footprint;
  std::uint64_t total = 1;
  device->GetCopyableFootprints({.dimension = ResourceDimension::BUFFER, .width = 100}, &footprint, nullptr, nullptr,
                                &total);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(footprint.row_pitch, 0u);
  device.reset();
  InstallBackend(nullptr);
}

}  // namespace
}  // namespace d3d12
