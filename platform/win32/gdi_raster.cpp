// GDI paint records drawn with the drawing layer (fills and frames) and the
// text layer (single lines, vertically centred, trimmed with an ellipsis),
// one frame per paint, in pixels at 96 DIPs per inch.
#include "platform/win32/gdi_raster.h"

#include <algorithm>
#include <memory>

#include "platform/d2d/d2d.h"
#include "platform/d2d/dxgi.h"
#include "platform/dwrite/d2d_text.h"
#include "platform/dwrite/dwrite.h"
#include "platform/win32/gdi_paint.h"
#include "platform/win32/present.h"

namespace win32 {

namespace {

// One paint's operations are drawn in order into an off-screen bitmap, which is copied to a
// CPU-readable one, mapped and passed to PresentFrame. InstallGdiRasterizer registers Rasterize,
// and ClosePaintRecord then calls it on the thread that ends the paint. The factories and the
// context are made once per thread and reused, while bitmaps and brushes are made anew for each
// paint. If a bitmap, the drawing or the readback fails, nothing is presented.
d2d::ColorF ToColor(COLORREF c) {
  // COLORREF holds red in its lowest byte: 0x0080FF gives red 1.0, green about 0.5 and blue 0.
  // Alpha is always 1.
  return {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>((c >> 16) & 0xFF) / 255.0f, 1.0f};
}

// The drawing objects of the UI thread, made on first use.
struct Drawing {
  std::shared_ptr<d2d::Factory> factory;
  std::shared_ptr<d2d::Device> device;
  std::shared_ptr<d2d::DeviceContext> context;
  std::shared_ptr<dwrite::Factory> text;
  // True only when every object was made. The set-up runs once per thread, so after a failure that
  // thread does not try again.
  bool ready = false;
};

Drawing& ThreadDrawing() {
  thread_local Drawing drawing = [] {
    Drawing d;
    std::shared_ptr<d2d::DxgiDevice> dxgi;
    // Each device step needs the object made before it, so the chain stops at the first failure.
    d.ready = d2d::D2D1CreateFactory(d2d::FactoryType::SINGLE_THREADED, &d.factory) == S_OK &&
              d2d::CreateDxgiDevice(&dxgi) == S_OK && d.factory->CreateDevice(dxgi, &d.device) == S_OK &&
              d.device->CreateDeviceContext(d2d::DeviceContextOptions::NONE, &d.context) == S_OK &&
              dwrite::CreateFactory(dwrite::FactoryType::Isolated, &d.text) == dwrite::kOk;
    return d;
  }();
  return drawing;
}

void DrawText(Drawing& d, const GdiPaintOp& op, d2d::Brush* brush) {
  const float width = static_cast<float>(op.rect.right - op.rect.left);
  const float height = static_cast<float>(op.rect.bottom - op.rect.top);
  if (width <= 0 || height <= 0 || op.text.empty()) return;
  std::shared_ptr<dwrite::TextFormat> format;
  const dwrite::TextFormatDesc desc{.familyName = op.font_face,
                                    .fontWeight = static_cast<dwrite::FontWeight>(std::clamp(op.font_weight, 1, 999)),
                                    .fontStyle = op.italic ? dwrite::FontStyle::Italic : dwrite::FontStyle::Normal,
                                    .fontSize = static_cast<float>(op.font_height),
                                    .localeName = L"en-us"};
  if (d.text->CreateTextFormat(desc, &format) != dwrite::kOk) return;
  format->SetWordWrapping(dwrite::WordWrapping::NoWrap);
  if (op.format & DT_VCENTER) format->SetParagraphAlignment(dwrite::ParagraphAlignment::Center);
  // If the sign cannot be made, the text is still drawn and is cut off at the rectangle by CLIP.
  if (op.format & DT_END_ELLIPSIS) {
    std::shared_ptr<dwrite::InlineObject> sign;
    if (d.text->CreateEllipsisTrimmingSign(*format, &sign) == dwrite::kOk) {
      format->SetTrimming({.granularity = dwrite::TrimmingGranularity::Character}, sign);
    }
  }
  std::shared_ptr<dwrite::TextLayout> layout;
  // The layout box has the size of the operation's rectangle; centring and trimming are measured
  // against it.
  if (d.text->CreateTextLayout(op.text, *format, width, height, &layout) != dwrite::kOk) return;
  dwrite::DrawTextLayout(d.context.get(), {static_cast<float>(op.rect.left), static_cast<float>(op.rect.top)}, *layout,
                         brush, dwrite::DrawTextOptions::CLIP);
}

void Rasterize(HWND hwnd, int width, int height, const std::vector<GdiPaintOp>& ops) {
  Drawing& d = ThreadDrawing();
  if (!d.ready || width <= 0 || height <= 0) return;
  const d2d::SizeU size{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  const d2d::BitmapProperties1 target_props{.pixelFormat = {d2d::DxgiFormat::B8G8R8A8_UNORM,
                                                            d2d::AlphaMode::PREMULTIPLIED},
                                            .dpiX = 96,
                                            .dpiY = 96,
                                            .bitmapOptions = d2d::BITMAP_OPTIONS_TARGET};
  std::shared_ptr<d2d::Bitmap> target;
  if (d.context->CreateBitmap(size, nullptr, 0, target_props, &target) != S_OK) return;
  d.context->SetTarget(target);
  // At 96 DPI one drawing unit is one pixel, so the recorded coordinates and font heights go in
  // unscaled.
  d.context->SetDpi(96, 96);
  d.context->BeginDraw();
  d.context->Clear(nullptr);
  for (const GdiPaintOp& op : ops) {
    std::shared_ptr<d2d::SolidColorBrush> brush;
    // A brush that cannot be made skips this operation only; the rest of the paint goes on.
    if (d.context->CreateSolidColorBrush(ToColor(op.color), &brush) != S_OK) continue;
    const d2d::RectF r{static_cast<float>(op.rect.left), static_cast<float>(op.rect.top),
                       static_cast<float>(op.rect.right), static_cast<float>(op.rect.bottom)};
    switch (op.kind) {
      case GdiPaintOp::Kind::Fill:
        d.context->FillRectangle(r, brush.get());
        break;
      case GdiPaintOp::Kind::Frame: {
        // A GDI frame lies inside the rectangle's edges.
        const float half = static_cast<float>(op.width) / 2;
        // A stroke is centred on its path, so the path moves inwards by half the width. With left
        // = 10 and width 2 it runs at 11 and covers 10 to 12.
        d.context->DrawRectangle({r.left + half, r.top + half, r.right - half, r.bottom - half}, brush.get(),
                                 static_cast<float>(op.width));
        break;
      }
      case GdiPaintOp::Kind::Text:
        DrawText(d, op, brush.get());
        break;
    }
  }
  // The drawing calls above return no result of their own; their errors show up here.
  const HRESULT drawn = d.context->EndDraw();
  // Done before the result is checked, so the reused context does not hold on to this paint's
  // bitmap after a failure either.
  d.context->SetTarget(nullptr);
  if (drawn != S_OK) return;
  std::shared_ptr<d2d::Bitmap> readback;
  // The target cannot be mapped for reading, so its pixels go through a second bitmap that is
  // CPU-readable and, as that option requires, cannot be drawn.
  const d2d::BitmapProperties1 read_props{.pixelFormat = target->GetPixelFormat(),
                                          .bitmapOptions =
                                              d2d::BITMAP_OPTIONS_CPU_READ | d2d::BITMAP_OPTIONS_CANNOT_DRAW};
  if (d.context->CreateBitmap(size, nullptr, 0, read_props, &readback) != S_OK ||
      readback->CopyFromBitmap(nullptr, target.get(), nullptr) != S_OK) {
    return;
  }
  d2d::MappedRect mapped;
  if (readback->Map(d2d::MAP_OPTIONS_READ, &mapped) != S_OK) return;
  // The mapped pitch is passed on because rows may be longer than width * 4 bytes. The call must
  // come before Unmap, which ends the use of mapped.bits.
  PresentFrame(hwnd, mapped.bits, width, height, static_cast<int>(mapped.pitch));
  readback->Unmap();
}

}  // namespace

void InstallGdiRasterizer() { SetGdiRasterizer(Rasterize); }

}  // namespace win32
