// The kinds of objects that the Direct3D 11 stand-in and the Direct3D 12
// layer file in the kernel-object table, and what a handle of the stand-in
// holds that the Direct3D 12 layer opens too: the counter behind a fence and
// the memory behind a texture.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace d2d {
struct PixelStore;
}  // namespace d2d

namespace d3dshared {

constexpr std::uint32_t kD3D11Texture = 0x44313154;  // "D11T"
constexpr std::uint32_t kD3D11Fence = 0x44313146;    // "D11F"
constexpr std::uint32_t kD3D12Fence = 0x44313246;    // "D12F"
constexpr std::uint32_t kD3D12Resource = 0x44313252;  // "D12R"

// The value of a Direct3D 11 fence: work there is synchronous, so the value
// is the completed one.
struct Counter {
  std::atomic<std::uint64_t> value{0};
};

// The part of a shared Direct3D 11 texture that the Direct3D 12 layer reads:
// its size, its DXGI format number and its memory (processor memory, rows of
// the store's stride). The stand-in files a record that begins with this.
struct TexturePixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format = 0;
  std::shared_ptr<d2d::PixelStore> store;
};

}  // namespace d3dshared
