// Tinted SVG icons drawn through the 2-D layer's SVG documents.
#include "toolkit/chrome/svg_icon.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/d2d/d2d.h"
#include "platform/d2d/svg.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

// Parsed documents by text address; documents are recoloured as they are
// drawn, so each thread keeps its own.
d2d::SvgDocument* DocumentFor(const char* svg) {
  thread_local std::unordered_map<const char*, std::shared_ptr<d2d::SvgDocument>> cache;
  auto it = cache.find(svg);
  if (it != cache.end()) return it->second.get();
  std::shared_ptr<d2d::SvgDocument> document;
  if (d2d::FAILED(d2d::ParseSvgDocument(svg, {24, 24}, &document)) || !document || !document->root()) return nullptr;
  return cache.emplace(svg, std::move(document)).first->second.get();
}

// Turns every explicit colour of the element and its descendants into `color`.
void Recolor(d2d::SvgElement& element, const d2d::ColorF& color) {
  for (const char* name : {"stroke", "fill", "color"}) {
    std::string value;
    if (d2d::FAILED(element.GetAttributeValue(name, &value))) continue;
    if (value == "none" || value == "inherit" || value.rfind("url(", 0) == 0) continue;
    element.SetAttributeValue(name, color);
  }
  for (const auto& child : element.children())
    if (child) Recolor(*child, color);
}

}  // namespace

void DrawSvgIcon(Renderer& renderer, const char* svg, const Rect& rect, const Color& tint) {
  d2d::DeviceContext* context = renderer.Direct2DContext();
  if (!context || !svg || !(rect.width > 0) || !(rect.height > 0)) return;
  d2d::SvgDocument* document = DocumentFor(svg);
  if (!document) return;
  d2d::SvgElement& root = *document->root();
  Recolor(root, {tint.r, tint.g, tint.b, 1});
  root.SetAttributeValue("opacity", std::clamp(tint.a * renderer.CurrentOpacity(), 0.0f, 1.0f));
  // The document draws its view box into a 24 x 24 viewport; that square is
  // scaled to the rectangle's shorter side and centred.
  const float side = std::min(rect.width, rect.height);
  const float scale = side / 24.0f;
  Transform place;
  place.m11 = scale;
  place.m22 = scale;
  place.dx = rect.x + (rect.width - side) / 2.0f;
  place.dy = rect.y + (rect.height - side) / 2.0f;
  renderer.PushTransform(place);
  context->DrawSvgDocument(document);
  renderer.PopTransform();
}

}  // namespace vx::ui
