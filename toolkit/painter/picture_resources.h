// The painter's state for pictures: the image table, the caller-bitmap
// cache, the resource caches, the bitmaps over external textures, the
// colour-matrix effect chains, the spectrogram and icon caches and the
// waveform geometry slots. Only the
// painter's picture sources include this.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d2d/d2d.h"
#include "platform/d2d/svg.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/painter/renderer.h"

namespace d2d {
struct PixelStore;
}  // namespace d2d

namespace vx::ui::render {
struct ImageSource;
}  // namespace vx::ui::render

namespace vx::ui {

// One live image.
struct ImageRecord {
  std::shared_ptr<d2d::Bitmap> bitmap;  // released with the device resources
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool wide = false;           // 8-byte half-float pixels, else 4-byte BGRA
  bool premultiplied = false;  // the bitmap's alpha mode; opaque otherwise
  std::uint64_t version = 1;
  std::uint32_t texture_index = 0xFFFFFFFFu;  // in the GPU renderer's table; all bits for none
};

// A caller bitmap kept under its view key.
struct BitmapViewEntry {
  std::uint64_t version = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t stamp = 0;  // last use
  ImageAlpha alpha = ImageAlpha::Premultiplied;
  std::shared_ptr<d2d::Bitmap> bitmap;
};

// A colour-mapped spectrogram kept under the caller's key.
struct SpectrogramEntry {
  std::uint64_t version = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::shared_ptr<d2d::Bitmap> bitmap;
  std::vector<std::uint32_t> pixels;  // B8G8R8A8 words, alpha 255
};

// One slot of the waveform geometry cache: all outer and all inner bars of
// one column set.
struct WaveformGeometrySlot {
  std::uint64_t key = 0;
  std::uint64_t count = 0;
  std::uint64_t stamp = 0;
  bool valid = false;
  bool has_outer = false;
  bool has_inner = false;
  std::shared_ptr<d2d::PathGeometry> outer;
  std::shared_ptr<d2d::PathGeometry> inner;
};

// Colour contexts and the effects of the two colour-matrix paths: the
// normal path (sRGB input to scRGB, matrix, back to the display) and the
// wide path (extended-range input straight into the matrix).
struct ImageColorEffects {
  std::shared_ptr<d2d::ColorContext> srgb;
  std::shared_ptr<d2d::ColorContext> scrgb;
  std::shared_ptr<d2d::ColorContext> display;
  bool display_probed = false;
  std::shared_ptr<d2d::Effect> matrix;
  std::shared_ptr<d2d::Effect> input;
  std::shared_ptr<d2d::Effect> output;
  std::shared_ptr<d2d::Effect> scale;
  std::shared_ptr<d2d::Effect> wide_matrix;
  std::shared_ptr<d2d::Effect> wide_output;
  std::shared_ptr<d2d::Effect> wide_scale;
};

// The bitmap over an external texture's memory. The texture is known by its
// address, which a later texture may take: the memory it reads tells them apart.
struct ExternalBitmap {
  const d2d::PixelStore* store = nullptr;
  std::shared_ptr<d2d::Bitmap> bitmap;
};

// A texture of the shared Direct3D 11 device opened by the GPU renderer,
// filed under the texture's address, which is also its key in the renderer's
// table. An entry made from a handle of its own keeps the texture's memory:
// a later texture at the same address reads other memory and is not it.
struct GpuExternalTexture {
  std::shared_ptr<d2d::PixelStore> store;
  std::uint32_t texture_index = 0xFFFFFFFFu;  // all bits for none
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t sequence = 0;  // of the registry entry it was opened from
  std::uint64_t last_use = 0;  // the renderer's present count
};

// The source rectangle of a draw as texture coordinates over the image size;
// the whole image without a usable source.
render::ImageSource TextureSource(const Rect* source, float width, float height, std::uint32_t texture,
                                  float opacity);

struct AddressHash {
  std::size_t operator()(const char* address) const;  // 64-bit FNV-1a over the pointer's bytes
};

struct Renderer::PictureResources {
  // The image table: records outlive a release of the device resources
  // (their bitmaps do not); ids are never reused.
  std::unordered_map<ImageId, ImageRecord> images;
  ImageId next_id = 1;

  // Device-bound.
  std::unordered_map<std::uint64_t, BitmapViewEntry> views;
  std::uint64_t view_stamp = 0;
  std::uint64_t view_uploads = 0;
  std::unordered_map<std::int32_t, DecodedImage> resource_images;
  std::unordered_map<std::int32_t, std::shared_ptr<d2d::Bitmap>> resource_bitmaps;
  std::unordered_map<std::uint64_t, SpectrogramEntry> spectrograms;
  std::unordered_map<const char*, std::shared_ptr<d2d::SvgDocument>, AddressHash> icon_documents;
  std::unordered_map<const char*, Size, AddressHash> icon_sizes;
  std::unordered_map<const d3d11::Texture2D*, ExternalBitmap> external_bitmaps;
  // Bound to the GPU renderer: emptied when the painter drops it.
  std::unordered_map<std::uint64_t, GpuExternalTexture> gpu_external_textures;
  ImageColorEffects effects;

  // Made by the factory, so kept across device releases.
  std::array<WaveformGeometrySlot, 8> waveform_slots;
  std::uint64_t waveform_uses = 0;
  // Reused between calls (capacity kept).
  std::vector<WaveformColumn> columns;
  std::vector<d2d::RectF> sprite_destinations;
  std::vector<d2d::ColorF> sprite_colors;
};

}  // namespace vx::ui
