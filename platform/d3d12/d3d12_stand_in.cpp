// Textures of the Direct3D 11 stand-in opened on a device of this layer: the
// stand-in keeps its pixels in processor memory, so each opened texture is a
// texture of the device that the opening queue fills from that memory, at the
// opening and after every wait of the queue for a stand-in fence.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/d2d/dxgi.h"
#include "platform/d3d12/d3d12.h"

namespace d3d12 {

// d3d12.cpp: the memory behind an open stand-in texture handle, or null.
std::shared_ptr<d3dshared::TexturePixels> LookupStandInTexture(HANDLE handle);

namespace {

// One opened copy. The registry holds nothing alive: the copy goes with its
// last user, the device and the queue with the runtime that made them.
struct StandInCopy {
  std::weak_ptr<Resource> texture;
  std::weak_ptr<Device> device;
  std::weak_ptr<CommandQueue> queue;
  const CommandQueue* queue_address = nullptr;
  std::shared_ptr<d3dshared::TexturePixels> pixels;
};

std::mutex& StandInMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<StandInCopy>& StandInCopies() {
  static std::vector<StandInCopy> copies;
  return copies;
}

// Puts the stand-in's pixels into `texture` with one copy on `queue`. Rows
// the store does not have (it is never smaller than its texture) stay zero.
HRESULT FillFromStandIn(Device& device, CommandQueue& queue, Resource& texture,
                        const d3dshared::TexturePixels& pixels) {
  PlacedFootprint footprint;
  std::uint32_t rows = 0;
  std::uint64_t row_size = 0;
  std::uint64_t total = 0;
  device.GetCopyableFootprints(texture.GetDesc(), &footprint, &rows, &row_size, &total);
  if (total == 0 || !pixels.store) return E_INVALIDARG;
  const ResourceDesc buffer_desc{.dimension = ResourceDimension::BUFFER, .width = total};
  std::shared_ptr<Resource> upload;
  HRESULT result = device.CreateCommittedResource(HeapType::UPLOAD, buffer_desc, ResourceState::GENERIC_READ, &upload);
  if (Failed(result) || !upload) return Failed(result) ? result : E_OUTOFMEMORY;
  void* mapped = nullptr;
  result = upload->Map(0, &mapped);
  if (Failed(result) || !mapped) return Failed(result) ? result : E_FAIL;
  const d2d::PixelStore& store = *pixels.store;
  auto* to = static_cast<std::uint8_t*>(mapped);
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::uint8_t* row = to + std::uint64_t{footprint.row_pitch} * r;
    const std::uint64_t from = std::uint64_t{store.stride} * r;
    const std::uint64_t have =
        from < store.bytes.size() ? std::min<std::uint64_t>(row_size, store.bytes.size() - from) : 0;
    if (have != 0) std::memcpy(row, store.bytes.data() + from, have);
    std::memset(row + have, 0, row_size - have);
  }
  upload->Unmap(0);

  std::shared_ptr<CommandAllocator> allocator;
  result = device.CreateCommandAllocator(CommandListType::DIRECT, &allocator);
  if (Failed(result) || !allocator) return Failed(result) ? result : E_OUTOFMEMORY;
  std::shared_ptr<GraphicsCommandList> list;
  result = device.CreateCommandList(CommandListType::DIRECT, allocator.get(), &list);
  if (Failed(result) || !list) return Failed(result) ? result : E_OUTOFMEMORY;
  list->ResourceBarrier(&texture, ResourceState::COMMON, ResourceState::COPY_DEST);
  list->CopyTextureRegion({.resource = &texture, .footprint = false, .placed = {}},
                          {.resource = upload.get(), .footprint = true, .placed = footprint});
  list->ResourceBarrier(&texture, ResourceState::COPY_DEST, ResourceState::COMMON);
  result = list->Close();
  if (Failed(result)) return result;
  // The backends keep the buffer and the allocator until the queue has run
  // the copy, so they may go when this returns.
  return queue.ExecuteCommandLists(list.get());
}

}  // namespace

HRESULT OpenStandInTexture(const std::shared_ptr<Device>& device, const std::shared_ptr<CommandQueue>& queue,
                           HANDLE handle, std::shared_ptr<Resource>* resource) {
  if (!resource) return E_INVALIDARG;
  resource->reset();
  if (!device || !queue) return E_INVALIDARG;
  std::shared_ptr<d3dshared::TexturePixels> pixels = LookupStandInTexture(handle);
  if (!pixels || pixels->format != static_cast<std::uint32_t>(Format::B8G8R8A8_UNORM) || pixels->width == 0 ||
      pixels->height == 0) {
    return E_INVALIDARG;
  }
  const ResourceDesc desc{.dimension = ResourceDimension::TEXTURE2D,
                          .width = pixels->width,
                          .height = pixels->height,
                          .format = Format::B8G8R8A8_UNORM};
  std::shared_ptr<Resource> texture;
  HRESULT result = device->CreateCommittedResource(HeapType::DEFAULT, desc, ResourceState::COMMON, &texture);
  if (Failed(result) || !texture) return Failed(result) ? result : E_OUTOFMEMORY;
  result = FillFromStandIn(*device, *queue, *texture, *pixels);
  if (Failed(result)) return result;
  {
    std::lock_guard lock(StandInMutex());
    std::vector<StandInCopy>& copies = StandInCopies();
    std::erase_if(copies, [](const StandInCopy& c) { return c.texture.expired(); });
    copies.push_back({.texture = texture, .device = device, .queue = queue, .queue_address = queue.get(),
                      .pixels = std::move(pixels)});
  }
  *resource = std::move(texture);
  return S_OK;
}

HRESULT RefreshStandInTextures(CommandQueue* queue) {
  struct Due {
    std::shared_ptr<Resource> texture;
    std::shared_ptr<Device> device;
    std::shared_ptr<CommandQueue> queue;
    std::shared_ptr<d3dshared::TexturePixels> pixels;
  };
  std::vector<Due> due;
  {
    std::lock_guard lock(StandInMutex());
    std::vector<StandInCopy>& copies = StandInCopies();
    std::erase_if(copies, [](const StandInCopy& c) { return c.texture.expired() || c.queue.expired(); });
    for (const StandInCopy& c : copies) {
      if (c.queue_address != queue) continue;
      Due d{c.texture.lock(), c.device.lock(), c.queue.lock(), c.pixels};
      if (d.texture && d.device && d.queue) due.push_back(std::move(d));
    }
  }
  HRESULT first = S_OK;
  for (const Due& d : due) {
    const HRESULT result = FillFromStandIn(*d.device, *d.queue, *d.texture, *d.pixels);
    if (Failed(result) && first == S_OK) first = result;
  }
  return first;
}

}  // namespace d3d12
