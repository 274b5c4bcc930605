// The kinds of objects that the Direct3D 11 stand-in and the Direct3D 12
// layer file in the kernel-object table, and the counter behind a fence of
// the Direct3D 11 stand-in, which the Direct3D 12 layer opens too.
#pragma once

#include <atomic>
#include <cstdint>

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

}  // namespace d3dshared
