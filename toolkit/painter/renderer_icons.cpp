// The painter's SVG icons: the viewBox reader, the tint preparation of an
// icon document, and DrawIcon with its document and size caches keyed by
// the icon text's address.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/d2d/svg.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/picture_resources.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Also the answer to every failed step of ParseSvgViewBoxSize.
constexpr Size kDefaultIconSize{24, 24};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// number = separators* space* ["+"] decimal-float
// separators: tabs, blanks, double and single quotes and commas.
// Reads locale-free; advances `at` past the number.
bool ReadViewBoxNumber(std::string_view text, std::size_t* at, float* value) {
  // Works on a copy, so a failed read leaves the caller's position where it was.
  std::size_t i = *at;
  while (i < text.size() && (text[i] == '\t' || text[i] == ' ' || text[i] == '"' || text[i] == '\'' ||
                             text[i] == ',')) {
    ++i;
  }
  while (i < text.size() && IsSpace(text[i])) ++i;
  // std::from_chars accepts a minus sign but no plus sign, so the plus is stepped over here.
  if (i < text.size() && text[i] == '+') ++i;
  const char* begin = text.data() + i;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), *value);
  // Covers both text that is no number and a number outside the range of float.
  if (error != std::errc{}) return false;
  *at = i + static_cast<std::size_t>(end - begin);
  return true;
}

}  // namespace

// Takes the first "viewBox" in the text. viewBox="0 0 32 16" reads 0, 0, 32 and 16 and gives 32 by
// 16; the opening quote is skipped as a separator.
Size ParseSvgViewBoxSize(const char* svg) {
  if (svg == nullptr) return kDefaultIconSize;
  const std::string_view text(svg);
  const std::size_t name = text.find("viewBox");
  if (name == std::string_view::npos) return kDefaultIconSize;
  const std::size_t equals = text.find('=', name);
  if (equals == std::string_view::npos) return kDefaultIconSize;
  std::size_t at = equals + 1;
  float numbers[4] = {};
  for (float& number : numbers) {
    if (!ReadViewBoxNumber(text, &at, &number)) return kDefaultIconSize;
  }
  // The first two numbers must be readable but do not affect the size. A zero or negative extent
  // falls back, so DrawIcon can divide by the result.
  if (numbers[2] > 0 && numbers[3] > 0) return {numbers[2], numbers[3]};
  return kDefaultIconSize;
}

// Makes fixed colours follow the "color" attribute that DrawIcon sets on the root. A positive size
// marks the root; children are visited with an empty size and keep their own width and height.
void PrepareSvgElement(d2d::SvgElement* element, Size size) {
  if (element == nullptr) return;
  if (size.width > 0 && size.height > 0) {
    // Shapes that name no fill inherit it from the root, and would be black without this.
    if (!element->IsAttributeSpecified("fill")) element->SetAttributeValue("fill", std::string_view("currentColor"));
    element->SetAttributeValue("width", d2d::SvgLength{size.width, d2d::SvgLengthUnits::NUMBER});
    element->SetAttributeValue("height", d2d::SvgLength{size.height, d2d::SvgLengthUnits::NUMBER});
  }
  for (const char* name : {"fill", "stroke"}) {
    bool inherited = false;
    // Only the element's own attribute is changed; an inherited paint is handled at the element
    // that sets it.
    if (!element->IsAttributeSpecified(name, &inherited) || inherited) continue;
    std::shared_ptr<d2d::SvgPaint> paint;
    // Other paint types, such as none or a gradient reference, stay as they are.
    if (d2d::SUCCEEDED(element->GetAttributeValue(name, &paint)) && paint &&
        paint->GetPaintType() == d2d::SvgPaintType::COLOR) {
      paint->SetPaintType(d2d::SvgPaintType::CURRENT_COLOR);
    }
  }
  std::shared_ptr<d2d::SvgElement> child;
  if (d2d::FAILED(element->GetFirstChild(&child))) return;
  while (child) {
    PrepareSvgElement(child.get(), {});
    std::shared_ptr<d2d::SvgElement> next;
    if (d2d::FAILED(element->GetNextChild(child.get(), &next))) return;
    child = std::move(next);
  }
}

std::size_t Renderer::IconDocumentCount() const {
  return picture_resources_ ? picture_resources_->icon_documents.size() : 0;
}

// Records first, then draws from a document prepared once per icon text. The caches go by address,
// so the text must stay unchanged at its address while it is cached.
void Renderer::DrawIcon(const char* svg, const Rect& rect, const Color& color) {
  if (draw_counting_) ++counters_.icons;
  const bool has_area = rect.width > 0 && rect.height > 0;
  if (current_recorder_ && svg != nullptr && has_area) {
    current_recorder_->DrawIcon(rect, render::PackColor(color), std::string_view(svg));
  }
  if (!d2d_->context || svg == nullptr || !has_area || (paint_suppression_ & kSuppressIcon) != 0) return;

  PictureResources& p = Pictures();
  std::shared_ptr<d2d::SvgDocument> document;
  Size size = kDefaultIconSize;
  if (auto it = p.icon_documents.find(svg); it != p.icon_documents.end()) {
    document = it->second;
    if (auto found = p.icon_sizes.find(svg); found != p.icon_sizes.end()) size = found->second;
  } else {
    size = ParseSvgViewBoxSize(svg);
    // The viewport equals the viewBox size, so one icon unit is one drawing unit before the scale
    // below.
    if (d2d::FAILED(d2d_->context->CreateSvgDocument(std::string_view(svg), {size.width, size.height}, &document)) ||
        !document) {
      return;  // nothing cached: the next draw tries again
    }
    std::shared_ptr<d2d::SvgElement> root;
    // Done before caching, so later draws of the same icon only change the root's colour and
    // opacity.
    if (d2d::SUCCEEDED(document->GetRoot(&root))) PrepareSvgElement(root.get(), size);
    p.icon_documents[svg] = document;
    p.icon_sizes[svg] = size;
  }

  std::shared_ptr<d2d::SvgElement> root;
  if (d2d::SUCCEEDED(document->GetRoot(&root)) && root) {
    // Set on each draw because icons with different tints share the document. Alpha goes into the
    // opacity attribute, which fades the icon as a whole and not each overlapping shape.
    root->SetAttributeValue("color", d2d::ColorF{color.r, color.g, color.b, 1});
    root->SetAttributeValue("opacity", CurrentOpacity() * color.a);
  }
  // The smaller ratio keeps the proportions and the rest is split evenly: a 24 by 24 icon in 48 by
  // 24 gets scale 1 and moves 12 to the right.
  const float scale = std::min(rect.width / size.width, rect.height / size.height);
  const float x = rect.x + (rect.width - size.width * scale) / 2;
  const float y = rect.y + (rect.height - size.height * scale) / 2;
  d2d::DeviceContext& context = *d2d_->context;
  const d2d::Matrix3x2F previous = context.GetTransform();
  // The icon's own scale and offset apply first, then the caller's transform, which is put back
  // after the draw.
  context.SetTransform(d2d::Matrix3x2F{scale, 0, 0, scale, x, y} * previous);
  context.DrawSvgDocument(document.get());
  context.SetTransform(previous);
}

}  // namespace vx::ui
